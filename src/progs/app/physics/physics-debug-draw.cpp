/*
 * Turns the shapes Box2D reports into line and circle calls on the engine, passing coordinates
 * through unconverted, so the caller's transform must already be in place. Solid shapes go through
 * their outline versions, and nothing is filled. The drawing methods set the colour themselves and
 * leave it set afterwards.
 */
#include "physics/physics-debug-draw.h"

#include "draw.h"
#include "korva-interface.h"

static void SetColour(const b2Color &color) { kv->SetColor(color.r, color.g, color.b); }

void PhysicsDebugDraw::DrawPolygon(const b2Vec2 *vertices, int32 count, const b2Color &color) {
    SetColour(color);
    for (int32 i = 0; i < count; i++) {
        const b2Vec2 &a = vertices[i];
        // The modulo closes the outline: with 4 vertices the last line runs from vertex 3 back to
        // vertex 0.
        const b2Vec2 &b = vertices[(i + 1) % count];
        kv->DrawLine(a.x, a.y, b.x, b.y);
    }
}

void PhysicsDebugDraw::DrawSolidPolygon(const b2Vec2 *vertices, int32 count, const b2Color &color) {
    DrawPolygon(vertices, count, color);
}

void PhysicsDebugDraw::DrawCircle(const b2Vec2 &centre, float radius, const b2Color &color) {
    SetColour(color);
    KV_DrawCircle(centre.x, centre.y, radius, 1.0f);
}

void PhysicsDebugDraw::DrawSolidCircle(const b2Vec2 &centre, float radius, const b2Vec2 &,
                                       const b2Color &color) {
    DrawCircle(centre, radius, color);
}

void PhysicsDebugDraw::DrawSegment(const b2Vec2 &p1, const b2Vec2 &p2, const b2Color &color) {
    SetColour(color);
    kv->DrawLine(p1.x, p1.y, p2.x, p2.y);
}

void PhysicsDebugDraw::DrawTransform(const b2Transform &) { kv->SetColor(1.0f, 1.0f, 1.0f); }

void PhysicsDebugDraw::DrawPoint(const b2Vec2 &, float, const b2Color &) {}
