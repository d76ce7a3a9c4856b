// The automatic player over the real screen manager: menu clicks on a finished fade, game clicks
// at the subclass's point, smooth moves with the button, and the virtual pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../screens/screen-test-env.h"
#include "ai-player-manager-test-access.h"
#include "ai-player-test-access.h"
#include "data-man.h"
#include "korva-names.h"
#include "screen-test-access.h"
#include "screens/ai-player-manager.h"
#include "screens/ai-player.h"
#include "ui-comp-test-access.h"

namespace {

// A player whose situation and answers the test sets.
class TestPlayer : public AIPlayer {
  public:
    const char *GetName() override { return "TestAI"; }
    bool IsInGame() override { return in_game; }
    const char *GetPreferredComponent(Screen *) override { return preferred; }
    Vector2 GetGameClickPoint(bool &valid) override {
        valid = point_valid;
        return point;
    }
    bool UpdateGame(float) override { return acted; }

    bool in_game = false;
    const char *preferred = "Ok";
    Vector2 point{123.7f, 45.2f};
    bool point_valid = true;
    bool acted = false;
};

// One pointer event as the top screen got it.
struct Sent {
    int type, button, x, y, prev_x, prev_y;
    bool operator==(const Sent &o) const {
        return type == o.type && button == o.button && x == o.x && y == o.y &&
               prev_x == o.prev_x && prev_y == o.prev_y;
    }
};

std::ostream &operator<<(std::ostream &out, const Sent &s) {
    return out << "{" << s.type << " " << s.button << " " << s.x << "," << s.y << " from "
               << s.prev_x << "," << s.prev_y << "}";
}

// The pointer events the top screen got, in order.
std::vector<Sent> sent;

std::vector<Sent> SentEvents() { return sent; }

// Remembers the components clicked on it and the pointer events it gets as the top screen.
class ClickedScreen : public TestScreen {
  public:
    using TestScreen::TestScreen;
    bool OnCompClicked(UIComp *comp, int) override {
        clicked.push_back(comp->GetName());
        return true;
    }
    bool OnInputEvent(KvEvent *event) override {
        if (event->type == KV_EVENT_POINTER_MOVE || event->type == KV_EVENT_BUTTON_DOWN ||
            event->type == KV_EVENT_BUTTON_UP)
            sent.push_back(Sent{event->type, event->pointer.button, event->pointer.x,
                                event->pointer.y, event->pointer.prev_x, event->pointer.prev_y});
        return true;
    }
    std::vector<std::string> clicked;
};

// Positions are fractions of the 1024 x 768 virtual screen: pixels at multiples of 3 come out
// exact.
void Place(UIComp *comp, Vector2 pixels) {
    comp->MoveTo(Vector3(pixels.x / 1024.0f, pixels.y / 768.0f, 0.0f));
}

class AIPlayerTest : public ::testing::Test {
  protected:
    // The player's events reach the top screen: a plain one, faded in, unless a test stacks
    // its own.
    void SetUp() override {
        Start();
        ClickedScreen *ground = new ClickedScreen("AIGround" + std::to_string(grounds++));
        env.Adopt(ground);
        ScreenTestAccess(ground).preloaded = true;
        g_ScreenManager.PushScreen(ground, 0);
        ground->SetTrans(1.0f);
    }
    // Afresh, with the player running on an empty stack.
    void Start() {
        FrameworkStubs::Reset();
        sent.clear();
        g_ScreenManager.SetAllScreensPreloaded(true);
        AIPlayerManagerTestAccess().enabled = true;
        AIPlayerManagerTestAccess().current = &player;
    }
    void TearDown() override {
        AIPlayerManagerTestAccess().enabled = false;
        AIPlayerManagerTestAccess().current = nullptr;
    }

    // A stacked screen with one component of that size at that place.
    ClickedScreen *Menu(const std::string &name, const char *comp_name, Vector2 position,
                        Vector2 size = Vector2(100.0f, 40.0f)) {
        ClickedScreen *screen = new ClickedScreen(name);
        env.Adopt(screen);
        UISet *set = new UISet(("ui/" + name + ".lua").c_str());
        screen->AttachUISet(set);
        comp = new UIComp();
        comp->SetName(comp_name);
        Place(comp, position);
        comp->SetSize(size.x, size.y);
        set->AddComp(comp);
        ScreenTestAccess(screen).preloaded = true;
        g_ScreenManager.PushScreen(screen, 0);
        return screen;
    }

