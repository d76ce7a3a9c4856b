// A stretchable bar out of two bitmaps: an end cap at both ends (mirrored at the far one) and a
// segment repeated between them, running across when its client area is wider than high, else
// down (the bitmaps turned a quarter). A decoration; it takes no input. It scales itself from its
// client area rather than by the base's rule. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompRuler : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_RULER;
    static constexpr const char *CLASS_NAME = "UICompRuler";

    UICompRuler();

    // The base's loop timer does not run.
    void Update(float dt) override { (void)dt; }
    void Draw() override;
    void ManageResources(int action) override;
    // The client area spans from the position to the cursor.
    void OnEditDrag(float dt) override;
    void UpdateSize() override;

  private:
    friend struct UICompRulerProps;
    friend struct UICompRulerTestAccess;

    KvBitmap *endpoint_bitmap_;
    KvBitmap *repeat_bitmap_;
    float client_width_, client_height_; // unscaled length and thickness (or the other way round)
    float endpoint_offset_;              // moves both caps outwards, unscaled

    // Both bitmaps there and of some width: a bitmap not loaded (a missing file) counts as none.
    bool HasBitmaps() const;
};
