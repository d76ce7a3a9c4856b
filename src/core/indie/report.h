// printf-style reporting for core modules that may run before the interface
// table exists (unit tests, early start-up): each call formats the text and
// hands it to kv->Print, kv->Log or kv->Popup when that row is installed, and
// drops it otherwise. Any thread.
#ifndef KORVA_REPORT_H
#define KORVA_REPORT_H

#include "korva-string.h"

void KVI_ReportPrint(const char *format, ...) KV_PRINTF_FORMAT(1, 2);
void KVI_ReportLog(int level, const char *format, ...) KV_PRINTF_FORMAT(2, 3);
int KVI_ReportPopup(int level, const char *format, ...) KV_PRINTF_FORMAT(2, 3);

#endif // KORVA_REPORT_H
