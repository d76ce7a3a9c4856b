// The level sets', the hall's and the talk screen's art and sound:
//   res-gen level-sets <out.png> diamond|diamond-slot|diamond-slot-locked|button-level|
//       button-level-locked|coin|postcard|alert
//       a cut blue diamond, its empty slot (a dark socket; a greyer one for a level not
//       conquered), a level button face and its locked face, a gold coin for the secrets counter,
//       and the postcard's picture (the Baron's swing over green hills under a sunset sky; as a
//       JPEG, the game alert's picture)
//   res-gen wood-crate <out.png> <frame 1-6>
//       the wooden crate on a level not won yet (frame 1) and, frames 2 to 6, its boards flying
//       apart as it breaks
//   res-gen wood-crate <out.bms>
//       the six frames as the sequence "wood-2x2.bms" the breaking crate is drawn from
//   res-gen dirt-destroyed <out.wav>
//       the crunch of a breaking crate: a short burst of filtered noise over a low thud
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "korva-math.h"
#include "shape-painter.h"

namespace {

using namespace shapes;
using namespace palette;

const Colour kBlue{0.35f, 0.7f, 1.0f, 1}, kBlueDeep{0.1f, 0.3f, 0.75f, 1};
const Colour kWood{0.72f, 0.5f, 0.28f, 1}, kWoodDark{0.45f, 0.28f, 0.14f, 1};

Shape DiamondShape() { return Polygon({-30, -12, -16, -28, 16, -28, 30, -12, 0, 32}); }

Image Diamond() {
    Painter p(72, 72, 1.0f);
    Shape stone = DiamondShape();
    p.FillOutlined(stone, Shaded(kBlue, kBlueDeep, -28.0f, 32.0f), kInk, 2.5f);
    // The facets: the table and two light cuts.
    p.Fill(Polygon({-16, -28, 16, -28, 8, -12, -8, -12}), Colour{0.8f, 0.95f, 1.0f, 0.8f});
    p.Fill(Polygon({-30, -12, -8, -12, 0, 32}), Colour{1, 1, 1, 0.18f});
    p.Fill(Circle(-10, -20, 3), Colour{1, 1, 1, 0.9f});
    return p.ToImage();
}

Image Slot(bool locked) {
    Painter p(72, 72, 1.0f);
    Colour rim = locked ? Colour{0.3f, 0.3f, 0.32f, 1} : Colour{0.25f, 0.3f, 0.45f, 1};
    p.FillOutlined(Circle(0, 0, 32), Shaded(Mix(rim, kWhite, 0.2f), rim, -32.0f, 32.0f), kInk,
                   2.0f);
    p.Fill(Grow(DiamondShape(), -2.0f), Colour{0, 0, 0, locked ? 0.55f : 0.35f});
    return p.ToImage();
}

Image LevelButton(bool locked) {
    Painter p(80, 80, 1.0f);
    Colour face = locked ? Colour{0.4f, 0.4f, 0.42f, 1} : Colour{0.85f, 0.55f, 0.25f, 1};
    p.FillOutlined(RoundBox(0, 0, 36, 36, 10), Shaded(Mix(face, kWhite, 0.3f), face, -36.0f, 36.0f),
                   kInk, 3.0f);
    if (locked) {
        // A padlock.
        p.FillOutlined(Edge(Circle(0, -6, 10), 4.0f), kGold, kInk, 1.5f);
        p.FillOutlined(RoundBox(0, 8, 14, 11, 3), Shaded(kGold, kGoldShade, -3.0f, 19.0f), kInk,
                       2.0f);
    }
    return p.ToImage();
}

Image Coin() {
    Painter p(32, 32, 1.0f);
    p.FillOutlined(Circle(0, 0, 14), Shaded(Mix(kGold, kWhite, 0.3f), kGoldShade, -14.0f, 14.0f),
                   kInk, 1.5f);
    p.Fill(Edge(Circle(0, 0, 9), 1.5f), kGoldShade);
    p.Fill(Star(0, 0, 5, 6.0f, 2.6f), Mix(kGold, kWhite, 0.5f));
    return p.ToImage();
}

Image Postcard() {
    Painter p(400, 260, 1.0f);
    p.Fill(RoundBox(0, 0, 200, 130, 6),
           Shaded(Colour{0.98f, 0.62f, 0.3f, 1}, Colour{0.55f, 0.35f, 0.7f, 1}, -130.0f, 40.0f));
    p.Fill(Circle(90, 10, 36), Colour{1.0f, 0.88f, 0.45f, 1});
    p.Fill(Intersect(Ellipse(-80, 130, 220, 90), RoundBox(0, 0, 200, 130, 6)),
           Colour{0.35f, 0.62f, 0.3f, 1});
    p.Fill(Intersect(Ellipse(140, 150, 200, 80), RoundBox(0, 0, 200, 130, 6)),
           Colour{0.25f, 0.5f, 0.25f, 1});
    // The swing: a post, its arm and the rope with a rock.
    p.Fill(Capsule(-120, 90, -120, -60, 5), kWoodDark);
    p.Fill(Capsule(-120, -60, -40, -60, 4), kWoodDark);
    p.Fill(Capsule(-40, -60, -20, 10, 2), kInk);
    p.FillOutlined(Circle(-20, 16, 10), Colour{0.55f, 0.55f, 0.58f, 1}, kInk, 2.0f);
    p.Fill(Edge(RoundBox(0, 0, 196, 126, 5), 4.0f), kWhite);
    return p.ToImage();
}

// Frame 1 is the whole crate; later frames split it into four boards that fly out and turn.
Image Crate(int frame) {
    Painter p(96, 96, 1.0f);
    float t = (float)(frame - 1) / 5.0f;
    if (frame == 1) {
        p.FillOutlined(RoundBox(0, 0, 30, 30, 3), Shaded(kWood, kWoodDark, -30.0f, 30.0f), kInk,
                       3.0f);
        p.Fill(Capsule(-24, -24, 24, 24, 3.5f), kWoodDark);
        p.Fill(Capsule(-24, 24, 24, -24, 3.5f), kWoodDark);
        return p.ToImage();
    }
    const float dirs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto &d : dirs) {
        float cx = d[0] * (15.0f + 22.0f * t), cy = d[1] * (15.0f + 14.0f * t) + 10.0f * t * t;
        float turn = d[0] * 0.9f * t, c = std::cos(turn), s = std::sin(turn);
        float hw = 13.0f, hh = 4.5f;
        std::vector<float> corners;
        corners.reserve(8);
        for (const auto &k : {std::make_pair(-hw, -hh), std::make_pair(hw, -hh),
                              std::make_pair(hw, hh), std::make_pair(-hw, hh)}) {
            corners.push_back(cx + k.first * c - k.second * s);
            corners.push_back(cy + k.first * s + k.second * c);
        }
        Colour board = kWood;
        board.a = 1.0f - 0.8f * t;
        p.FillOutlined(Polygon(corners), board, kInk, 2.0f);
    }
    return p.ToImage();
}

