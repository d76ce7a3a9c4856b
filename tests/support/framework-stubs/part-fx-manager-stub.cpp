// Stands in for the particle-effect manager: records its calls.
#include "framework-stubs.h"
#include "particles/part-fx-manager.h"

PartFXManager g_PartFXManager;

void PartFXManager::RegisterCommands() { FrameworkStubs::Record("PartFXManager::RegisterCommands"); }

void PartFXManager::ReloadAll() { FrameworkStubs::Record("PartFXManager::ReloadAll"); }

PartFX *PartFXManager::GetFX(const char *name) {
    FrameworkStubs::Record("PartFXManager::GetFX", {}, name ? name : "");
    return nullptr;
}
