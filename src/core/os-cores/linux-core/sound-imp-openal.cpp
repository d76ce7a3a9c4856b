/*
 * Carries the core's sound calls to one QuilOpenAL engine. Loading ties a KvSound to an engine
 * record through imp_data, and playing it yields an integer channel handle. The later calls look
 * that handle up afresh, so one the engine no longer finds makes the call do nothing. Music is a
 * channel started through the core whose handle is remembered here. After a successful Init the
 * engine's own thread ticks it, and Update takes over once that thread has ended.
 * LinuxQuietAudioLibraries belongs before all this, as it sets up where ALSA's messages go.
 */
#include "sound-imp-openal.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core-state.h"
#include "korva-math.h"
#include "openal-engine.h"
#include "sound-record.h"
#include "startup-trace.h"

SoundImpOpenAL::SoundImpOpenAL(QuilOpenAL *engine)
    : engine_(engine), master_volume_(1.0f), music_channel_(0) {}

const char *SoundImpOpenAL::GetName() { return "OpenAL SoundImp"; }

bool SoundImpOpenAL::Init(KvState *state, KvVideoParams *) {
    master_volume_ = 1.0f;
    // The global kv is replaced only when the state brings one; otherwise the pointer set earlier
    // stays in use. Either way it must be valid by the first Log call below.
    if (state != nullptr && state->kv != nullptr) {
        kv = state->kv;
    }
    // A handle left from an earlier run must not pass for this run's music in StopMusic or
    // PauseMusic.
    music_channel_ = 0;
    // A restart begins at full volume in the engine too, not at the last run's.
    engine_->SetMasterVolume(master_volume_);
    kv->Log(KV_LOG_SYSTEM, "Initializing OpenAL Sound Imp.\n");
    if (!engine_->Init()) {
        kv->Log(KV_LOG_WARNING, "Unable to initialize OpenAL engine.\n");
        // The log says so, but a player starting the game from a terminal reads only that.
        static std::atomic<bool> told{false};
        // exchange returns the old value, so only the first failure in the process prints, however
        // often Init is tried again.
        if (!told.exchange(true))
            fputs("SoundImpOpenAL::Init no sound device could be opened; the game runs without "
                  "sound.\n",
                  stderr);
        return false;
    }
    // Started only once the engine is initialised; from here on Update leaves the ticking to this
    // thread.
    engine_->StartUpdateThread();
    LinuxStartupMark("sound device opened");
    return true;
}

void SoundImpOpenAL::Shutdown() { engine_->Shutdown(); }

bool SoundImpOpenAL::LoadSound(KvSound *sound, const char *file_name) {
    if (sound == nullptr) {
        return false;
    }
    QuilSound *record = engine_->LoadSound(file_name);
    if (record == nullptr) {
        sound->length = 0.0f;
        return false;
    }
    // The two records are linked both ways: owner leads from the engine's record to the core's,
    // imp_data from the core's to the engine's. A failed load makes neither link and sets the
    // length to 0.
    record->owner = sound;
    sound->length = record->duration;
    sound->imp_data = record;
    return true;
}

void SoundImpOpenAL::FreeSound(KvSound *sound) {
    if (sound == nullptr || sound->imp_data == nullptr) {
        return;
    }
    engine_->FreeSound(static_cast<QuilSound *>(sound->imp_data));
    // With the link cleared, a second FreeSound returns early and Play answers 0.
    sound->imp_data = nullptr;
}

void SoundImpOpenAL::SetMasterVolume(float volume) {
    // The clamped value is both kept and sent, so MasterVolume() reports what the engine was
    // given.
    master_volume_ = KV_Clamp01(volume);
    engine_->SetMasterVolume(master_volume_);
}

int32_t SoundImpOpenAL::Play(KvSound *sound, float volume, float pan, float pitch) {
    // A name that starts with '!' is never played, nor is a sound without an engine record. The
    // answer 0 is also what music_channel_ holds for "no music".
    if (sound == nullptr || sound->name == nullptr || sound->name[0] == '!' ||
        sound->imp_data == nullptr) {
        return 0;
    }
    // The sound's own factor scales the caller's volume: a factor of 0.5 and a volume of 0.8 reach
    // the engine as 0.4.
    return engine_->Play(static_cast<QuilSound *>(sound->imp_data), sound->volume_factor * volume,
                         pan, pitch);
}

void SoundImpOpenAL::Stop(int32_t channel) {
    if (QuilChannel *found = engine_->FindChannelByHandle(channel)) {
        engine_->StopChannel(found);
    }
}

