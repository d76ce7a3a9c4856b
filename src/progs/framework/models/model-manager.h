// The one list of loaded models: each model is read once and shared by its file, counted by the
// references its users hold, and freed with the last one; and the drawing of a model through the
// engine's indexed-triangle call. Models are loaded and released by the model component, on the
// screen-preloading thread or the frame thread; a mutex guards the list and the counts, and a
// load of a new model holds it while the file is read, so a second request for the same name
// waits and shares. A model is drawn on the frame thread only.
#pragma once

#include <mutex>

#include "korva-math.h"
#include "korva-types.h"
#include "models/model.h"

class ModelManager {
  public:
    ModelManager() = default;
    // Frees the list; models still listed are not freed (their users may outlive it).
    ~ModelManager() = default;
    ModelManager(const ModelManager &) = delete;
    ModelManager &operator=(const ModelManager &) = delete;

    // The listed model of that exact name, null when none. The pointer stays valid only while
    // the caller (or someone it knows of) holds a reference.
    Model *FindModel(const char *name) const;
    // The listed model of that name, or of the file that name reads (another spelling of it:
    // letter case, "./", "//"), with one reference more; or a new one read from the file of that
    // name with one reference. A model whose file failed to read is listed and returned too
    // (it draws nothing). Never null.
    Model *LoadModel(const char *name);
    // Gives back one reference; the last frees the model. Null does nothing; a model without
    // references left only raises a warning.
    void ReleaseModel(Model *model);
    // The references held on the model (0 for null); the pointer must still be valid.
    int GetReferenceCount(const Model *model) const;
    // How many models are listed.
    int GetModelCount() const;

    // Draws the model moved to position, scaled evenly and turned by RotationXYZ (angles), with
    // back faces culled; in the UI edit mode also its bounding box. The caller sets depth test
    // and depth write around it. Frame thread.
    void DrawModel(const Model *model, const Vector3 &position, float scale, float angle_x,
                   float angle_y, float angle_z);

  private:
    Model *FindLocked(const char *name) const;

    mutable std::mutex lock_;
    DynArray<Model *> models_;
};

extern ModelManager g_ModelManager;

// How the model manager asks for the UI edit mode: the components install a question to their host
// as the program starts (components/ui-comp-host.cpp); without one the mode is off.
void SetModelEditModeQuery(bool (*query)());
