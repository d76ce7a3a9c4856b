// SDL's keyboard events built by hand, as the window system would deliver them, for tests of the
// input the platform layer takes; building them needs no display. Any thread.
#pragma once

#include <SDL.h>

#include <cstring>

// A distinct scancode per key: the keys named by scancode keep theirs, the others (ASCII and
// Latin-1 characters) get one of their own above those.
inline SDL_Scancode SdlScancodeOf(SDL_Keycode sym) {
    if (sym & SDLK_SCANCODE_MASK)
        return (SDL_Scancode)(sym & ~SDLK_SCANCODE_MASK);
    return (SDL_Scancode)(256 + (sym & 0xFF));
}

// A key press (SDL_KEYDOWN) or release (SDL_KEYUP).
inline SDL_Event SdlKey(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = SdlScancodeOf(sym);
    event.key.keysym.mod = mod;
    return event;
}

// The text a key press produced, UTF-8.
inline SDL_Event SdlText(const char *utf8) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_TEXTINPUT;
    strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return event;
}
