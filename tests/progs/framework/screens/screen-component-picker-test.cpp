// The edit mode's component picker over a top screen with Play, Options and Back (80 x 30 at
// (100, 100), (100, 200) and (100, 300) of a 1024 x 768 display): the openers, the list of each
// mode, what the mouse and keys pick on the list and on the screen, what a choice changes, the
// connector lines and closing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/ui-comp-factory.h"
#include "korva-names.h"
#include "screen-component-picker-test-access.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screen-test-env.h"
#include "screen-test-input.h"
#include "screens/screen-component-picker.h"
#include "test-font.h"
#include "ui-comp-test-access.h"

namespace {

KvEvent Key(int code) { return KeyDownEvent(code); }

// The event carries whole pixels: the casts drop the fraction of the point, so (120.9, 310.2) is
// sent as (120, 310).
KvEvent Pointer(int type, const Vector2 &at, int button = KV_KEY_MOUSE_BUTTON_LEFT) {
    return MouseEvent(type, (int)at.x, (int)at.y, button);
}

// Both the screen manager and the picker are globals that outlive a test, so whatever a test
// changes in them is carried into the next one. SetUp and TearDown therefore write their private
// state directly through the access classes instead of relying on a normal close.
class ComponentPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProgramRecord()->parms.developer_mode = true;
        ASSERT_TRUE(env.core.tree.WriteRes("core/console.mft", testfont::MonospacedFont(8)));
        ASSERT_NE(nullptr, kv->GetFont("core/console.mft"));
        // In select mode Up and Down reorder components while CONTROL is held, so each test has to
        // start with the key up for its arrow keys to move the row.
        kv->SetKeyState(KV_KEY_CONTROL, 0);
        ScreenManagerTestAccess(m).overlay_screens.Clear();
        ScreenManagerTestAccess(m).highlighted_comp = nullptr;
        // The counter gives each test's screen a name of its own, "PickerScreen0", "PickerScreen1"
        // and so on.
        screen = env.MakeScreen("PickerScreen" + std::to_string(made++));
        UISet *set = new UISet("ui/picker.lua");
        screen->AttachUISet(set);
        // The order of these calls is the order in the set, and with it the drawing order and the
        // order of the list rows: Play is 0, Options 1, Back 2. The row numbers and key counts in
        // the tests depend on it.
        play = AddComp(set, "Play", 100.0f);
        options = AddComp(set, "Options", 200.0f);
        back = AddComp(set, "Back", 300.0f);
        // The set was built by hand above, so the screen is marked as preloaded before it is
        // pushed.
        ScreenTestAccess(screen).preloaded = true;
        m.PushScreen(screen, 0);
        ScreenManagerTestAccess(m).edit_mode = true;
        // Options is the selection every test starts from: it is the row marked current in select
        // mode, and the value that must still be there when a picker closes without a choice.
        ScreenManagerTestAccess(m).selected_comp = options;
    }

    void TearDown() override {
        // The picker is taken down by hand because a test may end with it still open. Its rows and
        // the manager's selected and highlighted pointers refer to components of this test's
        // screen, so they are cleared before the next test builds new ones.
        m.LeaveScreen(&picker);
        picker.MarkUnstacked();
        ScreenComponentPickerTestAccess(picker).list.ClearItems();
        ScreenManagerTestAccess(m).overlay_screens.Clear();
        ScreenManagerTestAccess(m).edit_mode = false;
        ScreenManagerTestAccess(m).selected_comp = ScreenManagerTestAccess(m).highlighted_comp =
            nullptr;
        screen->MarkUnstacked();
        ScreenManagerTestAccess(m).stack.Clear();
    }

    // Positions are set as fractions of the 1024 x 768 display but sizes in pixels: y = 300 is
    // stored as 300 / 768 = 0.390625, and GetStaticPosition gives about 300 again.
    static UIComp *AddComp(UISet *set, const char *name, float y) {
        UIComp *comp = new UIComp();
        comp->SetName(name);
        comp->MoveTo(Vector3(100.0f / 1024.0f, y / 768.0f, 0.0f));
        comp->SetSize(80.0f, 30.0f);
        set->AddComp(comp);
        return comp;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < picker.GetList().GetItemCount(); i++)
            texts.push_back(picker.GetList().GetItem(i).text.Get());
        return texts;
    }
    // One flag per row, in the same order as Texts, so the two vectors can be compared side by
    // side.
    std::vector<bool> Currents() const {
        std::vector<bool> currents;
        for (int i = 0; i < picker.GetList().GetItemCount(); i++)
            currents.push_back(picker.GetList().GetItem(i).current);
        return currents;
    }

    // The cursor the picker reads, put over a point, and an event there.
    bool SendPointer(int type, const Vector2 &at, int button = KV_KEY_MOUSE_BUTTON_LEFT) {
        ScreenManagerTestAccess(m).cursors[0].position = at;
        KvEvent event = Pointer(type, at, button);
        return picker.OnInputEvent(&event);
    }
    // Goes straight to the picker, past the screen manager's routing. RETURN and ESCAPE only begin
    // the close; the choice is applied and the overlay removed in the next picker.Update, which is
    // why the tests call it afterwards.
    bool SendKey(int code) {
        KvEvent event = Key(code);
        return picker.OnInputEvent(&event);
    }

    // Open means that the picker is the single overlay, is stacked and entered, and is not on its
    // way out. It stays true between the click or key that ends the picking and the update that
    // carries it out.
    bool IsOpen() const {
        return ScreenManagerTestAccess(m).overlay_screens.Count() == 1 &&
               ScreenManagerTestAccess(m).overlay_screens[0] == &picker && picker.IsInStack() &&
               picker.IsEntered() && !picker.IsLeaving();
    }

    ScreenTestEnv env;
    ScreenManager &m = g_ScreenManager;
    ScreenComponentPicker &picker = g_ScreenComponentPicker;
    TestScreen *screen = nullptr;
    UIComp *play = nullptr, *options = nullptr, *back = nullptr;
    // Static because a new fixture object is made for each test, while the count has to go on from
    // one to the next.
    static inline int made = 0;
};

