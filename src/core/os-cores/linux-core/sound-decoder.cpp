// Whole-file WAVE and Ogg Vorbis decoding into 16-bit PCM.
#include "sound-decoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vorbis/vorbisfile.h>

namespace {

// The size check against this at the top of SoundDecodeWav is what lets the header fields, the
// last ending at byte 43, be read without further bounds checks.
const size_t kWavHeaderBytes = 44;

// vorbisfile gives up on a stream after this many failed reads in a row;
// a good read resets the count.
const int kMaxDecodeErrorsInARow = 34;

bool HostIsBigEndian() { return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__; }

// Built byte by byte, so neither the alignment of the pointer nor the host's byte order matters:
// 44 AC 00 00 gives 0xAC44, 44100. The casts come before the shifts to keep a high top byte out of
// the sign bit of an int.
uint32_t ReadLe32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadLe16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// Clears the record without freeing what it pointed to, so a record that still owns samples must
// go through SoundPcmFree before it is reused for a decode.
bool Fail(SoundPcm *out, const char **reason, const char *why) {
    std::memset(out, 0, sizeof(*out));
    if (reason != nullptr) {
        *reason = why;
    }
    return false;
}

// Allocates `count` bytes for samples plus the short-sound fill, zeroed.
uint8_t *AllocatePcm(size_t count, size_t fill) {
    // The zeroing matters: the fill is never written afterwards, and an Ogg stream that ends early
    // leaves its tail as silence.
    return static_cast<uint8_t *>(std::calloc(1, count + fill));
}

// The file image belongs to the decoder's caller, so closing has nothing to release.
int MemoryClose(void *) { return 0; }

} // namespace

size_t SoundMemoryRead(void *destination, size_t item_size, size_t item_count, void *source) {
    SoundMemoryStream *stream = static_cast<SoundMemoryStream *>(source);
    if (item_size == 0 || item_count == 0) {
        return 0;
    }
    // Cannot wrap, because position never exceeds size.
    size_t left = stream->size - stream->position;
    // Dividing what is left avoids the overflow that item_size * item_count could have. Only whole
    // items are handed out: with 10 bytes left and items of 4, two are copied and 2 bytes stay
    // unread.
    size_t items = left / item_size;
    if (items > item_count) {
        items = item_count;
    }
    std::memcpy(destination, stream->data + stream->position, items * item_size);
    stream->position += items * item_size;
    return items;
}

int SoundMemorySeek(void *source, int64_t offset, int whence) {
    SoundMemoryStream *stream = static_cast<SoundMemoryStream *>(source);
    int64_t base;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = int64_t(stream->position);
        break;
    case SEEK_END:
        base = int64_t(stream->size);
        break;
    default:
        return -1;
    }
    // Both terms are bounded by the image size or by the caller's offset, so
    // the checks below cannot overflow.
    if (offset < -base || offset > int64_t(stream->size) - base) {
        return -1;
    }
    // Landing exactly on size is allowed, and the next read then returns 0 as at the end of a
    // file. In an image of 100 bytes, SEEK_END with -10 gives 90, while +1 is refused.
    stream->position = size_t(base + offset);
    return 0;
}

long SoundMemoryTell(void *source) {
    return long(static_cast<SoundMemoryStream *>(source)->position);
}

size_t SoundFillBytes(size_t count, size_t frame_bytes) {
    if (frame_bytes == 0 || count >= KV_SOUND_MIN_UPLOAD_BYTES) {
        return 0;
    }
    // The + 1 takes the total past the minimum even when the frame size divides it. For 100 bytes
    // of stereo (frame 4) the total is 4 * 513 = 2052, so the fill is 1952.
    return frame_bytes * (KV_SOUND_MIN_UPLOAD_BYTES / frame_bytes + 1) - count;
}

void SoundPcmFree(SoundPcm *pcm) {
    if (pcm == nullptr) {
        return;
    }
    std::free(pcm->data);
    // With the pointer cleared too, freeing the same record twice does no harm.
    std::memset(pcm, 0, sizeof(*pcm));
}

