/*
 * Checks what the physics debug drawing sends to the engine by reading back the recorded drawing
 * calls. One test calls the drawer directly for each kind of shape, the other goes through the
 * manager's Draw with a real world and a held key. Both reduce the record to colours, lines and
 * alpha changes, then compare these in order, so an extra call fails as surely as a missing one.
 * Calls pile up in the recorder, so it has to be cleared just before each drawing under test.
 */
#include "physics/physics-debug-draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics-world-env.h"

namespace {

using Numbers = std::vector<double>;

class DebugDrawTest : public ::testing::Test, public PhysicsWorldEnv {
  protected:
    // The rows called since the recorder was last cleared, leaving out the ones that only read.
    std::vector<KvRecorder::Call> Drawn() const {
        std::vector<KvRecorder::Call> drawn;
        for (const KvRecorder::Call &call : physics.recorder.Calls()) {
            // Alpha changes are kept although no outline should make one: a stray one then upsets
            // the expected number of calls.
            if (call.row == "SetColor" || call.row == "DrawLine" || call.row == "SetAlpha")
                drawn.push_back(call);
        }
        return drawn;
    }

    // A failed ASSERT leaves only this helper, not the calling test, so a caller must make sure
    // for itself that the call it passes exists.
    static void ExpectColour(const KvRecorder::Call &call, const b2Color &colour) {
        ASSERT_EQ("SetColor", call.row);
        ASSERT_EQ(3u, call.numbers.size());
        EXPECT_NEAR(colour.r, call.numbers[0], 1e-6);
        EXPECT_NEAR(colour.g, call.numbers[1], 1e-6);
        EXPECT_NEAR(colour.b, call.numbers[2], 1e-6);
    }

    // The lines from index `from` on form one closed loop round the centre at the radius.
    static void ExpectCircle(const std::vector<KvRecorder::Call> &calls, size_t from,
                             const b2Vec2 &centre, float radius, size_t lines) {
        // The circle must be the last thing in the list; a caller with more calls after it passes
        // a shortened copy.
        ASSERT_EQ(from + lines, calls.size());
        for (size_t i = from; i < calls.size(); i++) {
            ASSERT_EQ("DrawLine", calls[i].row);
            const Numbers &n = calls[i].numbers;
            // Only the start of each line is measured against the radius. The ends are covered by
            // the checks that each meets the next start and that the last meets the first.
            EXPECT_NEAR(radius, std::hypot(n[0] - centre.x, n[1] - centre.y), 1e-4);
            if (i + 1 < calls.size()) {
                EXPECT_NEAR(n[2], calls[i + 1].numbers[0], 1e-5);
                EXPECT_NEAR(n[3], calls[i + 1].numbers[1], 1e-5);
            }
        }
        EXPECT_NEAR(calls[from].numbers[0], calls.back().numbers[2], 1e-4) << "closed";
        EXPECT_NEAR(calls[from].numbers[1], calls.back().numbers[3], 1e-4);
    }

