// What the fuzz targets that boot a whole headless core share: a clock that only moves when told
// (sleeps move it instead of waiting), a platform that remembers nothing, so that a long run does
// not grow, the prog.xml they boot with, and the boot itself over a temporary resource tree with
// the test program record (tests/support). Single-threaded, like libFuzzer's loop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "frame.h"
#include "platform.h"
#include "rend-imp.h"
#include "sound-imp.h"
#include "temp-tree.h"
#include "test-program.h"
#include "threads.h"

namespace fuzz_core {

class FuzzClock : public KvClockSource {
  public:
    double MonotonicSeconds() override { return seconds; }
    int64_t CalendarSeconds() override { return 1700000000 + (int64_t)seconds; }
    void SleepSeconds(unsigned int s) override { seconds += s; }
    void SleepMicroseconds(unsigned int us) override { seconds += us / 1e6; }
    double seconds = 1000.0;
};

// KV_FUZZ_ECHO=1 in the environment writes popups and log lines to stderr, to see what an
// input does.
class FuzzPlatform : public KvPlatform {
  public:
    int MessageBox(int, const char *text) override {
        // Touch the whole text: a popup built from a cut or stale string shows here.
        volatile size_t length = text ? strlen(text) : 0;
        (void)length;
        if (echo)
            fprintf(stderr, "POPUP %s\n", text ? text : "(null)");
        return 4;
    }
    void LogLine(const char *text) override {
        volatile size_t length = text ? strlen(text) : 0;
        (void)length;
        if (echo)
            fprintf(stderr, "LOG %s\n", text ? text : "(null)");
    }
    bool echo = getenv("KV_FUZZ_ECHO") != nullptr;
    const char *Extension(const char *, const char *) override { return nullptr; }
    int GetDesktopInfo(KvScreenInfo *info) override {
        info->can_rotate = false;
        info->desktop_width = 1920;
        info->desktop_height = 1080;
        return 1;
    }
    bool CreateWindow() override { return true; }
    void DestroyWindow() override {}
    RendImp *CreateRendImp() override {
        if (!rend)
            rend = CreateRendImpNull();
        return rend;
    }
    const char *SetCursor(const char *cursor_name) override { return cursor_name; }
    SoundImp *CreateSoundImp() override {
        if (!sound)
            sound = CreateSoundImpNull();
        return sound;
    }
    RendImp *rend = nullptr;
    SoundImp *sound = nullptr;
};

// A program "fuzz" on a 1024 x 768 display, with the console. Developer mode is on only with
// KV_FUZZ_ECHO: popups and log lines reach the platform in developer mode alone.
inline std::string ProgXml() {
    std::string developer = getenv("KV_FUZZ_ECHO") ? "developer_mode=\"1\" " : "";
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
           "\t<array id=\"PARAMETERS\">\n"
           "\t\t<node id=\"APPLICATION\" program_id=\"fuzz\" name=\"Fuzz Game\" "
           "developer=\"Fuzz Dev\" version=\"1.0\" />\n"
           "\t\t<node id=\"DEVELOPER\" " +
           developer +
           "console=\"1\" />\n"
           "\t</array>\n"
           "\t<array id=\"VARIANTS\">\n\t\t<node id=\"LINUX\" resolutions=\"1024x768\" />\n"
           "\t</array>\n"
           "</root>\n";
}

// The one core of a run and what it stands on.
struct HeadlessCore {
    FuzzClock clock;
    FuzzPlatform platform;
    TempTree *tree = nullptr; // removed when the process exits
    TestProgram program;
};

inline HeadlessCore *&TheCore() {
    static HeadlessCore *core = nullptr;
    return core;
}

inline void RemoveTree() {
    std::error_code ignored;
    if (TheCore() && TheCore()->tree)
        std::filesystem::remove_all(TheCore()->tree->Root(), ignored);
}

// Installs the clock and the platform, lets fill write the resource tree and prepare the program
// record, then pre-initialises and initialises the core on this thread. Aborts when a step fails:
// without a working core no input means anything.
inline HeadlessCore *BootHeadlessCore(const std::function<bool(TempTree *)> &fill,
                                      const std::function<void(TestProgram *)> &prepare) {
    HeadlessCore *core = new HeadlessCore();
    TheCore() = core;
    KVI_SetClockSource(&core->clock);
    KVI_InstallPlatform(&core->platform);
    core->tree = new TempTree();
    atexit(RemoveTree);
    if (!fill(core->tree))
        abort();
    core->program.Install();
    prepare(&core->program);
    if (!KVI_PreInit(nullptr))
        abort();
    KVI_SetMainThread();
    if (!KVI_Init())
        abort();
    return core;
}

} // namespace fuzz_core
