// A platform without a window, screen or sound card for tests: it records what the core asks of
// it (message boxes, log lines, window and cursor calls, extension keys) and answers with values
// the test sets. Log lines may arrive from any thread; the other calls come from the test thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform.h"

class HeadlessPlatform : public KvPlatform {
  public:
    struct MessageBoxCall {
        int level;
        std::string text;
    };

    HeadlessPlatform();
    // Uninstalls itself when it is still the installed platform.
    ~HeadlessPlatform() override;

    void Install();

    int MessageBox(int level, const char *text) override;
    void LogLine(const char *text) override;
    const char *Extension(const char *key, const char *parameter) override;
    int GetDesktopInfo(KvScreenInfo *info) override;
    bool CreateWindow() override;
    void DestroyWindow() override;
    RendImp *CreateRendImp() override;
    const char *SetCursor(const char *cursor_name) override;
    SoundImp *CreateSoundImp() override;

    std::vector<std::string> LogLines() const;

    // Answers
    int message_box_result = 4;      // what the desktop platform's box answers
    bool echo_message_boxes = false; // also write each message box's text to stderr
    int desktop_width = 1920;
    int desktop_height = 1080;
    bool create_window_result = true;
    // Extension answers by key; keys not listed answer null.
    std::vector<std::pair<std::string, std::string>> extension_answers;
    // Factories; without one the platform hands out the null renderer and the null sound.
    std::function<RendImp *()> rend_imp_factory;
    std::function<SoundImp *()> sound_imp_factory;
    // Sees every extension request with its parameter before it is answered.
    std::function<void(const char *key, const char *parameter)> extension_hook;

    // Records
    std::vector<MessageBoxCall> message_boxes;
    std::vector<std::string> extension_keys;
    std::vector<std::string> cursors;
    int desktop_info_calls = 0;
    int create_window_calls = 0;
    int destroy_window_calls = 0;
    int create_rend_imp_calls = 0;
    int create_sound_imp_calls = 0;

  private:
    mutable std::mutex log_mutex;
    std::vector<std::string> log_lines;
};
