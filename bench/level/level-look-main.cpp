// level-look [--map MAP] [--effects WORDS] [--play SEED] LEVEL OUT_PREFIX: a level of the game
// as a designer looks it over. Drawn with OpenGL in a window (Xvfb will do) at its start and
// after 10 s left alone, the two pictures written as OUT_PREFIX-start.ppm and OUT_PREFIX-10s.ppm;
// every actor that moved or turned in those 10 s is listed, with how far. With --play the level
// is then started again and played to its end by a player that lets go only when the rock would
// come down on a standing target (as the levels test plays), and the end and the throws used are
// printed. --map names the map the level lies on (map-2 is played mirrored) and --effects its
// district's modifiers. Exit codes: 0 done, 1 the level did not start, 2 bad arguments, 77 no
// display.
#include <SDL_opengl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-play.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "game/game-baron-tumble.h"
#include "level-window.h"
#include "screens/game-manager.h"
#include "managers/profile.h"
#include "managers/profile-manager.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"
#include "rend-imp.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

const float kFrameSeconds = 1.0f / 60.0f;
const int kWidth = 1024, kHeight = 768;
const int kStillFrames = 600;
const int kMaxPlayFrames = 120 * 60;

void DrawFrame(Screen *game_screen) {
    RendImp *rend = kv_state.rend_imp;
    rend->BeginFrame(0);
    kv_draw_batcher.BeginFrame();
    (void)game_screen;
    g_ScreenManager.Draw(kFrameSeconds);
    kv_draw_batcher.EndFrame();
    rend->EndFrame();
}

// The frame just drawn, bottom row last, as a binary PPM.
bool SavePicture(const std::string &file) {
    std::vector<unsigned char> pixels((size_t)kWidth * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    FILE *out = fopen(file.c_str(), "wb");
    if (out == nullptr)
        return false;
    fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
    bool ok = true;
    for (int y = kHeight - 1; y >= 0 && ok; y--)
        ok = fwrite(pixels.data() + (size_t)y * kWidth * 3, 1, (size_t)kWidth * 3, out) ==
             (size_t)kWidth * 3;
    return fclose(out) == 0 && ok;
}

struct Placed {
    const Actor *actor;
    std::string name;
    Vector2 at;
    float angle;
};

bool StartLevel(CoreBoot &core, Screen *game_screen, const char *level, const char *map, const char *effects) {
    GameBaronTumble &game = g_GameBaronTumble;
    EmptyScreenStack(core);
    // The level's background is a screen of its own under the game's.
    PhysicsManager peek;
    peek.LoadWorld(level);
    if (Screen *background = Screen::FindScreen(peek.GetBackgroundName().CStr()))
        g_ScreenManager.PushScreen(background, 0);
    peek.DestroyWorld();
    g_ScreenManager.PushScreen(game_screen, 0);
    g_ActiveProfile->SetValue("worldmap", "current_map", "value", map);
    game.SetCurrentLevel(level, strcmp(map, "map-1") == 0 && effects[0] == 0 ? "Extra" : "Main",
                         "", effects);
    return g_GameManager.InitGameLevel(level) && game.GetWorld()->GetActors().Count() > 0;
}

} // namespace

