// The title character's head, one part to a file, in the medium size (1 pixel a design unit) or
// the small one (0.36):
//   res-gen head <out.png> <part> small|medium
// Parts: head-base, head-base-pumpkin, eyes-closed, eyes-big, eyes-star, and the mouths
// mouth-open, mouth-happy, mouth-sad, mouth-angry, mouth-rage, mouth-waiting, mouth-confused.
// Every part is centred on its own point of the face, which the wardrobe screen marks on its
// medium head: the base on the head's centre, the eye parts on HEAD_EYES at (0, -22), the
// mouths on HEAD_MOUTH at (0, 42) (design units, y down).
#include <cmath>
#include <string>
#include <vector>

#include "shape-painter.h"

namespace {

using namespace shapes;
using namespace palette;

const float kRim = 4.0f;
// The eyes, on the base and in the eye parts' own frame (centred on HEAD_EYES).
const float kEyesY = -22.0f;
const float kEyeX = 30.0f;
const float kEyeRx = 19.0f;
const float kEyeRy = 23.0f;

// The face is lit from the top left.
const float kSlant = 0.25f;

// Open eyes looking a little up and to the viewer's right, centred on (0, y).
void OpenEyes(Painter &p, float y) {
    for (float side : {-1.0f, 1.0f}) {
        float cx = side * kEyeX;
        p.FillOutlined(Ellipse(cx, y, kEyeRx, kEyeRy), kWhite, kInk, 3.0f);
        p.Fill(Circle(cx + 3.0f, y - 2.0f, 8.5f), kInk);
        p.Fill(Circle(cx + 0.5f, y - 5.5f, 3.0f), kWhite);
    }
}

void Brows(Painter &p, float y) {
    for (float side : {-1.0f, 1.0f})
        p.Fill(Polyline({side * 12.0f, y - 30.0f, side * 30.0f, y - 38.0f, side * 48.0f, y - 33.0f},
                        4.5f),
               kHair);
}

int HeadBase(Painter &p) {
    Shape face = Ellipse(0, 0, 90, 98);
    // Ears behind the face, then the face shaded from the top left.
    for (float side : {-1.0f, 1.0f}) {
        p.FillOutlined(Ellipse(side * 88.0f, 4.0f, 15.0f, 24.0f), kSkinShade, kInk, kRim);
        p.Fill(Ellipse(side * 90.0f, 4.0f, 6.0f, 13.0f), Mix(kSkinShade, kInk, 0.25f));
    }
    p.FillOutlined(face, Shaded(kSkin, kSkinShade, -80.0f, 110.0f, kSlant), kInk, kRim);
    // Slicked hair at the temples, a shine on the bald crown.
    for (float side : {-1.0f, 1.0f})
        p.Fill(Intersect(face, Ellipse(side * 86.0f, -30.0f, 26.0f, 46.0f)), kHair);
    p.Fill(Ellipse(-34.0f, -70.0f, 22.0f, 10.0f), Colour{1, 1, 1, 0.35f});
    for (float side : {-1.0f, 1.0f})
        p.Fill(Ellipse(side * 54.0f, 30.0f, 17.0f, 12.0f), kCheek);
    OpenEyes(p, kEyesY);
    Brows(p, kEyesY);
    // The Baron's round nose.
    p.FillOutlined(Ellipse(0.0f, 14.0f, 17.0f, 14.0f),
                   Shaded(Mix(kSkin, kCheek, 0.3f), kSkinShade, 0.0f, 30.0f, kSlant), kInk, 3.0f);
    p.Fill(Circle(-6.0f, 9.0f, 4.0f), Colour{1, 1, 1, 0.6f});
    return 0;
}

int PumpkinBase(Painter &p) {
    const Colour orange{0.98f, 0.55f, 0.12f, 1}, orange_dark{0.78f, 0.32f, 0.05f, 1};
    const Colour flesh{0.99f, 0.86f, 0.55f, 1};
    Shape body =
        Union(Union(Ellipse(-40.0f, 4.0f, 56.0f, 94.0f), Ellipse(40.0f, 4.0f, 56.0f, 94.0f)),
              Ellipse(0.0f, 0.0f, 60.0f, 98.0f));
    p.FillOutlined(body, Shaded(orange, orange_dark, -80.0f, 110.0f, kSlant), kInk, kRim);
    // The ribs between the lobes.
    for (float rx : {26.0f, 64.0f})
        p.Fill(Intersect(body, Edge(Ellipse(0.0f, 2.0f, rx, 96.0f), 4.0f)),
               Colour{orange_dark.r, orange_dark.g, orange_dark.b, 0.8f});
    // Carved sockets round the Baron's own eyes, so that his eyelids still fit.
    for (float side : {-1.0f, 1.0f})
        p.FillOutlined(Ellipse(side * kEyeX, kEyesY, kEyeRx + 5.0f, kEyeRy + 5.0f), flesh, kInk,
                       2.5f);
    OpenEyes(p, kEyesY);
    p.FillOutlined(Polygon({0.0f, 2.0f, 13.0f, 24.0f, -13.0f, 24.0f}), flesh, kInk, 2.5f);
    return 0;
}

// Each eyelid covers its open eye whole, with a lash line across its middle.
int EyesClosed(Painter &p) {
    for (float side : {-1.0f, 1.0f}) {
        float cx = side * kEyeX;
        p.FillOutlined(Ellipse(cx, 0.0f, kEyeRx + 3.0f, kEyeRy + 3.0f),
                       Shaded(kSkin, kSkinShade, -30.0f, 40.0f, kSlant), kInk, 3.0f);
        std::vector<float> lash;
        for (int i = 0; i <= 8; i++) {
            float t = (float)i / 8.0f * 2.0f - 1.0f;
            lash.push_back(cx + t * (kEyeRx - 1.0f));
            lash.push_back(2.0f + 6.0f * (1.0f - t * t));
        }
        p.Fill(Polyline(lash, 2.2f), kInk);
        p.Fill(Capsule(cx - side * 15.0f, 6.0f, cx - side * 21.0f, 12.0f, 1.8f), kInk);
    }
    return 0;
}

// Surprise: wide whites and small pupils.
int EyesBig(Painter &p) {
    for (float side : {-1.0f, 1.0f}) {
        float cx = side * kEyeX;
        p.FillOutlined(Ellipse(cx, -2.0f, kEyeRx + 6.0f, kEyeRy + 7.0f), kWhite, kInk, 3.0f);
        p.Fill(Circle(cx, -2.0f, 5.5f), kInk);
        p.Fill(Circle(cx - 2.0f, -5.0f, 2.0f), kWhite);
    }
    return 0;
}

// Dazzled: a gold star in each eye.
int EyesStar(Painter &p) {
    for (float side : {-1.0f, 1.0f}) {
        float cx = side * kEyeX;
        p.FillOutlined(Ellipse(cx, 0.0f, kEyeRx, kEyeRy), kWhite, kInk, 3.0f);
        p.FillOutlined(Star(cx, 1.0f, 5, 16.0f, 7.0f),
                       Shaded(kGold, kGoldShade, -16.0f, 18.0f, kSlant), kInk, 2.0f);
    }
    return 0;
}

// The mouths, each centred on HEAD_MOUTH.
void Teeth(Painter &p, const Shape &inside, float top, float bottom, float gap) {
    Shape band = Intersect(inside, Intersect(Below(top), Above(bottom)));
    p.Fill(band, kWhite);
    for (float x = -gap * 2.0f; x <= gap * 2.0f + 0.1f; x += gap)
        p.Fill(Intersect(band, Capsule(x, top, x, bottom, 0.9f)), Mix(kWhite, kInk, 0.35f));
}

int MouthOpen(Painter &p) {
    Shape mouth = Ellipse(0.0f, 0.0f, 21.0f, 13.0f);
    p.FillOutlined(mouth, kMouth, kInk, 3.0f);
    p.Fill(Intersect(mouth, Ellipse(0.0f, 9.0f, 13.0f, 8.0f)), kTongue);
    return 0;
}

int MouthHappy(Painter &p) {
    Shape grin = Intersect(Ellipse(0.0f, -6.0f, 34.0f, 26.0f), Below(-6.0f));
    p.FillOutlined(grin, kMouth, kInk, 3.0f);
    Teeth(p, grin, -6.0f, 2.0f, 9.0f);
    p.Fill(Intersect(grin, Ellipse(0.0f, 17.0f, 16.0f, 8.0f)), kTongue);
    return 0;
}

int MouthSad(Painter &p) {
    std::vector<float> frown;
    for (int i = 0; i <= 12; i++) {
        float x = -26.0f + 52.0f * (float)i / 12.0f;
        frown.push_back(x);
        frown.push_back(-5.0f + 0.017f * x * x);
    }
    p.FillOutlined(Polyline(frown, 3.5f), kMouth, kInk, 2.5f);
    return 0;
}

int MouthAngry(Painter &p) {
    Shape mouth = RoundBox(0.0f, 0.0f, 30.0f, 10.0f, 5.0f);
    p.FillOutlined(mouth, kWhite, kInk, 3.0f);
    p.Fill(Intersect(mouth, Capsule(-30.0f, 0.0f, 30.0f, 0.0f, 1.2f)), kInk);
    for (float x = -20.0f; x <= 20.1f; x += 10.0f)
        p.Fill(Intersect(mouth, Capsule(x, -10.0f, x, 10.0f, 1.0f)), Mix(kWhite, kInk, 0.5f));
    return 0;
}

int MouthRage(Painter &p) {
    Shape shout = Ellipse(0.0f, 0.0f, 34.0f, 25.0f);
    p.FillOutlined(shout, kMouth, kInk, 3.0f);
    Teeth(p, shout, -25.0f, -15.0f, 10.0f);
    Teeth(p, shout, 15.0f, 25.0f, 10.0f);
    p.Fill(Intersect(shout, Ellipse(0.0f, 14.0f, 17.0f, 8.0f)), kTongue);
    return 0;
}

int MouthWaiting(Painter &p) {
    p.FillOutlined(Polyline({-15.0f, 1.0f, 12.0f, 0.0f, 17.0f, -4.0f}, 3.0f), kMouth, kInk, 2.5f);
    return 0;
}

int MouthConfused(Painter &p) {
    std::vector<float> wave;
    for (int i = 0; i <= 16; i++) {
        float x = -26.0f + 52.0f * (float)i / 16.0f;
        wave.push_back(x);
        wave.push_back(4.5f * std::sin(x * 0.24f));
    }
    p.FillOutlined(Polyline(wave, 3.0f), kMouth, kInk, 2.5f);
    return 0;
}

struct Part {
    const char *name;
    float width, height; // design units
    int (*draw)(Painter &);
};

const Part kParts[] = {
    {"head-base", 224, 232, HeadBase},       {"head-base-pumpkin", 224, 232, PumpkinBase},
    {"eyes-closed", 124, 72, EyesClosed},    {"eyes-big", 128, 80, EyesBig},
    {"eyes-star", 116, 66, EyesStar},        {"mouth-open", 56, 36, MouthOpen},
    {"mouth-happy", 80, 56, MouthHappy},     {"mouth-sad", 68, 32, MouthSad},
    {"mouth-angry", 72, 32, MouthAngry},     {"mouth-rage", 80, 64, MouthRage},
    {"mouth-waiting", 48, 24, MouthWaiting}, {"mouth-confused", 68, 24, MouthConfused},
};

const ResGenCommand
    command("head", "<out.png> <part> small|medium", [](const std::vector<std::string> &a) {
        if (a.size() != 3 || (a[2] != "small" && a[2] != "medium"))
            return 2;
        for (const Part &part : kParts) {
            if (a[1] != part.name)
                continue;
            Painter painter(part.width, part.height, a[2] == "small" ? 0.36f : 1.0f);
            int status = part.draw(painter);
            return status != 0 ? status : painter.ToImage().WritePng(a[0].c_str()) ? 0 : 1;
        }
        return 2;
    });

} // namespace
