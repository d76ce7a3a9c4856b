// The level editor over the packed game data: what an enter sets up, the shape stepping, the
// wheel, placing and picking with the pointer, the keys, the settling step, the file dialogs'
// answers, playing with and without the game, the camera and its zoom limit, the "LoadWorld"
// message, and the drawing order and marks.
#include "editors/screen-world-lab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/ui-comp-button.h"
#include "editors-env.h"
#include "game/game-baron-tumble.h"
#include "korva-names.h"
#include "physics/box2d-compat.h"
#include "screen-manager-test-access.h"

namespace {

// The tests drive the editor through its input, its buttons, Update and Draw, then check its
// private state through ScreenWorldLabTestAccess and its output through the calls the recorder
// kept. The world starts as the level template: one actor, the hill, and one decoration, the
// cloud, so the counts expected after placing or deleting start from one, not zero.
class WorldLabTest : public WorldLabEnv {
  protected:
    // Takes the event by value so that the result of Key, Wheel or Pointer can be passed straight
    // in, while OnInputEvent still gets an address.
    bool Input(KvEvent event) { return lab().OnInputEvent(&event); }
    // A press of the button at a screen point, in the world below the tool bar.
    void ClickAt(float x, float y, int button = KV_KEY_MOUSE_BUTTON_LEFT) {
        // A failed ASSERT leaves only this helper, not the test that called it: the test runs on,
        // and its own checks then fail too.
        ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_DOWN, x, y, button)));
    }
    // The answer depends on the camera and zoom at the moment of the call, so a point has to be
    // converted while the view is still the one clicked in.
    Vector2 WorldAt(float x, float y) { return world().ScreenToWorld(Vector2(x, y)); }

    // The names of the bitmaps drawn, in order.
    std::vector<std::string> DrawnBitmaps() const {
        // Covers everything drawn since the recorder was last cleared, so a test that compares two
        // drawings clears it in between.
        std::vector<std::string> names;
        for (const KvRecorder::Call &call : recorder->Calls("DrawBitmapRS"))
            names.push_back(call.text);
        return names;
    }
    // Gives the first index, or -1 when the name was not drawn. As -1 is less than every real
    // index, a "drawn before" comparison alone would also pass for a missing bitmap; the callers
    // check for >= 0 as well.
    static int IndexOf(const std::vector<std::string> &names, const std::string &name) {
        for (size_t i = 0; i < names.size(); i++)
            if (names[i] == name)
                return (int)i;
        return -1;
    }
};

TEST_F(WorldLabTest, EnteringStartsFromTheTemplateReadyToPlaceTheFirstShape) {
    // As the program's first enter finds it.
    g_ScreenManager.PopScreen(&lab(), false);
    // The update of zero seconds carries the pop through without moving time on. The editor has to
    // be out of the stack first, because pushing a screen that is still open is refused and would
    // not enter it again.
    g_ScreenManager.UpdateStack(0.0f);
    // Switched off by hand so that finding it on again further down proves that the enter did it.
    world().SetEditorMode(false);
    Push(lab());
    EXPECT_STREQ("NONE", g_Wardrobe.GetActiveItemId());
    EXPECT_EQ(ScreenWorldLab::ModeCreate, ScreenWorldLabTestAccess(lab()).mode);
    EXPECT_EQ(0.0f, ScreenWorldLabTestAccess(lab()).placing_angle);
    EXPECT_EQ(1.0f, ScreenWorldLabTestAccess(lab()).placing_scale);
    EXPECT_EQ(0, ScreenWorldLabTestAccess(lab()).shape_index);
    EXPECT_STREQ("actors/ammo-rock.xml", lab().GetPlacingShape()->GetName());
    EXPECT_EQ(nullptr, lab().GetSelectedActor());
    EXPECT_TRUE(world().IsEditorMode());
    ASSERT_EQ(1, world().GetActors().Count());
    EXPECT_STREQ("actors/terrain-hill.xml", world().GetActors()[0]->GetShape()->GetName());
    EXPECT_STREQ("Play", lab().GetComp<UICompButton>("Play")->GetText());
    // Made in editor mode, the template's decoration can be picked from the first enter on.
    ASSERT_EQ(1, world().GetDecorations().Count());
    // GetActorAt is given a world point on the cloud and has to find a decoration, not just one of
    // the actors.
    EXPECT_EQ(world().GetDecorations()[0], world().GetActorAt(Vector2(-8.0f, -10.0f)));
}