    // Frame updates of 0.1 s until the top screen has faded in; answers the seconds of the step
    // in which it did, which the automatic player already saw.
    float FadeIn() {
        for (int i = 0; i < 100; i++) {
            g_ScreenManager.Update(0.1f);
            if (g_ScreenManager.PeekScreen(0)->GetTrans() >= 1.0f)
                return 0.1f;
        }
        ADD_FAILURE() << "the screen never faded in";
        return 0.0f;
    }

    void Run(float seconds) {
        for (int steps = (int)(seconds * 10.0f + 0.5f); steps > 0; steps--)
            g_ScreenManager.Update(0.1f);
    }

    ScreenTestEnv env;
    TestPlayer player;
    UIComp *comp = nullptr;
    static inline int grounds = 0;
};

TEST_F(AIPlayerTest, OnAMenuOkIsClickedThreeSecondsAfterTheFadeAndEveryThreeSecondsAfter) {
    ClickedScreen *menu = Menu("AIMenu", "Ok", Vector2(300.0f, 201.0f));
    // Seconds from the step in which the fade ended (or the last click) to the next click.
    auto next_click = [&](float since) {
        size_t clicks = menu->clicked.size();
        for (int step = 0; step < 100 && menu->clicked.size() == clicks; step++) {
            g_ScreenManager.Update(0.1f);
            since += 0.1f;
        }
        return since;
    };
    // Not by 2.9 s, by 3.1 s.
    float first = next_click(FadeIn());
    EXPECT_GT(first, 2.95f);
    EXPECT_LT(first, 3.15f);
    EXPECT_EQ(std::vector<std::string>{"Ok"}, menu->clicked);
    EXPECT_EQ(1, env.PrintCount("AI clicked Ok\n"));
    // The pointer is left at the button's centre, as a move event there.
    EXPECT_FLOAT_EQ(350.0f, kv->GetKeyStateFloat(KV_KEY_MOUSE_X));
    EXPECT_FLOAT_EQ(221.0f, kv->GetKeyStateFloat(KV_KEY_MOUSE_Y));
    ASSERT_FALSE(SentEvents().empty());
    EXPECT_EQ((Sent{KV_EVENT_POINTER_MOVE, 510, 350, 221, 350, 221}), SentEvents().back());

    float second = next_click(0.0f);
    EXPECT_GT(second, 2.95f);
    EXPECT_LT(second, 3.15f);
    EXPECT_EQ(2, env.PrintCount("AI clicked Ok\n"));
}

TEST_F(AIPlayerTest, NothingIsClickedWhileTheScreenFadesOrThePlayerIsOff) {
    ClickedScreen *menu = Menu("AIFading", "Ok", Vector2(300.0f, 201.0f));
    menu->SetEnterSpeed(0.1f); // ten seconds to fade in
    Run(5.0f);
    EXPECT_TRUE(menu->clicked.empty());
    menu->SetEnterSpeed(100.0f);
    AIPlayerManagerTestAccess().enabled = false;
    Run(5.0f);
    EXPECT_TRUE(menu->clicked.empty());
    EXPECT_EQ(0, env.PrintCount("AI clicked Ok\n"));
}

// Only the preferred component, or the one the navigation chooses when there is none, is tried:
// a button that cannot be clicked is not replaced by another.
TEST_F(AIPlayerTest, AMenuComponentMustBeVisibleAndOnTheVirtualScreen) {
    struct Case {
        const char *what;
        Vector2 position; // the virtual screen is 1024 x 768 at (0, 0)
        bool hidden;
        bool clicked;
    } cases[] = {
        {"in the middle", {300.0f, 201.0f}, false, true},
        {"hidden", {300.0f, 201.0f}, true, false},
        {"far outside", {-501.0f, -501.0f}, false, false},
        // 100 x 40: only the point at three quarters across is right of the left edge.
        {"the right quarter inside", {-60.0f, 201.0f}, false, true},
        {"left of the edge", {-81.0f, 201.0f}, false, false},
        // Only the point at three quarters down is below the top edge.
        {"the lower middle inside", {300.0f, -12.0f}, false, true},
        {"above the edge", {300.0f, -33.0f}, false, false},
        {"below the bottom", {300.0f, 759.0f}, false, false},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        AIPlayerTestAccess(player).timer = 0.0f;
        ClickedScreen *menu = Menu("AIPlace" + std::to_string(made++), "Ok", c.position);
        // A second button the navigation would choose: never tried in place of the first.
        UIComp *other = new UIComp();
        other->SetName("Next");
        Place(other, Vector2(400.0f, 402.0f));
        UICompTestAccess(other).width = UICompTestAccess(other).height = 50.0f;
        menu->GetUISet()->AddComp(other);
        DataManDatabase navigation;
        navigation.SetValue("forward", "Next", "probability", "100");
        AIPlayerManagerTestAccess().forward = navigation.GetArray("forward");
        AIPlayerManagerTestAccess().random_int = [](int, int) { return 0; };
        comp->SetVisible(!c.hidden);
        Run(4.0f);
        AIPlayerManagerTestAccess().forward = nullptr;
        navigation.Clear();
        EXPECT_EQ(c.clicked ? std::vector<std::string>{"Ok"} : std::vector<std::string>{},
                  menu->clicked);
    }
}

TEST_F(AIPlayerTest, WithoutThePreferredComponentTheNavigationChooses) {
    player.preferred = nullptr;
    ClickedScreen *menu = Menu("AINavigated", "Next", Vector2(300.0f, 201.0f));
    DataManDatabase navigation;
    navigation.SetValue("navigation", "AINavigated", "forward", "Next");
    AIPlayerManagerTestAccess().navigation = navigation.GetArray("navigation");
    AIPlayerManagerTestAccess().random_int = [](int, int) { return 99; };
    Run(4.0f);
    AIPlayerManagerTestAccess().navigation = nullptr;
    navigation.Clear();
    EXPECT_EQ(std::vector<std::string>{"Next"}, menu->clicked);
    EXPECT_EQ(1, env.PrintCount("AI clicked Next\n"));
}

// The subclass's own action restarts the timer, so the base clicks only for a subclass that
// does nothing itself.
TEST_F(AIPlayerTest, InTheGameTheBaseClicksEveryIntervalUnlessTheSubclassActs) {
    struct Case {
        const char *what;
        bool acted;
        bool valid;
        int clicks; // after two intervals
    } cases[] = {
        {"idle subclass", false, true, 2},
        {"acting subclass", true, true, 0},
        {"no point to click", false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        TestPlayer game;
        game.in_game = true;
        game.acted = c.acted;
        game.point_valid = c.valid;
        for (int interval = 0; interval < 2; interval++) {
            game.Update(0.5f);
            EXPECT_EQ((size_t)(c.clicks ? interval * 2 : 0), SentEvents().size()) << "early click";
            game.Update(0.06f);
        }
        std::vector<Sent> expected;
        for (int i = 0; i < c.clicks; i++) {
            expected.push_back(Sent{KV_EVENT_BUTTON_DOWN, 510, 123, 45, 123, 45});
            expected.push_back(Sent{KV_EVENT_BUTTON_UP, 510, 123, 45, 123, 45});
        }
        EXPECT_EQ(expected, SentEvents());
        EXPECT_FLOAT_EQ(1.12f, AIPlayerTestAccess(game).total_time);
        if (c.clicks) {
            EXPECT_FLOAT_EQ(123.7f, kv->GetKeyStateFloat(KV_KEY_MOUSE_X));
            EXPECT_FLOAT_EQ(45.2f, kv->GetKeyStateFloat(KV_KEY_MOUSE_Y));
        }
    }
}

TEST_F(AIPlayerTest, ASecondaryClickUsesTheRightButton) {
    player.ClickAt(Vector2(10.9f, 20.1f), true);
    EXPECT_EQ((std::vector<Sent>{{KV_EVENT_BUTTON_DOWN, 511, 10, 20, 10, 20},
                                 {KV_EVENT_BUTTON_UP, 511, 10, 20, 10, 20}}),
              SentEvents());
}

// A smooth move takes the updates over; a pressed one lets the button go at its end, in the
// key states as well as with the event, as a real mouse would.
TEST_F(AIPlayerTest, ASmoothMoveDragsAndReleasesTheButtonAtItsEnd) {
    for (bool hover : {false, true}) {
        SCOPED_TRACE(hover ? "hover only" : "pressed");
        sent.clear();
        kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 0);
        TestPlayer mover;
        mover.in_game = true; // no game clicks during the move
        AIPlayerTestAccess(mover).timer = 0.5f;
        mover.StartMove(Vector2(0.0f, 0.0f), Vector2(100.0f, 40.0f), 2.0f, hover);
        mover.Update(1.0f);
        EXPECT_EQ(1, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT));
        EXPECT_TRUE(AIPlayerTestAccess(mover).moving);
        mover.Update(1.5f);
        EXPECT_FALSE(AIPlayerTestAccess(mover).moving);
        EXPECT_EQ(0.0f, AIPlayerTestAccess(mover).move_progress);
        EXPECT_EQ(0.0f, AIPlayerTestAccess(mover).timer);
        EXPECT_EQ(hover ? 1 : 0, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT));

