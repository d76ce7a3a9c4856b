// The game: the title character's swing-and-throw play as the framework's game manager runs it
// and as the physics side's behaviours see it. One global object, g_GameBaronTumble, registers
// itself with the game manager when it is made and lives for the whole run; it owns the level's
// physics world, the head on the swing, the tongue, the ammunition (an AmmoSupply, which keeps the
// row, the held piece and their counts) and the end screens' phrases. Its sources are split by
// concern: game-baron-tumble.cpp (record, loading, the current level, phrases, the physics side's
// questions), -level.cpp (setting a level up), -update.cpp (the frame and the swing's state
// machine, winning and losing), -throws.cpp (the queue, throws and input), -kills.cpp (the physics
// listeners, combos and the aim trajectory), -draw.cpp (drawing and the title character's pose),
// -search.cpp (the timing search over a level's release times), -lua.cpp (its Lua functions).
// Frame thread only; Load may run on the screen loader thread while the game screen preloads.
#pragma once

#include <cstdint>

#include "game/ammo-supply.h"
#include "game/character-head.h"
#include "game/tongue-curve.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-string.h"
#include "korva-types.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"
#include "screens/game-manager.h"

class ActorShape;
class Screen;
class UIComp;

// The title character's state (GameBaronTumble::GetState); 10 is not used.
enum BaronState : int32_t {
    BARON_ENTER = 0,
    BARON_SWING = 1,
    BARON_THROWN = 2,
    BARON_FOLLOW_THROUGH = 3,
    BARON_FETCH = 4,
    BARON_BRING_UP = 5,
    BARON_OUT_OF_AMMO = 6,
    BARON_CLEARED = 7,
    BARON_EXIT = 8,
    BARON_WAITING = 9,
    BARON_FETCH_PAUSE_BUTTON = 11,
};

// What the physics world reports to the game: destroyed actors become kills and combos, contacts
// reset the projectile's flight distance. Works on the current game.
class BaronTumblePhysicsEventListener : public PhysicsEventListener {
  public:
    void OnActorDestroyed(Actor *actor) override;
    void OnActorsContact(Actor *actor_a, Actor *actor_b) override;
};

// The game's drawing over the world: the developer's view of the last throw's path.
class BaronTumblePhysicsGameHooks : public PhysicsGameHooks {
  public:
    void DrawOverlay() override;
};

class GameBaronTumble : public GameImplementation, public PhysicsGame {
  public:
    // Longest level file name kept, with its terminating zero.
    static const int kLevelFileSize = 128;
    // The swing clock wraps above this many milliseconds (2 pi seconds).
    static constexpr double kSwingPeriodMs = 6283.185307179586;

    // Registers the game with the game manager.
    GameBaronTumble();
    ~GameBaronTumble() override;
    GameBaronTumble(const GameBaronTumble &) = delete;
    GameBaronTumble &operator=(const GameBaronTumble &) = delete;

    // The game the behaviours and the listeners act on: the one that last loaded or set up a
    // level; null before.
    static GameBaronTumble *GetCurrent();

    // --- GameImplementation
    const char *GetName() override { return "BaronTumble"; }
    void Load() override;
    // Gives back the game's shared resources, the head and the tongue, and frees the level's
    // world, whose actors hold bitmaps.
    void Unload() override;
    // Always 1. A level that cannot be played (no file, no swing, nothing to throw) is set up as
    // it is, said, and ends as lost.
    int InitLevel(const char *level_file) override;
    bool HasStateToSave() override { return level_.running; }
    bool SupportsSaveState() override { return false; }
    void Update(float dt) override;
    void Draw() override;
    void DrawHUD() override;
    bool OnInputEvent(KvEvent *event) override;
    bool OnCompClicked(UIComp *comp, int button) override;

    // --- PhysicsGame
    // The level's world once a level is set up; null before.
    PhysicsManager *GetWorld() override;
    // The same, read-only.
    const PhysicsManager *GetWorld() const;
    PhysicsParticleLayer *GetParticleLayer() override;
    bool WorldTagExists(const char *tag) override;
    // Inside the world step only queued; added once the step is over.
    void AddFlyingAmmo(const char *ammo_id, const Vector2 &screen_point) override;
    void AddCollectedItem() override { level_.collected_items++; }
    int AddHeadShot() override { return ++level_.head_shots; }
    int32_t GetLevelTime() override { return level_.ms_in_level; }
    void DrawBaronAndSwing(Actor *swing) override;
    float GetTongueLength() override { return swing_.tongue_length; }
    float GetTongueExtension() override { return swing_.tongue_extension; }
    void DrawTongue() override { tongue_.Draw(); }
    PhysicsHeldAmmo GetHeldAmmo() override;
    PhysicsAim GetAim() override;
    void DrawAimTrajectory(const Vector2 &start, const Vector2 &velocity, int steps) override;
    PhysicsHead *GetSwingHead() override { return &head_; }

