// Models in memory: materials, surfaces and their geometry (normals, merging of equal vertices,
// bounds). Reading and writing model files is model-file.cpp.
#include "models/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>

namespace {

const uint32_t kWhite = 0xFFFFFFFFu;
const float kNoBounds = 1000000.0f;

// Components nearly equal, as vertex merging compares them.
bool NearlyEqual(const Vector3 &a, const Vector3 &b) {
    return KV_NearlyEqual(a.x, b.x) && KV_NearlyEqual(a.y, b.y) && KV_NearlyEqual(a.z, b.z);
}

bool NearlyEqual(const Vector2 &a, const Vector2 &b) {
    return KV_NearlyEqual(a.x, b.x) && KV_NearlyEqual(a.y, b.y);
}

Vector3 Min(const Vector3 &a, const Vector3 &b) {
    return Vector3(KV_Min(a.x, b.x), KV_Min(a.y, b.y), KV_Min(a.z, b.z));
}

Vector3 Max(const Vector3 &a, const Vector3 &b) {
    return Vector3(KV_Max(a.x, b.x), KV_Max(a.y, b.y), KV_Max(a.z, b.z));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ModelMaterial

ModelMaterial::ModelMaterial(const char *material_name)
    : name(material_name), texture(nullptr), color(1.0f, 1.0f, 1.0f, 1.0f) {}

ModelMaterial::~ModelMaterial() {
    if (texture && kv)
        kv->ReleaseBitmap(texture);
}

// ---------------------------------------------------------------------------------------------
// ModelSurface

ModelSurface::ModelSurface(const char *surface_name)
    : name(surface_name), material(nullptr), bounds_min(0.0f, 0.0f, 0.0f),
      bounds_max(0.0f, 0.0f, 0.0f), center(0.0f, 0.0f, 0.0f), radius(0.0f) {}

void ModelSurface::Allocate(int vertex_count, int index_count) {
    vertex_count = KV_Max(vertex_count, 0);
    index_count = KV_Max(index_count, 0);
    positions.assign(vertex_count, Vector3(0.0f, 0.0f, 0.0f));
    normals.assign(vertex_count, Vector3(0.0f, 0.0f, 1.0f));
    colors.assign(vertex_count, kWhite);
    tex_coords.assign(vertex_count, Vector2(0.0f, 0.0f));
    vertices.assign(vertex_count, KvVertex());
    indices.assign(index_count, 0);
}

void ModelSurface::KeepWholeTriangles() {
    size_t kept = 0;
    size_t count = NumVertices();
    for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
        if (indices[t] >= count || indices[t + 1] >= count || indices[t + 2] >= count)
            continue;
        indices[kept++] = indices[t];
        indices[kept++] = indices[t + 1];
        indices[kept++] = indices[t + 2];
    }
    indices.resize(kept);
}

void ModelSurface::ComputeNormals() {
    std::vector<Vector3> sums(positions.size(), Vector3(0.0f, 0.0f, 0.0f));
    for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
        const Vector3 &p0 = positions[indices[t]];
        Vector3 n = (positions[indices[t + 1]] - p0).Cross(positions[indices[t + 2]] - p0);
        float length = n.Length();
        if (!(length > 0.0f))
            continue; // a degenerate triangle faces nowhere
        n = n * (1.0f / length);
        for (size_t k = 0; k < 3; k++)
            sums[indices[t + k]] += n;
    }
    normals.resize(positions.size());
    for (size_t v = 0; v < sums.size(); v++) {
        float length = sums[v].Length();
        normals[v] = length > 0.0f ? sums[v] * (1.0f / length) : Vector3(0.0f, 0.0f, 1.0f);
    }
}

