#include "image-loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "atomic-file.h"
#include "bitmap-sequence.h"
#include "file-system.h"
#include "korva-string.h"
#include "recording-log.h"
#include "temp-tree.h"
#include "test-bitmap.h"
#include "work-watch.h"

namespace {

typedef bool (*Decoder)(KvBitmap *, const uint8_t *, size_t);
typedef std::vector<uint8_t> Bytes;

Bytes ReadDataFile(const std::string &name) {
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ReadHostFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Rgba> PixelsOf(const KvBitmap *bitmap) {
    std::vector<Rgba> pixels;
    if (!bitmap->pixels)
        return pixels;
    const size_t count = (size_t)bitmap->image_width * bitmap->image_height;
    for (size_t i = 0; i < count; i++) {
        const uint8_t *p = bitmap->pixels + i * 4;
        pixels.push_back(Rgba{p[0], p[1], p[2], p[3]});
    }
    return pixels;
}

Rgba Swapped(Rgba c) { return Rgba{c.b, c.g, c.r, c.a}; }

bool Near(Rgba a, Rgba b, int tolerance) {
    return abs(a.r - b.r) <= tolerance && abs(a.g - b.g) <= tolerance &&
           abs(a.b - b.b) <= tolerance && abs(a.a - b.a) <= tolerance;
}

// The picture behind rgba8.png, rgba8-interlaced.png and the two uncompressed TGA files
// (see tests/data/images/make-images.py).
const std::vector<Rgba> kPicture5x3 = {
    {255, 0, 0, 255},     {0, 255, 0, 255},     {0, 0, 255, 255},    {10, 20, 30, 40},
    {0, 0, 0, 0},         {1, 2, 3, 4},         {50, 60, 70, 80},    {90, 100, 110, 120},
    {130, 140, 150, 160}, {255, 255, 255, 255}, {200, 150, 100, 50}, {7, 7, 7, 7},
    {128, 128, 128, 255}, {33, 66, 99, 132},    {250, 5, 250, 5},
};

std::vector<Rgba> Opaque(std::vector<Rgba> pixels) {
    for (Rgba &p : pixels)
        p.a = 255;
    return pixels;
}

// Restores the pixel order after a test that switches it.
class PixelOrder {
  public:
    explicit PixelOrder(bool bgra) { KVI_SetImageLoaderBGRAPixels(bgra); }
    ~PixelOrder() { KVI_SetImageLoaderBGRAPixels(false); }
};

// ---- PNG ----

TEST(ImageLoaderPng, DecodesEveryColourTypeToFourBytesAPixel) {
    const Rgba white_clear{255, 255, 255, 0}, white{255, 255, 255, 255};
    struct Case {
        const char *file;
        int width, height;
        bool alpha_flag;
        std::vector<Rgba> expected;
    } cases[] = {
        {"rgba8.png", 5, 3, true, kPicture5x3},
        {"rgba8-interlaced.png", 5, 3, true, kPicture5x3},
        {"rgb8.png", 5, 3, false, Opaque(kPicture5x3)},
        // Grey without alpha is a mask: white, with the grey level as alpha.
        {"grey8.png",
         4,
         2,
         true,
         {white_clear,
          {255, 255, 255, 64},
          {255, 255, 255, 128},
          white,
          {255, 255, 255, 1},
          {255, 255, 255, 2},
          {255, 255, 255, 3},
          {255, 255, 255, 4}}},
        {"grey-alpha8.png", 3, 1, true, {{10, 10, 10, 255}, {20, 20, 20, 128}, {30, 30, 30, 0}}},
        {"grey1.png",
         9,
         2,
         true,
         {white, white_clear, white, white_clear, white, white_clear, white, white_clear, white,
          white_clear, white_clear, white_clear, white_clear, white_clear, white_clear, white_clear,
          white_clear, white_clear}},
        {"palette-trns.png",
         4,
         1,
         true,
         {{255, 0, 0, 0}, {0, 255, 0, 128}, {0, 0, 255, 255}, {9, 9, 9, 255}}},
        {"rgba16.png", 2, 1, true, {{0x12, 0xff, 0x00, 0xff}, {0x80, 0x7f, 0xab, 0x01}}},
    };
    for (bool bgra : {false, true}) {
        PixelOrder order(bgra);
        for (const Case &c : cases) {
            Bytes data = ReadDataFile(c.file);
            ASSERT_FALSE(data.empty()) << c.file;
            TestBitmap bm;
            ASSERT_TRUE(ImageLoaderImpPortable::LoadPNG(bm.get(), data.data(), data.size()))
                << c.file;
            EXPECT_EQ(bm->width, c.width) << c.file;
            EXPECT_EQ(bm->height, c.height) << c.file;
            EXPECT_EQ(bm->image_width, c.width) << c.file;
            EXPECT_EQ(bm->image_height, c.height) << c.file;
            EXPECT_EQ((bm->flags & KV_BITMAP_HAS_ALPHA) != 0, c.alpha_flag) << c.file;
            EXPECT_NE(bm->flags & KV_BITMAP_RELOADABLE, 0) << c.file;
            std::vector<Rgba> expected = c.expected;
            if (bgra)
                for (Rgba &p : expected)
                    p = Swapped(p);
            std::vector<Rgba> got = PixelsOf(bm.get());
            ASSERT_EQ(got.size(), expected.size()) << c.file;
            for (size_t i = 0; i < got.size(); i++)
                EXPECT_EQ(got[i], expected[i])
                    << c.file << (bgra ? " BGRA" : " RGBA") << " pixel " << i << " got "
                    << ToString(got[i]) << " expected " << ToString(expected[i]);
        }
    }
}

TEST(ImageLoaderPng, GammaChunkIsCorrectedForA22Screen) {
    struct Case {
        const char *file;
        int low, high;
    } cases[] = {
        {"grey8-gamma045.png", 127, 129}, // stored for a 2.2 screen already
        {"grey8-linear.png", 180, 192},   // linear light: 255 * (128/255)^(1/2.2) = 186
    };
    for (const Case &c : cases) {
        Bytes data = ReadDataFile(c.file);
        TestBitmap bm;
        ASSERT_TRUE(ImageLoaderImpPortable::LoadPNG(bm.get(), data.data(), data.size()));
        EXPECT_GE(bm.At(0, 0).r, c.low) << c.file;
        EXPECT_LE(bm.At(0, 0).r, c.high) << c.file;
    }
}

void AppendPngChunk(Bytes *out, const char *type, const Bytes &data) {
    for (int i = 0; i < 4; i++)
        out->push_back((uint8_t)(data.size() >> (24 - 8 * i)));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out->insert(out->end(), body.begin(), body.end());
    uLong crc = crc32(0, body.data(), (uInt)body.size());
    for (int i = 0; i < 4; i++)
        out->push_back((uint8_t)(crc >> (24 - 8 * i)));
}

// An RGBA PNG of the given size with a valid header and an empty image data chunk.
Bytes PngWithoutData(uint32_t width, uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr(13, 0);
    for (int i = 0; i < 4; i++) {
        ihdr[i] = (uint8_t)(width >> (24 - 8 * i));
        ihdr[4 + i] = (uint8_t)(height >> (24 - 8 * i));
    }
    ihdr[8] = 8;
    ihdr[9] = 6;
    AppendPngChunk(&out, "IHDR", ihdr);
    AppendPngChunk(&out, "IDAT", {});
    AppendPngChunk(&out, "IEND", {});
    return out;
}

TEST(ImageLoaderPng, DamagedOrHostileFilesFailWithoutPixels) {
    Bytes good = ReadDataFile("rgba8.png");
    Bytes bad_crc = good;
    bad_crc[30] ^= 0x40; // inside the IHDR data
    struct Case {
        const char *what;
        Bytes data;
        const char *message;
    } cases[] = {
        {"not a png", {'G', 'I', 'F', '8', '9', 'a'}, "PNG ERROR: Image 'test' not proper png."},
        {"shorter than the signature", {0x89, 'P'}, "PNG ERROR: Image 'test' not proper png."},
        {"cut in the image data", Bytes(good.begin(), good.begin() + 60),
         "PNG ERROR: Image 'test' load failed."},
        {"no image data", PngWithoutData(5, 3), "PNG ERROR: Image 'test' load failed."},
        {"damaged header checksum", bad_crc, "PNG ERROR: Image 'test' load failed."},
        {"more pixels than the budget", PngWithoutData(32768, 8193),
         "ImageLoaderImpPortable::LoadPNG image 'test' is 32768x8193; its pixels would take more "
         "than 67108864 bytes"},
        {"no width", PngWithoutData(0, 5), "PNG ERROR: Image 'test' load failed."},
    };
    for (const Case &c : cases) {
        RecordingLog log;
        TestBitmap bm;
        bm->name = KV_StrDup("test");
        EXPECT_FALSE(ImageLoaderImpPortable::LoadPNG(bm.get(), c.data.data(), c.data.size()))
            << c.what;
        EXPECT_EQ(bm->pixels, nullptr) << c.what;
        EXPECT_EQ(bm->width, 0) << c.what;
        EXPECT_EQ(log.Count(RecordingLog::LOG, c.message), 1) << c.what;
    }
}

TEST(ImageLoaderPng, HeaderReaderGivesTheSizeWithoutPixels) {
    Bytes data = ReadDataFile("rgb8.png");
    TestBitmap bm;
    ASSERT_TRUE(ImageLoaderImpPortable::ReadPNGDimensions(bm.get(), data.data(), data.size()));
    EXPECT_EQ(bm->width, 5);
    EXPECT_EQ(bm->height, 3);
    EXPECT_EQ(bm->pixels, nullptr);
    Bytes jpeg = ReadDataFile("rgb.jpg");
    EXPECT_FALSE(ImageLoaderImpPortable::ReadPNGDimensions(bm.get(), jpeg.data(), jpeg.size()));
}

// ---- JPEG ----

TEST(ImageLoaderJpeg, DecodesColourAndGreyFilesToOpaqueFourBytePixels) {
    struct Case {
        const char *file;
        Rgba left, right;
    } cases[] = {
        {"rgb.jpg", {200, 30, 30, 255}, {30, 30, 200, 255}},
        {"rgb-progressive.jpg", {200, 30, 30, 255}, {30, 30, 200, 255}},
        // One component a pixel: read as grey, never as three bytes a pixel.
        {"grey.jpg", {40, 40, 40, 255}, {220, 220, 220, 255}},
    };
    for (bool bgra : {false, true}) {
        PixelOrder order(bgra);
        for (const Case &c : cases) {
            Bytes data = ReadDataFile(c.file);
            TestBitmap bm;
            bm->flags = KV_BITMAP_HAS_ALPHA;
            ASSERT_TRUE(ImageLoaderImpPortable::LoadJPG(bm.get(), data.data(), data.size()))
                << c.file;
            EXPECT_EQ(bm->width, 16);
            EXPECT_EQ(bm->height, 16);
            EXPECT_EQ(bm->image_width, 16);
            EXPECT_EQ(bm->flags & KV_BITMAP_HAS_ALPHA, 0) << c.file;
            const Rgba left = bgra ? Swapped(c.left) : c.left;
            const Rgba right = bgra ? Swapped(c.right) : c.right;
            for (int y : {1, 8, 14}) {
                EXPECT_TRUE(Near(bm.At(2, y), left, 6))
                    << c.file << " got " << ToString(bm.At(2, y));
                EXPECT_TRUE(Near(bm.At(13, y), right, 6))
                    << c.file << " got " << ToString(bm.At(13, y));
            }
        }
    }
}

// Rewrites the size in the first SOF0 marker.
Bytes WithJpegSize(Bytes data, int width, int height) {
    for (size_t i = 0; i + 9 < data.size(); i++) {
        if (data[i] == 0xFF && data[i + 1] == 0xC0) {
            data[i + 5] = (uint8_t)(height >> 8);
            data[i + 6] = (uint8_t)height;
            data[i + 7] = (uint8_t)(width >> 8);
            data[i + 8] = (uint8_t)width;
            return data;
        }
    }
    return Bytes();
}

// A file that ends before its image does is damaged and refused, as a cut PNG is: libjpeg would
// otherwise make up the missing rows, and a header declaring a huge image would cost a gigabyte
// and seconds from a few hundred bytes.
TEST(ImageLoaderJpeg, AFileThatEndsEarlyIsRefused) {
    auto cut_in_scan = [](Bytes data) {
        size_t scan = 0;
        for (size_t i = 0; i + 1 < data.size() && !scan; i++)
            if (data[i] == 0xFF && data[i + 1] == 0xDA)
                scan = i;
        if (scan == 0)
            return Bytes();
        data.resize(scan + 40);
        return data;
    };
    Bytes whole = ReadDataFile("rgb.jpg");
    ASSERT_GT(whole.size(), 2u);
    struct Case {
        const char *what;
        Bytes data;
    } cases[] = {
        {"cut in the scan", cut_in_scan(whole)},
        {"progressive, cut in the scans", cut_in_scan(ReadDataFile("rgb-progressive.jpg"))},
        {"without its end marker", Bytes(whole.begin(), whole.end() - 2)},
        {"cut in the header", Bytes(whole.begin(), whole.begin() + 30)},
        {"a large image from a few bytes", cut_in_scan(WithJpegSize(whole, 4096, 4096))},
        // The end marker in place: libjpeg would warn and make up the rows in grey.
        {"its data ending, with its end marker, before its rows",
         [](std::string cut) { return Bytes(cut.begin(), cut.end()); }(CutJpeg(1024, 1024))},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.data.empty()) << c.what;
        RecordingLog log;
        TestBitmap bm;
        EXPECT_FALSE(ImageLoaderImpPortable::LoadJPG(bm.get(), c.data.data(), c.data.size()))
            << c.what;
        EXPECT_EQ(bm->pixels, nullptr) << c.what;
        EXPECT_EQ(bm->image_width, 0) << c.what;
        EXPECT_EQ(log.Count(RecordingLog::POPUP, "Load JPG - setjmp failed.\n"), 1) << c.what;
    }
    // The whole file still loads, without a warning.
    RecordingLog log;
    TestBitmap bm;
    ASSERT_TRUE(ImageLoaderImpPortable::LoadJPG(bm.get(), whole.data(), whole.size()));
    EXPECT_EQ(log.CountContaining(RecordingLog::LOG, "WARNING: "), 0);
}

TEST(ImageLoaderJpeg, BadFilesFailWithoutPixelsAndTheProcessGoesOn) {
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x12, 0x00, 0x03, 0x99, 0x42, 0x42};
    struct Case {
        const char *what;
        Bytes data;
        RecordingLog::Kind kind;
        const char *message;
    } cases[] = {
        {"not a jpeg",
         {'P', 'N', 'G', 0, 1, 2},
         RecordingLog::POPUP,
         "Load JPG - setjmp failed.\n"},
        {"empty", {}, RecordingLog::POPUP, "Load JPG - setjmp failed.\n"},
        {"broken marker", garbage, RecordingLog::POPUP, "Load JPG - setjmp failed.\n"},
        {"CMYK", ReadDataFile("cmyk.jpg"), RecordingLog::LOG,
         "ImageLoaderImpPortable::LoadJPG image 'test' uses an unsupported colour space (4)"},
        // Its coefficients would take another gigabyte and a half besides: refused at once,
        // before anything is allocated.
        {"a huge progressive image from 199 bytes", ReadDataFile("huge-progressive.jpg"),
         RecordingLog::LOG,
         "ImageLoaderImpPortable::LoadJPG image 'test' is 4112x64271; its pixels would take "
         "more than 67108864 bytes"},
        {"more pixels than the budget", WithJpegSize(ReadDataFile("rgb.jpg"), 65500, 65500),
         RecordingLog::LOG,
         "ImageLoaderImpPortable::LoadJPG image 'test' is 65500x65500; its pixels would take "
         "more than 67108864 bytes"},
    };
    for (const Case &c : cases) {
        RecordingLog log;
        TestBitmap bm;
        bm->name = KV_StrDup("test");
        EXPECT_FALSE(ImageLoaderImpPortable::LoadJPG(bm.get(), c.data.data(), c.data.size()))
            << c.what;
        EXPECT_EQ(bm->pixels, nullptr) << c.what;
        EXPECT_EQ(log.Count(c.kind, c.message), 1) << c.what;
    }
}

