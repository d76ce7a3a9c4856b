// What the game's tests play on: the framework booted headless over a temporary tree with its
// late start-up (screen manager, achievements, timeline), a profile of the test's own made
// active, the physics started over a small set of actor files, the game's physics services with a
// developer double and particle layers that are real pools, and the screens the game talks to:
// a "GameBaronTumble" that forwards its update and input to the game and carries the four
// components the game looks for (the buttons "Pause", "Restart", "EditLevel" and the text box
// "Tutorial"), and bare "LevelCompleted", "LevelFailed", "GamePopMenu" and "Wardrobe" screens that
// note the messages they get. A map progress double records the game's progress calls. The
// kv-level recorder runs from the end of the boot on; rand() is seeded. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../physics/physics-test-env.h"
#include "components/ui-comp-textbox.h"
#include "framework-boot.h"
#include "game-baron-tumble-test-access.h"
#include "game/game-baron-tumble.h"
#include "game/map-progress.h"
#include "game/wardrobe.h"
#include "input.h"
#include "kv-recorder.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "particles/particle-pool.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/shape-cache.h"
#include "screen-driver.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screens/achievement-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"
#include "startup/physics-adapters.h"
#include "startup/physics-effects.h"
#include "test-bitmap.h"
#include "ui-comp-test-access.h"
#include "written-databases.h"

namespace gameplay {

// The game screen as the game sees it: its components and its forwarding of time and input.
class GameScreen : public NoteScreen {
  public:
    GameScreen() : NoteScreen("GameBaronTumble") {}
    bool Load() override {
        AttachUISet(new UISet("ui/game-baron-tumble.lua"));
        AddButton("Pause", 900.0f, 20.0f);
        AddButton("Restart", 780.0f, 20.0f);
        AddButton("EditLevel", 660.0f, 20.0f);
        UICompTextbox *tutorial = new UICompTextbox();
        tutorial->SetName("Tutorial");
        tutorial->MoveTo(Vector3(300.0f, 600.0f, 0.0f));
        ui_set_->AddComp(tutorial);
        return true;
    }
    void Update(float dt) override { g_GameBaronTumble.Update(dt); }
    bool OnInputEvent(KvEvent *event) override { return g_GameBaronTumble.OnInputEvent(event); }

    // Each button is 100 x 40 pixels with its top-left corner at the point (pixels of the
    // virtual screen); plain components, sized without a bitmap or a text.
    void AddButton(const char *name, float x, float y) {
        UIComp *button = new UIComp();
        button->SetName(name);
        UICompTestAccess(button).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
        button->MoveTo(
            Vector3(x / (float)GetScreenSize().width, y / (float)GetScreenSize().height, 0.0f));
        button->SetSize(UICompTestAccess(button).base_width = 100.0f,
                        UICompTestAccess(button).base_height = 40.0f);
        ui_set_->AddComp(button);
    }
};

// The screens live for the run, as every screen does; each test loads them afresh.
inline GameScreen &TheGameScreen() {
    static GameScreen *screen = new GameScreen();
    return *screen;
}
// The bare screens are the driver's noting stand-ins (screen-driver.h).
inline NoteScreen &Bare(const char *name) { return StandIn(name); }
inline const char *const kBareScreens[] = {"LevelCompleted", "LevelFailed", "GamePopMenu",
                                           "Wardrobe"};

class RecordingMapProgress : public MapProgress {
  public:
    void AddToAvatarCellStat(const char *statistic, int amount) override {
        calls.push_back(std::string("Add ") + statistic + " " + std::to_string(amount));
    }
    void SetAvatarCellStat(const char *statistic, int value) override {
        calls.push_back(std::string("Set ") + statistic + " " + std::to_string(value));
    }
    bool SetLevelWon(const char *level_file) override {
        calls.push_back(std::string("Won ") + level_file);
        return true;
    }
    void TriggerUnlock(const char *key) override { calls.push_back(std::string("Unlock ") + key); }
    void LoadProgress() override { calls.push_back("LoadProgress"); }
    void GetAvatarPlace(int *district, int *x, int *y) const override {
        *district = 0;
        *x = *y = -1;
    }
    std::vector<std::string> calls;
};

// The ammunition ids of the fixture's catalogue and the actor files they name. The bomb and the
// double rock are recognised by their file names; the bomb has the grenade's behaviour.
struct AmmoFile {
    const char *id;
    const char *file;
};
inline const AmmoFile kAmmos[] = {
    {"ROCK", "actors/ammo-rock.xml"},           {"SMALL_ROCK", "actors/ammo-rock-small.xml"},
    {"BOMB", "actors/ammo-bomb.xml"},           {"DIAMOND", "actors/ammo-diamond.xml"},
    {"ROCK_EXTRA", "actors/ammo-rock-extra.xml"}, {"BOWLING_BALL", "actors/ammo-bowling.xml"},
    {"CANDY", "actors/ammo-candy.xml"},         {"DOUBLE_ROCK", "actors/ammo-double-rock.xml"},
    {"PAUSE_BUTTON", "actors/ammo-pause-button.xml"},
};

// One node of a world's "actors" array.
inline std::string Placed(const char *actor, float x, float y) {
    return "  <node actor=\"" + std::string(actor) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" />\n";
}

class GameplayEnv {
  public:
    struct Options {
        bool developer_mode = false;
        std::string features = "NO_MULTITHREADED_SAVING";
        std::string control_interfaces = "MOUSE";
        // Ids the catalogue leaves out, to play without them.
        std::vector<std::string> missing_ammos;
    };
    static Options Developer(bool on) {
        Options options;
        options.developer_mode = on;
        return options;
    }
    static Options WithoutAmmo(const char *id) {
        Options options;
        options.missing_ammos = {id};
        return options;
    }

