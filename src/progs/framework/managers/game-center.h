// Commands to the platform's Game Center extension, formatted within the platform's fixed
// buffers. Frame thread.
#pragma once

#include "korva-interface.h"
#include "korva-string.h"

namespace GameCenter {

const int kCommandSize = 512;
const int kKeySize = 256;

// printf-style into the buffer; a text that does not fit is logged under the caller's name and
// gives false (the buffer then holds ""), never a cut text.
bool Format(char *buffer, int size, const char *caller, const char *format, ...)
    KV_PRINTF_FORMAT(4, 5);
// Formats the command and hands it to the "GameCenter" extension; false, with nothing sent, when
// it does not fit.
bool Send(const char *caller, const char *format, ...) KV_PRINTF_FORMAT(2, 3);

} // namespace GameCenter
