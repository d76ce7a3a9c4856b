// The world maps' pictures:
//   res-gen world-map <out.png> <columns> <rows> <cell> <district-columns> <district-rows>
//                     <rrggbb>...
// An island of columns x rows cells of cell pixels in a sea one cell wide on every side. Each
// district block of the grid is land of its own colour (one colour per block in the map's block
// order, repeated when there are fewer), with faint cell lines, dashed district borders and
// trees and rocks towards the cells' corners, where the map's own figures leave room.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "korva-math.h"
#include "res-gen-kit.h"

namespace {

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = seed ^ (uint32_t)x * 0x9E3779B1u ^ (uint32_t)y * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float Unit(int x, int y, uint32_t seed) { return (float)(Hash(x, y, seed) & 0xFFFF) / 65535.0f; }

// Smooth value noise, 0..1, with features about `scale` pixels apart.
float Noise(float x, float y, float scale, uint32_t seed) {
    float fx = x / scale, fy = y / scale;
    int ix = (int)std::floor(fx), iy = (int)std::floor(fy);
    float tx = fx - (float)ix, ty = fy - (float)iy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    float a = Unit(ix, iy, seed), b = Unit(ix + 1, iy, seed);
    float c = Unit(ix, iy + 1, seed), d = Unit(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

Colour Shade(const Colour &c, float amount) {
    return amount >= 0.0f ? Mix(c, {1, 1, 1, 1}, amount) : Mix(c, {0, 0, 0, 1}, -amount);
}

struct Layout {
    int columns, rows, cell, district_columns, district_rows;
    std::vector<Colour> colours;

    // The colour of the district block a cell lies in, numbered as the map numbers its blocks.
    const Colour &BlockColour(int x, int y) const {
        int per_row = std::max(1, columns / district_columns);
        int block = x / district_columns + (y / district_rows) * per_row;
        return colours[(size_t)block % colours.size()];
    }
};

int WorldMapPicture(const char *out, const Layout &m) {
    const int border = m.cell;
    const int grid_w = m.columns * m.cell, grid_h = m.rows * m.cell;
    Image image(grid_w + 2 * border, grid_h + 2 * border);
    const Colour deep{0.11f, 0.25f, 0.4f, 1}, shallow{0.26f, 0.52f, 0.62f, 1},
        sand{0.86f, 0.78f, 0.55f, 1}, ink{0.12f, 0.09f, 0.06f, 1};

    for (int py = 0; py < image.Height(); py++) {
        for (int px = 0; px < image.Width(); px++) {
            float gx = (float)(px - border) + 0.5f, gy = (float)(py - border) + 0.5f;
            // How far outside the grid the point lies; the coast wanders within the border.
            float out_x = std::max({0.0f, -gx, gx - (float)grid_w});
            float out_y = std::max({0.0f, -gy, gy - (float)grid_h});
            float outside = std::hypot(out_x, out_y);
            float coast = border * (0.35f + 0.4f * Noise(gx, gy, border * 0.7f, 0xC0A57u));
            if (outside > coast) {
                float depth = std::min(1.0f, (outside - coast) / (border * 0.6f));
                Colour water = Mix(shallow, deep, depth);
                float wave = std::sin((gx + 2.0f * gy) * 0.09f + 6.0f * Noise(gx, gy, 40, 7u));
                image.Set(px, py, Shade(water, wave > 0.93f ? 0.18f : 0.0f));
                continue;
            }
            int cx = std::min(m.columns - 1, std::max(0, (int)std::floor(gx / m.cell)));
            int cy = std::min(m.rows - 1, std::max(0, (int)std::floor(gy / m.cell)));
            Colour land = m.BlockColour(cx, cy);
            land = Shade(land, 0.12f * (Noise(gx, gy, 18, 0x1A2Du) - 0.5f) +
                                   0.06f * (Unit(cx, cy, 0x5EEDu) - 0.5f));
            if (coast - outside < 4.0f)
                land = Mix(land, sand, 0.7f);
            bool inside = outside == 0.0f;
            float lx = std::fmod(gx, (float)m.cell), ly = std::fmod(gy, (float)m.cell);
            if (inside && (lx < 1.0f || ly < 1.0f))
                land = Shade(land, -0.12f);
            // District borders: dashed ink on the block edges inside the grid.
            int dw = m.district_columns * m.cell, dh = m.district_rows * m.cell;
            float bx = std::fmod(gx + 1.5f, (float)dw), by = std::fmod(gy + 1.5f, (float)dh);
            bool vertical = gx > 2.0f && gx < grid_w - 2.0f && bx < 3.0f;
            bool horizontal = gy > 2.0f && gy < grid_h - 2.0f && by < 3.0f;
            bool dash = ((int)((vertical ? gy : gx) / 6.0f)) % 2 == 0;
            if (inside && (vertical || horizontal) && dash)
                land = Mix(land, ink, 0.6f);
            image.Set(px, py, land);
        }
    }

    // Trees and rocks, up to three a cell, kept to the outer ring of the cell.
    for (int y = 0; y < m.rows; y++) {
        for (int x = 0; x < m.columns; x++) {
            Random random(Hash(x, y, 0x7EE5u));
            int count = (int)(random.Next() % 4u);
            for (int i = 0; i < count; i++) {
                float angle = random.Unit() * kTwoPi;
                float reach = m.cell * (0.3f + 0.12f * random.Unit());
                float tx = border + (x + 0.5f) * m.cell + std::cos(angle) * reach;
                float ty = border + (y + 0.5f) * m.cell + std::sin(angle) * reach;
                float radius = m.cell * (0.05f + 0.04f * random.Unit());
                bool rock = random.Unit() < 0.3f;
                Colour body = rock ? Colour{0.55f, 0.53f, 0.5f, 1}
                                   : Shade(m.BlockColour(x, y), -0.45f);
                for (int dy = -(int)radius - 2; dy <= (int)radius + 2; dy++) {
                    for (int dx = -(int)radius - 2; dx <= (int)radius + 2; dx++) {
                        float d = std::hypot((float)dx, (float)dy);
                        int sx = (int)tx + dx, sy = (int)ty + dy;
                        if (d <= radius)
                            image.Set(sx, sy, Shade(body, (dx + dy < -radius * 0.6f) ? 0.25f : 0));
                        else if (d <= radius + 1.2f)
                            image.Set(sx, sy, Mix(image.Get(sx, sy), ink, 0.7f));
                    }
                }
            }
        }
    }
    return image.WritePng(out) ? 0 : 1;
}

const ResGenCommand world_map(
    "world-map", "<out.png> <columns> <rows> <cell> <district-columns> <district-rows> <rrggbb>...",
    [](const std::vector<std::string> &a) {
        if (a.size() < 7)
            return 2;
        Layout m;
        m.columns = Positive(a[1].c_str());
        m.rows = Positive(a[2].c_str());
        m.cell = Positive(a[3].c_str());
        m.district_columns = Positive(a[4].c_str());
        m.district_rows = Positive(a[5].c_str());
        if (!m.columns || !m.rows || !m.cell || !m.district_columns || !m.district_rows ||
            m.columns * m.cell > 4096 || m.rows * m.cell > 4096)
            return 2;
        for (size_t i = 6; i < a.size(); i++)
            m.colours.push_back(Hex(a[i].c_str()));
        return WorldMapPicture(a[0].c_str(), m);
    });

} // namespace
