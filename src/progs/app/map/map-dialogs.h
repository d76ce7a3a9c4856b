// The three small dialogs the world map pushes over itself: "ReplayLevel" (play the level of the
// avatar's cell again), "ResetProgress" (put enemies back on the map) and the developer's
// "EditCell" (the data of the cell under the pointer in the map's edit mode, and its level file
// created from the terrain's template, played, edited or deleted). One global object each; they
// keep no state of their own. Frame thread.
#pragma once

#include "korva-string.h"
#include "screens/screen.h"

class MapCell;

class ScreenReplayLevel : public Screen {
  public:
    ScreenReplayLevel();
    bool Load() override;
    void Draw(float dt) override;
    // "Back" closes the dialog. "Play" (the avatar's cell through the map's cell play, the dialog
    // staying) and the level's preview wait for the map's progress and drawing.
    bool OnCompClicked(UIComp *comp, int code) override;
};

class ScreenResetProgress : public Screen {
  public:
    ScreenResetProgress();
    bool Load() override;
    void Draw(float dt) override;
    // "Cancel" closes the dialog. "Reset" (enemies back on part of the level cells, then closed)
    // waits for the map's progress.
    bool OnCompClicked(UIComp *comp, int code) override;
    // Escape is a click on "Cancel"; every event is used up.
    bool OnInputEvent(KvEvent *event) override;
};

class ScreenEditCell : public Screen {
  public:
    ScreenEditCell();
    bool Load() override;
    void OnEnter() override;
    // The dialog follows the file system every frame.
    void Update(float dt) override;
    void Draw(float dt) override;
    // "Create" copies the terrain's template; "Play" and "Edit" start the level in the timeline's
    // isolated-level event, "Edit" with the level editor opening on entry; "Delete" removes the
    // file, forgets the cell and closes the dialog; "OK" closes it.
    bool OnCompClicked(UIComp *comp, int code) override;

    // The cell being edited: the world map's hovered cell, null when none.
    static MapCell *Cell();
    // "<map>/cell-<x>-<y>.xml" of the cell, "" without one.
    static OwnedString LevelFile();
    // "Create" shown while the level file is missing, "Play", "Edit" and "Delete" while it
    // exists; the cell's data in the texts.
    void Refresh();
};

extern ScreenReplayLevel g_ScreenReplayLevel;
extern ScreenResetProgress g_ScreenResetProgress;
extern ScreenEditCell g_ScreenEditCell;