TEST_F(ComponentPickerTest, EachOpenerPlacesTheListForItsModeAndOpensThePicker) {
    struct Case {
        const char *what;
        std::function<void()> open;
        // The list goes 20 to the right of and 50 below its anchor, after the anchor's fraction is
        // dropped: (5.9, 7.2) becomes (5, 7) and then (25, 57). For a property picker the anchor
        // is the component's corner, so Back at (100, 300) gives (120, 350).
        Vector2 at;
        const char *mode;
        UIComp *comp, *current;
        int rows;
    } cases[] = {
        {"D key", [&] { m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options); },
         Vector2(25.0f, 55.0f), "select", nullptr, options, 3},
        {"select at a fraction", [&] { m.ShowSelectPicker(Vector2(5.9f, 7.2f), "select", nullptr); },
         Vector2(25.0f, 57.0f), "select", nullptr, nullptr, 3},
        {"parent", [&] { m.ShowPropertyPicker(back, "parent", nullptr); }, Vector2(120.0f, 350.0f),
         "parent", back, nullptr, 3},
        {"inherit", [&] { m.ShowPropertyPicker(options, "inherit", nullptr); },
         Vector2(120.0f, 250.0f), "inherit", options, nullptr, 0},
        // Beside the point on the display: the virtual screen's origin is added.
        {"add", [&] { m.ShowAddPicker(Vector2(30.5f, 40.7f)); }, Vector2(50.0f + 192.0f, 90.0f + 144.0f),
         "add", nullptr, nullptr, 19},
    };
    for (Case &c : cases) {
        // The add case runs on a 640 x 480 screen, whose origin on the display is ((1024 - 640) /
        // 2, (768 - 480) / 2) = (192, 144). At full size the origin is (0, 0), and a missing
        // offset would not show.
        m.SetScreenSize(std::string(c.mode) == "add" ? 640 : 1024, std::string(c.mode) == "add" ? 480 : 768);
        c.open();
        EXPECT_TRUE(IsOpen()) << c.what;
        EXPECT_EQ(c.at.x, picker.GetList().GetPosition().x) << c.what;
        EXPECT_EQ(c.at.y, picker.GetList().GetPosition().y) << c.what;
        EXPECT_STREQ(c.mode, picker.GetMode()) << c.what;
        EXPECT_EQ(c.comp, picker.GetEditedComp()) << c.what;
        EXPECT_EQ(c.current, picker.GetCurrentValue()) << c.what;
        EXPECT_EQ(c.rows, picker.GetList().GetItemCount()) << c.what; // filled on entering
        // Each case must close its picker completely, update included, because an opener does
        // nothing while a picker is open and the next case would then see this one's values.
        KvEvent escape = Key(KV_KEY_ESCAPE);
        picker.OnInputEvent(&escape);
        picker.Update(0.0f);
        EXPECT_EQ(0, ScreenManagerTestAccess(m).overlay_screens.Count()) << c.what;
    }
    // The add point outlives the close and keeps its fraction, although the list was placed from
    // the whole pixels (30, 40).
    EXPECT_FLOAT_EQ(30.5f, picker.GetAddPoint().x);
    EXPECT_FLOAT_EQ(40.7f, picker.GetAddPoint().y);
}

