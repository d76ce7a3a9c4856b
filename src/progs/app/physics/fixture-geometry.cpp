/*
 * Scales raw points and turns them into outlines that pass Box2D's assertions. A polygon goes
 * through range check, welding, orientation or hull, area check and normals in that order, since
 * each step relies on the one before; a chain needs only the range check and the merging of close
 * neighbours. Both report a result code, and a failure leaves the output's count at zero.
 */
#include "physics/fixture-geometry.h"

#include <algorithm>

#include "korva-math.h"

static bool InRange(const b2Vec2 &p) {
    return b2compat::IsFinite(p) && std::fabs(p.x) <= b2compat::kMaxShapeExtent &&
           std::fabs(p.y) <= b2compat::kMaxShapeExtent;
}

// Every other point lies strictly to the left of every edge: convex, counter-clockwise (in
// Box2D's sense) and without three points on one line.
static bool IsStrictlyConvex(const b2Vec2 *p, int n) {
    for (int i = 0; i < n; i++) {
        b2Vec2 a = p[i];
        b2Vec2 edge = p[(i + 1) % n] - a;
        for (int j = 0; j < n; j++) {
            if (j == i || j == (i + 1) % n)
                continue;
            // Negated so that zero, three points on one line, fails as well as a negative value.
            // Triangle (0,0), (1,0), (0,1) gives 1 for its first edge; listed clockwise it gives
            // -1.
            if (!(b2Cross(edge, p[j] - a) > 0.0f))
                return false;
        }
    }
    return true;
}

// Andrew's monotone chain; collinear points are dropped. Returns the hull's size.
static int ConvexHull(const b2Vec2 *points, int n, b2Vec2 *hull) {
    // At most eight points: an insertion sort by x, then y.
    b2Vec2 sorted[b2compat::kMaxPolygonVertices];
    for (int i = 0; i < n; i++) {
        int j = i;
        for (; j > 0 && (points[i].x < sorted[j - 1].x ||
                         (points[i].x == sorted[j - 1].x && points[i].y < sorted[j - 1].y));
             j--)
            sorted[j] = sorted[j - 1];
        sorted[j] = points[i];
    }
    // The lower pass adds at most n points and the upper n - 1, so eight points need 15 places.
    b2Vec2 chain[2 * b2compat::kMaxPolygonVertices];
    int k = 0;
    for (int i = 0; i < n; i++) {
        while (k >= 2 && b2Cross(chain[k - 1] - chain[k - 2], sorted[i] - chain[k - 2]) <= 0.0f)
            k--;
        chain[k++] = sorted[i];
    }
    // lower stops this pass from popping the finished lower chain, whose last point starts the
    // upper one. Three points on one line end with m at 2, which PreparePolygon rejects.
    for (int i = n - 2, lower = k + 1; i >= 0; i--) {
        while (k >= lower && b2Cross(chain[k - 1] - chain[k - 2], sorted[i] - chain[k - 2]) <= 0.0f)
            k--;
        chain[k++] = sorted[i];
    }
    int m = k - 1; // the last point repeats the first
    if (m > n)
        m = n;
    std::copy(chain, chain + std::max(m, 0), hull);
    return std::max(m, 0);
}

FixtureGeometryResult PreparePolygon(const Vector2 *points, int count, float scale,
                                     PreparedPolygon *out) {
    out->count = 0;
    int n = std::min(count, b2compat::kMaxPolygonVertices);
    const float weld = b2compat::kPolygonWeldDistance * b2compat::kPolygonWeldDistance;
    b2Vec2 welded[b2compat::kMaxPolygonVertices];
    int kept = 0;
    for (int i = 0; i < n; i++) {
        b2Vec2 p(scale * points[i].x, scale * points[i].y);
        if (!InRange(p))
            return GEOMETRY_OUT_OF_RANGE;
        bool unique = true;
        // Compared with every kept point, not just the last, so a final point repeating the first
        // goes too: a square given as five points keeps four.
        for (int j = 0; j < kept && unique; j++)
            unique = b2DistanceSquared(p, welded[j]) >= weld;
        if (unique)
            welded[kept++] = p;
    }
    if (kept < 3)
        return GEOMETRY_TOO_FEW_POINTS;

    b2Vec2 *v = out->vertices;
    if (IsStrictlyConvex(welded, kept)) {
        std::copy(welded, welded + kept, v);
    } else {
        // The hull sorts its input, so an outline that fails both ways may stay reversed. A dent
        // or a middle point on a straight side ends up there and is dropped.
        std::reverse(welded, welded + kept);
        if (IsStrictlyConvex(welded, kept))
            std::copy(welded, welded + kept, v);
        else
            kept = ConvexHull(welded, kept, v);
    }
    if (kept < 3)
        return GEOMETRY_TOO_FEW_POINTS;
    if (!(b2compat::PolygonArea(v, kept) > b2compat::kMinPolygonArea))
        return GEOMETRY_TOO_SMALL;

    for (int i = 0; i < kept; i++) {
        b2Vec2 d = v[i] - v[(i + 1) % kept];
        // For the edge (0,0) to (1,0), d is (-1,0) and the normal (0,-1), away from a
        // counter-clockwise polygon.
        b2Vec2 normal(-d.y, d.x);
        normal.Normalize();
        out->normals[i] = normal;
    }
    out->count = kept;
    return GEOMETRY_OK;
}

FixtureGeometryResult PrepareChain(const Vector2 *points, int count, float scale, int max_points,
                                   b2Vec2 *out, int *kept) {
    *kept = 0;
    int n = std::min(count, max_points);
    const float step = b2compat::kMinChainStep * b2compat::kMinChainStep;
    for (int i = 0; i < n; i++) {
        b2Vec2 p(scale * points[i].x, scale * points[i].y);
        if (!InRange(p)) {
            *kept = 0;
            return GEOMETRY_OUT_OF_RANGE;
        }
        // Only the last kept point counts here, so a chain may return to its start.
        if (*kept > 0 && b2DistanceSquared(p, out[*kept - 1]) <= step)
            continue;
        out[(*kept)++] = p;
    }
    if (*kept < 2) {
        *kept = 0;
        return GEOMETRY_TOO_FEW_POINTS;
    }
    return GEOMETRY_OK;
}

const char *FixtureGeometryResultText(FixtureGeometryResult result) {
    switch (result) {
    case GEOMETRY_OK:
        return "usable";
    case GEOMETRY_TOO_FEW_POINTS:
        return "too few distinct points";
    case GEOMETRY_TOO_SMALL:
        return "too small an area";
    case GEOMETRY_OUT_OF_RANGE:
        return "points out of range";
    }
    return "unknown";
}