    // --- The current level (game-baron-tumble.cpp)
    // Writes the four values to the active profile's "current_level" (a null value removes its
    // attribute) and keeps them for the next InitLevel.
    void SetCurrentLevel(const char *level, const char *set, const char *tags, const char *effects);
    // A copy of a phrase for the end screens.
    OwnedString GetWinPhrase();
    OwnedString GetLosePhrase();
    // The statistic in the avatar's map cell and in the profile; flushes the played time first.
    void AddStatistic(const char *name, int delta);

    // --- The state machine (-update.cpp)
    void SetState(int32_t new_state, float rate);
    void UpdateDeathRay(float dt);
    void UpdateTongueTip();

    // --- The ammunition queue, throws and input (-throws.cpp)
    // The level's ammunition: the row, the held piece and their counts.
    const AmmoSupply &Ammo() const { return ammo_; }
    // A throw has been made in this level.
    bool HasThrown() const { return ammo_.Throws() > 0; }
    void AddAmmo(const char *name, float progress);
    void RemoveAmmo();
    bool HasAmmoArrived() const { return ammo_.HasArrived(); }
    bool CanRelease() const { return ammo_.Held() != nullptr && swing_.state == BARON_SWING; }
    float GetThrowDirection(float offset) const;
    Vector2 GetReleaseVelocity(float offset) const;
    float GetHeldAmmoAngle() const { return swing_.held_ammo_angle; }
    // The screen point of slot k of the ammunition row.
    Vector2 GetAmmoSlotPosition(int slot) const;
    void Throw();
    bool TryRelease(KvEvent *event);

    // --- The timing search (-search.cpp): the current level replayed with programmed release
    // times, every combination in turn, counting the combinations that clear it.
    // Back to all zeros, as many as the level's pieces, and the level set up again.
    void RestartTimingSearch();
    // The next combination and the level set up again; after the last one the summary is
    // printed and the search starts over.
    void NextTimingSearchAttempt();
    // Every programmed time has reached the limit (true with no pieces at all).
    bool IsTimingSearchExhausted() const;
    // The developer's keys on the game screen: Y turns the search on and restarts it; U restarts
    // it and replays the last winning combination, when it fits the level's pieces.
    void StartTimingSearch();
    void ReplayBestTimingSearch();
    // The search is on: the game throws at the programmed times and counts the attempts.
    bool IsTimingSearchOn() const { return search_.on; }
    // Turns the search off; the level goes on as the player plays it.
    void StopTimingSearch() { search_.on = false; }

    // The world and the HUD of a mirrored level are drawn mirrored about the display's middle
    // line, at this x; the screen's components are not. A screen point of the world as the
    // player sees it, or the other way round (the mirror is its own inverse).
    static float GetMirrorAxisX();
    // The mirror about that line, in which mirrored levels are drawn.
    static Matrix4 GetMirrorTransform();
    Vector2 AsDrawn(const Vector2 &screen_point) const;

    // The untranslated tutorial hint for a control interface ("MOUSE", "GAMEPAD", ...).
    static const char *TutorialHint(const char *control_interface);

    // Developer mode and the keys held, as the program's settings and the engine tell them.
    static bool IsDeveloperMode();
    static bool IsKeyHeld(int key_code);

    // --- What the game screen, the map, the editors and the start-up read and hand over
    // The level file set up by the latest InitLevel ("" when none could be loaded).
    const char *GetLevelFile() const { return level_.file; }
    // The level is being played: set up, and neither won nor lost yet.
    bool IsLevelRunning() const { return level_.running; }
    // The current level's values as SetCurrentLevel (or the stored isolated level) gave them.
    const OwnedString &GetLevelName() const { return level_.name; }
    const OwnedString &GetLevelSet() const { return level_.set; }
    const OwnedString &GetLevelEffects() const { return level_.effects; }
    // The level is played mirrored: the world and the HUD are drawn in the mirror.
    bool IsMirrored() const { return level_.mirrored; }
    // The level's boss while it lives; null on a level without one.
    const Actor *GetBoss() const { return level_.boss; }
    // The title character's state (a BaronState).
    int32_t GetState() const { return swing_.state; }
    // Where the tongue reaches, in world units.
    Vector2 GetTongueTip() const { return swing_.tongue_tip; }
    // The developer's key Z hides the game's buttons and the ammunition row.
    bool IsHudHidden() const { return hud_hidden_; }

