// The slider: orientation from the panel, the partly drawn track and its marker, dragging (also
// turned) and the direction keys, each change clicking it, properties and export.
#include "components/ui-comp-slider.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "ui-comp-slider-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Drives a slider through bitmaps, keys and cursor drags and compares its value, the clicks it
// reports and the quad it draws. SetUp writes the bitmaps and puts the slider on a screen; Bitmaps
// then names some of them and loads them, and the panel among them decides whether the slider runs
// across or upright. Drag works only with env.host.button_held set by the test, and clicks gather
// in env.host.clicks. Most positions rest on the 100 pixel track being centred on the 120 pixel
// panel, so it begins 10 pixels in.
class UICompSliderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("ui/panel.png", 120, 20));
        ASSERT_TRUE(env.WriteBitmap("ui/full.png", 100, 10));
        ASSERT_TRUE(env.WriteBitmap("ui/square.png", 20, 20));
        ASSERT_TRUE(env.WriteBitmap("ui/column.png", 10, 100));
        ASSERT_TRUE(env.WriteBitmap("ui/knob.png", 8, 30));
        ASSERT_TRUE(env.WriteBitmap("!pa'nel.png", 120, 20));
        slider = env.Create<UICompSlider>("SLIDER", "volume");
        UICompTestAccess(slider).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
        env.OnScreen(slider, true);
    }

    // A null name leaves that bitmap as it was, so a second call may change the panel and keep the
    // marker. Names go between single quotes in Lua, so one that contains a single quote cannot be
    // passed here.
    void Bitmaps(const char *panel, const char *full, const char *marker = nullptr) {
        std::string code;
        if (panel)
            code += std::string("SetProperty ('slider.bm_panel', '") + panel + "')";
        if (full)
            code += std::string("SetProperty ('slider.bm_full', '") + full + "')";
        if (marker)
            code += std::string("SetProperty ('slider.bm_marker', '") + marker + "')";
        ASSERT_TRUE(env.Run(code));
        slider->ManageResources(UICOMP_RESOURCES_LOAD);
    }

    // Drops the calls recorded before, so an index found in the result belongs to this one draw.
    std::vector<KvRecorder::Call> Draw() {
        env.recorder.Clear();
        slider->Draw();
        return env.recorder.Calls();
    }

    // Left and right x of the track quad one Draw drew, relative to the track's left edge.
    std::vector<double> TrackSpan() {
        auto calls = Draw();
        int quad = FindCall(calls, "DrawQuad");
        // An empty result lets the caller's size check fail instead of reading a call that is not
        // there.
        if (quad < 0)
            return {};
        const std::vector<double> &n = calls[quad].numbers; // x, y, z, colour, u, v per vertex
        Vector2 p = slider->GetAlignedPosition();
        // The track is 100 wide and centred on the slider, so its left edge lies 50 before the
        // middle. With six numbers per vertex, n[0] and n[6] are the x of the first two.
        double ox = p.x + slider->GetWidth() / 2 - 50;
        return {n[0] - ox, n[6] - ox};
    }

    bool Drag(float x, float y) { return slider->OnCursorDrag(nullptr, Vector2(x, y), 0.016f); }

    std::string Export() {
        UIExportWriter out;
        slider->Export(out);
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    UICompSlider *slider = nullptr;
};

TEST_F(UICompSliderTest, TheShapeOfThePanelDecidesTheDirectionAndTheMarkerTheMinimumSize) {
    Bitmaps("ui/panel.png", "ui/full.png", "ui/knob.png");
    EXPECT_TRUE(slider->IsHorizontal());
    EXPECT_FLOAT_EQ(120.0f, slider->GetWidth());
    EXPECT_FLOAT_EQ(30.0f, slider->GetHeight()) << "the marker is taller than the panel";
    // Sides of equal length count as upright, so a slider across needs a panel wider than it is
    // high.
    Bitmaps("ui/square.png", nullptr);
    EXPECT_FALSE(slider->IsHorizontal());
}