bool SoundDecodeWav(const uint8_t *file, size_t size, SoundPcm *out, const char **reason) {
    if (file == nullptr || size < kWavHeaderBytes) {
        return Fail(out, reason, "file is shorter than the 44-byte WAVE header");
    }
    uint32_t format_length = ReadLe32(file + 16);
    uint16_t channels = ReadLe16(file + 22);
    uint32_t byte_rate = ReadLe32(file + 28);
    uint16_t bits = ReadLe16(file + 34);
    uint32_t data_length = ReadLe32(file + 40);
    if (format_length != 16) {
        return Fail(out, reason, "format chunk is not the 16-byte PCM one");
    }
    if (channels != 1 && channels != 2) {
        return Fail(out, reason, "only mono and stereo are supported");
    }
    // Other sample sizes would be uploaded as 16-bit and play as noise.
    if (bits != 16) {
        return Fail(out, reason, "only 16 bits per sample are supported");
    }
    // The rate is derived from the byte rate, not read from its own header field: 176400 / 2 bytes
    // / 2 channels = 44100. A tiny byte rate rounds down to 0, which would divide by zero in the
    // duration below.
    uint32_t rate = byte_rate / 2 / channels;
    if (rate == 0) {
        return Fail(out, reason, "byte rate gives no sample rate");
    }

    // Headers of cut files still claim the full length: take what is there,
    // in whole frames, since OpenAL refuses a partial frame.
    size_t frame = size_t(channels) * 2;
    size_t present = size - kWavHeaderBytes;
    if (present > data_length) {
        present = data_length;
    }
    // For stereo, 1003 bytes present become 1000.
    present -= present % frame;
    size_t fill = SoundFillBytes(present, frame);
    if (present + fill > KV_SOUND_MAX_PCM_BYTES) {
        return Fail(out, reason, "sound is too long");
    }
    uint8_t *data = AllocatePcm(present, fill);
    if (data == nullptr) {
        return Fail(out, reason, "out of memory");
    }
    std::memcpy(data, file + kWavHeaderBytes, present);
    if (HostIsBigEndian()) {
        for (size_t i = 0; i + 1 < present; i += 2) {
            uint8_t low = data[i];
            data[i] = data[i + 1];
            data[i + 1] = low;
        }
    }

    // The record is filled in only once nothing can fail any more; from here the caller owns the
    // samples.
    out->data = data;
    out->bytes = present + fill;
    out->fill_bytes = fill;
    out->channels = channels;
    out->bits = 16;
    out->rate = int32_t(rate);
    // Counts the samples without the fill, so padding does not lengthen a short sound.
    out->duration = float(double(present) / 2.0 / double(rate) / double(channels));
    return true;
}

bool SoundDecodeOgg(const uint8_t *file, size_t size, SoundPcm *out, const char **reason) {
    if (file == nullptr) {
        return Fail(out, reason, "no data");
    }
    // vorbisfile keeps a pointer to this local, so it has to outlive every call on vf up to
    // ov_clear.
    SoundMemoryStream stream = {file, size, 0};
    ov_callbacks callbacks = {SoundMemoryRead, SoundMemorySeek, MemoryClose, SoundMemoryTell};
    OggVorbis_File vf;
    // On failure vorbisfile has already cleared `vf`.
    if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) != 0) {
        return Fail(out, reason, "not an Ogg Vorbis stream");
    }

    vorbis_info *info = ov_info(&vf, -1);
    ogg_int64_t frames = ov_pcm_total(&vf, -1);
    const char *why = nullptr;
    if (info == nullptr || frames < 0) {
        why = "stream has no length";
    } else if (info->channels != 1 && info->channels != 2) {
        why = "only mono and stereo are supported";
    } else if (info->rate <= 0 || info->rate > INT32_MAX) {
        why = "stream has no usable sample rate";
    } else if (uint64_t(frames) > KV_SOUND_MAX_PCM_BYTES / 2 / uint64_t(info->channels)) {
        // The limit is divided down instead of the frame count multiplied up, so a huge claimed
        // length cannot overflow here or in the byte count below. The channel check has to come
        // first, as it rules out a zero divisor.
        why = "sound is too long";
    }
    if (why != nullptr) {
        // Once the open has succeeded, every way out must clear vf, or the decoder's memory leaks.
        ov_clear(&vf);
        return Fail(out, reason, why);
    }

    int32_t channels = info->channels;
    int32_t rate = int32_t(info->rate);
    size_t frame = size_t(channels) * 2;
    size_t count = size_t(frames) * frame;
    size_t fill = SoundFillBytes(count, frame);
    if (count + fill > KV_SOUND_MAX_PCM_BYTES) {
        ov_clear(&vf);
        return Fail(out, reason, "sound is too long");
    }
    uint8_t *data = AllocatePcm(count, fill);
    if (data == nullptr) {
        ov_clear(&vf);
        return Fail(out, reason, "out of memory");
    }

    // The header's length bounds the decode: a stream that holds more than it
    // claims is cut there, one that holds less leaves zeros.
    size_t filled = 0;
    int errors = 0;
    while (filled < count) {
        size_t want = count - filled;
        // ov_read takes an int length and may return less than asked, hence the loop. 65536 is a
        // multiple of both frame sizes, so the cap never splits a frame.
        int length = want > 65536 ? 65536 : int(want);
        int bitstream = 0;
        long got = ov_read(&vf, reinterpret_cast<char *>(data + filled), length,
                           HostIsBigEndian() ? 1 : 0, 2, 1, &bitstream);
        // Zero is the end of the stream; what has not been filled stays silent.
        if (got == 0) {
            break;
        }
        if (got < 0) {
            // A negative result reports a gap or damaged data, and reading again carries on behind
            // it. The cap keeps a stream that only yields errors from looping forever.
            if (++errors >= kMaxDecodeErrorsInARow) {
                break;
            }
            continue;
        }
        errors = 0;
        filled += size_t(got);
    }
    // Must be asked before ov_clear. It is the stream's own length, so a decode that broke off
    // early still reports the full duration.
    double seconds = ov_time_total(&vf, -1);
    ov_clear(&vf);

    out->data = data;
    out->bytes = count + fill;
    out->fill_bytes = fill;
    out->channels = channels;
    out->bits = 16;
    out->rate = rate;
    out->duration = seconds > 0.0 ? float(seconds) : 0.0f;
    return true;
}
