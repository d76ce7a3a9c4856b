/*
 * Gives the core its table of program callbacks and carries them out by passing work to the
 * framework's managers. The start-up event must come first: it sets the global core pointer and
 * starts the services that ProgramInit then completes before it pushes the first screen. From then
 * on updates, drawing and events go through the screen manager, with the noise filter updated and
 * drawn after the screens. Game-specific steps are optional hooks, each tested for null before its
 * call.
 */
#include "program/program-hooks.h"

#include <math.h>
#include <string.h>

#include "bitmap.h"
#include "korva-math.h"
#include "korva-string.h"
#include "lua/lua-manager.h"
#include "managers/audio-manager.h"
#include "managers/feature-manager.h"
#include "managers/game-hooks.h"
#include "managers/held-resources.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager.h"
#include "program/manager.h"
#include "screens/filter-noise-lua.h"
#include "screens/filter-noise.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"

const char *const PROGRAM_CORNER_BITMAP = "filters/corner.png";

namespace {

// Fast-forward runs this many screen steps per frame, each of a random length in the range.
const int kFastForwardSteps = 100;
const float kFastForwardMinStep = 0.01f;
const float kFastForwardMaxStep = 0.1f;

float NoiseEffectOfActiveProfile() {
    // Without a profile (none could be made) the filter still starts with the usual grain.
    if (!g_ActiveProfile)
        return PROGRAM_DEFAULT_NOISE_EFFECT;
    const char *value = g_ActiveProfile->GetValue("OPTIONS", "noise_effect", "value");
    return KV_StrToFloat(value, PROGRAM_DEFAULT_NOISE_EFFECT);
}

void PushLoadingScreen() {
    Screen *loading = Screen::GetScreen("Loading");
    // A missing screen is only logged: ProgramInit still returns true and the program runs on with
    // no screen pushed here.
    if (!loading) {
        kv->Log(KV_LOG_ERROR, "ProgramInit: there is no screen 'Loading' to start with.\n");
        return;
    }
    g_ScreenManager.PreloadScreen(loading);
    g_ScreenManager.PushScreen(loading, 0);
}

// The corner art pushed one pixel past each corner of the virtual screen.
void DrawCornerFrame() {
    KvBitmap *corner = g_HeldResources.Bitmap(PROGRAM_CORNER_BITMAP);
    if (!corner)
        return;
    float s = GetScreenSize().cover_scale;
    float ox = GetScreenSize().origin.x;
    float oy = GetScreenSize().origin.y;
    float w = (float)GetScreenSize().width;
    float h = (float)GetScreenSize().height;
    // The half size is a whole number before scaling. A corner 65 wide at scale 1.5 gives 32 * 1.5
    // = 48, which puts the left pair at ox + 47 and the right pair at ox + w - 47.
    float hw = (float)(corner->width / 2) * s;
    float hh = (float)(corner->height / 2) * s;
    const float pi = kPi;
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetAlpha(1.0f);
    kv->DrawBitmapRS(corner, ox + hw - 1.0f, oy + hh - 1.0f, 0.0f, s);
    // One image serves all four corners, turned by a further quarter at each step round the
    // screen; -pi / 2 for the last equals three quarter turns.
    kv->DrawBitmapRS(corner, ox + w - hw + 1.0f, oy + hh - 1.0f, pi / 2.0f, s);
    kv->DrawBitmapRS(corner, ox + w - hw + 1.0f, oy + h - hh + 1.0f, pi, s);
    kv->DrawBitmapRS(corner, ox + hw - 1.0f, oy + h - hh + 1.0f, -pi / 2.0f, s);
}

} // namespace

KvProgram *GetKvProgram() {
    KvProgram &program_record = *ProgramRecord();
    // Clearing comes before the assignments because it wipes the whole record; whatever is not set
    // below stays zero or null.
    memset(&program_record, 0, sizeof(program_record));
    program_record.interface_version = KV_API_VERSION;
    program_record.Init = ProgramInit;
    program_record.Shutdown = ProgramShutdown;
    program_record.Update = ProgramUpdate;
    program_record.Draw = ProgramDraw;
    program_record.OnEvent = ProgramOnEvent;
    // The display mode is the core's choice; the framework's start-up rewrites the windowed flag
    // from the features.
    program_record.parms.windowed = true;
    program_record.parms.reserved_flag = 1;
    program_record.parms.reference_counting = true;
    return &program_record;
}

