#include "log.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core-state.h"
#include "file-system.h"
#include "korva-string.h"
#include "platform.h"
#include "threads.h"

KvConsole kv_console;

namespace {

const int kFormatBufferSize = 4096;
// KV_FilePrintf's limit: a file line keeps at most 1023 characters.
const int kFileLineSize = 1024;
const int kLastLogNumber = 9999;

// Shared by Print, Log and Popup; used only under PRINT.
char format_buffer[kFormatBufferSize];

// Popups raised off the main thread, shown at the frame end. Guarded by PRINT.
DynArray<QueuedPopup> popup_queue;
// Every popup text shown this run; a text is shown once. Guarded by PRINT.
DynArray<char *> shown_popups;

std::atomic<KvPopupObserver> popup_observer{nullptr};

// Set while this thread holds PRINT through KVI_LockLog, so that a log call made from inside
// the locked region is dropped instead of locking the non-recursive mutex again.
thread_local bool holding_print = false;
// Set by KVI_BeginQuietLog: log calls of this thread are dropped as under holding_print.
thread_local bool quiet = false;

void FreeLogLine(KvLogLine *line) {
    KV_Free(line->text);
    KV_Free(line->thread_name);
    line->text = nullptr;
    line->thread_name = nullptr;
}

void FreeHistory(KvConsole *console) {
    for (int i = 0; i < console->history.Count(); i++)
        FreeLogLine(&console->history[i]);
    console->history.Clear();
}

void FreeTextList(DynArray<char *> *list) {
    for (int i = 0; i < list->Count(); i++)
        KV_Free((*list)[i]);
    list->Clear();
}

KvLogLine MakeLogLine(int level, int32_t number, const char *text, const char *thread_name) {
    KvDateTime now;
    KVI_GetLocalDateTime(&now);
    KvLogLine line;
    line.level = (uint8_t)level;
    line.line_number = number;
    line.year = now.year;
    line.month = now.month;
    line.day = now.day;
    line.hour = now.hour;
    line.minute = now.minute;
    line.second = now.second;
    line.text = KV_StrDup(text);
    line.thread_name = thread_name ? KV_StrDup(thread_name) : nullptr;
    return line;
}

bool DeveloperMode() {
    KvProgram *program = KVI_GetProgram();
    return program && program->parms.developer_mode;
}

void CloseLogFile(KvConsole *console) {
    if (!console->file)
        return;
    KvFileHandle *file = console->file;
    console->file = nullptr;
    // Every line was flushed already; the log itself cannot carry this news any more.
    if (kv && kv->CloseFile && kv->CloseFile(file) != 0)
        KVI_PlatformLogLine("KVI_CloseLog: closing the log file failed.");
}

// Writes one formatted line and its line break and flushes, so the file is complete after
// every line. False when any of it did not reach the file.
bool WriteFileLine(KvConsole *console, const char *line) {
    if (!kv || !kv->WriteFile || !kv->FlushFile)
        return false;
    int length = (int)strlen(line);
    if (kv->WriteFile(line, length, console->file) != length)
        return false;
    console->file_bytes += length;
    // Judged on what was written: a cut line loses its own line break and still needs one.
    if (length == 0 || line[length - 1] != '\n') {
        if (kv->WriteFile("\n", 1, console->file) != 1)
            return false;
        console->file_bytes += 1;
    }
    return kv->FlushFile(console->file) == 0;
}

// Called with PRINT held: a failing log file is given up and the run goes on with the history.
void AppendToFile(KvConsole *console, const KvLogLine &line, const char *registered_name) {
    if (!console->to_file || !console->file)
        return;
    char buffer[kFileLineSize];
    if (registered_name) {
        FormatInto(buffer, kFileLineSize, "%.4d: [%.2d:%.2d.%.2d] [%s]> %s", line.line_number,
                   line.hour, line.minute, line.second, registered_name, line.text);
    } else {
        FormatInto(buffer, kFileLineSize, "%.4d: [%.2d:%.2d.%.2d] %s", line.line_number, line.hour,
                   line.minute, line.second, line.text);
    }
    if (console->file_full) {
        // The line that says the limit was reached: written whatever its size, and the last one.
        WriteFileLine(console, buffer);
        CloseLogFile(console);
        console->to_file = 0;
        return;
    }
    // Room is kept for the line that says so.
    int64_t needed = (int64_t)strlen(buffer) + 1 + kFileLineSize;
    if (console->file_limit > 0 && console->file_bytes + needed > console->file_limit) {
        console->file_full = 1;
        char note[128];
        FormatInto(note, sizeof(note),
                   "KVI_LogText: the log file reached its limit of %d MB; later lines stay in "
                   "memory only.",
                   kv_state.logging_limit_mb);
        KVI_LogText(console, KV_LOG_WARNING, note);
        return;
    }
    if (WriteFileLine(console, buffer))
        return;
    CloseLogFile(console);
    console->to_file = 0;
    KVI_LogText(console, KV_LOG_WARNING,
                "KVI_LogText: writing the log file failed; later lines stay in memory only.");
}

// Drops the two oldest entries and puts the "..." marker in their place as the oldest.
void TrimHistory(KvConsole *console) {
    DynArray<KvLogLine> &history = console->history;
    if (history.Count() <= KV_LOG_HISTORY_LIMIT)
        return;
    FreeLogLine(&history[0]);
    FreeLogLine(&history[1]);
    history[1] = MakeLogLine(KV_LOG_SYSTEM, 0, "...", nullptr);
    history.Remove(0);
}

// Records every non-empty line of a text that holds a line break before its last character.
// False when the text is a single line (a final line break does not start a new one).
bool RecordLinesSeparately(KvConsole *console, int level, const char *text) {
    const char *first_break = strchr(text, '\n');
    if (!first_break || first_break[1] == 0)
        return false;
    const char *start = text;
    while (*start) {
        const char *end = strchr(start, '\n');
        size_t length = end ? (size_t)(end - start) : strlen(start);
        if (length > 0) {
            char *segment = (char *)malloc(length + 1);
            if (segment) {
                memcpy(segment, start, length);
                segment[length] = 0;
                KVI_LogText(console, level, segment);
                free(segment);
            }
        }
        if (!end)
            break;
        start = end + 1;
    }
    return true;
}

// The number of a log file name "korva-NNNN.log" (a path may lead to it); 0 for other names.
int LogNumberOf(const char *name) {
    const char *base = strrchr(name, '/');
    base = base ? base + 1 : name;
    const char prefix[] = "korva-";
    if (strncmp(base, prefix, sizeof(prefix) - 1) != 0)
        return 0;
    const char *digits = base + sizeof(prefix) - 1;
    int number = 0;
    for (int i = 0; i < 4; i++) {
        if (digits[i] < '0' || digits[i] > '9')
            return 0;
        number = number * 10 + (digits[i] - '0');
    }
    return strcmp(digits + 4, ".log") == 0 ? number : 0;
}

// The first number from 1 whose log file is not there yet; after 9998 taken numbers, 9999 (that
// file is overwritten). A player's folder gains a log with every run, so the folder is listed
// once instead of trying to open every number in turn; where it cannot be listed, the numbers
// are tried one by one.
int FirstFreeLogNumber() {
    std::vector<std::string> names;
    if (KVFS_ListFiles("logs://", &names)) {
        std::vector<bool> taken(kLastLogNumber + 1, false);
        for (const std::string &name : names)
            taken[LogNumberOf(name.c_str())] = true;
        int number = 1;
        while (number < kLastLogNumber && taken[number])
            number++;
        return number;
    }
    char path[KV_LOG_PATH_SIZE];
    int number = 1;
    for (; number < kLastLogNumber; number++) {
        FormatInto(path, sizeof(path), "%skorva-%.4d.log", "logs://", number);
        KvFileHandle *existing = kv->OpenFile(path, "rb");
        if (!existing)
            break;
        kv->CloseFile(existing);
    }
    return number;
}

bool CreateLogFile(KvConsole *console) {
    if (!kv || !kv->OpenFile || !kv->CloseFile)
        return false;
    if (kv->CreateDirectory)
        kv->CreateDirectory("logs://");
    char path[KV_LOG_PATH_SIZE];
    int number = FirstFreeLogNumber();
    // With every number up to 9998 taken, 9999 is overwritten.
    FormatInto(path, sizeof(path), "%skorva-%.4d.log", "logs://", number);
    console->file = kv->OpenFile(path, "wb");
    if (!console->file)
        return false;
    console->file_bytes = 0;
    console->file_full = 0;
    console->file_limit =
        kv_state.logging_limit_mb > 0 ? (int64_t)kv_state.logging_limit_mb * 1024 * 1024 : 0;
    char header[128];
    FormatInto(header, sizeof(header), "Pravel KV (API %.4d + core %.4d)\n", KV_API_VERSION,
               KV_CORE_VERSION);
    if (!WriteFileLine(console, header) ||
        !WriteFileLine(console, "--------------------------------\n")) {
        CloseLogFile(console);
        return false;
    }
    KV_StrCopy(console->file_path, path);
    return true;
}

int OpenFileCount() { return KVFS_GetNumFilesOpen(); }

} // namespace