void SoundImpOpenAL::SetPan(int32_t channel, float pan) {
    if (QuilChannel *found = engine_->FindChannelByHandle(channel)) {
        engine_->SetPan(found, pan);
    }
}

void SoundImpOpenAL::SetVolume(int32_t channel, float volume) {
    if (QuilChannel *found = engine_->FindChannelByHandle(channel)) {
        engine_->SetVolume(found, volume);
    }
}

void SoundImpOpenAL::Pause(int32_t channel, bool paused) {
    if (QuilChannel *found = engine_->FindChannelByHandle(channel)) {
        engine_->SetPaused(found, paused);
    }
}

void SoundImpOpenAL::SetLooping(int32_t channel, bool looping) {
    if (QuilChannel *found = engine_->FindChannelByHandle(channel)) {
        engine_->SetLooping(found, looping);
    }
}

void SoundImpOpenAL::SetFrequency(int32_t channel, float pitch) {
    if (QuilChannel *found = engine_->FindChannelByHandle(channel)) {
        engine_->SetPitch(found, pitch);
    }
}

bool SoundImpOpenAL::IsPlaying(int32_t channel) {
    QuilChannel *found = engine_->FindChannelByHandle(channel);
    return found != nullptr && engine_->IsPlaying(found);
}

void SoundImpOpenAL::PlayMusic(KvSound *sound, float volume) {
    // Through the core, so the music holds an ordinary channel entry and
    // obeys the channel table's rules.
    music_channel_ = kv->PlaySound(sound, volume, 0.0f, 1.0f);
    // PlaySound takes no looping argument, so looping is set afterwards, on the handle it
    // returned.
    kv->SetChannelLooping(music_channel_, true);
}

void SoundImpOpenAL::StopMusic() {
    // The handle is kept after the stop; a later call looks it up again and does nothing if the
    // engine does not find it.
    if (music_channel_ != 0) {
        Stop(music_channel_);
    }
}

void SoundImpOpenAL::PauseMusic(bool paused) {
    if (music_channel_ != 0) {
        Pause(music_channel_, paused);
    }
}

void SoundImpOpenAL::SetMusicVolume(float volume) { SetVolume(music_channel_, volume); }

void SoundImpOpenAL::SetActive(bool) {}

void SoundImpOpenAL::BeginFrame() {}

void SoundImpOpenAL::Update() {
    // The update thread ticks by itself; once it has ended (the core's quit
    // flag stops it before shutdown) the frame takes over.
    if (engine_->IsUpdateThreadRunning() || engine_->IsUpdateThreadStopping()) {
        return;
    }
    // The engine is given the time passed since its last tick, not the clock: with 1000 stored and
    // 1016 now it gets 16. Storing now afterwards keeps the next step from counting that time
    // twice.
    int32_t now = kv->GetTime();
    engine_->Update(now - engine_->LastUpdateTime());
    engine_->SetLastUpdateTime(now);
}

namespace {

// ALSA's snd_lib_error_handler_t.
typedef void (*AlsaErrorHandler)(const char *file, int line, const char *function, int error,
                                 const char *format, ...);

// The attribute numbers the parameters: the format is the fifth and its arguments begin at the
// sixth, which lets the compiler check calls.
__attribute__((format(printf, 5, 6))) void LogAlsaError(const char *, int, const char *, int,
                                                        const char *format, ...) {
    // vsnprintf cuts a longer message to 255 characters and still ends it with a null.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // While the engine is keeping messages they are appended to its string, one per line, and do
    // not go to the log.
    if (std::string *kept = QuilMessagesKeptWhileOpening()) {
        *kept += std::string("ALSA: ") + text + "\n";
        return;
    }
    // The handler can be installed before Init has set kv, so a message that comes that early is
    // dropped.
    if (kv && kv->Log)
        kv->Log(KV_LOG_INFO, "ALSA: %s", text);
}

} // namespace

void LinuxQuietAudioLibraries() {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL-soft loads ALSA itself later and gets this same instance of the library, which
    // stays loaded for the handler's sake.
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    typedef int (*SetHandler)(AlsaErrorHandler);
    // Looked up at run time, so this code needs no link to ALSA; without the library or the symbol
    // the handler is simply not installed.
    SetHandler set_handler = (SetHandler)dlsym(alsa, "snd_lib_error_set_handler");
    if (set_handler)
        set_handler(LogAlsaError);
}

SoundImp *CreateSoundImpOpenAL() {
    // Built on the first call and owned by this function, so callers must not delete it.
    static SoundImpOpenAL instance(QuilGetEngine());
    return &instance;
}
