// Every level as a player sees it before the first throw: nothing overlaps at the start, the
// ground covers the whole view at every edge, and left alone for ten seconds of game time
// nothing moves, turns or falls beyond a hair (what flies, patrols or turns by design excepted,
// and what rides on it). The check runs over every level baron ships, and is shown to find each
// kind of fault in a small level of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "baron-layout.h"
#include "baron-levels.h"
#include "baron-play.h"
#include "bitmap.h"
#include "components/ui-comp-textbox.h"
#include "game-baron-tumble-test-access.h"
#include "game/character-head.h"
#include "physics/actor-behavior.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/game-names.h"
#include "physics/physics-manager.h"

namespace {

// How far a level may stir before it counts as moving: a hair and a few degrees in ten seconds,
// an overlap of a pixel and a half, the ground looked at every quarter unit across the view.
const float kMostMove = 0.2f;
const float kMostTurnDegrees = 5.0f;
const float kMostOverlap = 0.05f;
const float kGroundStep = 0.25f;
const int kStillFrames = 10 * 60;

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

std::string Where(const Actor *actor) {
    Vector2 p = actor->GetPosition();
    return Format("%s at %.2f,%.2f", actor->GetShape()->GetName(), (double)p.x, (double)p.y);
}

// How deep two fixtures reach into each other (world units, 0 when apart): Box2D's own
// manifold of the pair at the bodies' places.
float Overlap(b2Fixture *a, b2Fixture *b) {
    // Box2D collides an edge or a polygon with what comes after it in this order.
    if (b->GetType() == b2Shape::e_edge ||
        (a->GetType() == b2Shape::e_circle && b->GetType() != b2Shape::e_circle))
        std::swap(a, b);
    const b2Shape::Type type_a = a->GetType(), type_b = b->GetType();
    const b2Transform &xa = a->GetBody()->GetTransform(), &xb = b->GetBody()->GetTransform();
    b2Manifold manifold;
    manifold.pointCount = 0;
    auto circle = [](b2Fixture *f) { return static_cast<b2CircleShape *>(f->GetShape()); };
    auto polygon = [](b2Fixture *f) { return static_cast<b2PolygonShape *>(f->GetShape()); };
    auto edge = [](b2Fixture *f) { return static_cast<b2EdgeShape *>(f->GetShape()); };
    if (type_a == b2Shape::e_circle && type_b == b2Shape::e_circle)
        b2CollideCircles(&manifold, circle(a), xa, circle(b), xb);
    else if (type_a == b2Shape::e_polygon && type_b == b2Shape::e_circle)
        b2CollidePolygonAndCircle(&manifold, polygon(a), xa, circle(b), xb);
    else if (type_a == b2Shape::e_polygon && type_b == b2Shape::e_polygon)
        b2CollidePolygons(&manifold, polygon(a), xa, polygon(b), xb);
    else if (type_a == b2Shape::e_edge && type_b == b2Shape::e_circle)
        b2CollideEdgeAndCircle(&manifold, edge(a), xa, circle(b), xb);
    else if (type_a == b2Shape::e_edge && type_b == b2Shape::e_polygon)
        b2CollideEdgeAndPolygon(&manifold, edge(a), xa, polygon(b), xb);
    if (manifold.pointCount == 0)
        return 0.0f;
    b2WorldManifold world;
    world.Initialize(&manifold, xa, a->GetShape()->m_radius, xb, b->GetShape()->m_radius);
    float deepest = 0.0f;
    for (int i = 0; i < manifold.pointCount; i++)
        deepest = std::max(deepest, -world.separations[i]);
    return deepest;
}

// Whether Box2D lets the two bodies' fixtures collide at all: not both fixed, no joint between
// them that keeps them apart, neither fixture a sensor, and their filters agree.
bool Collide(b2Fixture *a, b2Fixture *b) {
    b2Body *body_a = a->GetBody(), *body_b = b->GetBody();
    if (body_a == body_b ||
        (body_a->GetType() != b2_dynamicBody && body_b->GetType() != b2_dynamicBody))
        return false;
    if (a->IsSensor() || b->IsSensor())
        return false;
    for (b2JointEdge *joint = body_a->GetJointList(); joint != nullptr; joint = joint->next)
        if (joint->other == body_b && !joint->joint->GetCollideConnected())
            return false;
    b2ContactFilter filter;
    return filter.ShouldCollide(a, b);
}

// Pieces that reach into each other as the level is set up, each pair once.
void FindOverlaps(const PhysicsManager &world, std::vector<std::string> *faults) {
    std::vector<b2Fixture *> fixtures;
    for (b2Body *body = world.GetWorld()->GetBodyList(); body != nullptr; body = body->GetNext())
        if (b2compat::GetActor(body) != nullptr)
            for (b2Fixture *f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
                fixtures.push_back(f);
    std::set<std::pair<const Actor *, const Actor *>> reported;
    for (size_t i = 0; i < fixtures.size(); i++)
        for (size_t j = i + 1; j < fixtures.size(); j++) {
            b2Fixture *a = fixtures[i], *b = fixtures[j];
            // Circles, polygons and the edges of a chain: one child each.
            if (!Collide(a, b) || !b2TestOverlap(a->GetAABB(0), b->GetAABB(0)))
                continue;
            float depth = Overlap(a, b);
            const Actor *actor_a = b2compat::GetActor(a->GetBody());
            const Actor *actor_b = b2compat::GetActor(b->GetBody());
            if (depth > kMostOverlap && reported.insert({actor_a, actor_b}).second)
                faults->push_back(Where(actor_a) + " overlaps " + Where(actor_b) +
                                  Format(" by %.2f", (double)depth));
        }
}

// What holds the level up: terrain pieces of any outline, and every chain.
bool IsGround(const Actor *actor) {
    const ActorShape *shape = actor->GetShape();
    return shape->GetSettings().kind == 3 || shape->GetSettings().category.Equals("TERRAIN");
}

// The columns of the view that no ground covers from its surface down to the view's bottom edge:
// where the ground's outline ends, its picture stops above the edge (sky below the ground) or
// it lies wholly below the view. The view is the 4:3 rectangle the camera is fitted to: every
// screen shows its width, the tallest its height.
void FindUncoveredGround(const PhysicsManager &world, std::vector<std::string> *faults) {
    struct Span {
        float x1, x2, top, bottom;
    };
    std::vector<Span> spans;
    const DynArray<Actor *> &actors = world.GetActors();
    for (int i = 0; i < actors.Count(); i++) {
        const Actor *actor = actors[i];
        // A piece the world is removing (one placed outside its bounds) covers nothing.
        if (!IsGround(actor) || actor->GetBody() == nullptr || actor->IsDying())
            continue;
        Span span = {1e9f, -1e9f, 1e9f, -1e9f};
        for (b2Fixture *f = actor->GetBody()->GetFixtureList(); f != nullptr; f = f->GetNext())
            for (int child = 0; child < f->GetShape()->GetChildCount(); child++) {
                const b2AABB &box = f->GetAABB(child);
                float skin = f->GetType() == b2Shape::e_circle ? 0.0f : f->GetShape()->m_radius;
                span.x1 = std::min(span.x1, box.lowerBound.x + skin);
                span.x2 = std::max(span.x2, box.upperBound.x - skin);
                span.top = std::min(span.top, box.lowerBound.y + skin);
                span.bottom = std::max(span.bottom, box.upperBound.y - skin);
            }
        // The picture reaches below the outline (a chain's footing); it is drawn centred on the
        // actor, upright for ground.
        if (const KvBitmap *bitmap = actor->GetShape()->GetBitmap())
            span.bottom = std::max(span.bottom, actor->GetPosition().y +
                                                    0.5f * world.GetUnitsPerPixel() *
                                                        actor->GetScale() * (float)bitmap->height);
        spans.push_back(span);
    }
    const WorldRect &view = world.GetView4x3();
    float from = 0.0f;
    bool open = false;
    auto close = [&](float to) {
        faults->push_back(Format("the ground leaves the view uncovered from x %.2f to %.2f",
                                 (double)from, (double)to));
        open = false;
    };
    const int columns = (int)std::ceil((view.x2 - view.x1) / kGroundStep);
    for (int column = 0; column <= columns; column++) {
        float x = std::min(view.x1 + column * kGroundStep, view.x2);
        bool covered = false;
        for (const Span &span : spans)
            covered = covered || (span.x1 <= x + 0.01f && x - 0.01f <= span.x2 &&
                                  span.top < view.y2 && span.bottom >= view.y2 - 0.01f);
        if (!covered && !open) {
            from = x;
            open = true;
        } else if (covered && open) {
            close(x);
        }
    }
    if (open)
        close(view.x2);
}

// What may move by design, along which axes: patrols along theirs, flying enemies and the swing
// freely, turning pieces round.
struct Freedom {
    bool x = false, y = false, turn = false;
};
Freedom FreedomOf(const Actor *actor) {
    Freedom freedom;
    const char *behaviour =
        actor->GetBehavior() != nullptr ? actor->GetBehavior()->GetName().CStr() : "";
    if (KV_StrEqual(behaviour, "SWING") || KV_StrEqual(behaviour, "COPTER"))
        freedom.x = freedom.y = true;
    freedom.x = freedom.x || actor->HasFlag(ActorFlags::MOVE_LEFT_RIGHT);
    freedom.y = freedom.y || actor->HasFlag(ActorFlags::MOVE_UP_DOWN);
    freedom.turn = actor->HasFlag(ActorFlags::ROTATE);
    return freedom;
}
bool MovesByDesign(const Actor *actor) {
    Freedom f = FreedomOf(actor);
    return f.x || f.y || f.turn;
}

// The actor each body rests on that moves by design, through whatever stands between: what a
// patrolling floor carries moves with it, what a turning piece carries is free.
std::map<const Actor *, const Actor *> FindCarriers(const PhysicsManager &world) {
    std::map<const Actor *, const Actor *> carriers;
    const DynArray<Actor *> &actors = world.GetActors();
    for (int i = 0; i < actors.Count(); i++) {
        const Actor *mover = actors[i];
        if (mover->GetBody() == nullptr || !MovesByDesign(mover) || carriers.count(mover))
            continue;
        std::vector<const Actor *> reached = {mover};
        for (size_t at = 0; at < reached.size(); at++)
            for (b2ContactEdge *edge = reached[at]->GetBody()->GetContactList(); edge != nullptr;
                 edge = edge->next) {
                const Actor *other = b2compat::GetActor(edge->other);
                if (other == nullptr || !edge->contact->IsTouching() ||
                    edge->other->GetType() != b2_dynamicBody || MovesByDesign(other) ||
                    carriers.count(other))
                    continue;
                carriers[other] = mover;
                reached.push_back(other);
            }
    }
    return carriers;
}

class BaronLevelLayoutTest : public BaronLevelFixture {
  protected:
    // What a player sees wrong in the level before the first throw, none when it is laid out
    // well: overlaps and uncovered ground as it starts, then ten seconds left alone.
    std::vector<std::string> LayoutFaults(const Level &level) {
        std::vector<std::string> faults;
        std::string failed = StartLevel(level);
        if (!failed.empty())
            return {failed};
        GameBaronTumble &game = g_GameBaronTumble;
        FindOverlaps(*game.GetWorld(), &faults);
        FindUncoveredGround(*game.GetWorld(), &faults);
        const size_t faults_at_start = faults.size();

        struct Start {
            Vector2 position;
            float angle;
            std::string name; // kept: the actor may be freed before the report
            float moved = 0.0f, turned = 0.0f;
            bool gone = false;
        };
        std::map<const Actor *, Start> starts;
        const DynArray<Actor *> &actors = game.GetWorld()->GetActors();
        for (int i = 0; i < actors.Count(); i++)
            if (actors[i]->GetBody() != nullptr && actors[i]->GetBody()->GetType() != b2_staticBody)
                starts[actors[i]] = {actors[i]->GetPosition(), actors[i]->GetAngle(),
                                     actors[i]->GetShape()->GetName()};
        const float dt = 1.0f / 60.0f;
        std::map<const Actor *, const Actor *> carriers;
        for (int frame = 0; frame < kStillFrames; frame++) {
            PlayFrame(dt);
            if (frame == 0)
                carriers = FindCarriers(*game.GetWorld());
            std::set<const Actor *> live;
            for (int i = 0; i < actors.Count(); i++)
                if (!actors[i]->IsDying())
                    live.insert(actors[i]);
            for (auto &[actor, start] : starts) {
                if (start.gone)
                    continue;
                if (!live.count(actor)) {
                    start.gone = true;
                    continue;
                }
                auto carrier = carriers.find(actor);
                Vector2 carried(0.0f, 0.0f);
                if (carrier != carriers.end() && live.count(carrier->second)) {
                    if (FreedomOf(carrier->second).turn)
                        continue;
                    carried = carrier->second->GetPosition() - starts[carrier->second].position;
                }
                Freedom freedom = FreedomOf(actor);
                Vector2 d = actor->GetPosition() - start.position - carried;
                if (freedom.x)
                    d.x = 0.0f;
                if (freedom.y)
                    d.y = 0.0f;
                start.moved = std::max(start.moved, d.Length());
                if (!freedom.turn)
                    start.turned = std::max(start.turned,
                                            std::fabs(actor->GetAngle() - start.angle) * 57.29578f);
            }
        }
        // Ground that went since: the same columns are not named twice.
        std::vector<std::string> ground_after;
        FindUncoveredGround(*game.GetWorld(), &ground_after);
        for (const std::string &fault : ground_after)
            if (std::find(faults.begin(), faults.begin() + faults_at_start, fault) ==
                faults.begin() + faults_at_start)
                faults.push_back(fault);
        for (const auto &[actor, start] : starts) {
            // Described where it was placed: it may be gone by now.
            std::string what = Format("%s placed at %.2f,%.2f", start.name.c_str(),
                                      (double)start.position.x, (double)start.position.y);
            if (start.gone)
                faults.push_back(what + " is destroyed with no throw");
            else if (start.moved > kMostMove || start.turned > kMostTurnDegrees)
                faults.push_back(what + Format(" moves %.2f and turns %.0f degrees with no throw",
                                               (double)start.moved, (double)start.turned));
        }
        return faults;
    }

    // Each level's faults, one line per level that has any.
    std::string Report(const std::vector<Level> &levels, std::vector<std::string> *failing) {
        std::string report;
        for (const Level &level : levels) {
            std::vector<std::string> faults = LayoutFaults(level);
            if (faults.empty())
                continue;
            failing->push_back(level.file);
            report += "\n" + level.file + ":";
            for (const std::string &fault : faults)
                report += "\n  " + fault;
        }
        return report;
    }
};

// Levels laid out before the check was kept, each to be mended and taken off.
const std::set<std::string> kKnownToFail = {};

TEST_F(BaronLevelLayoutTest, EveryLevelStartsClearCoversItsViewAndStandsStillUntilTheFirstThrow) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_NE(nullptr, g_ActiveProfile);
    std::vector<Level> levels = Levels();
    ASSERT_GE(levels.size(), 50u);
    std::vector<std::string> failing;
    std::string report = Report(levels, &failing);
    ExpectOnlyKnownToFail(failing, kKnownToFail, report);
    printf("Levels with faults:%s\n", report.c_str());
}

// The check itself, over small levels of its own, each showing one fault: a man placed in the
// air, a box placed into a post, ground that stops short of the view's right edge (the piece that
// would cover the rest lies outside the bounds, where the world removes it), ground whose picture
// stops above its bottom edge, a column standing on its corner. A man on a plank and a copter
// pass.
TEST_F(BaronLevelLayoutTest, TheLayoutCheckFindsWhatMovesOverlapsOrLeavesTheViewUncovered) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_NE(nullptr, g_ActiveProfile);
    // A level of the white terrain with the ground and actors given, its view 40 by 30 units
    // from (-10, -18).
    auto level = [](const char *ground, const char *actors) {
        return std::string(R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
 <array id="info">
  <node id="background" value="Terrain_white" />
  <node id="ammos" value="ROCK,ROCK" />
  <node id="world_bounds" x1="-10" y1="-18" x2="30" y2="12" />
 </array>
 <array id="actors">
  <node actor="actors/game-swing.xml" x="-4" y="-5" />
)") + ground + actors +
               " </array>\n</root>\n";
    };
    const char ground[] =
        "  <node actor=\"actors/terrain-white-ground.xml\" x=\"10\" y=\"11\" />\n";
    const struct {
        const char *name;
        std::string xml;
        std::vector<std::string> faults; // each found fault holds one of these
    } cases[] = {
        {"still",
         level(ground, R"(  <node actor="actors/wood-plank.xml" x="12" y="9.733" />
  <node actor="actors/enemy-human.xml" x="12" y="8.667" />
  <node actor="actors/enemy-copter.xml" x="4" y="2" />
)"),
         {}},
        {"floating",
         level(ground, R"(  <node actor="actors/enemy-human.xml" x="12" y="4" />
)"),
         {"enemy-human.xml placed at 12.00,4.00 moves"}},
        {"overlapping",
         level(ground, R"(  <node actor="actors/steel-post.xml" x="12" y="8.5" />
  <node actor="actors/steel-box.xml" x="12.3" y="9.2" />
)"),
         {"overlaps", "moves"}},
        {"short-ground",
         level(R"(  <node actor="actors/terrain-white-ground.xml" x="-8" y="11" />
  <node actor="actors/terrain-white-ground.xml" x="40" y="11" />
)",
               R"(  <node actor="actors/enemy-human.xml" x="0" y="9.2" />
)"),
         {"the ground leaves the view uncovered from x 18.25 to 30.00"}},
        {"ground-high",
         level(R"(  <node actor="actors/terrain-white-ground.xml" x="10" y="4" />
)",
               R"(  <node actor="actors/enemy-human.xml" x="0" y="2.2" />
)"),
         {"the ground leaves the view uncovered from x -10.00 to 30.00"}},
        {"toppling",
         level(ground, R"(  <node actor="actors/brick-column.xml" x="12" y="8.42" angle="20" />
)"),
         {"brick-column.xml placed at 12.00,8.42 moves"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = std::string("levels/") + c.name + ".xml";
        ASSERT_TRUE(core.tree.WriteUser(file, c.xml));
        std::vector<std::string> faults = LayoutFaults({"user://" + file, "", true, ""});
        std::string all;
        for (const std::string &fault : faults)
            all += fault + "\n";
        EXPECT_EQ(c.faults.empty(), faults.empty()) << all;
        for (const std::string &expected : c.faults)
            EXPECT_NE(std::string::npos, all.find(expected)) << all;
    }
}

