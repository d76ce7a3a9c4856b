// Stand-ins for what the game gives the framework (its hooks, its profile listener, its automatic
// player and its "Loading" screen), for the framework's tests, and the one log in which every
// stand-in records its calls in order, so that a test sees what the framework reaches and when;
// the reset of their state; and test languages for the real localisation manager. The log may be written from any thread; the rest is for the test thread.
#pragma once

#include <string>
#include <vector>

class Screen;

struct StubCall {
    std::string name;             // "Class::Method"
    std::vector<double> numbers;  // numeric arguments in order
    std::string text;             // a name argument (a screen's, a sound's, a Lua function's)
};

namespace FrameworkStubs {

void Record(const char *name, std::vector<double> numbers = {}, std::string text = std::string());
std::vector<StubCall> Calls();
std::vector<StubCall> Calls(const std::string &name);
// The names of every call, in order.
std::vector<std::string> Names();
int Count(const std::string &name);
// The position of the first call of that name, -1 when there is none.
int IndexOf(const std::string &name);

// Empties the log and puts every stub back into its starting state: the "Loading" screen
// registered, the borders shown, the game hooks installed.
void Reset();

// A stub file with state of its own makes one static ResetHook that puts it back.
struct ResetHook {
    explicit ResetHook(void (*reset)());
};

// Translations and localised texts for the real localisation manager (test-language.cpp): each
// call writes what was set so far as the language "test" in the resource tree of the running core
// and puts the manager on it, so a text without an entry comes back as it is (recorded as new),
// one beginning with "@" as null, and an id without an entry gives "". Reset stops the manager.
void SetTranslation(const std::string &text, const std::string &translation);
void SetLocalizedText(const std::string &id, const std::string &text);
// The same under the language of that name ("data-<name>/" is its folder): the manager records
// each text without a translation once. "" stops the manager, as Reset does.
void SetLanguage(const std::string &name);

// The game's side. Its automatic player, "TestGameAI", is registered first and records
// "AIPlayer::Start"; Reset stops the automatic player and forgets which one ran. The hooks record "PhysicsManager::Initialize", "Wardrobe::Initialize" and
// "ShapeCache::DumpShapes"; the border switch answers borders_hidden; the profile listener records
// "ProfileChangeListener::OnProfileActivated" and "ProfileChangeListener::OnProfileCreated".
void InstallGameHooks();
extern bool borders_hidden;
// The screen the game registers under "Loading"; rename it to make it go missing.
Screen &LoadingScreen();
// When set (Reset clears it), the loading screen's first update step preloads every screen,
// calls ProfileManager::SetReadyToLogInProfiles and starts the first timeline event, as the
// game's loading screen does once it is done.
extern bool loading_starts_timeline;

} // namespace FrameworkStubs
