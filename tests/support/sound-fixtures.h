// Sound files made in memory for the sound tests: 16-bit WAVE images with the
// canonical 44-byte header and Ogg Vorbis images encoded with libvorbisenc.
// Header-only so that only the tests that encode Ogg link libvorbisenc.
#ifndef KORVA_TEST_SOUND_FIXTURES_H
#define KORVA_TEST_SOUND_FIXTURES_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

namespace kvtest {

typedef std::vector<uint8_t> Bytes;

// The defaults make a tenth of a second (2205 frames at 22050 a second), which holds 44 whole
// cycles at 440 Hz.
struct ToneSpec {
    int channels = 1;
    int rate = 22050;
    int frames = 2205;
    double frequency = 440.0;
    double amplitude = 0.5; // of full scale
};

inline double ToneSample(const ToneSpec &tone, int frame) {
    const double two_pi = 6.283185307179586;
    return tone.amplitude * std::sin(two_pi * tone.frequency * frame / tone.rate);
}

// Overwrites bytes that must exist already: operator[] neither grows the vector nor checks the
// index. Bits above the low 16 are dropped.
inline void PutLe16(Bytes *out, size_t at, uint32_t value) {
    (*out)[at] = uint8_t(value);
    (*out)[at + 1] = uint8_t(value >> 8);
}

inline void PutLe32(Bytes *out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        (*out)[at + i] = uint8_t(value >> (8 * i));
    }
}

// A canonical 44-byte WAVE header; the fields are given as they should appear
// so tests can make broken headers too.
struct WavHeader {
    uint32_t format_length = 16;
    uint16_t format_tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t data_length = 0;
    // 0 computes the byte rate from rate, channels and bits.
    uint32_t byte_rate = 0;
};

// Writes each field at its fixed offset into 44 zeroed bytes. Nothing checks that the fields agree
// with each other or with the samples a caller appends.
inline Bytes MakeWavHeader(const WavHeader &h) {
    Bytes out(44, 0);
    const char *riff = "RIFF";
    const char *wave = "WAVEfmt ";
    const char *data = "data";
    for (int i = 0; i < 4; i++) {
        out[i] = uint8_t(riff[i]);
        out[36 + i] = uint8_t(data[i]);
    }
    for (int i = 0; i < 8; i++) {
        out[8 + i] = uint8_t(wave[i]);
    }
    // The RIFF size leaves out the first 8 bytes of the file, so it is the other 36 header bytes
    // plus the samples: 4410 bytes of data give 4446.
    PutLe32(&out, 4, 36 + h.data_length);
    PutLe32(&out, 16, h.format_length);
    PutLe16(&out, 20, h.format_tag);
    PutLe16(&out, 22, h.channels);
    PutLe32(&out, 24, h.rate);
    // The bytes of one frame over all channels: 2 channels of 16 bits give 4, and at 22050 frames
    // a second a byte rate of 88200.
    uint32_t block = uint32_t(h.channels) * h.bits / 8;
    PutLe32(&out, 28, h.byte_rate != 0 ? h.byte_rate : h.rate * block);
    PutLe16(&out, 32, block);
    PutLe16(&out, 34, h.bits);
    PutLe32(&out, 40, h.data_length);
    return out;
}

// The tone's 16-bit samples, interleaved, little-endian.
inline Bytes ToneSamples16(const ToneSpec &tone) {
    Bytes out;
    out.reserve(size_t(tone.frames) * tone.channels * 2);
    for (int f = 0; f < tone.frames; f++) {
        // Scaling by 32767 keeps an amplitude of up to 1.0 within int16_t; a larger one would not
        // fit. The default 0.5 peaks at 16384, since lround rounds 16383.5 away from zero.
        int16_t v = int16_t(std::lround(ToneSample(tone, f) * 32767.0));
        for (int c = 0; c < tone.channels; c++) {
            // Goes through uint16_t so that the shift works on the plain bit pattern: -2 is 0xFFFE
            // and is stored as FE FF.
            out.push_back(uint8_t(uint16_t(v)));
            out.push_back(uint8_t(uint16_t(v) >> 8));
        }
    }
    return out;
}

// Takes the data length from the samples really made, so header and body agree: the default tone
// gives 4410 bytes of samples and a file of 4454.
inline Bytes MakeToneWav(const ToneSpec &tone) {
    Bytes samples = ToneSamples16(tone);
    WavHeader h;
    h.channels = uint16_t(tone.channels);
    h.rate = uint32_t(tone.rate);
    h.data_length = uint32_t(samples.size());
    Bytes out = MakeWavHeader(h);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// Encodes the tone as Ogg Vorbis (quality 0.4). Any channel count libvorbisenc
// accepts, so tests can make streams the decoder must refuse. Empty on failure.
inline Bytes MakeToneOgg(const ToneSpec &tone) {
    Bytes out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, tone.channels, tone.rate, 0.4f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);

    // A page only points into the stream's own storage, so its header and body are copied out
    // before the next call on the stream can reuse them.
    auto append_page = [&out](const ogg_page &page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    // Flushing, unlike pageout, does not wait for a page to fill. It puts the three header packets
    // out now, so the audio starts on a fresh page as Vorbis requires.
    while (ogg_stream_flush(&os, &page) != 0) {
        append_page(page);
    }

    const int chunk = 1024;
    int frame = 0;
    bool eos = false;
    while (!eos) {
        // The default 2205 frames go in as 1024, 1024 and 157; the pass after that has n at 0 and
        // ends the input.
        int n = tone.frames - frame < chunk ? tone.frames - frame : chunk;
        if (n > 0) {
            float **buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; i++) {
                float v = float(ToneSample(tone, frame + i));
                for (int c = 0; c < tone.channels; c++) {
                    buffer[c][i] = v;
                }
            }
            vorbis_analysis_wrote(&vd, n);
            frame += n;
        } else {
            // Writing 0 frames tells the encoder that the input is over, so that it can mark its
            // last packet as the end of the stream.
            vorbis_analysis_wrote(&vd, 0);
        }
        // Takes out every block that is ready before more input goes in. The packets come from the
        // bitrate calls, which is why vorbis_analysis gets no packet to fill.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    append_page(page);
                    if (ogg_page_eos(&page) != 0) {
                        eos = true;
                    }
                }
            }
        }
        // This also makes sure the loop ends: once n is 0 it stays 0, so without this a stream
        // whose last page was never seen would go round for ever.
        if (n == 0 && !eos) {
            // Everything was handed over; flush whatever is left.
            while (ogg_stream_flush(&os, &page) != 0) {
                append_page(page);
            }
            eos = true;
        }
    }

    // The block and the encoder state refer to vi, so it is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

inline bool WriteBytes(const std::string &path, const Bytes &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts because buffered bytes may fail only when they are flushed.
    return std::fclose(f) == 0 && ok;
}

} // namespace kvtest

#endif // KORVA_TEST_SOUND_FIXTURES_H
