/*
 * Drives PhysicsManager against a live Box2D world and checks what it does to bodies, actors and
 * drawing. The fixture supplies the manager plus recorders: a shared journal of calls in order,
 * the sub-step lengths a behaviour was given, logged popups, effect spawns and destroyed actors. A
 * typical test places actors, advances them with Update, a raw world step or one patrol update,
 * and then compares those records and the body state. The recorders accumulate, so a test clears
 * them or remembers the journal's length before the call it measures. Distances are world units
 * with y growing downwards.
 */
#include "actor-test-access.h"
#include "physics/physics-manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "physics-world-env.h"

namespace {

// Numbers that Box2D cannot integrate. Tests pass them to the manager and actor setters, which
// refuse them, or write them straight into a body to get past that refusal.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The downcast is unchecked, so it may only be given layers that the recording environment made.
RecordingParticleLayer *Layer(PhysicsParticleLayer *layer) {
    return static_cast<RecordingParticleLayer *>(layer);
}

// GoogleTest builds a new fixture object for each test, so worlds, journals and listener lists
// start afresh. The pointer behind PhysicsManager::GetCurrent is static and not part of that
// object.
class PhysicsManagerTest : public ::testing::Test, public PhysicsWorldEnv {
  protected:
    // The rectangle runs from (-50, -50) to (50, 10). As y grows downwards, 10 is the bottom edge
    // and -50 the top.
    void SetUp() override {
        WorldRect bounds(-50.0f, -50.0f, 50.0f, 10.0f);
        manager.SetWorldBounds(bounds);
        manager.SetEventListener(&listener);
    }

    // Counts popups of one level whose text contains the piece, so a test can name just a function
    // or a shape file. It reads the first number of each recorded popup as its level. Callers
    // compare the count exactly, so a message repeated in every sub-step would fail them.
    int Popups(int level, const std::string &piece) const {
        int n = 0;
        for (const KvRecorder::Call &call : physics.recorder.Calls("Popup"))
            n += call.numbers[0] == level && call.text.find(piece) != std::string::npos;
        return n;
    }

    // Its list of destroyed actors is for comparing pointers only: an actor in it may already have
    // left the manager.
    RecordingListener listener;
};

TEST_F(PhysicsManagerTest, ANewWorldFallsDownwardsWithAGroundBodyAndTwoFullParticleLayers) {
    b2World *world = manager.GetWorld();
    ASSERT_NE(nullptr, world);
    EXPECT_FLOAT_EQ(0.0f, manager.GetGravity().x);
    // Positive gravity pulls towards larger y, so "above" is a smaller y in the tests that follow.
    EXPECT_FLOAT_EQ(10.0f, manager.GetGravity().y);
    b2Body *ground = manager.GetGroundBody();
    ASSERT_NE(nullptr, ground);
    EXPECT_EQ(b2_staticBody, ground->GetType());
    EXPECT_FLOAT_EQ(0.0f, ground->GetPosition().Length());
    // Without fixtures nothing can collide with the ground body. It serves as the fixed end of the
    // joints that hold attached actors.
    EXPECT_EQ(nullptr, ground->GetFixtureList());
    // The ground counts as a body, so body counts in these tests are the actors plus one.
    EXPECT_EQ(1, world->GetBodyCount());

    // The front layer is made and filled first.
    EXPECT_EQ("layer1", Layer(manager.GetFrontLayer())->label);
    EXPECT_EQ("layer2", Layer(manager.GetBackLayer())->label);
    EXPECT_EQ((Journal{"layer1.Init", "layer2.Init"}), physics.journal);
    // The list gets one entry per fill, so comparing the whole list also proves that the layer was
    // filled just once.
    EXPECT_EQ(std::vector<int>{1536}, Layer(manager.GetFrontLayer())->inits);
    EXPECT_EQ(std::vector<int>{1536}, Layer(manager.GetBackLayer())->inits);

    // A second world replaces the first with its actors, in the same layers emptied again.
    ActorShape *box = Shape("box", "");
    Place(box, 0.0f, 0.0f);
    Place(Shape("deco", ""), 3.0f, 0.0f, 0, LAYER_BACKGROUND);
    manager.CreateWorld();
    EXPECT_NE(nullptr, manager.GetWorld());
    EXPECT_EQ(0, manager.GetActors().Count());
    EXPECT_EQ(0, manager.GetDecorations().Count());
    EXPECT_EQ(1, manager.GetWorld()->GetBodyCount());
    EXPECT_EQ((std::vector<int>{1536, 1536}), Layer(manager.GetFrontLayer())->inits);
    // Still two after the second world: the layers were reused, not made again.
    EXPECT_EQ(2, physics.effects.layers_made);
}

// A zero step means no sub-step at all rather than one of length 0. The view, the layers and the
// time stamp are still refreshed, but neither the world nor the actors get a turn.
TEST_F(PhysicsManagerTest, AZeroTimeStepBringsLayersAndViewUpToDateAndMovesNothing) {
    Actor *falling = Place(Shape("box", ""), 0.0f, -5.0f);
    Actor *dead = Place(Shape("box", ""), 5.0f, -5.0f);
    // A sub-step in play would start the death of an actor without health, so finding it not dying
    // below shows that the actor pass was left out.
    dead->SetHealth(0.0f);
    // Moves the clock on so that a time stamp left from before this Update would differ from the
    // current time.
    physics.env.clock.AdvanceMs(1234.0);
    manager.SetZoom(2.0f); // a view offset the transform must follow
    size_t start = physics.journal.size();

    manager.Update(0.0f);

    EXPECT_EQ(&manager, PhysicsManager::GetCurrent());
    EXPECT_EQ(kv->GetTime(), manager.GetLastUpdateTime());
    for (PhysicsParticleLayer *layer : {manager.GetFrontLayer(), manager.GetBackLayer()}) {
        EXPECT_EQ(std::vector<float>{0.0f}, Layer(layer)->updates);
        // One world unit is 30 pixels, so the layers are scaled by 1/30 to fit into the world's
        // coordinates.
        EXPECT_FLOAT_EQ(1.0f / 30.0f, Layer(layer)->scale);
    }
    Vector2 on_screen = manager.WorldToScreen(manager.GetCameraCenter());
    // The camera centre must land in the middle of the screen, (512, 384), whatever the zoom. A
    // transform left from before SetZoom would miss it.
    EXPECT_NEAR(512.0f, on_screen.x, 1e-3);
    EXPECT_NEAR(384.0f, on_screen.y, 1e-3);
    EXPECT_FLOAT_EQ(-5.0f, falling->GetPosition().y);
    EXPECT_FLOAT_EQ(0.0f, falling->GetLinearVelocity().y);
    EXPECT_EQ(2, manager.GetActors().Count());
    EXPECT_FALSE(dead->IsDying());
    EXPECT_TRUE(JournalFrom(start).empty()) << "no behaviour ran";
}

// The cases fit a count of dt / 0.02 rounded down, but at least 1. A frame of 0.05 gives 2.5 and
// so 2 steps of 0.025, and 0.07 gives 3.5 and so 3 steps of about 0.0233. A sub-step can therefore
// last longer than 20 ms.
TEST_F(PhysicsManagerTest, AFrameRunsOneEqualSubStepPerStartedTwentyMilliseconds) {
    struct Case {
        float dt;
        int steps;
    };
    const Case cases[] = {{0.016f, 1}, {0.019f, 1}, {0.05f, 2}, {0.07f, 3}};
    // One actor with the recording behaviour, so recorder.steps gets exactly one entry per
    // sub-step.
    Place(Shape("box", ""), 0.0f, 0.0f, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dt);
        recorder.steps.clear();
        manager.Update(c.dt);
        ASSERT_EQ((size_t)c.steps, recorder.steps.size());
        for (float h : recorder.steps)
            EXPECT_NEAR(c.dt / (float)c.steps, h, 1e-6);
    }
}

