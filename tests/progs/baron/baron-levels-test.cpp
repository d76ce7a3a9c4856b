// The demo's levels as baron reads them from data.pak: every world file (the two maps' cells, the
// four level sets, the previews' worlds and the editor's template) loads in developer mode
// without a warning; every level is won by a player that lets go only when the rock would come
// down on a standing target, with the modifiers of its map district (the second map mirrored),
// in most of a few seeds and not always with the first throw, and a level nobody wins is lost;
// the map's first level is the tutorial and its last the boss fight. A rougher player, whose
// release is off by up to 40 ms either way, wins the tutorial nearly always, every map level but
// the bosses now and then, and a district's levels no more often than the district's before. A
// level is played as the program plays it: the Baron drawn every frame, his mouth measured on the
// wardrobe screen, and the random numbers seeded at its start, whatever the boot loaded before. The
// figures of every level (throws of its best win, seeds won) are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "baron-core.h"
#include "baron-levels.h"
#include "baron-no-win.h"
#include "baron-play.h"
#include "bitmap.h"
#include "character-head-test-access.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-textbox.h"
#include "editors/editor-screens.h"
#include "game-baron-tumble-test-access.h"
#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "korva-names.h"
#include "kv-recorder.h"
#include "log.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "map/map-cell.h"
#include "map/world-map.h"
#include "meta/screen-world-previews.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"
#include "physics/world-preview.h"
#include "screen-object-lab-test-access.h"
#include "screen-world-lab-actor-parms-test-access.h"
#include "screen-world-lab-object-selector-test-access.h"
#include "screen-world-lab-test-access.h"
#include "screen-world-previews-test-access.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// How one play of a level ended.
struct Outcome {
    std::string end;
    int throws = 0;
    int ammo = 0;      // what the level gives to throw
    bool boss = false; // the boss fight
    std::string left;  // the targets left standing, where they are
    int targets_left = 0;
    bool mirrored = false;
    int frames = 0;      // the frame the level ended on
    int random_next = 0; // the C library's next random number after it: any draw more or less
                         // shows
    std::string sunk;    // the first body seen with its centre in the ground, and when

    // Everything a play of a level gives, as one line to compare and print.
    std::string Describe() const {
        return end + " after " + std::to_string(throws) + " throws and " + std::to_string(frames) +
               " frames, " + std::to_string(targets_left) + " targets left, next random " +
               std::to_string(random_next);
    }
};

// Watches the bodies of a play for one that sinks into the ground: its centre in the ground for
// half a second on end, or still there when it leaves the world or the play ends. A blow may
// push a body's centre in for a frame or two before the ground pushes it out again. Only what
// moves is looked at: the ground's own pieces and what is fixed stay where the level put them.
class SinkWatch {
  public:
    // After each frame: the first body that sank, and when, is kept.
    void Frame(const PhysicsManager &world, int frame) {
        const DynArray<Actor *> &actors = world.GetActors();
        for (auto it = inside_.begin(); it != inside_.end();) {
            if (actors.Contains(it->first)) {
                ++it;
                continue;
            }
            Sink(it->second.second + " left the world from the ground on frame " +
                 std::to_string(frame));
            it = inside_.erase(it);
        }
        for (int i = 0; i < actors.Count(); i++) {
            Actor *actor = actors[i];
            if (actor->GetBody() == nullptr || actor->GetBody()->GetType() != b2_dynamicBody)
                continue;
            // What fades out after its end goes wherever the blow that ended it sent it.
            if (actor->IsDying() || !world.IsInsideTerrain(actor->GetPosition())) {
                inside_.erase(actor);
                continue;
            }
            auto in = inside_.emplace(actor, std::make_pair(frame, Where(actor))).first;
            if (frame - in->second.first >= kFrames)
                Sink(in->second.second + " stayed in the ground from frame " +
                     std::to_string(in->second.first));
        }
    }
    // The play is over: what is in the ground now ends there.
    std::string End() {
        for (const auto &[actor, since] : inside_)
            Sink(since.second + " ends in the ground, from frame " + std::to_string(since.first));
        return sunk_;
    }

  private:
    static constexpr int kFrames = 30;
    static std::string Where(const Actor *actor) {
        char at[160];
        snprintf(at, sizeof at, "%s at %.2f,%.2f", actor->GetShape()->GetName(),
                 (double)actor->GetPosition().x, (double)actor->GetPosition().y);
        return at;
    }
    void Sink(const std::string &what) {
        if (sunk_.empty())
            sunk_ = what;
    }
    std::map<Actor *, std::pair<int, std::string>> inside_; // since when, and where
    std::string sunk_;
};

// How far off the rough player's release may be, either way.
const float kRoughAimMs = 40.0f;

