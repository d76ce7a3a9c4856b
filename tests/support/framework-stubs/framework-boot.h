// Runs the whole core headless with the framework's own program record over the stubs: the core
// obtains the record from GetKvProgram, its start-up event reaches the framework's first start-up,
// and its first frame runs ProgramInit. The stubs start afresh with each FrameworkBoot, and each
// Lua function registered is logged among their calls as "Console_AddCommand" with its name. Test
// thread only.
#pragma once

#include <string>

#include "core-boot.h"

class Screen;

class FrameworkBoot {
  public:
    FrameworkBoot();
    // A core that still runs first has the localisation write what it recorded, which also ends
    // its writer thread (it reads this core's clock and files).
    ~FrameworkBoot();

    // The configuration's feature list, control interfaces and developer mode; further attributes
    // of the APPLICATION node (reference_resolution="1000x750") go into config.application before
    // booting.
    void Configure(const std::string &features, const std::string &control_interfaces = "",
                   bool developer_mode = false);
    // Pre-initialisation (the framework's first start-up) and initialisation.
    bool Boot();
    // Boot, then the first frame (the framework's late start-up).
    bool BootAndStart();
    void Frame(double advance_ms = 16.0);
    // Frames (letting the transition's loader finish before each) until the screen is on top
    // and the transition has gone; false when that does not come within the frames.
    bool RunUntilOnTop(Screen *screen, int most_frames = 5000);

    CoreBoot core;
    CoreBoot::Config config;
};
