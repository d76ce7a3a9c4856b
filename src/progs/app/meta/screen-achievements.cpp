/*
 * Fills a grid of numbered buttons from the achievement manager and keeps one index selected.
 * Entering refreshes the grid, loads the frame's bitmap and selects index 0; a click turns the
 * button's name back into an index for SelectItem, and Draw uses that index to find the button to
 * frame. Icons are released as soon as a component has them, while the frame's bitmap is held from
 * entering to leaving.
 */
#include "meta/screen-achievements.h"

#include <cmath>

#include "components/ui-comp-button.h"
#include "components/ui-comp-image.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "managers/localization-manager.h"
#include "physics/angles.h"
#include "screens/achievement-manager.h"
#include "screens/screen-manager.h"

ScreenAchievements g_ScreenAchievements;

namespace {

const char *const kSelectorBitmap = "ui/gfx/selector-square.png";
const char *const kItemPrefix = "ITEM_";
// The frame sits at 116 % of the button and breathes 3 % each way once a second.
const float kFrameScale = 1.16f;
const float kFrameBreath = 0.03f;
const ColorRGBA kUnlocked(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBA kLocked(0.125f, 0.125f, 0.125f, 1.0f);

// The achievement's icon bitmap, loaded for the moment; the caller hands it to a component (which
// takes its own reference) and releases it. Null without an icon.
KvBitmap *LoadIcon(const char *id) {
    const char *icon = g_AchievementManager.GetAchievementValue(id, "icon");
    return icon ? kv->LoadBitmap(icon, KV_CACHE_HW_DATA) : nullptr;
}

void Release(KvBitmap *bitmap) {
    if (bitmap)
        kv->ReleaseBitmap(bitmap);
}

// The translation of a data text, "" for none.
const char *Translated(const char *text) {
    const char *translated = text ? g_LocalizationManager.Translate(text) : nullptr;
    return translated ? translated : "";
}

} // namespace

ScreenAchievements::ScreenAchievements() : selected_(0), selector_(nullptr) {
    SetName("Achievements");
}

bool ScreenAchievements::Load() {
    LoadUI("ui/achievements.lua");
    return true;
}

void ScreenAchievements::OnEnter() {
    RefreshItems();
    // Gives back a bitmap still held if the screen is entered twice without a leave between; on
    // the first entry it is null and Release ignores it.
    Release(selector_);
    selector_ = kv->LoadBitmap(kSelectorBitmap, KV_CACHE_HW_DATA);
    SelectItem(0);
}

void ScreenAchievements::OnLeave() {
    Release(selector_);
    selector_ = nullptr;
}

void ScreenAchievements::Draw(float dt) {
    (void)dt;
    DrawComps();
    UICompButton *button =
        GetComp<UICompButton>(OwnedString::Format("%s%d", kItemPrefix, selected_).Get());
    if (button && selector_) {
        // At phase 0 the cosine is 1 and the factor 1.16 + 0.03 = 1.19; at phase 0.5 it is 1.13.
        float breath =
            kFrameScale + kFrameBreath * cosf(2.0f * kPi * g_ScreenManager.GetBlinkPhase());
        Vector2 at = button->GetStaticPosition();
        kv->SetAlpha(button->GetStaticAlpha());
        kv->DrawBitmapRS(selector_, at.x, at.y, button->GetAngle(),
                         button->GetDynamicScale() * breath);
    }
    // Alpha, colour and blend stay set in the interface after a draw, so they are put back for
    // whatever is drawn next.
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

bool ScreenAchievements::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    if (comp && KV_StrStartsWith(comp->GetName(), kItemPrefix)) {
        // Skips the prefix and reads the rest as the index: "ITEM_12" gives 12.
        SelectItem(KV_StrToInt(comp->GetName() + KV_StrLength(kItemPrefix), 0));
        g_ScreenManager.MoveNavigationTo(comp);
    }
    return true;
}

void ScreenAchievements::RefreshItems() {
    for (int i = 0; i < kSlots; i++) {
        UICompButton *button =
            GetComp<UICompButton>(OwnedString::Format("%s%d", kItemPrefix, i).Get());
        if (!button)
            continue;
        const char *id = g_AchievementManager.GetAchievementIdByIndex(i);
        // With fewer achievements than slots the later buttons are hidden, and a refresh shows
        // them again once an id exists.
        if (!id) {
            g_ScreenManager.SetCompVisible(button, false);
            continue;
        }
        g_ScreenManager.SetCompVisible(button, true);
        KvBitmap *icon = LoadIcon(id);
        button->SetIcon(icon);
        Release(icon);
        button->SetIconColor(g_AchievementManager.IsAchievementUnlocked(id) ? kUnlocked : kLocked);
    }
}

void ScreenAchievements::SelectItem(int index) {
    selected_ = index;
    const char *id = g_AchievementManager.GetAchievementIdByIndex(index);
    if (!id)
        return;
    // While IsActive holds, the "desc_post" text is shown even for a locked achievement; the
    // darkening of the grid icon ignores this.
    bool earned =
        g_LocalizationManager.IsActive() || g_AchievementManager.IsAchievementUnlocked(id);
    // The translation goes in as an argument of "%s", so a percent sign in it is not read as a
    // format.
    g_ScreenManager.SetCompText(GetComp("ItemName"), "%s",
                                Translated(g_AchievementManager.GetAchievementValue(id, "name")));
    g_ScreenManager.SetCompText(GetComp("ItemDesc"), "%s",
                                Translated(g_AchievementManager.GetAchievementValue(
                                    id, earned ? "desc_post" : "desc_pre")));
    if (UICompImage *image = GetComp<UICompImage>("Icon")) {
        KvBitmap *icon = LoadIcon(id);
        image->SetBitmap(icon);
        Release(icon);
    }
}
