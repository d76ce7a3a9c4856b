/*
 * Stands recording functions in for rows of the table kv points to, so a test can read back what
 * was called and with which arguments. Each Rec function opens a RowScope, hands its arguments to
 * Record, asks Next for the row that was there before and calls it; with none there, a row that
 * returns something gives a default. g_current names the recorder that receives the calls.
 * Recorders nest and must go in the reverse order of their making: the first one changes the table
 * and puts it back.
 */
#include "kv-recorder.h"

#include <stdarg.h>
#include <string.h>

#include "bitmap.h"
#include "font.h"
#include "korva-math.h"
#include "recording-log.h"
#include "sound-record.h"

namespace {

// Guards g_current and keeps the recorder it names alive while a call is added, since the
// destructor needs the same lock. Where both locks are held, this one is taken first and the
// recorder's lock_ second; the reverse order anywhere could deadlock.
std::mutex g_current_lock;
KvRecorder *g_current = nullptr;
// Depth of recorded rows on this thread: a row the core calls from inside another is not the
// program's call.
thread_local int t_depth = 0;

// Treats the table as an array of pointers, which holds as long as KvInterface has nothing but
// pointer-sized rows; Restore walks it this way.
const int kRowCount = (int)(sizeof(KvInterface) / sizeof(void *));

// Marks a recorded row as running on this thread. It has to be made before Record and live until
// the forwarded call returns. Say the program calls DrawText: depth goes from 0 to 1 and Outer is
// true. If the core then calls DrawBitmap through the table, depth goes from 1 to 2 and Outer is
// false, so that call is forwarded but not recorded. The destructors count back to 0.
class RowScope {
  public:
    RowScope() : outer_(t_depth++ == 0) {}
    ~RowScope() { --t_depth; }
    RowScope(const RowScope &) = delete;
    RowScope &operator=(const RowScope &) = delete;
    bool Outer() const { return outer_; }

  private:
    bool outer_;
};

// A null name becomes an empty string, since a std::string may not be made from a null pointer.
// The text therefore shows null and "" alike; for a bitmap, sound or font the pointer field tells
// whether the resource was null.
std::string Name(const char *name) { return name ? name : ""; }
std::string BitmapName(const KvBitmap *bitmap) { return bitmap ? Name(bitmap->name) : ""; }
std::string SoundName(const KvSound *sound) { return sound ? Name(sound->name) : ""; }
std::string FontName(const KvFont *font) { return font ? Name(font->name) : ""; }

// Appends six numbers per vertex, so the x of vertex i lies 6 * i past the first number added.
// Null vertices or a count of 0 or less add nothing. The values are copied, so the caller may
// change its array afterwards.
void AddVertices(std::vector<double> *numbers, const KvVertex *vertices, int count) {
    if (!vertices)
        return;
    for (int i = 0; i < count; ++i) {
        const KvVertex &v = vertices[i];
        numbers->insert(numbers->end(), {v.x, v.y, v.z, (double)v.color, v.u, v.v});
    }
}

} // namespace

// The rows reach the recorder's private parts through this.
struct KvRecorderAccess {
    // Adds one call to the current recorder. The arguments are built even for an inner row and
    // dropped here. Each row calls this before it goes on to the original, so on one thread the
    // list is in the order the calls began, and a call that fails is listed like one that
    // succeeds. The struct sits outside the unnamed namespace because the recorder's friend
    // declaration names the global one.
    static void Record(const RowScope &scope, const char *row, std::vector<double> numbers,
                       std::string text = std::string(), const void *pointer = nullptr) {
        if (!scope.Outer())
            return;
        KvRecorder::Call call;
        call.row = row;
        call.numbers = std::move(numbers);
        call.text = std::move(text);
        call.pointer = pointer;
        std::lock_guard<std::mutex> guard(g_current_lock);
        if (g_current)
            g_current->Add(std::move(call));
    }

