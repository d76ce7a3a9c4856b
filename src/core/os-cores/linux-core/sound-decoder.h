// Decoding of whole sound files held in memory into 16-bit PCM for one static
// OpenAL buffer: 16-bit PCM WAVE with the canonical 44-byte header, and Ogg
// Vorbis through vorbisfile. Pure functions without shared state: any thread.
#ifndef KORVA_SOUND_DECODER_H
#define KORVA_SOUND_DECODER_H

#include <cstddef>
#include <cstdint>

// Largest decoded sound accepted (samples plus the short-sound fill). A file
// may claim any length in its header; this keeps a hostile one from asking for
// gigabytes. 256 MiB is over twenty minutes of 48 kHz stereo.
const size_t KV_SOUND_MAX_PCM_BYTES = 256u * 1024u * 1024u;

// Every uploaded buffer holds at least this many bytes (see SoundFillBytes).
const size_t KV_SOUND_MIN_UPLOAD_BYTES = 2048;

// The result of a decoder: interleaved signed 16-bit samples in host byte
// order, followed by the zero fill of short sounds. `data` is malloc'ed and
// owned by whoever holds the record; release it with SoundPcmFree.
struct SoundPcm {
    uint8_t *data;
    size_t bytes;      // everything to upload, fill included
    size_t fill_bytes; // zeros at the end of `data` added for short sounds
    int32_t channels;  // 1 or 2
    int32_t bits;      // always 16
    int32_t rate;      // frames per second, above 0
    float duration;    // seconds
};

// Zero bytes added to a sound of `count` bytes: short sounds are padded up to
// just above KV_SOUND_MIN_UPLOAD_BYTES in whole frames, longer ones get none.
size_t SoundFillBytes(size_t count, size_t frame_bytes);

// Decode a WAVE file image. Accepts 16-bit PCM, one or two channels, with the
// format chunk of 16 bytes at byte 12 and the data chunk header at byte 36; a
// data length beyond the bytes present is cut to what the file holds. On
// failure returns false, leaves `out` cleared and sets `*reason` (when given)
// to a static text saying why.
bool SoundDecodeWav(const uint8_t *file, size_t size, SoundPcm *out, const char **reason);

// Decode an Ogg Vorbis file image of one or two channels completely. Same
// result and failure contract as SoundDecodeWav.
bool SoundDecodeOgg(const uint8_t *file, size_t size, SoundPcm *out, const char **reason);

void SoundPcmFree(SoundPcm *pcm);

// The vorbisfile callbacks over a file image, exposed for tests. Every
// position stays within 0..size: a seek that would leave the image fails and
// leaves the position where it was.
struct SoundMemoryStream {
    const uint8_t *data;
    size_t size;
    size_t position;
};
size_t SoundMemoryRead(void *destination, size_t item_size, size_t item_count, void *stream);
int SoundMemorySeek(void *stream, int64_t offset, int whence);
long SoundMemoryTell(void *stream);

#endif // KORVA_SOUND_DECODER_H
