// The layout check over the shipped UI files, in the states a player meets them: on every screen
// and dialog every shown text fits inside its panel (or the screen), every shown component sits
// inside the panel it belongs to, the focus brackets stay inside the window (on a mirrored level
// too) and, where buttons stand close together, clear of the next button (and in the level
// editor of its status line), and a screen beneath shows under a panel only dimmed; and at the
// smallest size the screens draw each of the game's fonts, no two letters of the typeface touch.
// Small UI files of each fault show that the check finds it.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-layout.h"
#include "baron-run.h"
#include "components/ui-comp-textbox.h"
#include "editors/editor-screens.h"
#include "editors/screen-world-lab.h"
#include "file-system.h"
#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "kv-recorder.h"
#include "map/world-map.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screen-object-lab-test-access.h"
#include "temp-tree.h"

namespace {

std::string Joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += "\n  " + line;
    return text;
}

// Small UI files, each with one fault of layout. The panel is the dialogs' (480 x 360, centred).
const char kPanel[] = "CreateComp (\"Image\", \"Panel\");\n"
                      "SetProperty (\"image.bitmap\", \"ui/art/panel.png\");\n"
                      "SetProperty (\"position\", 0.5, 0.5);\n";
const char kVeil[] = "LuaInclude (\"ui/dim.lua\");\nDimBeneath ();\n";
const char kButton[] = "CreateComp (\"Button\", \"OK\");\n"
                       "SetProperty (\"button.text\", \"OK\");\n"
                       "SetProperty (\"scale\", 0.7);\n";

const struct Fixture {
    const char *name;
    std::string script;
    const char *fault; // a piece of the fault's line
} kFixtures[] = {
    {"TextTooWide",
     std::string(kVeil) + kPanel +
         "CreateComp (\"Textbox\", \"Text\");\nSetProperty (\"localize\", 0);\n"
         "SetProperty (\"textbox.text\", \"A line far too long to fit inside the panel of this "
         "dialog.\");\nSetProperty (\"position\", 0.5, 0.5);\n",
     "text Text"},
    {"ButtonOffThePanel",
     std::string(kVeil) + kPanel + kButton + "SetProperty (\"position\", 0.5, 0.9);\n",
     "component OK"},
    // Inside the panel's rectangle, clear of its border, but out over its lower right rounding.
    {"ButtonInTheRoundedCorner",
     std::string(kVeil) + kPanel + kButton + "SetProperty (\"position\", 0.635, 0.69);\n",
     "in the rounded corner"},
    {"BracketsOffTheScreen", std::string(kButton) + "SetProperty (\"position\", 0.99, 0.5);\n",
     "focus brackets of OK"},
    {"BracketsUnderTheFrame", std::string(kButton) + "SetProperty (\"position\", 0.11, 0.06);\n",
     "under the frame's corner"},
    {"NoVeil", std::string(kPanel) + kButton + "SetProperty (\"position\", 0.5, 0.5);\n",
     "not dimmed"},
    // Two small buttons as close as the game screen's corner buttons once stood.
    {"BracketsOverANeighbour",
     "CreateComp (\"Button\", \"Back\");\n"
     "SetProperty (\"button.bm_idle\", \"ui/art/button-small.png\");\n"
     "SetProperty (\"position\", 0.432, 0.5);\n"
     "CreateComp (\"Button\", \"Next\");\n"
     "SetProperty (\"button.bm_idle\", \"ui/art/button-small.png\");\n"
     "SetProperty (\"position\", 0.5, 0.5);\n",
     "over Back"},
    // A line of text just under a button, as the level editor's status line once stood.
    {"BracketsOverAText",
     std::string(kButton) + "SetProperty (\"position\", 0.5, 0.5);\n" +
         "CreateComp (\"Textbox\", \"Status\");\nSetProperty (\"localize\", 0);\n"
         "SetProperty (\"textbox.text\", \"Saved\");\nSetProperty (\"scale\", 0.6);\n"
         "SetProperty (\"position\", 0.5, 0.56);\n",
     "over the text Status"},
};

class BaronLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree = scratch.Root() + "/res-player";
        // The UI folder is made anew, of links, so that the fixtures can be written beside.
        ASSERT_TRUE(
            LinkAssembledTree(tree, BaronDeveloperXml(kOneOrderFeatures), "ui/no-such-file.lua"));
        for (const Fixture &f : kFixtures)
            ASSERT_TRUE(TempTree::Write(tree + "/ui/layout-" + f.name + ".lua", f.script));
    }

    void Check();

    TempTree scratch;
    std::string tree;
};

// The level editor's status line over the messages it gives, the refused names' reasons and a
// name as long as the save prompt takes: each ends inside the tool bar and ends as said.
std::vector<std::string> StatusLineFaults() {
    ScreenWorldLab &lab = GetEditorScreens().world_lab;
    UIComp *status = lab.GetComp("Status");
    UIComp *panel = lab.GetComp("panel");
    if (status == nullptr || panel == nullptr)
        return {"the level editor has no status line or tool bar"};
    std::string name = "res://data/";
    while (name.size() < 500)
        name += "ab/";
    name += "c.xml";
    const std::string longer = name.substr(0, name.size() - 5) + name.substr(11);
    const std::string deep = "res://data/" + std::string(200, 'f') + "/" + std::string(90, 'f');
    auto refusal = [](const std::string &refused) {
        const char *problem = KVFS_SaveNameProblem(refused.c_str());
        return std::string(problem != nullptr ? problem : "(taken: " + refused + ")");
    };
    const struct {
        std::string before, name, after;
    } messages[] = {
        {"Saved ", name, ""},
        {"Not saved: ", name,
         " could not be written (a folder in the way, no right to write there, or no room)."},
        {"Not saved: ", name, " is no level; a level never replaces it."},
        {"Not saved: ", name, " is kept as it was."},
        {"Not saved: " + refusal("res://data/a b.xml"), "", ""},
        {"Not saved: " + refusal(longer), "", ""},
        {"Not saved: " + refusal(deep + "/x.xml"), "", ""},
        {"Not saved: " + refusal("res://data/" + std::string(300, 'x')), "", ""},
        {"Not played: the level has no ground. Place a terrain (TERRAIN in the palette) to stand "
         "on.",
         "", ""},
    };
    std::vector<std::string> faults;
    const float bar_right = panel->GetAlignedPosition().x + panel->GetWidth();
    for (const auto &m : messages) {
        lab.SetStatus(m.before.c_str(), m.name.c_str(), m.after.c_str(), false);
        status->UpdateSize();
        const char *shown = static_cast<UICompTextbox *>(status)->GetText();
        std::string text = shown != nullptr ? shown : "";
        // A message about no name is shown as it is; one about a name keeps what comes before
        // the name and after it (the name's own end when nothing follows).
        std::string ends = !m.after.empty()     ? m.after
                           : m.name.size() >= 6 ? m.name.substr(m.name.size() - 6)
                                                : m.name;
        bool said = m.name.empty()
                        ? text == m.before
                        : text.compare(0, m.before.size(), m.before) == 0 &&
                              text.size() >= m.before.size() + ends.size() &&
                              text.compare(text.size() - ends.size(), ends.size(), ends) == 0;
        if (text.find('\n') != std::string::npos || !said ||
            status->GetAlignedPosition().x + status->GetWidth() > bar_right)
            faults.push_back("status line '" + text + "' is not whole on the tool bar");
    }
    return faults;
}

// The object editor's status line over what it says of an answer that names nothing known: the
// name as typed and what is said of it, on one line short of the buttons' column.
std::vector<std::string> ObjectLabStatusFaults() {
    ScreenObjectLab &lab = GetEditorScreens().object_lab;
    UIComp *status = lab.GetComp("Status");
    UIComp *buttons = lab.GetComp("Reset");
    if (status == nullptr || buttons == nullptr)
        return {"the object editor has no status line or buttons"};
    if (ScreenObjectLabTestAccess(lab).shape == nullptr)
        return {"the object editor shows no shape"};
    std::vector<std::string> faults;
    for (const char *button : {"Type", "Material", "Behavior"}) {
        ScreenObjectLabTestAccess(lab).Answer(button, "nosuch");
        status->UpdateSize();
        const char *shown = static_cast<UICompTextbox *>(status)->GetText();
        std::string text = shown != nullptr ? shown : "";
        if (text.find("'nosuch'") == std::string::npos || text.find('\n') != std::string::npos ||
            status->GetAlignedPosition().x + status->GetWidth() > buttons->GetAlignedPosition().x)
            faults.push_back("object editor status line '" + text + "' is not whole beside " +
                             "its buttons");
    }
    return faults;
}