TEST_F(ComponentPickerTest, NoOpenerActsWhileAPickerIsOpen) {
    m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options);
    ASSERT_TRUE(IsOpen());
    // Each of these calls differs from the open picker in mode, current value or place, so the
    // checks below would show if one of them had got through.
    m.ShowAddPicker(Vector2(300.0f, 300.0f));
    m.ShowPropertyPicker(back, "parent", nullptr);
    m.ShowSelectPicker(Vector2(400.0f, 400.0f), "select", back);
    EXPECT_TRUE(IsOpen());
    EXPECT_STREQ("select", picker.GetMode());
    EXPECT_EQ(options, picker.GetCurrentValue());
    EXPECT_EQ(25.0f, picker.GetList().GetPosition().x);

    // A property picker needs a component.
    SendKey(KV_KEY_ESCAPE);
    // Without this update the picker would still be open, and the next call would be refused for
    // that reason instead of for its null component.
    picker.Update(0.0f);
    m.ShowPropertyPicker(nullptr, "parent", nullptr);
    EXPECT_EQ(0, ScreenManagerTestAccess(m).overlay_screens.Count());
    EXPECT_FALSE(picker.IsEntered());
}

TEST_F(ComponentPickerTest, EachModeListsItsChoicesAndMarksTheCurrentOne) {
    // This set lives on the stack and is lent to the screen manager, so the manager's pointer has
    // to be cleared before the test returns.
    UISet templates(nullptr);
    const int kinds[] = {UICOMP_BUTTON, UICOMP_IMAGE, UICOMP_BUTTON};
    const char *names[] = {"DefaultButton", "DefaultImage", "FancyButton"};
    for (int i = 0; i < 3; i++) {
        UIComp *t = CreateUICompOfType(kinds[i]);
        t->SetName(names[i]);
        templates.AddComp(t);
    }
    ScreenManagerTestAccess(m).templates = &templates;
    UIComp *button = CreateUICompOfType(UICOMP_BUTTON);
    button->SetName("Fancy");
    // Fancy inherits from the third template, FancyButton. Its list leaves out DefaultImage, which
    // is of another kind, so the current mark falls on row 1 of two.
    UICompTestAccess(button).template_comp = templates.GetComps()[2];
    // With Play as its parent, Options has its current mark on Play's row, while Back, which has
    // no parent, has it on <NO PARENT>.
    UICompTestAccess(options).parent = play;

    // A parent list offers the components that stand before the edited one in the set, after a
    // leading <NO PARENT>: Back gets Play and Options, Options gets just Play. The select list
    // offers all three.
    struct Case {
        const char *mode;
        UIComp *comp;
        std::string title;
        std::vector<std::string> texts;
        std::vector<bool> currents;
    } cases[] = {
        {"parent", back, "Pick new parent for 'Back'", {"<NO PARENT>", "Play", "Options"}, {true, false, false}},
        {"parent", options, "Pick new parent for 'Options'", {"<NO PARENT>", "Play"}, {false, true}},
        {"select", nullptr, "Select Active Component:", {"Play", "Options", "Back"}, {false, true, false}},
        {"inherit", button, "Pick Template to inherit for 'Fancy'", {"DefaultButton", "FancyButton"}, {false, true}},
        {"add", nullptr, "Add new component of type:",
         {"Aligner", "Button", "Checkbox", "Editbox", "Emitter", "Image", "Listbox", "Marker",
          "Model", "NinePatch", "Path", "Rectangle", "Ruler", "Scriptable", "Slider", "Textbox",
          "TouchField", "TouchGrid", "WarpGrid"},
         std::vector<bool>(19, false)},
        {"colour", nullptr, "Pick Component to 'colour'", {}, {}},
    };
    for (const Case &c : cases) {
        // The current value is passed as null in every case, so the marks in the filled list have
        // to come from the components themselves: their parent, their template or the manager's
        // selection.
        picker.Setup(25.0f, 55.0f, c.comp, nullptr, c.mode);
        picker.FillList();
        EXPECT_EQ(c.title, picker.GetList().GetTitle()) << c.mode;
        EXPECT_EQ(c.texts, Texts()) << c.mode;
        EXPECT_EQ(c.currents, Currents()) << c.mode;
    }
    // An unknown mode still gets a title but no rows, and it is reported once for the one time it
    // was filled.
    EXPECT_EQ(1, env.PopupCount("Picker has unknown 'for property' 'colour'."));
    // The rows stand for the components themselves.
    picker.Setup(25.0f, 55.0f, nullptr, nullptr, "select");
    picker.FillList();
    EXPECT_EQ(back, picker.GetList().GetItem(2).user);

    ScreenManagerTestAccess(m).templates = nullptr;
    UICompTestAccess(options).parent = nullptr;
    // This button was added to no set, so the test frees it itself.
    delete button;
}