    // The row the call goes on to; null when none (or when the recorder has gone meanwhile).
    template <typename Row> static Row Next(Row KvInterface::*row) {
        // The lock covers only the read, not the call that follows: the row may call another
        // recorded row on this thread, and a std::mutex cannot be locked twice by its holder. The
        // pointer type comes from the member, so forwarded arguments are checked against the row's
        // own signature.
        std::lock_guard<std::mutex> guard(g_current_lock);
        return g_current ? g_current->original_.*row : nullptr;
    }
};

namespace {

using A = KvRecorderAccess;

// Log and popups
int RecPrint(const char *format, ...) {
    RowScope scope;
    va_list args;
    va_start(args, format);
    // Variable arguments cannot be handed on to another "..." function, so they are turned into
    // text once, and both the record and the original row get that text.
    std::string text = RecordingLog::FormatArgs(format, args);
    va_end(args);
    A::Record(scope, "Print", {}, text);
    auto next = A::Next(&KvInterface::Print);
    // The text goes on as an argument to "%s", not as the format: Print("%d%%", 50) has become
    // "50%", whose percent sign would otherwise be read as a conversion. With no original row the
    // answer is the length of the text, 3 here.
    return next ? next("%s", text.c_str()) : (int)text.size();
}

int RecLog(int level, const char *format, ...) {
    RowScope scope;
    va_list args;
    va_start(args, format);
    std::string text = RecordingLog::FormatArgs(format, args);
    va_end(args);
    // The cast is needed because braces refuse to turn an int variable into a double implicitly;
    // the float arguments further down widen without one.
    A::Record(scope, "Log", {(double)level}, text);
    auto next = A::Next(&KvInterface::Log);
    return next ? next(level, "%s", text.c_str()) : (int)text.size();
}

int RecPopup(int level, const char *format, ...) {
    RowScope scope;
    va_list args;
    va_start(args, format);
    std::string text = RecordingLog::FormatArgs(format, args);
    va_end(args);
    A::Record(scope, "Popup", {(double)level}, text);
    auto next = A::Next(&KvInterface::Popup);
    return next ? next(level, "%s", text.c_str()) : (int)text.size();
}

// Fonts
KvFont *RecGetFont(const char *name) {
    RowScope scope;
    // Only the name asked for is recorded, not the font returned, so a lookup that finds nothing
    // leaves the same record as one that succeeds.
    A::Record(scope, "GetFont", {}, Name(name));
    auto next = A::Next(&KvInterface::GetFont);
    return next ? next(name) : nullptr;
}

KvFont *RecLoadFont(const char *name) {
    RowScope scope;
    A::Record(scope, "LoadFont", {}, Name(name));
    auto next = A::Next(&KvInterface::LoadFont);
    return next ? next(name) : nullptr;
}

void RecReleaseFont(KvFont *font) {
    RowScope scope;
    // The name is read before the release goes on, as the font may be gone afterwards. The pointer
    // in the record is there to compare with; it owns nothing and must not be followed after the
    // release.
    A::Record(scope, "ReleaseFont", {}, FontName(font), font);
    if (auto next = A::Next(&KvInterface::ReleaseFont))
        next(font);
}

// Sounds, channels and music
KvSound *RecGetSound(const char *name) {
    RowScope scope;
    A::Record(scope, "GetSound", {}, Name(name));
    auto next = A::Next(&KvInterface::GetSound);
    return next ? next(name) : nullptr;
}

KvSound *RecLoadSound(const char *name) {
    RowScope scope;
    A::Record(scope, "LoadSound", {}, Name(name));
    auto next = A::Next(&KvInterface::LoadSound);
    return next ? next(name) : nullptr;
}

KvSound *RecGetSoundEx(const char *name, KvCacheMode mode) {
    RowScope scope;
    A::Record(scope, "GetSoundEx", {(double)mode}, Name(name));
    auto next = A::Next(&KvInterface::GetSoundEx);
    return next ? next(name, mode) : nullptr;
}

void RecReleaseSound(KvSound *sound) {
    RowScope scope;
    A::Record(scope, "ReleaseSound", {}, SoundName(sound), sound);
    if (auto next = A::Next(&KvInterface::ReleaseSound))
        next(sound);
}

void RecSetSoundCacheMode(KvSound *sound, KvCacheMode mode) {
    RowScope scope;
    A::Record(scope, "SetSoundCacheMode", {(double)mode}, SoundName(sound), sound);
    if (auto next = A::Next(&KvInterface::SetSoundCacheMode))
        next(sound, mode);
}

void RecSetSoundVolume(float volume) {
    RowScope scope;
    // A float is stored as the double of the same value: 0.5f compares equal to 0.5, but 0.1f
    // becomes about 0.1000000015 and matches 0.1f, not 0.1.
    A::Record(scope, "SetSoundVolume", {volume});
    if (auto next = A::Next(&KvInterface::SetSoundVolume))
        next(volume);
}

// Platform requests: the key is the text, the parameter is not kept.
const char *RecCallExtension(const char *key, const char *parameter) {
    RowScope scope;
    A::Record(scope, "CallExtension", {}, Name(key));
    auto next = A::Next(&KvInterface::CallExtension);
    return next ? next(key, parameter) : nullptr;
}

int RecPlaySound(KvSound *sound, float volume, float pan, float pitch) {
    RowScope scope;
    A::Record(scope, "PlaySound", {volume, pan, pitch}, SoundName(sound), sound);
    auto next = A::Next(&KvInterface::PlaySound);
    return next ? next(sound, volume, pan, pitch) : 0;
}

void RecStopChannel(int channel) {
    RowScope scope;
    A::Record(scope, "StopChannel", {(double)channel});
    if (auto next = A::Next(&KvInterface::StopChannel))
        next(channel);
}

void RecSetChannelPan(int channel, float pan) {
    RowScope scope;
    A::Record(scope, "SetChannelPan", {(double)channel, pan});
    if (auto next = A::Next(&KvInterface::SetChannelPan))
        next(channel, pan);
}

void RecSetChannelVolume(int channel, float volume) {
    RowScope scope;
    A::Record(scope, "SetChannelVolume", {(double)channel, volume});
    if (auto next = A::Next(&KvInterface::SetChannelVolume))
        next(channel, volume);
}

void RecSetChannelPaused(int channel, bool paused) {
    RowScope scope;
    // Flags become 1 or 0: pausing channel 3 records {3, 1}, resuming it {3, 0}.
    A::Record(scope, "SetChannelPaused", {(double)channel, (double)paused});
    if (auto next = A::Next(&KvInterface::SetChannelPaused))
        next(channel, paused);
}

void RecSetChannelLooping(int channel, bool looping) {
    RowScope scope;
    A::Record(scope, "SetChannelLooping", {(double)channel, (double)looping});
    if (auto next = A::Next(&KvInterface::SetChannelLooping))
        next(channel, looping);
}

void RecSetChannelFrequency(int channel, float pitch) {
    RowScope scope;
    A::Record(scope, "SetChannelFrequency", {(double)channel, pitch});
    if (auto next = A::Next(&KvInterface::SetChannelFrequency))
        next(channel, pitch);
}

void RecSlideChannelVolume(int channel, float target, float seconds) {
    RowScope scope;
    A::Record(scope, "SlideChannelVolume", {(double)channel, target, seconds});
    if (auto next = A::Next(&KvInterface::SlideChannelVolume))
        next(channel, target, seconds);
}

void RecFadeOutChannel(int channel, float seconds) {
    RowScope scope;
    A::Record(scope, "FadeOutChannel", {(double)channel, seconds});
    if (auto next = A::Next(&KvInterface::FadeOutChannel))
        next(channel, seconds);
}

void RecPlayMusic(KvSound *sound, float volume, float fade_in) {
    RowScope scope;
    A::Record(scope, "PlayMusic", {volume, fade_in}, SoundName(sound), sound);
    if (auto next = A::Next(&KvInterface::PlayMusic))
        next(sound, volume, fade_in);
}

void RecStopMusic(float fade_out) {
    RowScope scope;
    A::Record(scope, "StopMusic", {fade_out});
    if (auto next = A::Next(&KvInterface::StopMusic))
        next(fade_out);
}

void RecPauseMusic(bool paused) {
    RowScope scope;
    A::Record(scope, "PauseMusic", {(double)paused});
    if (auto next = A::Next(&KvInterface::PauseMusic))
        next(paused);
}

void RecSetMusicLooping(bool looping) {
    RowScope scope;
    A::Record(scope, "SetMusicLooping", {(double)looping});
    if (auto next = A::Next(&KvInterface::SetMusicLooping))
        next(looping);
}

void RecSlideMusicVolume(float target, float seconds) {
    RowScope scope;
    A::Record(scope, "SlideMusicVolume", {target, seconds});
    if (auto next = A::Next(&KvInterface::SlideMusicVolume))
        next(target, seconds);
}

// Transform stack
void RecPushTransform(const Matrix4 *matrix) {
    RowScope scope;
    std::vector<double> numbers;
    // A null matrix gives an empty list, which keeps it apart from an identity matrix with its 16
    // numbers. The pointer goes on unchanged, so the original row decides what null means.
    if (matrix)
        numbers.assign(matrix->m, matrix->m + 16);
    A::Record(scope, "PushTransform", std::move(numbers));
    if (auto next = A::Next(&KvInterface::PushTransform))
        next(matrix);
}

void RecPopTransform() {
    RowScope scope;
    A::Record(scope, "PopTransform", {});
    if (auto next = A::Next(&KvInterface::PopTransform))
        next();
}

// Bitmaps
KvBitmap *RecGetBitmap(const char *name) {
    RowScope scope;
    A::Record(scope, "GetBitmap", {}, Name(name));
    auto next = A::Next(&KvInterface::GetBitmap);
    return next ? next(name) : nullptr;
}

KvBitmap *RecGetBitmapEx(const char *name, KvCacheMode mode) {
    RowScope scope;
    A::Record(scope, "GetBitmapEx", {(double)mode}, Name(name));
    auto next = A::Next(&KvInterface::GetBitmapEx);
    return next ? next(name, mode) : nullptr;
}

KvBitmap *RecLoadBitmap(const char *name, KvCacheMode mode) {
    RowScope scope;
    A::Record(scope, "LoadBitmap", {(double)mode}, Name(name));
    auto next = A::Next(&KvInterface::LoadBitmap);
    return next ? next(name, mode) : nullptr;
}

void RecReleaseBitmap(KvBitmap *bitmap) {
    RowScope scope;
    A::Record(scope, "ReleaseBitmap", {}, BitmapName(bitmap), bitmap);
    if (auto next = A::Next(&KvInterface::ReleaseBitmap))
        next(bitmap);
}

void RecSetBitmapCacheMode(KvBitmap *bitmap, KvCacheMode mode) {
    RowScope scope;
    A::Record(scope, "SetBitmapCacheMode", {(double)mode}, BitmapName(bitmap), bitmap);
    if (auto next = A::Next(&KvInterface::SetBitmapCacheMode))
        next(bitmap, mode);
}

KvBitmap *RecCreateBitmap(const char *name, int width, int height, bool render_target) {
    RowScope scope;
    // A 64 by 32 render target records {64, 32, 1}. The new bitmap does not exist yet at this
    // point, so the pointer stays null and the name is what a test can look for.
    A::Record(scope, "CreateBitmap", {(double)width, (double)height, (double)render_target},
              Name(name));
    auto next = A::Next(&KvInterface::CreateBitmap);
    return next ? next(name, width, height, render_target) : nullptr;
}

void RecSetBitmapFrame(KvBitmap *bitmap, int frame) {
    RowScope scope;
    A::Record(scope, "SetBitmapFrame", {(double)frame}, BitmapName(bitmap), bitmap);
    if (auto next = A::Next(&KvInterface::SetBitmapFrame))
        next(bitmap, frame);
}

// Drawing state, scissor and render targets
void RecClearScreen(float r, float g, float b) {
    RowScope scope;
    A::Record(scope, "ClearScreen", {r, g, b});
    if (auto next = A::Next(&KvInterface::ClearScreen))
        next(r, g, b);
}

bool RecSetScissorRectangle(int x, int y, int width, int height) {
    RowScope scope;
    A::Record(scope, "SetScissorRectangle", {(double)x, (double)y, (double)width, (double)height});
    auto next = A::Next(&KvInterface::SetScissorRectangle);
    return next ? next(x, y, width, height) : false;
}

void RecClearScissorRectangle() {
    RowScope scope;
    A::Record(scope, "ClearScissorRectangle", {});
    if (auto next = A::Next(&KvInterface::ClearScissorRectangle))
        next();
}

int RecPushScissorRectangle(int x, int y, int width, int height) {
    RowScope scope;
    A::Record(scope, "PushScissorRectangle", {(double)x, (double)y, (double)width, (double)height});
    auto next = A::Next(&KvInterface::PushScissorRectangle);
    return next ? next(x, y, width, height) : 0;
}

void RecPopScissorRectangle() {
    RowScope scope;
    A::Record(scope, "PopScissorRectangle", {});
    if (auto next = A::Next(&KvInterface::PopScissorRectangle))
        next();
}

int RecPushRenderTarget(KvBitmap *target) {
    RowScope scope;
    A::Record(scope, "PushRenderTarget", {}, BitmapName(target), target);
    auto next = A::Next(&KvInterface::PushRenderTarget);
    return next ? next(target) : 0;
}

int RecPopRenderTarget() {
    RowScope scope;
    A::Record(scope, "PopRenderTarget", {});
    auto next = A::Next(&KvInterface::PopRenderTarget);
    return next ? next() : 0;
}

void RecSetBlend(KvBlendMode mode) {
    RowScope scope;
    A::Record(scope, "SetBlend", {(double)mode});
    if (auto next = A::Next(&KvInterface::SetBlend))
        next(mode);
}

void RecSetPixelFilter(KvPixelFilter filter) {
    RowScope scope;
    A::Record(scope, "SetPixelFilter", {(double)filter});
    if (auto next = A::Next(&KvInterface::SetPixelFilter))
        next(filter);
}

void RecSetColor(float r, float g, float b) {
    RowScope scope;
    A::Record(scope, "SetColor", {r, g, b});
    if (auto next = A::Next(&KvInterface::SetColor))
        next(r, g, b);
}

void RecSetAlpha(float alpha) {
    RowScope scope;
    A::Record(scope, "SetAlpha", {alpha});
    if (auto next = A::Next(&KvInterface::SetAlpha))
        next(alpha);
}

void RecSetTextAlign(KvTextAlign align) {
    RowScope scope;
    A::Record(scope, "SetTextAlign", {(double)align});
    if (auto next = A::Next(&KvInterface::SetTextAlign))
        next(align);
}

void RecSetTextboxWidth(float width) {
    RowScope scope;
    A::Record(scope, "SetTextboxWidth", {width});
    if (auto next = A::Next(&KvInterface::SetTextboxWidth))
        next(width);
}

void RecSetTextTransform(float scale_x, float scale_y, float angle) {
    RowScope scope;
    A::Record(scope, "SetTextTransform", {scale_x, scale_y, angle});
    if (auto next = A::Next(&KvInterface::SetTextTransform))
        next(scale_x, scale_y, angle);
}

// Drawing
void RecDrawBitmap(KvBitmap *bitmap, float x, float y) {
    RowScope scope;
    A::Record(scope, "DrawBitmap", {x, y}, BitmapName(bitmap), bitmap);
    if (auto next = A::Next(&KvInterface::DrawBitmap))
        next(bitmap, x, y);
}

void RecDrawBitmapRS(KvBitmap *bitmap, float x, float y, float angle, float scale) {
    RowScope scope;
    A::Record(scope, "DrawBitmapRS", {x, y, angle, scale}, BitmapName(bitmap), bitmap);
    if (auto next = A::Next(&KvInterface::DrawBitmapRS))
        next(bitmap, x, y, angle, scale);
}

void RecDrawBitmapLine(KvBitmap *bitmap, const Vector2 *a, const Vector2 *b, float width_a,
                       float width_b, const ColorRGBA *color_a, const ColorRGBA *color_b) {
    RowScope scope;
    // Absent points and colours are left out, not filled with zeros, so positions shift. A call
    // with all four gives 14 numbers: the two points, the widths at index 4 and 5, then the two
    // colours. With one point null the widths move to 2 and 3; with both points but no colours 6
    // numbers remain. The count does not say which of the two points or colours was null.
    std::vector<double> numbers;
    if (a)
        numbers.insert(numbers.end(), {a->x, a->y});
    if (b)
        numbers.insert(numbers.end(), {b->x, b->y});
    numbers.insert(numbers.end(), {width_a, width_b});
    if (color_a)
        numbers.insert(numbers.end(), {color_a->r, color_a->g, color_a->b, color_a->a});
    if (color_b)
        numbers.insert(numbers.end(), {color_b->r, color_b->g, color_b->b, color_b->a});
    A::Record(scope, "DrawBitmapLine", std::move(numbers), BitmapName(bitmap), bitmap);
    if (auto next = A::Next(&KvInterface::DrawBitmapLine))
        next(bitmap, a, b, width_a, width_b, color_a, color_b);
}

void RecDrawSubBitmap(KvBitmap *bitmap, float x, float y, float left, float top, float right,
                      float bottom) {
    RowScope scope;
    A::Record(scope, "DrawSubBitmap", {x, y, left, top, right, bottom}, BitmapName(bitmap),
              bitmap);
    if (auto next = A::Next(&KvInterface::DrawSubBitmap))
        next(bitmap, x, y, left, top, right, bottom);
}

float RecDrawText(KvFont *font, float x, float y, const char *format, ...) {
    RowScope scope;
    va_list args;
    va_start(args, format);
    std::string text = RecordingLog::FormatArgs(format, args);
    va_end(args);
    // The text field holds the string after formatting, so the font is recorded by its pointer
    // alone, without its name.
    A::Record(scope, "DrawText", {x, y}, text, font);
    auto next = A::Next(&KvInterface::DrawText);
    return next ? next(font, x, y, "%s", text.c_str()) : 0.0f;
}

void RecDrawRect(float x, float y, float width, float height) {
    RowScope scope;
    A::Record(scope, "DrawRect", {x, y, width, height});
    if (auto next = A::Next(&KvInterface::DrawRect))
        next(x, y, width, height);
}

void RecDrawLine(float x0, float y0, float x1, float y1) {
    RowScope scope;
    A::Record(scope, "DrawLine", {x0, y0, x1, y1});
    if (auto next = A::Next(&KvInterface::DrawLine))
        next(x0, y0, x1, y1);
}

void RecDrawLineVertices(const KvVertex *two_vertices) {
    RowScope scope;
    std::vector<double> numbers;
    AddVertices(&numbers, two_vertices, 2);
    A::Record(scope, "DrawLineVertices", std::move(numbers));
    if (auto next = A::Next(&KvInterface::DrawLineVertices))
        next(two_vertices);
}

void RecDrawQuad(KvBitmap *bitmap, const KvVertex *four_vertices) {
    RowScope scope;
    std::vector<double> numbers;
    AddVertices(&numbers, four_vertices, 4);
    A::Record(scope, "DrawQuad", std::move(numbers), BitmapName(bitmap), bitmap);
    if (auto next = A::Next(&KvInterface::DrawQuad))
        next(bitmap, four_vertices);
}

void RecDrawVertices(KvBitmap *bitmap, const KvVertex *vertices, int32_t vertex_count,
                     const uint16_t *indices, int32_t index_count) {
    RowScope scope;
    // The two counts come first, so vertex i starts at index 2 + 6 * i: with 3 vertices and 3
    // indices the list has 20 numbers and the second vertex's x is at 8. The index values
    // themselves are not recorded, and null vertices leave just the counts.
    std::vector<double> numbers{(double)vertex_count, (double)index_count};
    AddVertices(&numbers, vertices, vertex_count);
    A::Record(scope, "DrawVertices", std::move(numbers), BitmapName(bitmap), bitmap);
    if (auto next = A::Next(&KvInterface::DrawVertices))
        next(bitmap, vertices, vertex_count, indices, index_count);
}

void RecSetProjectionParameters(float near_plane, float middle_plane, float far_plane) {
    RowScope scope;
    A::Record(scope, "SetProjectionParameters", {near_plane, middle_plane, far_plane});
    if (auto next = A::Next(&KvInterface::SetProjectionParameters))
        next(near_plane, middle_plane, far_plane);
}

void RecSetDepth(float z) {
    RowScope scope;
    A::Record(scope, "SetDepth", {z});
    if (auto next = A::Next(&KvInterface::SetDepth))
        next(z);
}

void RecClearDepth(float depth) {
    RowScope scope;
    A::Record(scope, "ClearDepth", {depth});
    if (auto next = A::Next(&KvInterface::ClearDepth))
        next(depth);
}

} // namespace

