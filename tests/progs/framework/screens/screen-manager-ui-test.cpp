// Loading UI files into sets (the templates set first, one set per screen, the localisation
// bracket), the component factory and its templates, and the small component operations.
#include "screens/screen-manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-button.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-textbox.h"
#include "managers/localization-manager.h"
#include "screen-test-env.h"
#include "temp-tree.h"
#include "ui-comp-test-access.h"

#ifndef KV_TEST_DATA_DIR
// This path is the fallback for builds that don't define KV_TEST_DATA_DIR. It is relative, so the
// memory test further down then finds its picture only when run from a directory that holds
// tests/data.
#define KV_TEST_DATA_DIR "tests/data"
#endif

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own env and
// its own recorder. The helper takes the exact text of a popup, including its closing newline.
class ScreenManagerUITest : public ::testing::Test {
  protected:
    // The levels of the popups with that text.
    std::vector<int> PopupLevels(const std::string &text) {
        // One level is kept per matching popup, so comparing the result with a one-element vector
        // checks the level and that the popup came exactly once. A popup recorded without numbers
        // would make at(0) throw instead of passing unnoticed.
        std::vector<int> levels;
        for (const KvRecorder::Call &call : env.recorder.Calls("Popup"))
            if (call.text == text)
                levels.push_back((int)call.numbers.at(0));
        return levels;
    }

    ScreenTestEnv env;
};

// The order of the two loads is the point here: the first load with a null screen fills the
// templates slot, and the second finds it taken. No ui/templates-events.lua is written, so a
// search for one would have nothing to find.
TEST_F(ScreenManagerUITest, TheFirstSetWithoutAScreenIsTheTemplatesSetAndLaterOnesAreRefused) {
    ASSERT_TRUE(env.Write("ui/templates.lua", "CreateComp (\"Button\", \"DefaultButton\");\n"));
    ASSERT_TRUE(env.Write("ui/loose.lua", "CreateComp (\"Image\", \"Logo\");\n"));
    ASSERT_TRUE(env.Write("ui/loose-events.lua", "\n"));
    UISet *templates = g_ScreenManager.GetUISetForScreen("ui/templates.lua", nullptr);
    EXPECT_EQ(templates, g_ScreenManager.GetTemplates());
    EXPECT_EQ(1, templates->GetNumComps());
    // The message after << is evaluated only when the expectation fails, so at(0) is not reached
    // while the list is empty.
    EXPECT_TRUE(env.Popups().empty()) << env.Popups().at(0); // no event script is looked for
    EXPECT_TRUE(templates->GetEventScript().IsEmpty());

    // Being refused as templates costs the set an error popup and nothing more. The slot keeps its
    // first set, while the new set still gets its component and an event script name derived from
    // its own: ui/loose.lua gives ui/loose-events.lua.
    UISet *loose = env.LoadFreeSet("ui/loose.lua");
    EXPECT_EQ(std::vector<int>{KV_LOG_ERROR},
              PopupLevels("ScreenManager::GetUISetForScreen called with null screen is not "
                          "allowed.\n"));
    EXPECT_EQ(templates, g_ScreenManager.GetTemplates());
    ASSERT_EQ(1, loose->GetNumComps()); // loaded all the same
    EXPECT_TRUE(loose->GetCompAt(0)->IsLoaded());
    EXPECT_STREQ("ui/loose-events.lua", loose->GetEventScript().Get());
    EXPECT_EQ(1, env.PrintCount("Loading UI 'ui/loose.lua'..\n"));
}

