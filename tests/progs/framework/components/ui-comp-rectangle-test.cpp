// The rectangle: its size (the scale counts twice), what it fills, its turn, the edit drag and its
// properties and export.
#include "components/ui-comp-rectangle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "ui-comp-rectangle-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Checks a rectangle component by setting properties from Lua, then looking at its reported size,
// the drawing calls it records, its fields after a mouse drag, and its exported script. The
// helpers wrap the two outputs: Draw returns the calls of a single drawing pass and Export returns
// the script text. All of them work on rect, which the setup points at a new component and the
// export test later moves to the re-created one.
class UICompRectangleTest : public ::testing::Test {
  protected:
    // Actual size keeps the screen from scaling the sides, so the expected numbers follow from the
    // properties alone. It also explains the scale_type line in the exported text.
    void SetUp() override {
        rect = env.Create<UICompRectangle>("RECTANGLE", "box");
        UICompTestAccess(rect).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    }

    // Clearing first leaves only the calls of this one pass in the result.
    std::vector<KvRecorder::Call> Draw() {
        env.recorder.Clear();
        rect->Draw();
        return env.recorder.Calls();
    }

    // Text can be null, and building a std::string from a null pointer is undefined, hence the
    // empty fallback.
    std::string Export() {
        UIExportWriter out;
        rect->Export(out);
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    // Not owned: the environment's UI set holds the component.
    UICompRectangle *rect = nullptr;
};

TEST_F(UICompRectangleTest, TheScaleCountsTwiceAndAnEmptySideIsSixteenButFillsNothing) {
    ASSERT_TRUE(env.Run("SetProperty ('scale', 2) SetProperty ('rectangle.rect_width', 10)"));
    // 10 * 2 * 2 = 40, as the scale of 2 is applied twice to a side that was set. The empty height
    // takes 16 and is scaled once, giving 32.
    EXPECT_FLOAT_EQ(40.0f, rect->GetWidth());
    EXPECT_FLOAT_EQ(32.0f, rect->GetHeight()) << "16 for the empty side, then the dynamic scale";
    EXPECT_EQ(-1, FindCall(Draw(), "DrawRect"));

    ASSERT_TRUE(env.Run("SetProperty ('scale', 1) SetProperty ('rectangle.rect_height', 5)"
                        "SetProperty ('position', 0.5, 0.5) SetProperty ('align', 'CENTER')"
                        "SetProperty ('color.a', 0.5)"));
    auto calls = Draw();
    int fill = FindCall(calls, "DrawRect");
    ASSERT_GE(fill, 0);
    // The position is 512, 384 on a 1024 by 768 screen, and centring takes off half of each side:
    // 512 - 5 = 507 and 384 - 2.5 = 381.5.
    EXPECT_EQ((std::vector<double>{507, 381.5, 10, 5}), calls[fill].numbers);
    EXPECT_EQ((std::vector<double>{0.5}), LastCallBefore(calls, "SetAlpha", fill));
    // Without an angle no transform is pushed.
    EXPECT_EQ(-1, FindCall(calls, "PushTransform"));

    rect->SetAlpha(0.0f);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(UICompRectangleTest, ATurnedRectangleFillsInsideARotationAboutItsPosition) {
    ASSERT_TRUE(
        env.Run("SetProperty ('rectangle.rect_width', 10) SetProperty ('rectangle.rect_height', 4)"
                "SetProperty ('angle', 1)"));
    auto calls = Draw();
    std::vector<std::string> rows;
    // Keeps just the three calls whose order matters, so that others, such as setting the alpha,
    // do not affect the comparison.
    for (const KvRecorder::Call &call : calls)
        if (call.row == "PushTransform" || call.row == "DrawRect" || call.row == "PopTransform")
            rows.push_back(call.row);
    EXPECT_EQ((std::vector<std::string>{"PushTransform", "DrawRect", "PopTransform"}), rows);
}

TEST_F(UICompRectangleTest, TheEditDragSpansFromThePositionToTheCursor) {
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.5, 0.5) SetProperty ('align', 'VCENTER')"));
    // The cursor lies 30 left of the position and 10 below it. The width is the plain distance,
    // 30, whatever its direction. With vertical centring the cursor marks half the height, so the
    // full height is 2 * 10 = 20.
    env.host.cursor = Vector2(512.0f - 30.0f, 384.0f + 10.0f);
    rect->OnEditDrag(0.016f);
    EXPECT_FLOAT_EQ(30.0f, UICompRectangleTestAccess(*rect).rect_width);
    EXPECT_FLOAT_EQ(20.0f, UICompRectangleTestAccess(*rect).rect_height);
    EXPECT_FLOAT_EQ(30.0f, rect->GetWidth());
}

TEST_F(UICompRectangleTest, PropertiesExportAndReadBackTheSame) {
    ASSERT_TRUE(env.Run(
        "SetProperty ('rectangle.rect_width', 12.5) SetProperty ('rectangle.rect_height', 3)"));
    ASSERT_EQ(1, env.Get(rect, "rectangle.rect_width"));
    EXPECT_EQ("12.5", env.Value());
    std::string first = Export();
    EXPECT_EQ("CreateComp (\"Rectangle\", \"box\");\n"
              "SetProperty (\"scale_type\", \"ACTUAL_SIZE\");\n"
              "SetProperty (\"rectangle.rect_width\", 12.5);\n"
              "SetProperty (\"rectangle.rect_height\", 3);\n",
              first);
    ASSERT_TRUE(env.Run(first));
    // Running the script created a second component, so rect must move to it or the next export
    // would merely repeat the first.
    rect = static_cast<UICompRectangle *>(env.set.active);
    EXPECT_EQ(first, Export());
    UIComp *copy = rect->Clone("copy");
    EXPECT_FLOAT_EQ(12.5f,
                    UICompRectangleTestAccess(*static_cast<UICompRectangle *>(copy)).rect_width);
    // The clone belongs to the caller and must be deleted here.
    delete copy;

    env.recorder.Clear();
    env.Set(rect, "rectangle.width", 3);
    env.Get(rect, "rectangle.width");
    EXPECT_EQ((std::vector<std::string>{
                  "UICompRectangle::SetProperty: Unknown Property 'rectangle.width'\n",
                  "UICompRectangle::GetProperty: Unknown Property 'rectangle.width'\n"}),
              env.Popups());
}

} // namespace
