// Shared pieces of the res-gen commands; see res-gen-kit.h.
#include "res-gen-kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap.h"
#include "image-loader.h"
#include "korva-string.h"

namespace {

// Clamps before rounding, so a channel that overshoots ends at 0 or 255 instead of wrapping in the
// cast; 0.5 gives 127.5, which rounds to 128.
uint8_t Byte(float v) { return (uint8_t)std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f); }

std::vector<const ResGenCommand *> &CommandTable() {
    // Built on the first call, so a file-scope command in another file can register itself
    // whatever order the files are initialised in.
    static std::vector<const ResGenCommand *> table;
    return table;
}

// The smallest power of two not below n: 100 gives 128, 128 stays, and 0 gives 1.
int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Low byte first by shifting, so the file is the same whatever the byte order of the build
// machine.
void PutU32(std::string *out, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out->push_back((char)((v >> (8 * i)) & 0xFF));
}

void PutF32(std::string *out, float f) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof f, "f32");
    // Copies the bit pattern rather than converting the value: 1.0f is 0x3F800000 and goes out as
    // 00 00 80 3F.
    memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

} // namespace

Colour Mix(const Colour &x, const Colour &y, float t) {
    // Callers lean on this clamp: Shaded passes a ratio that leaves 0 to 1 above and below its
    // span.
    t = std::min(1.0f, std::max(0.0f, t));
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

Colour Hex(const char *text) {
    // Read as one number with red in the top byte: "ff8000" gives 1, 128/255 and 0. Text with no
    // hex digits reads as 0, which is black.
    unsigned value = (unsigned)strtoul(text, nullptr, 16);
    return {((value >> 16) & 255) / 255.0f, ((value >> 8) & 255) / 255.0f, (value & 255) / 255.0f,
            1.0f};
}

Image::Image(int width, int height) : width_(width), height_(height) {
    // All zero is transparent black, so a drawing command may simply skip the pixels it leaves
    // empty.
    pixels_.assign((size_t)width * (size_t)height * 4u, 0);
}

void Image::Set(int x, int y, const Colour &c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    uint8_t *p = &pixels_[((size_t)y * (size_t)width_ + (size_t)x) * 4u];
    p[0] = Byte(c.r);
    p[1] = Byte(c.g);
    p[2] = Byte(c.b);
    p[3] = Byte(c.a);
}

Colour Image::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {0, 0, 0, 0};
    const uint8_t *p = &pixels_[((size_t)y * (size_t)width_ + (size_t)x) * 4u];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

static bool WriteImage(const Image &image, const char *path, bool jpeg, int quality) {
    KvBitmap bitmap;
    KVI_InitBitmap(&bitmap, path);
    bitmap.width = bitmap.image_width = image.Width();
    bitmap.height = bitmap.image_height = image.Height();
    // The bitmap only borrows the image's own buffer; the cast is there because its field is not
    // const.
    bitmap.pixels = const_cast<uint8_t *>(image.Pixels().data());
    bitmap.flags |= KV_BITMAP_HAS_ALPHA;
    bool written = false;
    if (jpeg) {
        written = ImageLoaderImpPortable::WriteJPG(&bitmap, path, quality);
    } else {
        FILE *file = fopen(path, "wb");
        written = file && ImageLoaderImpPortable::WritePNG(&bitmap, file);
        // Buffered bytes may reach the disk only at the close, so a failed close counts as a
        // failed write.
        if (file && fclose(file) != 0)
            written = false;
    }
    // Takes the borrowed buffer back out, since it still belongs to the image's vector; only the
    // name is freed here.
    bitmap.pixels = nullptr;
    KV_Free(bitmap.name);
    if (!written) {
        fprintf(stderr, "res-gen: error: cannot write '%s'\n", path);
        // A half-written file must not be left to pass for a finished asset.
        remove(path);
    }
    return written;
}

bool Image::WritePng(const char *path) const { return WriteImage(*this, path, false, 0); }

bool Image::WriteJpeg(const char *path, int quality) const {
    return WriteImage(*this, path, true, quality);
}

bool WriteText(const std::string &path, const std::string &text) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "res-gen: error: cannot write '%s'\n", path.c_str());
        return false;
    }
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    if (fclose(file) != 0)
        written = false;
    if (!written) {
        fprintf(stderr, "res-gen: error: cannot write '%s'\n", path.c_str());
        remove(path.c_str());
    }
    return written;
}

