// The drop-down developer console: toggling and sliding, the input line with its history,
// command-name completion, key and wheel handling, and drawing the log history on top of the
// frame. Events arrive on the frame thread inside MAIN_LOOP (before the core's initialisation,
// on the thread that posted them); drawing runs on the frame thread. The history it shows is
// copied under PRINT (KVI_LockLog) and drawn after PRINT is let go; the input line, its history
// and the command list belong to the thread that delivers events.
#pragma once

#include <cstdint>

#include "korva-interface.h"
#include "log.h"

// Key codes the console reacts to.
enum : int32_t {
    KV_CONSOLE_KEY_TAB = 9,
    KV_CONSOLE_KEY_CONTROL = 17,
    KV_CONSOLE_KEY_PAGEUP = 33,
    KV_CONSOLE_KEY_PAGEDOWN = 34,
    KV_CONSOLE_KEY_END = 35,
    KV_CONSOLE_KEY_HOME = 36,
    KV_CONSOLE_KEY_LEFT = 37,
    KV_CONSOLE_KEY_UP = 38,
    KV_CONSOLE_KEY_RIGHT = 39,
    KV_CONSOLE_KEY_DOWN = 40,
    KV_CONSOLE_KEY_C = 67,
    KV_CONSOLE_KEY_V = 86,
    KV_CONSOLE_KEY_MOUSE_X = 504,
    KV_CONSOLE_KEY_MOUSE_Y = 505,
    KV_CONSOLE_KEY_MOUSE_LEFT = 510,
};

// What the console needs to know about its font. The font module installs it; without it the
// console has no font and draws nothing.
struct KvConsoleFontAccess {
    // The record's name (null while it is not loaded), height and line spacing in pixels.
    void (*Describe)(KvFont *font, const char **name, int32_t *height, int32_t *line_spacing);
    // The first record of the core's font table, or null.
    KvFont *(*FirstFont)();
};
void KVI_SetConsoleFontAccess(const KvConsoleFontAccess *access);

// The toggle key: opens or closes the console and tells the program through `console_open`.
void KVI_ToggleConsole(KvConsole *console);

// Every event except console commands while the console is open. 1 when the console took the
// event (always while the log is enabled), 0 when the log is disabled.
int KVI_ConsoleInput(KvConsole *console, const KvEvent *event);

// Once per drawn eye at the end of the developer overlay, update first.
void KVI_UpdateConsole(KvConsole *console, float dt);
void KVI_DrawConsole(KvConsole *console);

// The program registers every script function name this way. A name that begins a listed
// command (letters compared without case) is not added.
void KVI_AddConsoleCommand(KvConsole *console, const char *name);

// Puts a text into the input line with the cursor at its end; null clears the line, a text
// longer than the line holds leaves it as it was.
void KVI_SetConsoleLine(KvConsole *console, const char *text);

// The first command, in the order added, that begins with the prefix (A to Z without case);
// the first command for an empty prefix; null when none does.
const char *KVI_FindConsoleCommand(KvConsole *console, const char *prefix);
