// The hint line of every level that has one ("Tutorial" on the game screen), measured in the
// picture the game draws with the OpenGL renderer in a window (Xvfb with Mesa in the tests): each
// level is set up over the sky of its own terrain, as the program plays it (the second map's
// mirrored), and once the hint has faded in while the Baron swings, its letters must stand out
// from what lies right round them by a contrast of at least 3:1 (the relative luminance of the
// letters against that of the pixels bordering them). Where the letters are comes from drawing
// the hint's component once more, alone and without its outline, white on black. Skips when no
// display can be opened.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baron-capture.h"
#include "baron-letter-contrast.h"
#include "baron-levels.h"
#include "components/ui-comp-textbox.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "game/game-baron-tumble.h"
#include "level-window.h"
#include "managers/profile.h"
#include "physics/physics-manager.h"
#include "rend-imp.h"
#include "screens/game-manager.h"
#include "ui-comp-textbox-test-access.h"

namespace {

const float kFrameSeconds = 1.0f / 60.0f;
// The hint fades in within a few seconds of the Baron's first swing.
const int kMostFadeFrames = 20 * 60;

class BaronHintWindowTest : public BaronLevelFixture {
  protected:
    void SetUp() override {
        std::string reason;
        LevelWindow::OpenResult opened =
            window.Open(core, kCaptureWidth, kCaptureHeight, &reason);
        if (opened == LevelWindow::kNoDisplay)
            GTEST_SKIP() << "no display: " << reason;
        ASSERT_EQ(LevelWindow::kOpened, opened) << reason;
        window.Lock();
        locked = true;
        BaronLevelFixture::SetUp();
    }
    void TearDown() override {
        if (locked) {
            BaronLevelFixture::TearDown();
            window.Unlock();
        }
        window.Close();
    }

    // One frame of the screens, drawn as the program draws it, read back.
    std::vector<unsigned char> DrawScreens() {
        return DrawAndRead([] { g_ScreenManager.Draw(kFrameSeconds); });
    }

    // The hint alone, white on black, without its outline or shadow: its letters.
    std::vector<unsigned char> DrawLettersAlone(UICompTextbox *hint) {
        UICompTextboxTestAccess access(*hint);
        const float outline = access.outline_width, shadow = access.shadow_offset;
        const ColorRGBA colour = hint->GetColor();
        access.outline_width = access.shadow_offset = 0.0f;
        hint->SetColor(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
        std::vector<unsigned char> letters = DrawAndRead([hint] {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            kv->SetBlend(KV_BLEND_NORMAL);
            hint->Draw();
        });
        access.outline_width = outline;
        access.shadow_offset = shadow;
        hint->SetColor(colour);
        return letters;
    }

    template <typename Draw> std::vector<unsigned char> DrawAndRead(Draw draw) {
        RendImp *rend = kv_state.rend_imp;
        rend->BeginFrame(0);
        kv_draw_batcher.BeginFrame();
        draw();
        kv_draw_batcher.EndFrame();
        rend->EndFrame();
        window.FinishDrawing();
        std::vector<unsigned char> image((size_t)kCaptureWidth * kCaptureHeight * 4);
        ReadPicture(&image);
        return image;
    }

    // The level over its own sky (its terrain's screen beneath the game's), as the program
    // starts it.
    bool StartOverItsSky(const Level &level) {
        if (!EmptyScreenStack(core))
            return false;
        PhysicsManager peek;
        peek.LoadWorld(level.file.c_str());
        Screen *sky = Screen::FindScreen(peek.GetBackgroundName().CStr());
        if (sky == nullptr)
            return false;
        g_ScreenManager.PushScreen(sky, 0);
        g_ScreenManager.PushScreen(game_screen, 0);
        g_ActiveProfile->SetValue("worldmap", "current_map", "value",
                                  level.map.empty() ? "map-1" : level.map.c_str());
        g_GameBaronTumble.SetCurrentLevel(level.file.c_str(), level.map.empty() ? "Extra" : "Main",
                                          "", level.effects.c_str());
        return g_GameManager.InitGameLevel(level.file.c_str());
    }

    LevelWindow window;
    bool locked = false;
};

TEST_F(BaronHintWindowTest, EveryLevelsHintReadsAgainstItsSkyOnceItHasFadedIn) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_EQ(kCaptureWidth, GetScreenSize().width);
    UICompTextbox *hint = game_screen->GetComp<UICompTextbox>("Tutorial");
    ASSERT_NE(nullptr, hint);
    int measured = 0, light_skies = 0;
    for (const Level &level : Levels()) {
        if (!level.playable)
            continue;
        SCOPED_TRACE(level.file + " " + level.effects);
        ASSERT_TRUE(StartOverItsSky(level));
        const PhysicsManager &world = *g_GameBaronTumble.GetWorld();
        if (world.GetWorldHint().IsEmpty() && !world.GetWorldTags().Contains("TUTORIAL"))
            continue;
        const std::string text = hint->GetText() != nullptr ? hint->GetText() : "";
        ASSERT_FALSE(text.empty());
        srand(1);
        int frame = 0;
        for (; frame < kMostFadeFrames && hint->GetStaticAlpha() < 1.0f; frame++)
            g_ScreenManager.Update(kFrameSeconds);
        ASSERT_GE(hint->GetStaticAlpha(), 1.0f) << "'" << text << "' never faded in";
        std::vector<unsigned char> drawn = DrawScreens();
        LetterContrast contrast = MeasureLetterContrast(drawn, DrawLettersAlone(hint));
        EXPECT_LT(200, contrast.letter_pixels) << "'" << text << "'";
        EXPECT_GE(contrast.ratio, 3.0) << "'" << text << "' on " << world.GetBackgroundName().CStr();
        printf("%-34s %-16s hint contrast %.1f:1\n", level.file.c_str(),
               world.GetBackgroundName().CStr(), contrast.ratio);
        // The skies that made the hint unreadable: light round its letters without the outline.
        light_skies += world.GetBackgroundName().Equals("Terrain_white") ||
                       world.GetBackgroundName().Equals("Terrain_snow");
        measured++;
    }
    EXPECT_LE(15, measured);
    EXPECT_LE(1, light_skies);
}

} // namespace
