// The screens around the levels as a player meets them in baron, headless over the assembled tree
// with the screens preloaded on the frame thread (a developer.xml beside links to the built
// entries): the wardrobe's choice lasts over a restart and into the levels, where its effect
// applies; its ink frame keeps all four sides; the talk screen takes a typed line; the map's menu
// leads back to the main menu; Escape closes the dialogs; no two buttons shown together overlap;
// a click on the selected level of a set or of the hall starts it; the focus follows the click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "baron-core.h"
#include "baron-drawn.h"
#include "baron-layout.h"
#include "baron-run.h"
#include "bitmap.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp-textbox.h"
#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "input.h"
#include "korva-names.h"
#include "kv-recorder.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/world-map.h"
#include "meta/screen-hall-of-diamonds.h"
#include "meta/screen-level-set.h"
#include "meta/screen-loading.h"
#include "meta/screen-phone-the-baron.h"
#include "meta/screen-wardrobe.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "screen-wardrobe-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"
#include "screens/ui-set.h"
#include "ui-comp-editbox-test-access.h"

namespace {

class BaronMetaScreensTest : public BaronPlayerTreeTest {
  protected:
    void InkFrame();
    void ButtonLayouts();
    void MapMenu();
    void EscapeOut();
    void TalkScreen();
    void SelectedLevelClicks();
    void FocusFollowsTheClick();
};

// A fresh player chooses the halo in the wardrobe; the next start of the game and every level
// after it show the halo, and its aim line is drawn in the levels.
TEST_F(BaronMetaScreensTest, TheChosenItemIsWornAfterARestartAndInTheNextLevels) {
    InFreshProcess([this] {
        BaronRun first(tree);
        ASSERT_TRUE(first.Boot());
        ASSERT_TRUE(first.PassTheTitle()) << "on top: " << TopName();
        ASSERT_TRUE(OnTop("MainMenu")) << "on top: " << TopName();
        EXPECT_STREQ("CROWN", Worn()) << "a new profile wears the default item";
        // The halo was found on the map.
        g_Wardrobe.SetItemFound("HALO");
        ASSERT_TRUE(first.Click("Wardrobe"));
        ASSERT_TRUE(first.RunUntil([] { return OnTop("Wardrobe"); })) << "on top: " << TopName();
        ASSERT_TRUE(
            first.Click(("ITEM_" + std::to_string(g_Wardrobe.GetItemIndex("HALO"))).c_str()));
        EXPECT_STREQ("HALO", Worn());
        ASSERT_TRUE(first.Click("Back"));
        ASSERT_TRUE(first.RunUntil([] { return OnTop("MainMenu"); })) << "on top: " << TopName();
        first.End();

        BaronRun second(tree);
        ASSERT_TRUE(second.TakeDataOf(first));
        ASSERT_TRUE(second.Boot());
        second.core.Frame(kStepMs);
        EXPECT_STREQ("NONE", Worn()) << "the title shows the bare head";
        ASSERT_TRUE(second.PassTheTitle()) << "on top: " << TopName();
        EXPECT_STREQ("HALO", Worn());
        for (const char *level : {"map-1/cell-1-1.xml", "map-1/cell-1-2.xml"}) {
            SCOPED_TRACE(level);
            ASSERT_TRUE(second.StartLevel(level)) << "on top: " << TopName();
            EXPECT_STREQ("HALO", Worn());
            EXPECT_TRUE(g_GameBaronTumble.GetAim().shown) << "the halo's aim line";
        }
        second.End();
        ExpectNoFaultLogged(second.log);
    });
}

// The chosen item's button is framed by blots of ink on all four sides, tick after tick, and the
// frame's pool never runs full (in developer mode a full pool would say so).
TEST_F(BaronMetaScreensTest, TheInkFrameKeepsItsFourSidesAndItsPoolNeverRunsFull) {
    InFreshProcess([this] { InkFrame(); });
}

void BaronMetaScreensTest::InkFrame() {
    const std::string developer_tree = scratch.Root() + "/res-developer";
    ASSERT_TRUE(LinkAssembledTree(developer_tree, BaronDeveloperXml(kOneOrderFeatures, true)));
    BaronRun run(developer_tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    ASSERT_TRUE(run.Click("Wardrobe"));
    ASSERT_TRUE(run.RunUntil([] { return OnTop("Wardrobe"); })) << "on top: " << TopName();
    ScreenWardrobe &screen = g_ScreenWardrobe;
    const UICompButton *button = screen.GetComp<UICompButton>(
        ("ITEM_" + std::to_string(ScreenWardrobeTestAccess(screen).selected)).c_str());
    ASSERT_NE(nullptr, button);
    ASSERT_STREQ("CROWN", Worn());
    const Vector2 centre = button->GetCenter();
    const float left = centre.x - button->GetWidth() / 2.0f,
                right = centre.x + button->GetWidth() / 2.0f;
    const float top = centre.y - button->GetHeight() / 2.0f,
                bottom = centre.y + button->GetHeight() / 2.0f;

    // Three seconds, fifteen ticks: the blots of the first ticks die and are replaced several
    // times. At each tick the blots born in that frame stand where their bursts were fired; each
    // side gets its share, a quarter of them on a square button.
    const char *const sides[] = {"top", "bottom", "left", "right"};
    int ticks = 0, fullest = 0;
    run.RunFrames(190, [&](int frame) {
        fullest = std::max(fullest, ScreenWardrobeTestAccess(screen).particles.NumActive());
        int born = 0, near[4] = {0, 0, 0, 0};
        for (Particle *p = ScreenWardrobeTestAccess(screen).particles.ActiveBegin();
             p != ScreenWardrobeTestAccess(screen).particles.ActiveEnd(); p = p->next) {
            if (p->age > 0.0f)
                continue;
            const float distance[4] = {
                std::abs(p->position.y - top), std::abs(p->position.y - bottom),
                std::abs(p->position.x - left), std::abs(p->position.x - right)};
            near[std::min_element(distance, distance + 4) - distance]++;
            born++;
        }
        if (born == 0)
            return;
        ticks++;
        for (int side = 0; side < 4; side++)
            EXPECT_LE(born / 5, near[side]) << sides[side] << " at frame " << frame;
    });
    EXPECT_LE(14, ticks);
    EXPECT_LT(fullest, ScreenWardrobeTestAccess(screen).particles.Capacity());
    run.End();
    EXPECT_EQ(0, Count(run.log, "Out of free particles")) << run.log;
}

// The screens with more than one button, in the states the player meets them in: no two buttons
// shown together overlap, so each click lands where it looks as if it would.
TEST_F(BaronMetaScreensTest, NoTwoButtonsShownTogetherOverlap) {
    InFreshProcess([this] { ButtonLayouts(); });
}

void BaronMetaScreensTest::ButtonLayouts() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    MakeEndScreens();
    const struct {
        std::vector<const char *> below; // shown first
        const char *screen;
        // The map's cell under the pointer for the cell dialog: one with a level file, or not.
        int cell_x, cell_y;
        int shown; // buttons shown, at least
    } cases[] = {
        {{}, "MainMenu", -1, -1, 4},
        {{}, "LevelCompleted", -1, -1, 2},
        {{}, "LevelFailed", -1, -1, 2},
        {{"GameBaronTumble"}, "GamePopMenu", -1, -1, 3},
        {{"WorldMap"}, "GamePopMenu", -1, -1, 3},
        {{"WorldMap"}, "ReplayLevel", -1, -1, 2},
        {{"WorldMap"}, "ResetProgress", -1, -1, 2},
        {{"WorldMap"}, "EditCell", 0, 1, 4},
        {{"WorldMap"}, "EditCell", 0, 0, 2},
        {{}, "UnlockedAchievementsScreen", -1, -1, 2},
        {{}, "PhoneTheBaron", -1, -1, 2},
        {{}, "Achievements", -1, -1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.below.empty() ? "" : " over ") +
                     (c.below.empty() ? "" : c.below[0]));
        ASSERT_TRUE(EmptyScreenStack(run.core));
        for (const char *below : c.below)
            ASSERT_NE(nullptr, run.Show(below)) << below;
        if (c.cell_x >= 0)
            g_WorldMap.SetHoveredCell(g_WorldMap.GetCell(c.cell_x, c.cell_y));
        Screen *screen = run.Show(c.screen);
        EXPECT_NE(nullptr, screen);
        if (screen == nullptr)
            continue;
        run.core.Frame(kStepMs);
        EXPECT_LE(c.shown, (int)ShownButtons(screen).size());
        EXPECT_EQ(std::vector<std::string>{}, Overlaps(screen));
    }
    g_WorldMap.SetHoveredCell(nullptr);
}