    GameplayEnv() : GameplayEnv(Options()) {}
    explicit GameplayEnv(const Options &options) {
        srand(1234);
        EXPECT_TRUE(boot.core.tree.WriteRes(
            "timeline.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"timeline\">\n"
                            "<node id=\"e1\" screens=\"Loading\"/>\n</array>\n</root>\n"));
        boot.Configure(options.features, options.control_interfaces, options.developer_mode);
        booted = boot.BootAndStart();
        EXPECT_TRUE(booted);
        saved_profile_ = g_ActiveProfile;
        profile.Create("63.xml");
        g_ActiveProfile = &profile;
        WriteData(options.missing_ammos);

        InstallPhysicsServices();
        PhysicsServices::SetDeveloper(&developer);
        developer.developer_mode = options.developer_mode;
        // The game's own effects: its particle layers are real pools, whose particles a test
        // can look at.
        PhysicsServices::SetEffects(&GamePhysicsEffects());
        // The default behaviour lives for the run and stays first, before the game's nine.
        static ActorBehavior *default_behavior = new ActorBehavior("DEFAULT");
        EXPECT_EQ(default_behavior, ActorBehavior::GetDefault());
        PhysicsManager::Initialize(&g_ShapeCache);
        SetMapProgress(&progress);

        for (NoteScreen *screen : {&Bare(kBareScreens[0]), &Bare(kBareScreens[1]),
                                   &Bare(kBareScreens[2]), &Bare(kBareScreens[3]),
                                   static_cast<NoteScreen *>(&TheGameScreen())}) {
            screen->messages.clear();
            screen->clicks.clear();
            screen->Preload();
        }
        recorder.reset(new KvRecorder());
        g_GameBaronTumble.Load();
    }

    ~GameplayEnv() {
        g_GameBaronTumble.Unload();
        g_GameBaronTumble.SetCurrentLevel(nullptr, nullptr, nullptr, nullptr);
        g_GameBaronTumble.StopTimingSearch();
        g_GameBaronTumble.SetPlayingFromEditor(false);
        recorder.reset();
        g_AchievementManager.Shutdown();
        g_ScreenManager.Shutdown();
        for (const char *name : kBareScreens)
            Forget(&Bare(name));
        Forget(&TheGameScreen());
        SetMapProgress(nullptr);
        PhysicsServices::SetGame(nullptr);
        PhysicsServices::SetEffects(nullptr);
        PhysicsServices::SetDeveloper(nullptr);
        for (int key : {65, 67, 70, 73, 90})
            KV_SetKeyState(key, 0);
        g_ShapeCache.DeleteAll();
        ActorMaterial::DeleteAll();
        g_Wardrobe.Clear();
        g_ActiveProfile = saved_profile_;
    }

