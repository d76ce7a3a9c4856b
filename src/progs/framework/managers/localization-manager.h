// Every shown text passes through here: the translation of the current language (a folder
// "res://data-<language>" mounted first among the search paths, holding "language.xml"), the
// recording of texts without a translation into "res://language-new-strings-<language>.xml" for the
// translators (kept in memory and written by new-strings-writer.h), number and time formats with the language's separators and the table of localised
// texts with their mouse and touch variants. Without a start-up language it does nothing at all.
// One global object, g_LocalizationManager. Initialize runs on the thread that pre-initialises the
// core; SetLanguage, LoadLocalizedTexts and Shutdown on the frame thread. Translating, the section
// entries and the formats may be used from any thread (screens are preloaded on loader threads):
// the table is guarded by the manager's lock, and the format results are per thread.
#pragma once

#include <atomic>
#include <mutex>

#include "korva-string.h"
#include "managers/new-strings-writer.h"
#include "managers/translation-table.h"

class LocalizationManager {
  public:
    LocalizationManager();

    // Takes the start-up language of the program record (the configuration's locale); with one,
    // the manager is active and sets it. True.
    bool Initialize();
    // Mounts the language's folder, reads its translation file and re-localises the screens.
    // False while inactive, and for a language without a translation file while another is set.
    bool SetLanguage(const char *language);

    // The text in the current language, owned by the table and valid until the next change of
    // language. Inactive: the very text given. Active: "" and " " as given, null for the "@"
    // section markers; a text without a translation is recorded and comes back as a copy.
    // Only a caller that is done with it before the language can change may keep the pointer;
    // whatever outlives that (a component's shown text, a queued banner) keeps its own copy.
    const char *Translate(const char *text);
    // The same text copied before the table can change (a null string for a section marker).
    OwnedString TranslateCopy(const char *text);

    // Section entries of the new-strings file, only while active. A comment already in the table
    // is not added again. A comment a script gives is bounded as what the game keeps for scripts.
    void AddComment(const char *comment);
    void AddNewLine();
    int GetNumberOfEntries();
    // Null outside the table. The entry stays until it is removed or the language changes.
    TranslationEntry *GetEntry(int index);
    void RemoveLastEntry();

    // Reads "localized-texts.xml" and records the translations its texts need.
    void LoadLocalizedTexts();
    // The translation of the text of an id of the localised texts ("text", else "text_mouse" with
    // a mouse interface, else "text_touch"); "" when there is no such text.
    const char *GetLocalizedText(const char *id);

    // "1,234,567" with the language's thousands separator. Four rotating results per thread.
    const char *FormatNumber(int n);
    // "MM:SS", or "HH:MM:SS" from one hour on, with the language's separators. Four rotating
    // results per thread.
    const char *FormatTime(unsigned int milliseconds);

    // Writes the texts recorded so far on the calling thread and returns once they are on disk
    // (a change of language and the shutdown do it too). Not under the manager's lock.
    void FlushNewStrings();

    // Writes what is recorded and not written yet, reports unused translations in developer mode
    // and frees the table; from then on texts are shown as given and nothing more is recorded.
    void Shutdown();

    bool IsActive() const { return active_; }
    // Copies of the current language ("" when none) and of the new-strings file's name.
    OwnedString GetLanguage();
    OwnedString GetNewStringsFile();

  private:
    // Translate, copying the result into *copy (when given) while the table is locked.
    const char *Lookup(const char *text, OwnedString *copy);
    // Null when what the game keeps for scripts refuses the text (script-keep.h): it is shown as
    // given and not recorded.
    TranslationEntry *RecordMiss(const char *text);
    // The new-strings file's text as it is now, for the writer.
    std::string NewStringsText();

    std::mutex lock_; // guards everything below but the separators
    TranslationTable table_;
    OwnedString translation_file_;
    OwnedString new_strings_file_;
    OwnedString language_;
    bool has_localized_texts_;
    std::atomic<bool> active_;
    std::atomic<char> thousands_separator_;
    std::atomic<char> hours_separator_;
    std::atomic<char> minutes_separator_;
    NewStringsWriter new_strings_writer_;
};

extern LocalizationManager g_LocalizationManager;
