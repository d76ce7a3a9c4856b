// Drives a whole headless core through the interface table the way a script would: each input is
// a sequence of calls with odd arguments (null and hostile names, edge and non-finite numbers,
// handles that were released or whose channel ended, unbalanced pushes and pops), some made
// between frames and some from inside the program's Update and Draw. The core must neither crash
// nor leak nor hang on any of them; misuse only shows popups.
//
// One core serves every input: it boots on the first input, and after each input the harness
// gives back what the input took (handles, stack levels, search paths, the user folder), so the
// next input starts from a usable core.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "bitmap-sequence.h"
#include "bitmap.h"
#include "core-state.h"
#include "engine-database.h"
#include "file-system.h"
#include "font.h"
#include "frame.h"
#include "fuzz-core.h"
#include "http.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "platform.h"
#include "rend-imp.h"
#include "sound-imp.h"
#include "sound-record.h"
#include "temp-tree.h"
#include "test-program.h"
#include "threads.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Resource fixtures written into the temporary res:// tree.
// ---------------------------------------------------------------------------------------------

struct Bytes {
    // Holds the file image built so far; a std::string keeps embedded 0 bytes and can be handed to
    // WriteRes as it is.
    std::string s;
    // Keeps the low 8 bits, so callers may pass larger values: pixel 7 of a TGA passes 7 * 37 =
    // 259 and stores 3.
    void U8(unsigned v) { s.push_back((char)(uint8_t)v); }
    // Low byte first, as TGA and WAV files store their numbers: 0x1234 is written as 34 12.
    void U16(unsigned v) {
        U8(v & 0xff);
        U8((v >> 8) & 0xff);
    }
    // Two U16 writes, low half first, so the result is little-endian on any host: 8036 (0x1F64)
    // becomes 64 1F 00 00.
    void U32(uint32_t v) {
        U16(v & 0xffff);
        U16(v >> 16);
    }
    // A literal passed here becomes a std::string up to its first 0 byte, without the terminator.
    // Text with 0 bytes inside therefore goes through s.append with an explicit length.
    void Raw(const std::string &text) { s += text; }
};

// Builds an 18-byte header followed by raw pixels, 3 or 4 bytes each for the depths of 24 and 32
// used here. Tga(3, 5, 24) is 18 + 45 = 63 bytes. The pixel bytes must match the size in the
// header, or the fixture turns into a truncated image.
std::string Tga(int width, int height, int bits) {
    Bytes out;
    out.U8(0);
    out.U8(0);
    out.U8(2); // uncompressed true colour
    // The colour map description, five bytes that stay 0 because the map type above is 0.
    for (int i = 0; i < 5; i++)
        out.U8(0);
    out.U16(0);
    out.U16(0);
    out.U16((unsigned)width);
    out.U16((unsigned)height);
    out.U8((unsigned)bits);
    // Bit 5 puts the first row at the top of the image; the low four bits count the alpha bits, 8
    // for 32-bit pixels and 0 for 24-bit ones.
    out.U8(bits == 32 ? 0x28 : 0x20);
    // TGA stores blue, green, red. The three factors give neighbouring pixels different values:
    // pixel 1 is 37, 11, 5 and pixel 7 is 3 (259 cut to a byte), 77, 35.
    for (int i = 0; i < width * height; i++) {
        out.U8((unsigned)(i * 37));
        out.U8((unsigned)(i * 11));
        out.U8((unsigned)(i * 5));
        // Pixels 0, 3, 6 and so on are fully transparent and the others opaque, so code that
        // treats the two differently meets both in one image.
        if (bits == 32)
            out.U8(i % 3 ? 255 : 0);
    }
    return out.s;
}

// A version 6 font: LATIN-1 with all 256 glyphs (a few with pixels and kerning), or UTF-8 with
// three.
std::string Font(bool utf8) {
    Bytes out;
    out.Raw("SOR_Font_v6");
    // The tag is complete with this byte; the fonts/bad.mft fixture stops right after it.
    out.U8(0xAB);
    out.Raw(utf8 ? "UTF-8" : "LATIN-1");
    // Ends the encoding name, since Raw does not write a literal's terminator.
    out.U8(0);
    out.U32(10); // baseline
    out.U32(12); // height
    out.U32(14); // line spacing
    std::vector<uint32_t> codes;
    if (utf8) {
        // In UTF-8 these code points take one, two and three bytes, so text drawn with this font
        // exercises each of those lengths.
        codes = {'A', 0xE9, 0x20AC};
    } else {
        // Each code equals its index here, which is not so in the UTF-8 font, where 0x20AC has
        // index 2.
        for (uint32_t c = 0; c < 256; c++)
            codes.push_back(c);
    }
    // The glyph count must equal the number of records written by the loop below; it also sets the
    // length of a kerning table.
    out.U32((uint32_t)codes.size());
    for (uint32_t code : codes) {
        // The remaining glyphs are 0 x 0 and carry no pixel bytes. The LATIN-1 font gets four
        // drawn glyphs, as its codes end at 255 and never reach 0x20AC; in the UTF-8 font all
        // three are drawn.
        bool drawn = code == 'A' || code == 'B' || code == 0xE9 || code == 0x20AC || code == '%';
        out.U32(code);
        out.U16(1); // y offset
        out.U16(0); // x offset
        out.U16(code == ' ' ? 4 : 8);
        // Only 'A' has a kerning table: one byte for each glyph of the font in the order of codes,
        // so 256 bytes in the LATIN-1 font and 3 in the UTF-8 one. Adding a code lengthens it by
        // itself.
        bool kerned = code == 'A';
        out.U8(kerned ? 1 : 0);
        if (kerned)
            for (size_t i = 0; i < codes.size(); i++)
                out.U8(i % 2 ? 0xFF : 1);
        out.U16(drawn ? 3 : 0);
        out.U16(drawn ? 4 : 0);
        // A drawn glyph is 3 x 4 pixels at four bytes each, 48 bytes. This has to agree with the
        // two sizes just written, or a reader would look for the next glyph at the wrong offset.
        if (drawn)
            for (int i = 0; i < 3 * 4 * 4; i++)
                out.U8((unsigned)(code + i * 7));
    }
    return out.s;
}

