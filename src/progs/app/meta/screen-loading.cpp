/*
 * Runs the title screen from its entry to the hand-over to the game, while the other screens are
 * preloaded. Three clocks follow one another: screen_time_ runs while the screen is on top and
 * past half its fade-in, intro_time_ once that has passed its delay and the preloading is over,
 * and start_time_ once a start is confirmed. The animations, the start key and the hand-over read
 * these clocks. OnEnter raises the manager's loading count, and whichever loader runs, the thread
 * or Update itself, lowers it again at its end.
 */
#include "meta/screen-loading.h"

#include <algorithm>
#include <cmath>

#include "components/ui-comp.h"
#include "game/character-head.h"
#include "game/game-resources.h"
#include "game/wardrobe.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "managers/audio-manager.h"
#include "managers/feature-manager.h"
#include "managers/held-resources.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "physics/angles.h"
#include "physics/game-names.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"

ScreenLoading g_ScreenLoading;

namespace {

// After the start key, the hand-over waits for the pick sound and the head's flight.
const float kHandOverDelay = 1.15f;
// The intro must have run this long before a start key counts.
const float kStartKeyDelay = 0.5f;
// The loader starts this long after the screen passed half its fade-in; the intro waits for it
// and for every screen preloaded.
const float kLoaderDelay = 1.0f;
const float kIntroDelay = 2.0f;
const float kMusicDelay = 0.2f;
const float kCoverFadeRate = 1.5f;
const float kMusicFadeOut = 2.0f;
const int kFrameSleepMs = 2;
const int kLoaderFirstSleepMs = 250;
const int kLoaderSleepMs = 1;

// The pad controls that start, as offsets from a pad's base code: the two triggers, Start, the
// thumb-stick presses, the shoulders and the four face buttons. BACK and the sticks' directions
// do not.
const int kPadStartControls[] = {1, 2, 20, 22, 23, 24, 25, 26, 27, 28, 29};
const int kPads = 4;

float C(float x) { return KV_Clamp01(x); }
float E(float x) { return KV_EaseInOut(x); }

// The season's head base on both shared heads; the game's own head takes it at its level set-up.
void ApplySeasonalHeadBase() {
    // Both heads get the same base. Update calls this while the title's head is faded out, and
    // OnLeave calls it again.
    const char *base = IsSeasonActive("Halloween") ? "head-base-pumpkin.png" : "head-base.png";
    HeadSmall.SetHeadBase(base);
    HeadMedium.SetHeadBase(base);
}

// A screen that a feature or the UI files may or may not provide: a missing one is skipped (the
// push says so in developer mode).
void PreloadAndPush(const char *name, int depth) {
    g_ScreenManager.PreloadScreen(Screen::FindScreen(name));
    g_ScreenManager.PushScreenByName(name, depth);
}

// Read atomically because the loader thread asks while another thread may be writing the flag.
bool QuitRequested() {
    return __atomic_load_n(&ProgramRecord()->parms.quit_requested, __ATOMIC_ACQUIRE);
}

// A screen's load measures its texts through the engine's text state, which the frame's drawing
// uses too, and registers Lua functions in states the frame runs: each screen loads under the
// main loop, and the frames go on between screens.
bool PreloadNextScreen() {
    kv->LockMainLoop();
    bool all = Screen::PreloadAllScreens(true);
    kv->UnlockMainLoop();
    return all;
}

} // namespace

// Loads until no screen is left or a quit is requested. The quit flag is tested after each locked
// step, so a shutdown waits for one step at most, not for the whole list.
void ScreenLoadingThread(void *argument) {
    (void)argument;
    kv->Print("Spawned loading thread.\n");
    kv->Sleep(kLoaderFirstSleepMs);
    while (!PreloadNextScreen()) {
        if (QuitRequested())
            break;
        // Sleeps with the main loop unlocked, so that a waiting frame can get the lock before the
        // next screen takes it.
        kv->Sleep(kLoaderSleepMs);
    }
    // Reached on a quit as well, so the count raised in OnEnter comes down either way.
    g_ScreenManager.DecLoadingCount();
}

ScreenLoading::ScreenLoading()
    : frame_loading_done_(false), loader_started_(false), intro_time_(0.0f), started_(false),
      start_time_(0.0f), cover_alpha_(0.0f), screen_time_(0.0f), music_started_(false),
      halloween_intro_(false), halloween_time_(0.0f) {
    SetName("Loading");
}