TEST_F(ComponentPickerTest, AComponentThatGoesClosesAListThatOffersItOrIsOpenForIt) {
    UISet *set = screen->GetUISet();
    // The parent list for Options offers Play (before it), not Back.
    m.ShowPropertyPicker(options, "parent", nullptr);
    ASSERT_TRUE(IsOpen());
    // Back comes after Options and is not among the rows, so its removal leaves the list alone.
    // Removing Play, which is a row, closes the picker at once, without waiting for an update, and
    // empties the list so that no row points to a removed component.
    set->RemoveComp(back);
    EXPECT_TRUE(IsOpen());
    set->RemoveComp(play);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(0, picker.GetList().GetItemCount());
    EXPECT_EQ(nullptr, picker.GetEditedComp());

    // Here the component is not a row but the one being edited, which is the other reason for a
    // removal to close the picker.
    m.ShowPropertyPicker(options, "inherit", nullptr);
    ASSERT_TRUE(IsOpen());
    set->RemoveComp(options);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(nullptr, picker.GetEditedComp());
    picker.Draw(0.0f); // nothing of the gone component is drawn
    EXPECT_EQ(0, set->GetNumComps());
}

TEST_F(ComponentPickerTest, WithoutATopScreenOrItsUISetTheListHasNoComponents) {
    UISet *set = screen->GetUISet();
    struct Case {
        const char *what;
        std::function<void()> arrange;
    } cases[] = {
        {"no top screen", [&] { ScreenManagerTestAccess(m).stack.Clear(); }},
        {"a top screen without a set", [&] { ScreenTestAccess(screen).ui_set = nullptr; }},
    };
    for (const Case &c : cases) {
        c.arrange();
        picker.Setup(25.0f, 55.0f, nullptr, nullptr, "select");
        picker.FillList();
        EXPECT_EQ(0, picker.GetList().GetItemCount()) << c.what;
        // With no rows the key is still taken, and the selection stays at -1 instead of moving to
        // a row that does not exist.
        KvEvent down = Key(KV_KEY_DOWN);
        EXPECT_TRUE(picker.OnInputEvent(&down)) << c.what;
        EXPECT_EQ(-1, picker.GetList().GetSelectedIndex()) << c.what;
        // The <NO PARENT> row does not come from the screen's set, so it is offered even when
        // there are no components to list.
        picker.Setup(25.0f, 55.0f, back, nullptr, "parent");
        picker.FillList();
        EXPECT_EQ(std::vector<std::string>{"<NO PARENT>"}, Texts()) << c.what;
        // Both things a case may have changed are put back, whichever it was. The stack is cleared
        // before the screen is added so that the screen is not on it twice after the second case.
        ScreenTestAccess(screen).ui_set = set;
        ScreenManagerTestAccess(m).stack.Clear();
        ScreenManagerTestAccess(m).stack.Add(screen);
    }
}

