// A box filled with the component's colour, optionally turned about its position. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompRectangle : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_RECTANGLE;
    static constexpr const char *CLASS_NAME = "UICompRectangle";

    UICompRectangle();

    void Update(float dt) override { (void)dt; }
    void Draw() override;
    // Sizes the box so that it reaches from its position to the cursor.
    void OnEditDrag(float dt) override;
    // The scale counts twice in the shown size: once here and once in the dynamic scale.
    void UpdateSize() override;

  private:
    friend struct UICompRectangleProps;
    friend struct UICompRectangleTestAccess;

    // Unscaled size of the filled box; a side of 0 fills nothing and still gives a 16-unit box.
    float rect_width_, rect_height_;
};
