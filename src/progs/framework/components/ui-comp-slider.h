// A value from 0 to 1 shown as a partly drawn track over a panel, with a marker at the fill edge;
// horizontal when the panel is wider than high, else vertical and filling from the bottom. The
// pointer and the direction keys change it, and every change clicks the component so the screen
// and its script hear of it. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompSlider : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_SLIDER;
    static constexpr const char *CLASS_NAME = "UICompSlider";

    UICompSlider();

    void Draw() override;
    void UpdateSize() override;
    bool OnNavigationKey(ScreenCursor *cursor, int key, float dt) override;
    bool OnCursorDrag(ScreenCursor *cursor, const Vector2 &position, float dt) override;

    bool IsHorizontal() const;
    float GetValue() const { return value_; }
    // Puts the slider at the value as it is, neither clamped nor clicked: a screen showing a
    // setting it holds. The pointer and the keys clamp and click.
    void SetValue(float new_value) { value_ = new_value; }

  private:
    friend struct UICompSliderProps;
    friend struct UICompSliderTestAccess;

    float value_;        // clamped by input only
    KvBitmap *bm_panel_; // gives the orientation and the size
    KvBitmap *bm_panel_over_;
    KvBitmap *bm_full_; // the track, drawn up to the value
    KvBitmap *bm_marker_;
    Vector2 padding_; // unscaled: at the value-0 end, at the value-1 end

    Vector2 TrackSize() const;
    void ChangeValue(float new_value);
};

// The source rectangle (x0, y0)-(x1, y1) of the bitmap, in its pixels, as one white quad with
// its top-left corner at (x, y), scaled. Null draws nothing.
void DrawBitmapPartScaled(KvBitmap *bitmap, float x, float y, float x0, float y0, float x1,
                          float y1, float scale, float alpha);
