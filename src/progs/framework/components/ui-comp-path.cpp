/*
 * Keeps a path as a growing array of points and turns a distance along it into a position or an
 * angle. Single points come in through InsertPoint, from the property table or from a click in the
 * edit mode; copying takes another path's array whole. Either way points_kept_ is asked for the
 * block before the array grows. OnLoaded rebuilds directions, corners and distances from the
 * positions, and the length, position and angle queries rely on them. The edit handlers call it
 * after their changes; setting "path.point" does not, so the queries need an OnLoaded after the
 * last point.
 */
#include "components/ui-comp-path.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "components/ui-comp-export.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "draw.h"
#include "korva-names.h"

namespace {

const char kPointIndexed[] = "path.point[";
// Without the terminating zero, so that adding it to the match lands on the first character of the
// index.
const int kPointIndexedLength = sizeof(kPointIndexed) - 1;

// How near a click must come to a point (screen units) to pick it, and to a segment (unscaled
// units at scale 1) to insert a point into it.
const float kPickDistance = 6.0f;
const float kSegmentDistance = 4.0f;

// The keypad's plus and minus step the selection along the path.
const int kKeyKeypadAdd = 107;
const int kKeyKeypadSubtract = 109;

// The edit mode draws the smooth curve in at most this many pieces.
const double kMaxCurvePieces = 4096.0;

// A zero vector stays zero instead of dividing by its length: two neighbouring points at one place
// get no direction.
Vector2 Normalized(const Vector2 &v) {
    float length = v.Length();
    return length > 0.0f ? v / length : Vector2(0.0f, 0.0f);
}

float Cross(const Vector2 &a, const Vector2 &b) { return a.x * b.y - a.y * b.x; }

} // namespace

// The path's entries; a friend of the kind, as they reach its points.
struct UICompPathProps {
    using Prop = UIProp<UICompPath>;

    static inline const Prop kProps[] = {
        // Each setting adds a point; the export writes every point, whatever the template holds: a
        // path is its points.
        Prop::Custom(
            "path.point",
            [](UICompPath &p, const UIPropArgs &args) {
                p.AddPoint(Vector2(args.Number(0), args.Number(1)));
            },
            nullptr,
            [](UICompPath &p, const UICompPath &t) {
                // Copying a path onto itself is skipped. When the holding refuses the size of the
                // source's block, the path keeps the points it had.
                if (&t != &p &&
                    p.points_kept_.Hold((size_t)t.points_.Capacity() * sizeof(PathPoint)))
                    p.points_.CopyFrom(t.points_);
            },
            [](UIExportWriter &out, const UICompPath &p, const UICompPath &) {
                // %g keeps six significant digits: 1234.5678 is written as 1234.57.
                for (int i = 0; i < p.points_.Count(); i++)
                    out.Printf("SetProperty (\"path.point\", %g, %g);\n", p.points_[i].position.x,
                               p.points_[i].position.y);
            }),
        // The count follows the points: setting it is accepted and changes nothing.
        Prop::Custom(
            "path.num_points", [](UICompPath &, const UIPropArgs &) {},
            [](const UICompPath &p, UIPropAnswer &answer) { answer.Integer(p.points_.Count()); },
            nullptr, nullptr),
    };

    // "path.point[<index>]" anywhere in the name reads that point's x and y; an index without a
    // point is refused with a warning.
    static int ReadIndexedPoint(const UICompPath &p, const char *property, UIPropAnswer &answer) {
        // The result tells three cases apart: -1 when the name has no index form (or is null), 0
        // when the index is refused, 2 when x and y were answered.
        const char *indexed = property ? strstr(property, kPointIndexed) : nullptr;
        if (!indexed)
            return -1;
        int index = atoi(indexed + kPointIndexedLength);
        if (index < 0 || index >= p.points_.Count()) {
            kv->Popup(KV_LOG_WARNING,
                      "UICompPath::GetProperty: point index %d of '%s' out of range (0..%d)\n",
                      index, p.GetName() ? p.GetName() : "", p.points_.Count() - 1);
            return 0;
        }
        answer.Number(p.points_[index].position.x);
        answer.Number(p.points_[index].position.y);
        return 2;
    }
};

