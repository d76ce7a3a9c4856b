#include "components/ui-comp-model.h"

#include <string.h>

#include "components/ui-comp-export.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "models/model-manager.h"

namespace {

const float kEmptySize = 16.0f;
// kv->SetRenderStateb states.
const int32_t kRenderStateDepthTest = 10;
const int32_t kRenderStateDepthWrite = 11;

} // namespace

// The model's entries; a friend of the kind, as they reach its model and angles.
struct UICompModelProps {
    using Prop = UIProp<UICompModel>;

    static inline const Prop kProps[] = {
        // A copy takes a reference of its own to the same model.
        Prop::Custom(
            "model.model", [](UICompModel &m, const UIPropArgs &args) { m.SetModel(args.Text(0)); },
            [](const UICompModel &m, UIPropAnswer &answer) {
                const char *shown = m.GetModelName();
                answer.Text(shown ? shown : "");
            },
            [](UICompModel &m, const UICompModel &t) { m.HoldModel(t.model_); },
            [](UIExportWriter &out, const UICompModel &m, const UICompModel &t) {
                if (m.model_ && m.model_ != t.model_)
                    out.PropertyText("model.model", m.model_->GetName());
            }),
        // Set only; a clone takes the angles along, a copy from a template does not.
        Prop::Axis("model.transform_angle.x", &UICompModel::transform_angle_, &Vector3::x,
                   UIPropExport::NONE, UI_PROP_NO_COPY),
        Prop::Axis("model.transform_angle.y", &UICompModel::transform_angle_, &Vector3::y,
                   UIPropExport::NONE, UI_PROP_NO_COPY),
        Prop::Axis("model.transform_angle.z", &UICompModel::transform_angle_, &Vector3::z,
                   UIPropExport::NONE, UI_PROP_NO_COPY),
    };
};

namespace {

const UIPropTable<UICompModel> kTable(UICompModelProps::kProps);
constexpr UICompKindTables<UICompModel> kKind(kTable);

} // namespace

UICompModel::UICompModel() : UIComp(kKind), transform_angle_(0.0f, 0.0f, 0.0f), model_(nullptr) {
    SetInteractive(false);
}

UICompModel::~UICompModel() { g_ModelManager.ReleaseModel(model_); }

void UICompModel::HoldModel(Model *other) {
    if (other == model_)
        return;
    Model *taken = other ? g_ModelManager.LoadModel(other->GetName()) : nullptr;
    g_ModelManager.ReleaseModel(model_);
    model_ = taken;
}

void UICompModel::SetModel(const char *new_model_name) {
    // A component whose screen is entered holds its model's textures: let go of the old ones
    // and take the new ones.
    bool entered = AreScreenResourcesLoaded();
    if (entered)
        ManageResources(UICOMP_RESOURCES_RELEASE);
    g_ModelManager.ReleaseModel(model_);
    model_ = nullptr;
    if (new_model_name && *new_model_name)
        model_ = g_ModelManager.LoadModel(new_model_name);
    if (entered)
        ManageResources(UICOMP_RESOURCES_LOAD);
    UpdateSize();
}

const char *UICompModel::GetModelName() const { return model_ ? model_->GetName() : nullptr; }

UIComp *UICompModel::Clone(const char *new_name) const {
    UICompModel *copy = new UICompModel();
    copy->transform_angle_ = transform_angle_;
    return CloneInto(copy, new_name);
}

void UICompModel::Update(float dt) { (void)dt; }

void UICompModel::OnEditDrag(float dt) { (void)dt; }

void UICompModel::ManageResources(int action) {
    if (!model_)
        return;
    for (int i = 0; i < model_->GetMaterialCount(); i++)
        ManageBitmap(model_->GetMaterial(i)->texture, action);
}

void UICompModel::UpdateSize() {
    float w = model_ ? model_->GetBoundsMax().x - model_->GetBoundsMin().x : 0.0f;
    float h = model_ ? model_->GetBoundsMax().y - model_->GetBoundsMin().y : 0.0f;
    SetBaseSize(w, h);
    // No model, a flat one, or one whose file did not read (its box is inside out).
    SetScaledSize(w > 0.0f ? w : kEmptySize, h > 0.0f ? h : kEmptySize);
}

void UICompModel::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    float a = GetStaticAlpha();
    if (a <= 0.0f)
        return;
    ApplyDrawState(a);
    float ax = GetAngleX(), ay = GetAngleY(), az = GetAngle();
    // The model is centred on the static position whatever the align was.
    SetAlign(KV_ALIGN_CENTER);
    if (!model_)
        return;
    Vector2 s = GetStaticPosition();
    kv->SetRenderStateb(kRenderStateDepthTest, true);
    kv->SetRenderStateb(kRenderStateDepthWrite, true);
    g_ModelManager.DrawModel(model_, Vector3(s.x, s.y, GetDepth()), GetDynamicScale(),
                             transform_angle_.x + ax, transform_angle_.y + ay,
                             transform_angle_.z + az);
    kv->SetRenderStateb(kRenderStateDepthTest, false);
    kv->SetRenderStateb(kRenderStateDepthWrite, false);
}