// Builds a 44-byte header and mono 16-bit PCM samples at 22050 Hz. Wav(4000) is 8044 bytes and
// plays for about 0.18 seconds.
std::string Wav(int samples) {
    Bytes out;
    out.Raw("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: the remaining 36 header bytes plus
    // the samples, 8036 for 4000 samples.
    out.U32((uint32_t)(36 + samples * 2));
    out.Raw("WAVEfmt ");
    // The format chunk is 16 bytes: PCM, one channel, 22050 samples a second, 44100 bytes a second
    // (22050 x 2), 2 bytes a frame, 16 bits a sample. These depend on each other, so change them
    // together.
    out.U32(16);
    out.U16(1);
    out.U16(1);
    out.U32(22050);
    out.U32(44100);
    out.U16(2);
    out.U16(16);
    out.Raw("data");
    out.U32((uint32_t)(samples * 2));
    // The value goes through int because converting a negative double straight to unsigned is
    // undefined. A sample of -8000 ends up as 0xE0C0, its 16-bit two's complement form.
    for (int i = 0; i < samples; i++)
        out.U16((unsigned)(int)(8000.0 * sin(i * 0.1)) & 0xffff);
    return out.s;
}

// A sequence of `frames` 2x2 frames over one 4x2 RLE atlas, frame i showing half i % 2.
std::string Sequence(int frames) {
    Bytes out;
    // Appended by sizeof, so the whole array goes in, whatever 0 bytes it holds.
    out.s.append(KV_SEQUENCE_MAGIC, sizeof(KV_SEQUENCE_MAGIC));
    out.U32((uint32_t)frames);
    out.Raw("RGBA");
    // The length is given because the tag is padded to 8 bytes with zeros, at which Raw would
    // stop.
    out.s.append("ATLAS\0\0\0", 8);
    out.U32(0);
    for (int i = 0; i < frames; i++) {
        out.U32(2);
        out.U32(2);
        out.U32((uint32_t)(i + 1));
        // Even frames get 30, 0, 0, 0.5, 1 and odd ones 30, 0.5, 0, 1, 1. In Sequence(3) the last
        // frame thus shows the same half as the first.
        float values[5] = {30.0f, (i % 2) * 0.5f, 0.0f, (i % 2) * 0.5f + 0.5f, 1.0f};
        for (float f : values) {
            uint32_t bits;
            // Copies the bit pattern, so U32 can write the float in little-endian order without an
            // aliasing cast.
            memcpy(&bits, &f, 4);
            out.U32(bits);
        }
    }
    out.s.append("RLE\0", 4);
    out.U32(4);
    out.U32(2);
    for (int row = 0; row < 2; row++) {
        // Each run is a count followed by one RGBA pixel. Two runs of 2 fill a row of 4: opaque
        // blue on the left half, opaque red on the right. Counts must add up to the atlas width;
        // two rows make 20 bytes.
        const unsigned runs[2][5] = {{2, 0, 0, 255, 255}, {2, 255, 0, 0, 255}};
        for (const auto &run : runs)
            for (unsigned byte : run)
                out.U8(byte);
    }
    return out.s;
}

// Written as data/db.xml. Besides plain entries it has a node without an id, a negative size, an
// array without an id, and a name made of printf conversions, which would do harm if a value were
// ever used as a format. Words such as LEVELS, one and size in the dictionary above the Reader let
// inputs ask for these entries.
const char *const kDatabaseXml =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
    "\t<array id=\"LEVELS\">\n"
    "\t\t<node id=\"one\" name=\"First\" size=\"12\" />\n"
    "\t\t<node name=\"no id\" />\n"
    "\t\t<node id=\"two\" name=\"%s%n\" size=\"-7\" />\n"
    "\t</array>\n\t<array>\n\t\t<node id=\"x\" a=\"b\" />\n\t</array>\n"
    "</root>\n";

// ---------------------------------------------------------------------------------------------
// Argument decoding.
// ---------------------------------------------------------------------------------------------

const char *const kWords[] = {
    "",
    "gfx/a",
    "gfx/a.tga",
    "gfx/b",
    "gfx/bad",
    "gfx/missing",
    "gfx/*",
    "gfx/anim.bms",
    "gfx/one.bms",
    "gfx/walk.bms",
    "gfx/walk*",
    "!NONE",
    "!",
    "/gfx/a",
    "fonts/a.mft",
    "fonts/u.mft",
    "fonts/bad.mft",
    "fonts/missing.mft",
    "fonts/a.xml",
    "sfx/beep",
    "sfx/beep.wav",
    "sfx/bad",
    "sfx/missing.ogg",
    "user://save.dat",
    "user://sub/dir/f.txt",
    "user://",
    "user://a/",
    "res://data/a.txt",
    "res://data/",
    "res://gfx/",
    "res://",
    "res://data/db.xml",
    "logs://x.log",
    "cache://c.bin",
    "data/a.txt",
    "user://../x",
    "res://../../etc/passwd",
    "res://data/../gfx/a.tga",
    "a..b",
    "..",
    "%",
    "%s%s%s%s%n",
    "%d%x%p",
    "user://%s",
    "\xc3\xa9\xe2\x82\xac\xff\xfe",
    "A B\nC\tD%%",
    "*",
    "*.txt",
    "?.*",
    "r",
    "w",
    "a",
    "rb",
    "wb",
    "ab",
    "r+",
    "x",
    "LEVELS",
    "one",
    "two",
    "name",
    "size",
    "PARAMETERS",
    "DEVELOPER",
    "APPLICATION",
    "console",
    "Console_AddCommand",
    "Renderer",
    "EyeMode",
    "ProgramInfo",
    "ProgramId",
    "Features",
    "ControlInterfaces",
    "GetProductValue",
    "PlatformInfo",
    "DeviceModel",
    "OSMajor",
    "UniqueId",
    "DesktopWidth",
    "DesktopHeight",
    "PlatformId",
    "ScreenSizeId",
    "GetDate",
    "GetTimeStamp",
    "Hacks",
    "AllowAllResolutions",
    "UI",
    "BeginKeyboardInput",
    "RefreshMemUsageEstimates",
    "ListResourceUsage",
    "SwitchProgramBasePath",
    "SwitchUserDataPath",
    "GetOverlayZoom",
    "SetOverlayZoom",
    "GameCustomDialogSend",
    "Facebook_IsAvailable",
    "0",
    "-1",
    "1e40",
    "nan",
    "!DOT3_DIRECTIONAL",
    "shader",
    "arrow",
};
// Str picks a word with one byte modulo this count: of 103 words, byte 105 gives index 2,
// "gfx/a.tga". A word past the 256th could never be picked, and adding or moving words changes
// what stored inputs mean.
const int kWordCount = (int)(sizeof(kWords) / sizeof(kWords[0]));

// Decodes the input, from front to back, into the arguments of calls. It borrows the bytes and
// owns the strings it hands out, so it must outlive every use of them. Reads past the end give 0
// rather than fail, so an operation cut off by the end of the input still completes, with zeros
// for the rest.
class Reader {
  public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool Done() const { return pos_ >= size_; }
    // The only place that moves pos_, and it stops at size_, which bounds the other readers as
    // well.
    uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Little-endian, one byte at a time. When the input ends early the upper bytes are 0: with
    // only 05 01 left the result is 0x0105, or 261.
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= (uint32_t)U8() << (8 * i);
        return v;
    }
    bool Bool() { return U8() & 1; }

    // Half of the selector values give a small number from -128 to 127, a quarter an edge value
    // and a quarter any 32-bit pattern. Bytes 00 FF give -1, and 02 03 give kEdge[3], INT_MIN. An
    // exhausted input gives 0.
    int Int() {
        static const int kEdge[] = {0,     -1,     1,       INT_MIN, INT_MAX,    65535,
                                    65536, -65536, 1 << 30, 16384,   16385,      255,
                                    256,   -2,     32767,   -32768,  INT_MIN + 1};
        uint8_t selector = U8();
        switch (selector % 4) {
        case 0:
        case 1:
            return (int)(int8_t)U8();
        case 2:
            return kEdge[U8() % (sizeof(kEdge) / sizeof(kEdge[0]))];
        default:
            return (int)U32();
        }
    }

    // Chooses like Int. The small numbers are quarters from -32 to 31.75, so ordinary coordinates
    // and scales stay common among the extreme ones.
    float Float() {
        // 2147483648.0f is one more than INT_MAX and -2147483904.0f is the first float below
        // INT_MIN, so both leave the range of an int conversion. 1e-45f is a denormal.
        static const float kEdge[] = {
            0.0f,     -0.0f,     1.0f,          -1.0f,          0.5f,     NAN,
            INFINITY, -INFINITY, 1e30f,         -1e30f,         FLT_MAX,  -FLT_MAX,
            FLT_MIN,  1e-45f,    2147483648.0f, -2147483904.0f, 65536.0f, 1e9f};
        uint8_t selector = U8();
        switch (selector % 4) {
        case 0:
        case 1:
            return (float)(int8_t)U8() * 0.25f;
        case 2:
            return kEdge[U8() % (sizeof(kEdge) / sizeof(kEdge[0]))];
        default: {
            // Any pattern is allowed, so NaNs with odd payloads, infinities and denormals turn up
            // here too.
            uint32_t bits = U32();
            float f;
            memcpy(&f, &bits, sizeof(f));
            return f;
        }
        }
    }

    // A string argument: null, a dictionary word, raw bytes, or a long run. The texts live in the
    // reader until the input ends.
    const char *Str() {
        // Of eight selector values one gives null, four a word, one a word with a raw tail, one
        // raw bytes and one a long run. An exhausted input reads selector 0 and so gives null,
        // which callers have to expect.
        uint8_t selector = U8();
        std::string text;
        switch (selector % 8) {
        case 0:
            return nullptr;
        case 1:
        case 2:
        case 3:
        case 4:
            text = kWords[U8() % kWordCount];
            break;
        case 5: {
            // A word with raw bytes after it, so prefixes and extensions meet odd tails.
            text = kWords[U8() % kWordCount];
            // At most 15 bytes. The loop stops at the end of the input, as U8 would go on to pad
            // the text with 0 bytes.
            size_t n = U8() % 16;
            for (size_t i = 0; i < n && !Done(); i++)
                text.push_back((char)U8());
            break;
        }
        case 6: {
            size_t n = U8() % 48;
            for (size_t i = 0; i < n && !Done(); i++)
                text.push_back((char)U8());
            break;
        }
        default:
            // One letter repeated 600 or 4096 times; the longer run is four times the size of
            // RunOp's scratch buffer.
            text.assign(U8() % 2 ? 600 : 4096, (char)('a' + U8() % 26));
            break;
        }
        // strings hold embedded NULs; the core sees the text up to the first one.
        Stay(&text);
        texts_.push_back(text);
        // Points into the stored copy, as the local text is gone on return.
        return texts_.back().c_str();
    }

  private:
    // The harness stays off the network and out of the host's folders: names that would reach a
    // web server are bent into the cache:// side of the same opener. The HTTP client has its own
    // reply fuzzer.
    static void Stay(std::string *text) {
        for (size_t i = 0; i + 4 <= text->size(); i++)
            if (strncasecmp(text->c_str() + i, "http", 4) == 0)
                (*text)[i] = 'x';
    }

    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
    std::deque<std::string> texts_; // a deque keeps the earlier texts where they are
};

