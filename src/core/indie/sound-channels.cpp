/*
 * Starts sounds through the attached SoundImp, keeps an entry for each started channel, and moves
 * channel and music volumes along linear slides. The interface functions at the end check or clamp
 * their arguments and forward to the one table, kv_sound_channels, whose recursive lock also
 * covers its MusicFader. Music calls mostly just record a request: Update turns the clock into a
 * time step, advances the channel slides, then lets the fader finish a fade-out and start the
 * waiting track. Used entries stay packed at the front of the array, so an index or reference is
 * good only until the next FreeChannel.
 */
#include "sound-channels.h"

#include <cmath>
#include <cstring>

#include "core-state.h"
#include "korva-math.h"
#include "sound-imp.h"
#include "sound-record.h"
#include "threads.h"

SoundChannelTable kv_sound_channels;

namespace {

typedef std::lock_guard<std::recursive_mutex> TableGuard;

// Slides towards a target below this are fade-outs that stop the channel.
const float kFadeOutThreshold = 0.0001f;
// A music slide smaller than this is not worth starting.
const float kMusicSlideEpsilon = 0.01f;
// The fade-out slides past silence so the track is silent a little before it is stopped.
const float kMusicStopTarget = -0.01f;
// Music asked for below this volume starts without a fade-in.
const float kSilentVolume = 0.000001f;

// Developer warnings of the music calls.
const float kSuspiciousFadeIn = 10.0f;
const float kSuspiciousFadeOut = 7.0f;
const float kSuspiciousSlide = 10.0f;

// Shows the warning only in developer mode; the calls that use it go on with their work either
// way.
void DeveloperPopup(const char *format, double value) {
    if (!kv_state.developer_mode || !kv || !kv->Popup)
        return;
    kv->Popup(KV_LOG_WARNING, format, value);
}

// Gives the finished part of a slide, held within 0..1: 0.5 s into a 2 s slide is 0.25. The
// negated test also catches a NaN time, which a plain time <= 0 would let through to the division.
float SlideFraction(float elapsed, float time) {
    // A slide of no length is over at once.
    if (!(time > 0.0f))
        return 1.0f;
    return KV_Clamp01(elapsed / time);
}

// Names starting with '!' are markers that make no sound; an empty name still passes this test.
bool Playable(KvSound *sound) { return sound && sound->name && sound->name[0] != '!'; }

} // namespace

// ---------------------------------------------------------------------------
// Music fader

MusicFader::MusicFader()
    : queued_(nullptr), queued_fade_in_(0.0f), queued_volume_(0.0f), playing_(nullptr),
      sliding_(false), slide_target_(1.0f), slide_start_(1.0f), slide_time_(1.0f),
      slide_elapsed_(0.0f), current_volume_(1.0f), stop_at_end_(false), paused_(false) {}

// Drops the waiting track even when nothing plays, then begins a fade-out that Update completes. A
// fade-out already running keeps its own start and length, so repeated stops cannot stretch it.
void MusicFader::Stop(float fade_out) {
    queued_ = nullptr;
    if (!playing_ || (sliding_ && stop_at_end_))
        return;
    sliding_ = true;
    stop_at_end_ = true;
    slide_target_ = kMusicStopTarget;
    slide_start_ = current_volume_;
    slide_time_ = fade_out;
    slide_elapsed_ = 0.0f;
}

// Only queues the track; Update starts it once the old one is gone. Stop must come first because
// it clears queued_. The pause flag is cleared because a paused Update returns before it reaches
// the queue.
void MusicFader::Play(KvSound *sound, float volume, float fade_in) {
    Stop(1.0f);
    queued_ = sound;
    queued_fade_in_ = fade_in;
    queued_volume_ = KV_Clamp01(volume);
    paused_ = false;
}

