/*
 * Holds the records the whole core shares: the function table behind kv, the core state and the
 * pointer to the running program's record. A run starts with KVI_ResetState, which rebuilds the
 * state and fills the table. KVI_LoadProgram then takes a record from the installed source and
 * links it to that table, and KVI_CheckProgramIdentity derives the folder names from it.
 * Installing a renderer fills the same table again. The loaded record is an atomic pointer,
 * because shutdown may forget it while another thread asks to quit.
 */
#include "core-state.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "bitmap.h"
#include "config.h"
#include "dev-overlays.h"
#include "display.h"
#include "draw-batcher.h"
#include "draw.h"
#include "extensions.h"
#include "file-system.h"
#include "font.h"
#include "frame.h"
#include "http.h"
#include "input.h"
#include "log.h"
#include "platform.h"
#include "rend-imp.h"
#include "shader.h"
#include "sound-channels.h"
#include "sound.h"
#include "text-layout.h"
#include "threads.h"
#include "upload-queue.h"

KvInterface *kv = nullptr;
KvState kv_state;

namespace {

// Refilled in place and never moved, so the pointers to it in kv, kv_state and the program record
// stay valid when a renderer is installed.
KvInterface interface_table;
KvShaderTable shader_table;
KvVideoParams current_params;
KvScreenInfo screen_info;
KvDeviceInfo device_info;
// Read by the quit paths of other threads (the signal watcher, the window's close button) while
// the frame thread's shutdown forgets it.
std::atomic<KvProgram *> loaded_program{nullptr};
KvProgram fallback_program;
KvGetProgramFunction program_source = nullptr;

const char *const kDefaultDeveloperFolder = "Pravel";
const char *const kDefaultTitleFolder = "unknown";

// Copies at most dst_size - 1 characters of a text that may fill its array without a terminator.
void CopyIdentity(char *dst, int dst_size, const char *src, int src_capacity) {
    // strnlen bounds the read, so a source that fills its whole array is not read past its end.
    // dst_size must be at least 1. With a 32-byte destination, a 40-character name gives length 31
    // and the terminator lands at index 31.
    size_t length = strnlen(src, (size_t)src_capacity);
    if (length > (size_t)(dst_size - 1))
        length = (size_t)(dst_size - 1);
    memcpy(dst, src, length);
    dst[length] = 0;
}

bool FallbackInit() { return true; }
void FallbackShutdown() {}
void FallbackUpdate(float) {}

// The fallback only has to show that the core runs; rows missing from a partial build are
// skipped rather than called.
void FallbackDraw(float) {
    if (!kv)
        return;
    if (kv->SetAlpha)
        kv->SetAlpha(1.0f);
    if (kv->SetColor)
        kv->SetColor(1.0f, 1.0f, 1.0f);
    if (kv->SetBlend)
        kv->SetBlend(KV_BLEND_NORMAL);
    if (kv->ClearScreen)
        kv->ClearScreen(0.0f, 1.0f, 0.0f);
}

int FallbackOnEvent(KvEvent) { return 0; }

// Modules that keep state beside kv_state reset it here, on every run's reset; a module that
// joins the core adds its one call.
void ResetModuleStates() {
    // Runs after kv_state has been rebuilt and while both tables are still zeroed, so a module's
    // reset sees default state and must not call through kv.
    KVI_ResetThreadsState();
    KVI_ResetLogState();
    KVFS_ResetState();
    KVI_ResetBitmapState();
    KVI_ResetUploadQueueState();
    KVI_ResetConfigState();
    KVI_ResetInputState();
    KVI_ResetDisplayState();
    KVI_ResetDrawState();
    KVI_ResetDrawBatcherState();
    KVI_ResetFontState();
    KVI_ResetTextLayoutState();
    KVI_ResetFrameState();
    KVI_ResetSoundState();
    KVI_ResetSoundChannelsState();
    KVI_ResetHttpState();
    KVI_ResetShaderState();
    KVI_ResetExtensionState();
    KVI_ResetDevOverlayState();
}

} // namespace

