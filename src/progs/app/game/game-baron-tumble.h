// The game: the title character's swing-and-throw play as the framework's game manager runs it
// and as the physics side's behaviours see it. One global object, g_GameBaronTumble, registers
// itself with the game manager when it is made and lives for the whole run; it owns the level's
// physics world, the head on the swing, the tongue, the ammunition (an AmmoSupply, which keeps the
// row, the held piece and their counts) and the end screens' phrases. Its sources are split by
// concern: game-baron-tumble.cpp (record, loading, the current level, phrases, the physics side's
// questions), -level.cpp (setting a level up), -update.cpp (the frame and the swing's state
// machine, winning and losing), -throws.cpp (the queue, throws and input), -kills.cpp (the physics
// listeners, combos and the aim trajectory), -draw.cpp (drawing and the title character's pose),
// -lua.cpp (its Lua function).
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
#include "managers/game-manager.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"

class ActorShape;
class Screen;
class UIComp;

// The title character's state (`GameBaronTumble::state`); 10 is not used.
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
    bool HasStateToSave() override { return levelRunning; }
    bool SupportsSaveState() override { return false; }
    void Update(float dt) override;
    void Draw() override;
    void DrawHUD() override;
    bool OnInputEvent(KvEvent *event) override;
    bool OnCompClicked(UIComp *comp, int button) override;

    // --- PhysicsGame
    PhysicsManager *GetWorld() override;
    PhysicsParticleLayer *GetParticleLayer() override;
    bool WorldTagExists(const char *tag) override;
    // Inside the world step only queued; added once the step is over.
    void AddFlyingAmmo(const char *ammo_id, const Vector2 &screen_point) override;
    void AddCollectedItem() override { collectedItems++; }
    int AddHeadShot() override { return ++headShotsThisLevel; }
    int32_t GetLevelTime() override { return msInLevel; }
    void DrawBaronAndSwing(Actor *swing) override;
    float GetTongueLength() override { return tongueLength; }
    float GetTongueExtension() override { return tongueExtension; }
    void DrawTongue() override { tongue.Draw(); }
    PhysicsHeldAmmo GetHeldAmmo() override;
    PhysicsAim GetAim() override;
    void DrawAimTrajectory(const Vector2 &start, const Vector2 &velocity, int steps) override;
    PhysicsHead *GetSwingHead() override { return &head; }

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
    const AmmoSupply &Ammo() const { return ammo; }
    // A throw has been made in this level.
    bool HasThrown() const { return ammo.Throws() > 0; }
    void AddAmmo(const char *name, float progress);
    void RemoveAmmo();
    bool HasAmmoArrived() const { return ammo.HasArrived(); }
    bool CanRelease() const { return ammo.Held() != nullptr && state == BARON_SWING; }
    float GetThrowDirection(float offset) const;
    Vector2 GetReleaseVelocity(float offset) const;
    float GetHeldAmmoAngle() const { return heldAmmoAngle; }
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

    // Developer mode and the keys held, as the program's settings and the engine tell them.
    static bool IsDeveloperMode();
    static bool IsKeyHeld(int key_code);

    int32_t killsPerExtraRock;
    int levelWonChannel; // the engine's channel of the level-won jingle; 0 when none
    Vector2 restPosition;
    bool deathRayActive;
    float deathRayTime;
    bool mirrored;
    bool musicPlaying;
    bool hudHidden;
    KvSound *music;

    // --- Per level: cleared by InitLevel
    char levelFile[kLevelFileSize];
    bool levelRunning;
    int32_t msInLevel;
    int32_t msPendingStats;

    TongueCurve tongue;
    CharacterHead head;
    Screen *screen;
    Actor *projectile;
    double projectileDistance;
    Vector2 projectileLastPosition;
    int32_t headShotsThisLevel;
    int32_t collectedItems;
    PhysicsManager world;
    Actor *boss;
    int32_t comboCount;
    float timeFactor;
    int32_t state;
    float stateProgress;
    float stateRate;
    Vector2 releasePosition;
    Vector2 releaseVelocity;
    int32_t swingTimeMs;
    float previousSwingAngle;
    float swingAngle;
    float swingSpeed;
    float swingDirection;
    Vector2 tongueTip;
    float tongueLength;
    float tongueExtension;
    float heldAmmoAngle;
    Vector2 fetchTarget;
    float fetchFromQueue;
    bool showAim;
    Vector2 aimStart;
    Vector2 aimVelocity;
    float aimAlpha;
    bool fromEditor;
    bool openEditorOnEnter;
    DynArray<OwnedString> winPhrasesBest;
    DynArray<OwnedString> winPhrasesGood;
    DynArray<OwnedString> winPhrasesPlain;
    OwnedString extraSetWinPhrase;
    DynArray<OwnedString> losePhrases;
    OwnedString levelName;
    OwnedString levelTags;
    OwnedString levelSet;
    OwnedString levelEffects;

    // No required target is left (as counted at the start of the latest frame).
    bool IsCleared() const { return cleared; }
    // Seconds the level has been decided and at rest.
    float GetEndTimer() const { return endTimer; }
    // Extra rocks earned in this level.
    int32_t GetExtraRocks() const { return extraRocksThisLevel; }

  private:
    // An extra rock asked for while the world stepped, added once the step is over.
    struct PendingAmmo {
        OwnedString name;
        Vector2 screenPoint;
        KvSound *arrivalSound;
    };

    void FillPhrases();
    // InitLevel's parts (-level.cpp).
    void ApplyWardrobeAndHead();
    const char *ResolveLevelFile(const char *level_file);
    // Both answer whether the world's list gave a piece that can be thrown (or is not used).
    bool ApplyWorldModifiers();
    bool BuildAmmoQueue();
    void CheckPlayable(const char *file, bool has_ammo);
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

    DynArray<PendingAmmo> pendingAmmo;
    TimingSearch search_;
    AmmoSupply ammo;
    int32_t extraRocksThisLevel;
    // Set while InitLevel builds the level's own pieces, which the timing search keeps; other
    // pieces (extra rocks) are refused while it runs.
    bool buildingAmmoQueue;
    bool cleared;
    float endTimer;
    // Seconds spent waiting for the world to come to rest with nothing left to throw.
    float restWaitTimer;
    // The level has no swing or nothing to throw: it ends as lost.
    bool unplayable;
    bool behaviorsCreated;
    static GameBaronTumble *current;

    friend class BaronTumblePhysicsEventListener;
    friend struct GameBaronTumbleTestAccess;
};

extern GameBaronTumble g_GameBaronTumble;

// Swaps the head base of the three heads: the shared small and medium ones and the game's own.
void SetAllHeadBaseGraphics(const char *file_name);
// The pumpkin head while the Halloween season runs, the plain one otherwise.
void ApplySeasonalHeadGraphics();

// The Lua function Game_WorldTagExists (game-baron-tumble-lua.cpp); registered once.
void RegisterGameLuaFunctions();
