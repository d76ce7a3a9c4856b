// Every line a kind writes of its own settings, in its place and form, for a component with each
// of them set away from the defaults; a clone writes the same lines (so copying misses none), and
// the lines, run again, give the same lines back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/ui-comp-button.h"
#include "components/ui-comp-export.h"
#include "ui-comp-test-env.h"

namespace {

class UICompKindLinesTest : public ::testing::Test {
  protected:
    // The checking is shared code outside this fixture, so it needs the environment handed to it
    // along with the component.
    void ExpectLines(UIComp *comp, const std::string &expected) {
        ExpectLinesKept(env, comp, expected);
    }

    UICompTestEnv env;
};

TEST_F(UICompKindLinesTest, AButtonWritesEachOfItsSettings) {
    // The files and the font are prepared first, so the settings below name things that exist; a
    // failure here stops the test before the lines are compared.
    ASSERT_TRUE(env.WriteBitmap("ui/idle.png", 20, 8));
    ASSERT_TRUE(env.WriteBitmap("ui/icon.png", 4, 4));
    ASSERT_TRUE(env.WriteBitmap("ui/icon-off.png", 4, 4));
    ASSERT_NE(nullptr, env.Font(10));
    env.Create("BUTTON", "b");
    // The order matters for the text scales: text_scale gives the general value 1.25, and the
    // disabled and pressed values after it replace it for their own states.
    ASSERT_TRUE(env.Run(R"(
        SetProperty ("button.bm_idle", "ui/idle.png")
        SetProperty ("button.bm_icon", "ui/icon.png")
        SetProperty ("button.icon_offset", 3, 4)
        SetProperty ("button.text_offset", 1.5, -2)
        SetProperty ("button.text_align", "RIGHT")
        SetProperty ("button.textbox_size", 100, 20)
        SetProperty ("button.max_text_width_percentage", 80)
        SetProperty ("button.text_scale", 1.25)
        SetProperty ("button.text_scale_disabled", 0.5)
        SetProperty ("button.text_scale_pressed", 2)
        SetProperty ("button.font", "fonts/mono10.mft")
        SetProperty ("button.text", "Go")
        SetProperty ("button.draw_content_first", true)
        SetProperty ("button.bm_icon_disabled", "ui/icon-off.png")
    )"));
    // The single text_scale comes back as separate idle and over lines. The lines follow the
    // writer's order and not the script's, and their number forms differ: offsets are short, text
    // scales have six decimals, and the textbox size and width percentage stand in quotes. A
    // change to any of these forms breaks the comparison.
    ExpectLines(env.set.comps[0].get(),
                "CreateComp (\"Button\", \"b\");\n"
                "SetProperty (\"button.bm_idle\", \"ui/idle.png\");\n"
                "SetProperty (\"button.bm_icon\", \"ui/icon.png\");\n"
                "SetProperty (\"button.icon_offset\", 3, 4);\n"
                "SetProperty (\"button.text_offset\", 1.5, -2);\n"
                "SetProperty (\"button.text_align\", \"RIGHT\");\n"
                "SetProperty (\"button.textbox_size\", \"100\", \"20\");\n"
                "SetProperty (\"button.max_text_width_percentage\", \"80\");\n"
                "SetProperty (\"button.text_scale_disabled\", 0.500000);\n"
                "SetProperty (\"button.text_scale_idle\", 1.250000);\n"
                "SetProperty (\"button.text_scale_over\", 1.250000);\n"
                "SetProperty (\"button.text_scale_pressed\", 2.000000);\n"
                "SetProperty (\"button.font\", \"fonts/mono10.mft\");\n"
                "SetProperty (\"button.text\", \"Go\");\n"
                "SetProperty (\"button.draw_content_first\", true);\n"
                "SetProperty (\"button.bm_icon_disabled\", \"ui/icon-off.png\");\n");
}

TEST_F(UICompKindLinesTest, ADynamicIconIsTheScreensAndNotWritten) {
    ASSERT_TRUE(env.WriteBitmap("ui/icon.png", 4, 4));
    env.Create("BUTTON", "b");
    // The icon is set first and still leaves no line: once dynamic_icon is on, the bitmap is taken
    // as something the screen supplies at run time, and only the switch is saved.
    ASSERT_TRUE(env.Run(R"(
        SetProperty ("button.bm_icon", "ui/icon.png")
        SetProperty ("button.dynamic_icon", 1)
    )"));
    ExpectLines(env.set.comps[0].get(), "CreateComp (\"Button\", \"b\");\n"
                                        "SetProperty (\"button.dynamic_icon\", \"1\");\n");
}

TEST_F(UICompKindLinesTest, SmallKindsWriteEachOfTheirSettings) {
    // The settings also cover values that come back changed or not at all. A switch set to the
    // number 0 is written as true. Row counts and client sizes drop their fraction, 2.7 to 2 and
    // 40.7 to 40, while areas and the client rectangle keep theirs. An angle of 0.0000001 is too
    // close to zero to be written, a column count of 0 gives no line, and neither does the
    // slider's value, unlike its padding.
    const struct {
        const char *kind;
        const char *settings;
        const char *lines;
    } cases[] = {
        {"MARKER",
         R"(SetProperty ("marker.area_width", 10)
            SetProperty ("marker.area_height", 20.5)
            SetProperty ("marker.enables_scissor_rectangle", 0)
            SetProperty ("marker.push_transform", true)
            SetProperty ("marker.transform_angle.z", 0.5)
            SetProperty ("marker.transform_angle.x", 0.0000001)
            SetProperty ("marker.transform_scale.x", 2))",
         "CreateComp (\"Marker\", \"c\");\n"
         "SetProperty (\"marker.area_width\", 10);\n"
         "SetProperty (\"marker.area_height\", 20.5);\n"
         "SetProperty (\"marker.enables_scissor_rectangle\", true);\n"
         "SetProperty (\"marker.push_transform\", true);\n"
         "SetProperty (\"marker.transform_angle.z\", 0.5);\n"
         "SetProperty (\"marker.transform_scale.x\", 2);\n"},
        {"ALIGNER",
         R"(SetProperty ("aligner.area_width", 100)
            SetProperty ("aligner.area_height", 50)
            SetProperty ("aligner.fixed_num_rows", 2.7)
            SetProperty ("aligner.fixed_num_columns", 0)
            SetProperty ("aligner.automatic_area_height", 0))",
         "CreateComp (\"Aligner\", \"c\");\n"
         "SetProperty (\"aligner.area_width\", 100);\n"
         "SetProperty (\"aligner.area_height\", 50);\n"
         "SetProperty (\"aligner.fixed_num_rows\", 2);\n"
         "SetProperty (\"aligner.automatic_area_height\", true);\n"},
        {"RECTANGLE",
         R"(SetProperty ("rectangle.rect_width", 30)
            SetProperty ("rectangle.rect_height", 40.25))",
         "CreateComp (\"Rectangle\", \"c\");\n"
         "SetProperty (\"rectangle.rect_width\", 30);\n"
         "SetProperty (\"rectangle.rect_height\", 40.25);\n"},
        {"SLIDER",
         R"(SetProperty ("slider.padding", 3, 4.5)
            SetProperty ("slider.value", 0.5))",
         "CreateComp (\"Slider\", \"c\");\n"
         "SetProperty (\"slider.padding\", \"3\", \"4.5\");\n"},
        {"NINEPATCH",
         R"(SetProperty ("ninepatch.bitmap", "ui/patch.png")
            SetProperty ("ninepatch.bitmap_client_rect", 5, 6, 95, 94.5)
            SetProperty ("ninepatch.client_size", 40.7, 30))",
         "CreateComp (\"NinePatch\", \"c\");\n"
         "SetProperty (\"ninepatch.bitmap\", \"ui/patch.png\");\n"
         "SetProperty (\"ninepatch.bitmap_client_rect\", 5, 6, 95, 94.5);\n"
         "SetProperty (\"ninepatch.client_size\", 40, 30);\n"},
    };
    // Only the NINEPATCH case uses this file; it is written once, ahead of the loop.
    ASSERT_TRUE(env.WriteBitmap("ui/patch.png", 8, 8));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // The active pointer is dropped before the components it may point to are destroyed.
        // Emptying the list puts the next component at index 0, where the check below looks for
        // it, and lets the cases share the name c.
        env.set.active = nullptr;
        env.set.comps.clear();
        // The kind is given in capitals here, but the export writes it in its own spelling, such
        // as NinePatch for NINEPATCH.
        env.Create(c.kind, "c");
        ASSERT_TRUE(env.Run(c.settings));
        ExpectLines(env.set.comps[0].get(), c.lines);
    }
}

} // namespace
