// Stands in for the profile manager: records its calls and keeps the global settings a test
// gives it in memory. No profile is active until a test makes one so.
#include <map>
#include <string>

#include "framework-stubs.h"
#include "managers/profile-manager.h"

ProfileManager g_ProfileManager;
Profile *g_ActiveProfile = nullptr;

namespace {

std::map<std::string, std::string> global_values;

FrameworkStubs::ResetHook reset([] {
    global_values.clear();
    g_ActiveProfile = nullptr;
});

} // namespace

void ProfileManager::Initialize() { FrameworkStubs::Record("ProfileManager::Initialize"); }

void ProfileManager::SetProfileChangeListener(ProfileChangeListener *) {
    FrameworkStubs::Record("ProfileManager::SetProfileChangeListener");
}

const char *ProfileManager::GetGlobalValue(const char *name) const {
    auto found = global_values.find(name ? name : "");
    return found == global_values.end() ? nullptr : found->second.c_str();
}

void ProfileManager::SetGlobalValue(const char *name, const char *text) {
    if (name && text)
        global_values[name] = text;
}

void ProfileManager::WaitForSaving() { FrameworkStubs::Record("ProfileManager::WaitForSaving"); }
