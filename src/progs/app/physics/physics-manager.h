// The physics manager: one Box2D world and every actor in it. It creates and destroys the world,
// steps it once per frame in equal sub-steps, runs the behaviours and the patrol movement, fades
// forcefields and dying actors, removes what died or fell out of the world, draws the world
// between its two particle layers, and keeps the camera that shows it. The game, the level editor
// (in editor mode) and every world preview own a manager of their own.
// Frame thread only; Box2D's callbacks run inside Update on the same thread.
#pragma once

#include <cstdint>

#include "korva-math.h"
#include "korva-string.h"
#include "korva-types.h"
#include "physics/actor-contact-listener.h"
#include "physics/physics-debug-draw.h"

class Actor;
class ActorShape;
struct PartFX;
class PhysicsParticleLayer;
class ShapeCache;
class b2Body;
class b2World;

// What the game hears of its world. Not owned by the manager.
class PhysicsEventListener {
  public:
    virtual ~PhysicsEventListener() {}
    // An actor's behaviour agreed to its destruction; drop every pointer to it: the record goes
    // when its fade ends, or at once with the world.
    virtual void OnActorDestroyed(Actor *actor) = 0;
    // Two actors began to touch.
    virtual void OnActorsContact(Actor *actor_a, Actor *actor_b) = 0;
};

// Game drawing inside the world's transform. Not owned by the manager.
class PhysicsGameHooks {
  public:
    virtual ~PhysicsGameHooks() {}
    // After the front particle layer.
    virtual void DrawOverlay() = 0;
};

// A rectangle in world units; y grows downwards, so y1 is the top and y2 the bottom.
struct WorldRect {
    float x1, y1, x2, y2;

    WorldRect() : x1(0.0f), y1(0.0f), x2(0.0f), y2(0.0f) {}
    WorldRect(float x1_, float y1_, float x2_, float y2_) : x1(x1_), y1(y1_), x2(x2_), y2(y2_) {}
};

class PhysicsManager {
  public:
    // The manager that most recently started Update, Draw, PrerenderStatic, a world load or a
    // point query. Null once that manager is gone. The contact listener and the queries do not
    // rely on it: each acts on the manager whose world it runs in.
    static PhysicsManager *GetCurrent() { return current_; }

    // Puts back, when it ends, the manager that was current when it began; given a manager (or
    // null), makes that one current meanwhile. For a temporary manager, such as a world
    // preview's, that must leave the current one as it found it. The manager it puts back must
    // outlive it.
    class CurrentScope {
      public:
        CurrentScope() : previous_(current_) {}
        explicit CurrentScope(PhysicsManager *manager) : previous_(current_) { current_ = manager; }
        ~CurrentScope() { current_ = previous_; }
        CurrentScope(const CurrentScope &) = delete;
        CurrentScope &operator=(const CurrentScope &) = delete;

      private:
        PhysicsManager *previous_;
    };

    // Pixels per world unit at zoom 1, and Box2D's iteration counts for a sub-step.
    static const float kPixelsPerUnit;
    static const int kVelocityIterations = 6;
    static const int kPositionIterations = 3;
    // Each frame runs one sub-step per this many seconds of frame time, at least one.
    static const float kSubStep;
    // The sub-steps of one frame at most by default: the longest frame the core passes on
    // unchanged (200 ms) still runs in full.
    static constexpr int kMaxSubSteps = 10;
    // The capacity of each particle layer.
    static const int kParticleCapacity = 1536;

    PhysicsManager();
    // Frees the world and its actors when the owner has not, and stops being current.
    ~PhysicsManager();
    PhysicsManager(const PhysicsManager &) = delete;
    PhysicsManager &operator=(const PhysicsManager &) = delete;

    // The physics side's one-time start-up: the "DEFAULT" behaviour, the hit sounds and the list
    // of actor files. Runs once, before any world is loaded.
    static bool Initialize(ShapeCache *cache);

    // --- World lifecycle
    // A new, empty world with gravity (0, 10) and its ground body; an old world goes first.
    void CreateWorld();
    // Deletes the world and frees every actor; the shapes in use keep their bitmaps loaded until
    // the shape cache lets go of them (the next world usually needs most of them).
    void DestroyWorld();
    b2World *GetWorld() const { return world_; }
    // The static body at the origin that joints of attached actors hang on.
    b2Body *GetGroundBody() const { return ground_body_; }

    void SetEventListener(PhysicsEventListener *listener) { event_listener_ = listener; }
    PhysicsEventListener *GetEventListener() const { return event_listener_; }
    void SetGameHooks(PhysicsGameHooks *hooks) { game_hooks_ = hooks; }
    PhysicsGameHooks *GetGameHooks() const { return game_hooks_; }