// --- The hint and the Baron's swing ------------------------------------------------------------

// A circle of the given radius round a point, both in world units, as a rectangle on the screen
// as the level is drawn (a mirrored level's world is drawn in the mirror).
LayoutRect OnScreen(const Vector2 &centre, float radius) {
    const GameBaronTumble &game = g_GameBaronTumble;
    const PhysicsManager &world = *game.GetWorld();
    Vector2 c = game.AsDrawn(world.WorldToScreen(centre));
    float r =
        radius *
        (world.WorldToScreen(centre + Vector2(1.0f, 0.0f)) - world.WorldToScreen(centre)).Length();
    return {c - Vector2(r, r), c + Vector2(r, r)};
}

LayoutRect Union(const LayoutRect &a, const LayoutRect &b) {
    return {Vector2(std::min(a.low.x, b.low.x), std::min(a.low.y, b.low.y)),
            Vector2(std::max(a.high.x, b.high.x), std::max(a.high.y, b.high.y))};
}

float HalfDiagonalOf(const KvBitmap *bitmap) {
    return bitmap != nullptr ? 0.5f * std::hypot((float)bitmap->width, (float)bitmap->height)
                             : 0.0f;
}

// The Baron's face as the program shows it (a game unloaded by an earlier test in the process
// has given it back).
bool BaronsFaceLoaded() {
    CharacterHead &head = GameBaronTumbleTestAccess(g_GameBaronTumble).head;
    head.Load();
    return head.GetPictureRadius() > 0.0f;
}

