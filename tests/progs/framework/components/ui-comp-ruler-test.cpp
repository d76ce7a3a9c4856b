// The ruler: its size from the client area and the bitmaps, the caps and segments it draws across
// and down, the edit drag, and its properties and export.
#include "components/ui-comp-ruler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "ui-comp-ruler-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Checks where a ruler puts its caps and repeated segments by recording the bitmap calls of one
// draw and comparing their numbers. The fixture writes a 16 x 20 cap and a 10 x 12 segment and
// creates the ruler, on which the Lua snippets given to env.Run then act. A test sets properties,
// then calls UpdateSize and reads the size, or calls the Draw helper and reads its two lists. At
// ACTUAL_SIZE and scale 1 a client unit is one pixel, so expected positions follow directly from
// the bitmap sizes.
class UICompRulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("ui/cap.png", 16, 20));
        ASSERT_TRUE(env.WriteBitmap("ui/seg.png", 10, 12));
        ruler = env.Create<UICompRuler>("RULER", "bar");
        UICompTestAccess(ruler).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    }

    // cache_mode goes first so that it already holds when the two bitmaps are named. A failed
    // ASSERT in here ends just this helper, not the calling test, which would go on without its
    // bitmaps.
    void WithBitmaps() {
        ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD')"
                            "SetProperty ('ruler.endpoint_bitmap', 'ui/cap.png')"
                            "SetProperty ('ruler.repeat_bitmap', 'ui/seg.png')"));
    }

    // The bitmaps of one draw: x, y, angle, scale of each, and whether it was the cap.
    struct Drawn {
        std::vector<std::vector<double>> segments, caps;
    };
    // Clearing the recorder first keeps earlier draws out of the counts. Whatever is not the cap
    // file lands in segments. The order of calls is kept within a list, but not between caps and
    // segments.
    Drawn Draw() {
        env.recorder.Clear();
        ruler->Draw();
        Drawn drawn;
        for (const KvRecorder::Call &call : env.recorder.Calls("DrawBitmapRS"))
            (call.text == "ui/cap.png" ? drawn.caps : drawn.segments).push_back(call.numbers);
        return drawn;
    }

    std::string Export() {
        UIExportWriter out;
        ruler->Export(out);
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    UICompRuler *ruler = nullptr;
};

TEST_F(UICompRulerTest, AcrossTheCapsSitAtBothEndsAndTheSegmentsRunBetween) {
    WithBitmaps();
    ASSERT_TRUE(
        env.Run("SetProperty ('ruler.client_width', 200) SetProperty ('ruler.client_height', 20)"
                "SetProperty ('position', 0.25, 0.5)"));
    EXPECT_FLOAT_EQ(200.0f, ruler->GetWidth());
    EXPECT_FLOAT_EQ(20.0f, ruler->GetHeight()) << "the thicker bitmap's height";
    Drawn drawn = Draw();
    // Segments run from the middle of the near cap, 8, to the middle of the far one, 192: 184 / 10
    // = 18.4, so 19 are needed to leave no gap. Their centres go from 8 + 5 = 13 to 13 + 18 * 10 =
    // 193, and y is 384 plus half the height of 20.
    ASSERT_EQ(19u, drawn.segments.size());
    EXPECT_EQ((std::vector<double>{256 + 13, 394, 0, 1}), drawn.segments[0]);
    EXPECT_EQ((std::vector<double>{256 + 193, 394, 0, 1}), drawn.segments[18]);
    // The near cap, then the far one mirrored.
    ASSERT_EQ(2u, drawn.caps.size());
    EXPECT_EQ((std::vector<double>{256 + 8, 394, 0, 1}), drawn.caps[0]);
    EXPECT_EQ((std::vector<double>{256 + 192, 394, 0, 1}), drawn.caps[1]);

    // The offset moves both caps outwards.
    ASSERT_TRUE(env.Run("SetProperty ('ruler.endpoint_offset', 3)"));
    drawn = Draw();
    EXPECT_DOUBLE_EQ(256 + 5, drawn.caps[0][0]);
    EXPECT_DOUBLE_EQ(256 + 195, drawn.caps[1][0]);
}

TEST_F(UICompRulerTest, ASquareOrTallAreaRunsDownWithTheBitmapsTurned) {
    WithBitmaps();
    ASSERT_TRUE(
        env.Run("SetProperty ('ruler.client_width', 60) SetProperty ('ruler.client_height', 60)"));
    Drawn drawn = Draw();
    ASSERT_FALSE(drawn.segments.empty());
    EXPECT_FLOAT_EQ(1.5707964f, (float)drawn.segments[0][2]);
    EXPECT_DOUBLE_EQ(30, drawn.segments[0][0]) << "in the middle across";
    // The sums used across now apply to y: half a cap plus half a segment from the top, with the
    // far cap at 60 - 8 = 52.
    EXPECT_DOUBLE_EQ(8 + 5, drawn.segments[0][1]);
    ASSERT_EQ(2u, drawn.caps.size());
    EXPECT_DOUBLE_EQ(8, drawn.caps[0][1]);
    EXPECT_DOUBLE_EQ(52, drawn.caps[1][1]);
}

