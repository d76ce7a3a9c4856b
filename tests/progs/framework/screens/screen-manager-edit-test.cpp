// The UI edit mode's event handler on a menu screen (Play, Options and Back in a panel, a title):
// selecting, moving, layering, aligning, isolating, saving, reloading, deleting, cloning, naming
// and text entry, the file dialog's bitmaps, models, fonts and effects, dropped files, new
// components, re-parenting and re-templating. The platform's dialogs answer through the headless
// platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-button.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-emitter.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-model.h"
#include "components/ui-comp-textbox.h"
#include "font.h"
#include "headless-platform.h"
#include "korva-names.h"
#include "particles/part-fx-manager.h"
#include "screen-component-picker-test-access.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screen-test-env.h"
#include "screens/screen-component-picker.h"
#include "temp-tree.h"
#include "test-font.h"
#include "ui-comp-button-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-textbox-test-access.h"

namespace {

// The letter keys have the codes of the capital letters, 65 being 'A'. The keypad digits follow
// one another from kKeypad1, so digit n is kKeypad1 + n - 1.
const int kKeyA = 65, kKeyD = 68, kKeyI = 73, kKeyP = 80;
const int kKeyB = 66, kKeyC = 67, kKeyE = 69, kKeyF = 70, kKeyK = 75, kKeyL = 76, kKeyN = 78,
          kKeyO = 79, kKeyS = 83, kKeyW = 87, kKeyZ = 90, kKeypad1 = 97;

// The order of creation is the order in the set, from Panel at the back to Title at the front. The
// tests rely on it for stepping, for layering and for the count of five.
const char kMenu[] = "CreateComp (\"Image\", \"Panel\");\n"
                     "CreateComp (\"Button\", \"Play\");\n"
                     "CreateComp (\"Button\", \"Options\");\n"
                     "CreateComp (\"Button\", \"Back\");\n"
                     "CreateComp (\"Textbox\", \"Title\");\n";

// Puts one menu screen on the stack and hands events straight to HandleEditModeEvent, without
// going through OnEvent. Selection, focus and modes live in the global manager, so TearDown has to
// clear them before the next test builds its own components.
class EditModeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.Install();
        ProgramRecord()->parms.developer_mode = true;
        // WideImage has a scale, angle and alignment that differ from a plain component's, so a
        // test can see which values came from the template. RoundButton is of another kind, for
        // the refused case.
        env.LoadTemplates("CreateComp (\"Image\", \"WideImage\");\n"
                          "SetProperty (\"scale\", 2);\n"
                          "SetProperty (\"angle\", 0.5);\n"
                          "SetProperty (\"align\", \"RIGHT\");\n"
                          "CreateComp (\"Button\", \"RoundButton\");\n");
        // Written anew for each test, since the tests that save or reload change this file.
        ASSERT_TRUE(env.Write("ui/menu.lua", kMenu));
        ASSERT_TRUE(env.Write("ui/menu-events.lua", "\n"));
        screen = env.MakeScreen("EditMenu", "ui/menu.lua");
        ASSERT_TRUE(screen->LoadUI("ui/menu.lua"));
        ScreenTestAccess(screen).preloaded = true;
        // The stack is built by hand and the screen's mark set to match, so the screen is on top
        // without being pushed through the manager.
        ScreenManagerTestAccess(m).stack.Clear();
        ScreenManagerTestAccess(m).stack.Add(screen);
        screen->MarkStacked();
        m.ResetCursors();
        ScreenManagerTestAccess(m).edit_mode = true;
        for (int key : {(int)KV_KEY_SHIFT, (int)KV_KEY_CONTROL})
            kv->SetKeyState(key, 0);
        // Cleared last, so that the counts of prints, popups and calls start after the set-up.
        env.core.log->Clear();
        env.recorder.Clear();
        platform.extension_keys.clear();
    }

    void TearDown() override {
        ScreenManagerTestAccess(m).stack.Clear();
        m.ResetCursors();
        ScreenManagerTestAccess(m).edit_mode = false;
        // These pointers lead to components of this test's screen and must not reach into the next
        // test.
        ScreenManagerTestAccess(m).selected_comp = ScreenManagerTestAccess(m).isolated_comp =
            ScreenManagerTestAccess(m).highlighted_comp = nullptr;
        // Reloading moves the old UI sets to this list instead of deleting them. They are freed
        // here, and the list is cleared so that no deleted pointer stays in it.
        for (int i = 0; i < ScreenManagerTestAccess(m).retired_ui_sets.Count(); i++)
            delete ScreenManagerTestAccess(m).retired_ui_sets[i];
        ScreenManagerTestAccess(m).retired_ui_sets.Clear();
        for (int key : {(int)KV_KEY_SHIFT, (int)KV_KEY_CONTROL})
            kv->SetKeyState(key, 0);
        // Some tests change the centring and the size of the virtual screen, both of which are
        // global.
        m.SetScreenCentered(true);
        m.SetScreenSize(1024, 768);
    }

    // Sends one key-down, with SHIFT or CONTROL held just for its duration if given, and returns
    // the handler's answer. The tests compare that answer: an arrow that moves a component gives
    // 1, while TAB gives 0.
    int Key(int key, int held = 0) {
        if (held)
            kv->SetKeyState(held, 2);
        KvEvent event = {};
        event.type = KV_EVENT_KEY_DOWN;
        event.key_code = key;
        int answer = m.HandleEditModeEvent(&event);
        if (held)
            kv->SetKeyState(held, 0);
        return answer;
    }

    // Builds the platform's message for a dropped file: its name, the path and the point as "x,y".
    // A null path or point is passed on as it is. The const_casts are needed for the event's
    // fields; the handler must not write through them.
    int Drop(const char *path, const char *point) {
        KvEvent event = {};
        event.type = KV_EVENT_CUSTOM;
        event.custom.texts[0] = const_cast<char *>("FILE_DRAGGED");
        event.custom.texts[1] = const_cast<char *>(path);
        event.custom.texts[2] = const_cast<char *>(point);
        return m.HandleEditModeEvent(&event);
    }

    UIComp *Comp(const char *name) { return screen->GetComp(name); }
    UISet *Set() { return screen->GetUISet(); }
    // The names in the order of the set, which is the order the layering test compares.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 0; i < Set()->GetNumComps(); i++)
            names.push_back(Set()->GetComps()[i]->GetName());
        return names;
    }
    // Sets the selection directly and leaves the cursors' focus alone; null clears it. A name that
    // isn't found fails the test, but ends only this helper.
    void Select(const char *name) {
        ScreenManagerTestAccess(m).selected_comp = name ? Comp(name) : nullptr;
        ASSERT_TRUE(!name || m.GetSelectedComp()) << name;
    }
    // Replaces the whole table, so a dialog under another key goes unanswered.
    void Answer(const std::string &key, const std::string &value) {
        platform.extension_answers = {{key, value}};
    }
    int Printed(const std::string &text) { return env.PrintCount(text); }
    int Popped(const std::string &text) { return env.PopupCount(text); }

    // Declared before env, so it is still there while env is destroyed.
    HeadlessPlatform platform;
    ScreenTestEnv env;
    ScreenManager &m = g_ScreenManager;
    TestScreen *screen = nullptr;
};