// What the Baron sweeps on the screen while he swings with a piece on his tongue, played frame
// by frame over two whole swings: his face round its place, the tongue along its length (half
// its picture's width round the line from his mouth to its tip) and the piece it holds round
// that tip. Empty (low above high) when he never swung with a piece.
LayoutRect SweptBySwing() {
    GameBaronTumble &game = g_GameBaronTumble;
    const float dt = 1.0f / 60.0f;
    LayoutRect swept = {Vector2(1e9f, 1e9f), Vector2(-1e9f, -1e9f)};
    int swinging = 0;
    for (int frame = 0; frame < 30 * 60 && swinging < 8 * 60; frame++) {
        PlayFrame(dt);
        PhysicsHeldAmmo held = game.GetHeldAmmo();
        if (game.GetState() != BARON_SWING || held.shape == nullptr)
            continue;
        swinging++;
        const PhysicsManager &world = *game.GetWorld();
        const float units = world.GetUnitsPerPixel();
        CharacterHead &head = GameBaronTumbleTestAccess(game).head;
        Vector2 face;
        for (int i = 0; i < world.GetActors().Count(); i++)
            if (KV_StrEqual(world.GetActors()[i]->GetShape()->GetName(), kSwingShapeName))
                face = world.GetActors()[i]->GetPosition();
        swept = Union(swept, OnScreen(face, head.GetPictureRadius() * units));
        swept =
            Union(swept, OnScreen(held.position, HalfDiagonalOf(held.shape->GetBitmap()) * units));
        Vector2 mouth = head.GetMouthPosition(), tip = game.GetTongueTip();
        const float tongue_half_width = 14.0f * GetScreenSize().reference_scale;
        for (int step = 0; step <= 16; step++) {
            LayoutRect along = OnScreen(mouth + (tip - mouth) * (step / 16.0f), 0.0f);
            along.low -= Vector2(tongue_half_width, tongue_half_width);
            along.high += Vector2(tongue_half_width, tongue_half_width);
            swept = Union(swept, along);
        }
    }
    return swept;
}

