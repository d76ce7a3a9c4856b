// Every call whose form differs between the Box2D the physics code was designed on and Debian's
// Box2D 2.4.1 goes through here, together with the checks 2.4.1 needs before it is handed data:
// its assertions are compiled in, so a degenerate polygon, a chain with points too close
// together, a non-finite number, an overflowing mass or a body or fixture made while the world
// steps would stop the whole program. Frame thread only, like the worlds it touches.
//
// Rules for the rest of the physics code:
// - Body user data is set in b2BodyDef (SetActor) and read only through GetActor.
// - An open chain is one two-sided edge fixture per segment (AddOpenChain): 2.4.1 chains collide
//   on one side only. Queries therefore see one fixture per edge.
// - Polygons are filled directly through FillPolygon (m_count holds the vertex count).
// - A body is switched on and off with SetActive; impulses go through ApplyImpulse.
// - A weld joint is rigid with stiffness and damping 0 (MakeRigid).
// - Debug drawing runs through b2World::DebugDraw. 2.4.1 adds b2Draw::DrawPoint, which draws
//   nothing here, and b2Color carries an alpha that is left as Box2D sets it.
// - A contact without manifold points (one fixture a sensor) leaves the points uninitialised;
//   never read them.
#pragma once

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>

class Actor;

namespace b2compat {

// Box2D's own limits, named for what they protect.
const int kMaxPolygonVertices = b2_maxPolygonVertices;
// Polygon points closer than this are one point (b2PolygonShape::Set welds them the same way).
const float kPolygonWeldDistance = 0.5f * b2_linearSlop;
// A polygon whose area is not above this makes b2PolygonShape::ComputeMass assert.
const float kMinPolygonArea = b2_epsilon;
// Consecutive chain points must be further apart than this.
const float kMinChainStep = b2_linearSlop;
// Shapes reaching further than this from their body (in world units) are refused: beyond it
// float precision no longer holds a contact together and masses start to overflow.
const float kMaxShapeExtent = 10000.0f;

inline bool IsFinite(float x) { return std::isfinite(x); }
inline bool IsFinite(const b2Vec2 &v) { return std::isfinite(v.x) && std::isfinite(v.y); }

inline void SetActor(b2BodyDef *def, Actor *actor) {
    def->userData.pointer = reinterpret_cast<uintptr_t>(actor);
}

inline Actor *GetActor(b2Body *body) {
    return body != nullptr ? reinterpret_cast<Actor *>(body->GetUserData().pointer) : nullptr;
}

inline void SetActive(b2Body *body, bool active) { body->SetEnabled(active); }
inline bool IsActive(const b2Body *body) { return body->IsEnabled(); }

inline void ApplyImpulse(b2Body *body, const b2Vec2 &impulse, const b2Vec2 &point) {
    body->ApplyLinearImpulse(impulse, point, true);
}

inline void MakeRigid(b2WeldJointDef *def) {
    def->stiffness = 0.0f;
    def->damping = 0.0f;
}

// Fills the polygon without Box2D's hull and centroid pass: the caller has already made the
// points convex, counter-clockwise and at most kMaxPolygonVertices. The centroid stays at the
// body origin.
inline void FillPolygon(b2PolygonShape *shape, const b2Vec2 *vertices, const b2Vec2 *normals,
                        int count) {
    for (int i = 0; i < count; i++) {
        shape->m_vertices[i] = vertices[i];
        shape->m_normals[i] = normals[i];
    }
    shape->m_count = count;
    shape->m_centroid.SetZero();
}

// The signed area exactly as b2PolygonShape::ComputeMass adds it up (a fan from the first
// point), so a polygon that passes kMinPolygonArea here passes its assertion there.
inline float PolygonArea(const b2Vec2 *vertices, int count) {
    if (count < 3)
        return 0.0f;
    b2Vec2 s = vertices[0];
    float area = 0.0f;
    for (int i = 0; i < count; i++) {
        b2Vec2 e1 = vertices[i] - s;
        b2Vec2 e2 = i + 1 < count ? vertices[i + 1] - s : vertices[0] - s;
        float d = b2Cross(e1, e2);
        area += 0.5f * d;
    }
    return area;
}

// A dynamic body's mass and rotational inertia stay between 1 / kMassLimit and kMassLimit. The
// solver multiplies masses, inverse masses and gravity together (the contact's block solver, the
// joints' effective masses, gravity times mass): beyond these a float overflows there and the
// body's velocity turns NaN. No actor of sensible size and density comes near either end.
const float kMassLimit = 1e18f;
inline bool WithinMassLimits(float value) {
    return value >= 1.0f / kMassLimit && value <= kMassLimit;
}

// The largest restitution a fixture gets. Above 1 a body comes back faster than it hit; far above
// it, restitution times the approach speed overflows inside the contact solver and turns both
// bodies NaN. Ten times as fast covers every bouncy material and keeps the product finite, since
// Box2D never lets a body keep more than a few thousand world units per second.
const float kMaxRestitution = 10.0f;

// Whether the body's mass data stays acceptable to b2Body::ResetMassData once the shape is added
// with this density: a mass within the limits and, for a body that may turn, a rotational
// inertia about the centre of mass within them too. Mirrors the arithmetic of ResetMassData.
// Only dynamic bodies have mass. The shape must already be valid for ComputeMass.
inline bool MassStaysValid(b2Body *body, const b2Shape &shape, float density) {
    if (body->GetType() != b2_dynamicBody)
        return true;
    float mass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 center(0.0f, 0.0f);
    auto add = [&](const b2Shape &s, float d) {
        if (d == 0.0f)
            return;
        b2MassData data;
        s.ComputeMass(&data, d);
        mass += data.mass;
        center += data.mass * data.center;
        inertia += data.I;
    };
    for (b2Fixture *f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        add(*f->GetShape(), f->GetDensity());
    add(shape, density);
    if (!IsFinite(mass) || !IsFinite(inertia) || !IsFinite(center))
        return false;
    if (mass > 0.0f) {
        if (!WithinMassLimits(mass))
            return false;
        center *= 1.0f / mass;
    } else {
        mass = 1.0f;
        center.SetZero();
    }
    if (inertia > 0.0f && !body->IsFixedRotation()) {
        inertia -= mass * b2Dot(center, center);
        return WithinMassLimits(inertia);
    }
    return IsFinite(center);
}

// Whether nothing of the body's motion has left the finite numbers: where it is, how it is
// turned and how fast it moves and turns.
inline bool HasFiniteMotion(const b2Body *body) {
    return IsFinite(body->GetPosition()) && IsFinite(body->GetAngle()) &&
           IsFinite(body->GetLinearVelocity()) && IsFinite(body->GetAngularVelocity());
}

// One two-sided edge fixture per segment of an open chain; the points must already be finite and
// further apart than kMinChainStep. Returns the number of fixtures made.
inline int AddOpenChain(b2Body *body, const b2Vec2 *points, int count, const b2FixtureDef &def) {
    int made = 0;
    for (int i = 0; i + 1 < count; i++) {
        b2EdgeShape edge;
        edge.SetTwoSided(points[i], points[i + 1]);
        b2FixtureDef edge_def = def;
        edge_def.shape = &edge;
        if (body->CreateFixture(&edge_def) != nullptr)
            made++;
    }
    return made;
}

} // namespace b2compat
