// The object editor over the packed game data: its lists and the values it shows, the value
// prompts answered or not, saving (what was saved is what is read next, over the package), the
// outline edited with the pointer and BACKSPACE, and the outline's drawing.
#include "editors/screen-object-lab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-slider.h"
#include "components/ui-comp-textbox.h"
#include "editors-env.h"
#include "editors/editor-status.h"
#include "korva-names.h"

namespace {

class ObjectLabTest : public EditorsEnv {
  protected:
    ObjectLabTest() { opened = &lab(); }
    static ScreenObjectLab &lab() { return screens().object_lab; }

    std::string Text(const char *comp_name) {
        UICompTextbox *text = lab().GetComp<UICompTextbox>(comp_name);
        return text != nullptr && text->GetText() != nullptr ? text->GetText() : "<none>";
    }

    // The scale fixed at whole screen pixels a shape pixel around (500, 300), so that screen
    // points give exact shape points. The edit area reaches from (287, 23) to (747, 543).
    ActorShape *Editing(const char *file, float zoom = 10.0f) {
        lab().SelectObject(file);
        ScreenObjectLabTestAccess(lab()).zoom = zoom;
        ScreenObjectLabTestAccess(lab()).grid_center = Vector2(500.0f, 300.0f);
        return ScreenObjectLabTestAccess(lab()).shape;
    }
    // At a point in shape pixels.
    bool Press(float x, float y, int type = KV_EVENT_BUTTON_DOWN, int index = 0) {
        float zoom = ScreenObjectLabTestAccess(lab()).zoom > 0.0f
                         ? ScreenObjectLabTestAccess(lab()).zoom
                         : 10.0f;
        KvEvent event = Pointer(type, 500.0f + zoom * x, 300.0f + zoom * y, 510, index);
        return lab().OnInputEvent(&event);
    }
    bool Backspace() {
        KvEvent event = Key(KV_KEY_BACKSPACE);
        return lab().OnInputEvent(&event);
    }
};

TEST_F(ObjectLabTest, EnteringListsTheActorFilesAndMaterialsAndShowsTheFirstShape) {
    UICompListbox *objects = lab().GetComp<UICompListbox>("Objects");
    ASSERT_NE(nullptr, objects);
    ASSERT_EQ(5, objects->GetNumLines());
    EXPECT_STREQ("enemy-tank.xml", objects->GetLine(1)->text);
    EXPECT_STREQ("actors/enemy-tank.xml", objects->GetLine(1)->id);
    EXPECT_STREQ("actors/gfx/enemy-tank.png", objects->GetLine(1)->bitmap->name);

    UICompListbox *materials = lab().GetComp<UICompListbox>("Materials");
    ASSERT_NE(nullptr, materials);
    ASSERT_EQ(4, materials->GetNumLines());
    EXPECT_STREQ("wood", materials->GetLine(3)->text);

    // The first actor file is shown, its material's line selected from the first enter on.
    EXPECT_STREQ("actors/ammo-rock.xml", ScreenObjectLabTestAccess(lab()).shape->GetName());
    EXPECT_EQ(1, materials->GetSelected());
    EXPECT_EQ("actors/ammo-rock.xml", Text("Filename"));
    EXPECT_EQ("DYNAMIC", Text("Type"));
    EXPECT_EQ("(none)", Text("Tags"));
    EXPECT_EQ("rock", Text("Material"));
    EXPECT_EQ("DEFAULT", Text("Behavior"));
    EXPECT_EQ("actors/gfx/ammo-rock.png", Text("Bitmap"));
    EXPECT_EQ(1, ScreenObjectLabTestAccess(lab()).shape->GetBitmapRefCount())
        << "every listed shape is loaded";
}

TEST_F(ObjectLabTest, SelectingAnObjectShowsItsValuesWithHitPointsAndDamageInHundreds) {
    lab().GetComp<UICompListbox>("Objects")->Select(1);
    ASSERT_TRUE(Click(lab(), "Objects"));
    EXPECT_STREQ("actors/enemy-tank.xml", ScreenObjectLabTestAccess(lab()).shape->GetName());
    EXPECT_EQ(2, lab().GetComp<UICompListbox>("Materials")->GetSelected());
    const struct {
        const char *slider, *text;
        float value;
        const char *shown;
    } rows[] = {{"HitPoints", "TextHitPoints", 2.5f, "Hit Points: 250"},
                {"Damage", "TextDamage", 0.5f, "Damage: 50"},
                {"Density", "TextDensity", 0.3f, "Density: 0.3"},
                {"Friction", "TextFriction", 0.83f, "Friction: 0.83"},
                {"Restitution", "TextRestitution", 0.2f, "Restitution: 0.2"}};
    for (const auto &row : rows) {
        EXPECT_FLOAT_EQ(row.value, lab().GetComp<UICompSlider>(row.slider)->GetValue())
            << row.slider;
        EXPECT_EQ(row.shown, Text(row.text));
    }
    EXPECT_EQ("REQUIRED_TARGET", Text("Tags"));

    // A slider moved and clicked is the shape's value.
    lab().GetComp<UICompSlider>("HitPoints")->SetValue(3.0f);
    ASSERT_TRUE(Click(lab(), "HitPoints"));
    lab().GetComp<UICompSlider>("Friction")->SetValue(0.25f);
    ASSERT_TRUE(Click(lab(), "Friction"));
    EXPECT_FLOAT_EQ(300.0f, ScreenObjectLabTestAccess(lab()).shape->GetSettings().hit_points);
    EXPECT_FLOAT_EQ(0.25f, ScreenObjectLabTestAccess(lab()).shape->GetSettings().friction);
    EXPECT_EQ("Hit Points: 300", Text("TextHitPoints"));
}

TEST_F(ObjectLabTest, AMaterialLineIsSelectedOnlyForAMaterialOfTheFile) {
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "data/actors/odd-plastic.xml",
        editorsenv::ActorFile({editorsenv::Value("material", "plastic")},
                              editorsenv::Polygon({{0, 0}, {4, 0}, {0, 4}}))));
    lab().SelectObject("actors/odd-plastic.xml");
    EXPECT_EQ(-1, lab().GetComp<UICompListbox>("Materials")->GetSelected());
    EXPECT_EQ(1, Count("Print", "Selected line -1\n"));
    lab().SelectObject("actors/wood-eight.xml");
    EXPECT_EQ(3, lab().GetComp<UICompListbox>("Materials")->GetSelected());
}

