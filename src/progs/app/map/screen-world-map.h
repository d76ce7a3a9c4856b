// The world map screen "WorldMap": loads the player's current map into g_WorldMap each time it is
// entered (a won level's conquest is applied then), moves the avatar on clicks, arrow keys and
// pad directions, opens the pause menu and the wardrobe, runs the sequence of cleared districts
// (the fade of a finished one, the hop into the next, the outro after the last), lets the
// automatic player walk the map, and gives the developer a cell edit mode with terrain painting
// and level previews. Its UI is "ui/world-map.lua" with the markers "MapCenter" (whose parent, a
// marker, is the camera's reference box) and "MapCells" (the cell area), the buttons "Menu" and
// "Wardrobe", the developer's "ToggleEditMode", and a custom-drawn component in whose place the
// map is drawn. Without its markers the screen shows its components but no map, and says once
// per entry what is missing. One global object. Its input is screen-world-map-input.cpp. Frame
// thread (Load also on the screen loader thread).
#pragma once

#include <cstdint>

#include "screens/screen.h"

class UIComp;

class ScreenWorldMap : public Screen {
  public:
    // The direction keys of the map.
    enum Direction { LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40 };

    ScreenWorldMap();

    // The UI, the terrain types and the map's Lua functions; the screen takes no focus selector,
    // so keys and pad directions move the avatar.
    bool Load() override;
    void Draw(float dt) override;
    // The map in the place of the custom-drawn component.
    void OnDrawComp(UIComp *comp) override;
    void Update(float dt) override;
    // The map's assets, the current map and its progress, the wardrobe button, the season's head
    // and item on the Halloween map, the map's music, and "Menu" invisible on a gamepad-only
    // device. The timeline is left as it is: the map may be entered under a level set's screen or
    // the hall of diamonds, whose timeline their levels lead back by (see HoldMapTimeline).
    void OnEnter() override;
    // The progress is saved (not in edit mode) and the map's images go.
    void OnLeave() override;
    bool OnCompClicked(UIComp *comp, int code) override;
    // Every event is used up.
    bool OnInputEvent(KvEvent *event) override;
    // "MoveToNearestEscapeCell" hops the avatar to a cleared neighbour.
    bool OnScreenMessage(Screen *sender, const char *message, const char *value) override;

    void AttachMapComponents();
    // Attaches, loads the current map and its progress.
    void ReloadMap();
    // "Wardrobe" is shown once an item was found on the map, with the worn item as its icon.
    void UpdateWardrobeButton();
    // A move of the avatar as the player asks for it: its own cell opens the replay dialog, an
    // enterable cell of a district the player may go to is reached in one hop.
    void MoveAvatarTo(int x, int y);
    // The key is the direction's arrow, or with the gamepad interface a pad's D-pad or a thumb
    // stick pushed that way.
    static bool IsDirectionKey(int key, int direction);
    // Moves the avatar while a direction is held.
    void PollDirectionKeys();
    // A point on "Menu", "Wardrobe" or, in developer mode, "ToggleEditMode".
    bool HitTestButtons(float x, float y);
    // The markers are there and the anchor's parent is a marker: the map can be laid out.
    bool HasMap() const { return has_map_; }

  private:
    // On top, or under screens that are all leaving (a level set's screen closed over it).
    bool IsUncovered() const;
    // While the map is uncovered the player is on the map: its own timeline is made the active
    // one again when another was (a level set's, the hall's, the talk screen's), and the map
    // becomes the place the next start resumes at.
    void HoldMapTimeline();
    // Checks the layout on entry and says once what is missing.
    void CheckLayout();
    // One step of the cleared districts' sequence; see Update.
    void UpdateDistricts(float dt);
    void OnKeyDown(int key);
    void OnButtonDown(const KvEvent &event);
    void ToggleEditMode();
    bool has_map_;

    float auto_timer_;
    int32_t saved_avatar_x_, saved_avatar_y_;
};

extern ScreenWorldMap g_ScreenWorldMap;
