#include "managers/localization-manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data-man.h"
#include "file-system.h"
#include "korva-interface.h"
#include "managers/feature-manager.h"
#include "managers/program-hooks.h"
#include "screens/screen-manager.h"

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
    static thread_local char buffers[kFormatBuffers][kFormatBufferSize];
    static thread_local int next = 0;
    next = (next + 1) % kFormatBuffers;
    return buffers[next];
}

bool InDeveloperMode() { return ProgramRecord()->parms.developer_mode; }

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
    : translation_file("none.xml"), new_strings_file("none-new.xml"), has_localized_texts(false),
      active(false), thousands_separator(','), hours_separator(':'), minutes_separator(':') {
    new_strings_writer.SetSource([this] { return NewStringsText(); });
}

bool LocalizationManager::Initialize() {
    // What an earlier start recorded goes to its own file first.
    new_strings_writer.Finish();
    thousands_separator = ',';
    hours_separator = ':';
    minutes_separator = ':';
    {
        // Afresh, so that the start-up language is set as the first one.
        std::lock_guard<std::mutex> guard(lock);
        table.Clear(false);
        translation_file = "none.xml";
        new_strings_file = "none-new.xml";
        language = nullptr;
        has_localized_texts = false;
    }
    const char *locale = ProgramRecord()->parms.locale;
    active = locale != nullptr && locale[0] != 0;
    if (active) {
        kv->Print("Initializing language translation.\n");
        SetLanguage(locale);
    }
    return true;
}

bool LocalizationManager::SetLanguage(const char *new_language) {
    if (!active || new_language == nullptr)
        return false;
    OwnedString folder = LanguageFolder(new_language);
    OwnedString path = OwnedString::Format("%s/%s", folder.CStr(), kTranslationFile);
    OwnedString old_language = GetLanguage();
    if (!old_language.IsEmpty()) {
        if (!FileOpens(path.CStr()))
            return false;
        kv->RemoveSearchPath(LanguageFolder(old_language.CStr()).CStr());
    }
    // The texts recorded for the old language go to its file before the table is cleared.
    FlushNewStrings();
    {
        std::lock_guard<std::mutex> guard(lock);
        translation_file = kTranslationFile;
        language = new_language;
        new_strings_file = OwnedString::Format("res://language-new-strings-%s.xml", new_language);
    }
    kv->AddSearchPath(folder.CStr(), true);
    {
        std::lock_guard<std::mutex> guard(lock);
        table.Clear(InDeveloperMode());
        if (!table.Load(translation_file.CStr()))
            kv->Print("Language file not found. Starting with no strings.\n");
    }

    const char *separator = Translate(kThousandsKey);
    thousands_separator = separator != nullptr ? separator[0] : ',';
    const char *format = Translate(kTimeFormatKey);
    if (format == nullptr)
        format = kDefaultTimeFormat;
    size_t length = strlen(format);
    if (length >= 3)
        hours_separator = format[2];
    if (length >= 6)
        minutes_separator = format[5];

    LoadLocalizedTexts();
    g_ScreenManager.UpdateLocalizations();
    return true;
}

const char *LocalizationManager::Translate(const char *text) { return Lookup(text, nullptr); }

OwnedString LocalizationManager::TranslateCopy(const char *text) {
    OwnedString copy;
    const char *found = Lookup(text, &copy);
    // Texts that never reach the table come back as the caller's own text.
    if (copy.IsNull() && found != nullptr)
        copy = found;
    return copy;
}

const char *LocalizationManager::Lookup(const char *text, OwnedString *copy) {
    if (!active || text == nullptr)
        return text;
    if (text[0] == 0 || strcmp(text, " ") == 0)
        return text;
    if (text[0] == '@')
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    // Shut down meanwhile: the texts shown while the screens close are not recorded.
    if (!active)
        return text;
    TranslationEntry *entry = table.Find(text);
    if (entry != nullptr)
        entry->hits++;
    else
        entry = RecordMiss(text);
    if (copy != nullptr)
        *copy = entry->to;
    return entry->to;
}