// Stepping stops at both ends: Title stays selected going forward and Panel going back. With
// nothing selected the first component is taken and the step follows in the same press, so plain
// TAB lands on Play and SHIFT+TAB stays on Panel.
TEST_F(EditModeTest, TabStepsThroughTheTopScreensListAndTheFirstPressStartsAtTheFirst) {
    struct Case {
        const char *from; // null: nothing selected
        bool shift;
        const char *selected;
        const char *printed; // the direction line
    } cases[] = {
        {nullptr, false, "Play", "front.\n"}, // selects Panel, then steps once
        {nullptr, true, "Panel", "back.\n"},
        {"Options", false, "Back", "front.\n"},
        {"Options", true, "Play", "back.\n"},
        {"Title", false, "Title", "front.\n"},
        {"Panel", true, "Panel", "back.\n"},
    };
    for (const Case &c : cases) {
        Select(c.from);
        // Emptied so that the focus found afterwards can only come from this step.
        ScreenManagerTestAccess(m).cursors[0].focus_comp = nullptr;
        env.core.log->Clear();
        EXPECT_EQ(0, Key(KV_KEY_TAB, c.shift ? (int)KV_KEY_SHIFT : 0));
        ASSERT_NE(nullptr, m.GetSelectedComp());
        EXPECT_STREQ(c.selected, m.GetSelectedComp()->GetName()) << (c.from ? c.from : "nothing");
        EXPECT_EQ(1, Printed(c.printed));
        // The printed name is that of the component the step starts from, not the one it reaches;
        // without a selection that is Panel.
        const char *stepped_from = c.from ? c.from : "Panel";
        EXPECT_EQ(1, Printed(std::string("Component '") + stepped_from + "'..\n"));
        // A step that moves the selection moves the first cursor's focus with it.
        if (std::string(c.selected) != stepped_from) {
            EXPECT_EQ(m.GetSelectedComp(), ScreenManagerTestAccess(m).cursors[0].focus_comp);
        }
    }
}

// The rows work on one list. Title and Panel are already at the ends and stay there, the third row
// moves Play behind Options, and the fourth brings it back.
TEST_F(EditModeTest, ZMovesOnePlaceInTheDrawingOrderAndTheEndsOnlyPrint) {
    struct Case {
        const char *comp;
        bool shift;
        std::vector<std::string> order;
        const char *printed;
    } cases[] = {
        {"Title", false, {"Panel", "Play", "Options", "Back", "Title"},
         "Changing component 'Title' Z order by 1..\n"},
        {"Panel", true, {"Panel", "Play", "Options", "Back", "Title"},
         "Changing component 'Panel' Z order by -1..\n"},
        {"Play", false, {"Panel", "Options", "Play", "Back", "Title"},
         "Changing component 'Play' Z order by 1..\n"},
        {"Play", true, {"Panel", "Play", "Options", "Back", "Title"},
         "Changing component 'Play' Z order by -1..\n"},
    };
    for (const Case &c : cases) {
        Select(c.comp);
        env.core.log->Clear();
        Key(kKeyZ, c.shift ? (int)KV_KEY_SHIFT : 0);
        EXPECT_EQ(c.order, Names()) << c.comp << c.shift;
        EXPECT_EQ(1, Printed(c.printed));
    }
    // A step of zero and a null component must both be ignored without printing; the log still
    // covers the last row, so the check looks for the zero step's own line.
    m.ChangeComponentZOrder(Comp("Play"), 0);
    m.ChangeComponentZOrder(nullptr, 1);
    EXPECT_EQ(0, Printed("Changing component 'Play' Z order by 0..\n"));
}