// ---------------------------------------------------------------------------------------------
// Handles the input has been given, the released ones included.
// ---------------------------------------------------------------------------------------------

template <typename T> struct Pool {
    std::vector<T> items;
    // Items past the 64th are not kept. Null results and repeated handles are stored like others,
    // so users of items must check for null.
    void Add(T item) {
        if (items.size() < 64)
            items.push_back(item);
    }
    // One byte decides both whether to return null and which item to return. Multiples of 8 give
    // T(), null for the pointers kept here; with three items, selector 10 gives items[1]. The byte
    // is read even from an empty pool, so the bytes after it are decoded alike whatever the pool
    // holds.
    T Pick(Reader *r) {
        uint8_t selector = r->U8();
        if (items.empty() || selector % 8 == 0)
            return T();
        return items[selector % items.size()];
    }
};

// Changes the vertices in place and returns the count unchanged. RunOp pushes it with values from
// -6 to 6; a value of -1 moves x by -1 and inverts all 32 colour bits.
int32_t ShiftCallback(KvVertex *vertices, int32_t count, int32_t value) {
    for (int32_t i = 0; i < count; i++) {
        vertices[i].x += (float)value;
        vertices[i].color ^= (uint32_t)value;
    }
    return count;
}

// Returns 0 whatever count it is given, unlike ShiftCallback, so the core also meets a callback
// that leaves no vertices.
int32_t DropCallback(KvVertex *, int32_t, int32_t) { return 0; }

// What one input has taken from the core and not yet given back. RunOp records it here and
// GiveBack undoes it, so a new operation that takes something lasting needs an entry in both.
struct Session {
    explicit Session(Reader *reader) : r(reader) {}
    Reader *r;
    // Operations left for the whole input, shared by the phases between and inside frames. It
    // bounds the running time of an input however long it is.
    int budget = 512;
    Pool<KvBitmap *> bitmaps;
    Pool<KvFont *> fonts;
    Pool<KvSound *> sounds;
    Pool<KvShader *> shaders;
    // Results of PlaySound as they came, including those of calls with a null or released sound.
    std::vector<int> channels;
    std::vector<KvFileHandle *> files; // open ones only: a closed handle is freed memory
    // A list that was freed but not popped stays here as a cleared record, which GiveBack frees
    // once more.
    std::vector<KvFileList> lists;
    std::vector<KvBuffer> buffers;
    // Pushes less pops made by this input. Pops are issued with or without a push before them, so
    // this and the four counters below can go under 0; GiveBack pops only while they are positive.
    int transforms = 0;
    int projections = 0;
    int callbacks = 0;
    int scissors = 0;
    int targets = 0;
};

// State that lasts for the whole process: the core and a snapshot of its settings after the boot,
// against which GiveBack compares the state each input leaves.
struct Harness {
    fuzz_core::HeadlessCore *core = nullptr;
    std::string user_folder;
    std::vector<std::string> search_paths;
    // The host folder for user data inside the temporary tree. Folders for SwitchUserDataPath are
    // placed under it as well, so TrimUserFiles reaches them.
    std::string data_home;
    KvVideoParams params; // the display parameters after the boot
};

// Null until the first input, which is how the entry point knows that it has to boot.
Harness *harness = nullptr;
// The session whose input the program's Update and Draw hooks read on from, as the hooks are
// installed once and outlive every session. While it is null, frames run without operations, as in
// Boot and GiveBack.
Session *active = nullptr;

// Declared early because the calls form a ring: RunOp runs a frame, the frame calls the hooks, and
// the hooks call RunOp through RunPhase.
void Frame(double advance_ms);

// One statement for each member fixes the order in which the input's bytes are used; the arguments
// of a single call have no fixed order of evaluation.
KvVertex RandomVertex(Reader *r) {
    KvVertex v;
    v.x = r->Float();
    v.y = r->Float();
    v.z = r->Float();
    v.color = r->U32();
    v.u = r->Float();
    v.v = r->Float();
    return v;
}

// An even byte leaves the matrix as its default constructor made it and uses no further input.
Matrix4 RandomMatrix(Reader *r) {
    Matrix4 m;
    if (r->Bool())
        for (float &f : m.m)
            f = r->Float();
    return m;
}

