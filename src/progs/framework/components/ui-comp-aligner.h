// Lays its visible children out in a grid of cells inside its own box: how many go in a row, how
// many rows, an incomplete last row centred; it writes each child's position and can size its own
// box from the children. It draws nothing. Frame thread.
#pragma once

#include "components/ui-comp.h"
#include "korva-types.h"

class UICompAligner : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_ALIGNER;
    static constexpr const char *CLASS_NAME = "UICompAligner";

    UICompAligner();

    // The visible components of the screen's set whose parent is this aligner, in set order.
    void CollectChildren();
    // The largest displayed width and height among the children, each at least 1.
    Vector2 GetMaxChildSize() const;

    // The layout; dt is not used.
    void Update(float dt) override;
    void Draw() override;
    void OnEditDrag(float dt) override;
    void UpdateSize() override;

  private:
    friend struct UICompAlignerProps;
    friend struct UICompAlignerTestAccess;

    float area_width_, area_height_; // unscaled
    bool automatic_area_width_, automatic_area_height_;
    float min_padding_;           // around each child, a fraction of the largest child's size
    int32_t fixed_num_rows_;      // 0: chosen by the layout
    int32_t fixed_num_columns_;   // 0: chosen by the layout
    DynArray<UIComp *> children_; // not owned; rebuilt by every layout and size update
};