TEST_F(ScreenManagerUITest, ASecondSetForAScreenIsReportedAndTakesItsPlace) {
    env.LoadTemplates("");
    for (const char *name : {"ui/a.lua", "ui/b.lua", "ui/a-events.lua", "ui/b-events.lua"})
        ASSERT_TRUE(env.Write(name, "\n"));
    TestScreen *screen = env.MakeScreen("Menu");
    ASSERT_TRUE(screen->LoadUI("ui/a.lua"));
    // Keep this pointer before the second load: afterwards the screen no longer leads to the first
    // set, and the test has to delete it.
    UISet *first = screen->GetUISet();
    EXPECT_EQ(screen, first->GetScreen());
    ASSERT_TRUE(screen->LoadUI("ui/b.lua"));
    EXPECT_EQ(1, env.PopupCount("Screen 'Menu' already has a UISet (ui/a.lua)! Trying to set to "
                                "'ui/b.lua'.\n"));
    // The first set is still alive at this comparison, so the second can't have been given the
    // same address. Deleting it earlier would make the check unreliable.
    EXPECT_NE(first, screen->GetUISet());
    EXPECT_STREQ("ui/b.lua", screen->GetUISet()->GetName());
    EXPECT_EQ(screen, screen->GetUISet()->GetScreen());
    // The set the screen let go of is its owner's to delete.
    delete first;
}

// Each case loads a file that comes back to itself by another route: directly, through a second UI
// file, or through its event script. The refusal must stop only the inner load, so the scripts
// carry on after it.
TEST_F(ScreenManagerUITest, AUIFileBeingLoadedIsRefusedInsideItselfDirectlyOrInACycle) {
    env.LoadTemplates("");
    // This is the common tail of both refusal messages. The loop below finds popups by it and cuts
    // it off, so the table needs to hold only the function and the file name as the script spelled
    // it.
    const std::string kRefusal = "' is already being loaded; a UI file cannot load itself.\n";
    // The component After is created behind both refused loads, so it exists only if a refusal
    // lets the script go on. The second spelling must be recognised as the same file, or it would
    // start another load.
    ASSERT_TRUE(env.Write("ui/self.lua", "CreateComp (\"Image\", \"Before\")\n"
                                         "LoadUI (\"ui/self.lua\")\n"
                                         "LoadUI (\"UI/SELF.LUA\")\n" // packed files ignore case
                                         "CreateComp (\"Image\", \"After\")\n"));
    ASSERT_TRUE(env.Write("ui/a.lua", "CreateComp (\"Image\", \"A\")\nLoadUI (\"ui/b.lua\")\n"));
    ASSERT_TRUE(env.Write("ui/b.lua", "CreateComp (\"Image\", \"B\")\nLoadUI (\"ui/a.lua\")\n"));
    ASSERT_TRUE(env.Write("ui/events.lua", "CreateComp (\"Image\", \"E\")\n"
                                           "UIEvents (\"ui/events-events.lua\")\n"));
    // OnEnter is defined on the last line, after both refused calls. Finding the function later
    // therefore proves that neither refusal ended the script.
    ASSERT_TRUE(env.Write("ui/events-events.lua", "LoadUI (\"ui/events.lua\")\n"
                                                  "UIEvents (\"ui/events-events.lua\")\n"
                                                  "function OnEnter () end\n"));
    for (const char *name : {"ui/self-events.lua", "ui/a-events.lua", "ui/b-events.lua"})
        ASSERT_TRUE(env.Write(name, "\n"));
    struct Case {
        const char *file;
        std::vector<std::string> refusals; // what each popup names
        const char *loaded;                // the set the screen ends with: its components
        bool on_enter;                     // its event script ran to the end
    } cases[] = {
        {"ui/self.lua",
         {"ScreenManager::GetUISetForScreen: 'ui/self.lua",
          "ScreenManager::GetUISetForScreen: 'UI/SELF.LUA"},
         "Before After",
         false},
        // The screen takes b's set, whose own load of a is refused.
        {"ui/a.lua", {"ScreenManager::GetUISetForScreen: 'ui/a.lua"}, "B", false},
        // Through the event script and back: refused on each path, the script still runs.
        {"ui/events.lua",
         {"ScreenManager::GetUISetForScreen: 'ui/events.lua",
          "UISet::SetEventScript: 'ui/events-events.lua"},
         "E",
         true},
    };
    // A set the screen no longer holds is left to whoever loaded it.
    auto load = [](const char *file, Screen *screen) {
        // The manager is called directly because its return value is needed. With ui/a.lua it
        // returns a's set, but the nested load has already given the screen b's set, so a's set is
        // deleted here and b's is returned. A null result is passed on for the caller's check.
        UISet *set = g_ScreenManager.GetUISetForScreen(file, screen);
        if (set && set != screen->GetUISet()) {
            delete set;
            return screen->GetUISet();
        }
        return set;
    };
    for (const Case &c : cases) {
        // Popups pile up in the log, so without this the refusals of one case would be counted
        // again in the next.
        env.core.log->Clear();
        TestScreen *screen = env.MakeScreen(std::string("Loads ") + c.file);
        ASSERT_NE(nullptr, load(c.file, screen)) << c.file;
        std::vector<std::string> refused;
        // Other popups are ignored. For the first case, "ScreenManager::GetUISetForScreen:
        // 'ui/self.lua' is already being loaded; ..." is cut down to the part before the closing
        // quote. Cutting by length relies on the tail standing at the very end of the message.
        for (const std::string &popup : env.Popups())
            if (popup.find(kRefusal) != std::string::npos)
                refused.push_back(popup.substr(0, popup.size() - kRefusal.size()));
        EXPECT_EQ(c.refusals, refused) << c.file;
        std::string names;
        // The names are joined in the order of the set, so this also checks that Before precedes
        // After. For ui/a.lua the result is B alone, since A belongs to the set the screen let go
        // of.
        for (int i = 0; i < screen->GetUISet()->GetNumComps(); i++)
            names +=
                std::string(names.empty() ? "" : " ") + screen->GetUISet()->GetCompAt(i)->GetName();
        EXPECT_EQ(c.loaded, names) << c.file;
        EXPECT_EQ(c.on_enter, screen->GetUISet()->HasFunction(UISET_ON_ENTER)) << c.file;
        // Once loaded, the file loads again.
        EXPECT_NE(nullptr, load(c.file, env.MakeScreen(c.file))) << c.file;
    }
}

