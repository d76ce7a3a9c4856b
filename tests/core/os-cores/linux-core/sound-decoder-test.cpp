/*
 * Checks the functions that turn WAV and Ogg Vorbis images held in memory into 16-bit PCM, along
 * with the padding rule and the memory stream calls. Most decode tests build a tone with the
 * kvtest fixtures, sometimes damage the image by patching header fields, cutting it or rewriting
 * an Ogg page, then decode into a PcmHolder and compare sizes, duration, fill and samples.
 * Expected byte counts include the zero fill, which sits after the decoded sound. Refusal tests
 * look at the returned reason or at the data pointer staying null.
 */
#include "sound-decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ogg/ogg.h>

#include "sound-fixtures.h"

using kvtest::Bytes;
using kvtest::ToneSpec;

namespace {

// Owns one decode result. Zeroing first gives the destructor a defined struct to free even when
// the decoder refuses the input, and the destructor also runs when an ASSERT leaves the test
// early. A copy would hand the same data pointer to SoundPcmFree twice, so use a fresh holder for
// each decode.
struct PcmHolder {
    SoundPcm pcm;
    PcmHolder() { std::memset(&pcm, 0, sizeof(pcm)); }
    ~PcmHolder() { SoundPcmFree(&pcm); }
};

// The index counts 16-bit samples, not bytes or frames, so stereo channels alternate. Copying with
// memcpy avoids alignment and aliasing trouble on the raw buffer.
int16_t SampleAt(const SoundPcm &pcm, size_t index) {
    int16_t v;
    std::memcpy(&v, pcm.data + index * 2, 2);
    return v;
}

// Takes a half-open range in bytes and scans it as samples. Widening to int before abs keeps
// -32768 representable as 32768. An empty range gives 0, the same as silence.
int PeakOf(const SoundPcm &pcm, size_t first_byte, size_t end_byte) {
    int peak = 0;
    for (size_t i = first_byte / 2; i < end_byte / 2; i++) {
        int v = std::abs(int(SampleAt(pcm, i)));
        peak = v > peak ? v : peak;
    }
    return peak;
}

// Rewrites the granule position of the stream's last page (the length
// vorbisfile reports) and fixes the page checksum.
void SetLastGranule(Bytes *ogg, int64_t granule) {
    // The fixed part of an Ogg page header is 27 bytes, so the scan stops where one no longer
    // fits. Later matches overwrite earlier ones, leaving the last page.
    size_t last = 0;
    for (size_t i = 0; i + 27 <= ogg->size(); i++) {
        if (std::memcmp(ogg->data() + i, "OggS", 4) == 0) {
            last = i;
        }
    }
    uint8_t *head = ogg->data() + last;
    // The granule position is stored little-endian in bytes 6 to 13 of the page header.
    for (int b = 0; b < 8; b++) {
        head[6 + b] = uint8_t(uint64_t(granule) >> (8 * b));
    }
    // Byte 26 counts the entries of the segment table that follows, and their sum is the body
    // length. The checksum covers header and body, so both lengths must be exact.
    int segments = head[26];
    long body = 0;
    for (int s = 0; s < segments; s++) {
        body += head[27 + s];
    }
    ogg_page page;
    page.header = head;
    page.header_len = 27 + segments;
    page.body = head + page.header_len;
    page.body_len = body;
    // Writes the new checksum through page.header, straight into the caller's buffer. Without it
    // libogg would discard the changed page and its granule would go unseen.
    ogg_page_checksum_set(&page);
}

TEST(SoundDecoder, ShortSoundsArePaddedToJustAbove2048BytesInWholeFrames) {
    struct Case {
        size_t count, frame, fill;
    } cases[] = {
        {100, 2, 1950},                // mono: 2050 bytes uploaded
        {1000, 4, 1052},               // stereo: 2052
        {0, 4, 2052},    {2047, 2, 3}, // 2050, still whole frames
        {2048, 2, 0},                  // long enough already
        {100000, 4, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.fill, SoundFillBytes(c.count, c.frame))
            << c.count << " bytes, frame " << c.frame;
    }
}

TEST(SoundDecoder, WavKeepsSamplesRateAndDurationOfMonoAndStereoFiles) {
    for (int channels : {1, 2}) {
        ToneSpec tone;
        tone.channels = channels;
        tone.rate = 22050;
        tone.frames = 11025;
        Bytes file = kvtest::MakeToneWav(tone);
        PcmHolder h;
        const char *why = nullptr;
        ASSERT_TRUE(SoundDecodeWav(file.data(), file.size(), &h.pcm, &why)) << why;
        // 11025 frames at 22050 Hz last half a second. Even the mono file holds 22050 bytes, well
        // past the padding limit, so no fill is expected.
        EXPECT_EQ(channels, h.pcm.channels);
        EXPECT_EQ(16, h.pcm.bits);
        EXPECT_EQ(22050, h.pcm.rate);
        EXPECT_FLOAT_EQ(0.5f, h.pcm.duration);
        EXPECT_EQ(0u, h.pcm.fill_bytes);
        // Must be an ASSERT: the memcmp below reads this many bytes from both buffers. 44 is the
        // size of the WAV header in front of the samples.
        ASSERT_EQ(file.size() - 44, h.pcm.bytes);
        EXPECT_EQ(0, std::memcmp(file.data() + 44, h.pcm.data, h.pcm.bytes));
    }
}

TEST(SoundDecoder, ShortWavIsUploadedWithZeroFill) {
    ToneSpec tone;
    tone.frames = 50; // 100 bytes of mono data
    Bytes file = kvtest::MakeToneWav(tone);
    PcmHolder h;
    ASSERT_TRUE(SoundDecodeWav(file.data(), file.size(), &h.pcm, nullptr));
    ASSERT_EQ(2050u, h.pcm.bytes);
    EXPECT_EQ(1950u, h.pcm.fill_bytes);
    EXPECT_EQ(0, std::memcmp(file.data() + 44, h.pcm.data, 100));
    EXPECT_EQ(0, PeakOf(h.pcm, 100, 2050));
}

TEST(SoundDecoder, WavHeadersOutsideSixteenBitMonoOrStereoPcmAreRefused) {
    struct Case {
        const char *what;
        void (*change)(kvtest::WavHeader *header);
    } cases[] = {
        {"format chunk of 18 bytes", [](kvtest::WavHeader *h) { h->format_length = 18; }},
        {"no channels", [](kvtest::WavHeader *h) { h->channels = 0; }},
        {"six channels", [](kvtest::WavHeader *h) { h->channels = 6; }},
        {"8 bits per sample", [](kvtest::WavHeader *h) { h->bits = 8; }},
        {"0 bits per sample", [](kvtest::WavHeader *h) { h->bits = 0; }},
        {"24 bits per sample", [](kvtest::WavHeader *h) { h->bits = 24; }},
        {"byte rate too small for one frame a second",
         [](kvtest::WavHeader *h) { h->byte_rate = 1; }},
    };
    for (const Case &c : cases) {
        kvtest::WavHeader header;
        // The claimed length matches the 400 bytes appended below, so the changed field is what
        // sets each case apart.
        header.data_length = 400;
        c.change(&header);
        Bytes file = kvtest::MakeWavHeader(header);
        file.resize(file.size() + 400, 0x11);
        PcmHolder h;
        const char *why = nullptr;
        EXPECT_FALSE(SoundDecodeWav(file.data(), file.size(), &h.pcm, &why)) << c.what;
        EXPECT_NE(nullptr, why) << c.what;
        EXPECT_EQ(nullptr, h.pcm.data) << c.what;
    }

    Bytes header_only = kvtest::MakeWavHeader(kvtest::WavHeader());
    PcmHolder h;
    // One byte short of a full 44-byte header. Passing null for the reason also shows that
    // refusing works without somewhere to put it.
    EXPECT_FALSE(SoundDecodeWav(header_only.data(), 43, &h.pcm, nullptr));
}

TEST(SoundDecoder, WavDataLengthBeyondTheFileTakesOnlyTheWholeFramesPresent) {
    ToneSpec tone;
    tone.channels = 2;
    tone.frames = 4000; // 16000 bytes
    Bytes file = kvtest::MakeToneWav(tone);
    // Claim far more than is there, and cut the file inside a frame.
    kvtest::PutLe32(&file, 40, 0xFFFFFFF0u);
    file.resize(44 + 10003);

    PcmHolder h;
    ASSERT_TRUE(SoundDecodeWav(file.data(), file.size(), &h.pcm, nullptr));
    // 10003 bytes hold 2500 whole four-byte frames and 3 stray bytes, which are dropped. The
    // duration follows from those 2500 frames, not from the claimed length.
    EXPECT_EQ(10000u, h.pcm.bytes);
    EXPECT_EQ(0u, h.pcm.fill_bytes);
    EXPECT_FLOAT_EQ(2500.0f / 22050.0f, h.pcm.duration);
    EXPECT_EQ(0, std::memcmp(file.data() + 44, h.pcm.data, 10000));

    // A cut short file is padded from what it really holds.
    file.resize(44 + 101);
    PcmHolder s;
    ASSERT_TRUE(SoundDecodeWav(file.data(), file.size(), &s.pcm, nullptr));
    // 101 bytes are first cut to 25 frames, or 100 bytes, and then filled with 1952 to reach 2052.
    EXPECT_EQ(2052u, s.pcm.bytes);
    EXPECT_EQ(1952u, s.pcm.fill_bytes);
}

TEST(SoundDecoder, OggDecodesTheWholeToneTo16BitSamples) {
    ToneSpec tone;
    tone.channels = 1;
    tone.rate = 22050;
    tone.frames = 22050;
    tone.amplitude = 0.5;
    Bytes file = kvtest::MakeToneOgg(tone);
    ASSERT_FALSE(file.empty());

    PcmHolder h;
    const char *why = nullptr;
    ASSERT_TRUE(SoundDecodeOgg(file.data(), file.size(), &h.pcm, &why)) << why;
    EXPECT_EQ(1, h.pcm.channels);
    EXPECT_EQ(22050, h.pcm.rate);
    EXPECT_EQ(16, h.pcm.bits);
    EXPECT_EQ(44100u, h.pcm.bytes);
    EXPECT_EQ(0u, h.pcm.fill_bytes);
    EXPECT_NEAR(1.0f, h.pcm.duration, 0.001f);
    // Lossy, so compare the loudness of the middle of the tone, not samples.
    int peak = PeakOf(h.pcm, 10000, 34100);
    // Accepts peaks from about 0.4 to 0.6 of full scale.
    EXPECT_NEAR(0.5 * 32767, peak, 0.1 * 32767);
}

TEST(SoundDecoder, ShortStereoOggIsPaddedLikeWav) {
    ToneSpec tone;
    tone.channels = 2;
    tone.frames = 250; // decodes to 1000 bytes
    Bytes file = kvtest::MakeToneOgg(tone);
    PcmHolder h;
    ASSERT_TRUE(SoundDecodeOgg(file.data(), file.size(), &h.pcm, nullptr));
    EXPECT_EQ(2, h.pcm.channels);
    EXPECT_EQ(2052u, h.pcm.bytes);
    EXPECT_EQ(1052u, h.pcm.fill_bytes);
    // Proves that the decoded part carries sound; an all-zero buffer would pass the silence check
    // below on its own.
    EXPECT_GT(PeakOf(h.pcm, 0, 1000), 1000);
    EXPECT_EQ(0, PeakOf(h.pcm, 1000, 2052));
}

TEST(SoundDecoder, OggWithMoreThanTwoChannelsIsRefused) {
    ToneSpec tone;
    tone.channels = 3;
    Bytes file = kvtest::MakeToneOgg(tone);
    ASSERT_FALSE(file.empty());
    PcmHolder h;
    const char *why = nullptr;
    EXPECT_FALSE(SoundDecodeOgg(file.data(), file.size(), &h.pcm, &why));
    // Matching the text makes sure the channel count caused the refusal, not some other fault in
    // the file.
    EXPECT_STREQ("only mono and stereo are supported", why);
}

TEST(SoundDecoder, OggThatHoldsMoreThanItsLengthIsCutAtTheClaimedLength) {
    ToneSpec tone;
    tone.channels = 2;
    tone.frames = 110250; // several pages, so the first keeps its own length
    Bytes file = kvtest::MakeToneOgg(tone);
    SetLastGranule(&file, 60000);

    PcmHolder h;
    ASSERT_TRUE(SoundDecodeOgg(file.data(), file.size(), &h.pcm, nullptr));
    // Everything decoded lies within the buffer the header's length sized.
    EXPECT_EQ(60000u * 4, h.pcm.bytes);
    // The last 1000 frames must be audible, so the buffer is really filled up to the cut and not
    // left blank at its end.
    EXPECT_GT(PeakOf(h.pcm, h.pcm.bytes - 4000, h.pcm.bytes), 1000);
}

TEST(SoundDecoder, OggClaimingAnEnormousLengthIsRefusedBeforeAllocating) {
    ToneSpec tone;
    tone.channels = 2;
    tone.frames = 110250; // several pages, so the first keeps its own length
    Bytes file = kvtest::MakeToneOgg(tone);
    // 2^40 stereo frames would need 2^42 bytes, or 4 TiB. The expected message ties the refusal to
    // the length.
    SetLastGranule(&file, int64_t(1) << 40);
    PcmHolder h;
    const char *why = nullptr;
    EXPECT_FALSE(SoundDecodeOgg(file.data(), file.size(), &h.pcm, &why));
    EXPECT_STREQ("sound is too long", why);
}

TEST(SoundDecoder, NonOggDataIsRefused) {
    Bytes wav = kvtest::MakeToneWav(ToneSpec());
    Bytes ogg = kvtest::MakeToneOgg(ToneSpec());
    ogg.resize(40); // the first page is cut
    for (const Bytes *file : {&wav, &ogg}) {
        PcmHolder h;
        EXPECT_FALSE(SoundDecodeOgg(file->data(), file->size(), &h.pcm, nullptr));
        EXPECT_EQ(nullptr, h.pcm.data);
    }
}

// Positions 0 to 100 are valid, the end included. From 40, moving by 60 lands on 100, while 61
// fails with -1 and leaves the position at 40. INT64_MAX from the current position would overflow
// a plain signed addition, and an unknown whence is refused too.
TEST(SoundDecoder, MemorySeekNeverLeavesTheImage) {
    uint8_t image[100] = {0};
    struct Case {
        int64_t offset;
        int whence;
        int result;
        size_t position; // after the call, starting from 40
    } cases[] = {
        {0, SEEK_SET, 0, 0},           {100, SEEK_SET, 0, 100},       {101, SEEK_SET, -1, 40},
        {-1, SEEK_SET, -1, 40},        {60, SEEK_CUR, 0, 100},        {61, SEEK_CUR, -1, 40},
        {-40, SEEK_CUR, 0, 0},         {-41, SEEK_CUR, -1, 40},       {0, SEEK_END, 0, 100},
        {-100, SEEK_END, 0, 0},        {-101, SEEK_END, -1, 40},      {1, SEEK_END, -1, 40},
        {INT64_MIN, SEEK_END, -1, 40}, {INT64_MAX, SEEK_CUR, -1, 40}, {0, 7, -1, 40},
    };
    for (const Case &c : cases) {
        SoundMemoryStream stream = {image, sizeof(image), 40};
        EXPECT_EQ(c.result, SoundMemorySeek(&stream, c.offset, c.whence))
            << c.offset << " from " << c.whence;
        EXPECT_EQ(c.position, stream.position) << c.offset << " from " << c.whence;
        EXPECT_EQ(long(c.position), SoundMemoryTell(&stream));
    }

    // Reads copy what is left and nothing more.
    uint8_t out[64];
    SoundMemoryStream stream = {image, sizeof(image), 70};
    EXPECT_EQ(30u, SoundMemoryRead(out, 1, 64, &stream));
    EXPECT_EQ(0u, SoundMemoryRead(out, 1, 64, &stream));
    stream.position = 90;
    EXPECT_EQ(2u, SoundMemoryRead(out, 4, 16, &stream)); // whole items only
    // Ten bytes were left: two items of four are copied, and the stream stops at 98 with the last
    // two bytes unread.
    EXPECT_EQ(98u, stream.position);
}

} // namespace
