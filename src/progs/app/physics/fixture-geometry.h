// Turns the pixel geometry of an actor file into shapes Box2D accepts: polygons convex,
// counter-clockwise, welded and large enough to have mass; open chains without points so close
// that an edge degenerates. Pure functions on the caller's data; any thread.
#pragma once

#include "physics/box2d-compat.h"

struct Vector2;

enum FixtureGeometryResult {
    GEOMETRY_OK = 0,
    GEOMETRY_TOO_FEW_POINTS, // under 3 polygon points or 2 chain points once close ones are merged
    GEOMETRY_TOO_SMALL,      // polygon area at or below Box2D's minimum
    GEOMETRY_OUT_OF_RANGE,   // a point not finite or beyond b2compat::kMaxShapeExtent
};

struct PreparedPolygon {
    b2Vec2 vertices[b2compat::kMaxPolygonVertices];
    b2Vec2 normals[b2compat::kMaxPolygonVertices];
    int count;
};

// The first kMaxPolygonVertices points, each times scale: points closer than the weld distance
// become one, a clockwise outline is reversed and any other non-convex one replaced by its convex
// hull. Each normal i is the outward unit normal of the edge from point i to point i + 1,
// wrapping at the number of points kept.
FixtureGeometryResult PreparePolygon(const Vector2 *points, int count, float scale,
                                     PreparedPolygon *out);

// The first max_points points, each times scale, leaving out every point closer than
// b2compat::kMinChainStep to the last one kept. out needs room for max_points points; *kept
// receives their number.
FixtureGeometryResult PrepareChain(const Vector2 *points, int count, float scale, int max_points,
                                   b2Vec2 *out, int *kept);

// A readable word for log lines.
const char *FixtureGeometryResultText(FixtureGeometryResult result);
