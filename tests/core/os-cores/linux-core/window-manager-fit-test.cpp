// The windowed window on a desktop whose window manager frames it: a 1366 x 768 screen of its own
// (Xvfb) with openbox, which adds a title bar and no panel. The window, its title bar and its
// frame must lie on the screen once the window manager has framed it. Skips, saying why, when
// Xvfb or a window manager cannot run here.
// test-labels: threads
#include "app-shell.h"
#include "window-test.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core-boot.h"
#include "engine-database.h"
#include "library-pin.h"
#include "linux-platform.h"
#include "rend-imp-opengl.h"
#include "sound-imp.h"
#include "temp-tree.h"
#include "test-program.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

const int kScreenWidth = 1366;
const int kScreenHeight = 768;

// The program's full path when it is on PATH; "" otherwise.
std::string FindProgram(const char *name) {
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

// Starts the program with these arguments, its output thrown away and DISPLAY set when given.
// Of the other descriptors only keep_fd stays open in the child (Xvfb reports its display
// there).
pid_t Spawn(const std::vector<std::string> &args, const std::string &display, int keep_fd = -1) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd)
            close(fd);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

void Stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// A display of its own with a window manager on it, for the length of one test.
class FramedDisplay {
  public:
    ~FramedDisplay() {
        if (probe_)
            XCloseDisplay(probe_);
        Stop(manager_);
        Stop(server_);
    }

    // "" when ready, else why not.
    std::string Start() {
        std::string xvfb = FindProgram("Xvfb");
        std::string openbox = FindProgram("openbox");
        if (xvfb.empty())
            return "Xvfb is not installed";
        if (openbox.empty())
            return "no window manager (openbox) is installed";
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0)
            return "no pipe";
        std::string screen =
            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        server_ = Spawn({xvfb, "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", screen,
                         "-nolisten", "tcp"},
                        "", pipe_fds[1]);
        close(pipe_fds[1]);
        std::string number = ReadLine(pipe_fds[0], 10000);
        close(pipe_fds[0]);
        if (number.empty())
            return "Xvfb did not start";
        name_ = ":" + number;
        probe_ = XOpenDisplay(name_.c_str());
        if (!probe_)
            return "the new display cannot be opened";
        manager_ = Spawn({openbox, "--sm-disable"}, name_);
        if (!WaitForWindowManager(10000))
            return "no window manager could run on the display";
        return "";
    }

    const std::string &Name() const { return name_; }
    Display *Probe() const { return probe_; }

  private:
    static std::string ReadLine(int fd, int timeout_ms) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (read(fd, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return "";
    }

    // A running manager names its check window on the root window.
    bool WaitForWindowManager(int timeout_ms) {
        Atom check = XInternAtom(probe_, "_NET_SUPPORTING_WM_CHECK", False);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(probe_, DefaultRootWindow(probe_), check, 0, 1, False, XA_WINDOW,
                                   &type, &format, &count, &after, &data) == Success &&
                data) {
                XFree(data);
                if (count == 1)
                    return true;
            }
            int status = 0;
            if (waitpid(manager_, &status, WNOHANG) == manager_) {
                manager_ = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    pid_t server_ = 0;
    pid_t manager_ = 0;
    std::string name_;
    Display *probe_ = nullptr;
};

// Where the window and the frame around it are on the screen, as the X server has them.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;               // the content
    int left = 0, right = 0, top = 0, bottom = 0; // the frame the window manager added
};

Placement Measure(Display *display, Window window) {
    Placement p;
    XSync(display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes)) {
        p.w = attributes.width;
        p.h = attributes.height;
    }
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &p.x, &p.y, &child);
    Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (count == 4) {
            const long *values = reinterpret_cast<const long *>(data);
            p.left = (int)values[0];
            p.right = (int)values[1];
            p.top = (int)values[2];
            p.bottom = (int)values[3];
        }
        XFree(data);
    }
    return p;
}

bool FrameOnScreen(const Placement &p) {
    return p.top > 0 && p.x - p.left >= 0 && p.y - p.top >= 0 &&
           p.x + p.w + p.right <= kScreenWidth && p.y + p.h + p.bottom <= kScreenHeight;
}

class WindowManagerFitTest : public ::testing::Test {
  protected:
    WindowManagerFitTest() : platform(CreateRendImpOpenGL, CreateSoundImpNull, NoUrls) {}

    void SetUp() override {
        std::string why = display.Start();
        if (!why.empty())
            GTEST_SKIP() << why;
        const char *old = getenv("DISPLAY");
        old_display = old ? old : "";
        had_display = old != nullptr;
        setenv("DISPLAY", display.Name().c_str(), 1);
        switched = true;
        if (!DisplayAvailable())
            GTEST_SKIP() << "SDL cannot open the display " << display.Name();

        KVI_FreeDataMan(nullptr, "res://prog.xml");
        config.developer = "console=\"1\" logging=\"1\"";
        config.variants = "<node id=\"LINUX\" resolutions=\"1024x768\" />";
        config.application += " reference_resolution=\"1024x768\"";
        ASSERT_TRUE(tree.WriteRes("prog.xml", CoreBoot::ProgXml(config)));
        platform.Install();
        program.Install();
        program.draw_hook = [](float) { kv->ClearScreen(0.0f, 0.0f, 1.0f); };
    }

    void TearDown() override {
        EndShell(shell);
        KVI_FreeDataMan(nullptr, "res://prog.xml");
        if (switched) {
            if (had_display)
                setenv("DISPLAY", old_display.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
    }

    FramedDisplay display;
    std::string old_display;
    bool had_display = false;
    bool switched = false;
    CoreBoot::Config config;
    TempTree tree;
    TestProgram program;
    LinuxPlatform platform;
    std::unique_ptr<AppShell> shell;
};

TEST_F(WindowManagerFitTest, TheWindowAndItsTitleBarFitAScreenWithoutAPanel) {
    shell.reset(new AppShell());
    ASSERT_TRUE(shell->Start());
    kvtest::KeepLoadedLibrariesMapped();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(shell->Window(), &info));
    ASSERT_EQ(SDL_SYSWM_X11, info.subsystem);
    Window window = info.info.x11.window;

    // The window manager frames the window some time after it is shown; the game goes on
    // pumping its events meanwhile, as it does in a run.
    Placement placed;
    bool fits = PumpShellUntil(
        *shell,
        [&] {
            if (!(SDL_GetWindowFlags(shell->Window()) & SDL_WINDOW_SHOWN))
                return false;
            placed = Measure(display.Probe(), window);
            return FrameOnScreen(placed);
        },
        5);
    placed = Measure(display.Probe(), window);
    EXPECT_TRUE(fits) << "content " << placed.w << "x" << placed.h << " at " << placed.x << ","
                      << placed.y << ", frame left " << placed.left << " right " << placed.right
                      << " top " << placed.top << " bottom " << placed.bottom;
    ASSERT_GT(placed.top, 0) << "the window manager gave the window a title bar";
    // As large as the screen allows, with the game's shape: the frame fills the height.
    EXPECT_EQ(kScreenHeight, placed.h + placed.top + placed.bottom);
    EXPECT_LE(std::abs(placed.w * 768 - placed.h * 1024), 1024) << placed.w << "x" << placed.h;
}

} // namespace
