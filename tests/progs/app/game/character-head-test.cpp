// The title character's head: its parts, its ring of ink, its blinking eyelids, its mouth's
// animation by emotion, where the tongue leaves it and the worn item on top, as the kv-level
// recorder sees them drawn. The wardrobe's offsets are set by each test.
#include "game/character-head.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "character-head-test-access.h"
#include "game-files.h"
#include "game-test-env.h"
#include "game/wardrobe.h"
#include "korva-interface.h"
#include "wardrobe-test-access.h"

namespace {

class CharacterHeadTest : public ::testing::Test {
  protected:
    // The head's pictures and the crown are files.
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        ASSERT_TRUE(WriteHeadPictures(env.boot.core.tree));
        for (const char *size : {"small", "medium"})
            ASSERT_TRUE(env.WriteImage(std::string("items/") + size + "/crown.png", 8, 8));
        // A fixed seed makes whatever draws on rand() repeat from run to run; the tests still
        // check ranges, not exact random values.
        srand(17);
    }

    // The calls of one draw, from a cleared recorder.
    std::vector<KvRecorder::Call> DrawCalls(CharacterHead &head) {
        // Clearing drops everything recorded before, so a test must read its load and release
        // counts before it draws. The calls come back by value and outlive the next clear.
        env.recorder->Clear();
        head.Draw();
        return env.recorder->Calls();
    }

    // The last DrawBitmapRS of a bitmap whose name ends with the piece (its row is "" when there
    // is none), and the alpha it was drawn with.
    static KvRecorder::Call Drawn(const std::vector<KvRecorder::Call> &calls,
                                  const std::string &piece, float *alpha = nullptr) {
        KvRecorder::Call found;
        float current_alpha = 1.0f;
        // SetAlpha holds until the next one, so the running value at a matching draw is the alpha
        // it was drawn with. Later matches overwrite earlier ones. Without a match the caller's
        // alpha is left alone, which is why callers start it at -1.
        for (const KvRecorder::Call &call : calls) {
            if (call.row == "SetAlpha")
                current_alpha = (float)call.numbers.at(0);
            // The length is compared first, since a name shorter than the piece would make the
            // unsigned subtraction below wrap round.
            if (call.row == "DrawBitmapRS" && call.text.size() >= piece.size() &&
                call.text.compare(call.text.size() - piece.size(), piece.size(), piece) == 0) {
                found = call;
                if (alpha)
                    *alpha = current_alpha;
            }
        }
        return found;
    }

    GameTestEnv env;
};

TEST_F(CharacterHeadTest, LoadingTakesBothSetsOnceAndUnloadingGivesEveryPartBack) {
    CharacterHead head;
    head.Load();
    head.Load();
    std::vector<std::string> loaded;
    for (const KvRecorder::Call &call : env.Calls("LoadBitmap")) {
        EXPECT_EQ(4.0, call.numbers.at(0));
        loaded.push_back(call.text);
    }
    // The order counts too: the small set comes whole before the medium one, each with a base,
    // seven mouths and three pairs of eyes, so 2 x 11 = 22 bitmaps. A second Load that took
    // anything again would make the list longer.
    std::vector<std::string> expected;
    for (const char *folder : {"head/small", "head/medium"})
        for (const char *part :
             {"head-base", "mouth-open", "mouth-happy", "mouth-sad", "mouth-angry", "mouth-rage",
              "mouth-waiting", "mouth-confused", "eyes-closed", "eyes-big", "eyes-star"})
            expected.push_back(std::string(folder) + "/" + part + ".png");
    EXPECT_EQ(expected, loaded);
    EXPECT_FLOAT_EQ(0.36f, CharacterHeadTestAccess(head).small.scale);
    EXPECT_FLOAT_EQ(1.0f, CharacterHeadTestAccess(head).medium.scale);
    EXPECT_EQ(&CharacterHeadTestAccess(head).small, CharacterHeadTestAccess(head).current);
    // The slot after the seven mouths holds a bitmap that did not come through LoadBitmap, so it
    // is not among the 22 that Unload releases either.
    EXPECT_STREQ("!NONE", CharacterHeadTestAccess(head).small.mouths[7]->name);

    env.recorder->Clear();
    head.Unload();
    EXPECT_EQ(22, env.recorder->Count("ReleaseBitmap"));
    EXPECT_FALSE(head.IsLoaded());
}

