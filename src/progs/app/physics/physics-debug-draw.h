// Box2D's own drawing of a world's collision shapes, as outlines in Box2D's colours: what a
// developer sees while holding I. Each manager holds one and installs it into its world; it draws
// in world units inside the world's transform. Frame thread only.
#pragma once

#include <box2d/box2d.h>

class PhysicsDebugDraw : public b2Draw {
  public:
    // Each outline is drawn in the colour Box2D gives; the alpha stays as it was.
    void DrawPolygon(const b2Vec2 *vertices, int32 count, const b2Color &color) override;
    void DrawSolidPolygon(const b2Vec2 *vertices, int32 count, const b2Color &color) override;
    void DrawCircle(const b2Vec2 &centre, float radius, const b2Color &color) override;
    // The axis is not drawn.
    void DrawSolidCircle(const b2Vec2 &centre, float radius, const b2Vec2 &axis,
                         const b2Color &color) override;
    void DrawSegment(const b2Vec2 &p1, const b2Vec2 &p2, const b2Color &color) override;
    // Only resets the colour to white: transforms are not among the things shown.
    void DrawTransform(const b2Transform &transform) override;
    // Draws nothing.
    void DrawPoint(const b2Vec2 &point, float size, const b2Color &color) override;
};