class BaronLevelsTest : public BaronLevelFixture {
  protected:
    // Plays the level to its end, at most two minutes, with the random numbers seeded at its
    // start. The rough player lets go up to kRoughAimMs before or after the moment the perfect
    // one would, a new error drawn for each throw from its own generator seeded with the seed.
    Outcome Play(const Level &level, unsigned seed, bool rough = false) {
        GameBaronTumble &game = g_GameBaronTumble;
        GameBaronTumbleTestAccess access{game};
        Outcome outcome;
        outcome.end = StartLevel(level);
        if (!outcome.end.empty())
            return outcome;
        outcome.mirrored = game.IsMirrored();
        // Hits spin and damage at random: each level the same way, whatever ran before it. The
        // test's clock stands still, so a shape's last hit sound (the pause before the next)
        // would carry over from the levels played before.
        for (int i = 0; i < g_ShapeCache.GetShapeCount(); i++)
            ActorShapeTestAccess(g_ShapeCache.GetShapeByIndex(i)).last_hit_sound_ms = -1000;
        // The head blinks and rings at random, on timers that ran on through the last level.
        CharacterHeadTestAccess head(access.head);
        head.blink_timer = head.ring_timer = 0.0f;
        access.head.SetEmotionTime(0.0f);
        head.particles.Clear();
        srand(seed);
        const Actor *swing = nullptr;
        const DynArray<Actor *> &actors = game.GetWorld()->GetActors();
        for (int i = 0; i < actors.Count(); i++)
            if (actors[i]->GetShape() == g_ShapeCache.GetShape("actors/game-swing.xml"))
                swing = actors[i];
        if (swing == nullptr) {
            outcome.end = "(no swing)";
            return outcome;
        }
        // Each frame, the last one too, is followed by a throw where the rock would come down on
        // a target. The rough player lets go when the perfect one would have error_ms earlier:
        // the swing's tip and speed of then, from those of this frame and the last.
        const float dt = 1.0f / 60.0f;
        std::mt19937 errors(seed);
        std::uniform_real_distribution<float> error_ms(-kRoughAimMs, kRoughAimMs);
        float error = error_ms(errors);
        int throws = 0;
        bool could_release = false;
        Vector2 last_tip, last_velocity;
        auto aimed = [&] {
            if (!rough)
                return AimedAtATarget();
            Vector2 tip = game.GetTongueTip(), velocity = game.GetReleaseVelocity(0.0f);
            if (!could_release)
                return false;
            float back = error * 0.001f / dt;
            return AimedFrom(tip - (tip - last_tip) * back,
                             velocity - (velocity - last_velocity) * back);
        };
        int frame = 0;
        SinkWatch sinks;
        auto frame_then_throw = [&] {
            PlayFrame(dt);
            sinks.Frame(*game.GetWorld(), frame);
            if (game.Ammo().Throws() != throws) {
                throws = game.Ammo().Throws();
                error = error_ms(errors);
            }
            const bool can_release = game.CanRelease();
            const bool release = can_release && aimed();
            could_release = can_release;
            last_tip = game.GetTongueTip();
            last_velocity = game.GetReleaseVelocity(0.0f);
            if (release) {
                // The throw leaves the tongue of the Baron on his swing, within the tongue's
                // length and the head's size of it.
                EXPECT_LT((game.GetTongueTip() - swing->GetPosition()).Length(),
                          game.GetTongueLength() + 1.0f)
                    << "frame " << frame;
                ReleaseTheRock();
            }
            frame++;
        };
        if (game.IsLevelRunning())
            StepUntil(frame_then_throw, [&] { return !game.IsLevelRunning(); }, 120 * 60);
        // Whatever is thrown and whatever it hits stays out of the ground: nothing is pushed into
        // it or passes through it.
        outcome.sunk = sinks.End();
        EXPECT_EQ("", outcome.sunk) << "seed " << seed << (rough ? ", rough aim" : "");
        outcome.frames = frame;
        outcome.random_next = rand();
        outcome.throws = game.Ammo().Throws();
        outcome.ammo = game.Ammo().Total();
        outcome.boss = game.GetWorld()->GetWorldTags().Contains("BOSS_FIGHT");
        outcome.targets_left = game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET);
        DynArray<Actor *> left = game.GetWorld()->GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
        for (int i = 0; i < left.Count(); i++) {
            char at[160];
            snprintf(at, sizeof at, " %s at %.1f,%.1f", left[i]->GetShape()->GetName(),
                     (double)left[i]->GetPosition().x, (double)left[i]->GetPosition().y);
            outcome.left += at;
        }
        const bool cleared = outcome.targets_left == 0;
        if (game.IsLevelRunning())
            outcome.end = "(undecided)";
        else if (g_ScreenManager.IsScreenInStack("LevelCompleted") && cleared)
            outcome.end = "LevelCompleted";
        else if (g_ScreenManager.IsScreenInStack("LevelFailed") && !cleared)
            outcome.end = "LevelFailed";
        else
            outcome.end = "(decided without its end screen)";
        return outcome;
    }

    // The level played in every seed: each ends won or lost, the second map's levels mirrored;
    // every level is won in most seeds and not in every seed by its first throw (but the
    // tutorial, meant to be won at once), and the level without a win is lost in every seed.
    std::vector<Outcome> PlaySeeds(const Level &level) {
        const bool no_win = level.file == kNoWinLevel;
        PhysicsManager world;
        const bool tutorial =
            world.LoadWorld(level.file.c_str()) && world.GetWorldTags().Contains("TUTORIAL");
        const int seeds = (int)(sizeof kSeeds / sizeof kSeeds[0]);
        std::vector<Outcome> outcomes;
        int won = 0, first_throw_wins = 0;
        std::string ends;
        for (unsigned seed : kSeeds) {
            Outcome outcome = Play(level, seed);
            EXPECT_EQ(level.map == "map-2", outcome.mirrored);
            EXPECT_LE(outcome.throws, g_GameBaronTumble.Ammo().Total());
            if (outcome.end == "LevelCompleted") {
                won++;
                first_throw_wins += outcome.throws == 1;
            } else {
                EXPECT_EQ("LevelFailed", outcome.end);
            }
            ends += "\n  seed " + std::to_string(seed) + ": " + outcome.Describe() + outcome.left;
            outcomes.push_back(outcome);
        }
        if (no_win) {
            EXPECT_EQ(0, won) << ends;
            EXPECT_EQ(1, g_GameBaronTumble.Ammo().Total());
        } else {
            EXPECT_GT(2 * won, seeds) << "too hard:" << ends;
            // The tutorial is meant to be won at once.
            if (!tutorial) {
                EXPECT_LT(first_throw_wins, seeds) << "too easy:" << ends;
            }
        }
        return outcomes;
    }

    // The throws of the level's best win, 0 when it is never won.
    static int BestWin(const std::vector<Outcome> &outcomes) {
        int best = 0;
        for (const Outcome &outcome : outcomes)
            if (outcome.end == "LevelCompleted")
                best = best == 0 ? outcome.throws : std::min(best, outcome.throws);
        return best;
    }

    // A level's figures: the throws of its best win out of those it gives, and the seeds it is
    // won in.
    static std::string Figures(const Level &level, const std::vector<Outcome> &outcomes) {
        int won = 0, best = BestWin(outcomes);
        for (const Outcome &outcome : outcomes)
            won += outcome.end == "LevelCompleted";
        char line[256];
        snprintf(line, sizeof line, "%-36s best win %s of %d throws, won in %d of %d seeds\n",
                 level.file.c_str(), best > 0 ? std::to_string(best).c_str() : "-",
                 outcomes[0].ammo, won, (int)outcomes.size());
        return line;
    }

    // A few seeds: hits spin and damage a little differently in each.
    static constexpr unsigned kSeeds[] = {1, 2, 3};
};

TEST_F(BaronLevelsTest, EveryLevelLoadsInDeveloperModeWithoutAWarning) {
    std::vector<Level> levels = Levels();
    ASSERT_GE(levels.size(), 30u);
    ProgramRecord()->parms.developer_mode = true;
    for (const Level &level : levels) {
        SCOPED_TRACE(level.file);
        int warnings = kv_console.counters[KV_LOG_WARNING];
        int errors = kv_console.counters[KV_LOG_ERROR];
        PhysicsManager world;
        ASSERT_TRUE(world.LoadWorld(level.file.c_str()));
        EXPECT_EQ(warnings, kv_console.counters[KV_LOG_WARNING]);
        EXPECT_EQ(errors, kv_console.counters[KV_LOG_ERROR]);
        // Everything it places comes from a real actor file, and it is set on a terrain that
        // has its background.
        EXPECT_GT(world.GetActors().Count(), 1);
        EXPECT_EQ(1, world.CountActorsByShape(g_ShapeCache.GetShape("actors/game-swing.xml")));
        std::string background =
            "terrains/" + std::string(world.GetTerrainWord().CStr()) + "/background.jpg";
        EXPECT_TRUE(KVFS_FileExists(background.c_str())) << background;
        if (level.playable) {
            EXPECT_GT(world.CountActorsWithFlags(ActorFlags::REQUIRED_TARGET), 0);
        }
    }
}

