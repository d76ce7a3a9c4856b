// The two screens the game pushes over the game screen when a level is decided: "LevelCompleted"
// (ui/level-completed.lua) and "LevelFailed" (ui/level-failed.lua). Their content, phrases and
// buttons are their UI scripts'; the screens stop the platform's video recorder on entry and keep
// the recording of a won level, drop that of a lost one. The won level is recorded and saved as
// "LevelCompleted" comes in, so that its buttons only lead on. One global object each. Frame
// thread (Load also on the screen loader thread).
#pragma once

#include "screens/screen.h"

class ScreenLevelEnd : public Screen {
  public:
    // video_request is what the recorder is asked after "Stop": "Save" or "Discard".
    ScreenLevelEnd(const char *screen_name, const char *ui_file, const char *video_request);

    bool Load() override;
    void Draw(float dt) override;
    void OnEnter() override;
    // The scripts handle the clicks and keys.
    bool OnCompClicked(UIComp *comp, int code) override;
    bool OnInputEvent(KvEvent *event) override;

  private:
    const char *ui_file_;
    const char *video_request_;
};

class ScreenLevelCompleted : public ScreenLevelEnd {
  public:
    ScreenLevelCompleted() : ScreenLevelEnd("LevelCompleted", "ui/level-completed.lua", "Save") {}
    void OnEnter() override;

    // The current level won: a level of a map cell is handed to the map, which conquers the cell
    // when it next loads its progress; a level of any other set is "completed" in the set's
    // category. Then the profiles are saved. Nothing without a profile.
    static void RecordWin();
};

class ScreenLevelFailed : public ScreenLevelEnd {
  public:
    ScreenLevelFailed() : ScreenLevelEnd("LevelFailed", "ui/level-failed.lua", "Discard") {}
};

extern ScreenLevelCompleted g_ScreenLevelCompleted;
extern ScreenLevelFailed g_ScreenLevelFailed;
