// The table of effect definitions: loading a file into it, lookups by name, the bitmaps of a
// chain, reloading everything, and how many particles an effect keeps alive.
#include "particles/part-fx-manager.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "bitmap.h"
#include "file-system.h"
#include "korva-string.h"
#include "lua/lua-manager.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager-lua.h"
#include "particles/particle-motion.h"
#include "particles/particle-pool.h"
#include "script-keep.h"
#include "work-watch.h"

PartFXManager g_PartFXManager;

namespace {

const char kLoadMutex[] = "PART_FX_LOAD";

// How often this thread has entered the load lock: a load resolves the effects its file names
// from inside its own load, and the core's mutexes are not recursive.
thread_local int load_lock_depth = 0;

} // namespace

// Held around every load and every change of the table. The outermost holder publishes the
// slots it completed to the lock-free lookups when it lets go.
class PartFXLoadLock {
  public:
    explicit PartFXLoadLock(PartFXManager *manager) : manager_(manager), mutex_(nullptr) {
        if (load_lock_depth++ > 0)
            return;
        mutex_ = kv->GetMutex(kLoadMutex);
        kv->LockMutex(mutex_);
    }
    ~PartFXLoadLock() {
        if (--load_lock_depth > 0)
            return;
        manager_->num_ready_.store(manager_->num_slots_, std::memory_order_release);
        kv->UnlockMutex(mutex_);
    }
    PartFXLoadLock(const PartFXLoadLock &) = delete;
    PartFXLoadLock &operator=(const PartFXLoadLock &) = delete;

    static bool HeldByThisThread() { return load_lock_depth > 0; }

  private:
    PartFXManager *manager_;
    KvMutex *mutex_;
};

PartFX::PartFX()
    : name(nullptr), run_charged(0), bitmaps_preloaded(false), text(nullptr),
      emitter_name(nullptr) {
    Reset();
}

PartFX::~PartFX() {
    KV_Free(name);
    KV_Free(text);
    KV_Free(emitter_name);
}

void PartFX::Reset() {
    ScriptKeepLetGoForTheRun(run_charged);
    run_charged = 0;
    KV_Free(name);
    KV_Free(text);
    KV_Free(emitter_name);
    name = nullptr;
    text = nullptr;
    emitter_name = nullptr;
    bitmaps_preloaded.store(false);
    bitmaps_counted = false;
    bitmap_trail = nullptr;
    trail_graph_alpha = ParticleGraph();
    trail_graph_thickness = ParticleGraph();
    trail_max_len[0] = trail_max_len[1] = 0;
    font = nullptr;
    alpha_graph = ParticleGraph();
    alpha = PartFXRange{1.0f, 1.0f};
    color_graph = ParticleColorGraph();
    color_min = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    color_max = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    thickness = PartFXRange{1.0f, 1.0f};
    emit_by_time = 0;
    emitter = nullptr;
    emitter_interval = 0.0f;
    scale_graph = ParticleGraph();
    scale = PartFXRange{1.0f, 1.0f};
    add_age_to_age_to_die = false;
    simulate_before_birth = false;
    move_dir_from_offset = false;
    blend_mode = KV_BLEND_NORMAL;
    area_box = Vector2(0.0f, 0.0f);
    area_angle = 0.0f;
    area_angle_spread = 0.0f;
    area_radius = PartFXRange{0.0f, 0.0f};
    dampening_factor = PartFXRange{1.0f, 1.0f};
    angle = 0.0f;
    angle_spread = 0.0f;
    angle_rps = PartFXRange{0.0f, 0.0f};
    move_angle = 0.0f;
    move_angle_spread = 0.0f;
    speed = PartFXRange{0.0f, 0.0f};
    init_move = PartFXRange{0.0f, 0.0f};
    num_parts = 0;
    pos_offset = Vector2(0.0f, 0.0f);
    mass = PartFXRange{0.0f, 0.0f};
    age = PartFXRange{0.0f, 0.0f};
    age_to_die = PartFXRange{0.0f, 0.0f};
    death_func = nullptr;
    pos_offset_func = nullptr;
    pos_offset_func_amplitude = 0.0f;
    pos_offset_func_frequency = PartFXRange{0.0f, 0.0f};
    bitmaps.Clear();
    sounds.Clear();
    sound_volume = PartFXRange{1.0f, 1.0f};
    sound_freq = PartFXRange{1.0f, 1.0f};
    sound_on_part_birth = false;
    next = nullptr;
}

PartFXManager::PartFXManager()
    : lua_(nullptr), num_slots_(0), load_cache_mode_(0), load_for_script_(false), load_chained_(0),
      reloading_(false), reload_for_script_(false), num_ready_(0),
      share_("effect", MAX_SLOTS, SCRIPTS_SHARE) {}

PartFXManager::~PartFXManager() {}

