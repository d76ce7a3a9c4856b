/*
 * Checks the registry that behaviours join when constructed and leave when destroyed, looked up by
 * name or by index in order of construction. One file-level behaviour stays registered throughout,
 * so it holds index 0 in both tests and counts in their totals.
 */
#include "physics/actor-behavior.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Constructed before main, like the game's behaviours: it must find the registry ready and stay
// the default for the whole run.
ActorBehavior g_made_first("DEFAULT");

TEST(ActorBehaviorRegistry, TheFirstBehaviourMadeIsTheDefaultAndNamesMatchExactly) {
    EXPECT_EQ(&g_made_first, ActorBehavior::GetDefault());
    EXPECT_EQ(&g_made_first, ActorBehavior::GetByName(nullptr));
    ActorBehavior swing("SWING");
    ActorBehavior bomb("BOMB_CRATE");
    ActorBehavior second_swing("SWING");
    EXPECT_EQ(&g_made_first, ActorBehavior::GetByName("DEFAULT"));
    EXPECT_EQ(&swing, ActorBehavior::GetByName("SWING")) << "the first of a name wins";
    EXPECT_EQ(&bomb, ActorBehavior::GetByName("BOMB_CRATE"));
    EXPECT_EQ(nullptr, ActorBehavior::GetByName("swing"));
    EXPECT_EQ(nullptr, ActorBehavior::GetByName(""));
    // The duplicate name is still registered: it is reachable by index, just not by name.
    ASSERT_EQ(4, ActorBehavior::GetCount());
    EXPECT_EQ(&second_swing, ActorBehavior::GetByIndex(3));
}

TEST(ActorBehaviorRegistry, ADestroyedBehaviourLeavesTheRegistry) {
    std::unique_ptr<ActorBehavior> copter(new ActorBehavior("COPTER"));
    ActorBehavior tank("TANK");
    ASSERT_EQ(copter.get(), ActorBehavior::GetByName("COPTER"));
    copter.reset();
    EXPECT_EQ(nullptr, ActorBehavior::GetByName("COPTER"));
    // Removal closes the gap: the tank moves from index 2 to 1, behind the file-level default.
    EXPECT_EQ(&tank, ActorBehavior::GetByIndex(1));
    EXPECT_EQ(2, ActorBehavior::GetCount());
}

} // namespace
