/*
 * Holds one process-wide pointer to the platform object and forwards the core's service calls to
 * it. Each forwarding call loads the pointer once into a local and tests that copy, so a change of
 * platform between test and use cannot turn it into null. The pointer is not owned: installing
 * another platform deletes nothing.
 */
#include "platform.h"

#include <atomic>

namespace {
// Installed before the run and read from every thread that logs.
std::atomic<KvPlatform *> installed_platform{nullptr};
} // namespace

void KVI_InstallPlatform(KvPlatform *platform) { installed_platform.store(platform); }

KvPlatform *KVI_GetPlatform() { return installed_platform.load(); }

int KVI_PlatformMessageBox(int level, const char *text) {
    KvPlatform *platform = KVI_GetPlatform();
    // A null text becomes an empty one, so implementations need not test for it.
    return platform ? platform->MessageBox(level, text ? text : "") : 0;
}

void KVI_PlatformLogLine(const char *text) {
    KvPlatform *platform = KVI_GetPlatform();
    if (platform)
        platform->LogLine(text ? text : "");
}

const char *KVI_PlatformExtension(const char *key, const char *parameter) {
    KvPlatform *platform = KVI_GetPlatform();
    // Only the key is checked; a null parameter is passed on as it is.
    if (!platform || !key)
        return nullptr;
    return platform->Extension(key, parameter);
}

int KVI_PlatformGetDesktopInfo(KvScreenInfo *info) {
    KvPlatform *platform = KVI_GetPlatform();
    if (!platform || !info)
        return 0;
    return platform->GetDesktopInfo(info);
}

bool KVI_PlatformCreateWindow() {
    KvPlatform *platform = KVI_GetPlatform();
    return platform ? platform->CreateWindow() : false;
}

void KVI_PlatformDestroyWindow() {
    KvPlatform *platform = KVI_GetPlatform();
    if (platform)
        platform->DestroyWindow();
}

RendImp *KVI_PlatformCreateRendImp() {
    KvPlatform *platform = KVI_GetPlatform();
    return platform ? platform->CreateRendImp() : nullptr;
}

SoundImp *KVI_PlatformCreateSoundImp() {
    KvPlatform *platform = KVI_GetPlatform();
    return platform ? platform->CreateSoundImp() : nullptr;
}

const char *KVI_PlatformSetCursor(const char *cursor_name) {
    KvPlatform *platform = KVI_GetPlatform();
    return platform ? platform->SetCursor(cursor_name) : cursor_name;
}
