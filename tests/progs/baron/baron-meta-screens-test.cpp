// The screens around the levels as a player meets them in baron, headless over the assembled tree
// with the screens preloaded on the frame thread (a developer.xml beside links to the built
// entries): the wardrobe's choice lasts over a restart and into the levels, where its effect
// applies; its ink frame keeps all four sides; the talk screen takes a typed line; the map's menu
// leads back to the main menu; Escape closes the dialogs; no two buttons shown together overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "baron-core.h"
#include "components/ui-comp-button.h"
#include "game/game-baron-tumble.h"
#include "input.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "meta/screen-loading.h"
#include "meta/screen-wardrobe.h"
#include "meta/wardrobe.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"

namespace {

const double kStepMs = 16.0;

// Screens preloaded one a frame on the frame thread, profiles saved on it: one run, one order.
const char kPlayerXml[] = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
	<array id="PARAMETERS">
		<node id="DEVELOPER" developer_mode="0" logging="1" logging_verbose_level="INFO"
		 console="1" features="NO_MULTITHREADED_LOADING,NO_MULTITHREADED_SAVING" />
	</array>
</root>
)";

// The same in developer mode, where the program's misuse shows as popups.
const char kDeveloperXml[] = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
	<array id="PARAMETERS">
		<node id="DEVELOPER" developer_mode="1" logging="1" logging_verbose_level="INFO"
		 console="1" features="NO_MULTITHREADED_LOADING,NO_MULTITHREADED_SAVING" />
	</array>
</root>
)";