// A step is one pixel as a fraction of what the position is measured in: 1/1024 of the screen, or
// 1/200 in a parent 200 wide. The page keys move z by the parent's height, 10/100 with SHIFT. A
// missing parent, or one without a width, falls back to the screen, and an unknown position type
// moves by whole units.
TEST_F(EditModeTest, ArrowAndPageKeysStepByOnePixelOfTheScreenOrParentAndTenWithShift) {
    UIComp *panel = Comp("Panel");
    UIComp *play = Comp("Play");
    struct Case {
        const char *what;
        int position_type;
        float parent_width, parent_height; // < 0: no parent
        int key;
        bool shift;
        Vector3 moved;
    } cases[] = {
        {"screen", UICOMP_POSITION_RELATIVE_TO_SCREEN, 200, 100, KV_KEY_RIGHT, false,
         Vector3(1.0f / 1024, 0, 0)},
        {"screen, shift", UICOMP_POSITION_RELATIVE_TO_SCREEN, -1, -1, KV_KEY_LEFT, true,
         Vector3(-10.0f / 1024, 0, 0)},
        {"parent", UICOMP_POSITION_RELATIVE_TO_PARENT, 200, 100, KV_KEY_RIGHT, false,
         Vector3(1.0f / 200, 0, 0)},
        {"parent, down", UICOMP_POSITION_RELATIVE_TO_PARENT, 200, 100, KV_KEY_DOWN, false,
         Vector3(0, 1.0f / 100, 0)},
        {"parent, page up", UICOMP_POSITION_RELATIVE_TO_PARENT, 200, 100, KV_KEY_PAGEUP, true,
         Vector3(0, 0, 10.0f / 100)},
        {"no parent", UICOMP_POSITION_RELATIVE_TO_PARENT, -1, -1, KV_KEY_UP, false,
         Vector3(0, -1.0f / 768, 0)},
        {"parent without a size", UICOMP_POSITION_RELATIVE_TO_PARENT, 0, 100, KV_KEY_RIGHT, false,
         Vector3(1.0f / 1024, 0, 0)},
        {"other type", 7, 200, 100, KV_KEY_PAGEDOWN, false, Vector3(0, 0, -1)},
    };
    Select("Play");
    for (const Case &c : cases) {
        // Starts each row from the same place, so that the moves don't add up.
        play->MoveTo(Vector3(0.5f, 0.5f, 0.0f));
        // Type and parent are written directly, so the position keeps its numbers and the expected
        // values need no conversion.
        UICompTestAccess(play).position_type = c.position_type;
        UICompTestAccess(play).parent = c.parent_width < 0 ? nullptr : panel;
        panel->SetSize(c.parent_width, c.parent_height);
        EXPECT_EQ(1, Key(c.key, c.shift ? (int)KV_KEY_SHIFT : 0));
        EXPECT_FLOAT_EQ(0.5f + c.moved.x, play->GetPosition().x) << c.what;
        EXPECT_FLOAT_EQ(0.5f + c.moved.y, play->GetPosition().y) << c.what;
        EXPECT_FLOAT_EQ(c.moved.z, play->GetPosition().z) << c.what;
    }
}

TEST_F(EditModeTest, KeypadDigitsAlignTheComponentAndWithControlOnlyATextboxsText) {
    // The order follows the digits and not the values: keypad 5 is the fifth entry, 12.
    const int aligns[9] = {1, 8, 0, 5, 12, 4, 3, 10, 2}; // keypad 1 to 9
    UIComp *play = Comp("Play");
    UICompTextbox *title = static_cast<UICompTextbox *>(Comp("Title"));
    for (int digit = 1; digit <= 9; digit++) {
        Select("Play");
        // A value that is not in the table, so an alignment left unchanged can't pass for a set
        // one.
        play->SetAlign(99);
        EXPECT_EQ(1, Key(kKeypad1 + digit - 1));
        EXPECT_EQ(aligns[digit - 1], play->GetAlign()) << digit;
        Key(kKeypad1 + digit - 1, KV_KEY_CONTROL);
        EXPECT_EQ(aligns[digit - 1], play->GetAlign()) << "CONTROL leaves a button alone";

        Select("Title");
        // Both start at 99. With CONTROL the text's alignment has to change while the component's
        // own stays at 99.
        UICompTestAccess(title).align = UICompTextboxTestAccess(title).text_align = 99;
        Key(kKeypad1 + digit - 1, KV_KEY_CONTROL);
        EXPECT_EQ(aligns[digit - 1], UICompTextboxTestAccess(title).text_align) << digit;
        EXPECT_EQ(99, title->GetAlign());
    }
}

// Isolation is a state with few keys: an arrow is answered with 0 and moves nothing, while saving
// works and leaves the isolation on.
TEST_F(EditModeTest, WIsolatesTheSelectionUntilWOrEscapeAndSSavesMeanwhile) {
    Select("Play");
    UIComp *play = Comp("Play");
    Vector3 start = play->GetPosition();
    EXPECT_EQ(0, Key(kKeyW));
    EXPECT_EQ(play, ScreenManagerTestAccess(m).isolated_comp);
    EXPECT_EQ(0, Key(KV_KEY_RIGHT));
    EXPECT_EQ(start.x, play->GetPosition().x);

    EXPECT_EQ(1, Key(kKeyS));
    std::string saved = TempTree::Read(env.core.tree.ResPath("ui/menu.lua"));
    // Options isn't the isolated component, so finding it shows that the whole set was written and
    // not just Play.
    EXPECT_NE(std::string::npos, saved.find("\"Options\"")) << saved;
    EXPECT_EQ(play, ScreenManagerTestAccess(m).isolated_comp);

    Key(KV_KEY_ESCAPE);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).isolated_comp);
    Key(kKeyW);
    EXPECT_EQ(play, ScreenManagerTestAccess(m).isolated_comp);
    Key(kKeyW);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).isolated_comp);
    // The same arrow that was ignored before moves the component again once the isolation has
    // ended.
    EXPECT_EQ(1, Key(KV_KEY_RIGHT));
    EXPECT_FLOAT_EQ(start.x + 1.0f / 1024, play->GetPosition().x);
}

// F has two uses. Without a selection it switches the centring and must not open the font dialog,
// which the empty list of platform calls and the missing print show.
TEST_F(EditModeTest, WithoutASelectionOnlyTheScreenKeysActAndFOnlyTogglesCentring) {
    m.SetScreenCentered(true);
    EXPECT_EQ(0, Key(kKeyF));
    EXPECT_FALSE(GetScreenSize().centered);
    EXPECT_TRUE(platform.extension_keys.empty());
    EXPECT_EQ(0, Printed("Browsing for component font or fx..\n"));
    // These keys need a component to work on. Without one they answer 0, and the checks below show
    // that nothing was deleted, cloned or isolated.
    for (int key : {kKeyC, kKeyE, kKeyZ, (int)KV_KEY_DELETE, (int)KV_KEY_RIGHT, kKeyW})
        EXPECT_EQ(0, Key(key)) << key;
    EXPECT_EQ(5, Set()->GetNumComps());
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).isolated_comp);
    KvEvent move = {};
    move.type = KV_EVENT_POINTER_MOVE;
    // A pointer move is answered with 0 even with a component selected.
    Select("Play");
    EXPECT_EQ(0, m.HandleEditModeEvent(&move));
}

