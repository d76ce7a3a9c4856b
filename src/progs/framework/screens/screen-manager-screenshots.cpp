// The screen manager's rendering into bitmaps: the developer's screenshots, saved in numbered
// files that never overwrite one another, and a single screen rendered alone into a render
// target. Frame thread; the renderer must be able to read a render target back for a screenshot
// to be saved.
#include "bitmap.h"
#include "file-system.h"
#include "managers/feature-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

const int kMaxScreenshotNumber = 256;
const int kScreenshotQuality = 100;
// Long enough for every fade of a freshly pushed screen to end.
const float kSettleStep = 100.0f;

// The pixels as read back: every pixel's alpha byte (the last of four in both the renderer's
// orders) made opaque, so that a PNG does not show the cleared parts through.
void MakeOpaque(KvBitmap *bitmap) {
    size_t count = (size_t)bitmap->image_width * (size_t)bitmap->image_height;
    for (size_t i = 0; i < count; i++)
        bitmap->pixels[i * 4 + 3] = 255;
}

// Saves under the first number whose file does not exist yet.
void SaveScreenshot(KvBitmap *bitmap, int width, int height) {
    bool png = g_FeatureManager.FeatureExists("GRAB_SPLASH");
    for (int number = 1; number <= kMaxScreenshotNumber; number++) {
        OwnedString file = OwnedString::Format("user://screenshot-%.3d-%dx%d.%s", number, width,
                                               height, png ? "png" : "jpg");
        if (KVFS_FileExists(file.Get()))
            continue;
        if (png)
            MakeOpaque(bitmap);
        if (!kv->SaveBitmap(bitmap, file.Get(), kScreenshotQuality))
            kv->Popup(KV_LOG_WARNING, "ScreenManager::TakeScreenshot could not save '%s' (%dx%d).",
                      file.Get(), width, height);
        return;
    }
    kv->Popup(KV_LOG_WARNING,
              "ScreenManager::TakeScreenshot %dx%d not saved: screenshot numbers 1 to %d are all "
              "taken.",
              width, height, kMaxScreenshotNumber);
}

} // namespace

void ScreenManager::TakeScreenshot(int width, int height) {
    kv->Print("Saving screenshot %dx%d.", width, height);
    if (width <= 0 || height <= 0) {
        kv->Print("Invalid size %dx%d.", width, height);
        return;
    }
    // Kept by the core after this, so the next screenshot of this size draws into it again.
    OwnedString name = OwnedString::Format("SCREENSHOT_%dx%d", width, height);
    KvBitmap *target = kv->CreateBitmap(name.Get(), width, height, true);
    if (!target) {
        kv->Popup(KV_LOG_WARNING,
                  "ScreenManager::TakeScreenshot has no %dx%d render target; nothing saved.", width,
                  height);
        return;
    }

    int kept_width = size_.width, kept_height = size_.height;
    bool kept_center = size_.centered;
    // The target is the whole virtual screen: nothing may centre it in the window.
    size_.centered = false;
    SetScreenSize(width, height);
    ApplyScreenProjection();
    kv->PushRenderTarget(target);
    UpdateStack(0.0f);
    Draw(0.0f);
    size_.centered = kept_center;
    SetScreenSize(kept_width, kept_height);
    ApplyScreenProjection();
    kv->PopRenderTarget();
    SkipNextFrameTime();

    kv->RefreshBitmap(target);
    if (!target->pixels || target->image_width <= 0 || target->image_height <= 0) {
        kv->Popup(KV_LOG_WARNING,
                  "ScreenManager::TakeScreenshot read no pixels back for %dx%d; nothing saved.",
                  width, height);
        return;
    }
    SaveScreenshot(target, width, height);
}

void ScreenManager::RenderScreenToBitmap(Screen *screen, KvBitmap *bitmap) {
    if (!screen || !bitmap)
        return;
    kv->Print("RenderScreenToBitmap '%s' %dx%d.", screen->GetName(), bitmap->width, bitmap->height);
    int kept_width = size_.width, kept_height = size_.height;
    SetScreenSize(bitmap->width, bitmap->height);
    size_.origin = Vector2(0.0f, 0.0f);

    DynArray<Screen *> kept_stack = stack_;
    stack_.Clear();
    PushScreen(screen, 0);
    screen->SetTrans(1.0f);
    UpdateComponentSizes();

    ApplyScreenProjection();
    kv->PushRenderTarget(bitmap);
    UpdateStack(kSettleStep);
    Draw(0.0f);

    bool was_stacked = false;
    for (int i = 0; i < kept_stack.Count(); i++)
        was_stacked = was_stacked || kept_stack[i] == screen;
    if (!was_stacked)
        PopScreen(screen, false);

    // The stack first, so that its screens hear of their size again.
    stack_ = kept_stack;
    SetScreenSize(kept_width, kept_height);
    ApplyScreenProjection();
    kv->PopRenderTarget();
    SkipNextFrameTime();
}
