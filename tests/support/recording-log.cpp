/*
 * Swaps the three log rows of the interface table for functions that format their arguments and
 * store the text in the current recorder. The rows carry no object, so they find the recorder
 * through a global pointer under its own lock; each recorder guards its lines with a second lock,
 * taken after the first. Recorders may nest if they are destroyed in reverse order, since each one
 * puts back what it found.
 */
#include "recording-log.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace {

std::mutex g_current_lock;
RecordingLog *g_current = nullptr;

} // namespace

std::string RecordingLog::FormatArgs(const char *format, va_list args) {
    if (format == nullptr)
        return std::string();
    va_list copy;
    // Measuring uses up an argument list, so the first pass reads a copy and leaves args for the
    // second.
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    // One byte more for the terminator vsnprintf writes: "abc" measures 3, is written into 4 and
    // cut back to 3.
    std::string text((size_t)length + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    text.resize((size_t)length);
    return text;
}

RecordingLog::RecordingLog() {
    memset(&own_table_, 0, sizeof(own_table_));
    previous_kv_ = kv;
    table_ = kv != nullptr ? kv : &own_table_;
    kv = table_;
    previous_print_ = table_->Print;
    previous_log_ = table_->Log;
    previous_popup_ = table_->Popup;
    table_->Print = RecordPrint;
    table_->Log = RecordLog;
    table_->Popup = RecordPopup;
    std::lock_guard<std::mutex> guard(g_current_lock);
    // Kept so that an inner recorder can hand the lines back to the outer one when it goes.
    previous_recorder_ = g_current;
    g_current = this;
}

RecordingLog::~RecordingLog() {
    {
        std::lock_guard<std::mutex> guard(g_current_lock);
        // Done under the lock, so a row still adding a line to this recorder finishes first.
        g_current = previous_recorder_;
    }
    table_->Print = previous_print_;
    table_->Log = previous_log_;
    table_->Popup = previous_popup_;
    // When kv was null the table is a member of this object, so kv must stop pointing at it here.
    kv = previous_kv_;
}

void RecordingLog::Add(Kind kind, int level, std::string text) {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(Line{kind, level, std::move(text)});
}

int RecordingLog::RecordPrint(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(g_current_lock);
    if (g_current != nullptr)
        g_current->Add(PRINT, 0, text);
    // The length is returned as printf would, even when no recorder is there to keep the text.
    return (int)text.size();
}

int RecordingLog::RecordLog(int level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(g_current_lock);
    if (g_current != nullptr)
        g_current->Add(LOG, level, text);
    return (int)text.size();
}

int RecordingLog::RecordPopup(int level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(g_current_lock);
    if (g_current != nullptr)
        g_current->Add(POPUP, level, text);
    return (int)text.size();
}

std::vector<RecordingLog::Line> RecordingLog::Lines() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
}

std::vector<std::string> RecordingLog::Texts(Kind kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> texts;
    for (const Line &line : lines_) {
        if (line.kind == kind)
            texts.push_back(line.text);
    }
    return texts;
}

int RecordingLog::Count(Kind kind, const std::string &text) const {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (const Line &line : lines_) {
        if (line.kind == kind && line.text == text)
            count++;
    }
    return count;
}

// A line counts once however often the piece occurs in it; an empty piece matches every line of
// the kind.
int RecordingLog::CountContaining(Kind kind, const std::string &piece) const {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (const Line &line : lines_) {
        if (line.kind == kind && line.text.find(piece) != std::string::npos)
            count++;
    }
    return count;
}

void RecordingLog::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.clear();
}