// A multiple of 4, or an empty list, gives an arbitrary number instead of a channel the input was
// handed. With three channels, selector 5 gives the one at index 2.
int PickChannel(Session *s) {
    uint8_t selector = s->r->U8();
    if (s->channels.empty() || selector % 4 == 0)
        return s->r->Int();
    return s->channels[selector % s->channels.size()];
}

// Null comes back only when no file is open, and then no byte is read. Closed handles are erased
// from the list, so they cannot be picked.
KvFileHandle *PickFile(Session *s) {
    if (s->files.empty())
        return nullptr;
    return s->files[s->r->U8() % s->files.size()];
}

// Ops that end a callback, or (between frames) run a frame.
const int kOpFrame = 0;

// Runs one operation; false when the current phase should end.
bool RunOp(Session *s, bool in_frame) {
    Reader *r = s->r;
    // An exhausted input is noticed before the budget is touched. The 512th operation brings the
    // budget to 0 and still runs; the next attempt is refused.
    if (r->Done() || --s->budget < 0)
        return false;
    uint8_t op = r->U8();
    // Shared by the path and file operations, each of which limits its sizes to what it has
    // prepared here.
    char scratch[1024];
    // Maps the byte to cases 0 to 117, the last being the default. 256 is 2 x 118 + 20, so
    // operations 0 to 19 have three byte values each and the others two. Changing the modulus or
    // renumbering cases gives stored inputs another meaning.
    switch (op % 118) {
    case kOpFrame:
        // Inside Update or Draw this ends the callback, since running a frame here would enter
        // KVI_Frame from within itself.
        if (in_frame)
            return false;
        // Advances the clock by 0 to 63 ms. The hooks called by this frame take their operations
        // from the same reader, so the next byte of the input may be used inside the frame.
        Frame((double)(r->U8() % 64));
        break;
    // Log and popups: the text is always an argument, never the format.
    case 1: {
        const char *text = r->Str();
        kv->Print("%s", text ? text : "");
        break;
    }
    case 2: {
        int level = r->Int();
        const char *text = r->Str();
        kv->Log(level, "%s", text ? text : "(null)");
        break;
    }
    case 3: {
        int level = r->Int();
        const char *text = r->Str();
        kv->Popup(level, "%s", text ? text : "(null)");
        break;
    }
    // Time
    case 4:
        // Leaves -4999 to 4999, so negative times are passed on as well.
        kv->Sleep(r->Int() % 5000);
        break;
    case 5: {
        volatile int32_t t = kv->GetTime();
        volatile uint32_t st = kv->GetSystemTime();
        KvDateTime now = kv->GetDateTime();
        (void)t;
        (void)st;
        (void)now;
        volatile bool main = kv->IsMainThread();
        (void)main;
        break;
    }
    // Fonts
    case 6:
        s->fonts.Add(kv->GetFont(r->Str()));
        break;
    case 7:
        s->fonts.Add(kv->LoadFont(r->Str()));
        break;
    case 8:
        kv->RecreateFontAtlas(s->fonts.Pick(r));
        break;
    case 9:
        kv->ReleaseFont(s->fonts.Pick(r));
        break;
    case 10: {
        // The handle is picked in a statement of its own so that its byte is always read before
        // the string's. Other operations with several arguments do the same.
        KvFont *font = s->fonts.Pick(r);
        kv->SaveFont(font, r->Str());
        break;
    }
    // Platform
    case 11:
        kv->SetCursor(r->Str());
        break;
    case 12: {
        KvVideoParams params;
        // Also zeroes padding, which assigning members would leave undefined; GiveBack compares
        // whole parameter records with memcmp.
        memset(&params, 0, sizeof(params));
        params.width = r->Int();
        params.height = r->Int();
        params.windowed = r->Bool();
        params.no_sound = r->Bool();
        params.min_frame_ms = r->Int();
        params.reference_counting = r->Bool();
        params.reference_width = r->Int();
        params.reference_height = r->Int();
        kv->ReinitializeWithParameters(params);
        break;
    }
    case 13: {
        const char *key = r->Str();
        const char *parameter = r->Str();
        // Pointing user:// at a host folder is the platform's own business; the harness keeps it
        // inside its tree (or hands a name that must be refused).
        std::string inside;
        if (key && strcmp(key, "SwitchUserDataPath") == 0 && parameter && parameter[0] == '/') {
            // One of four folders, so inputs also return to one used before: byte 6 gives
            // "/switched/2".
            inside = harness->data_home + "/switched/" + std::to_string(r->U8() % 4);
            // The string is declared outside this block, so the pointer still holds when
            // CallExtension is called below.
            parameter = inside.c_str();
        }
        const char *answer = kv->CallExtension(key, parameter);
        if (answer) {
            // Walking to the terminator makes a sanitizer notice a dangling or unterminated
            // string; the volatile result keeps the compiler from dropping the call. The other
            // lengths in this function serve the same end.
            volatile size_t length = strlen(answer);
            (void)length;
        }
        break;
    }
    // Files and paths
    case 14: {
        const char *text = r->Str();
        char *path = kv->GetPath(r->Int(), "%s", text ? text : "");
        if (path) {
            volatile size_t length = strlen(path);
            (void)length;
        }
        break;
    }
    case 15: {
        static const int kSizes[] = {0, 1, 2, 8, 16, 260, 1024};
        int size = kSizes[r->U8() % 7];
        if (r->U8() % 8 == 0)
            size = -1;
        const char *text = r->Str();
        // Filled with a nonzero byte, so that a terminator the core failed to write is not hidden
        // by a 0 left in the buffer.
        memset(scratch, 0x55, sizeof(scratch));
        char *path = kv->GetPathEx(scratch, size, r->Int(), "%s", text ? text : "");
        if (path && size > 0) {
            // strnlen gives size itself when there is no 0 in the first size bytes. For a buffer
            // of 8 the longest valid result is 7. Sizes of 0 and -1 are left out, as they have no
            // room for a terminator.
            volatile size_t length = strnlen(path, (size_t)size);
            if (length >= (size_t)size)
                abort(); // not terminated inside the caller's buffer
        }
        break;
    }
    case 16:
        kv->CreateDirectory(r->Str());
        break;
    case 17: {
        const char *path = r->Str();
        kv->AddSearchPath(path, r->Bool());
        break;
    }
    case 18:
        kv->RemoveSearchPath(r->Str());
        break;
    case 19: {
        const char *path = kv->GetSearchPath(r->Int());
        if (path) {
            volatile size_t length = strlen(path);
            (void)length;
        }
        volatile int count = kv->GetNumSearchPaths();
        (void)count;
        break;
    }
    case 20:
        kv->DeleteFile(r->Str());
        break;
    case 21: {
        const char *name = r->Str();
        const char *mode = r->Str();
        KvFileHandle *handle = kv->OpenFile(name, mode);
        if (handle) {
            // At most 16 files stay open; one beyond that is closed at once, so that its handle is
            // not lost.
            if (s->files.size() < 16)
                s->files.push_back(handle);
            else
                kv->CloseFile(handle);
        }
        break;
    }
    case 22: {
        // Closing a null handle, or one closed already, stops the program by design; only the
        // handles the input holds are closed.
        if (s->files.empty())
            break;
        size_t i = r->U8() % s->files.size();
        kv->CloseFile(s->files[i]);
        // Erased along with the close, or a later PickFile or GiveBack would use the freed handle.
        s->files.erase(s->files.begin() + (long)i);
        break;
    }
    case 23: {
        int length = r->Int();
        // Only the upper end is cut, to stay within scratch; zero and negative lengths go to the
        // core as they are.
        if (length > (int)sizeof(scratch))
            length = (int)sizeof(scratch);
        kv->ReadFile(scratch, length, PickFile(s));
        break;
    }
    case 24: {
        int length = r->Int();
        if (length > 256)
            length = 256;
        // Fills the 256 bytes that the cut length can ask for, so no uninitialised memory reaches
        // the file.
        memset(scratch, 'w', 256);
        kv->WriteFile(scratch, length, PickFile(s));
        break;
    }
    case 25:
        kv->FlushFile(PickFile(s));
        break;
    case 26:
        kv->TellFile(PickFile(s));
        kv->FileTell(PickFile(s));
        break;
    case 27: {
        KvFileHandle *handle = PickFile(s);
        int offset = r->Int();
        int origin = r->Int();
        if (r->Bool())
            kv->SeekFile(handle, offset, origin);
        else
            kv->FileSeek(handle, offset, origin);
        break;
    }
    case 28:
        kv->FileGetChar(PickFile(s));
        break;
    case 29: {
        // The buffer holds size x count bytes whenever both are positive.
        int size = r->U8() % 17;
        // Ordinary choices go up to 16 x 64 = 1024 bytes, exactly the size of scratch, so only the
        // odd values chosen below can exceed it.
        int count = r->U8() % 65;
        if (r->U8() % 8 == 0)
            size = r->Int();
        if (r->U8() % 8 == 0)
            count = r->Int();
        // Multiplied in 64 bits because 65536 x 65536 wraps to 0 in 32 bits and would pass the
        // test. Zero and negative values are let through for the core to handle.
        if (size > 0 && count > 0 && (int64_t)size * count > (int64_t)sizeof(scratch))
            break;
        kv->FileRead(scratch, size, count, PickFile(s));
        break;
    }
    case 30: {
        int size = r->U8() % 17;
        int count = r->U8() % 17;
        if (r->U8() % 8 == 0)
            size = r->Int();
        if (r->U8() % 8 == 0)
            count = r->Int();
        // The limit is the 256 bytes filled below, not the size of scratch; 16 x 16 just fits.
        if (size > 0 && count > 0 && (int64_t)size * count > 256)
            break;
        memset(scratch, 'v', 256);
        kv->FileWrite(scratch, size, count, PickFile(s));
        break;
    }
    case 31: {
        // Starts cleared because it is freed or stored below even when FindFiles returns false.
        KvFileList list = {nullptr, 0};
        const char *folder = r->Str();
        const char *wildcard = r->Str();
        if (kv->FindFiles(&list, folder, wildcard, r->Bool())) {
            for (int i = 0; i < list.count; i++) {
                volatile size_t length = strlen(list.names[i]);
                (void)length;
            }
        }
        if (r->Bool())
            kv->FreeFileList(&list);
        else
            s->lists.push_back(list);
        break;
    }
    case 32:
        if (!s->lists.empty()) {
            kv->FreeFileList(&s->lists.back());
            if (r->Bool())
                s->lists.pop_back(); // else freed twice: the record is cleared by the first
        }
        break;
    // Buffers (the HTTP requests themselves stay off: no network here)
    case 33: {
        int size = r->Int();
        if (size > (1 << 20))
            size = 1 << 20; // any size may be asked for; the harness keeps its memory small
        KvBuffer buffer = kv->CreateBuffer(size);
        // Writes the whole length the core reports, so a sanitizer would show a buffer smaller
        // than its record says.
        if (buffer.data && buffer.length > 0)
            memset(buffer.data, 0, (size_t)buffer.length);
        s->buffers.push_back(buffer);
        break;
    }
    case 34:
        if (!s->buffers.empty()) {
            KvBuffer *buffer = &s->buffers[r->U8() % s->buffers.size()];
            kv->FreeBuffer(buffer); // the cleared record may be freed again
        } else {
            kv->FreeBuffer(nullptr);
        }
        break;
    // Key states
    case 35:
        kv->GetKeyState(r->Int());
        break;
    case 36: {
        int key = r->Int();
        kv->SetKeyState(key, r->Int());
        break;
    }
    case 37:
        kv->GetKeyStateFloat(r->Int());
        break;
    case 38: {
        int index = r->Int();
        kv->SetKeyStateFloat(index, r->Float());
        break;
    }
    // Sounds
    case 39:
        s->sounds.Add(kv->GetSound(r->Str()));
        break;
    case 40:
        s->sounds.Add(kv->LoadSound(r->Str()));
        break;
    case 41: {
        const char *name = r->Str();
        // The mode is any byte from 0 to 255, not held to the named values of the enum.
        s->sounds.Add(kv->GetSoundEx(name, (KvCacheMode)r->U8()));
        break;
    }
    case 42:
        kv->ReleaseSound(s->sounds.Pick(r));
        break;
    case 43: {
        KvSound *sound = s->sounds.Pick(r);
        kv->SetSoundCacheMode(sound, (KvCacheMode)r->U8());
        break;
    }
    // Channels and music
    case 44:
        kv->SetSoundVolume(r->Float());
        break;
    case 45: {
        KvSound *sound = s->sounds.Pick(r);
        float volume = r->Float();
        float pan = r->Float();
        float pitch = r->Float();
        int channel = kv->PlaySound(sound, volume, pan, pitch);
        if (s->channels.size() < 32)
            s->channels.push_back(channel);
        break;
    }
    case 46:
        kv->StopChannel(PickChannel(s));
        break;
    case 47: {
        int channel = PickChannel(s);
        kv->SetChannelPan(channel, r->Float());
        break;
    }
    case 48: {
        int channel = PickChannel(s);
        kv->SetChannelVolume(channel, r->Float());
        break;
    }
    case 49: {
        int channel = PickChannel(s);
        kv->SetChannelPaused(channel, r->Bool());
        break;
    }
    case 50: {
        int channel = PickChannel(s);
        kv->SetChannelLooping(channel, r->Bool());
        break;
    }
    case 51: {
        int channel = PickChannel(s);
        kv->SetChannelFrequency(channel, r->Float());
        break;
    }
    case 52: {
        int channel = PickChannel(s);
        kv->IsChannelPlaying(channel);
        KvSound *sound = kv->GetChannelSound(channel);
        if (sound && sound->name) {
            volatile size_t length = strlen(sound->name);
            (void)length;
        }
        break;
    }
    case 53: {
        int channel = PickChannel(s);
        float volume = r->Float();
        kv->SlideChannelVolume(channel, volume, r->Float());
        break;
    }
    case 54: {
        int channel = PickChannel(s);
        kv->FadeOutChannel(channel, r->Float());
        break;
    }
    case 55: {
        KvSound *sound = s->sounds.Pick(r);
        float volume = r->Float();
        kv->PlayMusic(sound, volume, r->Float());
        break;
    }
    case 56:
        kv->StopMusic(r->Float());
        break;
    case 57:
        kv->PauseMusic(r->Bool());
        break;
    case 58:
        kv->SetMusicLooping(r->Bool());
        break;
    case 59: {
        KvSound *music = kv->GetCurrentMusic();
        if (music && music->name) {
            volatile size_t length = strlen(music->name);
            (void)length;
        }
        float volume = r->Float();
        kv->SlideMusicVolume(volume, r->Float());
        break;
    }
    // Stacks
    case 60: {
        Matrix4 m = RandomMatrix(r);
        kv->PushTransform(r->U8() % 8 ? &m : nullptr);
        // A push of a null matrix counts as a level too, so GiveBack pops it like the others.
        s->transforms++;
        break;
    }
    case 61:
        kv->PopTransform();
        s->transforms--;
        break;
    case 62: {
        Matrix4 out;
        kv->GetTransform(&out);
        kv->GetProjectionTransform(&out);
        break;
    }
    case 63: {
        Matrix4 m = RandomMatrix(r);
        kv->PushProjectionTransform(r->U8() % 8 ? &m : nullptr);
        s->projections++;
        break;
    }
    case 64:
        kv->PopProjectionTransform();
        s->projections--;
        break;
    case 65: {
        KvVertexCallback callback = r->Bool() ? ShiftCallback : DropCallback;
        if (r->U8() % 8 == 0)
            callback = nullptr;
        // The remainder leaves 13 values, -6 to 6, few enough that the removal operation below
        // often names a pair that was pushed.
        kv->PushVertexCallback(callback, r->Int() % 7);
        s->callbacks++;
        break;
    }
    case 66:
        kv->PopVertexCallback();
        s->callbacks--;
        break;
    case 67: {
        KvVertexCallback callback = r->Bool() ? ShiftCallback : DropCallback;
        // The count falls only when the core reports that it removed a callback; otherwise
        // GiveBack would pop one too few.
        if (kv->RemoveVertexCallback(r->U8() % 8 ? callback : nullptr, r->Int() % 7))
            s->callbacks--;
        break;
    }
    case 68: {
        KvVertex v = RandomVertex(r);
        kv->ApplyVertexCallbacks(r->U8() % 8 ? &v : nullptr);
        break;
    }
    // Bitmaps
    case 69:
        s->bitmaps.Add(kv->GetBitmap(r->Str()));
        break;
    case 70: {
        const char *name = r->Str();
        s->bitmaps.Add(kv->GetBitmapEx(name, (KvCacheMode)r->U8()));
        break;
    }
    case 71: {
        const char *name = r->Str();
        s->bitmaps.Add(kv->LoadBitmap(name, (KvCacheMode)r->U8()));
        break;
    }
    case 72:
        kv->ReleaseBitmap(s->bitmaps.Pick(r));
        break;
    case 73: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        const char *name = r->Str();
        kv->SaveBitmap(bitmap, name, r->Int());
        break;
    }
    case 74:
        kv->RefreshBitmap(s->bitmaps.Pick(r));
        break;
    case 75: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        int width = r->Int();
        // The limit is 1024 x 1024 pixels, multiplied in 64 bits to avoid overflow. One negative
        // side makes the product negative and passes unchanged, while two large negative ones,
        // such as -65536 and -65536, are replaced by 64 x 64.
        int height = r->Int();
        // Very large sizes are refused or only cost memory; the harness keeps its memory small.
        if ((int64_t)width * height > (1 << 20))
            width = height = 64;
        kv->ResizeBitmap(bitmap, width, height);
        break;
    }
    case 76: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        kv->SetBitmapCacheMode(bitmap, (KvCacheMode)r->U8());
        break;
    }
    case 77: {
        const char *name = r->Str();
        int width = r->Int();
        // For example, 65535 x 255 exceeds the limit below and becomes 64 x 64, while 65536 x 255
        // goes to the core unchanged because one side is over 65535.
        int height = r->Int();
        // Sizes the core would accept are kept small, so a run does not spend its memory on
        // pixels; refused sizes go through as they are.
        if ((int64_t)width * height > (1 << 20) && width <= 65535 && height <= 65535)
            width = height = 64;
        s->bitmaps.Add(kv->CreateBitmap(name, width, height, r->Bool()));
        break;
    }
    case 78: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        kv->SetBitmapFrame(bitmap, r->Int());
        break;
    }
    // Drawing state
    case 79: {
        // Variables in one declaration are initialised from left to right, so the input's bytes
        // reach red, green and blue in that order.
        float red = r->Float(), green = r->Float(), blue = r->Float();
        kv->ClearScreen(red, green, blue);
        break;
    }
    case 80: {
        int x = r->Int(), y = r->Int(), w = r->Int(), h = r->Int();
        kv->SetScissorRectangle(x, y, w, h);
        break;
    }
    case 81:
        kv->ClearScissorRectangle();
        break;
    case 82: {
        int x = r->Int(), y = r->Int(), w = r->Int(), h = r->Int();
        kv->PushScissorRectangle(x, y, w, h);
        s->scissors++;
        break;
    }
    case 83:
        kv->PopScissorRectangle();
        s->scissors--;
        break;
    case 84:
        kv->PushRenderTarget(s->bitmaps.Pick(r));
        s->targets++;
        break;
    case 85:
        kv->PopRenderTarget();
        s->targets--;
        break;
    case 86: {
        KvBitmap *target = kv->GetRenderTarget();
        if (target && target->name) {
            volatile size_t length = strlen(target->name);
            (void)length;
        }
        break;
    }
    case 87:
        kv->SetBlend(r->Int());
        break;
    case 88:
        kv->SetPixelFilter(r->Int());
        break;
    case 89: {
        float red = r->Float(), green = r->Float(), blue = r->Float();
        kv->SetColor(red, green, blue);
        break;
    }
    case 90:
        kv->SetAlpha(r->Float());
        break;
    case 91:
        kv->SetTextAlign(r->Int());
        break;
    case 92:
        kv->SetTextboxWidth(r->Float());
        break;
    case 93: {
        float sx = r->Float(), sy = r->Float(), angle = r->Float();
        kv->SetTextTransform(sx, sy, angle);
        break;
    }
    // Drawing
    case 94: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        float x = r->Float(), y = r->Float();
        kv->DrawBitmap(bitmap, x, y);
        break;
    }
    case 95: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        float x = r->Float(), y = r->Float(), angle = r->Float(), scale = r->Float();
        if (r->Bool())
            kv->DrawBitmapRS(bitmap, x, y, angle, scale);
        else
            kv->shaders->DrawBitmapRSWithShader(bitmap, x, y, angle, scale);
        break;
    }
    case 96: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        Vector2 a(r->Float(), r->Float());
        Vector2 b(r->Float(), r->Float());
        ColorRGBA ca(r->Float(), r->Float(), r->Float(), r->Float());
        ColorRGBA cb(r->Float(), r->Float(), r->Float(), r->Float());
        float wa = r->Float(), wb = r->Float();
        // One bit for each pointer argument: 5, for instance, makes the first point and the first
        // colour null and keeps the others.
        uint8_t nulls = r->U8();
        kv->DrawBitmapLine(bitmap, nulls & 1 ? nullptr : &a, nulls & 2 ? nullptr : &b, wa, wb,
                           nulls & 4 ? nullptr : &ca, nulls & 8 ? nullptr : &cb);
        break;
    }
    case 97: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        float x = r->Float(), y = r->Float();
        float left = r->Float(), top = r->Float(), right = r->Float(), bottom = r->Float();
        kv->DrawSubBitmap(bitmap, x, y, left, top, right, bottom);
        break;
    }
    case 98: {
        KvFont *font = s->fonts.Pick(r);
        float x = r->Float(), y = r->Float();
        const char *text = r->Str();
        kv->DrawText(font, x, y, "%s", text ? text : "");
        break;
    }
    case 99: {
        float x = r->Float(), y = r->Float(), w = r->Float(), h = r->Float();
        kv->DrawRect(x, y, w, h);
        break;
    }
    case 100: {
        float x0 = r->Float(), y0 = r->Float(), x1 = r->Float(), y1 = r->Float();
        kv->DrawLine(x0, y0, x1, y1);
        break;
    }
    case 101: {
        // A braced list is evaluated from left to right, unlike call arguments, so the vertices
        // are read in order.
        KvVertex v[2] = {RandomVertex(r), RandomVertex(r)};
        kv->DrawLineVertices(r->U8() % 8 ? v : nullptr);
        break;
    }
    case 102: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        KvVertex v[4] = {RandomVertex(r), RandomVertex(r), RandomVertex(r), RandomVertex(r)};
        kv->DrawQuad(bitmap, r->U8() % 8 ? v : nullptr);
        break;
    }
    case 103: {
        // Counts never exceed the arrays given (the caller owns their sizes); index values and
        // negative counts are the program's to get wrong.
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        KvVertex v[8];
        for (KvVertex &vertex : v)
            vertex = RandomVertex(r);
        uint16_t indices[12];
        // Three selector values in four give 0 to 9, where 8 and 9 lie just past the eight
        // vertices. The rest give a byte times 257, spread from 0 to 65535.
        for (uint16_t &index : indices)
            index = (uint16_t)(r->U8() % 4 ? r->U8() % 10 : r->U8() * 257);
        // 0 to 8 vertices, and 0 to 12 indices below, matching the two arrays; enlarge an array
        // and its modulus together.
        int vertex_count = r->U8() % 9;
        int index_count = r->U8() % 13;
        if (r->U8() % 8 == 0)
            vertex_count = r->Int() < 0 ? -1 : INT_MIN;
        if (r->U8() % 8 == 0)
            index_count = -1;
        uint8_t nulls = r->U8();
        // A null index array always comes with a count of 0, whereas null vertices keep the count
        // that was chosen.
        kv->DrawVertices(bitmap, nulls & 1 ? nullptr : v, vertex_count,
                         nulls & 2 ? nullptr : indices, nulls & 2 ? 0 : index_count);
        break;
    }
    case 104: {
        KvFont *font = s->fonts.Pick(r);
        const char *text = r->Str();
        float width = 0, height = 0;
        kv->GetTextSize(font, &width, &height, "%s", text ? text : "");
        kv->GetTextWidth(font, "%s", text ? text : "");
        kv->GetTextHeight(font, "%s", text ? text : "");
        break;
    }
    case 105: {
        float n = r->Float(), m = r->Float(), f = r->Float();
        kv->SetProjectionParameters(n, m, f);
        break;
    }
    case 106:
        kv->SetDepth(r->Float());
        kv->GetDepth();
        break;
    case 107:
        kv->ClearDepth(r->Float());
        break;
    case 108: {
        int state = r->Int();
        uint8_t kind = r->U8() % 3;
        if (kind == 0)
            kv->SetRenderStateb(state, r->Bool());
        else if (kind == 1)
            kv->SetRenderStatef(state, r->Float());
        else
            kv->SetRenderStatei(state, r->Int());
        break;
    }
    // Shaders
    case 109:
        s->shaders.Add(kv->shaders->GetShader(r->Str()));
        break;
    case 110:
        kv->shaders->SetShader(s->shaders.Pick(r));
        break;
    case 111: {
        KvBitmap *bitmap = s->bitmaps.Pick(r);
        // The harness reads the bitmap's record itself here, and the bitmap may have been
        // released. This relies on records staying readable after a release, as GiveBack does when
        // it looks at names and reference counts.
        kv->shaders->SetShaderTexture(r->Int(), bitmap ? bitmap->hw.texture : nullptr);
        break;
    }
    case 112: {
        int a = r->Int(), b = r->Int(), c = r->Int();
        kv->shaders->SetShaderParameter(a, b, c);
        break;
    }
    // The engine database, as the framework reads it for scripts.
    case 113: {
        const char *file = r->Str();
        const char *array = r->Str();
        const char *node = r->Str();
        const char *attribute = r->Str();
        const char *value = KVI_DataManGetValue(nullptr, file, array, node, attribute);
        if (value) {
            volatile size_t length = strlen(value);
            (void)length;
        }
        break;
    }
    case 114: {
        const char *file = r->Str();
        const char *array = r->Str();
        int index = r->Int();
        const char *attribute = r->Str();
        const char *value = KVI_DataManGetValueByIndex(nullptr, file, array, index, attribute);
        if (value) {
            volatile size_t length = strlen(value);
            (void)length;
        }
        break;
    }
    case 115: {
        const char *file = r->Str();
        KVI_DataManGetArraySize(nullptr, file, r->Str());
        break;
    }
    case 116: {
        // Text measured and drawn with a font released in between.
        KvFont *font = kv->LoadFont(r->U8() % 2 ? "fonts/a.mft" : "fonts/u.mft");
        kv->ReleaseFont(font);
        const char *text = r->Str();
        kv->GetTextWidth(font, "%s", text ? text : "");
        kv->DrawText(font, 0, 0, "%s", text ? text : "");
        s->fonts.Add(font);
        break;
    }
    default: {
        // A bitmap drawn after its release, then asked for again.
        const char *name = r->Str();
        KvBitmap *bitmap = kv->LoadBitmap(name, (KvCacheMode)r->U8());
        kv->ReleaseBitmap(bitmap);
        float x = r->Float(), y = r->Float();
        kv->DrawBitmap(bitmap, x, y);
        s->bitmaps.Add(bitmap);
        break;
    }
    }
    // Reached also by operations that broke off early; a skipped call does not end the phase.
    return true;
}