    // The editor hand-off. The game screen says on entering whether it was opened over the level
    // editor: a level tried out from the editor goes back to it instead of ending, and keeps the
    // swing where the editor placed it.
    void SetPlayingFromEditor(bool from_editor) { editor_.from_editor = from_editor; }
    bool IsPlayingFromEditor() const { return editor_.from_editor; }
    // The map's "Edit" asks for the editor to open over the level once the game screen enters;
    // the screen takes the request (true once, then false).
    void RequestEditorOnEnter() { editor_.open_on_enter = true; }
    bool TakeEditorRequest();

    // No required target is left (as counted at the start of the latest frame).
    bool IsCleared() const { return level_.cleared; }
    // Seconds the level has been decided and at rest.
    float GetEndTimer() const { return level_.end_timer; }
    // Extra rocks earned in this level.
    int32_t GetExtraRocks() const { return level_.extra_rocks; }

  private:
    // An extra rock asked for while the world stepped, added once the step is over.
    struct PendingAmmo {
        OwnedString name;
        Vector2 screen_point;
        KvSound *arrival_sound;
    };

    void FillPhrases();
    // InitLevel's parts (-level.cpp).
    void ApplyWardrobeAndHead();
    const char *ResolveLevelFile(const char *level_file);
    // Both answer whether the world's list gave a piece that can be thrown (or is not used).
    bool ApplyWorldModifiers();
    bool BuildAmmoQueue();
    void CheckPlayable(const char *file, bool has_ammo);
    // The hint stays clear of what the Baron's swing sweeps over the screen: where its place in
    // the UI file lies in that, it moves aside, away from him, or below the swing when the
    // screen has no room beside it.
    void PlaceHint(UIComp *hint);
    void ApplyActorModifiers();
    void StartLevelMusic();
    // The frame's parts (-update.cpp).
    void AdvanceAmmoRow(float dt);
    void AdvanceSwingClock(int32_t ms);
    void ApplyStatePose();
    void AdvanceState(float dt, int32_t targets);
    void LeaveFollowThrough(int32_t targets);
    bool ShouldTakePauseButton();
    void DecideLevelEnd(float dt);
    // The swing's angle at a time of the swing clock: pi/2 (straight down) give or take pi/2.
    static float SwingAngleAt(float swing_speed, double ms);
    // The world at rest as the end of a level sees it: patrols, which never rest, left out.
    bool IsLevelAtRest() const;
    // A bomb in the world can still go off: it moves, or its fuse burns.
    bool IsBombPending() const;
    void StopLevelMusic(float fade_seconds);
    void WinLevel();
    void LoseLevel();
    // The timing search's parts of the frame (-search.cpp): the throw at the programmed time,
    // the end of an attempt once the world has stayed at rest a moment, and its lines on the HUD.
    void ThrowAtProgrammedTime();
    void DecideTimingSearchAttempt(float dt);
    void DrawTimingSearch();
    // AddAmmo's piece, whose entry is answered (null when none was added).
    AmmoQueueEntry *PushAmmo(const char *name, float progress);
    // A flying piece for the row; the arrival sound goes to its entry.
    void AddFlyingAmmoNow(const char *name, const Vector2 &screen_point, KvSound *arrival_sound);
    void AddPendingAmmo();
    // What a held piece is thrown as: itself, or the small rock of each half of a double rock;
    // null when it cannot be thrown (a double rock without small rocks in the catalogue).
    ActorShape *GetThrownPiece(ActorShape *held, int *count = nullptr) const;
    // Input (-throws.cpp).
    bool ClickPauseButtonActor(const KvEvent *event);
    void ClickGameButton(const char *name);
    // Screen lookups that tolerate a missing screen or component.
    UIComp *GetScreenComp(const char *name) const;
    // The world's first actor made from the actor file of that name; null when none.
    Actor *FindActorOfShape(const char *shape_name) const;

    // The timing search (-search.cpp): one programmed release time per piece of the level,
    // stepped like an odometer, and the attempts it has won and lost.
    struct TimingSearch {
        bool on = false;
        int32_t step_ms = 20;
        int32_t limit_ms = 3141;
        // The programmed time the next throw takes.
        int32_t throw_index = 0;
        int32_t wins = 0;
        int32_t losses = 0;
        DynArray<int32_t> times;
        // The combination of the latest win.
        DynArray<int32_t> best_times;
    };