// Each prompt as the platform answers it, or does not: what changes, and the value it is asked
// with.
TEST_F(ObjectLabTest, PromptsChangeOnlyWhatTheirAnswerNames) {
    ActorBehavior tank("TANK");
    std::vector<std::string> asked;
    boot.core.platform.extension_hook = [&asked](const char *key, const char *parameter) {
        if (KV_StrStartsWith(key, "EditValue"))
            asked.push_back(std::string(key) + "=" + (parameter ? parameter : "(null)"));
    };
    ActorShape *shape = Editing("actors/enemy-tank.xml");
    ActorMaterial *enemy = shape->GetMaterial();
    int materials_before = ActorMaterial::GetCount();

    // Nobody answers: nothing changes.
    for (const char *button : {"Type", "Tags", "Material", "Behavior"})
        ASSERT_TRUE(Click(lab(), button));
    EXPECT_EQ(
        (std::vector<std::string>{"EditValue: Type=DYNAMIC", "EditValue: Tags=REQUIRED_TARGET",
                                  "EditValue: Material=enemy", "EditValue: Behavior=DEFAULT"}),
        asked);
    EXPECT_EQ(BODY_DYNAMIC, shape->GetSettings().body_type);
    EXPECT_STREQ("REQUIRED_TARGET", shape->GetSettings().tags.CStr());
    EXPECT_EQ(enemy, shape->GetMaterial());

    // Answers that name nothing known change nothing either, and make no material.
    Answer("EditValue: Type", "WOBBLY");
    Answer("EditValue: Material", "plastic");
    Answer("EditValue: Behavior", "HOVER");
    for (const char *button : {"Type", "Material", "Behavior"})
        ASSERT_TRUE(Click(lab(), button));
    EXPECT_EQ(BODY_DYNAMIC, shape->GetSettings().body_type);
    EXPECT_EQ(enemy, shape->GetMaterial());
    EXPECT_STREQ("DEFAULT", shape->GetBehavior()->GetName().CStr());
    EXPECT_EQ(materials_before, ActorMaterial::GetCount());

    boot.core.platform.extension_answers.clear();
    Answer("EditValue: Type", "STATIC");
    Answer("EditValue: Tags", "IMMORTAL,BULLET");
    Answer("EditValue: Material", "wood");
    Answer("EditValue: Behavior", "TANK");
    for (const char *button : {"Type", "Tags", "Material", "Behavior"})
        ASSERT_TRUE(Click(lab(), button));
    EXPECT_EQ(BODY_STATIC, shape->GetSettings().body_type);
    EXPECT_STREQ("IMMORTAL,BULLET", shape->GetSettings().tags.CStr());
    EXPECT_EQ(ActorFlags::IMMORTAL | ActorFlags::BULLET, shape->GetSettings().flags);
    EXPECT_EQ(ActorMaterial::GetByName("wood"), shape->GetMaterial()) << "the shared record";
    EXPECT_STREQ("enemy", enemy->GetName().CStr()) << "no record is renamed";
    EXPECT_EQ(&tank, shape->GetBehavior());
    EXPECT_EQ("STATIC", Text("Type"));
    EXPECT_EQ("wood", Text("Material"));
    EXPECT_EQ("TANK", Text("Behavior"));
    shape->SetBehavior(ActorBehavior::GetDefault());
}