TEST_F(ScreenManagerUITest, FilesThatNestTooDeeplyStopAtTheLimit) {
    // The chain has to be longer than the limit of 16, or it would end by itself. With 20, the
    // scripts run up to deep-19, well past deep-16 where the refusal is expected.
    env.LoadTemplates("");
    // Each script names the next: any file could be named by ever new spellings.
    const int kFiles = 20;
    ASSERT_TRUE(env.Write("ui/deep.lua", "UIEvents (\"ui/deep-1.lua\")\n"));
    // Depth is set before the next script is called, and nothing sets it on the way back. The
    // global thus keeps the number of the deepest script that ran: deep-15 writes 15, its call for
    // deep-16 is refused, and 15 remains.
    for (int i = 1; i < kFiles; i++)
        ASSERT_TRUE(env.Write("ui/deep-" + std::to_string(i) + ".lua",
                              "Depth = " + std::to_string(i) + "\nUIEvents (\"ui/deep-" +
                                  std::to_string(i + 1) + ".lua\")\n"));
    TestScreen *screen = env.MakeScreen("Deep");
    // The load as a whole must still succeed: running into the limit drops the inner script, not
    // the sets and scripts already under way.
    ASSERT_TRUE(screen->LoadUI("ui/deep.lua"));
    // The UI file and fifteen scripts within it run; the sixteenth is refused.
    EXPECT_EQ(15, g_LuaManager.GetLuaGlobalInteger(screen->GetUISet()->GetLua(), "Depth"));
    // The whole list is compared, so the refusal may be reported once only and not again by each
    // outer level as the calls return.
    EXPECT_EQ(
        std::vector<std::string>{"UISet::SetEventScript: 'ui/deep-16.lua' would nest UI files "
                                 "deeper than 16; it is not loaded.\n"},
        env.Popups());
}

