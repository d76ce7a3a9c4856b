/*
 * Makes pictures for tests, either as bitmaps in memory with four bytes a pixel or as encoded
 * files. WriteImageFile joins the two: it fills a TestBitmap and passes it to the image writer
 * that the path's ending selects. BlankPng, CutJpeg and BlankSequence instead build the bytes of a
 * file in a string, so the size they declare can be large without that many pixels ever being in
 * memory.
 */
#include "test-bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "bitmap-sequence.h"
#include "image-loader.h"
#include "korva-string.h"

std::string ToString(const Rgba &colour) {
    char text[48];
    snprintf(text, sizeof(text), "(%d, %d, %d, %d)", colour.r, colour.g, colour.b, colour.a);
    return text;
}

// With a size of 0 and no pixels, Fill does nothing, but At and Set must not be called.
TestBitmap::TestBitmap() { memset(&bitmap_, 0, sizeof(bitmap_)); }

TestBitmap::TestBitmap(int width, int height, bool has_alpha, const char *name) {
    KVI_InitBitmap(&bitmap_, name);
    bitmap_.width = bitmap_.image_width = width;
    bitmap_.height = bitmap_.image_height = height;
    // Multiplied as size_t, so that a large picture does not overflow int. A width or height of 0
    // leaves pixels null.
    const size_t bytes = (size_t)width * (size_t)height * 4u;
    bitmap_.pixels = bytes ? (uint8_t *)calloc(bytes, 1) : nullptr;
    if (has_alpha)
        bitmap_.flags |= KV_BITMAP_HAS_ALPHA;
}

TestBitmap::~TestBitmap() {
    // The pixels came from calloc, so a test that swaps the buffer must put in one that free
    // accepts. The two strings go back through KV_Free instead.
    free(bitmap_.pixels);
    KV_Free(bitmap_.name);
    KV_Free(bitmap_.source_file);
}

Rgba TestBitmap::At(int x, int y) const {
    // Rows are image_width pixels apart with no padding: in a picture 4 wide, (1, 2) starts at
    // byte (2 * 4 + 1) * 4 = 36. The coordinates are not checked.
    const uint8_t *p = bitmap_.pixels + ((size_t)y * bitmap_.image_width + x) * 4u;
    return Rgba{p[0], p[1], p[2], p[3]};
}

void TestBitmap::Set(int x, int y, Rgba colour) {
    uint8_t *p = bitmap_.pixels + ((size_t)y * bitmap_.image_width + x) * 4u;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

void TestBitmap::Fill(Rgba colour) {
    for (int y = 0; y < bitmap_.image_height; y++)
        for (int x = 0; x < bitmap_.image_width; x++)
            Set(x, y, colour);
}

KvBitmap ResidentBitmapRecord(int width, int height, uintptr_t texture) {
    KvBitmap bitmap;
    memset(&bitmap, 0, sizeof(bitmap));
    bitmap.width = bitmap.image_width = width;
    bitmap.height = bitmap.image_height = height;
    bitmap.load_state = KV_BITMAP_LOADED;
    bitmap.hw.on_gpu = KV_BITMAP_ON_GPU;
    bitmap.hw.u0 = 0.0f;
    bitmap.hw.v0 = 0.0f;
    bitmap.hw.u1 = 1.0f;
    bitmap.hw.v1 = 1.0f;
    bitmap.hw.texture = reinterpret_cast<RendImpTexture *>(texture);
    return bitmap;
}

bool WriteImageFile(const std::string &path, int width, int height, Rgba colour) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    TestBitmap image(width, height, true, path.c_str());
    image.Fill(colour);
    // Only the last four characters count, and their case matters: any ending but ".tga" and
    // ".jpg", ".jpeg" included, gives a PNG.
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    if (ending == ".tga")
        return ImageLoaderImpPortable::WriteTGA(image.get(), path.c_str());
    if (ending == ".jpg")
        return ImageLoaderImpPortable::WriteJPG(image.get(), path.c_str(), 95);
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = ImageLoaderImpPortable::WritePNG(image.get(), file);
    return fclose(file) == 0 && written;
}

