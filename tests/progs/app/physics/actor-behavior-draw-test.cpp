// The standard look of actors on the kv-level recorder: damage frames, the wobbles, the
// foreground bitmap, forcefield rings and previews.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "actor-test-access.h"
#include "game-behavior-env.h"
#include "physics/actor-drawing.h"
#include "physics/world-preview.h"

namespace {
const char *const kEdge = "game/forcefield-edge.png";
const char *const kBubble = "actors/gfx/forcefield.png";

class DefaultDrawingTest : public ::testing::Test, public GameBehaviorEnv {
  protected:
    void SetUp() override {
        // The last argument is the number of frames. Crate and lid have four, so frame 3 is their
        // last; plain.png is a single picture.
        WriteBitmap("actors/gfx/crate*.png", 30, 20, 4);
        WriteBitmap("actors/gfx/plain.png", 30, 20);
        WriteBitmap("actors/gfx/lid*.png", 10, 10, 4);
        WriteBitmap(kEdge, 16, 64);
        WriteBitmap(kBubble, 40, 40);
    }

    // A shape with the "DEFAULT" look.
    ActorShape *Drawn(const std::string &name, const std::string &info,
                      const std::string &geometry = BoxArray()) {
        // Properties in info follow the behaviour node. A test that leaves out geometry gets the
        // default box.
        return Shape(name, InfoNode("behavior", "DEFAULT") + info, geometry);
    }

    // One entry per SetBitmapFrame call for this bitmap, in the order of the calls, so comparing
    // with a one-element list also proves that the frame was set exactly once.
    std::vector<double> Frames(const std::string &bitmap) const {
        std::vector<double> frames;
        for (const KvRecorder::Call &call : Calls("SetBitmapFrame")) {
            if (call.text == bitmap)
                frames.push_back(call.numbers[0]);
        }
        return frames;
    }

    // The order of drawing is kept, which lets the ring tests find ring i at quad 6 * i.
    std::vector<KvRecorder::Call> Quads(const std::string &bitmap) const {
        std::vector<KvRecorder::Call> quads;
        for (const KvRecorder::Call &call : Calls("DrawQuad")) {
            if (call.text == bitmap)
                quads.push_back(call);
        }
        return quads;
    }

    std::vector<KvRecorder::Call> BitmapsDrawn(const std::string &bitmap) const {
        std::vector<KvRecorder::Call> drawn;
        for (const KvRecorder::Call &call : Calls("DrawBitmapRS")) {
            if (call.text == bitmap)
                drawn.push_back(call);
        }
        return drawn;
    }
};

// Vertex i of a recorded quad: x, y, z, colour, u, v.
Vector2 At(const KvRecorder::Call &quad, int i) {
    // Six numbers per vertex put vertex 2 at numbers 12 and 13. A quad has vertices 0 to 3, and i
    // is not checked.
    return Vector2((float)quad.numbers[6 * i], (float)quad.numbers[6 * i + 1]);
}
// The packed 32-bit colour is recorded as a double, which holds it exactly, so tests may compare
// it with EXPECT_EQ.
double Colour(const KvRecorder::Call &quad, int i) { return quad.numbers[6 * i + 3]; }

TEST_F(DefaultDrawingTest, DamageFramesFollowHealthAndAShapeWithoutHitPointsShowsItWornOut) {
    struct Case {
        const char *what;
        float hit_points;
        float health;
        double frame;
    };
    // The frame is trunc((1 - 1.3 x health / hit points) x 5), kept within 0 and 3. Health 77
    // gives 1 - 1.001, just below zero, hence frame 0; health 1 gives 4.9, which is cut to 3.
    const Case cases[] = {
        {"full health", 100.0f, 100.0f, 0},
        {"half: 1 - 0.65 = 0.35, x 5 = 1.75", 100.0f, 50.0f, 1},
        {"at 1/1.3 of the hit points the first frame still shows", 100.0f, 77.0f, 0},
        {"nearly gone", 100.0f, 1.0f, 3},
        {"zero", 100.0f, 0.0f, 3},
        {"below zero", 100.0f, -40.0f, 3},
        {"no hit points: worn out rather than a division by zero", 0.0f, 100.0f, 3},
        {"no hit points and no health", 0.0f, 0.0f, 3},
    };
    ActorShape *shape = Drawn("crate", InfoNode("bitmap", "actors/gfx/crate*.png"));
    Actor *actor = Place(shape, 1.0f, 2.0f);
    ASSERT_EQ(4, shape->GetBitmap()->frame_count);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One shape and one actor serve all the cases, so the recorder is emptied to leave a
        // single draw to look at.
        physics.recorder.Clear();
        // Hit points belong to the shape and health to the actor, so both are set anew for each
        // case.
        ActorShapeTestAccess(shape).settings.hit_points = c.hit_points;
        actor->SetHealth(c.health);
        actor->GetBehavior()->Draw(actor);
        EXPECT_EQ(std::vector<double>({c.frame}), Frames("actors/gfx/crate*.png"));
        ASSERT_EQ(1u, BitmapsDrawn("actors/gfx/crate*.png").size());
    }
}

