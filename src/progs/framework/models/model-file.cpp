// Model files: an XML database read through the framework's data manager. The arrays:
//   MATERIALS                         a node per material: id = name, "texture" = bitmap name
//   SURFACES                          a node per surface, the k-th is surface k: id = name,
//                                     "material" = a material's name, "primitive_format"
//                                     (TRIANGLES, the only kind)
//   SURFACE_<k>_POSITIONS             a node per vertex: "x", "y", "z"
//   SURFACE_<k>_COLORS                optional, a node per vertex: "r", "g", "b", "a" (0..255)
//   SURFACE_<k>_NORMALS               optional, a node per vertex: "x", "y", "z"
//   SURFACE_<k>_TEXTURE_COORDINATES_0 optional, a node per vertex: "u", "v"
//   SURFACE_<k>_INDICES               a node per index, three per triangle: "i"
// and INFO (format version) for the writer. A missing number reads as 0, a missing colour
// component as 1.
#include <math.h>
#include <stdio.h>

#include "bitmap.h"
#include "data-man.h"
#include "managers/program-record.h"
#include "models/model.h"

namespace {

const char kFormatVersion[] = "TEST2";
// The vertices a sixteen-bit index can name.
const int kMaxIndexedVertices = 65536;

// A number of the file; what is no finite number reads as the default.
float ReadNumber(const DataManNode *node, const char *attribute, float default_value) {
    float value = KV_StrToFloat(node->GetAttribute(attribute), default_value);
    return isfinite(value) ? value : default_value;
}

// A colour component of 0..255 as its byte.
uint32_t ReadColorByte(const DataManNode *node, const char *attribute) {
    float value = ReadNumber(node, attribute, 1.0f);
    return (uint32_t)KV_Clamp(KV_FloatToInt32(value), 0, 255);
}

struct SurfaceArrays {
    DataManArray *positions, *colors, *normals, *tex_coords, *indices;
};

SurfaceArrays FindSurfaceArrays(const DataManDatabase *database, int k) {
    char id[64];
    SurfaceArrays arrays;
    snprintf(id, sizeof(id), "SURFACE_%d_POSITIONS", k);
    arrays.positions = database->GetArray(id);
    snprintf(id, sizeof(id), "SURFACE_%d_COLORS", k);
    arrays.colors = database->GetArray(id);
    snprintf(id, sizeof(id), "SURFACE_%d_NORMALS", k);
    arrays.normals = database->GetArray(id);
    snprintf(id, sizeof(id), "SURFACE_%d_TEXTURE_COORDINATES_0", k);
    arrays.tex_coords = database->GetArray(id);
    snprintf(id, sizeof(id), "SURFACE_%d_INDICES", k);
    arrays.indices = database->GetArray(id);
    return arrays;
}

// An optional per-vertex array of surface k when it has a node per vertex; null when the file
// has none, and null with a warning when its size is another.
const DataManArray *VertexArray(const DataManArray *array, const char *kind, int vertex_count,
                                int k, const char *model_name) {
    if (array && array->GetNodeCount() != vertex_count) {
        kv->Popup(KV_LOG_WARNING,
                  "Model '%s' is SURFACE_%d_%s array size doesn't match vertex count (%d).",
                  model_name, k, kind, array->GetNodeCount());
        return nullptr;
    }
    return array;
}

// The per-vertex arrays and the indices of surface k; false when the surface lacks its
// positions or indices.
bool ReadSurface(const char *model_name, int k, const SurfaceArrays &arrays,
                 ModelSurface *surface) {
    if (!arrays.positions) {
        kv->Popup(KV_LOG_WARNING, "Model '%s' is missing SURFACE_%d_POSITIONS array.", model_name,
                  k);
        return false;
    }
    if (!arrays.indices) {
        kv->Popup(KV_LOG_WARNING, "Model '%s' is missing SURFACE_%d_INDICES array.", model_name, k);
        return false;
    }
    int vertex_count = arrays.positions->GetNodeCount();
    if (vertex_count > kMaxIndexedVertices)
        kv->Popup(KV_LOG_WARNING,
                  "Model '%s' surface #%d has %d vertices; its 16-bit indices reach only the "
                  "first %d.",
                  model_name, k, vertex_count, kMaxIndexedVertices);
    surface->Allocate(vertex_count, arrays.indices->GetNodeCount());
    for (int v = 0; v < vertex_count; v++) {
        const DataManNode *node = arrays.positions->GetNodeByIndex(v);
        surface->positions[v] = Vector3(ReadNumber(node, "x", 0.0f), ReadNumber(node, "y", 0.0f),
                                        ReadNumber(node, "z", 0.0f));
    }
    for (int j = 0; j < surface->NumIndices(); j++) {
        const DataManNode *node = arrays.indices->GetNodeByIndex(j);
        uint16_t index = (uint16_t)KV_StrToInt(node->GetAttribute("i"), 0);
        surface->indices[j] = index;
        if (index >= vertex_count)
            kv->Popup(KV_LOG_WARNING, "Model %s Index #%d = %d out of range (%d vertices).",
                      model_name, j, (int)index, vertex_count);
    }
    surface->KeepWholeTriangles();

    if (const DataManArray *colors =
            VertexArray(arrays.colors, "COLORS", vertex_count, k, model_name)) {
        for (int v = 0; v < vertex_count; v++) {
            const DataManNode *node = colors->GetNodeByIndex(v);
            surface->colors[v] = ReadColorByte(node, "a") << 24 | ReadColorByte(node, "r") << 16 |
                                 ReadColorByte(node, "g") << 8 | ReadColorByte(node, "b");
        }
    }
    // Normals that the file does not give whole are made from the triangles.
    if (const DataManArray *normals =
            VertexArray(arrays.normals, "NORMALS", vertex_count, k, model_name)) {
        for (int v = 0; v < vertex_count; v++) {
            const DataManNode *node = normals->GetNodeByIndex(v);
            surface->normals[v] = Vector3(ReadNumber(node, "x", 0.0f), ReadNumber(node, "y", 0.0f),
                                          ReadNumber(node, "z", 0.0f));
        }
    } else {
        surface->ComputeNormals();
    }
    if (const DataManArray *tex_coords =
            VertexArray(arrays.tex_coords, "TEXTURE_COORDINATES_0", vertex_count, k, model_name)) {
        for (int v = 0; v < vertex_count; v++) {
            const DataManNode *node = tex_coords->GetNodeByIndex(v);
            surface->tex_coords[v] =
                Vector2(ReadNumber(node, "u", 0.0f), ReadNumber(node, "v", 0.0f));
        }
    }
    return true;
}

// Writing: every node is appended (never merged by id), numbers keep every bit of a float.
DataManNode *AppendNode(DataManArray *array, const char *id) {
    DataManNode *node = array->AddNode(nullptr);
    if (id)
        node->SetAttribute("id", id);
    return node;
}

void SetNumber(DataManNode *node, const char *attribute, float value) {
    char text[32];
    snprintf(text, sizeof(text), "%.9g", (double)value);
    node->SetAttribute(attribute, text);
}

void SetWhole(DataManNode *node, const char *attribute, int value) {
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    node->SetAttribute(attribute, text);
}

DataManArray *AddSurfaceArray(DataManDatabase *database, int k, const char *kind) {
    char id[64];
    snprintf(id, sizeof(id), "SURFACE_%d_%s", k, kind);
    return database->AddArray(id);
}

void WriteSurface(DataManDatabase *database, int k, const ModelSurface &surface) {
    DataManArray *positions = AddSurfaceArray(database, k, "POSITIONS");
    DataManArray *colors = AddSurfaceArray(database, k, "COLORS");
    DataManArray *normals = AddSurfaceArray(database, k, "NORMALS");
    DataManArray *tex_coords = AddSurfaceArray(database, k, "TEXTURE_COORDINATES_0");
    DataManArray *indices = AddSurfaceArray(database, k, "INDICES");
    for (int v = 0; v < surface.NumVertices(); v++) {
        DataManNode *node = AppendNode(positions, nullptr);
        SetNumber(node, "x", surface.positions[v].x);
        SetNumber(node, "y", surface.positions[v].y);
        SetNumber(node, "z", surface.positions[v].z);
        uint32_t color = surface.colors[v];
        node = AppendNode(colors, nullptr);
        SetWhole(node, "r", (int)(color >> 16 & 0xFF));
        SetWhole(node, "g", (int)(color >> 8 & 0xFF));
        SetWhole(node, "b", (int)(color & 0xFF));
        SetWhole(node, "a", (int)(color >> 24));
        node = AppendNode(normals, nullptr);
        SetNumber(node, "x", surface.normals[v].x);
        SetNumber(node, "y", surface.normals[v].y);
        SetNumber(node, "z", surface.normals[v].z);
        node = AppendNode(tex_coords, nullptr);
        SetNumber(node, "u", surface.tex_coords[v].x);
        SetNumber(node, "v", surface.tex_coords[v].y);
    }
    for (uint16_t index : surface.indices)
        SetWhole(AppendNode(indices, nullptr), "i", index);
}

} // namespace