namespace {

const UIPropTable<UICompPath> kTable(UICompPathProps::kProps);
constexpr UICompKindTables<UICompPath> kKind =
    UICompKindTables<UICompPath>(kTable).Getting(UICompPathProps::ReadIndexedPoint);

} // namespace

// The two dot products find a p that lies beyond b or beyond a; otherwise the perpendicular
// counts. With a (0, 0) and b (10, 0), p (13, 4) gives 30 in the first test, so the distance is to
// b: 5. For p (4, 3) both are negative, and the cross product 30 over the length 10 gives 3.
float DistanceToSegment(const Vector2 &a, const Vector2 &b, const Vector2 &p) {
    Vector2 ab = b - a;
    if (ab.Dot(p - b) > 0.0f)
        return (p - b).Length();
    if ((a - b).Dot(p - a) > 0.0f)
        return (p - a).Length();
    float length = ab.Length();
    // A segment of two equal points has no line through it: its distance is to the point.
    if (length <= 0.0f)
        return (p - a).Length();
    return KV_Abs(Cross(ab, p - a)) / length;
}

UICompPath::UICompPath() : UIComp(kKind), selected_point_(-1) { SetInteractive(false); }

bool UICompPath::AddPoint(const Vector2 &position) {
    return InsertPoint(points_.Count(), position);
}

bool UICompPath::InsertPoint(int index, const Vector2 &position) {
    // The block grows as the array would grow it (keeping a slot free), counted first.
    int capacity = points_.Capacity();
    // Grows one point before the block is full: the first block has 32 slots, and adding the 32nd
    // point already asks for 64. A refusal returns before anything has changed.
    if (points_.Count() + 1 >= capacity) {
        int grown = capacity > 0 ? 2 * capacity : 32;
        if (!points_kept_.Hold((size_t)grown * sizeof(PathPoint)))
            return false;
        points_.SetCapacity(grown);
    }
    PathPoint point;
    point.position = position;
    point.direction = Vector2(0.0f, 0.0f);
    point.corner = Vector2(0.0f, 0.0f);
    point.distance = 0.0f;
    if (index < 0 || index > points_.Count())
        index = points_.Count();
    points_.Insert(index, point);
    return true;
}

// States the held size anew from the array's capacity as it is after a removal.
void UICompPath::HoldPointsLeft() {
    points_kept_.Hold((size_t)points_.Capacity() * sizeof(PathPoint));
}

// A point added since the last OnLoaded has distance 0, so the length reads 0 until that has run.
float UICompPath::GetLength() const {
    return points_.Count() > 0 ? points_[points_.Count() - 1].distance : 0.0f;
}

// Everything is derived from the positions alone, so running it again is harmless. Points (0, 0),
// (30, 40), (30, 100) get the distances 0, 50, 110 and the directions (0.6, 0.8), (0, 1), (0, 0);
// the middle corner is (15, 70) - (30, 40) = (-15, 30). The sum runs in double so that rounding
// does not build up over many points. Distances never fall from one point to the next, which the
// search in GetPointAtDistance needs.
void UICompPath::OnLoaded() {
    int n = points_.Count();
    double distance = 0.0;
    for (int i = 0; i < n; i++) {
        PathPoint &point = points_[i];
        if (i > 0)
            distance += (double)(points_[i - 1].position - point.position).Length();
        point.distance = (float)distance;
        point.direction =
            i + 1 < n ? Normalized(points_[i + 1].position - point.position) : Vector2(0.0f, 0.0f);
        point.corner =
            i > 0 && i + 1 < n
                ? 0.5f * (points_[i - 1].position + points_[i + 1].position) - point.position
                : Vector2(0.0f, 0.0f);
    }
}