TEST_F(DefaultDrawingTest, TheForegroundBitmapShowsTheWearOfTheActor) {
    struct Case {
        const char *what;
        float hit_points;
        float health;
        double frame;
    };
    // trunc((1 - clamp(health / hit points / 0.9)) x 4), the last frame at most.
    const Case cases[] = {
        {"above 90 %", 100.0f, 95.0f, 0},
        {"half", 100.0f, 50.0f, 1},
        {"worn out stays on the last frame", 100.0f, 0.0f, 3},
        {"no hit points", 0.0f, 100.0f, 3},
    };
    ActorShape *shape = Drawn("lidded", InfoNode("bitmap", "actors/gfx/crate*.png") +
                                            InfoNode("bitmap_fore", "actors/gfx/lid*.png"));
    // The angle of 0.5 differs from zero so that the check below can tell whether the lid turns
    // with its actor.
    Actor *actor = Place(shape, 1.0f, 2.0f, 0, LAYER_FOREGROUND, 0.5f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        physics.recorder.Clear();
        ActorShapeTestAccess(shape).settings.hit_points = c.hit_points;
        actor->SetHealth(c.health);
        actor->GetBehavior()->DrawForeground(actor);
        // Half health gives 1 - 0.5 / 0.9 = 0.444, times 4 = 1.78, so frame 1. Health 95 is above
        // 90 hit points and clamps to frame 0, and health 0 gives 4, which is cut to 3.
        EXPECT_EQ(std::vector<double>({c.frame}), Frames("actors/gfx/lid*.png"));
        std::vector<KvRecorder::Call> lid = BitmapsDrawn("actors/gfx/lid*.png");
        ASSERT_EQ(1u, lid.size());
        EXPECT_EQ(std::vector<double>({1.0, 2.0, 0.5}),
                  std::vector<double>(lid[0].numbers.begin(), lid[0].numbers.begin() + 3));
        // The fourth number is the scale: 30 pixels make one world unit.
        EXPECT_NEAR(1.0 / 30.0, lid[0].numbers[3], 1e-7);
    }
}

