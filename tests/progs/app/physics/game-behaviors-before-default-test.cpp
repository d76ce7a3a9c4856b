// The program makes the game's behaviours before the physics registers its default one: an
// actor that names no behaviour still gets the default, not the first game behaviour (the swing,
// which would draw the ground as the Baron and move it to his place).
#include <gtest/gtest.h>

#include "physics/game-behaviors.h"

namespace {

TEST(GameBehaviorRegistry, TheDefaultIsTheDefaultWhenTheGameBehavioursAreMadeFirst) {
    CreateGameBehaviors();
    ActorBehavior made_after("DEFAULT");
    EXPECT_EQ(&made_after, ActorBehavior::GetDefault());
    EXPECT_EQ(&made_after, ActorBehavior::GetByName(nullptr));
    EXPECT_STREQ("SWING", ActorBehavior::GetByIndex(0)->GetName().CStr());
}

} // namespace
