/*
 * Turns source texts into the current language's texts and records those it has no translation
 * for. Initialize resets the state and sets the start-up language; SetLanguage writes out the old
 * records, swaps the mounted folder, reloads the table and reads the separators again. A
 * translation goes through Lookup, which finds the entry or lets RecordMiss add one and ask the
 * writer to save it. The writer gets its text from NewStringsText, which takes the manager's lock,
 * so nothing may wait for the writer while holding that lock.
 */
#include "managers/localization-manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data-man.h"
#include "file-system.h"
#include "korva-interface.h"
#include "managers/feature-manager.h"
#include "managers/program-record.h"
#include "managers/screen-hooks.h"
#include "script-keep.h"

LocalizationManager g_LocalizationManager;

namespace {

const char kTranslationFile[] = "language.xml";
const char kLocalizedTextsFile[] = "localized-texts.xml";
const char kEmptyLine[] = "@";
const char kThousandsKey[] = "THOUSANDS_SEPARATOR";
const char kTimeFormatKey[] = "TIME_FORMAT";
const char kDefaultThousandsSeparator[] = ",";
const char kDefaultTimeFormat[] = "HH:MM:SS";

const int kFormatBuffers = 4;
const int kFormatBufferSize = 64;

// The next of the calling thread's rotating result buffers, so that a loader thread formatting a
// screen's texts cannot overwrite the frame thread's results.
char *NextFormatBuffer() {
    // A result survives three more formats on the same thread; the fourth overwrites it.
    static thread_local char buffers[kFormatBuffers][kFormatBufferSize];
    static thread_local int next = 0;
    next = (next + 1) % kFormatBuffers;
    return buffers[next];
}

bool FileOpens(const char *path) {
    KvFileHandle *file = kv->OpenFile(path, "rb");
    if (file == nullptr)
        return false;
    kv->CloseFile(file);
    return true;
}

OwnedString LanguageFolder(const char *language) {
    return OwnedString::Format("res://data-%s", language);
}

} // namespace

LocalizationManager::LocalizationManager()
    : translation_file_("none.xml"), new_strings_file_("none-new.xml"), has_localized_texts_(false),
      active_(false), thousands_separator_(','), hours_separator_(':'), minutes_separator_(':') {
    // The callback uses the lock and the table, so the writer is declared after them in the class:
    // members are destroyed in reverse order, and the writer goes first.
    new_strings_writer_.SetSource([this] { return NewStringsText(); });
}

bool LocalizationManager::Initialize() {
    // What an earlier start recorded goes to its own file first.
    new_strings_writer_.Finish();
    thousands_separator_ = ',';
    hours_separator_ = ':';
    minutes_separator_ = ':';
    {
        // Afresh, so that the start-up language is set as the first one.
        std::lock_guard<std::mutex> guard(lock_);
        table_.Clear(false);
        translation_file_ = "none.xml";
        new_strings_file_ = "none-new.xml";
        // An empty language makes SetLanguage skip its file check and the unmounting of an old
        // folder.
        language_ = nullptr;
        has_localized_texts_ = false;
    }
    const char *locale = ProgramRecord()->parms.locale;
    // Set before the call below, since SetLanguage refuses while the manager is inactive.
    active_ = locale != nullptr && locale[0] != 0;
    if (active_) {
        kv->Print("Initializing language translation.\n");
        SetLanguage(locale);
    }
    return true;
}

bool LocalizationManager::SetLanguage(const char *new_language) {
    if (!active_ || new_language == nullptr)
        return false;
    OwnedString folder = LanguageFolder(new_language);
    OwnedString path = OwnedString::Format("%s/%s", folder.CStr(), kTranslationFile);
    OwnedString old_language = GetLanguage();
    // Only a change from one language to another needs the translation file, and it is checked
    // before anything is altered, so a refusal leaves the old language working. The first language
    // is set even without a file and starts with an empty table.
    if (!old_language.IsEmpty()) {
        if (!FileOpens(path.CStr()))
            return false;
        kv->RemoveSearchPath(LanguageFolder(old_language.CStr()).CStr());
    }
    // The texts recorded for the old language go to its file before the table is cleared.
    FlushNewStrings();
    {
        std::lock_guard<std::mutex> guard(lock_);
        translation_file_ = kTranslationFile;
        language_ = new_language;
        new_strings_file_ = OwnedString::Format("res://language-new-strings-%s.xml", new_language);
    }
    // Mounted before the load below, which asks for "language.xml" without a folder and so depends
    // on the search paths.
    kv->AddSearchPath(folder.CStr(), true);
    {
        std::lock_guard<std::mutex> guard(lock_);
        table_.Clear(IsDeveloperMode());
        if (!table_.Load(translation_file_.CStr()))
            kv->Print("Language file not found. Starting with no strings.\n");
    }

    // Translate takes the lock itself, so the guard above has to be gone by now. Without a
    // translation, RecordMiss supplies the default; an empty one gives the character 0, which
    // FormatNumber takes as no separator.
    const char *separator = Translate(kThousandsKey);
    thousands_separator_ = separator != nullptr ? separator[0] : ',';
    const char *format = Translate(kTimeFormatKey);
    if (format == nullptr)
        format = kDefaultTimeFormat;
    // The separators are picked by position: "HH.MM:SS" gives '.' after the hours (index 2) and
    // ':' after the minutes (index 5). The length checks keep both reads inside the text.
    size_t length = strlen(format);
    if (length >= 3)
        hours_separator_ = format[2];
    if (length >= 6)
        minutes_separator_ = format[5];

    // Needs the loaded table, or each localised text would be recorded as missing.
    LoadLocalizedTexts();
    // The hook is optional and runs last, so that the screens see the new table and separators.
    if (GetScreenHooks().UpdateLocalizations)
        GetScreenHooks().UpdateLocalizations();
    return true;
}

