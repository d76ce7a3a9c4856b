// Drawing a pool: the transform and state around the particles, which particles are drawn and in
// what order, and what each draw callback hands to kv (place, turn, size, the opacity product,
// colour, blend; the streak's two ends; the trail's ribbon of quads and its head).
#include "particles/particle-draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap-test-env.h"
#include "kv-recorder.h"
#include "particles/particle-graph.h"
#include "particles/particle-pool.h"
#include "test-font.h"

namespace {

using Calls = std::vector<KvRecorder::Call>;

// Reduces each recorded call to its name, so a test can assert the whole sequence first and only
// then index into the calls by position for their numbers.
std::vector<std::string> RowsOf(const Calls &calls) {
    std::vector<std::string> rows;
    for (const KvRecorder::Call &call : calls)
        rows.push_back(call.row);
    return rows;
}

// The size check comes first so the loop cannot read past the shorter list. An ASSERT in a helper
// returns from the helper alone, so the calling test goes on after a mismatch.
void ExpectNumbers(const std::vector<double> &expected, const std::vector<double> &numbers,
                   const std::string &what, double tolerance = 1e-5) {
    ASSERT_EQ(expected.size(), numbers.size()) << what;
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(expected[i], numbers[i], tolerance) << what << " number " << i;
}

// No test here calls Update. Ages are set by hand, so a particle's life fraction t is exactly age
// / age_to_die and the expected numbers can be worked out on paper.
class ParticleDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.WriteImage("fx/dot.png", 8, 8, Rgba{255, 255, 255, 255}));
        ASSERT_TRUE(env.WriteImage("fx/ribbon.png", 8, 8, Rgba{255, 255, 255, 255}));
        dot = kv->GetBitmap("fx/dot.png");
        ribbon = kv->GetBitmap("fx/ribbon.png");
        pool.SetGravity(Vector2(0.0f, 0.0f));
    }

    Calls Draw() {
        // Clearing first leaves out the calls made while the test was being set up and those of an
        // earlier draw, so index 0 is the first call of this draw.
        recorder.Clear();
        pool.Draw();
        return recorder.Calls();
    }

    // The calls one particle's callback makes, inside a pool drawing at the given alpha.
    Calls DrawOne(Particle *p, float pool_alpha = 1.0f) {
        // The draw callbacks multiply this global into their opacity. pool.Draw sets it from the
        // pool's alpha, so calling a callback directly means setting it by hand.
        particle_draw_alpha = pool_alpha;
        recorder.Clear();
        p->draw(p);
        return recorder.Calls();
    }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the recorder and the pool and outlives both. Building the pool also fills the shared graphs,
    // such as graph_grow, that the tests point to.
    BitmapTestEnv env;
    KvRecorder recorder;
    ParticlePool pool{16};
    KvBitmap *dot = nullptr;
    KvBitmap *ribbon = nullptr;
};