KvRecorder::KvRecorder() {
    // In this fallback table the rows Override does not set stay null and cannot be called; the
    // ones it sets find a null original and give their default answer.
    memset(&own_table_, 0, sizeof(own_table_));
    previous_kv_ = kv;
    table_ = kv != nullptr ? kv : &own_table_;
    kv = table_;
    std::lock_guard<std::mutex> guard(g_current_lock);
    // With a recorder already there the table holds recording rows. Copying it now would store
    // those as the originals, and a forwarded call would call itself without end, so the copy
    // comes from the earlier recorder. For the same reason the first recorder copies the table
    // before Override.
    previous_recorder_ = g_current;
    if (previous_recorder_) {
        // The rows already record; this one takes over and goes on to the same rows.
        original_ = previous_recorder_->original_;
    } else {
        original_ = *table_;
        Override(table_);
    }
    g_current = this;
}

KvRecorder::~KvRecorder() {
    {
        // g_current and the table change under one lock, so a row on another thread that looks up
        // its original meanwhile waits, then finds either the earlier recorder's equal copy or
        // none, and with none gives its default answer.
        std::lock_guard<std::mutex> guard(g_current_lock);
        g_current = previous_recorder_;
        // Only the first recorder changed the table, so only it puts the rows back; a nested one
        // leaves them recording for the one before.
        if (!previous_recorder_)
            Restore(table_);
    }
    kv = previous_kv_;
}

