// The image: its size from the bitmap, the frame animation in each mode, drawing (mirrored,
// stretched, turned, faded out), the edit drag, and its properties and export.
#include "components/ui-comp-image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bitmap-sequence.h"
#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "korva-names.h"
#include "ui-comp-image-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// A sequence as the core describes one: frame records carrying their source file numbers.
struct SequenceRecord {
    // Builds the records by hand, so a test controls the source numbers and the rate without
    // loading files. An empty list gives null frames and a count of 0, which is how a single image
    // looks.
    SequenceRecord(std::vector<int> numbers, float rate) : frames(numbers.size()) {
        bitmap.name = const_cast<char *>("seq");
        bitmap.width = bitmap.height = 8;
        for (size_t i = 0; i < numbers.size(); i++)
            frames[i].frame = numbers[i];
        // The bitmap points into the vector beside it. A copied record would still point at the
        // frames of the one it came from, and growing the vector would leave the pointer dangling.
        bitmap.frames = frames.empty() ? nullptr : frames.data();
        bitmap.frame_count = (int)numbers.size();
        bitmap.fps = rate;
    }
    KvBitmap bitmap{};
    std::vector<KvBitmap> frames;
};

class UICompImageTest : public ::testing::Test {
  protected:
    // The bitmap file is written but not set, so a test starts with an image that shows nothing.
    // Actual-size scaling lets the tests state sizes in the bitmap's own pixels: 30 by 20 at scale
    // 1.
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("ui/pic.png", 30, 20));
        image = env.Create<UICompImage>("IMAGE", "pic");
        UICompTestAccess(image).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    }

    // The frame shown after the clock ran from 0 for t seconds in one step.
    int FrameAfter(float t) {
        // Restarting the clock makes the result depend on t alone, so the cases of a table can run
        // in any order on the same image.
        image->SetLoopTimer(0.0f);
        image->Update(t);
        return UICompImageTestAccess(*image).frame;
    }

    // Clears the recorder first, so the returned list holds this draw alone and positions in it
    // can be compared to check the order of calls.
    std::vector<KvRecorder::Call> Draw() {
        env.recorder.Clear();
        image->Draw();
        return env.recorder.Calls();
    }

    // The writer's text can be null, and a std::string must not be built from null, so that case
    // becomes an empty string.
    std::string Export() {
        UIExportWriter out;
        image->Export(out);
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    // Borrowed: no test deletes it. Tests may point it at another component, and Draw, Export and
    // FrameAfter then work on that one.
    UICompImage *image = nullptr;
};

TEST_F(UICompImageTest, TheBitmapSizesTheImageAndAnImageWithoutOneIsSixteenSquare) {
    image->UpdateSize();
    EXPECT_FLOAT_EQ(16.0f, image->GetWidth());
    EXPECT_FLOAT_EQ(16.0f, image->GetHeight());
    // The scale is set before the bitmap, so the size has to be worked out again when the bitmap
    // arrives. Tests that need the bitmap at once set PRELOAD or put the image on screen first.
    ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD') SetProperty ('scale', 2)"
                        "SetProperty ('image.bitmap', 'ui/pic.png')"));
    // The base size leaves the scale out and the shown size includes it: 30 stays 30, while 30 * 2
    // gives 60 and 20 * 2 gives 40.
    EXPECT_FLOAT_EQ(30.0f, image->GetBaseWidth());
    EXPECT_FLOAT_EQ(60.0f, image->GetWidth());
    EXPECT_FLOAT_EQ(40.0f, image->GetHeight());
    // A name of no file shows nothing: no bitmap, and the size of an image without one.
    ASSERT_TRUE(env.Run("SetProperty ('scale', 1) SetProperty ('image.bitmap', 'ui/missing.png')"));
    EXPECT_EQ(nullptr, image->GetBitmap());
    EXPECT_FLOAT_EQ(16.0f, image->GetWidth());
    EXPECT_FLOAT_EQ(16.0f, image->GetHeight());
}

