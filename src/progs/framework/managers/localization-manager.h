// Every shown text passes through here: the translation of the current language, number and time
// formats and the table of localised texts. One global object, g_LocalizationManager; started on
// the thread that pre-initialises the core, frame thread afterwards.
#pragma once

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
};

extern LocalizationManager g_LocalizationManager;
