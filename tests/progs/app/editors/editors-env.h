// What the editor tests run on: the framework booted headless in developer mode over a temporary
// tree that holds the shipped editor UI files and templates (with a test font and plain art of
// the shipped sizes), a profile of the test's own, and the game's data packed in data.pak as the
// game has it, mounted as the search path "data":
//   actors/ammo-rock.xml     a circle (radius 10) of "rock", picture 24 x 24, category AMMOS
//   actors/enemy-tank.xml    a polygon of 6 points of "enemy", picture 64 x 40, REQUIRED_TARGET
//   actors/terrain-hill.xml  a chain of 5 points of "ground", picture 400 x 100, static, TERRAIN
//   actors/wood-eight.xml    a polygon of 8 points of "wood" (no picture offset), 48 x 48
//   actors/deco-cloud.xml    a BACKGROUND polygon of 4 points of "wood", 40 x 20, dynamic, DECOS
//   materials.xml            ground, rock, enemy, wood; ammos.xml ROCK, TANK, an entry without id
//   terrains/white/level-template.xml  the hill at (0, 3), a cloud at (-8, -10), background
//                                      "Terrain_white"
// The pictures lie loose under actors/gfx/. The editor screens are the program's own
// (GetEditorScreens); each test starts them afresh. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boot-tree.h"
#include "core-state.h"
#include "data-man.h"
#include "editors/editor-screens.h"
#include "framework-boot.h"
#include "game/wardrobe.h"
#include "input.h"
#include "kv-recorder.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "pak-builder.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"
#include "physics/shape-cache.h"
#include "screen-driver.h"
#include "screen-object-lab-test-access.h"
#include "screen-world-lab-actor-parms-test-access.h"
#include "screen-world-lab-object-selector-test-access.h"
#include "screen-world-lab-test-access.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/ui-set.h"
#include "startup/physics-adapters.h"
#include "test-bitmap.h"
#include "test-font.h"

namespace editorsenv {

inline std::string Database(const std::string &arrays) {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n" + arrays + "</root>\n";
}
inline std::string Array(const std::string &id, const std::vector<std::string> &nodes) {
    std::string text = " <array id=\"" + id + "\">\n";
    for (const std::string &node : nodes)
        text += "  <node " + node + " />\n";
    return text + " </array>\n";
}
inline std::string Value(const std::string &id, const std::string &value) {
    return "id=\"" + id + "\" value=\"" + value + "\"";
}
inline std::string Point(int x, int y) {
    return "x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"";
}

// An actor file: info values, then one geometry array.
inline std::string ActorFile(const std::vector<std::string> &info, const std::string &geometry) {
    return Database(Array("info", info) + geometry);
}

inline std::string Polygon(const std::vector<std::pair<int, int>> &points,
                           const char *kind = "polygon") {
    std::vector<std::string> nodes;
    for (const auto &p : points)
        nodes.push_back(Point(p.first, p.second));
    return Array(kind, nodes);
}

inline std::vector<PakTestMember> GameData() {
    return {
        {"materials.xml",
         Database(Array("ground", {Value("density", "0")}) +
                  Array("rock", {Value("hit_points", "400"), Value("density", "1.2")}) +
                  Array("enemy", {Value("hit_points", "250"), Value("damage", "50")}) +
                  Array("wood", {Value("friction", "0.6")}))},
        {"ammos.xml", Database(Array("ammos", {"id=\"ROCK\" actor=\"actors/ammo-rock.xml\"",
                                               "id=\"TANK\" actor=\"actors/enemy-tank.xml\"",
                                               "actor=\"actors/wood-eight.xml\""}))},
        {"actors/ammo-rock.xml",
         ActorFile({Value("bitmap", "actors/gfx/ammo-rock.png"), Value("material", "rock"),
                    Value("type", "DYNAMIC")},
                   Array("circle", {Value("radius", "10"), "id=\"offset\" x=\"0\" y=\"0\""}))},
        {"actors/enemy-tank.xml",
         ActorFile({Value("bitmap", "actors/gfx/enemy-tank.png"), Value("material", "enemy"),
                    Value("type", "DYNAMIC"), Value("tags", "REQUIRED_TARGET")},
                   Polygon({{-30, -4}, {-16, -18}, {16, -18}, {30, -4}, {30, 16}, {-30, 16}}))},
        {"actors/terrain-hill.xml",
         ActorFile({Value("bitmap", "actors/gfx/terrain-hill.png"), Value("material", "ground"),
                    Value("type", "STATIC")},
                   Polygon({{-200, 40}, {-100, 0}, {0, -20}, {100, 0}, {200, 40}}, "chain"))},
        {"actors/wood-eight.xml", ActorFile({Value("bitmap", "actors/gfx/wood-eight.png"),
                                             Value("material", "wood"), Value("type", "DYNAMIC")},
                                            Polygon({{-10, -24},
                                                     {10, -24},
                                                     {24, -10},
                                                     {24, 10},
                                                     {10, 24},
                                                     {-10, 24},
                                                     {-24, 10},
                                                     {-24, -10}}))},
        {"actors/deco-cloud.xml",
         ActorFile({Value("bitmap", "actors/gfx/deco-cloud.png"), Value("material", "wood"),
                    Value("type", "DYNAMIC"), Value("layer", "BACKGROUND")},
                   Polygon({{-20, -10}, {20, -10}, {20, 10}, {-20, 10}}))},
        {"terrains/white/level-template.xml",
         Database(Array("info", {"id=\"world_bounds\" x1=\"-20\" y1=\"-20\" x2=\"20\" y2=\"10\"",
                                 Value("background", "Terrain_white"), Value("ammos", "ROCK")}) +
                  Array("actors", {"actor=\"actors/terrain-hill.xml\" x=\"0\" y=\"3\""}) +
                  Array("actors_deco_background",
                        {"actor=\"actors/deco-cloud.xml\" x=\"-8\" y=\"-10\""}))},
    };
}

// The game as the level editor sees it: the level it is asked to set up.
class RecordingGame : public GameImplementation {
  public:
    const char *GetName() override { return "EditorsTestGame"; }
    int InitLevel(const char *level) override {
        levels.push_back(level != nullptr ? level : "(null)");
        return 1;
    }
    std::vector<std::string> levels;
};

} // namespace editorsenv

