/*
 * Writes small UI, font and timeline files into a test's TempTree and helps tests drive screens
 * that load them. The writers build the Lua or XML text in memory, pass it to WriteRes and return
 * false when a write fails. UIFileScreen then loads such a file by path and logs the messages that
 * reach it. WaitForTimelineLoader belongs between frames, ForgetScreen after a test is done with a
 * screen that outlives it.
 */
#include "boot-tree.h"

#include <gtest/gtest.h>

#include "screen-test-access.h"
#include "screens/timeline-transition.h"
#include "screens/ui-set.h"
#include "test-font.h"
#include "wait-for.h"

namespace boottree {

const char *const kFont = "fonts/mono.mft";

bool WriteTemplates(const TempTree &tree) {
    std::string font = kFont;
    return tree.WriteRes(kFont, testfont::MonospacedFont(8)) &&
           tree.WriteRes("ui/templates.lua",
                         "CreateComp (\"Textbox\", \"DefaultTextbox\");\n"
                         "SetProperty (\"textbox.font\", \"" + font + "\");\n"
                         "CreateComp (\"Button\", \"DefaultButton\");\n"
                         "SetProperty (\"button.font\", \"" + font + "\");\n");
}

bool WriteTransitionUI(const TempTree &tree) {
    return tree.WriteRes("ui/fw/timeline-transition.lua",
                         "CreateComp (\"Rectangle\", \"fader\");\n");
}

// Each event goes in unescaped, so it must already be valid attribute text: id="title" becomes
// <node id="title"/>. An empty list still gives a well-formed, empty array.
std::string TimelineXml(const std::vector<std::string> &events) {
    std::string xml = "<?xml version=\"1.0\"?>\n<root>\n<array id=\"timeline\">\n";
    for (const std::string &event : events)
        xml += "<node " + event + "/>\n";
    return xml + "</array>\n</root>\n";
}

bool WriteTimeline(const TempTree &tree, const std::vector<std::string> &events,
                   const std::string &file) {
    return tree.WriteRes(file, TimelineXml(events));
}

bool WriteScreenUI(const TempTree &tree, const std::string &name,
                   const std::vector<std::string> &buttons, const std::string &events) {
    std::string ui;
    // The UI file names the event script only when there is one, so it never refers to a script
    // that was not given.
    if (!events.empty())
        ui += "UIEvents (\"ui/" + name + "-events.lua\");\n";
    for (size_t i = 0; i < buttons.size(); i++) {
        ui += "CreateComp (\"Button\", \"" + buttons[i] + "\");\n";
        ui += "SetProperty (\"width\", 200);\nSetProperty (\"height\", 60);\n";
        // Button i has its y at 100 + 100 * i: three buttons sit at 100, 200 and 300, and a height
        // of 60 leaves gaps of 40.
        ui += "SetProperty (\"position\", 100, " + std::to_string(100 + 100 * (int)i) + ");\n";
        ui += "SetProperty (\"button.text\", \"" + buttons[i] + "\");\n";
    }
    if (!tree.WriteRes("ui/" + name + ".lua", ui))
        return false;
    return events.empty() || tree.WriteRes("ui/" + name + "-events.lua", events);
}

bool CopyShipped(const TempTree &tree, const std::string &file) {
    const std::string source = std::string(KV_RES_SOURCE_DIR "/") + file;
    if (!TempTree::Exists(source) || !tree.WriteRes(file, TempTree::Read(source))) {
        ADD_FAILURE() << "CopyShipped: " << file << " not copied";
        return false;
    }
    return true;
}

UIFileScreen::UIFileScreen(const char *screen_name, const char *file_name) : file(file_name) {
    SetName(screen_name);
}

bool UIFileScreen::OnScreenMessage(Screen *sender, const char *message, const char *value) {
    (void)sender;
    // A null message or value is noted as empty text, so a message "go" without a value reads
    // "go=".
    messages.push_back(std::string(message ? message : "") + "=" + (value ? value : ""));
    return true;
}

void WaitForTimelineLoader(const char *file, int line) {
    WaitFor(
        "the timeline's loader to finish",
        [] { return g_TimelineTransition.GetLoaderState() != TimelineTransitionLoader::LOADING; },
        file, line);
}

void ForgetScreen(Screen *screen) {
    // The detached UI set belongs to the caller, so it is deleted here.
    delete screen->DetachUISet();
    ScreenTestAccess(screen).preloaded = false;
    ScreenTestAccess(screen).ResetStackState();
}

} // namespace boottree