bool ScreenLoading::Load() {
    prompt_tap_ = g_LocalizationManager.Translate("Tap to Start");
    prompt_click_ = g_LocalizationManager.Translate("Click to Start");
    prompt_gamepad_ = g_LocalizationManager.Translate(
        "Press |img color=#ffffff src='gamepad/button-action.png' offset=10| to start");
    LoadUI("ui/fw/loading.lua");
    const char *control = g_FeatureManager.GetPrimaryControlInterface();
    // Any control interface other than mouse or gamepad gets the tap prompt.
    const OwnedString &prompt = KV_StrEqual(control, "MOUSE")     ? prompt_click_
                                : KV_StrEqual(control, "GAMEPAD") ? prompt_gamepad_
                                                                  : prompt_tap_;
    // The prompt is passed as an argument to "%s", so a percent sign in a translation is not read
    // as a format. A null text becomes an empty one.
    g_ScreenManager.SetCompText(GetComp("Subtitle"), "%s", prompt.Get() ? prompt.Get() : "");
    screen_time_ = 0.0f;
    g_HeldResources.Sound("music/main-theme");
    HeadSmall.Load();
    HeadMedium.Load();
    // The season is looked up here and not in OnEnter, so the head's change to its seasonal base
    // plays once per load, and entering the screen again does not repeat it.
    halloween_intro_ = IsSeasonActive("Halloween");
    halloween_time_ = 0.0f;
    g_ScreenManager.PreloadScreen(Screen::FindScreen("Wardrobe"));
    return true;
}

void ScreenLoading::OnEnter() {
    intro_time_ = 0.0f;
    loader_started_ = false;
    started_ = false;
    start_time_ = 0.0f;
    frame_loading_done_ = false;
    // Depth 0 is the top of the stack, as PeekScreen(0) in Update shows, so the background goes
    // beneath the title. The permission and logo screens below are pushed on top of it and hold
    // back the part of Update that needs the title on top.
    PreloadAndPush("MenuBackground", 1);
    music_started_ = false;
    // The title shows the bare head; the player's choice comes back when the screen leaves.
    g_Wardrobe.ForceItem("NONE");
    // Matched by one decrement, in ScreenLoadingThread or in the unthreaded branch of Update.
    g_ScreenManager.IncLoadingCount();
    if (g_FeatureManager.FeatureExists("REQUIRE_PERMISSION_FOR_MUSIC"))
        PreloadAndPush("MusicPermission", 0);
    cover_alpha_ = 0.0f;
    if (g_FeatureManager.FeatureExists("LOGO_SPLASH")) {
        // Starts the title under opaque black. Update lowers this only while the title is on top,
        // so the fade begins after the logo has gone and takes 1 / 1.5, about 0.67 seconds.
        cover_alpha_ = 1.0f;
        PreloadAndPush("LogoSplash", 0);
    }
    if (UIComp *stem = GetComp("Stem")) {
        g_ScreenManager.SetCompVisible(stem, halloween_intro_);
        if (halloween_intro_) {
            g_ScreenManager.SetCompFading(stem, true, true);
            g_ScreenManager.SetCompFading(stem, false, false);
        }
    }
}

