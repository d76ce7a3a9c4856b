#include "components/ui-comp-aligner.h"

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-properties.h"

UICompAligner::UICompAligner()
    : area_width(64.0f), area_height(64.0f), automatic_area_width(false),
      automatic_area_height(false), min_padding(0.2f), fixed_num_rows(0), fixed_num_columns(0) {
    type = TYPE;
    interactive = false;
    align = KV_ALIGN_CENTER;
}

void UICompAligner::CollectChildren() {
    children.Clear();
    UICompSet *set = GetScreenUISet();
    if (!set)
        return;
    int count = set->GetNumComps();
    for (int i = 0; i < count; i++) {
        UIComp *comp = set->GetCompAt(i);
        if (comp && comp->parent == this && comp->IsVisible())
            children.Add(comp);
    }
}

Vector2 UICompAligner::GetMaxChildSize() const {
    Vector2 size(1.0f, 1.0f);
    for (int i = 0; i < children.Count(); i++) {
        size.x = KV_Max(size.x, children[i]->width);
        size.y = KV_Max(size.y, children[i]->height);
    }
    return size;
}

UIComp *UICompAligner::Clone(const char *new_name) const {
    UICompAligner *copy = new UICompAligner();
    CloneInto(copy, new_name);
    copy->area_width = area_width;
    copy->area_height = area_height;
    copy->fixed_num_rows = fixed_num_rows;
    copy->fixed_num_columns = fixed_num_columns;
    copy->automatic_area_width = automatic_area_width;
    copy->automatic_area_height = automatic_area_height;
    return copy;
}

bool UICompAligner::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    UpdateSize();
    return true;
}

void UICompAligner::UpdateSize() {
    CollectChildren();
    Vector2 most = GetMaxChildSize();
    int n = children.Count();
    float p = 1.0f + min_padding;
    float s = dynamic_scale;
    // The area is kept in unscaled units: without a scale there is nothing to divide by, and the
    // area stays as it is.
    if (s != 0.0f) {
        if (automatic_area_width && fixed_num_rows > 0) {
            if (automatic_area_height)
                area_height = (float)fixed_num_rows * most.y * p / s;
            area_width = most.x * p * (float)(n / fixed_num_rows + 1) / s;
        }
        if (automatic_area_height && fixed_num_columns > 0) {
            if (automatic_area_width)
                area_width = (float)fixed_num_columns * most.x * p / s;
            area_height = most.y * p * (float)(n / fixed_num_columns + 1) / s;
        }
    }
    width = base_width = area_width;
    height = base_height = area_height;
    UpdateDynamicScale();
    width *= dynamic_scale;
    height *= dynamic_scale;
    UIStretchToScreen(*this);
}

void UICompAligner::Update(float dt) {
    (void)dt;
    CollectChildren();
    int n = children.Count();
    // Positions are fractions of the aligner's size: a box of no size leaves its children where
    // they are.
    if (n == 0 || !(width > 0.0f) || !(height > 0.0f))
        return;
    Vector2 most = GetMaxChildSize();
    float cw = most.x * (1.0f + min_padding), ch = most.y * (1.0f + min_padding);
    int k;
    if (ch > height)
        k = n;
    else if (cw > width)
        k = 1;
    else
        k = KV_FloatToInt32(width / cw);
    if (fixed_num_columns > 0)
        k = fixed_num_columns;
    k = KV_Clamp(k, 1, n);
    int r = KV_FloatToInt32((float)n / (float)k + 0.999f);
    if (fixed_num_rows > 0)
        r = fixed_num_rows;
    r = KV_Clamp(r, 1, n);

    float cell_w = width / (float)k, cell_h = height / (float)r;
    int last = n % k;
    float shift = cell_w * (float)(k - last) / 2.0f / width;
    for (int i = 0; i < n; i++) {
        int column = i % k, row = i / k;
        float x = ((float)column + 0.5f) * cell_w / width - 0.5f;
        float y = ((float)row + 0.5f) * cell_h / height - 0.5f;
        if (i >= n - last)
            x += shift;
        // Measured from the point the aligner's own align names, which is its static position.
        if (align != KV_ALIGN_CENTER) {
            x += 0.5f;
            y += 0.5f;
            if (align & KV_ALIGN_HCENTER)
                x -= 0.5f;
            if (align & KV_ALIGN_VCENTER)
                y -= 0.5f;
            if (align & KV_ALIGN_RIGHT)
                x -= 1.0f;
            if (align & KV_ALIGN_BOTTOM)
                y -= 1.0f;
        }
        if (children[i]->position.x != x || children[i]->position.y != y) {
            children[i]->position.x = x;
            children[i]->position.y = y;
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
    if (UIDragArea(*this, &area_width, &area_height))
        UpdateSize();
}

int UICompAligner::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    if (KV_StrEqual(property, "aligner.area_width"))
        area_width = args.Number(0);
    else if (KV_StrEqual(property, "aligner.area_height"))
        area_height = args.Number(0);
    else if (KV_StrEqual(property, "aligner.min_padding"))
        min_padding = args.Number(0);
    else if (KV_StrEqual(property, "aligner.fixed_num_rows"))
        fixed_num_rows = args.Whole(0);
    else if (KV_StrEqual(property, "aligner.fixed_num_columns"))
        fixed_num_columns = args.Whole(0);
    else if (KV_StrEqual(property, "aligner.automatic_area_width"))
        automatic_area_width = args.Truth(0);
    else if (KV_StrEqual(property, "aligner.automatic_area_height"))
        automatic_area_height = args.Truth(0);
    else
        return ReportUnknownSetProperty(CLASS_NAME, property);
    return 0;
}

int UICompAligner::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (KV_StrEqual(property, "aligner.area_width"))
        answer.Number(area_width);
    else if (KV_StrEqual(property, "aligner.area_height"))
        answer.Number(area_height);
    else
        return ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
    return 1;
}

void UICompAligner::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    const UICompAligner &t = reference.As<UICompAligner>();
    if (area_width != t.area_width)
        out.Printf("SetProperty (\"aligner.area_width\", %g);\n", area_width);
    if (area_height != t.area_height)
        out.Printf("SetProperty (\"aligner.area_height\", %g);\n", area_height);
    if (min_padding != t.min_padding)
        out.Printf("SetProperty (\"aligner.min_padding\", %g);\n", min_padding);
    if (fixed_num_rows != t.fixed_num_rows)
        out.Printf("SetProperty (\"aligner.fixed_num_rows\", %d);\n", fixed_num_rows);
    if (fixed_num_columns != t.fixed_num_columns)
        out.Printf("SetProperty (\"aligner.fixed_num_columns\", %d);\n", fixed_num_columns);
    // Written as Lua booleans: the setter reads Lua truth, to which a 0 is true.
    if (automatic_area_width != t.automatic_area_width)
        out.Printf("SetProperty (\"aligner.automatic_area_width\", %s);\n",
                   automatic_area_width ? "true" : "false");
    if (automatic_area_height != t.automatic_area_height)
        out.Printf("SetProperty (\"aligner.automatic_area_height\", %s);\n",
                   automatic_area_height ? "true" : "false");
}