// Limits the work after a long pause. Time beyond the cap is dropped, not caught up in later
// frames, and a step keeps its normal length instead of growing with the frame.
TEST_F(PhysicsManagerTest, AStallRunsNoMoreThanTheCappedSubStepsAndTheWorldRunsSlower) {
    ActorShape *box = Shape("box", "");
    Actor *falling = Place(box, 0.0f, -20.0f, 1);
    // The shield uses a different behaviour so that only the box adds to recorder.steps. Otherwise
    // there would be two entries per sub-step.
    Actor *shield = Place(Shape("shield", InfoNode("behavior", "DEFAULT")), 5.0f, -20.0f);
    shield->AddFlags(ActorFlags::FORCEFIELD);
    ActorTestAccess(*shield).forcefield_alpha = 0.0f;
    EXPECT_EQ(PhysicsManager::kMaxSubSteps, manager.GetMaxSubSteps());

    // Ten minutes without a frame: ten sub-steps of 20 ms, so the box has fallen for 0.2 s.
    manager.Update(600.0f);
    ASSERT_EQ((size_t)PhysicsManager::kMaxSubSteps, recorder.steps.size());
    for (float h : recorder.steps)
        EXPECT_NEAR(0.02f, h, 1e-6);
    // Gravity of 10 over ten steps of 0.02 s gives a speed of 2. Without the cap the same frame
    // would need 600 / 0.02 = 30000 steps.
    EXPECT_NEAR(2.0f, falling->GetLinearVelocity().y, 0.05f) << "gravity for 0.2 s, not 600 s";

    // The cap is a setting; the fades follow the simulated time (2 × 40 ms here), not the frame.
    struct Case {
        int cap;
        float dt;
        size_t steps;
        float h;
    };
    // A cap of 0 is raised to 1, so the world still moves. The frame of 1e30 s asks for 5e31
    // steps, far more than an int holds, and must still come out as the cap of 3. The last case
    // stays below its cap and keeps its longer step of 0.025.
    const Case cases[] = {
        {2, 1.0f, 2, 0.02f}, {0, 1.0f, 1, 0.02f}, {3, 1e30f, 3, 0.02f}, {3, 0.05f, 2, 0.025f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cap);
        manager.SetMaxSubSteps(c.cap);
        EXPECT_EQ(std::max(1, c.cap), manager.GetMaxSubSteps()) << "at least one";
        recorder.steps.clear();
        // The fade adds up from frame to frame, so each case starts again from an invisible
        // shield.
        ActorTestAccess(*shield).forcefield_alpha = 0.0f;
        manager.Update(c.dt);
        ASSERT_EQ(c.steps, recorder.steps.size());
        EXPECT_NEAR(c.h, recorder.steps[0], 1e-6);
        float simulated = std::min(c.dt, (float)c.steps * c.h);
        // Every sub-step fades by the simulated time of the whole frame, hence the step count as a
        // second factor. With a cap of 2 the simulated time is 0.04, each step adds 2 × 0.04 =
        // 0.08, and the shield ends at 0.16. All four cases stay below 1, where the fade would
        // end.
        EXPECT_NEAR(2.0f * simulated * (float)c.steps, shield->GetForcefieldAlpha(), 1e-5);
    }
}

TEST_F(PhysicsManagerTest, FadesFollowTheFrameTimeOncePerSubStep) {
    ActorShape *box = Shape("box", "");
    Actor *dying = Place(box, 0.0f, 0.0f);
    dying->StartDying();
    Actor *shield = Place(box, 2.0f, 0.0f);
    shield->AddFlags(ActorFlags::FORCEFIELD);
    Actor *lost_shield = Place(box, 4.0f, 0.0f);
    // Set directly, because this actor does not have the FORCEFIELD flag: the state just after a
    // shield was lost, visible but no longer wanted.
    ActorTestAccess(*lost_shield).forcefield_alpha = 1.0f;

    manager.Update(0.05f); // two sub-steps

    EXPECT_NEAR(0.5f, dying->GetFadeOut(), 1e-5);
    EXPECT_NEAR(0.2f, shield->GetForcefieldAlpha(), 1e-5);
    EXPECT_NEAR(0.5f, lost_shield->GetForcefieldAlpha(), 1e-5);
    manager.Update(0.05f);
    EXPECT_NEAR(0.4f, shield->GetForcefieldAlpha(), 1e-5);
    EXPECT_FLOAT_EQ(0.0f, lost_shield->GetForcefieldAlpha()) << "clamped at 0";
    EXPECT_EQ(2, manager.GetActors().Count()) << "the dying actor is freed at 1";
    // Four sub-steps of 0.25 have brought the fade to 1 and the actor is gone. The pointer is
    // compared here but must not be followed any more.
    EXPECT_FALSE(manager.GetActors().Contains(dying));
}

TEST_F(PhysicsManagerTest, AnActorOutsideTheWorldBoundsIsDestroyedExceptAboveThem) {
    // Bounds (-50, -50) to (50, 10); removal needs more than 1 unit outside.
    struct Case {
        const char *where;
        float x, y;
        bool destroyed;
    };
    const Case cases[] = {
        {"below by 1.5", 0.0f, 11.5f, true},  {"below by 0.5", 0.0f, 10.5f, false},
        {"left by 1.5", -51.5f, 0.0f, true},  {"right by 1.5", 51.5f, 0.0f, true},
        {"far above", 0.0f, -1000.0f, false}, {"inside", 0.0f, 0.0f, false},
    };
    // Static bodies stay where they are placed, so the frame tests the given positions and not
    // ones changed by a fall.
    ActorShape *post = Shape("post", InfoNode("type", "STATIC"));
    std::vector<Actor *> actors;
    for (const Case &c : cases)
        actors.push_back(Place(post, c.x, c.y));
    manager.Update(0.016f);
    for (size_t i = 0; i < actors.size(); i++) {
        SCOPED_TRACE(cases[i].where);
        // Leaving the bounds starts the death fade instead of freeing at once. One frame of 0.016
        // s fades by only 0.08, so all the pointers are still good to read here.
        EXPECT_EQ(cases[i].destroyed, actors[i]->IsDying());
        int heard = 0;
        for (Actor *a : listener.destroyed)
            heard += a == actors[i];
        // Counting instead of searching also catches an actor reported twice.
        EXPECT_EQ(cases[i].destroyed ? 1 : 0, heard);
    }
}

// Removing an element while walking the actor list moves the later ones down by one. If the loop
// then stepped on as usual, the actor behind the freed one would miss its update, which would show
// as a missing "Update#2".
TEST_F(PhysicsManagerTest, FreeingADyingActorSkipsNoUpdateOfTheActorAfterIt) {
    ActorShape *box = Shape("box", "");
    Actor *first = Place(box, 0.0f, 0.0f, 1);
    Place(box, 2.0f, 0.0f, 2);
    Place(box, 4.0f, 0.0f, 3);
    first->StartDying();
    // Far enough faded that the single frame below finishes the job and frees the actor in the
    // middle of the update pass. It still gets its own update first.
    first->FadeFurther(0.95f);
    size_t start = physics.journal.size();

    manager.Update(0.016f);

    EXPECT_EQ((Journal{"Update#1", "Update#2", "Update#3"}), JournalFrom(start));
    ASSERT_EQ(2, manager.GetActors().Count());
    EXPECT_EQ(2, manager.GetActors()[0]->GetBehaviorState());
    // Three actors held the same shape, and freeing one leaves two holders.
    EXPECT_EQ(2, box->GetBitmapRefCount()) << "the freed actor gave its shape reference back";
}

// The mode separates the Box2D step, which goes on, from the actor pass of behaviours, health
// checks and deaths, which is left out. The mode is set before placing the actor because it also
// decides how a new body is set up.
TEST_F(PhysicsManagerTest, InEditorModeTheWorldStepsButNoActorIsUpdatedOrRemoved) {
    manager.SetEditorMode(true);
    Actor *dead = Place(Shape("box", ""), 0.0f, -5.0f, 1);
    dead->SetHealth(0.0f);
    size_t start = physics.journal.size();

    manager.Update(0.05f);

    EXPECT_TRUE(JournalFrom(start).empty());
    EXPECT_FALSE(dead->IsDying());
    EXPECT_EQ(1, manager.GetActors().Count());
    EXPECT_GT(dead->GetPosition().y, -5.0f) << "the world still steps";
    // Destruction in the editor is immediate and silent.
    manager.DestroyActor(dead);
    // Gone in the same call, without the fade used in play, so the pointer must not be used after
    // this.
    EXPECT_EQ(0, manager.GetActors().Count());
    EXPECT_TRUE(listener.destroyed.empty());
}

