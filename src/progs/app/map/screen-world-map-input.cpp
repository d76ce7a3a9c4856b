// The map screen's input: keys, pad directions and clicks become moves of the avatar; the back
// key opens the menu; the developer's keys zoom, and in the cell edit mode paint terrains, save
// them and reset cells.
#include "components/ui-comp.h"
#include "game/game-keys.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "managers/program-record.h"
#include "map/screen-world-map.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "physics/game-names.h"
#include "screens/screen-manager.h"

namespace {

const int kKeyControl = 17;
const int kKeyT = 84;
const int kKeyZ = 90;
const int kKeyS = 83;
const int kKeyR = 82;
// The range test in OnKeyDown relies on the codes from kKey1 to kKey9 being consecutive.
const int kKey1 = 49;
const int kKey9 = 57;
// Pad n (0 to 3) sends these codes plus 64 n.
const int kPadStride = 64;
const int kPadCount = 4;
const int kPadLeft = 812, kPadRight = 813, kPadUp = 810, kPadDown = 811;
// The thumb sticks' axes, as key codes whose float state is the axis.
const int kPadAxesX[] = {804, 806};
const int kPadAxesY[] = {805, 807};
// A stick must pass this value in the asked direction, so small readings around the centre do not
// move the avatar.
const float kAxisDeadZone = 0.1f;

} // namespace

// Tells whether a key event means the given direction: the direction's own key, or, with a gamepad
// interface, the matching button or stick axis of one of the pads.
bool ScreenWorldMap::IsDirectionKey(int key, int direction) {
    if (key == direction)
        return true;
    if (!g_ScreenManager.HasGamepadInterface())
        return false;
    for (int pad = 0; pad < kPadCount; pad++) {
        // Pad 2 has offset 128, so its left button arrives as 812 + 128 = 940.
        int offset = kPadStride * pad;
        bool horizontal = direction == LEFT || direction == RIGHT;
        int pad_key = direction == LEFT ? kPadLeft
                      : direction == RIGHT ? kPadRight
                      : direction == UP    ? kPadUp
                                           : kPadDown;
        if (key == pad_key + offset)
            return true;
        bool negative = direction == LEFT || direction == UP;
        for (int axis : horizontal ? kPadAxesX : kPadAxesY) {
            if (key != axis + offset)
                continue;
            // The code names just the axis, so its current state decides the direction: -0.5
            // counts as LEFT on a horizontal axis, while 0.5 and -0.05 do not.
            float value = kv->GetKeyStateFloat(key);
            if (negative ? value < -kAxisDeadZone : value > kAxisDeadZone)
                return true;
        }
    }
    return false;
}

void ScreenWorldMap::PollDirectionKeys() {
    auto held = [](int key) { return g_ScreenManager.IsDirectionKeyDown(-1, key); };
    // Opposite keys held together cancel out to 0.
    int dx = (held(RIGHT) ? 1 : 0) - (held(LEFT) ? 1 : 0);
    int dy = (held(DOWN) ? 1 : 0) - (held(UP) ? 1 : 0);
    // Without this test an idle frame would ask for the avatar's own cell, which MoveAvatarTo
    // takes as a request for the replay dialog.
    if (dx != 0 || dy != 0)
        MoveAvatarTo(g_WorldMap.AvatarX() + dx, g_WorldMap.AvatarY() + dy);
}

bool ScreenWorldMap::HitTestButtons(float x, float y) {
    Vector2 point(x, y);
    // Outside developer mode the last entry is null and is skipped, so that button does not block
    // clicks on the map.
    const char *names[] = {"Menu", "Wardrobe", IsDeveloperMode() ? "ToggleEditMode" : nullptr};
    for (const char *name : names) {
        UIComp *button = name != nullptr ? GetComp(name) : nullptr;
        // A hidden button (the wardrobe before an item was found) leaves the map its clicks.
        if (button != nullptr && button->IsVisible() && button->HitTest(point, 0.0f))
            return true;
    }
    return false;
}

// Single entry for moves from keys, clicks and the automatic player. The avatar's own cell leads
// to the replay dialog; another cell must pass the district rule and then be enterable. A refused
// request changes nothing.
void ScreenWorldMap::MoveAvatarTo(int x, int y) {
    WorldMap &map = g_WorldMap;
    if (!has_map_)
        return;
    bool can_move = map.CanMove();
    if (x == map.AvatarX() && y == map.AvatarY()) {
        if (!can_move)
            return;
        // Replaying a won level needs its key on the campaign map.
        bool free_replay =
            map.Name().Equals(kHalloweenMapName) || map.Name().Equals(kSecondMapName);
        if (!free_replay && !map.IsUnlocked("ReplayEnabler"))
            return;
        const MapCell *cell = map.GetCell(x, y);
        if (cell != nullptr && cell->has_level)
            g_ScreenManager.PushScreenByName("ReplayLevel", 0);
        return;
    }
    if (!can_move)
        return;
    const MapCell *target = map.GetCell(x, y);
    const MapCell *current = map.GetCell(map.AvatarX(), map.AvatarY());
    if (target == nullptr || current == nullptr)
        return;
    // Going from district 2 to 3 needs 3 conquered, or 2 conquered and at least one cell of 3
    // revealed. Edit mode and a conquered district 9 lift this rule, but the cell must still be
    // enterable.
    if (target->district != current->district && !map.IsEditMode() && !map.IsDistrictConquered(9)) {
        bool allowed = map.IsDistrictConquered(target->district) ||
                       (map.IsDistrictConquered(current->district) &&
                        map.CountRevealedInDistrict(target->district) > 0);
        if (!allowed)
            return;
    }
    if (map.IsCellEnterable(x, y)) {
        // The first visit ends with a real move, not with a refused one.
        map.EndFirstVisit();
        map.MoveAvatar(x, y, true, true);
    }
}