TEST_F(ParticleDrawTest, APoolDrawsItsBornParticlesOldestFirstInsideItsTransform) {
    pool.SetPosition(Vector2(10.0f, 20.0f));
    pool.SetScale(2.0f);
    pool.SetDrawScale(0.5f);
    pool.SetAlpha(0.5f);
    Particle *first = pool.SpawnBitmapParticle(Vector2(1.0f, 1.0f), dot, 1.0f);
    Particle *unborn = pool.SpawnBitmapParticle(Vector2(2.0f, 2.0f), dot, 1.0f);
    // A negative age means not yet born. This particle sits between the other two, so the expected
    // sequence has room for two particles, not three.
    unborn->age = -0.1f;
    pool.SpawnBitmapParticle(Vector2(3.0f, 3.0f), dot, 1.0f);
    // Only the first particle is additive, so the blend recorded at index 3 shows that the oldest
    // particle is drawn first.
    first->blend = KV_BLEND_ADDITIVE;

    Calls calls = Draw();
    std::vector<std::string> bitmap_rows = {"SetBlend", "SetColor", "SetAlpha", "DrawBitmapRS"};
    // Three calls open the draw, each born particle adds four and five close it. That puts the
    // first particle at indices 3 to 6, the third at 7 to 10 and the closing calls at 11 to 15.
    std::vector<std::string> expected = {"PushTransform", "SetBlend", "SetColor"};
    for (int i = 0; i < 2; i++)
        expected.insert(expected.end(), bitmap_rows.begin(), bitmap_rows.end());
    expected.insert(expected.end(),
                    {"PopTransform", "SetColor", "SetBlend", "SetTextAlign", "SetAlpha"});
    ASSERT_EQ(expected, RowsOf(calls));

    // A pool point p lands at 0.5 x (p - (10, 20) x 2).
    Matrix4 m;
    // The pool position is multiplied by the pool scale, and the draw scale then shrinks the
    // whole: the translation is -20 x 0.5 = -10 and -40 x 0.5 = -20. The particle at (1, 1)
    // therefore lands at (-9.5, -19.5).
    Matrix4::SetTransform2D(m, Vector2(-20.0f, -40.0f), 0.0f, 0.5f);
    ExpectNumbers(std::vector<double>(m.m, m.m + 16), calls[0].numbers, "transform");
    EXPECT_FLOAT_EQ(0.5f, m.m[0]);
    EXPECT_FLOAT_EQ(-10.0f, m.m[3]);
    EXPECT_FLOAT_EQ(-20.0f, m.m[7]);
    ExpectNumbers({0}, calls[1].numbers, "blend before");
    ExpectNumbers({1, 1, 1}, calls[2].numbers, "colour before");
    ExpectNumbers({1}, calls[3].numbers, "first particle's blend");
    // The callback passes the particle's own pool coordinates, then angle and scale; the pushed
    // transform alone moves them to their place.
    ExpectNumbers({1, 1, 0, 1}, calls[6].numbers, "first particle");
    ExpectNumbers({0.5}, calls[5].numbers, "pool alpha times a new particle's");
    ExpectNumbers({3, 3, 0, 1}, calls[10].numbers, "third particle");
    ExpectNumbers({1, 1, 1}, calls[12].numbers, "colour after");
    ExpectNumbers({0}, calls[13].numbers, "blend after");
    ExpectNumbers({0}, calls[14].numbers, "text align after");
    ExpectNumbers({1}, calls[15].numbers, "alpha after");
    EXPECT_FLOAT_EQ(0.5f, particle_draw_alpha);
}

TEST_F(ParticleDrawTest, ABitmapParticleMultipliesItsOpacitiesAndFollowsItsGraphs) {
    ParticleColorGraph tint;
    // A graph with a single point gives that point's value at every t, so the tint is the same
    // factor whatever the age.
    tint.AddPoint(0.0f, Vector3(0.5f, 0.5f, 1.0f));
    Particle *p = pool.SpawnBitmapParticle(Vector2(4.0f, 5.0f), dot, 2.0f);
    p->age = 0.5f; // t = 0.25
    p->alpha = 0.8f;
    p->scale = 2.0f;
    p->scale_graph = &graph_grow;
    // The colour's fourth component is 0 here, yet the expected opacity stays 0.3: it takes no
    // part in the product.
    p->color = ColorRGBA(0.5f, 1.0f, 0.25f, 0.0f);
    p->color_graph = &tint;
    p->start_angle = 1.0f;
    p->end_angle = 3.0f;
    p->blend = KV_BLEND_ADDITIVE;
    p->motion = [](const Particle *) { return Vector2(3.0f, -1.0f); };

    Calls calls = DrawOne(p, 0.5f);
    ASSERT_EQ((std::vector<std::string>{"SetBlend", "SetColor", "SetAlpha", "DrawBitmapRS"}),
              RowsOf(calls));
    ExpectNumbers({1}, calls[0].numbers, "blend");
    // Component by component: 0.5 x 0.5, 1 x 0.5 and 0.25 x 1.
    ExpectNumbers({0.25, 0.5, 0.25}, calls[1].numbers, "colour times the colour graph");
    // 0.5 (pool) x 0.8 x fade-out at 0.25.
    ExpectNumbers({0.3}, calls[2].numbers, "opacity");
    // At the motion offset, turned a quarter of the way from 1 to 3, scaled 2 x grow (0.25).
    ExpectNumbers({7, 4, 1.5, 2.25}, calls[3].numbers, "bitmap");
    EXPECT_EQ("fx/dot.png", calls[3].text);
}

