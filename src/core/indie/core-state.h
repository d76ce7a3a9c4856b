// The core state: the interface table behind `kv`, the loaded program record, the lifecycle,
// configuration and renderer flags every core module reads, and the reset that starts a run.
// Written on the main thread during pre-initialisation; afterwards each group is guarded as its
// owning module says (the quit flag may be set from any thread).
//
// Modules with state of their own keep it in their own file and reset it from KVI_ResetState;
// each module also fills its own rows of the interface table from KVI_FillInterface (see
// core-state.cpp for the list of both).
#pragma once

#include <atomic>
#include <cstdint>

#include "korva-interface.h"
#include "korva-settings.h"
#include "korva-string.h"

class RendImp;
class SoundImp;
class ImageLoaderImp;

// A popup raised off the main thread, waiting to be shown at the frame end. The queue of these
// lives with the log and is guarded by core mutex PRINT.
struct QueuedPopup {
    int32_t level = 0;
    OwnedString text;
};

// Size of the identity copies that name the per-user folders, terminator included.
const int KV_IDENTITY_COPY_SIZE = 32;

struct KvState {
    // Links. `kv` must stay the first member: renderer and sound implementations receive the
    // state and read the table from its first word.
    KvInterface *kv = nullptr;
    KvProgram *program = nullptr; // linked at the end of pre-initialisation
    KvScreenInfo *screen = nullptr;
    ImageLoaderImp *image_loader = nullptr;

    bool program_initialized = false; // the program's Init has been called

    // Configuration (prog.xml, developer.xml)
    bool developer_mode = false;
    bool logging = false;
    // The log file stops growing at this size (DEVELOPER's "logging_limit_mb"); 0: no limit.
    int32_t logging_limit_mb = KV_DEFAULT_LOGGING_LIMIT_MB;
    int32_t verbose_level = 0;
    bool console = false;
    int32_t console_toggle_key = 0;
    int32_t boot_width = 0;
    int32_t boot_height = 0;
    bool boot_windowed = false;
    bool screen_override = false;
    bool autoscale = false;
    int32_t byte_order = 0;
    OwnedString locale;
    OwnedString packages;
    OwnedString addon_packages;
    OwnedString sfx_package;
    OwnedString music_package;
    OwnedString developer_packages;
    OwnedString control_interfaces;

    KvVideoParams requested_params = {};

    // Lifecycle. The quit flag is written by any thread and read by the platform after a frame.
    std::atomic<bool> quit_requested{false};
    bool reinit_requested = false;
    bool platform_context_given = false;
    bool fallback_program_running = false;

    // Orientation
    int32_t program_orientation = 0;
    int32_t screen_orientation = 0;
    int32_t target_orientation = 0;
    float orientation_timer = 0.0f;
    float orientation_duration = 0.0f;

    // Used when the program asks for a bitmap without saying how to keep it.
    int16_t default_cache_mode = 0;
    int16_t default_pack_mode = 0;

    // Run flags
    bool unlimited_memory = false;
    bool application_active = false;
    bool running = false;
    // Input events are queued from then on; read by the platform's input thread.
    std::atomic<bool> initialized{false};
    float frame_time = 0.0f; // seconds

    // Renderer: one object from the platform's factory, never deleted by the core.
    RendImp *rend_imp = nullptr;
    // The installed sound implementation (the null one when sound is off or unavailable).
    SoundImp *sound_imp = nullptr;
    bool renderer_ready = false;
    bool show_frame_time = false;

    // Identity copies naming the per-user folders (see KVI_CheckProgramIdentity).
    char developer_name[KV_IDENTITY_COPY_SIZE] = {};
    char title_folder[KV_IDENTITY_COPY_SIZE] = {};

    void *platform_context = nullptr;
};

extern KvState kv_state;

// The program source: how the core obtains the program's record. The real program installs its
// GetKvProgram before pre-initialisation; tests install their own.
typedef KvProgram *(*KvGetProgramFunction)();
void KVI_SetProgramSource(KvGetProgramFunction get_program);

// Zeroes the core state, the table, the current parameters and every module's state, fills the
// table and sets the defaults. First thing in pre-initialisation.
void KVI_ResetState(void *platform_context);

// Writes every row of the table whose module is in the build, then the shader table pointer.
// Called by the reset and again whenever a renderer implementation is created.
void KVI_FillInterface(KvInterface *table);

// Installs the renderer implementation, then fills the table again so kv->SetColor matches its
// colour order. Null forgets the renderer.
void KVI_SetRendImp(RendImp *imp);

// True unless a renderer is installed that answers false to its BGRA-colours query: the byte
// order the drawing module's kv->SetColor must use.
bool KVI_UsesBGRAColors();

KvProgram *KVI_GetProgramRecord();
bool KVI_LoadProgram();
KvProgram *KVI_GetFallbackProgram();
void KVI_CheckProgramIdentity();

// The loaded program record (null before KVI_LoadProgram or after shutdown forgot it).
KvProgram *KVI_GetProgram();
void KVI_ForgetProgram();

// kv->RequestShutdown: the core's quit flag and the program record's quit byte, which the
// program's threads and scripts watch. Any thread, the signal watcher's included.
void KVI_RequestShutdown();

// Companion records of the core state.
KvVideoParams *KVI_GetCurrentParams();
KvScreenInfo *KVI_GetScreenInfo();
KvDeviceInfo *KVI_GetDeviceInfo();
KvShaderTable *KVI_GetShaderTable();

// The folder names of the per-user folders; valid after KVI_CheckProgramIdentity.
const char *KVI_GetDeveloperFolderName();
const char *KVI_GetTitleFolderName();
