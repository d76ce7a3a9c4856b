// Stands in for the localisation manager: records its start, its text table and its stop, and
// translates through the tables a test fills.
#include <map>

#include "framework-stubs.h"
#include "managers/localization-manager.h"

LocalizationManager g_LocalizationManager;

namespace {

std::map<std::string, std::string> translations;
std::map<std::string, std::string> localized_texts;

void ResetTables() {
    translations.clear();
    localized_texts.clear();
}

FrameworkStubs::ResetHook reset(ResetTables);

} // namespace

namespace FrameworkStubs {

void SetTranslation(const std::string &text, const std::string &translation) {
    translations[text] = translation;
}

void SetLocalizedText(const std::string &id, const std::string &text) {
    localized_texts[id] = text;
}

} // namespace FrameworkStubs

bool LocalizationManager::Initialize() {
    FrameworkStubs::Record("LocalizationManager::Initialize");
    return true;
}

void LocalizationManager::LoadLocalizedTexts() {
    FrameworkStubs::Record("LocalizationManager::LoadLocalizedTexts");
}

void LocalizationManager::Shutdown() { FrameworkStubs::Record("LocalizationManager::Shutdown"); }

const char *LocalizationManager::Translate(const char *text) {
    FrameworkStubs::Record("LocalizationManager::Translate", {}, text ? text : "");
    if (!text || text[0] == '@')
        return nullptr;
    auto found = translations.find(text);
    return found == translations.end() ? text : found->second.c_str();
}

const char *LocalizationManager::GetLocalizedText(const char *id) {
    FrameworkStubs::Record("LocalizationManager::GetLocalizedText", {}, id ? id : "");
    auto found = localized_texts.find(id ? id : "");
    return found == localized_texts.end() ? "" : found->second.c_str();
}
