/*
 * Finds or creates shapes on behalf of worlds and editors. Lookups by file name end in GetShape,
 * which appends to one array on a miss; ammunition ids are first turned into a file name through
 * the catalogue. Loading a shape and referencing its bitmaps are separate steps: the preloads do
 * both, while hold and release only touch shapes already in the array. PhysicsManager::Initialize
 * fills the list of actor files that PreloadAllShapes walks.
 */
#include "physics/shape-cache.h"

#include <cstring>

#include "data-man.h"
#include "korva-interface.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/physics-manager.h"

ShapeCache &g_ShapeCache = *new ShapeCache();

static const char *const kAmmoCatalogue = "ammos.xml";
static const char *const kAmmoArray = "ammos";

ShapeCache::ShapeCache() {}

ShapeCache::~ShapeCache() { DeleteAll(); }

ActorShape *ShapeCache::GetShape(const char *file_name) {
    if (file_name == nullptr)
        return nullptr;
    // Shapes are only ever appended, so an index given to GetShapeByIndex keeps its shape until
    // DeleteAll.
    for (int i = 0; i < shapes_.Count(); i++) {
        if (strcmp(ActorShape::NameOf(shapes_[i]), file_name) == 0)
            return shapes_[i];
    }
    ActorShape *shape = new ActorShape();
    shape->Load(file_name);
    shapes_.Add(shape);
    return shape;
}

ActorShape *ShapeCache::GetAmmoShape(const char *ammo_id) {
    DataManArray *ammos = g_DataMan.GetArray(kAmmoCatalogue, kAmmoArray);
    DataManNode *node = ammos != nullptr && ammo_id != nullptr ? ammos->GetNode(ammo_id) : nullptr;
    if (node == nullptr) {
        kv->Log(KV_LOG_WARNING, "Unknown ammo id '%s'\n", ammo_id != nullptr ? ammo_id : "");
        return nullptr;
    }
    // A null "actor" attribute comes back as a null shape, without the warning above.
    return GetShape(node->GetAttribute("actor"));
}

void ShapeCache::PreloadAmmoShapes() {
    DataManArray *ammos = g_DataMan.GetArray(kAmmoCatalogue, kAmmoArray);
    for (int i = 0; ammos != nullptr && i < ammos->GetNodeCount(); i++) {
        // References add up: two ammunitions naming one actor file take two on the same shape, and
        // a second preload takes them again.
        if (ActorShape *shape = GetShape(ammos->GetNodeByIndex(i)->GetAttribute("actor")))
            shape->AcquireBitmaps();
    }
}

const char *ShapeCache::GetFirstAmmoId() const {
    DataManArray *ammos = g_DataMan.GetArray(kAmmoCatalogue, kAmmoArray);
    DataManNode *first = ammos != nullptr ? ammos->GetNodeByIndex(0) : nullptr;
    return first != nullptr ? first->GetId() : nullptr;
}

void ShapeCache::ListActorFiles() {
    // Cleared before the search, so a failed one leaves an empty list, not the old names.
    actor_files_.Clear();
    KvFileList list = {nullptr, 0};
    if (!kv->FindFiles(&list, "actors", "*.xml", false))
        return;
    for (int i = 0; i < list.count; i++)
        actor_files_.Add(OwnedString(list.names[i]));
    kv->FreeFileList(&list);
}

OwnedString ShapeCache::GetActorFileName(int32_t index) const {
    if (index < 0 || index >= actor_files_.Count())
        return OwnedString();
    return actor_files_[index];
}

void ShapeCache::PreloadAllShapes() {
    for (int i = 0; i < actor_files_.Count(); i++)
        GetShape(actor_files_[i].CStr())->AcquireBitmaps();
}

void ShapeCache::HoldLoadedBitmaps() {
    for (int i = 0; i < shapes_.Count(); i++)
        shapes_[i]->HoldLoadedBitmaps();
}

// LoadWorld calls this last, when the new world's actors already exist.
void ShapeCache::ReleaseHeldBitmaps() {
    for (int i = 0; i < shapes_.Count(); i++)
        shapes_[i]->ReleaseHeldBitmaps();
}

void ShapeCache::ReleaseAllBitmaps() {
    ReleaseHeldBitmaps();
    // The loop ends because each release lowers the count: a shape at 3 takes three passes.
    for (int i = 0; i < shapes_.Count(); i++)
        while (shapes_[i]->GetBitmapRefCount() > 0)
            shapes_[i]->ReleaseBitmaps();
}

void ShapeCache::DumpShapes() const {
    kv->Print("Shapes:\n");
    for (int i = 0; i < shapes_.Count(); i++)
        kv->Print("%d: refc=%d, '%s'\n", i, shapes_[i]->GetBitmapRefCount(),
                  ActorShape::NameOf(shapes_[i]));
}

ActorShape *ShapeCache::GetShapeByIndex(int32_t index) const {
    return index >= 0 && index < shapes_.Count() ? shapes_[index] : nullptr;
}

void ShapeCache::DeleteAll() {
    shapes_.DeleteAll();
    // Without emptying the array, the next GetShape would compare names of deleted shapes.
    shapes_.Clear();
}

// Can run again: the name check prevents a second "DEFAULT" behaviour. A null cache only skips the
// file listing, and the result is always true.
bool PhysicsManager::Initialize(ShapeCache *cache) {
    kv->Print("PhysicsManager Initializing.\n");
    // Lives for the whole run: shapes that name no known behaviour use it (the game's own may be
    // registered before it).
    if (ActorBehavior::GetByName("DEFAULT") == nullptr)
        new ActorBehavior("DEFAULT");
    HitSoundTable::Load();
    if (cache != nullptr)
        cache->ListActorFiles();
    return true;
}