void MusicFader::SlideVolume(float target, float time) {
    // While a track waits, the request concerns that track, so only its starting volume changes
    // and the time is not used.
    if (queued_) {
        queued_volume_ = target;
        return;
    }
    // Going from 0.5 to 0.505 is skipped, but 0.005 to 0 still runs: the positive checks let a
    // track reach exact silence or leave it.
    if (std::fabs(current_volume_ - target) < kMusicSlideEpsilon && current_volume_ > 0.0f &&
        target > 0.0f)
        return;
    // stop_at_end_ stays: a slide during a fade-out still ends the track.
    sliding_ = true;
    slide_target_ = target;
    slide_start_ = current_volume_;
    slide_time_ = time;
    slide_elapsed_ = 0.0f;
}

void MusicFader::SetPaused(SoundImp *imp, bool flag) {
    paused_ = flag;
    if (imp)
        imp->PauseMusic(flag);
}

bool MusicFader::Forget(SoundImp *imp, KvSound *sound) {
    bool found = false;
    if (sound && queued_ == sound) {
        queued_ = nullptr;
        found = true;
    }
    // Tested apart from the queue, because the same sound can be fading out and waiting to start
    // again. The slide flags go with the track, so no fade-out is left behind without one.
    if (sound && playing_ == sound) {
        if (imp)
            imp->StopMusic();
        playing_ = nullptr;
        sliding_ = false;
        stop_at_end_ = false;
        found = true;
    }
    return found;
}

// Leaves the fader's own fields alone, so a slide in progress carries on with the next Update.
void MusicFader::Resume(SoundImp *imp) const {
    if (!imp || !playing_)
        return;
    imp->PlayMusic(playing_, current_volume_);
    if (paused_)
        imp->PauseMusic(true);
}

// The waiting track wins over the playing one. A track that is fading out does not count, so the
// result can be null while music is still heard.
KvSound *MusicFader::GetCurrent() const {
    if (queued_)
        return queued_;
    if (playing_ && !stop_at_end_)
        return playing_;
    return nullptr;
}

// The slide is handled before the queue, so a fade-out that ends in this call frees the place and
// the waiting track starts in the same call.
void MusicFader::Update(SoundImp *imp, float dt) {
    // Paused music holds its slide and its queue; the paused time is not made up later.
    if (paused_)
        return;

    if (sliding_) {
        slide_elapsed_ += dt;
        float t = SlideFraction(slide_elapsed_, slide_time_);
        // Halfway through a stop from volume 1 the mix is 0.5 * 1 + 0.5 * -0.01 = 0.495; the clamp
        // hides the part of the slide below zero.
        current_volume_ = KV_Clamp01((1.0f - t) * slide_start_ + t * slide_target_);
        // Compares the raw times, so a slide of length 0 ends here even when dt is 0.
        if (slide_elapsed_ >= slide_time_) {
            sliding_ = false;
            if (stop_at_end_ && playing_) {
                if (imp)
                    imp->StopMusic();
                playing_ = nullptr;
            }
        }
    }

    if (!playing_ && queued_) {
        // The track starts at volume 0 and its slide first advances in the next Update.
        if (queued_fade_in_ > 0.0f) {
            sliding_ = true;
            slide_start_ = 0.0f;
            slide_target_ = queued_volume_;
            slide_time_ = queued_fade_in_;
            slide_elapsed_ = 0.0f;
            current_volume_ = 0.0f;
        } else {
            // A slide left over from before would otherwise carry the new track away from the
            // volume it was asked to start at.
            sliding_ = false;
            current_volume_ = queued_volume_;
        }
        // Left set from the fade-out before, this flag would hide the new track from GetCurrent
        // and stop it at the end of its fade-in.
        stop_at_end_ = false;
        playing_ = queued_;
        queued_ = nullptr;
        if (imp)
            imp->PlayMusic(playing_, current_volume_);
    }

    if (playing_ && imp)
        imp->SetMusicVolume(current_volume_);
}

// ---------------------------------------------------------------------------
// Channel table

SoundChannelTable::SoundChannelTable()
    : music_requested_(false), last_update_time_(0), imp_(nullptr), count_(0) {
    std::memset(channels_, 0, sizeof(channels_));
}

void SoundChannelTable::Init(SoundImp *imp) {
    TableGuard guard(lock_);
    imp_ = imp;
    std::memset(channels_, 0, sizeof(channels_));
    count_ = 0;
}

