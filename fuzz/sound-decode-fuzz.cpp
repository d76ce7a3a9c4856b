// Feeds every input to both whole-file sound decoders (WAVE and Ogg Vorbis),
// as LoadSound would after reading a file, and checks what a decoder hands to
// OpenAL: whole frames of mono or stereo 16-bit samples within the size limit.
#include <cstdint>
#include <cstdlib>

#include "sound-decoder.h"

namespace {

void Check(bool decoded, const SoundPcm &pcm) {
    if (!decoded) {
        if (pcm.data != nullptr || pcm.bytes != 0) {
            abort();
        }
        return;
    }
    size_t frame = size_t(pcm.channels) * 2;
    if ((pcm.channels != 1 && pcm.channels != 2) || pcm.bits != 16 || pcm.rate <= 0 ||
        pcm.data == nullptr || pcm.bytes % frame != 0 || pcm.bytes < KV_SOUND_MIN_UPLOAD_BYTES ||
        pcm.bytes > KV_SOUND_MAX_PCM_BYTES || pcm.fill_bytes > pcm.bytes ||
        !(pcm.duration >= 0.0f)) {
        abort();
    }
    // Touch every byte, so a short allocation shows under the address sanitizer.
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < pcm.bytes; i += 4096) {
        sum = uint8_t(sum + pcm.data[i]);
    }
    sum = uint8_t(sum + pcm.data[pcm.bytes - 1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    SoundPcm pcm;
    bool decoded = SoundDecodeWav(data, size, &pcm, nullptr);
    Check(decoded, pcm);
    SoundPcmFree(&pcm);

    decoded = SoundDecodeOgg(data, size, &pcm, nullptr);
    Check(decoded, pcm);
    SoundPcmFree(&pcm);
    return 0;
}
