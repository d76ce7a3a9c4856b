// The particle-effect definitions, written in Lua and run in the effect manager's own Lua state,
// and the bursts that turn them into particles. One global object, g_PartFXManager, keeps up to
// 256 definitions by file name for the whole run and hands out pointers to them; a name that
// opens no file keeps none, and scripts hold at most their share of them (table-share.h).
// Threads: definitions load on the frame thread and on the screen-preloading threads. A load runs
// whole under the named mutex "PART_FX_LOAD" (the slot, the file run, the commands' globals and
// the chained and carried effects it resolves); a definition is published to lock-free lookups
// only once its load is complete, and is read-only from then on. Spawning reads definitions
// without a lock and writes only the pool it is given; the audio manager hands the sounds of a
// burst fired on another thread to the frame thread. Reloading is for the frame thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "korva-interface.h"
#include "korva-math.h"
#include "korva-types.h"
#include "particles/particle-graph.h"
#include "particles/particle.h"
#include "table-share.h"

class ParticlePool;
struct lua_State;

// Two ends a particle draws its own value between (in either order).
struct PartFXRange {
    float low;
    float high;
};

// One definition: the settings an effect file's commands set while it loads, read by the bursts
// and the particles afterwards. A plain record, not a guarded object: the loader fills it under
// the load lock and publishes it whole, and from then on nobody writes it (the preloaded-bitmaps
// flag aside, which GetFX sets once). The head of an effect is named after its file; each
// definition chained to it by PartFXAddNew is named "&" and linked by `next`. Angles are in
// radians.
struct PartFX {
    // The most particles a definition fires a burst: no pool holds more (an emitter's pool stops
    // there too), and everything past a pool's room is work that shows nothing.
    static constexpr int MAX_NUM_PARTS = 65536;

    PartFX();
    ~PartFX();
    PartFX(const PartFX &) = delete;
    PartFX &operator=(const PartFX &) = delete;

    // Back to the values a load starts from: no name, white, nothing to fire. Owned strings
    // and the bitmap and sound lists are freed (the bitmaps and sounds are not released), and
    // what they were charged for the run goes back.
    void Reset();
    // Whether `name` begins with "!": a definition that stands for nothing and reads no file.
    static bool IsEmptyName(const char *name) { return name != nullptr && name[0] == '!'; }

    char *name;
    // What the file's commands charged to the scripts' total for the run (its lists' entries,
    // its text): given back by Reset.
    size_t run_charged;
    std::atomic<bool> bitmaps_preloaded; // set once by PartFXManager::GetFX
    // Whether the file's bitmap loads each took a reference: a load whose cache mode keeps
    // nothing (an emitter's) takes none.
    bool bitmaps_counted;
    KvBitmap *bitmap_trail;
    ParticleGraph trail_graph_alpha;
    ParticleGraph trail_graph_thickness;
    int32_t trail_max_len[2];
    KvFont *font;
    char *text;
    ParticleGraph alpha_graph;
    PartFXRange alpha;
    ParticleColorGraph color_graph;
    ColorRGBA color_min;
    ColorRGBA color_max;
    PartFXRange thickness;
    int32_t emit_by_time; // bool; false fires the carried effect by distance
    PartFX *emitter;
    char *emitter_name; // only while the file loads
    float emitter_interval;
    ParticleGraph scale_graph;
    PartFXRange scale;
    bool add_age_to_age_to_die;
    bool simulate_before_birth;
    bool move_dir_from_offset;
    int16_t blend_mode; // KvBlendMode
    Vector2 area_box;   // width and height
    float area_angle;
    float area_angle_spread;
    PartFXRange area_radius;
    PartFXRange dampening_factor;
    float angle;
    float angle_spread;
    PartFXRange angle_rps;
    float move_angle;
    float move_angle_spread;
    PartFXRange speed;
    PartFXRange init_move;
    int32_t num_parts;
    Vector2 pos_offset;
    PartFXRange mass;
    PartFXRange age;
    PartFXRange age_to_die;
    ParticleFunc death_func;
    ParticleMotionFunc pos_offset_func;
    float pos_offset_func_amplitude;
    PartFXRange pos_offset_func_frequency;
    DynArray<KvBitmap *> bitmaps;
    DynArray<KvSound *> sounds;
    PartFXRange sound_volume;
    PartFXRange sound_freq;
    bool sound_on_part_birth;
    PartFX *next;
};