void PartFXManager::PrepareLuaState() {
    RegisterPartFXCommands();
    if (lua_ == nullptr) {
        lua_ = g_LuaManager.CreateLuaState();
        if (lua_ == nullptr) {
            kv->Log(KV_LOG_ERROR,
                    "PartFXManager: no Lua state for the effect files; effects stay empty.\n");
            return;
        }
    }
}

void PartFXManager::RegisterCommands() {
    PartFXLoadLock lock(this);
    PrepareLuaState();
    motion_funcs_.Set("Waves", Waves);
    motion_funcs_.Set("WavesBackward", WavesBackward);
    motion_funcs_.Set("WavesConstantAmplitude", WavesConstantAmplitude);
    motion_funcs_.Set("SpiralConstantAmplitude", SpiralConstantAmplitude);
    motion_funcs_.Set("Spiral", Spiral);
    motion_funcs_.Set("SpiralBackward", SpiralBackward);
}

ParticleFunc PartFXManager::FindDeathFunc(const char *name) {
    return name != nullptr && death_funcs_.Has(name) ? *death_funcs_.Get(name) : nullptr;
}

ParticleMotionFunc PartFXManager::FindMotionFunc(const char *name) {
    return name != nullptr && motion_funcs_.Has(name) ? *motion_funcs_.Get(name) : nullptr;
}

const PartFX *PartFXManager::GetSlot(int index) const {
    return index >= 0 && index < num_slots_ ? &slots_[index] : nullptr;
}

PartFX *PartFXManager::Find(const char *name, int count) {
    for (int i = 0; i < count; i++)
        if (KV_StrEqual(slots_[i].name, name))
            return &slots_[i];
    return nullptr;
}

PartFX *PartFXManager::FindFile(const std::string &key, int count) {
    for (int i = 0; !key.empty() && i < count; i++)
        if (slot_keys_[i] == key)
            return &slots_[i];
    return nullptr;
}

PartFX *PartFXManager::TakeSlot(const char *file_name, bool for_script) {
    KvTableAnswer answer = share_.Admit(for_script, num_slots_ < MAX_SLOTS);
    if (answer != KvTableAnswer::TAKE) {
        if (share_.Refused(answer, "PartFXManager", file_name) && answer == KvTableAnswer::FULL)
            kv->Popup(KV_LOG_WARNING,
                      "PartFXManager: all %d effect slots are taken; '%s' is left empty.\n",
                      MAX_SLOTS, file_name ? file_name : "");
        return nullptr;
    }
    share_.Took(num_slots_, for_script);
    slot_keys_[num_slots_].clear();
    PartFX *fx = &slots_[num_slots_++];
    fx->Reset();
    fx->bitmaps_counted =
        load_cache_mode_ != KV_CACHE_NOTHING && load_cache_mode_ != KV_CACHE_LOOKUP_ONLY;
    return fx;
}

PartFX *PartFXManager::AddChainedFX(PartFX *current, const char *file_name) {
    if (current == nullptr)
        return nullptr;
    // The file's own script makes it. A file a script asked for chains on the scripts' share; a
    // file the game's code asked for chains its first GAME_CHAIN_ALLOWANCE definitions on the
    // game's side, as many as the game's own files need, so that its effects fire whole however
    // much of their share scripts hold, and the rest on the scripts' share: a file the game asks
    // for by a name a mod may ship (or may have named in a data file) takes no more of the
    // game's side than that, and the rest of the table stays free for the game's own effects.
    bool for_script = load_for_script_ || load_chained_ >= GAME_CHAIN_ALLOWANCE;
    PartFX *fx = TakeSlot(file_name, for_script);
    if (fx == nullptr)
        return nullptr;
    load_chained_++;
    fx->name = KV_StrDup("&");
    current->next = fx;
    return fx;
}

PartFX *PartFXManager::LoadFX(const char *name, bool refreshBitmaps, int cacheMode) {
    if (name == nullptr)
        return nullptr;
    // Without the lock only published (complete) definitions are seen; inside a load of this
    // thread every slot is, so an effect naming itself finds its own.
    PartFX *fx = PartFXLoadLock::HeldByThisThread()
                     ? Find(name, num_slots_)
                     : Find(name, num_ready_.load(std::memory_order_acquire));
    if (fx == nullptr) {
        PartFXLoadLock lock(this);
        // Another thread may have loaded it while this one waited; or it is another spelling
        // of a file loaded before, which is kept once.
        fx = Find(name, num_slots_);
        if (fx == nullptr) {
            std::string key = PartFX::IsEmptyName(name) ? std::string() : KVFS_ResourceKey(name);
            fx = FindFile(key, num_slots_);
            if (fx == nullptr)
                return LoadNew(name, key, cacheMode);
        }
    }
    if (refreshBitmaps && cacheMode != 0)
        PreloadBitmaps(fx);
    return fx;
}