TEST_F(ScreenManagerUITest, AUIFileLeavesASectionInTheNewStringsOnlyWhenItBroughtStrings) {
    env.LoadTemplates("");
    ASSERT_TRUE(env.Write("ui/quiet.lua", "CreateComp (\"Image\", \"Logo\");\n"));
    ASSERT_TRUE(env.Write("ui/hello.lua", "CreateComp (\"Textbox\", \"Greeting\");\n"
                                          "SetProperty (\"textbox.text\", \"Hello\");\n"));
    for (const char *name : {"ui/quiet-events.lua", "ui/hello-events.lua"})
        ASSERT_TRUE(env.Write(name, "\n"));
    // An entry list is expected only when a language is set and the file has text to translate. In
    // the last case the single string Hello yields five entries, as the opening and closing lines
    // and the two @ marks surround it.
    struct Case {
        const char *language;
        const char *file;
        std::vector<std::string> entries;
    } cases[] = {
        {"", "ui/hello.lua", {}},
        {"fr", "ui/quiet.lua", {}},
        {"fr",
         "ui/hello.lua",
         {"@", "-- Strings in UI file 'ui/hello.lua':", "Hello",
          "-- End of strings in UI file 'ui/hello.lua':", "@"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.file);
        // The reset comes before the language is chosen and the file is loaded, so the entries
        // compared below stem from this case alone.
        FrameworkStubs::Reset();
        FrameworkStubs::SetLanguage(c.language);
        TestScreen *screen = env.MakeScreen(c.file);
        ASSERT_TRUE(screen->LoadUI(c.file));
        EXPECT_EQ(c.entries, LocalizationEntries());
    }
    // Strings recorded before stay when the next file brings none.
    FrameworkStubs::Reset();
    FrameworkStubs::SetLanguage("fr");
    // With French set, this leaves one entry that belongs to no UI file. Loading the quiet file
    // must take back only its own unused section; emptying the whole list instead would lose
    // Earlier.
    g_LocalizationManager.Translate("Earlier");
    ASSERT_TRUE(env.MakeScreen("Quiet again")->LoadUI("ui/quiet.lua"));
    EXPECT_EQ(std::vector<std::string>{"Earlier"}, LocalizationEntries());
}

// A picture loaded by a UI file, kept until the test ends.
KvBitmap *loaded_picture = nullptr;

// Lua calls this as a plain C function, so the picture can't be handed back to the test directly
// and goes through the file-level pointer. Returning 0 tells Lua that no results were pushed.
int LoadPicture(lua_State *) {
    loaded_picture = kv->LoadBitmap("images/grey8.png", KV_CACHE_FULL_DATA);
    return 0;
}

TEST_F(ScreenManagerUITest, InDeveloperModeASetKnowsTheMemoryItsUIFileTook) {
    env.LoadTemplates("");
    ASSERT_TRUE(env.Write("images/grey8.png",
                          TempTree::Read(KV_TEST_DATA_DIR "/images/grey8.png")));
    // The function is registered before the UI file is loaded, as the script calls it while it
    // runs.
    g_LuaManager.AddLuaFunction("LoadPicture", LoadPicture);
    ASSERT_TRUE(env.Write("ui/picture.lua", "LoadPicture ()\n"));
    for (const char *name : {"ui/plain.lua", "ui/picture-events.lua", "ui/plain-events.lua"})
        ASSERT_TRUE(env.Write(name, "\n"));

    // The mode is switched on before the load because the measuring happens around the running of
    // the UI file; it can't be made up for later.
    ProgramRecord()->parms.developer_mode = true;
    TestScreen *picture = env.MakeScreen("Picture");
    ASSERT_TRUE(picture->LoadUI("ui/picture.lua"));
    ASSERT_NE(nullptr, loaded_picture);
    kv->CallExtension("RefreshMemUsageEstimates", "");
    EXPECT_GT(picture->GetUISet()->GetMemoryEstimate(), 0);
    EXPECT_EQ(picture->GetUISet()->GetMemoryEstimate(), kv->GetKeyState(2005)); // all there is
    // The picture is still held while this set loads, so total memory is above zero. An estimate
    // of 0 shows that a set counts what its own file added and not what was there before.
    TestScreen *plain = env.MakeScreen("Plain");
    ASSERT_TRUE(plain->LoadUI("ui/plain.lua"));
    EXPECT_EQ(0, plain->GetUISet()->GetMemoryEstimate());
    // Release the picture before ui/picture.lua runs again: LoadPicture overwrites the pointer,
    // and the first reference would then be lost.
    kv->ReleaseBitmap(loaded_picture);

    // Outside developer mode nothing is measured.
    ProgramRecord()->parms.developer_mode = false;
    TestScreen *unmeasured = env.MakeScreen("Unmeasured");
    ASSERT_TRUE(unmeasured->LoadUI("ui/picture.lua"));
    EXPECT_EQ(0, unmeasured->GetUISet()->GetMemoryEstimate());
    kv->ReleaseBitmap(loaded_picture);
}

TEST_F(ScreenManagerUITest, TheFactoryMakesTheKindOfTheTypeNameCopiedFromItsTemplate) {
    // SetProperty acts on the component created just before it, so each template gets its own
    // alpha. The odd capitals in DefaultTEXTBOX show that joining Default and a type name to find
    // a template ignores case.
    UISet *templates = env.LoadTemplates("CreateComp (\"Button\", \"DefaultButton\");\n"
                                         "SetProperty (\"alpha\", 0.5);\n"
                                         "CreateComp (\"Textbox\", \"DefaultTEXTBOX\");\n"
                                         "SetProperty (\"alpha\", 0.25);\n");
    UIComp *button_template = templates->GetComp("DefaultButton");
    UIComp *textbox_template = templates->GetComp("DefaultTEXTBOX");
    // The alpha tells whether the template was really copied: 0.5 and 0.25 come from the
    // templates, and 1 is the value without one. These fractions are exact in binary, so plain
    // equality is enough. Unknown and Buttn give the same type, but only the misspelt name is
    // reported.
    struct Case {
        const char *type_name;
        int type;
        UIComp *template_comp;
        float alpha;
        const char *popup;
    } cases[] = {
        {"button", UICOMP_BUTTON, button_template, 0.5f, nullptr},
        {"Textbox", UICOMP_TEXTBOX, textbox_template, 0.25f, nullptr},
        {"Image", UICOMP_IMAGE, nullptr, 1.0f, nullptr},
        {"Unknown", UICOMP_UNKNOWN, nullptr, 1.0f, nullptr},
        {"Buttn", UICOMP_UNKNOWN, nullptr, 1.0f, "Unknown component type 'Buttn' in /x.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type_name);
        env.core.log->Clear();
        // The component joins no set, so the unique_ptr has to delete it. Being in no set is also
        // why the popup gives its path as just /x.
        std::unique_ptr<UIComp> comp(g_ScreenManager.CreateComp("x", c.type_name));
        EXPECT_EQ(c.type, comp->GetType());
        EXPECT_STREQ("x", comp->GetName());
        EXPECT_FALSE(comp->IsLoaded());
        EXPECT_EQ(c.template_comp, comp->GetTemplate());
        EXPECT_EQ(c.alpha, comp->GetAlpha());
        std::vector<std::string> popups = env.Popups();
        // A null popup in the table stands for an empty list, so the good type names are also
        // checked for causing no popup at all.
        EXPECT_EQ(c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{},
                  popups);
    }
    // GetType returns just a number; the cast checks the class behind it. The static_casts in the
    // next test depend on the two agreeing.
    std::unique_ptr<UIComp> button(g_ScreenManager.CreateComp("b", "BUTTON"));
    EXPECT_NE(nullptr, dynamic_cast<UICompButton *>(button.get()));

    // Both lookups compare the whole name, so the mere beginning Default finds nothing. They
    // differ in case: the first ignores it, the Exact one doesn't.
    EXPECT_EQ(button_template, g_ScreenManager.GetTemplateComp("defaultbutton"));
    EXPECT_EQ(nullptr, g_ScreenManager.GetTemplateComp("Default"));
    EXPECT_EQ(nullptr, g_ScreenManager.GetTemplateCompExact("defaultbutton"));
    EXPECT_EQ(button_template, g_ScreenManager.GetTemplateCompExact("DefaultButton"));
    EXPECT_EQ(templates, g_ScreenManager.GetUISetFromLuaState(templates->GetLua()));
    EXPECT_EQ(nullptr, g_ScreenManager.GetUISetFromLuaState(nullptr));
}

TEST_F(ScreenManagerUITest, ComponentOperationsRefuseNullAndTheWrongKind) {
    // Load the templates before the free set. Otherwise ui/ops.lua would be the first set without
    // a screen and would become the templates set itself.
    env.LoadTemplates("");
    UISet *set = env.LoadFreeSet("ui/ops.lua");
    UIComp *image = g_ScreenManager.CreateComp("Logo", "Image");
    UICompTextbox *textbox =
        static_cast<UICompTextbox *>(g_ScreenManager.CreateComp("Caption", "Textbox"));
    UICompButton *button = static_cast<UICompButton *>(g_ScreenManager.CreateComp("Play", "Button"));
    set->AddComp(image);
    set->AddComp(textbox);
    set->AddComp(button);

    ScreenManager &m = g_ScreenManager;
    // A null component has no position to give, and the caller gets the fixed point (10, 10)
    // instead of a crash.
    Vector2 nowhere = m.GetCompPosition(nullptr);
    EXPECT_EQ(10.0f, nowhere.x);
    EXPECT_EQ(10.0f, nowhere.y);
    image->MoveTo(Vector3(0.5f, 0.25f, 0.0f));
    // Positions are fractions of the virtual screen and come back in pixels: 0.5 * 1024 = 512 and
    // 0.25 * 768 = 192.
    EXPECT_EQ(512.0f, m.GetCompPosition(image).x);
    EXPECT_EQ(192.0f, m.GetCompPosition(image).y);

    // An image holds no text, so the call reports false just as it does for null. The true results
    // below therefore mean that the text reached the component.
    EXPECT_FALSE(m.SetCompText(image, "Score %d", 10));
    EXPECT_FALSE(m.SetCompText(nullptr, "x"));
    EXPECT_TRUE(m.SetCompText(button, "Score %d", 10));
    EXPECT_STREQ("Score 10", button->GetText());
    // The edit box takes its text the same way, within its own length.
    UICompEditbox *field =
        static_cast<UICompEditbox *>(g_ScreenManager.CreateComp("Name", "Editbox"));
    set->AddComp(field);
    EXPECT_TRUE(m.SetCompText(field, "Player %d", 2));
    EXPECT_STREQ("Player 2", field->GetText());
    EXPECT_TRUE(m.SetCompText(field, "%s", std::string(400, 'y').c_str()));
    EXPECT_EQ(UICompEditbox::MAX_TEXT, KV_StrLength(field->GetText()));
    // A percent sign in the result is text, not a format.
    EXPECT_TRUE(m.SetCompText(textbox, "%s", "100% done"));
    EXPECT_STREQ("100% done", textbox->GetText());
    // Formatted text is limited to 2047 bytes. Longer text is cut and the call still returns true,
    // so a caller can't tell from the result that something was lost.
    std::string long_text(3000, 'x');
    EXPECT_TRUE(m.SetCompText(textbox, "%s", long_text.c_str()));
    EXPECT_EQ(2047, KV_StrLength(textbox->GetText()));
    UICompEditbox *editbox =
        static_cast<UICompEditbox *>(g_ScreenManager.CreateComp("Name", "Editbox"));
    set->AddComp(editbox);
    EXPECT_TRUE(m.SetCompText(editbox, "Tags %s", "A,B"));
    EXPECT_STREQ("Tags A,B", editbox->GetText());
    // The cut falls between characters: "\xc3\xa9" is one.
    std::string accented = std::string(2046, 'x') + "\xc3\xa9";
    // This text has 2046 + 2 = 2048 bytes, one too many. A cut at 2047 would leave the first half
    // of the accented letter, which is invalid UTF-8, so the whole letter goes and 2046 bytes
    // remain.
    EXPECT_TRUE(m.SetCompText(textbox, "%s", accented.c_str()));
    EXPECT_EQ(std::string(2046, 'x'), textbox->GetText());

    EXPECT_FALSE(m.SetCompVisible(nullptr, true));
    EXPECT_FALSE(m.SetCompActive(nullptr, true));
    EXPECT_FALSE(m.SetCompFading(nullptr, true, true));
    EXPECT_TRUE(m.SetCompVisible(image, false));
    EXPECT_TRUE(image->IsHidden());
    EXPECT_TRUE(m.SetCompActive(image, false));
    EXPECT_TRUE(image->IsDisabled());
    // Without instant, only the direction changes and the key stays where it was for later updates
    // to move. With instant, the key jumps to the end of the fade: 0 when fading out, 1 when
    // coming back.
    struct Fade {
        bool fading, instant;
        float akey_before, akey_after;
    } fades[] = {
        {true, false, 1.0f, 1.0f},
        {true, true, 1.0f, 0.0f},
        {false, true, 0.0f, 1.0f},
        {false, false, 0.0f, 0.0f},
    };
    for (const Fade &f : fades) {
        // The starting key is written directly, at the end opposite to the instant target, so that
        // a jump can be told from a key left alone.
        UICompTestAccess(image).fading_akey = f.akey_before;
        EXPECT_TRUE(m.SetCompFading(image, f.fading, f.instant));
        EXPECT_EQ(f.fading, image->IsFading());
        EXPECT_EQ(f.akey_after, image->GetFadeKey()) << f.fading << f.instant;
    }
}

TEST_F(ScreenManagerUITest, ReparentingRefusesTheComponentItselfAndUnknownPositionTypes) {
    env.LoadTemplates("");
    UISet *set = env.LoadFreeSet("ui/parents.lua");
    UIComp *panel = g_ScreenManager.CreateComp("Panel", "Image");
    UIComp *icon = g_ScreenManager.CreateComp("Icon", "Image");
    set->AddComp(panel);
    set->AddComp(icon);
    // The size matters because a child's position is a fraction of its parent's size. Unequal
    // sides show up a mix-up of width and height.
    panel->SetSize(200.0f, 100.0f);
    panel->MoveTo(Vector3(0.5f, 0.5f, 0.0f));
    icon->MoveTo(Vector3(0.25f, 0.25f, 0.0f));
    env.core.log->Clear();

    g_ScreenManager.ChangeComponentParent(icon, icon);
    EXPECT_EQ(nullptr, icon->GetParent());
    EXPECT_EQ(1, env.PopupCount("ScreenManager::ChangeComponentParent trying to set component "
                                "itself as its parent. That's crazy."));

    // Relative to the panel: (256, 192) lies 256 and 192 pixels before the panel's corner.
    g_ScreenManager.ChangeComponentParent(icon, panel);
    EXPECT_EQ(panel, icon->GetParent());
    // In pixels the panel's corner is at (512, 384) and the icon at (256, 192). The offsets -256
    // and -192 are divided by the panel's 200 and 100, giving -1.28 and -1.92. The static position
    // stays at 256, so the icon hasn't moved on the screen.
    EXPECT_FLOAT_EQ(-256.0f / 200.0f, icon->GetPosition().x);
    EXPECT_FLOAT_EQ(-192.0f / 100.0f, icon->GetPosition().y);
    EXPECT_FLOAT_EQ(256.0f, icon->GetStaticPosition().x);

    // Unknown position types are measured on the screen without a parent and left alone with
    // one.
    UICompTestAccess(icon).position_type = 7;
    g_ScreenManager.ChangeComponentParent(icon, nullptr);
    EXPECT_EQ(nullptr, icon->GetParent());
    EXPECT_FLOAT_EQ(0.25f, icon->GetPosition().x);
    EXPECT_EQ(0, env.PopupCount("ScreenManager::ChangeComponentParent unknown position_type."));
    // The parent changes here even though the position can't be converted. The same two numbers
    // then count relative to the panel, so exact equality is right: nothing may have been
    // computed.
    Vector3 kept = icon->GetPosition();
    g_ScreenManager.ChangeComponentParent(icon, panel);
    EXPECT_EQ(1, env.PopupCount("ScreenManager::ChangeComponentParent unknown position_type."));
    EXPECT_EQ(panel, icon->GetParent());
    EXPECT_EQ(kept.x, icon->GetPosition().x);
    EXPECT_EQ(kept.y, icon->GetPosition().y);
}

} // namespace
