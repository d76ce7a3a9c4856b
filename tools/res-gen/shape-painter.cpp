// Shapes by signed distance and the painter that lays them; see shape-painter.h.
#include "shape-painter.h"

#include <algorithm>
#include <cmath>

#include "korva-math.h"

namespace shapes {

namespace {

// Distance from the point to the segment.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float length2 = dx * dx + dy * dy;
    // How far along the segment the point projects, 0 at a and 1 at b. A segment of no length has
    // no direction, so it counts as the point a.
    float t = length2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0f;
    // Past either end the nearest point is the end itself: from (13, 4) to the segment (0, 0)-(10,
    // 0), t is 1.3, clamped to 1, and the distance is 5.
    t = std::min(1.0f, std::max(0.0f, t));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

} // namespace

// Sets the rule the other shapes keep: negative inside, zero on the edge, positive outside. The
// lambda holds copies, so a shape outlives the call that made it.
Shape Circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape Ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        float nx = (x - cx) / rx, ny = (y - cy) / ry;
        float k = std::hypot(nx, ny);
        // At the centre the gradient below would be zero divided by zero; the nearest edge lies at
        // the shorter radius.
        if (k == 0.0f)
            return -std::min(rx, ry);
        // The radial distance scaled by the gradient: exact on the axes, close elsewhere.
        float gx = nx / rx, gy = ny / ry;
        float gradient = std::hypot(gx, gy) / k;
        // With radii 10 and 5, the point (20, 0) has k = 2 and gradient 0.1, which gives 10, its
        // true distance from the edge.
        return (k - 1.0f) / gradient;
    };
}

Shape RoundBox(float cx, float cy, float half_width, float half_height, float radius) {
    return [=](float x, float y) {
        // Folds the four quadrants into one and measures from the box shrunk by the radius, which
        // is put back at the end to round the corners.
        float qx = std::fabs(x - cx) - half_width + radius;
        float qy = std::fabs(y - cy) - half_height + radius;
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        // The second term counts only within the shrunk box. For half sizes 10 and 5 and radius 2,
        // the centre has q = (-8, -3) and gives -3 - 2 = -5, the distance to the nearer side.
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape Capsule(float ax, float ay, float bx, float by, float radius) {
    return [=](float x, float y) { return SegmentDistance(x, y, ax, ay, bx, by) - radius; };
}

Shape Polyline(const std::vector<float> &xy, float radius) {
    return [=](float x, float y) {
        float best = 1e9f;
        // The list holds x, y pairs, and i points at the end of each segment. Fewer than two
        // points leave the huge starting distance, so nothing is drawn.
        for (size_t i = 2; i + 1 < xy.size(); i += 2)
            best = std::min(best, SegmentDistance(x, y, xy[i - 2], xy[i - 1], xy[i], xy[i + 1]));
        return best - radius;
    };
}

Shape Polygon(const std::vector<float> &xy) {
    return [=](float x, float y) {
        size_t n = xy.size() / 2;
        float best = 1e9f;
        bool inside = false;
        // j trails i and starts at the last point, which closes the outline without repeating the
        // first.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
            best = std::min(best, SegmentDistance(x, y, ax, ay, bx, by));
            // Counts the edges crossed by a ray towards greater x; an odd count is inside. Testing
            // both ends with the same strict comparison counts a shared corner once and skips
            // level edges, so by - ay is never zero here.
            if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax)
                inside = !inside;
        }
        return inside ? -best : best;
    };
}

Shape Star(float cx, float cy, int points, float outer, float inner) {
    std::vector<float> xy;
    for (int i = 0; i < points * 2; i++) {
        // Starts straight up, as y grows downwards, and steps half a point at a time: 5 points
        // make ten corners 36 degrees apart, outer and inner in turn.
        float a = -kHalfPi + kPi * (float)i / (float)points;
        float r = i % 2 == 0 ? outer : inner;
        xy.push_back(cx + r * std::cos(a));
        xy.push_back(cy + r * std::sin(a));
    }
    return Polygon(xy);
}