// Lack of health alone does not kill: the behaviour is asked first and may say no. Nothing is
// changed by a refusal, so health stays at -5 and the question returns in the next sub-step.
TEST_F(PhysicsManagerTest, ABehaviourThatRefusesToDieIsAskedEverySubStepAndHeardOfOnce) {
    Actor *actor = Place(Shape("box", ""), 0.0f, 0.0f, 1);
    actor->SetHealth(-5.0f);
    recorder.allow_destroy = false;
    size_t start = physics.journal.size();

    manager.Update(0.05f);

    // A frame of 0.05 s is two sub-steps, each running the update before the question.
    EXPECT_EQ((Journal{"Update#1", "Destroy?#1", "Update#1", "Destroy?#1"}), JournalFrom(start));
    EXPECT_FALSE(actor->IsDying());
    EXPECT_FLOAT_EQ(-5.0f, actor->GetHealth());
    EXPECT_TRUE(listener.destroyed.empty());

    recorder.allow_destroy = true;
    manager.Update(0.016f);
    // The second frame shows that death is started and reported once. At 5 × 0.016 = 0.08 of fade
    // per frame the actor still exists for the checks below.
    manager.Update(0.016f);
    EXPECT_TRUE(actor->IsDying());
    EXPECT_EQ(std::vector<Actor *>{actor}, listener.destroyed);
    int asked = 0;
    for (const std::string &entry : JournalFrom(start))
        asked += entry == "Destroy?#1";
    // Two refusals in the first frame and one consent afterwards.
    EXPECT_EQ(3, asked) << "a dying actor is not asked again";
}

// Each tag adds its own joint, so two rotation tags give two joints on one body. Static and
// kinematic bodies get none: they and the ground do not yield to forces, so a joint between them
// would have nothing to move.
TEST_F(PhysicsManagerTest, AttachmentsJoinDynamicBodiesToTheGroundAtTheirCentreOfMass) {
    struct Case {
        const char *tags;
        const char *type;
        int revolute;
        int weld;
    };
    const Case cases[] = {
        {"ROTATE_FREE", "DYNAMIC", 1, 0},
        {"ROTATE", "DYNAMIC", 1, 0},
        {"ROTATE_FREE,ROTATE", "DYNAMIC", 2, 0},
        {"ATTACHED_TO_WORLD", "DYNAMIC", 0, 1},
        {"ROTATE_FREE,ROTATE,ATTACHED_TO_WORLD", "STATIC", 0, 0},
        {"ROTATE_FREE,ROTATE,ATTACHED_TO_WORLD", "KINEMATIC", 0, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tags) + " " + c.type);
        // The running number gives every case a shape of its own, so that tags from one case
        // cannot carry over to the next.
        ActorShape *shape = Shape("joined" + std::to_string(n++),
                                  InfoNode("tags", c.tags) + InfoNode("type", c.type));
        Actor *actor = Place(shape, 3.0f, -2.0f);
        int revolute = 0, weld = 0;
        // Box2D links a body's joints through edges, and each edge leads to a joint shared with
        // the body at the other end.
        for (b2JointEdge *edge = actor->GetBody()->GetJointList(); edge; edge = edge->next) {
            b2Joint *joint = edge->joint;
            EXPECT_EQ(manager.GetGroundBody(), joint->GetBodyA());
            EXPECT_EQ(actor->GetBody(), joint->GetBodyB());
            // Anchored at the centre of mass, a free body turns on the spot and gravity puts no
            // torque on it.
            EXPECT_NEAR(0.0f, (joint->GetAnchorB() - actor->GetBody()->GetWorldCenter()).Length(),
                        1e-5);
            if (joint->GetType() == e_revoluteJoint) {
                auto *r = static_cast<b2RevoluteJoint *>(joint);
                EXPECT_TRUE(r->IsMotorEnabled());
                // Two motor settings are accepted. Speed 0 with torque up to 100 resists turning
                // like friction, while speed 0.5 with torque up to 700 keeps the body turning.
                bool pin = r->GetMotorSpeed() == 0.0f && r->GetMaxMotorTorque() == 100.0f;
                bool wheel = r->GetMotorSpeed() == 0.5f && r->GetMaxMotorTorque() == 700.0f;
                EXPECT_TRUE(pin || wheel);
                revolute++;
            } else if (joint->GetType() == e_weldJoint) {
                EXPECT_TRUE(joint->GetCollideConnected());
                weld++;
            }
        }
        EXPECT_EQ(c.revolute, revolute);
        EXPECT_EQ(c.weld, weld);
    }
}

// Gravity moves only dynamic bodies, yet the settings are expected on all three types, so a body's
// type does not decide whether its tags are applied.
TEST_F(PhysicsManagerTest, NoGravityAndBulletApplyToEveryBodyType) {
    for (const char *type : {"STATIC", "KINEMATIC", "DYNAMIC"}) {
        SCOPED_TRACE(type);
        Actor *plain = Place(Shape(std::string("plain") + type, InfoNode("type", type)), 0, 0);
        Actor *both = Place(Shape(std::string("both") + type,
                                  InfoNode("type", type) + InfoNode("tags", "NO_GRAVITY,BULLET")),
                            0, 0);
        EXPECT_FLOAT_EQ(1.0f, plain->GetBody()->GetGravityScale());
        EXPECT_FALSE(plain->GetBody()->IsBullet());
        EXPECT_FLOAT_EQ(0.0f, both->GetBody()->GetGravityScale());
        EXPECT_TRUE(both->GetBody()->IsBullet());
    }
}