// The one list of recorded rows. A new row needs a Rec function and a line here; Restore learns of
// it by running this same list. Rows not named here keep what they hold: the core's function in a
// live table, null in Restore's scratch one.
void KvRecorder::Override(KvInterface *table) {
    table->Print = RecPrint;
    table->Log = RecLog;
    table->Popup = RecPopup;
    table->GetFont = RecGetFont;
    table->LoadFont = RecLoadFont;
    table->ReleaseFont = RecReleaseFont;
    table->GetSound = RecGetSound;
    table->LoadSound = RecLoadSound;
    table->GetSoundEx = RecGetSoundEx;
    table->ReleaseSound = RecReleaseSound;
    table->SetSoundCacheMode = RecSetSoundCacheMode;
    table->SetSoundVolume = RecSetSoundVolume;
    table->PlaySound = RecPlaySound;
    table->CallExtension = RecCallExtension;
    table->StopChannel = RecStopChannel;
    table->SetChannelPan = RecSetChannelPan;
    table->SetChannelVolume = RecSetChannelVolume;
    table->SetChannelPaused = RecSetChannelPaused;
    table->SetChannelLooping = RecSetChannelLooping;
    table->SetChannelFrequency = RecSetChannelFrequency;
    table->SlideChannelVolume = RecSlideChannelVolume;
    table->FadeOutChannel = RecFadeOutChannel;
    table->PlayMusic = RecPlayMusic;
    table->StopMusic = RecStopMusic;
    table->PauseMusic = RecPauseMusic;
    table->SetMusicLooping = RecSetMusicLooping;
    table->SlideMusicVolume = RecSlideMusicVolume;
    table->PushTransform = RecPushTransform;
    table->PopTransform = RecPopTransform;
    table->GetBitmap = RecGetBitmap;
    table->GetBitmapEx = RecGetBitmapEx;
    table->LoadBitmap = RecLoadBitmap;
    table->ReleaseBitmap = RecReleaseBitmap;
    table->SetBitmapCacheMode = RecSetBitmapCacheMode;
    table->CreateBitmap = RecCreateBitmap;
    table->SetBitmapFrame = RecSetBitmapFrame;
    table->ClearScreen = RecClearScreen;
    table->SetScissorRectangle = RecSetScissorRectangle;
    table->ClearScissorRectangle = RecClearScissorRectangle;
    table->PushScissorRectangle = RecPushScissorRectangle;
    table->PopScissorRectangle = RecPopScissorRectangle;
    table->PushRenderTarget = RecPushRenderTarget;
    table->PopRenderTarget = RecPopRenderTarget;
    table->SetBlend = RecSetBlend;
    table->SetPixelFilter = RecSetPixelFilter;
    table->SetColor = RecSetColor;
    table->SetAlpha = RecSetAlpha;
    table->SetTextAlign = RecSetTextAlign;
    table->SetTextboxWidth = RecSetTextboxWidth;
    table->SetTextTransform = RecSetTextTransform;
    table->DrawBitmap = RecDrawBitmap;
    table->DrawBitmapRS = RecDrawBitmapRS;
    table->DrawBitmapLine = RecDrawBitmapLine;
    table->DrawSubBitmap = RecDrawSubBitmap;
    table->DrawText = RecDrawText;
    table->DrawRect = RecDrawRect;
    table->DrawLine = RecDrawLine;
    table->DrawLineVertices = RecDrawLineVertices;
    table->DrawQuad = RecDrawQuad;
    table->DrawVertices = RecDrawVertices;
    table->SetProjectionParameters = RecSetProjectionParameters;
    table->SetDepth = RecSetDepth;
    table->ClearDepth = RecClearDepth;
}