TEST(ImageLoaderJpeg, HeaderReaderGivesTheSize) {
    Bytes data = ReadDataFile("grey.jpg");
    TestBitmap bm;
    ASSERT_TRUE(ImageLoaderImpPortable::ReadJPGDimensions(bm.get(), data.data(), data.size()));
    EXPECT_EQ(bm->width, 16);
    EXPECT_EQ(bm->height, 16);
    EXPECT_EQ(bm->pixels, nullptr);
    RecordingLog log;
    Bytes png = ReadDataFile("rgba8.png");
    EXPECT_FALSE(ImageLoaderImpPortable::ReadJPGDimensions(bm.get(), png.data(), png.size()));
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "KVI_GetImageDimensionsJPG - setjmp failed.\n"), 1);
}

// ---- TGA ----

Bytes Tga(uint8_t type, int width, int height, uint8_t bits, uint8_t descriptor, const Bytes &body,
          uint8_t id_length = 0, uint8_t colour_map = 0) {
    Bytes out(18, 0);
    out[0] = id_length;
    out[1] = colour_map;
    out[2] = type;
    out[12] = (uint8_t)width;
    out[13] = (uint8_t)(width >> 8);
    out[14] = (uint8_t)height;
    out[15] = (uint8_t)(height >> 8);
    out[16] = bits;
    out[17] = descriptor;
    out.insert(out.end(), id_length, 'i');
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::unique_ptr<TestBitmap> DecodeTga(const Bytes &data, bool expect_ok = true) {
    auto bm = std::make_unique<TestBitmap>();
    EXPECT_EQ(ImageLoaderImpPortable::LoadTGA(bm->get(), data.data(), data.size()), expect_ok);
    return bm;
}

TEST(ImageLoaderTga, FilesMatchThePngOfTheSamePicture) {
    Bytes png = ReadDataFile("rgba8.png");
    TestBitmap from_png;
    ASSERT_TRUE(ImageLoaderImpPortable::LoadPNG(from_png.get(), png.data(), png.size()));
    for (bool bgra : {false, true}) {
        PixelOrder order(bgra);
        std::vector<Rgba> expected = kPicture5x3;
        if (bgra)
            for (Rgba &p : expected)
                p = Swapped(p);
        auto rgba = DecodeTga(ReadDataFile("rgba32-bottom-up.tga"));
        EXPECT_EQ(PixelsOf(rgba->get()), expected);
        // 24-bit data is opaque, and still carries the alpha flag.
        auto rgb = DecodeTga(ReadDataFile("rgb24-bottom-up.tga"));
        EXPECT_EQ(PixelsOf(rgb->get()), Opaque(expected));
        EXPECT_NE((*rgb)->flags & KV_BITMAP_HAS_ALPHA, 0);
        EXPECT_EQ((*rgb)->width, 5);
        EXPECT_EQ((*rgb)->image_height, 3);
    }
    EXPECT_EQ(PixelsOf(from_png.get()), kPicture5x3);
}

TEST(ImageLoaderTga, RowOrderAndMirroringFollowTheDescriptor) {
    // Stored rows: first (1,2,3) (4,5,6), then (7,8,9) (10,11,12), as B, G, R.
    const Bytes body = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    const Rgba a{1, 2, 3, 255}, b{4, 5, 6, 255}, c{7, 8, 9, 255}, d{10, 11, 12, 255};
    struct Case {
        uint8_t descriptor;
        std::vector<Rgba> expected;
    } cases[] = {
        {0x00, {c, d, a, b}}, // bottom-up
        {0x20, {a, b, c, d}}, // top-down
        {0x10, {d, c, b, a}}, // bottom-up, right to left
        {0x30, {b, a, d, c}}, // top-down, right to left
    };
    for (const Case &k : cases) {
        auto bm = DecodeTga(Tga(2, 2, 2, 24, k.descriptor, body));
        EXPECT_EQ(PixelsOf(bm->get()), k.expected) << "descriptor " << (int)k.descriptor;
    }
}

TEST(ImageLoaderTga, RunLengthPacketsMayCrossRowsInEitherRowOrder) {
    const Rgba low{3, 2, 1, 255}, high{60, 50, 40, 255};
    // The file: 7 repeated pixels (the whole bottom row and two more), then 8 raw ones.
    auto bm = DecodeTga(ReadDataFile("rgba32-rle.tga"));
    std::vector<Rgba> expected = {high, high, high, high, high, high, high, high,
                                  high, high, low,  low,  low,  low,  low};
    expected[5] = expected[6] = low;
    EXPECT_EQ(PixelsOf(bm->get()), expected);

    // The same stream stored top-down.
    Bytes file = ReadDataFile("rgba32-rle.tga");
    file[17] |= 0x20;
    auto top_down = DecodeTga(file);
    std::vector<Rgba> expected_top_down = {low,  low,  low,  low,  low,  low,  low, high,
                                           high, high, high, high, high, high, high};
    EXPECT_EQ(PixelsOf(top_down->get()), expected_top_down);
}

TEST(ImageLoaderTga, APacketRunningPastTheImageStopsThereAndStillLoads) {
    // 2 x 2 image: a raw packet of 3 pixels, then a repeat packet of 5 where 1 fits.
    for (bool bgra : {false, true}) {
        PixelOrder order(bgra);
        RecordingLog log;
        Bytes body = {2, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0x84, 9, 9, 9};
        auto bm = DecodeTga(Tga(10, 2, 2, 24, 0x20, body));
        EXPECT_EQ(
            PixelsOf(bm->get()),
            (std::vector<Rgba>{{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {9, 9, 9, 255}}));
        EXPECT_EQ(log.Count(RecordingLog::LOG,
                            bgra ? "TGA buffer overrun #3: (4)\n" : "TGA buffer overrun #1: (4)\n"),
                  1);
        // The raw kind of packet.
        Bytes raw_body = {0x82, 1, 1, 1, 3, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};
        auto raw = DecodeTga(Tga(10, 2, 2, 24, 0x20, raw_body));
        EXPECT_EQ(log.Count(RecordingLog::LOG,
                            bgra ? "TGA buffer overrun #4: (3)\n" : "TGA buffer overrun #2: (3)\n"),
                  1);
        EXPECT_EQ(PixelsOf(raw->get())[3], (Rgba{2, 2, 2, 255}));
    }
}

TEST(ImageLoaderTga, EverySizeIsCheckedAgainstTheData) {
    const Bytes four_pixels(12, 7);
    Bytes header_only = Tga(2, 2, 2, 24, 0, {});
    struct Case {
        const char *what;
        Bytes data;
        bool logged;
    } cases[] = {
        {"colour-mapped", Tga(2, 2, 2, 24, 0, four_pixels, 0, 1), false},
        {"grey image type", Tga(3, 2, 2, 24, 0, four_pixels), false},
        {"run-length colour-mapped type", Tga(9, 2, 2, 24, 0, four_pixels), false},
        {"16 bits a pixel", Tga(2, 2, 2, 16, 0, four_pixels), false},
        {"shorter than the header", Bytes(header_only.begin(), header_only.begin() + 17), true},
        {"id field past the end", Bytes(header_only.begin(), header_only.end()), true},
        {"raw data one byte short", Tga(2, 2, 2, 24, 0, Bytes(11, 7)), true},
        {"id field eats the pixels", Tga(2, 2, 2, 24, 0, four_pixels), true},
        {"run-length packet cut", Tga(10, 2, 2, 32, 0, {0x83, 1, 2}), true},
        {"raw run-length pixels cut", Tga(10, 2, 2, 24, 0, {3, 1, 2, 3, 4, 5, 6, 7}), true},
        {"run-length data ends early", Tga(10, 2, 2, 24, 0, {0x81, 1, 2, 3}), true},
        {"no width", Tga(2, 0, 2, 24, 0, four_pixels), true},
        {"more pixels than the budget", Tga(10, 65535, 65535, 24, 0, {0xff, 1, 2, 3}), true},
    };
    cases[5].data[0] = 30; // an id field longer than the file
    cases[7].data[0] = 4;  // an id field where the pixels should be
    for (const Case &c : cases) {
        RecordingLog log;
        auto bm = DecodeTga(c.data, false);
        EXPECT_EQ((*bm)->pixels, nullptr) << c.what;
        EXPECT_EQ(log.Lines().size(), c.logged ? 1u : 0u) << c.what;
    }
}

TEST(ImageLoaderTga, HeaderReaderNeedsTheWholeHeader) {
    Bytes data = Tga(2, 300, 200, 32, 8, {});
    TestBitmap bm;
    ASSERT_TRUE(ImageLoaderImpPortable::ReadTGADimensions(bm.get(), data.data(), data.size()));
    EXPECT_EQ(bm->width, 300);
    EXPECT_EQ(bm->height, 200);
    EXPECT_EQ(bm->flags, KV_BITMAP_HAS_ALPHA | KV_BITMAP_RELOADABLE);
    EXPECT_FALSE(ImageLoaderImpPortable::ReadTGADimensions(bm.get(), data.data(), 17));
}

// ---- saving ----

class ImageSaving : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korva-images-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        folder_ = pattern;
        picture_ = std::make_unique<TestBitmap>(5, 3);
        for (int i = 0; i < 15; i++)
            picture_->Set(i % 5, i / 5, kPicture5x3[i]);
    }
    void TearDown() override {
        KVI_SetSaveFaultHook(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string Path(const char *name) const { return folder_ + "/" + name; }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    ImageLoaderImp *loader_ = CreateImageLoaderImpPortable();
    std::string folder_;
    std::unique_ptr<TestBitmap> picture_;
};

TEST_F(ImageSaving, PngAndTgaReadBackExactlyInBothPixelOrders) {
    struct Case {
        const char *name;
        Decoder decode;
    } cases[] = {
        {"out.png", ImageLoaderImpPortable::LoadPNG},
        {"out.tga", ImageLoaderImpPortable::LoadTGA},
    };
    for (bool bgra : {false, true}) {
        PixelOrder order(bgra);
        for (const Case &c : cases) {
            RecordingLog log;
            ASSERT_TRUE(loader_->SaveImage(picture_->get(), Path(c.name).c_str(), 100)) << c.name;
            EXPECT_EQ(
                log.Count(RecordingLog::PRINT, "Saving image to file '" + Path(c.name) + "'..\n"),
                1);
            Bytes file = ReadHostFile(Path(c.name));
            TestBitmap back;
            ASSERT_TRUE(c.decode(back.get(), file.data(), file.size())) << c.name;
            EXPECT_EQ(back->width, 5);
            EXPECT_EQ(back->height, 3);
            // Memory order is the same on both sides, whichever it is.
            EXPECT_EQ(PixelsOf(back.get()), kPicture5x3) << c.name << (bgra ? " BGRA" : " RGBA");
        }
    }
}

TEST_F(ImageSaving, JpegReadsBackCloseToTheOriginal) {
    TestBitmap flat(16, 16);
    flat.Fill({200, 30, 30, 128});
    for (bool bgra : {false, true}) {
        PixelOrder order(bgra);
        for (int quality : {95, 30}) {
            ASSERT_TRUE(loader_->SaveImage(flat.get(), Path("out.jpg").c_str(), quality));
            Bytes file = ReadHostFile(Path("out.jpg"));
            TestBitmap back;
            ASSERT_TRUE(ImageLoaderImpPortable::LoadJPG(back.get(), file.data(), file.size()));
            EXPECT_TRUE(Near(back.At(8, 8), Rgba{200, 30, 30, 255}, 4))
                << "quality " << quality << " got " << ToString(back.At(8, 8));
        }
    }
}

TEST_F(ImageSaving, FilesAreWrittenInTheirCanonicalByteOrder) {
    // The same memory bytes mean red in RGBA order and blue in BGRA order; the files say so.
    TestBitmap bm(1, 1);
    bm.Set(0, 0, {255, 0, 0, 255});
    {
        PixelOrder order(true);
        ASSERT_TRUE(loader_->SaveImage(bm.get(), Path("bgra.tga").c_str(), 90));
        ASSERT_TRUE(loader_->SaveImage(bm.get(), Path("bgra.png").c_str(), 90));
    }
    ASSERT_TRUE(loader_->SaveImage(bm.get(), Path("rgba.tga").c_str(), 90));
    Bytes bgra_tga = ReadHostFile(Path("bgra.tga"));
    Bytes rgba_tga = ReadHostFile(Path("rgba.tga"));
    ASSERT_EQ(bgra_tga.size(), 22u);
    // Header: uncompressed true colour, 32 bits, 8 alpha bits, bottom-up; pixels as B, G, R, A.
    EXPECT_EQ(bgra_tga[2], 2);
    EXPECT_EQ(bgra_tga[12], 1);
    EXPECT_EQ(bgra_tga[14], 1);
    EXPECT_EQ(bgra_tga[16], 32);
    EXPECT_EQ(bgra_tga[17], 8);
    EXPECT_EQ(Bytes(bgra_tga.begin() + 18, bgra_tga.end()), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Bytes(rgba_tga.begin() + 18, rgba_tga.end()), (Bytes{0, 0, 255, 255}));

    Bytes png = ReadHostFile(Path("bgra.png"));
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], 6); // colour type RGBA
    TestBitmap back;
    ASSERT_TRUE(ImageLoaderImpPortable::LoadPNG(back.get(), png.data(), png.size()));
    EXPECT_EQ(back.At(0, 0), (Rgba{0, 0, 255, 255}));
}