KvConsole::~KvConsole() {
    FreeTextList(&input_history);
    FreeTextList(&commands);
    for (int i = 0; i < history.Count(); i++)
        FreeLogLine(&history[i]);
}

void KVI_LockLog() {
    KVI_LockCoreMutex(KV_MUTEX_PRINT);
    holding_print = true;
}

void KVI_UnlockLog() {
    holding_print = false;
    KVI_UnlockCoreMutex(KV_MUTEX_PRINT);
}

void KVI_BeginQuietLog() { quiet = true; }

void KVI_EndQuietLog() { quiet = false; }

void KVI_LogText(KvConsole *console, int level, const char *text) {
    if (!console || !console->enabled)
        return;
    if (text && DeveloperMode())
        KVI_PlatformLogLine(text);
    if (text && RecordLinesSeparately(console, level, text))
        return;

    // Callers pass the level as a 16-bit value.
    level = (int16_t)level;
    if (level < 0 || level > 7)
        level = KV_LOG_ERROR;
    console->counters[level]++;
    if (level < console->verbose_level)
        return;
    if (!text || !text[0])
        return;

    console->line_counter++;
    // A thread the registry knows but that has no name is a thread the core did not start.
    ThreadRecord *record = KVI_GetThreadRecord();
    const char *registered_name = record ? record->name : nullptr;
    const char *shown_name = !record ? "UNKNOWN" : (record->name ? record->name : "MAIN");
    console->history.Add(MakeLogLine(level, console->line_counter, text, shown_name));
    TrimHistory(console);
    AppendToFile(console, console->history.Last(), registered_name);
}

