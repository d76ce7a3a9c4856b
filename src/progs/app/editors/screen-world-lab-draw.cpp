// The level editor's drawing: the background, the world, the shape about to be placed (under the
// world while SHIFT places decorations), the selected actor's outline and patrol, and the world's
// bounds and view rectangles, then the tools.
#include "bitmap.h"
#include "components/ui-comp.h"
#include "draw.h"
#include "editors/editor-drawing.h"
#include "editors/screen-world-lab.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "managers/held-resources.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "screens/screen-manager.h"

namespace {

const float kMarkTextScale = 1.0f / 30.0f; // the "HC" mark, in world units
const KvTextAlign kTextCenter = 12;

bool ShiftHeld() { return kv->GetKeyState(KV_KEY_SHIFT) != 0; }

} // namespace

// The origin transform is pushed twice because world_.Draw() runs between the two pushes without
// it. Both early returns happen while nothing is pushed, so the transform stack stays balanced.
void ScreenWorldLab::Draw(float dt) {
    (void)dt;
    // The level played over the editor shows alone, over its own terrain.
    if (IsGameOnTop())
        return;
    Vector2 origin = GetScreenSize().origin;
    Matrix4 to_origin = Matrix4::Translation(origin.x, origin.y);
    kv->PushTransform(&to_origin);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    DrawBackground();
    // With SHIFT held the shape goes down before the world and is covered by it, which matches
    // OnButtonDown: a click with SHIFT places into LAYER_BACKGROUND.
    if (ShiftHeld())
        DrawCursorShape();
    kv->PopTransform();

    world_.Draw();
    // A panel over the editor draws itself; the tools and marks under it would only show through.
    if (g_ScreenManager.PeekScreen(0) != this)
        return;

    kv->PushTransform(&to_origin);
    if (!ShiftHeld())
        DrawCursorShape();
    DrawSelection();
    ResetEditorDrawing();
    DrawViewRects();
    kv->PopTransform();
    DrawComps();
    ResetEditorDrawing();
}

void ScreenWorldLab::DrawBackground() {
    const OwnedString &background = world_.GetBackgroundName();
    // A name of one character or none counts as no background, and no file is asked for.
    if (background.Length() <= 1)
        return;
    // The core holds a picture asked for this way for the whole run: nothing to give back.
    OwnedString file =
        OwnedString::Format("terrains/%s/background.jpg", world_.GetTerrainWord().CStr());
    KvBitmap *bitmap = g_HeldResources.Bitmap(file.CStr());
    float x = (float)(GetScreenSize().width / 2);
    float y = (float)(GetScreenSize().height / 2);
    kv->DrawBitmapRS(bitmap, x, y, 0.0f, GetScreenSize().reference_scale);
}

// Draws the shape at the mouse through the same ScreenToWorld conversion, angle and scale that
// OnButtonDown hands to CreateActor, so the preview shows where a click would put it. Over the
// tool bar nothing is drawn, since clicks there place nothing.
void ScreenWorldLab::DrawCursorShape() {
    if (mode_ != ModeCreate || placing_shape_ == nullptr || placing_shape_->GetBitmap() == nullptr)
        return;
    Vector2 mouse = g_ScreenManager.GetMousePosition();
    UIComp *panel = GetComp("panel");
    if (panel != nullptr && panel->ContainsPoint(mouse))
        return;
    Vector2 w = world_.ScreenToWorld(mouse);
    kv->PushTransform(&world_.GetViewTransform());
    // The view transform works in world units, so the bitmap's pixels are scaled by units per
    // pixel: at 0.05 units per pixel and a placing scale of 2, a picture 100 pixels wide covers 10
    // units.
    kv->DrawBitmapRS(placing_shape_->GetBitmap(), w.x, w.y, placing_angle_,
                     placing_scale_ * world_.GetUnitsPerPixel());
    kv->PopTransform();
}