// Map levels made before a spare throw was asked for, each to be mended and taken off.
const std::set<std::string> kKnownTight = {};

// Every level is won in most seeds, and not in every seed by its first throw; the level without a
// win is lost in every seed; the best win of every map level but the boss fight leaves a throw
// spare. Each level's figures are printed: the throws of its best win and
// the seeds it is won in. A play depends on its level and seed alone: played again after all the
// others, in the reverse order, each level's first seed ends on the same frame the same way.
TEST_F(BaronLevelsTest, EveryLevelIsWonInMostSeedsButNotAtTheFirstThrowAndNoWinIsLost) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_NE(nullptr, g_ActiveProfile);
    std::string figures;
    std::vector<std::pair<Level, Outcome>> first_plays;
    std::vector<std::string> tight;
    for (const Level &level : Levels()) {
        if (!level.playable)
            continue;
        SCOPED_TRACE(level.file + " with '" + level.effects + "'");
        std::vector<Outcome> outcomes = PlaySeeds(level);
        first_plays.push_back({level, outcomes[0]});
        figures += Figures(level, outcomes);
        // A map level leaves its best player a throw spare; the boss fight may take them all.
        const int best = BestWin(outcomes);
        if (!level.map.empty() && !outcomes[0].boss && best >= outcomes[0].ammo)
            tight.push_back(level.file);
    }
    printf("%s", figures.c_str());
    ExpectOnlyKnownToFail(tight, kKnownTight, "no throw spare:\n" + figures);
    // The test player can lose: the level nobody wins is lost in every seed.
    ASSERT_TRUE(WriteNoWinLevel(core.tree));
    PlaySeeds({kNoWinLevel, "", true, ""});
    for (auto play = first_plays.rbegin(); play != first_plays.rend(); ++play) {
        SCOPED_TRACE(play->first.file + " played again");
        EXPECT_EQ(play->second.Describe(), Play(play->first, kSeeds[0]).Describe());
    }
}

// What the player is told must go, in the words of a hint: each kind of required target by its
// name, "tanks" where there are more than one.
std::vector<std::string> TargetWords(const PhysicsManager &world) {
    const struct {
        const char *behaviour, *one, *more;
    } names[] = {
        {"TANK", "tank", "tanks"}, {"HUMAN", "man", "men"}, {"COPTER", "copter", "copters"}};
    std::vector<std::string> words;
    DynArray<Actor *> targets = world.GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
    for (const auto &name : names) {
        int count = 0;
        for (int i = 0; i < targets.Count(); i++) {
            const ActorBehavior *behaviour = targets[i]->GetShape()->GetBehavior();
            count += behaviour != nullptr && behaviour->GetName().Equals(name.behaviour);
        }
        if (count > 0)
            words.push_back(count > 1 ? name.more : name.one);
    }
    return words;
}

// A map the rough player goes through, and how many tutorials it holds (the first map opens
// with the one the game has).
struct RoughAimMap {
    const char *map;
    int tutorials;
};

class BaronRoughAimTest : public BaronLevelsTest,
                          public ::testing::WithParamInterface<RoughAimMap> {};

