// The screen manager's drawing: the stack from the highest covering screen upwards with each
// screen's event script, the other services' overlays and the loading indicator. Frame thread.
#include <math.h>

#include "bitmap.h"
#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "managers/achievement-manager.h"
#include "managers/ai-player-manager.h"
#include "managers/feature-manager.h"
#include "managers/program-hooks.h"
#include "managers/virtual-buttons.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-comp-selector.h"
#include "screens/ui-set.h"

namespace {

const char *const kLoaderBitmap = "loader/windmill.png";
const int kLoaderTurnMs = 1500;
const float kLoaderMargin = 16.0f;

} // namespace

void ScreenManager::ApplyScreenProjection() {
    kv->SetProjectionParameters(0.5f, 0.3f * screen_min_side, (float)screen_height);
}

void ScreenManager::Draw(float dt) {
    const KvVideoParams &display = ProgramRecord()->parms;
    if (display.developer_mode &&
        (display.width != screen_width || display.height != screen_height))
        kv->ClearScreen(0.0f, 0.0f, 0.0f);
    draw_count++;
    kv->SetDepth(0.3f * screen_min_side);
    ApplyScreenProjection();
    kv->ClearDepth(1.0f);
    draw_ms_clock += (int)(1000.0f * dt);
    if (display.developer_mode)
        DrawDeveloperBackground();

    // Screens below one that covers everything are not seen: start at the highest such screen.
    int first = -1;
    for (int i = stack.Count() - 1; i >= 0 && first < 0; i--)
        if (stack[i]->covers_screen)
            first = i;
    if (first < 0) {
        kv->ClearScreen(0.0f, 0.0f, 0.0f);
        first = 0;
    }
    for (int i = first; i < stack.Count(); i++) {
        Screen *screen = stack[i];
        if (!screen->preloaded || !screen->in_stack)
            continue;
        screen->Draw(dt);
        UISet *set = screen->ui_set;
        if (set && set->lua && set->HasFunction(UISET_ON_DRAW))
            g_LuaManager.CallLuaFunction(set->lua, "OnDraw");
        DrawSelectors(screen);
    }

    kv->SetDepth(0.3f * screen_min_side);
    if (g_AchievementManager.IsReady() && !edit_mode)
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
    if (loading_alpha <= 0.0f)
        return;
    const char *product_bitmap = g_FeatureManager.GetProductValue("loader_bm");
    KvBitmap *bitmap =
        kv->GetBitmap(product_bitmap && product_bitmap[0] ? product_bitmap : kLoaderBitmap);
    if (!bitmap)
        return;
    Vector2 place = screen_origin + Vector2((float)screen_width, (float)screen_height) -
                    Vector2((float)(bitmap->width / 2) + kLoaderMargin,
                            (float)(bitmap->height / 2) + kLoaderMargin) *
                        cover_scale;
    Screen *top = PeekScreen(0);
    if (top && top->preloaded) {
        UIComp *marker = top->GetComp("LoadingIndicator");
        if (marker)
            place = marker->GetStaticPosition();
    }
    kv->SetAlpha(KV_Clamp01(2.0f * loading_alpha));
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    float turn = (float)(kv->GetTime() % kLoaderTurnMs) / (float)kLoaderTurnMs;
    kv->DrawBitmapRS(bitmap, place.x, place.y, turn * 2.0f * kPi,
                     KV_EaseInOut(loading_alpha) * cover_scale);
    kv->SetAlpha(1.0f);
}

// The focus selector on each component of the screen that a navigation cursor rests on, faded
// in over the cursor's first third of a second.
void ScreenManager::DrawSelectors(Screen *screen) {
    if (!HasNavigationInterface() || !selector)
        return;
    for (int i = 0; i < cursor_count; i++) {
        ScreenCursor &cursor = cursors[i];
        UIComp *comp = cursor.comp;
        if (!cursor.in_use || !cursor.key_driven || !comp || comp->screen != screen ||
            !comp->IsInteractive() || !screen->HasCompForPlayer(cursor.player))
            continue;
        selector->Draw(comp, &cursor, selector_alpha * KV_Clamp01(3.0f * cursor.active_time));
    }
}
