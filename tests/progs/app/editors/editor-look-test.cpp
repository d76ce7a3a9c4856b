// How the editors lay out what they show: a panel's tools inside its box, long values and names
// ending short of what lies beside them, and the picked actor's picture in its own colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    for (Screen *panel : std::vector<Screen *>{&screens().worldParms, &screens().actorParms}) {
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
    Push(screens().actorParms);
    recorder->Clear();
    screens().actorParms.Draw(0.016f);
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

class ObjectLabLookTest : public EditorsEnv {
  protected:
    ObjectLabLookTest() { opened = &lab(); }
    static ScreenObjectLab &lab() { return screens().objectLab; }
};

// Three hundred characters of tags end, cut, before the buttons to their right.
TEST_F(ObjectLabLookTest, ALongValueEndsShortOfTheButtons) {
    lab().SelectObject("actors/enemy-tank.xml");
    std::string tags;
    while (tags.size() < 300)
        tags += "REQUIRED_TARGET,";
    ScreenObjectLabTestAccess(lab()).shape->tags.Set(tags.c_str());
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
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "data/" + name,
        editorsenv::ActorFile({editorsenv::Value("bitmap", "actors/gfx/wood-eight.png"),
                               editorsenv::Value("material", "wood")},
                              editorsenv::Polygon({{-10, -10}, {10, -10}, {10, 10}}))));
    g_ScreenManager.PopScreen(&lab(), false);
    g_ScreenManager.UpdateStack(0.0f);
    Push(lab());
    UICompListbox *list = lab().GetComp<UICompListbox>("Objects");
    ASSERT_NE(nullptr, list);
    int found = -1;
    for (int i = 0; i < list->GetNumLines(); i++)
        if (KV_StrEqual(list->GetLine(i)->id, name.c_str()))
            found = i;
    ASSERT_GE(found, 0);
    std::string text = list->GetLine(found)->text;
    EXPECT_EQ("...", text.substr(text.size() - 3));
    EXPECT_EQ(0u, name.find("actors/" + text.substr(0, text.size() - 3)));
    // Where the list writes it, at its scale.
    float s = list->GetDynamicScale();
    Box frame = BoxOf(list);
    UICompListboxTestAccess layout(list);
    float start = frame.left + s * (float)(layout.padding_left + list->IconColumn() + 2);
    float end = start + s * kv->GetTextWidth(list->GetFont(), "%s", text.c_str());
    EXPECT_LE(end, frame.right - s * (float)layout.padding_right);
    // The short names stay whole.
    EXPECT_STREQ("ammo-rock.xml", list->GetLine(0)->text);
}

} // namespace
