// One ring of an actor's forcefield while it is drawn: a polyline around the actor whose every
// point knows the direction outwards, drawn as a band of the edge bitmap that breathes along
// the ring. Built, drawn and thrown away per ring per frame. Frame thread only.
#pragma once

#include "korva-math.h"
#include "korva-types.h"

struct KvBitmap;

struct ForcefieldEdge {
    Vector2 position; // world units
    Vector2 normal;   // unit length once computed; (0, 0) where the ring has no direction
};

class ForcefieldPolyline {
  public:
    // Appends a point; its normal comes with ComputeNormals.
    void AddPoint(const Vector2 &position);
    // Appends a copy of the first point, once.
    void Close();
    // Each point's normal: the perpendicular of the bisector of its two edges. A closed ring
    // joins its last edge to its first; an open one gives its ends the normals of their
    // neighbours. Points that coincide with a neighbour get no direction rather than a NaN.
    void ComputeNormals();
    // The band along the polyline: bitmap width × scale wide, its inner part three quarters of
    // the outer one, swelling by a tenth in a wave that runs once round the ring per cycle, at
    // the strength as alpha and moved outwards by push (world units). Texture u runs across the
    // band, v along the ring. Nothing for fewer than two points or without a bitmap.
    void Draw(KvBitmap *bitmap, float scale, float cycle, float strength, float push);

  private:
    bool closed_ = false;
    DynArray<ForcefieldEdge> points_;
};