void KVI_SetProgramSource(KvGetProgramFunction get_program) { program_source = get_program; }

void KVI_FillInterface(KvInterface *table) {
    if (!table)
        return;

    // Each module writes its own rows with one call here; no row may stay null, since programs
    // call by position without testing.
    KVI_FillThreadsInterface(table);
    KVI_FillLogInterface(table);
    KVI_FillFileSystemInterface(table);
    KVI_FillSoundInterface(table);
    KVI_FillSoundChannelsInterface(table);
    KVI_FillInputInterface(table);
    KVI_FillBitmapInterface(table);
    KVI_FillDisplayInterface(table);
    KVI_FillDrawInterface(table);
    KVI_FillFontInterface(table);
    KVI_FillTextLayoutInterface(table);
    table->SetCursor = KVI_PlatformSetCursor;
    table->RequestShutdown = KVI_RequestShutdown;
    KVI_FillHttpInterface(table);
    KVI_FillExtensionInterface(table);

    // There is one shader table for the whole core: whichever interface table is passed in, its
    // shaders pointer leads to this same one.
    KVI_FillShaderInterface(&shader_table);
    table->shaders = &shader_table;
}

void KVI_SetRendImp(RendImp *imp) {
    // Stored before the refill, because KVI_UsesBGRAColors reads it to tell which colour order
    // applies.
    kv_state.rend_imp = imp;
    KVI_FillInterface(&interface_table);
}

// With no renderer installed the answer is true, so the fill done by the reset, when rend_imp is
// null, starts from BGRA.
bool KVI_UsesBGRAColors() { return !kv_state.rend_imp || kv_state.rend_imp->UsesBGRAColors(); }

void KVI_ResetState(void *platform_context) {
    kv = &interface_table;
    memset(&interface_table, 0, sizeof(interface_table));
    memset(&shader_table, 0, sizeof(shader_table));
    memset(&current_params, 0, sizeof(current_params));
    // A new run knows no program until KVI_LoadProgram finds one.
    loaded_program = nullptr;
    // KvState has OwnedString and atomic members, so it is destroyed and constructed again in
    // place instead of being zeroed as raw bytes. That runs the string destructors and keeps the
    // address other modules use.
    kv_state.~KvState();
    new (&kv_state) KvState();
    ResetModuleStates();

    KVI_FillInterface(&interface_table);

    kv_state.kv = &interface_table;
    kv_state.screen = &screen_info;
    kv_state.console_toggle_key = KV_DEFAULT_CONSOLE_TOGGLE_KEY;
    kv_state.boot_windowed = true;
    kv_state.program_orientation = 12;
    kv_state.screen_orientation = 8;
    kv_state.target_orientation = 8;
    kv_state.default_cache_mode = KV_CACHE_DEFAULT;
    kv_state.default_pack_mode = KV_PACK_PAD_TRANSPARENT;

    if (platform_context) {
        kv_state.platform_context = platform_context;
        kv_state.platform_context_given = true;
    }
}

KvProgram *KVI_GetProgramRecord() { return program_source ? program_source() : nullptr; }

KvProgram *KVI_GetFallbackProgram() {
    // One static record is wiped and refilled on each call, so earlier changes to it are lost. Its
    // identity fields stay empty, which makes KVI_CheckProgramIdentity choose the default folder
    // names.
    memset(&fallback_program, 0, sizeof(fallback_program));
    fallback_program.interface_version = KV_API_VERSION;
    fallback_program.parms.windowed = true;
    fallback_program.parms.reserved_flag = 1;
    fallback_program.parms.reference_counting = true;
    fallback_program.Init = FallbackInit;
    fallback_program.Shutdown = FallbackShutdown;
    fallback_program.Update = FallbackUpdate;
    fallback_program.Draw = FallbackDraw;
    fallback_program.OnEvent = FallbackOnEvent;
    return &fallback_program;
}

