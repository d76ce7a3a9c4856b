// The engine interface table and the records the program shares with the core.
// The program reaches every core service through `kv`; the table is written only
// during pre-initialisation on the main thread and read from any thread afterwards.
#ifndef KORVA_INTERFACE_H
#define KORVA_INTERFACE_H

#include <atomic>
#include <cstddef>
#include <cstdint>

// Lets the compiler check the arguments of the printf-style operations at every call site.
#if defined(__GNUC__)
#define KV_INTERFACE_PRINTF(format_index, args_index)                                              \
    __attribute__((format(printf, format_index, args_index)))
#else
#define KV_INTERFACE_PRINTF(format_index, args_index)
#endif

// Version of the table layout a program is built against; the core accepts this one only.
const int32_t KV_API_VERSION = 1243;
// Build number of the core itself, shown in the log header.
const int32_t KV_CORE_VERSION = 2309;

// Resource and service records defined by the modules that own them.
struct KvBitmap;
struct KvFont;
struct KvSound;
struct KvShader;
struct KvMutex;
struct KvFileHandle;
struct RendImpTexture;
struct Matrix4;
struct Vector2;
struct ColorRGBA;

struct KvInterface;

// Thread handle (null when a thread was refused) and the OS identity of a thread.
typedef void *KvThreadHandle;
typedef uintptr_t KvThreadId;
typedef void (*KvThreadFunction)(void *argument);

// What a resource keeps. Flags; 16 asks a lookup not to create or count anything.
typedef uint8_t KvCacheMode;
enum : uint8_t {
    KV_CACHE_NOTHING = 0,
    KV_CACHE_SW_DATA = 2,
    KV_CACHE_HW_DATA = 4,
    KV_CACHE_DEFAULT = 4,
    KV_CACHE_FULL_DATA = 6,
    KV_CACHE_LOOKUP_ONLY = 16,
};

// How the renderer borders a bitmap inside its power-of-two texture.
typedef int16_t KvPackMode;
enum : int16_t {
    KV_PACK_PAD_EXPAND = 0,
    KV_PACK_UNFILLED = 1,
    KV_PACK_PAD_TRANSPARENT = 2,
    KV_PACK_NO_PADDING = 3,
};

// Renderers other than the OpenGL one treat unknown values as NORMAL.
typedef int32_t KvBlendMode;
enum : int32_t {
    KV_BLEND_NORMAL = 0,
    KV_BLEND_ADDITIVE = 1,
    KV_BLEND_REPLACE = 2,
};

typedef int32_t KvPixelFilter;
enum : int32_t {
    KV_FILTER_POINT = 0,
    KV_FILTER_LINEAR = 1,
};

// Text alignment flags; 0 is top-left. RIGHT wins over HCENTER, BOTTOM over VCENTER.
typedef int32_t KvTextAlign;
enum : int32_t {
    KV_ALIGN_TOP_LEFT = 0,
    KV_ALIGN_RIGHT = 1,
    KV_ALIGN_BOTTOM = 2,
    KV_ALIGN_VCENTER = 4,
    KV_ALIGN_HCENTER = 8,
    KV_ALIGN_CENTER = 12,
};

// Prefix kinds of kv->GetPath and kv->GetPathEx.
enum : int32_t {
    KV_PATH_USER = 0,
    KV_PATH_RES = 1,
    KV_PATH_LOGS = 2,
    KV_PATH_CACHE = 3,
};

// Request types of kv->HttpRequest.
enum : int32_t {
    KV_HTTP_POST = 1,
    KV_HTTP_GET = 2,
    KV_HTTP_HEAD = 3,
    KV_HTTP_PUT = 4,
    KV_HTTP_DELETE = 5,
};

// Log and popup levels.
enum : int32_t {
    KV_LOG_INFO = 0,
    KV_LOG_WARNING = 1,
    KV_LOG_ERROR = 2,
    KV_LOG_SYSTEM = 3,
};