TEST_F(WorldLabTest, ThePlayButtonSaysSaveAndPlayOverTheGame) {
    g_ScreenManager.PopScreen(&lab(), false);
    g_ScreenManager.UpdateStack(0.0f);
    // The game is pushed first so that it already lies under the editor when the editor enters,
    // which is when the button's text is expected to differ from plain "Play".
    Push(GameScreen());
    Push(lab());
    EXPECT_STREQ("Save & Play", lab().GetComp<UICompButton>("Play")->GetText());
}

TEST_F(WorldLabTest, ShapesAreSteppedThroughWithAAndZ) {
    int count = g_ShapeCache.GetActorFileCount();
    // The expected indices below hold for exactly five files: the last is 4, and the wrapped
    // results are worked out from 5.
    ASSERT_EQ(5, count);
    // The two ends differ: 'A' on the last shape (4) goes round to 0, while 'Z' on the first stays
    // at 0 and does not go round to 4.
    const struct {
        int from;
        int key;
        int expected;
    } steps[] = {{0, 'Z', 0}, {0, 'A', 1}, {3, 'A', 4}, {4, 'A', 0}, {2, 'Z', 1}};
    for (const auto &s : steps) {
        lab().SelectShape(s.from);
        ASSERT_TRUE(Input(Key(s.key)));
        EXPECT_EQ(s.expected, ScreenWorldLabTestAccess(lab()).shape_index)
            << s.from << " " << (char)s.key;
        EXPECT_STREQ(g_ShapeCache.GetActorFileName(s.expected).CStr(),
                     lab().GetPlacingShape()->GetName());
    }
    // SelectShape follows the same rule for any index: a negative one becomes 0, and one past the
    // end goes round, so 7 with five files gives 7 - 5 = 2.
    lab().SelectShape(-3);
    EXPECT_EQ(0, ScreenWorldLabTestAccess(lab()).shape_index);
    lab().SelectShape(7);
    EXPECT_EQ(2, ScreenWorldLabTestAccess(lab()).shape_index);

    // Without actor files there is nothing to place, and a click places nothing.
    kv->RemoveSearchPath("res://data/");
    // The cache works from the list it made earlier, so taking the search path away shows only
    // once the files are listed again.
    g_ShapeCache.ListActorFiles();
    lab().SelectShape(3);
    EXPECT_EQ(0, ScreenWorldLabTestAccess(lab()).shape_index);
    EXPECT_EQ(nullptr, lab().GetPlacingShape());
    ClickAt(500.0f, 400.0f);
    EXPECT_EQ(1, world().GetActors().Count());
    kv->AddSearchPath("res://data/", true);
}

TEST_F(WorldLabTest, TheWheelTurnsOrWithAltScalesTheShapeAndRStraightensIt) {
    // A delta of 120 turns the shape by pi/4, 45 degrees, and -240 by twice that the other way.
    // SHIFT cuts the step to a tenth: pi/40, 4.5 degrees, or a scale of 1.01 in place of 1.1. With
    // ALT the angle stays as it was.
    const struct {
        bool alt, shift;
        int delta;
        float angle, scale;
    } cases[] = {
        {false, false, 120, kPi / 4.0f, 1.0f},   {false, true, 120, kPi / 40.0f, 1.0f},
        {false, false, -240, -kPi / 2.0f, 1.0f}, {true, false, 120, 0.0f, 1.1f},
        {true, true, 120, 0.0f, 1.01f},
    };
    for (const auto &c : cases) {
        // Turns and scales add up from one wheel event to the next, so each case starts from a
        // straightened shape. Without this the second case would end at pi/4 + pi/40.
        ASSERT_TRUE(Input(Key('R')));
        if (c.alt)
            Hold(KV_KEY_ALT);
        if (c.shift)
            Hold(KV_KEY_SHIFT);
        ASSERT_TRUE(Input(Wheel(c.delta)));
        EXPECT_NEAR(c.angle, ScreenWorldLabTestAccess(lab()).placing_angle, 1e-5)
            << c.delta << c.alt << c.shift;
        EXPECT_NEAR(c.scale, ScreenWorldLabTestAccess(lab()).placing_scale, 1e-5)
            << c.delta << c.alt << c.shift;
        // Both keys are let go whichever of them was held, so that no case inherits a modifier
        // from the one before.
        Release(KV_KEY_ALT);
        Release(KV_KEY_SHIFT);
    }
    ASSERT_TRUE(Input(Key('R')));
    EXPECT_EQ(0.0f, ScreenWorldLabTestAccess(lab()).placing_angle);
    EXPECT_EQ(1.0f, ScreenWorldLabTestAccess(lab()).placing_scale);
}