// An answer that names no body type, material or behaviour leaves the value and says so on the
// status line, where it stays to be read; a long answer is shortened there, never the reason.
TEST_F(ObjectLabTest, AnUnknownAnswerIsSaidOnTheStatusLine) {
    ActorShape *shape = Editing("actors/enemy-tank.xml");
    ActorMaterial *enemy = shape->GetMaterial();
    const std::string long_name(300, 'n');
    const struct {
        const char *button;
        std::string answer;
        std::string begins, ends;
    } cases[] = {
        {"Type", "nosuch", "No body type 'nosuch'", "; it stays DYNAMIC."},
        {"Material", "nosuch", "No material 'nosuch'", "; it stays enemy."},
        {"Behavior", "nosuch", "No behaviour 'nosuch'", "; it stays DEFAULT."},
        {"Material", long_name, "No material 'nnn", "'; it stays enemy."},
    };
    UIComp *status = lab().GetComp("Status");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.answer.substr(0, 10));
        boot.core.platform.extension_answers.clear();
        Answer("EditValue: " + std::string(c.button), c.answer);
        ASSERT_TRUE(Click(lab(), c.button));
        EXPECT_EQ(BODY_DYNAMIC, shape->GetSettings().body_type);
        EXPECT_EQ(enemy, shape->GetMaterial());
        EXPECT_STREQ("DEFAULT", shape->GetBehavior()->GetName().CStr());
        const std::string shown = Text("Status");
        ASSERT_GE(shown.size(), c.begins.size() + c.ends.size());
        EXPECT_EQ(c.begins, shown.substr(0, c.begins.size()));
        EXPECT_EQ(c.ends, shown.substr(shown.size() - c.ends.size()));
        EXPECT_TRUE(!status->IsHidden() && !status->IsFading());
        lab().Update(30.0f);
        EXPECT_FALSE(status->IsFading()) << "what was refused stays";
        // Ends short of the buttons' column beside it ("Reset" shares its name with no text).
        status->UpdateSize();
        EXPECT_LT(status->GetAlignedPosition().x + status->GetWidth(),
                  lab().GetComp("Reset")->GetAlignedPosition().x);
    }
    // A known answer is taken.
    Answer("EditValue: Type", "STATIC");
    ASSERT_TRUE(Click(lab(), "Type"));
    EXPECT_EQ(BODY_STATIC, shape->GetSettings().body_type);
}

// What was saved is what the editor, the previews and the game read next, over the packed file
// of the same name.
TEST_F(ObjectLabTest, SaveWritesTheActorFileThatIsReadInsteadOfThePackedOne) {
    ActorShape *shape = Editing("actors/enemy-tank.xml");
    ActorShapeTestAccess(shape).settings.hit_points = 420.0f;
    ASSERT_TRUE(Press(20, 20)); // a seventh point
    ASSERT_TRUE(Click(lab(), "Save"));
    EXPECT_EQ("Save OK", Text("Status"));
    UIComp *status = lab().GetComp("Status");
    // In full until there was time to read it, then fading.
    EXPECT_TRUE(!status->IsHidden() && !status->IsFading());
    EXPECT_EQ(1.0f, status->GetFadeKey());
    lab().Update(EditorStatusLine::ReadingTime("Save OK") - 0.1f);
    EXPECT_FALSE(status->IsFading());
    lab().Update(0.2f);
    EXPECT_TRUE(status->IsFading());

    ShapeCache fresh;
    ActorShape *read = fresh.GetShape("actors/enemy-tank.xml");
    EXPECT_FLOAT_EQ(420.0f, read->GetSettings().hit_points);
    ASSERT_EQ(7, read->GetVertexCount());
    EXPECT_EQ(20.0f, read->GetVertex(6).x);
    EXPECT_TRUE(TempTree::Exists(boot.core.tree.ResPath("data/actors/enemy-tank.xml")));
}