// The rough player on every level of a map, ten seeds each: the tutorial is won in at least 8
// and its hint names what must go; every level but the boss fights in at least 3; and a
// district's levels are won no more often on average than those of the district before it. Each
// level's win rate is printed. A map at a time: each is a run of some minutes.
TEST_P(BaronRoughAimTest, ARoughPlayerWinsTheTutorialAndEveryLevelNowAndThenAndLaterDistrictsLess) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    const unsigned seeds = 10;
    std::string figures;
    // map -> district -> the seeds won and played there
    std::map<std::string, std::map<int, std::pair<int, int>>> districts;
    int tutorials = 0, levels = 0;
    for (const Level &level : Levels()) {
        if (level.map != GetParam().map)
            continue;
        levels++;
        SCOPED_TRACE(level.file);
        int won = 0;
        bool boss = false;
        std::map<std::string, int> ends;
        for (unsigned seed = 1; seed <= seeds; seed++) {
            Outcome outcome = Play(level, seed, true);
            won += outcome.end == "LevelCompleted";
            boss = outcome.boss;
            ends[outcome.end]++;
        }
        const PhysicsManager &world = *g_GameBaronTumble.GetWorld();
        char line[256];
        snprintf(line, sizeof line, "%-22s %-24s district %d: rough aim won %2d of %u",
                 level.file.c_str(), world.GetWorldName().CStr(), level.district, won, seeds);
        figures += line;
        for (const auto &[end, count] : ends)
            if (end != "LevelCompleted")
                figures += ", " + end + " " + std::to_string(count);
        figures += "\n";
        districts[level.map][level.district].first += won;
        districts[level.map][level.district].second += (int)seeds;
        if (world.GetWorldTags().Contains("TUTORIAL")) {
            tutorials++;
            EXPECT_GE(won, 8) << "a new player's first level";
            ASSERT_EQ("", StartLevel(level));
            const UICompTextbox *hint = game_screen->GetComp<UICompTextbox>("Tutorial");
            ASSERT_NE(nullptr, hint);
            const std::string text = hint->GetText() != nullptr ? hint->GetText() : "";
            for (const std::string &word : TargetWords(*g_GameBaronTumble.GetWorld()))
                EXPECT_NE(std::string::npos, text.find(" " + word + ".")) << text;
        } else if (!boss) {
            EXPECT_GE(won, 3) << "too hard for a rough aim";
        }
    }
    printf("%s", figures.c_str());
    EXPECT_GT(levels, 0);
    EXPECT_EQ(GetParam().tutorials, tutorials);
    for (const auto &map : districts) {
        double before = 1.0;
        for (const auto &district : map.second) {
            double rate = (double)district.second.first / district.second.second;
            EXPECT_LE(rate, before + 1e-9) << map.first << " district " << district.first
                                           << " is easier than the one before:\n"
                                           << figures;
            before = rate;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, BaronRoughAimTest,
                         ::testing::Values(RoughAimMap{"map-1", 1}, RoughAimMap{"map-2", 0}),
                         [](const ::testing::TestParamInfo<RoughAimMap> &info) {
                             std::string name = info.param.map;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The map's levels in the order the player meets them: the one beside district 0's entry that
// the map offers first (the first open cell row by row) teaches; the last district's holds the
// boss.
TEST_F(BaronLevelsTest, TheMapOpensWithTheTutorialAndEndsWithTheBossFight) {
    ASSERT_TRUE(g_WorldMap.LoadMap("map-1"));
    int entry_x = 0, entry_y = 0;
    ASSERT_TRUE(g_WorldMap.GetDistrictEntryPoint(0, &entry_x, &entry_y));
    const MapCell *entry = g_WorldMap.GetCell(entry_x, entry_y);
    ASSERT_NE(nullptr, entry);
    EXPECT_FALSE(entry->has_level) << "the entry is conquered on the first visit";
    int tutorials = 0, bosses = 0;
    for (int y = 0; g_WorldMap.GetCell(0, y) != nullptr; y++)
        for (int x = 0; g_WorldMap.GetCell(x, y) != nullptr; x++) {
            const MapCell *cell = g_WorldMap.GetCell(x, y);
            if (!cell->has_level)
                continue;
            PhysicsManager world;
            world.LoadWorld(g_WorldMap.GetCellLevelFile(x, y).CStr());
            SCOPED_TRACE(g_WorldMap.GetCellLevelFile(x, y).CStr());
            if (world.GetWorldTags().Contains("TUTORIAL")) {
                tutorials++;
                // The first open cell: the row above the entry, in the entry's column.
                EXPECT_EQ(entry_x, x);
                EXPECT_EQ(entry_y - 1, y);
            }
            if (world.GetWorldTags().Contains("BOSS_FIGHT")) {
                bosses++;
                EXPECT_EQ(g_WorldMap.GetDistrictCount() - 1, cell->district);
                EXPECT_EQ(1, world.CountActorsByShape(
                                 g_ShapeCache.GetShape("actors/enemy-tank-boss.xml")));
            }
        }
    EXPECT_EQ(1, tutorials);
    EXPECT_EQ(1, bosses);
}

// The locations the map's screens are reached through: each on a cell without a level, its
// pictures found, and every key one waits for set by another location or by the program (the
// boss fight's win sets "CreditsUnlock").
TEST_F(BaronLevelsTest, TheMapHoldsTheLocationsItsScreensAreReachedThrough) {
    ASSERT_TRUE(g_WorldMap.LoadMap("map-1"));
    // The game's start-up reads the wardrobe's items.
    const bool read_here = g_Wardrobe.GetItemCount() == 0;
    if (read_here) {
        ASSERT_TRUE(g_Wardrobe.Initialize());
    }
    std::vector<std::string> actions, keys_set = {"CreditsUnlock", "BossWon"}, keys_needed, items;
    for (int y = 0; g_WorldMap.GetCell(0, y) != nullptr; y++)
        for (int x = 0; g_WorldMap.GetCell(x, y) != nullptr; x++) {
            const MapCell *cell = g_WorldMap.GetCell(x, y);
            if (cell->content_id.IsEmpty())
                continue;
            SCOPED_TRACE(cell->content_id.CStr());
            std::string action = cell->action.CStr();
            actions.push_back(action + " " + cell->content_id.CStr());
            EXPECT_FALSE(cell->has_level);
            EXPECT_FALSE(KVFS_FileExists(g_WorldMap.GetCellLevelFile(x, y).CStr()));
            for (const OwnedString *image : {&cell->before_found_image, &cell->after_found_image})
                if (!image->IsEmpty()) {
                    const KvBitmap *bitmap =
                        g_WorldMap.GetCellImage(*cell, image == &cell->after_found_image);
                    ASSERT_NE(nullptr, bitmap) << image->CStr();
                    EXPECT_GT(bitmap->width, 0) << bitmap->name;
                }
            if (action == "ENABLE_REPLAY" || action == "TRIGGER_UNLOCK")
                keys_set.push_back(cell->content_id.CStr());
            if (!cell->required_unlock.IsEmpty())
                keys_needed.push_back(cell->required_unlock.CStr());
            if (action == "UNLOCK_ITEM") {
                items.push_back(cell->content_id.CStr());
                EXPECT_GT(g_Wardrobe.GetItemIndex(cell->content_id.CStr()), 0);
            }
        }
    for (const char *expected :
         {"UNLOCK_ACHIEVEMENTS Achievements", "PUSH_SCREEN LevelSetBomb",
          "ENABLE_REPLAY ReplayEnabler", "REPLAY HallOfDiamonds", "PHONE PhoneTheBaron"})
        EXPECT_NE(actions.end(), std::find(actions.begin(), actions.end(), expected)) << expected;
    EXPECT_EQ(2u, items.size());
    for (const std::string &key : keys_needed)
        EXPECT_NE(keys_set.end(), std::find(keys_set.begin(), keys_set.end(), key)) << key;
    if (read_here)
        g_Wardrobe.Clear();
}

// --- The demo's levels and actors through the developer's editors, in developer mode: every
// level and actor opened in its editor and saved unchanged comes back the same (and the levels
// play as before), a tank placed in a level leaves the rest of it in play, and what the editors
// save is listed with the game's files.

const char kDeveloperXml[] = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
	<array id="PARAMETERS">
		<node id="DEVELOPER" developer_mode="1" logging="1" logging_verbose_level="INFO"
		 console="1" />
	</array>
</root>
)";

std::string Text(const OwnedString &text) { return text.IsEmpty() ? "" : text.CStr(); }

// What a level file gives the game, a line per setting and per placed actor, sorted (a save
// groups the actors by shape): what must come back after the level editor saved it unchanged.
std::vector<std::string> DescribeLevel(const std::string &file) {
    PhysicsManager world;
    world.LoadWorld(file.c_str());
    const WorldRect &b = world.GetWorldBounds();
    char line[512];
    snprintf(line, sizeof(line), "bounds %g %g %g %g", (double)b.x1, (double)b.y1, (double)b.x2,
             (double)b.y2);
    std::vector<std::string> lines = {
        "name " + Text(world.GetWorldName()), "tags " + Text(world.GetWorldTags()),
        "background " + Text(world.GetBackgroundName()),
        std::string("ammos ") + (world.GetAmmos() != nullptr ? world.GetAmmos() : "(none)"), line};
    for (const DynArray<Actor *> *list : {&world.GetActors(), &world.GetDecorations()}) {
        for (int i = 0; i < list->Count(); i++) {
            const Actor *a = (*list)[i];
            Vector2 p = a->GetPosition();
            snprintf(
                line, sizeof(line), "%s %s at %.4f %.4f turned %.4f scale %.4f value %.4f %s%s",
                list == &world.GetActors() ? "actor" : "decoration", a->GetShape()->GetName(),
                (double)p.x, (double)p.y, (double)a->GetAngle(), (double)a->GetScale(),
                (double)a->GetBehaviorConstFloat(), Actor::GetStringFromFlags(a->GetFlags()).CStr(),
                a->HasFlag(ActorFlags::HARDCORE_DECORATION) ? " HARDCORE" : "");
            lines.push_back(line);
        }
    }
    std::sort(lines.begin() + 5, lines.end());
    return lines;
}

// Everything an actor file gives its shape, as lines.
std::vector<std::string> DescribeActor(const std::string &file) {
    ActorShape shape;
    shape.Load(file.c_str());
    auto name = [](const KvBitmap *bitmap) { return bitmap != nullptr ? bitmap->name : "-"; };
    char line[1024];
    snprintf(line, sizeof(line),
             "%s kind %d category %s tags %s flags %x layer %d type %d material %s behaviour %s "
             "bitmaps %s %s %s",
             file.c_str(), shape.GetSettings().kind, Text(shape.GetSettings().category).c_str(),
             Text(shape.GetSettings().tags).c_str(), shape.GetSettings().flags,
             shape.GetSettings().layer, shape.GetSettings().body_type,
             shape.GetMaterial() != nullptr ? Text(shape.GetMaterial()->GetName()).c_str() : "-",
             shape.GetBehavior() != nullptr ? Text(shape.GetBehavior()->GetName()).c_str() : "-",
             name(shape.GetBitmap()), name(shape.GetBitmap2()), name(shape.GetForeBitmap()));
    std::vector<std::string> lines = {line};
    snprintf(line, sizeof(line),
             "density %g friction %g restitution %g hit points %g damage %g threshold %g "
             "damping %g %g value %g effects %s %s radius %g offset %g %g bound %g",
             (double)shape.GetSettings().density, (double)shape.GetSettings().friction,
             (double)shape.GetSettings().restitution, (double)shape.GetSettings().hit_points,
             (double)shape.GetSettings().damage, (double)shape.GetSettings().damage_threshold,
             (double)shape.GetSettings().linear_damping,
             (double)shape.GetSettings().angular_damping,
             (double)shape.GetSettings().behavior_const_float,
             Text(shape.GetSettings().fx_hit_name).c_str(),
             Text(shape.GetSettings().fx_destroyed_name).c_str(),
             (double)shape.GetSettings().radius, (double)shape.GetSettings().circle_offset.x,
             (double)shape.GetSettings().circle_offset.y, (double)shape.GetSettings().bound_radius);
    lines.push_back(line);
    for (int i = 0; i < shape.GetVertexCount(); i++) {
        snprintf(line, sizeof(line), "point %g %g", (double)shape.GetVertex(i).x,
                 (double)shape.GetVertex(i).y);
        lines.push_back(line);
    }
    return lines;
}

// Baron in developer mode on the assembled tree, where the editors save beside data.pak: links
// to the tree's entries, but a data/ folder of its own (a copy of the tree's) and a
// developer.xml that turns developer mode on.
class BaronEditorsTest : public BaronLevelsTest {
  protected:
    void SetUp() override {
        BaronLevelsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ProgramRecord()->parms.developer_mode);
        for (const char *name : {"WorldLab", "ObjectLab"}) {
            Screen *screen = Screen::FindScreen(name);
            ASSERT_NE(nullptr, screen) << name;
            ASSERT_TRUE(g_ScreenManager.PreloadScreen(screen)) << name;
        }
    }
    // The editors leave, and their worlds go (and the previews' thumbnails), before the shapes
    // do.
    void TearDown() override {
        EmptyScreenStack(core);
        GetEditorScreens().world_lab.GetWorld().DestroyWorld();
        g_ScreenWorldPreviews.Unload();
        BaronLevelsTest::TearDown();
    }

    std::string ResDir() override {
        namespace fs = std::filesystem;
        std::string dir = core.tree.Root() + "/res-developer";
        std::error_code error;
        fs::create_directories(dir, error);
        for (const fs::directory_entry &entry : fs::directory_iterator(KV_BARON_RES_DIR)) {
            std::string leaf = entry.path().filename().string();
            if (leaf == "developer.xml")
                continue;
            if (leaf == "data")
                fs::copy(entry.path(), dir + "/data", fs::copy_options::recursive, error);
            else
                fs::create_symlink(entry.path(), dir + "/" + leaf, error);
            EXPECT_FALSE(error) << leaf << ": " << error.message();
        }
        EXPECT_TRUE(TempTree::Write(dir + "/developer.xml", kDeveloperXml));
        res_dir = dir;
        return dir;
    }

    // The level being played, as the player finds it: its game screen alone on the stack.
    bool PlayingLevel(const Level &level) {
        if (!EmptyScreenStack(core))
            return false;
        g_ScreenManager.PushScreen(game_screen, 0);
        g_GameBaronTumble.SetCurrentLevel(level.file.c_str(), "Main", "", level.effects.c_str());
        return g_GameManager.InitGameLevel(level.file.c_str());
    }

    // T on the game screen: the level editor opens on the level being played.
    ScreenWorldLab *OpenLevelEditor() {
        KvEvent key = {};
        key.type = KV_EVENT_KEY_DOWN;
        key.key_code = 'T';
        game_screen->OnInputEvent(&key);
        Screen *top = g_ScreenManager.PeekScreen(0);
        return top != nullptr && KV_StrEqual(top->GetName(), "WorldLab")
                   ? static_cast<ScreenWorldLab *>(top)
                   : nullptr;
    }

    // The editor's own answer to a click of its component (code 0, as the screen manager gives).
    static bool Click(Screen *screen, const char *name) { return ClickOnScreen(*screen, name, 0); }

    // Frames of the core, a sixtieth of a second each, until done holds (none when it holds
    // already), at most a second of them.
    bool RunUntil(const std::function<bool()> &done) {
        return done() || StepUntil([this] { core.Frame(1000.0 / 60.0); }, done, 60);
    }

    // The shape of that actor file chosen for placing; false when the file is not listed.
    static bool ChooseShape(ScreenWorldLab *editor, const char *file_name) {
        for (int i = 0; i < g_ShapeCache.GetActorFileCount(); i++) {
            if (g_ShapeCache.GetActorFileName(i).Equals(file_name)) {
                editor->SelectShape(i);
                return true;
            }
        }
        return false;
    }

    // The screen of that name preloaded and pushed on top; null when it cannot be.
    static Screen *PushScreen(const char *name) {
        Screen *screen = Screen::FindScreen(name);
        if (screen == nullptr || !g_ScreenManager.PreloadScreen(screen))
            return nullptr;
        g_ScreenManager.PushScreen(screen, 0);
        return screen;
    }

    // A left click into the world at that screen point.
    static void ClickWorld(ScreenWorldLab *editor, int x, int y) {
        KvEvent press = {};
        press.type = KV_EVENT_BUTTON_DOWN;
        press.pointer.x = x;
        press.pointer.y = y;
        press.pointer.button = KV_KEY_MOUSE_BUTTON_LEFT;
        editor->OnInputEvent(&press);
    }

    std::string res_dir;
};

// The whole file of that name as the game reads it; "" when there is none.
std::string ReadGameFile(const std::string &name) {
    KvFileHandle *file = kv->OpenFile(name.c_str(), "r");
    if (file == nullptr)
        return "";
    std::string bytes(file->size, '\0');
    const bool whole = kv->ReadFile(&bytes[0], (int)bytes.size(), file) == (int)bytes.size();
    kv->CloseFile(file);
    return whole ? bytes : "";
}

// Each level opened in the level editor from its game and saved with Save & Play, unchanged:
// the saved file beside data.pak is the one played from then on, it gives the level's name,
// tags, bounds and actors as before, and it holds the very bytes the game shipped: a save writes
// the static actors first and then groups the actors by shape, and the physics steps bodies in
// the order they were made, so a level stored in another order could play differently once a
// designer saved it. A level whose save differs is played, by the same player, to show what its
// save does to it: won in most seeds (the level without a win lost in every seed). A level saved
// as shipped plays as the shipped file, which the levels' own test plays.
TEST_F(BaronEditorsTest, EveryLevelSavedUnchangedByTheLevelEditorLoadsAndPlaysAsBefore) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    std::vector<Level> levels = Levels();
    ASSERT_GE(levels.size(), 30u);
    for (const Level &level : levels) {
        SCOPED_TRACE(level.file);
        std::vector<std::string> before = DescribeLevel(level.file);
        const std::string shipped = ReadGameFile(level.file);
        ASSERT_FALSE(shipped.empty());
        ASSERT_TRUE(PlayingLevel(level));
        ScreenWorldLab *editor = OpenLevelEditor();
        ASSERT_NE(nullptr, editor);
        ASSERT_TRUE(Click(editor, "Play"));
        const std::string saved_file = res_dir + "/data/" + level.file;
        ASSERT_TRUE(TempTree::Exists(saved_file)) << "saved beside data.pak";
        EXPECT_EQ(before, DescribeLevel(level.file));
        const bool as_shipped = TempTree::Read(saved_file) == shipped;
        EXPECT_TRUE(as_shipped) << "shipped in another order than the editor saves it";
        if (level.playable && !as_shipped)
            PlaySeeds(level);
    }
}

