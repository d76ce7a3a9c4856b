#include "framework-stubs.h"

#include <mutex>

#include "ai-player-manager-test-access.h"
#include "managers/game-hooks.h"
#include "managers/profile-change-listener.h"
#include "managers/profile-manager.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"

namespace FrameworkStubs {

bool loading_starts_timeline = false;

namespace {

// The game's loading screen as far as the boot needs it: once asked to, its first step preloads
// every screen, lets the profiles log in and starts the first timeline event.
class StubLoadingScreen : public Screen {
  public:
    void Update(float dt) override {
        if (!loading_starts_timeline || started || !(dt > 0.0f))
            return;
        started = true;
        Screen::PreloadAllScreens(false);
        g_ProfileManager.SetReadyToLogInProfiles();
        g_Timeline.StartEvent(nullptr, false, TIMELINE_TRANSITION_DEFAULT, true);
    }
    bool started = false;
};

std::mutex &LogLock() {
    static std::mutex lock;
    return lock;
}

std::vector<StubCall> &Log() {
    static std::vector<StubCall> log;
    return log;
}

// Screens live for the whole run: a test's stacked screens are taken off without their leave
// procedure, so that the next test finds them as never pushed.
void ResetScreenManager() {
    ScreenManager &m = g_ScreenManager;
    for (int i = 0; i < m.GetStack().Count(); i++) {
        Screen *screen = m.GetStack()[i];
        ScreenTestAccess(screen).ResetStackState();
    }
    ScreenManagerTestAccess(m).stack.Clear();
    ScreenManagerTestAccess(m).application_active = true;
    ScreenManagerTestAccess(m).ms_clock = ScreenManagerTestAccess(m).previous_ms_clock = 0;
    ScreenManagerTestAccess(m).edit_mode = false;
    ScreenManagerTestAccess(m).skip_next_frame_time = false;
    ScreenManagerTestAccess(m).loading_count = 0;
}

// Filled from the stub files' static objects, so it must exist before the first of them.
std::vector<void (*)()> &ResetHooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

class RecordingListener : public ProfileChangeListener {
  public:
    void OnProfileActivated(Profile *) override { Record("ProfileChangeListener::OnProfileActivated"); }
    void OnProfileCreated(Profile *) override { Record("ProfileChangeListener::OnProfileCreated"); }
};

RecordingListener game_listener;

// The game's automatic player, registered from its static constructor as the game's own is.
class GamePlayer : public AIPlayer {
  public:
    GamePlayer() { g_AIPlayerManager.Register(this); }
    const char *GetName() override { return "TestGameAI"; }
    void Start() override { Record("AIPlayer::Start"); }
};

GamePlayer game_player;

// A test's automatic player stops with it.
void ResetAIPlayerManager() {
    AIPlayerManagerTestAccess m(g_AIPlayerManager);
    m.enabled = false;
    m.navigation = m.forward = nullptr;
    m.current = nullptr;
    m.random_int = RandomInt;
}

void InitializePhysics() { Record("PhysicsManager::Initialize"); }
void InitializeWardrobe() { Record("Wardrobe::Initialize"); }
void DumpShapes() { Record("ShapeCache::DumpShapes"); }
bool BordersHidden() { return borders_hidden; }

} // namespace

bool borders_hidden = false;

void Record(const char *name, std::vector<double> numbers, std::string text) {
    std::lock_guard<std::mutex> guard(LogLock());
    Log().push_back(StubCall{name, std::move(numbers), std::move(text)});
}

std::vector<StubCall> Calls() {
    std::lock_guard<std::mutex> guard(LogLock());
    return Log();
}

std::vector<StubCall> Calls(const std::string &name) {
    std::vector<StubCall> found;
    for (const StubCall &call : Calls())
        if (call.name == name)
            found.push_back(call);
    return found;
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const StubCall &call : Calls())
        names.push_back(call.name);
    return names;
}

int Count(const std::string &name) { return (int)Calls(name).size(); }

int IndexOf(const std::string &name) {
    std::vector<std::string> names = Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return (int)i;
    return -1;
}

void Reset() {
    for (void (*reset)() : ResetHooks())
        reset();
    ResetScreenManager();
    ResetAIPlayerManager();
    borders_hidden = false;
    loading_starts_timeline = false;
    static_cast<StubLoadingScreen &>(LoadingScreen()).started = false;
    LoadingScreen().SetName("Loading");
    InstallGameHooks();
    std::lock_guard<std::mutex> guard(LogLock());
    Log().clear();
}

ResetHook::ResetHook(void (*reset)()) { ResetHooks().push_back(reset); }

void InstallGameHooks() {
    GameHooks hooks = {};
    hooks.InitializePhysics = InitializePhysics;
    hooks.InitializeWardrobe = InitializeWardrobe;
    hooks.DumpShapes = DumpShapes;
    hooks.BordersHidden = BordersHidden;
    hooks.profile_listener = &game_listener;
    SetGameHooks(hooks);
}

Screen &LoadingScreen() {
    // Screens live for the whole run, like the game's own.
    static Screen *loading = new StubLoadingScreen();
    return *loading;
}

} // namespace FrameworkStubs
