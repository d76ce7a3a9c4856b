// The named properties of the edit box, text box, image, list box, scriptable and ruler, each
// set away from its default: every line the kind writes of them, in its place and form (kept by
// a clone and by the lines run again), the properties a script can read back with their values,
// and those it can only set, which reading reports as unknown.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "ui-comp-test-env.h"

namespace {

// Sets a kind's properties through a script and checks them from two sides: the text that
// describes the component, and the values GetProperty hands back. Set builds the component for
// both tests and starts each kind with an emptied recorder, so the popups seen later come from the
// reads alone. The two sides can disagree about one property, since a value may be cut when
// written and not when read, or the other way round, and the table records both.
struct KindCase {
    const char *kind;
    // Used to build the expected warning, which begins with the class name and not with the kind.
    const char *class_name;
    // Run as Lua. In the text box's row Lua turns the doubled backslash into one, so the property
    // receives a backslash and an n, and reading it back shows that the pair has become a real
    // line break.
    const char *settings;
    // The complete text, with the line that creates the component first. A property that is set
    // but not written has no line here, like editbox.text or image.anim_key.
    const char *lines;
    std::vector<std::pair<const char *, const char *>> readable; // name, value as Lua's text
    // May be empty, as for the ruler, and then no popup at all is expected.
    std::vector<const char *> set_only;
};

// Several inputs change on the way. The edit box's padding of 6.7 is written as 6 but read as
// 6.6999998092651, caps_only 2 is written as 1, and the fourth colour number is not written. The
// ruler goes the other way: 50.7 is written as 50.700001 and read as 50, and -2.5 is read as -2,
// cut towards zero. Two names lead to another one's line: textbox.text_align is written as
// textbox.textbox_align, and image.bitmap_switch replaces what image.bitmap was set to.
const KindCase kCases[] = {
    {"EDITBOX",
     "UICompEditbox",
     R"(SetProperty ("editbox.bm_panel", "ui/panel.png")
        SetProperty ("editbox.bm_cursor", "ui/caret.png")
        SetProperty ("editbox.font", "fonts/mono10.mft")
        SetProperty ("editbox.padding", 6.7)
        SetProperty ("editbox.max_chars", 20.9)
        SetProperty ("editbox.text_offset", 1.5, -2)
        SetProperty ("editbox.text_offset.y", 3)
        SetProperty ("editbox.text_color", 0.5, 0.25, 1, 0.5)
        SetProperty ("editbox.text_scale", 0.75)
        SetProperty ("editbox.caps_only", 2)
        SetProperty ("editbox.text", "typed"))",
     "CreateComp (\"Editbox\", \"c\");\n"
     "SetProperty (\"editbox.bm_panel\", \"ui/panel.png\");\n"
     "SetProperty (\"editbox.bm_cursor\", \"ui/caret.png\");\n"
     "SetProperty (\"editbox.font\", \"fonts/mono10.mft\");\n"
     "SetProperty (\"editbox.padding\", 6);\n"
     "SetProperty (\"editbox.max_chars\", 20);\n"
     "SetProperty (\"editbox.text_offset\", 1.5, 3);\n"
     "SetProperty (\"editbox.text_color\", 0.5, 0.25, 1);\n"
     "SetProperty (\"editbox.text_scale\", 0.75);\n"
     "SetProperty (\"editbox.caps_only\", 1);\n",
     {{"editbox.bm_panel", "ui/panel.png"},
      {"editbox.bm_panel_over", ""},
      {"editbox.padding", "6.6999998092651"},
      {"editbox.max_chars", "20"},
      {"editbox.text", "typed"},
      {"editbox.font", "fonts/mono10.mft"}},
     {"editbox.text_offset", "editbox.text_offset.x", "editbox.text_color", "editbox.text_scale",
      "editbox.caps_only"}},
    {"TEXTBOX",
     "UICompTextbox",
     R"(SetProperty ("textbox.font", "fonts/mono10.mft")
        SetProperty ("textbox.textbox_width", 150.9)
        SetProperty ("textbox.text_align", "BOTTOMRIGHT")
        SetProperty ("textbox.fit_inside_textbox", true)
        SetProperty ("textbox.shadow_offset", 1.5)
        SetProperty ("textbox.outline_width", 3)
        SetProperty ("textbox.text", "Two\\nlines"))",
     "CreateComp (\"Textbox\", \"c\");\n"
     "SetProperty (\"textbox.font\", \"fonts/mono10.mft\");\n"
     "SetProperty (\"textbox.textbox_width\", \"150\");\n"
     "SetProperty (\"textbox.textbox_align\", \"BOTTOMRIGHT\");\n"
     "SetProperty (\"textbox.fit_inside_textbox\", \"1\");\n"
     "SetProperty (\"textbox.text\", \"Two\\nlines\");\n"
     "SetProperty (\"textbox.shadow_offset\", \"1.5\");\n"
     "SetProperty (\"textbox.outline_width\", \"3\");\n",
     {{"textbox.text", "Two\nlines"},
      {"textbox.mapped_text", ""},
      {"textbox.font", "fonts/mono10.mft"}},
     {"textbox.textbox_width", "textbox.textbox_align", "textbox.text_align",
      "textbox.fit_inside_textbox", "textbox.dynamic_text", "textbox.shadow_offset",
      "textbox.outline_width"}},
    {"IMAGE",
     "UICompImage",
     R"(SetProperty ("image.bitmap", "ui/panel.png")
        SetProperty ("image.bitmap_switch", "ui/pic.png")
        SetProperty ("image.anim_loop_time", 0.25)
        SetProperty ("image.anim_pause_time", 1.5)
        SetProperty ("image.anim_mode", "PINGPONG")
        SetProperty ("image.anim_key", 0.5))",
     "CreateComp (\"Image\", \"c\");\n"
     "SetProperty (\"image.bitmap\", \"ui/pic.png\");\n"
     "SetProperty (\"image.anim_loop_time\", 0.25);\n"
     "SetProperty (\"image.anim_pause_time\", 1.5);\n"
     "SetProperty (\"image.anim_mode\", \"PINGPONG\");\n",
     {{"image.bitmap", "ui/pic.png"},
      {"image.anim_loop_time", "0.25"},
      {"image.anim_pause_time", "1.5"},
      {"image.anim_mode", "PINGPONG"},
      {"image.anim_key", "0.5"}},
     {"image.bitmap_switch"}},
    {"LISTBOX",
     "UICompListbox",
     R"(SetProperty ("listbox.content_size", 300.5, 250)
        SetProperty ("listbox.bm_frame_top", "ui/panel.png")
        SetProperty ("listbox.bm_selection", "ui/pic.png")
        SetProperty ("listbox.font", "fonts/mono10.mft")
        SetProperty ("listbox.padding_left", 5)
        SetProperty ("listbox.padding_right", 6)
        SetProperty ("listbox.padding_top", 7)
        SetProperty ("listbox.padding_bottom", 8.9)
        SetProperty ("listbox.selected", 2)
        SetProperty ("listbox.text_color", 0.5, 0.5, 0.5))",
     "CreateComp (\"Listbox\", \"c\");\n"
     "SetProperty (\"listbox.content_size\", 300, 250);\n"
     "SetProperty (\"listbox.bm_frame_top\", \"ui/panel.png\");\n"
     "SetProperty (\"listbox.bm_selection\", \"ui/pic.png\");\n"
     "SetProperty (\"listbox.font\", \"fonts/mono10.mft\");\n"
     "SetProperty (\"listbox.padding_left\", \"5\");\n"
     "SetProperty (\"listbox.padding_right\", \"6\");\n"
     "SetProperty (\"listbox.padding_top\", \"7\");\n"
     "SetProperty (\"listbox.padding_bottom\", \"8\");\n",
     {{"listbox.bm_frame", ""},
      {"listbox.bm_frame_top", "ui/panel.png"},
      {"listbox.selected", "2"},
      {"listbox.font", "fonts/mono10.mft"},
      {"listbox.line[0]", ""}},
     {"listbox.content_size", "listbox.bm_selection", "listbox.padding_left",
      "listbox.text_color"}},
    {"SCRIPTABLE",
     "UICompScriptable",
     R"(SetProperty ("scriptable.script", "ui/widgets/plain.lua")
        SetProperty ("scriptable.area_width", 40.9)
        SetProperty ("scriptable.area_height", 12)
        SetProperty ("scriptable.custom.mode", "calm"))",
     "CreateComp (\"Scriptable\", \"c\");\n"
     "SetProperty (\"scriptable.script\", \"ui/widgets/plain.lua\");\n"
     "SetProperty (\"scriptable.area_width\", 40);\n"
     "SetProperty (\"scriptable.area_height\", 12);\n"
     "SetProperty (\"scriptable.custom.mode\", \"calm\");\n",
     {{"scriptable.script", "ui/widgets/plain.lua"}, {"scriptable.custom.mode", "calm"}},
     {"scriptable.area_width", "scriptable.area_height"}},
    {"RULER",
     "UICompRuler",
     R"(SetProperty ("ruler.endpoint_bitmap", "ui/panel.png")
        SetProperty ("ruler.repeat_bitmap", "ui/pic.png")
        SetProperty ("ruler.client_width", 50.7)
        SetProperty ("ruler.client_height", 10)
        SetProperty ("ruler.endpoint_offset", -2.5))",
     "CreateComp (\"Ruler\", \"c\");\n"
     "SetProperty (\"ruler.endpoint_bitmap\", \"ui/panel.png\");\n"
     "SetProperty (\"ruler.repeat_bitmap\", \"ui/pic.png\");\n"
     "SetProperty (\"ruler.client_width\", 50.700001);\n"
     "SetProperty (\"ruler.client_height\", 10.000000);\n"
     "SetProperty (\"ruler.endpoint_offset\", -2.500000);\n",
     {{"ruler.endpoint_bitmap", "ui/panel.png"},
      {"ruler.repeat_bitmap", "ui/pic.png"},
      {"ruler.client_width", "50"},
      {"ruler.client_height", "10"},
      {"ruler.endpoint_offset", "-2"}},
     {}},
};

