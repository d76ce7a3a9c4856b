/*
 * Shows one news item at a time: entering copies the fetcher's ready item, gives its bitmap to the
 * image component and works out the fitting scale, then restarts the clock. Each update advances
 * that clock, and the poses follow from it alone. A click on a usable link or on the close button
 * pops the screen, with a shared flag keeping "skipped" from being reported after either.
 */
#include "screens/screen-pravel-news.h"

#include "bitmap.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp.h"
#include "korva-math.h"
#include "korva-string.h"
#include "screens/screen-manager.h"

const char *const NEWS_SCREEN_UI_FILE = "ui/fw/Pravel-news.lua";

ScreenPravelNews *GetScreenPravelNews() {
    // Screens are never unregistered: this one is made once and kept.
    static ScreenPravelNews *screen = new ScreenPravelNews();
    return screen;
}

namespace {

const char kImage[] = "NewsImage";
const char kClose[] = "Close";
// The image's entry: a swing into place, then a settle to 0.9 of its size.
const float kSwingEnd = 1.25f;
const float kSettleStart = 1.4f;
const float kCloseShownAt = 1.95f;
const float kCloseHeldUntil = 1.0f;
const float kSwingAngle = 0.37f;

float Clamp01(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

} // namespace

ScreenPravelNews::ScreenPravelNews() { SetName(NEWS_SCREEN_NAME); }

bool ScreenPravelNews::Load() {
    LoadUI(NEWS_SCREEN_UI_FILE);
    return true;
}

void ScreenPravelNews::Draw(float dt) {
    (void)dt;
    DrawComps();
    // Leaves full alpha, white and normal blending for whatever is drawn next.
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

void ScreenPravelNews::Update(float dt) { Animate(dt); }

void ScreenPravelNews::OnEnter() {
    const NewsItem &ready = g_NewsFetcher.GetItem();
    if (ready.ready) {
        item_ = ready;
        UICompImage *image = GetComp<UICompImage>(kImage);
        if (image) {
            image->SetBitmap(item_.bitmap);
            // Animate leaves another scale behind from an earlier showing, so it goes back to 1
            // before measuring.
            image->SetOwnScale(1.0f);
            image->UpdateSize();
            float fit_x = image->GetWidth() > 0.0f
                              ? (float)g_NewsFetcher.GetAreaWidth() / image->GetWidth()
                              : 1.0f;
            float fit_y = image->GetHeight() > 0.0f
                              ? (float)g_NewsFetcher.GetAreaHeight() / image->GetHeight()
                              : 1.0f;
            // The smaller ratio keeps the whole image inside the area: 1000x600 in 800x600 gives
            // 0.8 and 1.0, so 0.8.
            image_scale_ = fit_x < fit_y ? fit_x : fit_y;
        }
        UIComp *close = GetComp(kClose);
        if (close)
            g_ScreenManager.SetCompText(close, "%s",
                                        item_.skip_text.IsNull() ? "" : item_.skip_text.Get());
        // Must follow SetBitmap, so that the image component already holds the bitmap when this
        // reference is dropped.
        if (item_.bitmap)
            kv->ReleaseBitmap(item_.bitmap);
        item_.bitmap = nullptr;
    } else {
        // Nothing to show: not even the image of an item shown before.
        item_.ready = false;
        UICompImage *image = GetComp<UICompImage>(kImage);
        if (image)
            image->SetBitmap(nullptr);
    }
    reported_ = false;
    time_ = 0.0f;
    // Puts both components in their starting pose before the first frame.
    Animate(0.0f);
}

void ScreenPravelNews::Animate(float dt) {
    time_ += dt;
    UIComp *image = GetComp(kImage);
    if (image) {
        float t = time_;
        if (t < kSwingEnd) {
            // Clamped at t = 1, so the image rests from there until kSwingEnd.
            float away = 1.0f - KV_EaseInOut(Clamp01(t));
            image->SetOffset(away, 0.1f - 0.8f * away);
            image->SetOwnAngle(KV_EaseInOut(1.0f - Clamp01(t)) * kPi * kSwingAngle);
            image->SetOwnScale(image_scale_ * (1.0f + KV_EaseInOut(Clamp01(1.0f - t))));
        } else {
            // Stays 0 until 1.4, is 0.5 at 1.65 and reaches 1 at 1.9, just before kCloseShownAt.
            float settle = Clamp01(2.0f * (t - kSettleStart));
            image->SetOffset(0.0f, 0.1f * KV_EaseInOut(1.0f - settle));
            image->SetOwnAngle(0.0f);
            image->SetOwnScale(image_scale_ * (1.0f - 0.1f * KV_EaseInOut(settle)));
        }
        image->SetAlpha(GetTrans());
    }
    UIComp *close = GetComp(kClose);
    if (close) {
        close->SetFading(time_ < kCloseShownAt, time_ < kCloseHeldUntil);
    }
}

bool ScreenPravelNews::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    if (!comp)
        return true;
    if (KV_StrEqual(comp->GetName(), kImage)) {
        // An item that was not ready leaves the earlier link in item_, so ready must be tested
        // too. Links of two characters or fewer do nothing.
        if (item_.ready && item_.link.Length() > 2) {
            kv->CallExtension("OpenURL", item_.link.Get());
            reported_ = true;
            g_ScreenManager.PopScreen(this, true);
        }
    } else if (KV_StrEqual(comp->GetName(), kClose)) {
        if (!reported_) {
            g_NewsFetcher.ReportEvent("skipped");
            reported_ = true;
        }
        g_ScreenManager.PopScreen(this, true);
    }
    return true;
}
