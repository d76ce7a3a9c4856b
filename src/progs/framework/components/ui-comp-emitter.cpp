#include "components/ui-comp-emitter.h"

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-properties.h"
#include "managers/program-hooks.h"
#include "particles/part-fx-manager.h"

namespace {

bool Differs(float a, float b) { return !(KV_Abs(a - b) < 1e-6f); }

const char *Text(const char *text) { return text ? text : ""; }

} // namespace

UICompEmitter::UICompEmitter()
    : fx(nullptr), pool(INITIAL_POOL_SIZE), emitting(false), time_interval(0.0f), timer(0.0f),
      initial_simulation_time(0.0f), simulating(false) {
    type = TYPE;
    interactive = false;
}

UIComp *UICompEmitter::Clone(const char *new_name) const {
    return CloneInto(new UICompEmitter(), new_name);
}

bool UICompEmitter::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    const UICompEmitter *t = static_cast<const UICompEmitter *>(source);
    fx = t->fx;
    time_interval = t->time_interval;
    initial_simulation_time = t->initial_simulation_time;
    UpdateSize();
    return true;
}

void UICompEmitter::SetEffect(PartFX *effect) {
    bool loaded_now = AreScreenResourcesLoaded();
    if (loaded_now && fx != nullptr)
        g_PartFXManager.ReleaseBitmaps(fx);
    fx = effect;
    if (loaded_now && fx != nullptr)
        g_PartFXManager.PreloadBitmaps(fx);
    RescaleParticlePool();
}

int UICompEmitter::CapPoolSize(int count) const {
    if (count <= MAX_POOL_SIZE)
        return count;
    kv->Popup(KV_LOG_WARNING,
              "UICompEmitter: '%s' asks for a pool of %d particles; it gets %d, the most an "
              "emitter has.\n",
              Text(name), count, MAX_POOL_SIZE);
    return MAX_POOL_SIZE;
}

void UICompEmitter::GrowPool(int count) {
    count = CapPoolSize(count);
    if (pool.capacity < count)
        pool.Init(count);
}

void UICompEmitter::RescaleParticlePool() {
    if (fx == nullptr)
        return;
    int n = CapPoolSize(g_PartFXManager.EstimateParticleCount(fx, time_interval));
    if (pool.capacity >= n)
        return;
    kv->Print("Rescaling Emitter '%s' Particle pool %d -> %d\n", Text(name), pool.capacity, n);
    pool.Init(n);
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
    GrowPool(SCRIPT_POOL_SIZE);
    Vector2 at;
    if (ToPool(point, &at))
        g_PartFXManager.SpawnFX(&pool, effect, at, angle, delay, play_sound);
}

Particle *UICompEmitter::SpawnBitmapParticle(KvBitmap *bitmap, const Vector2 &point,
                                             float age_to_die) {
    GrowPool(SCRIPT_POOL_SIZE);
    Vector2 at(0.0f, 0.0f);
    ToPool(point, &at);
    return pool.SpawnBitmapParticle(at, bitmap, age_to_die);
}

void UICompEmitter::ResetParticles() { pool.Clear(); }

void UICompEmitter::SetParticlePoolSize(int count) { pool.SetCapacity(CapPoolSize(count)); }

void UICompEmitter::Update(float dt) {
    pool.Update(dt);
    if (time_interval > 0.0f && (active || emitting)) {
        timer += dt;
        if (timer >= time_interval) {
            timer -= time_interval;
            // Born the overshoot earlier, so the rhythm stays steady whatever the frame time.
            if (fx != nullptr)
                g_PartFXManager.SpawnFX(&pool, fx, Vector2(0.0f, 0.0f), 0.0f, -timer, !simulating);
        }
    }
    UIComp::Update(dt);
}

// The emitter starts with its particles already in flight. It may run on the thread that loads
// the UI file, where nothing may play a sound.
void UICompEmitter::Simulate(float seconds) {
    simulating = true;
    pool.play_sounds = false;
    int steps = 0;
    for (float t = 0.0f; t < seconds && steps < MAX_SIMULATION_STEPS; t += SIMULATION_STEP) {
        Update(SIMULATION_STEP);
        steps++;
    }
    if (steps == MAX_SIMULATION_STEPS && (float)steps * SIMULATION_STEP < seconds)
        kv->Log(KV_LOG_WARNING,
                "UICompEmitter: '%s' simulates %g s ahead; it stops after %g s.\n", Text(name),
                (double)seconds, (double)(steps * SIMULATION_STEP));
    pool.play_sounds = true;
    simulating = false;
}

