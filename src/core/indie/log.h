// The engine's log: kv->Print, kv->Log and kv->Popup, the level filter and counters, the history
// of the last 8192 lines, the numbered log file under logs://, popups (developer mode only, each
// text shown once, queued when raised off the main thread) and the record the console shares.
// Any thread may log. The writer, the history, the file, the shown-popup list and the popup queue
// are used only under core mutex PRINT (KVI_LockLog); opening and closing belong to the core's
// pre-initialisation and shutdown on the main thread.
#pragma once

#include <cstdint>

#include "korva-interface.h"
#include "korva-types.h"

// Lines kept in memory; the oldest go first, replaced by one "..." entry.
const int KV_LOG_HISTORY_LIMIT = 8192;
// The console's input line: the typed text, the "\n" that return adds and the terminator fit.
const int KV_CONSOLE_LINE_SIZE = 512;
const int KV_CONSOLE_LINE_MAX = KV_CONSOLE_LINE_SIZE - 2;
const int KV_LOG_PATH_SIZE = 260;

// One entry of the history.
struct KvLogLine {
    uint8_t level;
    int32_t line_number; // 0 for the "..." marker
    int32_t year, month, day, hour, minute, second;
    char *text;        // owned
    char *thread_name; // owned; null for the marker
};

// The log and console record. One global instance, kv_console.
struct KvConsole {
    uint8_t enabled = 0; // set by KVI_OpenLog when the configuration enables the console
    uint8_t open = 0;    // the console is open (target of the slide)
    float slide = 0.0f;  // 0 closed .. 1 fully open
    KvFont *font = nullptr;
    int32_t scroll = 0;       // lines scrolled back from the newest
    int32_t line_counter = 0; // number of the last recorded line
    uint8_t to_file = 0;
    char file_path[KV_LOG_PATH_SIZE] = {};
    int8_t toggle_key = 0;
    int32_t counters[8] = {}; // lines seen per level
    int16_t verbose_level = 0;
    char input_line[KV_CONSOLE_LINE_SIZE] = {};
    int32_t cursor = 0;
    uint8_t browsing = 0;           // the input history is being browsed with the arrow keys
    DynArray<char *> input_history; // owned texts, oldest first
    int32_t history_index = 0;
    DynArray<char *> commands; // owned names, in the order added
    float blink = 0.0f;
    DynArray<KvLogLine> history; // oldest first

    // The log file stays open for the whole run; every line is flushed, so the file is complete
    // after each one. A run that logs in a loop would fill the disk: once the next line would take
    // the file past file_limit bytes (0: no limit), one line says so and the file is closed; the
    // history and the console go on.
    KvFileHandle *file = nullptr;
    int64_t file_bytes = 0;
    int64_t file_limit = 0;
    uint8_t file_full = 0; // the next line written is the one saying the limit was reached
    // Ctrl+V pastes once per hold of CONTROL.
    uint8_t paste_armed = 1;

    KvConsole() = default;
    ~KvConsole();
    KvConsole(const KvConsole &) = delete;
    KvConsole &operator=(const KvConsole &) = delete;
};

extern KvConsole kv_console;

// kv->Print, kv->Log and kv->Popup. Print and Log return the formatted length (0 when filtered);
// Popup returns 0 when filtered, 1 for a text shown before, the message box's answer when shown
// on the main thread and 4 when queued for the frame end.
int KV_Print(const char *format, ...) KV_PRINTF_FORMAT(1, 2);
int KV_Log(int level, const char *format, ...) KV_PRINTF_FORMAT(2, 3);
int KV_Popup(int level, const char *format, ...) KV_PRINTF_FORMAT(2, 3);

// For a thread that must not wait on a stuck one: logs the text as kv->Log does at that level
// when PRINT comes free within wait_ms; false, with nothing logged, when it does not (or the
// calling thread holds it).
bool KVI_TryLogText(int level, const char *text, int wait_ms);

// Test seam: sees the text of every popup that the verbose level lets through, whether or not
// developer mode shows it, on the thread that raised it and before the log and the message box
// do. The observer may be called from any thread and must not log. Null removes it.
typedef void (*KvPopupObserver)(int level, const char *text);
void KVI_SetPopupObserver(KvPopupObserver observer);

// Takes and releases core mutex PRINT for the log's shared state. A thread that calls
// kv->Print, kv->Log or kv->Popup while it holds the lock (a drawing call inside the console,
// a platform hook) has that text dropped instead of deadlocking.
void KVI_LockLog();
void KVI_UnlockLog();

// While the console draws the history (outside PRINT, since text drawing may wait for resource
// locks whose holders are logging), what the drawing itself logs on this thread is dropped as it
// would be under the lock: a line that cannot be drawn would otherwise log again every frame.
void KVI_BeginQuietLog();
void KVI_EndQuietLog();

// The writer. The caller holds KVI_LockLog.
void KVI_LogText(KvConsole *console, int level, const char *text);

// Pre-initialisation, right after the configuration is read. True unless the log is broken;
// with the configuration's `console` off the log stays disabled for the run.
bool KVI_OpenLog(KvConsole *console);
// Shutdown, in this order.
void KVI_WriteLogSummary(KvConsole *console);
void KVI_CloseLog(KvConsole *console);

// Empties the history the console shows; the file, the counters and the settings stay. Any
// thread. For a process that runs many short runs on one core (the fuzz targets), so that each
// leaves the history as it found it.
void KVI_ClearLogHistory(KvConsole *console);

// Frame end, on the frame thread: shows the popups other threads queued, oldest first.
void KVI_DrainPopups();

// Part of the core state reset: a new run starts with an empty, disabled log.
void KVI_ResetLogState();
// Fills the Print, Log and Popup rows of the interface table.
void KVI_FillLogInterface(KvInterface *table);

// Number of popups waiting for the frame end.
int KVI_GetQueuedPopupCount();
