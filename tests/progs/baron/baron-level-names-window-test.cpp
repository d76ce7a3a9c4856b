// The name every level the game ships shows in its sky as it starts, measured in the picture the
// game draws in its window on a real display (Xvfb with Mesa in the tests): each level is set up
// on the game screen over the sky of its own terrain, as the program plays it (the second map's
// mirrored), and in its first frame the letters of its name must stand out from what lies right
// round them by a contrast of at least 3:1 (the relative luminance of the letters against that of
// the pixels bordering them). Where the letters are comes from drawing the same text once more,
// alone, in the same frame. Skips when no display can be opened.
// test-labels: threads
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app-shell.h"
#include "baron-capture.h"
#include "baron-core.h"
#include "baron-drawn.h"
#include "baron-letter-contrast.h"
#include "baron-levels.h"
#include "data-man.h"
#include "draw-batcher.h"
#include "engine-database.h"
#include "file-system.h"
#include "game-baron-tumble-test-access.h"
#include "game/game-baron-tumble.h"
#include "kv-recorder.h"
#include "library-pin.h"
#include "linux-platform.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "meta/screen-loading.h"
#include "platform-state.h"
#include "program/program-hooks.h"
#include "rend-imp-opengl.h"
#include "screen-loading-test-access.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "sound-imp.h"
#include "startup/game-startup.h"
#include "temp-tree.h"
#include "window-test.h"

namespace {

// One frame's pictures: as the game drew it, and the level's name alone, white on black, drawn
// as the game drew its letters. Written on the frame thread, read once `measured` is set.
std::atomic<bool> measure_wanted{false};
std::atomic<bool> measured{false};
std::atomic<bool> name_found{false};
KvRecorder *frame_recorder = nullptr; // set and taken away under the frame gate
std::string name_shown;               // the same
std::vector<unsigned char> drawn((size_t)kCaptureWidth *kCaptureHeight * 4);
std::vector<unsigned char> letters((size_t)kCaptureWidth *kCaptureHeight * 4);

// Draws the last text of the frame's record that is the name again, in white on black, with the
// text state and the transforms in force when it was drawn; false when the name was not drawn.
bool DrawTheNameAlone(const std::vector<KvRecorder::Call> &calls) {
    int align = KV_ALIGN_TOP_LEFT, text_align = align;
    float scale[3] = {1.0f, 1.0f, 0.0f}, text_scale[3] = {1.0f, 1.0f, 0.0f};
    Matrix4 text_transform;
    const KvRecorder::Call *text = nullptr;
    WalkDrawn(calls, [&](const KvRecorder::Call &call, const Matrix4 &in_force) {
        if (call.row == "SetTextAlign" && !call.numbers.empty()) {
            align = (int)call.numbers[0];
        } else if (call.row == "SetTextTransform" && call.numbers.size() >= 3) {
            for (int i = 0; i < 3; i++)
                scale[i] = (float)call.numbers[(size_t)i];
        } else if (call.row == "DrawText" && call.text == name_shown && call.numbers.size() >= 2) {
            text = &call;
            text_align = align;
            for (int i = 0; i < 3; i++)
                text_scale[i] = scale[i];
            text_transform = in_force;
        }
        return true;
    });
    if (text == nullptr)
        return false;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    kv->SetTextAlign((KvTextAlign)text_align);
    kv->SetTextTransform(text_scale[0], text_scale[1], text_scale[2]);
    kv->PushTransform(&text_transform);
    KvFont *font = (KvFont *)text->pointer;
    kv->DrawText(font != nullptr ? font : g_ScreenManager.GetDefaultFont(), (float)text->numbers[0],
                 (float)text->numbers[1], "%s", name_shown.c_str());
    kv->PopTransform();
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    return true;
}

// The framework's drawing, then (when asked) its picture and the name's letters alone.
void DrawAndMeasure(float dt) {
    ProgramDraw(dt);
    if (!measure_wanted.exchange(false))
        return;
    ReadPicture(&drawn);
    bool found = frame_recorder != nullptr && DrawTheNameAlone(frame_recorder->Calls());
    if (found)
        ReadPicture(&letters);
    name_found = found;
    measured = true;
}

KvProgram *ProgramThatMeasures() {
    KvProgram *record = GetKvProgram();
    record->Draw = DrawAndMeasure;
    return record;
}

class BaronLevelNamesWindowTest : public BaronWindowFixture {
  protected:
    BaronLevelNamesWindowTest() : BaronWindowFixture(ProgramThatMeasures) {}