// A tank placed in a level opened from its game, then Save & Play: the click takes the bounds
// from the level's terrain, whatever its shape, and the level plays with everything it had.
// Nothing of it falls outside the world, and it is not over before a throw.
TEST_F(BaronEditorsTest, ATankPlacedInAShippedLevelLeavesEverythingElseInPlay) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    GameBaronTumble &game = g_GameBaronTumble;
    GameBaronTumbleTestAccess access{game};
    ActorShape *tank = g_ShapeCache.GetShape("actors/enemy-tank.xml");
    for (const Level &level : Levels()) {
        if (!level.playable)
            continue;
        SCOPED_TRACE(level.file);
        PhysicsManager shipped;
        shipped.LoadWorld(level.file.c_str());
        ASSERT_TRUE(PlayingLevel(level));
        ScreenWorldLab *editor = OpenLevelEditor();
        ASSERT_NE(nullptr, editor);
        ASSERT_TRUE(ChooseShape(editor, tank->GetName()));
        ASSERT_EQ(tank, editor->GetPlacingShape());
        ClickWorld(editor, 100, 150);
        ASSERT_EQ(shipped.CountActorsByShape(tank) + 1,
                  editor->GetWorld().CountActorsByShape(tank));
        const WorldRect &b = editor->GetWorld().GetWorldBounds();
        EXPECT_GT(b.x2 - b.x1, 1.0f) << "bounds of some size";
        ASSERT_TRUE(Click(editor, "Play"));

        // Set up from the saved file, and five seconds without a throw later: the terrain, the
        // swing and every target of the level are still there, and the level goes on.
        EXPECT_EQ(shipped.GetActors().Count() + 1, game.GetWorld()->GetActors().Count());
        // The editor fades out first; the game plays on the top screen only.
        RunUntil([] { return !g_ScreenManager.IsScreenInStack("WorldLab"); });
        ASSERT_EQ(game_screen, g_ScreenManager.PeekScreen(0));
        for (int frame = 0; frame < 5 * 60; frame++)
            PlayFrame(1.0f / 60.0f);
        EXPECT_TRUE(game.IsLevelRunning());
        auto live = [](const PhysicsManager &world, const ActorShape *shape) {
            int count = 0;
            for (int i = 0; i < world.GetActors().Count(); i++)
                count +=
                    world.GetActors()[i]->GetShape() == shape && !world.GetActors()[i]->IsDying();
            return count;
        };
        const DynArray<Actor *> &placed = shipped.GetActors();
        for (int i = 0; i < placed.Count(); i++) {
            const ActorShape *shape = placed[i]->GetShape();
            if (shape->GetSettings().body_type == BODY_STATIC ||
                (shape->GetSettings().flags & ActorFlags::REQUIRED_TARGET)) {
                EXPECT_LE(live(shipped, shape), live(*game.GetWorld(), shape)) << shape->GetName();
            }
        }
    }
}

