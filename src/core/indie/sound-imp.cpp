/*
 * Gives the SoundImp base class its deprecated methods and supplies a null implementation that
 * makes no sound. The null object reports success from Init and LoadSound, yet starts no channel,
 * so callers can run their normal path without audio.
 */
#include "sound-imp.h"

namespace {

int32_t WarnDeprecated() {
    // kv or its Popup entry may not be set, and the code is returned even then.
    if (kv != nullptr && kv->Popup != nullptr) {
        kv->Popup(KV_LOG_WARNING, "Calling deprecated Sound Imp method!");
    }
    return KV_SOUND_IMP_DEPRECATED;
}

} // namespace

SoundImp::~SoundImp() {}

int32_t SoundImp::DeprecatedA(uint32_t, float, float) { return WarnDeprecated(); }
// Returns the same code as the other deprecated methods but shows no popup.
int32_t SoundImp::DeprecatedB(float) { return KV_SOUND_IMP_DEPRECATED; }
int32_t SoundImp::DeprecatedC(float, float) { return WarnDeprecated(); }
int32_t SoundImp::DeprecatedD() { return WarnDeprecated(); }
int32_t SoundImp::DeprecatedE(uint32_t, uint32_t) { return WarnDeprecated(); }
int32_t SoundImp::DeprecatedF(uint32_t) { return WarnDeprecated(); }
int32_t SoundImp::DeprecatedG(uint32_t, float, float) { return WarnDeprecated(); }
int32_t SoundImp::DeprecatedH(uint32_t, float) { return WarnDeprecated(); }

const char *SoundImpNull::GetName() { return "SoundImp Null"; }
bool SoundImpNull::Init(KvState *, KvVideoParams *) { return true; }
void SoundImpNull::Shutdown() {}
// Succeeds without data, so the sound table treats the sound as loaded and it plays nothing.
bool SoundImpNull::LoadSound(KvSound *, const char *) { return true; }
void SoundImpNull::FreeSound(KvSound *) {}
void SoundImpNull::SetMasterVolume(float) {}
// Handle 0 means nothing started, so SoundChannelTable::Play keeps no entry for it.
int32_t SoundImpNull::Play(KvSound *, float, float, float) { return 0; }
void SoundImpNull::Stop(int32_t) {}
void SoundImpNull::SetPan(int32_t, float) {}
void SoundImpNull::SetVolume(int32_t, float) {}
void SoundImpNull::Pause(int32_t, bool) {}
void SoundImpNull::SetLooping(int32_t, bool) {}
void SoundImpNull::SetFrequency(int32_t, float) {}
bool SoundImpNull::IsPlaying(int32_t) { return false; }
void SoundImpNull::PlayMusic(KvSound *, float) {}
void SoundImpNull::StopMusic() {}
void SoundImpNull::PauseMusic(bool) {}
void SoundImpNull::SetMusicVolume(float) {}
void SoundImpNull::SetActive(bool) {}
void SoundImpNull::BeginFrame() {}
void SoundImpNull::Update() {}
bool SoundImpNull::ExtraQuery() { return true; }
void SoundImpNull::ExtraSetter(bool) {}

// Every call returns the same static object, built on first use; callers must not delete it.
SoundImp *CreateSoundImpNull() {
    static SoundImpNull instance;
    return &instance;
}