TEST_F(WorldLabTest, ClicksPlaceActorsOrWithShiftDecorationsButNotOverTheToolBar) {
    lab().SelectShape(1); // the tank
    // Values other than the defaults of 0 and 1, so that the placed actor shows whether they were
    // handed on.
    ScreenWorldLabTestAccess(lab()).placing_angle = 0.5f;
    ScreenWorldLabTestAccess(lab()).placing_scale = 1.5f;
    // Bounds the terrain could not give: as long as x2 is still 1 nothing has recalculated them,
    // and any other value shows that a click did.
    world().SetWorldBounds(WorldRect(-1.0f, -1.0f, 1.0f, 1.0f));

    // The tool bar takes the click: nothing placed, the bounds not calculated.
    ClickAt(400.0f, 20.0f);
    EXPECT_EQ(1, world().GetActors().Count());
    EXPECT_EQ(1.0f, world().GetWorldBounds().x2);

    Vector2 w = WorldAt(500.0f, 400.0f);
    ClickAt(500.0f, 400.0f);
    ASSERT_EQ(2, world().GetActors().Count());
    Actor *tank = world().GetActors().Last();
    EXPECT_STREQ("actors/enemy-tank.xml", tank->GetShape()->GetName());
    EXPECT_NEAR(w.x, tank->GetPosition().x, 1e-4);
    EXPECT_NEAR(w.y, tank->GetPosition().y, 1e-4);
    EXPECT_NEAR(0.5f, tank->GetAngle(), 1e-5);
    EXPECT_EQ(1.5f, tank->GetScale());
    EXPECT_NE(1.0f, world().GetWorldBounds().x2) << "calculated from the terrain";

    Hold(KV_KEY_SHIFT);
    ClickAt(300.0f, 300.0f);
    EXPECT_EQ(2, world().GetActors().Count());
    // The template's cloud and the new one. The actor count above stays at 2, so the shape went
    // into one list only.
    ASSERT_EQ(2, world().GetDecorations().Count());
    EXPECT_STREQ("actors/enemy-tank.xml", world().GetDecorations().Last()->GetShape()->GetName());

    // A second pointer places nothing.
    Release(KV_KEY_SHIFT);
    ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_DOWN, 600.0f, 300.0f, 510, 1)));
    // SHIFT was let go before this press, so a shape placed by mistake would have been an actor
    // and would show in this count.
    EXPECT_EQ(2, world().GetActors().Count());
}

TEST_F(WorldLabTest, BackspaceTakesTheNewestActorOrWithShiftTheNewestDecoration) {
    lab().SelectShape(1);
    ClickAt(500.0f, 300.0f);
    ClickAt(600.0f, 300.0f);
    ASSERT_EQ(3, world().GetActors().Count());
    Actor *newest = world().GetActors().Last();
    // Index 0 is the template's hill, so 1 is the tank placed first.
    Actor *older = world().GetActors()[1];
    // Set directly, because in create mode a click places a shape and does not pick one.
    ScreenWorldLabTestAccess(lab()).selected_actor = newest;

    ASSERT_TRUE(Input(Key(KV_KEY_BACKSPACE)));
    ASSERT_EQ(2, world().GetActors().Count());
    EXPECT_EQ(older, world().GetActors().Last());
    // The selection is a bare pointer to the actor just destroyed; left set, the editor would go
    // on using freed memory.
    EXPECT_EQ(nullptr, lab().GetSelectedActor()) << "it was the selection";

    Hold(KV_KEY_SHIFT);
    // The first press removes the only decoration. The second finds the list empty: the key still
    // counts as handled and nothing changes, and the actors are not taken in place of decorations.
    for (int expected : {0, 0}) {
        ASSERT_TRUE(Input(Key(KV_KEY_BACKSPACE)));
        EXPECT_EQ(expected, world().GetDecorations().Count());
    }
    EXPECT_EQ(2, world().GetActors().Count());
    Release(KV_KEY_SHIFT);
    // Takes the remaining tank, then the hill, then presses once more on an empty list.
    for (int expected : {1, 0, 0}) {
        ASSERT_TRUE(Input(Key(KV_KEY_BACKSPACE)));
        EXPECT_EQ(expected, world().GetActors().Count());
    }
}