    GameplayEnv(const GameplayEnv &) = delete;
    GameplayEnv &operator=(const GameplayEnv &) = delete;

    // A framework database at res://<relative> holding the arrays, read afresh on its next
    // request.
    bool WriteDatabase(const std::string &relative, const std::string &arrays) {
        return databases_.Write(relative, arrays);
    }

    // A world file at res://<relative>: its "info" with the ammunition list and the tags, and
    // the placed actors (Placed nodes).
    bool WriteWorld(const std::string &relative, const std::string &ammos, const std::string &tags,
                    const std::string &actors, const std::string &name = "Test World") {
        return WriteDatabase(relative,
                             " <array id=\"info\">\n"
                             "  <node id=\"name\" value=\"" + name + "\" />\n"
                             "  <node id=\"tags\" value=\"" + tags + "\" />\n"
                             "  <node id=\"ammos\" value=\"" + ammos + "\" />\n"
                             "  <node id=\"world_bounds\" x1=\"-20\" y1=\"-20\" x2=\"20\" y2=\"10\" />\n"
                             " </array>\n <array id=\"actors\">\n" + actors + " </array>\n");
    }

    // The standard level: ground, the swing at (-10, -5) and the given targets, set up through
    // InitLevel with the effects of the current level.
    std::string StandardActors(const std::string &targets) const {
        return Placed("actors/ground.xml", 0.0f, 9.0f) +
               Placed("actors/game-swing.xml", -10.0f, -5.0f) + targets;
    }
    void PlayLevel(const std::string &ammos, const std::string &targets,
                   const std::string &tags = "", const char *effects = nullptr) {
        ASSERT_TRUE(WriteWorld("worlds/test.xml", ammos, tags, StandardActors(targets)));
        g_GameBaronTumble.SetCurrentLevel("worlds/test.xml", "Main", "", effects);
        ASSERT_EQ(1, g_GameBaronTumble.InitLevel("worlds/test.xml"));
    }
    // The level with the game screen on top, run until the title character swings with the
    // first piece on his tongue.
    void SwingWith(const std::string &ammos, const std::string &tags = "") {
        ShowGameScreen();
        PlayLevel(ammos, StillTargets(1), tags);
        ASSERT_TRUE(RunUntilState(BARON_SWING));
    }
    // Still targets: static bodies that stay where they are put.
    static std::string StillTargets(int count) {
        std::string nodes;
        for (int i = 0; i < count; i++)
            nodes += Placed("actors/target-still.xml", 5.0f + 2.0f * i, 0.0f);
        return nodes;
    }

    // Makes the game screen the top of the stack (with nothing else in it).
    void ShowGameScreen() {
        if (!g_ScreenManager.IsInStack(&TheGameScreen()))
            g_ScreenManager.PushScreen(&TheGameScreen(), 0);
    }
    void PushBare(const char *name) { g_ScreenManager.PushScreen(&Bare(name), 0); }
    // Takes the screen out of the stack at once, as the next update step would.
    static void Pop(const char *name) {
        Screen *screen = Screen::FindScreen(name);
        g_ScreenManager.PopScreen(screen, false);
        ScreenManagerTestAccess(g_ScreenManager).stack.RemoveValue(screen);
    }

    // The game's frames of dt seconds each, called the way the game screen calls them.
    void Run(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds - 1e-6f; t += dt)
            g_GameBaronTumble.Update(dt);
    }
    // Runs until the state is reached (at most the given seconds); true when it was.
    bool RunUntilState(int32_t state, float most_seconds = 10.0f, float dt = 1.0f / 60.0f) {
        auto reached = [state] { return g_GameBaronTumble.GetState() == state; };
        return reached() || StepUntil([dt] { g_GameBaronTumble.Update(dt); }, reached,
                                      (int)std::ceil(most_seconds / dt - 1e-3f));
    }