// Local date and time, as kv->GetDateTime gives it. All zero when the clock's time is one no
// calendar can show: there is no date (KV_IsDate).
struct KvDateTime {
    int32_t year;   // full year, e.g. 2013
    int32_t month;  // 1..12
    int32_t day;    // 1..31
    int32_t hour;   // 0..23
    int32_t minute; // 0..59
    int32_t second; // 0..60
};

inline bool KV_IsDate(const KvDateTime &date) { return date.month != 0; }

// Data buffer of the HTTP client. A reply the client fills is followed by one
// 0 byte that `length` does not count; release with kv->FreeBuffer.
struct KvBuffer {
    char *data;
    int32_t length;
    int32_t expected_length; // the reply's Content-Length
};

// Result of kv->FindFiles; release with kv->FreeFileList.
struct KvFileList {
    char **names;
    int32_t count;
};

// Vertex of every drawing path. The colour bytes are B, G, R, A (the word
// 0xAARRGGBB on little-endian) when the renderer asks for BGRA colours, else
// R, G, B, A. Left uninitialised by default construction.
struct KvVertex {
    float x, y, z;
    union {
        uint32_t color;
        uint8_t color_bytes[4];
    };
    float u, v;
};
static_assert(sizeof(KvVertex) == 24, "KvVertex is 24 bytes");

// Runs on vertices before they are batched; may change them in place.
typedef int32_t (*KvVertexCallback)(KvVertex *vertices, int32_t count, int32_t value);

// The display parameters: the program's requested settings, copied whole.
struct KvVideoParams {
    int32_t width;
    int32_t height;
    bool windowed;
    bool no_sound;
    uint8_t reserved_flag; // program records set it to 1; nothing depends on it
    bool multitouch;
    int32_t min_frame_ms;
    bool console_open;
    bool renderer_ready;
    bool developer_mode;
    void *reserved_pointer;
    const char *locale;
    // Set by kv->RequestShutdown from any thread with an atomic store; a program thread reads it
    // with an atomic load (__atomic_load_n).
    bool quit_requested;
    bool reference_counting;
    int32_t reference_width;
    int32_t reference_height;
    // Zero padding to the fixed block size, whatever the pointer width.
    uint8_t reserved[sizeof(void *) == 8 ? 52 : 64];
};
static_assert(sizeof(KvVideoParams) == 104, "KvVideoParams is a 104-byte block");

// A copy of a record other threads may ask to quit meanwhile: the quit flag is read as they write
// it (atomically), where a plain copy of the block would read it as they write it.
inline KvVideoParams KvCopyVideoParams(const KvVideoParams &from) {
    KvVideoParams to;
    __builtin_memset(&to, 0, sizeof(to));
    to.width = from.width;
    to.height = from.height;
    to.windowed = from.windowed;
    to.no_sound = from.no_sound;
    to.reserved_flag = from.reserved_flag;
    to.multitouch = from.multitouch;
    to.min_frame_ms = from.min_frame_ms;
    to.console_open = from.console_open;
    to.renderer_ready = from.renderer_ready;
    to.developer_mode = from.developer_mode;
    to.reserved_pointer = from.reserved_pointer;
    to.locale = from.locale;
    to.quit_requested = __atomic_load_n(&from.quit_requested, __ATOMIC_ACQUIRE);
    to.reference_counting = from.reference_counting;
    to.reference_width = from.reference_width;
    to.reference_height = from.reference_height;
    __builtin_memcpy(to.reserved, from.reserved, sizeof(to.reserved));
    return to;
}

// Screen record: the buffer the program draws to and the desktop around it.
struct KvScreenInfo {
    int32_t width;
    int32_t height;
    bool can_rotate;
    int32_t orientation; // 1 when width < height, else 4
    int32_t desktop_width;
    int32_t desktop_height;
};

