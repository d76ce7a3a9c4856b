// The one way tests reach the screen manager's private state: they set up the state a case
// starts from (the stack, the edit mode, the cursors, the clocks) and look at what the manager
// keeps, where no operation of the manager says it; what tests only look at is read only here.
// Program code never includes this.
// Frame thread, as the manager itself.
#pragma once

#include "screens/screen-manager.h"

// Holds references and no copies, so a read gives the manager's present value and a write lands in
// the manager at once, without any of its procedures running. The manager must outlive this
// object. Having reference members, it can be copied but not assigned.
struct ScreenManagerTestAccess {
    // Without an argument it opens the global manager; a test with a manager of its own passes
    // that one.
    explicit ScreenManagerTestAccess(ScreenManager &m = g_ScreenManager)
        : stack(m.stack_), loading_count(m.loading_count_), size(m.size_),
          size_tween_time(m.size_tween_time_), size_tween_to_width(m.size_tween_to_width_),
          size_tween_to_height(m.size_tween_to_height_),
          skip_next_frame_time(m.skip_next_frame_time_), ms_clock(m.ms_clock_),
          previous_ms_clock(m.previous_ms_clock_), step_count(m.step_count_),
          draw_count(m.draw_count_), draw_ms_clock(m.draw_ms_clock_), blink_phase(m.blink_phase_),
          loading_alpha(m.loading_alpha_), application_active(m.application_active_),
          fast_forward(m.fast_forward_), fast_forward_steps(m.fast_forward_steps_),
          fast_forward_step(m.fast_forward_step_), templates(m.templates_),
          default_font(m.default_font_), last_create_set(m.last_create_set_),
          edit_mode(m.edit_mode_), resolution_menu(m.resolution_menu_),
          display_changed(m.display_changed_), selected_comp(m.selected_comp_),
          isolated_comp(m.isolated_comp_), overlay_screens(m.overlay_screens_),
          measuring(m.measuring_), highlighted_comp(m.highlighted_comp_),
          resize_edges(m.resize_edges_), resize_button_was_down(m.resize_button_was_down_),
          retired_ui_sets(m.retired_ui_sets_), cursors(m.cursors_), cursor_count(m.cursor_count_),
          touch_interface(m.touch_interface_), mouse_interface(m.mouse_interface_),
          keyboard_interface(m.keyboard_interface_), gamepad_interface(m.gamepad_interface_),
          gamepad_connected(m.gamepad_connected_), mouse_position(m.mouse_position_),
          cursor_shape(m.cursor_shape_), selector_allowed(m.selector_allowed_),
          selector_wanted(m.selector_wanted_), selector_alpha(m.selector_alpha_),
          selector(m.selector_), empty_comp(m.empty_comp_) {}

    // Adding or removing a screen here edits the array alone, so the screen's own stacked mark
    // must be set separately.
    DynArray<Screen *> &stack;
    // Bound as an atomic, so access through this name stays atomic like the manager's own.
    std::atomic<int> &loading_count;
    ScreenSize &size;
    float &size_tween_time;
    // Each name needs its own ampersand; without it the second would be a plain int holding a
    // copy.
    int &size_tween_to_width, &size_tween_to_height;
    std::atomic<bool> &skip_next_frame_time;
    int &ms_clock, &previous_ms_clock;
    const int &step_count;
    int &draw_count, &draw_ms_clock;
    float &blink_phase, &loading_alpha;
    std::atomic<bool> &application_active;
    bool &fast_forward;
    int &fast_forward_steps;
    float &fast_forward_step;
    // A reference to the pointer itself: assigning makes the manager point at another set and
    // neither deletes nor changes the old one.
    UISet *&templates;
    KvFont *&default_font;
    std::atomic<UISet *> &last_create_set;
    bool &edit_mode, &resolution_menu, &display_changed;
    UIComp *&selected_comp;
    UIComp *&isolated_comp;
    DynArray<Screen *> &overlay_screens;
    bool &measuring;
    UIComp *&highlighted_comp;
    int &resize_edges;
    bool &resize_button_was_down;
    DynArray<UISet *> &retired_ui_sets;
    // A reference to the whole array keeps its length in the type, so a range loop visits all
    // kMaxCursors slots, not just the first cursor_count.
    ScreenCursor (&cursors)[ScreenManager::kMaxCursors];
    int &cursor_count;
    bool &touch_interface;
    const bool &mouse_interface;
    bool &keyboard_interface, &gamepad_interface;
    const bool &gamepad_connected;
    Vector2 &mouse_position;
    const char *const &cursor_shape;
    bool &selector_allowed;
    const bool &selector_wanted;
    float &selector_alpha;
    // The pointer cannot be replaced from here, but the selector it points to can still be
    // changed.
    UICompSelector *const &selector;
    UIComp &empty_comp;
};
