// Every shown text passes through here: the translation of the current language, number and time
// formats and the table of localised texts. One global object, g_LocalizationManager; started on
// the thread that pre-initialises the core, frame thread afterwards.
#pragma once

#include "korva-string.h"

// One row of the translation table: a translation, a recorded miss, or a section entry of the
// new-strings file (a comment, or "@" for an empty line).
struct TranslationEntry {
    char *from;    // source text, or null
    char *to;      // translation, or null
    char *section; // the comment text or "@"; null for a translation
    bool from_file;
    int hits;
};

class LocalizationManager {
  public:
    // Mounts the start-up language; true.
    bool Initialize();
    // Reads the table of localised texts.
    void LoadLocalizedTexts();
    // The text in the current language (owned by the manager, or the text itself when there is
    // no translation or no language); null for a null text and for the "@" section markers.
    const char *Translate(const char *text);
    // The translated text of an id of the localised-texts table; "" when the id is missing.
    const char *GetLocalizedText(const char *id);
    void Shutdown();

    // A language was configured at start-up; a copy of the current one's name ("" until one is
    // set).
    bool IsActive() const;
    OwnedString GetLanguage();

    // Section entries of the new-strings file, added only while active: a comment (once per
    // text) and an empty line.
    void AddComment(const char *comment);
    void AddNewLine();
    int GetNumberOfEntries();
    // Null outside the table.
    TranslationEntry *GetEntry(int index);
    void RemoveLastEntry();
};

extern LocalizationManager g_LocalizationManager;