// A crunch: noise through a falling low-pass over a short low thud.
std::vector<int16_t> DirtDestroyed() {
    const int rate = 22050;
    std::vector<int16_t> out;
    Random random(0x5eed);
    float low = 0.0f;
    for (int i = 0; i < rate * 45 / 100; i++) {
        float t = (float)i / (float)rate;
        float noise = random.Unit() * 2.0f - 1.0f;
        float cutoff = 0.5f * std::exp(-t * 6.0f) + 0.05f;
        low += cutoff * (noise - low);
        float thud = std::sin(kTwoPi * (70.0f + 60.0f * std::exp(-t * 20.0f)) * t) *
                     std::exp(-t * 14.0f);
        float v = (0.8f * low * std::exp(-t * 7.0f) + 0.6f * thud) * std::min(1.0f, t / 0.003f);
        out.push_back((int16_t)std::lround(std::max(-1.0f, std::min(1.0f, v)) * 30000.0f));
    }
    return out;
}

const ResGenCommand art("level-sets",
                        "<out.png> diamond|diamond-slot|diamond-slot-locked|button-level|"
                        "button-level-locked|coin|postcard|alert",
                        [](const std::vector<std::string> &a) {
                            if (a.size() != 2)
                                return 2;
                            const std::string &kind = a[1];
                            Image image(1, 1);
                            if (kind == "diamond")
                                image = Diamond();
                            else if (kind == "diamond-slot" || kind == "diamond-slot-locked")
                                image = Slot(kind == "diamond-slot-locked");
                            else if (kind == "button-level" || kind == "button-level-locked")
                                image = LevelButton(kind == "button-level-locked");
                            else if (kind == "coin")
                                image = Coin();
                            else if (kind == "postcard" || kind == "alert")
                                image = Postcard();
                            else
                                return 2;
                            if (kind == "alert")
                                return image.WriteJpeg(a[0].c_str(), 85) ? 0 : 1;
                            return image.WritePng(a[0].c_str()) ? 0 : 1;
                        });

const int kCrateFrames = 6;

const ResGenCommand crate("wood-crate", "<out.png> <frame 1-6> | <out.bms>",
                          [](const std::vector<std::string> &a) {
                              if (a.size() == 1) {
                                  std::vector<Image> frames;
                                  for (int frame = 1; frame <= kCrateFrames; frame++)
                                      frames.push_back(Crate(frame));
                                  return WriteSequence(frames, a[0]) ? 0 : 1;
                              }
                              int frame = a.size() == 2 ? Positive(a[1].c_str()) : 0;
                              if (frame < 1 || frame > kCrateFrames)
                                  return 2;
                              return Crate(frame).WritePng(a[0].c_str()) ? 0 : 1;
                          });

const ResGenCommand crunch("dirt-destroyed", "<out.wav>", [](const std::vector<std::string> &a) {
    if (a.size() != 1)
        return 2;
    return WriteWave(a[0].c_str(), DirtDestroyed(), 22050) ? 0 : 1;
});

} // namespace