TEST_F(BaronLayoutTest, ShownTextsAndComponentsStayInTheirPanelsAndWhatLiesBeneathIsDimmed) {
    InFreshProcess([this] { Check(); });
}

void BaronLayoutTest::Check() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    MakeEndScreens();
    for (const Fixture &f : kFixtures)
        g_ScreenManager.CreateScreen((std::string("Layout") + f.name).c_str(),
                                     ("ui/layout-" + std::string(f.name) + ".lua").c_str());

    // The states a player meets: a level (mirrored too) with its menu and end screens, the map
    // with its dialogs, notes and menus, the wardrobe with every item found, the level sets and
    // the hall of diamonds (empty, and with a level's preview once the map is won); and the
    // editors with their panels.
    const struct {
        const char *level; // started first, with these effects, when set
        const char *effects;
        const char *below; // shown first, when set
        const char *screen;
        bool map_won = false; // every cell of the map won before the screen shows
    } cases[] = {
        {"map-1/cell-0-1.xml", "", nullptr, "GameBaronTumble"},
        {"map-1/cell-1-2.xml", "MIRRORED", nullptr, "GameBaronTumble"},
        {"map-1/cell-1-2.xml", "", "GameBaronTumble", "GamePopMenu"},
        {"map-1/cell-1-2.xml", "", "GameBaronTumble", "LevelCompleted"},
        {"map-1/cell-1-2.xml", "", "GameBaronTumble", "LevelFailed"},
        {nullptr, "", nullptr, "MainMenu"},
        {nullptr, "", "MainMenu", "Wardrobe"},
        {nullptr, "", "WorldMap", "Wardrobe"},
        {nullptr, "", "WorldMap", "GamePopMenu"},
        {nullptr, "", "WorldMap", "ReplayLevel"},
        {nullptr, "", "WorldMap", "ResetProgress"},
        {nullptr, "", "WorldMap", "NotePhone"},
        {nullptr, "", "WorldMap", "NoteReplay"},
        {nullptr, "", "WorldMap", "ItemFound"},
        {nullptr, "", "WorldMap", "LevelSetBomb"},
        {nullptr, "", "WorldMap", "LevelSetMonocle"},
        {nullptr, "", "WorldMap", "LevelSetBigRock"},
        {nullptr, "", "WorldMap", "LevelSetOneRock"},
        {nullptr, "", "WorldMap", "HallOfDiamonds"},
        {nullptr, "", "WorldMap", "PhoneTheBaron"},
        {nullptr, "", "MainMenu", "Achievements"},
        {nullptr, "", nullptr, "WorldLab"},
        {nullptr, "", "WorldLab", "WorldLabParms"},
        {nullptr, "", "WorldLab", "WorldLabObjectSelector"},
        {nullptr, "", nullptr, "ObjectLab"},
        {nullptr, "", "WorldMap", "HallOfDiamonds", true},
    };
    for (int i = 0; i < g_Wardrobe.GetItemCount(); i++)
        g_Wardrobe.SetItemFound(g_Wardrobe.GetItemByIndex(i)->id.CStr());
    std::vector<std::string> faults_before;
    // The smallest size each font is drawn at on these screens.
    std::map<const KvFont *, float> text_sizes;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.below ? std::string(" over ") + c.below : "") +
                     (c.level ? std::string(" on ") + c.level + " " + c.effects : ""));
        ASSERT_TRUE(EmptyScreenStack(run.core));
        Screen *below = nullptr;
        if (c.level != nullptr) {
            ASSERT_TRUE(run.StartLevel(c.level, c.effects)) << "on top: " << TopName();
            // The Pause button slides in as the Baron comes down.
            ASSERT_TRUE(run.RunUntil([] { return g_GameBaronTumble.GetState() != 0; }, 1000));
            below = g_ScreenManager.PeekScreen(0);
        }
        // Restart shows beside Pause once the Baron has thrown.
        if (c.level != nullptr && c.below == nullptr) {
            ASSERT_TRUE(run.RunUntil(
                [] {
                    if (g_GameBaronTumble.CanRelease())
                        ReleaseTheRock();
                    return g_GameBaronTumble.HasThrown();
                },
                1000));
        }
        if (c.below != nullptr && c.level == nullptr) {
            below = run.Show(c.below);
            ASSERT_NE(nullptr, below) << c.below;
        }
        if (c.map_won) {
            g_WorldMap.ConquerAll();
            g_WorldMap.SaveProgress();
        }
        Screen *screen = c.level != nullptr && KV_StrEqual(c.screen, "GameBaronTumble")
                             ? g_ScreenManager.PeekScreen(0)
                             : run.Show(c.screen);
        ASSERT_NE(nullptr, screen);
        if (screen == below)
            below = nullptr;
        // The level editor's status line, under its tools, says what Save did; whatever it says,
        // about however long a name, it says it whole on the tool bar in the game's own font.
        if (KV_StrEqual(c.screen, "WorldLab"))
            for (const std::string &fault : StatusLineFaults())
                faults_before.push_back(fault);
        if (KV_StrEqual(c.screen, "ObjectLab"))
            for (const std::string &fault : ObjectLabStatusFaults())
                faults_before.push_back(fault);
        if (KV_StrEqual(c.screen, "WorldLab"))
            GetEditorScreens().world_lab.SetStatus("Saved res://data/levels/a-level.xml", false);
        for (int frame = 0; frame < 30; frame++)
            run.core.Frame(kStepMs);
        {
            KvRecorder recorder;
            run.core.Frame(kStepMs);
            NoteTextSizes(recorder.Calls(), &text_sizes);
        }
        std::vector<std::string> faults = LayoutFaults(screen, below);
        faults.insert(faults.begin(), faults_before.begin(), faults_before.end());
        faults_before.clear();
        if (KV_StrEqual(c.screen, "WorldLab"))
            for (const std::string &fault : BracketsOverTexts(screen))
                faults.push_back(fault);
        // Where buttons stand close together (the game screen's corner buttons side by side, the
        // main menu's stack, the wardrobe's grid of items, the level editor's bar of tools), a
        // focused one's brackets must not reach over the next.
        if (KV_StrEqual(c.screen, "GameBaronTumble")) {
            ASSERT_EQ(2u, ShownButtons(screen).size()) << "Pause and Restart";
        }
        for (const char *close : {"GameBaronTumble", "MainMenu", "Wardrobe", "WorldLab"}) {
            if (KV_StrEqual(c.screen, close))
                for (const std::string &fault : BracketsOverNeighbours(screen))
                    faults.push_back(fault);
        }
        EXPECT_EQ("", Joined(faults));
    }

    // At the smallest size the screens draw each of the game's fonts, no two letters of it touch.
    ASSERT_LE(2u, text_sizes.size()) << "the text and the title fonts";
    for (const auto &drawn : text_sizes) {
        SCOPED_TRACE(std::string(drawn.first->name) + " at " + std::to_string(drawn.second));
        std::vector<std::string> touching = TouchingGlyphPairs(drawn.first, drawn.second);
        std::string shown;
        for (size_t i = 0; i < touching.size() && i < 40; i++)
            shown += " " + touching[i];
        EXPECT_EQ(0u, touching.size()) << "letters that touch:" << shown;
    }

    // Each fault, in a small UI file of its own over the map, is found.
    for (const Fixture &f : kFixtures) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(EmptyScreenStack(run.core));
        Screen *map = run.Show("WorldMap");
        Screen *screen = run.Show((std::string("Layout") + f.name).c_str());
        ASSERT_NE(nullptr, screen);
        std::string faults = Joined(LayoutFaults(screen, map)) +
                             Joined(BracketsOverNeighbours(screen)) +
                             Joined(BracketsOverTexts(screen));
        EXPECT_NE(std::string::npos, faults.find(f.fault)) << faults;
    }
}

