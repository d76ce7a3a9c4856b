// Anti-aliased painting from signed distances for res-gen's drawn art: a shape is a function
// that answers how far a point lies outside it (negative inside), in design units; a painter
// lays shapes over each other at any pixel density, so one design gives the head's medium art
// and its small art at 0.36. Single-threaded tool.
#pragma once

#include <functional>
#include <vector>

#include "res-gen-kit.h"

// Distance from the shape's edge, negative inside.
using Shape = std::function<float(float x, float y)>;
using Paint = std::function<Colour(float x, float y)>;

namespace shapes {

Shape Circle(float cx, float cy, float r);
// Close to a true distance near the edge, which is all the edge's smoothing needs.
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape RoundBox(float cx, float cy, float half_width, float half_height, float radius);
// A stroke of that radius along the segment.
Shape Capsule(float ax, float ay, float bx, float by, float radius);
// A stroke of that radius along the points.
Shape Polyline(const std::vector<float> &xy, float radius);
// A filled polygon (any winding).
Shape Polygon(const std::vector<float> &xy);
// A star of that many points between the two radii, the first point straight up.
Shape Star(float cx, float cy, int points, float outer, float inner);
Shape Union(const Shape &a, const Shape &b);
Shape Intersect(const Shape &a, const Shape &b);
Shape Subtract(const Shape &a, const Shape &b);
// The shape grown (positive) or shrunk (negative) by that much.
Shape Grow(const Shape &shape, float amount);
// The band of that width centred on the shape's edge.
Shape Edge(const Shape &shape, float width);
// Everything above (y less than) the line.
Shape Above(float y);
Shape Below(float y);

} // namespace shapes

// A colour from light at the top to dark at the bottom (design y); a slant tips the light
// towards the left as it goes up, as from a light at the top left.
Paint Shaded(const Colour &light, const Colour &dark, float top, float bottom, float slant = 0.0f);

class Painter {
  public:
    // A canvas of that many design units each way at `density` pixels per unit (at least one
    // pixel each way); the design origin lies at the canvas centre.
    Painter(float design_width, float design_height, float density);

    // The shape over what is there, in one colour or a colour per point.
    void Fill(const Shape &shape, const Colour &colour);
    void Fill(const Shape &shape, const Paint &paint);
    // The shape with a dark rim of that width outside it: the house style of the game's art.
    void FillOutlined(const Shape &shape, const Colour &colour, const Colour &rim, float rim_width);
    void FillOutlined(const Shape &shape, const Paint &paint, const Colour &rim, float rim_width);

    Image ToImage() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    float Coverage(const Shape &shape, float x, float y) const;
    int width_, height_;
    float density_;
    std::vector<Colour> pixels_; // straight alpha
};

// The art's shared palette.
namespace palette {
extern const Colour kInk; // the dark brown of every rim
extern const Colour kSkin;
extern const Colour kSkinShade;
extern const Colour kCheek;
extern const Colour kWhite;
extern const Colour kGold;
extern const Colour kGoldShade;
extern const Colour kMouth; // the inside of a mouth
extern const Colour kTongue;
extern const Colour kTongueShade;
extern const Colour kHair;
} // namespace palette