// The order matters: the animations come first, then the seasonal head change, which returns early
// and so holds back all that follows, then the intro and hand-over, and last the steps that need
// the screen on top.
void ScreenLoading::Update(float dt) {
    bool all_preloaded = g_ScreenManager.AreAllScreensPreloaded();
    // Gives up a little of the frame so that loading gets processor time; the pause ends with the
    // preloading.
    if (!all_preloaded)
        kv->Sleep(kFrameSleepMs);

    UIComp *head = GetComp("TheHead");
    if (head) {
        // The head starts to move 0.15 seconds after the start. One second later, at the hand-over
        // delay of 1.15, s is 1: the offset is 2.0 across and 2 * 0.25 = 0.5 in y, and the scale
        // has grown from 0.772 towards 1.75 times that, about 1.35.
        float s = start_time_ - 0.15f;
        float rise = std::max(0.0f, 0.5f * s);
        float away = std::max(0.0f, s);
        head->SetOffset(2.0f * C(away * away), 2.0f * C(rise * rise));
        head->SetOwnScale(0.772f * (1.0f + 0.75f * E(C(sinf(kPi / 2.0f * C(s))))));
    }
    if (UIComp *logo = GetComp("Logo"))
        logo->SetOffset(logo->GetOffset().x, -0.23f * E(C(2.0f * intro_time_)));
    if (UIComp *subtitle = GetComp("Subtitle")) {
        // Fades in over the first half second of the intro and out between 0.4 and about 0.73
        // seconds after the start.
        float alpha = C(C(2.0f * intro_time_) - C(3.0f * (start_time_ - 0.4f)));
        // From 0.7 seconds on, the prompt pulses once a second between 0.46 and 1. The cosine
        // begins at its peak, where the clamped factor is 1, so the pulse sets in without a jump.
        if (intro_time_ > 0.7f)
            alpha *= C(0.7f + 0.3f * (0.2f + cosf(2.0f * kPi * (intro_time_ - 0.7f))));
        subtitle->SetAlpha(alpha);
    }

    if (halloween_intro_) {
        // The clock runs at double speed, so each half of the change takes a quarter second. In
        // the first half the head fades out: at 0.25 its alpha is 0.5. The base is swapped as the
        // alpha reaches 0, where the change cannot be seen.
        if (halloween_time_ < 0.5f) {
            halloween_time_ += 2.0f * dt;
            if (head)
                head->SetAlpha(1.0f - 2.0f * halloween_time_);
            if (halloween_time_ >= 0.5f)
                ApplySeasonalHeadBase();
            // Returning here keeps the intro, the music and the loader waiting until the head has
            // changed.
            return;
        }
        if (halloween_time_ < 1.0f) {
            halloween_time_ += 2.0f * dt;
            if (head)
                head->SetAlpha(2.0f * (halloween_time_ - 0.5f));
            return;
        }
    } else if (head) {
        head->SetAlpha(1.0f);
    }

    bool on_top = g_ScreenManager.PeekScreen(0) == this;
    if (screen_time_ > kIntroDelay && all_preloaded) {
        HeadMedium.Update(dt);
        intro_time_ += dt;
        // An active AI player starts without a key and without the start key's delay.
        if (g_AIPlayerManager.IsActive() && !started_)
            ConfirmStart();
        if (started_)
            start_time_ += dt;
        // If another screen covers the title when the delay ends, the hand-over waits until the
        // title is on top again.
        if (start_time_ > kHandOverDelay && on_top) {
            g_ProfileManager.SetReadyToLogInProfiles();
            // StartHalloweenIntro stands last so that it is called only for an active profile that
            // has acknowledged "district-0". When it returns false, or is not called, the saved
            // timeline event resumes.
            bool intro = g_ActiveProfile &&
                         g_ActiveProfile->IsValueAcknowledged(kCampaignMapName, "district-0") &&
                         StartHalloweenIntro();
            if (!intro)
                g_Timeline.ResumeSavedEvent();
        }
    }
    // Below this point the title must be on top. While a splash or permission screen covers it,
    // screen_time_ stands still, and with it the music, the loader and the intro that depend on
    // it.
    if (!on_top)
        return;
    if (GetTrans() > 0.5f || IsLeaving())
        screen_time_ += dt;
    cover_alpha_ = C(cover_alpha_ - kCoverFadeRate * dt);
    if (screen_time_ > kMusicDelay && !music_started_) {
        music_started_ = true;
        g_AudioManager.PlayMusic(g_HeldResources.Sound("music/main-theme"), 1.0f);
    }
    if (screen_time_ < kLoaderDelay)
        return;
    if (g_FeatureManager.FeatureExists("NO_MULTITHREADED_LOADING")) {
        // The count raised at entry goes down once, when the last screen is preloaded.
        if (GetTrans() >= 1.0f && !frame_loading_done_ && Screen::PreloadAllScreens(true)) {
            frame_loading_done_ = true;
            g_ScreenManager.DecLoadingCount();
        }
    } else if (!loader_started_) {
        // Allows one thread per entry; a second one would lower the loading count twice.
        loader_started_ = true;
        kv->CreateThread("Loader", ScreenLoadingThread, nullptr, 0);
    }
}