// The check of touching letters on a font of two: an L, and a dot one pixel wide that stands by
// the L's middle row. Set a blank column apart they do not touch at full size; kerned one pixel
// closer, the dot keeps a blank pixel beside the L's middle row but meets its foot across a
// corner; at 0.4 times the size, one blank pixel is less than a screen pixel.
TEST(BaronLayoutCheckTest, LettersThatTouchAreFoundAlsoAcrossACorner) {
    std::vector<uint8_t> l_pixels(2 * 3 * 4, 0), dot_pixels(4, 255);
    for (int at : {0, 2, 4, 5})
        l_pixels[(size_t)at * 4 + 3] = 255; // rows "#.", "#.", "##"
    std::vector<KvGlyph> glyphs(128);
    std::vector<int8_t> dot_kerning(128, 0);
    KvGlyph &l = glyphs['L'];
    l.advance = 3;
    l.image.pixels = l_pixels.data();
    l.image.image_width = l.image.width = 2;
    l.image.image_height = l.image.height = 3;
    KvGlyph &dot = glyphs['o'];
    dot.advance = 2;
    dot.y_offset = 1;
    dot.kerning = dot_kerning.data();
    dot.image.pixels = dot_pixels.data();
    dot.image.image_width = dot.image.width = 1;
    dot.image.image_height = dot.image.height = 1;
    KvFont font = {};
    font.glyphs = glyphs.data();
    font.glyph_count = 128;

    const struct {
        int kerning;
        float size;
        std::vector<std::string> touching;
    } cases[] = {
        {0, 1.0f, {}},
        {-1, 1.0f, {"Lo"}},
        {0, 0.4f, {"LL", "Lo", "oL", "oo"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.kerning) + " at " + std::to_string(c.size));
        dot_kerning['L'] = (int8_t)c.kerning;
        EXPECT_EQ(c.touching, TouchingGlyphPairs(&font, c.size));
    }
}

