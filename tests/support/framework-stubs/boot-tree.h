// The pieces of a resource tree that a framework test boots into a first screen with: the
// templates with a font, the transition screen's UI file, a timeline file, screens whose UI files
// have buttons and an event script, and a screen class that loads such a file. Tests that run the
// framework headless (FrameworkBoot) write what they need into their tree. Test thread.
#pragma once

#include <string>
#include <vector>

#include "screens/screen.h"
#include "temp-tree.h"

namespace boottree {

// "fonts/mono.mft": monospaced, 8 pixels a character, the font of every text and button.
extern const char *const kFont;

// ui/templates.lua with a text box and a button template on kFont, and the font itself.
bool WriteTemplates(const TempTree &tree);
// The transition screen's UI file, with its "fader".
bool WriteTransitionUI(const TempTree &tree);
// A framework database with the one array "timeline"; each event is the inside of its node tag
// (`id="title" screens="Title"`).
std::string TimelineXml(const std::vector<std::string> &events);
bool WriteTimeline(const TempTree &tree, const std::vector<std::string> &events,
                   const std::string &file = "timeline.xml");
// ui/<name>.lua: a button per name, 200 x 60 one above the other from the top left quarter,
// and ui/<name>-events.lua with the given script when there is one.
bool WriteScreenUI(const TempTree &tree, const std::string &name,
                   const std::vector<std::string> &buttons, const std::string &events = "");

// Copies a file of the shipped resource tree (res/ of the sources: "ui/labs/world-lab.lua") into
// the test's tree at the same name; false, with a test failure, when it cannot be read or written.
bool CopyShipped(const TempTree &tree, const std::string &file);

// A screen that loads its UI file (as WriteScreenUI wrote it) when preloaded, draws its
// components and notes the screen messages it gets.
class UIFileScreen : public Screen {
  public:
    explicit UIFileScreen(const char *screen_name, const char *file_name);
    bool Load() override { return LoadUI(file.c_str()); }
    void Draw(float dt) override {
        (void)dt;
        DrawComps();
    }
    bool OnScreenMessage(Screen *sender, const char *message, const char *value) override;

    std::string file;
    std::vector<std::string> messages; // "name=value", as they arrived
};

// Lets a running "TimelineLoader" thread finish (up to the hang guard, wait-for.h) before the next
// frame: a test's frames follow each other without the pause a display gives, and would keep the
// main-loop lock, which the loader takes for each screen, from it.
void WaitForTimelineLoader(const char *file = __builtin_FILE(), int line = __builtin_LINE());

// Forgets what a test loaded into a screen that lives on for the run: its UI set (which goes
// before the core does) and its preloaded state, and takes it out of the stack's flags.
void ForgetScreen(Screen *screen);

} // namespace boottree
