/*
 * Scales and places rectangles for the window and for the picture inside it. FitWindowToDesktop
 * and PresentRect share one aspect calculation, but the first uses it only when the game is too
 * large, while the second also enlarges. KeepFrameInside only moves a rectangle and never resizes
 * it.
 */
#include "window-fit.h"

#include <algorithm>
#include <cstdint>

namespace {

// The largest w x h with the aspect of game_w x game_h inside room_w x room_h. The side that
// does not limit is rounded to the nearest pixel, which may not overrun the room.
void LargestWithAspect(int game_w, int game_h, int room_w, int room_h, int *w, int *h) {
    // Cross-multiplying compares the aspects without rounding, in 64 bits to avoid overflow. A
    // 1280x720 game in 1000x700 gives 720000 <= 896000, so the width limits and the height, 562.5,
    // becomes 563.
    if ((int64_t)room_w * game_h <= (int64_t)room_h * game_w) {
        *w = room_w;
        *h = (int)std::min<int64_t>(room_h, ((int64_t)room_w * game_h + game_w / 2) / game_w);
    } else {
        *h = room_h;
        *w = (int)std::min<int64_t>(room_w, ((int64_t)room_h * game_w + game_h / 2) / game_h);
    }
    *w = std::max(*w, 1);
    *h = std::max(*h, 1);
}

} // namespace

WindowRect FitWindowToDesktop(int game_w, int game_h, const WindowRect &usable,
                              const WindowBorders &borders) {
    WindowRect rect;
    game_w = std::max(game_w, 1);
    game_h = std::max(game_h, 1);
    int room_w = usable.w - borders.left - borders.right;
    int room_h = usable.h - borders.top - borders.bottom;
    if (room_w >= game_w && room_h >= game_h) {
        rect.w = game_w;
        rect.h = game_h;
    } else {
        LargestWithAspect(game_w, game_h, std::max(room_w, 1), std::max(room_h, 1), &rect.w,
                          &rect.h);
    }
    rect.x = usable.x + borders.left + (room_w - rect.w) / 2;
    rect.y = usable.y + borders.top + (room_h - rect.h) / 2;
    return rect;
}

WindowRect KeepFrameInside(const WindowRect &content, const WindowRect &usable,
                           const WindowBorders &borders) {
    WindowRect rect = content;
    // The right limit comes first so that the left one wins. With borders of 5, content 900 wide
    // in an area of 800 at 0 goes to -105, then back to 5.
    rect.x = std::min(rect.x, usable.x + usable.w - content.w - borders.right);
    rect.x = std::max(rect.x, usable.x + borders.left);
    rect.y = std::min(rect.y, usable.y + usable.h - content.h - borders.bottom);
    rect.y = std::max(rect.y, usable.y + borders.top);
    return rect;
}

WindowRect PresentRect(int game_w, int game_h, int target_w, int target_h) {
    WindowRect rect;
    if (target_w <= 0 || target_h <= 0)
        return rect;
    if (game_w <= 0 || game_h <= 0) {
        rect.w = target_w;
        rect.h = target_h;
        return rect;
    }
    LargestWithAspect(game_w, game_h, target_w, target_h, &rect.w, &rect.h);
    rect.x = (target_w - rect.w) / 2;
    rect.y = (target_h - rect.h) / 2;
    return rect;
}
