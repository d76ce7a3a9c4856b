// The demo content as baron finds it in the assembled tree: data.pak lists every actor and world
// file written under res/data, the console font draws every printable character, each terrain
// has its two backgrounds, every achievement the code awards is in the game's list with a
// medal, and the shipped levels between them use every behaviour, every flag that changes play
// and every building material, none repeats another's structure, and each keeps its actors
// inside its bounds; half the map's levels stand a structure a player sees.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "baron-core.h"
#include "bitmap.h"
#include "data-man.h"
#include "font.h"
#include "physics/achievement-ids.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"
#include "screens/game-manager.h"

namespace {

class BaronContentTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(BootBaron(core)); }
    void TearDown() override { ShutdownBaron(core); }
    CoreBoot core;
};

// The *.xml files of a folder of the source tree, named as the package names them.
std::vector<std::string> SourceFiles(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir((std::string(KV_SOURCE_DIR) + "/res/data/" + folder).c_str());
    if (dir == nullptr)
        return names;
    for (dirent *entry; (entry = readdir(dir)) != nullptr;) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            names.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Packaged(const char *folder) {
    std::vector<std::string> names;
    KvFileList list = {};
    if (kv->FindFiles(&list, folder, "*.xml", false)) {
        for (int i = 0; i < list.count; i++) {
            std::string name = list.names[i];
            // "worlds/" lists as "worlds//x.xml" or "worlds/x.xml" alike.
            for (size_t at; (at = name.find("//")) != std::string::npos;)
                name.erase(at, 1);
            names.push_back(name);
        }
        kv->FreeFileList(&list);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(BaronContentTest, TheDataPackageListsEveryActorAndWorldFile) {
    const struct {
        const char *folder;
        const char *source;
    } cases[] = {{"actors", "actors"}, {"worlds/", "worlds"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<std::string> written = SourceFiles(c.source);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written, Packaged(c.folder));
    }
    core.Shutdown();
    ExpectNoFaultLogged(core.LogFileText());
}

TEST_F(BaronContentTest, TheConsoleFontDrawsEveryPrintableCharacterAndTheAccentedLetters) {
    KvFont *font = kv->LoadFont("core/console.mft");
    ASSERT_NE(nullptr, font);
    ASSERT_GE(font->glyph_count, 127);
    EXPECT_GT(font->glyphs[int(' ')].advance, 0);
    for (int code = 33; code <= 126; code++) {
        const KvGlyph &glyph = font->glyphs[code];
        EXPECT_GT(glyph.advance, 0) << (char)code;
        EXPECT_GT(glyph.image.width, 0) << (char)code;
    }
    // And the letters of Latin-1 a typed value may hold ("t\xC3\xABst"), all but the few
    // without a Latin letter to build them from.
    for (int code = 0xC0; code <= 0xFF; code++) {
        if (code == 0xC6 || code == 0xD0 || code == 0xD7 || code == 0xDE || code == 0xE6 ||
            code == 0xF0 || code == 0xF7 || code == 0xFE)
            continue;
        const KvGlyph &glyph = font->glyphs[code];
        EXPECT_GT(glyph.advance, 0) << std::hex << code;
        EXPECT_GT(glyph.image.width, 0) << std::hex << code;
    }
    // Small beside the game's own text.
    KvFont *text = kv->LoadFont("fonts/text.mft");
    ASSERT_NE(nullptr, text);
    EXPECT_LT(font->height, text->height);
    kv->ReleaseFont(text);
    kv->ReleaseFont(font);
}

TEST_F(BaronContentTest, EveryTerrainHasItsBackgroundAndItsSmallCopy) {
    for (const char *terrain :
         {"green", "autumn", "marsh", "blue", "brass", "snow", "purple", "pink", "white"}) {
        const struct {
            const char *file;
            int width, height;
        } sizes[] = {{"background.jpg", 1024, 768}, {"background-small.jpg", 256, 144}};
        for (const auto &size : sizes) {
            std::string name = std::string("terrains/") + terrain + "/" + size.file;
            KvBitmap *bitmap = kv->LoadBitmap(name.c_str(), KV_CACHE_FULL_DATA);
            ASSERT_NE(nullptr, bitmap) << name;
            EXPECT_EQ(size.width, bitmap->width) << name;
            EXPECT_EQ(size.height, bitmap->height) << name;
            kv->ReleaseBitmap(bitmap);
        }
    }
    core.Shutdown();
    ExpectNoFaultLogged(core.LogFileText());
}

TEST_F(BaronContentTest, EveryAchievementTheCodeAwardsIsListedWithItsMedal) {
    DataManDatabase *database = g_DataMan.GetDatabase("achievements/achievements.xml");
    ASSERT_NE(nullptr, database);
    for (const char *id : AchievementIds::kAwarded) {
        SCOPED_TRACE(id);
        const char *name = database->GetValue("ACHIEVEMENTS", id, "name");
        ASSERT_NE(nullptr, name);
        EXPECT_STRNE("", name);
        EXPECT_NE(nullptr, database->GetValue("ACHIEVEMENTS", id, "desc_pre"));
        const char *icon = database->GetValue("ACHIEVEMENTS", id, "icon");
        ASSERT_NE(nullptr, icon);
        KvBitmap *medal = kv->LoadBitmap(icon, KV_CACHE_FULL_DATA);
        EXPECT_NE(nullptr, medal) << icon;
        if (medal != nullptr)
            kv->ReleaseBitmap(medal);
    }
}

// The world files the player meets: the maps' cells, the level sets and the previews' worlds;
// and the level editor's templates, one per terrain, that new levels start from.
std::vector<std::string> ShippedLevels() {
    std::vector<std::string> levels;
    std::vector<std::string> folders = {"map-1", "map-2"};
    folders.insert(folders.end(), std::begin(kLevelSetFolders), std::end(kLevelSetFolders));
    folders.push_back("worlds");
    for (const std::string &folder : folders)
        for (const std::string &file : SourceFiles(folder))
            if (file.find("/cell-") != std::string::npos || file.find("map-") != 0)
                levels.push_back(file);
    DIR *dir = opendir((std::string(KV_SOURCE_DIR) + "/res/data/terrains").c_str());
    std::vector<std::string> templates;
    for (dirent *entry; dir != nullptr && (entry = readdir(dir)) != nullptr;)
        for (const std::string &file : SourceFiles(std::string("terrains/") + entry->d_name))
            if (file.find("/level-template.xml") != std::string::npos)
                templates.push_back(file);
    if (dir != nullptr)
        closedir(dir);
    std::sort(templates.begin(), templates.end());
    levels.insert(levels.end(), templates.begin(), templates.end());
    return levels;
}

// A building block as a level stands it: its kind, its angle in whole degrees, where it is.
struct Block {
    const ActorShape *shape;
    int degrees;
    Vector2 at;
};

// The blocks of a level: what it builds of wood, steel and brick (bomb crates too), not the
// terrain and not what is there to be hit (the enemies, the coins).
std::vector<Block> Blocks(const PhysicsManager &world) {
    std::vector<Block> blocks;
    const DynArray<Actor *> &actors = world.GetActors();
    for (int i = 0; i < actors.Count(); i++) {
        const Actor *actor = actors[i];
        const ActorShape *shape = actor->GetShape();
        if (shape->GetSettings().kind == 3 || shape->GetSettings().category.Equals("TERRAIN") ||
            shape->GetMaterial() == nullptr ||
            actor->HasFlag(ActorFlags::REQUIRED_TARGET | ActorFlags::BONUS_TARGET))
            continue;
        const OwnedString &material = shape->GetMaterial()->GetName();
        if (!material.Equals("wood") && !material.Equals("steel") && !material.Equals("brick"))
            continue;
        int degrees = (int)std::lround(actor->GetAngle() * 180.0 / M_PI) % 360;
        blocks.push_back({shape, degrees < 0 ? degrees + 360 : degrees, actor->GetPosition()});
    }
    return blocks;
}

// How tall the blocks stand together, from the lowest bottom to the highest top, as a share of
// the height of the view the game shows of the level.
float StructureShare(const PhysicsManager &world) {
    float top = INFINITY, bottom = -INFINITY;
    const DynArray<Actor *> &actors = world.GetActors();
    std::vector<Block> blocks = Blocks(world);
    for (int i = 0; i < actors.Count(); i++) {
        b2Body *body = actors[i]->GetBody();
        bool block = false;
        for (const Block &b : blocks)
            block = block || (b.shape == actors[i]->GetShape() &&
                              (b.at - actors[i]->GetPosition()).Length() < 1e-4f);
        if (!block || body == nullptr)
            continue;
        for (b2Fixture *fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext()) {
            b2AABB box;
            fixture->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
            top = std::min(top, box.lowerBound.y);
            bottom = std::max(bottom, box.upperBound.y);
        }
    }
    const WorldRect &view = world.GetView4x3();
    const float height = std::fabs(view.y2 - view.y1);
    return top < bottom && height > 0.0f ? (bottom - top) / height : 0.0f;
}

// How many blocks of the larger level land on a block of the same kind and angle of the other
// under one shift, at best, when that is 65% of them and at least 4; else 0.
int NearCopy(const std::vector<Block> &a, const std::vector<Block> &b) {
    const std::vector<Block> &larger = a.size() >= b.size() ? a : b;
    const std::vector<Block> &other = a.size() >= b.size() ? b : a;
    const int needed = std::max(4, (int)std::ceil(0.65 * (double)larger.size()));
    if ((int)larger.size() < needed)
        return 0;
    auto lands = [&other](const Block &block, Vector2 shift) {
        for (const Block &there : other)
            if (there.shape == block.shape && there.degrees == block.degrees &&
                (there.at - (block.at + shift)).Length() < 0.25f)
                return true;
        return false;
    };
    int best = 0;
    // A shift that lands enough of them lands one of the first few.
    for (size_t i = 0; i + needed <= larger.size(); i++)
        for (const Block &there : other) {
            if (there.shape != larger[i].shape || there.degrees != larger[i].degrees)
                continue;
            const Vector2 shift = there.at - larger[i].at;
            int landed = 0;
            for (const Block &block : larger)
                landed += lands(block, shift);
            best = std::max(best, landed);
        }
    return best >= needed ? best : 0;
}

// What the levels must hold between them, as the faults found (none when they do): each loads;
// every behaviour, every flag that changes play and every building material is used by one of
// them; no two place the same actors at the same places, nor stand most of their blocks the same
// way (65% of the larger one's blocks, at least 4, on blocks of the same kind and angle under one
// shift); each keeps whatever stands on its
// terrain inside its bounds, places no test figure, and sets ground of one terrain under that
// terrain's sky, the terrain its map cell shows. Needs the game's behaviours registered (the game
// loaded).
std::vector<std::string> LevelFaults(const std::vector<std::string> &levels) {
    std::vector<std::string> faults;
    std::set<std::string> behaviours, materials;
    uint32_t flags = 0;
    std::map<std::string, std::string> layouts; // the actors at their places, and the level
    std::vector<std::pair<std::string, std::vector<Block>>> structures;
    for (const std::string &file : levels) {
        PhysicsManager world;
        if (!world.LoadWorld(file.c_str()) || world.GetActors().Count() == 0) {
            faults.push_back(file + ": places nothing");
            continue;
        }
        const WorldRect &bounds = world.GetWorldBounds();
        std::string layout;
        // The ground belongs to the terrain of the sky above it, and a map's cell shows it too.
        const std::string terrain = world.GetTerrainWord().CStr();
        std::set<std::string> grounds;
        if (file.rfind("map-", 0) == 0) {
            size_t slash = file.find('/'), cell = file.find("/cell-");
            std::string id = file.substr(cell + 6, file.size() - 4 - (cell + 6));
            DataManDatabase *cells =
                g_DataMan.GetDatabase((file.substr(0, slash) + "/terrain.xml").c_str());
            const char *type =
                cells != nullptr ? cells->GetValue("terrain", id.c_str(), "type") : nullptr;
            if (type == nullptr || terrain != type)
                faults.push_back(file + ": its cell's terrain is " + (type ? type : "(none)") +
                                 " under the " + terrain + " sky");
        }
        const DynArray<Actor *> &actors = world.GetActors();
        for (int i = 0; i < actors.Count(); i++) {
            const Actor *actor = actors[i];
            const ActorShape *shape = actor->GetShape();
            if (shape->GetBehavior() != nullptr)
                behaviours.insert(shape->GetBehavior()->GetName().CStr());
            if (shape->GetMaterial() != nullptr)
                materials.insert(shape->GetMaterial()->GetName().CStr());
            flags |= actor->GetFlags();
            if (shape->GetBehavior() != nullptr &&
                shape->GetBehavior()->GetName().Equals("TROOPER"))
                faults.push_back(file + ": places the test figure " + shape->GetName());
            const char *piece = strstr(shape->GetName(), "terrain-");
            if (piece != nullptr && (shape->GetSettings().kind == 3 ||
                                     shape->GetSettings().category.Equals("TERRAIN"))) {
                std::string word = piece + 8;
                word = word.substr(0, word.find('-'));
                if (word != terrain && grounds.insert(word).second)
                    faults.push_back(file + ": " + word + " ground under the " + terrain + " sky");
            }
            Vector2 p = actor->GetPosition();
            char place[256];
            snprintf(place, sizeof place, "%s@%.1f,%.1f;", shape->GetName(), (double)p.x,
                     (double)p.y);
            layout += place;
            // Terrain reaches past the bounds by design; whatever stands on it lies inside.
            if (shape->GetSettings().kind == 3 || strstr(shape->GetName(), "terrain-") != nullptr)
                continue;
            if (!(p.x > bounds.x1 && p.x < bounds.x2 && p.y > bounds.y1 && p.y < bounds.y2)) {
                snprintf(place, sizeof place, "%s: %s at %g,%g lies outside its bounds",
                         file.c_str(), shape->GetName(), (double)p.x, (double)p.y);
                faults.push_back(place);
            }
        }
        // What it gives the Baron to throw counts as well: the bomb's fuse is a behaviour too.
        std::string ammos = world.GetAmmos() != nullptr ? world.GetAmmos() : "";
        for (size_t start = 0, end; start < ammos.size(); start = end + 1) {
            end = std::min(ammos.find(',', start), ammos.size());
            std::string name = ammos.substr(start, end - start);
            const ActorShape *ammo = g_ShapeCache.GetAmmoShape(name.c_str());
            if (ammo == nullptr)
                faults.push_back(file + ": throws unknown ammunition " + name);
            else if (ammo->GetBehavior() != nullptr)
                behaviours.insert(ammo->GetBehavior()->GetName().CStr());
        }
        auto [at, fresh] = layouts.emplace(layout, file);
        if (!fresh)
            faults.push_back(file + ": the same actors at the same places as " + at->second);
        std::vector<Block> blocks = Blocks(world);
        for (const auto &[before, theirs] : structures)
            if (int landed = NearCopy(blocks, theirs))
                faults.push_back(file + ": " + std::to_string(landed) + " of its " +
                                 std::to_string(std::max(blocks.size(), theirs.size())) +
                                 " blocks stand as " + before + "'s do");
        structures.emplace_back(file, std::move(blocks));
    }
    // TROOPER is the test figure steered from the keyboard: the editors and tests place it.
    for (const char *behaviour :
         {"SWING", "BOMB_CRATE", "GRENADE", "COLLECTIBLE", "COPTER", "TANK", "BUMPER", "HUMAN"})
        if (!behaviours.count(behaviour))
            faults.push_back(std::string("no level uses the behaviour ") + behaviour);
    for (const char *material : {"wood", "steel", "brick"})
        if (!materials.count(material))
            faults.push_back(std::string("no level uses the material ") + material);
    const struct {
        const char *name;
        uint32_t bit;
    } played[] = {{"REQUIRED_TARGET", ActorFlags::REQUIRED_TARGET},
                  {"BONUS_TARGET", ActorFlags::BONUS_TARGET},
                  {"IMMORTAL", ActorFlags::IMMORTAL},
                  {"FORCEFIELD", ActorFlags::FORCEFIELD},
                  {"DOUBLE_FORCEFIELD", ActorFlags::DOUBLE_FORCEFIELD},
                  {"MOVE_LEFT_RIGHT", ActorFlags::MOVE_LEFT_RIGHT},
                  {"MOVE_UP_DOWN", ActorFlags::MOVE_UP_DOWN},
                  {"ROTATE", ActorFlags::ROTATE},
                  {"NO_GRAVITY", ActorFlags::NO_GRAVITY}};
    for (const auto &flag : played)
        if (!(flags & flag.bit))
            faults.push_back(std::string("no level uses the flag ") + flag.name);
    return faults;
}

// Levels made before the test figure and the terrains were checked, each to be mended and taken
// off.
const std::set<std::string> kKnownToFail = {};

TEST_F(BaronContentTest, TheLevelsUseEveryBehaviourFlagAndMaterialEachInItsOwnPlaceAndBounds) {
    // The game's behaviours are registered as the game loads.
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    std::vector<std::string> levels = ShippedLevels();
    ASSERT_GE(levels.size(), 50u);
    std::vector<std::string> failing;
    std::string report;
    for (const std::string &fault : LevelFaults(levels)) {
        // A fault of one level names it first; one of the levels together names none.
        std::string level = fault.substr(0, fault.find(':'));
        failing.push_back(level);
        if (!kKnownToFail.count(level))
            report += "\n  " + fault;
    }
    ExpectOnlyKnownToFail(failing, kKnownToFail, report);
}

// At least half the map's levels stand a structure a player sees: 15 blocks or more reaching a
// quarter of the view's height. Each map level's blocks and height are printed.
TEST_F(BaronContentTest, HalfTheMapLevelsStandAStructureOfFifteenBlocksAQuarterOfTheViewHigh) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    int levels = 0, structures = 0;
    std::string figures;
    for (const std::string &file : ShippedLevels()) {
        if (file.rfind("map-", 0) != 0)
            continue;
        PhysicsManager world;
        ASSERT_TRUE(world.LoadWorld(file.c_str())) << file;
        const size_t blocks = Blocks(world).size();
        const float share = StructureShare(world);
        levels++;
        structures += blocks >= 15 && share >= 0.25f;
        char line[160];
        snprintf(line, sizeof line, "%-20s %-20s %3zu blocks, %3.0f%% of the view high\n",
                 file.c_str(), world.GetWorldName().CStr(), blocks, 100.0 * share);
        figures += line;
    }
    printf("%s", figures.c_str());
    ASSERT_GE(levels, 20);
    EXPECT_GE(2 * structures, levels) << figures;
}

// The check itself, over small levels of its own: a wooden tower with a man on it and a test
// figure beside it, the same level again under another name, a steel one on white ground under
// the snow sky whose tank stands past its bounds' right edge, and a two-storey stand built again
// four units further on with a box beside it. Between them they miss most behaviours, brick and
// most flags.
TEST_F(BaronContentTest, TheLevelCheckFindsARepeatedLevelAnActorOutOfBoundsAndWhatNoLevelUses) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    const char tower[] = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
 <array id="info">
  <node id="background" value="Terrain_white" />
  <node id="ammos" value="ROCK,ROCK" />
  <node id="world_bounds" x1="-10" y1="-20" x2="30" y2="12" />
 </array>
 <array id="actors">
  <node actor="actors/terrain-white-ground.xml" x="12" y="11" />
  <node actor="actors/game-swing.xml" x="-4" y="-5" />
  <node actor="actors/wood-plank.xml" x="15" y="6.733" />
  <node actor="actors/enemy-human.xml" x="15" y="5.667" />
  <node actor="actors/enemy-trooper.xml" x="5" y="9.3" />
 </array>
</root>
)";
    const char steel[] = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
 <array id="info">
  <node id="background" value="Terrain_snow" />
  <node id="ammos" value="ROCK" />
  <node id="world_bounds" x1="-10" y1="-20" x2="20" y2="12" />
 </array>
 <array id="actors">
  <node actor="actors/terrain-white-ground.xml" x="12" y="11" />
  <node actor="actors/game-swing.xml" x="-4" y="-5" />
  <node actor="actors/steel-box.xml" x="10" y="9.2" />
  <node actor="actors/enemy-tank.xml" x="24" y="9.467" additional_tags="FORCEFIELD" />
 </array>
</root>
)";
    ASSERT_TRUE(core.tree.WriteUser("levels/tower.xml", tower));
    ASSERT_TRUE(core.tree.WriteUser("levels/tower-again.xml", tower));
    ASSERT_TRUE(core.tree.WriteUser("levels/steel.xml", steel));
    // The stand at x, and a box at box_x (none when it is 0).
    auto stand = [](float x, float box_x) {
        std::string level = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
 <array id="info">
  <node id="background" value="Terrain_white" />
  <node id="ammos" value="ROCK" />
  <node id="world_bounds" x1="-10" y1="-20" x2="30" y2="12" />
 </array>
 <array id="actors">
  <node actor="actors/terrain-white-ground.xml" x="12" y="11" />
  <node actor="actors/game-swing.xml" x="-4" y="-5" />
  <node actor="actors/enemy-human.xml" x="25" y="9.2" />
)";
        const struct {
            const char *actor;
            float dx, y;
        } pieces[] = {{"wood-post", -2.5f, 8.5f},    {"wood-post", 2.5f, 8.5f},
                      {"wood-plank", 0.0f, 6.733f},  {"wood-post", -2.5f, 4.967f},
                      {"wood-post", 2.5f, 4.967f},   {"wood-plank", 0.0f, 3.2f}};
        char line[160];
        for (const auto &piece : pieces) {
            snprintf(line, sizeof line, "  <node actor=\"actors/%s.xml\" x=\"%g\" y=\"%g\" />\n",
                     piece.actor, (double)(x + piece.dx), (double)piece.y);
            level += line;
        }
        if (box_x != 0.0f) {
            snprintf(line, sizeof line, "  <node actor=\"actors/wood-box.xml\" x=\"%g\" y=\"9\" />\n",
                     (double)box_x);
            level += line;
        }
        return level + " </array>\n</root>\n";
    };
    ASSERT_TRUE(core.tree.WriteUser("levels/stand.xml", stand(10.0f, 0.0f)));
    ASSERT_TRUE(core.tree.WriteUser("levels/stand-moved.xml", stand(14.0f, 4.0f)));
    std::vector<std::string> expected = {
        "user://levels/tower.xml: places the test figure actors/enemy-trooper.xml",
        "user://levels/tower-again.xml: places the test figure actors/enemy-trooper.xml",
        "user://levels/tower-again.xml: the same actors at the same places as "
        "user://levels/tower.xml",
        "user://levels/steel.xml: white ground under the snow sky",
        "user://levels/steel.xml: actors/enemy-tank.xml at 24,9.467 lies outside its bounds",
        "user://levels/stand-moved.xml: 6 of its 7 blocks stand as user://levels/stand.xml's do",
    };
    for (const char *behaviour : {"BOMB_CRATE", "GRENADE", "COLLECTIBLE", "COPTER", "BUMPER"})
        expected.push_back(std::string("no level uses the behaviour ") + behaviour);
    expected.push_back("no level uses the material brick");
    for (const char *flag : {"BONUS_TARGET", "DOUBLE_FORCEFIELD", "MOVE_LEFT_RIGHT", "MOVE_UP_DOWN",
                             "ROTATE", "NO_GRAVITY"})
        expected.push_back(std::string("no level uses the flag ") + flag);
    EXPECT_EQ(expected, LevelFaults({"user://levels/tower.xml", "user://levels/tower-again.xml",
                                     "user://levels/steel.xml", "user://levels/stand.xml",
                                     "user://levels/stand-moved.xml"}));
}

} // namespace