// Device record, filled at pre-initialisation for the running platform.
struct KvDeviceInfo {
    int32_t platform_id;
    int32_t size_class;
    char model[32];
    char operating_system[256];
    char unique_id[256];
    char gpu[128];
    char cpu[128];
};

// Event types of KvEvent::type.
enum KvEventType : int32_t {
    KV_EVENT_NONE = 0,
    KV_EVENT_CHAR = 1,
    KV_EVENT_POINTER_MOVE = 2,
    KV_EVENT_WHEEL = 4,
    KV_EVENT_BUTTON_UP = 5,
    KV_EVENT_BUTTON_DOWN = 6,
    KV_EVENT_CONSOLE_COMMAND = 7,
    KV_EVENT_KEY_DOWN = 8,
    KV_EVENT_KEY_UP = 9,
    KV_EVENT_ACTIVATION = 10,
    KV_EVENT_REINIT = 11,
    KV_EVENT_RESIZED = 12,
    KV_EVENT_EXIT = 13,
    KV_EVENT_RENDER_TARGET = 17,
    KV_EVENT_PRE_VIDEO_INIT = 18,
    KV_EVENT_GC_PLAYER = 19,
    KV_EVENT_GC_ACHIEVEMENT = 20,
    KV_EVENT_GC_SCORES = 21,
    KV_EVENT_GC_SCORE = 22,
    KV_EVENT_SOCIAL = 36,
    KV_EVENT_CUSTOM = 63,
};

// Payload of pointer events (move, wheel, button up and down).
struct KvPointerEvent {
    int8_t index; // pointer index; 0 for the mouse
    int32_t x;    // program pixels, y down
    int32_t y;
    int16_t button; // key code of the button: 510 left, 511 right
    int16_t wheel;  // 120 per notch
    int32_t prev_x; // this pointer's position at its previous event
    int32_t prev_y;
    uint8_t flag; // passed through from the constructors; nothing reads it
};

struct KvResizedEvent {
    int16_t width;
    int16_t height;
};

struct KvPreVideoInitEvent {
    KvInterface *kv;
    KvVideoParams *parms; // the program record's parms; the receiver may change them
};

// Game Center sign-in. Texts live in platform buffers; both null on failure.
struct KvGcPlayerEvent {
    uint8_t success;
    char *player_id;
    char *player_alias;
};

// `id` is owned: the core frees it after dispatch.
struct KvGcAchievementEvent {
    char *id;
    uint8_t completed;
    float percent;
    uint8_t hidden;
};

// One score of a KV_EVENT_GC_SCORES list; the three texts are owned.
struct KvGcScoreEntry {
    char *player_id;
    char *player_alias;
    int32_t rank;
    int32_t value;
    char *formatted_value;
};

struct KvGcScoresEvent {
    int32_t count;
    KvGcScoreEntry *entries; // owned, with their texts
};

// `category` is owned: the core frees it after dispatch.
struct KvGcScoreEvent {
    char *category;
    int32_t score;
    uint8_t success;
};

struct KvSocialEvent {
    char *texts[3]; // owned
    int32_t value;
};

struct KvCustomEvent {
    char *texts[3]; // not owned
};

// Event record of the core's queue and of the program's OnEvent, passed by value.
// Only the payload member named by `type` has meaning.
struct KvEvent {
    int32_t type; // a KvEventType
    union {
        KvPointerEvent pointer;              // 2, 4, 5, 6
        int8_t character;                    // 1
        const char *command;                 // 7, valid during the dispatch only
        int32_t key_code;                    // 8, 9
        uint8_t flag;                        // 10: 1 inactive, 0 active; 11: 0 before, 1 after
        KvResizedEvent resized;              // 12
        KvBitmap *render_target;             // 17
        KvPreVideoInitEvent pre_video_init;  // 18
        KvGcPlayerEvent gc_player;           // 19
        KvGcAchievementEvent gc_achievement; // 20
        KvGcScoresEvent gc_scores;           // 21
        KvGcScoreEvent gc_score;             // 22
        KvSocialEvent social;                // 36
        KvCustomEvent custom;                // 63
    };
};
static_assert(sizeof(KvEvent) <= 40, "KvEvent stays a small by-value record");

