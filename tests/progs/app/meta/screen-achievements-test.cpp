// The achievements screen over ten achievements of the test's own: the grid shows one button per
// achievement with its medal, dark while locked; a click selects one and shows its texts and
// medal (the earned text once unlocked, or whenever a language is set); the frame breathes round
// the selected button; data texts are shown as they are, '%' and all.
#include "meta/screen-achievements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bitmap.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-textbox.h"
#include "framework-stubs.h"
#include "front-end-env.h"
#include "screen-achievements-test-access.h"
#include "screen-manager-test-access.h"

namespace {

const char kUI[] = "for i = 0, 15 do\n"
                   "  CreateComp (\"Button\", \"ITEM_\" .. i);\n"
                   "  SetProperty (\"position\", 0.1 + 0.05 * i, 0.3);\n"
                   "end\n"
                   "CreateComp (\"Textbox\", \"ItemName\");\n"
                   "SetProperty (\"localize\", 0);\n"
                   "CreateComp (\"Textbox\", \"ItemDesc\");\n"
                   "SetProperty (\"localize\", 0);\n"
                   "CreateComp (\"Image\", \"Icon\");\n";

// Achievement n (0 to 9): "A<n>", named "Name <n>", with medal "medals/<n>.png". The fifth
// carries format characters in its texts.
std::string Achievements() {
    std::string nodes;
    for (int i = 0; i < 10; i++) {
        std::string n = std::to_string(i);
        std::string name = i == 5 ? "100% %s %d %n" : "Name " + n;
        nodes += " <node id=\"A" + n + "\" name=\"" + name + "\" desc_pre=\"Pre " + n +
                 (i == 5 ? " %s" : "") + "\" desc_post=\"Post " + n + "\" icon=\"medals/" + n +
                 ".png\" />\n";
    }
    return "<array id=\"ACHIEVEMENTS\">\n" + nodes + "</array>\n";
}

class AchievementsTest : public FrontEndTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Write("ui/achievements.lua", kUI));
        Start("NO_MULTITHREADED_SAVING,ACHIEVEMENTS");
        ASSERT_TRUE(WriteDatabase("achievements/achievements.xml", Achievements()));
        // The medals and the selection's frame are pictures of the tree.
        for (int i = 0; i < 10; i++)
            ASSERT_TRUE(WriteGamePicture(boot.core.tree, "medals/" + std::to_string(i) + ".png"));
        ASSERT_TRUE(WriteGamePicture(boot.core.tree, "ui/gfx/selector-square.png"));
        ASSERT_TRUE(g_AchievementManager.Initialize());
        g_AchievementManager.UnlockAchievement("A2");
        Preload(&g_ScreenAchievements);
    }

    void Enter() { g_ScreenManager.PushScreen(&g_ScreenAchievements, 0); }

    UICompButton *Button(int i) {
        return g_ScreenAchievements.GetComp<UICompButton>(("ITEM_" + std::to_string(i)).c_str());
    }
    const char *Text(const char *name) {
        UICompTextbox *box = g_ScreenAchievements.GetComp<UICompTextbox>(name);
        return box ? box->GetText() : nullptr;
    }
    void Click(int i) { g_ScreenAchievements.OnCompClicked(Button(i), 510); }
};

TEST_F(AchievementsTest, TheGridShowsEachAchievementsMedalDarkWhileLockedAndHidesTheRest) {
    Enter();
    for (int i = 0; i < ScreenAchievements::kSlots; i++) {
        SCOPED_TRACE(i);
        UICompButton *button = Button(i);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(i < 10, !button->IsHidden());
        if (i >= 10)
            continue;
        ASSERT_NE(nullptr, button->GetIcon());
        EXPECT_EQ("medals/" + std::to_string(i) + ".png", std::string(button->GetIcon()->name));
        float shade = i == 2 ? 1.0f : 0.125f;
        EXPECT_FLOAT_EQ(shade, button->GetIconColor().r);
        EXPECT_FLOAT_EQ(shade, button->GetIconColor().g);
        EXPECT_FLOAT_EQ(shade, button->GetIconColor().b);
        EXPECT_FLOAT_EQ(1.0f, button->GetIconColor().a);
    }
    // The screen lets go of its own reference: only the button holds the medal (the selected
    // first one is held by the large icon too).
    EXPECT_EQ(1, Button(5)->GetIcon()->ref_count);
    EXPECT_EQ(2, Button(0)->GetIcon()->ref_count);
}

