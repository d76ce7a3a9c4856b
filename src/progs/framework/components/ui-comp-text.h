// Texts of the components: the backslash escapes that scripts write inside texts and that the UI
// export writes back inside Lua string quotes, and the heap texts a component owns. Pure
// functions; any thread.
#pragma once

#include "korva-string.h"

// A new heap copy (free with KV_Free) in which a backslash followed by \, b, n, r or t becomes
// backslash, backspace, newline, carriage return or tab; a backslash before any other character
// is dropped and the character kept; a backslash at the very end stays. Null gives null.
char *UnescapeText(const char *text);

// The text made safe inside a Lua string in double quotes: backspace, tab, newline, carriage
// return, the double quote and the backslash become a backslash and b, t, n, r, " or \; every
// other byte is copied. Null gives a null string.
OwnedString EscapeStringForLua(const char *text);

// Frees the heap text in the field and stores a heap copy of the new one (null stays null).
void ReplaceHeapText(char **field, const char *text);