TEST_F(ObjectLabTest, SaveReportsAFileThatCannotBeWritten) {
    // A file where the actors' folder would have to be made.
    ASSERT_TRUE(boot.core.tree.WriteRes("data", "not a folder"));
    Editing("actors/enemy-tank.xml");
    ASSERT_TRUE(Click(lab(), "Save"));
    EXPECT_EQ("Save failed", Text("Status"));
    ASSERT_TRUE(Click(lab(), "Reset"));
    EXPECT_EQ("Reset OK", Text("Status"));
    EXPECT_EQ(0, ScreenObjectLabTestAccess(lab()).shape->GetVertexCount());
}

TEST_F(ObjectLabTest, PointsSnapToWholePixelsWhileTheyAreDragged) {
    ActorShape *shape = Editing("actors/wood-eight.xml");
    // 5 screen pixels (half a shape pixel) from the first point (-10, -24): it is taken.
    ASSERT_TRUE(Press(-10.3f, -23.6f));
    ASSERT_EQ(0, ScreenObjectLabTestAccess(lab()).dragged_point);
    const struct {
        float x, y;
        Vector2 stored;
    } moves[] = {{2.6f, -0.4f, Vector2(3.0f, 0.0f)}, {-2.6f, 0.0f, Vector2(-2.0f, 0.0f)}};
    for (const auto &m : moves) {
        ASSERT_TRUE(Press(m.x, m.y, KV_EVENT_POINTER_MOVE));
        EXPECT_EQ(m.stored.x, shape->GetVertex(0).x) << m.x;
        EXPECT_EQ(m.stored.y, shape->GetVertex(0).y) << m.y;
    }
    ASSERT_TRUE(Press(1.6f, 1.6f, KV_EVENT_BUTTON_UP));
    EXPECT_EQ(ScreenObjectLab::kNoPoint, ScreenObjectLabTestAccess(lab()).dragged_point);
    EXPECT_EQ(2.0f, shape->GetVertex(0).x);
    // No longer dragged: a move leaves it.
    ASSERT_TRUE(Press(7.0f, 7.0f, KV_EVENT_POINTER_MOVE));
    EXPECT_EQ(2.0f, shape->GetVertex(0).x);
    EXPECT_EQ(8, shape->GetVertexCount()) << "a full polygon takes no further point";
}

TEST_F(ObjectLabTest, AChainTakesPointsUpToItsMostAndTheListGrowsForThem) {
    ActorShape *shape = Editing("actors/terrain-hill.xml", 1.0f);
    ASSERT_EQ(5, shape->GetVertexCount());
    // Each point further from the others than a press takes.
    for (int i = 5; i < ScreenObjectLab::kMaxChainPoints; i++)
        ASSERT_TRUE(Press(10.0f + 3.0f * (float)i, 100.0f + 6.0f * (float)(i % 2)));
    ASSERT_EQ(ScreenObjectLab::kMaxChainPoints, shape->GetVertexCount());
    EXPECT_EQ(63, ScreenObjectLabTestAccess(lab()).dragged_point) << "the newest point is dragged";
    EXPECT_EQ(10.0f + 3.0f * 63.0f, shape->GetVertex(63).x);
    EXPECT_EQ(-200.0f, shape->GetVertex(0).x) << "the file's points are kept";
    // No 65th.
    ASSERT_TRUE(Press(220.0f, 0.0f));
    EXPECT_EQ(ScreenObjectLab::kMaxChainPoints, shape->GetVertexCount());
    EXPECT_EQ(ScreenObjectLab::kNoPoint, ScreenObjectLabTestAccess(lab()).dragged_point);
}

TEST_F(ObjectLabTest, PressesThatEditNothing) {
    ActorShape *shape = Editing("actors/wood-eight.xml");
    // Another pointer, and presses outside the edit area (answered as not handled).
    EXPECT_TRUE(Press(0, 0, KV_EVENT_BUTTON_DOWN, 1));
    KvEvent outside = Pointer(KV_EVENT_BUTTON_DOWN, 5.0f, 760.0f);
    EXPECT_FALSE(lab().OnInputEvent(&outside));
    EXPECT_EQ(ScreenObjectLab::kNoPoint, ScreenObjectLabTestAccess(lab()).dragged_point);

    // Until a draw fitted the zoom, points cannot be measured: nothing is placed or moved.
    while (shape->GetVertexCount() > 3)
        shape->RemoveLastVertex();
    ScreenObjectLabTestAccess(lab()).zoom = 0.0f;
    ASSERT_TRUE(Press(0, 0));
    ASSERT_TRUE(Press(0, 0, KV_EVENT_POINTER_MOVE));
    EXPECT_EQ(3, shape->GetVertexCount());
    EXPECT_EQ(ScreenObjectLab::kNoPoint, ScreenObjectLabTestAccess(lab()).dragged_point);

    // BACKSPACE takes the last point away, never below none.
    for (int expected : {2, 1, 0, 0}) {
        ASSERT_TRUE(Backspace());
        EXPECT_EQ(expected, shape->GetVertexCount());
    }
}

