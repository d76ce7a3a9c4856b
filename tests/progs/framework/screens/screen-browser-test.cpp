// The screen browser over a booted framework in developer mode, on a registry of 20 screens: its
// own list, stepping through the registry with the keys, the Edit button, the enter and leave
// procedures of the screens it shows, giving their UI sets back when it goes, and its drawing
// (checkerboard, the shown screen's components, the fading caption).
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "boot-tree.h"
#include "components/ui-comp-listbox.h"
#include "font.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "korva-names.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "screen-browser-test-access.h"
#include "screen-test-access.h"
#include "screens/screen-browser.h"
#include "screens/screen-manager.h"
#include "screens/ui-set.h"
#include "temp-tree.h"

namespace {

using boottree::UIFileScreen;

const int kRegistrySize = 20;
const int kKeyPadPlus = 107, kKeyPadMinus = 109;

// What the browsed screens' event scripts noted, in order ("enter BrowseHead").
std::vector<std::string> notes;

int LuaNote(lua_State *L) {
    notes.push_back(luaL_checkstring(L, 1));
    return 0;
}

std::string NotingEvents(const std::string &name) {
    return "function OnEnter () Note (\"enter " + name + "\") end\n"
           "function OnLeave () Note (\"leave " + name + "\") end\n";
}

class BareScreen : public Screen {
  public:
    explicit BareScreen(const char *screen_name) { SetName(screen_name); }
};

class SecondBrowser : public ScreenScreenBrowser {
  public:
    SecondBrowser() { SetName("SecondBrowser"); }
};

// Registered before the framework's own screens: the head of the registry (position 0) and, as
// the second screen registered, a browser at its last position.
UIFileScreen head_screen{"BrowseHead", "ui/browse-head.lua"};
SecondBrowser last_browser;

// Screens made once for the run, so that the registry holds 20: one without a UI, the others
// with a UI file and an event script that notes its enter and leave.
std::vector<Screen *> &Fillers() {
    static std::vector<Screen *> fillers;
    while (Screen::GetScreenCount() < kRegistrySize) {
        if (fillers.empty()) {
            fillers.push_back(new BareScreen("BrowseBare"));
        } else {
            std::string number = std::to_string(fillers.size());
            fillers.push_back(new UIFileScreen(("Browse" + number).c_str(),
                                               ("ui/browse-" + number + ".lua").c_str()));
        }
    }
    return fillers;
}

int PositionOf(const Screen *screen) { return Screen::GetScreenIndex(screen->GetName()); }

// A drawing call with the colour and alpha it was made in.
struct Drawn {
    std::string row;
    std::vector<double> numbers;
    std::string text;
    std::vector<double> colour; // r, g, b, alpha
};

class ScreenBrowserTest : public ::testing::Test {
  protected:
    virtual bool DeveloperMode() const { return true; }