PartFX *PartFXManager::LoadNew(const char *name, const std::string &key, int cacheMode) {
    if (key.empty() && !PartFX::IsEmptyName(name) && !reloading_) {
        // A name that opens no file keeps no slot: it fires nothing, as the empty definition it
        // kept before did, and a file that appears later is read then.
        kv->Popup(KV_LOG_WARNING, "PartFXManager: effect file '%s' not found; it fires nothing.\n",
                  name);
        return &empty_fx_;
    }
    int outer_cache_mode = load_cache_mode_;
    bool outer_for_script = load_for_script_;
    int outer_chained = load_chained_;
    load_cache_mode_ = cacheMode;
    load_chained_ = 0;
    load_for_script_ = reloading_ ? reload_for_script_ : KVI_WorkIsForScript();
    PartFX *fx = TakeSlot(name, load_for_script_);
    if (fx == nullptr) {
        load_cache_mode_ = outer_cache_mode;
        load_for_script_ = outer_for_script;
        load_chained_ = outer_chained;
        return &empty_fx_;
    }
    kv->Print("..caching particle burst '%s'\n", name);
    fx->name = KV_StrDup(name);
    slot_keys_[fx - slots_] = key;
    if (!PartFX::IsEmptyName(name)) {
        PrepareLuaState();
        if (lua_ != nullptr) {
            PartFXCommandTarget outer = SetPartFXCommandTarget(PartFXCommandTarget{this, fx, name});
            g_LuaManager.ExecLuaFile(lua_, name);
            SetPartFXCommandTarget(outer);
        }
        ResolveChain(fx);
    }
    load_cache_mode_ = outer_cache_mode;
    load_for_script_ = outer_for_script;
    load_chained_ = outer_chained;
    return fx;
}

void PartFXManager::ResolveChain(PartFX *head) {
    for (PartFX *d = head; d != nullptr; d = d->next) {
        if (d->emitter_name != nullptr) {
            char *carried = d->emitter_name;
            d->emitter_name = nullptr;
            d->emitter = GetFX(carried);
            KV_Free(carried);
        }
        for (ParticleGraph *graph :
             {&d->trail_graph_alpha, &d->trail_graph_thickness, &d->scale_graph})
            if (graph->GetCount() == 0)
                *graph = graph_constant;
        if (d->alpha_graph.GetCount() == 0)
            d->alpha_graph = graph_fade_out;
    }
}

PartFX *PartFXManager::GetFX(const char *name) {
    PartFX *fx = LoadFX(name, false, KV_CACHE_HW_DATA);
    if (fx != nullptr && !fx->bitmaps_preloaded.exchange(true))
        PreloadBitmaps(fx);
    return fx;
}

void PartFXManager::PreloadBitmaps(PartFX *fx) {
    for (PartFX *d = fx; d != nullptr; d = d->next) {
        for (int i = 0; i < d->bitmaps.Count(); i++)
            kv->LoadBitmap(d->bitmaps[i]->name, KV_CACHE_HW_DATA);
        if (d->bitmap_trail != nullptr)
            kv->LoadBitmap(d->bitmap_trail->name, KV_CACHE_HW_DATA);
    }
}

void PartFXManager::ReleaseBitmaps(PartFX *fx) {
    for (PartFX *d = fx; d != nullptr; d = d->next) {
        for (int i = 0; i < d->bitmaps.Count(); i++)
            kv->ReleaseBitmap(d->bitmaps[i]);
        if (d->bitmap_trail != nullptr)
            kv->ReleaseBitmap(d->bitmap_trail);
    }
}

namespace {

// The references a definition holds: one for each bitmap and the trail its file loaded (when
// that load counted), one for each sound, and, on a head that GetFX preloaded, one more for each
// bitmap of its chain. The font is a GetFont hold, which the engine keeps for the name.
void ListHeld(const PartFX &fx, DynArray<KvBitmap *> *bitmaps, DynArray<KvSound *> *sounds) {
    auto list_bitmaps = [bitmaps](const PartFX &d) {
        for (int i = 0; i < d.bitmaps.Count(); i++)
            bitmaps->Add(d.bitmaps[i]);
        if (d.bitmap_trail != nullptr)
            bitmaps->Add(d.bitmap_trail);
    };
    if (fx.bitmaps_counted)
        list_bitmaps(fx);
    for (int i = 0; i < fx.sounds.Count(); i++)
        sounds->Add(fx.sounds[i]);
    if (fx.bitmaps_preloaded.load())
        for (const PartFX *d = &fx; d != nullptr; d = d->next)
            list_bitmaps(*d);
}

void GiveBack(const DynArray<KvBitmap *> &bitmaps, const DynArray<KvSound *> &sounds) {
    for (int i = 0; i < bitmaps.Count(); i++)
        kv->ReleaseBitmap(bitmaps[i]);
    for (int i = 0; i < sounds.Count(); i++)
        kv->ReleaseSound(sounds[i]);
}

} // namespace