Vector2 UICompPath::GetPointAtDistance(bool smooth, float d) const {
    int n = points_.Count();
    float s = GetDynamicScale();
    if (n == 0)
        return Vector2(0.0f, 0.0f);
    // d is zero or negative here, so adding it times the direction steps backwards; smooth makes
    // no difference.
    if (d <= 0.0f)
        return s * (points_[0].position + d * points_[0].direction);
    // The first point at or beyond d ends the segment that holds d.
    for (int i = 1; i < n; i++) {
        if (points_[i].distance < d)
            continue;
        const PathPoint &from = points_[i - 1];
        float a = d - from.distance;
        Vector2 p = from.position + a * from.direction;
        // The near half of a segment leans on the corner behind it, the far half on the one ahead.
        // At t = 0.75, k is 0.2 and the pull 0.04 of the corner; at t = 1 it is 0.16, the same as
        // at t = 0 of the next segment, so the curve does not jump there. It cuts inner corners
        // but meets both ends, whose corner is zero.
        if (smooth) {
            float span = points_[i].distance - from.distance;
            float t = span > 0.0f ? a / span : 0.0f;
            // Pulled by up to 0.16 of the corner vector, continuously through the midpoints.
            if (t > 0.5f) {
                float k = (t - 0.5f) * 0.8f;
                p += (k * k) * points_[i].corner;
            } else {
                float k = (1.0f - 2.0f * t) * 0.4f;
                p += (k * k) * from.corner;
            }
        }
        return s * p;
    }
    return s * points_[n - 1].position;
}

// From 5 units past the end on, both samples are the last point and atan2f(0, 0) gives 0.
float UICompPath::GetAngleAtDistance(bool smooth, float d) const {
    Vector2 delta = GetPointAtDistance(smooth, d + 5.0f) - GetPointAtDistance(smooth, d - 5.0f);
    return atan2f(delta.y, delta.x);
}

int UICompPath::GetClosestPoint(const Vector2 &point, float max_distance) const {
    if (points_.Count() == 0)
        return -1;
    Vector2 q = point - GetStaticPosition();
    int nearest = 0;
    float nearest_distance = 0.0f;
    // Points are scaled up to the screen rather than the query scaled down, so max_distance stays
    // in screen units and a scale of 0 divides nothing. Of equally near points the lowest index
    // wins.
    for (int i = 0; i < points_.Count(); i++) {
        float distance = (GetDynamicScale() * points_[i].position - q).Length();
        if (i == 0 || distance < nearest_distance) {
            nearest = i;
            nearest_distance = distance;
        }
    }
    return nearest_distance < max_distance ? nearest : -1;
}

int UICompPath::ValidSelection() const {
    return selected_point_ >= 0 && selected_point_ < points_.Count() ? selected_point_ : -1;
}

void UICompPath::UpdateSize() {
    SetBaseSize(GetWidth(), GetHeight());
    UseScaleTypeFactor(GetScaleTypeFactor());
}

void UICompPath::Draw() {
    if (!GetUICompHost()->IsEditModeActive())
        return;
    Vector2 sp = GetStaticPosition();
    float s = GetDynamicScale();
    float length = GetLength();
    ApplyDrawState(GetStaticAlpha());

    kv->SetColor(1.0f, 1.0f, 1.0f);
    for (int i = 0; i + 1 < points_.Count(); i++) {
        Vector2 a = sp + s * points_[i].position, b = sp + s * points_[i + 1].position;
        kv->DrawLine(a.x, a.y, b.x, b.y);
    }

    // A probe that the cursor's x slides along the path, with the direction there.
    float m = GetUICompHost()->GetCursorPosition().x / 2.0f - 40.0f;
    // Two units of cursor travel move the probe by one: x = 80 is the start, x = 300 is 110 along
    // the path, and a smaller x than 80 runs back before the start.
    Vector2 probe = sp + GetPointAtDistance(false, m);
    float angle_there = GetAngleAtDistance(false, m);
    kv->SetColor(1.0f, 0.0f, 0.0f);
    kv->DrawRect(probe.x - 1.0f, probe.y - 1.0f, 3.0f, 3.0f);
    Vector2 tip = probe + 40.0f * Vector2::FromAngle(angle_there);
    kv->DrawLine(probe.x, probe.y, tip.x, tip.y);
    kv->SetColor(1.0f, 1.0f, 1.0f);

    // The smooth curve in pieces of 5 units; a path too long for kMaxCurvePieces of them is
    // drawn in that many longer pieces, so the loop ends whatever the length.
    kv->SetColor(0.0f, 1.0f, 0.0f);
    // The count stays a double until it is capped, so a huge length cannot overflow the int in the
    // loop. A length of 40965 would need 8192 pieces; it gets 4096 of 10 units.
    double pieces = length > 5.0f ? ceil(((double)length - 5.0) / 5.0) : 0.0;
    double piece = 5.0;
    if (pieces > kMaxCurvePieces) {
        piece = ((double)length - 5.0) / kMaxCurvePieces;
        pieces = kMaxCurvePieces;
    }
    for (int i = 0; i < (int)pieces; i++) {
        float x = (float)(i * piece), next = (float)(i * piece + piece);
        Vector2 a = sp + GetPointAtDistance(true, x), b = sp + GetPointAtDistance(true, next);
        kv->DrawLine(a.x, a.y, b.x, b.y);
    }

    int selected = ValidSelection();
    for (int i = 0; i < points_.Count(); i++) {
        Vector2 q = sp + s * points_[i].position;
        kv->SetAlpha(i == selected ? 1.0f : 0.5f);
        KV_DrawRectOutline(q.x - 3.0f, q.y - 3.0f, 7.0f, 7.0f);
        if (i == selected)
            KV_DrawRectOutline(q.x - 4.0f, q.y - 4.0f, 9.0f, 9.0f);
    }
    kv->SetColor(1.0f, 1.0f, 1.0f);
}