// Runs a batch of operations from the active input: between frames when called by the entry point,
// inside Update or Draw when called by the hooks.
void RunPhase(bool in_frame) {
    if (!active)
        return;
    int guard = 0;
    // At most 64 operations in one phase. What is left of the input goes to the next callback or
    // the next round of the entry point's loop, so one callback cannot use up the whole budget of
    // 512.
    while (guard++ < 64 && RunOp(active, in_frame)) {
    }
}

// Moves the headless clock by hand before the frame, so elapsed time follows from the input and
// not from how fast the run is.
void Frame(double advance_ms) {
    harness->core->clock.seconds += advance_ms / 1000.0;
    KVI_SetMainThread();
    KVI_Frame();
}

// Writing stops at the first failure, because the && skips the later calls, and the result is then
// false.
bool WriteFixtures(TempTree *tree) {
    bool ok = tree->WriteRes("prog.xml", fuzz_core::ProgXml());
    ok = ok && tree->WriteRes("gfx/a.tga", Tga(4, 4, 32));
    ok = ok && tree->WriteRes("gfx/b.tga", Tga(3, 5, 24));
    // A correct PNG signature followed by text, so the file passes a signature check and has to
    // fail later in the decoder.
    ok = ok && tree->WriteRes("gfx/bad.png", "\x89PNG\r\n\x1a\n not really");
    ok = ok && tree->WriteRes("gfx/anim.bms", Sequence(3));
    ok = ok && tree->WriteRes("gfx/one.bms", Sequence(1));
    // Numbered images for the words "gfx/walk.bms" and "gfx/walk*"; there is no walk.bms file in
    // the tree. The third image is 3 x 2 while the first two are 2 x 2.
    ok = ok && tree->WriteRes("gfx/walk0001.tga", Tga(2, 2, 32));
    ok = ok && tree->WriteRes("gfx/walk0002.tga", Tga(2, 2, 32));
    ok = ok && tree->WriteRes("gfx/walk0003.tga", Tga(3, 2, 32));
    ok = ok && tree->WriteRes("fonts/a.mft", Font(false));
    ok = ok && tree->WriteRes("fonts/u.mft", Font(true));
    // Ends after the tag, before the encoding name and the counts.
    ok = ok && tree->WriteRes("fonts/bad.mft", "SOR_Font_v6\xab");
    ok = ok && tree->WriteRes("sfx/beep.wav", Wav(4000));
    ok = ok && tree->WriteRes("sfx/bad.wav", "RIFF\x04\0\0\0WAVE");
    ok = ok && tree->WriteRes("data/a.txt", "hello\nworld\n");
    ok = ok && tree->WriteRes("data/db.xml", kDatabaseXml);
    return ok;
}