    // Every screen preloaded: the loading screen's intro runs.
    static bool Preloaded() {
        FrameGateLock gate;
        return ScreenLoadingTestAccess(g_ScreenLoading).intro_time > 0.1f;
    }

};

// The background screen a level file names for itself ("Terrain_snow"); "" when none.
std::string OwnBackground(const std::string &level) {
    DataManDatabase *world = g_DataMan.GetDatabase(level.c_str());
    const char *value = world != nullptr ? world->GetValue("info", "background", "value") : nullptr;
    std::string background = value != nullptr ? value : "";
    g_DataMan.FreeDatabase(world);
    return background;
}

TEST_F(BaronLevelNamesWindowTest, EveryLevelsNameReadsAgainstItsSkyAtItsStart) {
    shell.reset(new AppShell());
    ASSERT_TRUE(shell->Start());
    kvtest::KeepLoadedLibrariesMapped();
    ASSERT_TRUE(PumpUntil(Preloaded)) << "the screens were not preloaded";

    std::vector<Level> levels;
    Screen *game = nullptr;
    {
        FrameGateLock gate;
        ASSERT_EQ(kCaptureWidth, GetScreenSize().width);
        ASSERT_EQ(kCaptureHeight, GetScreenSize().height);
        // The player is let in as the title's click lets them in; the screens go.
        g_ProfileManager.SetReadyToLogInProfiles();
        std::vector<Screen *> stacked;
        for (int depth = 0; depth < g_ScreenManager.GetNumScreensInStack(); depth++)
            stacked.push_back(g_ScreenManager.PeekScreen(depth));
        for (Screen *screen : stacked)
            g_ScreenManager.PopScreen(screen, false);
        levels = ShippedLevelList();
        game = Screen::FindScreen("GameBaronTumble");
        ASSERT_NE(nullptr, game);
        ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    }
    ASSERT_TRUE(PumpUntil([] {
        FrameGateLock gate;
        return g_ActiveProfile != nullptr;
    }));
    ASSERT_LE(40u, levels.size());

    std::string sky_shown;
    int measured_levels = 0;
    for (const Level &level : levels) {
        SCOPED_TRACE(level.file + " " + level.effects);
        std::string sky;
        {
            FrameGateLock gate;
            sky = OwnBackground(level.file);
        }
        // The level's sky beneath the game screen, as the level's timeline stacks them.
        if (sky != sky_shown) {
            {
                FrameGateLock gate;
                for (int depth = g_ScreenManager.GetNumScreensInStack() - 1; depth >= 0; depth--)
                    g_ScreenManager.PopScreen(g_ScreenManager.PeekScreen(depth), false);
            }
            ASSERT_TRUE(PumpUntil([] {
                FrameGateLock gate;
                return g_ScreenManager.GetNumScreensInStack() == 0;
            }));
            FrameGateLock gate;
            Screen *background = Screen::FindScreen(sky.c_str());
            ASSERT_NE(nullptr, background) << sky;
            g_ScreenManager.PushScreen(background, 0);
            g_ScreenManager.PushScreen(game, 0);
            sky_shown = sky;
        }
        {
            FrameGateLock gate;
            g_ActiveProfile->SetValue("worldmap", "current_map", "value",
                                      level.map.empty() ? "map-1" : level.map.c_str());
            g_GameBaronTumble.SetCurrentLevel(level.file.c_str(),
                                              level.map.empty() ? "Extra" : "Main", "",
                                              level.effects.c_str());
            ASSERT_TRUE(g_GameManager.InitGameLevel(level.file.c_str()));
        }
        // Both screens fully in, the level's first frames.
        ASSERT_TRUE(PumpUntil([game] {
            FrameGateLock gate;
            return game->GetTrans() >= 1.0f && g_ScreenManager.PeekScreen(1)->GetTrans() >= 1.0f;
        }));
        std::string name;
        {
            FrameGateLock gate;
            const OwnedString &world_name = g_GameBaronTumble.GetWorld()->GetWorldName();
            if (world_name.Length() < 2)
                continue;
            const char *translated = g_LocalizationManager.Translate(world_name.CStr());
            name = translated != nullptr ? translated : world_name.CStr();
            // Its first moments, when the name shows.
            GameBaronTumbleTestAccess(g_GameBaronTumble).level.ms_in_level = 0;
            name_shown = name;
            // The recorder swaps the interface's rows: the profiles' saving thread, which calls
            // through them, is let finish first (the frame thread, held here, starts no other).
            g_ProfileManager.WaitForSaving();
            frame_recorder = new KvRecorder();
            measured = false;
            measure_wanted = true;
        }
        ASSERT_TRUE(PumpUntil([] { return measured.load(); })) << "no frame was drawn";
        {
            FrameGateLock gate;
            g_ProfileManager.WaitForSaving();
            delete frame_recorder;
            frame_recorder = nullptr;
        }
        ASSERT_TRUE(name_found.load()) << "'" << name << "' is not drawn";
        LetterContrast measure = MeasureLetterContrast(drawn, letters);
        EXPECT_LT(100, measure.letter_pixels) << "'" << name << "'";
        EXPECT_GE(measure.ratio, 3.0) << "'" << name << "' on " << sky;
        measured_levels++;
    }
    EXPECT_LE(40, measured_levels);
}

} // namespace