    // Both need a world; a gravity that is not finite is refused.
    void SetGravity(float x, float y);
    Vector2 GetGravity() const;

    // Box2D's iteration counts for each sub-step (6 and 3 unless changed); each at least 1.
    void SetIterations(int velocity_iterations, int position_iterations);
    int GetVelocityIterations() const { return velocity_iterations_; }
    int GetPositionIterations() const { return position_iterations_; }

    // At most this many sub-steps in one Update (kMaxSubSteps unless changed; at least 1). A
    // frame longer than that many sub-steps of kSubStep is simulated only that far: the world
    // runs slower for the frame instead of freezing to catch up.
    void SetMaxSubSteps(int max_sub_steps);
    int GetMaxSubSteps() const { return max_sub_steps_; }

    // The level editor's mode: the world is stepped, but nothing else of the update runs,
    // destruction is immediate and decorations get fixtures. Set before loading a world.
    void SetEditorMode(bool on) { editor_mode_ = on; }
    bool IsEditorMode() const { return editor_mode_; }

    // --- Stepping
    // One frame of dt seconds: particle layers and the view transform always; with dt above 0,
    // max(1, trunc(dt / kSubStep)) equal sub-steps (no more than the cap) of world step,
    // behaviours, patrol, fades and removals. After every world step an actor whose body is no
    // longer finite is removed, with a warning naming its shape. Needs a world.
    void Update(float dt);
    // The built-in patrol of MOVE_LEFT_RIGHT and MOVE_UP_DOWN actors for a sub-step of h seconds.
    void UpdatePatrolMovement(Actor *actor, float h);
    // False while some actor carrying none of the excluded flags is not at rest. Decorations are
    // not looked at.
    bool IsWorldAtRest(uint32_t excluded_flags) const;
    // An actor is at rest unless its body is awake and moves faster than 0.35 world units per
    // second; one without a body always is.
    static bool IsActorAtRest(const Actor *actor);
    // Milliseconds of the engine clock when the latest Update started.
    int32_t GetLastUpdateTime() const { return last_update_time_; }

    // --- Actors
    // A new actor of the shape at the position (world units) with the angle (radians). The
    // shape's layer wins over the argument; LAYER_BACKGROUND makes a decoration (no fixtures in
    // play), anything else a physical actor. Null, with a popup, when there is no world or shape,
    // inside a world step, or for a position or angle that is not finite; a scale that is not a
    // finite positive number becomes 1.
    Actor *CreateActor(ActorShape *shape, const Vector2 &position, float angle, float scale,
                       int32_t layer);
    // The same with flags of its own in place of the shape's (a level's placement gives them);
    // its joints, sensors and forcefield follow these flags.
    Actor *CreateActor(ActorShape *shape, const Vector2 &position, float angle, float scale,
                       int32_t layer, uint32_t flags);
    // Ends an actor the ordinary way: its behaviour may refuse; otherwise it starts to fade out,
    // its destruction effects play and the event listener hears of it. In editor mode the actor
    // is freed at once, silently.
    void DestroyActor(Actor *actor);
    // Removes an actor at once, without effects or notification. Refused inside a world step.
    void FreeActor(Actor *actor);
    // The effects of a destruction: the shape's fx_destroyed, one of its material's destruction
    // sounds, and fx_hit debris over a polygon's outline.
    void PlayDestroyEffects(Actor *actor);
    // The FOREGROUND actors and the BACKGROUND decorations, each in creation order.
    const DynArray<Actor *> &GetActors() const { return actor_list_; }
    const DynArray<Actor *> &GetDecorations() const { return decoration_list_; }

    // --- Hits, damage and explosions (nothing of it in editor mode)
    // True when the actor's health is 0 or below after the hit. Amounts below the shape's
    // threshold and hits on IMMORTAL actors do nothing; a forcefield takes a hit instead of the
    // actor, and one above 1 breaks it (a double one becomes single) and pushes the attacker away.
    bool DamageActor(Actor *actor, float amount, Actor *attacker);
    // Pushes everything with a fixture near the centre away from it, fading to nothing at the
    // radius, and damages the REQUIRED_TARGET actors within half the radius (SENSOR ones are
    // only pushed); the excluded actor (the one exploding) is left alone.
    void Explode(const Vector2 &centre, float radius, float force, Actor *excluded);
    // One actor's push of such an explosion, without damage. An actor exactly at the centre has
    // no direction to go and stays.
    void PushActorAway(const Vector2 &centre, float radius, float force, Actor *actor);
    // The actor's side of an impact at that speed: louder when faster, once per 200 ms for all
    // actors of its shape.
    void PlayHitSound(Actor *actor, Actor *other, float speed);
    // The effect into the front particle layer, at once and with its sound.
    void SpawnFrontEffect(PartFX *effect, const Vector2 &position, float angle);

