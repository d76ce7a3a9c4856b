// A box that draws nothing itself: at its place in the screen's drawing order it can open or close
// a scissor rectangle of its box and push or pop a transform scaled and turned about its position,
// so that the components drawn between two markers are clipped or transformed. The base counts a
// marker as always in view; the world map uses markers as its reference boxes. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompMarker : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_MARKER;
    static constexpr const char *CLASS_NAME = "UICompMarker";

    UICompMarker();

    UIComp *Clone(const char *new_name) const override;
    void Update(float dt) override { (void)dt; }
    // Scissor first (open, then close), then the transform (push, then pop).
    void Draw() override;
    // Sizes the box so that it reaches from its position to the cursor.
    void OnEditDrag(float dt) override;
    // Copies none of the marker's own fields (a clone does).
    void UpdateSize() override;

    // Gives the marked area that unscaled size, and the box with it.
    void SetArea(float area_width, float area_height);
    // Closes what its draw opened for the components that follow it (the scissor rectangle, the
    // transform): a marker drawn alone.
    void CloseWhatDrawOpened() const;

  private:
    friend struct UICompMarkerProps;
    friend struct UICompMarkerTestAccess;

    float area_width_, area_height_; // unscaled
    // Opening and closing are exclusive: setting one clears the other.
    bool enables_scissor_rectangle_;
    bool disables_scissor_rectangle_;
    bool push_transform_;
    bool pop_transform_;
    Vector3 transform_angle_; // radians
    Vector3 transform_scale_;
};