void UICompEmitter::Draw() {
    UpdateDynamicScale();
    // Without size there is nowhere to draw the pool's units.
    if (dynamic_scale == 0.0f)
        return;
    Vector2 at = GetStaticPosition();
    pool.alpha = GetStaticAlpha();
    pool.scale = dynamic_scale;
    pool.position = -(at / dynamic_scale);
    kv->SetDepth(GetDepth());
    float turn = GetAngle();
    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        Matrix4 rotation = RotationAboutPoint(turn, at.x, at.y);
        kv->PushTransform(&rotation);
    }
    pool.Draw();
    if (turned)
        kv->PopTransform();
    kv->SetDepth(UIBaseDepth());
}

void UICompEmitter::ManageResources(int action) {
    if (fx == nullptr)
        return;
    if (action == UICOMP_RESOURCES_LOAD)
        g_PartFXManager.PreloadBitmaps(fx);
    else if (action == UICOMP_RESOURCES_RELEASE)
        g_PartFXManager.ReleaseBitmaps(fx);
}

void UICompEmitter::OnEditDrag(float dt) {
    (void)dt;
    int width = ProgramRecord()->parms.width;
    if (width <= 0)
        return;
    time_interval = 2.0f * GetUICompHost()->GetCursorPosition().x / (float)width;
}

int UICompEmitter::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    if (KV_StrEqual(property, "emitter.emitting")) {
        emitting = args.Flag(0);
    } else if (KV_StrEqual(property, "emitter.cam_x")) {
        pool.position.x = args.Number(0);
    } else if (KV_StrEqual(property, "emitter.cam_y")) {
        pool.position.y = args.Number(0);
    } else if (KV_StrEqual(property, "emitter.cam")) {
        pool.position = Vector2(args.Number(0), args.Number(1));
    } else if (KV_StrEqual(property, "emitter.time_interval")) {
        time_interval = args.Number(0);
        RescaleParticlePool();
    } else if (KV_StrEqual(property, "emitter.fx")) {
        SetEffect(g_PartFXManager.LoadFX(args.Text(0), true, 0));
    } else if (KV_StrEqual(property, "emitter.initial_simulation_time")) {
        initial_simulation_time = args.Number(0);
        Simulate(initial_simulation_time);
    } else {
        return ReportUnknownProperty(CLASS_NAME, "SetProperty", property);
    }
    return 0;
}

int UICompEmitter::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (KV_StrEqual(property, "emitter.emitting"))
        answer.Boolean(emitting);
    else if (KV_StrEqual(property, "emitter.cam_x"))
        answer.Number(pool.position.x);
    else if (KV_StrEqual(property, "emitter.cam_y"))
        answer.Number(pool.position.y);
    else if (KV_StrEqual(property, "emitter.time_interval"))
        answer.Number(time_interval);
    else if (KV_StrEqual(property, "emitter.fx"))
        answer.Text(fx != nullptr ? Text(fx->name) : "");
    else if (KV_StrEqual(property, "emitter.initial_simulation_time"))
        answer.Number(initial_simulation_time);
    else if (KV_StrEqual(property, "emitter.cam"))
        return 0; // set only
    else
        return ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
    return 1;
}

void UICompEmitter::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    const UICompEmitter &t = reference.As<UICompEmitter>();
    if (fx != nullptr && fx != t.fx)
        out.PropertyText("emitter.fx", fx->name);
    if (Differs(time_interval, t.time_interval))
        out.Printf("SetProperty (\"emitter.time_interval\", \"%g\");\n", time_interval);
    if (Differs(initial_simulation_time, t.initial_simulation_time))
        out.Printf("SetProperty (\"emitter.initial_simulation_time\", \"%g\");\n",
                   initial_simulation_time);
    out.Printf("SetProperty (\"emitter.emitting\", \"%d\");\n", emitting ? 1 : 0);
}