class PartFXManager {
  public:
    static constexpr int MAX_SLOTS = 256;
    // How many slots the definitions loaded for scripts (and their chains) may take: the rest
    // stays free for the game's own code, whatever scripts ask for. The game's whole-program
    // tests peak at 14 slots of its code and 1 of its scripts (the title's sparks), with the
    // definitions its effect files chain (AddChainedFX: 6 in its whole tree, at most 2 a file;
    // 11 slots of scripts where a test's script asks for the game's effects).
    static constexpr int SCRIPTS_SHARE = 128;
    // How many definitions a file the game's code asked for chains on the game's side before the
    // rest go on the scripts' share: the most one of the game's own files chains.
    static constexpr int GAME_CHAIN_ALLOWANCE = 2;

    PartFXManager();
    // Frees the definitions' strings and lists. The Lua state is the Lua manager's to close.
    ~PartFXManager();
    PartFXManager(const PartFXManager &) = delete;
    PartFXManager &operator=(const PartFXManager &) = delete;

    // The effect-definition commands (registered with the Lua manager once for the run), the
    // manager's Lua state (created on the first call) and the named motion functions. A second
    // call sets the same again.
    void RegisterCommands();

    // The definition of that name, loaded from its file the first time (its bitmaps loaded with
    // cacheMode); when it was cached already and refreshBitmaps is set with a cacheMode other
    // than 0, its bitmaps are loaded again. Null only for a null name. A shared empty definition
    // that fires nothing, listed nowhere, for a name that opens no file (reported as a missing
    // script file is), and when no slot is left for it: with every slot taken, or, for a script,
    // its share of them (which also ends the script function's call).
    PartFX *LoadFX(const char *name, bool refreshBitmaps, int cacheMode);
    // LoadFX (name, false, 4), with the bitmaps preloaded the first time a definition is handed
    // out this way; null for a null name.
    PartFX *GetFX(const char *name);
    // Loads (counts) or releases the bitmaps of the effect and of its chained definitions.
    void PreloadBitmaps(PartFX *fx);
    void ReleaseBitmaps(PartFX *fx);
    // Reads every cached effect again from its file; heads come back in their slots, so pointers
    // held elsewhere stay valid while no file changed its number of chained definitions (an
    // effect whose file has gone comes back empty, in its slot), each slot on the side, a
    // script's or the game's, it was taken for. A
    // developer's tool for the frame thread: it holds the load lock, but particles and other
    // threads' lookups that read a definition while it is rewritten see it half made. Refused,
    // with a warning and false, on any other thread and from inside an effect's load (an effect
    // file that calls ReloadFxs).
    bool ReloadAll();
    // At the orderly shutdown: gives back every reference the definitions took (the bitmaps,
    // trails and sounds their files loaded, and the preload GetFX made) and forgets them all, so
    // that nothing here points at a resource the engine no longer counts; a later start loads the
    // files again. The references others took through PreloadBitmaps are theirs to give back.
    void Shutdown();
    // How many particles the effect keeps alive when fired every `interval` seconds (its chain
    // and the effects its particles carry); at least 1 per definition.
    int EstimateParticleCount(const PartFX *fx, float interval);

    // One burst of the effect and of every definition chained to it into the pool, at a point
    // in pool units, turned by the angle (radians) and born after the delay (seconds); the
    // definitions' sounds play when allowed. A definition fires no more particles than the pool
    // has room for (the rest land once in the pool's dummy); a particle whose numbers come out
    // not finite is dropped at once. Nothing for a null pool or effect.
    void SpawnFX(ParticlePool *pool, const PartFX *fx, const Vector2 &position, float angle,
                 float delay, bool playSound);
    // A burst every `spacing` units along the segment, turned along it, the delay growing from
    // `delay` by `delaySpread` over the line; a spacing of 0 or less fires one burst at `from`.
    // The line stops once the pool is full, and after as many bursts as the pool had room.
    void SpawnFXAlongLine(ParticlePool *pool, const PartFX *fx, const Vector2 &from,
                          const Vector2 &to, float delaySpread, float spacing, float delay);