// The fixture is built anew for each test, but within a test the kinds share one env, which is why
// Set has to reset it.
class UICompKindPropertiesTest : public ::testing::Test {
  protected:
    // The files named by the settings are made before a case runs, as Set accepts no popup from
    // the settings.
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("ui/panel.png", 20, 8));
        ASSERT_TRUE(env.WriteBitmap("ui/pic.png", 4, 4));
        ASSERT_TRUE(env.WriteBitmap("ui/caret.png", 2, 8));
        ASSERT_NE(nullptr, env.Font(10));
        ASSERT_TRUE(env.core.tree.WriteRes("ui/widgets/plain.lua", "loaded = true\n"));
    }

    // A fresh component of the case's kind with the case's settings.
    UIComp *Set(const KindCase &c) {
        env.set.active = nullptr;
        env.set.comps.clear();
        // This also empties the popups, so warnings from the kind before do not reach the check
        // below or the full comparison in the read test.
        env.recorder.Clear();
        UIComp *comp = env.Create(c.kind, "c");
        // The checks here are EXPECT and not ASSERT because a fatal assertion can only be used in
        // a function that returns void.
        EXPECT_TRUE(env.Run(c.settings));
        // The first popup is only fetched when the check fails, so the index is not used on an
        // empty list.
        EXPECT_TRUE(env.Popups().empty()) << env.Popups()[0];
        return comp;
    }

    UICompTestEnv env;
};