// Handle 0 marks a free entry, so it is refused before the search.
int SoundChannelTable::FindChannel(int32_t handle) const {
    if (handle == 0)
        return -1;
    for (int i = 0; i < count_; ++i) {
        if (channels_[i].handle == handle)
            return i;
    }
    return -1;
}

// Fills the gap with the last used entry: freeing index 0 of three moves entry 2 to index 0 and
// leaves two. Order is not kept, and a loop that frees index i must look at i again.
void SoundChannelTable::FreeChannel(int index) {
    if (index < 0 || index >= count_)
        return;
    channels_[index].handle = 0;
    int last = count_ - 1;
    if (index != last) {
        SoundChannel moved = channels_[last];
        channels_[last] = channels_[index];
        channels_[index] = moved;
    }
    --count_;
}

// Without an implementation every used entry counts as finished.
void SoundChannelTable::PurgeFinished() {
    int i = 0;
    while (i < count_) {
        if (channels_[i].handle != 0 && !(imp_ && imp_->IsPlaying(channels_[i].handle))) {
            // The last entry moves into this place and is looked at next.
            FreeChannel(i);
            continue;
        }
        ++i;
    }
}

// Returns an index without reserving it; the entry counts as used only when Play writes a handle
// into it. As used entries are packed, the first loop normally finds nothing, and the purge makes
// room before the whole array is searched. The result is -1 when all 256 channels are still
// playing.
int SoundChannelTable::AllocateChannel() {
    for (int i = 0; i < count_; ++i) {
        if (channels_[i].handle == 0)
            return i;
    }
    PurgeFinished();
    for (int i = 0; i < KV_MAX_SOUND_CHANNELS; ++i) {
        if (channels_[i].handle == 0)
            return i;
    }
    return -1;
}

// The sound must not be null; KV_PlaySound checks that before calling.
int32_t SoundChannelTable::Play(KvSound *sound, float volume, float pan, float pitch) {
    TableGuard guard(lock_);
    int index = AllocateChannel();
    if (index < 0)
        return 0;

    int32_t now = KV_GetTime();
    // The millisecond count wraps after about 24.8 days; the difference stays exact.
    int32_t since_last = (int32_t)((uint32_t)now - (uint32_t)sound->last_play_time);
    // A last play time of 0 means no earlier start. A refused call leaves the stamp alone: after a
    // start at 1000, a call at 1030 is refused and one at 1060 plays.
    if (sound->last_play_time != 0 && since_last < KV_SOUND_RETRIGGER_MS)
        return 0;
    // Stamped before the implementation is asked, so an attempt that starts nothing also opens the
    // retrigger window.
    sound->last_play_time = now;

    int32_t handle = imp_ ? imp_->Play(sound, volume, pan, pitch) : 0;
    // Only a started channel takes the entry, so the used entries stay packed at the front.
    if (handle == 0)
        return 0;

    SoundChannel &channel = channels_[index];
    // Clears the slide fields an earlier channel may have left in this entry.
    std::memset(&channel, 0, sizeof(channel));
    channel.handle = handle;
    channel.sound = sound;
    channel.start_time = now;
    channel.volume = volume;
    if (index + 1 > count_)
        count_ = index + 1;
    if (count_ > KV_MAX_SOUND_CHANNELS)
        count_ = KV_MAX_SOUND_CHANNELS;
    return handle;
}

// A handle that is not in the table never reaches the implementation through this call.
void SoundChannelTable::Stop(int32_t handle) {
    TableGuard guard(lock_);
    int index = FindChannel(handle);
    if (index < 0)
        return;
    FreeChannel(index);
    if (imp_)
        imp_->Stop(handle);
}

// Also tidies up: a channel found finished loses its entry here, which may move another entry to
// its index.
bool SoundChannelTable::IsPlaying(int32_t handle) {
    TableGuard guard(lock_);
    int index = FindChannel(handle);
    if (index < 0)
        return false;
    if (imp_ && imp_->IsPlaying(handle))
        return true;
    FreeChannel(index);
    return false;
}