bool Model::Load(const char *file_name) {
    Clear();
    const char *model_name = file_name ? file_name : "";
    DataManDatabase *database = g_DataMan.GetDatabase(model_name);
    bool ok = true;
    if (DataManArray *array = database->GetArray("MATERIALS")) {
        for (int i = 0; i < array->GetNodeCount(); i++) {
            const DataManNode *node = array->GetNodeByIndex(i);
            ModelMaterial *material = new ModelMaterial(node->GetId() ? node->GetId() : "");
            if (const char *texture = node->GetAttribute("texture"))
                material->texture = kv->LoadBitmap(texture, KV_CACHE_HW_DATA);
            materials_.Add(material);
        }
    }
    DataManArray *list = database->GetArray("SURFACES");
    if (!list) {
        kv->Popup(KV_LOG_WARNING, "Model '%s' is missing SURFACES array.", model_name);
        ok = false;
    }
    for (int k = 0; ok && k < list->GetNodeCount(); k++) {
        const DataManNode *node = list->GetNodeByIndex(k);
        ModelSurface *surface = new ModelSurface(node->GetId() ? node->GetId() : "");
        surfaces_.Add(surface);
        surface->material = FindMaterial(node->GetAttribute("material"));
        const char *format = node->GetAttribute("primitive_format");
        if (format && !KV_StrEqual(format, "TRIANGLES")) {
            kv->Popup(KV_LOG_WARNING,
                      "Model '%s' surface #%d is primitive_format is not TRIANGLES. '%s' is not "
                      "supported.",
                      model_name, k, format);
            Clear();
            ok = false;
        } else if (!ReadSurface(model_name, k, FindSurfaceArrays(database, k), surface)) {
            Clear();
            ok = false;
        }
    }
    // The model keeps nothing of the database; a file read again (after the model was released,
    // or mended by the developer) is read from the file.
    g_DataMan.FreeDatabase(database);
    if (!ok)
        return false;

    if (IsDeveloperMode())
        for (int s = 0; s < surfaces_.Count(); s++)
            surfaces_[s]->Optimize();
    ComputeBounds();
    for (int s = 0; s < surfaces_.Count(); s++)
        surfaces_[s]->FillVertices();
    kv->Print("Loaded model '%s' with %d surfaces.", model_name, surfaces_.Count());
    return true;
}

bool Model::Save(const char *file_name) const {
    DataManDatabase database;
    AppendNode(database.AddArray("INFO"), "format")->SetAttribute("version", kFormatVersion);
    DataManArray *material_list = database.AddArray("MATERIALS");
    for (int i = 0; i < materials_.Count(); i++) {
        const ModelMaterial *material = materials_[i];
        DataManNode *node =
            AppendNode(material_list, material->name.Get() ? material->name.Get() : "");
        if (material->texture && material->texture->name)
            node->SetAttribute("texture", material->texture->name);
    }
    DataManArray *surface_list = database.AddArray("SURFACES");
    for (int k = 0; k < surfaces_.Count(); k++) {
        const ModelSurface *surface = surfaces_[k];
        DataManNode *node =
            AppendNode(surface_list, surface->name.Get() ? surface->name.Get() : "");
        node->SetAttribute("primitive_format", "TRIANGLES");
        if (surface->material)
            node->SetAttribute("material", surface->material->name.Get());
    }
    for (int k = 0; k < surfaces_.Count(); k++)
        WriteSurface(&database, k, *surfaces_[k]);
    bool ok = database.Save(file_name, false);
    database.Clear();
    return ok;
}