TEST_F(DefaultDrawingTest,
       FloatingActorsBobAndRockOutOfStepByTheirPhaseAndFloatingWinsOverSquishy) {
    struct Case {
        const char *what;
        int32_t time_ms;
        float phase;
        float y;
        float angle;
    };
    // At (2, 3): y = 3 + 0.1 sin w and angle 0.1 cos w, w = phase + 2 pi t over two seconds.
    const Case cases[] = {
        {"start", 0, 0.0f, 3.0f, 0.1f},
        {"a quarter turn", 500, 0.0f, 3.1f, 0.0f},
        {"half a turn", 1000, 0.0f, 3.0f, -0.1f},
        {"a full period later it is back", 2000, 0.0f, 3.0f, 0.1f},
        {"another actor a quarter turn ahead", 0, kPi / 2.0f, 3.1f, 0.0f},
        {"three quarters", 1500, 0.0f, 2.9f, 0.0f},
    };
    int n = 0;
    // The same table must hold for both tag lists. If squishy won in the second, the actor would
    // come out as a quad and the DrawQuad count below would not be 0.
    for (const char *tags : {"DRAW_FLOATING", "DRAW_FLOATING,DRAW_SQUISHY"}) {
        SCOPED_TRACE(tags);
        // The counter gives each shape a name of its own.
        ActorShape *shape =
            Drawn("float" + std::to_string(n++),
                  InfoNode("bitmap", "actors/gfx/plain.png") + InfoNode("tags", tags));
        Actor *actor = Place(shape, 2.0f, 3.0f);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            physics.recorder.Clear();
            SetWaveTime(c.time_ms);
            // The phase is overwritten so that w depends on the case alone. A phase of pi / 2 at
            // time 0 gives the same w as phase 0 at 500 ms, hence y = 3.1 in both.
            ActorTestAccess(*actor).phase = c.phase;
            actor->GetBehavior()->Draw(actor);
            EXPECT_EQ(0, physics.recorder.Count("DrawQuad"));
            std::vector<KvRecorder::Call> drawn = BitmapsDrawn("actors/gfx/plain.png");
            ASSERT_EQ(1u, drawn.size());
            EXPECT_NEAR(2.0, drawn[0].numbers[0], 1e-5);
            EXPECT_NEAR(c.y, drawn[0].numbers[1], 1e-5);
            EXPECT_NEAR(c.angle, drawn[0].numbers[2], 1e-5);
        }
        manager.FreeActor(actor);
    }
}

TEST_F(DefaultDrawingTest, SquishyActorsStretchOneWayWhileTheyShrinkTheOther) {
    ActorShape *shape = Drawn("jelly", InfoNode("bitmap", "actors/gfx/plain.png") +
                                           InfoNode("tags", "DRAW_SQUISHY"));
    Actor *actor = Place(shape, 2.0f, 3.0f);
    ActorTestAccess(*actor).phase = 0.0f;
    // Half faded leaves an alpha of 0.5 x 255 = 127.5, cut to 0x7f, the top byte of the colour
    // expected below.
    actor->FadeFurther(0.5f);
    // With phase 0, 500 ms is a quarter of the two-second period, where the stretch is at its
    // largest: 2.5 % wider and 2.5 % lower.
    SetWaveTime(500); // sin w = 1
    actor->GetBehavior()->Draw(actor);
    EXPECT_EQ(0, physics.recorder.Count("DrawBitmapRS"));
    std::vector<KvRecorder::Call> quads = Quads("actors/gfx/plain.png");
    ASSERT_EQ(1u, quads.size());
    // 30 x 20 pixels at 1/30: half extents 0.5 x 1.025 and 1/3 x 0.975, corners in quad order.
    float hx = 0.5f * 1.025f, hy = (1.0f / 3.0f) * 0.975f;
    const Vector2 corners[4] = {
        {2 - hx, 3 - hy}, {2 + hx, 3 - hy}, {2 - hx, 3 + hy}, {2 + hx, 3 + hy}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(corners[i].x, At(quads[0], i).x, 1e-5);
        EXPECT_NEAR(corners[i].y, At(quads[0], i).y, 1e-5);
        EXPECT_EQ((double)0x7fffffffu, Colour(quads[0], i)) << "white at the fading alpha";
        // Bit 0 of the index picks the right-hand side and bit 1 the larger y, and the texture
        // coordinates follow the same order as the corners.
        EXPECT_EQ((double)(i & 1), quads[0].numbers[6 * i + 4]);
        EXPECT_EQ((double)(i >> 1), quads[0].numbers[6 * i + 5]);
    }
}

