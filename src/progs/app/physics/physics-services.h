// The services the physics side calls without linking them: the audio manager, which plays every
// sound at the player's volume; the particle-effect manager, which resolves effect names, spawns
// effects and owns the particle pools; the screen manager, which keeps the virtual screen, its
// clock and the screen stack; the program's developer mode with the keys held; the game being
// played, with the title character's head; the achievements; and the automatic player. The
// program installs its implementations before the first world is made; until then sounds stay
// silent, effect names resolve to nothing, spawns are dropped, no particle layer exists, the
// screen is 1024 x 768 at the origin with a clock that never ticks, no screen is stacked and no
// font is known, developer mode is off, no game is current, achievements stay locked and no
// automatic player runs.
// Frame thread only, like the physics world.
#pragma once

#include <cstdint>

#include "korva-math.h"

struct KvFont;
struct KvSound;
class Actor;
class ActorShape;
struct PartFX;
class ParticlePool;
class PhysicsManager;

class PhysicsAudio {
  public:
    virtual ~PhysicsAudio() {}
    // The engine's channel handle, 0 when nothing played.
    virtual int PlaySound(KvSound *sound, float volume, float pan, float pitch) = 0;
};

// One particle pool of the effect manager as a physics world drives it; whoever created it owns
// it.
class PhysicsParticleLayer {
  public:
    virtual ~PhysicsParticleLayer() {}
    // Drops every particle and makes room for that many.
    virtual void Init(int capacity) = 0;
    // The draw scale: particle sizes are given in pixels, the world draws in world units.
    virtual void SetScale(float scale) = 0;
    virtual void Update(float dt) = 0;
    virtual void Draw() = 0;
    // The pool that effects spawn into.
    virtual ParticlePool *GetPool() = 0;
};

class PhysicsEffects {
  public:
    virtual ~PhysicsEffects() {}
    // The cached definition of that name (loaded on the first request); null for a null name.
    virtual PartFX *GetFX(const char *name) = 0;
    // Spawns the effect into the pool at a position in the pool's units; nothing for a null
    // effect or pool.
    virtual void SpawnFX(ParticlePool *pool, PartFX *effect, const Vector2 &position, float angle,
                         float delay, bool play_sound) = 0;
    // A new, empty particle layer owned by the caller.
    virtual PhysicsParticleLayer *CreateParticleLayer() = 0;
};

// The screen manager as a physics world sees it.
class PhysicsScreen {
  public:
    virtual ~PhysicsScreen() {}
    // True in the update in which the screen manager's clock crossed a multiple of the interval.
    virtual bool IsIntervalElapsed(float seconds) = 0;
    // The virtual screen in pixels.
    virtual float GetScreenWidth() = 0;
    virtual float GetScreenHeight() = 0;
    // Where the virtual screen sits inside the display, in pixels.
    virtual Vector2 GetScreenOrigin() = 0;
    // The developer's resizing mode, in which the virtual screen may change every frame.
    virtual bool IsScreenResizing() = 0;
    // Frames the screen manager has drawn so far.
    virtual int32_t GetDrawCount() = 0;
    // Where the screen manager's blinking stands in its cycle, 0 to 1.
    virtual float GetBlinkPhase() = 0;
    // Where a screen of that name sits in the screen stack, counted from the bottom; -1 when it
    // is not in it.
    virtual int GetStackIndex(const char *screen_name) = 0;
    // The font of the layouts' default text box; null when there is none.
    virtual KvFont *GetDefaultFont() = 0;
    // A click on the named component of the named screen, as its OnCompClicked receives it.
    // May arrive from inside a world's update (an actor's destruction): whatever the click
    // starts that would replace or free that world (a restart) must wait until the update ends.
    virtual void ClickComponent(const char *screen_name, const char *component_name,
                                int button_code) = 0;
};

class PhysicsDeveloper {
  public:
    virtual ~PhysicsDeveloper() {}
    virtual bool IsDeveloperMode() = 0;
    // Whether the key of that engine key code is held.
    virtual bool IsKeyDown(int key_code) = 0;
};

// A head of the title character as the physics side poses and draws it.
class PhysicsHead {
  public:
    enum { EMOTION_IDLE = 0 };
    enum { SIZE_SMALL = 0, SIZE_MEDIUM = 1 };

    virtual ~PhysicsHead() {}
    virtual void SetEmotion(int emotion) = 0;
    virtual void SetPosition(const Vector2 &position) = 0;
    virtual void SetAngle(float radians) = 0;
    virtual void SetScale(float scale) = 0;
    virtual void SetSize(int size) = 0;
    virtual void Draw() = 0;
    // The mouth in world units, where the tongue starts.
    virtual Vector2 GetMouthPosition() = 0;
};