void UICompPath::OnEditKey(int key) {
    if (key == KV_KEY_BACKSPACE) {
        if (points_.Count() > 0)
            points_.Remove(points_.Count() - 1);
        HoldPointsLeft();
        OnLoaded();
    }
    // Looked up after Backspace, which may have removed the selected point.
    int selected = ValidSelection();
    if (selected >= 0) {
        Vector2 &position = points_[selected].position;
        switch (key) {
        case KV_KEY_UP:
            position.y -= 1.0f;
            break;
        case KV_KEY_DOWN:
            position.y += 1.0f;
            break;
        case KV_KEY_LEFT:
            position.x -= 1.0f;
            break;
        case KV_KEY_RIGHT:
            position.x += 1.0f;
            break;
        case KV_KEY_DELETE:
            points_.Remove(selected);
            HoldPointsLeft();
            // Otherwise the point that moves into the freed index would become selected.
            selected_point_ = -1;
            break;
        default:
            break;
        }
        OnLoaded();
        // Tests the field, not the local copy, as Delete has just cleared it.
        if (selected_point_ >= 0) {
            if (key == kKeyKeypadAdd && selected_point_ + 1 < points_.Count())
                selected_point_++;
            else if (key == kKeyKeypadSubtract && selected_point_ > 0)
                selected_point_--;
        }
    }
    // Digits pick by index from 0, so they reach the first ten points, and only those that exist.
    if (key >= '0' && key <= '9' && key - '0' < points_.Count())
        selected_point_ = key - '0';
}

bool UICompPath::OnEditInput(KvEvent *event) {
    if (!event)
        return true;
    Vector2 sp = GetStaticPosition();
    float s = GetDynamicScale();
    if (event->type == KV_EVENT_KEY_DOWN) {
        OnEditKey(event->key_code);
        return true;
    }
    if (event->type != KV_EVENT_BUTTON_DOWN && event->type != KV_EVENT_POINTER_MOVE)
        return true;
    // A scale of 0 must be turned away before the division below.
    if (event->pointer.index != 0 || s == 0.0f)
        return true;
    Vector2 at((float)event->pointer.x, (float)event->pointer.y);
    Vector2 local = (at - sp) / s;
    if (event->type == KV_EVENT_BUTTON_DOWN) {
        selected_point_ = GetClosestPoint(at, kPickDistance);
        if (selected_point_ < 0) {
            int segment = -1;
            // Takes the first segment near enough, not the nearest. Dividing by s keeps the reach
            // at 4 screen units: at scale 2 it is 2 local units.
            for (int i = 0; i + 1 < points_.Count() && segment < 0; i++)
                if (DistanceToSegment(points_[i].position, points_[i + 1].position, local) <
                    kSegmentDistance / s)
                    segment = i;
            if (segment >= 0)
                InsertPoint(segment + 1, local);
            else
                AddPoint(local);
            // The new point, where it shows on the screen.
            selected_point_ = GetClosestPoint(sp + s * local, kPickDistance);
        }
        OnLoaded();
        return true;
    }
    // The point jumps to the pointer rather than keeping its offset; holding Control moves it
    // without a button.
    int selected = ValidSelection();
    if (selected >= 0 &&
        (kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT) != 0 || kv->GetKeyState(KV_KEY_CONTROL) != 0)) {
        points_[selected].position = local;
        OnLoaded();
    }
    return true;
}