// A layer named by the shape wins over the layer asked for, and the result decides which list the
// actor joins. A decoration in play is just a picture: no fixtures, an inactive body, asleep. The
// editor gives it fixtures and an active body, but it still starts asleep.
TEST_F(PhysicsManagerTest, ADecorationHasNoFixturesInPlayAndCollidesOnlyInTheEditor) {
    struct Case {
        bool editor;
        const char *shape_layer; // "" for none
        int32_t asked_layer;
        bool decoration;
        bool fixtures;
    };
    const Case cases[] = {
        {false, "", LAYER_BACKGROUND, true, false},
        {true, "", LAYER_BACKGROUND, true, true},
        {false, "FOREGROUND", LAYER_BACKGROUND, false, true},
        {false, "BACKGROUND", LAYER_FOREGROUND, true, false},
        {false, "", LAYER_FOREGROUND, false, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        manager.SetEditorMode(c.editor);
        std::string info = c.shape_layer[0] != 0 ? InfoNode("layer", c.shape_layer) : "";
        Actor *actor =
            Place(Shape("layered" + std::to_string(n++), info), 0.0f, 0.0f, 0, c.asked_layer);
        ASSERT_NE(nullptr, actor);
        EXPECT_EQ(c.decoration, manager.GetDecorations().Contains(actor));
        // Together with the line before, this says that an actor is in exactly one of the two
        // lists.
        EXPECT_NE(c.decoration, manager.GetActors().Contains(actor));
        EXPECT_EQ(c.fixtures, FixtureCount(actor) > 0);
        EXPECT_EQ(!c.decoration || c.editor, b2compat::IsActive(actor->GetBody()));
        EXPECT_EQ(!c.decoration, actor->GetBody()->IsAwake());
        // The link from body to actor is set for decorations too, even where the body has no
        // fixtures.
        EXPECT_EQ(actor, b2compat::GetActor(actor->GetBody()));
    }
}

// Creation copies tags, health and the behaviour constant into the actor and takes one reference
// on the shape. The bitmap is loaded for the first reference and released with the last, so every
// actor made needs a matching free.
TEST_F(PhysicsManagerTest, ANewActorCopiesItsShapeAndHoldsItsBitmaps) {
    ASSERT_TRUE(physics.env.WriteImage("actors/gfx/shield.png", 8, 8, Rgba{1, 2, 3, 255}));
    ActorShape *shape =
        Shape("shield", InfoNode("tags", "FORCEFIELD,REQUIRED_TARGET") +
                            InfoNode("behavior_const_float", "2.5") + InfoNode("hit_points", "40") +
                            InfoNode("bitmap", "actors/gfx/shield.png"));
    Actor *actor = manager.CreateActor(shape, Vector2(3.0f, -4.0f), 0.5f, 2.0f, LAYER_FOREGROUND);
    ASSERT_NE(nullptr, actor);
    EXPECT_EQ(shape, actor->GetShape());
    EXPECT_EQ(&recorder, actor->GetBehavior());
    EXPECT_EQ(shape->GetSettings().flags, actor->GetFlags());
    EXPECT_FLOAT_EQ(40.0f, actor->GetHealth());
    EXPECT_FLOAT_EQ(2.5f, actor->GetBehaviorConstFloat());
    EXPECT_FLOAT_EQ(1.0f, actor->GetForcefieldAlpha()) << "a forcefield starts fully visible";
    EXPECT_FLOAT_EQ(2.0f, actor->GetScale());
    EXPECT_FLOAT_EQ(3.0f, actor->GetInitialPosition().x);
    EXPECT_FLOAT_EQ(-4.0f, actor->GetInitialPosition().y);
    EXPECT_FLOAT_EQ(0.5f, actor->GetAngle());
    // The phase is only held to a range; no test may count on a particular value.
    EXPECT_GE(actor->GetPhase(), 0.0f);
    EXPECT_LE(actor->GetPhase(), 1.0f);
    EXPECT_EQ(0, actor->GetContactCount());
    EXPECT_EQ(1, shape->GetBitmapRefCount());
    ASSERT_NE(nullptr, shape->GetBitmap());
    EXPECT_EQ(8, shape->GetBitmap()->width) << "the first holder loaded the bitmap";

    // The fixtures were made at twice the size; a later scale changes only the drawing.
    const b2PolygonShape *polygon =
        static_cast<const b2PolygonShape *>(actor->GetBody()->GetFixtureList()->GetShape());
    // Half the side of the 1 × 1 box is 0.5, and at scale 2 the corner lies at 1. SetScale leaves
    // this number alone, so a collision shape of another size needs a new actor.
    EXPECT_NEAR(1.0f, fabsf(polygon->m_vertices[0].x), 1e-5);
    actor->SetScale(0.5f);
    EXPECT_FLOAT_EQ(0.5f, actor->GetScale());
    EXPECT_NEAR(1.0f, fabsf(polygon->m_vertices[0].x), 1e-5);

    // Clears the calls made while loading, so that just the release remains to be counted.
    physics.recorder.Clear();
    manager.FreeActor(actor);
    EXPECT_EQ(0, shape->GetBitmapRefCount());
    EXPECT_EQ(1, physics.recorder.Count("ReleaseBitmap", "actors/gfx/shield.png"));
    EXPECT_EQ(1, manager.GetWorld()->GetBodyCount()) << "only the ground is left";
}

// Setters and getters pass through to the Box2D body. The body has no gravity, and no world step
// runs, so each value read back comes from the call just before it.
TEST_F(PhysicsManagerTest, ActorsMoveTurnAndTakeImpulsesThroughTheirBodies) {
    Actor *actor =
        Place(Shape("box", InfoNode("tags", "NO_GRAVITY")), 2.0f, 1.0f, 0, LAYER_FOREGROUND, 0.25f);
    actor->SetAngle(kPi / 2.0f);
    EXPECT_FLOAT_EQ(2.0f, actor->GetPosition().x);
    EXPECT_FLOAT_EQ(1.0f, actor->GetPosition().y);
    // After a quarter turn the body's own x axis points along the world's y axis, which is
    // downwards.
    Vector2 turned = actor->GetWorldVector(Vector2(1.0f, 0.0f));
    EXPECT_NEAR(0.0f, turned.x, 1e-6);
    EXPECT_NEAR(1.0f, turned.y, 1e-6);

    // A sleeping body is not moved by a step, so giving it a velocity has to wake it.
    actor->GetBody()->SetAwake(false);
    actor->SetLinearVelocity(Vector2(1.0f, -2.0f));
    EXPECT_TRUE(actor->GetBody()->IsAwake());
    EXPECT_FLOAT_EQ(-2.0f, actor->GetLinearVelocity().y);

    // Off the centre the impulse also spins the body (mass 1 for a 1 x 1 box of density 1).
    actor->SetLinearVelocity(Vector2(0.0f, 0.0f));
    // The second argument is an offset from the centre along the world's axes. An arm of (0.5, 0)
    // with impulse (0, 1) gives a turning impulse of 0.5 × 1 = 0.5, hence the positive spin. Taken
    // in the axes of the body, now turned by 90 degrees, the arm would be (0, 0.5) and nothing
    // would spin.
    actor->ApplyImpulse(Vector2(0.0f, 1.0f), Vector2(0.5f, 0.0f));
    EXPECT_NEAR(1.0f, actor->GetLinearVelocity().y, 1e-5);
    EXPECT_GT(actor->GetBody()->GetAngularVelocity(), 0.0f);

    // Numbers Box2D cannot integrate are refused.
    actor->SetLinearVelocity(Vector2(kNaN, 0.0f));
    actor->ApplyImpulse(Vector2(kInf, 0.0f), Vector2(0.0f, 0.0f));
    actor->SetAngle(kNaN);
    // The call with a bad x was refused as a whole. Had its good part been used, y would now be 0.
    EXPECT_NEAR(1.0f, actor->GetLinearVelocity().y, 1e-5);
    EXPECT_FLOAT_EQ(kPi / 2.0f, actor->GetAngle());

    // An actor without a body reads as standing still at angle 0 and ignores impulses and turns,
    // so callers need no check of their own.
    Actor bodiless;
    EXPECT_FLOAT_EQ(0.0f, bodiless.GetLinearVelocity().Length());
    bodiless.ApplyImpulse(Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f));
    bodiless.SetAngle(1.0f);
    EXPECT_FLOAT_EQ(0.0f, bodiless.GetAngle());
}

// Runs an action from inside a world step, where Box2D is locked.
class StepListener : public b2ContactListener {
  public:
    // Runs inside BeginContact, in the middle of a step. Left empty, the listener only counts.
    std::function<void()> action;
    int calls = 0;
    void BeginContact(b2Contact *) override {
        calls++;
        if (action)
            action();
    }
};

// Box2D forbids creating, destroying and moving bodies while it steps, and contact callbacks run
// at exactly that time. The manager has to notice this, log an error and leave everything as it
// was.
TEST_F(PhysicsManagerTest, InsideAWorldStepActorsAreNeitherMadeNorFreedNorTurned) {
    ActorShape *box = Shape("box", "");
    Actor *a = Place(box, 0.0f, 0.0f);
    Place(box, 0.5f, 0.0f); // overlapping: a contact begins in the next step
    StepListener step;
    // Starts as a non-null dummy, so a null afterwards must have come from CreateActor. It is
    // never followed.
    Actor *made = reinterpret_cast<Actor *>(1);
    step.action = [&] {
        made = manager.CreateActor(box, Vector2(5.0f, 0.0f), 0.0f, 1.0f, LAYER_FOREGROUND);
        manager.FreeActor(a);
        a->SetAngle(1.0f);
    };
    manager.GetWorld()->SetContactListener(&step);
    manager.GetWorld()->Step(1.0f / 60.0f, 6, 3);
    // The listener is a local variable and the world keeps only a pointer to it, so it is taken
    // off before it goes out of scope.
    manager.GetWorld()->SetContactListener(nullptr);

    // Makes sure that the action ran. Without a contact the checks below would mostly pass for the
    // wrong reason.
    ASSERT_EQ(1, step.calls);
    EXPECT_EQ(nullptr, made);
    EXPECT_EQ(2, manager.GetActors().Count());
    EXPECT_EQ(3, manager.GetWorld()->GetBodyCount());
    // Pushing the overlapping boxes apart may turn this one a little, so the check allows a small
    // angle instead of exactly 0.
    EXPECT_LT(fabsf(a->GetAngle()), 0.1f) << "not turned to 1";
    EXPECT_EQ(1, Popups(KV_LOG_ERROR, "PhysicsManager::CreateActor"));
    EXPECT_EQ(1, Popups(KV_LOG_ERROR, "PhysicsManager::FreeActor"));
    EXPECT_EQ(1, Popups(KV_LOG_ERROR, "Actor::SetAngle"));
}

// Two kinds of bad input are treated differently. A bad position or angle has no sensible
// substitute and gives no actor, whereas a bad scale is replaced by 1 with a warning and the actor
// is made.
TEST_F(PhysicsManagerTest, PositionsAndAnglesMustBeFiniteAndScalesPositive) {
    ActorShape *box = Shape("box", "");
    struct Refused {
        float x, y, angle;
    };
    const Refused refused[] = {{kNaN, 0, 0}, {0, kInf, 0}, {0, 0, kNaN}, {0, 0, -kInf}};
    for (const Refused &r : refused)
        EXPECT_EQ(nullptr,
                  manager.CreateActor(box, Vector2(r.x, r.y), r.angle, 1.0f, LAYER_FOREGROUND));
    EXPECT_EQ(4, Popups(KV_LOG_ERROR, "is not a finite number"));
    EXPECT_EQ(0, manager.GetActors().Count());
    // A refused creation must not keep a reference to the shape, or its bitmap would never be
    // released.
    EXPECT_EQ(0, box->GetBitmapRefCount());

    for (float scale : {0.0f, -2.0f, kNaN, kInf}) {
        SCOPED_TRACE(scale);
        Actor *actor = manager.CreateActor(box, Vector2(0, 0), 0.0f, scale, LAYER_FOREGROUND);
        ASSERT_NE(nullptr, actor);
        EXPECT_FLOAT_EQ(1.0f, actor->GetScale());
        const b2PolygonShape *polygon =
            static_cast<const b2PolygonShape *>(actor->GetBody()->GetFixtureList()->GetShape());
        // Corners at 0.5 show that the replacement scale also reached the fixtures and not just
        // the number kept for drawing.
        EXPECT_NEAR(0.5f, fabsf(polygon->m_vertices[0].x), 1e-5);
    }
    EXPECT_EQ(4, Popups(KV_LOG_WARNING, "using 1"));

    EXPECT_EQ(nullptr, manager.CreateActor(nullptr, Vector2(0, 0), 0, 1, LAYER_FOREGROUND));
    // A manager has no world until CreateWorld is called, and until then it makes no actors.
    PhysicsManager worldless;
    EXPECT_EQ(nullptr, worldless.CreateActor(box, Vector2(0, 0), 0, 1, LAYER_FOREGROUND));
}