TEST_F(ComponentPickerTest, InSelectModeHoveringAComponentMarksItAndClickingItSelectsItAndCloses) {
    m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options);
    const Vector2 on_back(120.0f, 310.0f);
    EXPECT_TRUE(SendPointer(KV_EVENT_POINTER_MOVE, on_back));
    EXPECT_EQ(2, picker.GetList().GetSelectedIndex());

    env.recorder.Clear();
    picker.Draw(0.0f);
    EXPECT_EQ(back, ScreenManagerTestAccess(m).highlighted_comp);
    const ValuePickerItem &row = picker.GetList().GetItem(2);
    bool hinted = false;
    // The hint line runs from the component's top left corner, (100, 300), to a point 5 left of
    // and 7 below the row's position.
    for (const KvRecorder::Call &line : env.recorder.Calls("DrawLine"))
        hinted = hinted || line.numbers == std::vector<double>{100, 300, row.position.x - 5,
                                                               row.position.y + 7};
    EXPECT_TRUE(hinted);
    // Each square has its middle pixel on an end of that line: 7 wide from 97 puts the middle at
    // 100, and 5 wide from x - 7 puts it at x - 5.
    std::vector<std::vector<double>> squares = {
        {97, 297, 7, 7},                                             // on the component
        {row.position.x - 7, row.position.y + 5, 5, 5},             // beside the row
    };
    for (const std::vector<double> &square : squares) {
        int drawn = 0;
        for (const KvRecorder::Call &rect : env.recorder.Calls("DrawRect"))
            drawn += rect.numbers == square;
        EXPECT_EQ(1, drawn) << square[0] << "," << square[1];
    }

    EXPECT_TRUE(SendPointer(KV_EVENT_BUTTON_DOWN, on_back));
    EXPECT_TRUE(IsOpen()); // until the next update
    env.recorder.Clear();
    m.Draw(0.0f); // which the screen manager's drawing runs in edit mode
    // Closed in its update, the picker is not drawn in that frame.
    EXPECT_EQ(0, env.recorder.Count("DrawText", "Select Active Component:"));
    EXPECT_EQ(back, m.GetSelectedComp());
    EXPECT_EQ(0, ScreenManagerTestAccess(m).overlay_screens.Count());
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).highlighted_comp);
    EXPECT_FALSE(picker.IsEntered());
    // The list is back in its open state after the close, ready for the next opener, since the
    // same picker object serves them all.
    EXPECT_EQ(ValuePicker::OPEN, picker.GetList().GetState());
}

TEST_F(ComponentPickerTest, ChoicesOnTheListAreApplied) {
    struct Case {
        const char *what;
        std::function<void()> open;
        // A list opens with no row selected, so the first Down lands on row 0 and the second on
        // row 1. For a parent list row 0 is <NO PARENT>, which is why choosing Play takes two.
        std::vector<int> keys;
        std::function<void()> check;
    } cases[] = {
        {"select the first",
         [&] { m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options); },
         {KV_KEY_DOWN, KV_KEY_RETURN},
         [&] { EXPECT_EQ(play, m.GetSelectedComp()); }},
        {"parent Back to Play",
         [&] { m.ShowPropertyPicker(back, "parent", nullptr); },
         {KV_KEY_DOWN, KV_KEY_DOWN, KV_KEY_RETURN},
         [&] {
             // Play sits at (100, 100), so Back's own position has to be recalculated when it
             // becomes a child for it to remain at (100, 300) on the screen.
             EXPECT_EQ(play, back->GetParent());
             Vector2 at = back->GetStaticPosition();
             EXPECT_NEAR(100.0f, at.x, 0.01f); // it stays where it was
             EXPECT_NEAR(300.0f, at.y, 0.01f);
         }},
        {"no parent for Back",
         [&] {
             // The parent is set directly so that this case has one to remove, whatever the case
             // before it left.
             UICompTestAccess(back).parent = play;
             m.ShowPropertyPicker(back, "parent", play);
         },
         {KV_KEY_DOWN, KV_KEY_RETURN},
         [&] { EXPECT_EQ(nullptr, back->GetParent()); }},
    };
    for (Case &c : cases) {
        c.open();
        ASSERT_TRUE(IsOpen()) << c.what;
        for (int key : c.keys)
            EXPECT_TRUE(SendKey(key)) << c.what;
        picker.Update(0.0f);
        c.check();
        EXPECT_EQ(0, ScreenManagerTestAccess(m).overlay_screens.Count()) << c.what;
    }
}