namespace {

// Vertices are merged through a grid over their eight numbers (position, normal, texture
// coordinates) and their colour: two vertices within the merge tolerance of each other lie in the
// same cell, or in neighbouring cells along the axes where one of them is that close to a cell's
// edge. The cells are far larger than the tolerance, so a vertex looks in one cell, rarely a few.
// The edges are shifted off the round numbers models are full of (0, 1, halves), which would
// otherwise all lie on an edge.
const double kCellsPerUnit = 16384.0;
const double kCellShift = 0.318309886;
// Past the tolerance of KV_NearlyEqual (1e-6), with room for the rounding of its difference.
const double kEdgeMargin = 4e-6;
const int kVertexNumbers = 8;

struct VertexCell {
    double cells[kVertexNumbers]; // each number's cell, floor (number x kCellsPerUnit + shift)
    uint32_t color;
    bool operator==(const VertexCell &other) const {
        return color == other.color &&
               std::equal(std::begin(cells), std::end(cells), std::begin(other.cells));
    }
};

struct VertexCellHash {
    size_t operator()(const VertexCell &key) const {
        uint64_t h = 1469598103934665603ull ^ key.color;
        for (double cell : key.cells) {
            uint64_t bits;
            memcpy(&bits, &cell, sizeof(bits));
            h = (h ^ bits) * 1099511628211ull;
            h ^= h >> 29;
        }
        return (size_t)h;
    }
};

// The numbers of vertex v; false when one is not finite (such a vertex equals no other).
bool VertexNumbers(const ModelSurface &s, int v, float out[kVertexNumbers]) {
    const float numbers[kVertexNumbers] = {s.positions[v].x,  s.positions[v].y, s.positions[v].z,
                                           s.normals[v].x,    s.normals[v].y,   s.normals[v].z,
                                           s.tex_coords[v].x, s.tex_coords[v].y};
    for (int i = 0; i < kVertexNumbers; i++) {
        if (!std::isfinite(numbers[i]))
            return false;
        out[i] = numbers[i];
    }
    return true;
}

bool SameVertex(const ModelSurface &s, int a, int b) {
    return NearlyEqual(s.positions[a], s.positions[b]) && NearlyEqual(s.normals[a], s.normals[b]) &&
           NearlyEqual(s.tex_coords[a], s.tex_coords[b]) && s.colors[a] == s.colors[b];
}

} // namespace

void ModelSurface::Optimize() {
    int before = NumVertices();
    // Each vertex goes to the first kept vertex equal to it, or is kept itself.
    std::vector<int> kept;
    std::vector<int> new_index(before);
    std::unordered_map<VertexCell, std::vector<int>, VertexCellHash> grid;
    for (int v = 0; v < before; v++) {
        float numbers[kVertexNumbers];
        int into = -1;
        if (VertexNumbers(*this, v, numbers)) {
            // The vertex's own cell, and the neighbour along each axis it lies close to the
            // edge of.
            VertexCell own;
            own.color = colors[v];
            double neighbour[kVertexNumbers];
            int near_edges[kVertexNumbers];
            int num_near = 0;
            for (int i = 0; i < kVertexNumbers; i++) {
                double t = (double)numbers[i] * kCellsPerUnit + kCellShift;
                own.cells[i] = std::floor(t) + 0.0; // no -0: it hashes apart
                if ((t - own.cells[i]) / kCellsPerUnit < kEdgeMargin) {
                    near_edges[num_near++] = i;
                    neighbour[i] = own.cells[i] - 1.0;
                } else if ((own.cells[i] + 1.0 - t) / kCellsPerUnit < kEdgeMargin) {
                    near_edges[num_near++] = i;
                    neighbour[i] = own.cells[i] + 1.0;
                }
            }
            // Every mix of own and neighbouring cells over the axes near an edge.
            for (int mix = 0; mix < (1 << num_near); mix++) {
                VertexCell key = own;
                for (int e = 0; e < num_near; e++)
                    if (mix & (1 << e))
                        key.cells[near_edges[e]] = neighbour[near_edges[e]];
                auto found = grid.find(key);
                if (found == grid.end())
                    continue;
                // A cell lists its vertices in the order they were kept: its first match is
                // its earliest.
                for (int k : found->second) {
                    if (into >= 0 && k >= into)
                        break;
                    if (SameVertex(*this, kept[k], v)) {
                        into = k;
                        break;
                    }
                }
            }
            if (into < 0)
                grid[own].push_back((int)kept.size());
        }
        if (into < 0) {
            into = (int)kept.size();
            kept.push_back(v);
        }
        new_index[v] = into;
    }
    int after = (int)kept.size();
    if (after == before)
        return;
    // Indices name vertices below 65536 and a vertex is kept at or before its place, so the
    // new ones fit sixteen bits too.
    for (uint16_t &index : indices)
        index = (uint16_t)new_index[index];
    for (int k = 0; k < after; k++) {
        positions[k] = positions[kept[k]];
        normals[k] = normals[kept[k]];
        colors[k] = colors[kept[k]];
        tex_coords[k] = tex_coords[kept[k]];
    }
    positions.resize(after);
    normals.resize(after);
    colors.resize(after);
    tex_coords.resize(after);
    vertices.resize(after);
    if (kv)
        kv->Log(KV_LOG_INFO, "Surface optimization result: %d -> %d vertices.", before, after);
}

