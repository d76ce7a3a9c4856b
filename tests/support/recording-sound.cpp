/*
 * Stands in for a sound system by keeping a log of calls and a table of voices. Apart from
 * GetName, an operation called by the program takes lock_, adds its Call through Record, then
 * changes the voices, samples or music fields. Play adds a voice that the channel operations later
 * look up by handle, and LoadSound hands out a small allocation that FreeSound checks against
 * live_. Tests set the answer fields beforehand, then read the outcome through locked queries,
 * which leave the log alone.
 */
#include "recording-sound.h"

#include "sound-record.h"

RecordingSound::RecordingSound() {}

// Deletes the samples that were never freed. FreeSound takes a pointer out of live_ before
// deleting it, so none is deleted twice here.
RecordingSound::~RecordingSound() {
    for (int *data : live_)
        delete data;
}

// Takes no lock itself, so the caller must hold lock_. Locking again here would hang, as
// std::mutex is not recursive.
void RecordingSound::Record(const char *op, const std::string &text, int32_t channel, float value,
                            bool flag) {
    calls_.push_back(Call{op, text, channel, value, flag});
}

// The caller must hold lock_ and drop the pointer before releasing it, since a later Play may grow
// voices_ and move its elements. Handles start at 1, so looking up 0 gives null.
RecordingSound::Voice *RecordingSound::FindVoiceLocked(int32_t handle) {
    for (Voice &voice : voices_) {
        if (voice.handle == handle)
            return &voice;
    }
    return nullptr;
}

std::vector<RecordingSound::Call> RecordingSound::Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy made under the lock, so the test can walk it while other threads go on
    // recording.
    return calls_;
}

std::vector<std::string> RecordingSound::Ops() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> ops;
    for (const Call &call : calls_)
        ops.push_back(call.op);
    return ops;
}

int RecordingSound::Count(const std::string &op) const {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (const Call &call : calls_)
        count += call.op == op ? 1 : 0;
    return count;
}

// Refused loads are listed too, and a name asked for twice appears twice, because LoadSound logs
// before it decides.
std::vector<std::string> RecordingSound::LoadRequests() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> names;
    for (const Call &call : calls_) {
        if (call.op == "LoadSound")
            names.push_back(call.text);
    }
    return names;
}

// Empties the log only. Voices, live samples, the bad free count and the next handle carry on.
void RecordingSound::ClearCalls() {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.clear();
}

// Stays true after a voice stops or finishes, because voices are never removed from the table.
bool RecordingSound::HasVoice(int32_t handle) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const Voice &voice : voices_) {
        if (voice.handle == handle)
            return true;
    }
    return false;
}

RecordingSound::Voice RecordingSound::GetVoice(int32_t handle) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const Voice &voice : voices_) {
        if (voice.handle == handle)
            return voice;
    }
    return Voice{0, nullptr, 0.0f, 0.0f, 0.0f, false, false, false};
}

// Leaves no entry in the log, as it is the test acting and not the program.
void RecordingSound::Finish(int32_t handle) {
    std::lock_guard<std::mutex> guard(lock_);
    if (Voice *voice = FindVoiceLocked(handle))
        voice->playing = false;
}

// A paused voice still counts, because Pause leaves the playing flag set.
int RecordingSound::PlayingVoices() const {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (const Voice &voice : voices_)
        count += voice.playing ? 1 : 0;
    return count;
}

int RecordingSound::LiveSamples() const {
    std::lock_guard<std::mutex> guard(lock_);
    return (int)live_.size();
}

int RecordingSound::BadFrees() const {
    std::lock_guard<std::mutex> guard(lock_);
    return bad_frees_;
}

const char *RecordingSound::GetName() { return "SoundImp Recording"; }

bool RecordingSound::Init(KvState *, KvVideoParams *) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("Init", "", 0, 0.0f, init_result);
    return init_result;
}

// Silences the voices but keeps the loaded samples, so LiveSamples afterwards still counts what
// the program has not freed.
void RecordingSound::Shutdown() {
    std::lock_guard<std::mutex> guard(lock_);
    Record("Shutdown", "", 0, 0.0f, false);
    for (Voice &voice : voices_)
        voice.playing = false;
}

bool RecordingSound::LoadSound(KvSound *sound, const char *file_name) {
    std::lock_guard<std::mutex> guard(lock_);
    std::string name = file_name ? file_name : "";
    Record("LoadSound", name, 0, 0.0f, false);
    if (!load_everything && files.count(name) == 0) {
        sound->length = 0.0f;
        return false;
    }
    // The address is what identifies a sample; the number inside is just the live count at load
    // time and can repeat. Two loads store 0 and 1; after one is freed, the next load stores 1
    // again.
    int *data = new int((int)live_.size());
    live_.insert(data);
    sound->imp_data = data;
    sound->length = length;
    return true;
}