// Each actor file selected in the object editor and saved unchanged: the file beside data.pak
// is the one read from then on, and it gives the shape everything it had.
TEST_F(BaronEditorsTest, EveryActorSavedUnchangedByTheObjectEditorLoadsBackTheSame) {
    ScreenObjectLab &editor = GetEditorScreens().object_lab;
    ASSERT_TRUE(EmptyScreenStack(core));
    g_ScreenManager.PushScreen(&editor, 0);
    UICompListbox *objects = editor.GetComp<UICompListbox>("Objects");
    ASSERT_NE(nullptr, objects);
    ASSERT_GE(objects->GetNumLines(), 10);
    for (int line = 0; line < objects->GetNumLines(); line++) {
        std::string file = objects->GetLine(line)->id;
        SCOPED_TRACE(file);
        std::vector<std::string> before = DescribeActor(file);
        objects->Select(line);
        ASSERT_TRUE(Click(&editor, "Objects"));
        ASSERT_STREQ(file.c_str(), ScreenObjectLabTestAccess(editor).shape->GetName());
        ASSERT_TRUE(Click(&editor, "Save"));
        EXPECT_STREQ("Save OK", editor.GetComp<UICompTextbox>("Status")->GetText());
        ASSERT_TRUE(TempTree::Exists(res_dir + "/data/" + file)) << "saved beside data.pak";
        EXPECT_EQ(before, DescribeActor(file));
    }
}