TEST_F(UICompSliderTest, TheTrackIsDrawnFromTheFirstPaddingToTheValue) {
    Bitmaps("ui/panel.png", "ui/full.png");
    ASSERT_TRUE(env.Run("SetProperty ('slider.padding', 10, 20)")); // a track of 70
    struct Case {
        float value;
        double right;
    } cases[] = {{0.0f, 10}, {0.5f, 45}, {1.0f, 80}, {1.5f, 115}};
    // The right edge is the first padding plus the value's share of 100 - 10 - 20 = 70: 0.5 gives
    // 10 + 35 = 45, and 1.5 gives 10 + 105 = 115, past the bitmap's own end. The left edge stays
    // at 0, so the first padding is drawn even at value 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        env.Set(slider, "slider.value", c.value); // drawn as set, even outside 0..1
        std::vector<double> span = TrackSpan();
        ASSERT_EQ(2u, span.size());
        EXPECT_NEAR(0.0, span[0], 1e-3);
        EXPECT_NEAR(c.right, span[1], 1e-3);
    }
}

TEST_F(UICompSliderTest, AVerticalTrackFillsFromTheBottomAndCarriesTheMarker) {
    Bitmaps("ui/square.png", "ui/column.png", "ui/knob.png");
    slider->SetValue(0.25f);
    auto calls = Draw();
    int quad = FindCall(calls, "DrawQuad");
    ASSERT_GE(quad, 0);
    Vector2 p = slider->GetAlignedPosition();
    double oy = p.y + slider->GetHeight() / 2 - 50;
    // A quarter of the 100 pixel column is filled from below, so the quad's top edge is 75 down.
    // The marker's centre sits on the same edge.
    EXPECT_NEAR(oy + 75, calls[quad].numbers[1], 1e-3);
    EXPECT_NEAR(0.75, calls[quad].numbers[5], 1e-5) << "the texture starts at the same place";
    int marker = FindCall(calls, "DrawBitmapRS", "ui/knob.png");
    ASSERT_GE(marker, 0);
    EXPECT_NEAR(oy + 75, calls[marker].numbers[1], 1e-3);
}

TEST_F(UICompSliderTest, KeysStepTheValueAndClickOnlyWhenItChanges) {
    Bitmaps("ui/panel.png", "ui/full.png");
    // From the default 0.5, five steps of 0.1 reach 1. The other five presses are still taken, but
    // change nothing and so do not click.
    for (int i = 0; i < 10; i++)
        EXPECT_TRUE(slider->OnNavigationKey(nullptr, 39, 0.016f));
    EXPECT_FLOAT_EQ(1.0f, slider->GetValue());
    EXPECT_EQ(5u, env.host.clicks.size());
    EXPECT_EQ("volume in ui/test.lua", env.host.clicks[0]);
    EXPECT_FALSE(slider->OnNavigationKey(nullptr, 38, 0.016f)) << "up means nothing across";

    // Upright, up lowers the value.
    Bitmaps("ui/square.png", "ui/column.png");
    slider->SetValue(0.5f);
    EXPECT_TRUE(slider->OnNavigationKey(nullptr, 38, 0.016f));
    EXPECT_FLOAT_EQ(0.4f, slider->GetValue());
    EXPECT_FALSE(slider->OnNavigationKey(nullptr, 37, 0.016f));
}

TEST_F(UICompSliderTest, DraggingSetsTheValueUnderThePointer) {
    Bitmaps("ui/panel.png", "ui/full.png");
    ASSERT_TRUE(env.Run("SetProperty ('slider.padding', 10, 20)"));
    Vector2 p = slider->GetAlignedPosition();
    // y is the middle of the 20 pixel panel. The 10 in x is half of what the panel is wider than
    // the track, (120 - 100) / 2.
    float ox = p.x + 10, y = p.y + 10; // the track's left edge
    env.host.button_held = true;
    slider->SetValue(0.0f);
    // 10 pixels of padding and then 35 of the usable 70 give 0.5. A point far beyond the end is
    // held to 1.
    EXPECT_TRUE(Drag(ox + 10 + 35, y));
    EXPECT_FLOAT_EQ(0.5f, slider->GetValue());
    EXPECT_TRUE(Drag(ox + 500, y));
    EXPECT_FLOAT_EQ(1.0f, slider->GetValue());
    // One click for the change to 0.5 and one for the change to 1; SetValue before them made none.
    EXPECT_EQ(2u, env.host.clicks.size());
    EXPECT_TRUE(Drag(ox + 600, y));
    EXPECT_EQ(2u, env.host.clicks.size()) << "already at the end: no click";

    // Turned, the point is taken back into the slider's own frame.
    slider->SetOwnAngle(1.0f);
    float r = slider->GetAngle();
    // Makes sure the slider really is turned, since with no angle the check below would say
    // nothing about turning.
    ASSERT_GT(KV_Abs(r), 0.1f);
    Vector2 c(p.x + slider->GetWidth() / 2, p.y + slider->GetHeight() / 2);
    float dx = 10 + 70 * 0.25f - 60; // from the centre along the track, to the value 0.25
    EXPECT_TRUE(Drag(c.x + dx * cosf(r), c.y + dx * sinf(r)));
    EXPECT_NEAR(0.25f, slider->GetValue(), 1e-4);

    env.host.button_held = false;
    slider->SetValue(0.5f);
    EXPECT_TRUE(Drag(ox, y));
    EXPECT_FLOAT_EQ(0.5f, slider->GetValue()) << "only while the button is held";
}

