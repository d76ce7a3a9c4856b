// The one way tests reach a component's record that no operation answers or sets: they set up the
// state a case starts from (a setting written by hand, a ramp half run) and look at what the
// component keeps. Made over a component, it names that component's fields as the component
// itself does, without the trailing underscore of its private ones. Program code never includes
// this. Frame thread, as the components.
#pragma once

#include "components/ui-comp.h"

// What a test that holds the component as const may look at where no operation answers: read
// only, as the component stays (made by UICompTestAccess::View).
struct UICompTestView {
    const int16_t &parent_anchor, &screen_origin;
    const Vector3 &angle_offset;
};

struct UICompTestAccess {
    explicit UICompTestAccess(UIComp &c)
        : type(c.type_), name(c.name_), template_comp(c.template_comp_), parent(c.parent_),
          tags(c.tags_), parent_anchor(c.parent_anchor_), screen_origin(c.screen_origin_),
          inherit_scale(c.inherit_scale_), inherit_angle(c.inherit_angle_),
          snap_position_to_pixels(c.snap_position_to_pixels_), hotkey(c.hotkey_),
          custom_draw(c.custom_draw_), control_mask(c.control_mask_), cache_mode(c.cache_mode_),
          draw_mode(c.draw_mode_), base_width(c.base_width_), base_height(c.base_height_),
          scale_multiplier(c.scale_multiplier_), angle_offset(c.angle_offset_),
          expanded_hit_area(c.expanded_hit_area_), user_string(c.user_string_),
          bm_selector(c.bm_selector_), required_features(c.required_features_),
          features_present(c.features_present_), loaded(c.loaded_),
          scale_type_factor(c.scale_type_factor_), width(c.width_), height(c.height_),
          align(c.align_), fading_akey(c.fading_akey_), time_cursor_over(c.time_cursor_over_),
          time_cursor_locked(c.time_cursor_locked_), position_type(c.position_type_),
          position(c.position_), position_offset(c.position_offset_), scale_type(c.scale_type_),
          dynamic_scale(c.dynamic_scale_), kind(c.kind_) {}
    explicit UICompTestAccess(UIComp *c) : UICompTestAccess(*c) {}
    static UICompTestView View(const UIComp &c) {
        return {c.parent_anchor_, c.screen_origin_, c.angle_offset_};
    }

    int32_t &type;
    char *&name;
    UIComp *&template_comp, *&parent;
    char *&tags;
    int16_t &parent_anchor, &screen_origin;
    bool &inherit_scale, &inherit_angle, &snap_position_to_pixels;
    int32_t &hotkey;
    bool &custom_draw;
    int16_t &control_mask, &cache_mode, &draw_mode;
    float &base_width, &base_height, &scale_multiplier;
    Vector3 &angle_offset;
    float &expanded_hit_area;
    OwnedString &user_string;
    KvBitmap *&bm_selector;
    char *&required_features;
    bool &features_present, &loaded;
    float &scale_type_factor;
    float &width, &height;
    int32_t &align;
    float &fading_akey, &time_cursor_over, &time_cursor_locked;
    int32_t &position_type;
    Vector3 &position, &position_offset;
    int32_t &scale_type;
    float &dynamic_scale;
    // The kind's description, with its table's names; null for a plain component.
    const UICompKind *const &kind;
};
