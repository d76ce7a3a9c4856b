// The content lint over the assembled tree: every name the code of src/progs/ and the game's
// data ask for resolves (files through the search paths, sounds by ".wav" then ".ogg", screens,
// timeline events, wardrobe items), apart from the reviewed lists below; and a copy of the tree
// that lacks one file fails naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-lint.h"

namespace {

using lint::Excused;
using lint::Kind;
using lint::Wanted;

// Names the demo leaves out, each with its reason.
const Excused kLeftOut[] = {
    {"map-halloween/", "the seasonal map is not part of the demo"},
    {"TrickOrTreat", "the seasonal map's opening event, with the seasonal map left out"},
    {"Review", "the rate-the-game popup, pushed only with the feature RATE_APP_POPUP, which the "
               "demo does not have"},
    {"user://", "the player's own files, made at run time"},
    {"res://developer.xml", "a developer's local settings, read when present"},
    {"language.xml", "the demo is in English alone: there is no translation to read"},
    {"localized-texts.xml", "the demo is in English alone: there is no translation to read"},
    {"none.xml", "the translation's name while no language is chosen"},
    {"none-new.xml", "the translation's name while no language is chosen"},
    {"leaderboards/leaderboards.xml", "the game posts no score; without categories the "
                                      "leaderboards stay empty"},
    {"index.xml", "the profile index's own name below user://profiles"},
    {"templates.lua", "named in a message; the templates are ui/templates.lua"},
    {"head-base.png", "a part joined with the head's folders; the head's family holds it"},
    {"head-base-pumpkin.png", "a part joined with the head's folders; the head's family holds it"},
    {"$profile.world_map.level_set_screen.value",
     "answered by the screen of the level set last played; the map's locations name those"},
};

// The terrain words: every terrain of the maps, the level sets and the editor's templates.
std::vector<std::string> TerrainWords() {
    std::vector<std::string> words;
    std::string file = std::string(KV_SOURCE_DIR) + "/res/data/terrains/terrain-types.xml";
    for (const auto &element : lint::XmlElements(lint::ReadText(file)))
        if (element.count("id") && element.count("r"))
            words.push_back(element.at("id"));
    return words;
}

// The formatted names of the code, each with every name it makes. A format the table lacks is
// itself reported, so that a new family gets its expansion here.
struct Family {
    const char *format;
    std::function<void(std::vector<Wanted> *)> expand;
    const char *also = nullptr; // the same family written another way
};

std::vector<Family> Families(std::vector<Wanted> *out) {
    auto add = [out](Kind kind, const std::string &name, const char *format) {
        out->push_back({kind, name, std::string("the family \"") + format + "\""});
    };
    return {
        {"game/%dx.png",
         [add](std::vector<Wanted> *) {
             for (int kills = 2; kills <= 6; kills++)
                 add(Kind::FILE, "game/" + std::to_string(kills) + "x.png", "game/%dx.png");
         }},
        // The head's parts in both sizes: the bases, the eyes and a mouth for each emotion.
        {"%s/%s.png",
         [add](std::vector<Wanted> *) {
             for (const char *size : {"head/small", "head/medium"})
                 for (const char *part :
                      {"head-base", "head-base-pumpkin", "eyes-closed", "eyes-big", "eyes-star",
                       "mouth-open", "mouth-happy", "mouth-sad", "mouth-angry", "mouth-rage",
                       "mouth-waiting", "mouth-confused"})
                     add(Kind::FILE, std::string(size) + "/" + part + ".png", "%s/%s.png");
         }},
        {"terrains/%s/background-small.jpg",
         [add](std::vector<Wanted> *) {
             for (const std::string &word : TerrainWords())
                 add(Kind::FILE, "terrains/" + word + "/background-small.jpg",
                     "terrains/%s/background-small.jpg");
         }},
        {"terrains/%s/background.jpg",
         [add](std::vector<Wanted> *) {
             for (const std::string &word : TerrainWords())
                 add(Kind::FILE, "terrains/" + word + "/background.jpg",
                     "terrains/%s/background.jpg");
         }},
        // The sheet a new level of a map cell starts from: one for each terrain of the maps, and
        // the editor's white one (the level sets' colours have none).
        {"terrains/%s/level-template.xml",
         [add](std::vector<Wanted> *) {
             for (const std::string &word : TerrainWords())
                 if (word != "purple" && word != "pink")
                     add(Kind::FILE, "terrains/" + word + "/level-template.xml",
                         "terrains/%s/level-template.xml");
         }},
        // A level's background screen: the terrains, and the level sets' colours.
        {"Terrain_%s",
         [add](std::vector<Wanted> *) {
             std::vector<std::string> words = TerrainWords();
             for (const std::string &word : words)
                 add(Kind::SCREEN, "Terrain_" + word, "Terrain_%s");
         }},
        {"%s/info.xml",
         [add](std::vector<Wanted> *) {
             for (const char *map : {"map-1", "map-2", "map-halloween"})
                 add(Kind::FILE, std::string(map) + "/info.xml", "%s/info.xml");
         }},
        // A cell without its file has no level: nothing to require (the levels test plays every
        // level the map has).
        {"%s/cell-%d-%d.xml", [](std::vector<Wanted> *) {}},
        // The hall of diamonds names the same cell files by their ids.
        {"%s/cell-%s.xml", [](std::vector<Wanted> *) {}},
        // The hall's terrain buttons: a face for each terrain word.
        {"ui/gfx/button-level-%s.png",
         [add](std::vector<Wanted> *) {
             for (const std::string &word : TerrainWords())
                 add(Kind::FILE, "ui/gfx/button-level-" + word + ".png",
                     "ui/gfx/button-level-%s.png");
         }},
        {"ui/level-set-%s.lua",
         [add](std::vector<Wanted> *) {
             for (const char *set : {"bomb", "monocle", "big-rock", "one-rock"})
                 add(Kind::FILE, std::string("ui/level-set-") + set + ".lua",
                     "ui/level-set-%s.lua");
         }},
        {"level-sets/%s/level-%03d.xml",
         [add](std::vector<Wanted> *) {
             const struct {
                 const char *set;
                 int levels;
             } sets[] = {{"bomb", 12}, {"monocle", 3}, {"big-rock", 3}, {"one-rock", 3}};
             for (const auto &set : sets)
                 for (int level = 1; level <= set.levels; level++) {
                     char name[64];
                     snprintf(name, sizeof name, "level-sets/%s/level-%03d.xml", set.set, level);
                     add(Kind::FILE, name, "level-sets/%s/level-%03d.xml");
                 }
         },
         "level-sets/%s/level-%.3d.xml"},
        // The player's profiles below user://profiles, and the texts the program writes.
        {"%d.xml", [](std::vector<Wanted> *) {}},
        {"res://language-new-strings-%s.xml", [](std::vector<Wanted> *) {}},
    };
}

void ExpandFamilies(std::vector<Wanted> *out) {
    for (const Family &family : Families(out))
        family.expand(out);
}

bool KnownFamily(const std::string &format) {
    for (const Family &family : Families(nullptr))
        if (format == family.format || (family.also != nullptr && format == family.also))
            return true;
    return false;
}

// Whether the literal is the first argument of a call to one of the functions ("A|B").
bool CalledBy(const std::string &before, const std::string &functions) {
    size_t end = before.find_last_not_of(" \t");
    if (end == std::string::npos || before[end] != '(')
        return false;
    end = before.find_last_not_of(" \t", end - 1);
    if (end == std::string::npos)
        return false;
    size_t start = end + 1;
    while (start > 0 && (isalnum((unsigned char)before[start - 1]) || before[start - 1] == '_'))
        start--;
    const std::string called = before.substr(start, end + 1 - start);
    for (size_t from = 0, bar; from <= functions.size(); from = bar + 1) {
        bar = std::min(functions.find('|', from), functions.size());
        if (called == functions.substr(from, bar - from))
            return true;
    }
    return false;
}

// A literal of the code or of a script: what it asks for, when anything.
void AddLiteral(const lint::Literal &literal, const std::string &origin, bool lua,
                std::vector<Wanted> *out) {
    const std::string &value = literal.value;
    if (CalledBy(literal.before, lua ? "PushScreen" : "PushScreenByName|GetScreen")) {
        out->push_back({Kind::SCREEN, value, origin});
    } else if (CalledBy(literal.before, "StartEvent|BeginTimelineEvent")) {
        if (value != "!FIRST")
            out->push_back({Kind::EVENT, value, origin});
    } else if (value.find('%') != std::string::npos) {
        if ((lint::IsFileName(value) || lint::StartsWith(value, "Terrain_")) && !KnownFamily(value))
            out->push_back({Kind::FILE, "format \"" + value + "\" with no expansion", origin});
    } else if (lint::IsFileName(value)) {
        // Pieces joined to other names at run time (".lua", "-events.lua", "/terrain.xml").
        if (std::string(".-/*").find(value[0]) != std::string::npos)
            return;
        bool sound = lint::EndsWith(value, ".wav") || lint::EndsWith(value, ".ogg");
        out->push_back({sound ? Kind::SOUND : Kind::FILE, value, origin});
    } else if (lint::IsSoundName(value)) {
        out->push_back({Kind::SOUND, value, origin});
    }
}

void CollectFromCode(std::vector<Wanted> *out) {
    std::filesystem::path root = std::string(KV_SOURCE_DIR) + "/src/progs";
    for (const auto &file : lint::FilesBelow(root, {".cpp", ".h"})) {
        std::string origin = std::filesystem::relative(file, KV_SOURCE_DIR).string();
        for (const lint::Literal &literal : lint::Literals(lint::ReadText(file), false))
            AddLiteral(literal, origin, false, out);
    }
}

// What a location of a map opens, by the words of its action.
void AddLocation(const std::map<std::string, std::string> &cell, const std::string &origin,
                 std::vector<Wanted> *out) {
    // A word of the action, bounded by its ends or by a blank, ',' or ';'.
    auto has = [&](const std::string &word) {
        const std::string &action = cell.at("action");
        for (size_t at = action.find(word); at != std::string::npos;
             at = action.find(word, at + 1)) {
            size_t after = at + word.size();
            if ((at == 0 || strchr(" ,;", action[at - 1])) &&
                (after == action.size() || strchr(" ,;", action[after])))
                return true;
        }
        return false;
    };
    std::string content = cell.count("content_id") ? cell.at("content_id") : "";
    auto screen = [&](const std::string &name) { out->push_back({Kind::SCREEN, name, origin}); };
    if (has("UNLOCK_ACHIEVEMENTS")) {
        screen("UnlockedAchievementsScreen");
        screen("Achievements");
    }
    if (has("PHONE")) {
        screen("NotePhone");
        out->push_back({Kind::EVENT, "Speak", origin});
    }
    if (has("REPLAY")) {
        screen("NoteReplay");
        screen("HallOfDiamonds");
    }
    if (has("ENABLE_REPLAY"))
        screen("NoteReplay");
    if (has("PUSH_SCREEN"))
        screen(content);
    if (has("ZOOM_OUT") || has("NOTE"))
        screen("Note");
    if (has("SWITCH_SCREEN"))
        for (size_t start = 0, end; start <= content.size(); start = end + 1) {
            end = std::min(content.find(',', start), content.size());
            screen(content.substr(start, end - start));
        }
    if (has("SWITCH_MAP")) {
        screen("MapSwitch");
        out->push_back({Kind::FILE, content + "/info.xml", origin});
    }
    if (has("TIMELINE_JUMP"))
        out->push_back({Kind::EVENT, content, origin});
    if (has("UNLOCK_ITEM"))
        out->push_back({Kind::ITEM, content, origin});
}

void AddTimelineScreens(const std::string &items, const std::string &origin,
                        std::vector<Wanted> *out) {
    for (size_t start = 0, end; start < items.size(); start = end + 1) {
        end = std::min(items.find(',', start), items.size());
        std::string item = items.substr(start, end - start);
        item.erase(0, item.find_first_not_of("!"));
        item.erase(0, item.find_first_not_of("&"));
        // The level's background: one of the terrain screens, which the family requires.
        if (item != "$profile.world_map.background.value")
            out->push_back({Kind::SCREEN, item, origin});
    }
}

void CollectFromData(std::vector<Wanted> *out, std::set<std::string> *events,
                     std::set<std::string> *items) {
    const std::filesystem::path res = std::string(KV_SOURCE_DIR) + "/res";
    static const std::regex map_file("data/map-[^/]*/(info|terrain)\\.xml");
    for (const auto &file : lint::FilesBelow(res, {".xml"})) {
        const std::string origin = std::filesystem::relative(file, KV_SOURCE_DIR).string();
        const std::string name = std::filesystem::relative(file, res).string();
        const bool item_list = name == "data/items/items.xml";
        const bool timeline = lint::StartsWith(name, "timeline");
        const bool map = std::regex_match(name, map_file);
        for (const auto &element : lint::XmlElements(lint::ReadText(file))) {
            if (item_list && element.count("id"))
                items->insert(element.at("id"));
            if (timeline && element.count("id") && element.count("type"))
                events->insert(element.at("id"));
            for (const auto &[key, value] : element) {
                if (item_list && key == "bitmap") {
                    if (!value.empty() && value[0] != '!')
                        for (const char *size : {"items/small/", "items/medium/"})
                            out->push_back({Kind::FILE, size + value, origin});
                } else if (timeline && (key == "screens" || key == "key_screen")) {
                    AddTimelineScreens(value, origin, out);
                } else if (timeline && key == "event") {
                    out->push_back({Kind::EVENT, value, origin});
                } else if (map && key == "action") {
                    AddLocation(element, origin, out);
                } else if (map && key == "type") {
                    out->push_back({Kind::SCREEN, "Terrain_" + value, origin});
                } else if (lint::StartsWith(value, "Terrain_")) {
                    out->push_back({Kind::SCREEN, value, origin});
                } else if (lint::IsFileName(value) || lint::IsSoundName(value)) {
                    AddLiteral({value, ""}, origin, false, out);
                }
            }
        }
    }
    for (const char *folder : {"ui", "fxs"})
        for (const auto &file : lint::FilesBelow(res / folder, {".lua"})) {
            std::string origin = std::filesystem::relative(file, KV_SOURCE_DIR).string();
            for (const lint::Literal &literal : lint::Literals(lint::ReadText(file), true))
                if (!CalledBy(literal.before, "CreateScreen"))
                    AddLiteral(literal, origin, true, out);
        }
}

struct Result {
    std::vector<Wanted> missing;
    std::vector<std::string> unused_excuses;
};

// Every wanted name checked against the running core; each name once, with its first asker.
Result Lint() {
    std::vector<Wanted> wanted;
    std::set<std::string> events, items;
    CollectFromCode(&wanted);
    ExpandFamilies(&wanted);
    CollectFromData(&wanted, &events, &items);

    auto exists = [](const std::string &name) { return KVFS_FileExists(name.c_str()); };
    auto resolves = [&](const Wanted &w) {
        switch (w.kind) {
        case Kind::FILE:
            return exists(w.name);
        case Kind::SOUND:
            return lint::EndsWith(w.name, ".wav") || lint::EndsWith(w.name, ".ogg")
                       ? exists(w.name)
                       : exists(w.name + ".wav") || exists(w.name + ".ogg");
        case Kind::SCREEN:
            return Screen::FindScreen(w.name.c_str()) != nullptr;
        case Kind::EVENT:
            return events.count(w.name) != 0;
        case Kind::ITEM:
            return items.count(w.name) != 0;
        }
        return false;
    };

    Result result;
    std::set<std::pair<int, std::string>> seen;
    std::vector<const Excused *> excuses;
    for (const Excused &e : kLeftOut)
        excuses.push_back(&e);
    std::set<const Excused *> used;
    for (const Wanted &w : wanted) {
        if (!seen.insert({(int)w.kind, w.name}).second)
            continue;
        const Excused *excuse = nullptr;
        for (const Excused *e : excuses)
            if (lint::Matches(*e, w.name))
                excuse = e;
        if (excuse != nullptr) {
            used.insert(excuse);
            continue;
        }
        if (!resolves(w))
            result.missing.push_back(w);
    }
    for (const Excused *e : excuses)
        if (!used.count(e))
            result.unused_excuses.push_back(e->pattern);
    return result;
}

std::string Describe(const std::vector<Wanted> &missing) {
    std::string text;
    for (const Wanted &w : missing)
        text += std::string("  ") + lint::KindName(w.kind) + " \"" + w.name + "\", asked by " +
                w.origin + "\n";
    return text;
}

class BaronLintTest : public ::testing::Test {
  protected:
    void TearDown() override { ShutdownBaron(core); }
    CoreBoot core;
};

TEST_F(BaronLintTest, EveryNameTheCodeAndTheDataAskForIsInTheTree) {
    ASSERT_TRUE(BootBaron(core));
    core.Frame(16.0);
    Result result = Lint();
    EXPECT_TRUE(result.missing.empty()) << "Missing from the tree:\n" << Describe(result.missing);
    // Every excuse names something still asked for.
    EXPECT_EQ(std::vector<std::string>(), result.unused_excuses);
}

// A copy of the tree without one file: the lint names that file, as the code asks for it, and
// nothing else.
struct Removal {
    const char *file; // below the tree
    const char *asked;
    const char *label;
};

void PrintTo(const Removal &removal, std::ostream *out) { *out << removal.file; }

class BaronLintWithoutTest : public BaronLintTest, public ::testing::WithParamInterface<Removal> {};

TEST_P(BaronLintWithoutTest, NamesTheFileTheTreeLacks) {
    const Removal removal = GetParam();
    std::filesystem::path copy = core.tree.Root() + "/res-copy";
    std::filesystem::copy(KV_BARON_RES_DIR, copy, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(copy / removal.file));
    ASSERT_TRUE(BootBaron(core, copy.c_str()));
    core.Frame(16.0);
    Result result = Lint();
    ASSERT_EQ(1u, result.missing.size()) << Describe(result.missing);
    EXPECT_EQ(removal.asked, result.missing[0].name);
}

INSTANTIATE_TEST_SUITE_P(
    OneFileRemoved, BaronLintWithoutTest,
    ::testing::Values(Removal{"game/3x.png", "game/3x.png", "ComboPicture"},
                      Removal{"sfx/pendulum.wav", "sfx/pendulum", "Sound"},
                      Removal{"ui/terrain-white.lua", "ui/terrain-white.lua", "ScreenScript"},
                      Removal{"actors/gfx/wood-2x2.bms", "actors/gfx/wood-2x2.bms", "Sequence"}),
    [](const ::testing::TestParamInfo<Removal> &info) { return std::string(info.param.label); });

} // namespace