int main(int argc, char **argv) {
    const char *map = "map-1", *effects = "", *level = nullptr, *prefix = nullptr;
    int play_seed = -1;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--map") == 0 && i + 1 < argc)
            map = argv[++i];
        else if (strcmp(argv[i], "--effects") == 0 && i + 1 < argc)
            effects = argv[++i];
        else if (strcmp(argv[i], "--play") == 0 && i + 1 < argc)
            play_seed = atoi(argv[++i]);
        else if (level == nullptr)
            level = argv[i];
        else if (prefix == nullptr)
            prefix = argv[i];
        else
            return 2;
    }
    if (level == nullptr || prefix == nullptr) {
        fputs("usage: level-look [--map MAP] [--effects WORDS] [--play SEED] LEVEL OUT_PREFIX\n",
              stderr);
        return 2;
    }
    CoreBoot core;
    LevelWindow window;
    std::string reason;
    LevelWindow::OpenResult opened = window.Open(core, kWidth, kHeight, &reason);
    if (opened != LevelWindow::kOpened) {
        fprintf(stderr, "level-look: no window (%s)\n", reason.c_str());
        return opened == LevelWindow::kNoDisplay ? 77 : 1;
    }
    window.Lock();
    if (!BootBaron(core)) {
        window.Unlock();
        return 1;
    }
    core.Frame(16.0);
    Screen *game_screen = FindOrMakeScreen("GameBaronTumble");
    FindOrMakeScreen("LevelCompleted");
    FindOrMakeScreen("LevelFailed");
    game_screen->Preload();
    Screen *wardrobe = Screen::FindScreen("Wardrobe");
    if (wardrobe != nullptr)
        g_ScreenManager.PreloadScreen(wardrobe);
    GameBaronTumble &game = g_GameBaronTumble;
    int status = 0;
    if (!g_GameManager.SetActiveGame("BaronTumble") ||
        !StartLevel(core, game_screen, level, map, effects)) {
        fprintf(stderr, "level-look: '%s' did not start\n", level);
        status = 1;
    } else {
        srand(1);
        std::vector<Placed> placed;
        const DynArray<Actor *> &actors = game.GetWorld()->GetActors();
        for (int i = 0; i < actors.Count(); i++)
            placed.push_back({actors[i], actors[i]->GetShape()->GetName(), actors[i]->GetPosition(),
                              actors[i]->GetAngle()});
        game.Update(kFrameSeconds);
        DrawFrame(game_screen);
        window.FinishDrawing();
        SavePicture(std::string(prefix) + "-start.ppm");
        // The screens update as in the game, so that what fades in while the Baron waits (the
        // hint box) is there in the picture.
        for (int frame = 1; frame < kStillFrames && game.IsLevelRunning(); frame++)
            g_ScreenManager.Update(kFrameSeconds);
        DrawFrame(game_screen);
        window.FinishDrawing();
        SavePicture(std::string(prefix) + "-10s.ppm");
        const WorldRect &b = game.GetWorld()->GetWorldBounds();
        printf("%s: bounds %g %g %g %g, %d actors\n", level, (double)b.x1, (double)b.y1,
               (double)b.x2, (double)b.y2, (int)placed.size());
        int moved = 0;
        for (const Placed &p : placed) {
            bool alive = false;
            for (int i = 0; i < actors.Count(); i++)
                alive = alive || actors[i] == p.actor;
            if (!alive) {
                printf("  GONE  %s at %.2f %.2f\n", p.name.c_str(), (double)p.at.x,
                       (double)p.at.y);
                moved++;
                continue;
            }
            float d = (p.actor->GetPosition() - p.at).Length();
            float turn = std::fabs(p.actor->GetAngle() - p.angle) * (180.0f / kPi);
            if (d > 0.1f || turn > 3.0f) {
                printf("  MOVED %s at %.2f %.2f by %.2f, turned %.1f deg\n", p.name.c_str(),
                       (double)p.at.x, (double)p.at.y, (double)d, (double)turn);
                moved++;
            }
        }
        printf("  %d moved\n", moved);
        if (play_seed >= 0) {
            StartLevel(core, game_screen, level, map, effects);
            srand((unsigned)play_seed);
            int frame = 0;
            for (; frame < kMaxPlayFrames && game.IsLevelRunning(); frame++) {
                game.Update(kFrameSeconds);
                DrawFrame(game_screen);
                if (game.CanRelease() && AimedAtATarget())
                    ReleaseTheRock();
            }
            printf("  play seed %d: %s, %d of %d throws, %d targets left, %d frames\n", play_seed,
                   g_ScreenManager.IsScreenInStack("LevelCompleted") ? "WON" : "LOST",
                   game.Ammo().Throws(), game.Ammo().Total(),
                   game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET), frame);
        }
    }
    game.Unload();
    ShutdownBaron(core);
    window.Unlock();
    window.Close();
    return status;
}
