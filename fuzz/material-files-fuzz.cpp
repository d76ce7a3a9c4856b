// Materials and the hit-sound table: the input is served as both "materials.xml" and
// "sounds.xml". The hit-sound rows are read, every material the file defines is requested, and
// every material plays its hit sounds against every other.
#include <cstdint>

#include "data-man.h"
#include "fuzz-files.h"
#include "fuzz-limits.h"
#include "korva-math.h"
#include "physics/actor-material.h"
#include "physics/physics-services.h"
#include "sound-record.h"

namespace {

KvSound g_sounds[4];
int g_next_sound = 0;

KvSound *LoadSound(const char *) { return &g_sounds[g_next_sound++ % 4]; }

class SilentAudio : public PhysicsAudio {
  public:
    int PlaySound(KvSound *sound, float, float, float) override { return sound != nullptr ? 1 : 0; }
};

SilentAudio g_audio;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fuzz_limits::Skipped(size, 1u << 16))
        return 0;
    fuzz_files::Install();
    kv->LoadSound = LoadSound;
    PhysicsServices::SetAudio(&g_audio);
    fuzz_files::Serve(data, size);

    HitSoundTable::Load();
    DataManDatabase *materials = g_DataMan.GetDatabase("materials.xml");
    for (int i = 0; i < materials->GetArrayCount() && i < 16; i++)
        ActorMaterial::GetByName(materials->GetArrayByIndex(i)->GetId());
    for (int a = 0; a < ActorMaterial::GetCount(); a++) {
        for (int b = 0; b < ActorMaterial::GetCount(); b++)
            ActorMaterial::GetByIndex(a)->PlayHitSound(ActorMaterial::GetByIndex(b),
                                                       Vector2(0.0f, 0.0f), 1.0f, 1.0f);
    }

    g_DataMan.UnloadDatabase("materials.xml");
    g_DataMan.UnloadDatabase("sounds.xml");
    ActorMaterial::DeleteAll();
    return 0;
}