bool ScreenWorldMap::OnInputEvent(KvEvent *event) {
    switch (event->type) {
    case KV_EVENT_KEY_DOWN:
        OnKeyDown(event->key_code);
        break;
    case KV_EVENT_POINTER_MOVE:
        // Over a button the hovered cell stays as it was; over the map it follows the pointer and
        // becomes null where GetCellAt finds no cell.
        if (g_WorldMap.IsEditMode() && has_map_ &&
            !HitTestButtons((float)event->pointer.x, (float)event->pointer.y))
            g_WorldMap.SetHoveredCell(
                g_WorldMap.GetCellAt(Vector2((float)event->pointer.x, (float)event->pointer.y)));
        break;
    case KV_EVENT_BUTTON_DOWN:
        OnButtonDown(*event);
        break;
    default:
        break;
    }
    return true;
}

void ScreenWorldMap::OnKeyDown(int key) {
    WorldMap &map = g_WorldMap;
    // Once the zoom-out is complete, the next key just ends it and does not also move the avatar
    // or open the menu.
    if (map.IsZoomOutComplete()) {
        map.EndZoomOut();
        return;
    }
    int dx = (IsDirectionKey(key, RIGHT) ? 1 : 0) - (IsDirectionKey(key, LEFT) ? 1 : 0);
    int dy = (IsDirectionKey(key, DOWN) ? 1 : 0) - (IsDirectionKey(key, UP) ? 1 : 0);
    // A confirm key alone asks for the avatar's own cell: the replay dialog.
    if (dx != 0 || dy != 0 || IsConfirmKey(key))
        MoveAvatarTo(map.AvatarX() + dx, map.AvatarY() + dy);
    if (IsBackKey(key)) {
        // Goes through the click handler, so the progress is saved before the menu opens, as with
        // the mouse.
        if (UIComp *menu = GetComp("Menu"))
            OnCompClicked(menu, KV_KEY_MOUSE_BUTTON_LEFT);
    }
    if (!IsDeveloperMode())
        return;
    if (key == kKeyT || key == kKeyZ) {
        // While zoomed out either key ends the zoom; otherwise T zooms in on the avatar and Z
        // zooms out.
        if (map.IsZoomedOut())
            map.EndZoomOut();
        else if (key == kKeyT)
            map.ZoomToPoint(map.AvatarPos(), 2.0f);
        else
            map.ZoomOut();
        return;
    }
    MapCell *hovered = map.HoveredCell();
    if (!map.IsEditMode() || hovered == nullptr)
        return;
    if (key >= kKey1 && key <= kKey9) {
        // Key code 51 gives index 2, the third terrain. An index without a terrain leaves the cell
        // as it is.
        if (TerrainType *terrain = TerrainTypes::GetByIndex(key - kKey1))
            hovered->terrain = terrain;
    } else if (key == kKeyS) {
        map.SaveTerrain();
    } else if (key == kKeyR) {
        // Changes the cell in memory; leaving the edit mode through ToggleEditMode loads the map
        // again and drops this.
        hovered->Reset();
    }
}

void ScreenWorldMap::OnButtonDown(const KvEvent &event) {
    WorldMap &map = g_WorldMap;
    Vector2 point((float)event.pointer.x, (float)event.pointer.y);
    // A press on a visible button must not also move the avatar to the cell beneath it.
    if (HitTestButtons(point.x, point.y))
        return;
    if (map.IsZoomOutComplete()) {
        map.EndZoomOut();
        return;
    }
    if (!has_map_)
        return;
    MapCell *cell = map.GetCellAt(point);
    if (map.IsEditMode()) {
        if (event.pointer.button == KV_KEY_MOUSE_BUTTON_LEFT && cell != nullptr)
            MoveAvatarTo(cell->x, cell->y);
        else if (event.pointer.button == KV_KEY_MOUSE_BUTTON_RIGHT)
            g_ScreenManager.PushScreenByName("EditCell", 0);
        return;
    }
    if (cell == nullptr)
        return;
    if (IsDeveloperMode() && kv->GetKeyState(kKeyControl)) {
        // Takes back less than Reset does: fog, enemy, attempts and the enterable flag keep their
        // values.
        cell->revealed = cell->conquered = false;
        cell->enterable_glow = cell->conquered_fade = 0.0f;
        return;
    }
    MoveAvatarTo(cell->x, cell->y);
}