    // Event records as the core delivers them.
    static KvEvent Press(float x, float y) {
        KvEvent event = {};
        event.type = KV_EVENT_BUTTON_DOWN;
        event.pointer.x = (int32_t)x;
        event.pointer.y = (int32_t)y;
        event.pointer.button = 510;
        return event;
    }
    static KvEvent Key(int key_code) {
        KvEvent event = {};
        event.type = KV_EVENT_KEY_DOWN;
        event.key_code = key_code;
        return event;
    }

    // Log and popup texts of the recorder at that level.
    std::vector<std::string> Texts(const std::string &row, int level) const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls(row))
            if (call.numbers.at(0) == level)
                texts.push_back(call.text);
        return texts;
    }
    int PopupCount(const std::string &text) const {
        int n = 0;
        for (const std::string &popup : Texts("Popup", KV_LOG_WARNING))
            n += popup == text;
        return n;
    }
    // The sounds played with the pitch each had, "name@pitch".
    std::vector<std::string> SoundsPlayed() const {
        std::vector<std::string> sounds;
        for (const KvRecorder::Call &call : recorder->Calls("PlaySound")) {
            char pitch[32];
            snprintf(pitch, sizeof(pitch), "@%.2f", call.numbers.back());
            sounds.push_back(call.text + pitch);
        }
        return sounds;
    }

    // The achievements of the fixture, unlocked through the gate once the achievements location
    // is discovered.
    void OpenAchievementGate() {
        std::string nodes;
        for (const char *id : {"ONE_THROW_WIN", "MORE_THROWS_LEFT", "WORLD_ENDED", "SECRET_WORLD",
                               "FIVE_EXTRA_ROCKS", "THROWN_1000", "DESTROYED_1000", "COMBO4X",
                               "COMBO6X"})
            nodes += " <node id=\"" + std::string(id) + "\" name=\"" + id + "\" />\n";
        ASSERT_TRUE(WriteDatabase("achievements/achievements.xml",
                                  "<array id=\"ACHIEVEMENTS\">\n" + nodes + "</array>\n"));
        ASSERT_TRUE(g_AchievementManager.Initialize());
        profile.SetValue("LOCATIONS", "Achievements", "discovered", "1");
    }

    // The pool of the world's foreground particle layer; null without one.
    ParticlePool *FrontPool() const {
        PhysicsParticleLayer *layer = g_GameBaronTumble.GetParticleLayer();
        return layer != nullptr ? layer->GetPool() : nullptr;
    }

    // The names of the queue's shapes, front (thrown next) first.
    static std::vector<std::string> Queue() {
        std::vector<std::string> names;
        for (int i = 0; i < g_GameBaronTumble.Ammo().Queued(); i++)
            names.push_back(ActorShape::NameOf(g_GameBaronTumble.Ammo().Entry(i).shape));
        return names;
    }

    FrameworkBoot boot;
    bool booted = false;
    Profile profile;
    RecordingDeveloper developer;
    RecordingMapProgress progress;
    std::unique_ptr<KvRecorder> recorder;

  private:
    static void Forget(Screen *screen) {
        delete screen->DetachUISet();
        ScreenTestAccess access(screen);
        access.preloaded = false;
        screen->MarkUnstacked();
        access.entered = access.left = false;
    }

    void WriteImage(const std::string &relative) {
        EXPECT_TRUE(WriteImageFile(boot.core.tree.ResPath(relative), 8, 8, Rgba{90, 90, 90, 255}));
    }

    // An actor file with a bitmap of its own at actors/gfx/<stem>.png.
    void WriteActor(const std::string &file, const std::string &info, const std::string &geometry) {
        std::string stem = file.substr(strlen("actors/"), file.size() - strlen("actors/.xml"));
        WriteImage("actors/gfx/" + stem + ".png");
        EXPECT_TRUE(WriteDatabase(file, " <array id=\"info\">\n"
                                        "  <node id=\"bitmap\" value=\"actors/gfx/" + stem +
                                            ".png\" />\n" + info + " </array>\n" + geometry));
    }

    static std::string Info(const char *type, const char *material, const char *tags,
                            const char *behavior = nullptr) {
        std::string text = "  <node id=\"type\" value=\"" + std::string(type) + "\" />\n"
                           "  <node id=\"material\" value=\"" + material + "\" />\n";
        if (tags[0] != 0)
            text += "  <node id=\"tags\" value=\"" + std::string(tags) + "\" />\n";
        if (behavior != nullptr)
            text += "  <node id=\"behavior\" value=\"" + std::string(behavior) + "\" />\n";
        return text;
    }
    static std::string Circle(int radius) {
        return " <array id=\"circle\">\n  <node id=\"radius\" value=\"" + std::to_string(radius) +
               "\" />\n </array>\n";
    }
    static std::string Box(int width, int height) {
        return " <array id=\"rectangle\">\n  <node id=\"width\" value=\"" +
               std::to_string(width) + "\" />\n  <node id=\"height\" value=\"" +
               std::to_string(height) + "\" />\n </array>\n";
    }

    void WriteData(const std::vector<std::string> &missing_ammos) {
        EXPECT_TRUE(WriteGameSounds(boot.core.tree));
        for (const char *image : {"game/2x.png", "game/3x.png", "game/4x.png", "game/5x.png",
                                  "game/6x.png", "game/trajectory-dot.png",
                                  "game/trajectory-arrow.png", "fxs/death-ray.png"})
            WriteImage(image);
        EXPECT_TRUE(WriteDatabase(
            "materials.xml",
            "<array id=\"rock\">\n <node id=\"hit_points\" value=\"400\" />\n"
            " <node id=\"damage\" value=\"100\" />\n <node id=\"density\" value=\"1\" />\n</array>\n"
            "<array id=\"target\">\n <node id=\"hit_points\" value=\"30\" />\n"
            " <node id=\"damage\" value=\"20\" />\n <node id=\"damage_threshold\" value=\"3\" />\n"
            "</array>\n"
            "<array id=\"ground\">\n <node id=\"hit_points\" value=\"1000\" />\n"
            " <node id=\"damage\" value=\"10\" />\n"
            " <node id=\"damage_threshold\" value=\"1000\" />\n</array>\n"));
        std::string catalogue;
        for (const AmmoFile &ammo : kAmmos) {
            bool missing = false;
            for (const std::string &id : missing_ammos)
                missing = missing || id == ammo.id;
            if (!missing)
                catalogue += " <node id=\"" + std::string(ammo.id) + "\" actor=\"" + ammo.file +
                             "\" />\n";
            // The bomb lights on its first blow and goes off when its fuse has run, as the
            // game's own bomb does.
            bool bomb = std::string(ammo.id) == "BOMB";
            WriteActor(ammo.file, Info("DYNAMIC", "rock", "AMMO", bomb ? "GRENADE" : nullptr),
                       Circle(10));
        }
        EXPECT_TRUE(WriteDatabase("ammos.xml", "<array id=\"ammos\">\n" + catalogue + "</array>\n"));
        WriteActor("actors/game-swing.xml", Info("STATIC", "ground", "IMMORTAL", "SWING"),
                   Circle(12));
        WriteActor("actors/ground.xml", Info("STATIC", "ground", "IMMORTAL"), Box(1500, 60));
        WriteActor("actors/target.xml", Info("DYNAMIC", "target", "REQUIRED_TARGET"), Box(30, 30));
        WriteActor("actors/target-still.xml", Info("STATIC", "target", "REQUIRED_TARGET"),
                   Box(30, 30));
        WriteActor("actors/enemy-tank-boss.xml", Info("STATIC", "target", "REQUIRED_TARGET"),
                   Box(60, 40));
        WriteActor("actors/crate.xml", Info("DYNAMIC", "target", ""), Box(30, 30));
        for (const char *enemy : {"actors/enemy-tank.xml", "actors/enemy-copter.xml",
                                  "actors/enemy-human.xml"})
            WriteActor(enemy, Info("DYNAMIC", "target", "REQUIRED_TARGET"), Box(30, 30));
    }

    Profile *saved_profile_ = nullptr;
    WrittenDatabases databases_{boot.core.tree};
};

} // namespace gameplay