    PhysicsDebugDraw drawer;
};

TEST_F(DebugDrawTest, EveryShapeIsAnOutlineInItsOwnColour) {
    // The alpha of 0.1 must leave no trace: the exact call counts below have no room for a
    // SetAlpha.
    const b2Color colour(0.25f, 0.5f, 0.75f, 0.1f);
    const b2Vec2 triangle[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 2.0f}};
    // Three corners give three lines, the last one leading back to the first corner. These values
    // are exact in floating point, so they can be compared without a tolerance.
    const std::vector<Numbers> loop = {{0, 0, 1, 0}, {1, 0, 0, 2}, {0, 2, 0, 0}};

    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid polygon" : "polygon");
        physics.recorder.Clear();
        if (solid)
            drawer.DrawSolidPolygon(triangle, 3, colour);
        else
            drawer.DrawPolygon(triangle, 3, colour);
        std::vector<KvRecorder::Call> calls = Drawn();
        ASSERT_EQ(4u, calls.size());
        ExpectColour(calls[0], colour);
        for (size_t i = 0; i < loop.size(); i++)
            EXPECT_EQ(loop[i], calls[i + 1].numbers);
    }

    // KV_DrawCircle at scale 1 draws 10 + radius / 2 lines.
    const b2Vec2 centre(1.0f, 2.0f);
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid circle" : "circle");
        physics.recorder.Clear();
        if (solid)
            drawer.DrawSolidCircle(centre, 4.0f, b2Vec2(1.0f, 0.0f), colour);
        else
            drawer.DrawCircle(centre, 4.0f, colour);
        std::vector<KvRecorder::Call> calls = Drawn();
        ASSERT_FALSE(calls.empty());
        ExpectColour(calls[0], colour);
        // Radius 4 gives 10 + 4/2 = 12 lines. The solid circle gets the same number, so its axis
        // is not drawn as an extra line.
        ExpectCircle(calls, 1, centre, 4.0f, 12);
    }

    physics.recorder.Clear();
    drawer.DrawSegment(b2Vec2(1.0f, 2.0f), b2Vec2(3.0f, 4.0f), colour);
    std::vector<KvRecorder::Call> calls = Drawn();
    ASSERT_EQ(2u, calls.size());
    ExpectColour(calls[0], colour);
    EXPECT_EQ((Numbers{1, 2, 3, 4}), calls[1].numbers);

    physics.recorder.Clear();
    b2Transform transform;
    transform.SetIdentity();
    drawer.DrawTransform(transform);
    calls = Drawn();
    // A transform sets the colour to white but draws no line.
    ASSERT_EQ(1u, calls.size());
    ExpectColour(calls[0], b2Color(1.0f, 1.0f, 1.0f));

    physics.recorder.Clear();
    drawer.DrawPoint(b2Vec2(1.0f, 1.0f), 3.0f, colour);
    // Looks at the unfiltered record: a point makes no engine call of any kind.
    EXPECT_TRUE(physics.recorder.Calls().empty());
}

TEST_F(DebugDrawTest, ADeveloperHoldingISeesTheWorldsShapesOnly) {
    Actor *box = Place(Shape("box", InfoNode("tags", "ATTACHED_TO_WORLD")), 2.0f, -1.0f);
    Actor *ball = Place(Shape("ball", InfoNode("type", "STATIC"), CircleArray(15.0f)), 5.0f, 0.0f);
    physics.developer.developer_mode = true;
    // 73 is the key code of the letter I.
    physics.developer.keys_held = {73};
    physics.recorder.Clear();

    manager.Draw();

    // After the game's own drawing (white): the ball's outline, then the box's (Box2D walks the
    // newest body first), each after its colour; the weld joint, the bounding boxes and the
    // centres of mass are not shown.
    std::vector<KvRecorder::Call> calls = Drawn();
    // Skips to the first colour other than white. It also stops at a line, so that one drawn
    // before any such colour is not thrown away unnoticed but fails the count.
    size_t start = 0;
    while (start < calls.size() && calls[start].row != "DrawLine" &&
           !(calls[start].row == "SetColor" && calls[start].numbers != Numbers{1, 1, 1}))
        start++;
    calls.erase(calls.begin(), calls.begin() + (long)start);
    // The ball's colour and 10 lines, then the box's colour and 4 lines. The ball has radius 15 /
    // 30 = 0.5, and 10 + 0.25 is cut to 10.
    ASSERT_EQ(1u + 10u + 1u + 4u, calls.size());
    ExpectColour(calls[0], b2Color(0.5f, 0.9f, 0.5f)); // static
    ExpectCircle(std::vector<KvRecorder::Call>(calls.begin(), calls.begin() + 11), 1,
                 ball->GetBody()->GetPosition(), 0.5f, 10);
    ExpectColour(calls[11], b2Color(0.9f, 0.7f, 0.7f)); // awake, dynamic
    // The cast holds because the box's first fixture is a polygon.
    const b2PolygonShape *polygon =
        static_cast<const b2PolygonShape *>(box->GetBody()->GetFixtureList()->GetShape());
    for (int i = 0; i < 4; i++) {
        b2Vec2 a = b2Mul(box->GetBody()->GetTransform(), polygon->m_vertices[i]);
        b2Vec2 b = b2Mul(box->GetBody()->GetTransform(), polygon->m_vertices[(i + 1) % 4]);
        // Compared exactly, since the expected ends come from the body's own transform and corners
        // through the same Box2D function.
        EXPECT_EQ((Numbers{a.x, a.y, b.x, b.y}), calls[12 + i].numbers);
    }
    EXPECT_EQ(2, physics.recorder.Count("SetAlpha")) << "the world's own resets: outlines leave it";
}

} // namespace