// Data files may hold any finite number. The shapes below are dropped onto a box standing on
// the ground; after five seconds every body is still a finite one and the box is still there.
TEST_F(PhysicsManagerTest, ExtremeButFiniteDataNumbersNeverGiveANonFiniteBody) {
    // Both ends of the float range, plus a bounce that would multiply the speed at each impact by
    // 1e38 if it were used as given.
    WriteMaterials("<array id=\"feather\">\n <node id=\"density\" value=\"1e-38\" />\n</array>\n"
                   "<array id=\"lead\">\n <node id=\"density\" value=\"1e38\" />\n</array>\n"
                   "<array id=\"rubber\">\n <node id=\"density\" value=\"1\" />\n"
                   " <node id=\"restitution\" value=\"1e38\" />\n</array>\n");
    struct Case {
        const char *name;
        const char *material;
        bool circle;
        float scale;
        const char *warning; // a popup naming the shape, or null
    };
    // The speck has a radius of 0.5 × 1e-10, so its area is about 7.9e-21 and its mass is tiny.
    // The feather and the anvil keep their size but get an extreme density. The ball has a normal
    // mass and is made with its bounce limited, without a warning to look for.
    const Case cases[] = {
        {"speck", "wood", true, 1e-10f,
         "ActorShape::CreateFixtures: no circle fixture for 'actors/speck.xml': its mass is out "
         "of range."},
        {"feather", "feather", false, 1.0f,
         "ActorShape::CreateFixtures: no polygon fixture for 'actors/feather.xml': its mass is "
         "out of range."},
        {"anvil", "lead", false, 1.0f,
         "ActorShape::CreateFixtures: no polygon fixture for 'actors/anvil.xml': its mass is out "
         "of range."},
        {"ball", "rubber", true, 1.0f, nullptr},
    };
    // BoxArray takes half the side in pixels: 300 / 30 is 10 units, so a box centred at y 10
    // reaches up to y 0.
    ActorShape *ground = Shape("ground", InfoNode("type", "STATIC"), BoxArray(300.0f));
    ActorShape *box = Shape("box", "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case removes the actors of the last one, while the two shapes made
        // above stay in use.
        manager.CreateWorld();
        physics.recorder.Clear();
        Place(ground, 0.0f, 10.0f); // its top at y 0
        Actor *target = Place(box, 0.0f, -0.5f);
        ActorShape *shape = Shape(c.name, InfoNode("material", c.material),
                                  c.circle ? CircleArray(15.0f) : BoxArray());
        Actor *dropped =
            manager.CreateActor(shape, Vector2(0.0f, -4.0f), 0.0f, c.scale, LAYER_FOREGROUND);
        // Leaving out a fixture does not refuse the actor: it is made, and the warning tells why
        // it has no collision shape.
        ASSERT_NE(nullptr, dropped);
        // 300 frames of 16 ms are 4.8 s, each a single sub-step.
        for (int frame = 0; frame < 300; frame++)
            manager.Update(0.016f);

        ASSERT_EQ(3, manager.GetActors().Count()) << "nothing had to be removed";
        for (int i = 0; i < manager.GetActors().Count(); i++) {
            b2Body *body = manager.GetActors()[i]->GetBody();
            EXPECT_TRUE(b2compat::HasFiniteMotion(body))
                << manager.GetActors()[i]->GetShape()->GetName();
        }
        EXPECT_NEAR(-0.5f, target->GetPosition().y, 0.05f) << "the box still stands";
        if (c.warning != nullptr) {
            EXPECT_EQ(1, Popups(KV_LOG_WARNING, c.warning));
        }
        // The numbers are limited when the body is made. Removing a body that has already gone
        // wrong is the last resort, and it must not have been needed here.
        EXPECT_EQ(0, Popups(KV_LOG_WARNING, "beyond finite numbers"));
    }
    // The bouncing fixture is limited; the shape keeps its number for the actor file.
    Actor *ball = manager.GetActors().Last();
    EXPECT_FLOAT_EQ(b2compat::kMaxRestitution, ball->GetBody()->GetFixtureList()->GetRestitution());
    EXPECT_FLOAT_EQ(1e38f, ball->GetShape()->GetSettings().restitution);
}

// The second line of defence, for a body whose motion is already spoilt. It is looked for after
// each world step and removed at once, without a fade, before behaviours run and before it can
// reach other bodies in the next step.
TEST_F(PhysicsManagerTest, ABodyThatTurnsNonFiniteIsRemovedWithOneWarningAndHeardOfOnce) {
    ActorShape *box = Shape("box", "");
    ActorShape *crate = Shape("crate", "");
    Actor *lost = Place(box, 0.0f, 0.0f, 1);
    Actor *fading = Place(crate, 3.0f, 0.0f, 2);
    fading->StartDying();
    Actor *kept = Place(box, 6.0f, 0.0f, 3);
    // Written to the body itself, because the actor's own setter would refuse the value.
    lost->GetBody()->SetLinearVelocity(b2Vec2(kNaN, 0.0f));
    fading->GetBody()->SetAngularVelocity(kInf);
    physics.recorder.Clear();

    manager.Update(0.05f); // two sub-steps: removed after the first

    ASSERT_EQ(1, manager.GetActors().Count());
    EXPECT_EQ(kept, manager.GetActors()[0]);
    EXPECT_EQ(1, Popups(KV_LOG_WARNING, "PhysicsManager::Update: 'actors/box.xml' moved beyond "
                                        "finite numbers and was removed."));
    EXPECT_EQ(1, Popups(KV_LOG_WARNING, "'actors/crate.xml' moved beyond finite numbers"));
    // The dying one was heard of when it was destroyed; neither plays effects.
    EXPECT_EQ(std::vector<Actor *>{lost}, listener.destroyed);
    EXPECT_TRUE(physics.effects.spawns.empty());
    // Two entries in all: neither of the removed actors had its behaviour run, not even in the
    // sub-step in which it was found.
    EXPECT_EQ((std::vector<float>{0.025f, 0.025f}), recorder.steps) << "the kept actor, twice";

    // In the editor a lost actor goes silently, as every destruction there does.
    manager.SetEditorMode(true);
    // Placed after the switch to editor mode, so this decoration has an active body that takes
    // part in the step. The search for lost bodies therefore has to cover the decoration list as
    // well.
    Actor *deco = Place(Shape("deco", ""), 9.0f, 0.0f, 4, LAYER_BACKGROUND);
    deco->GetBody()->SetLinearVelocity(b2Vec2(0.0f, kInf));
    manager.Update(0.016f);
    EXPECT_EQ(0, manager.GetDecorations().Count());
    EXPECT_EQ(1, Popups(KV_LOG_WARNING, "'actors/deco.xml' moved beyond finite numbers"));
    // Still the one entry from the play half of this test.
    EXPECT_EQ(1u, listener.destroyed.size());
}

// Update and Draw both make their manager the current one. A manager's end clears that pointer
// only if it is the current one, so it neither dangles nor is taken from a manager still in use.
TEST_F(PhysicsManagerTest, ADeletedManagerIsNoLongerCurrent) {
    manager.Update(0.0f);
    {
        PhysicsManager preview;
        // Even a zero Update is given a world to work with.
        preview.CreateWorld();
        preview.Update(0.0f);
        EXPECT_EQ(&preview, PhysicsManager::GetCurrent());
    }
    EXPECT_EQ(nullptr, PhysicsManager::GetCurrent());
    manager.Draw();
    { PhysicsManager other; }
    EXPECT_EQ(&manager, PhysicsManager::GetCurrent()) << "another manager's end leaves it alone";
}