TEST_F(ImageSaving, UnknownEndingsAndMissingPixelsAreRefused) {
    RecordingLog log;
    EXPECT_FALSE(loader_->SaveImage(picture_->get(), Path("out.bmp").c_str(), 90));
    EXPECT_EQ(log.Count(RecordingLog::POPUP, "SaveImage - file format for '" + Path("out.bmp") +
                                                 "' not supported. Use .png format.\n"),
              1);
    EXPECT_FALSE(loader_->SaveImage(picture_->get(), Path("out.PNG").c_str(), 90));
    TestBitmap empty;
    for (const char *name : {"empty.png", "empty.jpg", "empty.tga"})
        EXPECT_FALSE(loader_->SaveImage(empty.get(), Path(name).c_str(), 90)) << name;
    EXPECT_FALSE(loader_->SaveImage(nullptr, Path("x.png").c_str(), 90));
    EXPECT_FALSE(loader_->SaveImage(picture_->get(), nullptr, 90));
    EXPECT_FALSE(loader_->SaveImage(picture_->get(), (folder_ + "/no/such/out.png").c_str(), 90));
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(ImageSaving, LibraryErrorsWhileWritingReturnFalseAndLeaveNoFile) {
    // Wider than JPEG allows: libjpeg stops at the start of compression. Wider than libpng's
    // default limit: libpng stops at the header. Neither may end the process.
    struct Case {
        const char *name;
        int width;
    } cases[] = {{"wide.jpg", 65501}, {"wide.png", 1000001}};
    for (const Case &c : cases) {
        RecordingLog log;
        TestBitmap wide(c.width, 1);
        EXPECT_FALSE(loader_->SaveImage(wide.get(), Path(c.name).c_str(), 80)) << c.name;
        EXPECT_EQ(log.Lines().size(), 2u) << c.name; // the "Saving" line and the failure
    }
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(ImageSaving, AFailedSaveKeepsThePreviousFile) {
    for (const char *name : {"keep.png", "keep.jpg", "keep.tga"}) {
        ASSERT_TRUE(loader_->SaveImage(picture_->get(), Path(name).c_str(), 90));
        Bytes before = ReadHostFile(Path(name));
        KVI_SetSaveFaultHook([](const char *) { return false; });
        TestBitmap other(2, 2);
        EXPECT_FALSE(loader_->SaveImage(other.get(), Path(name).c_str(), 90)) << name;
        KVI_SetSaveFaultHook(nullptr);
        EXPECT_EQ(ReadHostFile(Path(name)), before) << name;
    }
    EXPECT_EQ(FolderEntries().size(), 3u);
}

// Only the pixel count is limited, and each format's own size fields: long thin images (font
// strips, wide panoramas) load in every format.
TEST_F(ImageSaving, LongThinImagesReadBackInEveryFormat) {
    struct Case {
        const char *name;
        int width, height;
        Decoder decode;
        bool lossless;
    } cases[] = {
        {"strip.png", 16385, 2, ImageLoaderImpPortable::LoadPNG, true},
        {"line.png", 70000, 1, ImageLoaderImpPortable::LoadPNG, true},
        {"column.png", 1, 70000, ImageLoaderImpPortable::LoadPNG, true},
        {"strip.tga", 65535, 1, ImageLoaderImpPortable::LoadTGA, true},
        {"strip.jpg", 16400, 16, ImageLoaderImpPortable::LoadJPG, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap image(c.width, c.height);
        image.Fill({10, 200, 30, 255});
        image.Set(c.width - 1, c.height - 1, {250, 250, 250, 255});
        ASSERT_TRUE(loader_->SaveImage(image.get(), Path(c.name).c_str(), 100));
        Bytes file = ReadHostFile(Path(c.name));
        TestBitmap back;
        ASSERT_TRUE(c.decode(back.get(), file.data(), file.size()));
        EXPECT_EQ(back->image_width, c.width);
        EXPECT_EQ(back->image_height, c.height);
        std::vector<Rgba> pixels = PixelsOf(back.get());
        EXPECT_TRUE(Near(pixels.front(), {10, 200, 30, 255}, 8));
        if (c.lossless) {
            EXPECT_EQ(pixels.back(), (Rgba{250, 250, 250, 255}));
        }
    }
}

// A watch whose answer turns to "stop" at a given look; it counts the looks.
struct StoppingWatch {
    static int looks;
    static int stop_at; // 0: never
    static bool ShouldStop() { return ++looks == stop_at || (stop_at > 0 && looks > stop_at); }
    static bool NotForScript() { return false; }

    explicit StoppingWatch(int stop) {
        looks = 0;
        stop_at = stop;
        KvWorkWatch watch = {NotForScript, ShouldStop, nullptr};
        KVI_SetWorkWatch(&watch);
    }
    ~StoppingWatch() { KVI_SetWorkWatch(nullptr); }
};
int StoppingWatch::looks = 0;
int StoppingWatch::stop_at = 0;

bool DecodeRle(KvBitmap *bitmap, const uint8_t *data, size_t size) {
    return KVI_DecodeBitmapRLE(bitmap, data, size, nullptr);
}

// Every decoder looks every few rows whether its work should give up (the script that asked for
// the picture is out of time, the game is quitting): it then frees what it took and fails.
TEST_F(ImageSaving, DecodersGiveUpMidwayWhenTheirWorkShouldStop) {
    TestBitmap image(300, 300);
    image.Fill({10, 200, 30, 255});
    ASSERT_TRUE(loader_->SaveImage(image.get(), Path("p.png").c_str(), 100));
    ASSERT_TRUE(loader_->SaveImage(image.get(), Path("p.jpg").c_str(), 90));
    ASSERT_TRUE(loader_->SaveImage(image.get(), Path("p.tga").c_str(), 100));
    // Run-length TGA and sequence streams of 300 x 300 pixels of one colour: runs of 128 pixels
    // (703 and one of 16) and of 255 (352 and one of 240).
    Bytes tga_runs;
    for (int i = 0; i < 704; i++)
        tga_runs.insert(tga_runs.end(), {(uint8_t)(i < 703 ? 0xff : 0x8f), 30, 200, 10});
    Bytes sequence_runs = {0x2c, 0x01, 0, 0, 0x2c, 0x01, 0, 0};
    for (int i = 0; i < 353; i++)
        sequence_runs.insert(sequence_runs.end(),
                             {(uint8_t)(i < 352 ? 255 : 240), 30, 200, 10, 255});
    struct Case {
        const char *what;
        Bytes data;
        Decoder decode;
        const char *function;
    } cases[] = {
        {"PNG", ReadHostFile(Path("p.png")), ImageLoaderImpPortable::LoadPNG,
         "ImageLoaderImpPortable::LoadPNG"},
        {"JPEG", ReadHostFile(Path("p.jpg")), ImageLoaderImpPortable::LoadJPG,
         "ImageLoaderImpPortable::LoadJPG"},
        {"TGA", ReadHostFile(Path("p.tga")), ImageLoaderImpPortable::LoadTGA,
         "ImageLoaderImpPortable::LoadTGA"},
        {"run-length TGA", Tga(10, 300, 300, 24, 0x20, tga_runs), ImageLoaderImpPortable::LoadTGA,
         "ImageLoaderImpPortable::LoadTGA"},
        {"sequence atlas", sequence_runs, DecodeRle, "KVI_ReadBitmapRLE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            StoppingWatch watch(0);
            TestBitmap whole;
            ASSERT_TRUE(c.decode(whole.get(), c.data.data(), c.data.size()));
            EXPECT_EQ(whole->image_height, 300);
            // It looked as it went, not only before the first row.
            EXPECT_GE(StoppingWatch::looks, 3);
        }
        RecordingLog log;
        StoppingWatch watch(2);
        TestBitmap cut;
        cut->name = KV_StrDup("cut");
        EXPECT_FALSE(c.decode(cut.get(), c.data.data(), c.data.size()));
        EXPECT_EQ(cut->pixels, nullptr);
        EXPECT_EQ(StoppingWatch::looks, 2) << "no look after the one that said stop";
        EXPECT_EQ(log.Count(RecordingLog::LOG, std::string(c.function) +
                                                   " gave up decoding 'cut': the work was asked "
                                                   "to stop"),
                  1);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

TEST_F(ImageSaving, WriteTgaCannotHoldSidesAbove65535) {
    RecordingLog log;
    TestBitmap wide(65536, 1);
    EXPECT_FALSE(ImageLoaderImpPortable::WriteTGA(wide.get(), Path("wide.tga").c_str()));
    EXPECT_EQ(log.CountContaining(RecordingLog::LOG, "does not fit a TGA file"), 1);
    EXPECT_TRUE(FolderEntries().empty());
}

// ---- loading through the file system ----

class ImageFiles : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = kv;
        memset(&table_, 0, sizeof(table_));
        KVI_FillFileSystemInterface(&table_);
        kv = &table_;
        log_ = std::make_unique<RecordingLog>();
        tree_ = std::make_unique<TempTree>();
    }
    void TearDown() override {
        tree_.reset();
        log_.reset();
        kv = previous_;
    }
    void Put(const std::string &relative, const char *data_file) {
        Bytes data = ReadDataFile(data_file);
        ASSERT_TRUE(tree_->WriteRes(relative, std::string(data.begin(), data.end())));
    }

    ImageLoaderImp *loader_ = CreateImageLoaderImpPortable();
    KvInterface table_;
    KvInterface *previous_ = nullptr;
    std::unique_ptr<RecordingLog> log_;
    std::unique_ptr<TempTree> tree_;
};

TEST_F(ImageFiles, LoadImagePicksTheDecoderByExtensionIgnoringCase) {
    Put("gfx/a.PNG", "rgba8.png");
    Put("gfx/b.jpg", "grey.jpg");
    Put("gfx/c.Tga", "rgba32-bottom-up.tga");
    Put("gfx.v2/d.png", "rgb8.png");
    struct Case {
        const char *name;
        int width;
    } cases[] = {{"res://gfx/a.PNG", 5},
                 {"res://gfx/b.jpg", 16},
                 {"res://gfx/c.Tga", 5},
                 {"res://gfx.v2/d.png", 5}};
    for (const Case &c : cases) {
        TestBitmap bm;
        ASSERT_TRUE(loader_->LoadImage(bm.get(), c.name)) << c.name;
        EXPECT_EQ(bm->width, c.width) << c.name;
        EXPECT_EQ(bm->image_width, c.width) << c.name;
        EXPECT_NE(bm->pixels, nullptr) << c.name;
        EXPECT_NE(bm->flags & KV_BITMAP_RELOADABLE, 0) << c.name;
    }
}

TEST_F(ImageFiles, LoadImageReportsWhatItCannotUse) {
    Put("gfx/photo.jpeg", "rgb.jpg");
    Put("gfx/fake.png", "rgb.jpg");
    struct Case {
        const char *name;
        RecordingLog::Kind kind;
        std::string message;
    } cases[] = {
        {"res://gfx/photo.jpeg", RecordingLog::POPUP,
         "Unsupported image format in file 'res://gfx/photo.jpeg'\n"},
        {"res://gfx/fake.png", RecordingLog::LOG, "Unable to load image 'res://gfx/fake.png'\n"},
    };
    for (const Case &c : cases) {
        log_->Clear();
        TestBitmap bm;
        EXPECT_FALSE(loader_->LoadImage(bm.get(), c.name)) << c.name;
        EXPECT_EQ(bm->pixels, nullptr) << c.name;
        EXPECT_EQ(log_->Count(c.kind, c.message), 1) << c.name;
    }
    // A missing file is the caller's to report.
    log_->Clear();
    TestBitmap bm;
    EXPECT_FALSE(loader_->LoadImage(bm.get(), "res://gfx/missing.png"));
    EXPECT_TRUE(log_->Lines().empty());
    // Nothing to load is no failure.
    EXPECT_TRUE(loader_->LoadImage(nullptr, "res://gfx/missing.png"));
    EXPECT_TRUE(loader_->LoadImage(bm.get(), nullptr));
}

TEST_F(ImageFiles, LoadImageReplacesPixelsTheBitmapHeld) {
    Put("gfx/a.png", "rgba8.png");
    Put("gfx/bad.png", "rgb.jpg");
    TestBitmap bm(2, 2);
    ASSERT_TRUE(loader_->LoadImage(bm.get(), "res://gfx/a.png"));
    EXPECT_EQ(PixelsOf(bm.get()), kPicture5x3);
    // A failed decode must not pass for a success because old pixels are still there.
    EXPECT_FALSE(loader_->LoadImage(bm.get(), "res://gfx/bad.png"));
    EXPECT_EQ(bm->pixels, nullptr);
}

TEST_F(ImageFiles, GetImageDimensionsReadsHeadersOnly) {
    Put("gfx/a.png", "rgb8.png");
    Put("gfx/b.JPG", "grey.jpg");
    Put("gfx/c.tga", "rgb24-bottom-up.tga");
    struct Case {
        const char *name;
        int width, height;
    } cases[] = {{"res://gfx/a.png", 5, 3}, {"res://gfx/b.JPG", 16, 16}, {"res://gfx/c.tga", 5, 3}};
    for (const Case &c : cases) {
        TestBitmap bm(1, 1);
        ASSERT_TRUE(loader_->GetImageDimensions(bm.get(), c.name)) << c.name;
        EXPECT_EQ(bm->width, c.width) << c.name;
        EXPECT_EQ(bm->height, c.height) << c.name;
        EXPECT_EQ(bm->pixels, nullptr) << c.name;
    }
    TestBitmap bm;
    EXPECT_FALSE(loader_->GetImageDimensions(bm.get(), "res://gfx/none.png"));
}

TEST_F(ImageFiles, SaveImageMapsSchemeNamesToTheirFolders) {
    TestBitmap bm(1, 1);
    bm.Set(0, 0, {1, 2, 3, 4});
    ASSERT_TRUE(loader_->SaveImage(bm.get(), "user://shot.tga", 0));
    Bytes file = ReadHostFile(tree_->UserPath("shot.tga"));
    ASSERT_EQ(file.size(), 22u);
    EXPECT_EQ(Bytes(file.begin() + 18, file.end()), (Bytes{3, 2, 1, 4}));
    // Names the file system refuses have no native path.
    EXPECT_FALSE(loader_->SaveImage(bm.get(), "user://../outside.tga", 0));
    EXPECT_FALSE(TempTree::Exists(tree_->Root() + "/data/outside.tga"));
}

// ---- pixel memory ----

TEST(ImageLoaderPixels, FreeAndAllocateKeepTheRecordConsistent) {
    RecordingLog log;
    ImageLoaderImp *loader = CreateImageLoaderImpPortable();
    EXPECT_EQ(loader, CreateImageLoaderImpPortable());

    loader->FreeImagePixels(nullptr);
    EXPECT_EQ(log.Count(RecordingLog::LOG, "ImageLoader trying to free null bitmap.\n"), 1);

    TestBitmap bm(2, 2);
    loader->AllocateImagePixels(bm.get(), 3, 7);
    EXPECT_EQ(log.Count(RecordingLog::POPUP,
                        "ImageLoaderImp::AllocateImagePixels bitmap already has pixels allocated!"),
              1);
    EXPECT_EQ(bm->width, 3);
    EXPECT_EQ(bm->image_height, 7);
    ASSERT_NE(bm->pixels, nullptr);
    memset(bm->pixels, 1, 3 * 7 * 4); // the whole buffer is there (sanitizer build)
    loader->FreeImagePixels(bm.get());
    EXPECT_EQ(bm->pixels, nullptr);

    // Weird sizes are reported and clamped, never turned into a huge or negative size.
    loader->AllocateImagePixels(bm.get(), -5, 2);
    EXPECT_EQ(log.Count(RecordingLog::POPUP,
                        "ImageLoaderImp::AllocateImagePixels dimensions (-52) seem weird."),
              1);
    EXPECT_EQ(bm->width, 0);
    EXPECT_EQ(bm->pixels, nullptr);
}

TEST(ImageLoaderPixels, PixelOrderStartsAsRgba) {
    EXPECT_FALSE(KVI_ImageLoaderUsesBGRAPixels());
    {
        PixelOrder order(true);
        EXPECT_TRUE(KVI_ImageLoaderUsesBGRAPixels());
    }
    EXPECT_FALSE(KVI_ImageLoaderUsesBGRAPixels());
}

} // namespace
