// Setting a level up: the ammunition queue and the district's modifiers, the map's own rules,
// the isolated level, names that do not fit, levels that cannot be played, the music, the actor
// modifiers, and what a second load of the game leaves alone.
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "framework-stubs.h"
#include "gameplay-env.h"
#include "lua/lua-manager.h"

namespace {

using gameplay::GameplayEnv;
using gameplay::Placed;

class GameLevelTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(env.booted); }
    GameBaronTumble &game = g_GameBaronTumble;
    GameBaronTumbleTestAccess access{game};
    GameplayEnv env;
};

TEST_F(GameLevelTest, TheQueueIsBuiltFromTheWorldsListAndTheDistrictsModifiers) {
    const std::string hundred_small = [] {
        std::string list;
        for (int i = 0; i < 100; i++)
            list += std::string(i ? "," : "") + "SMALL_ROCK";
        return list;
    }();
    struct Case {
        const char *ammos;
        const char *effects;
        std::vector<std::string> queue; // front (thrown first) first
    } cases[] = {
        {"ROCK,BOMB,ROCK", "ONE_ROCK_TO_SMALL,LAST_ROCK_IS_DIAMOND",
         {"actors/ammo-rock-small.xml", "actors/ammo-bomb.xml", "actors/ammo-diamond.xml"}},
        {"ROCK,ROCK", "ROCKS_TO_SMALL,ROCKS_TO_BOWLING_BALLS",
         {"actors/ammo-bowling.xml", "actors/ammo-bowling.xml"}},
        {"ROCK", "REMOVE_ONE_AMMO", {"actors/ammo-rock.xml"}},
        {"ROCK,SMALL_ROCK", "REMOVE_TWO_AMMOS", {"actors/ammo-rock-small.xml"}},
        {"ROCK,ROCK", "REMOVE_ALL_AMMO,EXTRA_BOMB", {"actors/ammo-bomb.xml"}},
        {"ROCK", "REMOVE_ALL_AMMO,EXTRA_ROCK,LAST_ROCK_IS_DIAMOND", {"actors/ammo-diamond.xml"}},
        {"ROCK,SMALL_ROCK", "CANDY_INSTEAD_ROCKS,EXTRA_SMALL_ROCK",
         {"actors/ammo-rock-small.xml", "actors/ammo-rock-small.xml", "actors/ammo-candy.xml"}},
        // An id the catalogue lacks adds nothing, and the counters count what was added.
        {"ROCK,NO_SUCH_AMMO,ROCK", "", {"actors/ammo-rock.xml", "actors/ammo-rock.xml"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ammos) + " with " + c.effects);
        env.PlayLevel(c.ammos, GameplayEnv::StillTargets(1), "", c.effects);
        EXPECT_EQ(c.queue, GameplayEnv::Queue());
        int count = (int)c.queue.size();
        EXPECT_EQ(count, game.Ammo().Left());
        EXPECT_EQ(count, game.Ammo().Total());
        EXPECT_EQ(count, game.Ammo().Initial());
    }

    // A list of any length is read whole.
    env.PlayLevel(hundred_small, GameplayEnv::StillTargets(1));
    EXPECT_EQ(100, game.Ammo().Queued());
    EXPECT_EQ(100, game.Ammo().Left());
}

// The queue names shapes of the shape cache: an unloaded game holds none of them, so the cache
// may be emptied after it and the HUD drawn again.
TEST_F(GameLevelTest, AnUnloadedGameKeepsNoShapeOfItsQueue) {
    env.PlayLevel("ROCK,BOMB", GameplayEnv::StillTargets(1));
    ASSERT_EQ(2, game.Ammo().Queued());
    game.Unload();
    EXPECT_EQ(0, game.Ammo().Queued());
    EXPECT_EQ(nullptr, game.Ammo().Held());
}