    // --- Queries (decorations in play have no fixtures and are never found)
    // The first actor Box2D reports whose fixture's broad-phase box touches the pixel around the
    // point (world units); null when none. This manager becomes current.
    Actor *GetActorAt(const Vector2 &point);
    // Every actor whose fixtures' broad-phase boxes overlap the box, once per fixture (a chain
    // once per edge), in Box2D's order.
    DynArray<Actor *> QueryBox(const Vector2 &centre, float width, float height);
    // The live actors (not dying) carrying any of the bits, in list order, and their number.
    DynArray<Actor *> GetActorsWithFlags(uint32_t bits) const;
    int32_t CountActorsWithFlags(uint32_t bits) const;
    // The first actor carrying all of the bits, dying or not.
    Actor *FindActorWithFlags(uint32_t bits) const;
    // The first actor made from the shape, and how many are, dying or not.
    Actor *FindActorByShape(const ActorShape *shape) const;
    int32_t CountActorsByShape(const ActorShape *shape) const;

    // --- Drawing
    // Decorations, actors, then the actors' foreground parts between the two particle layers,
    // under the screen origin and the view transform; prerendered actors are skipped.
    void Draw();
    // Draws the decorations and the static immortal actors once, under the view transform alone,
    // and marks them so that Draw leaves them out.
    void PrerenderStatic();
    static bool IsPrerenderable(const Actor *actor);
    PhysicsParticleLayer *GetBackLayer() const { return back_layer_; }
    PhysicsParticleLayer *GetFrontLayer() const { return front_layer_; }

    // --- Camera, view and bounds
    // Stores the centre (world units) and rebuilds the view offset and transform.
    void SetCameraCenter(const Vector2 &centre);
    Vector2 GetCameraCenter() const { return camera_center_; }
    Vector2 GetViewOffset() const { return view_offset_; }
    // Refused unless finite and above 0.
    void SetZoom(float zoom);
    float GetZoom() const { return zoom_; }
    float GetPixelsPerUnit() const { return pixels_per_unit_; }
    // The scale between world units and pixels at zoom 1, and so the units per pixel; a new
    // world starts at kPixelsPerUnit. Refused unless finite and above 0.
    void SetPixelsPerUnit(float pixels_per_unit);
    float GetUnitsPerPixel() const { return units_per_pixel_; }
    // World to screen pixels, without the screen origin.
    const Matrix4 &GetViewTransform() const { return view_transform_; }
    // Zoom so that the 4:3 rectangle's width fills the virtual screen, centred on the rectangle
    // and lifted when the rectangle is relatively wider than the screen.
    void FitViewToBounds();
    // The editors' bounds: what the terrain (chains and every shape of the TERRAIN category:
    // outlines and pictures) and the origin cover, made 4:3 upwards from the terrain's bottom,
    // set with SetBoundsAndViews. Without terrain the bounds stay, with a warning popup, and the
    // answer is false.
    bool CalculateBounds();
    // Whether the world holds terrain (a chain, or a shape of the TERRAIN category): the ground
    // the level stands on, which CalculateBounds measures.
    bool HasTerrain() const;
    // Whether the point lies in the ground: inside the outline of a terrain piece, or under a
    // chain (a chain is the ground's surface, the ground below it; a closed one holds the ground
    // inside). What pushes a body this far has pushed it through the ground.
    bool IsInsideTerrain(const Vector2 &point) const;
    // Bounds as a world file gives them: they are also the 16:9 rectangle, and the 4:3 one is as
    // wide and centred on them.
    void SetBoundsAndViews(const WorldRect &bounds);
    Vector2 WorldToScreen(const Vector2 &world_point) const;
    Vector2 ScreenToWorld(const Vector2 &screen_point) const;
    // The point kept inside the view shrunk by the margins (world units).
    Vector2 ClampToView(const Vector2 &point, float margin_x, float margin_y) const;
    bool IsAboveView(const Vector2 &point, float margin) const;
    bool IsOutsideView(const Vector2 &point, float margin_x, float margin_y) const;
    // Left, right or below the world bounds by more than the margin; nothing is outside above.
    bool IsOutsideWorld(float x, float y, float margin) const;
    const WorldRect &GetWorldBounds() const { return world_bounds_; }
    void SetWorldBounds(const WorldRect &bounds) { world_bounds_ = bounds; }
    const WorldRect &GetView16x9() const { return view_16x9_; }
    void SetView16x9(const WorldRect &rect) { view_16x9_ = rect; }
    const WorldRect &GetView4x3() const { return view_4x3_; }
    void SetView4x3(const WorldRect &rect) { view_4x3_ = rect; }