Shape Union(const Shape &a, const Shape &b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Shape Intersect(const Shape &a, const Shape &b) {
    return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

Shape Subtract(const Shape &a, const Shape &b) {
    // Negating b turns it inside out, so what remains is inside a and outside b.
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Shape Grow(const Shape &shape, float amount) {
    // Moves the zero line outwards by the amount; a negative amount shrinks the shape.
    return [=](float x, float y) { return shape(x, y) - amount; };
}

Shape Edge(const Shape &shape, float width) {
    // A band centred on the outline: width 4 covers 2 inside and 2 outside.
    return [=](float x, float y) { return std::fabs(shape(x, y)) - width * 0.5f; };
}

Shape Above(float line) {
    // Negative where y is smaller than the line, which is higher up because y grows downwards.
    return [=](float, float y) { return y - line; };
}

Shape Below(float line) {
    return [=](float, float y) { return line - y; };
}

} // namespace shapes

// With top -10, bottom 10 and slant 0.5, the origin gets 0.5 and the point (10, 0) gets 0.75, so a
// positive slant darkens to the right. Top and bottom must differ, as their difference divides.
Paint Shaded(const Colour &light, const Colour &dark, float top, float bottom, float slant) {
    return
        [=](float x, float y) { return Mix(light, dark, (y - top + slant * x) / (bottom - top)); };
}

Painter::Painter(float design_width, float design_height, float density)
    : width_(std::max(1, (int)std::ceil(design_width * density))),
      height_(std::max(1, (int)std::ceil(design_height * density))), density_(density),
      pixels_((size_t)width_ * (size_t)height_, Colour{0, 0, 0, 0}) {}

float Painter::Coverage(const Shape &shape, float x, float y) const {
    // One pixel of smoothing across the edge, whatever the density.
    return std::min(1.0f, std::max(0.0f, 0.5f - shape(x, y) * density_));
}

void Painter::Fill(const Shape &shape, const Paint &paint) {
    for (int py = 0; py < height_; py++)
        for (int px = 0; px < width_; px++) {
            // Samples the pixel's middle in design units with the origin at the canvas centre:
            // column 0 of 100 at density 2 is x = -24.75.
            float x = ((float)px + 0.5f - width_ * 0.5f) / density_;
            float y = ((float)py + 0.5f - height_ * 0.5f) / density_;
            float coverage = Coverage(shape, x, y);
            if (coverage <= 0.0f)
                continue;
            Colour src = paint(x, y);
            float a = src.a * coverage;
            Colour &dst = pixels_[(size_t)py * (size_t)width_ + (size_t)px];
            float out = a + dst.a * (1.0f - a);
            // Nothing here before or after; going on would divide by zero.
            if (out <= 0.0f)
                continue;
            // Colours are kept unmultiplied, so the weighted sum is divided by the new alpha; over
            // an empty pixel the source colour comes through unchanged. All three channels are
            // worked out before dst is overwritten.
            auto over = [&](float s, float d) { return (s * a + d * dst.a * (1.0f - a)) / out; };
            dst = Colour{over(src.r, dst.r), over(src.g, dst.g), over(src.b, dst.b), out};
        }
}

void Painter::Fill(const Shape &shape, const Colour &colour) {
    Fill(shape, [&](float, float) { return colour; });
}

void Painter::FillOutlined(const Shape &shape, const Paint &paint, const Colour &rim,
                           float rim_width) {
    // The rim goes down first as a larger shape, and the body then covers its middle. A
    // translucent paint would let the rim show through.
    Fill(shapes::Grow(shape, rim_width), rim);
    Fill(shape, paint);
}

void Painter::FillOutlined(const Shape &shape, const Colour &colour, const Colour &rim,
                           float rim_width) {
    FillOutlined(
        shape, [&](float, float) { return colour; }, rim, rim_width);
}

Image Painter::ToImage() const {
    // Rounding to bytes happens only here, so layers blend in floats without adding up rounding
    // errors.
    Image image(width_, height_);
    for (int y = 0; y < height_; y++)
        for (int x = 0; x < width_; x++)
            image.Set(x, y, pixels_[(size_t)y * (size_t)width_ + (size_t)x]);
    return image;
}

namespace palette {
const Colour kInk{0.20f, 0.12f, 0.08f, 1.0f};
const Colour kSkin{0.97f, 0.80f, 0.64f, 1.0f};
const Colour kSkinShade{0.86f, 0.60f, 0.45f, 1.0f};
// The one colour here that is not opaque, so whatever lies beneath tints it.
const Colour kCheek{0.93f, 0.45f, 0.42f, 0.45f};
const Colour kWhite{1.0f, 0.98f, 0.94f, 1.0f};
const Colour kGold{1.0f, 0.82f, 0.25f, 1.0f};
const Colour kGoldShade{0.80f, 0.52f, 0.10f, 1.0f};
const Colour kMouth{0.42f, 0.08f, 0.10f, 1.0f};
const Colour kTongue{0.95f, 0.48f, 0.55f, 1.0f};
const Colour kTongueShade{0.72f, 0.24f, 0.32f, 1.0f};
const Colour kHair{0.30f, 0.18f, 0.10f, 1.0f};
} // namespace palette
