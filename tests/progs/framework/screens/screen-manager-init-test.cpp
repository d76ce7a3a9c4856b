// The screen manager's start-up inside the framework's late start-up (the headless core over the
// stubs): the templates and the autoexec script, a template for every kind, the virtual screen,
// the features it reads.
#include "screens/screen-manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/ui-comp.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "kv-recorder.h"
#include "managers/program-record.h"
#include "screen-manager-test-access.h"
#include "screens/ui-set.h"
#include "test-font.h"

namespace {

// Boots the headless core on a resource tree filled by the test and checks what the first frame
// leaves in the global screen manager. WriteRes has to come before Start, because the templates
// and the autoexec script are loaded in the frame that Start runs. The recorder goes in between
// the boot and that frame, so the start-up's popups and prints can be read afterwards. The manager
// outlives a boot, so TearDown deletes its templates and clears its pointers, and Restart does the
// same between two boots of one test.
class ScreenManagerInitTest : public ::testing::Test {
  protected:
    // Pre-initialises and initialises the core, then runs the first frame, whose late start-up
    // calls ScreenManager::Init, with the recorder over the core.
    void Start(const std::string &features = "") {
        boot->Configure(features);
        ASSERT_TRUE(boot->Boot());
        recorder.reset(new KvRecorder());
        boot->Frame();
    }

    // The core goes with its resource tree; the next boot starts afresh.
    void Restart() {
        TearDown();
        // The old core is destroyed before the new one is built; a single reset with the new
        // object would construct it while the old one still stood.
        boot.reset();
        boot.reset(new FrameworkBoot());
    }

    bool WriteRes(const std::string &relative, const std::string &text) {
        return boot->core.tree.WriteRes(relative, text);
    }

    std::vector<std::string> Popups() const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls("Popup"))
            texts.push_back(call.text);
        return texts;
    }

    void TearDown() override {
        // The recorder sits over the core, so it goes first.
        recorder.reset();
        // Clearing the pointers lets this run twice: after Restart, gtest still calls it at the
        // end of the test, and deleting null does nothing.
        delete g_ScreenManager.GetTemplates();
        ScreenManagerTestAccess(g_ScreenManager).templates = nullptr;
        ScreenManagerTestAccess(g_ScreenManager).default_font = nullptr;
    }

    // Declared before the recorder, so that the fixture's destruction takes the recorder away
    // first.
    std::unique_ptr<FrameworkBoot> boot{new FrameworkBoot()};
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(ScreenManagerInitTest, EveryKindGetsATemplateAfterTheFileAndTheAutoexecScript) {
    ASSERT_TRUE(WriteRes("ui/templates.lua", "CreateComp (\"Button\", \"DefaultButton\");\n"
                                             "SetProperty (\"alpha\", 0.5);\n"));
    // The autoexec state belongs to the templates set: what it creates are templates.
    ASSERT_TRUE(WriteRes("ui/autoexec.lua", "CreateComp (\"Image\", \"DefaultImage\");\n"
                                            "SetProperty (\"alpha\", 0.25);\n"));
    Start();
    UISet *templates = g_ScreenManager.GetTemplates();
    ASSERT_NE(nullptr, templates);
    EXPECT_STREQ("ui/templates.lua", templates->GetName());
    EXPECT_EQ(nullptr, templates->GetScreen());

    // The order is part of the check: the file's template, the autoexec script's, then the
    // remaining kinds by number, without a second one for the two already made.
    std::vector<std::string> expected{"DefaultButton", "DefaultImage"};
    for (int kind = 0; kind < UICOMP_TYPE_COUNT; kind++)
        if (kind != UICOMP_BUTTON && kind != UICOMP_IMAGE)
            expected.push_back(std::string("Default") + UIComp::GetTypeAsString(kind));
    std::vector<std::string> names;
    for (int i = 0; i < templates->GetNumComps(); i++)
        names.push_back(templates->GetCompAt(i)->GetName());
    EXPECT_EQ(expected, names);
    for (int kind = 0; kind < UICOMP_TYPE_COUNT; kind++) {
        std::string name = std::string("Default") + UIComp::GetTypeAsString(kind);
        UIComp *found = g_ScreenManager.GetTemplateComp(name.c_str());
        ASSERT_NE(nullptr, found) << name;
        EXPECT_EQ(kind, found->GetType()) << name;
    }
    // Indices 0 and 1 are the scripts' templates, so 2 is the first one filled in.
    EXPECT_EQ("DefaultUnknown", names.at(2)); // the plain kind, made without a popup
    // These values show that filling in the missing kinds left the scripts' templates alone; 0.5
    // and 0.25 are exact in a float, so plain equality holds.
    EXPECT_EQ(0.5f, g_ScreenManager.GetTemplateComp("DefaultButton")->GetAlpha());
    EXPECT_EQ(0.25f, g_ScreenManager.GetTemplateComp("DefaultImage")->GetAlpha());
    // The streamed at(0) is evaluated when the check fails, so an empty list does not throw here.
    EXPECT_TRUE(Popups().empty()) << Popups().at(0);
    EXPECT_EQ(1, recorder->Count("Print", "Loading UI 'ui/templates.lua'..\n"));

    // The virtual screen is the display at start-up, measured against the reference size.
    const KvVideoParams &video = ProgramRecord()->parms;
    EXPECT_EQ(video.width, GetScreenSize().width);
    EXPECT_EQ(video.height, GetScreenSize().height);
    EXPECT_EQ(video.reference_width, GetScreenSize().reference_width);
    EXPECT_EQ(GetUICompHost(), (UICompHost *)&g_ScreenManager);
}