bool KVI_TryLogText(int level, const char *text, int wait_ms) {
    KvMutex *print = KVI_GetCoreMutex(KV_MUTEX_PRINT);
    if (print == nullptr || holding_print || quiet || text == nullptr)
        return false;
    if (!KVI_MutexLockWithin(print, wait_ms))
        return false;
    holding_print = true;
    if (level >= kv_console.verbose_level)
        KVI_LogText(&kv_console, level, text);
    holding_print = false;
    KVI_MutexUnlock(print);
    return true;
}

int KV_Print(const char *format, ...) {
    if (kv_console.verbose_level >= 1 || holding_print || quiet || !format)
        return 0;
    KVI_LockLog();
    va_list args;
    va_start(args, format);
    int length = vsnprintf(format_buffer, sizeof(format_buffer), format, args);
    va_end(args);
    KVI_LogText(&kv_console, KV_LOG_INFO, format_buffer);
    KVI_UnlockLog();
    return length;
}

int KV_Log(int level, const char *format, ...) {
    if (level < kv_console.verbose_level || holding_print || quiet || !format)
        return 0;
    KVI_LockLog();
    va_list args;
    va_start(args, format);
    int length = vsnprintf(format_buffer, sizeof(format_buffer), format, args);
    va_end(args);
    KVI_LogText(&kv_console, level, format_buffer);
    KVI_UnlockLog();
    return length;
}

int KV_Popup(int level, const char *format, ...) {
    if (level < kv_console.verbose_level || !format)
        return 0;
    if (KvPopupObserver observer = popup_observer.load()) {
        char text[kFormatBufferSize];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        observer(level, text);
    }
    if (holding_print || quiet)
        return 0;
    // Popups exist for the developer; the core sets the flag near the end of its initialisation.
    if (!DeveloperMode())
        return 0;

    KVI_LockLog();
    va_list args;
    va_start(args, format);
    vsnprintf(format_buffer, sizeof(format_buffer), format, args);
    va_end(args);
    OwnedString text(format_buffer);
    if (kv_state.initialized) {
        OwnedString logged = OwnedString::Format("[POPUP] %s", text.Get());
        KVI_LogText(&kv_console, level, logged.Get());
    }
    for (int i = 0; i < shown_popups.Count(); i++) {
        if (strcmp(shown_popups[i], text.Get()) == 0) {
            KVI_UnlockLog();
            return 1;
        }
    }
    shown_popups.Add(KV_StrDup(text.Get()));
    KVI_UnlockLog();

    if (KVI_IsMainThread())
        return KVI_PlatformMessageBox(level, text.Get());

    QueuedPopup queued;
    queued.level = level;
    queued.text = text;
    KVI_LockLog();
    popup_queue.Add(queued);
    KVI_UnlockLog();
    return 4;
}