TEST_F(WorldLabTest, InEditModeAClickPicksAnActorThatIsDraggedTurnedMarkedAndDeleted) {
    lab().SelectShape(1);
    // The tank has to be placed before the switch to edit mode, where the same click picks
    // instead.
    ClickAt(500.0f, 300.0f);
    Actor *tank = world().GetActors().Last();
    ASSERT_TRUE(Click(lab(), "ModeEdit"));
    Vector2 start = tank->GetPosition();

    ClickAt(500.0f, 300.0f);
    ASSERT_EQ(tank, lab().GetSelectedActor());
    // Dragged by what the pointer moved in the world, only while the button is held.
    KvEvent move = Pointer(KV_EVENT_POINTER_MOVE, 530.0f, 290.0f);
    // The drag is measured from the event's own previous position, not from where the button went
    // down. Here the pointer goes 30 pixels right and 10 up.
    move.pointer.prev_x = 500;
    move.pointer.prev_y = 300;
    ASSERT_TRUE(Input(move));
    // The button is not held yet, so the same event that drags the tank below must leave it alone
    // here.
    EXPECT_EQ(start.x, tank->GetPosition().x);
    Hold(KV_KEY_MOUSE_BUTTON_LEFT);
    ASSERT_TRUE(Input(move));
    // The difference of two converted points: the camera's centre cancels out and only the scale
    // from pixels to world units remains.
    Vector2 d = WorldAt(530.0f, 290.0f) - WorldAt(500.0f, 300.0f);
    EXPECT_NEAR(start.x + d.x, tank->GetPosition().x, 1e-4);
    EXPECT_NEAR(start.y + d.y, tank->GetPosition().y, 1e-4);
    // The initial position has to move along with the current one; a drag that changed only the
    // body would leave the two apart.
    EXPECT_NEAR(tank->GetPosition().x, tank->GetInitialPosition().x, 1e-6);
    EXPECT_TRUE(tank->GetBody()->IsAwake());
    Release(KV_KEY_MOUSE_BUTTON_LEFT);

    // CONTROL turns it and sets its travel; without CONTROL the arrows move the view.
    Hold(KV_KEY_CONTROL);
    Hold(KV_KEY_RIGHT);
    Hold(KV_KEY_UP);
    Vector2 centre = world().GetCameraCenter();
    // A quarter of a second brings both the angle and the behaviour constant to 0.25, so each
    // changes by one unit per second. The camera must not move although RIGHT is held, since
    // CONTROL takes the arrows over.
    lab().Update(0.25f);
    EXPECT_NEAR(0.25f, tank->GetAngle(), 1e-5);
    EXPECT_NEAR(0.25f, tank->GetBehaviorConstFloat(), 1e-6);
    EXPECT_EQ(centre.x, world().GetCameraCenter().x);
    Release(KV_KEY_CONTROL);
    Release(KV_KEY_UP);

    ASSERT_TRUE(Input(Key('H')));
    EXPECT_TRUE(tank->HasFlag(ActorFlags::HARDCORE_DECORATION));
    ASSERT_TRUE(Input(Key('H')));
    EXPECT_FALSE(tank->HasFlag(ActorFlags::HARDCORE_DECORATION));

    ASSERT_TRUE(Input(Key(KV_KEY_DELETE)));
    EXPECT_EQ(nullptr, lab().GetSelectedActor());
    EXPECT_EQ(1, world().GetActors().Count());
    // A click on nothing picks nothing; DELETE then has nothing to delete.
    ClickAt(900.0f, 150.0f);
    EXPECT_EQ(nullptr, lab().GetSelectedActor());
    // With no selection the key is still handled, and the hill that is left must not be deleted in
    // place of one.
    ASSERT_TRUE(Input(Key(KV_KEY_DELETE)));
    EXPECT_EQ(1, world().GetActors().Count());
}

