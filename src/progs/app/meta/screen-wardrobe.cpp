#include "meta/screen-wardrobe.h"

#include <cmath>

#include "components/ui-comp-button.h"
#include "game/wardrobe.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager.h"
#include "physics/angles.h"
#include "screens/screen-manager.h"

ScreenWardrobe g_ScreenWardrobe;

namespace {

const char *const kItemPrefix = "ITEM_";
const char *const kInkEffect = "fxs/ink-blob-sharp.lua";
const float kInkInterval = 0.2f;
const float kInkSpacing = 5.0f; // times the reference scale

// A text of the items file as the player reads it; never null.
OwnedString Translated(const OwnedString &text) {
    OwnedString shown = g_LocalizationManager.TranslateCopy(text.CStr());
    return shown.IsNull() ? OwnedString("") : shown;
}

OwnedString ItemButtonName(int index) { return OwnedString::Format("%s%d", kItemPrefix, index); }

// The burst points of one tick of the ink frame round the box at (left, top): every `step` along
// the top and the bottom, then down the left and the right side. Counted, not summed, as the
// effects' own lines are.
template <class Visit>
void ForEachInkPoint(float left, float top, float w, float h, float step, Visit visit) {
    for (int i = 0; (float)i * step < w; i++) {
        float d = (float)i * step;
        visit(Vector2(left + d, top));
        visit(Vector2(left + d, top + h));
    }
    for (int i = 0; (float)i * step < h; i++) {
        float d = (float)i * step;
        visit(Vector2(left, top + d));
        visit(Vector2(left + w, top + d));
    }
}

} // namespace

ScreenWardrobe::ScreenWardrobe() : selected_(0) { SetName("Wardrobe"); }

bool ScreenWardrobe::Load() {
    LoadUI("ui/wardrobe.lua");
    g_Wardrobe.UpdateAttachOffsets(this);
    return true;
}

void ScreenWardrobe::OnEnter() {
    g_Wardrobe.SetItemFound("NONE");
    // The worn item is shown, not chosen again: an item a map puts on must not replace the
    // player's choice in the profile.
    ShowItem(g_Wardrobe.GetItemIndex(g_Wardrobe.GetActiveItemId()));
    RefreshItems();
}

void ScreenWardrobe::OnLeave() { g_ProfileManager.SaveProfiles(); }

void ScreenWardrobe::Update(float dt) {
    particles_.Update(dt);
    if (UIComp *halo = GetComp("HALO")) {
        // c runs from 0 to 4 in twenty seconds: a loop every five, a sway every ten.
        float c = (float)((kv->GetTime() / 5) % 4000) * 0.001f;
        halo->SetOffset(0.025f * cosf(2.0f * kPi * c), 0.035f * sinf(2.0f * kPi * c));
        halo->SetOwnAngle(0.1f * cosf(4.0f + kPi * c));
    }
}

void ScreenWardrobe::Draw(float dt) {
    (void)dt;
    DrawComps();
    UICompButton *button = GetComp<UICompButton>(ItemButtonName(selected_).Get());
    if (g_Wardrobe.GetItem(g_Wardrobe.GetActiveItemId()) && button) {
        particles_.SetScale(button->GetDynamicScale());
        Vector2 center = button->GetCenter();
        DrawInkFrame(center.x, center.y, button->GetWidth(), button->GetHeight());
    }
    particles_.Draw();
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

bool ScreenWardrobe::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    if (!comp)
        return true;
    if (KV_StrStartsWith(comp->GetName(), kItemPrefix)) {
        ChooseItem(KV_StrToInt(comp->GetName() + KV_StrLength(kItemPrefix), 0));
        g_ScreenManager.MoveNavigationTo(comp);
    } else if (KV_StrEqual(comp->GetName(), "Cheat") && IsDeveloperMode()) {
        for (int i = 0; i < g_Wardrobe.GetItemCount(); i++)
            g_Wardrobe.SetItemFound(g_Wardrobe.GetItemByIndex(i)->id.Get());
        RefreshItems();
    }
    return true;
}

