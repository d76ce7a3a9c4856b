// The baron executable itself on an X server of the test's own (Xvfb), which the test then ends
// as a logout or a display-server restart does: while the title runs, and at the moments of the
// start (each phase of the start-up trace, held there with KV_STARTUP_HOLD while the server ends,
// and a few times after the start). The game must never crash nor end as Xlib ends a client: it
// says once on stderr that the display was lost and ends with the status of a lost display; once
// the core is pre-initialised and between calls it quits in order (its shutdown runs to its end,
// the log is closed with its summary, and what a screen saves on the way out is saved).
// The run is a copy of baron beside a tree of links to the assembled one, with the loading
// screen's script replaced by one that says when the title has run and saves a profile value when
// the screen is left, and its own data folder. Skips when Xvfb is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "baron-core.h"
#include "child-process.h"
#include "display-loss.h"
#include "startup-trace.h"
#include "temp-tree.h"
#include "wait-for.h"
#include "window-test.h"

namespace {

namespace fs = std::filesystem;

const char kLoadingScript[] = "ui/fw/loading-events.lua";
const char kTitleRuns[] = "the title has run 20 frames";
const char kSavedOnLeave[] = "saved on the way out";

// A process the test started, killed and reaped when the test did not see it end.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            WaitForExit(pid, "the killed process to end");
        }
    }
    // Waits for its end (the hang guard kills it: the test then fails); its wait status in
    // *status.
    bool WaitForEnd(const std::string &what, int *status) {
        pid_t child = pid;
        pid = -1;
        return WaitForExit(child, what, status);
    }
};