bool ProgramInit() {
    // Written only when it changes: a profile save started at start-up may be reading it.
    KvProgram *record = ProgramRecord();
    if (record->kv && kv != record->kv)
        kv = record->kv;
    g_ScreenManager.SetScreenCentered(true);
    const GameHooks &hooks = GetGameHooks();
    if (hooks.profile_listener)
        g_ProfileManager.SetProfileChangeListener(hooks.profile_listener);
    // Sets up the screen manager and loads the texts, so it has to run before the loading screen
    // is preloaded and pushed at the end.
    g_Manager.LateInitialize();
    if (!g_FeatureManager.FeatureExists("LOGO_SPLASH"))
        g_AudioManager.PlayMusic(g_HeldResources.Sound("music/main-theme"), 1.0f);
    g_FilterNoise.Load();
    if (hooks.InitializeWardrobe)
        hooks.InitializeWardrobe();
    g_LuaManager.AddLuaFunction("FilterNoiseFade", FilterNoiseFade);
    g_LuaManager.AddLuaFunction("SetFilterNoiseDefaults", SetFilterNoiseDefaults);
    g_LuaManager.AddLuaFunction("SetFilterNoiseParameters", SetFilterNoiseParameters);
    g_Timeline.SetDefaultTransition(TIMELINE_TRANSITION_FADE_BLACK);
    if (hooks.InitializePhysics)
        hooks.InitializePhysics();
    g_FilterNoise.SetNoiseAlpha(NoiseEffectOfActiveProfile(), false);
    // Comes last, when the filter, the Lua functions added above and the game's own hooks are
    // already in place for the screen.
    PushLoadingScreen();
    return true;
}

void ProgramUpdate(float dt) {
    // Screens and filter both stand still here while drawing goes on, and the skipped time is not
    // made up later.
    if (g_FeatureManager.FeatureExists("CAPTURE_SPLASH") || ProgramRecord()->parms.console_open)
        return;
    if (g_FeatureManager.FeatureExists("FAST_FORWARD")) {
        // A hundred steps of 0.01 to 0.1 move the screens on by 1 to 10 in the unit of dt per
        // frame, whatever the real frame time was. The filter below still gets the real dt.
        for (int i = 0; i < kFastForwardSteps; ++i)
            g_ScreenManager.Update(KV_RandomFloat(kFastForwardMinStep, kFastForwardMaxStep));
    } else {
        g_ScreenManager.Update(dt);
    }
    g_FilterNoise.Update(dt);
}

void ProgramDraw(float dt) {
    g_ScreenManager.Draw(dt);
    // The order sets the layers: the filter covers the screens, and the corner frame goes over
    // both.
    g_FilterNoise.Draw();
    if (g_FeatureManager.FeatureExists("NO_BORDERS"))
        return;
    const GameHooks &hooks = GetGameHooks();
    if (hooks.BordersHidden && hooks.BordersHidden())
        return;
    DrawCornerFrame();
}

int ProgramOnEvent(KvEvent event) {
    // The core's start-up event brings its table: the framework's services start with it, and the
    // windowed flag they chose goes back in the core's parameters.
    if (event.type == KV_EVENT_PRE_VIDEO_INIT) {
        // Must be set before Initialize, which calls the core through this pointer at once.
        kv = event.pre_video_init.kv;
        g_Manager.Initialize();
        if (event.pre_video_init.parms)
            event.pre_video_init.parms->windowed = ProgramRecord()->parms.windowed;
    }
    if (IsDeveloperMode() && event.type == KV_EVENT_KEY_DOWN) {
        if (event.key_code == PROGRAM_KEY_RELOAD_EFFECTS) {
            g_PartFXManager.ReloadAll();
        } else if (event.key_code == PROGRAM_KEY_DUMP_SHAPES) {
            const GameHooks &hooks = GetGameHooks();
            if (hooks.DumpShapes)
                hooks.DumpShapes();
        }
    }
    // Every event gets here, the start-up event and the developer keys included, so handling one
    // above does not hide it from the screens. Their answer is the one returned to the core.
    return g_ScreenManager.OnEvent(&event);
}

void ProgramShutdown() { g_Manager.Shutdown(); }