void KvRecorder::Restore(KvInterface *table) const {
    // Puts back every row that still holds a recording row; a row the core has rewritten since
    // (a renderer change fills the table anew) is left as the core wrote it.
    KvInterface recording;
    // A scratch table filled by Override gives the address of each recording row; rows that are
    // not recorded stay null there, which tells the loop to leave them alone.
    memset(&recording, 0, sizeof(recording));
    Override(&recording);
    void *rows[kRowCount], *ours[kRowCount], *before[kRowCount];
    memcpy(rows, table, sizeof(rows));
    memcpy(ours, &recording, sizeof(ours));
    memcpy(before, &original_, sizeof(before));
    // Say row 5 still holds its recording function: it gets before[5]. If the core has replaced
    // it, rows[5] differs from ours[5] and stays. The recorder's own fallback table gets its nulls
    // back this way.
    for (int i = 0; i < kRowCount; ++i) {
        if (ours[i] != nullptr && rows[i] == ours[i])
            rows[i] = before[i];
    }
    memcpy(table, rows, sizeof(rows));
}

// Runs with g_current_lock held by Record, so it must not call a row or take that lock again.
void KvRecorder::Add(Call call) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(std::move(call));
}

// Returns a copy, so calls recorded later do not change what the test holds, and no lock is needed
// to go through it.
std::vector<KvRecorder::Call> KvRecorder::Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

std::vector<KvRecorder::Call> KvRecorder::Calls(const std::string &row) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Call> found;
    for (const Call &call : calls_)
        if (call.row == row)
            found.push_back(call);
    return found;
}

std::vector<std::string> KvRecorder::Rows() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> rows;
    for (const Call &call : calls_)
        rows.push_back(call.row);
    return rows;
}

int KvRecorder::Count(const std::string &row) const {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (const Call &call : calls_)
        if (call.row == row)
            count++;
    return count;
}

// The whole text must match: for a printf-style row that is the formatted string, so "Score 5" is
// not found by "Score".
int KvRecorder::Count(const std::string &row, const std::string &text) const {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (const Call &call : calls_)
        if (call.row == row && call.text == text)
            count++;
    return count;
}

// Forgets the calls so far but stays installed, so the next outer call becomes the first entry.
void KvRecorder::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.clear();
}
