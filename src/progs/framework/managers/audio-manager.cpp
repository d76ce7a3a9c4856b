/*
 * Each sound or music call first checks which thread it runs on: off the frame thread it queues
 * itself as a closure, and Update replays the queue on the frame thread, where the engine is
 * called. The level given to the engine is a product of the caller's clamped volume, the player's
 * sound or music volume and, for music, the suppression factor. The volumes have their own mutex;
 * the suppression, the focus fade and the delayed list have none and rely on the thread check.
 * Update must run every frame, since fades, suppressions and delays advance nowhere else.
 */
#include "managers/audio-manager.h"

#include "korva-interface.h"
#include "managers/feature-manager.h"
#include "managers/program-record.h"
#include "managers/screen-hooks.h"

AudioManager g_AudioManager;

namespace {

const float kStartVolume = 0.75f;
// Below this a delayed sound is not worth a frame's wait.
const float kShortestDelay = 0.01f;
const float kSuppressSlideSeconds = 0.5f;
const float kUnsuppressSlideSeconds = 2.0f;

} // namespace

AudioManager::AudioManager()
    : enabled_(true), focus_fade_level_(1.0f), suppression_active_(false),
      suppression_time_left_(0.0f), music_suppression_level_(1.0f) {}

AudioManager::Volumes::Volumes(const Volumes &other) {
    // Only the source needs locking: no other thread can know an object still being built.
    std::lock_guard<std::mutex> guard(other.lock_);
    sound_ = other.sound_;
    music_ = other.music_;
}

AudioManager::Volumes &AudioManager::Volumes::operator=(const Volumes &other) {
    if (this == &other)
        return *this;
    // Both values are read through the accessors before this object's lock is taken, so the two
    // mutexes are not held together and two managers assigned to each other on two threads cannot
    // deadlock.
    float sound = other.Sound();
    float music = other.Music();
    std::lock_guard<std::mutex> guard(lock_);
    sound_ = sound;
    music_ = music;
    return *this;
}

float AudioManager::Volumes::Sound() const {
    std::lock_guard<std::mutex> guard(lock_);
    return sound_;
}

float AudioManager::Volumes::Music() const {
    std::lock_guard<std::mutex> guard(lock_);
    return music_;
}

void AudioManager::Volumes::SetSound(float volume) {
    std::lock_guard<std::mutex> guard(lock_);
    sound_ = volume;
}

void AudioManager::Volumes::SetMusic(float volume) {
    std::lock_guard<std::mutex> guard(lock_);
    music_ = volume;
}

AudioManager::HandedOver &AudioManager::HandedOver::operator=(const HandedOver &) {
    // The other's calls are not copied, because each closure captured the manager it was made on
    // and would run on that one. The calls taken here are destroyed without being made.
    Take();
    return *this;
}

void AudioManager::HandedOver::Add(std::function<void()> call) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(std::move(call));
    waiting_.store(true, std::memory_order_release);
}

std::vector<std::function<void()>> AudioManager::HandedOver::Take() {
    std::vector<std::function<void()>> taken;
    // Most frames nothing waits: no lock for them.
    if (!waiting_.load(std::memory_order_acquire))
        return taken;
    std::lock_guard<std::mutex> guard(lock_);
    taken.swap(calls_);
    // Cleared under the same lock as the swap: if an Add came between the two, its call would sit
    // in the list with the flag down, unseen until another Add raised it.
    waiting_.store(false, std::memory_order_relaxed);
    return taken;
}

float AudioManager::ClampVolume(float volume) {
    // Written as a negation so that a NaN, which fails every comparison, ends here too: -0.2 and
    // NaN give 0, 0.4 stays, 1.7 gives 1.
    if (!(volume > 0.0f))
        return 0.0f;
    return volume < 1.0f ? volume : 1.0f;
}

bool AudioManager::Initialize() {
    kv->Log(KV_LOG_SYSTEM, "AudioManager::Initialize.\n");
    float volume = kStartVolume;
    // The feature manager must have read its list before this, or the word cannot be found and the
    // volume stays 0.75 instead of 0.375.
    if (g_FeatureManager.FeatureExists("LOW_INITIAL_VOLUME"))
        volume *= 0.5f;
    volumes_.SetSound(volume);
    volumes_.SetMusic(volume);
    return true;
}

void AudioManager::Shutdown() { kv->Log(KV_LOG_SYSTEM, "AudioManager::Shutdown.\n"); }

int AudioManager::PlaySound(KvSound *sound, float volume, float pan, float pitch) {
    if (!IsFrameThread()) {
        // The closure keeps the bare sound pointer, so the sound must stay loaded until the next
        // Update. The volume is scaled then, with the sound volume of that moment.
        handed_over_.Add([=] { PlaySound(sound, volume, pan, pitch); });
        return 0;
    }
    return kv->PlaySound(sound, ClampVolume(volume) * GetSoundVolume(), pan, pitch);
}

int AudioManager::PlaySoundWithMusicVolume(KvSound *sound, float volume, float pan, float pitch) {
    if (!IsFrameThread()) {
        handed_over_.Add([=] { PlaySoundWithMusicVolume(sound, volume, pan, pitch); });
        return 0;
    }
    return kv->PlaySound(sound, ClampVolume(volume) * GetMusicVolume(), pan, pitch);
}