// Both components get the same odd values first. Panel then has to come back to WideImage's scale
// of 2 and angle of 0.5, while Play, which has no template, goes to 1 and 0.
TEST_F(EditModeTest, SpaceResetsTheTransformToTheTemplatesOrToNone) {
    UIComp *panel = Comp("Panel");
    UIComp *play = Comp("Play");
    for (UIComp *comp : {panel, play}) {
        comp->SetOwnScale(3.0f);
        comp->SetOwnAngle(Vector3(0.1f, 0.2f, 0.3f));
        UICompTestAccess(comp).position.z = 0.4f;
        UICompTestAccess(comp).angle_offset = Vector3(1, 2, 3);
        UICompTestAccess(comp).scale_multiplier = 5.0f;
    }
    // Linked by writing the pointer, which copies nothing from the template; the values found
    // afterwards must therefore come from the SPACE key.
    UICompTestAccess(panel).template_comp = m.GetTemplateCompExact("WideImage");
    ASSERT_NE(nullptr, panel->GetTemplate());
    for (UIComp *comp : {panel, play}) {
        ScreenManagerTestAccess(m).selected_comp = comp;
        Key(KV_KEY_SPACE);
    }
    EXPECT_EQ(2.0f, panel->GetOwnScale());
    EXPECT_EQ(0.5f, panel->GetOwnAngle().z);
    EXPECT_EQ(1.0f, play->GetOwnScale());
    EXPECT_EQ(0.0f, play->GetOwnAngle().z);
    // Depth, the angle's offset and the scale multiplier are reset alike, with or without a
    // template.
    for (UIComp *comp : {panel, play}) {
        EXPECT_EQ(0.0f, comp->GetOwnAngle().x);
        EXPECT_EQ(0.0f, comp->GetPosition().z);
        EXPECT_EQ(0.0f, UICompTestAccess(comp).angle_offset.y);
        EXPECT_EQ(1.0f, UICompTestAccess(comp).scale_multiplier);
    }
}

// Play's place depends on its parent, so removing Panel has to give Play a position that leads to
// the same point on the screen.
TEST_F(EditModeTest, DeleteRemovesTheComponentAndItsChildrenStayWhereTheyAre) {
    UIComp *panel = Comp("Panel");
    UIComp *play = Comp("Play");
    panel->SetSize(200.0f, 100.0f);
    panel->MoveTo(Vector3(0.25f, 0.25f, 0.0f));
    play->MoveTo(Vector3(0.5f, 0.5f, 0.0f));
    UICompTestAccess(play).parent = panel;
    // Taken while Play still hangs on Panel, as the place to compare with after the deletion.
    Vector2 before = play->GetStaticPosition();
    screen->SetDefaultComp(play);
    Select("Panel");
    EXPECT_EQ(1, Key(KV_KEY_DELETE));
    EXPECT_EQ(1, Printed("Deleting component 'Panel'..\n"));
    EXPECT_EQ(nullptr, Comp("Panel"));
    EXPECT_EQ(nullptr, m.GetSelectedComp());
    // The default component is dropped here although it was the child Play and not the deleted
    // Panel.
    EXPECT_EQ(nullptr, screen->GetDefaultComp());
    EXPECT_EQ(nullptr, play->GetParent());
    EXPECT_FLOAT_EQ(before.x, play->GetStaticPosition().x);
    EXPECT_FLOAT_EQ(before.y, play->GetStaticPosition().y);
}

// The screen's own pointer to the component has to go with it; a save would otherwise name a focus
// start that isn't in the file.
TEST_F(EditModeTest, DeletingTheFocusStartLeavesASaveWithoutOne) {
    screen->SetSelectorOnEnter(Comp("Play"));
    Select("Play");
    EXPECT_EQ(1, Key(KV_KEY_DELETE));
    EXPECT_EQ(nullptr, screen->GetSelectorOnEnter());
    EXPECT_EQ(1, Key(kKeyS));
    std::string saved = TempTree::Read(env.core.tree.ResPath("ui/menu.lua"));
    // Options shows that the file was written with the rest of the menu, so the missing names
    // below aren't due to an empty save.
    EXPECT_NE(std::string::npos, saved.find("\"Options\"")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("\"Play\"")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("selector_on_enter")) << saved;
}

// The answer holds percent signs, which have to reach both the component and the log unchanged and
// not be read as a format.
TEST_F(EditModeTest, TextAndNameEntryTakeTheAnswerAsItIsAndACancelChangesNothing) {
    UICompButton *play = static_cast<UICompButton *>(Comp("Play"));
    Select("Play");
    Answer("EditValue: Component Text", "100% sure %s");
    EXPECT_EQ(1, Key(kKeyE));
    EXPECT_STREQ("100% sure %s", play->GetText());
    EXPECT_EQ(1, Printed("Got value '100% sure %s'\n"));

    // Without an answer the dialogs count as cancelled, so text and name both stay.
    platform.extension_answers.clear();
    Key(kKeyE);
    Key(kKeyN);
    EXPECT_STREQ("100% sure %s", play->GetText());
    EXPECT_STREQ("Play", play->GetName());

    // The dialog offers the current text, and nothing for kinds without one.
    std::vector<std::string> offered;
    // Notes what each dialog offers as its current value, with a null written as "null". It holds
    // a reference to the local list, so no dialog may open once the test's body has ended.
    platform.extension_hook = [&](const char *key, const char *parameter) {
        offered.push_back(std::string(key) + "=" + (parameter ? parameter : "null"));
    };
    Answer("EditValue: Component Name", "Start");
    Key(kKeyN);
    EXPECT_STREQ("Start", play->GetName());
    Select("Panel");
    Answer("EditValue: Component Text", "ignored");
    Key(kKeyE);
    EXPECT_EQ((std::vector<std::string>{"EditValue: Component Name=Play",
                                        "EditValue: Component Text=null"}),
              offered);
    // The answer given for a component without a text must not end up as its name either.
    EXPECT_EQ(nullptr, screen->GetComp("ignored"));

    // The new checkbox becomes the selection, so E goes to it without a call to Select.
    UIComp *box = m.CreateComponentAtPosition("Checkbox", Vector2(0, 0));
    ASSERT_NE(nullptr, box);
    Answer("EditValue: Component Text", "Sound on");
    Key(kKeyE);
    EXPECT_STREQ("Sound on", static_cast<UICompCheckbox *>(box)->GetText());

    Select("Panel");
    bool localize = Comp("Panel")->IsLocalized();
    // K switches the localisation over, so the check works whatever the starting value was.
    Key(kKeyK);
    EXPECT_EQ(!localize, Comp("Panel")->IsLocalized());
}