TEST_F(ObjectLabTest, ACircleIsMovedByItsCentreAndSizedByDraggingElsewhere) {
    ActorShape *shape = Editing("actors/ammo-rock.xml");
    ASSERT_TRUE(Press(0.3f, 0.2f));
    ASSERT_EQ(ScreenObjectLab::kCircleCentre, ScreenObjectLabTestAccess(lab()).dragged_point);
    ASSERT_TRUE(Press(4.4f, 1.0f, KV_EVENT_BUTTON_UP));
    EXPECT_EQ(4.0f, shape->GetSettings().circle_offset.x);

    ASSERT_TRUE(Press(20.0f, 0.0f)); // away from the centre: nothing taken
    EXPECT_EQ(ScreenObjectLab::kNoPoint, ScreenObjectLabTestAccess(lab()).dragged_point);
    ASSERT_TRUE(Press(13.0f, 9.0f, KV_EVENT_POINTER_MOVE));
    EXPECT_EQ(10.0f, shape->GetSettings().radius) << "only while the button is held";
    Hold(KV_KEY_MOUSE_BUTTON_LEFT);
    ASSERT_TRUE(Press(13.0f, 9.0f, KV_EVENT_POINTER_MOVE));
    EXPECT_EQ(15.0f, shape->GetSettings().radius)
        << "the whole pixels of the distance from the origin";
}

// The picture at the fitted zoom without filtering, then per point an edge, its normal and a
// square of four lines: a polygon closed, a chain open; two points in one place have no normal.
TEST_F(ObjectLabTest, TheOutlineIsDrawnOverThePictureAtTheFittedZoom) {
    const struct {
        const char *file;
        std::vector<Vector2> points;
        int lines;
    } cases[] = {
        {"actors/wood-eight.xml", {}, 8 * 6},
        {"actors/terrain-hill.xml", {}, 4 * 6},
        {"actors/enemy-tank.xml", {{0, 0}, {0, 0}, {10, 0}}, 3 * 6 - 1},
    };
    for (const auto &c : cases) {
        lab().SelectObject(c.file);
        if (!c.points.empty()) {
            ActorShape *shape = ScreenObjectLabTestAccess(lab()).shape;
            shape->ClearVertices();
            for (const Vector2 &point : c.points)
                shape->AddVertex(point);
        }
        recorder->Clear();
        lab().Draw(0.016f);
        // The shape comes last: its picture between the two filter switches, then its lines.
        std::vector<KvRecorder::Call> calls = recorder->Calls();
        size_t last_filter = calls.size();
        for (size_t i = 0; i < calls.size(); i++)
            if (calls[i].row == "SetPixelFilter")
                last_filter = i;
        ASSERT_GE(last_filter, 2u) << c.file;
        ASSERT_LT(last_filter, calls.size());
        EXPECT_EQ(1.0, calls[last_filter].numbers[0]);
        EXPECT_EQ("DrawBitmapRS", calls[last_filter - 1].row);
        EXPECT_EQ(ScreenObjectLabTestAccess(lab()).shape->GetBitmap()->name,
                  calls[last_filter - 1].text);
        EXPECT_EQ("SetPixelFilter", calls[last_filter - 2].row);
        EXPECT_EQ(0.0, calls[last_filter - 2].numbers[0]);
        int lines = 0;
        for (size_t i = last_filter; i < calls.size(); i++)
            lines += calls[i].row == "DrawLine";
        EXPECT_EQ(c.lines, lines) << c.file;
    }
    // wood-eight is 48 pixels: 460 x 520 pixels of edit area hold it 460 / 53 times.
    lab().SelectObject("actors/wood-eight.xml");
    lab().Draw(0.016f);
    EXPECT_FLOAT_EQ(460.0f / 53.0f, ScreenObjectLabTestAccess(lab()).zoom);
    EXPECT_EQ(g_ScreenManager.GetCompPosition(lab().GetComp("GridCenter")).x,
              ScreenObjectLabTestAccess(lab()).grid_center.x);
}

} // namespace