// The ammunition the title character holds on its tongue.
struct PhysicsHeldAmmo {
    ActorShape *shape; // null when none is held
    Vector2 position;  // world units
    float angle;       // radians
};

// The aiming help: a dotted path that shows where a throw would go.
struct PhysicsAim {
    bool shown;
    Vector2 start;    // world units
    Vector2 velocity; // world units per second
    float alpha;
};

// The game being played, as the actor behaviours see it. Installed while a game is current (from
// its first load on); the behaviours act on its world, not on whichever world is drawn.
class PhysicsGame {
  public:
    virtual ~PhysicsGame() {}
    // The game's own physics world; null while it has none.
    virtual PhysicsManager *GetWorld() = 0;
    // The particle layer the game's effects spawn into; null while it has none.
    virtual PhysicsParticleLayer *GetParticleLayer() = 0;
    // Whether the current world's tags hold that word.
    virtual bool WorldTagExists(const char *tag) = 0;
    // Adds an ammunition to the front of the queue, flying in from that screen point. Called
    // from inside the world step: the game only queues it there.
    virtual void AddFlyingAmmo(const char *ammo_id, const Vector2 &screen_point) = 0;
    // One more collected item.
    virtual void AddCollectedItem() = 0;
    // One more head shot in this level; answers the level's count after it.
    virtual int AddHeadShot() = 0;
    // Milliseconds since the level started.
    virtual int32_t GetLevelTime() = 0;

    // The title character on its swing in its current pose.
    virtual void DrawBaronAndSwing(Actor *swing) = 0;
    // The tongue: its length (world units) and how far it is out (0 when in).
    virtual float GetTongueLength() = 0;
    virtual float GetTongueExtension() = 0;
    virtual void DrawTongue() = 0;
    virtual PhysicsHeldAmmo GetHeldAmmo() = 0;
    virtual PhysicsAim GetAim() = 0;
    // The ballistic path of that many points under the world's gravity, with an arrow at the end.
    virtual void DrawAimTrajectory(const Vector2 &start, const Vector2 &velocity, int steps) = 0;
    // The head the swing draws in its still pose; null while the game has none.
    virtual PhysicsHead *GetSwingHead() = 0;
};

class PhysicsAchievements {
  public:
    virtual ~PhysicsAchievements() {}
    // Unlocks it only once the player has found where achievements are shown.
    virtual void UnlockThroughGate(const char *achievement_id) = 0;
    // Unlocks it in any case.
    virtual void Unlock(const char *achievement_id) = 0;
};

class PhysicsAutoPlayer {
  public:
    virtual ~PhysicsAutoPlayer() {}
    // Whether the automatic player is driving the program.
    virtual bool IsActive() = 0;
};

class PhysicsServices {
  public:
    // Null uninstalls. The objects are not owned and must outlive their use.
    static void SetAudio(PhysicsAudio *audio);
    static void SetEffects(PhysicsEffects *effects);
    static void SetScreen(PhysicsScreen *screen);
    static void SetDeveloper(PhysicsDeveloper *developer);
    // The current game; null while none is.
    static void SetGame(PhysicsGame *game);
    static void SetAchievements(PhysicsAchievements *achievements);
    static void SetAutoPlayer(PhysicsAutoPlayer *auto_player);
    // The small head the front end keeps for previews.
    static void SetPreviewHead(PhysicsHead *head);
    static PhysicsAudio *GetAudio();
    static PhysicsEffects *GetEffects();
    static PhysicsScreen *GetScreen();
    static PhysicsDeveloper *GetDeveloper();
    static PhysicsGame *GetGame();
    static PhysicsAchievements *GetAchievements();
    static PhysicsAutoPlayer *GetAutoPlayer();
    static PhysicsHead *GetPreviewHead();

    // Forwarders that answer the defaults above while no service is installed.
    static int PlaySound(KvSound *sound, float volume, float pan, float pitch);
    static PartFX *GetFX(const char *name);
    static void SpawnFX(ParticlePool *pool, PartFX *effect, const Vector2 &position, float angle,
                        float delay, bool play_sound);
    static PhysicsParticleLayer *CreateParticleLayer();
    static bool IsIntervalElapsed(float seconds);
    static float GetScreenWidth();
    static float GetScreenHeight();
    static Vector2 GetScreenOrigin();
    static bool IsScreenResizing();
    static int32_t GetDrawCount();
    static float GetBlinkPhase();
    static bool IsScreenInStack(const char *screen_name);
    static int GetStackIndex(const char *screen_name);
    static KvFont *GetDefaultFont();
    static void ClickComponent(const char *screen_name, const char *component_name,
                               int button_code);
    static bool IsDeveloperMode();
    static bool IsKeyDown(int key_code);
    static void UnlockAchievementThroughGate(const char *achievement_id);
    static void UnlockAchievement(const char *achievement_id);
    static bool IsAutoPlayerActive();
};