// Where recorded drawing shows: a picture through the transforms in force, turned by its angle; a
// rectangle cut by the scissor in force, pushed ones nesting; what a scissor hides whole left
// out; a quad by its corners.
TEST(BaronLayoutCheckTest, DrawnPartsShowWhereTransformsAndScissorsPutThem) {
    char name[] = "picture";
    KvBitmap picture = {};
    picture.name = name;
    picture.width = 20;
    picture.height = 10;
    KvVertex quad[4] = {};
    for (int i = 0; i < 4; i++) {
        quad[i].x = 300.0f + ((i & 1) ? 10.0f : 0.0f);
        quad[i].y = 300.0f + ((i >> 1) ? 10.0f : 0.0f);
    }
    std::vector<DrawnPart> parts;
    {
        KvRecorder recorder;
        Matrix4 moved = Matrix4::Translation(100.0f, 50.0f), doubled = Matrix4::UniformScale(2.0f);
        kv->PushTransform(&moved);
        kv->PushTransform(&doubled);
        kv->DrawBitmapRS(&picture, 0.0f, 0.0f, 0.0f, 1.0f);
        kv->DrawBitmapRS(&picture, 5.0f, 0.0f, 3.14159265f / 2.0f, 1.0f);
        kv->PopTransform();
        kv->PopTransform();
        kv->PushScissorRectangle(0, 0, 100, 100);
        kv->PushScissorRectangle(90, 0, 100, 45);
        kv->DrawRect(80.0f, 40.0f, 40.0f, 20.0f);
        kv->PopScissorRectangle();
        kv->DrawRect(200.0f, 200.0f, 10.0f, 10.0f);
        kv->PopScissorRectangle();
        kv->DrawQuad(&picture, quad);
        parts = DrawnParts(recorder.Calls());
    }
    const struct {
        const char *what;
        LayoutRect rect;
    } expected[] = {
        {"picture", {Vector2(80.0f, 40.0f), Vector2(120.0f, 60.0f)}},
        {"picture", {Vector2(100.0f, 30.0f), Vector2(120.0f, 70.0f)}},
        {"DrawRect", {Vector2(90.0f, 40.0f), Vector2(100.0f, 45.0f)}},
        {"picture", {Vector2(300.0f, 300.0f), Vector2(310.0f, 310.0f)}},
    };
    ASSERT_EQ(std::size(expected), parts.size());
    for (size_t i = 0; i < parts.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].what, parts[i].what);
        EXPECT_NEAR(expected[i].rect.low.x, parts[i].rect.low.x, 1e-3);
        EXPECT_NEAR(expected[i].rect.low.y, parts[i].rect.low.y, 1e-3);
        EXPECT_NEAR(expected[i].rect.high.x, parts[i].rect.high.x, 1e-3);
        EXPECT_NEAR(expected[i].rect.high.y, parts[i].rect.high.y, 1e-3);
    }
}

} // namespace
