// A map cell's reset and when its fades count as settled (the avatar waits for them).
#include "map/map-cell.h"

#include <gtest/gtest.h>

namespace {

TEST(MapCellTest, ResetHidesTheCellAndPutsTheEnemyBackOnItsLevel) {
    // Both values are needed: Reset derives the enemy from has_level, so a cell without a level
    // must come out with none.
    for (bool level : {true, false}) {
        MapCell cell;
        cell.has_level = level;
        // Every value starts away from its reset state, so a field that Reset skipped would fail a
        // check below.
        cell.revealed = cell.conquered = cell.enterable = true;
        cell.fog = 0.0f;
        cell.enterable_glow = cell.conquered_fade = cell.unlock_fade = 1.0f;
        cell.attempts = 4;
        cell.content_id = "Shop";
        cell.Reset();
        // The location set above does not keep the enemy away; only has_level decides here.
        EXPECT_EQ(level, cell.enemy);
        EXPECT_FALSE(cell.revealed || cell.conquered || cell.enterable);
        EXPECT_EQ(1.0f, cell.fog);
        // One sum covers the three fades, which rest at 0, while fog rests at 1 because a hidden
        // cell is fully fogged.
        EXPECT_EQ(0.0f, cell.enterable_glow + cell.conquered_fade + cell.unlock_fade);
        EXPECT_EQ(0, cell.attempts);
        EXPECT_STREQ("Shop", cell.content_id.Get()) << "the location stays";
    }
}

TEST(MapCellTest, ACellIsSettledOnceEveryFadeOfItsFlagsHasEnded) {
    struct Case {
        bool conquered, enterable, revealed;
        // A raised flag waits for its own fade: conquered_fade and glow must reach 1, fog must
        // fall to 0. So enterable with glow 0.9 is unsettled, and with 1.0 settled.
        float conquered_fade, glow, fog;
        bool settled;
    } cases[] = {
        {false, false, false, 0.0f, 0.0f, 1.0f, true}, // hidden: nothing to wait for
        {true, false, false, 0.5f, 0.0f, 1.0f, false},
        {true, false, false, 1.0f, 0.0f, 1.0f, true},
        {false, true, false, 0.0f, 0.9f, 1.0f, false},
        {false, true, false, 0.0f, 1.0f, 1.0f, true},
        {false, false, true, 0.0f, 0.0f, 0.1f, false},
        {false, false, true, 0.0f, 0.0f, 0.0f, true},
        // A fade running the other way (a flag just cleared) is not waited for.
        {false, false, false, 0.5f, 0.5f, 0.5f, true},
    };
    for (const Case &c : cases) {
        MapCell cell;
        cell.conquered = c.conquered;
        cell.enterable = c.enterable;
        cell.revealed = c.revealed;
        cell.conquered_fade = c.conquered_fade;
        cell.enterable_glow = c.glow;
        cell.fog = c.fog;
        EXPECT_EQ(c.settled, cell.IsSettled())
            << c.conquered << c.enterable << c.revealed << " " << c.conquered_fade << " "
            << c.glow << " " << c.fog;
    }
}

} // namespace