TEST_F(WorldLabTest, ARightClickOpensTheActorPanelInEditMode) {
    ClickAt(500.0f, 300.0f, KV_KEY_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(&lab(), g_ScreenManager.PeekScreen(0)) << "not in ModeCreate";
    ASSERT_TRUE(Click(lab(), "ModeEdit"));
    // The hill's world position is turned into a screen point so that the click lands on it
    // whatever the camera shows.
    Vector2 hill = world().WorldToScreen(world().GetActors()[0]->GetPosition());
    ClickAt(hill.x, hill.y, KV_KEY_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(world().GetActors()[0], lab().GetSelectedActor());
    EXPECT_EQ(&screens().actor_parms, g_ScreenManager.PeekScreen(0));
    // The panel on top: the editor takes no input.
    ASSERT_TRUE(Input(Key(KV_KEY_DELETE)));
    EXPECT_EQ(1, world().GetActors().Count());
}

// The world stands still every frame; "UpdateStep" lets it run half a second with the
// decorations held, then wakes them.
TEST_F(WorldLabTest, TheWorldStandsStillButSettlesOnUpdateStep) {
    lab().SelectShape(1);
    ClickAt(500.0f, 200.0f);
    Actor *tank = world().GetActors().Last();
    Actor *cloud = world().GetDecorations()[0];
    float tank_y = tank->GetPosition().y, cloud_y = cloud->GetPosition().y;
    // The same half second that "UpdateStep" simulates, so the fall seen afterwards comes from the
    // button and not from time passing.
    lab().Update(0.5f);
    EXPECT_EQ(tank_y, tank->GetPosition().y);

    ASSERT_TRUE(Click(lab(), "UpdateStep"));
    // World y grows downwards, so a fallen tank has the larger y.
    EXPECT_GT(tank->GetPosition().y, tank_y + 0.5f) << "the tank fell for 30 steps of 1/60 s";
    EXPECT_EQ(cloud_y, cloud->GetPosition().y) << "the dynamic cloud was held";
    // Holding the decorations must not outlast the step: the cloud's body has to be both awake and
    // active again afterwards.
    EXPECT_TRUE(cloud->GetBody()->IsAwake());
    EXPECT_TRUE(b2compat::IsActive(cloud->GetBody()));
}

TEST_F(WorldLabTest, SaveAndLoadTakeTheDialogsAnswersAsFileNames) {
    // Nobody answers: only the print.
    ASSERT_TRUE(Click(lab(), "Save"));
    ASSERT_TRUE(Click(lab(), "Load"));
    EXPECT_EQ(2, Count("Print", "Selected ''\n"));

    // Backslashes become slashes, and the name is taken below "data/". The ending is added only to
    // a name without ".xml" anywhere in it: "levels\\a" gains one, while "a.xml.bak" is kept as it
    // is.
    const struct {
        const char *answer;
        const char *written;
    } saves[] = {{"levels\\a", "data/levels/a.xml"},
                 {"a.xml.bak", "data/a.xml.bak"},
                 {"levels/b.xml", "data/levels/b.xml"}};
    for (const auto &s : saves) {
        boot.core.platform.extension_answers = {{"SaveFileDialog", s.answer}};
        ASSERT_TRUE(Click(lab(), "Save"));
        // The print shows the answer as the dialog gave it, before the backslash is turned and the
        // ending added.
        EXPECT_EQ(1, Count("Print", std::string("Selected '") + s.answer + "'\n"));
        EXPECT_TRUE(TempTree::Exists(boot.core.tree.ResPath(s.written))) << s.answer;
    }

    // Answers that would not fit the path buffer are refused.
    std::string long_name(ScreenWorldLab::kPathBufferSize - 4, 'x');
    boot.core.platform.extension_answers = {{"SaveFileDialog", long_name},
                                            {"OpenFileDialog", long_name + "xxxx"}};
    // Counted beforehand because the recorder still holds what the earlier saves said; only the
    // two new popups matter.
    int popups = (int)Texts("Popup").size();
    ASSERT_TRUE(Click(lab(), "Save"));
    ASSERT_TRUE(Click(lab(), "Load"));
    EXPECT_EQ(popups + 2, (int)Texts("Popup").size());
    EXPECT_FALSE(TempTree::Exists(boot.core.tree.ResPath("data/" + long_name + ".xml")));
    EXPECT_EQ(1, world().GetActors().Count()) << "the world stays";

    // A loaded level replaces the world and the selection.
    ScreenWorldLabTestAccess(lab()).selected_actor = world().GetActors()[0];
    // The file from the first save above, made when the world held just the hill. This answer has
    // "data" in front and backslashes, and loading has to cope with both.
    boot.core.platform.extension_answers = {{"OpenFileDialog", "data\\levels\\a.xml"}};
    // Makes the world differ from the saved file: without a real load the count below would be 2.
    world().CreateActor(g_ShapeCache.GetShape("actors/enemy-tank.xml"), Vector2(0, 0), 0, 1,
                        LAYER_FOREGROUND);
    ASSERT_TRUE(Click(lab(), "Load"));
    EXPECT_EQ(nullptr, lab().GetSelectedActor());
    EXPECT_EQ(1, world().GetActors().Count()) << "as saved";
}

// What the editor saved is what is read next, over the packed file of the same name (the
// template, once the designer agrees to replace it with the level begun from it).
TEST_F(WorldLabTest, ASavedLevelIsReadInsteadOfThePackedOne) {
    lab().SelectShape(1);
    ClickAt(500.0f, 300.0f);
    // Answers are looked up by the extension call and, for "EditValue", by the question asked too.
    // The template already exists as a packed file, so the save goes ahead only after the "yes".
    boot.core.platform.extension_answers = {
        {"SaveFileDialog", "terrains/white/level-template.xml"},
        {"EditValue: res://data/terrains/white/level-template.xml exists. Type yes to replace it",
         "yes"}};
    ASSERT_TRUE(Click(lab(), "Save"));
    // Reset reads the template again by its name. The packed one holds a single actor, so finding
    // two shows that the saved file was read.
    ASSERT_TRUE(Click(lab(), "Reset"));
    ASSERT_EQ(2, world().GetActors().Count());
    EXPECT_STREQ("actors/enemy-tank.xml", world().GetActors()[1]->GetShape()->GetName());
}

TEST_F(WorldLabTest, PlayWithoutTheGameSavesATemporaryLevelAndPushesTheGame) {
    ASSERT_TRUE(g_GameManager.SetActiveGame(Game().GetName()));
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&GameScreen()));
    lab().SelectShape(1);
    ClickAt(500.0f, 300.0f);
    ASSERT_TRUE(Click(lab(), "Play"));
    // Comparing the whole list also proves that the game was given a level only once.
    EXPECT_EQ(std::vector<std::string>{"user://temp-level.xml"}, Game().levels);
    EXPECT_TRUE(TempTree::Exists(boot.core.tree.UserPath("temp-level.xml")));
    EXPECT_EQ(&GameScreen(), g_ScreenManager.PeekScreen(0));
    EXPECT_TRUE(lab().IsInStack()) << "the editor stays under the game";
}

