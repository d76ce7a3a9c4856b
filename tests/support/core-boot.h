// Runs the whole core headless for tests: a temporary resource tree with a prog.xml, the
// headless platform (null renderer and null sound unless a test installs its own factories),
// the recording test program (or a program source the test gives) and the injectable clock. A test writes its configuration, then
// boots (pre-initialisation and initialisation), runs frames with the clock moved forward and
// shuts down; the destructor shuts down whatever is still running. Test thread only.
#pragma once

#include <string>

#include "core-state.h"
#include "headless-platform.h"
#include "temp-tree.h"
#include "test-clock.h"
#include "test-program.h"

class CoreBoot {
  public:
    // Attribute texts of the three nodes of a prog.xml, as written inside the tags.
    struct Config {
        std::string application = "program_id=\"test\" name=\"Test Game\" developer=\"Test Dev\" "
                                  "version=\"1.0\"";
        std::string developer = "console=\"1\"";
        // Whole <node .../> lines of the VARIANTS array; empty leaves the array out.
        std::string variants = "<node id=\"LINUX\" resolutions=\"1024x768\" />";
    };

    CoreBoot();
    ~CoreBoot();
    CoreBoot(const CoreBoot &) = delete;
    CoreBoot &operator=(const CoreBoot &) = delete;

    // The prog.xml text of a configuration.
    static std::string ProgXml(const Config &config);
    // A developer.xml whose DEVELOPER node carries these attributes.
    static std::string DeveloperXml(const std::string &developer);
    bool WriteConfig(const Config &config);
    // Makes the core obtain its program record from this source (the framework's GetKvProgram)
    // instead of the recording test program. Call it before pre-initialising.
    void UseProgramSource(KvGetProgramFunction source);

    bool PreInit();
    // Writes the configuration, then pre-initialises with it.
    bool PreInitWith(const Config &config);
    bool Init();
    // Pre-initialisation and initialisation; false when either fails.
    bool Boot();
    // Moves the clock on by the given time and runs one frame.
    void Frame(double advance_ms);
    void Shutdown();
    // Waits until every engine thread has ended; a test does so before it rewrites rows of the
    // interface table those threads read. False when the hang guard passed first (wait-for.h: the
    // test then fails).
    static bool WaitForEngineThreads(const char *file = __builtin_FILE(),
                                     int line = __builtin_LINE());
    // Lets the engine threads end (they may still talk to a test's server or read the interface
    // table), then shuts down. false when the threads outlasted the wait; the core goes anyway.
    bool ShutdownAfterThreads(const char *file = __builtin_FILE(), int line = __builtin_LINE());

    // The log file the run writes into logs:// (empty when there is none).
    std::string LogFileText() const;

    TestClock clock;
    TempTree tree;
    HeadlessPlatform platform;
    TestProgram program;

  private:
    bool pre_initialized_ = false;
};
