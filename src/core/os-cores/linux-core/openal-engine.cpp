/*
 * Plays decoded sound files through OpenAL sources. LoadSound reads and decodes a file,
 * CreateSound lists a record with a buffer and FinishLoad uploads the samples; Play then binds
 * that buffer to an idle source and returns a handle, which FindChannelByHandle turns back into a
 * channel. Init must come first, since loading and playing test initialized_. StopChannel and
 * FindChannelByHandle take the engine's lock themselves, so a caller must not hold it.
 * QuilPrepareDevice can open the device earlier on a thread, leaving it in a record that Init or
 * QuilFinishPreparingDevice empties.
 */
#include "openal-engine.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <AL/al.h>
#include <AL/alc.h>

#include "core-state.h"
#include "korva-math.h"
#include "korva-string.h"
#include "sound-decoder.h"
#include "threads.h"

namespace {

// A device opened ahead (QuilPrepareDevice). Written by the opening thread; read by the main
// thread only after joining it.
struct PreparedDevice {
    // True once an opening has finished, even without a device, so Init can tell a failed opening
    // from none started.
    bool attempted = false;
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    std::string messages;
};

thread_local std::string *kept_messages = nullptr;

// Joined at the latest when the process ends normally (a thread still joinable there would end
// it with std::terminate).
struct Preparer {
    std::thread thread;
    ~Preparer() {
        if (thread.joinable())
            thread.join();
    }
};

// The opening thread writes the record without taking this lock, so joining that thread while
// holding it cannot deadlock.
std::mutex prepare_lock;
// The record before the thread, so that at the process's end the thread is joined before the
// record it writes is destroyed.
PreparedDevice prepared;
Preparer preparer;

// Empties the record, so the device has one owner: a second call gets attempted false and null
// pointers.
PreparedDevice TakePreparedDevice() {
    std::lock_guard<std::mutex> hold(prepare_lock);
    if (preparer.thread.joinable())
        preparer.thread.join();
    PreparedDevice taken = prepared;
    prepared = PreparedDevice();
    return taken;
}

// Reading stops here: no sound file the engine accepts is larger.
const size_t kMaxFileBytes = KV_SOUND_MAX_PCM_BYTES + 64;

// Reads the whole file through the file system; null when it does not open,
// reads nothing or is too large. The caller frees the result.
uint8_t *ReadWholeFile(const char *name, size_t *size) {
    KvFileHandle *file = kv->OpenFile(name, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    // Doubles whenever it is full: a 100 KiB file fits after one growth to 128 KiB.
    size_t capacity = 64 * 1024;
    size_t used = 0;
    uint8_t *data = static_cast<uint8_t *>(std::malloc(capacity));
    while (data != nullptr) {
        if (used == capacity) {
            // The limit is tested only on a full buffer, and doubling may leave the last capacity
            // above kMaxFileBytes.
            if (capacity >= kMaxFileBytes) {
                std::free(data);
                data = nullptr;
                break;
            }
            capacity *= 2;
            uint8_t *bigger = static_cast<uint8_t *>(std::realloc(data, capacity));
            // A failed realloc leaves the old block allocated, so it still has to be freed here.
            if (bigger == nullptr) {
                std::free(data);
                data = nullptr;
                break;
            }
            data = bigger;
        }
        size_t want = capacity - used;
        // Asks for at most 1 MiB a call, which keeps the count within int.
        int chunk = want > (1u << 20) ? (1 << 20) : int(want);
        int got = kv->ReadFile(data + used, chunk, file);
        if (got <= 0) {
            break;
        }
        used += size_t(got);
    }
    kv->CloseFile(file);
    if (data != nullptr && used == 0) {
        std::free(data);
        data = nullptr;
    }
    *size = used;
    return data;
}

} // namespace

QuilOpenAL::QuilOpenAL()
    : initialized_(false), device_(nullptr), context_(nullptr), channels_(nullptr),
      channel_count_(QUIL_CHANNELS_REQUESTED), next_handle_(1), master_volume_(1.0f),
      thread_running_(false), thread_stop_requested_(false), last_update_time_(0), lock_(nullptr) {}

// Each field goes back through the call that matches its allocation: KV_Free for the KV_StrDup
// name, std::free for the samples. Closing an open device is left to Shutdown.
QuilOpenAL::~QuilOpenAL() {
    for (int i = 0; i < sounds_.Count(); i++) {
        KV_Free(sounds_[i]->name);
        std::free(sounds_[i]->pcm);
        delete sounds_[i];
    }
    sounds_.Clear();
    std::free(channels_);
    KVI_FreeMutex(lock_);
}

void QuilOpenAL::Lock() { KVI_MutexLock(lock_); }

void QuilOpenAL::Unlock() { KVI_MutexUnlock(lock_); }

const QuilChannel *QuilOpenAL::Channel(int32_t index) const {
    if (channels_ == nullptr || index < 0 || index >= channel_count_) {
        return nullptr;
    }
    return &channels_[index];
}

int QuilOpenAL::SourceState(uint32_t source) const {
    // alGetSourcei leaves the variable untouched on an invalid source, which then reads as
    // stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

bool QuilOpenAL::Init() {
    if (initialized_) {
        return true;
    }
    // Waits if the opening is still under way. The record is empty afterwards, so an Init after
    // Shutdown opens the device itself unless another was prepared.
    PreparedDevice ready = TakePreparedDevice();
    if (ready.attempted) {
        device_ = ready.device;
        context_ = ready.context;
        // Two lines, "ab" and "cd", each with its newline, make 6 characters: end is 2, then 5,
        // and at reaches 6, so no empty third line is logged.
        for (size_t at = 0; at < ready.messages.size();) {
            size_t end = ready.messages.find('\n', at);
            if (end == std::string::npos)
                end = ready.messages.size();
            kv->Log(KV_LOG_INFO, "%s", ready.messages.substr(at, end - at).c_str());
            at = end + 1;
        }
    } else {
        device_ = alcOpenDevice(nullptr);
        context_ = device_ != nullptr ? alcCreateContext(device_, nullptr) : nullptr;
    }
    if (device_ == nullptr) {
        return false;
    }
    if (context_ == nullptr) {
        alcCloseDevice(device_);
        device_ = nullptr;
        return false;
    }
    // Source and buffer calls act on the current context, so this has to precede alGenSources,
    // also for a context made on the opening thread.
    alcMakeContextCurrent(context_);

    // Static buffers would save the copy OpenAL makes; plain uploads work everywhere.
    if (alcGetProcAddress(device_, "alBufferDataStatic") == nullptr) {
        kv->Log(KV_LOG_WARNING, "alBufferDataStatic not available!");
    }

    channel_count_ = QUIL_CHANNELS_REQUESTED;
    // Zeroed memory gives each channel handle 0, a null sound and QUIL_CHANNEL_IDLE, so IsPlaying
    // answers false until Play fills it.
    channels_ =
        static_cast<QuilChannel *>(std::calloc(size_t(channel_count_), sizeof(QuilChannel)));
    if (channels_ == nullptr) {
        channel_count_ = 0;
    }
    // Clears an older error, which the first check in the loop would otherwise take for a failed
    // source.
    alGetError();
    for (int32_t i = 0; i < channel_count_; i++) {
        ALuint source = 0;
        alGenSources(1, &source);
        // The device has no more sources: if the 17th fails, i is 16 and channels 0 to 15 remain
        // in use. The array keeps its size; only the count shrinks.
        if (alGetError() != AL_NO_ERROR) {
            channel_count_ = i;
            break;
        }
        channels_[i].source = source;
    }
    if (channel_count_ == 0) {
        std::free(channels_);
        channels_ = nullptr;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
        context_ = nullptr;
        device_ = nullptr;
        return false;
    }

    last_update_time_ = kv->GetTime();
    lock_ = KVI_CreateMutex("QuilOpenAL");
    // Set last, because other methods take this flag to mean that the channels, the context and
    // the lock exist.
    initialized_ = true;
    return true;
}

void QuilOpenAL::Shutdown() {
    kv->Log(KV_LOG_WARNING, "Shutting down OpenAL..\n");
    if (!initialized_) {
        return;
    }
    kv->Log(KV_LOG_WARNING, "Waiting for true silence...\n");
    // Runs without the lock, since StopChannel takes it, and while initialized_ is still true,
    // since IsPlaying would otherwise answer false and nothing would be stopped.
    for (int32_t i = 0; i < channel_count_; i++) {
        if (IsPlaying(&channels_[i])) {
            StopChannel(&channels_[i]);
        }
    }
    kv->Sleep(10);

    kv->Log(KV_LOG_WARNING, "Waiting for update thread to exit..\n");
    // The thread sees the flag at its next loop test, so the wait can last about one update
    // period. It has to be gone before the channels and the lock are freed.
    thread_stop_requested_ = true;
    while (thread_running_) {
        kv->Sleep(10);
    }

    Lock();
    kv->Log(KV_LOG_WARNING, "Freeing channels...\n");
    // Sources go before buffers: OpenAL refuses to delete a buffer still attached to a source, and
    // a channel whose sound ended by itself still holds one.
    for (int32_t i = 0; i < channel_count_; i++) {
        alDeleteSources(1, &channels_[i].source);
    }
    initialized_ = false;
    // Buffers die with the device, and a new device may hand out the same
    // ids: the sounds keep their records (their owners free them) but no
    // longer play, and their samples are gone with the buffers.
    for (int i = 0; i < sounds_.Count(); i++) {
        QuilSound *sound = sounds_[i];
        if (sound->buffer != 0) {
            alDeleteBuffers(1, &sound->buffer);
            sound->buffer = 0;
        }
        sound->loaded = false;
        std::free(sound->pcm);
        sound->pcm = nullptr;
    }
    std::free(channels_);
    channels_ = nullptr;
    // A current context cannot be destroyed, and a device with a context left cannot be closed,
    // which fixes the order of these three calls.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
    Unlock();
    KVI_FreeMutex(lock_);
    // The destructor passes lock_ to KVI_FreeMutex too, so the old pointer must not stay here.
    lock_ = nullptr;
}

void QuilOpenAL::StartUpdateThread() {
    Lock();
    if (!thread_running_) {
        // Raised before the thread exists, so that a Shutdown right afterwards waits for it; while
        // it is raised, a second call starts nothing.
        thread_running_ = true;
        thread_stop_requested_ = false;
        if (kv->CreateThread("OpenAL", UpdateThreadMain, this, 0) == nullptr) {
            // Left set, Shutdown would wait for a thread that never ran; the
            // frame's Update ticks the engine instead.
            thread_running_ = false;
        }
    }
    Unlock();
}

void QuilOpenAL::UpdateThreadMain(void *engine) {
    static_cast<QuilOpenAL *>(engine)->RunUpdateThread();
}

void QuilOpenAL::RunUpdateThread() {
    kv->Print("Created OpenAL update thread.\n");
    // Restarted here so that the first tick's elapsed time does not include the time since Init.
    last_update_time_ = kv->GetTime();
    while (!thread_stop_requested_ && !kv_state.quit_requested) {
        int32_t now = kv->GetTime();
        Update(now - last_update_time_);
        last_update_time_ = now;
        // Sleep what is left of the period after this tick's own work.
        int32_t spent = kv->GetTime() - now;
        // With the period of 80 ms, a tick that took 15 ms sleeps 65; one that took 80 or more
        // goes straight on.
        if (spent < QUIL_UPDATE_PERIOD_MS) {
            kv->Sleep(QUIL_UPDATE_PERIOD_MS - spent);
        }
    }
    // Has to stay the last step: once Shutdown sees it false, it frees what the thread could use.
    thread_running_ = false;
}

// Returns a listed record even when no buffer could be made. Its buffer is then 0, so FinishLoad
// skips the upload, loaded stays false and Play answers 0.
QuilSound *QuilOpenAL::CreateSound(int16_t kind) {
    QuilSound *sound = new QuilSound();
    std::memset(sound, 0, sizeof(*sound));
    // Loader threads add sounds while the frame thread may free others.
    Lock();
    sounds_.Add(sound);
    Unlock();
    if (initialized_) {
        sound->kind = kind;
        if (kind == QUIL_SOUND_STATIC) {
            alGetError();
            alGenBuffers(1, &sound->buffer);
            ALenum error = alGetError();
            if (error != AL_NO_ERROR) {
                sound->buffer = 0;
                kv->Popup(KV_LOG_WARNING,
                          "alGenBuffers failed for new static sound buffer (error %d).",
                          int(error));
            }
        }
    }
    return sound;
}

QuilSound *QuilOpenAL::LoadSound(const char *file_name) {
    if (file_name == nullptr) {
        return nullptr;
    }
    // The name alone picks the decoder, not the contents, and only the ending letters are
    // compared, so no dot is needed.
    bool ogg = KV_StrEndsWith(file_name, "ogg");
    bool wave = KV_StrEndsWith(file_name, "wav");
    if ((!ogg && !wave) || !initialized_) {
        return nullptr;
    }
    size_t size = 0;
    uint8_t *file = ReadWholeFile(file_name, &size);
    if (file == nullptr) {
        return nullptr;
    }

    SoundPcm pcm;
    const char *reason = nullptr;
    // Decoding runs without the lock, so a long file does not hold up Play on another thread.
    bool decoded =
        ogg ? SoundDecodeOgg(file, size, &pcm, &reason) : SoundDecodeWav(file, size, &pcm, &reason);
    std::free(file);
    if (!decoded) {
        kv->Log(KV_LOG_WARNING, "QuilOpenAL::LoadSound '%s' not loaded: %s.", file_name, reason);
        return nullptr;
    }

    QuilSound *sound = CreateSound(QUIL_SOUND_STATIC);
    sound->format = ogg ? QUIL_FORMAT_OGG : QUIL_FORMAT_WAVE;
    sound->name = KV_StrDup(file_name);
    return FinishLoad(sound, &pcm);
}

// Takes over pcm->data, which FreeSound, Shutdown or the destructor frees later. The sound is
// returned even when the upload fails, with loaded still false.
QuilSound *QuilOpenAL::FinishLoad(QuilSound *sound, SoundPcm *pcm) {
    sound->channels = pcm->channels;
    sound->bits = pcm->bits;
    sound->rate = pcm->rate;
    sound->duration = pcm->duration;
    // Only 16-bit formats are chosen, so the decoders have to deliver 16-bit samples in one or two
    // channels.
    sound->al_format = pcm->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    sound->pcm = pcm->data;
    sound->pcm_bytes = int32_t(pcm->bytes);

    Lock();
    if (initialized_ && sound->buffer != 0) {
        alGetError();
        alBufferData(sound->buffer, sound->al_format, sound->pcm, ALsizei(sound->pcm_bytes),
                     ALsizei(sound->rate));
        sound->loaded = alGetError() == AL_NO_ERROR;
    }
    Unlock();
    return sound;
}

void QuilOpenAL::FreeSound(QuilSound *sound) {
    if (sound == nullptr) {
        return;
    }
    Lock();
    // The pointer is compared with the list before it is followed, so one that is not listed ends
    // here with a popup.
    if (sounds_.Find(sound) < 0) {
        Unlock();
        kv->Popup(KV_LOG_WARNING,
                  "QuilOpenAL::FreeSound: Trying to free unexisting sound pointer %X",
                  unsigned(uintptr_t(sound)));
        return;
    }
    if (initialized_) {
        for (int32_t i = 0; i < channel_count_; i++) {
            QuilChannel *channel = &channels_[i];
            if (channel->sound == sound && IsPlaying(channel)) {
                kv->Print("Sound '%s' already playing, stopping it..\n", sound->name);
                // StopChannel locks for itself, so the lock is released around the call.
                Unlock();
                StopChannel(channel);
                Lock();
            }
        }
        // A channel that finished with this sound still holds its buffer, and OpenAL refuses
        // to delete a buffer a source holds: the samples would stay in OpenAL for good and the
        // channel would point at a freed record.
        for (int32_t i = 0; i < channel_count_; i++) {
            QuilChannel *channel = &channels_[i];
            if (channel->sound == sound) {
                alSourceStop(channel->source);
                alSourcei(channel->source, AL_BUFFER, 0);
                channel->sound = nullptr;
                channel->handle = 0;
            }
        }
        if (sound->buffer != 0) {
            alDeleteBuffers(1, &sound->buffer);
        }
    }
    std::free(sound->pcm);
    KV_Free(sound->name);
    // Looked up again because the lock may have been released above, and the list may have shifted
    // meanwhile.
    int index = sounds_.Find(sound);
    if (index >= 0) {
        sounds_.Remove(index);
    }
    delete sound;
    Unlock();
}

// Answers 0, which is no valid handle, when the sound cannot play or no channel is idle; a busy
// channel is not cut off to make room.
int32_t QuilOpenAL::Play(QuilSound *sound, float volume, float pan, float pitch) {
    if (!initialized_ || sound == nullptr || !sound->loaded) {
        return 0;
    }
    Lock();
    // The last quarter of the channels and two more are kept free.
    int32_t last = channel_count_ - channel_count_ / 4 - 3;
    QuilChannel *channel = nullptr;
    // With 32 channels last is 32 - 8 - 3 = 21, so indexes 0 to 21 are searched and 10 stay free.
    // Below 3 channels last is negative and the search finds none.
    for (int32_t i = 0; i <= last; i++) {
        if (channels_[i].source == 0) {
            continue;
        }
        int state = SourceState(channels_[i].source);
        // AL_INITIAL is a source that has not played yet. A paused source is in neither state, so
        // its channel is not taken.
        if (state == AL_STOPPED || state == AL_INITIAL) {
            channel = &channels_[i];
            break;
        }
    }
    if (channel == nullptr) {
        Unlock();
        return 0;
    }

    int32_t handle = next_handle_;
    // Wraps from INT32_MAX to 1, because 0 means no sound and signed overflow is undefined.
    next_handle_ = next_handle_ == INT32_MAX ? 1 : next_handle_ + 1;
    channel->handle = handle;
    channel->sound = sound;
    channel->volume = volume;
    channel->state = QUIL_CHANNEL_STARTING;

    ALuint source = channel->source;
    // OpenAL does not let a playing or paused source change its buffer, so the source is stopped
    // first.
    alSourceStop(source);
    alSourceRewind(source);
    alSourcei(source, AL_BUFFER, 0);
    alSourcei(source, AL_BUFFER, ALint(sound->buffer));
    // Master volume 0.5 and volume 0.8 give a gain of 0.4.
    alSourcef(source, AL_GAIN, master_volume_ * volume);
    // Sources are reused, so looping switched on for an earlier sound has to be cleared.
    alSourcei(source, AL_LOOPING, AL_FALSE);
    // Pan becomes a place beside the listener: -1 gives x = -4, 0 gives 0 and 1 gives 4. The
    // roll-off of 0 below keeps that distance from lowering the gain. OpenAL positions mono
    // buffers only; stereo ones play unpanned.
    alSource3f(source, AL_POSITION, 4.0f * pan, 0.0f, 0.1f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_PITCH, pitch);
    alSourcePlay(source);
    channel->state = QUIL_CHANNEL_PLAYING;
    Unlock();
    return handle;
}

// A sound that ended by itself leaves its handle in the channel, so the source's state decides
// whether it still plays. The result points into channels_, which Shutdown frees.
QuilChannel *QuilOpenAL::FindChannelByHandle(int32_t handle) {
    if (!initialized_ || handle == 0) {
        return nullptr;
    }
    QuilChannel *found = nullptr;
    Lock();
    for (int32_t i = 0; i < channel_count_; i++) {
        QuilChannel *channel = &channels_[i];
        if (channel->handle == handle && channel->sound != nullptr) {
            int state = SourceState(channel->source);
            if (state != AL_STOPPED && state != AL_INITIAL) {
                found = channel;
                break;
            }
        }
    }
    Unlock();
    return found;
}

// Reads the channel's record and not the source: a sound that has ended still counts as active
// until its channel is stopped, reused or cleared by FreeSound.
bool QuilOpenAL::IsActive(const QuilChannel *channel) const {
    return initialized_ && channel != nullptr && channel->sound != nullptr &&
           channel->handle != 0 && channel->state == QUIL_CHANNEL_PLAYING;
}

void QuilOpenAL::StopChannel(QuilChannel *channel) {
    if (!IsActive(channel)) {
        return;
    }
    Lock();
    alSourceStop(channel->source);
    // Detaching the buffer allows it to be deleted later. The state can stay as it is, since a
    // null sound and handle 0 already make the channel inactive.
    alSourcei(channel->source, AL_BUFFER, 0);
    channel->sound = nullptr;
    channel->handle = 0;
    Unlock();
}

// Unlike IsActive, asks the source itself and accepts QUIL_CHANNEL_STARTING. It takes no lock, so
// FreeSound can call it while holding one.
bool QuilOpenAL::IsPlaying(QuilChannel *channel) {
    if (!initialized_ || channel == nullptr || channel->sound == nullptr || channel->handle == 0) {
        return false;
    }
    if (channel->state != QUIL_CHANNEL_PLAYING && channel->state != QUIL_CHANNEL_STARTING) {
        return false;
    }
    // A paused source still counts as playing.
    return SourceState(channel->source) != AL_STOPPED;
}

void QuilOpenAL::SetVolume(QuilChannel *channel, float volume) {
    if (!IsActive(channel)) {
        return;
    }
    // Stored without the master volume, so that SetMasterVolume can work out the gain from it
    // again.
    channel->volume = KV_Clamp01(volume);
    alSourcef(channel->source, AL_GAIN, master_volume_ * channel->volume);
}

void QuilOpenAL::SetPan(QuilChannel *channel, float pan) {
    if (!IsActive(channel)) {
        return;
    }
    // Has to match the mapping in Play, or a sound would jump at its first pan change.
    alSource3f(channel->source, AL_POSITION, 4.0f * pan, 0.0f, 0.1f);
}

void QuilOpenAL::SetPitch(QuilChannel *channel, float pitch) {
    if (!IsActive(channel)) {
        return;
    }
    alSourcef(channel->source, AL_PITCH, pitch);
}

void QuilOpenAL::SetPaused(QuilChannel *channel, bool paused) {
    if (!IsActive(channel)) {
        return;
    }
    if (paused) {
        alSourcePause(channel->source);
    } else {
        // On a paused source this resumes from where it was paused.
        alSourcePlay(channel->source);
    }
}

void QuilOpenAL::SetLooping(QuilChannel *channel, bool looping) {
    if (!IsActive(channel)) {
        return;
    }
    Lock();
    alSourcei(channel->source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    Unlock();
}

void QuilOpenAL::SetMasterVolume(float volume) {
    // Stored even before Init, so that Play applies it to later sounds.
    master_volume_ = KV_Clamp01(volume);
    if (!initialized_) {
        return;
    }
    Lock();
    for (int32_t i = 0; i < channel_count_; i++) {
        if (channels_[i].sound != nullptr) {
            // Worked out from the channel's own volume, so changes do not pile up: volume 0.8
            // gives 0.4 at master 0.5 and 0.8 again at master 1.
            alSourcef(channels_[i].source, AL_GAIN, master_volume_ * channels_[i].volume);
        }
    }
    Unlock();
}

void QuilOpenAL::Update(int32_t) {
    // Every sound sits whole in one static buffer that OpenAL plays by itself,
    // so a tick has no channel to service and changes nothing.
}

QuilOpenAL *QuilGetEngine() {
    // Built on the first call and destroyed when the process ends normally.
    static QuilOpenAL engine;
    return &engine;
}

void QuilPrepareDevice() {
    std::lock_guard<std::mutex> hold(prepare_lock);
    // Joinable first: the opening thread may still be writing the record.
    if (preparer.thread.joinable() || prepared.attempted)
        return;
    // Fills a local record and copies it to prepared as the last step. The context is not made
    // current here; Init does that when it takes the device.
    preparer.thread = std::thread([] {
        PreparedDevice made;
        made.attempted = true;
        kept_messages = &made.messages;
        made.device = alcOpenDevice(nullptr);
        if (made.device != nullptr)
            made.context = alcCreateContext(made.device, nullptr);
        // Cleared before made goes out of scope, since the pointer leads into its messages.
        kept_messages = nullptr;
        prepared = made;
    });
}

std::string *QuilMessagesKeptWhileOpening() { return kept_messages; }

// Once Init has taken the device the record is empty, so this closes nothing and answers false.
// The context goes first, because alcCloseDevice fails while one is left.
bool QuilFinishPreparingDevice() {
    PreparedDevice left = TakePreparedDevice();
    if (left.context != nullptr)
        alcDestroyContext(left.context);
    if (left.device != nullptr)
        alcCloseDevice(left.device);
    return left.device != nullptr;
}
