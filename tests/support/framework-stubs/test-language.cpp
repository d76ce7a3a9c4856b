// Gives the framework's tests translations and localised texts through the real localisation
// manager: what a test sets is written as the translation file (with the number and time formats)
// and the localised-texts table of the language "test", or of the one SetLanguage names (both in
// the language's folder, which is searched first), and the manager is switched to that language
// (started with it the first time). Reset stops the manager when it
// runs on that language, so a test that sets nothing has it as its own start-up left it, and
// forgets the localised texts any earlier test read.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "data-man.h"
#include "file-system.h"
#include "framework-stubs.h"
#include "korva-interface.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "managers/translation-table.h"
#include "xml-reader.h"

namespace {

const char kTestLanguage[] = "test";
std::string language_name = kTestLanguage;
const char kLocalizedTexts[] = "localized-texts.xml";

std::map<std::string, std::string> translations;
std::map<std::string, std::string> localized_texts;
bool switched = false; // the manager runs on the test language

// An attribute value that the XML reader gives back as the text.
std::string Quoted(const std::string &text) {
    std::string value(KV_XMLEscapeValue(text.c_str(), true, nullptr), ' ');
    KV_XMLEscapeValue(text.c_str(), true, &value[0]);
    return "\"" + value + "\"";
}

// The translation file's texts are unescaped once more after the reader.
std::string TranslationQuoted(const std::string &text) {
    char escaped[TRANSLATION_TEXT_MAX + 1];
    TranslationEscape(text.c_str(), escaped);
    return Quoted(escaped);
}

bool WriteRes(const std::string &name, const std::string &text) {
    char *native = KVFS_GetNativePath(("res://" + name).c_str());
    FILE *file = native != nullptr ? fopen(native, "wb") : nullptr;
    free(native);
    if (file == nullptr)
        return false;
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}

void Apply() {
    const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root>\n";
    std::string language = head + "<array id=\"STRINGS\">\n"
                           "<node id=\"THOUSANDS_SEPARATOR\" to=\",\" />\n"
                           "<node id=\"TIME_FORMAT\" to=\"HH:MM:SS\" />\n";
    for (const auto &pair : translations)
        language += "<node id=" + TranslationQuoted(pair.first) +
                    " to=" + TranslationQuoted(pair.second) + " />\n";
    language += "</array>\n</root>\n";
    std::string texts = head + "<array id=\"TEXTS\">\n";
    for (const auto &pair : localized_texts)
        texts += "<node id=" + Quoted(pair.first) + " text=" + Quoted(pair.second) + " />\n";
    texts += "</array>\n</root>\n";
    std::string folder = "data-" + language_name;
    KV_CreateDirectory(("res://" + folder).c_str());
    // Without localised texts there is no table at all (its section would show among the
    // recorded strings).
    bool written = WriteRes(folder + "/language.xml", language);
    if (localized_texts.empty())
        KV_DeleteFile(("res://" + folder + "/" + kLocalizedTexts).c_str());
    else
        written = written && WriteRes(folder + "/" + kLocalizedTexts, texts);
    if (!written) {
        fprintf(stderr, "FrameworkStubs: the test language could not be written\n");
        abort();
    }
    g_DataMan.UnloadDatabase(kLocalizedTexts);
    switched = true;
    if (g_LocalizationManager.IsActive()) {
        g_LocalizationManager.SetLanguage(language_name.c_str());
        return;
    }
    KvVideoParams &parms = ProgramRecord()->parms;
    const char *locale = parms.locale;
    parms.locale = language_name.c_str();
    g_LocalizationManager.Initialize();
    parms.locale = locale;
}

void ResetLanguage() {
    translations.clear();
    localized_texts.clear();
    if (switched && g_LocalizationManager.IsActive() && kv != nullptr)
        g_LocalizationManager.Shutdown();
    switched = false;
    language_name = kTestLanguage;
    // The registry keeps a database for the whole run; the next test's tree has its own file.
    g_DataMan.UnloadDatabase(kLocalizedTexts);
}

FrameworkStubs::ResetHook reset(ResetLanguage);

} // namespace

namespace FrameworkStubs {

void SetTranslation(const std::string &text, const std::string &translation) {
    translations[text] = translation;
    Apply();
}

void SetLocalizedText(const std::string &id, const std::string &text) {
    localized_texts[id] = text;
    Apply();
}

void SetLanguage(const std::string &name) {
    if (name.empty()) {
        ResetLanguage();
        return;
    }
    language_name = name;
    Apply();
}

} // namespace FrameworkStubs