// Every level with a hint shows it while the Baron swings, clear of his face, his tongue and the
// rock on it, whichever side of the screen he hangs on.
TEST_F(BaronLevelLayoutTest, EveryLevelsHintStaysClearOfTheBaronsSwing) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_NE(nullptr, g_ActiveProfile);
    UICompTextbox *hint = game_screen->GetComp<UICompTextbox>("Tutorial");
    ASSERT_NE(nullptr, hint);
    ASSERT_TRUE(BaronsFaceLoaded());
    std::string report;
    int hinted = 0, mirrored = 0;
    for (const Level &level : Levels()) {
        if (!level.playable)
            continue;
        SCOPED_TRACE(level.file + " " + level.effects);
        ASSERT_EQ("", StartLevel(level));
        const PhysicsManager &world = *g_GameBaronTumble.GetWorld();
        if (world.GetWorldHint().IsEmpty() && !world.GetWorldTags().Contains("TUTORIAL"))
            continue;
        ASSERT_NE(nullptr, hint->GetText());
        LayoutRect swept = SweptBySwing();
        ASSERT_LT(swept.low.x, swept.high.x) << "the Baron never swung with a rock";
        LayoutRect shown = RectOf(hint);
        if (shown.Overlaps(swept))
            report += "\n" + level.file + ": the hint " + shown.Text() + " over the swing " +
                      swept.Text();
        if (!shown.Inside(ScreenRect()))
            report += "\n" + level.file + ": the hint " + shown.Text() + " leaves the screen";
        hinted++;
        mirrored += GameBaronTumbleTestAccess(g_GameBaronTumble).level.mirrored ? 1 : 0;
    }
    EXPECT_EQ("", report);
    EXPECT_LE(15, hinted);
    EXPECT_LE(1, mirrored);
}

