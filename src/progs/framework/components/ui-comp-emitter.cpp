#include "components/ui-comp-emitter.h"

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager.h"

namespace {

const char *Text(const char *text) { return text ? text : ""; }

// A time, as a string, when it differs from the reference's by a millionth or more.
void WriteTime(UIExportWriter &out, const char *property, float value, float was) {
    if (!(KV_Abs(value - was) < 1e-6f))
        out.Printf("SetProperty (\"%s\", \"%g\");\n", property, value);
}

} // namespace

// The emitter's entries and the camera functions they use; a friend of the kind, as they reach its
// effect, pool and clocks.
struct UICompEmitterProps {
    // One axis of the pool's camera: set and read, neither copied nor written.
    template <float Vector2::*axis>
    static void SetCamAxis(UICompEmitter &e, const UIPropArgs &args) {
        Vector2 position = e.pool_.GetPosition();
        position.*axis = args.Number(0);
        e.pool_.SetPosition(position);
    }
    template <float Vector2::*axis>
    static void GetCamAxis(const UICompEmitter &e, UIPropAnswer &answer) {
        answer.Number(e.pool_.GetPosition().*axis);
    }

    using Prop = UIProp<UICompEmitter>;

    // In the order of the export.
    static inline const Prop kProps[] = {
        // Copied as it is; setting it loads the effect and grows the pool.
        Prop::Custom(
            "emitter.fx",
            [](UICompEmitter &e, const UIPropArgs &args) {
                e.SetEffect(g_PartFXManager.LoadFX(args.Text(0), true, 0));
            },
            [](const UICompEmitter &e, UIPropAnswer &answer) {
                answer.Text(e.fx_ != nullptr ? Text(e.fx_->name) : "");
            },
            [](UICompEmitter &e, const UICompEmitter &t) { e.fx_ = t.fx_; },
            [](UIExportWriter &out, const UICompEmitter &e, const UICompEmitter &t) {
                if (e.fx_ != nullptr && e.fx_ != t.fx_)
                    out.PropertyText("emitter.fx", e.fx_->name);
            }),
        // A pool the interval would need but may not have keeps the interval as it was.
        Prop::Number("emitter.time_interval", &UICompEmitter::time_interval_, UIPropExport::NONE,
                     UI_PROP_READABLE)
            .Setting([](UICompEmitter &e, const UIPropArgs &args) {
                float interval = args.Number(0);
                if (e.RescaleParticlePool(e.fx_, interval))
                    e.time_interval_ = interval;
            })
            .Writing([](UIExportWriter &out, const UICompEmitter &e, const UICompEmitter &t) {
                WriteTime(out, "emitter.time_interval", e.time_interval_, t.time_interval_);
            }),
        // Setting it runs the emitter that far ahead.
        Prop::Number("emitter.initial_simulation_time", &UICompEmitter::initial_simulation_time_,
                     UIPropExport::NONE, UI_PROP_READABLE)
            .Setting([](UICompEmitter &e, const UIPropArgs &args) {
                e.initial_simulation_time_ = args.Number(0);
                e.Simulate(e.initial_simulation_time_);
            })
            .Writing([](UIExportWriter &out, const UICompEmitter &e, const UICompEmitter &t) {
                WriteTime(out, "emitter.initial_simulation_time", e.initial_simulation_time_,
                          t.initial_simulation_time_);
            }),
        // Not copied, and written whatever the reference holds.
        Prop::Flag("emitter.emitting", &UICompEmitter::emitting_, UIPropExport::NONE,
                   UI_PROP_READABLE | UI_PROP_NO_COPY)
            .Writing([](UIExportWriter &out, const UICompEmitter &e, const UICompEmitter &) {
                out.Printf("SetProperty (\"emitter.emitting\", \"%d\");\n", e.emitting_ ? 1 : 0);
            }),
        Prop::Custom("emitter.cam_x", SetCamAxis<&Vector2::x>, GetCamAxis<&Vector2::x>, nullptr,
                     nullptr),
        Prop::Custom("emitter.cam_y", SetCamAxis<&Vector2::y>, GetCamAxis<&Vector2::y>, nullptr,
                     nullptr),
        // Set only: reading it answers nothing, without a warning.
        Prop::Custom(
            "emitter.cam",
            [](UICompEmitter &e, const UIPropArgs &args) {
                e.pool_.SetPosition(Vector2(args.Number(0), args.Number(1)));
            },
            nullptr, nullptr, nullptr),
    };
};

namespace {

const UIPropTable<UICompEmitter> kTable(UICompEmitterProps::kProps);
// A name of the table that is only set reads as nothing, without a warning.
int ReadSetOnly(const UICompEmitter &, const char *property, UIPropAnswer &) {
    return kTable.Has(property) ? 0 : -1;
}
constexpr UICompKindTables<UICompEmitter> kKind =
    UICompKindTables<UICompEmitter>(kTable).Getting(ReadSetOnly);

} // namespace

// The first block of a new emitter is the script's that makes it, like the rest of it; one its
// state may not hold leaves the pool empty (and CreateComp keeps no such emitter).
UICompEmitter::UICompEmitter()
    : UIComp(kKind), fx_(nullptr), emitting_(false), time_interval_(0.0f), timer_(0.0f),
      initial_simulation_time_(0.0f), simulating_(false) {
    SetInteractive(false);
    pool_.KeepOnScriptAccount();
    if (!pool_.Init(INITIAL_POOL_SIZE))
        pool_.Init(0);
}