void AudioManager::PlaySoundDelayed(KvSound *sound, float delay, float volume, float pan,
                                    float pitch, bool use_music_volume) {
    if (!IsFrameThread()) {
        handed_over_.Add(
            [=] { PlaySoundDelayed(sound, delay, volume, pan, pitch, use_music_volume); });
        return;
    }
    if (sound == nullptr)
        return;
    // A NaN delay also plays at once; in the list it would never count down to 0 and the entry
    // would stay there for good.
    if (!(delay >= kShortestDelay)) {
        if (use_music_volume)
            PlaySoundWithMusicVolume(sound, volume, pan, pitch);
        else
            PlaySound(sound, volume, pan, pitch);
        return;
    }
    DelayedSound delayed;
    delayed.sound = sound;
    delayed.delay = delay;
    delayed.pitch = pitch;
    delayed.volume = ClampVolume(volume) * (use_music_volume ? GetMusicVolume() : GetSoundVolume());
    delayed.pan = pan;
    delayed_sounds_.Add(delayed);
}

void AudioManager::PlayMusic(KvSound *music, float volume) {
    if (!IsFrameThread()) {
        handed_over_.Add([=] { PlayMusic(music, volume); });
        return;
    }
    if (!enabled_)
        return;
    // The caller's volume shapes only this start: a later SetMusicVolume or the end of a
    // suppression slides the music to a level without it. With suppression 0.5, volume 0.8 and
    // music volume 0.5 the piece starts at 0.2.
    kv->PlayMusic(music, music_suppression_level_ * ClampVolume(volume) * GetMusicVolume(), 0.0f);
}

void AudioManager::SwitchMusic(KvSound *music, float fade_in_seconds, float fade_out_seconds) {
    if (!IsFrameThread()) {
        handed_over_.Add([=] { SwitchMusic(music, fade_in_seconds, fade_out_seconds); });
        return;
    }
    if (!enabled_)
        return;
    if (GetScreenHooks().SkipNextFrameTime)
        GetScreenHooks().SkipNextFrameTime();
    // The piece already playing is neither stopped nor started again, and the fade-out time goes
    // unused.
    if (music == kv->GetCurrentMusic()) {
        SetMusicVolume(GetMusicVolume(), fade_in_seconds);
        return;
    }
    kv->StopMusic(fade_out_seconds);
    kv->PlayMusic(music, music_suppression_level_ * GetMusicVolume(), fade_in_seconds);
}

void AudioManager::SetMusicVolume(float volume, float slide_seconds) {
    if (!IsFrameThread()) {
        handed_over_.Add([=] { SetMusicVolume(volume, slide_seconds); });
        return;
    }
    float clamped = ClampVolume(volume);
    // Stored even while music is not allowed, so the next piece starts with it, and stored without
    // the suppression factor, so that Update can slide back to the full value.
    volumes_.SetMusic(clamped);
    if (enabled_)
        kv->SlideMusicVolume(clamped * music_suppression_level_, slide_seconds);
}

void AudioManager::StopMusic(float fade_seconds) {
    if (!IsFrameThread()) {
        handed_over_.Add([=] { StopMusic(fade_seconds); });
        return;
    }
    if (enabled_)
        kv->StopMusic(fade_seconds);
}

void AudioManager::SuppressMusicForDuration(float seconds, float level) {
    if (!IsFrameThread()) {
        handed_over_.Add([=] { SuppressMusicForDuration(seconds, level); });
        return;
    }
    // A second call replaces a running suppression and adds nothing to it: 5 seconds asked with 3
    // left gives 5. The level is kept in a member so that music started or changed meanwhile stays
    // lowered too.
    suppression_active_ = true;
    suppression_time_left_ = seconds;
    music_suppression_level_ = level;
    kv->SlideMusicVolume(GetMusicVolume() * level, kSuppressSlideSeconds);
}

void AudioManager::Update(float dt) {
    // The calls run after Take has let go of its lock, so other threads can go on adding. They
    // come before the delayed list is walked, so a delayed sound handed over already loses this
    // frame's dt below.
    for (const std::function<void()> &call : handed_over_.Take())
        call();

    // Without the hook the application counts as active.
    bool active = !GetScreenHooks().IsApplicationActive || GetScreenHooks().IsApplicationActive();
    float step = active ? dt : -dt;
    // The fade is linear and takes one second from end to end: at dt 0.25 the level goes 1, 0.75,
    // 0.5. The clamp stops it from running past an end, so a change of focus is heard from the
    // next step.
    focus_fade_level_ = ClampVolume(focus_fade_level_ + step);
    kv->SetSoundVolume(focus_fade_level_);

    if (suppression_active_) {
        suppression_time_left_ -= dt;
        if (suppression_time_left_ <= 0.0f) {
            kv->SlideMusicVolume(GetMusicVolume(), kUnsuppressSlideSeconds);
            suppression_active_ = false;
            // Back to 1 so that music started from now on is no longer lowered.
            music_suppression_level_ = 1.0f;
        }
    }

    // From the last, so that removing a played sound leaves the ones still to visit in place.
    for (int i = delayed_sounds_.Count() - 1; i >= 0; i--) {
        DelayedSound &delayed = delayed_sounds_[i];
        delayed.delay -= dt;
        if (delayed.delay <= 0.0f) {
            // Straight to the engine, because the stored volume is already scaled: 0.8 at sound
            // volume 0.5 was stored as 0.4, and PlaySound would make it 0.2. It plays before the
            // removal, as the reference points into the array.
            kv->PlaySound(delayed.sound, delayed.volume, delayed.pan, delayed.pitch);
            delayed_sounds_.Remove(i);
        }
    }
}