void RecordingSound::FreeSound(KvSound *sound) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("FreeSound", sound && sound->name ? sound->name : "", 0, 0.0f, false);
    // Freeing a sound without data is logged but not counted as a bad free. A second free of the
    // same sound ends here, since the first one cleared imp_data.
    if (!sound || !sound->imp_data)
        return;
    int *data = static_cast<int *>(sound->imp_data);
    // The erase gives 1 only for a pointer that LoadSound made and that is still live. Any other
    // pointer is counted and never deleted.
    if (live_.erase(data) == 1)
        delete data;
    else
        ++bad_frees_;
    for (Voice &voice : voices_) {
        if (voice.sound == sound)
            voice.playing = false;
    }
    sound->imp_data = nullptr;
}

void RecordingSound::SetMasterVolume(float volume) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("SetMasterVolume", "", 0, volume, false);
    master_volume = volume;
}

// Returns 0 when the play is refused, which no voice uses as its handle. The attempt is logged
// either way, with the volume but without pan or pitch.
int32_t RecordingSound::Play(KvSound *sound, float volume, float pan, float pitch) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("Play", sound && sound->name ? sound->name : "", 0, volume, false);
    if (!sound || !sound->imp_data)
        return 0;
    // With max_voices at 2 and two voices playing, the next call returns 0 until one stops or
    // finishes. A limit of 0 refuses every play.
    if (max_voices >= 0) {
        int playing = 0;
        for (const Voice &voice : voices_)
            playing += voice.playing ? 1 : 0;
        if (playing >= max_voices)
            return 0;
    }
    // Handles are not reused, and a refused play uses none up, so an old handle keeps naming its
    // own stopped voice.
    int32_t handle = next_handle_++;
    voices_.push_back(Voice{handle, sound, volume, pan, pitch, true, false, false});
    return handle;
}

void RecordingSound::Stop(int32_t channel) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("Stop", "", channel, 0.0f, false);
    if (Voice *voice = FindVoiceLocked(channel))
        voice->playing = false;
}

void RecordingSound::SetPan(int32_t channel, float pan) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("SetPan", "", channel, pan, false);
    if (Voice *voice = FindVoiceLocked(channel))
        voice->pan = pan;
}

void RecordingSound::SetVolume(int32_t channel, float volume) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("SetVolume", "", channel, volume, false);
    if (Voice *voice = FindVoiceLocked(channel))
        voice->volume = volume;
}

void RecordingSound::Pause(int32_t channel, bool paused) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("Pause", "", channel, 0.0f, paused);
    if (Voice *voice = FindVoiceLocked(channel))
        voice->paused = paused;
}

void RecordingSound::SetLooping(int32_t channel, bool looping) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("SetLooping", "", channel, 0.0f, looping);
    if (Voice *voice = FindVoiceLocked(channel))
        voice->looping = looping;
}

void RecordingSound::SetFrequency(int32_t channel, float pitch) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("SetFrequency", "", channel, pitch, false);
    if (Voice *voice = FindVoiceLocked(channel))
        voice->pitch = pitch;
}

// The query itself is logged, so a program that polls it adds an entry each time.
bool RecordingSound::IsPlaying(int32_t channel) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("IsPlaying", "", channel, 0.0f, false);
    Voice *voice = FindVoiceLocked(channel);
    return voice && voice->playing;
}

void RecordingSound::PlayMusic(KvSound *sound, float volume) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        Record("PlayMusic", sound && sound->name ? sound->name : "", 0, volume, false);
        music = sound;
        music_volume = volume;
        music_paused = false;
        // Zero matches no voice. While it stands, StopMusic and SetMusicVolume change only the
        // music fields.
        music_channel = 0;
    }
    if (!music_through_channels || !kv)
        return;
    // Outside the lock: the core's channel table calls back into Play.
    int32_t channel = kv->PlaySound(sound, volume, 0.0f, 1.0f);
    kv->SetChannelLooping(channel, true);
    std::lock_guard<std::mutex> guard(lock_);
    music_channel = channel;
}

void RecordingSound::StopMusic() {
    std::lock_guard<std::mutex> guard(lock_);
    // Must come before music is cleared, since the logged name is read from it.
    Record("StopMusic", music && music->name ? music->name : "", music_channel, 0.0f, false);
    if (Voice *voice = FindVoiceLocked(music_channel))
        voice->playing = false;
    music = nullptr;
}

void RecordingSound::PauseMusic(bool paused) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("PauseMusic", "", music_channel, 0.0f, paused);
    // Only this field changes; the paused flag of a voice on music_channel stays as it was.
    music_paused = paused;
}

void RecordingSound::SetMusicVolume(float volume) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("SetMusicVolume", "", music_channel, volume, false);
    music_volume = volume;
    if (Voice *voice = FindVoiceLocked(music_channel))
        voice->volume = volume;
}

void RecordingSound::SetActive(bool active) {
    std::lock_guard<std::mutex> guard(lock_);
    Record("SetActive", "", 0, 0.0f, active);
}

void RecordingSound::BeginFrame() {
    std::lock_guard<std::mutex> guard(lock_);
    Record("BeginFrame", "", 0, 0.0f, false);
}

// Passes no time for the voices, so none ends through updates alone; Finish does that.
void RecordingSound::Update() {
    std::lock_guard<std::mutex> guard(lock_);
    Record("Update", "", 0, 0.0f, false);
}