    void SetUp() override {
        for (Screen *screen : Fillers())
            screens.push_back(screen);
        screens.push_back(&head_screen);
        ASSERT_EQ(kRegistrySize, Screen::GetScreenCount());
        TempTree &tree = boot.core.tree;
        for (const char *file : {"screen-browser.lua", "screen-browser-events.lua"}) {
            std::string text = TempTree::Read(KV_TEST_DATA_DIR "/../../res/ui/fw/" +
                                              std::string(file));
            ASSERT_FALSE(text.empty()) << file;
            ASSERT_TRUE(tree.WriteRes(std::string("ui/fw/") + file, text));
        }
        ASSERT_TRUE(boottree::WriteTemplates(tree));
        ASSERT_TRUE(boottree::WriteTransitionUI(tree));
        for (Screen *screen : screens) {
            auto *with_ui = dynamic_cast<UIFileScreen *>(screen);
            if (!with_ui)
                continue;
            std::string name = with_ui->file.substr(3, with_ui->file.size() - 7); // ui/<name>.lua
            ASSERT_TRUE(boottree::WriteScreenUI(tree, name, {"Go"},
                                                NotingEvents(screen->GetName())));
        }
        boot.Configure("", "", DeveloperMode());
        ASSERT_TRUE(boot.BootAndStart());
        g_LuaManager.AddLuaFunction("Note", LuaNote);
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&browser));
        // Input reaches the screens once the loading screen is done; the browser preloads the
        // others as it shows them.
        g_ScreenManager.SetAllScreensPreloaded(true);
        g_ProfileManager.WaitForSaving(); // the recorder rewrites the table the saves read
        recorder = std::make_unique<KvRecorder>();
        FrameworkStubs::Reset();
        notes.clear();
    }

    void TearDown() override {
        // Leaving gives the browsers their own sets back before the sets go.
        for (Screen *screen : {(Screen *)&browser, (Screen *)&last_browser})
            g_ScreenManager.PopScreen(screen, false);
        g_ScreenManager.Update(0.0f);
        recorder.reset();
        FrameworkStubs::Reset();
        // Each set goes once, with its own screen, whatever a failed test left borrowed.
        for (ScreenScreenBrowser *which : {&browser, (ScreenScreenBrowser *)&last_browser}) {
            ScreenTestAccess(which).ui_set = which->GetOwnUISet();
            screens.push_back(which);
        }
        for (Screen *screen : screens)
            boottree::ForgetScreen(screen);
        ScreenScreenBrowserTestAccess(browser).own_uiset =
            ScreenScreenBrowserTestAccess(last_browser).own_uiset = nullptr;
    }

    void Enter(ScreenScreenBrowser *which) {
        g_ScreenManager.PushScreen(which, 0);
        which->SetTrans(1.0f);
    }
    // Through the screen manager's routing, to the browser on top.
    void Press(ScreenScreenBrowser *which, int key) {
        ASSERT_EQ(which, g_ScreenManager.PeekScreen(0));
        KvEvent event{};
        event.type = KV_EVENT_KEY_DOWN;
        event.key_code = key;
        g_ScreenManager.OnEvent(&event);
    }
    UICompListbox *List() { return browser.GetComp<UICompListbox>("Screens"); }

    // The drawing calls of one frame of the screen manager.
    std::vector<Drawn> DrawFrame() {
        recorder->Clear();
        g_ScreenManager.Draw(0.0f);
        std::vector<Drawn> drawn;
        std::vector<double> colour{1, 1, 1, 1};
        for (const KvRecorder::Call &call : recorder->Calls()) {
            if (call.row == "SetColor")
                colour = {call.numbers[0], call.numbers[1], call.numbers[2], colour[3]};
            else if (call.row == "SetAlpha")
                colour[3] = call.numbers[0];
            else if (call.row == "DrawRect" || call.row == "DrawText" ||
                     call.row == "ClearScreen" || call.row == "SetTextAlign")
                drawn.push_back(Drawn{call.row, call.numbers, call.text, colour});
        }
        return drawn;
    }
    // The checkerboard's cells as drawn: grey rectangles.
    static std::vector<std::vector<double>> Cells(const std::vector<Drawn> &drawn) {
        std::vector<std::vector<double>> cells;
        for (const Drawn &d : drawn)
            if (d.row == "DrawRect" && d.colour == std::vector<double>{0.8f, 0.8f, 0.8f, 1})
                cells.push_back(d.numbers);
        return cells;
    }
    // The captions among the texts (the developer overlays may add their own).
    static std::vector<Drawn> Captions(const std::vector<Drawn> &drawn) {
        std::vector<Drawn> captions;
        for (const Drawn &d : drawn)
            if (d.row == "DrawText" && d.text.find("/20: ") != std::string::npos)
                captions.push_back(d);
        return captions;
    }

    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
    ScreenScreenBrowser &browser = g_ScreenScreenBrowser;
    std::vector<Screen *> screens;
};

TEST_F(ScreenBrowserTest, EnteringShowsItsOwnListWithALinePerRegisteredScreen) {
    EXPECT_EQ(&browser, Screen::FindScreen("ScreenBrowser"));
    ASSERT_NE(nullptr, browser.GetOwnUISet());
    ASSERT_NE(nullptr, List());
    Enter(&browser);
    EXPECT_EQ(nullptr, browser.GetShownScreen());
    EXPECT_EQ(browser.GetOwnUISet(), browser.GetUISet());
    EXPECT_EQ(PositionOf(&browser), browser.GetShownIndex());
    ASSERT_EQ(kRegistrySize, List()->GetNumLines());
    for (int i = 0; i < kRegistrySize; i++) {
        SCOPED_TRACE(i);
        ListboxLine *line = List()->GetLine(i);
        const char *name = Screen::GetScreenByIndex(i)->GetName();
        EXPECT_STREQ(name, line->text);
        EXPECT_STREQ(name, line->id);
    }
    // Its own list is drawn over the board, without a caption.
    std::vector<Drawn> drawn = DrawFrame();
    EXPECT_FALSE(Cells(drawn).empty());
    EXPECT_TRUE(Captions(drawn).empty());
}