TEST_F(EditModeTest, TheBitmapDialogTakesNamesUnderADataFolder) {
    ASSERT_TRUE(env.core.WriteImage("ui/logo.png", 4, 4, Rgba{255, 0, 0, 255}));
    UICompImage *panel = static_cast<UICompImage *>(Comp("Panel"));
    Select("Panel");
    Answer("OpenFileDialog", "art\\data-src\\ui\\logo.png");
    EXPECT_EQ(1, Key(kKeyB));
    EXPECT_EQ(1, Printed("Browsing for component image..\n"));
    EXPECT_EQ(1, Printed("Selected 'art\\data-src\\ui\\logo.png'\n"));
    ASSERT_NE(nullptr, panel->GetBitmap());
    EXPECT_STREQ("ui/logo.png", panel->GetBitmap()->name);
    std::vector<KvRecorder::Call> loads = env.recorder.Calls("LoadBitmap");
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ("ui/logo.png", loads[0].text);
    EXPECT_EQ(4, loads[0].numbers.at(0));

    // Neither a path without "data" nor one where no folder follows it is under data.
    for (const char *path : {"/home/art/logo.png", "art/metadata.png"}) {
        // Cleared so that the zero below counts this path's loads and not those of the good path
        // before.
        env.recorder.Clear();
        Answer("OpenFileDialog", path);
        Key(kKeyB);
        EXPECT_EQ(1, Popped(std::string("The file needs to be located under 'data*' directory.\n"
                                        "File you browsed was: '") +
                            path + "'\n"));
        EXPECT_EQ(0, env.recorder.Count("LoadBitmap")) << path;
        // The bitmap from the accepted path stays when a later path is refused.
        EXPECT_STREQ("ui/logo.png", panel->GetBitmap()->name);
    }

    // Creating the model selects it, so B applies to it; for this kind the dialog's file sets the
    // model's name.
    UIComp *model = m.CreateComponentAtPosition("Model", Vector2(10, 10));
    ASSERT_NE(nullptr, model);
    Answer("OpenFileDialog", "/work/data/models/crate.xml");
    Key(kKeyB);
    EXPECT_STREQ("models/crate.xml", static_cast<UICompModel *>(model)->GetModelName());

    // A button wants "data/" itself.
    UICompButton *play = static_cast<UICompButton *>(Comp("Play"));
    Select("Play");
    Answer("OpenFileDialog", "C:\\game\\data\\ui\\logo.png");
    Key(kKeyB);
    EXPECT_EQ(1, Printed("Browsing for button component image..\n"));
    ASSERT_NE(nullptr, play->GetIdleBitmap());
    EXPECT_STREQ("ui/logo.png", play->GetIdleBitmap()->name);
    // The same kind of folder that the image accepted above is refused here.
    Answer("OpenFileDialog", "/art/data-src/ui/logo.png");
    Key(kKeyB);
    EXPECT_EQ(1, Popped("The file needs to be located under 'data/' directory.\nThis isn't: "
                        "'/art/data-src/ui/logo.png'\n"));

    // Other kinds never open the dialog; an unanswered dialog changes nothing.
    platform.extension_keys.clear();
    // A textbox has no bitmap to browse for, so B must not reach the platform at all.
    Select("Title");
    Key(kKeyB);
    EXPECT_TRUE(platform.extension_keys.empty());
}

// One key serves two kinds of file: for a textbox or a button it loads a font, for an emitter an
// effect. Both are named by their path under data/.
TEST_F(EditModeTest, TheFontDialogSetsFontsOfTextKindsAndEffectsOfEmitters) {
    ASSERT_TRUE(env.Write("fonts/big.mft", testfont::MonospacedFont(8)));
    Answer("OpenFileDialog", "/work/data/fonts/big.mft");
    for (const char *name : {"Title", "Play"}) {
        Select(name);
        env.core.log->Clear();
        EXPECT_EQ(1, Key(kKeyF));
        EXPECT_EQ(1, Printed("Browsing for component font or fx..\n"));
    }
    KvFont *title_font = static_cast<UICompTextbox *>(Comp("Title"))->GetFont();
    ASSERT_NE(nullptr, title_font);
    EXPECT_STREQ("fonts/big.mft", title_font->name);
    // The button's font is read through the test access.
    KvFont *play_font = UICompButtonTestAccess(static_cast<UICompButton *>(Comp("Play"))).font;
    ASSERT_NE(nullptr, play_font);
    EXPECT_STREQ("fonts/big.mft", play_font->name);

    // A path outside data/ is reported and changes nothing.
    Answer("OpenFileDialog", "/work/fonts/big.mft");
    Key(kKeyF);
    EXPECT_EQ(1, Popped("The file needs to be located under 'data/' directory.\nThis isn't: "
                        "'/work/fonts/big.mft'\n"));
    // The same pointer as before, so the refused path neither cleared nor reloaded the font. Play
    // is still the selected component here.
    EXPECT_EQ(play_font, UICompButtonTestAccess(static_cast<UICompButton *>(Comp("Play"))).font);

    // An emitter takes the effect of the file, named from under data/.
    ASSERT_TRUE(env.Write("fx/sparks.lua", "PartFXParm ('num_parts', 6)"));
    // The emitter is selected on creation, so the next F is for it.
    UIComp *created = m.CreateComponentAtPosition("Emitter", Vector2(0, 0));
    ASSERT_NE(nullptr, created);
    ASSERT_EQ(UICOMP_EMITTER, created->GetType());
    Answer("OpenFileDialog", "D:\\data\\fx\\sparks.lua");
    Key(kKeyF);
    PartFX *effect = static_cast<UICompEmitter *>(created)->GetEffect();
    ASSERT_NE(nullptr, effect);
    EXPECT_STREQ("fx/sparks.lua", effect->name);
    // The 6 comes from the script written above, which shows that the effect was read from the
    // file and not just named.
    EXPECT_EQ(6, effect->num_parts);
}