TEST_F(GameLevelTest, GravityTimeAndComboModifiersWithTheTutorialsOwnPace) {
    struct Case {
        const char *effects;
        const char *tags;
        float gravity_y;
        float time_factor;
        int kills_per_rock;
    } cases[] = {
        {"", "", 10.0f, 1.0f, 3},
        {"NO_GRAVITY", "", 0.0f, 1.0f, 3},
        {"LOW_GRAVITY", "", 0.5f, 1.0f, 3},
        {"HIGH_GRAVITY", "", 20.0f, 1.0f, 3},
        {"NO_GRAVITY,LOW_GRAVITY,HIGH_GRAVITY", "", 20.0f, 1.0f, 3},
        {"SLOW_DOWN_TIME", "", 10.0f, 0.75f, 3},
        {"SPEED_UP_TIME,SLOW_DOWN_TIME", "", 10.0f, 1.4f, 3},
        {"COMBO_2X_BONUS", "", 10.0f, 1.0f, 2},
        {"SPEED_UP_TIME,SLOW_DOWN_TIME", "TUTORIAL", 10.0f, 0.98f, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.effects) + " / " + c.tags);
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), c.tags, c.effects);
        EXPECT_FLOAT_EQ(0.0f, game.GetWorld()->GetGravity().x);
        EXPECT_FLOAT_EQ(c.gravity_y, game.GetWorld()->GetGravity().y);
        EXPECT_FLOAT_EQ(c.time_factor, access.level.time_factor);
        EXPECT_EQ(c.kills_per_rock, access.level.kills_per_extra_rock);
        bool tutorial = c.tags[0] != 0;
        EXPECT_FLOAT_EQ(tutorial ? -0.4f : 0.0f, access.swing.state_progress);
        EXPECT_FLOAT_EQ(tutorial ? 0.5f : 1.0f, access.swing.state_rate);
        EXPECT_EQ(tutorial, game.GetAim().shown);
        EXPECT_EQ(BARON_ENTER, game.GetState());
        EXPECT_TRUE(game.IsLevelRunning());
    }
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", "SHORT_TONGUE,SHOW_AIM");
    EXPECT_FLOAT_EQ(4.2f, game.GetTongueLength());
    EXPECT_TRUE(game.GetAim().shown);
}

TEST_F(GameLevelTest, TheMapDecidesTheMirrorTheWornItemAndTheHead) {
    struct Case {
        const char *map;
        const char *effects;
        const char *chosen; // the player's choice; null: none
        bool mirrored;
        const char *item;
        float gravity_y;
    } cases[] = {
        // The secret map ignores the district: every level is mirrored, with the mustache.
        {"map-2", "LOW_GRAVITY", nullptr, true, "MUSTACHE", 10.0f},
        {"map-1", "LOW_GRAVITY", nullptr, false, "CROWN", 0.5f},
        {"map-1", "MIRRORED", nullptr, true, "MUSTACHE", 10.0f},
        {"map-halloween", "", nullptr, false, "PUMPKIN_STEM", 10.0f},
        // The choice is worn wherever no map puts an item on, and comes back after one did.
        {"map-1", "LOW_GRAVITY", "HALO", false, "HALO", 0.5f},
        {"map-2", "", "HALO", true, "MUSTACHE", 10.0f},
        {"map-halloween", "", "HALO", false, "PUMPKIN_STEM", 10.0f},
        {"map-1", "", "HALO", false, "HALO", 10.0f},
    };
    env.boot.core.clock.SetLocalDate(2014, 6, 1, 12, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.effects + " " + (c.chosen ? c.chosen : ""));
        env.profile.RemoveCategory("WARDROBE");
        if (c.chosen != nullptr)
            g_Wardrobe.SetActiveItem(c.chosen);
        env.profile.SetValue("worldmap", "current_map", "value", c.map);
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", c.effects);
        EXPECT_EQ(c.mirrored, game.IsMirrored());
        EXPECT_STREQ(c.item, g_Wardrobe.GetActiveItemId());
        // A player without a choice keeps none: the default item is worked out each time.
        EXPECT_STREQ(c.chosen, g_Wardrobe.GetChosenItemId());
        EXPECT_FLOAT_EQ(c.gravity_y, game.GetWorld()->GetGravity().y);
    }
}

TEST_F(GameLevelTest, TheIsolatedLevelComesFromTheProfileOrIsMissing) {
    ASSERT_TRUE(env.WriteWorld("worlds/alone.xml", "ROCK,ROCK", "",
                               env.StandardActors(GameplayEnv::StillTargets(1)), "Alone"));
    env.profile.SetValue("current_level", "level", "value", "worlds/alone.xml");
    game.InitLevel("!ISOLATED_LEVEL");
    EXPECT_STREQ("worlds/alone.xml", game.GetLevelFile());
    EXPECT_STREQ("worlds/alone.xml", game.GetLevelName().CStr());
    EXPECT_STREQ("Alone", game.GetWorld()->GetWorldName().CStr());
    EXPECT_EQ(2, game.Ammo().Left());
    EXPECT_TRUE(game.IsLevelRunning());

    env.profile.RemoveAttribute("current_level", "level", "value");
    game.InitLevel("!ISOLATED_LEVEL");
    EXPECT_EQ(1, env.PopupCount("No isolated level named for !ISOLATED_LEVEL in Game::InitLevel."));
    EXPECT_STREQ("", game.GetLevelFile());
    EXPECT_EQ(0, game.GetWorld()->GetActors().Count());
    // Nothing to play: it ends as lost.
    env.ShowGameScreen();
    env.Run(1.5f);
    EXPECT_FALSE(game.IsLevelRunning());
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("LevelFailed"));
}

