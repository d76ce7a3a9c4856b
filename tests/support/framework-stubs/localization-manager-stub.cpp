// Stands in for the localisation manager: records its start, its text table, its section entries
// and its stop, and translates through the tables a test fills. With a language set it keeps a
// table of entries as the real manager does: the section entries, and each text it has no
// translation for, recorded once as a miss.
#include <map>
#include <mutex>

#include "framework-stubs.h"
#include "korva-string.h"
#include "managers/localization-manager.h"

LocalizationManager g_LocalizationManager;

namespace {

std::map<std::string, std::string> translations;
std::map<std::string, std::string> localized_texts;
std::string language;

// Guards the entry table only; the two maps and the language are used without it, so tests should
// set them while no other thread translates.
std::mutex &EntriesLock() {
    static std::mutex lock;
    return lock;
}

// Never destroyed, like the manager's own table, which lives until the process ends.
std::vector<TranslationEntry> &Entries() {
    static std::vector<TranslationEntry> *entries = new std::vector<TranslationEntry>();
    return *entries;
}

// An entry's strings are its own copies, made by AddEntry, so they are released here before the
// entry leaves the table.
void FreeEntry(TranslationEntry &entry) {
    KV_Free(entry.from);
    KV_Free(entry.to);
    KV_Free(entry.section);
}

// Keeps a missing field null, distinct from an empty string.
char *CopyOrNull(const char *text) { return text ? KV_StrDup(text) : nullptr; }

// Takes the lock itself. The mutex is not recursive, so a caller that holds it must let go first.
void AddEntry(const char *from, const char *to, const char *section) {
    std::lock_guard<std::mutex> guard(EntriesLock());
    Entries().push_back(TranslationEntry{CopyOrNull(from), CopyOrNull(to), CopyOrNull(section),
                                          false, 0});
}

void ResetTables() {
    translations.clear();
    localized_texts.clear();
    language.clear();
    std::lock_guard<std::mutex> guard(EntriesLock());
    for (TranslationEntry &entry : Entries())
        FreeEntry(entry);
    Entries().clear();
}

// Registered during static initialisation, so each FrameworkStubs::Reset empties the tables and
// turns the language off.
FrameworkStubs::ResetHook reset(ResetTables);

} // namespace

namespace FrameworkStubs {

void SetTranslation(const std::string &text, const std::string &translation) {
    translations[text] = translation;
}

void SetLocalizedText(const std::string &id, const std::string &text) {
    localized_texts[id] = text;
}

// An empty name makes IsActive false, which stops the recording of misses and sections but leaves
// the translations in use.
void SetLanguage(const std::string &name) { language = name; }

} // namespace FrameworkStubs

bool LocalizationManager::Initialize() {
    FrameworkStubs::Record("LocalizationManager::Initialize");
    return true;
}

void LocalizationManager::LoadLocalizedTexts() {
    FrameworkStubs::Record("LocalizationManager::LoadLocalizedTexts");
}

void LocalizationManager::Shutdown() { FrameworkStubs::Record("LocalizationManager::Shutdown"); }

// Looks the text up in the test's table first and falls back to the caller's own pointer. A found
// translation points into the map, so it holds only until that entry is set again or the tables
// are reset.
const char *LocalizationManager::Translate(const char *text) {
    FrameworkStubs::Record("LocalizationManager::Translate", {}, text ? text : "");
    // Null has to be ruled out before the lookup, which builds a std::string from the text.
    if (!text || text[0] == '@')
        return nullptr;
    auto found = translations.find(text);
    if (found != translations.end())
        return found->second.c_str();
    // Misses count only while a language is set, and neither an empty text nor a single space is
    // recorded.
    if (IsActive() && text[0] && !KV_StrEqual(text, " ")) {
        bool recorded = false;
        {
            // The scope ends the lock before AddEntry takes it again. Asking twice for an
            // untranslated "Play" leaves one entry, with "Play" as both source and translation.
            std::lock_guard<std::mutex> guard(EntriesLock());
            for (const TranslationEntry &entry : Entries())
                recorded = recorded || KV_StrEqual(entry.from, text);
        }
        if (!recorded)
            AddEntry(text, text, nullptr);
    }
    return text;
}

const char *LocalizationManager::GetLocalizedText(const char *id) {
    FrameworkStubs::Record("LocalizationManager::GetLocalizedText", {}, id ? id : "");
    // A null id is looked up as the empty id, and an unknown id gives "" rather than null.
    auto found = localized_texts.find(id ? id : "");
    return found == localized_texts.end() ? "" : found->second.c_str();
}

bool LocalizationManager::IsActive() const { return !language.empty(); }

OwnedString LocalizationManager::GetLanguage() { return OwnedString(language.c_str()); }

void LocalizationManager::AddComment(const char *comment) {
    FrameworkStubs::Record("LocalizationManager::AddComment", {}, comment ? comment : "");
    if (!IsActive())
        return;
    {
        // A section already in the table is not added again; the early return releases the lock,
        // as does the end of the scope before AddEntry.
        std::lock_guard<std::mutex> guard(EntriesLock());
        for (const TranslationEntry &entry : Entries())
            if (KV_StrEqual(entry.section, comment))
                return;
    }
    AddEntry(nullptr, nullptr, comment ? comment : "");
}

// A line break is an entry whose section is "@". Unlike comments, breaks are not checked for
// duplicates, so two calls in a row add two entries.
void LocalizationManager::AddNewLine() {
    FrameworkStubs::Record("LocalizationManager::AddNewLine");
    if (IsActive())
        AddEntry(nullptr, nullptr, "@");
}

int LocalizationManager::GetNumberOfEntries() {
    std::lock_guard<std::mutex> guard(EntriesLock());
    return (int)Entries().size();
}

// The pointer leads into the vector and the lock is gone on return, so it must not be kept across
// a call that adds or removes entries.
TranslationEntry *LocalizationManager::GetEntry(int index) {
    std::lock_guard<std::mutex> guard(EntriesLock());
    if (index < 0 || index >= (int)Entries().size())
        return nullptr;
    return &Entries()[index];
}

// The call is logged even when the table is empty and nothing is removed.
void LocalizationManager::RemoveLastEntry() {
    FrameworkStubs::Record("LocalizationManager::RemoveLastEntry");
    std::lock_guard<std::mutex> guard(EntriesLock());
    if (Entries().empty())
        return;
    FreeEntry(Entries().back());
    Entries().pop_back();
}