std::string FindOnPath(const char *program) {
    const char *path = getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// Starts Xvfb on a display number it picks itself (-displayfd); the display's name (":N") in
// *display once the server takes connections.
bool StartXvfb(const std::string &xvfb, Child *server, std::string *display) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<const char *> argv = {xvfb.c_str(),   "-displayfd", "3",   "-screen", "0",
                                      "1280x1024x24", "-nolisten",  "tcp", nullptr};
    int failed = posix_spawn(&server->pid, xvfb.c_str(), &actions, nullptr,
                             const_cast<char **>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (failed != 0) {
        server->pid = -1;
        close(ready[0]);
        return false;
    }
    std::string number;
    char byte = 0;
    while (WaitForReadable(ready[0], "Xvfb to name its display") && read(ready[0], &byte, 1) == 1 &&
           byte != '\n')
        number += byte;
    close(ready[0]);
    *display = ":" + number;
    return !number.empty();
}

// A run of baron in a folder of its own: the executable, res/ (links to the assembled tree's
// entries but for the files the test writes) and data/.
class DisplayLossRun {
  public:
    bool Assemble() {
        std::error_code error;
        fs::create_directories(dir_ / "data", error);
        // Hard-linked where the build's folder allows it: baron finds res/ beside the file it
        // runs from, and a symbolic link would lead it back to the build's own tree.
        fs::create_hard_link(KV_BARON_EXE, dir_ / "baron", error);
        if (error) {
            error.clear();
            fs::copy_file(KV_BARON_EXE, dir_ / "baron", error);
        }
        if (error || !LinkTreeBut(KV_BARON_RES_DIR, dir_ / "res", {"prog.xml", kLoadingScript}))
            return false;
        std::string script = std::string("local frames = 0\n"
                                         "function OnUpdate ()\n"
                                         "  frames = frames + 1\n"
                                         "  if frames == 20 then Print ('") +
                             kTitleRuns +
                             "') end\n"
                             "end\n"
                             "function OnLeave ()\n"
                             "  SetProfileValue ('DISPLAY_LOSS', 'LEFT', 'value', '" +
                             kSavedOnLeave +
                             "')\n"
                             "  SaveProfiles ()\n"
                             "end\n";
        // The game's own deadlines, not the machine's load, are what the end is measured by.
        std::string prog = TempTree::Read(std::string(KV_BARON_RES_DIR) + "/prog.xml");
        const std::string node = "<node id=\"APPLICATION\"";
        size_t at = prog.find(node);
        if (at == std::string::npos)
            return false;
        prog.insert(at + node.size(), QuitDeadlinesBeyondAnyLoad());
        return TempTree::Write((dir_ / "res" / kLoadingScript).string(), script) &&
               TempTree::Write((dir_ / "res" / "prog.xml").string(), prog);
    }

    // hold: the start-up phase the game stops at (KV_STARTUP_HOLD), or "" for none.
    bool Start(const std::string &display, const std::string &hold = "") {
        std::vector<std::string> added = {"XDG_DATA_HOME=" + (dir_ / "data").string(),
                                          "DISPLAY=" + display};
        if (!hold.empty())
            added.push_back(std::string(LINUX_STARTUP_HOLD_VARIABLE) + "=" + hold);
        game.pid = SpawnChild((dir_ / "baron").string(),
                              ChildEnvironment({"XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY",
                                                LINUX_STARTUP_HOLD_VARIABLE},
                                               added),
                              (dir_ / "stderr.txt").string());
        return game.pid > 0;
    }

    // Waits until the game has stopped at its hold; false when it ended first (its wait status
    // then in *ended).
    bool WaitForHold(int *ended) {
        bool stopped = false;
        WaitFor("the game to stop at its start-up hold", [&] {
            int status = 0;
            pid_t changed = waitpid(game.pid, &status, WUNTRACED | WNOHANG);
            if (changed == game.pid && WIFSTOPPED(status))
                stopped = true;
            else if (changed == game.pid) {
                *ended = status;
                game.pid = -1;
            }
            return changed != 0;
        });
        return stopped;
    }

    // Waits until the game's log holds the text; false when the game ended first or the hang
    // guard passed.
    bool WaitForLog(const std::string &text) {
        bool found = false;
        WaitFor("the game's log to say \"" + text + "\"", [&] {
            found = Log().find(text) != std::string::npos;
            return found || waitpid(game.pid, nullptr, WNOHANG) != 0;
        });
        return found;
    }

    // The texts of the files the game keeps under data/ whose folder is named so.
    std::string FilesIn(const std::string &folder) const {
        std::string texts;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(dir_ / "data", error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->path().parent_path().filename() == folder && it->is_regular_file(error))
                texts += TempTree::Read(it->path().string());
        return texts;
    }

    std::string Log() const { return FilesIn("logs"); }
    std::string Stderr() const { return TempTree::Read((dir_ / "stderr.txt").string()); }

    Child game;

  private:
    TempTree scratch_;
    fs::path dir_ = fs::path(scratch_.Root()) / "run";
};

// The lines of text that hold the words.
std::vector<std::string> LinesWith(const std::string &text, const std::string &words) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(words) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Whether the core's orderly shutdown must run after the loss at a moment: not before the core
// has begun (nothing to shut down), surely once it is pre-initialised and between calls, and where
// the moment leaves the loss to be met inside one of the core's calls (its initialisation, a
// frame), either (but once begun it must finish).
enum class Shutdown { NONE, RUNS, MAY };

// The game has ended after its X server did, with the wait status given: as a lost display ends
// it, one line on stderr, no crash, no sanitizer's report, no deadline, and the shutdown as asked.
void ExpectEndedForLostDisplay(DisplayLossRun &run, int status, Shutdown shutdown) {
    std::string log = run.Log(), err = run.Stderr();
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << "; stderr:\n"
                                      << err;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(LINUX_DISPLAY_LOST_STATUS, WEXITSTATUS(status)) << "stderr:\n" << err;
    EXPECT_EQ(1u, LinesWith(err, "the display was lost").size()) << err;
    // Neither Xlib's own end of the process nor a crash the sanitizers saw.
    EXPECT_TRUE(LinesWith(err, "X connection to").empty()) << err;
    EXPECT_TRUE(LinesWith(err, "XIO:").empty()) << err;
    EXPECT_TRUE(LinesWith(err, "Sanitizer").empty()) << err;
    EXPECT_TRUE(LinesWith(err, "runtime error").empty()) << err;
    EXPECT_TRUE(LinesWith(err, "terminate called").empty()) << err;
    // Not ended by a deadline either.
    EXPECT_TRUE(LinesWith(err, "LinuxQuitDeadline").empty()) << err;
    EXPECT_TRUE(LinesWith(err, "did not shut down").empty()) << err;
    bool began = log.find("Signalled shutdown, shutting down...") != std::string::npos;
    bool finished =
        log.find("Shutdown successful. Closing console and logging.") != std::string::npos;
    switch (shutdown) {
    case Shutdown::NONE:
        EXPECT_FALSE(began) << log;
        break;
    case Shutdown::RUNS:
        EXPECT_EQ(1u, LinesWith(log, "the display was lost").size()) << log;
        EXPECT_TRUE(began) << log;
        EXPECT_TRUE(finished) << log;
        break;
    case Shutdown::MAY:
        EXPECT_EQ(began, finished) << log;
        break;
    }
    if (!log.empty())
        EXPECT_GE(1u, LinesWith(log, "the display was lost").size()) << log;
}

// Ends the game's X server as a logout does (it closes every client's connection) and reaps it.
bool EndServer(Child &server) {
    int status = 0;
    return kill(server.pid, SIGTERM) == 0 && server.WaitForEnd("Xvfb to end", &status);
}

// The game's run assembled and an X server of its own started, on display.
class BaronDisplayLossTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty())
            GTEST_SKIP() << "no Xvfb to run the game on";
        ASSERT_TRUE(run.Assemble());
        ASSERT_TRUE(StartXvfb(xvfb, &server, &display));
    }

    DisplayLossRun run;
    Child server;
    std::string display;
};