TEST_F(DefaultDrawingTest, SquashedBitmapsTurnAroundTheirCentre) {
    KvBitmap *bitmap = kv->GetBitmap("actors/gfx/plain.png"); // 30 x 20
    // Doubling the width makes the half extents 30 x 10 pixels. A quarter turn maps (x, y) to (-y,
    // x), and the centre (1, 1) is added afterwards.
    DrawBitmapSquashed(bitmap, 1.0f, 1.0f, kPi / 2.0f, 2.0f, 1.0f, 1.0f);
    // A null bitmap is accepted and draws nothing, so the count below stays at one quad.
    DrawBitmapSquashed(nullptr, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    std::vector<KvRecorder::Call> quads = Calls("DrawQuad");
    ASSERT_EQ(1u, quads.size());
    // The top-left corner (-30, -10) turned a quarter: (10, -30).
    EXPECT_NEAR(11.0, At(quads[0], 0).x, 1e-4);
    EXPECT_NEAR(-29.0, At(quads[0], 0).y, 1e-4);
    // Vertex 3 is the opposite corner: (30, 10) turns into (-10, 30), and the centre moves it to
    // (-9, 31).
    EXPECT_NEAR(-9.0, At(quads[0], 3).x, 1e-4);
    EXPECT_NEAR(31.0, At(quads[0], 3).y, 1e-4);
}

// The point of a ring the first quad starts at, for a band not pushed outwards: three sevenths
// of the way from its inner to its outer vertex.
Vector2 RingPoint(const KvRecorder::Call &quad) {
    // Vertex 0 lies on the inner edge of the band and vertex 1 on the outer. The ring's own line
    // divides the band 0.75 to 1, so measuring there gives the ring's size whatever the width of
    // the band.
    Vector2 inner = At(quad, 0), outer = At(quad, 1);
    return inner + (outer - inner) * (0.75f / 1.75f);
}

TEST_F(DefaultDrawingTest, PolygonForcefieldsDrawARingPerLayerAndLeaveTheColourGreen) {
    struct Case {
        const char *tags;
        std::vector<float> sizes;
    };
    // Ring sizes are factors on the shape's outline, 0.25 apart. The two tags add up: one ring for
    // the first, two for the second, three for both.
    const Case cases[] = {
        {"FORCEFIELD", {0.95f}},
        {"DOUBLE_FORCEFIELD", {0.95f, 1.2f}},
        {"FORCEFIELD,DOUBLE_FORCEFIELD", {0.95f, 1.2f, 1.45f}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tags);
        // A 60-pixel square: corners 1 world unit from the centre on each axis.
        ActorShape *shape = Drawn(
            "shielded" + std::to_string(n++),
            InfoNode("bitmap", "actors/gfx/plain.png") + InfoNode("tags", c.tags), BoxArray(30.0f));
        Actor *actor = Place(shape, 5.0f, 5.0f);
        // RingPoint holds only for a forcefield at full strength, since a weaker one has its band
        // pushed outwards.
        ASSERT_FLOAT_EQ(1.0f, actor->GetForcefieldAlpha());
        physics.recorder.Clear();
        actor->GetBehavior()->DrawForeground(actor);

        // Square: 4 corners, 2 bulges, closed: 7 points, 6 pieces a ring.
        std::vector<KvRecorder::Call> quads = Quads(kEdge);
        ASSERT_EQ(6u * c.sizes.size(), quads.size());
        for (size_t i = 0; i < c.sizes.size(); i++) {
            SCOPED_TRACE(i);
            // Each ring takes six quads, so quad 6 * i opens ring i. With the actor at (5, 5) and
            // corners one unit out, the rings start at 4.05, 3.8 and 3.55 on both axes.
            Vector2 first = RingPoint(quads[6 * i]); // the corner (-30, -30) pixels
            EXPECT_NEAR(5.0 - c.sizes[i], first.x, 1e-4);
            EXPECT_NEAR(5.0 - c.sizes[i], first.y, 1e-4);
        }
        std::vector<KvRecorder::Call> colours = Calls("SetColor");
        ASSERT_FALSE(colours.empty());
        // Green is the last colour set, so whatever draws next must set its own colour.
        EXPECT_EQ(std::vector<double>({0.0, 1.0, 0.0}), colours.back().numbers);
        std::vector<std::string> rows = Rows();
        EXPECT_EQ("SetColor", rows.back()) << "nothing sets the colour back";
        manager.FreeActor(actor);
    }
}

TEST_F(DefaultDrawingTest, ACircleForcefieldDrawsItsForegroundBitmapButNoRing) {
    ActorShape *shape =
        Drawn("bubble",
              InfoNode("bitmap", "actors/gfx/plain.png") +
                  InfoNode("bitmap_fore", "actors/gfx/lid*.png") + InfoNode("tags", "FORCEFIELD"),
              CircleArray(15.0f));
    Actor *actor = Place(shape, 0.0f, 0.0f);
    actor->GetBehavior()->DrawForeground(actor);
    EXPECT_EQ(1u, BitmapsDrawn("actors/gfx/lid*.png").size());
    // A circle with the same tag gets no ring quads, and any blend mode that was set is the normal
    // one. The loop below also passes when no blend call was recorded.
    EXPECT_EQ(0, physics.recorder.Count("DrawQuad"));
    for (const KvRecorder::Call &blend : Calls("SetBlend"))
        EXPECT_EQ(KV_BLEND_NORMAL, blend.numbers[0]);
}

TEST_F(DefaultDrawingTest, AFadingForcefieldMovesItsBandOutwardsAsItBecomesTransparent) {
    struct Case {
        float strength;
        float outward; // world units
        double alpha_byte;
    };
    // The band moves out by 1 - strength, and the alpha is 255 x strength cut to a whole number:
    // 0.25 gives 63.75, so 63. At 0.001 the alpha is 0, yet the six quads are still drawn.
    const Case cases[] = {{1.0f, 0.0f, 255}, {0.25f, 0.75f, 63}, {0.001f, 0.999f, 0}};
    ActorShape *shape = Drawn("fading", InfoNode("tags", "FORCEFIELD"), BoxArray(30.0f));
    Actor *actor = Place(shape, 0.0f, 0.0f);
    Vector2 inner_at_full, outer_at_full;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strength);
        physics.recorder.Clear();
        ActorTestAccess(*actor).forcefield_alpha = c.strength;
        actor->GetBehavior()->DrawForeground(actor);
        std::vector<KvRecorder::Call> quads = Quads(kEdge);
        ASSERT_EQ(6u, quads.size());
        // The full-strength case must stay first in the table, because the later cases measure
        // their distance from the edges saved here.
        if (c.strength == 1.0f) {
            inner_at_full = At(quads[0], 0);
            outer_at_full = At(quads[0], 1);
        }
        // Both edges of the band move along the point's normal, a unit vector.
        EXPECT_NEAR(c.outward, (At(quads[0], 1) - outer_at_full).Length(), 1e-4);
        EXPECT_NEAR(c.outward, (At(quads[0], 0) - inner_at_full).Length(), 1e-4);
        EXPECT_LT(At(quads[0], 1).x, outer_at_full.x + 1e-6) << "out of the corner (-1, -1)";
        // Multiplying by 2 to the 24th shifts the alpha into the top byte above white: 63 becomes
        // 0x3fffffff.
        EXPECT_EQ(c.alpha_byte * 16777216.0 + 0xffffff, Colour(quads[0], 0));
    }
    // Exactly zero is a case of its own: unlike 0.001 it leaves no recorded call at all, not even
    // a colour change.
    ActorTestAccess(*actor).forcefield_alpha = 0.0f;
    physics.recorder.Clear();
    actor->GetBehavior()->DrawForeground(actor);
    EXPECT_TRUE(Rows().empty()) << "a gone forcefield without a foreground bitmap draws nothing";
}