TEST_F(ComponentPickerTest, ClosingWithoutAChoiceChangesNothing) {
    // The components are 80 x 30, so each of these points lies 20 right of and 10 below its
    // component's corner, well inside it; (600, 600) is on none of them.
    const Vector2 empty_space(600.0f, 600.0f), on_play(120.0f, 110.0f), on_back(120.0f, 310.0f);
    struct Case {
        const char *what;
        std::function<void()> open;
        std::function<void()> act;
    } cases[] = {
        {"select: a click on empty space",
         [&] { m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options); },
         [&] { EXPECT_TRUE(SendPointer(KV_EVENT_BUTTON_DOWN, empty_space)); }},
        {"select: a right click on a component",
         [&] { m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options); },
         [&] { EXPECT_TRUE(SendPointer(KV_EVENT_BUTTON_DOWN, on_play, KV_KEY_MOUSE_BUTTON_RIGHT)); }},
        {"select: return with no row", [&] { m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options); },
         [&] { EXPECT_TRUE(SendKey(KV_KEY_RETURN)); }},
        {"add: a click on a component", [&] { m.ShowAddPicker(Vector2(600.0f, 100.0f)); },
         [&] { EXPECT_TRUE(SendPointer(KV_EVENT_BUTTON_DOWN, on_play)); }},
        // The edited component is not offered as its own parent.
        {"parent: a click on the edited component", [&] { m.ShowPropertyPicker(back, "parent", nullptr); },
         [&] { EXPECT_TRUE(SendPointer(KV_EVENT_BUTTON_DOWN, on_back)); }},
    };
    for (Case &c : cases) {
        c.open();
        ASSERT_TRUE(IsOpen()) << c.what;
        c.act();
        picker.Update(0.0f);
        // Besides the close itself, these checks cover what a choice could have changed: the
        // selection, Back's parent and the number of components in the set.
        EXPECT_EQ(0, ScreenManagerTestAccess(m).overlay_screens.Count()) << c.what;
        EXPECT_EQ(options, m.GetSelectedComp()) << c.what;
        EXPECT_EQ(nullptr, back->GetParent()) << c.what;
        EXPECT_EQ(3, screen->GetUISet()->GetNumComps()) << c.what;
    }
}

TEST_F(ComponentPickerTest, WhileOpenItTakesEveryInputEventAndLetsTheOthersThrough) {
    m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options);
    // A button press is not in this table because it would end the picking, even on empty space,
    // and the picker has to stay open through all the cases.
    struct Case {
        int type;
        bool taken;
    } cases[] = {
        {KV_EVENT_KEY_DOWN, true},   {KV_EVENT_KEY_UP, true},       {KV_EVENT_CHAR, true},
        {KV_EVENT_WHEEL, true},      {KV_EVENT_POINTER_MOVE, true}, {KV_EVENT_BUTTON_UP, true},
        {KV_EVENT_EXIT, false},      {KV_EVENT_ACTIVATION, false},  {KV_EVENT_REINIT, false},
        {KV_EVENT_GC_SCORE, false},  {KV_EVENT_SOCIAL, false},
    };
    for (const Case &c : cases) {
        KvEvent event = MouseEvent(c.type, 700, 700);
        if (c.type == KV_EVENT_KEY_DOWN || c.type == KV_EVENT_KEY_UP)
            event = Key('S');
        // Both helpers build an event of some type, and this line gives it the type under test:
        // the key-up case starts as a key-down event for 'S'. That letter does nothing in the
        // picker but is taken all the same.
        event.type = c.type;
        EXPECT_EQ(c.taken, picker.OnInputEvent(&event)) << c.type;
    }
    EXPECT_TRUE(IsOpen());
}

// The screen manager offers each event to the open picker first while the edit mode is on.
TEST_F(ComponentPickerTest, TheScreenManagerHandsTheOpenPickerItsEventsFirst) {
    const Vector2 on_back(120.0f, 310.0f);
    m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options);
    KvEvent down = Key(KV_KEY_DOWN);
    EXPECT_EQ(1, m.OnEvent(&down));
    // The first Down moves from no row to row 0, which shows that the event reached the picker and
    // was not just reported as handled.
    EXPECT_EQ(0, picker.GetList().GetSelectedIndex());

    // The cursors stay where they were meanwhile: the click's own point picks the component.
    ScreenManagerTestAccess(m).cursors[0].position = Vector2(0.0f, 0.0f);
    KvEvent press = Pointer(KV_EVENT_BUTTON_DOWN, on_back);
    EXPECT_EQ(1, m.OnEvent(&press));
    // The manager has not moved its cursor for this press, so the picker took the event before the
    // manager's own handling of it.
    EXPECT_EQ(Vector2(0.0f, 0.0f).x, ScreenManagerTestAccess(m).cursors[0].position.x);
    picker.Update(0.0f);
    EXPECT_EQ(back, m.GetSelectedComp());

    // In each of these states the manager must keep the event from the picker. The list still
    // being open after ESCAPE proves it, because an ESCAPE that arrived would have begun the
    // close.
    struct Case {
        const char *what;
        std::function<void()> arrange, undo;
    } cases[] = {
        {"an isolated component", [&] { ScreenManagerTestAccess(m).isolated_comp = play; },
         [&] { ScreenManagerTestAccess(m).isolated_comp = nullptr; }},
        {"edit mode off", [&] { ScreenManagerTestAccess(m).edit_mode = false; },
         [&] { ScreenManagerTestAccess(m).edit_mode = true; }},
        {"a picker leaving", [&] { picker.StartLeaving(); }, [&] { picker.StopLeaving(); }},
    };
    for (Case &c : cases) {
        m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options);
        c.arrange();
        KvEvent escape = Key(KV_KEY_ESCAPE);
        m.OnEvent(&escape);
        EXPECT_EQ(ValuePicker::OPEN, picker.GetList().GetState()) << c.what;
        // The state is restored first, then ESCAPE is sent directly to the picker so that the next
        // case can open it again.
        c.undo();
        SendKey(KV_KEY_ESCAPE);
        picker.Update(0.0f);
    }
}