    // The PartFXAddNew command: a new definition in the next free slot, chained after `current`
    // and named "&". It is a record of the scripts', but for the first GAME_CHAIN_ALLOWANCE of a
    // file the game's code asked for, which are the game's as the file's head. Null (with a warning
    // naming the file, and the command's call ended) when no slot is left, or the scripts hold
    // their share.
    PartFX *AddChainedFX(PartFX *current, const char *file_name);

    // What the effect files' commands look up while a file runs: the bitmaps' cache mode of the
    // running load, whether it loads for a script (else what its file loads is the game's own),
    // and the callbacks a definition names (null for null or an unknown name).
    KvCacheMode GetLoadCacheMode() const { return (KvCacheMode)load_cache_mode_; }
    bool LoadIsForScript() const { return load_for_script_; }
    ParticleFunc FindDeathFunc(const char *name);
    ParticleMotionFunc FindMotionFunc(const char *name);

    // The effect files' Lua state; null before RegisterCommands. The Lua manager closes it.
    lua_State *GetLuaState() const { return lua_; }
    // The slots taken so far, and one of them (null outside 0 .. NumSlots() - 1), in load order:
    // an effect's head, then the definitions chained to it. For the developer's tools and tests;
    // another thread's load may be adding slots meanwhile.
    int NumSlots() const { return num_slots_; }
    const PartFX *GetSlot(int index) const;
    // What scripts hold of the slots, and their use since the last shutdown.
    const KvTableShare &GetTableShare() const { return share_; }

  private:
    friend class PartFXLoadLock;

    // Registers the commands when they are not yet, and creates the Lua state when there is none.
    void PrepareLuaState();
    // The first slot of that name among those below `count`.
    PartFX *Find(const char *name, int count);
    // The first effect read from the file of that key (KVFS_ResourceKey), among those below
    // `count`: another spelling of the file's name finds it.
    PartFX *FindFile(const std::string &key, int count);
    // Steps of a load that found nothing: a new slot, the file run, the names resolved.
    PartFX *LoadNew(const char *name, const std::string &key, int cacheMode);
    void ResolveChain(PartFX *head);
    // A fresh slot after the last one, a script's or the game's; null when all are taken, or
    // for a script its share, said as table-share.h says a refusal.
    PartFX *TakeSlot(const char *file_name, bool for_script);
    // Under the load lock: empties the table and lists the engine references its definitions
    // held, one entry per reference, for the caller to give back.
    void ForgetDefinitions(DynArray<KvBitmap *> *bitmaps, DynArray<KvSound *> *sounds);

    StringMap<ParticleFunc> death_funcs_;
    StringMap<ParticleMotionFunc> motion_funcs_;
    lua_State *lua_;
    PartFX slots_[MAX_SLOTS];
    std::string slot_keys_[MAX_SLOTS]; // of each effect's file, empty for none; as slots_
    int num_slots_;                    // slots taken; written only under the load lock
    int load_cache_mode_;              // KvCacheMode of the bitmaps the running file loads
    bool load_for_script_; // whether the running load is a script's; as load_cache_mode_
    int load_chained_;     // definitions the running file chained so far; as load_cache_mode_
    // While ReloadAll reads the effects again: the side of the slot being read again.
    bool reloading_;
    bool reload_for_script_;
    // Slots below it are complete and never written again; lookups without the lock read only
    // those.
    std::atomic<int> num_ready_;
    // Answered when no slot is left and for a name of no file: never listed, fires nothing.
    PartFX empty_fx_;
    // Written under the load lock.
    KvTableShare share_;
};

extern PartFXManager g_PartFXManager;