namespace {

void AppendBigEndian(std::string *out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back((char)(value >> shift));
}

// The length covers the data alone, while the checksum covers the type and the data. An empty IEND
// therefore has length 0 but still a checksum over its four letters.
void AppendPngChunk(std::string *out, const char *type, const std::string &data) {
    AppendBigEndian(out, (uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    out->append(body);
    AppendBigEndian(out, (uint32_t)crc32(0, (const Bytef *)body.data(), (uInt)body.size()));
}

} // namespace

std::string BlankPng(uint32_t width, uint32_t height) {
    std::string header;
    AppendBigEndian(&header, width);
    AppendBigEndian(&header, height);
    // The length is given because the string would otherwise end at the first zero byte.
    header += std::string("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, filter, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    AppendPngChunk(&png, "IHDR", header);

    // Each row: the filter byte and the bits of its pixels, all 0.
    std::vector<unsigned char> row(1 + (width + 7) / 8, 0);
    std::string data;
    unsigned char buffer[1 << 16];
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    for (uint32_t y = 0; y < height; y++) {
        stream.next_in = row.data();
        stream.avail_in = (uInt)row.size();
        // deflate may keep input back and put out nothing, or fill the buffer before the row is
        // used up, so it is called until the row is consumed and only the bytes really written are
        // appended.
        while (stream.avail_in > 0) {
            stream.next_out = buffer;
            stream.avail_out = sizeof(buffer);
            deflate(&stream, Z_NO_FLUSH);
            data.append((const char *)buffer, sizeof(buffer) - stream.avail_out);
        }
    }
    int status = Z_OK;
    // What deflate still holds may not fit one buffer, so finishing is repeated until it reports
    // the end of the stream.
    while (status != Z_STREAM_END) {
        stream.next_out = buffer;
        stream.avail_out = sizeof(buffer);
        status = deflate(&stream, Z_FINISH);
        data.append((const char *)buffer, sizeof(buffer) - stream.avail_out);
    }
    deflateEnd(&stream);
    AppendPngChunk(&png, "IDAT", data);
    AppendPngChunk(&png, "IEND", "");
    return png;
}

std::string CutJpeg(uint16_t width, uint16_t height) {
    // A 16 x 16 grey picture, encoded whole, then given the size asked for.
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // errors. The standard one ends the process, so the calls below return no failures to check.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *encoded = nullptr;
    unsigned long size = 0;
    // Since encoded starts as null, libjpeg allocates the buffer with malloc and leaves it to the
    // caller, who copies it into a string before freeing it.
    jpeg_mem_dest(&info, &encoded, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> line(16, 90);
    while (info.next_scanline < 16) {
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg((const char *)encoded, size);
    free(encoded);

    const size_t frame = jpeg.find("\xff\xc0");
    const size_t scan = jpeg.find("\xff\xda");
    if (frame == std::string::npos || scan == std::string::npos)
        return "";
    // After the frame marker come two bytes of length and one of precision, so the height is at 5
    // and the width at 7, high byte first: a width of 3000 (0x0BB8) becomes 0B B8. The compressed
    // data still describes 16 x 16.
    jpeg[frame + 5] = (char)(height >> 8);
    jpeg[frame + 6] = (char)height;
    jpeg[frame + 7] = (char)(width >> 8);
    jpeg[frame + 8] = (char)width;
    // The scan's header and its first bytes of data, then the end of the image.
    const size_t scan_header =
        2 + (((unsigned char)jpeg[scan + 2] << 8) | (unsigned char)jpeg[scan + 3]);
    // substr stops at the end of the string, so fewer than eight bytes after the scan's header do
    // no harm.
    return jpeg.substr(0, scan + scan_header + 8) + "\xff\xd9";
}

std::string BlankSequence(uint32_t width, uint32_t height) {
    std::string file(KV_SEQUENCE_MAGIC, sizeof(KV_SEQUENCE_MAGIC));
    // Low byte first, the reverse of AppendBigEndian above.
    auto add = [&file](uint32_t value) {
        for (int i = 0; i < 4; i++)
            file.push_back((char)(value >> (8 * i)));
    };
    add(1);
    file.append("RGBA", 4);
    // The explicit length keeps the zeros that pad the name to 8 bytes.
    file.append("ATLAS\0\0\0", 8);
    add(0);
    // The frame: its size, number, speed and its rectangle, the whole atlas.
    add(width);
    add(height);
    add(0);
    for (float value : {30.0f, 0.0f, 0.0f, 1.0f, 1.0f}) {
        uint32_t bits;
        // Copies the float's bit pattern so that add can write it like any other 32-bit value.
        memcpy(&bits, &value, 4);
        add(bits);
    }
    file.append("RLE\0", 4);
    add(width);
    add(height);
    // A run is a count byte and four colour bytes, so it covers at most 255 pixels: 600 pixels
    // become runs of 255, 255 and 90. The product is taken in 64 bits because two 32-bit sizes can
    // overflow 32.
    for (uint64_t left = (uint64_t)width * height; left > 0;) {
        const uint8_t run = left > 255 ? 255 : (uint8_t)left;
        file.push_back((char)run);
        file.append("\x10\x20\x30\xff", 4);
        left -= run;
    }
    return file;
}