// Runs once, at the first input. Fixtures and hooks are in place before the first frame, and the
// snapshot comes last.
void Boot() {
    // Set before the core boots, as Frame below reaches the core through this pointer.
    harness = new Harness();
    harness->core = fuzz_core::BootHeadlessCore(WriteFixtures, [](TestProgram *program) {
        program->update_hook = [](float) { RunPhase(true); };
        program->draw_hook = [](float) { RunPhase(true); };
    });
    harness->data_home = harness->core->tree->DataHome();
    // Runs before the snapshot, so what is recorded is the state of a core that has been through a
    // frame.
    Frame(16);
    // Copied by value, as the pointer refers to the current parameters, which inputs change.
    harness->params = *KVI_GetCurrentParams();
    harness->user_folder = KVFS_GetPrefixFolder("user");
    for (int i = 0; i < kv->GetNumSearchPaths(); i++)
        harness->search_paths.push_back(kv->GetSearchPath(i));
}

// Keeps the folder the run writes into from growing without end.
void TrimUserFiles(const std::string &folder, int depth) {
    // A folder that cannot be opened is passed over and left as it is.
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (struct dirent *entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        std::string path = folder + "/" + entry->d_name;
        struct stat info;
        // lstat describes a symbolic link itself, so the walk does not follow a link to a folder
        // outside the tree.
        if (lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            // Limits the recursion. The data folder has depth 0, and folders deeper than 6 are not
            // entered.
            if (depth < 6)
                TrimUserFiles(path, depth + 1);
        } else if (info.st_size > 256 * 1024) {
            // Removes single files above 262144 bytes; smaller files and the folders stay for
            // later inputs to find.
            unlink(path.c_str());
        }
    }
    closedir(dir);
}