        std::vector<Sent> expected;
        if (!hover)
            expected.push_back({KV_EVENT_BUTTON_DOWN, 510, 0, 0, 0, 0});
        expected.push_back({KV_EVENT_POINTER_MOVE, 510, 50, 20, 0, 0});
        expected.push_back({KV_EVENT_POINTER_MOVE, 510, 100, 40, 50, 20});
        if (!hover)
            expected.push_back({KV_EVENT_BUTTON_UP, 510, 100, 40, 100, 40});
        EXPECT_EQ(expected, SentEvents());
    }
}

TEST_F(AIPlayerTest, ThePointerWandersRoundTheMiddleOfTheScreen) {
    struct Case {
        float total_time, speed_factor;
        Vector2 target;
    } cases[] = {
        {0.0f, 1.0f, {400.0f, 450.0f}},
        {0.49f, 1.0f, {400.0f, 450.0f}},      // trunc(0.98) is 0
        {785.4f, 1.0f, {600.0f, 300.0f}},     // u = 1.570: a quarter turn
        {392.7f, 2.0f, {600.0f, 300.0f}},     // the same at twice the speed
    };
    class FastPlayer : public TestPlayer {
      public:
        float GetSpeedFactor() override { return speed; }
        float speed = 1.0f;
    } wanderer;
    for (const Case &c : cases) {
        AIPlayerTestAccess(wanderer).total_time = c.total_time;
        wanderer.speed = c.speed_factor;
        wanderer.WanderPointer();
        EXPECT_NEAR(c.target.x, AIPlayerTestAccess(wanderer).wander_target.x, 0.2f) << c.total_time;
        EXPECT_NEAR(c.target.y, AIPlayerTestAccess(wanderer).wander_target.y, 0.2f) << c.total_time;
    }
    // Near: strictly within 0.4 of the screen's width (409.6) and height (307.2).
    AIPlayerTestAccess(wanderer).wander_target = Vector2(400.0f, 300.0f);
    EXPECT_TRUE(wanderer.IsNearWanderTarget(Vector2(809.0f, 607.0f)));
    EXPECT_FALSE(wanderer.IsNearWanderTarget(Vector2(810.0f, 300.0f)));
    EXPECT_FALSE(wanderer.IsNearWanderTarget(Vector2(400.0f, -8.0f)));
}

TEST_F(AIPlayerTest, TheVirtualPointerIsAMagentaCrossOverTheScreens) {
    kv->SetKeyStateFloat(KV_KEY_MOUSE_X, 200.0f);
    kv->SetKeyStateFloat(KV_KEY_MOUSE_Y, 100.0f);
    for (bool active : {false, true}) {
        AIPlayerManagerTestAccess().enabled = active;
        env.recorder.Clear();
        g_ScreenManager.Draw(0.016f);
        std::vector<std::vector<double>> rects;
        for (const KvRecorder::Call &call : env.recorder.Calls("DrawRect"))
            rects.push_back(call.numbers);
        if (!active) {
            EXPECT_TRUE(rects.empty());
            continue;
        }
        EXPECT_EQ((std::vector<std::vector<double>>{{199, 90, 3, 20}, {190, 99, 20, 3}}), rects);
        ASSERT_FALSE(env.recorder.Calls("SetColor").empty());
        EXPECT_EQ((std::vector<double>{1, 0, 1}), env.recorder.Calls("SetColor").back().numbers);
    }
}

} // namespace
