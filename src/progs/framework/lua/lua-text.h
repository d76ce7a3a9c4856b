// Texts between the bindings and Lua: pushing a text that may be missing, and showing one in a
// message. Any thread that runs the state.
#pragma once

#include <lua.h>

// Pushes the text, or nothing at all for null; the number of results.
inline int PushTextOrNothing(lua_State *state, const char *text) {
    if (text == nullptr)
        return 0;
    lua_pushstring(state, text);
    return 1;
}

// A text for a message: "(null)" for a missing one.
inline const char *OrNull(const char *text) { return text != nullptr ? text : "(null)"; }
