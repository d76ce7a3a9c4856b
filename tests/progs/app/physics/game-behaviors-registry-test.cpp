// The game's behaviours are made once, in their order, after the default one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/game-behaviors.h"

namespace {

// Registers a default behaviour, calls CreateGameBehaviors twice and walks the shared list by
// index, which must hold ten names with no repeats from the second call.
TEST(GameBehaviorRegistry, TheNineBehavioursAreMadeOnceInOrderAfterTheDefault) {
    ActorBehavior made_first("DEFAULT");
    CreateGameBehaviors();
    CreateGameBehaviors();
    std::vector<std::string> names;
    for (int i = 0; i < ActorBehavior::GetCount(); i++)
        names.push_back(ActorBehavior::GetByIndex(i)->GetName().CStr());
    EXPECT_EQ(std::vector<std::string>({"DEFAULT", "SWING", "BOMB_CRATE", "GRENADE", "COLLECTIBLE",
                                        "COPTER", "TANK", "BUMPER", "HUMAN", "TROOPER"}),
              names);
    EXPECT_EQ(&made_first, ActorBehavior::GetDefault());
    // The casts show that a name leads to an object of its own derived class, not to a plain
    // ActorBehavior under that name.
    EXPECT_NE(nullptr, dynamic_cast<ActorBehaviorGrenade *>(ActorBehavior::GetByName("GRENADE")));
    EXPECT_NE(nullptr, dynamic_cast<ActorBehaviorTrooper *>(ActorBehavior::GetByName("TROOPER")));
}

} // namespace