TEST_F(BaronDisplayLossTest, TheGameQuitsInOrderWhenItsXServerEnds) {
    ASSERT_TRUE(run.Start(display));
    ASSERT_TRUE(run.WaitForLog(kTitleRuns)) << "stderr:\n"
                                            << run.Stderr() << "\nlog:\n"
                                            << run.Log();

    ASSERT_TRUE(EndServer(server));
    int status = 0;
    ASSERT_TRUE(run.game.WaitForEnd("the game to end after its display was lost", &status));

    ExpectEndedForLostDisplay(run, status, Shutdown::RUNS);
    EXPECT_NE(std::string::npos, run.FilesIn("profiles").find(kSavedOnLeave))
        << "the profile the loading screen saves when it is left; log:\n"
        << run.Log();
}

// A moment of the start: a phase of the start-up trace the game is held at while its server
// ends, or a time after the game's first connection to the server (held at it, then let go on)
// when the server ends with the game running on.
struct StartMoment {
    const char *name;
    const char *phase;
    int after_ms; // 0: the server ends while the game is held
    Shutdown shutdown;
};

const StartMoment kStartMoments[] = {
    // The GL connection is open, SDL's not yet, the GL driver loads on its own thread.
    {"GLConnectionOpened", "GL connection opened", 0, Shutdown::NONE},
    {"SDLVideoStarted", "SDL video started", 0, Shutdown::NONE},
    {"CorePreInitialised", "core pre-initialised", 0, Shutdown::RUNS},
    // On the GL driver's thread; where the main thread is then depends on the machine.
    {"GLContextPrepared", "GL context prepared", 0, Shutdown::MAY},
    {"WindowCreated", "window created", 0, Shutdown::RUNS},
    // Inside the core's initialisation, which may meet the loss itself.
    {"RendererReady", "renderer ready", 0, Shutdown::MAY},
    {"CoreInitialised", "core initialised", 0, Shutdown::RUNS},
    // The first frame runs on the frame thread meanwhile.
    {"WindowShown", "window shown", 0, Shutdown::MAY},
    {"FirstFrameStarted", "first frame started", 0, Shutdown::RUNS},
    {"FirstFrameDrawn", "first frame drawn", 0, Shutdown::RUNS},
    {"FirstFramePresented", "first frame presented", 0, Shutdown::RUNS},
    // Wherever the start then is.
    {"After300Ms", "GL connection opened", 300, Shutdown::MAY},
    {"After800Ms", "GL connection opened", 800, Shutdown::MAY},
    {"After1500Ms", "GL connection opened", 1500, Shutdown::MAY},
};

void PrintTo(const StartMoment &moment, std::ostream *out) { *out << moment.name; }

class BaronDisplayLossStartTest : public BaronDisplayLossTest,
                                  public testing::WithParamInterface<StartMoment> {};

TEST_P(BaronDisplayLossStartTest, TheGameEndsAsALostDisplayEndsIt) {
    const StartMoment &moment = GetParam();
    ASSERT_TRUE(run.Start(display, moment.phase));
    int ended = 0;
    ASSERT_TRUE(run.WaitForHold(&ended))
        << "the game ended (status " << ended << ") before \"" << moment.phase << "\"; stderr:\n"
        << run.Stderr();
    if (moment.after_ms > 0) {
        ASSERT_EQ(0, kill(run.game.pid, SIGCONT));
        std::this_thread::sleep_for(std::chrono::milliseconds(moment.after_ms));
    }

    ASSERT_TRUE(EndServer(server));
    if (moment.after_ms == 0)
        ASSERT_EQ(0, kill(run.game.pid, SIGCONT));
    int status = 0;
    ASSERT_TRUE(run.game.WaitForEnd("the game to end after its display was lost", &status));
    ExpectEndedForLostDisplay(run, status, moment.shutdown);
}

INSTANTIATE_TEST_SUITE_P(Moments, BaronDisplayLossStartTest, testing::ValuesIn(kStartMoments),
                         [](const testing::TestParamInfo<StartMoment> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