TEST_F(ParticleDrawTest, ATextParticleIsCentredScaledAndTurnedAndPutsTheTextTransformBack) {
    ASSERT_TRUE(env.tree.WriteRes("fonts/mono.mft", testfont::MonospacedFont(6)));
    KvFont *font = kv->GetFont("fonts/mono.mft");
    ASSERT_NE(nullptr, font);
    Particle *p = pool.SpawnTextParticle(Vector2(50.0f, 60.0f), font, 4.0f, "x%d", 3);
    // A quarter of the life of 4 has passed, so the angle is a quarter of the way from 0 to 0.4,
    // which is 0.1, and the default fade-out leaves an opacity of 0.75.
    p->age = 1.0f;
    p->scale = 3.0f;
    p->end_angle = 0.4f;
    p->color = ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f);

    Calls calls = DrawOne(p);
    ASSERT_EQ((std::vector<std::string>{"SetBlend", "SetTextAlign", "SetColor", "SetAlpha",
                                        "SetTextTransform", "DrawText", "SetTextTransform"}),
              RowsOf(calls));
    ExpectNumbers({12}, calls[1].numbers, "centred both ways");
    ExpectNumbers({0.2, 0.4, 0.6}, calls[2].numbers, "colour");
    ExpectNumbers({0.75}, calls[3].numbers, "opacity");
    ExpectNumbers({3, 3, 0.1}, calls[4].numbers, "text transform");
    ExpectNumbers({50, 60}, calls[5].numbers, "text place");
    EXPECT_EQ("x3", calls[5].text);
    EXPECT_EQ(font, calls[5].pointer);
    // The text transform is kv state that would otherwise stay in force for later text, so the
    // callback resets it itself. Blend, colour, alignment and alpha are put back by the pool after
    // its last particle.
    ExpectNumbers({1, 1, 0}, calls[6].numbers, "neutral text transform");
}

TEST_F(ParticleDrawTest, AStreakRunsFromItsPositionToItsEndFadingTowardsItsPosition) {
    ParticleColorGraph tint;
    tint.AddPoint(0.0f, Vector3(1.0f, 0.5f, 0.5f));
    Particle *p = pool.SpawnBitmapParticle(Vector2(1.0f, 2.0f), dot, 1.0f);
    // A streak starts as a bitmap particle and differs by its callback and the fields set below.
    p->draw = DrawStreakParticle;
    p->end = Vector2(30.0f, 40.0f);
    p->thickness = 3.0f;
    p->streak_alpha = 0.5f;
    // The constant graph is 1 at every t, which keeps the age out of the expected opacities.
    p->alpha_graph = &graph_constant;
    p->alpha = 0.8f;
    p->color_graph = &tint;
    p->color = ColorRGBA(0.5f, 1.0f, 1.0f, 1.0f);
    p->blend = KV_BLEND_ADDITIVE;
    // The motion offset is large on purpose: the expected ends stay at (1, 2) and (30, 40), so a
    // streak ignores it.
    p->motion = [](const Particle *) { return Vector2(100.0f, 100.0f); };

    Calls calls = DrawOne(p, 0.5f);
    // There is no SetColor or SetAlpha, because the line call carries a colour and opacity for
    // each end: the two points, the two widths, then red, green, blue and opacity at the position
    // and at the far end.
    ASSERT_EQ((std::vector<std::string>{"SetBlend", "DrawBitmapLine"}), RowsOf(calls));
    ExpectNumbers({1}, calls[0].numbers, "blend");
    // The far end at opacity a = 0.5 x 0.8 = 0.4; the position end at 0.5 x a x 0.5 = 0.1.
    ExpectNumbers({1, 2, 30, 40, 3, 3, 0.5, 0.5, 0.5, 0.1, 0.5, 0.5, 0.5, 0.4}, calls[1].numbers,
                  "line");
}

