// The three small dialogs the world map pushes over itself: "ReplayLevel" (play the level of the
// avatar's cell again), "ResetProgress" (start the map over) and the developer's
// "EditCell" (the data of the cell under the pointer in the map's edit mode, and its level file
// created from the terrain's template, played, edited or deleted). One global object each; they
// keep no state of their own. Frame thread.
#pragma once

#include "korva-string.h"
#include "screens/screen.h"

struct MapCell;

class ScreenReplayLevel : public Screen {
  public:
    ScreenReplayLevel();
    bool Load() override;
    void Draw(float dt) override;
    // The level of the avatar's cell in every custom-drawn component.
    void OnDrawComp(UIComp *comp) override;
    // "Play" starts the avatar's cell through the map (the dialog stays until the timeline takes
    // it away); "Back" closes the dialog.
    bool OnCompClicked(UIComp *comp, int code) override;
};

class ScreenResetProgress : public Screen {
  public:
    ScreenResetProgress();
    bool Load() override;
    void Draw(float dt) override;
    // "Reset" gives a player the map back as a new profile has it (its progress forgotten, the
    // map read again and saved); in developer mode it puts enemies back on part of the map's
    // level cells instead. Then it closes the dialog; "Cancel" only closes it.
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
    // The level of the selected cell in every custom-drawn component.
    void OnDrawComp(UIComp *comp) override;
    // "Create" copies the terrain's template; "Play" and "Edit" start the level in the timeline's
    // isolated-level event, "Edit" with the level editor opening on entry; "Delete" removes the
    // file, forgets the cell, saves the map's progress, has the map screen reload the map and
    // closes the dialog; "OK" closes it.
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
