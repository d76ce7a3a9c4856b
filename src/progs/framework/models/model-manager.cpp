/*
 * Hands out shared models from one list and draws them. A load tries the exact name, then the file
 * key, and reads a file only when both miss. The list and the counts are touched under the mutex;
 * drawing takes no lock and relies on the caller's reference to keep the model alive.
 */
#include "models/model-manager.h"

#include <string>

#include "file-system.h"

namespace {

// Asks for the UI edit mode; none until the components install theirs.
bool (*edit_mode_query)() = nullptr;

// kv->SetRenderStatei states and the cull modes.
const int32_t kRenderStateCullMode = 12;
const int32_t kCullNone = 0;
const int32_t kCullBack = 2;

const uint32_t kLineColor = 0xFFFFFFFFu;

KvVertex LineVertex(const Vector3 &p) {
    KvVertex vertex;
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.z = p.z;
    vertex.color = kLineColor;
    vertex.u = vertex.v = 0.0f;
    return vertex;
}

// The twelve edges of the box, each from both of its ends: every pair of corners that share
// two coordinates.
void DrawBox(const Vector3 &low, const Vector3 &high) {
    Vector3 corners[8];
    // Bit 0 of i picks x, bit 1 y and bit 2 z: corner 5 (binary 101) is high x, low y, high z.
    for (int i = 0; i < 8; i++)
        corners[i] =
            Vector3(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z);
    for (int i = 0; i < 8; i++) {
        for (int j = 0; j < 8; j++) {
            int shared = KV_NearlyEqual(corners[i].x, corners[j].x) +
                         KV_NearlyEqual(corners[i].y, corners[j].y) +
                         KV_NearlyEqual(corners[i].z, corners[j].z);
            // In a box with depth on all axes, a corner shares three coordinates with itself, one
            // across a face and none across the box.
            if (shared != 2)
                continue;
            KvVertex line[2] = {LineVertex(corners[i]), LineVertex(corners[j])};
            kv->DrawLineVertices(line);
        }
    }
}

} // namespace

ModelManager g_ModelManager;

// The caller must hold lock_, which is not recursive: LoadModel would deadlock if it called
// FindModel instead.
Model *ModelManager::FindLocked(const char *name) const {
    for (int i = 0; i < models_.Count(); i++)
        if (models_[i]->IsNamed(name))
            return models_[i];
    return nullptr;
}

Model *ModelManager::FindModel(const char *name) const {
    std::lock_guard<std::mutex> held(lock_);
    return FindLocked(name);
}

Model *ModelManager::LoadModel(const char *name) {
    if (!name)
        name = "";
    std::lock_guard<std::mutex> held(lock_);
    Model *model = FindLocked(name);
    // Another spelling of a listed model's file shares that model: it is read once.
    std::string key = model ? std::string() : KVFS_ResourceKey(name);
    // An empty key matches nothing, so a model without one is shared by its exact name only.
    for (int i = 0; !model && !key.empty() && i < models_.Count(); i++)
        if (models_[i]->file_key_ == key)
            model = models_[i];
    if (model) {
        model->ref_count_++;
        return model;
    }
    model = new Model(name);
    model->ref_count_ = 1;
    model->file_key_ = key;
    // The result is not checked: after a failed read, later requests share the listed model, and
    // the file is tried again only once all references are released.
    model->Load(name);
    models_.Add(model);
    return model;
}

void ModelManager::ReleaseModel(Model *model) {
    if (!model)
        return;
    std::lock_guard<std::mutex> held(lock_);
    if (model->ref_count_ <= 0) {
        kv->Popup(KV_LOG_WARNING,
                  "ModelManager::ReleaseModel '%s' trying to release model with reference count "
                  "%d.",
                  model->GetName() ? model->GetName() : "", model->ref_count_);
        return;
    }
    if (--model->ref_count_ > 0)
        return;
    // Unlisted under the same lock before it is deleted, so no lookup can return a freed model.
    int index = models_.Find(model);
    if (index >= 0)
        models_.Remove(index);
    delete model;
}

int ModelManager::GetReferenceCount(const Model *model) const {
    if (!model)
        return 0;
    std::lock_guard<std::mutex> held(lock_);
    return model->ref_count_;
}

int ModelManager::GetModelCount() const {
    std::lock_guard<std::mutex> held(lock_);
    return models_.Count();
}

void ModelManager::DrawModel(const Model *model, const Vector3 &position, float scale,
                             float angle_x, float angle_y, float angle_z) {
    if (!model)
        return;
    kv->SetRenderStatei(kRenderStateCullMode, kCullBack);
    // Each push acts before what is below it: a vertex is turned, then scaled, then moved.
    Matrix4 moved = Matrix4::Translation3(position.x, position.y, position.z);
    Matrix4 scaled;
    scaled.SetScale3(scale, scale, scale);
    Matrix4 turned = Matrix4::RotationXYZ(angle_x, angle_y, angle_z);
    // With scale 2 and position x 10, an unturned vertex at x 1 lands at 12; moving before scaling
    // would give 22.
    kv->PushTransform(&moved);
    kv->PushTransform(&scaled);
    kv->PushTransform(&turned);
    for (int s = 0; s < model->GetSurfaceCount(); s++) {
        const ModelSurface *surface = model->GetSurface(s);
        if (surface->NumIndices() == 0)
            continue;
        kv->DrawVertices(surface->material ? surface->material->texture : nullptr,
                         surface->vertices.data(), surface->NumVertices(), surface->indices.data(),
                         surface->NumIndices());
    }
    if (edit_mode_query != nullptr && edit_mode_query()) {
        kv->SetRenderStatei(kRenderStateCullMode, kCullNone);
        // Drawn before the transforms are popped, so the box turns and scales with the model.
        DrawBox(model->GetBoundsMin(), model->GetBoundsMax());
    }
    kv->PopTransform();
    kv->PopTransform();
    kv->PopTransform();
    // Culling is left off, not put back to what the caller had set.
    kv->SetRenderStatei(kRenderStateCullMode, kCullNone);
}

// Null switches the mode off again, since DrawModel tests the pointer first.
void SetModelEditModeQuery(bool (*query)()) { edit_mode_query = query; }
