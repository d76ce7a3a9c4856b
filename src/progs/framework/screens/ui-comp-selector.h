// The focus selector, the four corner brackets that mark the component a navigation cursor
// rests on, and the selection frame, a component's turned box with its four corners that the UI
// edit mode draws and grabs. Frame thread.
#pragma once

#include "korva-math.h"
#include "korva-string.h"

struct ScreenCursor;
class UIComp;

class UICompSelector {
  public:
    // The name only tells selectors apart; drawing does not depend on it.
    explicit UICompSelector(const char *selector_name);
    virtual ~UICompSelector() {}
    UICompSelector(const UICompSelector &) = delete;
    UICompSelector &operator=(const UICompSelector &) = delete;

    // In the component's own unscaled space: its bm_selector when it has one, else the corner
    // art, 10 % outside the component and settling on its edges as the hover clock grows; an
    // outline while the art has no GPU data.
    virtual void Draw(UIComp *comp, ScreenCursor *cursor, float alpha);

    const char *GetName() const { return name_.Get(); }

  private:
    OwnedString name_;
};

// The corner art of the default selector: the top-left corner, turned for the other three.
extern const char *const SELECTOR_CORNER_BITMAP;

struct SelectionFrame {
    // Fills every field from the component; the corners are turned about its static position.
    void SetFromComp(UIComp *from);
    // The first corner within 5 pixels on both axes (top-left, top-right, bottom-right,
    // bottom-left), or -1.
    int GetCornerAt(float x, float y) const;
    // The four edges; thick adds four copies of each moved by one pixel.
    void Draw(bool thick) const;

    Vector2 position{0.0f, 0.0f}; // the pivot
    Vector2 center{0.0f, 0.0f};
    int width = 0;
    int height = 0;
    float angle = 0.0f; // radians
    Vector2 corners[4];
    UIComp *comp = nullptr;
};
