/*
 * Runs the world map as a screen: it ties the map to the UI's markers, loads it on entering,
 * drives it each frame and saves it on leaving. CheckLayout sets has_map_, without which the map
 * is neither updated nor drawn and the avatar does not move. Update gives the map its time first,
 * then polls held keys, and lets districts and the automatic player act only while the avatar can
 * move. Wherever the map is loaded, its progress is loaded after it, since progress belongs to the
 * cells just read.
 */
#include "map/screen-world-map.h"

#include "components/ui-comp-button.h"
#include "components/ui-comp.h"
#include "game/achievement-gate.h"
#include "game/game-baron-tumble.h"
#include "game/game-keys.h"
#include "game/game-resources.h"
#include "game/level-start.h"
#include "game/wardrobe.h"
#include "korva-interface.h"
#include "managers/analyst.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/terrain-types.h"
#include "map/world-map-lua.h"
#include "map/world-map.h"
#include "physics/game-names.h"
#include "screens/ai-player-manager.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"

ScreenWorldMap g_ScreenWorldMap;

namespace {

// The previous district's clearing fades at this rate per second.
const float kClearFadeRate = 0.65f;
// The automatic player moves every 3 seconds: a move when the timer reaches 1, which then
// restarts at -2.
const float kAutoMoveAt = 1.0f;
const float kAutoRestart = -2.0f;

// "DISTRICT_CLEARED_<map>" with the map's dashes as underscores, and the district.
void LogDistrictEvent(const char *map, int district) {
    OwnedString event = OwnedString::Format("DISTRICT_CLEARED_%s", map != nullptr ? map : "");
    // Replaces the dashes in place, in the event's own text; the map's name is not touched.
    KV_StrReplaceChar(event.Get(), '-', '_');
    g_Analyst.LogEventWithKeyValue(event.Get(), "district",
                                   OwnedString::FromInt(district).Get());
}

} // namespace

ScreenWorldMap::ScreenWorldMap()
    : has_map_(false), auto_timer_(0.0f), saved_avatar_x_(0), saved_avatar_y_(0) {
    SetName("WorldMap");
}

bool ScreenWorldMap::Load() {
    // The result is kept until the end, so terrains and Lua functions are set up even when the UI
    // file fails to load.
    bool loaded = LoadUI("ui/world-map.lua");
    player_control_disabled_ = true;
    TerrainTypes::Load();
    // The registration stays between lock and unlock, and the two calls must remain paired.
    kv->LockMainLoop();
    RegisterWorldMapLuaFunctions();
    kv->UnlockMainLoop();
    return loaded;
}

void ScreenWorldMap::AttachMapComponents() {
    g_WorldMap.AttachComponents(GetComp("MapCenter"), GetComp("MapCells"));
}

void ScreenWorldMap::ReloadMap() {
    AttachMapComponents();
    g_WorldMap.LoadCurrentMap();
    AttachMapComponents();
    // Must follow LoadCurrentMap: the saved progress is laid over the cells that the map file has
    // just given.
    g_WorldMap.LoadProgress();
}

void ScreenWorldMap::CheckLayout() {
    UIComp *center = GetComp("MapCenter");
    UIComp *cells = GetComp("MapCells");
    // MapCenter needs a parent that is a marker, because the map takes its view from it.
    has_map_ = center != nullptr && cells != nullptr && center->GetParent() != nullptr &&
               center->GetParent()->GetType() == UICOMP_MARKER;
    if (has_map_)
        return;
    // The last case is reached only when both markers exist, so the parent must be what failed the
    // test.
    const char *missing = center == nullptr && cells == nullptr ? "the markers MapCenter and MapCells"
                          : center == nullptr                   ? "the marker MapCenter"
                          : cells == nullptr                    ? "the marker MapCells"
                                             : "a Marker as the parent of MapCenter";
    kv->Popup(KV_LOG_WARNING,
              "ScreenWorldMap: ui/world-map.lua lacks %s; the map is not shown. Give the UI file "
              "both markers, MapCenter inside a marker that spans the map's view.",
              missing);
}

void ScreenWorldMap::OnEnter() {
    // Comes first because has_map_ must describe the current UI before anything uses the map.
    // LoadAssets here is matched by ReleaseAssets in OnLeave.
    CheckLayout();
    g_WorldMap.LoadAssets();
    ReloadMap();
    auto_timer_ = 0.0f;
    UpdateWardrobeButton();
    g_AchievementGate.Refresh();
    if (g_WorldMap.Name().Equals(kHalloweenMapName)) {
        SetAllHeadBaseGraphics("head-base-pumpkin.png");
        g_Wardrobe.ForceItem("PUMPKIN_STEM");
        g_AudioManager.SwitchMusic(g_HeldResources.Sound("music/in-game-halloween"), 2.0f, 2.0f);
    } else {
        // What a level put on the Baron was for that level only.
        g_Wardrobe.WearChoice();
        g_AudioManager.SwitchMusic(g_HeldResources.Sound("music/map"), 0.0f, 2.0f);
    }
    // The menu component stays in place at opacity 0, so the back key still finds it and opens the
    // menu.
    if (UIComp *menu = GetComp("Menu"))
        menu->SetOpacity(IsGamepadOnlyDevice() ? 0.0f : 1.0f);
}

