// The developer editors' interface pieces, plain and flat so that the edited art stands out:
//   res-gen editor-art <out.png> button|box|check|track|fill|knob|field|list|slot|selection
//       a small button, a check box and its check mark (the same size, drawn over it), a
//       slider's track, its filled part and its knob, an edit box's field, a list's frame with
//       the bar of its selected line, and a square slot for a picture
#include <functional>
#include <string>
#include <vector>

#include "shape-painter.h"

namespace {

using namespace shapes;

const Colour kPanel{0.16f, 0.18f, 0.22f, 0.92f};
const Colour kRim{0.55f, 0.6f, 0.68f, 1.0f};
const Colour kLight{0.85f, 0.88f, 0.92f, 1.0f};
const Colour kAccent{0.35f, 0.62f, 0.9f, 1.0f};
const Colour kSelection{0.35f, 0.62f, 0.9f, 0.45f};

// A rounded box filling the canvas, with a rim.
Image Box(float width, float height, float radius, const Colour &fill, const Colour &rim) {
    Painter p(width, height, 1.0f);
    Shape box = RoundBox(0, 0, width / 2 - 1.0f, height / 2 - 1.0f, radius);
    p.Fill(box, rim);
    p.Fill(Grow(box, -1.5f), fill);
    return p.ToImage();
}

Image Check() {
    Painter p(24, 24, 1.0f);
    p.Fill(Polyline({-6, 0, -2, 5, 6, -6}, 2.0f), kLight);
    return p.ToImage();
}

Image Knob() {
    Painter p(12, 24, 1.0f);
    p.Fill(RoundBox(0, 0, 5, 11, 3), kLight);
    return p.ToImage();
}

int Run(const std::vector<std::string> &a) {
    if (a.size() != 2)
        return 2;
    const struct {
        const char *kind;
        std::function<Image()> draw;
    } pieces[] = {
        {"button", [] { return Box(150, 32, 6, kPanel, kRim); }},
        {"box", [] { return Box(24, 24, 4, kPanel, kRim); }},
        {"check", Check},
        {"track", [] { return Box(200, 16, 6, kPanel, kRim); }},
        {"fill", [] { return Box(200, 16, 6, kAccent, kRim); }},
        {"knob", Knob},
        {"field", [] { return Box(560, 32, 4, kPanel, kRim); }},
        {"list", [] { return Box(400, 560, 6, kPanel, kRim); }},
        {"slot", [] { return Box(56, 56, 6, kPanel, kRim); }},
        {"selection", [] { return Box(400, 34, 4, kSelection, kAccent); }},
    };
    for (const auto &piece : pieces) {
        if (a[1] == piece.kind)
            return piece.draw().WritePng(a[0].c_str()) ? 0 : 1;
    }
    return 2;
}

const ResGenCommand
    editor_art("editor-art", "<out.png> button|box|check|track|fill|knob|field|list|slot|selection",
               Run);

} // namespace