// The game itself sets up what was edited: the level it loads holds the actor just placed, where
// it was placed.
TEST_F(WorldLabTest, PlayHandsTheEditToTheGame) {
    g_GameBaronTumble.Load();
    // The game lets go of its world and resources however the test ends.
    struct Unloaded {
        // A failed ASSERT returns from the test at once, so plain calls at its end would be
        // skipped; a destructor runs on every way out. The game is a global that outlives the
        // test, and it is unloaded before PhysicsServices lets go of it.
        ~Unloaded() {
            g_GameBaronTumble.Unload();
            PhysicsServices::SetGame(nullptr);
        }
    } unloaded;
    ASSERT_TRUE(g_GameManager.SetActiveGame(g_GameBaronTumble.GetName()));
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&GameScreen()));
    lab().SelectShape(1);
    ClickAt(500.0f, 300.0f);
    // Copied before "Play", so the comparison does not depend on what the editor's world does
    // afterwards.
    Vector2 placed = world().GetActors().Last()->GetPosition();
    ASSERT_TRUE(Click(lab(), "Play"));

    EXPECT_STREQ("user://temp-level.xml", g_GameBaronTumble.GetLevelFile());
    const DynArray<Actor *> &played = g_GameBaronTumble.GetWorld()->GetActors();
    int tanks = 0;
    for (int i = 0; i < played.Count(); i++) {
        if (!KV_StrEqual(played[i]->GetShape()->GetName(), "actors/enemy-tank.xml"))
            continue;
        tanks++;
        // The position has been written to the level file and read back, so it is compared less
        // tightly than right after a click (1e-3 against 1e-4).
        EXPECT_NEAR(placed.x, played[i]->GetPosition().x, 1e-3);
        EXPECT_NEAR(placed.y, played[i]->GetPosition().y, 1e-3);
    }
    EXPECT_EQ(1, tanks);
    EXPECT_EQ(2, played.Count()) << "the template's hill and the tank";
}

// A level that could not be saved is not played: the game would play what the file held.
TEST_F(WorldLabTest, PlayStopsWhenTheLevelCannotBeSaved) {
    ASSERT_TRUE(g_GameManager.SetActiveGame(Game().GetName()));
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&GameScreen()));
    // Writing a file below "temp-level.xml" turns that name into a folder, so the level cannot be
    // written there as a file.
    ASSERT_TRUE(TempTree::Write(boot.core.tree.UserPath("temp-level.xml/blocked"), "a folder"));
    ASSERT_TRUE(Click(lab(), "Play"));
    EXPECT_TRUE(Game().levels.empty());
    EXPECT_EQ(&lab(), g_ScreenManager.PeekScreen(0));
    EXPECT_EQ(1, Count("Popup", "ScreenWorldLab: the level could not be saved to "
                                "'user://temp-level.xml'; it is not played."));
}

TEST_F(WorldLabTest, SaveAndPlayOverTheGameSavesItsLevelAndReturnsToIt) {
    ASSERT_TRUE(g_GameManager.SetActiveGame(Game().GetName()));
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "data/levels/cell.xml",
        editorsenv::Database(
            editorsenv::Array("actors", {"actor=\"actors/terrain-hill.xml\" x=\"0\" y=\"3\""}))));
    g_ScreenManager.PopScreen(&lab(), false);
    g_ScreenManager.UpdateStack(0.0f);
    Push(GameScreen());
    Push(lab());
    // The message tells the editor which level the game is on. "Play" then saves to that file and
    // hands its name back, in place of the temporary level used without the game.
    g_ScreenManager.SendScreenMessage(&GameScreen(), &lab(), "LoadWorld", "levels/cell.xml");
    lab().SelectShape(1);
    ClickAt(500.0f, 300.0f);
    ASSERT_TRUE(Click(lab(), "Play"));
    EXPECT_EQ(std::vector<std::string>{"levels/cell.xml"}, Game().levels);
    // The file written above names only the hill, so the word can come only from the editor's
    // save.
    EXPECT_NE(std::string::npos,
              TempTree::Read(boot.core.tree.ResPath("data/levels/cell.xml")).find("enemy-tank"));
    EXPECT_TRUE(lab().IsLeaving()) << "the editor fades out to the game";
}