// The effect needs a material that has one, health below 50 and a tick of the screen's interval
// timer. Health 49 shows it and exactly 50 does not.
TEST_F(PhysicsManagerTest, TheDamagedEffectShowsOnTheTickBelowHalfHealth) {
    ActorShape *cracked = Shape("cracked", InfoNode("material", "cracked"));
    Actor *hurt = Place(cracked, 1.0f, 2.0f, 0, LAYER_FOREGROUND, 0.3f);
    hurt->SetHealth(49.0f);
    Actor *fine = Place(cracked, 5.0f, 2.0f);
    fine->SetHealth(50.0f);
    ActorShape *plain = Shape("plain", "");
    Place(plain, 9.0f, 2.0f)->SetHealth(10.0f); // no effect to show

    physics.screen.tick = false;
    manager.Update(0.016f);
    EXPECT_TRUE(physics.effects.spawns.empty());
    // Asked once in this frame of one sub-step, although three actors are there.
    EXPECT_EQ(std::vector<float>{0.1f}, physics.screen.intervals_asked);

    physics.screen.tick = true;
    manager.Update(0.016f);
    ASSERT_EQ(1u, physics.effects.spawns.size());
    const RecordingEffects::Spawn &spawn = physics.effects.spawns[0];
    EXPECT_EQ("smoke", spawn.effect);
    EXPECT_EQ(manager.GetFrontLayer()->GetPool(), spawn.pool);
    // Compared with the current position, not the one it was placed at, since the actor has been
    // falling during both frames.
    EXPECT_FLOAT_EQ(hurt->GetPosition().x, spawn.position.x);
    EXPECT_FLOAT_EQ(hurt->GetPosition().y, spawn.position.y);
    EXPECT_FLOAT_EQ(hurt->GetAngle(), spawn.angle);
    EXPECT_FLOAT_EQ(0.0f, spawn.delay);
    // One effect stands for picture and sound together: it starts without delay, in the front
    // layer's pool, at the actor's place and angle.
    EXPECT_TRUE(spawn.play_sound);
}

// Pictures come in passes: the back layer, decorations, all actors, then the foregrounds of the
// actors, the front layer and last the overlay. An actor's foreground therefore covers other
// actors drawn after it. Decorations have no foreground pass, and prerendered actors are left out
// of both.
TEST_F(PhysicsManagerTest, DrawingPutsDecorationsThenActorsThenForegroundsBetweenTheLayers) {
    class Hooks : public PhysicsGameHooks {
      public:
        explicit Hooks(Journal *j) : journal(j) {}
        void DrawOverlay() override { journal->push_back("Overlay"); }
        Journal *journal;
    } hooks(&physics.journal);
    manager.SetGameHooks(&hooks);
    ActorShape *box = Shape("box", "");
    Place(box, 0.0f, 0.0f, 1, LAYER_BACKGROUND);
    Place(box, 2.0f, 0.0f, 2);
    Place(box, 4.0f, 0.0f, 3)->SetPrerendered(true);
    Place(box, 6.0f, 0.0f, 4);
    physics.screen.origin = Vector2(5.0f, 7.0f);
    manager.SetCameraCenter(Vector2(1.0f, 2.0f));
    physics.recorder.Clear();
    size_t start = physics.journal.size();

    manager.Draw();

    EXPECT_EQ((Journal{"layer2.Draw", "Draw#1", "Draw#2", "Draw#4", "Fore#2", "Fore#4",
                       "layer1.Draw", "Overlay"}),
              JournalFrom(start));
    EXPECT_FLOAT_EQ(1.0f / 30.0f, Layer(manager.GetBackLayer())->draw_scales.back());
    std::vector<KvRecorder::Call> pushes = physics.recorder.Calls("PushTransform");
    ASSERT_EQ(2u, pushes.size());
    // The matrix is stored row by row, so the x and y translations are at index 3 and 7.
    EXPECT_EQ(5.0, pushes[0].numbers[3]); // the screen origin's translation
    EXPECT_EQ(7.0, pushes[0].numbers[7]);
    // The view transform is pushed second, inside the shift to the screen origin.
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(manager.GetViewTransform().m[i], (float)pushes[1].numbers[i]);
    // Every push must be undone, or the shift would add up from frame to frame.
    EXPECT_EQ(2, physics.recorder.Count("PopTransform"));
    EXPECT_EQ(0, physics.recorder.Count("DrawLine")) << "the cross is the editor's";
    EXPECT_EQ(&manager, PhysicsManager::GetCurrent());

    // The editor marks the camera centre with a red cross.
    manager.SetEditorMode(true);
    physics.recorder.Clear();
    manager.Draw();
    std::vector<KvRecorder::Call> lines = physics.recorder.Calls("DrawLine");
    ASSERT_EQ(2u, lines.size());
    // Two diagonals reaching 0.5 to each side of the centre (1, 2): from (0.5, 1.5) to (1.5, 2.5),
    // and the other way across.
    EXPECT_EQ((std::vector<double>{0.5, 1.5, 1.5, 2.5}), lines[0].numbers);
    EXPECT_EQ((std::vector<double>{0.5, 2.5, 1.5, 1.5}), lines[1].numbers);
    std::vector<KvRecorder::Call> colours = physics.recorder.Calls("SetColor");
    ASSERT_FALSE(colours.empty());
    // Colour is a state that lasts, so what is drawn next would be tinted red if it were not set
    // back.
    EXPECT_EQ((std::vector<double>{1, 1, 1}), colours.back().numbers) << "white again after";
}

TEST_F(PhysicsManagerTest, BoxTwoDsOwnDrawingShowsOnlyToADeveloperHoldingI) {
    class CountingDraw : public b2Draw {
      public:
        // Outlined and filled polygons count alike, so the result does not depend on how Box2D
        // chooses to show a fixture.
        int polygons = 0;
        void DrawPolygon(const b2Vec2 *, int32, const b2Color &) override { polygons++; }
        void DrawSolidPolygon(const b2Vec2 *, int32, const b2Color &) override { polygons++; }
        void DrawCircle(const b2Vec2 &, float, const b2Color &) override {}
        void DrawSolidCircle(const b2Vec2 &, float, const b2Vec2 &, const b2Color &) override {}
        void DrawSegment(const b2Vec2 &, const b2Vec2 &, const b2Color &) override {}
        void DrawTransform(const b2Transform &) override {}
        void DrawPoint(const b2Vec2 &, float, const b2Color &) override {}
    } drawer;
    // Only shapes are asked for. The ground has no fixture, so the single box gives exactly one
    // polygon.
    drawer.SetFlags(b2Draw::e_shapeBit);
    manager.GetWorld()->SetDebugDraw(&drawer);
    Place(Shape("box", ""), 0.0f, 0.0f);
    struct Case {
        bool developer;
        std::vector<int> keys;
        int drawn;
    };
    const Case cases[] = {{false, {73}, 0}, {true, {}, 0}, {true, {74}, 0}, {true, {73}, 1}};
    for (const Case &c : cases) {
        physics.developer.developer_mode = c.developer;
        physics.developer.keys_held = c.keys;
        drawer.polygons = 0;
        manager.Draw();
        EXPECT_EQ(c.drawn, drawer.polygons);
    }
    // The drawer is local and the world holds a bare pointer to it, so it is taken off before the
    // test ends.
    manager.GetWorld()->SetDebugDraw(nullptr);
}

// What can neither move nor be destroyed can be drawn once and reused: decorations, and actors
// that are both static and immortal. The beam could still be destroyed and the idol could move, so
// both stay in the normal drawing. The marks set here are what Draw goes by.
TEST_F(PhysicsManagerTest, PrerenderingDrawsTheStaticImmortalPartOnceAndDrawLeavesItOut) {
    Place(Shape("deco", ""), 0.0f, 0.0f, 1, LAYER_BACKGROUND);
    Actor *rock = Place(Shape("rock", InfoNode("type", "STATIC") + InfoNode("tags", "IMMORTAL")),
                        2.0f, 0.0f, 2);
    Actor *beam = Place(Shape("beam", InfoNode("type", "STATIC")), 4.0f, 0.0f, 3);
    Actor *idol = Place(Shape("idol", InfoNode("tags", "IMMORTAL")), 6.0f, 0.0f, 4);
    beam->SetPrerendered(true); // a stale mark goes
    // The rectangle is 34 × 25.5 units, a 4:3 shape, so it fills a screen 1024 pixels wide at a
    // zoom of 1024 / 34 / 30, about 1.004.
    manager.SetView4x3(WorldRect(-17.0f, -12.0f, 17.0f, 13.5f));
    physics.recorder.Clear();
    size_t start = physics.journal.size();

    manager.PrerenderStatic();

    EXPECT_EQ((Journal{"Draw#1", "Draw#2", "Fore#2"}), JournalFrom(start));
    EXPECT_TRUE(rock->IsPrerendered());
    EXPECT_FALSE(beam->IsPrerendered());
    EXPECT_FALSE(idol->IsPrerendered());
    EXPECT_TRUE(manager.GetDecorations()[0]->IsPrerendered());
    std::vector<KvRecorder::Call> pushes = physics.recorder.Calls("PushTransform");
    // The single push is the view. The shift to the screen origin belongs to drawing on the screen
    // and would misplace the prerendered picture.
    ASSERT_EQ(1u, pushes.size()) << "no screen origin";
    EXPECT_NEAR(1024.0 / 34.0 / 30.0, manager.GetZoom(), 1e-5) << "fitted first";
    EXPECT_EQ(1, physics.recorder.Count("PopTransform"));

    start = physics.journal.size();
    manager.Draw();
    EXPECT_EQ((Journal{"layer2.Draw", "Draw#3", "Draw#4", "Fore#3", "Fore#4", "layer1.Draw"}),
              JournalFrom(start));
}

