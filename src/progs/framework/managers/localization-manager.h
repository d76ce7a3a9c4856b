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
    void Shutdown();
};

extern LocalizationManager g_LocalizationManager;
