// Test double for the log rows of the interface table: kv->Print, kv->Log and kv->Popup
// record their formatted texts instead of writing anything. Install one per test (it
// restores the previous rows when it goes); the rows may be called from any thread.
#pragma once

#include <stdarg.h>

#include <mutex>
#include <string>
#include <vector>

#include "korva-interface.h"

class RecordingLog {
  public:
    enum Kind { PRINT, LOG, POPUP };

    struct Line {
        Kind kind;
        int level; // 0 for kv->Print
        std::string text;
    };

    // Uses the installed table when kv is set; otherwise points kv at a table of its own
    // (all other rows null) until it is destroyed. Install it after KVI_ResetState, which
    // rewrites the whole table.
    RecordingLog();
    ~RecordingLog();
    RecordingLog(const RecordingLog &) = delete;
    RecordingLog &operator=(const RecordingLog &) = delete;

    std::vector<Line> Lines() const;
    std::vector<std::string> Texts(Kind kind) const;
    // Lines of that kind whose text equals the given one.
    int Count(Kind kind, const std::string &text) const;
    // Lines of that kind whose text contains the given piece.
    int CountContaining(Kind kind, const std::string &piece) const;
    void Clear();

    // The text a printf-style row would write; "" for a null format.
    static std::string FormatArgs(const char *format, va_list args);

  private:
    static int RecordPrint(const char *format, ...);
    static int RecordLog(int level, const char *format, ...);
    static int RecordPopup(int level, const char *format, ...);
    void Add(Kind kind, int level, std::string text);

    mutable std::mutex lock_;
    std::vector<Line> lines_;
    KvInterface own_table_;
    KvInterface *previous_kv_;
    KvInterface *table_;
    int (*previous_print_)(const char *, ...);
    int (*previous_log_)(int, const char *, ...);
    int (*previous_popup_)(int, const char *, ...);
    RecordingLog *previous_recorder_;
};