WardrobeItem *ScreenWardrobe::ShowItem(int index) {
    WardrobeItem *item = g_Wardrobe.GetItemByIndex(index);
    if (item != nullptr) {
        selected_ = index;
        // The items file's texts in the player's language; the table also gives the effect words
        // (the game's own, such as SHOW_AIM) the phrase a player reads.
        g_ScreenManager.SetCompText(GetComp("ItemName"), "%s", Translated(item->name).CStr());
        g_ScreenManager.SetCompText(GetComp("ItemDesc"), "%s", Translated(item->desc).CStr());
        g_ScreenManager.SetCompText(GetComp("ItemEffect"), "%s", Translated(item->effect).CStr());
    }
    return item;
}

void ScreenWardrobe::ChooseItem(int index) {
    if (WardrobeItem *item = ShowItem(index)) {
        // The player's own choice is worn at once, whatever a map had put on.
        g_Wardrobe.SetActiveItem(item->id.Get());
        g_Wardrobe.ForceItem(nullptr);
    }
    UpdateItemComps(true);
}

void ScreenWardrobe::RefreshItems() {
    for (int i = 0; i < kSlots; i++) {
        UICompButton *button = GetComp<UICompButton>(ItemButtonName(i).Get());
        if (!button)
            continue;
        WardrobeItem *item = g_Wardrobe.GetItemByIndex(i);
        if (!item) {
            g_ScreenManager.SetCompVisible(button, false);
            continue;
        }
        bool found = g_Wardrobe.IsItemChoosable(item->id.Get());
        g_ScreenManager.SetCompVisible(button, true);
        g_ScreenManager.SetCompActive(button, found);
        button->SetIcon(found ? item->small_bitmap : nullptr);
    }
    UpdateItemComps(false);
}

void ScreenWardrobe::UpdateItemComps(bool with_fades) {
    for (int i = 0; i < g_Wardrobe.GetItemCount(); i++) {
        const char *id = g_Wardrobe.GetItemByIndex(i)->id.Get();
        if (UIComp *comp = GetComp(id))
            g_ScreenManager.SetCompFading(comp, !g_Wardrobe.IsActiveItem(id), !with_fades);
    }
}

int ScreenWardrobe::CountInkBursts(float w, float h, float step) {
    int count = 0;
    ForEachInkPoint(0.0f, 0.0f, w, h, step, [&count](const Vector2 &) { count++; });
    return count;
}

void ScreenWardrobe::FitPoolToFrame(const PartFX *fx, float w, float h, float step) {
    if (fx == nullptr)
        return;
    // Every tick's blots live on through the next ticks: the pool holds them all, or the last
    // bursts of a tick, the sides, would find it full.
    double needed = (double)CountInkBursts(w, h, step) *
                    (double)g_PartFXManager.EstimateParticleCount(fx, kInkInterval);
    int capacity = needed < (double)kMaxInkParticles ? (int)needed : kMaxInkParticles;
    if (particles_.Capacity() < capacity)
        particles_.Init(capacity);
}

void ScreenWardrobe::DrawInkFrame(float x, float y, float w, float h) {
    if (!g_ScreenManager.IsIntervalElapsed(kInkInterval))
        return;
    float step = kInkSpacing * GetScreenSize().reference_scale;
    // A scale of 0 (or not a number) would never get round the frame.
    if (!(step > 0.0f))
        return;
    PartFX *fx = g_PartFXManager.GetFX(kInkEffect);
    float left = x - w / 2.0f, top = y - h / 2.0f;
    FitPoolToFrame(fx, w, h, step);
    ForEachInkPoint(left, top, w, h, step, [this, fx](const Vector2 &at) {
        g_PartFXManager.SpawnFX(&particles_, fx, at, 0.0f, 0.0f, true);
    });
}