TEST_F(ComponentPickerTest, ConnectorsJoinTheListToTheEditedComponentOrTheAddPoint) {
    struct Case {
        const char *what;
        std::function<void()> open;
        // The corner of the edited component, or the add point moved by the virtual screen's
        // origin: (30 + 192, 40 + 144) = (222, 184).
        Vector2 from;
    } cases[] = {
        {"parent", [&] { m.ShowPropertyPicker(options, "parent", nullptr); }, Vector2(100.0f, 200.0f)},
        {"inherit", [&] { m.ShowPropertyPicker(options, "inherit", nullptr); }, Vector2(100.0f, 200.0f)},
        {"add", [&] { m.ShowAddPicker(Vector2(30.0f, 40.0f)); }, Vector2(30.0f + 192.0f, 40.0f + 144.0f)},
    };
    for (Case &c : cases) {
        m.SetScreenSize(std::string(c.what) == "add" ? 640 : 1024, std::string(c.what) == "add" ? 480 : 768);
        c.open();
        env.recorder.Clear();
        picker.Draw(0.0f);
        // The line ends 1 left of and 7 below the list's position. For Options the list is at
        // (120, 250), so the line goes from (100, 200) to (119, 257), with squares starting at
        // (97, 197) and (116, 254).
        Vector2 end = picker.GetList().GetPosition() + Vector2(-1.0f, 7.0f);
        std::vector<double> line{c.from.x, c.from.y, end.x, end.y};
        int found = 0;
        for (const KvRecorder::Call &call : env.recorder.Calls("DrawLine"))
            found += call.numbers == line;
        EXPECT_EQ(1, found) << c.what;
        int squares = 0;
        for (const KvRecorder::Call &call : env.recorder.Calls("DrawRect"))
            squares += call.numbers == std::vector<double>{c.from.x - 3, c.from.y - 3, 7, 7} ||
                       call.numbers == std::vector<double>{end.x - 3, end.y - 3, 7, 7};
        EXPECT_EQ(2, squares) << c.what;
        SendKey(KV_KEY_ESCAPE);
        picker.Update(0.0f);
    }
}

} // namespace