bool UICompEmitter::SetEffect(PartFX *effect) {
    if (!RescaleParticlePool(effect, time_interval_))
        return false;
    bool loaded_now = AreScreenResourcesLoaded();
    if (loaded_now && fx_ != nullptr)
        g_PartFXManager.ReleaseBitmaps(fx_);
    fx_ = effect;
    if (loaded_now && fx_ != nullptr)
        g_PartFXManager.PreloadBitmaps(fx_);
    return true;
}

int UICompEmitter::CapPoolSize(int count) const {
    if (count <= MAX_POOL_SIZE)
        return count;
    kv->Popup(KV_LOG_WARNING,
              "UICompEmitter: '%s' asks for a pool of %d particles; it gets %d, the most an "
              "emitter has.\n",
              Text(GetName()), count, MAX_POOL_SIZE);
    return MAX_POOL_SIZE;
}

bool UICompEmitter::GrowPool(int count) {
    count = CapPoolSize(count);
    return pool_.Capacity() >= count || pool_.Init(count);
}

bool UICompEmitter::RescaleParticlePool() { return RescaleParticlePool(fx_, time_interval_); }

bool UICompEmitter::RescaleParticlePool(PartFX *effect, float interval) {
    if (effect == nullptr)
        return true;
    int n = CapPoolSize(g_PartFXManager.EstimateParticleCount(effect, interval));
    if (pool_.Capacity() >= n)
        return true;
    kv->Print("Rescaling Emitter '%s' Particle pool %d -> %d\n", Text(GetName()), pool_.Capacity(),
              n);
    return pool_.Init(n);
}

bool UICompEmitter::ToPool(const Vector2 &point, Vector2 *at) const {
    float s = GetDynamicScale();
    if (s == 0.0f)
        return false;
    *at = (point - GetStaticPosition()) / s;
    return true;
}

void UICompEmitter::SpawnFX(PartFX *effect, const Vector2 &point, float angle, float delay,
                            bool play_sound) {
    if (!GrowPool(SCRIPT_POOL_SIZE))
        return;
    Vector2 at;
    if (ToPool(point, &at))
        g_PartFXManager.SpawnFX(&pool_, effect, at, angle, delay, play_sound);
}

Particle *UICompEmitter::SpawnBitmapParticle(KvBitmap *bitmap, const Vector2 &point,
                                             float age_to_die) {
    if (!GrowPool(SCRIPT_POOL_SIZE))
        return nullptr;
    Vector2 at(0.0f, 0.0f);
    ToPool(point, &at);
    return pool_.SpawnBitmapParticle(at, bitmap, age_to_die);
}

void UICompEmitter::ResetParticles() { pool_.Clear(); }

bool UICompEmitter::SetParticlePoolSize(int count) { return pool_.SetCapacity(CapPoolSize(count)); }

void UICompEmitter::Update(float dt) {
    pool_.Update(dt);
    if (time_interval_ > 0.0f && (!IsDisabled() || emitting_)) {
        timer_ += dt;
        if (timer_ >= time_interval_) {
            timer_ -= time_interval_;
            // Born the overshoot earlier, so the rhythm stays steady whatever the frame time.
            if (fx_ != nullptr)
                g_PartFXManager.SpawnFX(&pool_, fx_, Vector2(0.0f, 0.0f), 0.0f, -timer_,
                                        !simulating_);
        }
    }
    UIComp::Update(dt);
}

// The emitter starts with its particles already in flight. It may run on the thread that loads
// the UI file, where nothing may play a sound.
void UICompEmitter::Simulate(float seconds) {
    simulating_ = true;
    pool_.SetPlaySounds(false);
    int steps = 0;
    for (float t = 0.0f; t < seconds && steps < MAX_SIMULATION_STEPS; t += SIMULATION_STEP) {
        Update(SIMULATION_STEP);
        steps++;
    }
    if (steps == MAX_SIMULATION_STEPS && (float)steps * SIMULATION_STEP < seconds)
        kv->Log(KV_LOG_WARNING, "UICompEmitter: '%s' simulates %g s ahead; it stops after %g s.\n",
                Text(GetName()), (double)seconds, (double)(steps * SIMULATION_STEP));
    pool_.SetPlaySounds(true);
    simulating_ = false;
}

void UICompEmitter::Draw() {
    UpdateDynamicScale();
    // Without size there is nowhere to draw the pool's units.
    if (GetDynamicScale() == 0.0f)
        return;
    Vector2 at = GetStaticPosition();
    pool_.SetAlpha(GetStaticAlpha());
    pool_.SetDrawScale(GetDynamicScale());
    pool_.SetPosition(-(at / GetDynamicScale()));
    kv->SetDepth(GetDepth());
    float turn = GetAngle();
    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        Matrix4 rotation = RotationAboutPoint(turn, at.x, at.y);
        kv->PushTransform(&rotation);
    }
    pool_.Draw();
    if (turned)
        kv->PopTransform();
    kv->SetDepth(UIBaseDepth());
}

void UICompEmitter::ManageResources(int action) {
    if (fx_ == nullptr)
        return;
    if (action == UICOMP_RESOURCES_LOAD)
        g_PartFXManager.PreloadBitmaps(fx_);
    else if (action == UICOMP_RESOURCES_RELEASE)
        g_PartFXManager.ReleaseBitmaps(fx_);
}

void UICompEmitter::OnEditDrag(float dt) {
    (void)dt;
    int width = ProgramRecord()->parms.width;
    if (width <= 0)
        return;
    time_interval_ = 2.0f * GetUICompHost()->GetCursorPosition().x / (float)width;
}
