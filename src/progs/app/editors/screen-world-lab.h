// The level editor "WorldLab": a level is built in a physics world of its own (in editor mode) by
// placing actor shapes, moving, turning and deleting them, and is then saved, loaded or played at
// once. The game opens it on the level being played with the message "LoadWorld"; the panels on
// top of it (screen-world-lab-parms.h, -actor-parms.h, -object-selector.h) edit its fields
// directly. Developer mode. Frame thread (Load also on a screen loader thread).
// Its sources: screen-world-lab.cpp (enter, clicks, messages), screen-world-lab-input.cpp (input
// and the frame's update), screen-world-lab-draw.cpp (drawing).
#pragma once

#include "editors/editor-status.h"
#include "korva-math.h"
#include "korva-string.h"
#include "physics/physics-manager.h"
#include "screens/screen.h"

class Actor;
class ActorShape;

class ScreenWorldLab : public Screen {
  public:
    enum Mode : int32_t {
        ModeCreate = 0, // clicks place actors
        ModeEdit = 1,   // clicks select actors
    };
    // The level every enter and Reset start from, and the level played when the game is not
    // running.
    static const char *const kLevelTemplate;
    static const char *const kTempLevel;
    // The file dialogs' answers are copied into buffers of this size, ".xml" included.
    static constexpr int kPathBufferSize = 512;
    // PAGEUP zooms out no further.
    static constexpr float kMinZoom = 0.1f;

    ScreenWorldLab();

    bool Load() override;
    void Draw(float dt) override;
    void Update(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    bool OnCompClicked(UIComp *comp, int code) override;
    bool OnInputEvent(KvEvent *event) override;
    // "LoadWorld": the world file of the value replaces the world (the selection goes with it).
    bool OnScreenMessage(Screen *sender, const char *message, const char *value) override;

    // The index is taken modulo the number of actor files (below 0 it is 0): its shape is the one
    // placed. Without actor files nothing is placed.
    void SelectShape(int index);
    void ClearSelection() { selected_actor_ = nullptr; }
    // The shape a click places; null without actor files.
    const ActorShape *GetPlacingShape() const { return placing_shape_; }
    // The selected actor; null for none.
    Actor *GetSelectedActor() const { return selected_actor_; }
    // Whether clicks place actors or select them.
    void SetMode(Mode mode) { mode_ = mode; }
    // The world being edited.
    PhysicsManager &GetWorld() { return world_; }
    const PhysicsManager &GetWorld() const { return world_; }

    void DrawCursorShape();
    // The outline of the actor's shape, u world units per pixel; "HC" on a HARDCORE actor.
    void DrawActorOutline(Actor *actor, float u);
    // The world bounds in white, the 4:3 and 16:9 view rectangles in green.
    void DrawViewRects();
    void DrawBoundsOutline(const WorldRect &rect);

    // Whether the game screen lies under the editor: Play then saves the level and hands it back
    // to the game.
    static bool IsGameInStack();
    // Whether a level played from the editor lies over it: the editor is then not seen.
    bool IsGameOnTop() const;
    // The status line under the tools: what Save did (fading once there was time to read it), or
    // why it saved nothing (staying until the next message).
    void SetStatus(const char *text, bool fades);
    // The same for a text about a name (a path): before + name + after, the name shortened in
    // its middle where the whole would not fit the tool bar.
    void SetStatus(const char *before, const char *name, const char *after, bool fades);
    // The file of the level being edited: the one loaded or last saved; empty for a level begun
    // from the template, which has none yet.
    const OwnedString &GetLevelFile() const { return level_file_; }

  private:
    friend struct ScreenWorldLabTestAccess;

    void Play();
    // Where "Save & Play" writes the level: its own file; for a level begun from the template,
    // the game's level (which the save asks before replacing) or, when the game sent none, the
    // temporary level.
    const char *PlayedLevelFile() const;
    void LoadFromDialog();
    void SaveFromDialog();
    // Whether the save may go to the path: a name the file system takes, and over an existing
    // file only when it is the level being edited or a level the designer agrees to replace.
    // Else the status says why not.
    bool MaySaveTo(const char *path);
    // Writes the world to the path, its folders made first; false when it could not be written.
    bool WriteLevel(const char *path);
    // Whether the level has ground to play on (terrain); else the status line and the log say
    // so.
    bool HasGround();
    // Exit without the game: the main menu as the game's flow shows it.
    void LeaveToMainMenu();
    // The head item the Baron wore before the editor took it off, put back once.
    void GiveBackWardrobeItem();
    // Decorations asleep and inactive while the world runs 30 steps of 1/60 s.
    void SettleStructure();
    void OnButtonDown(KvEvent *event);
    void OnPointerMove(KvEvent *event);
    void OnWheel(int delta);
    void OnKeyDown(int key);
    void UpdateCamera(float dt);
    void DrawBackground();
    void DrawSelection();

    ActorShape *placing_shape_;
    PhysicsManager world_;
    int32_t shape_index_;
    float placing_angle_; // radians
    float placing_scale_;
    Actor *selected_actor_;
    int32_t mode_;
    // The level the game asked to edit ("LoadWorld"): where "Save & Play" of a level begun from
    // the template saves, once the designer agrees.
    OwnedString game_level_file_;
    // The file the world was read from or last saved to (empty for a level begun from the
    // template): Save replaces it without asking, any other existing file only once the designer
    // agrees, and never a file that is no level.
    OwnedString level_file_;
    EditorStatusLine status_;
    // The item forced on the Baron before the editor opened (null for the player's choice), and
    // whether the editor still holds it off.
    OwnedString item_before_;
    bool item_taken_;
};
