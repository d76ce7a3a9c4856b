/*
 * Takes the core through its life for a test: configuration written to the tree,
 * pre-initialisation, initialisation, frames, shutdown. One flag remembers that pre-initialisation
 * was tried, and shutdown acts only while it is set. Each later step names the calling thread as
 * the main thread before it enters the core. Cached configuration files are dropped at both ends,
 * so neither an earlier test nor this one leaks its settings into the next.
 */
#include "core-boot.h"

#include "engine-database.h"
#include "frame.h"
#include "threads.h"
#include "wait-for.h"

namespace {

// The engine database registry keeps a file for the whole process; every boot must read the
// configuration its test wrote.
void ForgetConfigurationFiles() {
    KVI_FreeDataMan(nullptr, "res://prog.xml");
    KVI_FreeDataMan(nullptr, "res://developer.xml");
}

} // namespace

CoreBoot::CoreBoot() {
    ForgetConfigurationFiles();
    platform.Install();
    program.Install();
}

CoreBoot::~CoreBoot() {
    // Runs while the clock, tree, platform and program members still exist, since the core may use
    // them until it is down.
    Shutdown();
    ForgetConfigurationFiles();
}

std::string CoreBoot::ProgXml(const Config &config) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\n";
    xml += "\t<array id=\"PARAMETERS\">\n";
    xml += "\t\t<node id=\"APPLICATION\" " + config.application + " />\n";
    xml += "\t\t<node id=\"DEVELOPER\" " + config.developer + " />\n";
    xml += "\t</array>\n";
    if (!config.variants.empty())
        xml += "\n\t<array id=\"VARIANTS\">\n\t\t" + config.variants + "\n\t</array>\n";
    xml += "</root>\n";
    return xml;
}

std::string CoreBoot::DeveloperXml(const std::string &developer) {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\n\t<array "
           "id=\"PARAMETERS\">\n\t\t<node id=\"DEVELOPER\" " +
           developer + " />\n\t</array>\n</root>\n";
}

bool CoreBoot::WriteConfig(const Config &config) {
    return tree.WriteRes("prog.xml", ProgXml(config));
}

void CoreBoot::UseProgramSource(KvGetProgramFunction source) { KVI_SetProgramSource(source); }

bool CoreBoot::PreInitWith(const Config &config) { return WriteConfig(config) && PreInit(); }

bool CoreBoot::PreInit() {
    // Set before the call, so a pre-initialisation that fails halfway is still shut down.
    pre_initialized_ = true;
    return KVI_PreInit(nullptr);
}

bool CoreBoot::Init() {
    KVI_SetMainThread();
    return KVI_Init();
}

bool CoreBoot::Boot() { return PreInit() && Init(); }

void CoreBoot::Frame(double advance_ms) {
    // The clock moves first, so the frame sees the advanced time.
    clock.AdvanceMs(advance_ms);
    KVI_SetMainThread();
    KVI_Frame();
}

void CoreBoot::Shutdown() {
    if (!pre_initialized_)
        return;
    // Cleared at once, so a test's own shutdown followed by the destructor's reaches the core only
    // once.
    pre_initialized_ = false;
    KVI_SetMainThread();
    KVI_Shutdown();
}

bool CoreBoot::WaitForEngineThreads(const char *file, int line) {
    // Passes on the caller's file and line, so a timeout can be reported at the test's line.
    return WaitFor(
        "every engine thread to end", [] { return KVI_GetRunningThreadCount() == 0; }, file, line);
}

bool CoreBoot::ShutdownAfterThreads(const char *file, int line) {
    bool ended = WaitForEngineThreads(file, line);
    Shutdown();
    return ended;
}

std::string CoreBoot::LogFileText() const { return tree.LogFileText(); }