TEST_F(UICompImageTest, LoopsAndPingPongsStepThroughTheFramesWithARestOnTheLast) {
    // Ten frames at 30 per second would last a third of a second, but these modes spread them over
    // the loop time instead. The expected frames fit a loop of 1 s: at 0.45 s, 0.45 * 10 = 4.5
    // gives frame 4.
    SequenceRecord seq({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 30.0f);
    UICompImageTestAccess(*image).bitmap = &seq.bitmap;
    // The pause is added after the pass: with 0.5 s the round lasts 1.5 s, so 1.45 s still rests
    // on frame 9 and 1.55 s is 0.05 s into the next round, on frame 0. Ping-pong goes up and down
    // within the one second: 0.25 s is halfway up and 0.75 s halfway down, both on frame 5. A
    // single pass has no next round, so 1.55 s stays on 9.
    struct Case {
        int32_t mode;
        float pause;
        float t;
        int frame;
    } cases[] = {
        {IMAGE_ANIM_LOOP_FOREVER, 0.5f, 0.45f, 4}, {IMAGE_ANIM_LOOP_FOREVER, 0.5f, 1.0f, 9},
        {IMAGE_ANIM_LOOP_FOREVER, 0.5f, 1.45f, 9}, {IMAGE_ANIM_LOOP_FOREVER, 0.5f, 1.55f, 0},
        {IMAGE_ANIM_PINGPONG, 0.0f, 0.25f, 5},     {IMAGE_ANIM_PINGPONG, 0.0f, 0.45f, 9},
        {IMAGE_ANIM_PINGPONG, 0.0f, 0.75f, 5},     {IMAGE_ANIM_PINGPONG, 0.0f, 0.95f, 1},
        {IMAGE_ANIM_LOOP_ONCE, 0.5f, 0.45f, 4},    {IMAGE_ANIM_LOOP_ONCE, 0.5f, 1.55f, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.t);
        UICompImageTestAccess(*image).anim_mode = c.mode;
        UICompImageTestAccess(*image).anim_pause_time = c.pause;
        EXPECT_EQ(c.frame, FrameAfter(c.t));
    }
}

TEST_F(UICompImageTest, ASinglePassStopsOnTheLastFrameUntilTheKeyIsSetBack) {
    SequenceRecord seq({0, 1, 2, 3}, 30.0f);
    UICompImageTestAccess(*image).bitmap = &seq.bitmap;
    ASSERT_TRUE(env.Run("SetProperty ('image.anim_mode', 'LOOP_ONCE')"));
    // Thirty steps of 0.1 s make 3 s, far past the end of the pass, so a clock that kept running
    // would show up in the timer check below.
    for (int i = 0; i < 30; i++)
        image->Update(0.1f);
    EXPECT_EQ(3, UICompImageTestAccess(*image).frame);
    EXPECT_FLOAT_EQ(1.0f, image->GetLoopTimer()) << "the clock stops at the end of the pass";
    // Key 0 takes the clock back to the start. Another 0.3 s then gives 0.3 * 4 = 1.2, frame 1;
    // without the rewind the image would stay on frame 3.
    ASSERT_TRUE(env.Run("SetProperty ('image.anim_key', 0)"));
    image->Update(0.3f);
    EXPECT_EQ(1, UICompImageTestAccess(*image).frame);
}

TEST_F(UICompImageTest, TheNonlinearModeShowsEachFrameAtTheTimeOfItsSourceNumber) {
    // Source numbers 0 to 44 span 45 source frames, and 45 / 30 gives the loop time of 1.5 s
    // expected below, although only three frames exist.
    SequenceRecord seq({0, 15, 44}, 30.0f);
    UICompImageTestAccess(*image).bitmap = &seq.bitmap;
    UICompImageTestAccess(*image).anim_mode = IMAGE_ANIM_LOOP_FOREVER_NONLINEAR;
    // The results fit frames that appear at (number + 1) / 30: 1/30, 16/30 and 45/30 s. So 0.01 s
    // comes before the first of them and still shows frame 2 from the end of the round, 0.25 s
    // shows frame 0 and 1.0 s shows frame 1.
    struct Case {
        float t;
        int frame;
    } cases[] = {{0.01f, 2}, {0.25f, 0}, {1.0f, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(c.frame, FrameAfter(c.t));
        // The update itself writes the loop time in this mode; the test does not set it.
        EXPECT_FLOAT_EQ(1.5f, UICompImageTestAccess(*image).anim_loop_time);
    }
}

TEST_F(UICompImageTest, WithoutFramesOrLoopTimeTheImageStaysOnTheFirstFrame) {
    SequenceRecord single({}, 0.0f);      // a single image: no frame records at all
    SequenceRecord one_frame({7}, 30.0f); // a sequence with one frame has no length
    SequenceRecord seq({0, 1, 2, 3}, 30.0f);
    // These are the inputs that leave nothing to divide by or step through: no frame records, a
    // sequence without length, and a loop time of zero or less.
    struct Case {
        const char *what;
        KvBitmap *bitmap;
        int32_t mode;
        float loop_time;
    } cases[] = {
        {"single image, nonlinear", &single.bitmap, IMAGE_ANIM_LOOP_FOREVER_NONLINEAR, 1.0f},
        {"one frame, nonlinear", &one_frame.bitmap, IMAGE_ANIM_LOOP_FOREVER_NONLINEAR, 1.0f},
        {"loop time 0", &seq.bitmap, IMAGE_ANIM_LOOP_FOREVER, 0.0f},
        {"negative loop time", &seq.bitmap, IMAGE_ANIM_PINGPONG, -1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UICompImageTestAccess(*image).bitmap = c.bitmap;
        UICompImageTestAccess(*image).anim_mode = c.mode;
        UICompImageTestAccess(*image).anim_loop_time = c.loop_time;
        // Starts from a frame other than 0, so the check proves that the update went back to the
        // first frame and did not just leave the field alone.
        UICompImageTestAccess(*image).frame = 3;
        EXPECT_EQ(0, FrameAfter(0.5f));
    }
}

TEST_F(UICompImageTest, AnimModeWordsReadBackInTheirOwnFormAndAnUnknownOneWarns) {
    // LOOP is a second spelling that reads back as LOOP_FOREVER. Words are matched by case, so the
    // lower-case loop_once is unknown: it warns and falls back to LOOP_FOREVER, not to LOOP_ONCE.
    struct Case {
        const char *word;
        const char *read;
        bool warns;
    } cases[] = {
        {"LOOP", "LOOP_FOREVER", false},
        {"PINGPONG", "PINGPONG", false},
        {"LOOP_FOREVER_NONLINEAR", "LOOP_FOREVER_NONLINEAR", false},
        {"STATIC", "STATIC", false},
        {"loop_once", "LOOP_FOREVER", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        // Starting from PINGPONG shows that the fallback really writes a mode and does not keep
        // the one before.
        UICompImageTestAccess(*image).anim_mode = IMAGE_ANIM_PINGPONG;
        env.recorder.Clear();
        env.Set(image, "image.anim_mode", c.word);
        ASSERT_EQ(1, env.Get(image, "image.anim_mode"));
        EXPECT_EQ(c.read, env.Value());
        EXPECT_EQ(c.warns ? 1u : 0u, env.Popups().size());
    }
    // Reads the popup left by the last case, so the case that warns has to stay at the end of the
    // table.
    EXPECT_EQ("Supported image anim modes are e.g. 'LOOP_FOREVER', 'LOOP_ONCE', 'PINGPONG', "
              "'LOOP_FOREVER_NONLINEAR'. Value 'loop_once' is not valid, using 'LOOP_FOREVER'.\n",
              env.Popups().at(0));
}

TEST_F(UICompImageTest, AFrameNumberHoldsTheImageOnAnExistingFrameOnly) {
    // Without these loaders the name with the star would not be read as a sequence of the numbered
    // files written below.
    KVI_InstallBitmapSequenceLoaders(); // as pre-initialisation does
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(env.core.WriteImage("ui/walk_000" + std::to_string(i) + ".png", 8, 8,
                                        Rgba{(uint8_t)(80 * i), 0, 0, 255}));
    // The three files give frames 0 to 2, so 3 is one past the end. The bitmap is still set and
    // goes on looping; only the frame request is dropped, with one warning.
    ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD')"
                        "SetProperty ('image.bitmap', 'ui/walk_*.png', 3)"));
    ASSERT_NE(nullptr, image->GetBitmap());
    ASSERT_EQ(3, image->GetBitmap()->frame_count);
    EXPECT_EQ(IMAGE_ANIM_LOOP_FOREVER, UICompImageTestAccess(*image).anim_mode);
    EXPECT_EQ(std::vector<std::string>{"Trying to set image bitmap ui/walk_*.png with "
                                       "non-existent frame 3 for comp pic"},
              env.Popups());

    // An existing frame number does two things: it selects the frame and switches the mode to
    // STATIC.
    ASSERT_TRUE(env.Run("SetProperty ('image.bitmap', 'ui/walk_*.png', 2)"));
    EXPECT_EQ(IMAGE_ANIM_STATIC, UICompImageTestAccess(*image).anim_mode);
    EXPECT_EQ(2, UICompImageTestAccess(*image).frame);
    // Looping over 1 s would give 0.4 * 3 = 1.2, frame 1, so staying on 2 shows that the clock has
    // no effect.
    image->Update(0.4f);
    EXPECT_EQ(2, UICompImageTestAccess(*image).frame) << "a static image does not animate";
    // The frame number has to be exported with the name, or the lines run again would give an
    // animated image.
    EXPECT_NE(std::string::npos,
              Export().find("SetProperty (\"image.bitmap\", \"ui/walk_*.png\", 2);\n"));
}

TEST_F(UICompImageTest, AFailedLookupKeepsTheShownBitmapAndANullOneClearsIt) {
    env.OnScreen(image, true);
    ASSERT_TRUE(env.Run("SetProperty ('image.bitmap', 'ui/pic.png')"));
    const KvBitmap *shown = image->GetBitmap();
    ASSERT_NE(nullptr, shown);
    EXPECT_FLOAT_EQ(30.0f, image->GetWidth());

    // A full bitmap table answers no bitmap at all for a file that is there.
    ASSERT_TRUE(env.WriteBitmap("ui/other.png", 8, 8));
    // The loader is swapped in the shared function table, so it must be put back before anything
    // else loads a bitmap. Unlike a name of no file, which clears the image, a null answer from
    // the loader leaves the old bitmap in place, through both property names.
    auto load = kv->LoadBitmap;
    kv->LoadBitmap = [](const char *, KvCacheMode) -> KvBitmap * { return nullptr; };
    env.Set(image, "image.bitmap", "ui/other.png");
    env.Set(image, "image.bitmap_switch", "ui/other.png");
    kv->LoadBitmap = load;
    EXPECT_EQ(shown, image->GetBitmap());
    EXPECT_TRUE(env.Popups().empty());

    // A screen that hands no bitmap shows none: the reference goes, nothing is drawn or saved.
    env.recorder.Clear();
    // The recorder was cleared just before, so the single release counted below comes from this
    // call and not from the failed lookups.
    image->SetBitmap(nullptr);
    EXPECT_EQ(nullptr, image->GetBitmap());
    EXPECT_EQ(1, env.recorder.Count("ReleaseBitmap", "ui/pic.png"));
    EXPECT_FLOAT_EQ(16.0f, image->GetWidth());
    EXPECT_EQ(-1, FindCall(Draw(), "DrawBitmapRS"));
    EXPECT_EQ(std::string::npos, Export().find("image.bitmap"));
}

TEST_F(UICompImageTest, DrawsCentredAtItsScaleAndPutsTheDepthBack) {
    ASSERT_TRUE(
        env.Run("SetProperty ('cache_mode', 'PRELOAD') SetProperty ('scale', 2)"
                "SetProperty ('image.bitmap', 'ui/pic.png') SetProperty ('position', 0.5, 0.25)"
                "SetProperty ('position.z', 0.1)"));
    auto calls = Draw();
    int draw = FindCall(calls, "DrawBitmapRS");
    // FindCall gives -1 when the call is absent, so this has to stop the test before the result is
    // used as an index.
    ASSERT_GE(draw, 0);
    // Top-left placement: the centre is half the shown size further on.
    EXPECT_EQ((std::vector<double>{512 + 30, 192 + 20, 0, 2}), calls[draw].numbers);
    EXPECT_EQ((std::vector<double>{0}), LastCallBefore(calls, "SetBitmapFrame", draw));
    float unit = 768.0f;
    // The depth set for the draw is (0.3 + 0.1) * 768 = 307.2, with 0.1 from position.z. The last
    // depth of the whole list is 0.3 * 768 = 230.4, so the image's own offset does not carry over
    // to what is drawn next.
    std::vector<double> first_depth = LastCallBefore(calls, "SetDepth", draw);
    ASSERT_EQ(1u, first_depth.size());
    EXPECT_NEAR(unit * 0.4, first_depth[0], 1e-3);
    std::vector<double> last_depth = LastCallBefore(calls, "SetDepth", (int)calls.size());
    ASSERT_EQ(1u, last_depth.size());
    EXPECT_NEAR(0.3 * unit, last_depth[0], 1e-3);

    // Faded out: nothing drawn, and the depth is left alone.
    image->SetAlpha(0.0f);
    calls = Draw();
    EXPECT_EQ(-1, FindCall(calls, "DrawBitmapRS"));
    EXPECT_EQ(-1, FindCall(calls, "SetDepth"));

    // Without a bitmap: no draw either.
    image->SetAlpha(1.0f);
    UICompImageTestAccess(*image).bitmap = nullptr;
    EXPECT_EQ(-1, FindCall(Draw(), "DrawBitmapRS"));
}

// Sees the texture edges the bitmap has while it is drawn.
struct EdgeProbe {
    static void Draw(KvBitmap *bitmap, float x, float y, float angle, float scale) {
        seen.push_back({bitmap->hw.u0, bitmap->hw.u1, bitmap->hw.v0, bitmap->hw.v1});
        // Passes the draw on, so the real call still happens while the probe is in place.
        next(bitmap, x, y, angle, scale);
    }
    static inline void (*next)(KvBitmap *, float, float, float, float) = nullptr;
    static inline std::vector<std::vector<float>> seen;
};

TEST_F(UICompImageTest, MirroredModesExchangeOnePairOfTextureEdgesForTheDraw) {
    ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD')"
                        "SetProperty ('image.bitmap', 'ui/pic.png')"));
    KvBitmap *bitmap = UICompImageTestAccess(*image).bitmap;
    // Four different values, so the check can tell which pair was exchanged.
    bitmap->hw.u0 = 0.1f;
    bitmap->hw.u1 = 0.9f;
    bitmap->hw.v0 = 0.2f;
    bitmap->hw.v1 = 0.8f;
    struct Case {
        int16_t mode;
        std::vector<float> edges;
    } cases[] = {
        {UICOMP_DRAW_NORMAL, {0.1f, 0.9f, 0.2f, 0.8f}},
        {UICOMP_DRAW_MIRRORED_HORIZONTAL, {0.9f, 0.1f, 0.2f, 0.8f}},
        {UICOMP_DRAW_MIRRORED_VERTICAL, {0.1f, 0.9f, 0.8f, 0.2f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        UICompTestAccess(image).draw_mode = c.mode;
        EdgeProbe::seen.clear();
        // The old function is saved before the probe goes in; the other way round, the probe would
        // call itself without end. It is put back before the first ASSERT, which would otherwise
        // leave the test with the probe still installed.
        EdgeProbe::next = kv->DrawBitmapRS;
        kv->DrawBitmapRS = EdgeProbe::Draw;
        Draw();
        kv->DrawBitmapRS = EdgeProbe::next;
        ASSERT_EQ(1u, EdgeProbe::seen.size());
        EXPECT_EQ(c.edges, EdgeProbe::seen[0]);
        // The mirroring is done by changing the bitmap itself, and images can share one bitmap, so
        // edges left exchanged would mirror the others too.
        EXPECT_EQ((std::vector<float>{0.1f, 0.9f, 0.2f, 0.8f}),
                  (std::vector<float>{bitmap->hw.u0, bitmap->hw.u1, bitmap->hw.v0, bitmap->hw.v1}))
            << "the edges are put back";
    }
}

TEST_F(UICompImageTest, AStretchedImageCoversTheScreenAsOneQuad) {
    ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD')"
                        "SetProperty ('image.bitmap', 'ui/pic.png')"
                        "SetProperty ('scale_type', 'STRETCH_TO_COVER_SCREEN')"));
    auto calls = Draw();
    EXPECT_EQ(-1, FindCall(calls, "DrawBitmapRS"));
    std::vector<KvRecorder::Call> quads;
    // Either of the two quad calls is accepted, but there must be exactly one in total.
    for (const KvRecorder::Call &call : calls)
        if (call.row == "DrawQuad" || call.row == "DrawBitmapQuad")
            quads.push_back(call);
    ASSERT_EQ(1u, quads.size());
    // The size becomes the screen's 1024 by 768 and does not keep the bitmap's 3 to 2 shape. The
    // base size follows as well, unlike with a plain scale.
    EXPECT_FLOAT_EQ(1024.0f, image->GetWidth());
    EXPECT_FLOAT_EQ(768.0f, image->GetHeight());
    EXPECT_FLOAT_EQ(1024.0f, image->GetBaseWidth());
}

