// Actor materials (wood, steel, brick, the rock ...): the physical defaults of the shapes made of
// them, their effects and sounds, read on demand from "materials.xml", and the directional
// hit-sound table read once from "sounds.xml". Materials are created on their first request and
// live for the whole run. Frame thread only.
#pragma once

#include "korva-string.h"
#include "korva-types.h"

struct KvSound;
struct PartFX;
struct Vector2;

class ActorMaterial;

// One row of the hit-sound table as its first material keeps it: the material struck and the
// sounds to choose from. Copies share the sounds.
struct HitSoundEntry {
    ActorMaterial *other_material;
    DynArray<KvSound *> sounds;

    HitSoundEntry() : other_material(nullptr) {}
};

// A material's numbers and effects as "materials.xml" gives them: a plain record, which every
// shape made of the material copies when it loads.
struct MaterialValues {
    float density = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    float hit_points = 0.0f;
    float damage = 0.0f;
    float linear_damping = 0.0f;
    float angular_damping = 0.0f;
    float damage_threshold = 0.0f;
    PartFX *fx_destroyed = nullptr;
    PartFX *fx_hit = nullptr;
    PartFX *fx_damaged = nullptr;
};

class ActorMaterial {
  public:
    // Every number 0, no effects, no sounds: what a name missing from "materials.xml" keeps.
    ActorMaterial() = default;
    ActorMaterial(const ActorMaterial &) = delete;
    ActorMaterial &operator=(const ActorMaterial &) = delete;

    // The material of that name (case-sensitive), created and read from "materials.xml" on its
    // first request; a name the file lacks is reported once and keeps every number at 0. Null
    // only for a null name.
    static ActorMaterial *GetByName(const char *name);
    // The first material ever created (the fallback of shapes that name none), or null.
    static ActorMaterial *GetFirst();
    static int GetCount();
    static ActorMaterial *GetByIndex(int index);
    // Deletes every material. Only for tests and tools that start over: shapes and actors still
    // pointing at materials are left dangling.
    static void DeleteAll();
    // At the orderly shutdown: every material gives back its destruction and hit sounds and
    // forgets them, so that nothing points at a sound the engine no longer counts. The materials
    // themselves stay, with their numbers and effects, for the shapes that point at them.
    static void ReleaseAllSounds();

    // Adds the sound to this material's row for the other material, making the row when needed.
    void AddHitSound(ActorMaterial *other, KvSound *sound);
    // Plays one sound, at random, of this material's row for the other material, centred, through
    // the physics audio service; nothing without such a row. The position is not used.
    void PlayHitSound(ActorMaterial *other, const Vector2 &position, float volume, float pitch);
    // Plays one of the material's destruction sounds, at random, centred, a little softer or
    // louder and higher or lower each time; nothing for a material without any.
    void PlayDestroySound();

    // The name it was made under: the key it is found by, which never changes.
    const OwnedString &GetName() const { return name_; }
    const MaterialValues &GetValues() const { return values_; }
    // Its rows of the hit-sound table, in the order they were made.
    const DynArray<HitSoundEntry> &GetHitSounds() const { return hit_sounds_; }
    // The destruction sounds, in the order the file names them.
    const DynArray<KvSound *> &GetDestroySounds() const { return destroy_sounds_; }

  private:
    OwnedString name_;
    MaterialValues values_;
    DynArray<HitSoundEntry> hit_sounds_;
    DynArray<KvSound *> destroy_sounds_;

    void ReadFrom(const char *database_name);
};

class HitSoundTable {
  public:
    // Reads the "HIT_SOUNDS" rows of "sounds.xml" into the materials' hit-sound rows: each row
    // sounds for its first material against its second only. Called once, when the physics
    // manager initialises.
    static void Load();
};