void ScreenLoading::Draw(float dt) {
    (void)dt;
    // Under a fully opaque cover the components could not be seen, so they are not drawn.
    if (cover_alpha_ < 1.0f)
        DrawComps();
    if (cover_alpha_ > 0.01f) {
        const KvVideoParams &parms = ProgramRecord()->parms;
        kv->SetBlend(KV_BLEND_NORMAL);
        kv->SetColor(0.0f, 0.0f, 0.0f);
        kv->SetAlpha(cover_alpha_);
        kv->DrawRect(0.0f, 0.0f, (float)parms.width, (float)parms.height);
    }
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

void ScreenLoading::OnDrawComp(UIComp *comp) {
    // The latest stage is tested first, because intro_time_ stays above its threshold after the
    // start as well.
    Emotion emotion = start_time_ > 0.01f   ? EMOTION_RAGE
                      : intro_time_ > 0.01f ? EMOTION_HAPPY
                                            : EMOTION_WAITING;
    // The shared head takes its alpha, place and scale from the component, so an animation applied
    // to the component carries over to the head.
    HeadMedium.SetAlpha(comp->GetStaticAlpha());
    HeadMedium.SetPosition(comp->GetStaticPosition());
    HeadMedium.SetScale(comp->GetDynamicScale());
    HeadMedium.SetSize(1);
    HeadMedium.SetEmotion(emotion);
    HeadMedium.SetAngle(CharacterHead::kUpright);
    HeadMedium.Draw();
}

void ScreenLoading::OnLeave() {
    g_Wardrobe.WearChoice();
    // Outside Halloween, Update does not set the base, so this call does; in the season it repeats
    // the swap made there.
    ApplySeasonalHeadBase();
}

// Clicks on components do nothing here; a start comes from the raw events in OnInputEvent.
bool ScreenLoading::OnCompClicked(UIComp *comp, int code) {
    (void)comp, (void)code;
    return true;
}

bool ScreenLoading::IsStartKey(const KvEvent &event) {
    if (event.type == KV_EVENT_BUTTON_DOWN)
        return true;
    if (event.type != KV_EVENT_KEY_DOWN)
        return false;
    int key = event.key_code;
    if (key == KV_KEY_SPACE || key == KV_KEY_RETURN)
        return true;
    for (int pad = 0; pad < kPads; pad++) {
        // The pads' codes lie one stride apart: offset 20 on the second pad is KV_KEY_GAMEPAD_BASE
        // + KV_KEY_GAMEPAD_STRIDE + 20.
        int base = KV_KEY_GAMEPAD_BASE + KV_KEY_GAMEPAD_STRIDE * pad;
        for (int control : kPadStartControls)
            if (key == base + control)
                return true;
    }
    return false;
}

bool ScreenLoading::OnInputEvent(KvEvent *event) {
    if (!event)
        return true;
    // Escape asks for shutdown at any time, even while the screens are loading or after a start.
    if (event->type == KV_EVENT_KEY_DOWN && event->key_code == KV_KEY_ESCAPE) {
        kv->RequestShutdown();
        return true;
    }
    // intro_time_ stays at 0 until the screens are preloaded, so this test also ignores keys
    // pressed during loading.
    if (IsStartKey(*event) && !started_ && intro_time_ > kStartKeyDelay)
        ConfirmStart();
    return true;
}

// Reached from a start key or from the AI player, and does its work once per entry. Setting
// started_ makes Update advance start_time_, which drives the head's flight and the hand-over. The
// music takes 2 seconds to fade, longer than the 1.15 seconds of waiting, so the fade can outlast
// the title.
void ScreenLoading::ConfirmStart() {
    if (started_)
        return;
    g_AudioManager.StopMusic(kMusicFadeOut);
    g_AudioManager.PlaySound(g_HeldResources.Sound("sfx/pick-ammo"), 1.0f, 0.0f, 1.0f);
    started_ = true;
    start_time_ = 0.0f;
    const KvVideoParams &parms = ProgramRecord()->parms;
    kv->Print("prog.parms.reference_height = %d\n", parms.reference_height);
    kv->Print("prog.parms.reference_width = %d\n", parms.reference_width);
    kv->Print("prog.parms.height = %d\n", parms.height);
    kv->Print("prog.parms.width = %d\n", parms.width);
    kv->Print("sman.reference_scale = %f\n", GetScreenSize().reference_scale);
    kv->Print("sman.reference_height = %d\n", GetScreenSize().reference_height);
    kv->Print("sman.reference_width = %d\n", GetScreenSize().reference_width);
    kv->Print("sman.screen_height = %d\n", GetScreenSize().height);
    kv->Print("sman.screen_width = %d\n", GetScreenSize().width);
}