// The keys move from the screen shown; where the registry ends they go round. The browser stands
// second to last, before the other browser.
TEST_F(ScreenBrowserTest, KeysStepThroughTheRegistryAndGoRoundAtItsEnds) {
    const int last = kRegistrySize - 1, own = PositionOf(&browser);
    ASSERT_EQ(0, PositionOf(&head_screen));
    ASSERT_EQ(last, PositionOf(&last_browser));
    ASSERT_EQ(last - 1, own);
    Enter(&browser);
    browser.ShowScreen(last);
    struct Step {
        int key;
        int index;
        int shown; // position, -1 for the browser's own list
    } steps[] = {
        {'A', 0, 0},
        {'Z', last, last},
        {kKeyPadPlus, 0, 0},
        {kKeyPadMinus, last, last},
        {'Q', last, last},  // not a key of the browser
        {'Z', own, last},   // its own position: nothing changes
        {'A', last, last},
        {'A', 0, 0},
        {'A', 1, 1},
        {KV_KEY_ESCAPE, own, -1},
        {'A', last, last},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.index);
        Press(&browser, step.key);
        EXPECT_EQ(step.index, browser.GetShownIndex());
        Screen *expected = step.shown < 0 ? nullptr : Screen::GetScreenByIndex(step.shown);
        EXPECT_EQ(expected, browser.GetShownScreen());
        EXPECT_EQ(expected ? expected->GetUISet() : browser.GetOwnUISet(), browser.GetUISet());
    }
    // Key releases and other events do nothing.
    KvEvent up{};
    up.type = KV_EVENT_KEY_UP;
    up.key_code = 'A';
    EXPECT_TRUE(browser.OnInputEvent(&up));
    EXPECT_EQ(last, browser.GetShownIndex());
}

// With the browser last in the registry, Z from the head finds only the browser: the index goes
// below 0 and needs as many A presses before the head, and then the next screen, show again.
TEST_F(ScreenBrowserTest, PastTheBrowserAtTheEndTheIndexGoesBelowZero) {
    ASSERT_EQ(kRegistrySize - 1, PositionOf(&last_browser));
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&last_browser));
    Enter(&last_browser);
    last_browser.ShowScreen(1);
    struct Step {
        int key, index, shown;
    } steps[] = {
        {'Z', 0, 0}, {'Z', -1, 0}, {'Z', -2, 0}, {'A', -1, 0}, {'A', 0, 0}, {'A', 1, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << (char)step.key << " to " << step.index);
        Press(&last_browser, step.key);
        EXPECT_EQ(step.index, last_browser.GetShownIndex());
        EXPECT_EQ(Screen::GetScreenByIndex(step.shown), last_browser.GetShownScreen());
    }
    // Only the two real switches ran procedures.
    std::string head = head_screen.GetName(), next = Screen::GetScreenByIndex(1)->GetName();
    EXPECT_EQ((std::vector<std::string>{"enter " + next, "leave " + next, "enter " + head,
                                        "leave " + head, "enter " + next}),
              notes);
}

TEST_F(ScreenBrowserTest, EachSwitchLeavesTheShownScreenAndEntersTheNextWithLua) {
    Screen *first = Screen::GetScreenByIndex(1);
    Screen *second = &head_screen;
    Enter(&browser);
    browser.ShowScreen(1);
    EXPECT_TRUE(first->IsEntered());
    Press(&browser, 'Z');
    EXPECT_FALSE(first->IsEntered());
    EXPECT_TRUE(second->IsEntered());
    EXPECT_EQ(second->GetUISet(), browser.GetUISet());
    // Showing the same screen again runs nothing.
    Press(&browser, 'Q');
    browser.ShowScreen(0);
    std::string a = first->GetName(), b = second->GetName();
    EXPECT_EQ((std::vector<std::string>{"enter " + a, "leave " + a, "enter " + b}), notes);
}