// A level that cannot be played (no swing to throw from, or nothing to throw) says so, naming its
// file, and ends as lost rather than run for ever; without a target it would otherwise count as
// cleared and won.
TEST_F(GameLevelTest, ALevelThatCannotBePlayedSaysSoAndIsLost) {
    const std::string too_long = "worlds/" + std::string(130, 'x') + ".xml";
    ASSERT_TRUE(env.WriteWorld(too_long, "ROCK", "", env.StandardActors("")));
    const std::string targets = GameplayEnv::StillTargets(1);
    struct Case {
        const char *what;
        std::string file;
        std::string actors; // "-" for no file at all
        const char *ammos;
        const char *reason; // in the popup that names the file; null for none
        const char *kept;   // the level file the record keeps
    } cases[] = {
        {"no swing", "worlds/swingless.xml", Placed("actors/ground.xml", 0, 9) + targets, "ROCK",
         "has no swing", "worlds/swingless.xml"},
        {"nothing the catalogue knows", "worlds/unarmed.xml", env.StandardActors(targets),
         "NO_SUCH_AMMO,NOR_THIS",
         "has nothing that can be thrown (ammos \"NO_SUCH_AMMO,NOR_THIS\")", "worlds/unarmed.xml"},
        {"a file that cannot be read", "worlds/nowhere.xml", "-", "", "has no swing",
         "worlds/nowhere.xml"},
        // Its name is refused, with a popup of its own.
        {"a name that does not fit", too_long, "-", "", nullptr, ""},
    };
    env.ShowGameScreen();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.actors != "-") {
            ASSERT_TRUE(env.WriteWorld(c.file, c.ammos, "", c.actors));
        }
        env.profile.SetStatisticsInt("LOSES", 0);
        env.recorder->Clear();
        game.SetCurrentLevel(c.file.c_str(), "Main", "", nullptr);
        game.InitLevel(c.file.c_str());
        EXPECT_STREQ(c.kept, game.GetLevelFile());
        std::vector<std::string> said;
        for (const std::string &popup : env.Texts("Popup", KV_LOG_WARNING))
            if (popup.find("cannot be played") != std::string::npos)
                said.push_back(popup);
        if (c.reason != nullptr) {
            ASSERT_EQ(1u, said.size());
            EXPECT_NE(std::string::npos, said[0].find("'" + c.file + "'")) << said[0];
            EXPECT_NE(std::string::npos, said[0].find(c.reason)) << said[0];
        } else {
            EXPECT_TRUE(said.empty());
            int refused = 0;
            for (const std::string &popup : env.Texts("Popup", KV_LOG_WARNING))
                refused += popup.find("longer than 127 characters") != std::string::npos;
            EXPECT_EQ(1, refused);
        }

        env.Run(3.0f);
        EXPECT_FALSE(game.IsLevelRunning());
        EXPECT_TRUE(g_ScreenManager.IsScreenInStack("LevelFailed"));
        EXPECT_FALSE(g_ScreenManager.IsScreenInStack("LevelCompleted"));
        EXPECT_EQ(1, env.profile.GetStatisticsInt("LOSES"));
        // Lost it stays, even without a target standing.
        env.Run(2.0f);
        EXPECT_TRUE(g_ScreenManager.IsScreenInStack("LevelFailed"));
        EXPECT_EQ(0, env.profile.GetStatisticsInt("WINS"));
        GameplayEnv::Pop("LevelFailed");
    }
    // A name of 127 characters still fits.
    const std::string fits = "worlds/" + std::string(116, 'y') + ".xml";
    ASSERT_EQ(127u, fits.size());
    ASSERT_TRUE(env.WriteWorld(fits, "ROCK", "", env.StandardActors(targets)));
    env.recorder->Clear();
    game.InitLevel(fits.c_str());
    EXPECT_EQ(fits, game.GetLevelFile());
    EXPECT_TRUE(game.IsLevelRunning());
    EXPECT_TRUE(env.Texts("Popup", KV_LOG_WARNING).empty());
    // A district that takes every piece away leaves a playable level, lost the usual way.
    env.PlayLevel("ROCK", targets, "", "REMOVE_ALL_AMMO");
    for (const std::string &popup : env.Texts("Popup", KV_LOG_WARNING))
        EXPECT_EQ(std::string::npos, popup.find("cannot be played")) << popup;
}

