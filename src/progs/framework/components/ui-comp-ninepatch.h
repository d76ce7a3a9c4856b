// A bitmap drawn as a resizable frame: two vertical and two horizontal cut lines divide it into
// nine parts; the corners keep their size, the edges stretch along their side and the middle (the
// client area) takes the requested size. It scales itself from its content rather than by the
// base's rule. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompNinePatch : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_NINEPATCH;
    static constexpr const char *CLASS_NAME = "UICompNinePatch";

    UICompNinePatch();

    // Frames with the bitmap of that name, held by the component's cache mode; null changes
    // nothing.
    void SetBitmap(KvBitmap *new_bitmap);

    void Update(float dt) override { (void)dt; }
    void Draw() override;
    void ManageResources(int action) override;
    // Sizes the client area so the frame reaches from its position to the cursor.
    void OnEditDrag(float dt) override;
    void UpdateSize() override;

  private:
    friend struct UICompNinePatchProps;
    friend struct UICompNinePatchTestAccess;

    KvBitmap *bitmap_;
    // The cut lines in bitmap pixels: left and top are the widths of the left column and the top
    // row; right and bottom are where the right column and the bottom row begin.
    enum { RECT_LEFT, RECT_TOP, RECT_RIGHT, RECT_BOTTOM };
    float client_rect_[4];
    int32_t client_width_, client_height_; // the middle part as drawn, unscaled pixels

    // A bitmap with no area (not loaded, or a missing file) frames nothing.
    bool HasFrame() const;
};
