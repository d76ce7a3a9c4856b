#include "framework-boot.h"

#include "boot-tree.h"
#include "framework-stubs.h"
#include "korva-string.h"
#include "managers/analyst.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "program/program-hooks.h"
#include "screens/news-fetcher.h"
#include "screens/screen-manager.h"
#include "screens/timeline-transition.h"

FrameworkBoot::FrameworkBoot() {
    FrameworkStubs::Reset();
    // Started and switched on once a run; each boot starts them afresh. (Not in Reset: a test
    // resets the stubs while a fetch may still be under way.)
    g_NewsFetcher.Reset();
    g_Analyst.Disable();
    core.UseProgramSource(GetKvProgram);
    // Every Lua function registered tells the console its name first, so the log shows when
    // each was registered among the services' calls.
    core.platform.extension_hook = [](const char *key, const char *parameter) {
        if (KV_StrEqual(key, "Console_AddCommand"))
            FrameworkStubs::Record("Console_AddCommand", {}, parameter ? parameter : "");
    };
}

FrameworkBoot::~FrameworkBoot() {
    if (!__atomic_load_n(&ProgramRecord()->parms.quit_requested, __ATOMIC_ACQUIRE))
        g_LocalizationManager.FlushNewStrings();
}

void FrameworkBoot::Configure(const std::string &features, const std::string &control_interfaces,
                              bool developer_mode) {
    if (!features.empty())
        config.application += " features=\"" + features + "\"";
    if (!control_interfaces.empty())
        config.application += " control_interfaces=\"" + control_interfaces + "\"";
    if (developer_mode)
        config.developer += " developer_mode=\"1\"";
}

bool FrameworkBoot::Boot() { return core.PreInitWith(config) && core.Init(); }

bool FrameworkBoot::BootAndStart() {
    if (!Boot())
        return false;
    Frame();
    return true;
}

void FrameworkBoot::Frame(double advance_ms) { core.Frame(advance_ms); }

bool FrameworkBoot::RunUntilOnTop(Screen *screen, int most_frames) {
    for (int i = 0; i < most_frames; i++) {
        if (g_ScreenManager.PeekScreen(0) == screen &&
            !g_ScreenManager.IsInStack(&g_TimelineTransition))
            return true;
        boottree::WaitForTimelineLoader();
        Frame(16.0);
    }
    return false;
}