void KVI_DrainPopups() {
    if (holding_print)
        return;
    DynArray<QueuedPopup> pending;
    KVI_LockLog();
    if (popup_queue.Count() > 0) {
        pending = popup_queue;
        // Clear keeps the block; its slots should not keep the texts alive.
        for (int i = 0; i < popup_queue.Count(); i++)
            popup_queue[i].text.Set(nullptr);
        popup_queue.Clear();
    }
    KVI_UnlockLog();
    // The message box runs outside PRINT: it may log.
    for (int i = 0; i < pending.Count(); i++)
        KVI_PlatformMessageBox(pending[i].level, pending[i].text.Get());
}

void KVI_SetPopupObserver(KvPopupObserver observer) { popup_observer.store(observer); }

int KVI_GetQueuedPopupCount() {
    KVI_LockLog();
    int count = popup_queue.Count();
    KVI_UnlockLog();
    return count;
}

bool KVI_OpenLog(KvConsole *console) {
    console->toggle_key = (int8_t)(kv_state.console_toggle_key & 0xff);
    console->enabled = 0;
    console->open = 0;
    memset(console->file_path, 0, sizeof(console->file_path));
    memset(console->counters, 0, sizeof(console->counters));
    memset(console->input_line, 0, sizeof(console->input_line));
    console->cursor = 0;
    console->scroll = 0;
    console->blink = 0.0f;
    console->verbose_level = (int16_t)kv_state.verbose_level;
    if (!kv_state.console)
        return true;

    console->to_file = kv_state.logging ? 1 : 0;
    bool file_failed = false;
    if (console->to_file && !CreateLogFile(console)) {
        // The run keeps its history, console and system log without a file.
        console->to_file = 0;
        file_failed = true;
    }
    console->enabled = 1;

    KvDateTime today;
    KVI_GetLocalDateTime(&today);
    KV_Print("Logging started on %.2d-%.2d-%.2d.", today.year, today.month, today.day);
    if (file_failed)
        KV_Log(KV_LOG_WARNING, "Unable to allocate file for the logs.\n");
    return true;
}

void KVI_WriteLogSummary(KvConsole *console) {
    if (!console->enabled)
        return;
    KV_Print("KORVA log: %d errors, %d warnings, %d infos.\n", console->counters[KV_LOG_ERROR],
             console->counters[KV_LOG_WARNING], console->counters[KV_LOG_INFO]);
    // The log's own file is not one the program left open.
    int open_files = OpenFileCount() - (console->file ? 1 : 0);
    KV_Print("%d files left open..\n", open_files);
}

void KVI_ClearLogHistory(KvConsole *console) {
    KVI_LockLog();
    FreeHistory(console);
    console->scroll = 0;
    KVI_UnlockLog();
}

void KVI_CloseLog(KvConsole *console) {
    // Popup texts are kept whether or not the log is on; a closed run shows no more of them.
    KVI_LockLog();
    for (int i = 0; i < popup_queue.Count(); i++)
        popup_queue[i].text.Set(nullptr);
    popup_queue.Clear();
    FreeTextList(&shown_popups);
    KVI_UnlockLog();
    if (!console->enabled)
        return;
    KVI_LockLog();
    FreeHistory(console);
    console->open = 0;
    console->enabled = 0;
    CloseLogFile(console);
    KVI_UnlockLog();
}

void KVI_ResetLogState() {
    KvConsole *console = &kv_console;
    // A run closes its file at shutdown; the reset of a new run only forgets an old handle.
    console->file = nullptr;
    console->file_bytes = 0;
    console->file_limit = 0;
    console->file_full = 0;
    FreeHistory(console);
    FreeTextList(&console->input_history);
    FreeTextList(&console->commands);
    console->enabled = 0;
    console->open = 0;
    console->slide = 0.0f;
    console->font = nullptr;
    console->scroll = 0;
    console->line_counter = 0;
    console->to_file = 0;
    memset(console->file_path, 0, sizeof(console->file_path));
    console->toggle_key = 0;
    memset(console->counters, 0, sizeof(console->counters));
    console->verbose_level = 0;
    memset(console->input_line, 0, sizeof(console->input_line));
    console->cursor = 0;
    console->browsing = 0;
    console->history_index = 0;
    console->blink = 0.0f;
    console->paste_armed = 1;
    for (int i = 0; i < popup_queue.Count(); i++)
        popup_queue[i].text.Set(nullptr);
    popup_queue.Clear();
    FreeTextList(&shown_popups);
}

void KVI_FillLogInterface(KvInterface *table) {
    table->Print = KV_Print;
    table->Log = KV_Log;
    table->Popup = KV_Popup;
}