TEST_F(UICompRulerTest, SizesFollowTheAlignAndTheScale) {
    struct Case {
        const char *setup;
        float width, height;
    } cases[] = {
        {"", 50, 25},
        {"SetProperty ('align', 'HCENTER')", 100, 50},
        {"SetProperty ('scale', 2) SetProperty ('align', 'TOPLEFT')", 100, 50},
        {"SetProperty ('scale', 1) SetProperty ('scale_type', 'FIT_TO_COVER_SCREEN')", 1024, 512},
    };
    // The cases build on one another, as nothing is reset between them: HCENTER stays until the
    // third case sets TOPLEFT, and the scale of 2 until the fourth sets 1. From the default area
    // of 50 x 25, HCENTER alone doubles both sides, and so does a scale of 2 alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        ASSERT_TRUE(env.Run(c.setup));
        ruler->UpdateSize();
        EXPECT_FLOAT_EQ(c.width, ruler->GetWidth());
        EXPECT_FLOAT_EQ(c.height, ruler->GetHeight());
    }
}

TEST_F(UICompRulerTest, AMissingBitmapOrAScaleOfZeroDrawsNoSegments) {
    ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD')"
                        "SetProperty ('ruler.endpoint_bitmap', 'ui/cap.png')"
                        "SetProperty ('ruler.repeat_bitmap', 'ui/missing.png')"));
    EXPECT_EQ(nullptr, UICompRulerTestAccess(*ruler).repeat_bitmap);
    Drawn drawn = Draw();
    EXPECT_TRUE(drawn.segments.empty());
    EXPECT_TRUE(drawn.caps.empty());
    EXPECT_FLOAT_EQ(25.0f, ruler->GetHeight()) << "no thickness from the bitmaps";

    // Now both bitmaps exist, but at scale zero a segment has no length, so no number of them
    // could fill the span. The draw must still end, and it still issues both caps.
    ASSERT_TRUE(
        env.Run("SetProperty ('ruler.repeat_bitmap', 'ui/seg.png') SetProperty ('scale', 0)"));
    drawn = Draw();
    EXPECT_TRUE(drawn.segments.empty());
    EXPECT_EQ(2u, drawn.caps.size());
}

TEST_F(UICompRulerTest, ALongRulerDrawsTheSegmentsAboutTheDisplayInBoundedTime) {
    WithBitmaps();
    ASSERT_TRUE(
        env.Run("SetProperty ('ruler.client_height', 20) SetProperty ('position', 0.25, 0.5)"));
    // The display is 1024 x 768: the segments from the near cap on reach past its right edge, and
    // none lies further out than the display's diagonal (1280) beyond it.
    struct Case {
        const char *width;
        float angle;
    } cases[] = {{"1e6", 0.0f}, {"1e30", 0.0f}, {"3e38", 0.0f}, {"1e6", 0.3f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " turned " << c.angle);
        ASSERT_TRUE(env.Run(std::string("SetProperty ('ruler.client_width', ") + c.width +
                            ") SetProperty ('angle', " + std::to_string(c.angle) + ")"));
        Drawn drawn = Draw();
        ASSERT_FALSE(drawn.segments.empty());
        // Unturned, the limit at 1024 + 1280 = 2304 leaves about (2304 - 256) / 10 = 205 segments.
        // Turned, the last may lie 1280 further out, which makes about 333.
        EXPECT_LT(drawn.segments.size(), 400u);
        // The recorded angle is 0 and the place unchanged even in the case turned by 0.3, so the
        // ruler's own turn does not show in these numbers.
        EXPECT_EQ((std::vector<double>{256 + 13, 394, 0, 1}), drawn.segments[0])
            << "the first ones are where they always were";
        EXPECT_DOUBLE_EQ(256 + 23, drawn.segments[1][0]);
        EXPECT_GT(drawn.segments.back()[0], 1024 + 1280 - 10);
        EXPECT_LT(drawn.segments.back()[0], 1024 + 1280 + 10 + 1280 * (c.angle != 0.0f));
    }
}