class EditorsEnv : public ::testing::Test {
  protected:
    void SetUp() override {
        boot.Configure("NO_MULTITHREADED_SAVING", "", true);
        boot.config.application += " packages=\"data\"";
        const TempTree &tree = boot.core.tree;
        ASSERT_TRUE(boottree::WriteTransitionUI(tree));
        ASSERT_TRUE(boottree::WriteTimeline(tree, {R"(id="title" screens="EditorsHome")"}));
        ASSERT_TRUE(boottree::WriteScreenUI(tree, "editors-home", {}));
        ASSERT_TRUE(tree.WriteRes("fonts/text.mft", testfont::MonospacedFont(8)));
        for (const char *file :
             {"ui/templates.lua", "ui/labs/object-lab.lua", "ui/labs/world-lab.lua",
              "ui/labs/world-lab-parms.lua", "ui/labs/world-lab-actor-parms.lua",
              "ui/labs/world-lab-object-selector.lua", "ui/labs/labs-events.lua"})
            ASSERT_TRUE(boottree::CopyShipped(tree, file));
        const struct {
            const char *file;
            int width, height;
        } art[] = {
            {"ui/art/button.png", 256, 72},         {"ui/labs/gfx/button.png", 150, 32},
            {"ui/labs/gfx/box.png", 24, 24},        {"ui/labs/gfx/check.png", 24, 24},
            {"ui/labs/gfx/track.png", 200, 16},     {"ui/labs/gfx/fill.png", 200, 16},
            {"ui/labs/gfx/knob.png", 12, 24},       {"ui/labs/gfx/field.png", 560, 32},
            {"ui/labs/gfx/list.png", 400, 560},     {"ui/labs/gfx/slot.png", 56, 56},
            {"ui/labs/gfx/selection.png", 400, 34}, {"actors/gfx/ammo-rock.png", 24, 24},
            {"actors/gfx/enemy-tank.png", 64, 40},  {"actors/gfx/terrain-hill.png", 400, 100},
            {"actors/gfx/wood-eight.png", 48, 48},  {"actors/gfx/deco-cloud.png", 40, 20}};
        for (const auto &a : art)
            ASSERT_TRUE(
                WriteImageFile(tree.ResPath(a.file), a.width, a.height, Rgba{120, 140, 160, 255}));
        ASSERT_TRUE(WritePackage(editorsenv::GameData()));

        HomeScreen();
        ASSERT_TRUE(boot.BootAndStart());
        InstallPhysicsServices();
        saved_profile_ = g_ActiveProfile;
        profile.Create("63.xml");
        g_ActiveProfile = &profile;
        for (int i = 0; i < g_DataMan.GetDatabaseCount(); i++)
            databases_before_.push_back(g_DataMan.GetDatabaseByIndex(i));
        PhysicsManager::Initialize(&g_ShapeCache);
        if (opened != nullptr)
            Push(*opened);
        recorder.reset(new KvRecorder());
    }

