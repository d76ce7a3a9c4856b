// A 3-D model shown among the components: loaded by name through the model manager, centred on
// the component's static position at its depth and dynamic scale, turned by the component's
// angles plus three angles of its own, and sized from the model's bounding box. It always counts
// as in view. Each component holds one reference to the model it shows (copies and clones take
// their own), and loads and releases the model's textures with its screen. Frame thread, and
// the thread that runs its UI file while the screen preloads.
#pragma once

#include "components/ui-comp.h"

class Model;

class UICompModel : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_MODEL;
    static constexpr const char *CLASS_NAME = "UICompModel";

    UICompModel();
    ~UICompModel() override;

    // Shows the model of that file (a resource name); null or "" shows none. A model whose file
    // failed to read is kept and draws nothing.
    void SetModel(const char *new_model_name);
    // The shown model's name; null without a model.
    const char *GetModelName() const;
    // Holds the other model instead of the current one (one reference each way).
    void HoldModel(Model *other);
    // The shown model; null without one.
    const Model *GetModel() const { return model_; }

    UIComp *Clone(const char *new_name) const override;
    void Update(float dt) override;
    void Draw() override;
    void ManageResources(int action) override;
    void OnEditDrag(float dt) override;
    bool IsInView() const override { return true; }
    void UpdateSize() override;

  private:
    friend struct UICompModelProps;
    friend struct UICompModelTestAccess;

    Vector3 transform_angle_; // radians added to the component's angles when drawing
    Model *model_;            // shared through the model manager; null shows none
};