// A missing record fails the load, while a record with the wrong version is replaced by the
// fallback and the load succeeds. Callers need fallback_program_running to tell a real program
// from the replacement.
bool KVI_LoadProgram() {
    KvProgram *program = KVI_GetProgramRecord();
    if (program && program->interface_version != KV_API_VERSION) {
        // Saved first, because program is about to point at the fallback, whose version is the
        // expected one.
        int32_t version = program->interface_version;
        program = KVI_GetFallbackProgram();
        kv_state.fallback_program_running = true;
        program->parms.developer_mode = true;
        char message[512];
        snprintf(message, sizeof(message),
                 "Program library uses incompatible KORVA interface (%.4d instead of %.4d). This "
                 "program cannot run.\n\nUpdate your headers in <this app>/src/include from "
                 "KORVA/src/include and rebuild your binaries.",
                 version, KV_API_VERSION);
        KVI_PlatformMessageBox(KV_LOG_ERROR, message);
        program->parms.developer_mode = false;
    }
    // Published even when null, so a failed load leaves no earlier record behind.
    loaded_program = program;
    if (!program)
        return false;
    program->kv = &interface_table;
    program->parms.reserved_pointer = nullptr;
    program->parms.min_frame_ms = 8;
    return true;
}

void KVI_CheckProgramIdentity() {
    KvProgram *program = loaded_program;
    // Emptied first, so that a missing program or an empty field reaches the default tests below.
    // Each name falls back on its own.
    kv_state.developer_name[0] = 0;
    kv_state.title_folder[0] = 0;
    if (program) {
        CopyIdentity(kv_state.developer_name, KV_IDENTITY_COPY_SIZE, program->developer_name,
                     (int)sizeof(program->developer_name));
        CopyIdentity(kv_state.title_folder, KV_IDENTITY_COPY_SIZE, program->title,
                     (int)sizeof(program->title));
        for (char *c = kv_state.title_folder; *c; ++c)
            *c = KV_SafeFileNameChar(*c);
    }
    if (!kv_state.developer_name[0])
        CopyIdentity(kv_state.developer_name, KV_IDENTITY_COPY_SIZE, kDefaultDeveloperFolder,
                     KV_IDENTITY_COPY_SIZE);
    if (!kv_state.title_folder[0])
        CopyIdentity(kv_state.title_folder, KV_IDENTITY_COPY_SIZE, kDefaultTitleFolder,
                     KV_IDENTITY_COPY_SIZE);

    if (!program || !kv || !kv->Popup)
        return;
    // These tests look at the record itself, since the copies in kv_state already hold the
    // defaults by now.
    if (!program->title[0])
        kv->Popup(KV_LOG_WARNING, "Program doesn't have parm title set: set value prog->title");
    if (!program->id[0])
        kv->Popup(KV_LOG_WARNING, "Program doesn't have parm id set: set value prog->id");
    if (!program->version[0])
        kv->Popup(KV_LOG_WARNING,
                  "Program doesn't have parm version: set value prog->version to e.g. \"1.0.0\"");
    if (!program->developer_name[0])
        kv->Popup(KV_LOG_WARNING,
                  "Program doesn't have parm developer: set value prog->developer_name");
}

KvProgram *KVI_GetProgram() { return loaded_program; }

void KVI_ForgetProgram() { loaded_program = nullptr; }

void KVI_RequestShutdown() {
    // Set before looking for a record, so the request also holds when no program is loaded. The
    // pointer is then loaded once, so the test and the store use the same record even if
    // KVI_ForgetProgram runs in between.
    kv_state.quit_requested = true;
    // The program's own threads watch the record's quit byte; it keeps its plain layout, so it
    // is written and read with atomic operations.
    if (KvProgram *program = loaded_program.load())
        __atomic_store_n(&program->parms.quit_requested, true, __ATOMIC_RELEASE);
}

KvVideoParams *KVI_GetCurrentParams() { return &current_params; }
KvScreenInfo *KVI_GetScreenInfo() { return &screen_info; }
KvDeviceInfo *KVI_GetDeviceInfo() { return &device_info; }
KvShaderTable *KVI_GetShaderTable() { return &shader_table; }

const char *KVI_GetDeveloperFolderName() { return kv_state.developer_name; }
const char *KVI_GetTitleFolderName() { return kv_state.title_folder; }
