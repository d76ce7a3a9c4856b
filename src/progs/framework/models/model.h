// The few 3-D objects drawn among the 2-D screens. A Model is a list of materials and of triangle
// surfaces read from a model file (an XML database of the framework's data manager, see
// model-file.cpp); each surface keeps its per-vertex arrays and the interleaved vertices handed
// to drawing. A model is filled by the thread that loads it and read-only once loaded, so any
// thread may read a model it holds a reference to (ModelManager shares models by name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korva-interface.h"
#include "korva-math.h"
#include "korva-string.h"
#include "korva-types.h"

// A material as the model file gives it: a record the model's loader fills and drawing reads.
struct ModelMaterial {
    explicit ModelMaterial(const char *material_name);
    // Gives back the texture reference taken when the file was read.
    ~ModelMaterial();
    ModelMaterial(const ModelMaterial &) = delete;
    ModelMaterial &operator=(const ModelMaterial &) = delete;

    OwnedString name;  // the material's id in the file
    KvBitmap *texture; // null when the material names none
    ColorRGBA color;   // white; neither read from the file nor drawn
};

// A surface as the model file gives it, with the per-vertex arrays its loader fills and the
// steps that make them ready for drawing; a record: the loader (or a tool) writes it, drawing reads
// it once the model is loaded.
struct ModelSurface {
    explicit ModelSurface(const char *surface_name);
    ModelSurface(const ModelSurface &) = delete;
    ModelSurface &operator=(const ModelSurface &) = delete;

    // Sizes every per-vertex array and the index array: positions and texture coordinates at
    // 0, normals at (0, 0, 1), colours white.
    void Allocate(int vertex_count, int index_count);
    int NumVertices() const { return (int)positions.size(); }
    int NumIndices() const { return (int)indices.size(); }

    // Drops every triangle that names a vertex at or past the vertex count, and indices left
    // over after the last whole triangle, so drawing never reads outside the vertex arrays.
    void KeepWholeTriangles();
    // Per vertex, the unit sum of the unit normals of the triangles that use it; a vertex of no
    // (or only degenerate) triangles faces (0, 0, 1).
    void ComputeNormals();
    // Merges every vertex into the first earlier one equal to it (positions, normals and texture
    // coordinates within 1e-6, colours exactly) and renumbers the indices; logs the change.
    void Optimize();
    // The box and the bounding sphere of the positions; all zero without vertices.
    void ComputeBounds();
    // The interleaved vertices drawing takes: positions, opaque white, texture coordinates.
    void FillVertices();

    OwnedString name;        // the surface's id in the file
    ModelMaterial *material; // one of the model's, or null
    std::vector<Vector3> positions;
    std::vector<Vector3> normals; // unit length
    std::vector<uint32_t> colors; // 0xAARRGGBB
    std::vector<Vector2> tex_coords;
    std::vector<uint16_t> indices;  // three per triangle
    std::vector<KvVertex> vertices; // one per vertex
    Vector3 bounds_min, bounds_max;
    Vector3 center; // of the bounding sphere
    float radius;
};

class Model {
  public:
    explicit Model(const char *model_name = nullptr);
    ~Model();
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;

    // Reads a model file into the model (anything it held goes first) and prepares it for
    // drawing; false, with a warning popup, when the file lacks what a model needs.
    bool Load(const char *file_name);
    // Writes the model in the form Load reads; false when the file could not be written.
    bool Save(const char *file_name) const;
    // The first material of that name; null for null.
    ModelMaterial *FindMaterial(const char *material_name) const;
    // Destroys the materials and surfaces.
    void Clear();
    // The union of the surfaces' boxes and a sphere around theirs; surfaces without vertices
    // take no part. Without any surface the box is inside out ((1e6, 1e6, 1e6) to
    // (-1e6, -1e6, -1e6)) and the sphere (0, 0, 0) with radius 0.
    void ComputeBounds();

    // The file it was loaded from; the manager's key.
    const char *GetName() const { return name_.Get(); }
    bool IsNamed(const char *model_name) const { return name_.Equals(model_name); }
    // In file order.
    int GetMaterialCount() const { return materials_.Count(); }
    ModelMaterial *GetMaterial(int index) const { return materials_[index]; }
    int GetSurfaceCount() const { return surfaces_.Count(); }
    ModelSurface *GetSurface(int index) const { return surfaces_[index]; }
    // Takes the surface (owned from then on) after the model's others; ComputeBounds counts it.
    void AddSurface(ModelSurface *surface) { surfaces_.Add(surface); }
    // As ComputeBounds left them.
    const Vector3 &GetBoundsMin() const { return bounds_min_; }
    const Vector3 &GetBoundsMax() const { return bounds_max_; }
    const Vector3 &GetCenter() const { return center_; }
    float GetRadius() const { return radius_; }

  private:
    OwnedString name_;
    DynArray<ModelMaterial *> materials_; // owned
    DynArray<ModelSurface *> surfaces_;   // owned
    Vector3 bounds_min_, bounds_max_;
    Vector3 center_;
    float radius_;
    // The references users hold, kept by the manager that shares the model, under its lock.
    friend class ModelManager;
    int ref_count_;
    // The key of the file the manager read it from (KVFS_ResourceKey), empty when the name found
    // no file; under the manager's lock.
    std::string file_key_;
};