// The virtual screen is made smaller than the window and centred, so that its origin isn't zero. A
// drop point used without subtracting the origin would then give a wrong position.
TEST_F(EditModeTest, ADroppedFileUnderDataBecomesAnImageAtTheDropPointSelectedAndFocused) {
    ASSERT_TRUE(env.core.WriteImage("ui/logo.png", 4, 4, Rgba{0, 255, 0, 255}));
    m.SetScreenCentered(true);
    m.SetScreenSize(800, 600);
    Vector2 origin = GetScreenSize().origin;
    ASSERT_GT(origin.x, 0.0f);
    ASSERT_GT(origin.y, 0.0f);
    EXPECT_EQ(1, Drop("/home/dev/game/data/ui/logo.png", "300,200"));
    ASSERT_EQ(6, Set()->GetNumComps());
    // A new component goes to the end of the set, behind the menu's five.
    UIComp *dropped = Set()->GetCompAt(5);
    ASSERT_EQ(UICOMP_IMAGE, dropped->GetType());
    EXPECT_EQ(0, std::string(dropped->GetName()).rfind("dragged_", 0));
    EXPECT_STREQ("ui/logo.png", static_cast<UICompImage *>(dropped)->GetBitmap()->name);
    // The point arrives in window pixels; less the origin it is a point on the virtual screen,
    // which is then turned into the component's own units.
    Vector2 units = dropped->ToPositionUnits(300.0f - origin.x, 200.0f - origin.y);
    EXPECT_FLOAT_EQ(units.x, dropped->GetPosition().x);
    EXPECT_FLOAT_EQ(units.y, dropped->GetPosition().y);
    EXPECT_EQ(dropped, m.GetSelectedComp());
    EXPECT_EQ(dropped, ScreenManagerTestAccess(m).cursors[0].focus_comp);

    // Outside a data folder: reported, no component. No path or no point: ignored.
    struct Case {
        const char *path, *point;
        int popups;
    } ignored[] = {
        {"/home/dev/logo.png", "300,200", 1},
        {"/home/dev/metadata.png", "300,200", 1},
        {nullptr, "300,200", 0},
        {"/home/dev/data/ui/logo.png", nullptr, 0},
        {"/home/dev/data/ui/logo.png", "300", 0},
    };
    // A path outside a data folder gives one popup, while a missing path, a missing point or a
    // point without its second number is dropped silently. None of them adds a component.
    for (const Case &c : ignored) {
        env.core.log->Clear();
        Drop(c.path, c.point);
        EXPECT_EQ(6, Set()->GetNumComps()) << (c.path ? c.path : "null");
        EXPECT_EQ((size_t)c.popups, env.Popups().size()) << (c.path ? c.path : "null");
    }
}

// The number at the end of the name is raised until the name is free: "button7" gives "button8",
// or "button9" if that is taken. A name without a number continues with 2.
TEST_F(EditModeTest, ClonesTakeTheNextFreeNumberAndGoRightAfterTheSource) {
    struct Case {
        const char *source;
        const char *taken; // another component's name, or null
        const char *clone;
    } cases[] = {
        {"button", nullptr, "button2"},
        {"button7", nullptr, "button8"},
        {"button7", "button8", "button9"},
        {"item0", nullptr, "item1"},
    };
    UIComp *play = Comp("Play");
    UIComp *back = Comp("Back");
    for (const Case &c : cases) {
        play->SetName(c.source);
        back->SetName(c.taken ? c.taken : "Back");
        play->MoveTo(Vector3(0.25f, 0.5f, 0.0f));
        play->SetOwnAngle(Vector3(0, 0, 1.5f));
        play->SetOwnScale(2.0f);
        ScreenManagerTestAccess(m).selected_comp = play;
        // Set to a third component, so the check can tell a focus left alone from one moved to the
        // clone.
        ScreenManagerTestAccess(m).cursors[0].focus_comp = Comp("Panel");
        EXPECT_EQ(1, Key(kKeyC));
        UIComp *clone = m.GetSelectedComp();
        ASSERT_NE(play, clone);
        EXPECT_STREQ(c.clone, clone->GetName());
        // Right behind the source in the list, so the clone is drawn directly after it.
        EXPECT_EQ(Set()->GetComps().Find(play) + 1, Set()->GetComps().Find(clone));
        // The clone is shifted by 0.05 both ways, from 0.25 and 0.5 to 0.30 and 0.55, while angle
        // and scale are taken over unchanged.
        EXPECT_FLOAT_EQ(0.30f, clone->GetPosition().x);
        EXPECT_FLOAT_EQ(0.55f, clone->GetPosition().y);
        EXPECT_EQ(1.5f, clone->GetOwnAngle().z);
        EXPECT_EQ(2.0f, clone->GetOwnScale());
        EXPECT_EQ(screen, clone->GetScreen());
        EXPECT_EQ(Comp("Panel"), ScreenManagerTestAccess(m).cursors[0].focus_comp)
            << "cloning leaves the focus";
        // Frees the name for the rows after it: the second row's "button8" would otherwise still
        // exist when the third gives that name to Back.
        Set()->RemoveComp(clone);
    }
}