    // --- World files
    // Builds a fresh world from the world file: settings from "info" (defaults where missing),
    // then the actors and the decorations it places. An unreadable file (or a null name) gives
    // the empty default world; always true. Bounds written the wrong way round (x1 > x2 or
    // y1 > y2) are put in order, with a warning that names the file.
    bool LoadWorld(const char *file_name);
    // Whether the file reads as a world file: "info" with the world's bounds, or placed actors.
    // Actor files and the other data files are not.
    static bool IsWorldFile(const char *file_name);
    // Writes the world as a world file, whole or not at all: "res://data/<name>" unless the name
    // starts with "data/" or carries a prefix. The file lists the actors in their saving order
    // (SortActorsForSaving); the world's lists keep theirs. False when the file cannot be
    // written.
    bool SaveWorld(const char *file_name);
    // Where SaveWorld writes a name: "res://data/<name>", or the name itself ("data/..." goes
    // through the search paths). Null for null.
    static OwnedString GetSavePath(const char *file_name);
    // In place: the static actors first, then the others, each part grouped by shape name;
    // actors of one shape keep their order (a sorted list stays as it is).
    static void SortActorsForSaving(DynArray<Actor *> *list);
    // The editor's terrain change: every live actor whose shape name holds the current terrain
    // word is replaced, once, by an actor of the shape named with the new word instead.
    void ReplaceTerrainActors(const char *new_word);
    // The second "_"-separated word of the background name ("blue" of "Terrain_blue"); empty
    // when there is none.
    OwnedString GetTerrainWord() const;

    // --- What the world file gave
    const OwnedString &GetWorldName() const { return world_name_; }
    const OwnedString &GetWorldTags() const { return world_tags_; }
    // The line the game's hint box shows while the Baron waits for a throw (untranslated; empty
    // when the level has none).
    const OwnedString &GetWorldHint() const { return world_hint_; }
    const OwnedString &GetBackgroundName() const { return background_name_; }
    // The level's ammunition list; null without one.
    const char *GetAmmos() const { return ammos_; }
    // The level editor's changes: a copy of the list replaces the old one (null: none).
    void SetAmmos(const char *list);
    void SetWorldTags(const char *tags) { world_tags_.Set(tags); }

  private:
    void CreateJoints(Actor *actor);
    // How far the patrol may carry the actor from its start along its axis: its range, and the
    // way it takes to stop from full speed once past it.
    static float PatrolTravel(const Actor *actor);
    // A floor: what patrols left and right without gravity. It rides on a rail at its height,
    // and only what touches it from the side stands in its way.
    static bool IsPatrollingFloor(const Actor *actor);
    void BreakForcefield(Actor *actor, Actor *attacker);
    // The part of a sub-step that one actor of the actor list gets; false when it was freed.
    bool UpdateActor(Actor *actor, float h, float dt, bool damage_tick);
    void RebuildViewTransform();
    // Frees every actor whose body moved beyond finite numbers; the event listener hears of
    // those it had not heard of yet.
    void RemoveNonFiniteBodies();
    // Decorations, actors, then the actors' foreground parts, of those marked as given.
    void DrawActors(bool prerendered);

    static PhysicsManager *current_;

    Vector2 camera_center_;
    Vector2 view_offset_;
    PhysicsDebugDraw debug_draw_;
    ActorContactListener contact_listener_{this};
    WorldRect world_bounds_;
    WorldRect view_16x9_;
    WorldRect view_4x3_;
    b2World *world_;
    DynArray<Actor *> decoration_list_;
    DynArray<Actor *> actor_list_;
    OwnedString world_name_;
    OwnedString world_tags_;
    OwnedString world_hint_;
    bool editor_mode_;
    float zoom_;
    float pixels_per_unit_;
    float units_per_pixel_;
    Matrix4 view_transform_;
    OwnedString background_name_;
    PhysicsParticleLayer *back_layer_;
    PhysicsParticleLayer *front_layer_;
    float step_accumulator_;
    b2Body *ground_body_;
    char *ammos_;
    PhysicsEventListener *event_listener_;
    PhysicsGameHooks *game_hooks_;
    int32_t last_update_time_;
    int velocity_iterations_;
    int position_iterations_;
    int max_sub_steps_;
};
