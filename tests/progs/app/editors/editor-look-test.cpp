// How the editors lay out what they show: a panel's tools inside its box, long values and names
// ending short of what lies beside them, the picked actor's picture in its own colours, and the
// palette's row over the level.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-textbox.h"
#include "editors-env.h"
#include "screens/ui-set.h"
#include "ui-comp-listbox-test-access.h"

namespace {

struct Box {
    float left, top, right, bottom;
};

Box BoxOf(const UIComp *comp) {
    Vector2 p = comp->GetAlignedPosition();
    return Box{p.x, p.y, p.x + comp->GetWidth(), p.y + comp->GetHeight()};
}

class EditorLookTest : public WorldLabEnv {};

TEST_F(EditorLookTest, EveryToolOfAPanelLiesInsideItsBox) {
    ScreenWorldLabTestAccess(lab()).selected_actor = world().GetActors()[0];
    for (Screen *panel : std::vector<Screen *>{&screens().world_parms, &screens().actor_parms}) {
        SCOPED_TRACE(panel->GetName());
        Push(*panel);
        UIComp *backdrop = panel->GetComp("Backdrop");
        ASSERT_NE(nullptr, backdrop);
        Box inside = BoxOf(backdrop);
        for (int i = 0; i < panel->GetUISet()->GetNumComps(); i++) {
            UIComp *comp = panel->GetUISet()->GetCompAt(i);
            if (comp == backdrop || comp->IsHidden())
                continue;
            comp->UpdateSize();
            Box box = BoxOf(comp);
            EXPECT_GE(box.left, inside.left) << comp->GetName();
            EXPECT_GE(box.top, inside.top) << comp->GetName();
            EXPECT_LE(box.right, inside.right) << comp->GetName();
            EXPECT_LE(box.bottom, inside.bottom) << comp->GetName();
        }
        g_ScreenManager.PopScreen(panel, false);
        g_ScreenManager.UpdateStack(0.0f);
    }
}

TEST_F(EditorLookTest, TheActorPanelDrawsThePictureInItsOwnColours) {
    Actor *tank = world().CreateActor(g_ShapeCache.GetShape("actors/enemy-tank.xml"),
                                      Vector2(2.0f, -2.0f), 0.0f, 1.0f, LAYER_FOREGROUND);
    ScreenWorldLabTestAccess(lab()).selected_actor = tank;
    Push(screens().actor_parms);
    recorder->Clear();
    screens().actor_parms.Draw(0.016f);
    std::vector<KvRecorder::Call> calls = recorder->Calls();
    std::vector<double> colour;
    bool drawn = false;
    for (const KvRecorder::Call &call : calls) {
        if (call.row == "SetColor")
            colour = call.numbers;
        if (call.row == "DrawBitmapRS" && call.text == "actors/gfx/enemy-tank.png") {
            drawn = true;
            EXPECT_EQ((std::vector<double>{1, 1, 1}), colour);
        }
    }
    EXPECT_TRUE(drawn);
}

// The palette's filter names stand over the level, which the editor starts as the white template:
// they are written dark enough to read on white (a contrast of at least 4.5 to 1).
TEST_F(EditorLookTest, ThePalettesFilterNamesAreReadableOverTheWhiteLevel) {
    Push(screens().object_selector);
    recorder->Clear();
    screens().object_selector.Draw(0.016f);
    // Relative luminance of a colour (0 to 1 a channel).
    auto luminance = [](const std::vector<double> &c) {
        auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
    };
    std::vector<double> colour;
    int labels = 0;
    for (const KvRecorder::Call &call : recorder->Calls()) {
        if (call.row == "SetColor")
            colour = call.numbers;
        if (call.row != "DrawText")
            continue;
        SCOPED_TRACE(call.text);
        ASSERT_EQ(3u, colour.size());
        EXPECT_GE(1.05 / (luminance(colour) + 0.05), 4.5);
        labels++;
    }
    EXPECT_EQ(6, labels) << "one name a filter";
}

// The palette's row hides the level under it: its band is opaque once the panel is in, so that no
// piece of the level passes for one of the row's shapes.
TEST_F(EditorLookTest, ThePalettesBandHidesTheLevelUnderTheRow) {
    Push(screens().object_selector);
    g_ScreenManager.UpdateStack(1.0f);
    UIComp *strip = screens().object_selector.GetComp("TF");
    ASSERT_NE(nullptr, strip);
    ASSERT_EQ(1.0f, strip->GetStaticAlpha()) << "the panel is in";
    recorder->Clear();
    screens().object_selector.Draw(0.016f);
    std::vector<double> colour;
    double alpha = -1.0;
    int bands = 0;
    for (const KvRecorder::Call &call : recorder->Calls()) {
        if (call.row == "SetColor")
            colour = call.numbers;
        if (call.row == "SetAlpha")
            alpha = call.numbers[0];
        if (call.row != "DrawRect" || colour != std::vector<double>{0, 0, 0})
            continue;
        // Across the screen, as high as the row.
        ASSERT_EQ(4u, call.numbers.size());
        EXPECT_GE(call.numbers[2], (double)GetScreenSize().width - 1.0);
        EXPECT_NEAR(strip->GetHeight(), call.numbers[3], 0.5);
        EXPECT_EQ(1.0, alpha);
        bands++;
    }
    EXPECT_EQ(1, bands);
}

class ObjectLabLookTest : public EditorsEnv {
  protected:
    ObjectLabLookTest() { opened = &lab(); }
    static ScreenObjectLab &lab() { return screens().object_lab; }

