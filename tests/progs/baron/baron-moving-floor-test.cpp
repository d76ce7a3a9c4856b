// The Clockworks' moving floor: the steel beam that slides to and fro over the pit. A bomb or a
// rock dropped on it lies on it and rides along, never sinking through it or into the ground,
// and its weight or the blow of its fall does not push the floor down into the pit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "baron-levels.h"
#include "baron-play.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/physics-manager.h"

namespace {

const char kMovingFloorLevel[] = "map-1/cell-6-3.xml";

class BaronMovingFloorTest : public BaronLevelFixture {
  protected:
    // The level as the map starts it, with its district's modifiers.
    bool StartMovingFloor() {
        for (const Level &level : Levels())
            if (level.file == kMovingFloorLevel)
                return StartLevel(level).empty();
        ADD_FAILURE() << kMovingFloorLevel << " is not on a map";
        return false;
    }

    // The level's floor: what patrols left and right without gravity.
    static Actor *Floor() {
        const DynArray<Actor *> &actors = g_GameBaronTumble.GetWorld()->GetActors();
        for (int i = 0; i < actors.Count(); i++)
            if (actors[i]->HasFlag(ActorFlags::MOVE_LEFT_RIGHT) &&
                actors[i]->HasFlag(ActorFlags::NO_GRAVITY))
                return actors[i];
        return nullptr;
    }
};

// Bombs and rocks let fall on the floor's right half, over the pit, two units above it. A bomb
// lights as it lands and its health is gone long before its fuse has run; a rock stays.
TEST_F(BaronMovingFloorTest, WhatFallsOnTheRightHalfRidesOnTheFloorAndTheFloorHoldsItsHeight) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    struct Case {
        const char *shape;
        float along; // from the floor's centre, in halves of its width
        bool stays;  // still there at the end
        bool rides;  // then still on the floor (one near its end may roll off into the pit)
    };
    const Case cases[] = {
        {"actors/ammo-bomb.xml", 0.25f, false, false}, {"actors/ammo-bomb.xml", 0.5f, false, false},
        {"actors/ammo-bomb.xml", 0.75f, false, false}, {"actors/ammo-rock.xml", 0.25f, true, true},
        {"actors/ammo-rock.xml", 0.5f, true, true},    {"actors/ammo-rock.xml", 0.75f, true, false},
    };
    const float dt = 1.0f / 60.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " at " + std::to_string(c.along));
        ASSERT_TRUE(StartMovingFloor());
        PhysicsManager &world = *g_GameBaronTumble.GetWorld();
        Actor *floor = Floor();
        ASSERT_NE(nullptr, floor);
        const Vector2 start = floor->GetPosition();
        const b2AABB &box = floor->GetBody()->GetFixtureList()->GetAABB(0);
        const float half_width = 0.5f * (box.upperBound.x - box.lowerBound.x);
        Actor *dropped = world.CreateActor(g_ShapeCache.GetShape(c.shape),
                                           start + Vector2(c.along * half_width, -2.0f), 0.0f,
                                           1.0f, LAYER_FOREGROUND);
        ASSERT_NE(nullptr, dropped);
        ASSERT_FALSE(world.IsInsideTerrain(dropped->GetPosition()));

        float lowest = start.y, left = start.x, right = start.x;
        std::string sunk;
        bool gone = false;
        for (int frame = 0; frame < 12 * 60; frame++) {
            PlayFrame(dt);
            lowest = std::max(lowest, floor->GetPosition().y);
            // Its patrol after the first seconds: it goes on carrying what lies on it.
            if (frame >= 4 * 60) {
                left = std::min(left, floor->GetPosition().x);
                right = std::max(right, floor->GetPosition().x);
            }
            gone = gone || !world.GetActors().Contains(dropped) || dropped->IsDying();
            if (!gone && sunk.empty() && world.IsInsideTerrain(dropped->GetPosition()))
                sunk = "in the ground on frame " + std::to_string(frame);
        }
        EXPECT_EQ("", sunk);
        EXPECT_LT(lowest - start.y, 0.05f) << "pushed down into the pit";
        EXPECT_EQ(c.stays, !gone);
        EXPECT_GT(right - left, 2.0f) << "the floor stopped";
        if (c.rides) {
            // On the floor, riding along: its centre over the floor, the floor's height below.
            EXPECT_LT(std::fabs(dropped->GetPosition().x - floor->GetPosition().x), half_width);
            EXPECT_LT(dropped->GetPosition().y, floor->GetPosition().y);
            EXPECT_GT(dropped->GetPosition().y, floor->GetPosition().y - 1.5f);
        }
    }
}

} // namespace