// A new level saved by the level editor (its Save asks the platform for a name) and a new actor
// file beside data.pak are listed with the game's own: the world previews show the level after
// the shipped worlds, and after a restart the object editor lists the actor. A saved shipped
// file is listed once.
TEST_F(BaronEditorsTest, WhatTheEditorsSaveIsListedWithTheShippedFiles) {
    Screen *previews_screen = Screen::FindScreen("WorldPreviews");
    ASSERT_NE(nullptr, previews_screen);
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(previews_screen));
    auto previews = [&]() {
        EmptyScreenStack(core);
        g_ScreenManager.PushScreen(previews_screen, 0);
        std::vector<std::string> files;
        for (int i = 0; i < ScreenWorldPreviewsTestAccess(g_ScreenWorldPreviews).previews.Count();
             i++)
            files.push_back(ScreenWorldPreviewsTestAccess(g_ScreenWorldPreviews)
                                .previews[i]
                                ->GetWorldFile()
                                .CStr());
        return files;
    };
    std::vector<std::string> shipped = previews();
    ASSERT_FALSE(shipped.empty());

    Level first = Levels()[0];
    ASSERT_TRUE(PlayingLevel(first));
    ScreenWorldLab *editor = OpenLevelEditor();
    ASSERT_NE(nullptr, editor);
    core.platform.extension_answers.push_back({"SaveFileDialog", "worlds/my-level"});
    ASSERT_TRUE(Click(editor, "Save"));
    ASSERT_TRUE(TempTree::Exists(res_dir + "/data/worlds/my-level.xml"));
    // A shipped world saved over: still one entry.
    ASSERT_TRUE(editor->GetWorld().SaveWorld(shipped[0].c_str()));

    std::vector<std::string> expected = shipped;
    expected.push_back("worlds/my-level.xml");
    EXPECT_EQ(expected, previews());
    EXPECT_EQ(DescribeLevel(first.file), DescribeLevel("worlds/my-level.xml"));

    // A plank, as a new actor and over the shipped one.
    const std::string actor = ReadGameFile("actors/wood-plank.xml");
    ASSERT_FALSE(actor.empty());
    for (const char *name : {"wood-new.xml", "wood-plank.xml"})
        ASSERT_TRUE(TempTree::Write(res_dir + "/data/actors/" + name, actor));
    g_ShapeCache.ListActorFiles();
    EmptyScreenStack(core);
    g_ScreenManager.PushScreen(&GetEditorScreens().object_lab, 0);
    UICompListbox *objects = GetEditorScreens().object_lab.GetComp<UICompListbox>("Objects");
    ASSERT_NE(nullptr, objects);
    std::vector<std::string> listed;
    for (int i = 0; i < objects->GetNumLines(); i++)
        listed.push_back(objects->GetLine(i)->id);
    EXPECT_EQ(1, std::count(listed.begin(), listed.end(), "actors/wood-new.xml"));
    EXPECT_EQ(1, std::count(listed.begin(), listed.end(), "actors/wood-plank.xml"));
}

// An actor saved by the object editor, new or changed, is what the level editor lists and places
// next, without a restart: the palette gets a cell for the new file, and the actor placed is the
// shape as the object editor left it.
TEST_F(BaronEditorsTest, AnActorSavedByTheObjectEditorIsPlacedByTheLevelEditorWithoutARestart) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    const Level first = Levels()[0];
    ScreenWorldLabObjectSelector &palette = GetEditorScreens().object_selector;
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&palette));
    // The level editor opened from the game, and the width of its palette's row.
    auto open_palette = [&]() -> ScreenWorldLab * {
        if (!PlayingLevel(first))
            return nullptr;
        ScreenWorldLab *editor = OpenLevelEditor();
        if (editor != nullptr)
            g_ScreenManager.PushScreen(&palette, 0);
        return editor;
    };
    ASSERT_NE(nullptr, open_palette());
    const float width_before = palette.GetContentWidth();
    const int files_before = g_ShapeCache.GetActorFileCount();

    const char kNew[] = "actors/wood-new.xml";
    const char kChanged[] = "actors/wood-plank.xml";
    ScreenObjectLab &object_lab = GetEditorScreens().object_lab;
    ASSERT_TRUE(EmptyScreenStack(core));
    g_ScreenManager.PushScreen(&object_lab, 0);
    for (const char *name : {kNew, kChanged}) {
        SCOPED_TRACE(name);
        object_lab.SelectObject(name);
        ASSERT_NE(nullptr, ScreenObjectLabTestAccess(object_lab).shape);
        ActorShapeTestAccess(ScreenObjectLabTestAccess(object_lab).shape).settings.density = 2.5f;
        ASSERT_TRUE(Click(&object_lab, "Save"));
        EXPECT_STREQ("Save OK", object_lab.GetComp<UICompTextbox>("Status")->GetText());
        ASSERT_TRUE(TempTree::Exists(res_dir + "/data/" + name));
    }

    ScreenWorldLab *editor = open_palette();
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(files_before + 1, g_ShapeCache.GetActorFileCount());
    EXPECT_FLOAT_EQ(width_before + ScreenWorldLabObjectSelectorTestAccess(palette).cell_size,
                    palette.GetContentWidth());
    g_ScreenManager.PopScreen(&palette, true);
    RunUntil([editor] { return g_ScreenManager.PeekScreen(0) == editor; });
    ASSERT_EQ(editor, g_ScreenManager.PeekScreen(0));
    for (const char *name : {kNew, kChanged}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ChooseShape(editor, name)) << "listed";
        ASSERT_NE(nullptr, editor->GetPlacingShape());
        ASSERT_STREQ(name, editor->GetPlacingShape()->GetName());
        int placed = editor->GetWorld().CountActorsByShape(editor->GetPlacingShape());
        ClickWorld(editor, 300, 200);
        EXPECT_EQ(placed + 1, editor->GetWorld().CountActorsByShape(editor->GetPlacingShape()));
        EXPECT_FLOAT_EQ(2.5f, editor->GetPlacingShape()->GetSettings().density);
    }
}

// The previews of the palette and of the actor panel show the widest terrain the game ships (a
// picture wider than the screen) inside the box each marks out for it, centred, as large as fits
// and never above its own size (the panel's at the panel's scale).
TEST_F(BaronEditorsTest, ThePreviewsShowAShippedTerrainInsideTheirBox) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_TRUE(PlayingLevel(Levels()[0]));
    ScreenWorldLab *editor = OpenLevelEditor();
    ASSERT_NE(nullptr, editor);
    int widest = -1;
    KvBitmap *terrain = nullptr;
    for (int i = 0; i < g_ShapeCache.GetActorFileCount(); i++) {
        ActorShape *shape = g_ShapeCache.GetShape(g_ShapeCache.GetActorFileName(i).CStr());
        if (shape->GetSettings().category.Equals("TERRAIN") && shape->GetBitmap() != nullptr &&
            (terrain == nullptr || shape->GetBitmap()->width > terrain->width)) {
            widest = i;
            terrain = shape->GetBitmap();
        }
    }
    ASSERT_NE(nullptr, terrain);
    ASSERT_GT(terrain->width, 1500);

    // The draw of the terrain's picture centred on the box: inside it, touching two of its sides.
    auto expect_fitted = [terrain](const KvRecorder &recorder, UIComp *box, float max_scale) {
        ASSERT_NE(nullptr, box);
        Vector2 centre = box->GetCenter();
        int found = 0;
        for (const KvRecorder::Call &call : recorder.Calls("DrawBitmapRS")) {
            if (call.pointer != terrain || std::fabs(call.numbers[0] - centre.x) > 0.01 ||
                std::fabs(call.numbers[1] - centre.y) > 0.01)
                continue;
            found++;
            double scale = call.numbers[3];
            EXPECT_LE(scale, max_scale + 1e-6);
            EXPECT_LE(terrain->width * scale, box->GetWidth() + 0.01);
            EXPECT_LE(terrain->height * scale, box->GetHeight() + 0.01);
            EXPECT_TRUE(std::fabs(terrain->width * scale - box->GetWidth()) < 0.01 ||
                        std::fabs(terrain->height * scale - box->GetHeight()) < 0.01)
                << "as large as fits: " << scale;
        }
        EXPECT_EQ(1, found) << box->GetName();
        EXPECT_LT(box->GetWidth(), 1000.0f) << "a box of the panel, not the screen";
    };

    editor->SelectShape(widest);
    ScreenWorldLabObjectSelector &palette = GetEditorScreens().object_selector;
    ASSERT_EQ(&palette, PushScreen("WorldLabObjectSelector"));
    {
        KvRecorder recorder;
        palette.DrawPalette();
        expect_fitted(recorder, palette.GetComp("Preview"), 1.0f);
    }

    ScreenWorldLabTestAccess inside(*editor);
    inside.selected_actor =
        editor->GetWorld().CreateActor(inside.placing_shape, Vector2(0.0f, 0.0f), 0.0f, 1.0f, 2);
    ASSERT_NE(nullptr, editor->GetSelectedActor());
    ScreenWorldLabActorParms &panel = GetEditorScreens().actor_parms;
    ASSERT_EQ(&panel, PushScreen("WorldLabActorParms"));
    ASSERT_EQ(editor->GetSelectedActor(), ScreenWorldLabActorParmsTestAccess(panel).actor);
    {
        KvRecorder recorder;
        panel.Draw(0.016f);
        UIComp *box = panel.GetComp("Preview");
        expect_fitted(recorder, box, box->GetDynamicScale());
    }
}

