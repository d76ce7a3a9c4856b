// Texts of the components: the one way every kind formats, cuts and stores the text it is given,
// the text it shows for it, the backslash escapes that UI files write inside texts, and how the
// UI export writes texts back so that they read in again unchanged. Any thread, except
// ReplaceShownText, which asks the localisation (frame thread, or a thread preloading a screen).
#pragma once

#include <stdarg.h>

#include "korva-string.h"

// The longest text a button, a check box or a list box line keeps, in bytes (the terminator not
// counted). Text boxes keep what the text layout draws (2047), edit boxes 255.
const int UICOMP_TEXT_MAX_LENGTH = 4095;

// A new heap text (free with KV_Free) formatted by printf rules and cut to at most max_length
// bytes, never inside a UTF-8 character. The escapes of UI files are not touched: a text set by
// the program is taken as it is.
char *FormatCompText(int max_length, const char *format, va_list args) KV_PRINTF_FORMAT(2, 0);

// How many bytes of the text to keep so that it is at most max_length bytes long and does not end
// in the first part of a UTF-8 character (a lead byte cut off from the continuation bytes it
// announces). A text that is no UTF-8 there (stray continuation bytes) is cut at max_length.
int CompTextCutLength(const char *text, int max_length);

// UTF-8 steps through a text of `length` bytes: the end of the character that starts at pos, and
// the start of the character that ends at pos. A byte that does not form a whole character is a
// character of its own, so every step moves by at least one byte while there is text to move in.
int Utf8NextBoundary(const char *text, int length, int pos);
int Utf8PreviousBoundary(const char *text, int pos);
// Characters (as the steps above count them) in the first `bytes` bytes.
int Utf8CharacterCount(const char *text, int bytes);

// A new heap copy (free with KV_Free) in which a backslash followed by \, b, n, r or t becomes
// backslash, backspace, newline, carriage return or tab; a backslash before any other character
// is dropped and the character kept; a backslash at the very end stays. Null gives null. UI files
// write their texts so: the properties that read texts from them (button.text, textbox.text, the
// mapped texts of text boxes) unescape once, on the way in, and never again.
char *UnescapeText(const char *text);
// The inverse of UnescapeText: every backslash doubled. The export writes the texts of those
// properties so, inside the Lua escaping below, and they read back to the very same text.
OwnedString EscapeText(const char *text);

// The text made safe inside a Lua string in double quotes: backspace, tab, newline, carriage
// return, the double quote and the backslash become a backslash and b, t, n, r, " or \; every
// other byte is copied. Null gives a null string.
OwnedString EscapeStringForLua(const char *text);

// Frees the heap text in the field and stores a heap copy of the new one (null stays null). The
// copy is made first, so the new text may be the field's own.
void ReplaceHeapText(char **field, const char *text);

// The text a component shows for its text, owned by the component: with `translate`, a copy of
// the translation (the localisation's table is freed at every change of language, so nothing may
// point into it), else a copy of the text. Null for no text, and for a section marker, which has
// no translation to show.
void ReplaceShownText(char **shown, const char *text, bool translate);