// The game's T sends "LoadWorld" to an editor that may already be open (its push is refused):
// the actor picked in the old world must not outlive it.
TEST_F(WorldLabTest, LoadWorldReplacesTheWorldAndTheSelection) {
    ScreenWorldLabTestAccess(lab()).selected_actor = world().GetDecorations()[0];
    // The editor is open already, so this push changes nothing; the message after it has to do the
    // work alone.
    g_ScreenManager.PushScreen(&lab(), 0);
    g_ScreenManager.SendScreenMessage(nullptr, &lab(), "LoadWorld",
                                      "terrains/white/level-template.xml");
    EXPECT_EQ(nullptr, lab().GetSelectedActor());
    EXPECT_EQ(1, world().GetDecorations().Count());
    // A message the editor does not know is reported as not handled.
    EXPECT_FALSE(lab().OnScreenMessage(nullptr, "Other", "x"));
}

TEST_F(WorldLabTest, TheArrowsMoveTheViewAndPageUpStopsShortOfNoZoom) {
    world().SetZoom(1.0f);
    Vector2 centre = world().GetCameraCenter();
    Hold(KV_KEY_RIGHT);
    Hold(KV_KEY_DOWN);
    lab().Update(0.1f);
    // At zoom 1 the view moves 10 world units a second on each axis, so 0.1 s gives 1.
    EXPECT_NEAR(centre.x + 1.0f, world().GetCameraCenter().x, 1e-4);
    EXPECT_NEAR(centre.y + 1.0f, world().GetCameraCenter().y, 1e-4);
    Release(KV_KEY_RIGHT);
    Release(KV_KEY_DOWN);

    Hold(KV_KEY_PAGEUP);
    for (int frame = 0; frame < 40; frame++) // 2 s held
        lab().Update(0.05f);
    EXPECT_NEAR(ScreenWorldLab::kMinZoom, world().GetZoom(), 1e-6);
    for (const std::string &line : Texts("Log"))
        EXPECT_EQ(std::string::npos, line.find("SetZoom")) << line;
    Release(KV_KEY_PAGEUP);
    Hold(KV_KEY_PAGEDOWN);
    lab().Update(0.2f);
    EXPECT_NEAR(0.2f, world().GetZoom(), 1e-6);
}

TEST_F(WorldLabTest, TheCursorShapeIsDrawnUnderTheWorldWhileShiftIsHeld) {
    // Draw asks the screen manager for the pointer, not the last input event, so the position is
    // set there.
    ScreenManagerTestAccess(g_ScreenManager).mouse_position = Vector2(500.0f, 400.0f);
    const std::string rock = "actors/gfx/ammo-rock.png", hill = "actors/gfx/terrain-hill.png";
    lab().Draw(0.016f);
    std::vector<std::string> drawn = DrawnBitmaps();
    EXPECT_GT(IndexOf(drawn, rock), IndexOf(drawn, hill));
    // Without this the comparison above would also pass if the hill had not been drawn at all, as
    // its index would be -1.
    ASSERT_GE(IndexOf(drawn, hill), 0);

    Hold(KV_KEY_SHIFT);
    recorder->Clear();
    lab().Draw(0.016f);
    drawn = DrawnBitmaps();
    ASSERT_GE(IndexOf(drawn, rock), 0);
    EXPECT_LT(IndexOf(drawn, rock), IndexOf(drawn, hill));

    // Over the tool bar, or in edit mode, there is no cursor shape.
    Release(KV_KEY_SHIFT);
    ScreenManagerTestAccess(g_ScreenManager).mouse_position = Vector2(500.0f, 10.0f);
    recorder->Clear();
    lab().Draw(0.016f);
    EXPECT_EQ(-1, IndexOf(DrawnBitmaps(), rock));
}

