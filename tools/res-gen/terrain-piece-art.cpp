// The ground a level stands on, drawn from its own actor file so that what is drawn is what
// collides:
//   res-gen terrain-piece <out.png> <word> <actor file>
// A "chain" array is the surface line of hills, slopes and pits; a "rectangle" is a flat ground
// or a ledge. Everything below the surface is earth in the terrain's colours, with a band of its
// turf along the top. The bitmap is centred on the actor's origin, as the game draws it, and
// reaches from the highest point of the surface to the chain's lowest point plus a footing (the
// rectangle's own height for a rectangle). Words: green autumn marsh blue brass snow purple pink
// white.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shape-painter.h"

namespace {

using namespace shapes;
using namespace palette;

struct Turf {
    const char *word;
    const char *top, *top_shade, *earth, *earth_shade;
};

const Turf kTurfs[] = {
    {"green", "7fc64a", "4f8d33", "8c6139", "59391f"},
    {"autumn", "d6923a", "a35e20", "8c5a35", "5a3520"},
    {"marsh", "6fa08a", "3f6f5a", "5f5a45", "3a372a"},
    {"blue", "8ab6e6", "4f7fb8", "5a6a8a", "353f5a"},
    {"brass", "d8bf6a", "a8893a", "7a6a4a", "4a3f2a"},
    {"snow", "ffffff", "c6d4e2", "8a95a3", "5a6370"},
    {"purple", "b98ad8", "7f55a3", "5a3f70", "352545"},
    {"pink", "f4a8cc", "cf6fa0", "8a5a70", "5a3548"},
    {"white", "f2f2f0", "cfcfc8", "bdbdb6", "9a9a94"},
};

// The footing below a chain's lowest point, in pixels.
const float kFooting = 60.0f;
const float kTurfDepth = 12.0f;

struct Outline {
    std::vector<float> xs, ys; // the surface, left to right
    float bottom = 0;          // the bitmap's lowest line
    bool rectangle = false;
};

bool ReadOutline(const std::string &file, Outline *out) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    static const std::regex chain("<array id=\"chain\">([\\s\\S]*?)</array>");
    static const std::regex point("<node x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"");
    static const std::regex size("<node id=\"(width|height)\" value=\"([0-9.]+)\"");
    std::smatch match;
    if (std::regex_search(xml, match, chain)) {
        const std::string body = match[1].str();
        for (std::sregex_iterator p(body.begin(), body.end(), point), end; p != end; ++p) {
            out->xs.push_back(std::stof((*p)[1]));
            out->ys.push_back(std::stof((*p)[2]));
        }
        if (out->xs.size() < 2)
            return false;
        out->bottom = *std::max_element(out->ys.begin(), out->ys.end()) + kFooting;
        return true;
    }
    float width = 0, height = 0;
    for (std::sregex_iterator p(xml.begin(), xml.end(), size), end; p != end; ++p)
        ((*p)[1] == "width" ? width : height) = std::stof((*p)[2]);
    if (width <= 0 || height <= 0)
        return false;
    out->rectangle = true;
    out->xs = {-width / 2, width / 2};
    out->ys = {-height / 2, -height / 2};
    out->bottom = height / 2;
    return true;
}

// The surface's height at x, between its points.
float SurfaceAt(const Outline &o, float x) {
    if (x <= o.xs.front())
        return o.ys.front();
    for (size_t i = 1; i < o.xs.size(); i++)
        if (x <= o.xs[i]) {
            float span = o.xs[i] - o.xs[i - 1];
            float t = span > 0 ? (x - o.xs[i - 1]) / span : 1.0f;
            return o.ys[i - 1] + t * (o.ys[i] - o.ys[i - 1]);
        }
    return o.ys.back();
}

Image Draw(const Turf &turf, const Outline &o) {
    float left = std::min(0.0f, o.xs.front()), right = std::max(0.0f, o.xs.back());
    float top = *std::min_element(o.ys.begin(), o.ys.end());
    // Centred on the origin: as far each way as the farther side.
    float half_width = std::max(-left, right), half_height = std::max(-top, o.bottom);
    Painter p(2 * half_width, 2 * half_height, 1.0f);
    // Below the surface, inside the piece's extent; a distance good enough for the smoothing.
    Shape ground = [&o](float x, float y) {
        float below = SurfaceAt(o, x) - y;
        float inside = std::max(o.xs.front() - x, x - o.xs.back());
        return std::max(std::max(below, inside), y - o.bottom);
    };
    if (o.rectangle)
        ground = RoundBox(0, (o.ys.front() + o.bottom) / 2, (o.xs.back() - o.xs.front()) / 2,
                          (o.bottom - o.ys.front()) / 2, 4.0f);
    p.Fill(ground, Shaded(Hex(turf.earth), Hex(turf.earth_shade), top, o.bottom));
    Shape turf_band = Intersect(ground, [&o](float x, float y) {
        return y - (SurfaceAt(o, x) + kTurfDepth + 2.0f * std::sin(x * 0.13f));
    });
    p.Fill(turf_band, Shaded(Hex(turf.top), Hex(turf.top_shade), top, top + 40.0f));
    // Pebbles in the earth, the same for every word.
    Random random(0x7e44u);
    for (float x = o.xs.front() + 20.0f; x < o.xs.back() - 10.0f; x += 37.0f) {
        float y = SurfaceAt(o, x) + kTurfDepth + 8.0f + random.Unit() * 30.0f;
        if (y < o.bottom - 6.0f)
            p.Fill(Circle(x, y, 2.0f + random.Unit() * 1.5f), Mix(Hex(turf.earth_shade), kInk, 0.3f));
    }
    p.Fill(Edge(ground, 2.0f), Colour{kInk.r, kInk.g, kInk.b, 0.8f});
    return p.ToImage();
}

const ResGenCommand piece("terrain-piece", "<out.png> <word> <actor file>",
                          [](const std::vector<std::string> &a) {
                              if (a.size() != 3)
                                  return 2;
                              Outline outline;
                              if (!ReadOutline(a[2], &outline)) {
                                  fprintf(stderr, "res-gen terrain-piece: no chain or rectangle in '%s'\n",
                                          a[2].c_str());
                                  return 1;
                              }
                              for (const Turf &turf : kTurfs)
                                  if (a[1] == turf.word)
                                      return Draw(turf, outline).WritePng(a[0].c_str()) ? 0 : 1;
                              return 2;
                          });

} // namespace
