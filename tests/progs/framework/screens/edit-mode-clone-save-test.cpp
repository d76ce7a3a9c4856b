// What the UI edit mode's clones keep when the screen is saved and its file is loaded again: a
// clone is written, and comes back, as its source is.
#include <gtest/gtest.h>

#include <string>

#include "bitmap-sequence.h"
#include "components/ui-comp-aligner.h"
#include "components/ui-comp-image.h"
#include "screen-manager-test-access.h"
#include "screen-test-env.h"
#include "screens/screen.h"
#include "ui-comp-aligner-test-access.h"
#include "ui-comp-image-test-access.h"

namespace {

// Each SetProperty applies to the component created just before it. The 2 after the bitmap pattern
// is the frame that the test expects to find in the reloaded clone.
const char kMenu[] = "CreateComp (\"Image\", \"Walk\");\n"
                     "SetProperty (\"cache_mode\", \"PRELOAD\");\n"
                     "SetProperty (\"image.bitmap\", \"ui/walk_*.png\", 2);\n"
                     "CreateComp (\"Aligner\", \"Row\");\n"
                     "SetProperty (\"aligner.min_padding\", 0);\n";

// Loads a menu, clones both components, exports over the same file and loads that into a second
// screen, so the values checked at the end can only have come through the file.
TEST(EditModeCloneSaveTest, ClonesAreSavedAndReadBackAsTheirSources) {
    ScreenTestEnv env;
    KVI_InstallBitmapSequenceLoaders(); // as pre-initialisation does
    // Writes walk_0000 to walk_0002, which the pattern in the menu matches; frame 2 is the last of
    // them.
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(env.core.WriteImage("ui/walk_000" + std::to_string(i) + ".png", 8, 8,
                                        Rgba{(uint8_t)(80 * i), 0, 0, 255}));
    env.LoadTemplates("\n");
    ASSERT_TRUE(env.Write("ui/menu.lua", kMenu));
    ASSERT_TRUE(env.Write("ui/menu-events.lua", "\n"));
    TestScreen *menu = env.MakeScreen("CloneMenu");
    ASSERT_TRUE(menu->LoadUI("ui/menu.lua"));

    ScreenManager &m = g_ScreenManager;
    ScreenManagerTestAccess(m).stack.Add(menu);
    menu->MarkStacked();
    for (const char *name : {"Walk", "Row"})
        ASSERT_NE(nullptr, m.CloneComponent(menu->GetUISet()->GetComp(name))) << name;
    // The manager is global, so its selection and stack are emptied once the cloning is done, and
    // the menu's stacked mark is taken back with them.
    ScreenManagerTestAccess(m).selected_comp = nullptr;
    ScreenManagerTestAccess(m).stack.Clear();
    menu->MarkUnstacked();
    ASSERT_TRUE(menu->GetUISet()->Export("ui/menu.lua"));

    TestScreen *again = env.MakeScreen("CloneMenuAgain");
    ASSERT_TRUE(again->LoadUI("ui/menu.lua"));
    // A clone is named after its source with 2 appended.
    auto *walk = again->GetComp<UICompImage>("Walk2");
    auto *row = again->GetComp<UICompAligner>("Row2");
    ASSERT_NE(nullptr, walk);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(IMAGE_ANIM_STATIC, UICompImageTestAccess(*walk).anim_mode);
    EXPECT_EQ(2, UICompImageTestAccess(*walk).frame);
    EXPECT_FLOAT_EQ(0.0f, UICompAlignerTestAccess(*row).min_padding);
}

} // namespace
