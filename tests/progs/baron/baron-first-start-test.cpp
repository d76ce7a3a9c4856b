// The first start of the program in a process, before any level was played: an actor file read
// then (a level set's preview, the map's) knows its behaviour, as in every later level. This file
// is its own test program so that nothing ran a game before it.
#include <gtest/gtest.h>

#include <string>

#include "baron-core.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/shape-cache.h"

namespace {

TEST(BaronFirstStart, AnActorReadBeforeTheFirstLevelKeepsItsBehaviour) {
    // Over a tree of links to the built one: what the run writes stays in the test's own.
    CoreBoot core;
    const std::string tree = core.tree.Root() + "/res";
    ASSERT_TRUE(LinkAssembledTree(tree, BaronDeveloperXml("")));
    ASSERT_TRUE(BootBaron(core, tree.c_str()));
    core.Frame(16.0);
    const struct {
        const char *file;
        const char *behaviour;
    } cases[] = {
        {"actors/ammo-bomb.xml", "GRENADE"},   {"actors/bomb-crate.xml", "BOMB_CRATE"},
        {"actors/enemy-tank.xml", "TANK"},     {"actors/enemy-copter.xml", "COPTER"},
        {"actors/bumper.xml", "BUMPER"},       {"actors/enemy-human.xml", "HUMAN"},
    };
    // A shape that names no behaviour keeps the plain one, first in the registry.
    ASSERT_NE(nullptr, ActorBehavior::GetDefault());
    EXPECT_STREQ("DEFAULT", ActorBehavior::GetDefault()->GetName().Get());
    for (const auto &c : cases) {
        ActorShape *shape = g_ShapeCache.GetShape(c.file);
        ASSERT_NE(nullptr, shape) << c.file;
        ASSERT_NE(nullptr, shape->GetBehavior()) << c.file;
        EXPECT_STREQ(c.behaviour, shape->GetBehavior()->GetName().Get()) << c.file;
    }
    ShutdownBaron(core);
}

} // namespace