KvSound *SoundChannelTable::GetSound(int32_t handle) {
    TableGuard guard(lock_);
    int index = FindChannel(handle);
    if (index < 0)
        return nullptr;
    // The pointer is copied first, because IsPlaying may free the entry and put another channel's
    // data at this index.
    KvSound *sound = channels_[index].sound;
    return IsPlaying(handle) ? sound : nullptr;
}

void SoundChannelTable::SlideVolume(int32_t handle, float target, float time) {
    TableGuard guard(lock_);
    int index = FindChannel(handle);
    if (index < 0)
        return;
    SoundChannel &channel = channels_[index];
    // A running slide or fade-out is not replaced: the new request is dropped, so a channel that
    // is fading out cannot be brought back.
    if (channel.sliding)
        return;
    channel.sliding = true;
    channel.stop_at_end = false;
    channel.slide_start = channel.volume;
    channel.slide_target = target;
    channel.slide_time = time;
    channel.slide_elapsed = 0.0f;
}

void SoundChannelTable::FadeOut(int32_t handle, float time) {
    TableGuard guard(lock_);
    int index = FindChannel(handle);
    if (index < 0)
        return;
    SoundChannel &channel = channels_[index];
    // A slide already running wins here too, and the fade-out is not remembered for later.
    if (channel.sliding)
        return;
    channel.sliding = true;
    channel.stop_at_end = true;
    channel.slide_start = channel.volume;
    channel.slide_target = 0.0f;
    channel.slide_time = time;
    channel.slide_elapsed = 0.0f;
}

void SoundChannelTable::UpdateSlides(float dt) {
    TableGuard guard(lock_);
    int i = 0;
    while (i < count_) {
        SoundChannel &channel = channels_[i];
        if (channel.handle == 0 || !channel.sliding) {
            ++i;
            continue;
        }
        channel.slide_elapsed += dt;
        if (channel.slide_elapsed >= channel.slide_time) {
            // Takes the target itself, so the last step lands on it exactly however far the
            // elapsed time overshot.
            channel.volume = channel.slide_target;
            channel.sliding = false;
            if (channel.stop_at_end) {
                // The handle is copied because channel is a reference into the array, and after
                // FreeChannel it may name a different channel.
                int32_t handle = channel.handle;
                FreeChannel(i);
                if (imp_)
                    imp_->Stop(handle);
                // The entry moved into this place is looked at next.
                continue;
            }
            if (imp_)
                imp_->SetVolume(channel.handle, channel.slide_target);
        } else {
            float t = SlideFraction(channel.slide_elapsed, channel.slide_time);
            channel.volume = (1.0f - t) * channel.slide_start + t * channel.slide_target;
            if (imp_)
                imp_->SetVolume(channel.handle, channel.volume);
        }
        ++i;
    }
}

void SoundChannelTable::ResetMusic() {
    TableGuard guard(lock_);
    music_ = MusicFader();
    music_requested_ = false;
    last_update_time_ = 0;
}

void SoundChannelTable::Update() {
    TableGuard guard(lock_);
    int32_t now = KV_GetTime();
    // The millisecond count wraps after about 24.8 days; the difference stays exact.
    float dt = 0.001f * (float)(int32_t)((uint32_t)now - (uint32_t)last_update_time_);
    last_update_time_ = now;
    // The signed difference turns negative when more than about 24.8 days lie between two updates;
    // slides must not run backwards.
    if (dt < 0.0f)
        dt = 0.0f;
    if (dt > 0.0f)
        UpdateSlides(dt);
    // Runs even when dt is 0, so a queued track can start although the clock has not moved.
    music_.Update(imp_, dt);
}

void SoundChannelTable::Reset() {
    // Init and ResetMusic lock again; holding the recursive lock across both keeps other threads
    // from seeing only one of them done.
    TableGuard guard(lock_);
    Init(nullptr);
    ResetMusic();
}