TEST_F(ScreenManagerInitTest, TheTextboxTemplatesFontIsTheDefaultFont) {
    ASSERT_TRUE(WriteRes("fonts/mono8.mft", testfont::MonospacedFont(8)));
    ASSERT_TRUE(WriteRes("ui/templates.lua", "CreateComp (\"Textbox\", \"DefaultTextbox\");\n"
                                             "SetProperty (\"textbox.font\", "
                                             "\"fonts/mono8.mft\");\n"));
    Start();
    // Checked first, because the comparison below would also pass if both fonts were null.
    ASSERT_NE(nullptr, g_ScreenManager.GetDefaultFont());
    EXPECT_EQ(g_ScreenManager.GetDefaultFont(), kv->GetFont("fonts/mono8.mft"));
}

TEST_F(ScreenManagerInitTest, TheFeaturesWarnOfOldNamesAndChooseFastForward) {
    const char *mouse = "Deprecated feature MOUSE_INTERFACE is defined. Remove it and use "
                        "control_interfaces=\"MOUSE\" instead.";
    const char *gamepad = "Deprecated feature GAMEPAD_INTERFACE is defined. Remove it and use "
                          "control_interfaces=\"GAMEPAD\" instead.";
    struct Case {
        const char *features;
        std::vector<std::string> warnings;
        bool fast_forward;
        bool selector_allowed;
    } cases[] = {
        {"NOTHING", {}, false, true},
        {"MOUSE_INTERFACE,GAMEPAD_INTERFACE", {mouse, gamepad}, false, true},
        {"AUTO_TESTING_MODE", {}, true, true},
        {"FAST_FORWARD,HIDE_UI_SELECTOR_UNTIL_INPUT", {}, true, false},
        {"AUTO_TESTING_MODE,NORMAL_SPEED", {}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.features);
        // Restart threw the tree away, so both scripts are written again for each case; a lone
        // newline creates no templates.
        ASSERT_TRUE(WriteRes("ui/templates.lua", "\n"));
        ASSERT_TRUE(WriteRes("ui/autoexec.lua", "\n"));
        // The manager is not rebuilt between cases, so the normal values are put back before the
        // boot. Otherwise the 32 steps of 0.05 from a fast case could still be there in the next
        // one.
        ScreenManagerTestAccess(g_ScreenManager).fast_forward = false;
        ScreenManagerTestAccess(g_ScreenManager).fast_forward_steps = 64;
        ScreenManagerTestAccess(g_ScreenManager).fast_forward_step = 1.0f / 30.0f;
        Start(c.features);
        std::vector<std::string> warnings;
        // Other popups of the start-up are not the subject here; just those beginning with the
        // word count, in the order shown.
        for (const std::string &popup : Popups())
            if (popup.find("Deprecated") == 0)
                warnings.push_back(popup);
        EXPECT_EQ(c.warnings, warnings);
        EXPECT_EQ(c.fast_forward, ScreenManagerTestAccess(g_ScreenManager).fast_forward);
        EXPECT_EQ(c.fast_forward ? 32 : 64,
                  ScreenManagerTestAccess(g_ScreenManager).fast_forward_steps);
        EXPECT_EQ(c.fast_forward ? 0.05f : 1.0f / 30.0f,
                  ScreenManagerTestAccess(g_ScreenManager).fast_forward_step);
        EXPECT_EQ(c.selector_allowed, ScreenManagerTestAccess(g_ScreenManager).selector_allowed);
        Restart();
    }
}

} // namespace
