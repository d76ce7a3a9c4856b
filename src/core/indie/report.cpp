/*
 * Formats each message into a fixed stack buffer and passes the finished text to the matching kv
 * entry, if there is one.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "korva-interface.h"

namespace {

// The log cuts texts at 4095 characters, so a larger buffer would gain nothing.
const int kReportSize = 4096;

} // namespace

void KVI_ReportPrint(const char *format, ...) {
    if (!kv || !kv->Print)
        return;
    char text[kReportSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The text goes through "%s" because it may itself contain percent signs, which must not be
    // read as a format again.
    kv->Print("%s", text);
}

void KVI_ReportLog(int level, const char *format, ...) {
    if (!kv || !kv->Log)
        return;
    char text[kReportSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    kv->Log(level, "%s", text);
}

int KVI_ReportPopup(int level, const char *format, ...) {
    // 0 is also the answer when no popup could be shown.
    if (!kv || !kv->Popup)
        return 0;
    char text[kReportSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return kv->Popup(level, "%s", text);
}
