// The windowed window's size and place on the desktop, and the rectangle the game is shown in.
#include "window-fit.h"

#include <gtest/gtest.h>

namespace {

WindowRect Rect(int x, int y, int w, int h) {
    WindowRect rect;
    rect.x = x;
    rect.y = y;
    rect.w = w;
    rect.h = h;
    return rect;
}

// The order is top, left, bottom, right: Borders(20, 1, 5, 1) is a title bar of 20, a bottom edge
// of 5 and sides of 1.
WindowBorders Borders(int top, int left, int bottom, int right) {
    WindowBorders borders;
    borders.top = top;
    borders.left = left;
    borders.bottom = bottom;
    borders.right = right;
    return borders;
}

// The checks do not stop at the first mismatch, so a failing case reports every wrong coordinate.
void ExpectRect(const WindowRect &expected, const WindowRect &actual) {
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.w, actual.w);
    EXPECT_EQ(expected.h, actual.h);
}

TEST(WindowFitTest, TheWindowIsTheLargestGameShapedSizeWhoseFrameFitsTheUsableArea) {
    struct Case {
        const char *name;
        int game_w, game_h;
        WindowRect usable;
        WindowBorders borders;
        WindowRect expected;
    };
    // The expected rectangles are the content without its frame, but it is the frame that gets
    // centred. On 1280 x 800 with a title bar of 30 the frame is 798 high, which leaves 2: one
    // pixel above it, so the content starts at 1 + 30 = 31. With the panel, 740 - 30 = 710 rows
    // remain, and 710 * 4 / 3 rounds to a width of 947.
    const Case cases[] = {
        {"room to spare: the game's own size, centred", 640, 480, Rect(0, 0, 1920, 1080),
         Borders(0, 0, 0, 0), Rect(640, 300, 640, 480)},
        {"never larger than the game", 1024, 768, Rect(0, 0, 2560, 1440), Borders(30, 2, 2, 2),
         Rect(768, 350, 1024, 768)},
        {"1366 x 768 with a panel and a title bar", 1024, 768, Rect(0, 28, 1366, 740),
         Borders(30, 0, 0, 0), Rect(209, 58, 947, 710)},
        {"1280 x 800 with a title bar", 1024, 768, Rect(0, 0, 1280, 800), Borders(30, 0, 0, 0),
         Rect(128, 31, 1024, 768)},
        {"800 x 600 keeps the title bar on the screen", 1024, 768, Rect(0, 0, 800, 600),
         Borders(24, 0, 0, 0), Rect(16, 24, 768, 576)},
        {"a narrow area limits the width", 1024, 768, Rect(0, 0, 600, 1000), Borders(0, 0, 0, 0),
         Rect(0, 275, 600, 450)},
        {"a second display to the right", 800, 600, Rect(1920, 0, 1280, 1024), Borders(20, 1, 1, 1),
         Rect(2160, 221, 800, 600)},
        {"no room at all still gives a window", 1024, 768, Rect(0, 0, 0, 0), Borders(0, 0, 0, 0),
         Rect(0, 0, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowRect fitted = FitWindowToDesktop(c.game_w, c.game_h, c.usable, c.borders);
        ExpectRect(c.expected, fitted);
        EXPECT_LE(fitted.w, c.game_w);
        EXPECT_LE(fitted.h, c.game_h);
    }
}

TEST(WindowFitTest, AWindowKeptWhereItIsMovesOnlyAsFarAsItsFrameMustToLieOnTheArea) {
    struct Case {
        const char *name;
        WindowRect content;
        WindowRect expected;
    };
    // A 1366 x 768 area without a panel; a title bar of 20 and borders of 1, 1 and 5.
    const WindowRect usable = Rect(0, 0, 1366, 768);
    const WindowBorders borders = Borders(20, 1, 5, 1);
    // Only the position may change, never the size. For 800 x 600 the content's x may run from 1
    // to 1366 - 1 - 800 = 565 and its y from 20 to 768 - 5 - 600 = 163. When the frame cannot fit,
    // the top and left limits win, which keeps the title bar reachable.
    const Case cases[] = {
        {"already inside", Rect(100, 50, 800, 600), Rect(100, 50, 800, 600)},
        {"title bar above the screen", Rect(100, 0, 800, 600), Rect(100, 20, 800, 600)},
        {"bottom below the screen", Rect(100, 200, 800, 600), Rect(100, 163, 800, 600)},
        {"past the right edge", Rect(700, 50, 800, 600), Rect(565, 50, 800, 600)},
        {"past the left edge", Rect(-30, 50, 800, 600), Rect(1, 50, 800, 600)},
        {"larger than the area: the top-left stays in", Rect(50, 50, 1400, 800),
         Rect(1, 20, 1400, 800)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRect(c.expected, KeepFrameInside(c.content, usable, borders));
    }
}

TEST(WindowFitTest, TheGameIsShownWithItsAspectBetweenBars) {
    struct Case {
        const char *name;
        int target_w, target_h;
        WindowRect expected;
    };
    // The tighter side sets the scale: at 1440 x 900 the height allows 900 * 4 / 3 = 1200 columns,
    // and the 240 left over make two bars of 120. An odd leftover is halved downwards, so 1025
    // columns put the picture at 0. An empty target gives an empty rectangle, unlike the window
    // size above, which never drops below 1 x 1.
    const Case cases[] = {
        {"16:10 full screen: bars left and right", 1440, 900, Rect(120, 0, 1200, 900)},
        {"16:9 full screen", 1366, 768, Rect(171, 0, 1024, 768)},
        {"same aspect, twice the size", 2048, 1536, Rect(0, 0, 2048, 1536)},
        {"wider: bars left and right", 1280, 768, Rect(128, 0, 1024, 768)},
        {"taller: bars above and below", 512, 584, Rect(0, 100, 512, 384)},
        {"odd leftover", 1025, 768, Rect(0, 0, 1024, 768)},
        {"nothing to show in", 0, 768, Rect(0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRect(c.expected, PresentRect(1024, 768, c.target_w, c.target_h));
    }
}

} // namespace