TEST_F(UICompKindPropertiesTest, EachKindWritesEveryPropertyItsCloneAndItsLinesKeep) {
    for (const KindCase &c : kCases) {
        SCOPED_TRACE(c.kind);
        // Set runs first, as an argument, so the helper gets a component whose settings are
        // already applied.
        ExpectLinesKept(env, Set(c), c.lines);
    }
}

// The readable names go first and have to stay silent; the set-only names then add one warning
// each.
TEST_F(UICompKindPropertiesTest, EachKindReadsBackWhatItReadsAndReportsWhatItOnlySets) {
    for (const KindCase &c : kCases) {
        SCOPED_TRACE(c.kind);
        UIComp *comp = Set(c);
        for (const auto &read : c.readable) {
            // Fatal, because env.Value takes the answer this call left, and without one there
            // would be nothing of this name to compare.
            ASSERT_EQ(1, env.Get(comp, read.first)) << read.first;
            EXPECT_EQ(read.second, env.Value()) << read.first;
        }
        std::vector<std::string> expected;
        for (const char *name : c.set_only) {
            // Nothing is answered even where the settings have just given the name a value, as
            // with listbox.padding_left.
            EXPECT_EQ(0, env.Get(comp, name)) << name;
            expected.push_back(std::string(c.class_name) + "::GetProperty: Unknown Property '" +
                               name + "'\n");
        }
        // The whole list is compared, so a readable name that warned, a missing warning or
        // warnings in another order would fail here.
        EXPECT_EQ(expected, env.Popups());
    }
}

} // namespace
