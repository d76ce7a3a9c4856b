// The picture the game draws in its window, read back for window tests: the framework's program
// record with a Draw that, when asked, reads what the program drew from where it drew it, on the
// frame thread right after the program drew it (a presented frame's buffer is not to be read).
// The test asks on its own thread and waits for `captured`.
#pragma once

#include <SDL_opengl.h>

#include <atomic>
#include <vector>

#include "draw-batcher.h"
#include "managers/program-hooks.h"

struct Pixel {
    int r, g, b;
};

const int kCaptureWidth = 1024, kCaptureHeight = 768;

// The picture of the frame after the one in which it was asked for, rows from the bottom.
inline std::atomic<bool> capture_wanted{false};
inline std::atomic<bool> captured{false};
inline std::vector<unsigned char> picture((size_t)kCaptureWidth *kCaptureHeight * 4);

// The framework's own drawing, then (when asked) what it drew.
inline void DrawAndCapture(float dt) {
    ProgramDraw(dt);
    if (!capture_wanted.exchange(false))
        return;
    kv_draw_batcher.Flush();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kCaptureWidth, kCaptureHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    captured = true;
}

inline KvProgram *ProgramWithCapture() {
    KvProgram *record = GetKvProgram();
    record->Draw = DrawAndCapture;
    return record;
}

// A pixel of a captured picture (rows from the bottom, four bytes each) at screen coordinates
// (y down).
inline Pixel PictureAt(const std::vector<unsigned char> &image, int x, int y) {
    const unsigned char *p = &image[((size_t)(kCaptureHeight - 1 - y) * kCaptureWidth + x) * 4];
    return Pixel{p[0], p[1], p[2]};
}