TEST_F(DefaultDrawingTest, WithoutAMainBitmapTheForegroundAndRingsStillDraw) {
    ActorShape *shape = Drawn("ghost",
                              InfoNode("bitmap_fore", "actors/gfx/lid*.png") +
                                  InfoNode("tags", "FORCEFIELD,DRAW_SQUISHY"),
                              BoxArray(30.0f));
    ASSERT_EQ(nullptr, shape->GetBitmap());
    Actor *actor = Place(shape, 0.0f, 0.0f);
    actor->GetBehavior()->Draw(actor);
    // The squishy tag would call for a quad, so both ways of drawing are counted; without a main
    // bitmap neither happens.
    EXPECT_EQ(0, physics.recorder.Count("DrawBitmapRS") + physics.recorder.Count("DrawQuad"));
    actor->GetBehavior()->DrawForeground(actor);
    EXPECT_EQ(1u, BitmapsDrawn("actors/gfx/lid*.png").size());
    // One square ring is six quads, so the forcefield does not depend on the main bitmap.
    EXPECT_EQ(6u, Quads(kEdge).size());

    physics.recorder.Clear();
    WorldPreviewSprite sprite;
    sprite.SetFromActor(actor);
    // The preview skips the absent main bitmap and goes on to the foreground one, then shows the
    // forcefield as a bubble bitmap instead of a ring.
    actor->GetBehavior()->DrawPreview(&sprite);
    std::vector<std::string> drawn;
    for (const KvRecorder::Call &call : Calls("DrawBitmapRS"))
        drawn.push_back(call.text);
    EXPECT_EQ(std::vector<std::string>({"actors/gfx/lid*.png", kBubble}), drawn);
}