TEST_F(CharacterHeadTest, TheHeadBaseIsSwappedInBothSizesOnlyWhenItChanges) {
    CharacterHead head;
    // The name given before Load is not kept for later: Load still takes head-base.png, as the
    // release checked further down shows.
    head.SetHeadBase("head-base-pumpkin.png");
    EXPECT_EQ(0, env.recorder->Count("LoadBitmap")) << "not before Load";
    head.Load();
    env.recorder->Clear();
    head.SetHeadBase("head-base-pumpkin.png");
    // Each size releases its old base before it loads the new one, one size after the other.
    EXPECT_EQ(
        (std::vector<std::string>{"ReleaseBitmap", "LoadBitmap", "ReleaseBitmap", "LoadBitmap"}),
        env.recorder->Rows());
    EXPECT_EQ(1, env.recorder->Count("ReleaseBitmap", "head/small/head-base.png"));
    EXPECT_EQ(1, env.recorder->Count("LoadBitmap", "head/medium/head-base-pumpkin.png"));
    EXPECT_EQ("DrawBitmapRS", Drawn(DrawCalls(head), "head/small/head-base-pumpkin.png").row);

    env.recorder->Clear();
    head.SetHeadBase("head-base-pumpkin.png");
    EXPECT_TRUE(env.recorder->Rows().empty());
    // The recorder was cleared just above, so the 22 releases are those of Unload alone, without
    // the two old bases given back during the swap.
    head.Unload();
    EXPECT_EQ(22, env.recorder->Count("ReleaseBitmap")) << "every part once, the new bases too";
}

TEST_F(CharacterHeadTest, EachSizeSpawnsItsRingOfInkRoundTheFace) {
    struct Case {
        int size;
        float radius, particle_scale;
    } cases[] = {{0, 37.44f, 1.3f}, {1, 104.0f, 3.9f}};
    // The radius follows the scale of the set, 104 x 0.36 = 37.44 for the small one, but the
    // particle scale does not: 1.3 is a third of 3.9. Changing a set's scale therefore does not
    // settle both columns.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        CharacterHead head;
        head.Load();
        head.SetSize(c.size);
        // 0.05 s lies between one and two thirtieths of a second, so one ring of 20 particles is
        // due.
        head.Update(0.05f);
        ASSERT_EQ(20, CharacterHeadTestAccess(head).particles.NumActive());
        for (Particle *p = CharacterHeadTestAccess(head).particles.ActiveBegin();
             p != CharacterHeadTestAccess(head).particles.ActiveEnd(); p = p->next) {
            EXPECT_NEAR(c.radius, p->position.Length(), 1e-3f);
            EXPECT_FLOAT_EQ(c.particle_scale, p->scale);
            EXPECT_STREQ("fxs/ink-small.png", p->bitmap->name);
            // Ages start spread over 0.3 s below zero, so the particles of one ring do not all run
            // through their graphs in step. They count as active meanwhile.
            EXPECT_GE(p->age, -0.3f);
            EXPECT_LE(p->age, 0.0f);
            EXPECT_GE(p->age_to_die, 0.3f);
            EXPECT_LE(p->age_to_die, 1.2f);
            float speed = p->velocity.Length();
            // The speed grows with the ring, from a tenth to three tenths of the radius per
            // second: 10.4 to 31.2 for the medium head.
            EXPECT_GE(speed, 0.1f * c.radius - 1e-3f);
            EXPECT_LE(speed, 0.3f * c.radius + 1e-3f);
            // Outwards, give or take the spread of the direction.
            EXPECT_GT(p->velocity.x * p->position.x + p->velocity.y * p->position.y, 0.0f);
            // The particles point at the head's own graphs instead of holding copies, so the
            // graphs must last as long as any particle does.
            EXPECT_EQ(&CharacterHeadTestAccess(head).ring_scale_graph, p->scale_graph);
            EXPECT_EQ(&CharacterHeadTestAccess(head).ring_alpha_graph, p->alpha_graph);
        }
        EXPECT_FLOAT_EQ(0.2f, CharacterHeadTestAccess(head).ring_scale_graph.Evaluate(0.0f));
        EXPECT_FLOAT_EQ(1.0f, CharacterHeadTestAccess(head).ring_scale_graph.Evaluate(0.3f));
        EXPECT_FLOAT_EQ(1.0f, CharacterHeadTestAccess(head).ring_alpha_graph.Evaluate(0.5f));
        EXPECT_FLOAT_EQ(0.0f, CharacterHeadTestAccess(head).ring_alpha_graph.Evaluate(1.0f));
        head.Unload();
    }
}