// Called with the lock held.
TranslationEntry *LocalizationManager::RecordMiss(const char *text) {
    const char *pseudo_default = nullptr;
    if (strcmp(text, kThousandsKey) == 0)
        pseudo_default = kDefaultThousandsSeparator;
    else if (strcmp(text, kTimeFormatKey) == 0)
        pseudo_default = kDefaultTimeFormat;
    TranslationEntry *entry;
    if (pseudo_default != nullptr) {
        table.AddSection(kEmptyLine);
        entry = table.AddString(text, pseudo_default, false);
    } else {
        entry = table.AddString(text, text, false);
    }
    // Writing the whole file on every miss would cost the translating thread (the frame
    // thread, mostly) milliseconds a text; the writer gathers them.
    new_strings_writer.Request(new_strings_file.CStr());
    return entry;
}

std::string LocalizationManager::NewStringsText() {
    std::lock_guard<std::mutex> guard(lock);
    return table.NewStringsText();
}

void LocalizationManager::FlushNewStrings() { new_strings_writer.Finish(); }

void LocalizationManager::AddComment(const char *comment) {
    if (!active || comment == nullptr)
        return;
    std::lock_guard<std::mutex> guard(lock);
    if (!table.HasSection(comment))
        table.AddSection(comment);
}

void LocalizationManager::AddNewLine() {
    if (!active)
        return;
    std::lock_guard<std::mutex> guard(lock);
    table.AddSection(kEmptyLine);
}

int LocalizationManager::GetNumberOfEntries() {
    std::lock_guard<std::mutex> guard(lock);
    return table.Count();
}

TranslationEntry *LocalizationManager::GetEntry(int index) {
    std::lock_guard<std::mutex> guard(lock);
    return table.Get(index);
}

void LocalizationManager::RemoveLastEntry() {
    std::lock_guard<std::mutex> guard(lock);
    table.RemoveLast();
}

void LocalizationManager::LoadLocalizedTexts() {
    DataManArray *texts = nullptr;
    if (FileOpens(kLocalizedTextsFile))
        texts = g_DataMan.GetDatabase(kLocalizedTextsFile)->GetArrayByIndex(0);
    {
        std::lock_guard<std::mutex> guard(lock);
        has_localized_texts = texts != nullptr;
    }
    if (texts == nullptr)
        return;
    AddComment(OwnedString::Format("Texts in localization mapping file '%s'.", kLocalizedTextsFile)
                   .CStr());
    for (int i = 0; i < texts->GetNodeCount(); i++) {
        const DataManNode *node = texts->GetNodeByIndex(i);
        for (const char *variant : {"text", "text_mouse", "text_touch"})
            Translate(node->GetAttribute(variant));
    }
}

const char *LocalizationManager::GetLocalizedText(const char *id) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!has_localized_texts)
            return "";
    }
    // Asked for each time: a script's DM_SaveDatabase may have replaced the database since.
    DataManArray *texts = g_DataMan.GetDatabase(kLocalizedTextsFile)->GetArrayByIndex(0);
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
    const char *translated = Translate(text);
    return translated != nullptr ? translated : "";
}

const char *LocalizationManager::FormatNumber(int n) {
    char digits[16];
    snprintf(digits, sizeof(digits), "%d", n);
    char separator = thousands_separator;
    char *out = NextFormatBuffer();
    int k = 0;
    const char *d = digits;
    if (*d == '-')
        out[k++] = *d++;
    int count = (int)strlen(d);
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
    unsigned int hours = milliseconds / 3600000u;
    unsigned int seconds_in_hour = (milliseconds / 1000u) % 3600u;
    unsigned int minutes = seconds_in_hour / 60u;
    unsigned int seconds = seconds_in_hour % 60u;
    char *out = NextFormatBuffer();
    if (hours > 0)
        snprintf(out, kFormatBufferSize, "%.2u%c%.2u%c%.2u", hours, (char)hours_separator, minutes,
                 (char)minutes_separator, seconds);
    else
        snprintf(out, kFormatBufferSize, "%.2u%c%.2u", minutes, (char)minutes_separator, seconds);
    return out;
}

void LocalizationManager::Shutdown() {
    if (!active)
        return;
    kv->Print("LocalizationManager::Shutdown\n");
    {
        std::lock_guard<std::mutex> guard(lock);
        active = false;
    }
    FlushNewStrings();
    std::lock_guard<std::mutex> guard(lock);
    table.Clear(InDeveloperMode());
}

OwnedString LocalizationManager::GetLanguage() {
    std::lock_guard<std::mutex> guard(lock);
    return language;
}

OwnedString LocalizationManager::GetNewStringsFile() {
    std::lock_guard<std::mutex> guard(lock);
    return new_strings_file;
}