TEST_F(DefaultDrawingTest, PreviewsShowEveryBitmapUndamagedAndABubblePerForcefield) {
    struct Case {
        const char *tags;
        std::vector<double> bubble_scales;
    };
    // The first bubble is drawn at the sprite's scale of 0.5 and the second at 1.2 times that.
    // Both tags together still give two bubbles, although the same tags give three rings in the
    // world.
    const Case cases[] = {
        {"", {}},
        {"FORCEFIELD", {0.5}},
        {"DOUBLE_FORCEFIELD", {0.5, 0.6}},
        {"FORCEFIELD,DOUBLE_FORCEFIELD", {0.5, 0.6}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tags);
        ActorShape *shape =
            Drawn("previewed" + std::to_string(n++),
                  InfoNode("bitmap", "actors/gfx/crate*.png") +
                      InfoNode("bitmap2", "actors/gfx/plain.png") +
                      InfoNode("bitmap_fore", "actors/gfx/lid*.png") + InfoNode("tags", c.tags));
        Actor *actor = Place(shape, 0.0f, 0.0f);
        WorldPreviewSprite sprite;
        sprite.SetFromActor(actor);
        // Place, angle and scale are set after SetFromActor, so the values checked below are those
        // of the sprite and not of the actor at (0, 0).
        sprite.position = Vector2(40.0f, 50.0f);
        sprite.angle = 0.25f;
        sprite.scale = 0.5f;
        physics.recorder.Clear();
        actor->GetBehavior()->DrawPreview(&sprite);

        std::vector<std::string> order;
        for (const KvRecorder::Call &call : Calls("DrawBitmapRS")) {
            order.push_back(call.text);
            EXPECT_EQ(40.0, call.numbers[0]);
            EXPECT_EQ(50.0, call.numbers[1]);
            EXPECT_FLOAT_EQ(0.25f, (float)call.numbers[2]);
        }
        std::vector<std::string> expected = {"actors/gfx/crate*.png", "actors/gfx/plain.png",
                                             "actors/gfx/lid*.png"};
        // Bubbles come last, on top of the three bitmaps, one for each expected scale.
        expected.insert(expected.end(), c.bubble_scales.size(), kBubble);
        EXPECT_EQ(expected, order);
        std::vector<double> scales;
        for (const KvRecorder::Call &call : BitmapsDrawn(kBubble))
            scales.push_back(call.numbers[3]);
        ASSERT_EQ(c.bubble_scales.size(), scales.size());
        for (size_t i = 0; i < scales.size(); i++)
            EXPECT_NEAR(c.bubble_scales[i], scales[i], 1e-6);
        // Exactly one frame call per animated bitmap, and it picks the first frame.
        EXPECT_EQ(std::vector<double>({0}), Frames("actors/gfx/crate*.png"));
        EXPECT_EQ(std::vector<double>({0}), Frames("actors/gfx/lid*.png"));
        manager.FreeActor(actor);
    }
}

} // namespace
