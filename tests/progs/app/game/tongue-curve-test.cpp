// The tongue as it is drawn: a strip of 19 quads along a bulging centre line from the mouth to
// the held piece, with a 24-pixel texture at 30 pixels a world unit.
#include "game/tongue-curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game-test-env.h"
#include "korva-interface.h"

namespace {
const float kHalfWidth = 12.0f / 30.0f; // half the texture, in world units
// The engine normalises with a fast inverse square root, good to a few parts in a thousand.
const float kWidthTolerance = 2e-3f;

// Within a hundred-thousandth of a unit, shown as "(x, y)" when not.
::testing::AssertionResult Near(const Vector2 &expected, const Vector2 &actual) {
    if (std::fabs(expected.x - actual.x) < 1e-5f && std::fabs(expected.y - actual.y) < 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not ("
                                         << expected.x << ", " << expected.y << ")";
}

struct Quad {
    Vector2 corner[4];
    float u[4], v[4];
};

class TongueCurveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        ASSERT_TRUE(env.WriteImage("game/tongue.png", 24, 8));
        env.recorder->Clear();
    }

    std::vector<Quad> Quads() const {
        std::vector<Quad> quads;
        for (const KvRecorder::Call &call : env.Calls("DrawQuad")) {
            EXPECT_EQ("game/tongue.png", call.text);
            Quad q;
            for (int i = 0; i < 4; i++) {
                const double *n = &call.numbers.at((size_t)i * 6);
                q.corner[i] = Vector2((float)n[0], (float)n[1]);
                q.u[i] = (float)n[4];
                q.v[i] = (float)n[5];
            }
            quads.push_back(q);
        }
        return quads;
    }

    static Vector2 Middle(const Vector2 &a, const Vector2 &b) { return (a + b) * 0.5f; }

    GameTestEnv env;
};

TEST_F(TongueCurveTest, NineteenQuadsRunFromTheMouthToThePieceWithTheTextureOnceAlongThem) {
    TongueCurve tongue;
    tongue.SetControlScale(0.2f);
    tongue.Load();
    EXPECT_EQ(1.0f, tongue.GetControlScale());
    tongue.SetStart(1.0f, 2.0f, -kPi / 2.0f);
    tongue.SetEnd(7.0f, 2.0f, kPi / 2.0f + 0.4f);
    tongue.SetStartLength(2.0f);
    tongue.SetEndLength(1.5f);
    tongue.Draw();
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(19u, quads.size());
    EXPECT_TRUE(Near(Vector2(1.0f, 2.0f), Middle(quads[0].corner[0], quads[0].corner[1])));
    EXPECT_TRUE(Near(Vector2(7.0f, 2.0f), Middle(quads[18].corner[2], quads[18].corner[3])));
    for (int i = 0; i < 19; i++) {
        SCOPED_TRACE(i);
        const Quad &q = quads[(size_t)i];
        EXPECT_FLOAT_EQ(i / 19.0f, q.v[0]);
        EXPECT_FLOAT_EQ(i / 19.0f, q.v[1]);
        EXPECT_FLOAT_EQ((i + 1) / 19.0f, q.v[2]);
        EXPECT_FLOAT_EQ((i + 1) / 19.0f, q.v[3]);
        EXPECT_EQ((std::vector<float>{0, 1, 0, 1}), std::vector<float>(q.u, q.u + 4));
        EXPECT_NEAR(2.0f * kHalfWidth, (q.corner[1] - q.corner[0]).Length(), kWidthTolerance);
        // One strip: each quad starts on the edge where the one before ended.
        if (i > 0) {
            EXPECT_TRUE(Near(quads[(size_t)i - 1].corner[2], q.corner[0]));
            EXPECT_TRUE(Near(quads[(size_t)i - 1].corner[3], q.corner[1]));
        }
    }
    tongue.Unload();
    EXPECT_EQ(1, env.recorder->Count("ReleaseBitmap", "game/tongue.png"));
}

TEST_F(TongueCurveTest, NeitherControlReachesFurtherThanTheDistanceBetweenTheEnds) {
    // Ends 3 apart on the x axis, both controls pointing up (-y): the bulge at the middle is the
    // sum of the two control vectors after the cap.
    struct Case {
        float start_length, end_length, control_scale;
        float bulge;
    } cases[] = {
        {100.0f, 100.0f, 1.0f, 6.0f}, // both capped at 3
        {1.0f, 2.0f, 1.0f, 3.0f},     // neither reaches 3
        {10.0f, 0.5f, 0.5f, 3.25f},   // 5 capped at 3, and 0.25
        {2.0f, 2.0f, 0.0f, 0.0f},     // no control at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bulge);
        DynArray<TonguePoint> points;
        BuildTongueLine(Vector2(0.0f, 0.0f), -kPi / 2.0f, c.start_length, Vector2(3.0f, 0.0f),
                        -kPi / 2.0f, c.end_length, c.control_scale, &points);
        ASSERT_EQ(20, points.Count());
        for (int i = 0; i < 20; i++) {
            float t = i / 19.0f;
            EXPECT_NEAR(3.0f * t, points[i].position.x, 1e-4f) << i;
            EXPECT_NEAR(-c.bulge * sinf(t * kPi), points[i].position.y, 1e-4f) << i;
        }
    }
}

TEST_F(TongueCurveTest, ABulgeThatWouldLeaveTheViewIsShortenedToItsEdge) {
    // Ends 3 apart on the x axis, both controls up (-y): without a view the line's highest points
    // (the two nearest its middle) stand 6 x sin(9/19 pi) above the ends. The view's top edge
    // decides how high they may go; ends outside the view keep their places and bend freely.
    const float peak = sinf(9.0f / 19.0f * kPi);
    struct Case {
        const char *what;
        Vector2 start, end;
        float top;     // the view's top edge (y)
        float highest; // the line's highest point (y)
    } cases[] = {
        {"room enough", Vector2(0.0f, 0.0f), Vector2(3.0f, 0.0f), -10.0f, -6.0f * peak},
        {"shortened to the edge", Vector2(0.0f, 0.0f), Vector2(3.0f, 0.0f), -2.0f, -2.0f},
        {"ends on the edge: straight", Vector2(0.0f, 0.0f), Vector2(3.0f, 0.0f), 0.0f, 0.0f},
        {"ends above the view", Vector2(0.0f, -5.0f), Vector2(3.0f, -5.0f), 0.0f,
         -5.0f - 6.0f * peak},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TongueView view = {Vector2(-100.0f, c.top), Vector2(100.0f, 100.0f)};
        DynArray<TonguePoint> points;
        BuildTongueLine(c.start, -kPi / 2.0f, 100.0f, c.end, -kPi / 2.0f, 100.0f, 1.0f, &points,
                        &view);
        ASSERT_EQ(20, points.Count());
        EXPECT_TRUE(Near(c.start, points[0].position));
        EXPECT_TRUE(Near(c.end, points[19].position));
        // The same half sine, of the height the view leaves.
        for (int i = 0; i < 20; i++) {
            float t = i / 19.0f;
            EXPECT_NEAR(c.start.y + (c.highest - c.start.y) * sinf(t * kPi) / peak,
                        points[i].position.y, 1e-4f)
                << i;
        }
    }
}

TEST_F(TongueCurveTest, AStraightTongueKeepsItsWidthAndOneOfNoLengthDrawsNoNaN) {
    // Controls that cancel out: a straight strip along the x axis.
    DrawTongueStrip(Vector2(0.0f, 0.0f), 0.0f, 1.0f, Vector2(5.0f, 0.0f), kPi, 1.0f, 1.0f,
                    1.0f / 30.0f);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(19u, quads.size());
    for (const Quad &q : quads)
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(kHalfWidth, std::fabs(q.corner[i].y), kWidthTolerance);

    env.recorder->Clear();
    DrawTongueStrip(Vector2(2.0f, 3.0f), 0.3f, 5.0f, Vector2(2.0f, 3.0f), 1.2f, 5.0f, 1.0f,
                    1.0f / 30.0f);
    quads = Quads();
    ASSERT_EQ(19u, quads.size());
    for (const Quad &q : quads)
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(Near(Vector2(2.0f, 3.0f), q.corner[i])) << "the strip shrinks to the point";

    DynArray<TonguePoint> points;
    BuildTongueLine(Vector2(1.0f, 1.0f), 0.0f, 0.0f, Vector2(1.0f, 1.0f), 0.0f, 0.0f, 1.0f,
                    &points);
    ComputeTongueNormals(&points);
    for (int i = 0; i < points.Count(); i++)
        EXPECT_TRUE(Near(Vector2(0.0f, 0.0f), points[i].normal)) << i;
}

} // namespace