// A screen already entered (one on the stack under the browser) is shown as it is, and stays
// entered when the browser moves on or goes.
TEST_F(ScreenBrowserTest, AStackedScreenStaysEnteredWhenTheBrowserMovesOn) {
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&head_screen));
    g_ScreenManager.PushScreen(&head_screen, 0);
    Enter(&browser);
    notes.clear();
    browser.ShowScreen(0);
    EXPECT_EQ(&head_screen, browser.GetShownScreen());
    browser.ShowScreen(1);
    g_ScreenManager.PopScreen(&browser, false);
    EXPECT_TRUE(head_screen.IsEntered());
    EXPECT_TRUE(head_screen.GetUISet()->AreResourcesLoaded());
    std::string next = Screen::GetScreenByIndex(1)->GetName();
    EXPECT_EQ((std::vector<std::string>{"enter " + next, "leave " + next}), notes);
}

// Leaving the browser leaves the screen it shows and takes its own set back: the set it borrowed
// is released with that screen's own leave, and showing the screen again enters it afresh.
TEST_F(ScreenBrowserTest, LeavingGivesTheShownScreensSetBackAndItsNextShowEntersItAgain) {
    Screen *shown = Screen::GetScreenByIndex(1);
    Enter(&browser);
    browser.ShowScreen(1);
    UISet *borrowed = shown->GetUISet();
    ASSERT_NE(nullptr, borrowed);
    ASSERT_TRUE(borrowed->AreResourcesLoaded());
    g_ScreenManager.PopScreen(&browser, false);
    g_ScreenManager.Update(0.0f);
    EXPECT_FALSE(shown->IsEntered());
    EXPECT_FALSE(borrowed->AreResourcesLoaded());
    EXPECT_EQ(browser.GetOwnUISet(), browser.GetUISet());
    EXPECT_EQ(nullptr, browser.GetShownScreen());
    EXPECT_FALSE(browser.GetOwnUISet()->AreResourcesLoaded());

    Enter(&browser);
    EXPECT_EQ(browser.GetOwnUISet(), browser.GetUISet());
    EXPECT_TRUE(browser.GetOwnUISet()->AreResourcesLoaded());
    browser.ShowScreen(1);
    EXPECT_TRUE(borrowed->AreResourcesLoaded());
    std::string name = shown->GetName();
    EXPECT_EQ((std::vector<std::string>{"enter " + name, "leave " + name, "enter " + name}), notes);
    EXPECT_EQ(0, recorder->Count("Print", "Skipping Screen '" + name + "' Enter Procedure.\n"));
}

TEST_F(ScreenBrowserTest, EditShowsTheScreenOfTheChosenLine) {
    int own = PositionOf(&browser);
    Enter(&browser);
    UIComp *edit = browser.GetComp("Edit");
    ASSERT_NE(nullptr, edit);
    struct Case {
        const char *comp;
        int line;
        int shown; // position, -1 for the browser's own list
    } cases[] = {
        {"Screens", 1, -1}, // another component of the list
        {"Edit", own, -1},  // its own line
        {"Edit", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.comp << " on line " << c.line);
        List()->Select(c.line);
        g_ScreenManager.ClickComponent(browser.GetComp(c.comp), browser.GetOwnUISet());
        EXPECT_EQ(c.shown < 0 ? nullptr : Screen::GetScreenByIndex(c.shown),
                  browser.GetShownScreen());
    }
}