    static UICompListbox *Objects() { return lab().GetComp<UICompListbox>("Objects"); }

    // An actor file of the name with the picture, listed once the editor has opened again: the
    // line of "Objects" that names it, -1 for none.
    int AddActorAndReopen(const std::string &name, const char *bitmap) {
        EXPECT_TRUE(boot.core.tree.WriteRes(
            "data/" + name,
            editorsenv::ActorFile(
                {editorsenv::Value("bitmap", bitmap), editorsenv::Value("material", "wood")},
                editorsenv::Polygon({{-10, -10}, {10, -10}, {10, 10}}))));
        g_ScreenManager.PopScreen(&lab(), false);
        g_ScreenManager.UpdateStack(0.0f);
        Push(lab());
        UICompListbox *list = Objects();
        for (int i = 0; list != nullptr && i < list->GetNumLines(); i++)
            if (KV_StrEqual(list->GetLine(i)->id, name.c_str()))
                return i;
        return -1;
    }

    // How far past the text column's right edge (screen pixels) the list writes the line's text,
    // at its scale: 0 or less when it ends inside.
    static float Overrun(UICompListbox *list, int line) {
        float s = list->GetDynamicScale();
        Box frame = BoxOf(list);
        UICompListboxTestAccess layout(list);
        float start = frame.left + s * (float)(layout.padding_left + list->IconColumn() + 2);
        float end = start + s * kv->GetTextWidth(list->GetFont(), "%s", list->GetLine(line)->text);
        return end - (frame.right - s * (float)layout.padding_right);
    }

    // The line shows the beginning of the file's whole name (less the actors' folder) and "...",
    // and ends inside the frame.
    static void ExpectCutInsideTheFrame(UICompListbox *list, int line, const std::string &name) {
        std::string text = list->GetLine(line)->text;
        ASSERT_GT(text.size(), 3u);
        EXPECT_EQ("...", text.substr(text.size() - 3));
        EXPECT_EQ(0u, name.find("actors/" + text.substr(0, text.size() - 3)));
        EXPECT_LE(Overrun(list, line), 0.0f);
    }
};

// Three hundred characters of tags end, cut, before the buttons to their right.
TEST_F(ObjectLabLookTest, ALongValueEndsShortOfTheButtons) {
    lab().SelectObject("actors/enemy-tank.xml");
    std::string tags;
    while (tags.size() < 300)
        tags += "REQUIRED_TARGET,";
    ActorShapeTestAccess(ScreenObjectLabTestAccess(lab()).shape).settings.tags.Set(tags.c_str());
    lab().ShowInfo();
    UICompTextbox *shown = lab().GetComp<UICompTextbox>("Tags");
    ASSERT_NE(nullptr, shown);
    shown->UpdateSize();
    std::string text = shown->GetText();
    EXPECT_EQ(0u, tags.find(text.substr(0, text.size() - 3)));
    EXPECT_EQ("...", text.substr(text.size() - 3));
    // The buttons' column ("Type" to "Behavior" share their names with the texts).
    for (const char *button : {"Reset", "Save"})
        EXPECT_LT(BoxOf(shown).right, BoxOf(lab().GetComp(button)).left) << button;
    // A short value stays whole.
    EXPECT_STREQ("actors/enemy-tank.xml", lab().GetComp<UICompTextbox>("Filename")->GetText());
}

// A long actor file name ends in "..." inside the list's frame; its line still names the file.
TEST_F(ObjectLabLookTest, ALongNameEndsInsideTheObjectList) {
    const std::string name = "actors/wood-" + std::string(70, 'w') + ".xml";
    int found = AddActorAndReopen(name, "actors/gfx/wood-eight.png");
    ASSERT_GE(found, 0);
    UICompListbox *list = Objects();
    ExpectCutInsideTheFrame(list, found, name);
    // The short names stay whole.
    EXPECT_STREQ("ammo-rock.xml", list->GetLine(0)->text);
}

// The widest icon still loading when the list is filled widens the icon column only later: the
// names are fitted again, from the whole, and the long one still ends inside the frame.
TEST_F(ObjectLabLookTest, ALongNameStaysInsideTheObjectListWhenAnIconGetsItsSizeLate) {
    KvBitmap *hill = kv->GetBitmap("actors/gfx/terrain-hill.png");
    ASSERT_NE(nullptr, hill);
    const int width = hill->width, height = hill->height;
    hill->width = hill->height = 0; // still loading
    const std::string name = "actors/hill-" + std::string(70, 'h') + ".xml";
    int found = AddActorAndReopen(name, "actors/gfx/terrain-hill.png");
    ASSERT_GE(found, 0);
    UICompListbox *list = Objects();
    const int32_t column_when_filled = list->IconColumn();

    hill->width = width, hill->height = height;
    lab().Draw(0.016f);
    ASSERT_GT(list->IconColumn(), column_when_filled) << "the loaded icon widens the column";
    ExpectCutInsideTheFrame(list, found, name);
}

} // namespace
