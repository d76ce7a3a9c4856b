/*
 * Every text for the extension goes through one bounded formatter, which Format uses on the
 * caller's buffer and Send on a command buffer of its own, so an incomplete command is never sent.
 */
#include "managers/game-center.h"

#include <stdarg.h>
#include <stdio.h>

namespace GameCenter {

namespace {

bool FormatV(char *buffer, int size, const char *caller, const char *format, va_list args) {
    int length = vsnprintf(buffer, (size_t)size, format, args);
    // vsnprintf returns the length the whole text needs without its terminator, so a length equal
    // to the size is already too long: 511 characters fit in 512 bytes, 512 do not. A negative
    // length is a formatting error.
    if (length >= 0 && length < size)
        return true;
    buffer[0] = 0;
    kv->Log(KV_LOG_ERROR, "%s: a Game Center text of %d characters does not fit in %d bytes.\n",
            caller, length, size);
    return false;
}

} // namespace

bool Format(char *buffer, int size, const char *caller, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool fits = FormatV(buffer, size, caller, format, args);
    va_end(args);
    return fits;
}

bool Send(const char *caller, const char *format, ...) {
    char command[kCommandSize];
    va_list args;
    va_start(args, format);
    bool fits = FormatV(command, kCommandSize, caller, format, args);
    va_end(args);
    // True says only that the command was handed over; the extension's answer is not looked at.
    if (fits)
        kv->CallExtension("GameCenter", command);
    return fits;
}

} // namespace GameCenter