// After the first Play the game starts on the map; its menu leads back to the main menu (kept as
// the place to start from), whose buttons open the wardrobe and the achievements again, and to the
// question whether to bring the enemies back.
TEST_F(BaronMetaScreensTest, TheMapsMenuLeadsToTheMainMenuAndToTheReset) {
    InFreshProcess([this] { MapMenu(); });
}

void BaronMetaScreensTest::MapMenu() {
    BaronRun first(tree);
    ASSERT_TRUE(first.Boot());
    ASSERT_TRUE(first.PassTheTitle()) << "on top: " << TopName();
    ASSERT_TRUE(first.Click("Play"));
    ASSERT_TRUE(first.RunUntil([] { return OnTop("WorldMap"); })) << "on top: " << TopName();
    first.Key(KV_KEY_ESCAPE);
    ASSERT_TRUE(first.RunUntil([] { return OnTop("GamePopMenu"); })) << "on top: " << TopName();
    Screen *menu = g_ScreenManager.PeekScreen(0);
    for (const char *hidden : {"Restart", "Map"})
        EXPECT_FALSE(menu->GetComp(hidden)->IsVisible()) << hidden;
    ASSERT_TRUE(first.Click("MainMenu"));
    ASSERT_TRUE(first.RunUntil([] { return OnTop("MainMenu"); })) << "on top: " << TopName();
    for (const char *opened : {"Wardrobe", "Achievements"}) {
        ASSERT_TRUE(first.Click(opened)) << opened;
        EXPECT_TRUE(first.RunUntil([opened] { return OnTop(opened); })) << "on top: " << TopName();
        first.Key(KV_KEY_ESCAPE);
        EXPECT_TRUE(first.RunUntil([] { return OnTop("MainMenu"); })) << "on top: " << TopName();
    }
    first.End();

    // The next start shows the main menu again; its Play leads to the map, whose menu asks
    // about the reset; Escape there cancels it.
    BaronRun second(tree);
    ASSERT_TRUE(second.TakeDataOf(first));
    ASSERT_TRUE(second.Boot());
    ASSERT_TRUE(second.PassTheTitle()) << "on top: " << TopName();
    EXPECT_TRUE(OnTop("MainMenu")) << "on top: " << TopName();
    ASSERT_TRUE(second.Click("Play"));
    ASSERT_TRUE(second.RunUntil([] { return OnTop("WorldMap"); })) << "on top: " << TopName();
    second.Key(KV_KEY_ESCAPE);
    ASSERT_TRUE(second.RunUntil([] { return OnTop("GamePopMenu"); })) << "on top: " << TopName();
    ASSERT_TRUE(second.Click("ResetProgress"));
    ASSERT_TRUE(second.RunUntil([] { return OnTop("ResetProgress"); })) << "on top: " << TopName();
    Screen *popped = Screen::FindScreen("GamePopMenu");
    EXPECT_TRUE(!g_ScreenManager.IsInStack(popped) || popped->IsLeaving()) << "the menu makes way";
    second.Key(KV_KEY_ESCAPE);
    EXPECT_TRUE(second.RunUntil([] { return OnTop("WorldMap"); })) << "on top: " << TopName();
    // Escape opens the menu and closes it again.
    second.Key(KV_KEY_ESCAPE);
    ASSERT_TRUE(second.RunUntil([] { return OnTop("GamePopMenu"); })) << "on top: " << TopName();
    second.Key(KV_KEY_ESCAPE);
    EXPECT_TRUE(second.RunUntil([] { return OnTop("WorldMap"); })) << "on top: " << TopName();
    second.End();
    ExpectNoFaultLogged(second.log);
}

