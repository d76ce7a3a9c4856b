// Where the game lands on the desktop and in its window: the windowed size and place that fit the
// desktop's usable area, and the rectangle of the window the backbuffer is shown in (the same
// rectangle maps pointer positions back to game pixels). Pure arithmetic; any thread.
#pragma once

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// What the window manager adds around a window's content; all 0 when unknown.
struct WindowBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The content rectangle of a window showing a game of game_w x game_h: the largest size with the
// game's aspect whose frame (content plus borders) fits the usable area, never larger than the
// game itself, centred in the usable area. At least 1 x 1.
WindowRect FitWindowToDesktop(int game_w, int game_h, const WindowRect &usable,
                              const WindowBorders &borders);

// The content rectangle moved as little as possible so that its frame (content plus borders) lies
// inside the usable area; where the frame is larger than the area its top-left corner stays in.
WindowRect KeepFrameInside(const WindowRect &content, const WindowRect &usable,
                           const WindowBorders &borders);

// The part of a target_w x target_h drawable the game is shown in, in a window of any size and in
// full screen alike: the largest centred rectangle with the game's aspect (black bars fill the
// rest), so that nothing drawn round comes out oval. All of it when the game's size is unknown; an
// empty rectangle when either target size is not positive.
WindowRect PresentRect(int game_w, int game_h, int target_w, int target_h);
