// Stands in for the screen manager's stack, update and drawing: records every call with its
// arguments and changes nothing.
#include "framework-stubs.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

std::string ScreenName(Screen *screen) {
    return screen && screen->GetName() ? screen->GetName() : "";
}

} // namespace

void ScreenManager::Shutdown() { FrameworkStubs::Record("ScreenManager::Shutdown"); }

void ScreenManager::Update(float dt) { FrameworkStubs::Record("ScreenManager::Update", {dt}); }

void ScreenManager::Draw(float dt) { FrameworkStubs::Record("ScreenManager::Draw", {dt}); }

bool ScreenManager::PreloadScreen(Screen *screen) {
    FrameworkStubs::Record("ScreenManager::PreloadScreen", {}, ScreenName(screen));
    return true;
}

void ScreenManager::PushScreen(Screen *screen, int at_depth) {
    FrameworkStubs::Record("ScreenManager::PushScreen", {(double)at_depth}, ScreenName(screen));
}