// On a level set's screen and in the hall of diamonds, a click on another level selects it (the
// selection's frame moves to it) and a click on the level already selected starts it, as Play
// does. The clicks are the player's input where the buttons are seen, found by the screen
// manager's hit test: the frame lies over the selected button and lets the click through.
TEST_F(BaronMetaScreensTest, AClickOnTheSelectedLevelStartsItAsPlayDoes) {
    InFreshProcess([this] { SelectedLevelClicks(); });
}

void BaronMetaScreensTest::SelectedLevelClicks() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    auto *hall = static_cast<ScreenHallOfDiamonds *>(Screen::FindScreen("HallOfDiamonds"));
    auto *set = static_cast<ScreenLevelSetTemplate *>(Screen::FindScreen("LevelSetBomb"));
    ASSERT_NE(nullptr, hall);
    ASSERT_NE(nullptr, set);
    const struct {
        const char *screen;
        std::function<std::string(int n)> level_file; // of level button n
    } cases[] = {
        {"LevelSetBomb", [set](int n) { return std::string(set->GetLevelFile(n).CStr()); }},
        {"HallOfDiamonds",
         [hall](int n) {
             const char *file = hall->GetLevelFile(n);
             return std::string(file != nullptr ? file : "");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        ASSERT_TRUE(EmptyScreenStack(run.core));
        ASSERT_NE(nullptr, run.Show("WorldMap"));
        // Every cell of the campaign map won: the hall lists their levels.
        g_WorldMap.ConquerAll();
        g_WorldMap.SaveProgress();
        Screen *screen = run.Show(c.screen);
        ASSERT_NE(nullptr, screen);
        const std::string file = c.level_file(3);
        ASSERT_FALSE(file.empty());
        UIComp *selector = screen->GetComp("Selector");
        ASSERT_NE(nullptr, selector);
        ASSERT_NE(screen->GetComp("Level_3"), selector->GetParent()) << "another level first";

        ASSERT_TRUE(run.Click("Level_3"));
        EXPECT_EQ(screen->GetComp("Level_3"), selector->GetParent()) << "the frame on level 3";
        run.RunFrames(10);
        EXPECT_TRUE(OnTop(c.screen)) << "a click on another level only selects it";

        ASSERT_TRUE(run.Click("Level_3"));
        EXPECT_TRUE(run.RunUntil([] { return OnTop("GameBaronTumble"); }))
            << "on top: " << TopName();
        EXPECT_EQ(file, g_GameBaronTumble.GetLevelFile());
    }
}

// Where the player clicks an item of the wardrobe, an achievement or a level of a set or of the
// hall, the focus brackets go: the next frame draws them around the clicked button, not around
// the first.
TEST_F(BaronMetaScreensTest, TheFocusFollowsTheClickInTheWardrobeTheAchievementsAndTheLevelLists) {
    InFreshProcess([this] { FocusFollowsTheClick(); });
}

// Where the next frame draws the focus brackets: the middle of the component they stand round,
// in the screen's pixels; false when none were drawn.
bool FocusBracketsDrawnAt(BaronRun &run, Vector2 *at) {
    std::unique_ptr<KvRecorder> recorder(new KvRecorder());
    run.Step();
    std::vector<KvRecorder::Call> calls = recorder->Calls();
    recorder.reset();
    bool drawn = false;
    WalkDrawn(calls, [&](const KvRecorder::Call &call, const Matrix4 &in_force) {
        if (call.row != "DrawBitmapRS" || call.text != "ui/gfx/selector-corner.png")
            return true;
        // The brackets stand round the component's middle, where its transform puts (0, 0).
        *at = Transformed(in_force, Vector2(0.0f, 0.0f));
        drawn = true;
        return false;
    });
    return drawn;
}

void BaronMetaScreensTest::FocusFollowsTheClick() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    for (int i = 0; i < g_Wardrobe.GetItemCount(); i++)
        g_Wardrobe.SetItemFound(g_Wardrobe.GetItemByIndex(i)->id.CStr());
    const struct {
        const char *below, *opened;
        std::vector<const char *> clicked;
    } cases[] = {
        {"MainMenu", "Wardrobe", {"ITEM_3", "ITEM_2"}},
        {"MainMenu", "Achievements", {"ITEM_3", "ITEM_2"}},
        {"WorldMap", "LevelSetBomb", {"Level_3", "Level_2"}},
        {"WorldMap", "HallOfDiamonds", {"Level_3", "Level_2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opened);
        ASSERT_TRUE(EmptyScreenStack(run.core));
        ASSERT_NE(nullptr, run.Show(c.below));
        // Every cell of the campaign map won: the hall lists their levels.
        g_WorldMap.ConquerAll();
        g_WorldMap.SaveProgress();
        Screen *screen = run.Show(c.opened);
        ASSERT_NE(nullptr, screen);
        run.RunFrames(10);
        for (const char *slot : c.clicked) {
            SCOPED_TRACE(slot);
            UIComp *clicked = screen->GetComp(slot);
            ASSERT_NE(nullptr, clicked);
            ASSERT_TRUE(run.Click(slot));
            Vector2 at;
            ASSERT_TRUE(FocusBracketsDrawnAt(run, &at));
            Vector2 middle = clicked->GetAlignedCenter();
            EXPECT_NEAR(middle.x, at.x, 1.0f);
            EXPECT_NEAR(middle.y, at.y, 1.0f);
        }
    }
}

// Escape is the way back out of the screens the map and the main menu open: it acts as their
// Back (or OK, or Cancel) button, and what lies below stays.
TEST_F(BaronMetaScreensTest, EscapeActsAsBackOnTheWardrobeTheAchievementsAndTheMapsDialogs) {
    InFreshProcess([this] { EscapeOut(); });
}

void BaronMetaScreensTest::EscapeOut() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    const struct {
        const char *below;
        const char *screen;
    } cases[] = {
        {"MainMenu", "Wardrobe"},       {"MainMenu", "Achievements"},  {"WorldMap", "Wardrobe"},
        {"WorldMap", "ReplayLevel"},    {"WorldMap", "ResetProgress"}, {"WorldMap", "EditCell"},
        {"WorldMap", "HallOfDiamonds"}, {"WorldMap", "LevelSetBomb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " over " + c.below);
        ASSERT_TRUE(EmptyScreenStack(run.core));
        ASSERT_NE(nullptr, run.Show(c.below));
        ASSERT_NE(nullptr, run.Show(c.screen));
        run.Key(KV_KEY_ESCAPE);
        EXPECT_TRUE(run.RunUntil([&c] { return OnTop(c.below); }, 200)) << "on top: " << TopName();
        EXPECT_EQ(1, g_ScreenManager.GetNumScreensInStack() -
                         (g_ScreenManager.IsScreenInStack("MenuBackground") ? 1 : 0));
    }
}

// The talk screen as shipped: the line the player types goes into the field as soon as the screen
// shows, letters, spaces and marks alike and as long as a field holds, is drawn in the field, and
// Return sends it (no speech service here: the Baron is sad, or a collection word is answered on
// the spot). A long reply stays inside the speech bubble.
TEST_F(BaronMetaScreensTest, ALineIsTypedSeenAndSentWithReturnAndARepliesStayInTheBubble) {
    InFreshProcess([this] { TalkScreen(); });
}

void BaronMetaScreensTest::TalkScreen() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    ASSERT_NE(nullptr, run.Show("WorldMap"));
    Screen *screen = run.Show("PhoneTheBaron");
    ASSERT_NE(nullptr, screen);
    auto *field = screen->GetComp<UICompEditbox>("YourSpeech");
    ASSERT_NE(nullptr, field);
    ASSERT_NE(nullptr, UICompEditboxTestAccess(*field).bm_panel);
    auto type = [&run](const std::string &line) {
        for (char c : line) {
            KVI_PostCharEvent(c);
            run.core.Frame(kStepMs);
        }
    };

    const std::string line = "Hello Baron, how's the weather? Mine is fine: sunny and warm!";
    type(line);
    EXPECT_EQ(line, std::string(field->GetText()));
    {
        KvRecorder recorder;
        run.core.Frame(kStepMs);
        // The field shows the line's end (all of it when it fits), inside its panel.
        std::vector<std::string> drawn;
        for (const KvRecorder::Call &call : recorder.Calls("DrawText"))
            if (call.pointer == UICompEditboxTestAccess(*field).font && !call.text.empty() &&
                line.compare(line.size() - call.text.size(), call.text.size(), call.text) == 0)
                drawn.push_back(call.text);
        EXPECT_FALSE(drawn.empty());
        EXPECT_LE(kv->GetTextWidth(UICompEditboxTestAccess(*field).font, "%s",
                                   drawn.empty() ? "" : drawn[0].c_str()),
                  (float)UICompEditboxTestAccess(*field).bm_panel->width);
    }
    run.Key(13);
    EXPECT_STREQ("", field->GetText()) << "sent";
    // No service answers here: the Baron says one of his lines for a line that did not get
    // through.
    const std::string said = screen->GetComp<UICompTextbox>("BaronSpeech")->GetText();
    EXPECT_TRUE(said == "Pardon? The line is bad." || said == "I did not catch that." ||
                said == "Hmm. Say that again?")
        << said;

    // As long as the field holds.
    std::string long_line;
    while (long_line.size() < 255)
        long_line += "abcdefghij klmnopqrstuvwxyz. ";
    long_line.resize(255);
    type(long_line + "xyz");
    EXPECT_EQ(long_line, std::string(field->GetText()));
    run.Key(13);
    EXPECT_STREQ("", field->GetText());

    type("Crumb!");
    run.Key(13);
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("Crumb"));
    ASSERT_TRUE(run.RunUntil([] { return OnTop("Crumb"); }, 200)) << "on top: " << TopName();
    run.Key(13); // its OK
    ASSERT_TRUE(run.RunUntil([] { return OnTop("PhoneTheBaron"); }, 200)) << TopName();

    // A reply of many words shrinks to the bubble.
    std::string reply;
    for (int i = 0; i < 40; i++)
        reply += "The Baron has a great deal to say about this. ";
    g_ScreenPhoneTheBaron.Say(reply.c_str());
    run.core.Frame(kStepMs);
    UIComp *speech = screen->GetComp("BaronSpeech");
    UIComp *bubble = screen->GetComp("SpeechBubble");
    ASSERT_NE(nullptr, speech);
    ASSERT_NE(nullptr, bubble);
    Vector2 s_low = speech->GetAlignedPosition(), b_low = bubble->GetAlignedPosition();
    EXPECT_LE(b_low.x, s_low.x);
    EXPECT_LE(b_low.y, s_low.y);
    EXPECT_GE(b_low.x + bubble->GetWidth(), s_low.x + speech->GetWidth());
    EXPECT_GE(b_low.y + bubble->GetHeight(), s_low.y + speech->GetHeight());
    EXPECT_GT(speech->GetHeight(), 0.0f);
}

} // namespace
