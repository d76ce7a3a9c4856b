// The game's automatic player: registered under its name, in the game only while the game screen
// is on top, its clicks on its own timer (the first after four seconds of play, then 0.1 to 4
// seconds apart) at random points of the middle band of the virtual screen, where a click in the
// swing throws.
#include <vector>

#include "ai-player-baron-tumble-test-access.h"
#include "game/ai-player-baron-tumble.h"
#include "gameplay-env.h"
#include "korva-names.h"
#include "screens/ai-player-manager.h"
#include "screens/screen.h"

namespace {

using gameplay::GameplayEnv;

class BaronTumbleAITest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        AIPlayerBaronTumbleTestAccess(ai).click_timer = AIPlayerBaronTumble::kFirstClickDelay;
    }

    // The pointer as the last click left it.
    static Vector2 Pointer() {
        return Vector2(kv->GetKeyStateFloat(KV_KEY_MOUSE_X), kv->GetKeyStateFloat(KV_KEY_MOUSE_Y));
    }
    static void ParkPointer() {
        kv->SetKeyStateFloat(KV_KEY_MOUSE_X, -1.0f);
        kv->SetKeyStateFloat(KV_KEY_MOUSE_Y, -1.0f);
    }

    AIPlayerBaronTumble &ai = g_AIPlayerBaronTumble;
    GameplayEnv env;
};

TEST_F(BaronTumbleAITest, RegisteredAndInTheGameOnlyWithTheGameScreenOnTop) {
    EXPECT_EQ(&ai, g_AIPlayerManager.FindByName("BaronTumbleAI"));
    EXPECT_FALSE(ai.IsInGame());
    env.ShowGameScreen();
    EXPECT_TRUE(ai.IsInGame());
    EXPECT_FALSE(ai.IsOnCustomScreen());
    EXPECT_EQ(nullptr, ai.GetPreferredComponent(Screen::FindScreen("GameBaronTumble")));
    bool valid = true;
    ai.GetGameClickPoint(valid);
    EXPECT_FALSE(valid);
    env.PushBare("GamePopMenu");
    EXPECT_FALSE(ai.IsInGame());
}

TEST_F(BaronTumbleAITest, ClicksAfterFourSecondsThenAtRandomGapsInTheMiddleBand) {
    env.SwingWith("ROCK,ROCK");
    // The screens take input once they are preloaded and the game screen has faded in.
    g_ScreenManager.SetAllScreensPreloaded(true);
    Screen::FindScreen("GameBaronTumble")->SetTrans(1.0f);
    ParkPointer();
    // The timer runs only while UpdateGame is called: 3.95 s is not enough.
    for (int i = 0; i < 79; i++)
        EXPECT_TRUE(ai.UpdateGame(0.05f));
    EXPECT_FLOAT_EQ(-1.0f, Pointer().x);
    EXPECT_EQ(BARON_SWING, g_GameBaronTumble.GetState());
    ai.UpdateGame(0.06f);
    // The click went through the screens to the game, which threw.
    EXPECT_NE(-1.0f, Pointer().x);
    EXPECT_EQ(BARON_THROWN, g_GameBaronTumble.GetState());

    Vector2 origin = GetScreenSize().origin;
    std::vector<float> gaps;
    float since = 0.0f;
    const float dt = 0.01f;
    Vector2 last = Pointer();
    for (int step = 0; step < 20000; step++) {
        ai.UpdateGame(dt);
        since += dt;
        Vector2 now = Pointer();
        if (now.x == last.x && now.y == last.y)
            continue;
        gaps.push_back(since);
        since = 0.0f;
        last = now;
        EXPECT_GE(now.x, origin.x);
        EXPECT_LE(now.x, origin.x + GetScreenSize().width);
        EXPECT_GE(now.y, origin.y + 0.2f * GetScreenSize().height - 1.0f);
        EXPECT_LE(now.y, origin.y + 0.8f * GetScreenSize().height + 1.0f);
    }
    ASSERT_GT(gaps.size(), 50u);
    float shortest = 10.0f, longest = 0.0f;
    for (float gap : gaps) {
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    EXPECT_GE(shortest, 0.1f - 1e-3f);
    EXPECT_LE(longest, 4.0f + dt + 1e-3f);
    // Spread over the range, not one fixed gap.
    EXPECT_LT(shortest, 1.0f);
    EXPECT_GT(longest, 3.0f);
}

} // namespace