void PartFXManager::ForgetDefinitions(DynArray<KvBitmap *> *bitmaps, DynArray<KvSound *> *sounds) {
    // From here lookups without the lock find nothing and wait for the lock instead.
    num_ready_.store(0, std::memory_order_release);
    for (int i = 0; i < num_slots_; i++) {
        ListHeld(slots_[i], bitmaps, sounds);
        slots_[i].Reset();
        share_.Freed(i);
    }
    num_slots_ = 0;
}

void PartFXManager::Shutdown() {
    DynArray<KvBitmap *> bitmaps;
    DynArray<KvSound *> sounds;
    {
        PartFXLoadLock lock(this);
        ForgetDefinitions(&bitmaps, &sounds);
        share_.Reset();
    }
    GiveBack(bitmaps, sounds);
}

bool PartFXManager::ReloadAll() {
    // Inside a load the file running would find its own definition, and every other, wiped
    // under it; another thread would rewrite definitions the frame thread's particles read.
    if (!IsFrameThread()) {
        kv->Popup(KV_LOG_WARNING,
                  "PartFXManager::ReloadAll: effects are reloaded on the frame thread only; "
                  "refused.\n");
        return false;
    }
    if (PartFXLoadLock::HeldByThisThread()) {
        kv->Popup(KV_LOG_WARNING,
                  "PartFXManager::ReloadAll: an effect file cannot reload the effects while it "
                  "loads; refused.\n");
        return false;
    }
    PartFXLoadLock lock(this);
    struct Reloaded {
        char *name;
        bool for_script;
    };
    std::vector<Reloaded> names;
    for (int i = 0; i < num_slots_; i++) {
        names.push_back(Reloaded{slots_[i].name, share_.ForScript(i)});
        slots_[i].name = nullptr;
    }
    DynArray<KvBitmap *> bitmaps;
    DynArray<KvSound *> sounds;
    ForgetDefinitions(&bitmaps, &sounds);
    // Heads come before their chained definitions, so a chained "&" finds the first chained
    // definition already loaded and loads nothing. Each slot is taken again for whom it was
    // taken: a script that asks for a reload gains no room by it.
    reloading_ = true;
    for (const Reloaded &reloaded : names) {
        reload_for_script_ = reloaded.for_script;
        if (reloaded.name != nullptr)
            GetFX(reloaded.name);
        KV_Free(reloaded.name);
    }
    reloading_ = false;
    // The old definitions' references go once the new ones hold theirs: a picture both use is
    // not dropped and loaded again in between.
    GiveBack(bitmaps, sounds);
    return true;
}

namespace {

const double kMaxEstimate = ParticlePool::DEFAULT_CAPACITY;

// Into lo..hi before it becomes a whole number; a NaN counts as lo.
double Clamped(double value, double lo, double hi) {
    if (!(value > lo))
        return lo;
    return value < hi ? value : hi;
}

int EstimateChain(const PartFX *fx, float interval, std::vector<const PartFX *> *counted) {
    if (fx == nullptr)
        return 0;
    // An effect already in the sum (itself, or a loop of carried effects) adds nothing more.
    for (const PartFX *seen : *counted)
        if (seen == fx)
            return 0;
    counted->push_back(fx);
    double total = 0.0;
    for (const PartFX *d = fx; d != nullptr; d = d->next) {
        double life = (double)KV_Max(d->age_to_die.low, d->age_to_die.high) -
                      (double)KV_Min(d->age.low, d->age.high);
        // Without a positive interval the definition fires once.
        double bursts =
            interval > 0.0f ? std::trunc(Clamped(life / interval, 0.0, kMaxEstimate)) : 0.0;
        double parts = Clamped((double)d->num_parts + 1.0, 0.0, kMaxEstimate + 1.0);
        total += Clamped((bursts + 1.0) * parts, 1.0, kMaxEstimate);
        if (d->emitter == nullptr)
            continue;
        float carried = 0.0f;
        if (d->emit_by_time) {
            carried = d->emitter_interval * interval;
        } else {
            float fastest = KV_Max(d->speed.low, d->speed.high);
            if (fastest > 0.0f && d->emitter_interval > 0.0f)
                carried = (1.0f / fastest / d->emitter_interval) * interval;
        }
        if (!(d->emitter_interval > 0.0f) || !std::isfinite(carried))
            carried = 0.0f;
        total += EstimateChain(d->emitter, carried, counted);
    }
    return (int)Clamped(total, 0.0, 2147483647.0);
}

} // namespace

int PartFXManager::EstimateParticleCount(const PartFX *fx, float interval) {
    std::vector<const PartFX *> counted;
    return EstimateChain(fx, interval, &counted);
}
