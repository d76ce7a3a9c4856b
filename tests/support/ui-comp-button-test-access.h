// The button's settings as a test sets them up by hand and looks at them, named as the button
// names them, without the trailing underscore. Program code never includes this. Frame thread, as
// the components.
#pragma once

#include "components/ui-comp-button.h"

struct UICompButtonTestAccess {
    explicit UICompButtonTestAccess(UICompButton &b)
        : bm_idle(b.bm_idle_), bm_over(b.bm_over_), bm_pressed(b.bm_pressed_),
          icon_offset(b.icon_offset_), font(b.font_), display_text(b.display_text_),
          textbox_size(b.textbox_size_), text_align(b.text_align_), dynamic_icon(b.dynamic_icon_),
          max_text_width_percentage(b.max_text_width_percentage_),
          text_color_over(b.text_color_over_), draw_content_first(b.draw_content_first_),
          dynamic_text_scale_limits(b.dynamic_text_scale_limits_),
          dynamic_text_scale(b.dynamic_text_scale_), text_scale_idle(b.text_scale_idle_),
          text_scale_pressed(b.text_scale_pressed_), text_scale_disabled(b.text_scale_disabled_) {}
    explicit UICompButtonTestAccess(UICompButton *b) : UICompButtonTestAccess(*b) {}

    KvBitmap *&bm_idle;
    KvBitmap *const &bm_over;
    KvBitmap *const &bm_pressed;
    const Vector2 &icon_offset;
    KvFont *&font;
    char *const &display_text;
    Vector2 &textbox_size;
    const int32_t &text_align;
    const bool &dynamic_icon;
    const float &max_text_width_percentage;
    ColorRGBA &text_color_over;
    bool &draw_content_first;
    Vector2 &dynamic_text_scale_limits;
    const float &dynamic_text_scale;
    const float &text_scale_idle;
    const float &text_scale_pressed;
    const float &text_scale_disabled;
};