TEST_F(UICompImageTest, ATurnedImageDrawsUnturnedInsideARotationAboutItsPosition) {
    ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD')"
                        "SetProperty ('image.bitmap', 'ui/pic.png')"
                        "SetProperty ('position', 0.5, 0.5) SetProperty ('angle', 0.5)"));
    auto calls = Draw();
    int push = FindCall(calls, "PushTransform");
    int draw = FindCall(calls, "DrawBitmapRS");
    int pop = FindCall(calls, "PopTransform");
    // The three checks build on each other: once push is not -1, each later index must be greater,
    // which also rules out a missing call.
    ASSERT_GE(push, 0);
    ASSERT_GT(draw, push);
    ASSERT_GT(pop, draw);
    EXPECT_EQ(0.0, calls[draw].numbers[2]);
    // The turn is about the position at 512, 384 and not about the middle of the picture. The draw
    // inside gets angle 0, since the angle would otherwise be applied twice.
    Matrix4 expected = RotationAboutPoint(0.5f, 512.0f, 384.0f);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(expected.m[i], calls[push].numbers[i], 1e-4) << i;
}

TEST_F(UICompImageTest, TheEditDragScalesAndTurnsTowardsTheCursorAndShiftSnaps) {
    ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD')"
                        "SetProperty ('image.bitmap', 'ui/pic.png')"
                        "SetProperty ('position', 0.5, 0.5)"));
    // Half sizes 15 and 10; the cursor 33 right and 11 down of the position.
    env.host.cursor = Vector2(512.0f + 33.0f, 384.0f + 11.0f);
    image->OnEditDrag(0.016f);
    // The scale is the larger of the two ratios: 33 / 15 = 2.2 against 11 / 10 = 1.1. The angle is
    // atan2(11, 33), about 18.4 degrees.
    EXPECT_FLOAT_EQ(2.2f, image->GetOwnScale());
    EXPECT_NEAR(atan2(11.0, 33.0), image->GetOwnAngle().z, 1e-6);

    kv->SetKeyState(KV_KEY_SHIFT, 1);
    image->OnEditDrag(0.016f);
    kv->SetKeyState(KV_KEY_SHIFT, 0);
    // The image already had scale 2.2 when this drag began and ends there again, so the ratios are
    // taken from the unscaled half sizes and do not build up from drag to drag.
    EXPECT_NEAR(2.2f, image->GetOwnScale(), 1e-5);
    EXPECT_FLOAT_EQ(0.0f, image->GetOwnAngle().z) << "18 degrees snaps to the nearest eighth turn";

    // A bitmap one pixel high has no half height: only the width scales.
    ASSERT_TRUE(env.WriteBitmap("ui/line.png", 40, 1));
    ASSERT_TRUE(env.Run("SetProperty ('image.bitmap', 'ui/line.png')"));
    // The cursor is far down on purpose: 40 / 20 = 2 comes from the width, while a half height of
    // 0 would mean a division by zero and one of 0.5 would give 600.
    env.host.cursor = Vector2(512.0f + 40.0f, 384.0f + 300.0f);
    image->OnEditDrag(0.016f);
    EXPECT_FLOAT_EQ(2.0f, image->GetOwnScale());
}