// The rule that places the hint, over a level of its own that puts the swing right where the
// hint's place in the UI file is: it moves aside when he hangs on the left, the other way when
// he hangs on the right, and below his swing when he hangs in the middle. The hint is the longest
// the levels give, a text of the translation table: a missing one would be recorded in the tree.
TEST_F(BaronLevelLayoutTest, TheHintMovesOutOfTheWayOfASwingWhereverItHangs) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_NE(nullptr, g_ActiveProfile);
    UICompTextbox *hint = game_screen->GetComp<UICompTextbox>("Tutorial");
    ASSERT_NE(nullptr, hint);
    ASSERT_TRUE(BaronsFaceLoaded());
    const struct {
        const char *name;
        float swing_x;
    } cases[] = {{"left", -4.0f}, {"right", 24.0f}, {"middle", 10.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char swing[128];
        snprintf(swing, sizeof swing,
                 "  <node actor=\"actors/game-swing.xml\" x=\"%g\" y=\"-10\" />\n",
                 (double)c.swing_x);
        std::string xml = std::string(R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
 <array id="info">
  <node id="background" value="Terrain_white" />
  <node id="ammos" value="ROCK,ROCK" />
  <node id="world_bounds" x1="-10" y1="-18" x2="30" y2="12" />
  <node id="hint" value="A bomb crate blows up when it is hit. Two down with one throw earn an extra rock." />
 </array>
 <array id="actors">
)") + swing + R"(  <node actor="actors/terrain-white-ground.xml" x="10" y="11" />
  <node actor="actors/enemy-human.xml" x="12" y="8.667" />
 </array>
</root>
)";
        std::string file = std::string("levels/hint-") + c.name + ".xml";
        ASSERT_TRUE(core.tree.WriteUser(file, xml));
        ASSERT_EQ("", StartLevel({"user://" + file, "", true, ""}));
        LayoutRect swept = SweptBySwing();
        ASSERT_LT(swept.low.x, swept.high.x) << "the Baron never swung with a rock";
        LayoutRect shown = RectOf(hint);
        EXPECT_FALSE(shown.Overlaps(swept)) << shown.Text() << " over " << swept.Text();
        EXPECT_TRUE(shown.Inside(ScreenRect())) << shown.Text();
    }
}

} // namespace
