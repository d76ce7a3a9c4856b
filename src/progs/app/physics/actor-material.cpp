/*
 * Keeps the list of all materials, fills each one from the materials database and plays their
 * sounds. GetByName is the one place that adds to the list, and the hit-sound table goes through
 * it too, so loading that table can create materials. Each sound loaded here is kept in a
 * material's list, which holds its engine reference until ReleaseAllSounds gives it back.
 */
#include "physics/actor-material.h"

#include <cstdlib>
#include <initializer_list>

#include "data-man.h"
#include "korva-interface.h"
#include "physics/data-values.h"
#include "physics/physics-services.h"

static const char *const kMaterialsFile = "materials.xml";
static const char *const kSoundsFile = "sounds.xml";

// Built on first use, so materials requested from static constructors find it ready; never
// destroyed, like the shape cache whose shapes point at the materials to the end of the run.
static DynArray<ActorMaterial *> &Materials() {
    static DynArray<ActorMaterial *> &materials = *new DynArray<ActorMaterial *>();
    return materials;
}

ActorMaterial *ActorMaterial::GetByName(const char *name) {
    if (name == nullptr)
        return nullptr;
    DynArray<ActorMaterial *> &materials = Materials();
    for (int i = 0; i < materials.Count(); i++) {
        if (materials[i]->name_.Equals(name))
            return materials[i];
    }
    // Listed before reading, so a name the file lacks is reported only once.
    ActorMaterial *material = new ActorMaterial();
    material->name_.Set(name);
    materials.Add(material);
    material->ReadFrom(kMaterialsFile);
    return material;
}

ActorMaterial *ActorMaterial::GetFirst() {
    DynArray<ActorMaterial *> &materials = Materials();
    return materials.Count() > 0 ? materials[0] : nullptr;
}

int ActorMaterial::GetCount() { return Materials().Count(); }

// Indexes follow the order of creation, which depends on who asks for which material first.
ActorMaterial *ActorMaterial::GetByIndex(int index) {
    DynArray<ActorMaterial *> &materials = Materials();
    return index >= 0 && index < materials.Count() ? materials[index] : nullptr;
}

void ActorMaterial::DeleteAll() { Materials().DeleteAll(); }

void ActorMaterial::ReleaseAllSounds() {
    DynArray<ActorMaterial *> &materials = Materials();
    for (int m = 0; m < materials.Count(); m++) {
        ActorMaterial *material = materials[m];
        // One engine reference per entry: each was loaded once per row that names it.
        for (int i = 0; i < material->destroy_sounds_.Count(); i++)
            kv->ReleaseSound(material->destroy_sounds_[i]);
        // The emptied lists keep a second call from releasing the same references again, and the
        // play methods then find nothing to play.
        material->destroy_sounds_.Clear();
        for (int r = 0; r < material->hit_sounds_.Count(); r++)
            for (int i = 0; i < material->hit_sounds_[r].sounds.Count(); i++)
                kv->ReleaseSound(material->hit_sounds_[r].sounds[i]);
        material->hit_sounds_.Clear();
    }
}

// A material without an array keeps its zeros, while one whose array merely lacks a number is
// given that number's fallback. With no "density" entry the density is 0.3, but with no array at
// all it stays 0.
void ActorMaterial::ReadFrom(const char *database_name) {
    DataManArray *array = g_DataMan.GetDatabase(database_name)->GetArray(name_.CStr());
    if (array == nullptr) {
        kv->Popup(KV_LOG_WARNING, "Unknown ActorMaterial '%s'", name_.CStr());
        return;
    }
    // Each row pairs an entry's id with the address of the member it fills, so a new number needs
    // only one more row here.
    struct NumberField {
        const char *id;
        float *slot;
        float fallback;
    };
    const NumberField numbers[] = {
        {"hit_points", &values_.hit_points, 100.0f},
        {"damage", &values_.damage, 100.0f},
        {"density", &values_.density, 0.3f},
        {"friction", &values_.friction, 0.83f},
        {"restitution", &values_.restitution, 0.2f},
        {"linear_damping", &values_.linear_damping, 0.0f},
        {"angular_damping", &values_.angular_damping, 0.0f},
        {"damage_threshold", &values_.damage_threshold, 0.1f},
    };
    for (const NumberField &field : numbers)
        *field.slot = ReadFiniteFloat(array->GetValue(field.id, "value"), field.fallback);

    values_.fx_hit = PhysicsServices::GetFX(array->GetValue("fx_hit", "value"));
    values_.fx_destroyed = PhysicsServices::GetFX(array->GetValue("fx_destroyed", "value"));
    values_.fx_damaged = PhysicsServices::GetFX(array->GetValue("fx_damaged", "value"));

    // Each attribute is optional. A sound named twice is loaded and listed twice, so it is drawn
    // twice as often and also released twice.
    for (const char *attribute : {"value", "value1", "value2"}) {
        const char *sound_name = array->GetValue("snd_destroyed", attribute);
        if (sound_name == nullptr)
            continue;
        KvSound *sound = kv->LoadSound(sound_name);
        if (sound != nullptr)
            destroy_sounds_.Add(sound);
    }
}