// Gives back what the input took, so the next one finds the core as the boot left it.
void GiveBack(Session *s) {
    // The list holds open handles only, so no file is closed twice.
    for (KvFileHandle *handle : s->files)
        kv->CloseFile(handle);
    for (KvFileList &list : s->lists)
        kv->FreeFileList(&list);
    for (KvBuffer &buffer : s->buffers)
        kv->FreeBuffer(&buffer);
    // This and the next four loops pop what the input pushed and did not pop; a counter at or
    // below 0 pops nothing.
    for (; s->transforms > 0; s->transforms--)
        kv->PopTransform();
    for (; s->projections > 0; s->projections--)
        kv->PopProjectionTransform();
    for (; s->callbacks > 0; s->callbacks--)
        kv->PopVertexCallback();
    for (; s->scissors > 0; s->scissors--)
        kv->PopScissorRectangle();
    for (; s->targets > 0; s->targets--)
        kv->PopRenderTarget();
    kv->ClearScissorRectangle();
    kv->shaders->SetShader(nullptr);
    // Music and channels are stopped before the references to their sounds are dropped below.
    kv->StopMusic(0.0f);
    for (int channel : s->channels)
        kv->StopChannel(channel);
    // Releases until the count reaches 0, with 64 as a bound. A handle stored twice finds a count
    // of 0 the second time and is skipped, as are null entries and records without a name. Fonts
    // and sounds follow the same pattern.
    for (KvBitmap *bitmap : s->bitmaps.items)
        for (int i = 0; bitmap && bitmap->name && bitmap->ref_count > 0 && i < 64; i++)
            kv->ReleaseBitmap(bitmap);
    for (KvFont *font : s->fonts.items)
        for (int i = 0; font && font->name && font->ref_count > 0 && i < 64; i++)
            kv->ReleaseFont(font);
    for (KvSound *sound : s->sounds.items)
        for (int i = 0; sound && sound->name && sound->ref_count > 0 && i < 64; i++)
            kv->ReleaseSound(sound);

    // Copied as strings because the removals below change the list that GetSearchPath reads from.
    std::vector<std::string> paths;
    for (int i = 0; i < kv->GetNumSearchPaths(); i++)
        paths.push_back(kv->GetSearchPath(i));
    // Compares order as well as content. On any difference the whole list is taken out and the
    // boot's list put back in its order, instead of patching single entries.
    if (paths != harness->search_paths) {
        for (const std::string &path : paths)
            kv->RemoveSearchPath(path.c_str());
        for (const std::string &path : harness->search_paths)
            kv->AddSearchPath(path.c_str(), false);
    }
    const char *user = KVFS_GetPrefixFolder("user");
    // Compared as text; an input can have moved the folder through SwitchUserDataPath.
    if (!user || harness->user_folder != user)
        KVFS_SetUserFolder(harness->user_folder.c_str());
    TrimUserFiles(harness->data_home, 0);
    // An input that left the parameters as they were does not pay for a reinitialization. The
    // snapshot was copied from the same kind of record, which makes comparing bytes workable.
    if (memcmp(KVI_GetCurrentParams(), &harness->params, sizeof(KvVideoParams)) != 0)
        kv->ReinitializeWithParameters(harness->params);

    // Lets the core run a frame after the releases above. The active session is null by now, so
    // the hooks do nothing.
    Frame(16);
    // Cleared after the last frame, which may add entries of its own; otherwise the records would
    // pile up from input to input.
    harness->core->program.updates.clear();
    harness->core->program.draws.clear();
    harness->core->program.events.clear();
}

} // namespace

// Runs one input: boots if needed, alternates phases until the bytes or the budget run out, runs a
// closing frame, and gives back what was taken. The reader is declared before the session, so it
// is destroyed after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!harness)
        Boot();
    Reader reader(data, size);
    Session session(&reader);
    active = &session;
    // Ends for any input, since each operation uses at least one byte and one unit of the budget.
    while (!reader.Done() && session.budget > 0)
        RunPhase(false);
    // Queued work (uploads, popups, fades) runs at least once with the input's state.
    Frame(16);
    // Cleared before GiveBack so that its frames run without operations, and because the session
    // is a local that the global pointer must not outlive.
    active = nullptr;
    GiveBack(&session);
    return 0;
}
