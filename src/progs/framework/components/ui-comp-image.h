// Shows one bitmap, or one frame of a bitmap sequence, at the component's place, size, angle,
// colour and alpha, and steps through a sequence's frames on the component's loop timer: in a
// loop with a rest on the last frame, back and forth, once, along the frames' own timeline, or not
// at all. Screens change its bitmap with SetBitmap. Frame thread.
#pragma once

#include "components/ui-comp.h"

enum ImageAnimMode : int32_t {
    IMAGE_ANIM_LOOP_FOREVER = 0,
    IMAGE_ANIM_PINGPONG = 1,
    // One pass that stops on the last frame; an anim_key of 0 plays it again.
    IMAGE_ANIM_LOOP_ONCE = 2,
    // Frames shown at the times their source numbers give them in the sequence.
    IMAGE_ANIM_LOOP_FOREVER_NONLINEAR = 3,
    // Stays on `frame`.
    IMAGE_ANIM_STATIC = 4,
};

class UICompImage : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_IMAGE;
    static constexpr const char *CLASS_NAME = "UICompImage";

    UICompImage();

    // Shows the bitmap of that name, held by the component's cache mode; null shows none.
    void SetBitmap(KvBitmap *new_bitmap);
    // The bitmap shown; null for none.
    const KvBitmap *GetBitmap() const { return bitmap_; }

    void Update(float dt) override;
    void Draw() override;
    void ManageResources(int action) override;
    // Scales and turns the image towards the cursor; SHIFT snaps to tenths and eighth turns.
    void OnEditDrag(float dt) override;
    void UpdateSize() override;

  private:
    friend struct UICompImageProps;
    friend struct UICompImageTestAccess;

    KvBitmap *bitmap_;
    int32_t anim_mode_;     // ImageAnimMode
    float anim_loop_time_;  // seconds for one pass over the frames
    float anim_pause_time_; // seconds of rest on the last frame after each pass
    int32_t frame_;         // shown by the next draw

    // The frame at c passes through the frames (the last one from 1 on).
    int FrameAt(float c) const;
    void UpdateAlongTimeline(float dt);
};