TEST_F(CharacterHeadTest, AnUpdateSpawnsAtMostOneRingHoweverLongItIs) {
    CharacterHead head;
    head.Load();
    struct Step {
        float dt;
        int particles; // alive after the step
    } steps[] = {
        {0.02f, 0},  // 0.02 s: not yet a thirtieth
        {0.02f, 20}, // 0.04 s: the first ring
        {2.0f, 20},  // a long frame: the first ring is gone, one new ring
        {0.0f, 40},  // the time left over still makes one more
    };
    // An update takes one thirtieth at most from the time saved up and keeps the rest. After the
    // long frame about 2.04 - 2 x 0.033 = 1.97 s remain, so even a step of 0 s spawns a ring. The
    // first ring is gone by then because no particle lives longer than 1.2 s.
    for (const Step &s : steps) {
        head.Update(s.dt);
        EXPECT_EQ(s.particles, CharacterHeadTestAccess(head).particles.NumActive())
            << "after " << s.dt;
    }
}

TEST_F(CharacterHeadTest, TheEyelidsCloseTwiceInTheLastSecondsOfTheBlinkCycle) {
    CharacterHead head;
    head.Load();
    head.SetAlpha(0.8f);
    struct Case {
        // The timer counts down to the end of the cycle. The lids are drawn in its last 1.3 s, in
        // two blinks of 0.65 s that are fully closed halfway, at 0.975 and at 0.325. At 0.65 and
        // at 0 they are still drawn, but with alpha 0.
        float blink_timer;
        bool drawn;
        float alpha;
    } cases[] = {
        {0.0f, true, 0.0f}, // as constructed, before any update
        {0.325f, true, 1.0f}, {0.65f, true, 0.0f}, {0.975f, true, 1.0f},
        {1.3f, false, 0.0f},  {4.0f, false, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.blink_timer);
        // Drawing does not move the timer, so the value set here is the one the lids are drawn
        // for.
        CharacterHeadTestAccess(head).blink_timer = c.blink_timer;
        std::vector<KvRecorder::Call> calls = DrawCalls(head);
        float alpha = -1.0f;
        bool lids = !Drawn(calls, "head/small/eyes-closed.png", &alpha).row.empty();
        ASSERT_EQ(c.drawn, lids);
        if (c.drawn) {
            EXPECT_NEAR(c.alpha, alpha, 1e-5f) << "the head's own alpha does not weigh in";
        }
        float mouth_alpha = -1.0f;
        ASSERT_FALSE(Drawn(calls, "head/small/mouth-open.png", &mouth_alpha).row.empty());
        EXPECT_FLOAT_EQ(0.8f, mouth_alpha);
    }
    // An update past the end of a cycle starts one of 3 to 6 seconds.
    CharacterHeadTestAccess(head).blink_timer = 0.01f;
    // 0.01 - 0.02 falls below zero, which ends the cycle and picks a new length.
    head.Update(0.02f);
    EXPECT_GE(CharacterHeadTestAccess(head).blink_timer, 3.0f);
    EXPECT_LE(CharacterHeadTestAccess(head).blink_timer, 6.0f);
}