void SoundChannelTable::PlayMusic(KvSound *sound, float volume, float fade_in) {
    TableGuard guard(lock_);
    KvSound *current = music_.GetCurrent();
    // The same track slides to the new volume over one second and fade_in is not used.
    if (music_requested_ && current == sound) {
        music_.SlideVolume(volume, 1.0f);
        return;
    }
    if (current)
        StopMusic(1.0f);
    // Checked after the stop above, which is how a '!' name silences the music. StopMusic has
    // already cleared music_requested_ by then.
    if (sound->name && sound->name[0] == '!')
        return;
    // The fader's own Stop(1.0f) in here finds the fade-out begun above and leaves it running.
    music_.Play(sound, volume, fade_in);
    music_requested_ = true;
}

bool SoundChannelTable::StopMusic(float fade_out) {
    TableGuard guard(lock_);
    if (!music_requested_)
        return false;
    music_requested_ = false;
    music_.Stop(fade_out);
    return true;
}

void SoundChannelTable::PauseMusic(bool paused) {
    TableGuard guard(lock_);
    music_.SetPaused(imp_, paused);
}

KvSound *SoundChannelTable::GetCurrentMusic() {
    TableGuard guard(lock_);
    return music_.GetCurrent();
}

void SoundChannelTable::SlideMusicVolume(float target, float time) {
    TableGuard guard(lock_);
    music_.SlideVolume(target, time);
}

void SoundChannelTable::ForgetMusic(KvSound *sound) {
    TableGuard guard(lock_);
    // Read before Forget clears the pointers. If A fades out while B waits, forgetting A drops it
    // but B is the current one, so music still counts as asked for.
    bool current = music_.GetCurrent() == sound;
    if (music_.Forget(imp_, sound) && current)
        music_requested_ = false;
}

void SoundChannelTable::ResumeMusic() {
    TableGuard guard(lock_);
    music_.Resume(imp_);
}

void SoundChannelTable::SetMasterVolume(float volume) {
    WithImp([volume](SoundImp *imp) { imp->SetMasterVolume(volume); });
}

// ---------------------------------------------------------------------------
// Interface-table rows

void KV_SetSoundVolume(float volume) { kv_sound_channels.SetMasterVolume(volume); }

int KV_PlaySound(KvSound *sound, float volume, float pan, float pitch) {
    if (!Playable(sound))
        return 0;
    return kv_sound_channels.Play(sound, volume, pan, pitch);
}

void KV_StopChannel(int channel) { kv_sound_channels.Stop(channel); }

// The pan, volume, pause, looping and frequency rows go straight to the implementation.
#define PASS_TO_IMP(call)                                                                          \
    do {                                                                                           \
        if (channel == 0)                                                                          \
            return;                                                                                \
        kv_sound_channels.WithImp([&](SoundImp *imp) { imp->call; });                              \
    } while (0)

// These five rows do not look the handle up in the table. The macro relies on a parameter named
// channel, and its by-reference capture holds because the call runs before WithImp returns.
void KV_SetChannelPan(int channel, float pan) { PASS_TO_IMP(SetPan(channel, pan)); }
void KV_SetChannelVolume(int channel, float volume) { PASS_TO_IMP(SetVolume(channel, volume)); }
void KV_SetChannelPaused(int channel, bool paused) { PASS_TO_IMP(Pause(channel, paused)); }
void KV_SetChannelLooping(int channel, bool looping) { PASS_TO_IMP(SetLooping(channel, looping)); }
void KV_SetChannelFrequency(int channel, float pitch) { PASS_TO_IMP(SetFrequency(channel, pitch)); }

#undef PASS_TO_IMP

bool KV_IsChannelPlaying(int channel) { return kv_sound_channels.IsPlaying(channel); }

KvSound *KV_GetChannelSound(int channel) { return kv_sound_channels.GetSound(channel); }

// A target of 0.00005 fades out and gives up the channel, so its handle cannot be slid up again;
// 0.001 slides and keeps it playing.
void KV_SlideChannelVolume(int channel, float target_volume, float seconds) {
    if (target_volume < kFadeOutThreshold)
        kv_sound_channels.FadeOut(channel, seconds);
    else
        kv_sound_channels.SlideVolume(channel, target_volume, seconds);
}