// The point is given in pixels and stored as a fraction of the screen: 512 of 1024 and 384 of 768
// are both 0.5.
TEST_F(EditModeTest, NewComponentsAreUntitledSelectedAndRefusedWhenNoNameIsLeft) {
    UIComp *first = m.CreateComponentAtPosition("Rectangle", Vector2(512, 384));
    UIComp *second = m.CreateComponentAtPosition("Image", Vector2(0, 0));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("untitled_1", first->GetName());
    EXPECT_STREQ("untitled_2", second->GetName());
    EXPECT_FLOAT_EQ(0.5f, first->GetPosition().x);
    EXPECT_FLOAT_EQ(0.5f, first->GetPosition().y);
    EXPECT_EQ(second, m.GetSelectedComp());
    EXPECT_EQ(second, ScreenManagerTestAccess(m).cursors[0].focus_comp);

    EXPECT_EQ(nullptr, m.CreateComponentAtPosition("Gadget", Vector2(0, 0)));
    EXPECT_EQ(1, Popped("ScreenManager::CreateComponentAtPosition: Unknown component type "
                        "'Gadget'."));

    // Together with the two components above this takes the names untitled_1 to untitled_256,
    // after which no free name is left to try.
    for (int i = 3; i <= 256; i++)
        Set()->AddComp(m.CreateComp(("untitled_" + std::to_string(i)).c_str(), "Marker"));
    int count = Set()->GetNumComps();
    env.core.log->Clear();
    EXPECT_EQ(nullptr, m.CreateComponentAtPosition("Image", Vector2(0, 0)));
    EXPECT_EQ(count, Set()->GetNumComps());
    EXPECT_EQ(1u, env.Popups().size());
    // The refusal leaves the earlier selection as it was.
    EXPECT_EQ(second, m.GetSelectedComp());
}

// Options hangs on Play and Play on Panel. Making Options the parent of Panel would close a ring,
// so the request is refused with one popup and both links stay.
TEST_F(EditModeTest, ReparentingRefusesADescendantAndAParentWithoutASizeKeepsThePosition) {
    UIComp *panel = Comp("Panel");
    UIComp *play = Comp("Play");
    UIComp *options = Comp("Options");
    // The sizes are written directly; positions within a parent are fractions of these, so they
    // mustn't be zero for the conversion.
    UICompTestAccess(panel).width = UICompTestAccess(panel).height = 100.0f;
    UICompTestAccess(play).width = UICompTestAccess(play).height = 50.0f;
    UICompTestAccess(play).parent = panel;
    UICompTestAccess(options).parent = play;
    m.ChangeComponentParent(panel, options);
    EXPECT_EQ(nullptr, panel->GetParent());
    EXPECT_EQ(play, options->GetParent());
    EXPECT_EQ(1u, env.Popups().size());

    // Without a parent the position is measured on the screen and the place stays.
    options->MoveTo(Vector3(0.5f, 0.5f, 0.0f));
    Vector2 before = options->GetStaticPosition();
    m.ChangeComponentParent(options, nullptr);
    EXPECT_FLOAT_EQ(before.x, options->GetStaticPosition().x);
    EXPECT_FLOAT_EQ(before.y, options->GetStaticPosition().y);

    env.core.log->Clear();
    Vector3 kept = options->GetPosition();
    // With a height of zero the place can't be expressed as a fraction of the parent. The parent
    // is still set, the position keeps its numbers, and a popup reports it.
    UICompTestAccess(play).height = 0.0f;
    m.ChangeComponentParent(options, play);
    EXPECT_EQ(play, options->GetParent());
    EXPECT_EQ(kept.x, options->GetPosition().x);
    EXPECT_EQ(kept.y, options->GetPosition().y);
    EXPECT_EQ(1u, env.Popups().size());
}

// The scale is taken from the template and changes from 1 to 2, while the alignment of 12 stays
// although WideImage has one of its own.
TEST_F(EditModeTest, ANewTemplateKeepsPlaceAlignmentAndLocalisation) {
    UIComp *panel = Comp("Panel");
    panel->MoveTo(Vector3(0.1f, 0.2f, 0.0f));
    panel->SetAlign(12);
    panel->SetLocalized(false);
    panel->SetOwnScale(1.0f);
    m.ChangeComponentInheritTemplate(panel, m.GetTemplateCompExact("WideImage"));
    EXPECT_EQ(m.GetTemplateCompExact("WideImage"), panel->GetTemplate());
    EXPECT_EQ(2.0f, panel->GetOwnScale());
    EXPECT_EQ(0.1f, panel->GetPosition().x);
    EXPECT_EQ(0.2f, panel->GetPosition().y);
    EXPECT_EQ(12, panel->GetAlign());
    EXPECT_FALSE(panel->IsLocalized());

    // A button can't be the template of an image, so the earlier template stays.
    m.ChangeComponentInheritTemplate(panel, m.GetTemplateCompExact("RoundButton"));
    EXPECT_EQ(m.GetTemplateCompExact("WideImage"), panel->GetTemplate());
    // The first argument is the component and the second the template; a null in either place has
    // its own message and changes nothing.
    m.ChangeComponentInheritTemplate(nullptr, panel);
    m.ChangeComponentInheritTemplate(panel, nullptr);
    EXPECT_EQ(1, Popped("ScreenManager::ChangeComponentInheritTemplate trying edit null component."));
    EXPECT_EQ(1, Popped("ScreenManager::ChangeComponentInheritTemplate trying to inherit null "
                        "template."));
}