    void TearDown() override {
        recorder.reset();
        EditorScreens &s = screens();
        // The stacked screens leave (the level editor's world goes with it) before the shapes do.
        g_ScreenManager.Shutdown();
        s.world_lab.GetWorld().DestroyWorld();
        for (Screen *screen : std::vector<Screen *>{&s.object_lab, &s.world_lab, &s.world_parms,
                                                    &s.actor_parms, &s.object_selector})
            boottree::ForgetScreen(screen);
        ScreenObjectLabTestAccess(s.object_lab).shape = nullptr;
        ScreenObjectLabTestAccess(s.object_lab).zoom = 0.0f;
        ScreenWorldLabTestAccess(s.world_lab).placing_shape = nullptr;
        ScreenWorldLabActorParmsTestAccess(s.actor_parms).actor = nullptr;
        boottree::ForgetScreen(&HomeScreen());
        boottree::ForgetScreen(&GameScreen());
        Game().levels.clear();
        g_ShapeCache.DeleteAll();
        ActorMaterial::DeleteAll();
        g_ActiveProfile = saved_profile_;
        g_Wardrobe.Clear();
        // What the test read goes, so that the next test reads its own tree.
        for (int i = g_DataMan.GetDatabaseCount() - 1; i >= 0; i--) {
            DataManDatabase *database = g_DataMan.GetDatabaseByIndex(i);
            bool kept = false;
            for (DataManDatabase *old : databases_before_)
                kept = kept || old == database;
            if (!kept)
                g_DataMan.FreeDatabase(database);
        }
        PhysicsServices::SetAudio(nullptr);
        PhysicsServices::SetScreen(nullptr);
        PhysicsServices::SetDeveloper(nullptr);
        PhysicsServices::SetAutoPlayer(nullptr);
        PhysicsServices::SetAchievements(nullptr);
        PhysicsServices::SetPreviewHead(nullptr);
        for (int key : held_keys_)
            KV_SetKeyState(key, 0);
    }

    static EditorScreens &screens() { return GetEditorScreens(); }
    // The screen of the timeline's first event, a screen of the test's own.
    static boottree::UIFileScreen &HomeScreen() {
        static boottree::UIFileScreen home("EditorsHome", "ui/editors-home.lua");
        return home;
    }
    // The game's screen as far as the editor knows it: a screen of that name.
    static boottree::UIFileScreen &GameScreen() {
        static boottree::UIFileScreen game("GameBaronTumble", "ui/editors-home.lua");
        return game;
    }
    // The active game, registered once for the run and made active by each test that plays.
    static editorsenv::RecordingGame &Game() {
        static editorsenv::RecordingGame *game = [] {
            auto *made = new editorsenv::RecordingGame();
            GameManager::RegisterGame(made);
            return made;
        }();
        return *game;
    }

    // data.pak at the root of the tree, as the build packs it.
    bool WritePackage(const std::vector<PakTestMember> &members) {
        return boot.core.tree.WriteRes("data.pak", BuildPak(members));
    }

    // The screen preloaded and pushed on top, entered.
    void Push(Screen &screen) {
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&screen));
        g_ScreenManager.PushScreen(&screen, 0);
        ASSERT_EQ(&screen, g_ScreenManager.PeekScreen(0));
    }

    // Held (bit 1), as the platform leaves a key that is down.
    void Hold(int key) {
        KV_SetKeyState(key, 3);
        held_keys_.push_back(key);
    }
    void Release(int key) { KV_SetKeyState(key, 0); }

    static KvEvent Pointer(int type, float x, float y, int button = 510, int index = 0) {
        KvEvent event = {};
        event.type = type;
        event.pointer.index = (int8_t)index;
        event.pointer.x = (int32_t)x;
        event.pointer.y = (int32_t)y;
        event.pointer.prev_x = (int32_t)x;
        event.pointer.prev_y = (int32_t)y;
        event.pointer.button = (int16_t)button;
        return event;
    }
    static KvEvent Key(int key_code) {
        KvEvent event = {};
        event.type = KV_EVENT_KEY_DOWN;
        event.key_code = key_code;
        return event;
    }
    static KvEvent Wheel(int delta) {
        KvEvent event = {};
        event.type = KV_EVENT_WHEEL;
        event.pointer.wheel = (int16_t)delta;
        return event;
    }

    // A click of the component as the screen hears it.
    bool Click(Screen &screen, const char *comp_name) {
        EXPECT_NE(nullptr, screen.GetComp(comp_name)) << comp_name;
        return ClickOnScreen(screen, comp_name, 0);
    }

    // What the platform answers to an extension request.
    void Answer(const std::string &key, const std::string &answer) {
        boot.core.platform.extension_answers.push_back({key, answer});
    }

    // The texts of one kv row ("Print", "Popup", "Log"), in order.
    std::vector<std::string> Texts(const std::string &row) const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls(row))
            texts.push_back(call.text);
        return texts;
    }
    int Count(const std::string &row, const std::string &text) const {
        return recorder->Count(row, text);
    }

    FrameworkBoot boot;
    Profile profile;
    // From the end of SetUp on.
    std::unique_ptr<KvRecorder> recorder;
    // The screen each test starts with on top (a fixture's constructor names it); none when null.
    Screen *opened = nullptr;

  private:
    Profile *saved_profile_ = nullptr;
    std::vector<int> held_keys_;
    std::vector<DataManDatabase *> databases_before_;
};

// Tests that start in the level editor.
class WorldLabEnv : public EditorsEnv {
  protected:
    WorldLabEnv() { opened = &lab(); }
    static ScreenWorldLab &lab() { return screens().world_lab; }
    static PhysicsManager &world() { return lab().GetWorld(); }
};
