// The screen manager's drawing: the stack from the highest covering screen upwards with each
// screen's event script, the other services' overlays and the loading indicator. Frame thread.
#include <math.h>

#include "bitmap.h"
#include "components/ui-comp.h"
#include "korva-settings.h"
#include "lua/lua-manager.h"
#include "managers/feature-manager.h"
#include "managers/held-resources.h"
#include "managers/program-record.h"
#include "screens/achievement-manager.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-comp-selector.h"
#include "screens/ui-set.h"
#include "screens/virtual-buttons.h"

namespace {

const int kLoaderTurnMs = 1500;
const float kLoaderMargin = 16.0f;

} // namespace

void ScreenManager::ApplyScreenProjection() {
    kv->SetProjectionParameters(0.5f, 0.3f * size_.min_side, (float)size_.height);
}

void ScreenManager::Draw(float dt) {
    const KvVideoParams &display = ProgramRecord()->parms;
    if (display.developer_mode && (display.width != size_.width || display.height != size_.height))
        kv->ClearScreen(0.0f, 0.0f, 0.0f);
    draw_count_++;
    kv->SetDepth(0.3f * size_.min_side);
    ApplyScreenProjection();
    kv->ClearDepth(1.0f);
    draw_ms_clock_ += (int)(1000.0f * dt);
    if (display.developer_mode)
        DrawDeveloperBackground();

    // Screens below one that covers everything are not seen: start at the highest such screen.
    int first = -1;
    for (int i = stack_.Count() - 1; i >= 0 && first < 0; i--)
        if (stack_[i]->CoversScreen())
            first = i;
    if (first < 0) {
        kv->ClearScreen(0.0f, 0.0f, 0.0f);
        first = 0;
    }
    for (int i = first; i < stack_.Count(); i++) {
        Screen *screen = stack_[i];
        if (!screen->IsPreloaded() || !screen->IsInStack())
            continue;
        screen->Draw(dt);
        UISet *set = screen->GetUISet();
        if (set && set->GetLua() && set->HasFunction(UISET_ON_DRAW))
            g_LuaManager.CallLuaFunction(set->GetLua(), "OnDraw");
        DrawSelectors(screen);
    }

    kv->SetDepth(0.3f * size_.min_side);
    if (g_AchievementManager.IsReady() && !edit_mode_)
        g_AchievementManager.Draw();
    g_VirtualButtons.Draw();
    DrawLoadingIndicator();

    // The developer overlays, with the automatic player's pointer between them.
    DrawOverlaysUnderPointer();
    if (g_AIPlayerManager.IsActive())
        g_AIPlayerManager.Draw();
    DrawOverlaysOverPointer(dt);
}

void ScreenManager::DrawLoadingIndicator() {
    if (loading_alpha_ <= 0.0f)
        return;
    const char *product_bitmap = g_FeatureManager.GetProductValue(KV_SETTING_LOADER_BM);
    KvBitmap *bitmap = g_HeldResources.Bitmap(
        product_bitmap && product_bitmap[0] ? product_bitmap : KV_DEFAULT_LOADER_BM);
    if (!bitmap)
        return;
    Vector2 place = size_.origin + Vector2((float)size_.width, (float)size_.height) -
                    Vector2((float)(bitmap->width / 2) + kLoaderMargin,
                            (float)(bitmap->height / 2) + kLoaderMargin) *
                        size_.cover_scale;
    Screen *top = PeekScreen(0);
    if (top && top->IsPreloaded()) {
        UIComp *marker = top->GetComp("LoadingIndicator");
        if (marker)
            place = marker->GetStaticPosition();
    }
    kv->SetAlpha(KV_Clamp01(2.0f * loading_alpha_));
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    float turn = (float)(kv->GetTime() % kLoaderTurnMs) / (float)kLoaderTurnMs;
    kv->DrawBitmapRS(bitmap, place.x, place.y, turn * 2.0f * kPi,
                     KV_EaseInOut(loading_alpha_) * size_.cover_scale);
    kv->SetAlpha(1.0f);
}

// The focus selector on each component of the screen that a navigation cursor rests on, faded
// in over the cursor's first third of a second.
void ScreenManager::DrawSelectors(Screen *screen) {
    if (!HasNavigationInterface() || !selector_)
        return;
    for (int i = 0; i < cursor_count_; i++) {
        ScreenCursor &cursor = cursors_[i];
        UIComp *comp = cursor.comp;
        if (!cursor.in_use || !cursor.key_driven || !comp || comp->GetScreen() != screen ||
            !comp->IsInteractive() || !screen->HasCompForPlayer(cursor.player))
            continue;
        selector_->Draw(comp, &cursor, selector_alpha_ * KV_Clamp01(3.0f * cursor.active_time));
    }
}
