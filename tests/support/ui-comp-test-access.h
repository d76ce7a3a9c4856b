// The one way tests reach a component's record that no operation answers or sets: they set up the
// state a case starts from (a setting written by hand, a ramp half run) and look at what the
// component keeps. Made over a component, it names that component's fields as the component
// itself does, without the trailing underscore of its private ones. Program code never includes
// this. Frame thread, as the components.
#pragma once

#include "components/ui-comp.h"

struct UICompTestAccess {
    explicit UICompTestAccess(UIComp &c)
        : type(c.type_), name(c.name_), screen(c.screen_), template_comp(c.template_comp_),
          parent(c.parent_), tags(c.tags_), set_link(c.set_link_), parent_anchor(c.parent_anchor_),
          screen_origin(c.screen_origin_), inherit_scale(c.inherit_scale_),
          inherit_angle(c.inherit_angle_), snap_position_to_pixels(c.snap_position_to_pixels_),
          interactive(c.interactive_), hotkey(c.hotkey_), custom_draw(c.custom_draw_),
          control_mask(c.control_mask_), cache_mode(c.cache_mode_), draw_mode(c.draw_mode_),
          base_width(c.base_width_), base_height(c.base_height_),
          scale_multiplier(c.scale_multiplier_), angle_offset(c.angle_offset_),
          loop_timer(c.loop_timer_), expanded_hit_area(c.expanded_hit_area_),
          blend_mode(c.blend_mode_), pixel_filter(c.pixel_filter_), user_string(c.user_string_),
          bm_selector(c.bm_selector_), required_features(c.required_features_),
          features_present(c.features_present_), loaded(c.loaded_),
          scale_type_factor(c.scale_type_factor_), descendant_depth(c.descendant_depth_),
          alpha(c.alpha_), width(c.width_), height(c.height_), align(c.align_), scale(c.scale_),
          angle(c.angle_), fading(c.fading_), fading_akey(c.fading_akey_),
          fading_time_multiplier(c.fading_time_multiplier_), time_cursor_over(c.time_cursor_over_),
          time_cursor_locked(c.time_cursor_locked_), active(c.active_), visible(c.visible_),
          position_type(c.position_type_), position(c.position_),
          position_offset(c.position_offset_), color(c.color_), scale_type(c.scale_type_),
          localize(c.localize_), dynamic_scale(c.dynamic_scale_) {}
    explicit UICompTestAccess(UIComp *c) : UICompTestAccess(*c) {}
    // For a test that holds the component as const: what it reads through here stays read.
    explicit UICompTestAccess(const UIComp &c) : UICompTestAccess(const_cast<UIComp &>(c)) {}
    explicit UICompTestAccess(const UIComp *c) : UICompTestAccess(const_cast<UIComp &>(*c)) {}

    int32_t &type;
    char *&name;
    Screen *&screen;
    UIComp *&template_comp, *&parent;
    char *&tags;
    UICompSetLink &set_link;
    int16_t &parent_anchor, &screen_origin;
    bool &inherit_scale, &inherit_angle, &snap_position_to_pixels, &interactive;
    int32_t &hotkey;
    bool &custom_draw;
    int16_t &control_mask, &cache_mode, &draw_mode;
    float &base_width, &base_height, &scale_multiplier;
    Vector3 &angle_offset;
    float &loop_timer, &expanded_hit_area;
    int32_t &blend_mode, &pixel_filter;
    OwnedString &user_string;
    KvBitmap *&bm_selector;
    char *&required_features;
    bool &features_present, &loaded;
    float &scale_type_factor;
    int32_t &descendant_depth;
    float &alpha, &width, &height;
    int32_t &align;
    float &scale;
    Vector3 &angle;
    bool &fading;
    float &fading_akey, &fading_time_multiplier, &time_cursor_over, &time_cursor_locked;
    bool &active, &visible;
    int32_t &position_type;
    Vector3 &position, &position_offset;
    ColorRGBA &color;
    int32_t &scale_type;
    bool &localize;
    float &dynamic_scale;
};