TEST_F(WorldLabTest, TheSelectionIsOutlinedInRedAndAHardcoreActorMarked) {
    ASSERT_TRUE(Click(lab(), "ModeEdit"));
    Actor *hill = world().GetActors()[0];
    ScreenWorldLabTestAccess(lab()).selected_actor = hill;
    hill->AddFlags(ActorFlags::HARDCORE_DECORATION);
    lab().Draw(0.016f);
    std::vector<KvRecorder::Call> calls = recorder->Calls();
    // Red after the world (whose centre cross is red too), then the chain's four lines.
    size_t red = calls.size();
    for (size_t i = 0; i < calls.size(); i++)
        if (calls[i].row == "SetColor" && calls[i].numbers == std::vector<double>{1, 0, 0})
            red = i;
    ASSERT_LT(red + 4, calls.size());
    for (size_t i = red + 1; i <= red + 4; i++)
        EXPECT_EQ("DrawLine", calls[i].row) << i;
    EXPECT_EQ("SetTextAlign", calls[red + 5].row);
    EXPECT_EQ(12.0, calls[red + 5].numbers[0]);
    EXPECT_EQ(1, recorder->Count("DrawText", "HC"));
    std::vector<KvRecorder::Call> scales = recorder->Calls("SetTextTransform");
    // Looks for a text scale of 1/30 directly followed by 1: the mark is written small, and the
    // scale has to be put back or later text would come out tiny as well.
    bool small_then_whole = false;
    for (size_t i = 0; i + 1 < scales.size(); i++)
        small_then_whole =
            small_then_whole || (std::fabs(scales[i].numbers[0] - 1.0 / 30.0) < 1e-6 &&
                                 scales[i + 1].numbers[0] == 1.0);
    EXPECT_TRUE(small_then_whole);
    // The view rectangles in green.
    int green = 0;
    // 0.7 has no exact floating-point value, so this colour is compared with a tolerance, unlike
    // the exact 1 and 0 of the red.
    for (const KvRecorder::Call &call : recorder->Calls("SetColor"))
        green += std::fabs(call.numbers[0]) < 1e-6 && std::fabs(call.numbers[1] - 0.7) < 1e-6 &&
                 std::fabs(call.numbers[2]) < 1e-6;
    EXPECT_EQ(1, green);
}

// The terrain's picture, under everything, centred at the reference scale; the core keeps it, so
// leaving the editor gives nothing back that it does not own.
TEST_F(WorldLabTest, TheTerrainsBackgroundIsDrawnFirstAndKeptByTheCore) {
    const std::string background = "terrains/white/background.jpg";
    ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath(background), 64, 48, Rgba{0, 0, 80, 255}));
    for (int frame = 0; frame < 2; frame++)
        lab().Draw(0.016f);
    // Holds the calls of both frames, so the first entry belongs to the first frame, and a count
    // of two means once per frame.
    std::vector<KvRecorder::Call> drawn = recorder->Calls("DrawBitmapRS");
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(background, drawn[0].text);
    EXPECT_EQ(2, recorder->Count("DrawBitmapRS", background));
    EXPECT_EQ((double)(GetScreenSize().width / 2), drawn[0].numbers[0]);
    EXPECT_EQ((double)(GetScreenSize().height / 2), drawn[0].numbers[1]);
    EXPECT_FLOAT_EQ(GetScreenSize().reference_scale, (float)drawn[0].numbers[3]);

    g_ScreenManager.PopScreen(&lab(), false);
    g_ScreenManager.UpdateStack(0.0f);
    ASSERT_FALSE(lab().IsInStack());
    // The message is put together only when the check fails, so indexing the list does not touch
    // an empty one.
    EXPECT_TRUE(Texts("Popup").empty()) << Texts("Popup")[0];
    // Looks in the cache without loading, so a bitmap that comes back is one the core still holds.
    // A count of 1 shows that leaving the editor did not release a reference belonging to the
    // core.
    KvBitmap *kept = kv->GetBitmapEx(background.c_str(), KV_CACHE_LOOKUP_ONLY);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(1, kept->ref_count);
}

TEST_F(WorldLabTest, APanelOnTopLeavesTheToolsAndMarksToIt) {
    // A place where the cursor shape is drawn when the editor is on top, so its absence below is
    // due to the panel.
    ScreenManagerTestAccess(g_ScreenManager).mouse_position = Vector2(500.0f, 400.0f);
    Push(screens().world_parms);
    recorder->Clear();
    lab().Draw(0.016f);
    EXPECT_EQ(-1, IndexOf(DrawnBitmaps(), "ui/labs/gfx/button.png"));
    EXPECT_EQ(-1, IndexOf(DrawnBitmaps(), "actors/gfx/ammo-rock.png"));
    EXPECT_GE(IndexOf(DrawnBitmaps(), "actors/gfx/terrain-hill.png"), 0) << "the world is drawn";
}

} // namespace