const char *LocalizationManager::Translate(const char *text) { return Lookup(text, nullptr); }

OwnedString LocalizationManager::TranslateCopy(const char *text) {
    OwnedString copy;
    // Lookup fills the copy while it holds the lock; copying from the returned pointer here could
    // read an entry that a change of language has just freed.
    const char *found = Lookup(text, &copy);
    // Texts that never reach the table come back as the caller's own text.
    if (copy.IsNull() && found != nullptr)
        copy = found;
    return copy;
}

const char *LocalizationManager::Lookup(const char *text, OwnedString *copy) {
    // Tested without the lock first, so an inactive manager costs next to nothing; the test is
    // repeated under the lock below.
    if (!active_ || text == nullptr)
        return text;
    if (text[0] == 0 || strcmp(text, " ") == 0)
        return text;
    if (text[0] == '@')
        return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    // Shut down meanwhile: the texts shown while the screens close are not recorded.
    if (!active_)
        return text;
    TranslationEntry *entry = table_.Find(text);
    if (entry != nullptr)
        entry->hits++;
    else
        entry = RecordMiss(text);
    // The entry is null when recording was refused; the caller's own text is shown then, and the
    // next request for it tries again.
    const char *shown = entry != nullptr ? entry->to : text;
    if (copy != nullptr)
        *copy = shown;
    return shown;
}

// Called with the lock held. A text a script gave is asked about before it is recorded (as the
// text and as its translation).
TranslationEntry *LocalizationManager::RecordMiss(const char *text) {
    const char *pseudo_default = nullptr;
    // These two keys stand for settings, not for shown texts. Recorded as its own translation like
    // other texts, the thousands key would make 'T' the separator.
    if (strcmp(text, kThousandsKey) == 0)
        pseudo_default = kDefaultThousandsSeparator;
    else if (strcmp(text, kTimeFormatKey) == 0)
        pseudo_default = kDefaultTimeFormat;
    size_t length = strlen(text);
    // An ordinary text is stored twice, as key and as translation, and counted twice. A default is
    // a constant of this file, so its length counts as 0, but its entry cost is doubled for the
    // section line added with it.
    ScriptKeptText kept[] = {{text, length}, {text, pseudo_default != nullptr ? 0 : length}};
    // Asked before the table is touched, so a refusal leaves no half-made record.
    if (!ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, kept, 2,
                         TRANSLATION_ENTRY_COST * (pseudo_default != nullptr ? 2 : 1)))
        return nullptr;
    TranslationEntry *entry;
    if (pseudo_default != nullptr) {
        table_.AddSection(kEmptyLine);
        entry = table_.AddString(text, pseudo_default, false);
    } else {
        entry = table_.AddString(text, text, false);
    }
    // Writing the whole file on every miss would cost the translating thread (the frame
    // thread, mostly) milliseconds a text; the writer gathers them.
    new_strings_writer_.Request(new_strings_file_.CStr());
    return entry;
}

std::string LocalizationManager::NewStringsText() {
    // Runs on the writer's behalf while other threads may be adding entries; the lock gives it a
    // consistent table.
    std::lock_guard<std::mutex> guard(lock_);
    return table_.NewStringsText();
}

void LocalizationManager::FlushNewStrings() { new_strings_writer_.Finish(); }

void LocalizationManager::AddComment(const char *comment) {
    if (!active_ || comment == nullptr)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    // The duplicate test comes first, so a comment that is already there is not charged to the
    // scripts' share again. A refused comment is dropped silently.
    if (!table_.HasSection(comment) &&
        ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, comment, strlen(comment), TRANSLATION_ENTRY_COST))
        table_.AddSection(comment);
}

void LocalizationManager::AddNewLine() {
    if (!active_)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    table_.AddSection(kEmptyLine);
}

int LocalizationManager::GetNumberOfEntries() {
    std::lock_guard<std::mutex> guard(lock_);
    return table_.Count();
}

TranslationEntry *LocalizationManager::GetEntry(int index) {
    std::lock_guard<std::mutex> guard(lock_);
    return table_.Get(index);
}

void LocalizationManager::RemoveLastEntry() {
    std::lock_guard<std::mutex> guard(lock_);
    table_.RemoveLast();
}

