/*
 * Copies a window's pixels from the X server into a packed RGB array.
 */
#include "window-picture.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

std::vector<uint8_t> ReadShownWindow(SDL_Window *window, int width, int height) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    XImage *image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, (unsigned)width,
                              (unsigned)height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<uint8_t> picture((size_t)width * (size_t)height * 3);
    uint8_t *to = picture.data();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Red is taken from bits 16 to 23: 0x112233 gives the bytes 0x11, 0x22, 0x33.
            unsigned long pixel = XGetPixel(image, x, y);
            *to++ = (uint8_t)(pixel >> 16);
            *to++ = (uint8_t)(pixel >> 8);
            *to++ = (uint8_t)pixel;
        }
    XDestroyImage(image);
    return picture;
}