// Every level loaded into the level editor and saved twice, and its save loaded and saved again:
// each save writes the same bytes as the one before, so saving an unchanged level changes no line
// of it.
TEST_F(BaronEditorsTest, SavingAnUnchangedLevelWritesTheSameBytesAsItsLastSave) {
    ScreenWorldLab &editor = GetEditorScreens().world_lab;
    ASSERT_TRUE(EmptyScreenStack(core));
    g_ScreenManager.PushScreen(&editor, 0);
    const std::string saved = "stable-save.xml";
    const std::string saved_file = res_dir + "/data/" + saved;
    std::vector<Level> levels = Levels();
    ASSERT_GE(levels.size(), 30u);
    for (const Level &level : levels) {
        SCOPED_TRACE(level.file);
        ASSERT_TRUE(editor.OnScreenMessage(nullptr, "LoadWorld", level.file.c_str()));
        ASSERT_TRUE(editor.GetWorld().SaveWorld(saved.c_str()));
        const std::string first = TempTree::Read(saved_file);
        ASSERT_FALSE(first.empty());
        ASSERT_TRUE(editor.GetWorld().SaveWorld(saved.c_str()));
        EXPECT_EQ(first, TempTree::Read(saved_file)) << "saved twice";
        ASSERT_TRUE(editor.OnScreenMessage(nullptr, "LoadWorld", saved.c_str()));
        ASSERT_TRUE(editor.GetWorld().SaveWorld(saved.c_str()));
        EXPECT_EQ(first, TempTree::Read(saved_file)) << "its save loaded and saved";
    }
}

// What the level editor's panels show of a level and an actor (its tags, the ammunition list,
// the flag words) is data, not a phrase of the game: setting it, taking it on OK, and the
// re-localising of every screen when the developer changes the language (the console's
// ChangeLanguage) look none of it up in the translation table.
TEST_F(BaronEditorsTest, ThePanelsTagAndAmmunitionBoxesLookNothingUpInTheTranslationTable) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_TRUE(g_LocalizationManager.IsActive());
    ASSERT_TRUE(PlayingLevel(Levels()[0]));
    ScreenWorldLab *editor = OpenLevelEditor();
    ASSERT_NE(nullptr, editor);
    ASSERT_GT(editor->GetWorld().GetActors().Count(), 0);
    auto frames = [this] {
        for (int frame = 0; frame < 20; frame++)
            core.Frame(1000.0 / 60.0);
    };

    editor->GetWorld().SetWorldTags("MY_TAG,ANOTHER_TAG");
    Screen *world_panel = PushScreen("WorldLabParms");
    ASSERT_NE(nullptr, world_panel);
    ASSERT_TRUE(Click(world_panel, "Ammo1"));
    ASSERT_TRUE(Click(world_panel, "Ammo2"));
    ASSERT_TRUE(g_ScreenManager.SetCompText(world_panel->GetComp("Tags"), "%s", "TYPED_TAG"));
    frames();
    ASSERT_TRUE(Click(world_panel, "OK"));
    frames();
    EXPECT_STREQ("TYPED_TAG", editor->GetWorld().GetWorldTags().CStr());

    ScreenWorldLabTestAccess(*editor).selected_actor = editor->GetWorld().GetActors()[0];
    Screen *actor_panel = PushScreen("WorldLabActorParms");
    ASSERT_NE(nullptr, actor_panel);
    ASSERT_TRUE(Click(actor_panel, "FLAG_IMMORTAL"));
    ASSERT_TRUE(Click(actor_panel, "FLAG_BONUS_TARGET"));
    frames();

    // The texts the boxes hold now, as shown.
    std::vector<std::string> shown;
    auto show = [&shown](UIComp *comp) {
        ASSERT_NE(nullptr, comp);
        const char *text =
            comp->GetType() == UICOMP_TEXTBOX    ? static_cast<UICompTextbox *>(comp)->GetText()
            : comp->GetType() == UICOMP_EDITBOX  ? static_cast<UICompEditbox *>(comp)->GetText()
            : comp->GetType() == UICOMP_CHECKBOX ? static_cast<UICompCheckbox *>(comp)->GetText()
                                                 : nullptr;
        ASSERT_NE(nullptr, text) << comp->GetName();
        shown.push_back(text);
    };
    show(world_panel->GetComp("Ammos"));
    show(world_panel->GetComp("Tags"));
    show(actor_panel->GetComp("Tags"));
    for (const char *flag : {"FLAG_IMMORTAL", "FLAG_BONUS_TARGET", "FLAG_SENSOR"})
        show(actor_panel->GetComp(flag));
    ASSERT_NE(std::string::npos, shown[0].find("ROCK")) << shown[0];
    ASSERT_NE(std::string::npos, shown[2].find("BONUS_TARGET")) << shown[2];

    auto missed_shown = [&shown] {
        std::vector<std::string> missed;
        for (const std::string &text : TranslationTexts(true))
            if (std::find(shown.begin(), shown.end(), text) != shown.end())
                missed.push_back(text);
        return missed;
    };
    EXPECT_EQ(std::vector<std::string>{}, missed_shown());
    // As after the loading screen: a change of language re-localises every screen.
    g_ScreenManager.SetAllScreensPreloaded(true);
    ASSERT_TRUE(g_LocalizationManager.SetLanguage(g_LocalizationManager.GetLanguage().CStr()));
    frames();
    EXPECT_EQ(std::vector<std::string>{}, missed_shown());
    ASSERT_TRUE(Click(actor_panel, "OK"));
    frames();
    g_ScreenManager.SetAllScreensPreloaded(false);
}

} // namespace
