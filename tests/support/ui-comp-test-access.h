// The one way tests reach a component's record that no operation answers or sets: they set up the
// state a case starts from (a setting written by hand, a ramp half run) and look at what the
// component keeps. Made over a component, it names that component's fields as the component
// itself does, without the trailing underscore of its private ones. Program code never includes
// this. Frame thread, as the components.
#pragma once

#include "components/ui-comp.h"

struct UICompTestAccess {
    explicit UICompTestAccess(UIComp &c)
        : type(c.type), name(c.name), screen(c.screen), template_comp(c.template_comp),
          parent(c.parent), tags(c.tags_), set_link(c.set_link_), parent_anchor(c.parent_anchor_),
          screen_origin(c.screen_origin_), inherit_scale(c.inherit_scale),
          inherit_angle(c.inherit_angle), snap_position_to_pixels(c.snap_position_to_pixels),
          interactive(c.interactive), hotkey(c.hotkey_), custom_draw(c.custom_draw_),
          control_mask(c.control_mask), cache_mode(c.cache_mode_), draw_mode(c.draw_mode),
          base_width(c.base_width), base_height(c.base_height),
          scale_multiplier(c.scale_multiplier), angle_offset(c.angle_offset_),
          loop_timer(c.loop_timer), expanded_hit_area(c.expanded_hit_area_),
          blend_mode(c.blend_mode), pixel_filter(c.pixel_filter), user_string(c.user_string_),
          bm_selector(c.bm_selector_), required_features(c.required_features_),
          features_present(c.features_present_), loaded(c.loaded_),
          scale_type_factor(c.scale_type_factor), descendant_depth(c.descendant_depth_),
          alpha(c.alpha), width(c.width), height(c.height), align(c.align), scale(c.scale),
          angle(c.angle), fading(c.fading), fading_akey(c.fading_akey),
          fading_time_multiplier(c.fading_time_multiplier), time_cursor_over(c.time_cursor_over),
          time_cursor_locked(c.time_cursor_locked), active(c.active), visible(c.visible),
          position_type(c.position_type), position(c.position), position_offset(c.position_offset),
          color(c.color), scale_type(c.scale_type), localize(c.localize),
          dynamic_scale(c.dynamic_scale) {}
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