TEST_F(UICompRulerTest, SizesThatAreNoNumbersAreRefused) {
    // 1e39 is finite as a Lua number but beyond the range of a float, which ends near 3.4e38. 0/0
    // gives a NaN, for which both < and > are false, so a plain range comparison does not catch
    // it.
    const char *const values[] = {"math.huge", "1e39", "-math.huge", "0/0"};
    for (const char *value : values) {
        for (const char *property :
             {"ruler.client_width", "ruler.client_height", "ruler.endpoint_offset"}) {
            SCOPED_TRACE(testing::Message() << property << " " << value);
            env.recorder.Clear();
            ASSERT_TRUE(env.Run(std::string("SetProperty ('") + property + "', " + value + ")"));
            EXPECT_EQ(1, env.PopupCount(std::string("UICompRuler::SetProperty: '") + property +
                                        "' of 'bar' must be a finite number; it is unchanged.\n"));
        }
    }
    EXPECT_FLOAT_EQ(50.0f, UICompRulerTestAccess(*ruler).client_width);
    EXPECT_FLOAT_EQ(25.0f, UICompRulerTestAccess(*ruler).client_height);
    EXPECT_FLOAT_EQ(0.0f, UICompRulerTestAccess(*ruler).endpoint_offset);
    ruler->UpdateSize();
    EXPECT_FLOAT_EQ(50.0f, ruler->GetWidth());
}

TEST_F(UICompRulerTest, TheEditDragSpansTheClientAreaToTheCursor) {
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.5, 0.5) SetProperty ('scale', 2)"));
    env.host.cursor = Vector2(512.0f - 100.0f, 384.0f + 30.0f);
    // The cursor is 100 to the left and 30 below: the distances lose their sign and are divided by
    // the scale of 2, giving 50 and 15. As 50 is also the default width, it is the height that
    // shows the drag took effect.
    ruler->OnEditDrag(0.016f);
    EXPECT_FLOAT_EQ(50.0f, UICompRulerTestAccess(*ruler).client_width);
    EXPECT_FLOAT_EQ(15.0f, UICompRulerTestAccess(*ruler).client_height);
    ASSERT_TRUE(env.Run("SetProperty ('scale', 0)"));
    // With a scale of zero there is nothing to divide by, so the area stays as it was.
    ruler->OnEditDrag(0.016f);
    EXPECT_FLOAT_EQ(50.0f, UICompRulerTestAccess(*ruler).client_width);
}

TEST_F(UICompRulerTest, PropertiesReadBackWholeAndExportInTheirOrder) {
    WithBitmaps();
    ASSERT_TRUE(env.Run("SetProperty ('ruler.client_width', 50.7)"
                        "SetProperty ('ruler.endpoint_offset', 2.5)"));
    // Reading gives the whole number 50, while the component keeps 50.7 and exports it with six
    // decimals as 50.700001, the nearest float.
    ASSERT_EQ(1, env.Get(ruler, "ruler.client_width"));
    EXPECT_EQ("50", env.Value());
    ASSERT_EQ(1, env.Get(ruler, "ruler.repeat_bitmap"));
    EXPECT_EQ("ui/seg.png", env.Value());
    std::string first = Export();
    EXPECT_EQ("CreateComp (\"Ruler\", \"bar\");\n"
              "SetProperty (\"cache_mode\", \"PRELOAD\");\n"
              "SetProperty (\"scale_type\", \"ACTUAL_SIZE\");\n"
              "SetProperty (\"ruler.endpoint_bitmap\", \"ui/cap.png\");\n"
              "SetProperty (\"ruler.repeat_bitmap\", \"ui/seg.png\");\n"
              "SetProperty (\"ruler.client_width\", 50.700001);\n"
              "SetProperty (\"ruler.endpoint_offset\", 2.500000);\n",
              first);
    // The exported code begins with CreateComp, which leaves its component active; the fixture's
    // pointer has to follow it before the second export.
    ASSERT_TRUE(env.Run(first));
    ruler = static_cast<UICompRuler *>(env.set.active);
    EXPECT_EQ(first, Export());

    // The test deletes the clone itself. Both components point at the same bitmap object.
    UIComp *copy = ruler->Clone("copy");
    EXPECT_EQ(UICompRulerTestAccess(*ruler).repeat_bitmap,
              UICompRulerTestAccess(*static_cast<UICompRuler *>(copy)).repeat_bitmap);
    EXPECT_FLOAT_EQ(2.5f, UICompRulerTestAccess(*static_cast<UICompRuler *>(copy)).endpoint_offset);
    delete copy;

    env.recorder.Clear();
    env.Set(ruler, "ruler.length", 3);
    env.Get(ruler, "ruler.length");
    EXPECT_EQ(
        (std::vector<std::string>{"UICompRuler::SetProperty: Unknown Property 'ruler.length'\n",
                                  "UICompRuler::GetProperty: Unknown Property 'ruler.length'\n"}),
        env.Popups());
}

} // namespace