TEST_F(ScreenBrowserTest, AShownScreenIsDrawnAtRestUnderACaptionThatFadesOut) {
    Enter(&browser);
    browser.ShowScreen(0);
    UIComp *go = head_screen.GetComp("Go");
    ASSERT_NE(nullptr, go);
    KvFont *font = g_ScreenManager.GetDefaultFont();
    ASSERT_NE(nullptr, font);
    g_ScreenManager.Update(0.0f); // loading on enter costs the next step its time
    struct Case {
        float seconds; // after the switch
        double alpha;
    } cases[] = {{0.0f, 1}, {1.0f, 1}, {1.25f, 0.5}, {1.5f, 0}, {2.0f, 0}};
    float now = 0.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        for (; now < c.seconds - 0.01f; now += 0.05f)
            g_ScreenManager.Update(0.05f);
        go->SetAlpha(0.25f);
        go->SetOffset(Vector3(30.0f, 40.0f, 0.0f));
        std::vector<Drawn> drawn = DrawFrame();
        EXPECT_EQ(1.0f, go->GetAlpha());
        EXPECT_EQ(0.0f, go->GetOffset().x);
        EXPECT_EQ(0.0f, go->GetOffset().y);
        std::vector<Drawn> captions = Captions(drawn);
        ASSERT_EQ(1u, captions.size());
        EXPECT_EQ("0/20: BrowseHead (ui/browse-head.lua)", captions[0].text);
        EXPECT_NEAR(c.alpha, captions[0].colour[3], 1e-3);
        EXPECT_EQ(1.0, captions[0].colour[0]);
        EXPECT_EQ((std::vector<double>{512, 4}), captions[0].numbers);
        // A black band under it, as high as the template font's line and 2 more.
        std::vector<double> band{0, 3, 1024, (double)(font->height + 2)};
        int bands = 0;
        for (const Drawn &d : drawn)
            if (d.row == "DrawRect" && d.numbers == band && d.colour[0] == 0 &&
                std::abs(d.colour[3] - c.alpha) < 1e-3)
                bands++;
        EXPECT_EQ(1, bands);
    }
    // Centred, and the alignment put back after it.
    std::vector<double> aligns;
    for (const Drawn &d : DrawFrame())
        if (d.row == "SetTextAlign" || (d.row == "DrawText" && !Captions({d}).empty()))
            aligns.push_back(d.row == "DrawText" ? -1 : d.numbers[0]);
    ASSERT_GE(aligns.size(), 3u); // the button's own text comes first
    EXPECT_EQ((std::vector<double>{8, -1, 0}),
              std::vector<double>(aligns.end() - 3, aligns.end()));
}

// Grey cells where the cell's column and row add up to an odd number, from the virtual screen's
// origin; a screen without a UI set shows them alone.
TEST_F(ScreenBrowserTest, AScreenWithoutAUISetShowsTheCheckerboardAlone) {
    Screen *bare = Screen::FindScreen("BrowseBare");
    ASSERT_NE(nullptr, bare);
    Enter(&browser);
    browser.ShowScreen(PositionOf(bare));
    ASSERT_EQ(bare, browser.GetShownScreen());
    EXPECT_EQ(nullptr, browser.GetUISet());
    struct Case {
        int width, height;
        double ox, oy;
    } cases[] = {{1024, 768, 0, 0}, {640, 480, 192, 144}, {40, 24, 492, 372}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        g_ScreenManager.SetScreenSize(c.width, c.height);
        std::vector<Drawn> drawn = DrawFrame();
        std::vector<std::vector<double>> expected;
        for (int y = 0; y < c.height; y += 16)
            for (int x = 0; x < c.width; x += 16)
                if ((x / 16 + y / 16) % 2 == 1)
                    expected.push_back({c.ox + x, c.oy + y, 16, 16});
        EXPECT_EQ(expected, Cells(drawn));
        EXPECT_TRUE(Captions(drawn).empty());
    }
    g_ScreenManager.SetScreenSize(1024, 768);
}

// Outside developer mode the browser has no list of its own: entering it shows the board alone.
class ScreenBrowserReleaseTest : public ScreenBrowserTest {
  protected:
    bool DeveloperMode() const override { return false; }
};

TEST_F(ScreenBrowserReleaseTest, OutsideDeveloperModeTheBrowserLoadsNoUI) {
    EXPECT_EQ(nullptr, browser.GetOwnUISet());
    Enter(&browser);
    EXPECT_EQ(nullptr, browser.GetUISet());
    std::vector<Drawn> drawn = DrawFrame();
    EXPECT_EQ(size_t(64 * 48 / 2), Cells(drawn).size());
    EXPECT_TRUE(Captions(drawn).empty());
}

} // namespace