TEST_F(AchievementsTest, AClickSelectsThatAchievementAndShowsItsTextsAndMedal) {
    Enter();
    EXPECT_EQ(0, ScreenAchievementsTestAccess(g_ScreenAchievements).selected);
    EXPECT_STREQ("Name 0", Text("ItemName"));
    Click(3);
    EXPECT_EQ(3, ScreenAchievementsTestAccess(g_ScreenAchievements).selected);
    EXPECT_STREQ("Name 3", Text("ItemName"));
    EXPECT_STREQ("Pre 3", Text("ItemDesc")) << "locked, no language set";
    UICompImage *icon = g_ScreenAchievements.GetComp<UICompImage>("Icon");
    ASSERT_NE(nullptr, icon);
    ASSERT_NE(nullptr, icon->GetBitmap());
    EXPECT_STREQ("medals/3.png", icon->GetBitmap()->name);
    EXPECT_EQ(2, icon->GetBitmap()->ref_count) << "the button's and the icon's";

    Click(2);
    EXPECT_STREQ("Post 2", Text("ItemDesc")) << "unlocked";

    // An index without an achievement moves the selection only.
    g_ScreenAchievements.SelectItem(12);
    EXPECT_EQ(12, ScreenAchievementsTestAccess(g_ScreenAchievements).selected);
    EXPECT_STREQ("Name 2", Text("ItemName"));
}

TEST_F(AchievementsTest, WithALanguageSetTheEarnedTextShowsForLockedAchievementsToo) {
    FrameworkStubs::SetTranslation("Post 4", "Nach 4");
    Enter();
    Click(4);
    EXPECT_STREQ("Nach 4", Text("ItemDesc"));
}

TEST_F(AchievementsTest, NamesAndDescriptionsAreShownAsTheyAreWithTheirPercentSigns) {
    Enter();
    Click(5);
    EXPECT_STREQ("100% %s %d %n", Text("ItemName"));
    EXPECT_STREQ("Pre 5 %s", Text("ItemDesc"));
}

// The frame on the selected button at 116 % of its scale, 3 % more or less with the one-second
// phase; held while the screen is entered.
TEST_F(AchievementsTest, TheFrameBreathesRoundTheSelectedButtonWhileTheScreenIsEntered) {
    Enter();
    Click(1);
    UICompButton *button = Button(1);
    button->SetAlpha(0.5f);
    struct Case {
        float phase, scale;
    } cases[] = {{0.0f, 1.19f}, {0.25f, 1.16f}, {0.5f, 1.13f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phase);
        ScreenManagerTestAccess(g_ScreenManager).blink_phase = c.phase;
        recorder->Clear();
        g_ScreenAchievements.Draw(0.016f);
        std::vector<KvRecorder::Call> frames;
        for (const KvRecorder::Call &call : recorder->Calls("DrawBitmapRS"))
            if (call.text == "ui/gfx/selector-square.png")
                frames.push_back(call);
        ASSERT_EQ(1u, frames.size());
        Vector2 at = button->GetStaticPosition();
        EXPECT_FLOAT_EQ(at.x, (float)frames[0].numbers.at(0));
        EXPECT_FLOAT_EQ(at.y, (float)frames[0].numbers.at(1));
        EXPECT_NEAR(button->GetDynamicScale() * c.scale, frames[0].numbers.at(3), 1e-5);
        std::vector<KvRecorder::Call> alphas = recorder->Calls("SetAlpha");
        ASSERT_GE(alphas.size(), 2u);
        EXPECT_NEAR(0.5, alphas[alphas.size() - 2].numbers.at(0), 1e-6) << "the button's alpha";
        EXPECT_EQ(1.0, alphas.back().numbers.at(0)) << "put back";
    }
    KvBitmap *frame = ScreenAchievementsTestAccess(g_ScreenAchievements).selector;
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(1, frame->ref_count);
    g_ScreenManager.PopScreen(&g_ScreenAchievements, false);
    EXPECT_EQ(nullptr, ScreenAchievementsTestAccess(g_ScreenAchievements).selector);
    EXPECT_EQ(0, frame->ref_count);
}

} // namespace
