#include "components/ui-comp-aligner.h"

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"

// The aligner's entries; a friend of the kind, as they reach its layout settings.
struct UICompAlignerProps {
    using Prop = UIProp<UICompAligner>;

    // In the order of the export. The switches are written as Lua booleans: the setter reads Lua
    // truth, to which a 0 is true.
    static inline const Prop kProps[] = {
        Prop::Number("aligner.area_width", &UICompAligner::area_width_, UIPropExport::PLAIN,
                     UI_PROP_READABLE),
        Prop::Number("aligner.area_height", &UICompAligner::area_height_, UIPropExport::PLAIN,
                     UI_PROP_READABLE),
        Prop::Number("aligner.min_padding", &UICompAligner::min_padding_, UIPropExport::PLAIN),
        Prop::Whole("aligner.fixed_num_rows", &UICompAligner::fixed_num_rows_, UIPropExport::PLAIN),
        Prop::Whole("aligner.fixed_num_columns", &UICompAligner::fixed_num_columns_,
                    UIPropExport::PLAIN),
        Prop::Truth("aligner.automatic_area_width", &UICompAligner::automatic_area_width_,
                    UIPropExport::PLAIN),
        Prop::Truth("aligner.automatic_area_height", &UICompAligner::automatic_area_height_,
                    UIPropExport::PLAIN),
    };
};

namespace {

const UIPropTable<UICompAligner> kTable(UICompAlignerProps::kProps);
constexpr UICompKindTables<UICompAligner> kKind(kTable);

} // namespace

UICompAligner::UICompAligner()
    : UIComp(kKind), area_width_(64.0f), area_height_(64.0f), automatic_area_width_(false),
      automatic_area_height_(false), min_padding_(0.2f), fixed_num_rows_(0), fixed_num_columns_(0) {
    SetInteractive(false);
    SetAlign(KV_ALIGN_CENTER);
}

void UICompAligner::CollectChildren() {
    children_.Clear();
    UICompSet *set = GetScreenUISet();
    if (!set)
        return;
    int count = set->GetNumComps();
    for (int i = 0; i < count; i++) {
        UIComp *comp = set->GetCompAt(i);
        if (comp && comp->GetParent() == this && comp->IsVisible())
            children_.Add(comp);
    }
}

Vector2 UICompAligner::GetMaxChildSize() const {
    Vector2 size(1.0f, 1.0f);
    for (int i = 0; i < children_.Count(); i++) {
        size.x = KV_Max(size.x, children_[i]->GetWidth());
        size.y = KV_Max(size.y, children_[i]->GetHeight());
    }
    return size;
}

void UICompAligner::UpdateSize() {
    CollectChildren();
    Vector2 most = GetMaxChildSize();
    int n = children_.Count();
    float p = 1.0f + min_padding_;
    float s = GetDynamicScale();
    // The area is kept in unscaled units: without a scale there is nothing to divide by, and the
    // area stays as it is.
    if (s != 0.0f) {
        if (automatic_area_width_ && fixed_num_rows_ > 0) {
            if (automatic_area_height_)
                area_height_ = (float)fixed_num_rows_ * most.y * p / s;
            area_width_ = most.x * p * (float)(n / fixed_num_rows_ + 1) / s;
        }
        if (automatic_area_height_ && fixed_num_columns_ > 0) {
            if (automatic_area_width_)
                area_width_ = (float)fixed_num_columns_ * most.x * p / s;
            area_height_ = most.y * p * (float)(n / fixed_num_columns_ + 1) / s;
        }
    }
    SetContentSize(area_width_, area_height_);
    StretchToScreen();
}

void UICompAligner::Update(float dt) {
    (void)dt;
    CollectChildren();
    int n = children_.Count();
    // Positions are fractions of the aligner's size: a box of no size leaves its children where
    // they are.
    if (n == 0 || !(GetWidth() > 0.0f) || !(GetHeight() > 0.0f))
        return;
    Vector2 most = GetMaxChildSize();
    float cw = most.x * (1.0f + min_padding_), ch = most.y * (1.0f + min_padding_);
    int k;
    if (ch > GetHeight())
        k = n;
    else if (cw > GetWidth())
        k = 1;
    else
        k = KV_FloatToInt32(GetWidth() / cw);
    if (fixed_num_columns_ > 0)
        k = fixed_num_columns_;
    k = KV_Clamp(k, 1, n);
    int r = KV_FloatToInt32((float)n / (float)k + 0.999f);
    if (fixed_num_rows_ > 0)
        r = fixed_num_rows_;
    r = KV_Clamp(r, 1, n);

    float cell_w = GetWidth() / (float)k, cell_h = GetHeight() / (float)r;
    int last = n % k;
    float shift = cell_w * (float)(k - last) / 2.0f / GetWidth();
    for (int i = 0; i < n; i++) {
        int column = i % k, row = i / k;
        float x = ((float)column + 0.5f) * cell_w / GetWidth() - 0.5f;
        float y = ((float)row + 0.5f) * cell_h / GetHeight() - 0.5f;
        if (i >= n - last)
            x += shift;
        // Measured from the point the aligner's own align names, which is its static position.
        if (GetAlign() != KV_ALIGN_CENTER) {
            x += 0.5f;
            y += 0.5f;
            if (GetAlign() & KV_ALIGN_HCENTER)
                x -= 0.5f;
            if (GetAlign() & KV_ALIGN_VCENTER)
                y -= 0.5f;
            if (GetAlign() & KV_ALIGN_RIGHT)
                x -= 1.0f;
            if (GetAlign() & KV_ALIGN_BOTTOM)
                y -= 1.0f;
        }
        if (children_[i]->GetPosition().x != x || children_[i]->GetPosition().y != y) {
            children_[i]->MoveTo(x, y);
            // The aligner lays its children out while its screen is drawn.
            UIChainPass::Invalidate();
        }
    }
}

void UICompAligner::Draw() {
    Update(0.0f);
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
}

void UICompAligner::OnEditDrag(float dt) {
    (void)dt;
    if (UIDragArea(*this, &area_width_, &area_height_))
        UpdateSize();
}