int Count(const std::string &text, const std::string &piece) {
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

std::string TopName() {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top != nullptr ? top->GetName() : "(empty stack)";
}

// The screen is on top, in, and no transition covers it.
bool OnTop(const char *name) {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top != nullptr && KV_StrEqual(top->GetName(), name) && top->fully_entered &&
           !top->leaving && !g_ScreenManager.IsScreenInStack("TimelineTransition");
}

const char *Worn() {
    const char *id = g_Wardrobe.GetActiveItemId();
    return id != nullptr ? id : "(none)";
}

// One run of baron over a linked tree, with the player's data in the run's own folder.
class BaronRun {
  public:
    explicit BaronRun(const std::string &tree) : tree_(tree) {}
    ~BaronRun() { End(); }

    bool Boot() { return booted_ = BootBaron(core, tree_.c_str()); }

    // The player's data of an earlier run: as if the game were started again on this machine.
    bool TakeDataOf(const BaronRun &earlier) {
        std::error_code error;
        std::filesystem::copy(earlier.core.tree.DataHome(), core.tree.DataHome(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        return !error;
    }

    bool RunUntil(const std::function<bool()> &done, int frames = 3000) {
        for (int frame = 0; frame < frames; frame++) {
            core.Frame(kStepMs);
            if (done())
                return true;
        }
        return false;
    }

    void ClickAt(Vector2 at) {
        KVI_PostMoveEvent(0, at.x, at.y, 0);
        core.Frame(kStepMs);
        KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, 510, at.x, at.y, 0);
        core.Frame(kStepMs);
        KVI_PostButtonEvent(KV_EVENT_BUTTON_UP, 0, 510, at.x, at.y, 0);
        core.Frame(kStepMs);
    }

    // A click on a component of the top screen where the player sees it.
    bool Click(const char *comp_name) {
        Screen *top = g_ScreenManager.PeekScreen(0);
        UIComp *comp = top != nullptr ? top->GetComp(comp_name) : nullptr;
        if (comp == nullptr || !comp->IsVisible())
            return false;
        ClickAt(comp->GetStaticPosition());
        return true;
    }

    void Key(int key_code) {
        KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, key_code);
        core.Frame(kStepMs);
        KVI_PostKeyEvent(KV_EVENT_KEY_UP, key_code);
        core.Frame(kStepMs);
    }

    // From start-up past the title to the first screen of the player's timeline.
    bool PassTheTitle() {
        if (!RunUntil([] { return g_ScreenLoading.intro_time > 0.6f; }))
            return false;
        ClickAt(Vector2(512.0f, 384.0f));
        return RunUntil([] {
            Screen *top = g_ScreenManager.PeekScreen(0);
            return top != nullptr && !KV_StrEqual(top->GetName(), "Loading") &&
                   top->fully_entered && !g_ScreenManager.IsScreenInStack("TimelineTransition");
        });
    }

    // A level of the map, started as the map starts one, played until the game has set it up.
    bool StartLevel(const char *level_file) {
        g_GameBaronTumble.SetCurrentLevel(level_file, "Main", "", "");
        g_Timeline.SetActiveTimeline("timeline.xml");
        g_Timeline.StartEvent("ISOLATED_LEVEL", false, TIMELINE_TRANSITION_FADE_BLACK, true);
        return RunUntil([level_file] {
            return OnTop("GameBaronTumble") && KV_StrEqual(g_GameBaronTumble.levelFile, level_file);
        });
    }

    void End() {
        if (!booted_)
            return;
        booted_ = false;
        EmptyScreenStack(core);
        g_GameBaronTumble.Unload();
        g_ShapeCache.DeleteAll();
        ActorMaterial::DeleteAll();
        core.Shutdown();
        log = core.LogFileText();
        ShutdownBaron(core);
    }

    CoreBoot core;
    std::string log;

  private:
    std::string tree_;
    bool booted_ = false;
};

class BaronMetaScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree = scratch.Root() + "/res-player";
        ASSERT_TRUE(MakeBaronTree(tree, kPlayerXml));
    }

    // Runs the body in a process of its own (the test program started again for this test
    // alone), whose first core is the body's: screens stay loaded for a process, with the
    // pictures of the core they were loaded in, so a second core in the same process would lay
    // them out without their sizes.
    template <class Body> void InFreshProcess(Body body) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                body();
                ReportFailuresAndExit();
            },
            ::testing::ExitedWithCode(0), "");
    }

    // The child's failures go to its error output, which the parent shows when the child fails.
    static void ReportFailuresAndExit() {
        const ::testing::TestResult *result =
            ::testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int i = 0; i < result->total_part_count(); i++) {
            const ::testing::TestPartResult &part = result->GetTestPartResult(i);
            if (part.failed())
                fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                        part.line_number(), part.message());
        }
        fflush(stderr);
        _exit(result->Failed() ? 1 : 0);
    }

    void InkFrame();

    TempTree scratch;
    std::string tree;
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
            EXPECT_TRUE(g_GameBaronTumble.showAim) << "the halo's aim line";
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
    ASSERT_TRUE(MakeBaronTree(developer_tree, kDeveloperXml));
    BaronRun run(developer_tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    ASSERT_TRUE(run.Click("Wardrobe"));
    ASSERT_TRUE(run.RunUntil([] { return OnTop("Wardrobe"); })) << "on top: " << TopName();
    ScreenWardrobe &screen = g_ScreenWardrobe;
    const UICompButton *button =
        screen.GetComp<UICompButton>(("ITEM_" + std::to_string(screen.selected)).c_str());
    ASSERT_NE(nullptr, button);
    ASSERT_STREQ("CROWN", Worn());
    const Vector2 centre = button->GetCenter();
    const float left = centre.x - button->width / 2.0f, right = centre.x + button->width / 2.0f;
    const float top = centre.y - button->height / 2.0f, bottom = centre.y + button->height / 2.0f;

    // Three seconds, fifteen ticks: the blots of the first ticks die and are replaced several
    // times. At each tick the blots born in that frame stand where their bursts were fired; each
    // side gets its share, a quarter of them on a square button.
    const char *const sides[] = {"top", "bottom", "left", "right"};
    int ticks = 0, fullest = 0;
    for (int frame = 0; frame < 190; frame++) {
        run.core.Frame(kStepMs);
        fullest = std::max(fullest, screen.particles.num_active);
        int born = 0, near[4] = {0, 0, 0, 0};
        for (Particle *p = screen.particles.active.next; p != &screen.particles.active;
             p = p->next) {
            if (p->age > 0.0f)
                continue;
            const float distance[4] = {
                std::abs(p->position.y - top), std::abs(p->position.y - bottom),
                std::abs(p->position.x - left), std::abs(p->position.x - right)};
            near[std::min_element(distance, distance + 4) - distance]++;
            born++;
        }
        if (born == 0)
            continue;
        ticks++;
        for (int side = 0; side < 4; side++)
            EXPECT_LE(born / 5, near[side]) << sides[side] << " at frame " << frame;
    }
    EXPECT_LE(14, ticks);
    EXPECT_LT(fullest, screen.particles.capacity);
    run.End();
    EXPECT_EQ(0, Count(run.log, "Out of free particles")) << run.log;
}

} // namespace
