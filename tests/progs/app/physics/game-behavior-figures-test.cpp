// The figures on foot: the human's blinking, stepping and facing, and the keyboard-driven
// trooper on real contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor-test-access.h"
#include "game-behavior-env.h"

namespace {

// Puts one HUMAN or TROOPER at a time into the world, sets its state by hand and calls its Draw or
// Update directly, so a case measures a single call. Results come back from the recorded drawing
// calls and the body's velocity. The trooper looks for ground and walls in its Box2D contacts, so
// its tests go through Settle before the call. The recorder keeps earlier drawing until it is
// cleared, and keys stay down until a test or the environment's destructor releases them.
class FigureTest : public ::testing::Test, public GameBehaviorEnv {
  protected:
    void SetUp() override { WriteBitmap("actors/gfx/man*.png", 30, 30, 4); }

    std::vector<double> MainFrames() const {
        std::vector<double> frames;
        for (const KvRecorder::Call &call : Calls("SetBitmapFrame")) {
            if (call.text == "actors/gfx/man*.png")
                frames.push_back(call.numbers[0]);
        }
        return frames;
    }

    // Steps until the world has made its contacts, then holds the keys.
    void Settle(const std::vector<int> &keys) {
        // Box2D creates contacts and finds them touching during a step. Stepping the world itself
        // goes round manager.Update, and the keys go down afterwards, so they first count in the
        // Update that the test calls.
        for (int i = 0; i < 3; i++)
            manager.GetWorld()->Step(0.02f, 6, 3);
        for (int key : keys)
            KV_SetKeyState(key, 2);
    }
};

// Traced for the blink: 50 ms is f = 0.017 and a cosine of 0.99, so shut; 2800 ms is f = 0.933 and
// 0.91, so open. The step rows fit a cycle that starts halfway: 600 / 800 + 0.5 wraps to 0.25,
// which is frame 1 of four.
TEST_F(FigureTest, AHumanBlinksNowAndThenAndStepsThroughItsFramesWhileItPatrols) {
    physics.StartGame(&manager);
    struct Case {
        const char *what;
        const char *tags;
        int32_t level_ms;
        double frame;
    };
    // Phase 0: a blink every 3 s, eyes shut while cos(2 pi f) > 0.94; steps: 800 ms a cycle.
    const Case cases[] = {
        {"eyes shut at the top of the cycle", "", 0, 1},
        {"still shut a little later", "", 50, 1},
        {"open", "", 1500, 0},
        {"open again before the next blink", "", 2800, 0},
        {"a quarter into a step", "MOVE_LEFT_RIGHT", 600, 1},
        {"three quarters of a step", "MOVE_LEFT_RIGHT", 200, 3},
        {"half a step", "MOVE_LEFT_RIGHT", 0, 2},
        {"a step later the same", "MOVE_LEFT_RIGHT", 800, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Actor *actor = Place(
            Behaving("HUMAN", InfoNode("bitmap", "actors/gfx/man*.png") + InfoNode("tags", c.tags)),
            0.0f, 0.0f);
        ActorTestAccess(*actor).phase = 0.0f;
        physics.game.level_time = c.level_ms;
        physics.recorder.Clear();
        actor->GetBehavior()->Draw(actor);
        EXPECT_EQ(std::vector<double>({c.frame}), MainFrames());
        EXPECT_EQ(1, physics.recorder.Count("DrawBitmapRS", "actors/gfx/man*.png"));
        manager.FreeActor(actor);
    }
}

// Mirroring takes both a leftward velocity and the MOVE_LEFT_RIGHT tag: the last row moves left
// without the tag and stays unturned. A squishy actor is drawn as a quad, so its corners show the
// facing.
TEST_F(FigureTest, ASquishyHumanFacesTheWayItWalks) {
    struct Case {
        const char *tags;
        float vx;
        bool mirrored;
    };
    const Case cases[] = {
        {"DRAW_SQUISHY,MOVE_LEFT_RIGHT", -1.0f, true},
        {"DRAW_SQUISHY,MOVE_LEFT_RIGHT", 1.0f, false},
        {"DRAW_SQUISHY", -1.0f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tags) + " " + std::to_string(c.vx));
        Actor *actor = Place(
            Behaving("HUMAN", InfoNode("bitmap", "actors/gfx/man*.png") + InfoNode("tags", c.tags)),
            0.0f, 0.0f);
        actor->SetLinearVelocity(Vector2(c.vx, 0.0f));
        physics.recorder.Clear();
        actor->GetBehavior()->Draw(actor);
        std::vector<KvRecorder::Call> quads = Calls("DrawQuad");
        ASSERT_EQ(1u, quads.size());
        // Vertex 0 is the bitmap's top-left texel: on the right when the bitmap is turned round.
        EXPECT_EQ(c.mirrored, quads[0].numbers[0] > quads[0].numbers[6]);
        manager.FreeActor(actor);
    }
}

class TrooperTest : public FigureTest {
  protected:
    void SetUp() override {
        FigureTest::SetUp();
        // Without gravity the trooper stays where it was placed while Settle steps the world.
        manager.SetGravity(0.0f, 0.0f);
    }
    // A static box 1 x 1 whose top or side the trooper touches.
    Actor *Block(float x, float y) {
        return Place(Shape("block", InfoNode("type", "STATIC")), x, y);
    }
    Actor *Trooper(float x = 0.0f, float y = 0.0f) {
        return Place(Behaving("TROOPER", InfoNode("bitmap", "actors/gfx/man*.png")), x, y);
    }
};

// The start speeds of 6.5 are chosen to pass the limit: 6.5 + 1.6 = 8.1 is cut to 7. With no net
// push, 5 drops to 4 in one Update. A jump is negative because y grows downwards.
TEST_F(TrooperTest, OnTheGroundTheTrooperWalksWithAAndDJumpsWithWAndKeepsToItsTopSpeed) {
    struct Case {
        const char *what;
        std::vector<int> keys;
        float vx;
        float vx_after;
        float vy_after;
    };
    // Each Update of 0.02 s adds 80 x 0.02 = 1.6 per held key.
    const Case cases[] = {
        {"D walks right", {68}, 0.0f, 1.6f, 0.0f},
        {"A walks left", {65}, 0.0f, -1.6f, 0.0f},
        {"both cancel out and it slows", {65, 68}, 5.0f, 4.0f, 0.0f},
        {"no key slows it", {}, 5.0f, 4.0f, 0.0f},
        {"top speed right", {68}, 6.5f, 7.0f, 0.0f},
        {"top speed left", {65}, -6.5f, -7.0f, 0.0f},
        {"W jumps", {87}, 0.0f, 0.0f, -15.0f},
    };
    Block(0.0f, 1.0f); // its top at 0.5, the trooper's bottom
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Actor *trooper = Trooper();
        Settle(c.keys);
        trooper->SetLinearVelocity(Vector2(c.vx, 0.0f));
        trooper->GetBehavior()->Update(trooper, 0.02f);
        Vector2 v = trooper->GetLinearVelocity();
        EXPECT_NEAR(c.vx_after, v.x, 1e-4);
        EXPECT_NEAR(c.vy_after, v.y, 1e-4);
        EXPECT_FLOAT_EQ(3.0f, trooper->GetBody()->GetGravityScale());
        // A key left down would also steer the trooper of the next row.
        for (int key : {65, 68, 87})
            KV_SetKeyState(key, 0);
        manager.FreeActor(trooper);
    }
}