void ScreenWorldMap::OnLeave() {
    // In edit mode the cells hold the developer's changes, which must not reach the profile; the
    // player's progress was saved when the mode was switched on.
    if (!g_WorldMap.IsEditMode())
        g_WorldMap.SaveProgress();
    g_WorldMap.ReleaseAssets();
    g_AchievementGate.Refresh();
}

void ScreenWorldMap::UpdateWardrobeButton() {
    UICompButton *button = GetComp<UICompButton>("Wardrobe");
    if (button == nullptr)
        return;
    // Without an active profile the button is hidden, and the item lookup below is skipped.
    bool shown = g_ActiveProfile != nullptr &&
                 KV_StrEqual(g_ActiveProfile->GetValue("WARDROBE", "screen_unlocked", "value"), "1");
    g_ScreenManager.SetCompVisible(button, shown);
    const WardrobeItem *item = shown ? g_Wardrobe.GetItem(g_Wardrobe.GetActiveItemId()) : nullptr;
    button->SetIcon(item != nullptr ? item->small_bitmap : kv->GetBitmap("!NONE"));
}

void ScreenWorldMap::Draw(float) {
    AttachMapComponents();
    DrawComps();
    WorldMap &map = g_WorldMap;
    if (has_map_ && map.IsEditMode() && map.HoveredCell() != nullptr &&
        map.HoveredCell()->has_level) {
        ScreenManager &manager = g_ScreenManager;
        Vector2 pointer = manager.GetMousePosition();
        float w = 0.2f * (float)GetScreenSize().width;
        float h = 0.2f * (float)GetScreenSize().height;
        float middle = GetScreenSize().origin.x + (float)GetScreenSize().width * 0.5f;
        // The preview goes to the side with more room. On a screen 1920 wide with origin 0, w is
        // 384: a pointer at 500 puts the centre at 884, and one at 1500 puts it at 1116. Half the
        // width, 192, stays free between pointer and preview.
        float cx = pointer.x < middle ? pointer.x + w : pointer.x - w;
        float shadow = 16.0f * GetScreenSize().reference_scale;
        kv->SetColor(0.0f, 0.0f, 0.0f);
        kv->SetAlpha(0.5f);
        kv->DrawRect(cx - w * 0.5f + shadow, pointer.y - h * 0.5f + shadow, w, h);
        kv->SetColor(1.0f, 1.0f, 1.0f);
        kv->SetAlpha(1.0f);
        map.DrawCellPreview(map.HoveredCell()->x, map.HoveredCell()->y, cx, pointer.y, w, h);
    }
    // Leaves the drawing state neutral, whatever the components or the preview set.
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

void ScreenWorldMap::OnDrawComp(UIComp *) {
    if (has_map_)
        g_WorldMap.Draw();
}

// Walks down from the top of the stack. Screens that are already leaving do not count as cover,
// and a map screen that is not in the stack gives false.
bool ScreenWorldMap::IsUncovered() const {
    for (int depth = 0; depth < g_ScreenManager.GetNumScreensInStack(); depth++) {
        const Screen *screen = g_ScreenManager.PeekScreen(depth);
        if (screen == this)
            return true;
        if (!screen->IsLeaving())
            return false;
    }
    return false;
}

void ScreenWorldMap::HoldMapTimeline() {
    // Called each frame while uncovered, so it returns at once when the map's timeline is already
    // active. The game state is saved only after a successful change of timeline.
    if (KV_StrEqual(g_Timeline.GetActiveTimeline(), kMapLevels.file) ||
        !g_Timeline.SetActiveTimeline(kMapLevels.file))
        return;
    g_GameManager.SaveGameState(kMapLevels.return_event);
}

void ScreenWorldMap::Update(float dt) {
    UpdateWardrobeButton();
    if (IsUncovered())
        HoldMapTimeline();
    if (!has_map_)
        return;
    // The map stands still behind dialogs and during fades.
    bool on_top = g_ScreenManager.PeekScreen(0) == this;
    // The map is still updated with 0 seconds when covered or fading, so its time stands still
    // without the call being left out. Time starts at 0.9 of the transition, input only at 1.
    g_WorldMap.Update(GetTrans() >= 0.9f && on_top ? dt : 0.0f);
    if (GetTrans() < 1.0f)
        return;
    PollDirectionKeys();
    // Asked afresh instead of using on_top, since the map's update and the polled move may have
    // changed the answer.
    if (g_ScreenManager.PeekScreen(0) != this || !g_WorldMap.CanMove())
        return;
    UpdateDistricts(dt);
    if (g_AIPlayerManager.IsActive()) {
        auto_timer_ += dt;
        if (auto_timer_ >= kAutoMoveAt) {
            // Restarted before the search, so a search without a result also waits for the next
            // round.
            auto_timer_ = kAutoRestart;
            int x, y;
            if (g_WorldMap.FindOpenCell(&x, &y))
                MoveAvatarTo(x, y);
        }
    }
}

// Takes at most one step per call towards opening the next district. With district 0 conquered and
// 1 still hidden, calls advance the clearing of 0 until it counts as cleared; a later call reveals
// the entry of 1 and moves the avatar there. From then on 1 has a revealed cell, and the function
// returns early until 1 is conquered.
void ScreenWorldMap::UpdateDistricts(float dt) {
    WorldMap &map = g_WorldMap;
    int count = map.GetDistrictCount();
    for (int d = 0; d < count; d++) {
        if (map.IsDistrictConquered(d)) {
            // A conquered district before the last one is passed over; the last one goes on only
            // until its cleared flag is set.
            if (d + 1 != count || map.IsDistrictCleared(d))
                continue;
            // The map's last district: its outro, once.
            map.SetDistrictCleared(d);
            LogDistrictEvent(map.Name().Get(), d);
            if (map.Name().Equals(kCampaignMapName)) {
                g_Timeline.StartEvent("outro", false, TIMELINE_TRANSITION_DEFAULT, true);
                map.SaveProgress();
            } else if (map.Name().Equals(kHalloweenMapName)) {
                g_ScreenManager.SwitchScreens("OutroHalloween");
                map.SaveProgress();
            }
            continue;
        }
        // The first district not conquered yet.
        if (d == 0 || map.CountRevealedInDistrict(d) > 0)
            return;
        // d is at least 1 here, because district 0 has returned above, so d - 1 is a valid
        // district.
        if (map.IsDistrictCleared(d - 1)) {
            int x = 0, y = 0;
            // Without an entry point nothing is revealed or logged, and the next call tries again.
            if (map.GetDistrictEntryPoint(d, &x, &y)) {
                if (MapCell *entry = map.GetCell(x, y))
                    entry->revealed = true;
                map.MoveAvatar(x, y, true, true);
                LogDistrictEvent(map.Name().Get(), d);
            }
            return;
        }
        // The previous district's clearing is shown first.
        if (map.AdvanceDistrictClearing(d - 1, kClearFadeRate * dt))
            StartHalloweenIntro();
        // Stops after one portion of the fade, so the entry is not opened in the same call.
        return;
    }
}

bool ScreenWorldMap::OnCompClicked(UIComp *comp, int) {
    const char *name = comp != nullptr ? comp->GetName() : nullptr;
    if (KV_StrEqual(name, "Menu")) {
        // Saved before the menu is pushed, so whatever the player does there starts from the
        // current progress.
        g_WorldMap.SaveProgress();
        g_ScreenManager.PushScreenByName("GamePopMenu", 0);
    } else if (KV_StrEqual(name, "Wardrobe")) {
        g_ScreenManager.PushScreenByName("Wardrobe", 0);
    } else if (KV_StrEqual(name, "ToggleEditMode")) {
        // The automatic player keeps the mode unchanged, as edit mode would lift the district rule
        // for its moves.
        if (!g_AIPlayerManager.IsActive())
            ToggleEditMode();
    }
    return true;
}

void ScreenWorldMap::ToggleEditMode() {
    WorldMap &map = g_WorldMap;
    // True means the mode is now on: the progress and the avatar's cell are stored before any edit
    // can change them.
    if (map.ToggleEditMode()) {
        map.SaveProgress();
        map.GetSavedAvatarCell(&saved_avatar_x_, &saved_avatar_y_);
        return;
    }
    // The edits are dropped: the map comes back from its files and the avatar to its cell.
    OwnedString name_copy(map.Name());
    // Loads by the copied name, because loading may replace the text that map.Name() refers to.
    map.LoadMap(name_copy.Get());
    // Put back before LoadProgress, so that the progress is read with the avatar's cell from
    // before the edits.
    map.SetSavedAvatarCell(saved_avatar_x_, saved_avatar_y_);
    map.LoadProgress();
}

bool ScreenWorldMap::OnScreenMessage(Screen *, const char *message, const char *) {
    if (KV_StrEqual(message, "MoveToNearestEscapeCell"))
        g_WorldMap.MoveToEscapeCell();
    // Other messages are accepted too and have no effect.
    return true;
}
