// The game window on a desktop whose window manager frames it: a screen of its own (Xvfb, 1366 x
// 768 or 1024 x 768) with openbox, which adds a title bar and no panel. The windowed window, its
// title bar and its frame must lie on the screen once the window manager has framed it; F11 goes
// to full screen and back to the window the player had; the picture, read back from the X server,
// keeps the game's 4:3 shape in a window of another shape and in full screen, and a click lands
// where the picture shows it. Skips, saying why, when Xvfb or a window manager cannot run here.
// test-labels: threads
#include "app-shell.h"
#include "window-test.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core-boot.h"
#include "core-state.h"
#include "display.h"
#include "engine-database.h"
#include "library-pin.h"
#include "linux-platform.h"
#include "platform-state.h"
#include "rend-imp-opengl.h"
#include "sound-imp.h"
#include "temp-tree.h"
#include "test-program.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct ScreenSize {
    int width, height;
};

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
    WaitForExit(pid, "the display's program to end after SIGTERM");
}

// A display of its own with a window manager on it, for the length of one test.
class FramedDisplay {
  public:
    explicit FramedDisplay(ScreenSize size) : size_(size) {}
    // What Start answered.
    std::string why;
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
            std::to_string(size_.width) + "x" + std::to_string(size_.height) + "x24";
        server_ = Spawn({xvfb, "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", screen,
                         "-nolisten", "tcp"},
                        "", pipe_fds[1]);
        close(pipe_fds[1]);
        std::string number = ReadLine(pipe_fds[0]);
        close(pipe_fds[0]);
        if (number.empty())
            return "Xvfb did not start";
        name_ = ":" + number;
        probe_ = XOpenDisplay(name_.c_str());
        if (!probe_)
            return "the new display cannot be opened";
        manager_ = Spawn({openbox, "--sm-disable"}, name_);
        if (!WaitForWindowManager())
            return "no window manager could run on the display";
        return "";
    }

    const std::string &Name() const { return name_; }
    Display *Probe() const { return probe_; }
    ScreenSize Size() const { return size_; }

  private:
    // The first line Xvfb writes there; "" when it ended first.
    static std::string ReadLine(int fd) {
        std::string line;
        while (WaitForReadable(fd, "Xvfb to name its display")) {
            char c;
            if (read(fd, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return "";
    }

    // A running manager names its check window on the root window. False when the manager
    // ended first.
    bool WaitForWindowManager() {
        Atom check = XInternAtom(probe_, "_NET_SUPPORTING_WM_CHECK", False);
        bool running = false;
        WaitFor("the window manager to run", [&] {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(probe_, DefaultRootWindow(probe_), check, 0, 1, False, XA_WINDOW,
                                   &type, &format, &count, &after, &data) == Success &&
                data) {
                XFree(data);
                if (count == 1)
                    return running = true;
            }
            int status = 0;
            if (waitpid(manager_, &status, WNOHANG) == manager_) {
                manager_ = 0;
                return true;
            }
            return false;
        });
        return running;
    }

    ScreenSize size_;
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

bool FrameOnScreen(const Placement &p, ScreenSize screen) {
    return p.top > 0 && p.x - p.left >= 0 && p.y - p.top >= 0 &&
           p.x + p.w + p.right <= screen.width && p.y + p.h + p.bottom <= screen.height;
}

// The part of a window (or of the whole screen) in the game's clear colour, pure blue, as the X
// server shows it: its width along the middle row and its height along the middle column, and
// where it starts. Everything else must be the black of the bars.
struct Picture {
    int x = -1, y = -1, w = 0, h = 0;
    bool only_black_beside = true;
};

Picture ReadPicture(Display *display, Window window) {
    Picture picture;
    XSync(display, False);
    XWindowAttributes attributes, screen;
    Window root = DefaultRootWindow(display), child;
    int left = 0, top = 0;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !XGetWindowAttributes(display, root, &screen) ||
        !XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &child))
        return picture;
    // Read from the screen, where the window's rectangle always can be (a window of its own may
    // be between states, and asking it would end the test with an X error).
    if (left < 0 || top < 0 || left + attributes.width > screen.width ||
        top + attributes.height > screen.height || attributes.width < 1 || attributes.height < 1)
        return picture;
    XImage *image = XGetImage(display, root, left, top, (unsigned)attributes.width,
                              (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return picture;
    // Along the middle row (across) or the middle column: where the blue starts and how long.
    auto scan = [&](bool across, int *start, int *length) {
        int count = across ? attributes.width : attributes.height;
        for (int i = 0; i < count; ++i) {
            unsigned long pixel = across ? XGetPixel(image, i, attributes.height / 2)
                                         : XGetPixel(image, attributes.width / 2, i);
            if (pixel == 0x0000FFul) {
                if (*start < 0)
                    *start = i;
                ++*length;
            } else if (pixel != 0ul) {
                picture.only_black_beside = false;
            }
        }
    };
    scan(true, &picture.x, &picture.w);
    scan(false, &picture.y, &picture.h);
    XDestroyImage(image);
    return picture;
}

class FramedWindowTest : public ::testing::Test {
  protected:
    explicit FramedWindowTest(ScreenSize screen)
        : display(Shared(screen)), platform(CreateRendImpOpenGL, CreateSoundImpNull, NoUrls) {}

    // One display for each screen size, started by the first test on it and ended with the
    // process: the game keeps its GL connection open for the next window on the same display,
    // which a display that ended under it would break. "" when it is running, else why not.
    static FramedDisplay &Shared(ScreenSize screen) {
        static std::map<std::pair<int, int>, std::unique_ptr<FramedDisplay>> displays;
        std::unique_ptr<FramedDisplay> &display = displays[{screen.width, screen.height}];
        if (!display) {
            display.reset(new FramedDisplay(screen));
            display->why = display->Start();
        }
        return *display;
    }

    void SetUp() override {
        std::string why = display.why;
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

    // The game's window as the X server knows it.
    Window XWindow() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(shell->Window(), &info) || info.subsystem != SDL_SYSWM_X11)
            return 0;
        return info.info.x11.window;
    }

    FramedDisplay &display;
    std::string old_display;
    bool had_display = false;
    bool switched = false;
    CoreBoot::Config config;
    TempTree tree;
    TestProgram program;
    LinuxPlatform platform;
    std::unique_ptr<AppShell> shell;
};

class WindowManagerFitTest : public FramedWindowTest {
  protected:
    WindowManagerFitTest() : FramedWindowTest({1366, 768}) {}
};

TEST_F(WindowManagerFitTest, TheWindowAndItsTitleBarFitAScreenWithoutAPanel) {
    shell.reset(new AppShell());
    ASSERT_TRUE(shell->Start());
    kvtest::KeepLoadedLibrariesMapped();
    Window window = XWindow();
    ASSERT_NE(0u, window);
    ScreenSize screen = display.Size();

    // The window manager frames the window some time after it is shown; the game goes on
    // pumping its events meanwhile, as it does in a run.
    Placement placed;
    bool fits = PumpShellUntil(*shell, [&] {
        if (!(SDL_GetWindowFlags(shell->Window()) & SDL_WINDOW_SHOWN))
            return false;
        placed = Measure(display.Probe(), window);
        return FrameOnScreen(placed, screen);
    });
    placed = Measure(display.Probe(), window);
    EXPECT_TRUE(fits) << "content " << placed.w << "x" << placed.h << " at " << placed.x << ","
                      << placed.y << ", frame left " << placed.left << " right " << placed.right
                      << " top " << placed.top << " bottom " << placed.bottom;
    ASSERT_GT(placed.top, 0) << "the window manager gave the window a title bar";
    // As large as the screen allows, with the game's shape: the frame fills the height.
    EXPECT_EQ(screen.height, placed.h + placed.top + placed.bottom);
    EXPECT_LE(std::abs(placed.w * 768 - placed.h * 1024), 1024) << placed.w << "x" << placed.h;
}

// F11 on screens as high as the game (1024 x 768: the window's frame leaves less room than the
// game needs) and wider than the game's shape (1366 x 768).
class FullScreenToggleTest : public FramedWindowTest,
                             public ::testing::WithParamInterface<ScreenSize> {
  protected:
    FullScreenToggleTest() : FramedWindowTest(GetParam()) {}

    // The mode carried out here and applied by the frames, as F11 left it.
    bool Settled(bool fullscreen) {
        FrameGateLock gate;
        bool sdl_full = SDL_GetWindowFlags(shell->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        return shell->IsInFullscreenMode() == fullscreen && sdl_full == fullscreen &&
               program.record.parms.windowed == !fullscreen &&
               KVI_GetCurrentParams()->windowed == !fullscreen && !kv_state.reinit_requested;
    }

    // Pumps until the window shows a picture that has stayed the same over a few rounds.
    Picture SteadyPicture(Window window) {
        Picture last, now;
        int same = 0;
        PumpShellUntil(
            *shell, [&] {
                now = ReadPicture(display.Probe(), window);
                same = now.w > 0 && now.x == last.x && now.y == last.y && now.w == last.w &&
                               now.h == last.h
                           ? same + 1
                           : 0;
                last = now;
                return same >= 5;
            });
        return now;
    }
};

TEST_P(FullScreenToggleTest, F11GoesToFullScreenAndBackAndThePictureKeepsItsShape) {
    std::atomic<int> click_x{-1}, click_y{-1};
    program.event_hook = [&](const KvEvent &event) {
        if (event.type == KV_EVENT_BUTTON_DOWN) {
            click_x = event.pointer.x;
            click_y = event.pointer.y;
        }
    };
    ScreenSize screen = display.Size();
    shell.reset(new AppShell());
    ASSERT_TRUE(shell->Start());
    kvtest::KeepLoadedLibrariesMapped();
    SDL_Window *sdl_window = shell->Window();
    Window window = XWindow();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(PumpShellUntil(*shell, [&] { return Settled(false); }));
    // Framed by the window manager (and fitted to the room left), as the player first sees it.
    ASSERT_TRUE(PumpShellUntil(
        *shell, [&] { return FrameOnScreen(Measure(display.Probe(), window), screen); }));
    SteadyPicture(window);

    // The player makes the window wide and low and puts it elsewhere.
    SDL_SetWindowSize(sdl_window, 900, 500);
    SDL_SetWindowPosition(sdl_window, 40, 60);
    int width = 0, height = 0, x = 0, y = 0;
    ASSERT_TRUE(PumpShellUntil(*shell,
                               [&] {
                                   SDL_GetWindowSize(sdl_window, &width, &height);
                                   return width == 900 && height == 500;
                               }))
        << width << "x" << height;
    Picture windowed = SteadyPicture(window);
    // 500 high, 667 wide, between bars.
    EXPECT_TRUE(windowed.only_black_beside);
    EXPECT_EQ(500, windowed.h);
    EXPECT_NEAR(667, windowed.w, 1);
    EXPECT_NEAR((900 - 667) / 2, windowed.x, 1);
    SDL_GetWindowPosition(sdl_window, &x, &y);

    ASSERT_TRUE(PushKeyPress(sdl_window, SDLK_F11));
    ASSERT_TRUE(PumpShellUntil(*shell, [&] { return Settled(true); }));
    Picture full = SteadyPicture(DefaultRootWindow(display.Probe()));
    EXPECT_TRUE(full.only_black_beside);
    EXPECT_EQ(screen.height, full.h);
    EXPECT_NEAR(screen.height * 4 / 3, full.w, 1);
    EXPECT_NEAR((screen.width - full.w) / 2, full.x, 1);

    // A click on the picture lands where the picture shows it.
    SDL_Event click;
    SDL_zero(click);
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = SDL_GetWindowID(sdl_window);
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.x = full.x + full.w / 4;
    click.button.y = full.y + full.h / 2;
    ASSERT_EQ(1, SDL_PushEvent(&click));
    ASSERT_TRUE(PumpShellUntil(*shell, [&] { return click_x >= 0; }));
    EXPECT_NEAR(256, click_x.load(), 2);
    EXPECT_NEAR(384, click_y.load(), 2);

    ASSERT_TRUE(PushKeyPress(sdl_window, SDLK_F11));
    ASSERT_TRUE(PumpShellUntil(*shell, [&] { return Settled(false); })) << tree.LogFileText();
    // The window the player had, where it was.
    int back_width = 0, back_height = 0, back_x = 0, back_y = 0;
    PumpShellUntil(*shell, [&] {
        SDL_GetWindowSize(sdl_window, &back_width, &back_height);
        SDL_GetWindowPosition(sdl_window, &back_x, &back_y);
        return back_width == width && back_height == height && back_x == x && back_y == y;
    });
    EXPECT_EQ(width, back_width);
    EXPECT_EQ(height, back_height);
    EXPECT_EQ(x, back_x);
    EXPECT_EQ(y, back_y);
    Picture again = SteadyPicture(window);
    EXPECT_EQ(windowed.w, again.w);
    EXPECT_EQ(windowed.h, again.h);
    std::string log = tree.LogFileText();
    EXPECT_EQ(std::string::npos, log.find("not available")) << log;
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreenToggleTest,
                         ::testing::Values(ScreenSize{1366, 768}, ScreenSize{1024, 768}),
                         [](const ::testing::TestParamInfo<ScreenSize> &info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