TEST_F(CharacterHeadTest, AHappyMouthBobsForAboutASecondAndAChangeOfEmotionRestartsIt) {
    CharacterHead head;
    head.Load();
    // The medium set has scale 1.0, so the recorded position equals the wardrobe's offset: x 3,
    // and y 40 at rest.
    head.SetSize(1);
    WardrobeTestAccess(g_Wardrobe).mouth_offset = Vector2(3.0f, 40.0f);
    // The time of the last frame on which the mouth was off its resting place.
    auto last_bob = [&](float seconds) {
        float last = -1.0f;
        for (int frame = 1; frame <= (int)(seconds * 60.0f); frame++) {
            // The emotion is set again on every frame on purpose: giving the same one must not
            // restart the bobbing, or the mouth would never come to rest.
            head.SetEmotion(EMOTION_HAPPY);
            head.Update(1.0f / 60.0f);
            KvRecorder::Call mouth = Drawn(DrawCalls(head), "head/medium/mouth-happy.png");
            // -2 means that the mouth was not drawn at all and -1 that it never left its place;
            // both fail the range checks below.
            if (mouth.row.empty())
                return -2.0f;
            EXPECT_FLOAT_EQ(3.0f, (float)mouth.numbers[0]);
            if (std::fabs(mouth.numbers[1] - 40.0) > 1e-4)
                last = frame / 60.0f;
        }
        return last;
    };
    float first = last_bob(2.0f);
    // In frames of a sixtieth, the last bob falls between frame 64 and frame 68.
    EXPECT_GT(first, 1.05f);
    EXPECT_LT(first, 1.15f);
    // Without another emotion in between, the second run would find the mouth at rest throughout
    // and return -1.
    head.SetEmotion(EMOTION_SAD);
    head.Update(0.5f);
    float again = last_bob(2.0f);
    EXPECT_GT(again, 1.05f);
    EXPECT_LT(again, 1.15f);
}

TEST_F(CharacterHeadTest, EachEmotionDrawsItsOwnMouthAndOthersCountAsIdle) {
    CharacterHead head;
    head.Load();
    struct Case {
        int emotion;
        const char *mouth;
    } cases[] = {
        {EMOTION_IDLE, "mouth-open"},
        {EMOTION_HAPPY, "mouth-happy"},
        {EMOTION_SAD, "mouth-sad"},
        {EMOTION_ANGRY, "mouth-angry"},
        {EMOTION_RAGE, "mouth-rage"},
        {EMOTION_WAITING, "mouth-waiting"},
        {EMOTION_CONFUSED, "mouth-confused"},
        {7, "mouth-open"},
        {-1, "mouth-open"},
    };
    // The values 7 and -1 lie outside the seven emotions. In particular 7 must not draw the
    // "!NONE" bitmap kept in mouths[7].
    for (const Case &c : cases) {
        SCOPED_TRACE(c.emotion);
        head.SetEmotion(c.emotion);
        // The slash makes the match start at the file name, and leaving out the folder lets either
        // size pass.
        EXPECT_FALSE(Drawn(DrawCalls(head), std::string("/") + c.mouth + ".png").row.empty());
    }
}

TEST_F(CharacterHeadTest, EmotionNamesAreExactAndAnUnknownOneIsIdleWithAWarning) {
    struct Case {
        const char *name;
        Emotion emotion;
        bool warned;
    } cases[] = {
        {"IDLE", EMOTION_IDLE, false},
        {"HAPPY", EMOTION_HAPPY, false},
        {"SAD", EMOTION_SAD, false},
        {"ANGRY", EMOTION_ANGRY, false},
        {"RAGE", EMOTION_RAGE, false},
        {"WAITING", EMOTION_WAITING, false},
        {"CONFUSED", EMOTION_CONFUSED, false},
        {"happy", EMOTION_IDLE, true},
        {"", EMOTION_IDLE, true},
        {nullptr, EMOTION_IDLE, false},
    };
    // Names are case-sensitive, and an empty name is warned about like any unknown one. Null gives
    // idle silently, so its row must keep warned false: the expected text is built from the name,
    // which may not be null there.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        env.recorder->Clear();
        EXPECT_EQ(c.emotion, GetEmotionFromString(c.name));
        std::vector<std::string> expected;
        if (c.warned)
            expected.push_back(std::string("GetEmotionFromString unknown emotion '") + c.name +
                               "'");
        EXPECT_EQ(expected, env.Logs(KV_LOG_WARNING));
    }
}

TEST_F(CharacterHeadTest, TheTongueLeavesTheMouthAlongTheHeadsAngle) {
    CharacterHead head;
    head.Load();
    // The x does not move the tongue.
    WardrobeTestAccess(g_Wardrobe).mouth_offset = Vector2(25.0f, 40.0f);
    head.SetPosition(5.0f, 6.0f);
    struct Case {
        int size;
        float angle;
        float distance; // units: 1/30 x the set's scale x (40 - 10)
    } cases[] = {{0, kPi / 2.0f, 0.36f}, {0, 0.3f, 0.36f}, {1, -1.0f, 1.0f}};
    // With size 0 and an angle of 0.3 the mouth is at 5 + 0.36 x 0.955 = 5.344 and 6 + 0.36 x
    // 0.296 = 6.106. The head's position is added unscaled.
    for (const Case &c : cases) {
        head.SetSize(c.size);
        head.SetAngle(c.angle);
        Vector2 mouth = head.GetMouthPosition();
        EXPECT_NEAR(5.0f + c.distance * cosf(c.angle), mouth.x, 1e-5f) << c.angle;
        EXPECT_NEAR(6.0f + c.distance * sinf(c.angle), mouth.y, 1e-5f) << c.angle;
    }
}