void ScreenWorldLab::DrawSelection() {
    if (mode_ != ModeEdit || selected_actor_ == nullptr)
        return;
    kv->PushTransform(&world_.GetViewTransform());
    // World units per pixel; the marks below are sized in pixels and multiplied by it.
    float u = world_.GetUnitsPerPixel();
    Vector2 p = selected_actor_->GetPosition();
    kv->SetColor(1.0f, 0.0f, 0.0f);
    DrawActorOutline(selected_actor_, u);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    float r = selected_actor_->GetBehaviorConstFloat();
    // The bars show how far the actor's constant reaches to both sides: at x = 10 with r = 3 the
    // horizontal one runs from 7 to 13. At 0 or below there is no reach to draw.
    if (r > 0.0f) {
        if (selected_actor_->HasFlag(ActorFlags::MOVE_LEFT_RIGHT))
            kv->DrawRect(p.x - r, p.y, 2.0f * r, 4.0f * u);
        if (selected_actor_->HasFlag(ActorFlags::MOVE_UP_DOWN))
            kv->DrawRect(p.x, p.y - r, 4.0f * u, 2.0f * r);
    }
    kv->DrawRect(p.x - 4.0f * u, p.y - 4.0f * u, 8.0f * u, 8.0f * u);
    kv->PopTransform();
}

void ScreenWorldLab::DrawActorOutline(Actor *actor, float u) {
    const ActorShape *shape = actor != nullptr ? actor->GetShape() : nullptr;
    if (shape == nullptr)
        return;
    Vector2 p = actor->GetPosition();
    int n = shape->GetVertexCount();
    // A polygon is closed and has as many sides as vertices, a chain is open and has one fewer,
    // and other kinds get no outline.
    int lines = shape->GetSettings().kind == SHAPE_POLYGON ? n
                : shape->GetSettings().kind == SHAPE_CHAIN ? n - 1
                                                           : 0;
    for (int i = 0; i < lines; i++) {
        Vector2 a = p + actor->GetWorldVector(shape->GetVertex(i)) * u;
        // The modulo leads a polygon's last side back to vertex 0: with 4 vertices the lines are
        // 0-1, 1-2, 2-3 and 3-0, while a chain of 4 stops after 2-3. With no vertices the loop
        // does not run, so there is no division by zero.
        Vector2 b = p + actor->GetWorldVector(shape->GetVertex((i + 1) % n)) * u;
        kv->DrawLine(a.x, a.y, b.x, b.y);
    }
    if (actor->HasFlag(ActorFlags::HARDCORE_DECORATION)) {
        kv->SetTextAlign(kTextCenter);
        kv->SetTextTransform(kMarkTextScale, kMarkTextScale, 0.0f);
        kv->DrawText(g_ScreenManager.GetDefaultFont(), p.x, p.y, "HC");
        // Text scale and alignment are state of the core, so both are put back for the text drawn
        // after this.
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        kv->SetTextAlign(0);
    }
}

void ScreenWorldLab::DrawViewRects() {
    kv->PushTransform(&world_.GetViewTransform());
    kv->SetColor(1.0f, 1.0f, 1.0f);
    DrawBoundsOutline(world_.GetWorldBounds());
    kv->SetColor(0.0f, 0.7f, 0.0f);
    DrawBoundsOutline(world_.GetView4x3());
    DrawBoundsOutline(world_.GetView16x9());
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->PopTransform();
}

// Walks the corners from (x1, y1) round and back to it. The caller has to set the colour and push
// the view transform, because the corners are in world units.
void ScreenWorldLab::DrawBoundsOutline(const WorldRect &rect) {
    kv->DrawLine(rect.x1, rect.y1, rect.x2, rect.y1);
    kv->DrawLine(rect.x2, rect.y1, rect.x2, rect.y2);
    kv->DrawLine(rect.x2, rect.y2, rect.x1, rect.y2);
    kv->DrawLine(rect.x1, rect.y2, rect.x1, rect.y1);
}