// The five shader operations the interface table's last entry points to.
struct KvShaderTable {
    KvShader *(*GetShader)(const char *name);
    void (*SetShader)(KvShader *shader);
    void (*SetShaderTexture)(int32_t stage, RendImpTexture *texture);
    void (*SetShaderParameter)(int32_t a, int32_t b, int32_t c);
    void (*DrawBitmapRSWithShader)(KvBitmap *bitmap, float x, float y, float angle, float scale);
};

// The engine interface table: 133 operations in this fixed order, then the
// shader table. Programs call by position, so never reorder or insert.
struct KvInterface {
    // Log and popups
    int (*Print)(const char *format, ...) KV_INTERFACE_PRINTF(1, 2);
    int (*Log)(int level, const char *format, ...) KV_INTERFACE_PRINTF(2, 3);
    int (*Popup)(int level, const char *format, ...) KV_INTERFACE_PRINTF(2, 3);
    // Threads, mutexes and the clock
    void (*Sleep)(int32_t milliseconds);
    int32_t (*GetTime)();
    uint32_t (*GetSystemTime)();
    KvDateTime (*GetDateTime)();
    KvMutex *(*GetMutex)(const char *name);
    void (*DestroyMutex)(KvMutex *mutex);
    int (*LockMutex)(KvMutex *mutex);
    int (*UnlockMutex)(KvMutex *mutex);
    KvThreadHandle (*CreateThread)(const char *name, KvThreadFunction function, void *argument,
                                   int flags);
    KvThreadId (*GetCurrentThreadId)();
    bool (*IsMainThread)();
    void (*LockMainLoop)();
    void (*UnlockMainLoop)();
    // Fonts
    KvFont *(*GetFont)(const char *name);
    KvFont *(*LoadFont)(const char *name);
    bool (*RecreateFontAtlas)(KvFont *font);
    void (*ReleaseFont)(KvFont *font);
    bool (*SaveFont)(KvFont *font, const char *file_name);
    // Platform and lifecycle
    const char *(*SetCursor)(const char *cursor_name);
    void (*RequestShutdown)();
    bool (*ReinitializeWithParameters)(KvVideoParams params);
    const char *(*CallExtension)(const char *key, const char *parameter);
    // Files
    char *(*GetPath)(int kind, const char *format, ...)KV_INTERFACE_PRINTF(2, 3);
    char *(*GetPathEx)(char *buffer, int size, int kind, const char *format,
                       ...)KV_INTERFACE_PRINTF(4, 5);
    bool (*CreateDirectory)(const char *path);
    void (*AddSearchPath)(const char *path, bool add_first);
    void (*RemoveSearchPath)(const char *path);
    const char *(*GetSearchPath)(int index);
    int (*GetNumSearchPaths)();
    bool (*DeleteFile)(const char *path);
    KvFileHandle *(*OpenFile)(const char *name, const char *mode);
    int (*CloseFile)(KvFileHandle *handle);
    int (*ReadFile)(void *buffer, int length, KvFileHandle *handle);
    int (*WriteFile)(const void *data, int length, KvFileHandle *handle);
    int (*FlushFile)(KvFileHandle *handle);
    int (*TellFile)(KvFileHandle *handle);
    bool (*SeekFile)(KvFileHandle *handle, int offset, int origin);
    int (*FileGetChar)(KvFileHandle *handle);
    bool (*FileSeek)(KvFileHandle *handle, int offset, int origin);
    int (*FileTell)(KvFileHandle *handle);
    int (*FileRead)(void *buffer, int size, int count, KvFileHandle *handle);
    int (*FileWrite)(const void *data, int size, int count, KvFileHandle *handle);
    bool (*FindFiles)(KvFileList *list, const char *folder, const char *wildcard, bool recurse);
    void (*FreeFileList)(KvFileList *list);
    // HTTP. `cancel` is null or a word that another thread sets to 1 while the request runs to
    // abandon it; the request reads it as it goes, so both sides use it as an atomic.
    int (*HttpRequest)(int type, const char *url, const char *content_type, const char *body,
                       int body_length, KvBuffer *reply, const std::atomic<int> *cancel);
    int (*HttpRequestRaw)(int type, const char *url, const char *header, int header_length,
                          const char *body, int body_length, KvBuffer *header_reply,
                          KvBuffer *body_reply, const std::atomic<int> *cancel);
    KvBuffer (*CreateBuffer)(int size);
    void (*FreeBuffer)(KvBuffer *buffer);
    // Key states
    int32_t (*GetKeyState)(int key_code);
    void (*SetKeyState)(int key_code, int32_t state);
    float (*GetKeyStateFloat)(int index);
    void (*SetKeyStateFloat)(int index, float value);
    // Sounds
    KvSound *(*GetSound)(const char *name);
    KvSound *(*LoadSound)(const char *name);
    KvSound *(*GetSoundEx)(const char *name, KvCacheMode mode);
    void (*ReleaseSound)(KvSound *sound);
    void (*SetSoundCacheMode)(KvSound *sound, KvCacheMode mode);
    // Channels and music
    void (*SetSoundVolume)(float volume);
    int (*PlaySound)(KvSound *sound, float volume, float pan, float pitch);
    void (*StopChannel)(int channel);
    void (*SetChannelPan)(int channel, float pan);
    void (*SetChannelVolume)(int channel, float volume);
    void (*SetChannelPaused)(int channel, bool paused);
    void (*SetChannelLooping)(int channel, bool looping);
    void (*SetChannelFrequency)(int channel, float pitch);
    bool (*IsChannelPlaying)(int channel);
    KvSound *(*GetChannelSound)(int channel);
    void (*SlideChannelVolume)(int channel, float target_volume, float seconds);
    void (*FadeOutChannel)(int channel, float seconds);
    void (*PlayMusic)(KvSound *sound, float volume, float fade_in_seconds);
    void (*StopMusic)(float fade_out_seconds);
    void (*PauseMusic)(bool paused);
    void (*SetMusicLooping)(bool looping);
    KvSound *(*GetCurrentMusic)();
    void (*SlideMusicVolume)(float target_volume, float seconds);
    // Transform, projection and vertex-callback stacks
    void (*PushTransform)(const Matrix4 *matrix);
    void (*PopTransform)();
    void (*GetTransform)(Matrix4 *out);
    void (*PushProjectionTransform)(const Matrix4 *matrix);
    void (*PopProjectionTransform)();
    void (*GetProjectionTransform)(Matrix4 *out);
    void (*PushVertexCallback)(KvVertexCallback callback, int32_t value);
    void (*PopVertexCallback)();
    bool (*RemoveVertexCallback)(KvVertexCallback callback, int32_t value);
    void (*ApplyVertexCallbacks)(KvVertex *vertex);
    // Bitmaps
    KvBitmap *(*GetBitmap)(const char *name);
    KvBitmap *(*GetBitmapEx)(const char *name, KvCacheMode mode);
    KvBitmap *(*LoadBitmap)(const char *name, KvCacheMode mode);
    void (*ReleaseBitmap)(KvBitmap *bitmap);
    bool (*SaveBitmap)(KvBitmap *bitmap, const char *file_name, int jpeg_quality);
    void (*RefreshBitmap)(KvBitmap *bitmap);
    void (*ResizeBitmap)(KvBitmap *bitmap, int width, int height);
    void (*SetBitmapCacheMode)(KvBitmap *bitmap, KvCacheMode mode);
    KvBitmap *(*CreateBitmap)(const char *name, int width, int height, bool render_target);
    void (*SetBitmapFrame)(KvBitmap *bitmap, int frame);
    // Drawing state, scissor and render targets
    void (*ClearScreen)(float r, float g, float b);
    bool (*SetScissorRectangle)(int x, int y, int width, int height);
    void (*ClearScissorRectangle)();
    int (*PushScissorRectangle)(int x, int y, int width, int height);
    void (*PopScissorRectangle)();
    int (*PushRenderTarget)(KvBitmap *target);
    int (*PopRenderTarget)();
    KvBitmap *(*GetRenderTarget)();
    void (*SetBlend)(KvBlendMode mode);
    void (*SetPixelFilter)(KvPixelFilter filter);
    void (*SetColor)(float r, float g, float b);
    void (*SetAlpha)(float alpha);
    void (*SetTextAlign)(KvTextAlign align);
    void (*SetTextboxWidth)(float width);
    void (*SetTextTransform)(float scale_x, float scale_y, float angle);
    // Drawing
    void (*DrawBitmap)(KvBitmap *bitmap, float x, float y);
    void (*DrawBitmapRS)(KvBitmap *bitmap, float x, float y, float angle, float scale);
    void (*DrawBitmapLine)(KvBitmap *bitmap, const Vector2 *a, const Vector2 *b, float width_a,
                           float width_b, const ColorRGBA *color_a, const ColorRGBA *color_b);
    void (*DrawSubBitmap)(KvBitmap *bitmap, float x, float y, float source_left, float source_top,
                          float source_right, float source_bottom);
    float (*DrawText)(KvFont *font, float x, float y, const char *format, ...)
        KV_INTERFACE_PRINTF(4, 5);
    void (*DrawRect)(float x, float y, float width, float height);
    void (*DrawLine)(float x0, float y0, float x1, float y1);
    void (*DrawLineVertices)(const KvVertex *two_vertices);
    void (*DrawQuad)(KvBitmap *bitmap, const KvVertex *four_vertices);
    void (*DrawVertices)(KvBitmap *bitmap, const KvVertex *vertices, int32_t vertex_count,
                         const uint16_t *indices, int32_t index_count);
    void (*GetTextSize)(KvFont *font, float *width, float *height, const char *format, ...)
        KV_INTERFACE_PRINTF(4, 5);
    float (*GetTextWidth)(KvFont *font, const char *format, ...) KV_INTERFACE_PRINTF(2, 3);
    float (*GetTextHeight)(KvFont *font, const char *format, ...) KV_INTERFACE_PRINTF(2, 3);
    void (*SetProjectionParameters)(float near_plane, float middle_plane, float far_plane);
    void (*SetDepth)(float z);
    float (*GetDepth)();
    void (*ClearDepth)(float depth);
    void (*SetRenderStateb)(int32_t state, bool value);
    void (*SetRenderStatef)(int32_t state, float value);
    void (*SetRenderStatei)(int32_t state, int32_t value);
    // Entry 134
    KvShaderTable *shaders;
};
static_assert(sizeof(KvInterface) == 134 * sizeof(void *), "KvInterface holds 134 pointer entries");

// The program record: identity, requested display settings and the five callbacks.
struct KvProgram {
    int32_t interface_version; // KV_API_VERSION
    char id[32];
    char title[128];
    char version[16];
    char developer_name[64];
    KvInterface *kv; // written by the core when it loads the program
    KvVideoParams parms;
    bool (*Init)();
    void (*Shutdown)();
    void (*Update)(float seconds);
    void (*Draw)(float seconds);
    int (*OnEvent)(KvEvent event);
};

// The one interface table, shared by the core and the program; null until
// pre-initialisation.
extern KvInterface *kv;

#endif // KORVA_INTERFACE_H