// The file gains a Quit button first, so that the new set can be told from the old one. The
// selection, the isolated component and the default component all point into the old set and must
// be cleared.
TEST_F(EditModeTest, ReloadKeepsTheOldSetAliveAndForgetsASelectionInIt) {
    UISet *old_set = Set();
    UIComp *old_play = Comp("Play");
    ScreenManagerTestAccess(m).selected_comp = ScreenManagerTestAccess(m).isolated_comp = old_play;
    screen->SetDefaultComp(old_play);
    ASSERT_TRUE(env.Write("ui/menu.lua", std::string(kMenu) + "CreateComp (\"Button\", \"Quit\");\n"));
    EXPECT_EQ(0, Key(kKeyL));
    ASSERT_NE(old_set, Set());
    EXPECT_STREQ("ui/menu.lua", Set()->GetName());
    EXPECT_EQ(screen, Set()->GetScreen());
    EXPECT_NE(nullptr, Comp("Quit"));
    EXPECT_EQ(nullptr, m.GetSelectedComp());
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).isolated_comp);
    EXPECT_EQ(nullptr, screen->GetDefaultComp());
    // The reloaded screen is shown as fully entered at once and doesn't go through its transition
    // again.
    EXPECT_EQ(1.0f, screen->GetTrans());
    EXPECT_TRUE(screen->IsEntered());
    // Whoever kept a pointer into the old set may still use it.
    ASSERT_TRUE(ScreenManagerTestAccess(m).retired_ui_sets.Contains(old_set));
    // The retired set is cut off from the screen, yet its components can still be looked up;
    // TearDown frees it.
    EXPECT_EQ(nullptr, old_set->GetScreen());
    EXPECT_STREQ("Play", old_set->GetComp("Play")->GetName());

    // The same for a selection made in the new set before the next reload.
    ScreenManagerTestAccess(m).selected_comp = Comp("Quit");
    // Here the selection lies in the set made by the first reload, which is itself retired now.
    Key(kKeyL);
    EXPECT_EQ(nullptr, m.GetSelectedComp());
}

TEST_F(EditModeTest, OOpensTheScreenBrowserAndLeavesEditMode) {
    // The browser is made only if no screen of that name can be found yet.
    if (!Screen::FindScreen("ScreenBrowser")) {
        ASSERT_TRUE(env.Write("ui/browser.lua", "CreateComp (\"Listbox\", \"Screens\");\n"));
        TestScreen *browser = env.MakeScreen("ScreenBrowser", "ui/browser.lua");
        ASSERT_TRUE(browser->LoadUI("ui/browser.lua"));
        ScreenTestAccess(browser).preloaded = true;
    }
    Key(kKeyO);
    EXPECT_FALSE(m.IsEditModeActive());
    ASSERT_EQ(2, m.GetNumScreensInStack());
    EXPECT_STREQ("ScreenBrowser", m.PeekScreen(0)->GetName());
    // The browser's own UI is not reloaded by L.
    ScreenManagerTestAccess(m).edit_mode = true;
    UISet *set = m.PeekScreen(0)->GetUISet();
    Key(kKeyL);
    // The same set as before, so L made no new one for the browser.
    EXPECT_EQ(set, m.PeekScreen(0)->GetUISet());
}

TEST_F(EditModeTest, DAIAndPOpenThePickerInTheirModeAndNotWhileOneIsOpen) {
    ScreenComponentPicker &picker = g_ScreenComponentPicker;
    UIComp *play = Comp("Play");
    UIComp *panel = Comp("Panel");
    UICompTestAccess(play).parent = panel;
    UICompTestAccess(play).template_comp = m.GetTemplateCompExact("RoundButton");
    play->MoveTo(Vector3(0.5f, 0.25f, 0.0f));
    // A smaller, centred screen has an origin that counts, which the mouse's point has to be
    // corrected for.
    m.SetScreenSize(800, 600);
    ScreenManagerTestAccess(m).mouse_position = Vector2(412, 284);
    Vector2 origin = GetScreenSize().origin;
    Vector2 play_at = play->GetStaticPosition();
    struct Case {
        const char *what;
        int key;
        const char *selected; // null: nothing selected
        const char *mode;
        UIComp *current;
        Vector2 at;
    } cases[] = {
        {"select, nothing selected", kKeyD, nullptr, "select", nullptr, Vector2(25, 55)},
        {"select", kKeyD, "Play", "select", play, Vector2(25, 55)},
        {"inherit", kKeyI, "Play", "inherit", play->GetTemplate(),
         Vector2((float)(int)play_at.x + 20, (float)(int)play_at.y + 50)},
        {"parent", kKeyP, "Play", "parent", panel,
         Vector2((float)(int)play_at.x + 20, (float)(int)play_at.y + 50)},
        {"add", kKeyA, "Play", "add", nullptr,
         Vector2(412 - origin.x, 284 - origin.y) + Vector2(20, 50) + origin},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.selected);
        Key(c.key);
        ASSERT_EQ(1, ScreenManagerTestAccess(m).overlay_screens.Count());
        EXPECT_EQ(&picker, ScreenManagerTestAccess(m).overlay_screens[0]);
        EXPECT_STREQ(c.mode, picker.GetMode());
        EXPECT_EQ(c.current, picker.GetCurrentValue());
        EXPECT_FLOAT_EQ(c.at.x, picker.GetList().GetPosition().x);
        EXPECT_FLOAT_EQ(c.at.y, picker.GetList().GetPosition().y);
        if (c.key == kKeyA) {
            // The point for the new component is kept on the virtual screen, without the list's
            // offset of 20.
            EXPECT_FLOAT_EQ(412 - origin.x, picker.GetAddPoint().x);
        }
        // Another opener key while it is open changes nothing.
        Key(c.key == kKeyD ? kKeyI : kKeyD);
        EXPECT_EQ(1, ScreenManagerTestAccess(m).overlay_screens.Count());
        EXPECT_STREQ(c.mode, picker.GetMode());
        // Takes the picker down by hand: it leaves, loses its mark and its items, and the list of
        // overlays is emptied. Left open, it would block the next row's key.
        m.LeaveScreen(&picker);
        picker.MarkUnstacked();
        ScreenComponentPickerTestAccess(picker).list.ClearItems();
        ScreenManagerTestAccess(m).overlay_screens.Clear();
    }
}

} // namespace