void KV_FadeOutChannel(int channel, float seconds) { kv_sound_channels.FadeOut(channel, seconds); }

void KV_PlayMusic(KvSound *sound, float volume, float fade_in_seconds) {
    if (!sound)
        return;
    if (fade_in_seconds > kSuspiciousFadeIn)
        DeveloperPopup("KV_PlayMusic: Fade in time is suspiciously high (%g)", fade_in_seconds);
    if (volume < 0.0f || volume > 1.0f)
        DeveloperPopup("KV_PlayMusic: Volume parameter out of range 0..1 (%g)", volume);

    // A volume of 1.5 brings the developer warning and then plays at 1. A silent start skips the
    // fade-in, as there is nothing to slide to.
    float v = KV_Clamp01(volume);
    kv_sound_channels.PlayMusic(sound, v, v < kSilentVolume ? 0.0f : fade_in_seconds);
}

void KV_StopMusic(float fade_out_seconds) {
    // The stop comes first in the condition, so it happens whatever the fade time, and the warning
    // appears only when music was actually asked to stop.
    if (kv_sound_channels.StopMusic(fade_out_seconds) && fade_out_seconds > kSuspiciousFadeOut)
        DeveloperPopup("Fade out time in KV_StopMusic suspiciously high (%g)", fade_out_seconds);
}

void KV_PauseMusic(bool paused) { kv_sound_channels.PauseMusic(paused); }

// The argument has no effect; the call only shows the popup.
void KV_SetMusicLooping(bool) {
    if (kv && kv->Popup)
        kv->Popup(KV_LOG_WARNING, "SetMusicLooping is deprecated: music is always looping.");
}

KvSound *KV_GetCurrentMusic() { return kv_sound_channels.GetCurrentMusic(); }

void KV_SlideMusicVolume(float target_volume, float seconds) {
    if (seconds > kSuspiciousSlide)
        DeveloperPopup("KV_SlideMusicVolume: slide_time is suspiciously high (%g)", seconds);
    if (target_volume < 0.0f || target_volume > 1.0f)
        DeveloperPopup("KV_SlideMusicVolume: target_volume parameter out of range 0..1 (%g)",
                       target_volume);
    // The clamp keeps callers at 0 or above. Sliding to 0 leaves the track playing silently,
    // unlike KV_StopMusic, which ends it.
    kv_sound_channels.SlideMusicVolume(KV_Clamp01(target_volume), seconds);
}

void KVI_ForgetMusic(KvSound *sound) { kv_sound_channels.ForgetMusic(sound); }

void KVI_ResumeMusic() { kv_sound_channels.ResumeMusic(); }

// The table pointer must be valid; only the sound rows are written.
void KVI_FillSoundChannelsInterface(KvInterface *table) {
    table->SetSoundVolume = KV_SetSoundVolume;
    table->PlaySound = KV_PlaySound;
    table->StopChannel = KV_StopChannel;
    table->SetChannelPan = KV_SetChannelPan;
    table->SetChannelVolume = KV_SetChannelVolume;
    table->SetChannelPaused = KV_SetChannelPaused;
    table->SetChannelLooping = KV_SetChannelLooping;
    table->SetChannelFrequency = KV_SetChannelFrequency;
    table->IsChannelPlaying = KV_IsChannelPlaying;
    table->GetChannelSound = KV_GetChannelSound;
    table->SlideChannelVolume = KV_SlideChannelVolume;
    table->FadeOutChannel = KV_FadeOutChannel;
    table->PlayMusic = KV_PlayMusic;
    table->StopMusic = KV_StopMusic;
    table->PauseMusic = KV_PauseMusic;
    table->SetMusicLooping = KV_SetMusicLooping;
    table->GetCurrentMusic = KV_GetCurrentMusic;
    table->SlideMusicVolume = KV_SlideMusicVolume;
}

void KVI_ResetSoundChannelsState() { kv_sound_channels.Reset(); }
