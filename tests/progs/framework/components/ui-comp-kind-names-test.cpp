// Which of a kind's names take a value and which answer one, and which of the others are
// reported: a name that is only set or only read is either refused with the "Unknown Property"
// warning or passed over in silence, each as the kind has always done. Kinds whose names are
// tabled, one row per name, for a fresh component.
#include <gtest/gtest.h>

#include <string>

#include "ui-comp-test-env.h"

namespace {

// Runs each table row against a newly created component: the name is set by a line of Lua, unless
// the row gives no values, then read through env.Get, and the popups added by each step are
// counted. The read comes after the set on the same component, so it sees the name once it has
// been given a value. What is checked is how many values come back and whether a warning appears,
// not the values themselves.
struct NameCase {
    const char *kind;
    const char *name;
    // Pasted as it stands into the SetProperty call, so "3, 4" becomes two arguments and a string
    // needs its own quotes, as in 'HARD'.
    const char *values; // what a script sets, as Lua; null: not set here (it loads resources)
    bool set_warns;
    int answered; // values GetProperty answers
    // False beside an answered of 0 means the read gives nothing and says nothing, as for
    // emitter.cam; true beside 0 is the reported case, as for path.point.
    bool get_warns;
};

// Setting and reading are independent: touchfield.values answers two values but warns when set,
// touchfield.clip_children is the reverse, and warpgrid.other warns when set yet is read in
// silence.
const NameCase kCases[] = {
    {"EMITTER", "emitter.emitting", "true", false, 1, false},
    {"EMITTER", "emitter.cam_x", "3", false, 1, false},
    {"EMITTER", "emitter.cam_y", "4", false, 1, false},
    {"EMITTER", "emitter.cam", "3, 4", false, 0, false},
    {"EMITTER", "emitter.time_interval", "0.5", false, 1, false},
    {"EMITTER", "emitter.initial_simulation_time", "0.1", false, 1, false},
    {"EMITTER", "emitter.fx", nullptr, false, 1, false},
    {"EMITTER", "emitter.other", "1", true, 0, true},
    {"MODEL", "model.model", nullptr, false, 1, false},
    {"MODEL", "model.transform_angle.x", "0.5", false, 0, true},
    {"MODEL", "model.transform_angle.z", "0.5", false, 0, true},
    {"PATH", "path.point", "1, 2", false, 0, true},
    {"PATH", "path.num_points", "5", false, 1, false},
    {"TOUCHFIELD", "touchfield.allow_dragging_only_inside_view_area", "true", false, 0, true},
    {"TOUCHFIELD", "touchfield.area_width", "50", false, 1, false},
    {"TOUCHFIELD", "touchfield.area_height", "60", false, 1, false},
    {"TOUCHFIELD", "touchfield.content_width", "300", false, 1, false},
    {"TOUCHFIELD", "touchfield.content_height", "400", false, 1, false},
    {"TOUCHFIELD", "touchfield.axis_x_enabled", "0", false, 0, true},
    {"TOUCHFIELD", "touchfield.automatic_content_width", "1", false, 0, true},
    {"TOUCHFIELD", "touchfield.clip_children", "1", false, 0, true},
    {"TOUCHFIELD", "touchfield.limit_type", "'HARD'", false, 0, true},
    {"TOUCHFIELD", "touchfield.min_zoom_factor", "0.5", false, 0, true},
    {"TOUCHFIELD", "touchfield.max_zoom_factor", "2", false, 0, true},
    {"TOUCHFIELD", "touchfield.value_x", "10", false, 1, false},
    {"TOUCHFIELD", "touchfield.target_value_y", "10", false, 0, true},
    {"TOUCHFIELD", "touchfield.limits_y", "0, 100", false, 2, false},
    {"TOUCHFIELD", "touchfield.zoom_factor", "1", false, 1, false},
    {"TOUCHFIELD", "touchfield.values", "1, 2", true, 2, false},
    {"TOUCHFIELD", "touchfield.zoom_pos", "1, 2", true, 2, false},
    {"TOUCHFIELD", "touchfield.dragging", "true", true, 1, false},
    {"TOUCHGRID", "touchgrid.axis_y_enabled", "0", false, 0, true},
    {"TOUCHGRID", "touchgrid.num_steps_axis_x", "4", false, 1, false},
    {"TOUCHGRID", "touchgrid.step_size_axis_y", "32", false, 1, false},
    {"TOUCHGRID", "touchgrid.selected_step_axis_x", "0", false, 1, false},
    {"TOUCHGRID", "touchgrid.selected_step_axis_y_instant", "0", false, 0, true},
    {"TOUCHGRID", "touchgrid.offset_selected_step_axis_x", "1", false, 0, true},
    {"TOUCHGRID", "touchgrid.current_offset_y", "3", true, 1, false},
    {"WARPGRID", "warpgrid.bitmap", nullptr, false, 1, false},
    {"WARPGRID", "warpgrid.warp_type", "'HEAT_HAZE'", false, 0, false},
    {"WARPGRID", "warpgrid.grid_size", "3, 3", false, 0, false},
    {"WARPGRID", "warpgrid.warp_source_pos", "1, 2", false, 0, false},
    {"WARPGRID", "warpgrid.warp_angle", "0.5", false, 0, false},
    {"WARPGRID", "warpgrid.warp_time_multiplier", "2", false, 0, false},
    {"WARPGRID", "warpgrid.warp_akey", "7", false, 0, false},
    {"WARPGRID", "warpgrid.other", "1", true, 0, false},
};

TEST(UICompKindNamesTest, EachNameIsSetReadOrReportedAsTheKindHasAlwaysDone) {
    UICompTestEnv env;
    for (const NameCase &c : kCases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        // Every row uses the name "c", so the last row's component leaves the set before the next
        // is made; the new one is then what the script's SetProperty acts on.
        env.set.active = nullptr;
        env.set.comps.clear();
        UIComp *comp = env.Create(c.kind, "c");
        ASSERT_NE(nullptr, comp);
        if (c.values) {
            size_t before = env.Popups().size();
            // A refused name is a popup and not a script error, so the line has to run to its end
            // even where set_warns is true.
            ASSERT_TRUE(env.Run(std::string("SetProperty (\"") + c.name + "\", " + c.values + ")"));
            EXPECT_EQ(c.set_warns ? 1u : 0u, env.Popups().size() - before);
        }
        // Popups pile up over the rows, so they are counted afresh here and a warning from the set
        // is not charged to the read.
        size_t before = env.Popups().size();
        EXPECT_EQ(c.answered, env.Get(comp, c.name));
        EXPECT_EQ(c.get_warns ? 1u : 0u, env.Popups().size() - before);
    }
}

} // namespace