TEST_F(UICompImageTest, NamesWithoutThePrefixAreUnknown) {
    env.Set(image, "bitmap", "ui/pic.png");
    env.Set(image, "image.frames", 1);
    // An unknown name returns no values, hence 0, besides raising the popup.
    EXPECT_EQ(0, env.Get(image, "img"));
    EXPECT_EQ(
        (std::vector<std::string>{"UICompImage::SetProperty: Unknown Property 'bitmap'\n",
                                  "UICompImage::SetProperty: Unknown Property 'image.frames'\n",
                                  "UICompImage::GetProperty: Unknown Property 'img'\n"}),
        env.Popups());
    EXPECT_EQ(nullptr, image->GetBitmap());
}

TEST_F(UICompImageTest, ExportWritesWhatDiffersFromTheTemplateAndReadsBackTheSame) {
    // The template has to exist before the image is created from it, which is why the image made
    // in SetUp is not used here. Its loop time of 2 differs from the 0.25 set below, so that line
    // must appear in the export.
    UICompImage *t = static_cast<UICompImage *>(env.AddTemplate("IMAGE", "DefaultIMAGE"));
    UICompImageTestAccess(*t).anim_loop_time = 2.0f;
    image = env.Create<UICompImage>("IMAGE", "pic2");
    ASSERT_TRUE(env.Run("SetProperty ('image.bitmap', 'ui/pic.png')"
                        "SetProperty ('image.anim_loop_time', 0.25)"
                        "SetProperty ('image.anim_pause_time', 1.5)"
                        "SetProperty ('image.anim_mode', 'PINGPONG')"));
    std::string first = Export();
    EXPECT_EQ("CreateComp (\"Image\", \"pic2\");\n"
              "SetProperty (\"image.bitmap\", \"ui/pic.png\");\n"
              "SetProperty (\"image.anim_loop_time\", 0.25);\n"
              "SetProperty (\"image.anim_pause_time\", 1.5);\n"
              "SetProperty (\"image.anim_mode\", \"PINGPONG\");\n",
              first);
    UIComp *copy = image->Clone("pic3");
    EXPECT_EQ(IMAGE_ANIM_PINGPONG,
              UICompImageTestAccess(*static_cast<UICompImage *>(copy)).anim_mode);
    // The clone points at the same bitmap as the original and not at a copy of it.
    EXPECT_EQ(image->GetBitmap(), static_cast<UICompImage *>(copy)->GetBitmap());
    // The clone is the caller's to delete.
    delete copy;

    ASSERT_TRUE(env.Run(first));
    // Running the lines creates a new component and makes it the active one, so Export now reads
    // that one instead of the image the lines came from.
    image = static_cast<UICompImage *>(env.set.active);
    EXPECT_EQ(first, Export());
}

} // namespace