void LocalizationManager::LoadLocalizedTexts() {
    DataManArray *texts = nullptr;
    // Only the first array of the file is used; without the file the database is never asked for.
    if (FileOpens(kLocalizedTextsFile))
        texts = g_DataMan.GetDatabase(kLocalizedTextsFile)->GetArrayByIndex(0);
    {
        // Held just for the flag, as AddComment and Translate below lock the same mutex, which
        // cannot be taken twice by one thread.
        std::lock_guard<std::mutex> guard(lock_);
        has_localized_texts_ = texts != nullptr;
    }
    if (texts == nullptr)
        return;
    AddComment(OwnedString::Format("Texts in localization mapping file '%s'.", kLocalizedTextsFile)
                   .CStr());
    // The results are ignored: the calls are made to record missing texts and to count the others
    // as used. A null attribute passes through Translate unrecorded.
    for (int i = 0; i < texts->GetNodeCount(); i++) {
        const DataManNode *node = texts->GetNodeByIndex(i);
        for (const char *variant : {"text", "text_mouse", "text_touch"})
            Translate(node->GetAttribute(variant));
    }
}

const char *LocalizationManager::GetLocalizedText(const char *id) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!has_localized_texts_)
            return "";
    }
    // Asked for each time: a script's DM_SaveDatabase may have replaced the database since.
    DataManArray *texts = g_DataMan.GetDatabase(kLocalizedTextsFile)->GetArrayByIndex(0);
    // A null id counts as not found, like an unknown one, and ends in the warning below.
    const DataManNode *node = texts != nullptr && id != nullptr ? texts->GetNode(id) : nullptr;
    const char *text = node != nullptr ? node->GetAttribute("text") : nullptr;
    if (text == nullptr && node != nullptr)
        text = node->GetAttribute(g_FeatureManager.FeatureExists("MOUSE_INTERFACE") ? "text_mouse"
                                                                                    : "text_touch");
    if (text == nullptr) {
        kv->Popup(KV_LOG_WARNING, "Localized text for id '%s' not found in '%s'.",
                  id != nullptr ? id : "(null)", kLocalizedTextsFile);
        return "";
    }
    // Translate gives null for a text that starts with '@'; the caller gets "" instead, so this
    // method never returns null.
    const char *translated = Translate(text);
    return translated != nullptr ? translated : "";
}

const char *LocalizationManager::FormatNumber(int n) {
    // The longest int, "-2147483648", takes 12 bytes with its terminator. Grouping works on the
    // digits as text, so the lowest int never has to be negated.
    char digits[16];
    snprintf(digits, sizeof(digits), "%d", n);
    // Read once, so a change of language meanwhile cannot mix two separators in one number.
    char separator = thousands_separator_;
    char *out = NextFormatBuffer();
    int k = 0;
    const char *d = digits;
    if (*d == '-')
        out[k++] = *d++;
    int count = (int)strlen(d);
    // A separator follows a digit when the number of digits left is a multiple of three: in
    // 1234567 after the 1 (six left) and after the 4 (three left), giving "1,234,567".
    for (int i = 0; i < count; i++) {
        out[k++] = d[i];
        int rest = count - 1 - i;
        // A translation may leave the separator empty: then there is none.
        if (rest > 0 && rest % 3 == 0 && separator != 0)
            out[k++] = separator;
    }
    out[k] = 0;
    return out;
}

const char *LocalizationManager::FormatTime(unsigned int milliseconds) {
    // Fractions of a second are cut, not rounded: 3725999 ms is 1 hour and 125 seconds, so 2
    // minutes and 5 seconds, shown as "01:02:05". Two digits are a minimum, so 100 hours show as
    // "100".
    unsigned int hours = milliseconds / 3600000u;
    unsigned int seconds_in_hour = (milliseconds / 1000u) % 3600u;
    unsigned int minutes = seconds_in_hour / 60u;
    unsigned int seconds = seconds_in_hour % 60u;
    char *out = NextFormatBuffer();
    if (hours > 0)
        snprintf(out, kFormatBufferSize, "%.2u%c%.2u%c%.2u", hours, (char)hours_separator_, minutes,
                 (char)minutes_separator_, seconds);
    else
        snprintf(out, kFormatBufferSize, "%.2u%c%.2u", minutes, (char)minutes_separator_, seconds);
    return out;
}

void LocalizationManager::Shutdown() {
    if (!active_)
        return;
    kv->Print("LocalizationManager::Shutdown\n");
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Cleared under the lock, so a Lookup already waiting for it finds the manager inactive at
        // its second test and records nothing more.
        active_ = false;
    }
    // Between the two locked sections: the writer needs the lock to read the table, and needs the
    // table before it is cleared.
    FlushNewStrings();
    std::lock_guard<std::mutex> guard(lock_);
    table_.Clear(IsDeveloperMode());
}

OwnedString LocalizationManager::GetLanguage() {
    std::lock_guard<std::mutex> guard(lock_);
    // The returned copy is made before the guard lets go, so SetLanguage cannot replace the string
    // halfway through.
    return language_;
}

OwnedString LocalizationManager::GetNewStringsFile() {
    std::lock_guard<std::mutex> guard(lock_);
    return new_strings_file_;
}