// Keeps one row per struck material, compared by pointer. Table rows that repeat a pair add their
// sounds to the same row, which is why PlayHitSound can stop at its first match.
void ActorMaterial::AddHitSound(ActorMaterial *other, KvSound *sound) {
    for (int i = 0; i < hit_sounds_.Count(); i++) {
        if (hit_sounds_[i].other_material == other) {
            hit_sounds_[i].sounds.Add(sound);
            return;
        }
    }
    HitSoundEntry entry;
    entry.other_material = other;
    entry.sounds.Add(sound);
    hit_sounds_.Add(entry);
}

void ActorMaterial::PlayHitSound(ActorMaterial *other, const Vector2 &, float volume, float pitch) {
    for (int i = 0; i < hit_sounds_.Count(); i++) {
        HitSoundEntry &entry = hit_sounds_[i];
        if (entry.other_material != other)
            continue;
        // The count test also keeps the modulo from dividing by zero. With three sounds the index
        // is 0, 1 or 2.
        if (entry.sounds.Count() > 0)
            PhysicsServices::PlaySound(entry.sounds[rand() % entry.sounds.Count()], volume, 0.0f,
                                       pitch);
        return;
    }
}

void ActorMaterial::PlayDestroySound() {
    // Leaving here on an empty list keeps the modulo below from dividing by zero.
    if (destroy_sounds_.Count() == 0)
        return;
    KvSound *sound = destroy_sounds_[rand() % destroy_sounds_.Count()];
    float volume = KV_RandomFloat(0.8f, 1.0f);
    float pitch = KV_RandomFloat(0.9f, 1.1f);
    PhysicsServices::PlaySound(sound, volume, 0.0f, pitch);
}

// Must not run twice on the same materials: AddHitSound appends without looking for duplicates, so
// each sound would be listed and referenced again.
void HitSoundTable::Load() {
    DataManArray *rows = g_DataMan.GetDatabase(kSoundsFile)->GetArray("HIT_SOUNDS");
    if (rows == nullptr) {
        kv->Popup(KV_LOG_WARNING, "Unable to load hit sounds.");
        return;
    }
    for (int n = 0; n < rows->GetNodeCount(); n++) {
        const DataManNode *row = rows->GetNodeByIndex(n);
        const char *sound_names[4];
        const char *const columns[4] = {"sound_01", "sound_02", "sound_03", "sound_04"};
        for (int s = 0; s < 4; s++)
            sound_names[s] = row->GetAttribute(columns[s]);
        ActorMaterial *a = ActorMaterial::GetByName(row->GetAttribute("material_a"));
        ActorMaterial *b = ActorMaterial::GetByName(row->GetAttribute("material_b"));
        // GetByName gives null only for a null name, so this catches a missing column. A misspelt
        // name passes: it creates a material with zero values, and the sounds go to that one.
        // Skipping the row before any sound is loaded leaves no reference without an owner.
        if (a == nullptr || b == nullptr) {
            kv->Log(KV_LOG_WARNING, "HitSoundTable::Load: row %d of '%s' lacks a material.\n", n,
                    kSoundsFile);
            continue;
        }
        // Columns may have gaps: with "sound_02" missing, "sound_03" is still used.
        for (const char *sound_name : sound_names) {
            if (sound_name == nullptr)
                continue;
            KvSound *sound = kv->LoadSound(sound_name);
            if (sound != nullptr)
                a->AddHitSound(b, sound);
        }
    }
}
