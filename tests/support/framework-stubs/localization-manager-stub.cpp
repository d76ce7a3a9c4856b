// Stands in for the localisation manager: records its start, its text table and its stop.
#include "framework-stubs.h"
#include "managers/localization-manager.h"

LocalizationManager g_LocalizationManager;

bool LocalizationManager::Initialize() {
    FrameworkStubs::Record("LocalizationManager::Initialize");
    return true;
}

void LocalizationManager::LoadLocalizedTexts() {
    FrameworkStubs::Record("LocalizationManager::LoadLocalizedTexts");
}

void LocalizationManager::Shutdown() { FrameworkStubs::Record("LocalizationManager::Shutdown"); }