// Calls the patrol update directly, without a world step, so the result depends only on the
// numbers of the case. Speed grows by 10 units per second squared up to 3: from 2.9 with h 0.02 it
// would be 3.1 and is cut to 3. Motion across the patrol's axis is set to 0.
TEST_F(PhysicsManagerTest, PatrolsAccelerateTowardsTheirRangeAndCoastWhenNotPushing) {
    const uint32_t lr = ActorFlags::MOVE_LEFT_RIGHT, ud = ActorFlags::MOVE_UP_DOWN;
    struct Case {
        const char *what;
        uint32_t flags;
        int direction;
        Vector2 velocity;
        Vector2 offset; // position less the start
        float h;
        int new_direction;
        Vector2 new_velocity;
    };
    // When coasting, the tiny h adds only 10 × 1e-5 = 1e-4, and the sum 1.0001 is then braked by
    // 0.8 to 0.80008. Past an end of the range the direction turns and the push follows it in the
    // same call. With both tags the vertical part runs second and wipes out the horizontal speed
    // just given.
    const Case cases[] = {
        {"starts forwards", lr, 0, {0.0f, 0.7f}, {0.0f, 0.0f}, 0.02f, 1, {0.2f, 0.0f}},
        {"top speed", lr, 1, {2.9f, 0.0f}, {0.0f, 0.0f}, 0.02f, 1, {3.0f, 0.0f}},
        {"top speed back", lr, -1, {-2.95f, 0.0f}, {0.0f, 0.0f}, 0.02f, -1, {-3.0f, 0.0f}},
        {"beyond the right end", lr, 1, {0.0f, 0.0f}, {2.0f, 0.0f}, 0.02f, -1, {-0.2f, 0.0f}},
        {"beyond the left end", lr, -1, {0.0f, 0.0f}, {-2.0f, 0.0f}, 0.02f, 1, {0.2f, 0.0f}},
        {"inside the range", lr, -1, {0.0f, 0.0f}, {0.5f, 0.0f}, 0.02f, -1, {-0.2f, 0.0f}},
        {"coasting", lr, 1, {1.0f, 0.0f}, {0.0f, 0.0f}, 1e-5f, 1, {(1.0f + 1e-4f) * 0.8f, 0.0f}},
        {"vertical start", ud, 0, {0.5f, 0.0f}, {0.0f, 0.0f}, 0.02f, 1, {0.0f, 0.2f}},
        {"below the range", ud, 1, {0.0f, 0.0f}, {0.0f, 2.0f}, 0.02f, -1, {0.0f, -0.2f}},
        {"both, across then along", lr | ud, 0, {0.0f, 0.0f}, {0.0f, 0.0f}, 0.02f, 1, {0.0f, 0.2f}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ActorShape *shape =
            Shape("patrol" + std::to_string(n++),
                  InfoNode("tags",
                           "NO_GRAVITY," + std::string(Actor::GetStringFromFlags(c.flags).CStr())) +
                      InfoNode("behavior_const_float", "1"));
        Actor *actor = Place(shape, 0.0f, 0.0f, 0, LAYER_FOREGROUND, 0.4f);
        // The actor stays at the origin and its start is moved the opposite way, which gives the
        // wanted offset.
        actor->SetInitialPosition(Vector2(-c.offset.x, -c.offset.y));
        actor->SetMoveDirection(c.direction);
        actor->SetLinearVelocity(c.velocity);

        manager.UpdatePatrolMovement(actor, c.h);

        EXPECT_EQ(c.new_direction, actor->GetMoveDirection());
        EXPECT_NEAR(c.new_velocity.x, actor->GetLinearVelocity().x, 1e-5);
        EXPECT_NEAR(c.new_velocity.y, actor->GetLinearVelocity().y, 1e-5);
        int axes = (c.flags & lr ? 1 : 0) + (c.flags & ud ? 1 : 0);
        // The timer runs down by h once for each axis, so an actor with both tags loses 2 × 0.02 =
        // 0.04.
        EXPECT_NEAR(-c.h * (float)axes, actor->GetTimer(), 1e-6);
        // Only a horizontal patrol sets the angle to 0. A vertical one keeps the 0.4 it was placed
        // with.
        EXPECT_NEAR((c.flags & lr) ? 0.0f : 0.4f, actor->GetAngle(), 1e-6) << "kept upright";
        manager.FreeActor(actor);
    }

    // A dying actor is no longer driven: it gets neither a direction nor a speed.
    Actor *dying = Place(Shape("dying", InfoNode("tags", "NO_GRAVITY,MOVE_LEFT_RIGHT")), 0, 0);
    dying->StartDying();
    manager.UpdatePatrolMovement(dying, 0.02f);
    EXPECT_EQ(0, dying->GetMoveDirection());
    EXPECT_FLOAT_EQ(0.0f, dying->GetLinearVelocity().x);
}

TEST_F(PhysicsManagerTest, APatrolTurnsAtWhatTouchesItFromTheSideButWalksOnTheGround) {
    // A round walker of radius 0.5 with a round obstacle of the same size just overlapping it in
    // the given direction; the contact normal runs between the centres.
    struct Case {
        const char *what;
        const char *walker_tags;
        // A unit vector. At 0.98 of it the two circles, whose radii add up to 1, overlap by 0.02.
        // Its y part decides whether something low counts as a wall: 0.42, about 25 degrees below
        // the horizontal, still turns the walker, while 0.5, at 30 degrees, is ground to walk on.
        float dx, dy; // towards the obstacle
        bool sensor;
        bool turns;
    };
    // Without gravity a horizontal patrol is a floor: what lies on it rides along and does not
    // turn it. A walker falls with gravity, and turns at what comes down on it.
    const Case cases[] = {
        {"wall ahead", "NO_GRAVITY,MOVE_LEFT_RIGHT", 1.0f, 0.0f, false, true},
        {"low and shallow", "NO_GRAVITY,MOVE_LEFT_RIGHT", 0.9075f, 0.42f, false, true},
        {"low and steep", "NO_GRAVITY,MOVE_LEFT_RIGHT", 0.866f, 0.5f, false, false},
        {"ground", "NO_GRAVITY,MOVE_LEFT_RIGHT", 0.0f, 1.0f, false, false},
        {"ceiling", "MOVE_LEFT_RIGHT", 0.0f, -1.0f, false, true},
        {"a floor's load", "NO_GRAVITY,MOVE_LEFT_RIGHT", 0.0f, -1.0f, false, false},
        {"a floor's load, off its centre", "NO_GRAVITY,MOVE_LEFT_RIGHT", 0.42f, -0.9075f, false,
         false},
        {"sensor ahead", "NO_GRAVITY,MOVE_LEFT_RIGHT", 1.0f, 0.0f, true, false},
        {"vertical, ground", "NO_GRAVITY,MOVE_UP_DOWN", 0.0f, 1.0f, false, true},
        {"vertical, sensor", "NO_GRAVITY,MOVE_UP_DOWN", 1.0f, 0.0f, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string id = std::to_string(n++);
        ActorShape *walker_shape =
            Shape("walker" + id,
                  InfoNode("tags", c.walker_tags) + InfoNode("behavior_const_float", "5"),
                  CircleArray(15.0f));
        ActorShape *obstacle_shape =
            Shape("obstacle" + id,
                  InfoNode("type", "STATIC") + InfoNode("tags", c.sensor ? "SENSOR" : ""),
                  CircleArray(15.0f));
        Actor *walker = Place(walker_shape, 0.0f, 0.0f);
        Actor *obstacle = Place(obstacle_shape, 0.98f * c.dx, 0.98f * c.dy);
        walker->SetMoveDirection(1);
        // Contacts exist only after a world step, so it has to run before the patrol update that
        // looks at them. The collision changes the velocity as well, which is why "before" is read
        // after the step.
        manager.GetWorld()->Step(1.0f / 60.0f, 6, 3);
        Vector2 before = walker->GetLinearVelocity();

        manager.UpdatePatrolMovement(walker, 0.02f);

        bool vertical = walker->HasFlag(ActorFlags::MOVE_UP_DOWN);
        EXPECT_EQ(c.turns ? -1 : 1, walker->GetMoveDirection());
        // A turn sets the timer to 0.2 s. Otherwise it just runs down from 0 by h.
        EXPECT_NEAR(c.turns ? 0.2f : -0.02f, walker->GetTimer(), 1e-6);
        Vector2 after = walker->GetLinearVelocity();
        if (vertical) {
            // A vertical patrol keeps pushing the way it went before the turn.
            EXPECT_NEAR(0.0f, after.x, 1e-6);
            // The direction has already turned, but this call still pushes the old way by 10 ×
            // 0.02 = 0.2. The new direction shows from the next call on.
            EXPECT_NEAR(before.y + 0.2f, after.y, 1e-5);
        } else if (c.turns) {
            EXPECT_FLOAT_EQ(before.x, after.x) << "left as the collision made it";
            EXPECT_FLOAT_EQ(before.y, after.y);
        } else {
            EXPECT_NEAR(before.x + 0.2f, after.x, 1e-5);
            // A horizontal patrol that goes on clears its vertical speed.
            EXPECT_FLOAT_EQ(0.0f, after.y);
        }

        // Within the pause after a turn a second touch does not turn it back.
        if (c.turns) {
            manager.UpdatePatrolMovement(walker, 0.02f);
            EXPECT_EQ(-1, walker->GetMoveDirection());
            EXPECT_NEAR(0.18f, walker->GetTimer(), 1e-6);
        }
        // Both go, or the next case would start with them overlapping its own pair at the origin.
        manager.FreeActor(walker);
        manager.FreeActor(obstacle);
    }
}

// A floor (a horizontal patrol without gravity) with a heavy box dropped on it: it holds its
// height under the blow and the weight, goes on patrolling with the box on it, and goes no
// further than its patrol would. Hit out of its patrol it is free to fall.
TEST_F(PhysicsManagerTest, AFloorHoldsItsHeightAndPatrolsOnWithALoad) {
    // 6 units wide and a third of a unit high, its range 1 given after it was made (as a world
    // file gives it).
    const std::string beam = "<array id=\"rectangle\">\n" + InfoNode("width", "180") +
                             InfoNode("height", "10") + "</array>\n";
    Actor *floor = Place(Shape("floor", InfoNode("tags", "NO_GRAVITY,MOVE_LEFT_RIGHT"), beam),
                         0.0f, 0.0f);
    ASSERT_NE(nullptr, floor);
    floor->SetBehaviorConstFloat(1.0f);
    // At density 20 the 1 × 1 box weighs 20. Landing 1.5 units off the centre, it would tilt or
    // push down a floor that gave way.
    Actor *load = Place(Shape("load", InfoNode("density", "20")), 1.5f, -2.0f);
    ASSERT_NE(nullptr, load);
    // The farthest its patrol carries it: the range, the way it takes to stop from 3 units a
    // second at 10 units a second squared, and a sub-step's way.
    const float travel = 1.0f + 0.45f + 3.0f * PhysicsManager::kSubStep;
    float lowest = 0.0f, farthest = 0.0f, left = 0.0f, right = 0.0f;
    for (int frame = 0; frame < 6 * 60; frame++) {
        manager.Update(1.0f / 60.0f);
        // As y grows downwards, the lowest point is the largest y.
        lowest = std::max(lowest, floor->GetPosition().y);
        farthest = std::max(farthest, std::fabs(floor->GetPosition().x));
        // The first two seconds are left out: the box falls for about half a second and then
        // settles. The swing is measured only while the floor carries it.
        if (frame >= 2 * 60) {
            left = std::min(left, floor->GetPosition().x);
            right = std::max(right, floor->GetPosition().x);
        }
    }
    EXPECT_LT(lowest, 0.02f) << "pushed down";
    EXPECT_LT(farthest, travel + 0.01f);
    // A full swing could reach about 3 units from end to end, so 1.5 leaves room for the load to
    // slow the floor but not to hold it.
    EXPECT_GT(right - left, 1.5f) << "stopped under its load";
    EXPECT_NEAR(0.0f, floor->GetAngle(), 1e-4);
    // The box lies on it, riding along.
    EXPECT_LT(std::fabs(load->GetPosition().x - floor->GetPosition().x), 3.0f);
    // The centres are half a box (0.5) and half the floor's height (1/6) apart.
    EXPECT_NEAR(floor->GetPosition().y - 0.5f - 1.0f / 6.0f, load->GetPosition().y, 0.05f);

    // Out of its patrol, with gravity, it falls.
    floor->ClearFlags(ActorFlags::MOVE_LEFT_RIGHT);
    // The tag had set the body's gravity scale to 0, and clearing the patrol flag does not bring
    // it back.
    floor->GetBody()->SetGravityScale(1.0f);
    manager.FreeActor(load);
    for (int frame = 0; frame < 30; frame++)
        manager.Update(1.0f / 60.0f);
    // Half a second of free fall covers 0.5 × 10 × 0.5² = 1.25 units.
    EXPECT_GT(floor->GetPosition().y, 1.0f);
}

// The limit lies between 0.34 and 0.36 units per second. Sleeping actors do not count, nor do
// actors carrying one of the excluded flags, so a caller can wait for rest although patrols never
// stop.
TEST_F(PhysicsManagerTest, TheWorldIsAtRestWhileNoAwakeActorMovesFasterThanTheLimit) {
    EXPECT_TRUE(manager.IsWorldAtRest(0)) << "an empty world";
    ActorShape *box = Shape("box", InfoNode("tags", "NO_GRAVITY"));
    ActorShape *walker = Shape("walker", InfoNode("tags", "NO_GRAVITY,MOVE_LEFT_RIGHT"));
    struct Case {
        ActorShape *shape;
        float speed;
        bool asleep;
        uint32_t excluded;
        bool at_rest;
    };
    const uint32_t patrol = ActorFlags::MOVE_LEFT_RIGHT | ActorFlags::MOVE_UP_DOWN;
    const Case cases[] = {
        {box, 0.34f, false, 0, true},         {box, 0.36f, false, 0, false},
        {box, 0.36f, true, 0, true},          {walker, 0.36f, false, 0, false},
        {walker, 0.36f, false, patrol, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n++);
        Actor *actor = Place(c.shape, 0.0f, 0.0f);
        // The parts 0.6 and 0.8 make a vector of exactly the given length. At 0.36 they are 0.216
        // and 0.288, each below the limit, so a check of the separate parts would wrongly report
        // rest.
        actor->SetLinearVelocity(Vector2(0.6f * c.speed, 0.8f * c.speed));
        if (c.asleep)
            actor->GetBody()->SetAwake(false);
        EXPECT_EQ(c.at_rest, manager.IsWorldAtRest(c.excluded));
        // Each case judges the whole world, so its actor must be gone before the next one.
        manager.FreeActor(actor);
    }
    // A dying actor counts like the others.
    Actor *dying = Place(box, 0.0f, 0.0f);
    dying->StartDying();
    dying->SetLinearVelocity(Vector2(1.0f, 0.0f));
    EXPECT_FALSE(manager.IsWorldAtRest(0));
}

TEST_F(PhysicsManagerTest, GravityAndIterationsAreSettingsOfTheWorld) {
    manager.SetGravity(0.0f, 2.5f);
    EXPECT_FLOAT_EQ(2.5f, manager.GetGravity().y);
    // Refused as a whole: the good y of 1 is not taken over either.
    manager.SetGravity(kNaN, 1.0f);
    EXPECT_FLOAT_EQ(2.5f, manager.GetGravity().y);
    EXPECT_EQ(6, manager.GetVelocityIterations());
    EXPECT_EQ(3, manager.GetPositionIterations());
    // The 0 is raised to 1, so a step always has at least one pass that pushes overlapping bodies
    // apart.
    manager.SetIterations(3, 0);
    EXPECT_EQ(3, manager.GetVelocityIterations());
    EXPECT_EQ(1, manager.GetPositionIterations());
}

} // namespace
