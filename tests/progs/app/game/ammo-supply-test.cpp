// The level's ammunition: whatever happens to the row and the tongue, the pieces left, given and
// thrown agree with them, and the arrival sounds go once, as each piece arrives.
#include "game/ammo-supply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shapes and sounds are only told apart here, never looked into.
alignas(16) char g_things[10][16];
// The step table below writes 0 for an empty tongue, so real shapes are numbered from 1 up to 9,
// the last index of g_things.
ActorShape *Shape(int n) { return reinterpret_cast<ActorShape *>(g_things[n]); }
KvSound *Sound(int n) { return reinterpret_cast<KvSound *>(g_things[n]); }

// The 1.8 is progress per second, so 0.45 s moves a piece on by 0.81.
AmmoQueueEntry Piece(int n, float progress = 0.0f, KvSound *sound = nullptr) {
    AmmoQueueEntry entry = {Shape(n), progress, 1.8f, Vector2(0.0f, 0.0f), sound};
    return entry;
}

TEST(AmmoSupplyTest, TheCountsFollowTheRowAndTheTongue) {
    AmmoSupply ammo;
    // The rows share one AmmoSupply, so each starts from the state the row above left. In each row
    // left equals queued plus one for a held piece: 1 + 1 = 2 once the front is fetched. HoldExtra
    // raises left but not total, which is how three throws come out of a total of two. Push adds
    // at the front, so shape 2 is fetched before shape 1, and RemoveLast drops the oldest, leaving
    // shape 3.
    struct Step {
        const char *what;
        void (*act)(AmmoSupply *);
        int left, total, queued, throws;
        int held; // shape number, 0 for none
    } steps[] = {
        {"two pieces given", [](AmmoSupply *a) { a->Push(Piece(1)), a->Push(Piece(2)); }, 2, 2, 2,
         0, 0},
        {"the level starts", [](AmmoSupply *a) { a->MarkStart(); }, 2, 2, 2, 0, 0},
        {"the front fetched", [](AmmoSupply *a) { a->TakeFront(); }, 2, 2, 1, 0, 2},
        {"thrown", [](AmmoSupply *a) { a->Thrown(); }, 1, 2, 1, 1, 0},
        {"the pause button held", [](AmmoSupply *a) { a->HoldExtra(Shape(9)); }, 2, 2, 1, 1, 9},
        {"thrown", [](AmmoSupply *a) { a->Thrown(); }, 1, 2, 1, 2, 0},
        {"an extra rock", [](AmmoSupply *a) { a->Push(Piece(3)); }, 2, 3, 2, 2, 0},
        {"the last taken back", [](AmmoSupply *a) { EXPECT_TRUE(a->RemoveLast()); }, 1, 2, 1, 2, 0},
        {"fetched", [](AmmoSupply *a) { EXPECT_EQ(Shape(3), a->TakeFront()); }, 1, 2, 0, 2, 3},
        {"nothing to fetch", [](AmmoSupply *a) { EXPECT_EQ(nullptr, a->TakeFront()); }, 1, 2, 0, 2,
         3},
        {"nothing to take back", [](AmmoSupply *a) { EXPECT_FALSE(a->RemoveLast()); }, 1, 2, 0, 2,
         3},
        {"thrown", [](AmmoSupply *a) { a->Thrown(); }, 0, 2, 0, 3, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act(&ammo);
        EXPECT_EQ(step.left, ammo.Left());
        EXPECT_EQ(step.total, ammo.Total());
        EXPECT_EQ(step.queued, ammo.Queued());
        EXPECT_EQ(step.throws, ammo.Throws());
        EXPECT_EQ(step.held != 0 ? Shape(step.held) : nullptr, ammo.Held());
    }
    EXPECT_EQ(2, ammo.Initial()) << "what the level started with";
    ammo.Reset();
    EXPECT_EQ(0, ammo.Left() + ammo.Total() + ammo.Initial() + ammo.Throws() + ammo.Queued());
    EXPECT_EQ(nullptr, ammo.Held());
}

TEST(AmmoSupplyTest, PiecesFlyInAndSoundOnceAsTheyArrive) {
    AmmoSupply ammo;
    // With no sound and a start at 1.5, this piece would reach 2.31 in the first Advance; it stops
    // at 2 and adds nothing to the list.
    ammo.Push(Piece(1, 1.5f));
    ammo.Push(Piece(2, 0.0f, Sound(1)));
    EXPECT_FALSE(ammo.HasArrived());
    DynArray<KvSound *> arrived;
    ammo.Advance(0.45f, &arrived); // 0.81: not yet
    EXPECT_EQ(0, arrived.Count());
    ammo.Advance(0.1f, &arrived); // 0.99
    ASSERT_EQ(1, arrived.Count());
    EXPECT_EQ(Sound(1), arrived[0]);
    // The sound goes before the piece counts as arrived: at 0.99 it is already in the list.
    EXPECT_FALSE(ammo.HasArrived());
    ammo.Advance(1.0f, &arrived);
    // The list is not emptied between calls, so a count still at 1 shows that the sound was not
    // added again.
    EXPECT_EQ(1, arrived.Count());
    EXPECT_TRUE(ammo.HasArrived());
    EXPECT_FLOAT_EQ(2.0f, ammo.Entry(0).progress) << "held at 2";
    EXPECT_FLOAT_EQ(2.0f, ammo.Entry(1).progress);

    // The piece is found by its shape, not its place: shape 1 was pushed first and so sits at
    // entry 1.
    ammo.ReplaceShape(Shape(1), Shape(4));
    EXPECT_EQ(Shape(2), ammo.Entry(0).shape);
    EXPECT_EQ(Shape(4), ammo.Entry(1).shape);
}

} // namespace
