// What the screen tests feed the screens and read back from their drawing: engine events made by
// hand, and the recorded drawing calls each with the colour and alpha it was made in.
// Test thread.
#pragma once

#include <string>
#include <vector>

#include "korva-interface.h"
#include "korva-names.h"
#include "kv-recorder.h"

inline KvEvent KeyDownEvent(int code) {
    KvEvent event{};
    event.type = KV_EVENT_KEY_DOWN;
    event.key_code = code;
    return event;
}

// A pointer event of the mouse; without a previous position it did not move.
inline KvEvent MouseEvent(int type, int x, int y, int button = KV_KEY_MOUSE_BUTTON_LEFT,
                          int prev_x = -1, int prev_y = -1) {
    KvEvent event{};
    event.type = type;
    event.pointer.x = x;
    event.pointer.y = y;
    event.pointer.button = (int16_t)button;
    event.pointer.prev_x = prev_x < 0 ? x : prev_x;
    event.pointer.prev_y = prev_y < 0 ? y : prev_y;
    return event;
}

// A drawing call with the colour and alpha it was made in.
struct DrawnCall {
    std::string row;
    std::vector<double> numbers;
    std::string text;
    std::vector<double> colour; // r, g, b, alpha
    const void *pointer;
};

// The rectangles, lines, texts, bitmaps and clears recorded so far, in order.
inline std::vector<DrawnCall> DrawnCalls(const KvRecorder &recorder) {
    std::vector<DrawnCall> drawn;
    std::vector<double> colour{1, 1, 1, 1};
    for (const KvRecorder::Call &call : recorder.Calls()) {
        if (call.row == "SetColor")
            colour = {call.numbers[0], call.numbers[1], call.numbers[2], colour[3]};
        else if (call.row == "SetAlpha")
            colour[3] = call.numbers[0];
        else if (call.row == "DrawRect" || call.row == "DrawLine" || call.row == "DrawText" ||
                 call.row == "ClearScreen" || call.row == "DrawBitmap")
            drawn.push_back(DrawnCall{call.row, call.numbers, call.text, colour, call.pointer});
    }
    return drawn;
}
