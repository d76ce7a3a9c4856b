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
    ActorMaterial *otherMaterial;
    DynArray<KvSound *> sounds;

    HitSoundEntry() : otherMaterial(nullptr) {}
};

class ActorMaterial {
  public:
    OwnedString name;
    float density;
    float friction;
    float restitution;
    float hit_points;
    float damage;
    float linear_damping;
    float angular_damping;
    float damage_threshold;
    PartFX *fx_destroyed;
    PartFX *fx_hit;
    PartFX *fx_damaged;
    DynArray<HitSoundEntry> hitSounds;
    DynArray<KvSound *> destroySounds;

    // Every number 0, no effects, no sounds: what a name missing from "materials.xml" keeps.
    ActorMaterial();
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

    // Adds the sound to this material's row for the other material, making the row when needed.
    void AddHitSound(ActorMaterial *other, KvSound *sound);
    // Plays one sound, at random, of this material's row for the other material, centred, through
    // the physics audio service; nothing without such a row. The position is not used.
    void PlayHitSound(ActorMaterial *other, const Vector2 &position, float volume, float pitch);

  private:
    void ReadFrom(const char *database_name);
};

class HitSoundTable {
  public:
    // Reads the "HIT_SOUNDS" rows of "sounds.xml" into the materials' hitSounds lists: each row
    // sounds for its first material against its second only. Called once, when the physics
    // manager initialises.
    static void Load();
};