void ModelSurface::ComputeBounds() {
    if (positions.empty()) {
        bounds_min = bounds_max = center = Vector3(0.0f, 0.0f, 0.0f);
        radius = 0.0f;
        return;
    }
    bounds_min = bounds_max = positions[0];
    for (const Vector3 &p : positions) {
        bounds_min = Min(bounds_min, p);
        bounds_max = Max(bounds_max, p);
    }
    center = (bounds_min + bounds_max) * 0.5f;
    float largest = 0.0f;
    for (const Vector3 &p : positions)
        largest = KV_Max(largest, (p - center).Dot(p - center));
    radius = sqrtf(largest);
}

void ModelSurface::FillVertices() {
    vertices.resize(positions.size());
    for (size_t v = 0; v < positions.size(); v++) {
        KvVertex &out = vertices[v];
        out.x = positions[v].x;
        out.y = positions[v].y;
        out.z = positions[v].z;
        out.color = kWhite; // the file's colours are kept, not drawn
        out.u = tex_coords[v].x;
        out.v = tex_coords[v].y;
    }
}

// ---------------------------------------------------------------------------------------------
// Model

Model::Model(const char *model_name)
    : name_(model_name), bounds_min_(kNoBounds, kNoBounds, kNoBounds),
      bounds_max_(-kNoBounds, -kNoBounds, -kNoBounds), center_(0.0f, 0.0f, 0.0f), radius_(0.0f),
      ref_count_(0) {}

Model::~Model() { Clear(); }

void Model::Clear() {
    materials_.DeleteAll();
    materials_.Clear();
    surfaces_.DeleteAll();
    surfaces_.Clear();
}

ModelMaterial *Model::FindMaterial(const char *material_name) const {
    if (!material_name)
        return nullptr;
    for (int i = 0; i < materials_.Count(); i++)
        if (materials_[i]->name.Equals(material_name))
            return materials_[i];
    return nullptr;
}

void Model::ComputeBounds() {
    bounds_min_ = Vector3(kNoBounds, kNoBounds, kNoBounds);
    bounds_max_ = Vector3(-kNoBounds, -kNoBounds, -kNoBounds);
    center_ = Vector3(0.0f, 0.0f, 0.0f);
    radius_ = 0.0f;
    bool first = true;
    for (int s = 0; s < surfaces_.Count(); s++) {
        ModelSurface *surface = surfaces_[s];
        surface->ComputeBounds();
        if (surface->NumVertices() == 0)
            continue;
        bounds_min_ = Min(bounds_min_, surface->bounds_min);
        bounds_max_ = Max(bounds_max_, surface->bounds_max);
        if (first) {
            center_ = surface->center;
            radius_ = surface->radius;
            first = false;
            continue;
        }
        // Grow the sphere just enough to hold the surface's: from the far side of the old one
        // to the far side of the new one, along the line through both centres.
        Vector3 d = surface->center - center_;
        float distance = d.Length();
        if (!(distance > 0.0f)) {
            radius_ = KV_Max(radius_, surface->radius);
            continue;
        }
        if (radius_ >= distance + surface->radius)
            continue;
        Vector3 u = d * (1.0f / distance);
        Vector3 a = center_ - u * radius_;
        Vector3 b = surface->center + u * surface->radius;
        Vector3 n = (a + b) * 0.5f;
        float new_radius = KV_Max((center_ - n).Length() + radius_,
                                  (surface->center - n).Length() + surface->radius);
        center_ = n;
        radius_ = new_radius;
    }
}
