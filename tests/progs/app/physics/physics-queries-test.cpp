/*
 * Exercises the searches a physics world offers: by point, by box, by flag bits and by shape. Each
 * test places actors in the fixture's `manager`, queries it and compares the returned pointers
 * with the placed ones. Point and box searches depend on fixtures, so geometry decides the answer,
 * while the flag and shape walks depend on creation order, layer and whether an actor is dying.
 * Some tests build a second manager beside the first, because which manager is current is shared
 * state that some calls change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics-world-env.h"

namespace {

// Copies in list order, so comparing two vectors checks order and repeats as well as membership.
std::vector<Actor *> Items(const DynArray<Actor *> &list) {
    std::vector<Actor *> items;
    for (int i = 0; i < list.Count(); i++)
        items.push_back(list[i]);
    return items;
}

class QueryTest : public ::testing::Test, public PhysicsWorldEnv {
  protected:
    // Without gravity nothing pulls actors away from the coordinates the queries use.
    void SetUp() override { manager.SetGravity(0.0f, 0.0f); }
};

TEST_F(QueryTest, APointFindsTheActorUnderItAndNothingInEmptySpace) {
    ActorShape *box = Shape("box", ""); // 1 x 1
    Actor *actor = Place(box, 2.0f, 3.0f);
    Place(box, 2.0f, 3.0f, 0, LAYER_BACKGROUND); // a decoration in play has no fixtures

    struct Case {
        float x, y;
        bool found;
    };
    // The box spans x 1.5 to 2.5 and y 2.5 to 3.5. A point at x 2.52 is 0.02 outside and still
    // hits, while 2.7 is 0.2 outside and misses.
    const Case cases[] = {
        {2.0f, 3.0f, true},  {2.45f, 3.45f, true}, // inside
        {2.52f, 3.0f, true},                       // within the pixel and Box2D's margin
        {2.7f, 3.0f, false}, {0.0f, 0.0f, false},  // empty space
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // Every case starts with no current manager, so the check after the lookup shows that
        // GetActorAt itself makes its manager current.
        PhysicsManager::CurrentScope none_current(nullptr);
        EXPECT_EQ(c.found ? actor : nullptr, manager.GetActorAt(Vector2(c.x, c.y)));
        EXPECT_EQ(&manager, PhysicsManager::GetCurrent());
    }

    // The editor's decorations have fixtures, so it finds them.
    PhysicsManager editor;
    editor.SetEditorMode(true);
    editor.CreateWorld();
    Actor *deco = editor.CreateActor(box, Vector2(0.0f, 0.0f), 0.0f, 1.0f, LAYER_BACKGROUND);
    EXPECT_EQ(deco, editor.GetActorAt(Vector2(0.0f, 0.0f)));
}

TEST_F(QueryTest, ABoxFindsEveryOverlappingFixtureOnceAndATerrainChainOncePerEdge) {
    // Four points make three edges. The y of 60 lies near 2 world units, which is where the narrow
    // box below looks for the middle edge.
    ActorShape *terrain = Shape("terrain", InfoNode("type", "STATIC"),
                                PointsArray("chain", {{-90, 30}, {-30, 60}, {30, 60}, {90, 30}}));
    Actor *ground = Place(terrain, 0.0f, 0.0f);
    ActorShape *box = Shape("box", "");
    Actor *near = Place(box, 0.0f, -1.0f);
    Actor *far = Place(box, 10.0f, -1.0f);
    Place(box, 0.0f, -1.0f, 0, LAYER_BACKGROUND);

    std::vector<Actor *> found = Items(manager.QueryBox(Vector2(0.0f, 0.0f), 8.0f, 6.0f));
    int edges = 0, nears = 0;
    for (Actor *actor : found) {
        // The list holds one entry per fixture or edge hit, so the ground is counted, not just
        // looked for: 3 edges plus 1 box give 4 entries.
        edges += actor == ground;
        nears += actor == near;
        EXPECT_NE(far, actor);
    }
    EXPECT_EQ(3, edges);
    EXPECT_EQ(1, nears);
    EXPECT_EQ(4u, found.size()) << "the ground body and the decoration add nothing";

    // A narrow box over the middle edge alone.
    found = Items(manager.QueryBox(Vector2(0.0f, 2.0f), 0.2f, 0.2f));
    EXPECT_EQ(std::vector<Actor *>{ground}, found);
    EXPECT_TRUE(Items(manager.QueryBox(Vector2(50.0f, 50.0f), 1.0f, 1.0f)).empty());
    // A negative width yields an empty list, though the same spot with a positive width found four
    // entries.
    EXPECT_TRUE(Items(manager.QueryBox(Vector2(0.0f, 0.0f), -8.0f, 6.0f)).empty());
}

TEST_F(QueryTest, AQueryAnswersTheManagerThatAskedWhicheverIsCurrent) {
    Actor *mine = Place(Shape("box", ""), 0.0f, 0.0f);
    {
        PhysicsManager preview;
        preview.CreateWorld();
        Actor *theirs = preview.CreateActor(Shape("other", ""), Vector2(0.0f, 0.0f), 0.0f, 1.0f,
                                            LAYER_FOREGROUND);
        preview.Update(0.0f);
        ASSERT_EQ(&preview, PhysicsManager::GetCurrent());
        // Both worlds hold an actor at the origin, so an answer from the wrong world would show up
        // as the other pointer.
        EXPECT_EQ(std::vector<Actor *>{mine},
                  Items(manager.QueryBox(Vector2(0.0f, 0.0f), 1.0f, 1.0f)));
        EXPECT_EQ(std::vector<Actor *>{theirs},
                  Items(preview.QueryBox(Vector2(0.0f, 0.0f), 1.0f, 1.0f)));
        EXPECT_EQ(&preview, PhysicsManager::GetCurrent()) << "a box query leaves current alone";
    }
    // Destroying the preview leaves no current manager instead of bringing back `manager`, so the
    // next query runs without one.
    ASSERT_EQ(nullptr, PhysicsManager::GetCurrent()) << "the preview is gone";
    EXPECT_EQ(std::vector<Actor *>{mine}, Items(manager.QueryBox(Vector2(0.0f, 0.0f), 1.0f, 1.0f)));

    // An explosion of this world while no manager is current still finds its actors.
    manager.Explode(Vector2(-1.0f, 0.0f), 3.0f, 10.0f, nullptr);
    EXPECT_GT(mine->GetLinearVelocity().x, 0.0f);
}

TEST_F(QueryTest, FlagWalksCountTheLivingButFindTheDyingUntilFreed) {
    const uint32_t target = ActorFlags::REQUIRED_TARGET, bonus = ActorFlags::BONUS_TARGET;
    ActorShape *enemy = Shape("enemy", InfoNode("tags", "REQUIRED_TARGET"));
    ActorShape *boss = Shape("boss", InfoNode("tags", "REQUIRED_TARGET,BONUS_TARGET"));
    ActorShape *crate = Shape("crate", "");
    Actor *first = Place(crate, 0.0f, 0.0f);
    Actor *grunt = Place(enemy, 2.0f, 0.0f);
    Actor *chief = Place(boss, 4.0f, 0.0f);
    Place(enemy, 6.0f, 0.0f, 0, LAYER_BACKGROUND); // decorations are never counted

    EXPECT_EQ(2, manager.CountActorsWithFlags(target));
    EXPECT_EQ((std::vector<Actor *>{grunt, chief}), Items(manager.GetActorsWithFlags(target)));
    EXPECT_EQ(grunt, manager.FindActorWithFlags(target));
    // The grunt comes earlier but carries only one of the two bits, so matching on any bit would
    // return it instead.
    EXPECT_EQ(chief, manager.FindActorWithFlags(target | bonus)) << "all of the bits";
    EXPECT_EQ((std::vector<Actor *>{chief}), Items(manager.GetActorsWithFlags(bonus)));
    // A zero mask selects nothing for the list and the count, but the find requires no bits and so
    // returns the first actor, even an untagged one.
    EXPECT_TRUE(Items(manager.GetActorsWithFlags(0)).empty());
    EXPECT_EQ(0, manager.CountActorsWithFlags(0));
    EXPECT_EQ(first, manager.FindActorWithFlags(0));
    EXPECT_EQ(nullptr, manager.FindActorWithFlags(ActorFlags::AMMO));

    // Destroying only marks the actor as dying. The flag count and list skip it at once, while the
    // flag find and both shape walks still see it until it is freed.
    manager.DestroyActor(grunt);
    ASSERT_TRUE(grunt->IsDying());
    EXPECT_EQ(1, manager.CountActorsWithFlags(target));
    EXPECT_EQ((std::vector<Actor *>{chief}), Items(manager.GetActorsWithFlags(target)));
    EXPECT_EQ(grunt, manager.FindActorWithFlags(target));
    EXPECT_EQ(grunt, manager.FindActorByShape(enemy));
    EXPECT_EQ(1, manager.CountActorsByShape(enemy));

    // Freeing removes the actor from every walk. The pointer must not be followed afterwards, and
    // the background enemy does not take its place.
    manager.FreeActor(grunt);
    EXPECT_EQ(chief, manager.FindActorWithFlags(target));
    EXPECT_EQ(nullptr, manager.FindActorByShape(enemy));
    EXPECT_EQ(0, manager.CountActorsByShape(enemy));
}

TEST_F(QueryTest, ShapeWalksFindTheFirstActorOfAShapeAndCountThem) {
    ActorShape *crate = Shape("crate", "");
    ActorShape *barrel = Shape("barrel", "");
    ActorShape *unused = Shape("unused", "");
    // Placed ahead of the crates so that the find has to pass over an actor of another shape.
    Place(barrel, 0.0f, 0.0f);
    Actor *first = Place(crate, 2.0f, 0.0f);
    Place(crate, 4.0f, 0.0f);
    Place(crate, 6.0f, 0.0f, 0, LAYER_BACKGROUND);
    EXPECT_EQ(first, manager.FindActorByShape(crate));
    // Three crates were placed, but the background one is left out.
    EXPECT_EQ(2, manager.CountActorsByShape(crate));
    EXPECT_EQ(1, manager.CountActorsByShape(barrel));
    EXPECT_EQ(nullptr, manager.FindActorByShape(unused));
    EXPECT_EQ(0, manager.CountActorsByShape(nullptr));
}

} // namespace
