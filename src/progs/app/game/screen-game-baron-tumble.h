// The game screen "GameBaronTumble", on which a level is played: it forwards its update, drawing
// and input to the game, mirrors the world of a mirrored level, fades its "Pause" and "Restart"
// buttons, sets the "Tutorial" hint for the player's controls and leads to and from the level
// editor "WorldLab". Its UI is "ui/game-baron-tumble.lua"; a missing component is skipped. One
// global object. Frame thread (Load also on the screen loader thread).
#pragma once

#include "screens/screen.h"

class UIComp;

class ScreenGameBaronTumble : public Screen {
  public:
    ScreenGameBaronTumble();

    // The UI, the tutorial hint, the game made active (loaded the first time) and the buttons.
    bool Load() override;
    // The world (mirrored when the level is), the components unmirrored, then the HUD mirrored
    // with the world.
    void Draw(float dt) override;
    // The buttons' fades and mirrored places, then the game's frame.
    void Update(float dt) override;
    // On a gamepad-only device "Pause" and "Restart" are drawn invisible (their keys still work);
    // both fade in from nothing. Notes whether the level was started from the editor, and opens
    // the editor when the game asks for it.
    void OnEnter() override;
    // A level tried out from the editor takes its background screen out of the stack.
    void OnLeave() override;
    // "Pause" opens the pause menu with the avatar's location (or goes back to the editor),
    // "EditLevel" opens the editor, "Restart" counts a restart and restarts the timeline's event.
    bool OnCompClicked(UIComp *comp, int code) override;
    // Developer mode: T opens the level in the editor. Everything else goes to the game.
    bool OnInputEvent(KvEvent *event) override;

    // The pause menu's location text of a cell: "<district + 1><column letter><row>", the column
    // and the row counted within their block of four ("1b3" for district 0, cell 5-2).
    static OwnedString LocationText(int district, int x, int y);

  private:
    friend struct ScreenGameBaronTumbleTestAccess;

    // Pushes the level editor over the game and hands it the level file.
    void OpenEditor();

    UIComp *pause_button_;
    UIComp *restart_button_;
    UIComp *edit_level_button_;
    UIComp *tutorial_text_;
};

extern ScreenGameBaronTumble g_ScreenGameBaronTumble;