namespace {

TEST_F(ComponentPickerTest, ControlUpAndDownInSelectModeMoveTheSelectionInDrawingOrder) {
    m.ShowSelectPicker(Vector2(5.0f, 5.0f), "select", options);
    kv->SetKeyState(KV_KEY_CONTROL, 2); // held
    // Options moves from place 1 to 0, then with the two Downs to 1 and 2. The rows are in the new
    // order after each move, and the picker stays open with the same component selected.
    EXPECT_TRUE(SendKey(KV_KEY_UP));
    EXPECT_EQ((std::vector<std::string>{"Options", "Play", "Back"}), Texts());
    EXPECT_EQ(options, screen->GetUISet()->GetComps()[0]);
    EXPECT_EQ(1, env.PrintCount("Changing component 'Options' Z order by -1..\n"));
    EXPECT_TRUE(SendKey(KV_KEY_DOWN));
    EXPECT_TRUE(SendKey(KV_KEY_DOWN));
    EXPECT_EQ((std::vector<std::string>{"Play", "Back", "Options"}), Texts());
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(options, m.GetSelectedComp());

    // Elsewhere CONTROL changes nothing: the keys move the row.
    SendKey(KV_KEY_ESCAPE);
    picker.Update(0.0f);
    m.ShowPropertyPicker(options, "parent", nullptr);
    // Options is last in the set by now, so both other components are offered as parents. Up from
    // no selection, -1, gives row 1, which is -2 counted round the three rows.
    EXPECT_TRUE(SendKey(KV_KEY_UP));
    EXPECT_EQ(options, screen->GetUISet()->GetComps()[2]);
    EXPECT_EQ(1, picker.GetList().GetSelectedIndex()); // of <NO PARENT>, Play, Back
    kv->SetKeyState(KV_KEY_CONTROL, 0);
}

TEST_F(ComponentPickerTest, ATemplateChoiceGivesTheComponentThatTemplateAndKeepsItsPlace) {
    UISet *templates = new UISet(nullptr);
    for (const char *name : {"DefaultButton", "FancyButton"}) {
        UIComp *t = CreateUICompOfType(UICOMP_BUTTON);
        t->SetName(name);
        // The alignment differs from the button's own 0, so the check at the end would show if
        // choosing a template also brought its alignment along.
        t->SetAlign(12);
        templates->AddComp(t);
    }
    ScreenManagerTestAccess(m).templates = templates; // the test environment deletes it
    UIComp *button = CreateUICompOfType(UICOMP_BUTTON);
    button->SetName("Fancy");
    UICompTestAccess(button).template_comp = templates->GetComps()[0];
    button->MoveTo(Vector3(0.5f, 0.25f, 0.0f));
    screen->GetUISet()->AddComp(button);

    m.ShowPropertyPicker(button, "inherit", button->GetTemplate());
    ASSERT_EQ((std::vector<std::string>{"DefaultButton", "FancyButton"}), Texts());
    // The first Down reaches DefaultButton, the template the button already has, and the second
    // FancyButton, so the choice is a real change.
    SendKey(KV_KEY_DOWN);
    SendKey(KV_KEY_DOWN);
    SendKey(KV_KEY_RETURN);
    picker.Update(0.0f);
    EXPECT_EQ(templates->GetComps()[1], button->GetTemplate());
    EXPECT_FLOAT_EQ(0.5f, button->GetPosition().x);
    EXPECT_FLOAT_EQ(0.25f, button->GetPosition().y);
    EXPECT_EQ(0, button->GetAlign());

    // A template gone since the list was filled is reported and changes nothing.
    m.ShowPropertyPicker(button, "inherit", button->GetTemplate());
    // The row keeps the text it was filled with, and the template is looked up by that name when
    // the choice is applied. Renaming is therefore enough to make it missing, though the object is
    // still in the set.
    templates->GetComps()[0]->SetName("PlainButton");
    SendKey(KV_KEY_DOWN);
    SendKey(KV_KEY_RETURN);
    picker.Update(0.0f);
    EXPECT_EQ(1, env.PopupCount("ValuePicker template 'DefaultButton' not found."));
    EXPECT_EQ(templates->GetComps()[1], button->GetTemplate());
}

TEST_F(ComponentPickerTest, AKindChosenInAddModeMakesANewSelectedComponentAtThePoint) {
    m.ShowAddPicker(Vector2(400.0f, 500.0f));
    // Rows count from 0 in alphabetical order: Aligner is 0, Image 5, Path 10 and Rectangle 11.
    // Selecting by index saves twelve presses of Down.
    ScreenComponentPickerTestAccess(picker).list.SelectIndex(11); // "Rectangle"
    SendKey(KV_KEY_RETURN);
    picker.Update(0.0f);
    ASSERT_EQ(4, screen->GetUISet()->GetNumComps());
    // The new component goes to the end of the set, after Play, Options and Back, and so is drawn
    // last. This local hides the fixture's counter of the same name.
    UIComp *made = screen->GetUISet()->GetComps()[3];
    EXPECT_STREQ("untitled_1", made->GetName());
    EXPECT_EQ(UICOMP_RECTANGLE, made->GetType());
    EXPECT_EQ(made, m.GetSelectedComp());
    // The component is placed at the add point itself, not at the list, which opens 20 right of
    // and 50 below it.
    Vector2 at = made->GetStaticPosition();
    EXPECT_NEAR(400.0f, at.x, 0.01f);
    EXPECT_NEAR(500.0f, at.y, 0.01f);
    EXPECT_EQ(0, ScreenManagerTestAccess(m).overlay_screens.Count());
}

} // namespace