TEST_F(TrooperTest, AWallBlocksTheTrooperAndASensorNeitherCarriesNorBlocksIt) {
    // A wall just right of it: the contact's normal is level, so it is blocked and keeps its
    // velocity; nothing below, so W does not jump.
    Actor *wall = Block(1.0f, 0.0f);
    Actor *trooper = Trooper();
    Settle({68, 87});
    trooper->SetLinearVelocity(Vector2(2.0f, 0.5f));
    trooper->GetBehavior()->Update(trooper, 0.02f);
    EXPECT_FLOAT_EQ(2.0f, trooper->GetLinearVelocity().x);
    EXPECT_FLOAT_EQ(0.5f, trooper->GetLinearVelocity().y);
    manager.FreeActor(trooper);
    manager.FreeActor(wall);

    // A sensor (a circle) overlapping it from below has no normal to read.
    Place(Shape("sensor", InfoNode("type", "STATIC") + InfoNode("tags", "SENSOR"),
                CircleArray(15.0f)),
          0.0f, 0.6f);
    trooper = Trooper();
    Settle({68, 87});
    // These checks keep the test meaningful: the contact must exist and touch, yet hold no
    // manifold points, as Box2D leaves it for sensors. A trooper that touched nothing would give
    // the same velocities below without trying the sensor case.
    b2ContactEdge *edge = trooper->GetBody()->GetContactList();
    ASSERT_NE(nullptr, edge);
    ASSERT_TRUE(edge->contact->IsTouching());
    ASSERT_EQ(0, edge->contact->GetManifold()->pointCount);
    trooper->SetLinearVelocity(Vector2(0.0f, 0.0f));
    trooper->GetBehavior()->Update(trooper, 0.02f);
    EXPECT_NEAR(1.6f, trooper->GetLinearVelocity().x, 1e-4) << "not blocked";
    EXPECT_FLOAT_EQ(0.0f, trooper->GetLinearVelocity().y) << "no ground to jump from";
}

// Update has to run before Draw, since it finds the ground and the last contact that Draw shows.
// The velocity is set in between, so the text proves that Draw reads the body's present speed and
// not one kept from Update.
TEST_F(TrooperTest, TheTrooperShowsItsSpeedGroundAndWhatItLastTouched) {
    Block(0.0f, 1.0f);
    Actor *trooper = Trooper();
    Settle({});
    trooper->GetBehavior()->Update(trooper, 0.02f);
    trooper->SetLinearVelocity(Vector2(1.5f, -2.0f));
    physics.recorder.Clear();
    trooper->GetBehavior()->Draw(trooper);
    std::vector<KvRecorder::Call> text = Calls("DrawText");
    ASSERT_EQ(1u, text.size());
    EXPECT_EQ("v.x=1.50\nv.y=-2.00\nn.x 0.00 y -1.00 'actors/block.xml'", text[0].text);
    EXPECT_FLOAT_EQ(trooper->GetPosition().y + 3.0f, (float)text[0].numbers[1]);
    std::vector<KvRecorder::Call> lines = Calls("DrawLine");
    ASSERT_EQ(2u, lines.size());
    // Numbers 1 and 3 are the y of the line's two ends. The tolerance of 0.01 leaves room for the
    // thin skin Box2D keeps round polygons.
    EXPECT_NEAR(0.5, lines[0].numbers[1], 1e-2) << "the ground contact runs along the block's top";
    EXPECT_NEAR(0.5, lines[0].numbers[3], 1e-2);
    EXPECT_NEAR(-1.0, lines[1].numbers[3] - lines[1].numbers[1], 1e-4) << "the normal, upwards";
}

} // namespace
