/*
 * Answers the core's platform calls from fields a test can set, and notes the calls so that the
 * test can check them afterwards. Install puts the object in place as the core's platform, and its
 * answers can still be changed between calls. Null texts are recorded as empty strings. The log
 * has a mutex of its own, while the other records are written without a lock.
 */
#include "headless-platform.h"

#include <cstdio>

#include "rend-imp.h"
#include "sound-imp.h"

HeadlessPlatform::HeadlessPlatform() {}

HeadlessPlatform::~HeadlessPlatform() {
    // A platform installed after this one stays in place.
    if (KVI_GetPlatform() == this)
        KVI_InstallPlatform(nullptr);
}

void HeadlessPlatform::Install() { KVI_InstallPlatform(this); }

int HeadlessPlatform::MessageBox(int level, const char *text) {
    message_boxes.push_back({level, text ? text : ""});
    if (echo_message_boxes)
        fprintf(stderr, "%s\n", text ? text : "");
    return message_box_result;
}

void HeadlessPlatform::LogLine(const char *text) {
    std::lock_guard<std::mutex> lock(log_mutex);
    log_lines.push_back(text ? text : "");
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
std::vector<std::string> HeadlessPlatform::LogLines() const {
    std::lock_guard<std::mutex> lock(log_mutex);
    return log_lines;
}

const char *HeadlessPlatform::Extension(const char *key, const char *parameter) {
    extension_keys.push_back(key ? key : "");
    // The hook runs before the search, so it can still add or change the answer to this very
    // request.
    if (extension_hook)
        extension_hook(key, parameter);
    // The first entry with the key wins, and the returned text belongs to extension_answers.
    for (const auto &answer : extension_answers)
        if (key && answer.first == key)
            return answer.second.c_str();
    return nullptr;
}

int HeadlessPlatform::GetDesktopInfo(KvScreenInfo *info) {
    ++desktop_info_calls;
    // Like a desktop platform: the first call also clears the screen size.
    if (desktop_info_calls == 1) {
        info->width = 0;
        info->height = 0;
    }
    info->can_rotate = false;
    info->desktop_width = desktop_width;
    info->desktop_height = desktop_height;
    return 1;
}

bool HeadlessPlatform::CreateWindow() {
    ++create_window_calls;
    return create_window_result;
}

void HeadlessPlatform::DestroyWindow() { ++destroy_window_calls; }

RendImp *HeadlessPlatform::CreateRendImp() {
    ++create_rend_imp_calls;
    return rend_imp_factory ? rend_imp_factory() : CreateRendImpNull();
}

const char *HeadlessPlatform::SetCursor(const char *cursor_name) {
    cursors.push_back(cursor_name ? cursor_name : "");
    // The caller's own pointer goes back, so null stays null although "" was recorded.
    return cursor_name;
}

SoundImp *HeadlessPlatform::CreateSoundImp() {
    ++create_sound_imp_calls;
    return sound_imp_factory ? sound_imp_factory() : CreateSoundImpNull();
}