TEST_F(GameLevelTest, TheMusicFollowsTheMapAndTheTags) {
    struct Case {
        const char *map;
        const char *level_tags;
        const char *world_tags;
        const char *music;
    } cases[] = {
        {"map-1", "", "", "music/in-game-basic"},
        {"map-1", "BOSS_FIGHT", "", "music/in-game-boss"},
        {"map-1", "", "SOMETHING BOSS_FIGHT", "music/in-game-boss"},
        {"map-1", "LAST_LEVEL_OF_DISTRICT", "", "music/in-game-basic-piano"},
        {"map-1", "X,EXTRA_LEVEL_SET", "", "music/in-game-basic-piano"},
        // Words are whole words in the level's tags.
        {"map-1", "EXTRA_LEVEL_SETS", "", "music/in-game-basic"},
        {"map-halloween", "BOSS_FIGHT", "", "music/in-game-halloween"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.level_tags + " / " + c.world_tags);
        env.profile.SetValue("worldmap", "current_map", "value", c.map);
        ASSERT_TRUE(env.WriteWorld("worlds/music.xml", "ROCK", c.world_tags,
                                   env.StandardActors(GameplayEnv::StillTargets(1))));
        game.SetCurrentLevel("worlds/music.xml", "Main", c.level_tags, nullptr);
        env.recorder->Clear();
        game.InitLevel("worlds/music.xml");
        std::vector<KvRecorder::Call> plays = env.recorder->Calls("PlayMusic");
        ASSERT_EQ(1u, plays.size());
        EXPECT_EQ(c.music, plays[0].text);
        EXPECT_TRUE(access.music.playing);
    }
}

TEST_F(GameLevelTest, ActorModifiersShrinkWeakenAndMarkTheirActors) {
    const std::string actors = GameplayEnv::StillTargets(2) + Placed("actors/crate.xml", 0, 7) +
                               Placed("actors/enemy-tank-boss.xml", -5, 0);
    env.PlayLevel("ROCK", actors, "", "SHRINK_ENEMIES,REDUCE_HIT_POINTS");
    const DynArray<Actor *> &list = game.GetWorld()->GetActors();
    for (int i = 0; i < list.Count(); i++) {
        Actor *actor = list[i];
        SCOPED_TRACE(ActorShape::NameOf(actor->GetShape()));
        bool target = actor->HasFlag(ActorFlags::REQUIRED_TARGET);
        EXPECT_FLOAT_EQ(target ? 0.5f : 1.0f, actor->GetScale());
        if (actor->HasFlag(ActorFlags::IMMORTAL))
            continue;
        // Each keeps between a fifth and a half of what it had.
        float share = actor->GetHealth() / actor->GetShape()->GetSettings().hit_points;
        EXPECT_GE(share, 0.2f - 1e-5f);
        EXPECT_LE(share, 0.5f + 1e-5f);
    }
    ASSERT_NE(nullptr, game.GetBoss());
    EXPECT_STREQ("actors/enemy-tank-boss.xml", game.GetBoss()->GetShape()->GetName());
    EXPECT_EQ(3, game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET));

    // In a world to destroy whole, every loose dynamic actor is a target, ammunition and the
    // swing excepted.
    env.PlayLevel("ROCK", actors + Placed("actors/ammo-rock.xml", 3, 7), "DESTROY_EVERYTHING");
    EXPECT_EQ(4, game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET));
    EXPECT_FALSE(game.GetWorld()
                     ->FindActorByShape(g_ShapeCache.GetShape("actors/ammo-rock.xml"))
                     ->HasFlag(ActorFlags::REQUIRED_TARGET));
    EXPECT_TRUE(game.GetWorld()
                    ->FindActorByShape(g_ShapeCache.GetShape("actors/crate.xml"))
                    ->HasFlag(ActorFlags::REQUIRED_TARGET));
}