bool WriteWave(const char *out, const std::vector<int16_t> &samples, int rate) {
    auto le32 = [](std::string &s, uint32_t v) {
        for (int i = 0; i < 4; i++)
            s += (char)((v >> (8 * i)) & 255);
    };
    auto le16 = [](std::string &s, uint16_t v) {
        s += (char)(v & 255);
        s += (char)(v >> 8);
    };
    uint32_t data_bytes = (uint32_t)(samples.size() * 2);
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own eight-byte head: 1000 samples are 2000 data bytes, 2036 is
    // stored here and the file is 2044 long.
    le32(bytes, 36 + data_bytes);
    bytes += "WAVEfmt ";
    le32(bytes, 16);
    le16(bytes, 1); // PCM
    le16(bytes, 1); // mono
    le32(bytes, (uint32_t)rate);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono and must change together if the format does.
    le32(bytes, (uint32_t)rate * 2);
    le16(bytes, 2);
    le16(bytes, 16);
    bytes += "data";
    le32(bytes, data_bytes);
    for (int16_t sample : samples)
        le16(bytes, (uint16_t)sample);
    return WriteText(out, bytes);
}

// 0 doubles as the refusal, so callers test the result as a condition. atoi stops at the first
// non-digit, so "12px" is taken as 12.
int Positive(const char *text) {
    int value = atoi(text);
    return value > 0 && value <= 4096 ? value : 0;
}

ResGenCommand::ResGenCommand(const char *name_, const char *usage_,
                             int (*run_)(const std::vector<std::string> &args))
    : name(name_), usage(usage_), run(run_) {
    // The table keeps the address, so a command must live as long as the program, as file-scope
    // objects do. The order between files is not fixed by the language, so nothing may depend on
    // it.
    CommandTable().push_back(this);
}

const std::vector<const ResGenCommand *> &ResGenCommands() { return CommandTable(); }

bool WriteSequence(const std::vector<Image> &frames, const std::string &out) {
    int width = 0, height = 0;
    for (const Image &frame : frames) {
        // As wide as the widest frame and as high as all together: 30x20 and 40x25 need 40x45,
        // which becomes a 64x64 atlas.
        width = std::max(width, frame.Width());
        height += frame.Height();
    }
    Image atlas(NextPowerOfTwo(width), NextPowerOfTwo(height));
    // The length of 13 takes in the terminating zero; the pixel format below is written without
    // one.
    std::string bytes("KV_Bm_Seq_v1", 13);
    PutU32(&bytes, (uint32_t)frames.size());
    bytes.append("RGBA", 4);
    bytes.append("ATLAS\0\0\0", 8);
    PutU32(&bytes, 0);
    int y = 0;
    for (size_t i = 0; i < frames.size(); i++) {
        const Image &frame = frames[i];
        for (int py = 0; py < frame.Height(); py++)
            for (int px = 0; px < frame.Width(); px++)
                atlas.Set(px, y + py, frame.Get(px, py));
        PutU32(&bytes, (uint32_t)frame.Width());
        PutU32(&bytes, (uint32_t)frame.Height());
        PutU32(&bytes, (uint32_t)i);
        PutF32(&bytes, 0.0f);
        // The frame's rectangle as fractions of the atlas: left, top, right, bottom. For the 40x25
        // frame above, starting at row 20, that is 0, 0.3125, 0.625 and 0.703125.
        PutF32(&bytes, 0.0f);
        PutF32(&bytes, (float)y / (float)atlas.Height());
        PutF32(&bytes, (float)frame.Width() / (float)atlas.Width());
        PutF32(&bytes, (float)(y + frame.Height()) / (float)atlas.Height());
        y += frame.Height();
    }
    bytes.append("PNG", 4);
    // The atlas goes through the engine's PNG writer by way of a file beside the output.
    const std::string png = out + ".atlas.png";
    // WritePng has already printed the error and removed its file, and the output has not been
    // opened yet.
    if (!atlas.WritePng(png.c_str()))
        return false;
    FILE *in = fopen(png.c_str(), "rb");
    std::string encoded;
    if (in != nullptr) {
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;)
            encoded.append(buffer, n);
        fclose(in);
    }
    // Removed before the result is checked, so the side file goes away on failure too.
    remove(png.c_str());
    // Covers both a file that would not open and one that gave no bytes.
    if (encoded.empty()) {
        fprintf(stderr, "res-gen: could not read back '%s'\n", png.c_str());
        return false;
    }
    PutU32(&bytes, (uint32_t)encoded.size());
    bytes += encoded;
    FILE *file = fopen(out.c_str(), "wb");
    bool ok = file != nullptr && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && fclose(file) != 0)
        ok = false;
    if (!ok) {
        fprintf(stderr, "res-gen: could not write '%s'\n", out.c_str());
        remove(out.c_str());
    }
    return ok;
}
