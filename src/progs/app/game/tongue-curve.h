// The title character's tongue: its two ends, each with a direction and a control length, drawn
// as one textured strip along a centre line that bulges between them by a half sine. The game
// sets the ends every frame and the swing behaviour draws it. Frame thread.
#pragma once

#include "korva-math.h"
#include "korva-types.h"

struct KvBitmap;

struct TonguePoint {
    Vector2 position;
    Vector2 normal; // unit side direction; (0, 0) where the line has no length
};

// Points along the centre line, and the quads between them.
const int kTonguePoints = 20;

// The part of the world the player sees (world units, low < high on each axis).
struct TongueView {
    Vector2 low, high;
};

// The centre line from start to end (world units), the control lengths capped at the distance
// between the ends. With a view, the bulge is shortened where it would carry the line out of it
// (the ends stay where they are): a tongue bent out past the screen's edge would show pieces cut
// off from the Baron.
void BuildTongueLine(const Vector2 &start, float startAngle, float startLength, const Vector2 &end,
                     float endAngle, float endLength, float controlScale,
                     DynArray<TonguePoint> *points, const TongueView *view = nullptr);
// Each point's normal from the segment that leaves it; the last point takes the one before it.
// A segment of no length gives (0, 0), never a NaN.
void ComputeTongueNormals(DynArray<TonguePoint> *points);
// One quad per segment, the texture's width across the line (half of it, in world units, to
// each side) and its height once along the whole line: v 0 at the first point, 1 at the last.
void DrawTexturedStrip(const DynArray<TonguePoint> &points, KvBitmap *bitmap, float unitsPerPixel);
// The whole tongue: white, opaque, normal blending, the bitmap "game/tongue.png"; kept inside
// the view when one is given.
void DrawTongueStrip(const Vector2 &start, float startAngle, float startLength, const Vector2 &end,
                     float endAngle, float endLength, float controlScale, float unitsPerPixel,
                     const TongueView *view = nullptr);

class TongueCurve {
  public:
    // Loads "game/tongue.png" and puts the control scale back to 1.
    void Load();
    void Unload();

    void SetStart(float x, float y, float angle);
    void SetEnd(float x, float y, float angle);
    void SetStartLength(float length) { start_length_ = length; }
    void SetEndLength(float length) { end_length_ = length; }
    void SetControlScale(float scale) { control_scale_ = scale; }
    float GetControlScale() const { return control_scale_; }
    // The part of the world the player sees, which the tongue keeps inside.
    void SetView(const TongueView &view) {
        view_ = view;
        has_view_ = true;
    }

    // In the current physics world's units (1/30 per pixel without one).
    void Draw();

  private:
    Vector2 start_ = Vector2(0.0f, 0.0f); // the mouth
    float start_angle_ = 0.0f;
    float start_length_ = 0.0f;
    Vector2 end_ = Vector2(0.0f, 0.0f); // the held ammunition
    float end_angle_ = 0.0f;
    float end_length_ = 0.0f;
    float control_scale_ = 1.0f;
    TongueView view_ = {};
    bool has_view_ = false;
    KvBitmap *bitmap_ = nullptr;
};