    // The title character on his swing: his state and its progress, the swing's clock and
    // angles, and where the tongue reaches or fetches from.
    struct Swing {
        int32_t state = BARON_ENTER;
        float state_progress = 0.0f;
        float state_rate = 1.0f;
        // The swing clock, wrapped at kSwingPeriodMs.
        int32_t time_ms = 0;
        float previous_angle = 0.0f;
        float angle = 0.0f;
        float speed = 2.0f;
        float direction = 1.0f;
        // Where the level placed the swing (world units).
        Vector2 rest_position{0.0f, 0.0f};
        Vector2 tongue_tip{0.0f, 0.0f};
        float tongue_length = 6.0f;
        // How far out the tongue is, 0 to 1.
        float tongue_extension = 0.0f;
        float held_ammo_angle = 0.0f;
        // Where the tongue fetches from (world units): the row's last slot or the pause button;
        // fetch_from_queue is 1 for the row, 0 for the button.
        Vector2 fetch_target{0.0f, 0.0f};
        float fetch_from_queue = 1.0f;
    };

    // The latest throw: the piece in flight, how far it has flown since it last hit something,
    // where and how fast it left the tongue; and the aim line shown while swinging.
    struct Projectile {
        Actor *actor = nullptr;
        double distance = 0.0;
        Vector2 last_position{0.0f, 0.0f};
        Vector2 release_position{0.0f, 0.0f};
        Vector2 release_velocity{0.0f, 0.0f};
        bool show_aim = false;
        Vector2 aim_start{0.0f, 0.0f};
        Vector2 aim_velocity{0.0f, 0.0f};
        float aim_alpha = 0.0f;
    };

    // The level being played, set up by InitLevel: its file and current-level values, its
    // clocks, what its district's effects made of it, and how it is ending.
    struct LevelRecord {
        char file[kLevelFileSize] = {};
        bool running = false;
        int32_t ms_in_level = 0;
        // Played time not yet added to the statistics.
        int32_t ms_pending_stats = 0;
        OwnedString name;
        OwnedString tags;
        OwnedString set;
        OwnedString effects;
        int32_t head_shots = 0;
        int32_t collected_items = 0;
        // Kills of the latest throw; every kills_per_extra_rock-th brings an extra rock.
        int32_t combo_count = 0;
        int32_t kills_per_extra_rock = 3;
        int32_t extra_rocks = 0;
        float time_factor = 1.0f;
        bool mirrored = false;
        Actor *boss = nullptr;
        bool death_ray_active = false;
        float death_ray_time = 0.0f;
        // No required target is left (as counted at the start of the latest frame).
        bool cleared = false;
        // Seconds the level has been decided and at rest.
        float end_timer = 0.0f;
        // Seconds spent waiting for the world to come to rest with nothing left to throw.
        float rest_wait_timer = 0.0f;
        // The level has no swing or nothing to throw: it ends as lost.
        bool unplayable = false;
    };

    // The level's music and the jingle of a won level.
    struct Music {
        KvSound *track = nullptr;
        bool playing = false;
        // The engine's channel of the level-won jingle; 0 when none.
        int level_won_channel = 0;
    };

    // The end screens' phrases, translated once.
    struct Phrases {
        DynArray<OwnedString> win_best;
        DynArray<OwnedString> win_good;
        DynArray<OwnedString> win_plain;
        OwnedString extra_set_win;
        DynArray<OwnedString> lose;
    };

    // The level editor's hand-off to the game screen.
    struct EditorHandOff {
        bool from_editor = false;
        bool open_on_enter = false;
    };

    TongueCurve tongue_;
    CharacterHead head_;
    PhysicsManager world_;
    Screen *screen_ = nullptr;
    Swing swing_;
    Projectile projectile_;
    LevelRecord level_;
    Music music_;
    Phrases phrases_;
    EditorHandOff editor_;
    bool hud_hidden_ = false;
    DynArray<PendingAmmo> pending_ammo_;
    TimingSearch search_;
    AmmoSupply ammo_;
    // Set while InitLevel builds the level's own pieces, which the timing search keeps; other
    // pieces (extra rocks) are refused while it runs.
    bool building_ammo_queue_ = false;
    bool behaviors_created_ = false;
    static GameBaronTumble *current_;

    friend class BaronTumblePhysicsEventListener;
    friend class BaronTumblePhysicsGameHooks;
    friend struct GameBaronTumbleTestAccess;
    friend void SetAllHeadBaseGraphics(const char *file_name);
};

extern GameBaronTumble g_GameBaronTumble;

// Swaps the head base of the three heads: the shared small and medium ones and the game's own.
void SetAllHeadBaseGraphics(const char *file_name);
// The pumpkin head while the Halloween season runs, the plain one otherwise.
void ApplySeasonalHeadGraphics();

// The Lua functions Game_WorldTagExists, Game_LeaveLevel and Game_RetryLevel
// (game-baron-tumble-lua.cpp); registered once.
void RegisterGameLuaFunctions();