TEST_F(CharacterHeadTest, TheFaceTurnsFromUprightButTheRingDoesNot) {
    CharacterHead head;
    head.Load();
    head.SetPosition(100.0f, 50.0f);
    head.SetScale(2.0f);
    head.SetAngle(kPi); // a quarter turn from upright
    std::vector<KvRecorder::Call> pushes;
    for (const KvRecorder::Call &call : DrawCalls(head))
        if (call.row == "PushTransform")
            pushes.push_back(call);
    // The first transform pushed is the ring's and the last the face's, so two are needed for them
    // to be different ones.
    ASSERT_GE(pushes.size(), 2u);
    const std::vector<double> &ring = pushes.front().numbers;
    const std::vector<double> &face = pushes.back().numbers;
    // Row-major, translation in elements 3 and 7.
    const double ring_expected[] = {2, 0, 0, 100, 0, 2, 0, 50};
    // An angle of pi / 2 is upright, so pi turns the face by pi / 2: cosine 0 and sine 1, times
    // the scale of 2, give the rows 0, -2 and 2, 0. The small set's 0.36 does not appear in either
    // transform.
    const double face_expected[] = {0, -2, 0, 100, 2, 0, 0, 50};
    for (int i = 0; i < 8; i++) {
        EXPECT_NEAR(ring_expected[i], ring[(size_t)i], 1e-5) << i;
        EXPECT_NEAR(face_expected[i], face[(size_t)i], 1e-5) << i;
    }
}

TEST_F(CharacterHeadTest, TheWornItemIsDrawnFromTheBitmapOfTheHeadsSize) {
    ASSERT_TRUE(env.WriteDatabase("items/items.xml", "<array id=\"items\">\n"
                                                     " <node id=\"NONE\" bitmap=\"!\" />\n"
                                                     " <node id=\"CROWN\" bitmap=\"crown.png\" />\n"
                                                     "</array>\n"));
    ASSERT_TRUE(g_Wardrobe.Initialize());
    // The offset is set on the item that Initialize has just read from the database, so it has to
    // come after that call. It is in units of the medium set; the small head draws the crown at
    // -104 x 0.36 = -37.44.
    g_Wardrobe.GetItem("CROWN")->attach_offset = Vector2(0.0f, -104.0f);
    CharacterHead head;
    head.Load();
    struct Case {
        const char *worn;
        int size;
        const char *bitmap;
        float y;
    } cases[] = {
        {"CROWN", 0, "items/small/crown.png", -104.0f * 0.36f},
        {"CROWN", 1, "items/medium/crown.png", -104.0f},
        {"NONE", 1, "!NONE", 0.0f},
        {"FEZ", 1, nullptr, 0.0f},
    };
    // NONE is an item in the database and is still drawn, with its "!NONE" bitmap. FEZ is not in
    // the database, so no item is drawn.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.worn) + " " + std::to_string(c.size));
        g_Wardrobe.SetActiveItem(c.worn);
        head.SetSize(c.size);
        std::vector<KvRecorder::Call> calls = DrawCalls(head);
        // The worn item lies on top of the head, so it must be the last bitmap drawn. The pointer
        // leads into calls and is good only while that vector is unchanged.
        const KvRecorder::Call *last = nullptr;
        for (const KvRecorder::Call &call : calls)
            if (call.row == "DrawBitmapRS")
                last = &call;
        ASSERT_NE(nullptr, last);
        if (c.bitmap == nullptr) {
            EXPECT_NE(std::string::npos, last->text.find("/mouth-")) << "the mouth comes last";
            continue;
        }
        EXPECT_EQ(c.bitmap, last->text);
        EXPECT_NEAR(c.y, last->numbers.at(1), 1e-4);
    }
}

} // namespace