TEST_F(ParticleDrawTest, ATrailDrawsOneQuadPerSegmentAfterTheFirstWithItsHeadOnTheParticle) {
    // The depth comes back as the third number of every vertex in the quads.
    kv->SetDepth(0.25f);
    Particle *p = pool.SpawnTrailParticle(Vector2(40.0f, 0.0f), ribbon, 4.0f, 2.0f);
    p->age = 1.0f; // t = 0.25
    p->alpha = 0.5f;
    p->alpha_graph = &graph_constant;
    p->color = ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f);
    p->trail->graph_alpha = &graph_fade_out;
    p->trail->graph_thickness = &graph_grow;
    // The normals start out along the ribbon, which is wrong for drawing, so the check below can
    // tell that the draw worked them out anew.
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f})
        p->trail->points.Add(ParticleTrailPoint{Vector2(x, 0.0f), Vector2(1.0f, 0.0f), 0.0f});

    Calls calls = DrawOne(p);
    ASSERT_EQ(
        (std::vector<std::string>{"SetBlend", "SetColor", "DrawQuad", "SetColor", "DrawQuad"}),
        RowsOf(calls));
    // The head moved onto the particle, every normal now points across the ribbon.
    const DynArray<ParticleTrailPoint> &points = p->trail->points;
    // Drawing writes to the trail: the newest point, laid at x = 30, is moved to the particle at x
    // = 40 so the ribbon leaves no gap behind it.
    EXPECT_FLOAT_EQ(40.0f, points[3].position.x);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(0.0f, points[i].normal.x, 1e-5f) << i;
        EXPECT_NEAR(1.0f, points[i].normal.y, 0.005f) << i;
    }
    // The particle's colour is packed into the vertices, so the current colour has to be white or
    // it would tint the ribbon a second time.
    ExpectNumbers({1, 1, 1}, calls[1].numbers, "white");
    EXPECT_EQ("fx/ribbon.png", calls[2].text);
    // Point k sits at k/3 of the trail, taken at t: point 1 at 1/12, point 2 at 1/6.
    // Opacity 0.5 x fade-out there, packed with the particle's colour; half-width 2 x grow.
    auto argb = [](float opacity) {
        // The opacity is cut to a whole byte, not rounded: at point 1 it is 0.5 x 11/12 x 255 =
        // 116.875, which packs as 116. The cast to unsigned comes before the shift so that a high
        // opacity cannot run into a sign bit.
        return (double)((uint32_t)(int)(opacity * 255.0f) << 24 | 0xff7f00u);
    };
    double w1 = 2.0 * (1.0 + 0.5 / 12.0), w2 = 2.0 * (1.0 + 0.5 / 6.0);
    double a1 = argb(0.5f * (1.0f - 1.0f / 12.0f)), a2 = argb(0.5f * (1.0f - 1.0f / 6.0f));
    // Each vertex is x, y, depth, packed colour, u and v. The two vertices on the positive side of
    // the normal come first, then the two on the negative side. The tolerance is wider because the
    // half-widths depend on approximate normals.
    ExpectNumbers({10, w1,  0.25, a1, 0.1, 0, 20, w2,  0.25, a2, 0.9, 0,
                   10, -w1, 0.25, a1, 0.1, 1, 20, -w2, 0.25, a2, 0.9, 1},
                  calls[2].numbers, "first drawn segment", 0.01);
    EXPECT_NEAR(40.0, calls[4].numbers[6], 1e-4);
}

TEST_F(ParticleDrawTest, AShortTrailDrawsOnlyItsHeadInTheParticlesOwnColour) {
    ParticleColorGraph tint;
    // A black tint would turn the head black if it were applied, so the unchanged colour expected
    // below proves that the head skips the colour graph.
    tint.AddPoint(0.0f, Vector3(0.0f, 0.0f, 0.0f));
    Particle *p = pool.SpawnTrailParticle(Vector2(9.0f, 9.0f), ribbon, 1.0f, 2.0f);
    p->bitmap = dot;
    p->color = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    p->color_graph = &tint;
    // Two points have just the one segment that is never drawn, so no quad appears. The rows after
    // the first SetBlend are those of a bitmap particle, drawn for the head.
    for (int i = 0; i < 2; i++)
        p->trail->points.Add(ParticleTrailPoint{Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), 0.0f});

    Calls calls = DrawOne(p);
    ASSERT_EQ(
        (std::vector<std::string>{"SetBlend", "SetBlend", "SetColor", "SetAlpha", "DrawBitmapRS"}),
        RowsOf(calls));
    ExpectNumbers({0.25, 0.5, 0.75}, calls[2].numbers, "head colour without the graph");
    ExpectNumbers({9, 9, 0, 1}, calls[4].numbers, "head");
    // Without a head bitmap nothing is drawn at all.
    p->bitmap = nullptr;
    EXPECT_EQ((std::vector<std::string>{"SetBlend"}), RowsOf(DrawOne(p)));
}

} // namespace