TEST_F(GameLevelTest, TheCurrentLevelIsKeptInTheProfileAndNullsRemoveIt) {
    game.SetCurrentLevel("worlds/a.xml", "Extra", "BOSS_FIGHT", "NO_GRAVITY");
    EXPECT_STREQ("worlds/a.xml", env.profile.GetValue("current_level", "level", "value"));
    EXPECT_STREQ("Extra", env.profile.GetValue("current_level", "set", "value"));
    EXPECT_STREQ("BOSS_FIGHT", env.profile.GetValue("current_level", "tags", "value"));
    EXPECT_STREQ("NO_GRAVITY", env.profile.GetValue("current_level", "effects", "value"));
    EXPECT_STREQ("Extra", game.GetLevelSet().CStr());

    game.SetCurrentLevel("worlds/b.xml", nullptr, nullptr, nullptr);
    EXPECT_STREQ("worlds/b.xml", env.profile.GetValue("current_level", "level", "value"));
    for (const char *node : {"set", "tags", "effects"})
        EXPECT_EQ(nullptr, env.profile.GetValue("current_level", node, "value")) << node;
    EXPECT_TRUE(game.GetLevelEffects().IsNull());

    // The background of the world played is the map's background from then on.
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1));
    EXPECT_STREQ("Terrain_blue", env.profile.GetValue("world_map", "background", "value"));
}

TEST_F(GameLevelTest, ASecondLoadRegistersNothingTwiceAndKeepsThePhrases) {
    auto registrations = [] {
        int count = 0;
        for (const StubCall &call : FrameworkStubs::Calls("Console_AddCommand"))
            count += call.text == "Game_WorldTagExists";
        return count;
    };
    int after_first_load = registrations();
    game.Load();
    EXPECT_EQ(3, access.phrases.win_best.Count());
    EXPECT_EQ(5, access.phrases.win_good.Count());
    EXPECT_EQ(6, access.phrases.win_plain.Count());
    EXPECT_EQ(7, access.phrases.lose.Count());
    EXPECT_EQ(after_first_load, registrations());
    EXPECT_LE(after_first_load, 1);
    EXPECT_NE(nullptr, ActorBehavior::GetByName("TROOPER"));
    EXPECT_EQ(10, ActorBehavior::GetCount()); // DEFAULT and the nine, once each

    // The script's view of the world's tags: whole words only.
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "BOSS_FIGHT,TUTORIAL_X");
    lua_State *L = g_LuaManager.CreateLuaState();
    ASSERT_NE(nullptr, L);
    for (const auto &c : std::vector<std::pair<std::string, bool>>{
             {"BOSS_FIGHT", true}, {"TUTORIAL", false}, {"TUTORIAL_X", true}}) {
        ASSERT_EQ(0, luaL_dostring(L, ("return Game_WorldTagExists('" + c.first + "')").c_str()));
        EXPECT_EQ(c.second, (bool)lua_toboolean(L, -1)) << c.first;
        lua_pop(L, 1);
    }
    ASSERT_EQ(0, luaL_dostring(L, "return Game_WorldTagExists()"));
    EXPECT_FALSE(lua_toboolean(L, -1));
    g_LuaManager.CloseLuaState(L);
}

} // namespace

namespace {

// Without its screen (or the components on it) the game leaves out what it would do to them:
// the level is set up, input is taken and the HUD drawn.
TEST_F(GameLevelTest, WithoutTheGameScreenNothingStops) {
    gameplay::TheGameScreen().SetName("GameBaronTumbleElsewhere");
    game.Load();
    EXPECT_EQ(nullptr, access.screen);
    env.PlayLevel("ROCK,ROCK", GameplayEnv::StillTargets(1), "TUTORIAL");
    EXPECT_TRUE(game.IsLevelRunning());
    for (int key : {27, 82, 32}) {
        KvEvent event = GameplayEnv::Key(key);
        EXPECT_TRUE(game.OnInputEvent(&event));
    }
    KvEvent press = GameplayEnv::Press(950, 40);
    EXPECT_TRUE(game.OnInputEvent(&press));
    access.hud_hidden = true;
    game.DrawHUD();
    game.DrawBaronAndSwing(nullptr);
    game.SetState(BARON_FETCH_PAUSE_BUTTON, 1.5f);
    game.DrawBaronAndSwing(nullptr);
    access.hud_hidden = false;
    gameplay::TheGameScreen().SetName("GameBaronTumble");
}

} // namespace
