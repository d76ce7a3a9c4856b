// Actor files: the input is read as an actor file (and, through the same bytes, as the
// materials file its material comes from), its shape gets fixtures on bodies of every type in a
// real Box2D world with a floor, and the world runs 30 steps. Box2D's own assertions stay
// compiled in, so geometry or numbers it cannot take end the run as a crash. The shape's file
// text is built as well.
#include <cstdint>
#include <cstring>

#include "bitmap.h"
#include "data-man.h"
#include "fuzz-files.h"
#include "fuzz-limits.h"
#include "physics/actor-behavior.h"
#include "physics/actor-file.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "sound-record.h"

namespace {

// Bitmaps and sounds are handles the shape only keeps and names.
char g_bitmap_name[] = "fuzz.png";
KvBitmap g_bitmap;
KvSound g_sound;

KvBitmap *LoadBitmap(const char *, KvCacheMode) { return &g_bitmap; }
void ReleaseBitmap(KvBitmap *) {}
KvSound *LoadSound(const char *) { return &g_sound; }

ActorBehavior g_default("DEFAULT");
ActorBehavior g_other("HUMAN");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fuzz_limits::Skipped(size, 1u << 16))
        return 0;
    fuzz_files::Install();
    g_bitmap.name = g_bitmap_name;
    kv->LoadBitmap = LoadBitmap;
    kv->ReleaseBitmap = ReleaseBitmap;
    kv->LoadSound = LoadSound;
    fuzz_files::Serve(data, size);

    {
        ActorShape shape;
        shape.Load("actors/fuzz.xml");
        shape.AcquireBitmaps();

        b2World world(b2Vec2(0.0f, 10.0f));
        b2BodyDef floor_def;
        floor_def.position.Set(0.0f, 2.0f);
        b2Body *floor = world.CreateBody(&floor_def);
        b2PolygonShape box;
        box.SetAsBox(40.0f, 1.0f);
        floor->CreateFixture(&box, 0.0f);

        const b2BodyType types[] = {b2_dynamicBody, b2_dynamicBody, b2_staticBody,
                                    b2_kinematicBody};
        Actor actors[4];
        for (int i = 0; i < 4; i++) {
            b2BodyDef def;
            def.type = types[i];
            def.position.Set(0.4f * (float)i, -1.5f * (float)i);
            b2compat::SetActor(&def, &actors[i]);
            actors[i].Start(&shape, world.CreateBody(&def),
                            Vector2(def.position.x, def.position.y), 1.0f, 0.0f);
            shape.CreateFixtures(&actors[i], i == 3 ? 0.1f : 1.0f / 30.0f);
        }
        for (int step = 0; step < 30; step++)
            world.Step(1.0f / 60.0f, 6, 3);

        if (shape.GetMaterial() != nullptr)
            ActorFile::BuildText(shape);
        shape.ReleaseBitmaps();
    }

    g_DataMan.UnloadDatabase("materials.xml");
    ActorMaterial::DeleteAll();
    return 0;
}