TEST_F(UICompSliderTest, ATrackWithoutLengthKeepsTheValue) {
    Bitmaps("ui/panel.png", "ui/full.png");
    env.host.button_held = true;
    // These paddings leave 100 - 100 = 0 and 100 - 120 = -20 pixels of track, so there is no
    // length to divide the pointer's place by. The drag is still taken, but neither value nor
    // clicks change.
    for (const char *paddings : {"50, 50", "60, 60"}) {
        SCOPED_TRACE(paddings);
        ASSERT_TRUE(env.Run(std::string("SetProperty ('slider.padding', ") + paddings + ")"));
        slider->SetValue(0.3f);
        Vector2 p = slider->GetAlignedPosition();
        EXPECT_TRUE(Drag(p.x + 90, p.y + 10));
        EXPECT_FLOAT_EQ(0.3f, slider->GetValue());
    }
    EXPECT_TRUE(env.host.clicks.empty());
}

TEST_F(UICompSliderTest, WithoutAPanelInputIsLeftAloneButTheTrackDraws) {
    // The slider is fresh from SetUp, so a null panel name here means it has none at all. Drag and
    // key are declined, and the value keeps its default of 0.5.
    Bitmaps(nullptr, "ui/full.png");
    env.host.button_held = true;
    EXPECT_FALSE(Drag(0, 0));
    EXPECT_FALSE(slider->OnNavigationKey(nullptr, 39, 0.016f));
    EXPECT_FLOAT_EQ(0.5f, slider->GetValue());
    EXPECT_GE(FindCall(Draw(), "DrawQuad"), 0);
}

TEST_F(UICompSliderTest, PropertiesAndExportReadBack) {
    UICompSlider *t = static_cast<UICompSlider *>(env.AddTemplate("SLIDER", "DefaultSLIDER"));
    env.Set(t, "slider.bm_full", "ui/full.png");
    env.Set(t, "slider.value", 0.9);
    // Has to come after the template is filled, as the values are taken over on creation. It also
    // becomes the component that env.Run acts on below.
    slider = env.Create<UICompSlider>("SLIDER", "volume2");
    EXPECT_EQ(UICompSliderTestAccess(*t).bm_full, UICompSliderTestAccess(*slider).bm_full);
    EXPECT_FLOAT_EQ(0.5f, slider->GetValue()) << "a template's value is not copied";
    // Lua's double quotes are needed because this file name contains a single quote.
    ASSERT_TRUE(env.Run("SetProperty ('slider.bm_panel', \"!pa'nel.png\")"
                        "SetProperty ('slider.padding', 2.5, 3)"
                        "SetProperty ('slider.value', 0.75)"));
    env.Get(slider, "slider.value");
    EXPECT_EQ("0.75", env.Value());
    env.Get(slider, "slider.bm_panel");
    EXPECT_EQ("!pa'nel.png", env.Value());
    EXPECT_EQ(0, env.Get(slider, "slider.padding"));
    EXPECT_EQ(1, env.PopupCount("UICompSlider::GetProperty: Unknown Property 'slider.padding'\n"));
    EXPECT_EQ(0, env.Set(slider, "slider.nope", 1));
    EXPECT_EQ(1, env.PopupCount("UICompSlider::SetProperty: Unknown Property 'slider.nope'\n"));

    std::string first = Export();
    // slider.value is missing although it was set to 0.75, and so is slider.bm_full, which is the
    // same as the template's. The paddings are written as quoted text, and the second export shows
    // that SetProperty reads them back as numbers.
    EXPECT_EQ("CreateComp (\"Slider\", \"volume2\");\n"
              "SetProperty (\"slider.bm_panel\", \"!pa'nel.png\");\n"
              "SetProperty (\"slider.padding\", \"2.5\", \"3\");\n",
              first);
    ASSERT_TRUE(env.Run(first));
    slider = static_cast<UICompSlider *>(env.set.active);
    EXPECT_EQ(first, Export());
}

} // namespace
