#include "physics/world-preview.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "draw.h"
#include "korva-interface.h"
#include "managers/held-resources.h"
#include "physics/actor-behavior.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"

const char *const WorldPreview::kDefaultBackground = "terrains/blue/background-small.jpg";

WorldPreviewSprite::WorldPreviewSprite()
    : position(0.0f, 0.0f), angle(0.0f), scale(1.0f), shape(nullptr), behavior(nullptr), flags(0) {}

void WorldPreviewSprite::SetFromActor(const Actor *actor) {
    shape = actor->GetShape();
    behavior = actor->GetBehavior();
    position = actor->GetPosition();
    scale = actor->GetScale();
    angle = actor->GetAngle();
    flags = actor->GetFlags();
}

WorldPreview::WorldPreview() : background_(nullptr), width_(0.0f), height_(0.0f) {}

WorldPreview::~WorldPreview() { Clear(); }

void WorldPreview::Clear() {
    for (int i = 0; i < sprites_.Count(); i++)
        sprites_[i].shape->ReleaseBitmaps();
    sprites_.Clear();
    if (background_ != nullptr)
        kv->ReleaseBitmap(background_);
    background_ = nullptr;
}

bool WorldPreview::Load(const char *world_file) {
    Clear();
    world_file_.Set(world_file);

    // The temporary manager becomes current while it loads; the one before it is still alive
    // (a manager that goes clears the pointer) and is current again afterwards.
    PhysicsManager::CurrentScope keep_current;
    PhysicsManager *manager = new PhysicsManager();
    manager->LoadWorld(world_file);

    float ppu = manager->GetPixelsPerUnit();
    const WorldRect &b = manager->GetWorldBounds();
    Vector2 centre((b.x1 + b.x2) * 0.5f * ppu, (b.y1 + b.y2) * 0.5f * ppu);
    width_ = std::fabs(b.x1 - b.x2) * ppu;
    height_ = std::fabs(b.y1 - b.y2) * ppu;

    for (const DynArray<Actor *> *list : {&manager->GetDecorations(), &manager->GetActors()}) {
        for (int i = 0; i < list->Count(); i++) {
            WorldPreviewSprite sprite;
            sprite.SetFromActor((*list)[i]);
            if (sprite.shape == nullptr)
                continue;
            sprite.position = sprite.position * ppu - centre;
            sprite.shape->AcquireBitmaps();
            sprites_.Add(sprite);
        }
    }

    OwnedString terrain = manager->GetTerrainWord();
    if (!terrain.IsEmpty()) {
        OwnedString name = OwnedString::Format("terrains/%s/background-small.jpg", terrain.CStr());
        background_ = kv->LoadBitmap(name.CStr(), KV_CACHE_HW_DATA);
    }

    // The sprites keep the shapes' bitmaps; the hold the world takes for a next world is undone
    // at once, as no world follows in this manager.
    manager->DestroyWorld();
    g_ShapeCache.ReleaseHeldBitmaps();
    delete manager;
    return true;
}

void WorldPreview::Draw(const Vector2 &centre, float w, float h) {
    KvBitmap *picture =
        background_ != nullptr ? background_ : g_HeldResources.Bitmap(kDefaultBackground);
    // The world shows whole, in its own shape, as large as the rectangle allows; a world without
    // width or height has no shape and takes the rectangle's.
    float scale = std::min(w / width_, h / height_);
    bool shaped = width_ > 0.0f && height_ > 0.0f && std::isfinite(scale) && scale > 0.0f;
    if (shaped) {
        w = width_ * scale;
        h = height_ * scale;
    }
    const float left = centre.x - w * 0.5f, top = centre.y - h * 0.5f;
    if (picture != nullptr)
        DrawBitmapQuad(picture, left, top, w, h, 1.0f);
    if (!shaped)
        return;

    // Pieces reach past the world's edges (the ground runs on beyond the view so that it covers
    // any screen): the picture cuts them at its own.
    const int clip_left = (int)std::lround(left), clip_top = (int)std::lround(top);
    const int clip_width = (int)std::lround(left + w) - clip_left;
    const int clip_height = (int)std::lround(top + h) - clip_top;
    if (clip_width <= 0 || clip_height <= 0)
        return;
    kv->PushScissorRectangle(clip_left, clip_top, clip_width, clip_height);
    Matrix4 to_centre = Matrix4::Translation(centre.x, centre.y);
    Matrix4 scaled = Matrix4::UniformScale(scale);
    kv->PushTransform(&to_centre);
    kv->PushTransform(&scaled);
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    for (int i = 0; i < sprites_.Count(); i++) {
        if (sprites_[i].behavior != nullptr)
            sprites_[i].behavior->DrawPreview(&sprites_[i]);
    }
    kv->PopTransform();
    kv->PopTransform();
    kv->PopScissorRectangle();
}
