// World files: a level read into a fresh world, and the editor's terrain change of the placed
// actors. The file is an array "info" with the world's settings and two arrays of placed actors,
// "actors" (physical, made first) and "actors_deco_background" (decorations). Writing it back
// is in world-file-writer.cpp.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "data-man.h"
#include "korva-interface.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/data-values.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"
#include "physics/shape-cache.h"

namespace {

// Worlds without bounds, background or a placed position get these.
const WorldRect kDefaultBounds(-50.0f, -50.0f, 50.0f, 10.0f);
const char *const kDefaultBackground = "Terrain_blue";
const float kDefaultPlace = 10.0f;

// One node of "actors" or "actors_deco_background", angle already in radians.
struct Placement {
    std::optional<std::string> actor;
    Vector2 position;
    float angle;
    float scale;
    float behavior_const_float;
    std::optional<std::string> tags;
    std::optional<std::string> additional_tags;
};

// Everything the world file says, copied out of the database: creating actors reads actor files
// through the same registry, which may drop the world's database (an actor node may even name
// the world file itself).
struct WorldFileContents {
    bool has_info = false;
    WorldRect bounds = kDefaultBounds;
    std::optional<std::string> background;
    std::optional<std::string> ammos;
    std::optional<std::string> name;
    std::optional<std::string> tags;
    std::optional<std::string> hint;
    std::vector<Placement> actors;
    std::vector<Placement> decorations;
};

std::optional<std::string> Text(const char *value) {
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

// A text that is missing or empty.
bool IsBlank(const std::optional<std::string> &text) { return !text || text->empty(); }

Placement ReadPlacement(const DataManNode *node) {
    Placement p;
    p.actor = Text(node->GetAttribute("actor"));
    p.position.x = ReadFiniteFloat(node->GetAttribute("x"), kDefaultPlace);
    p.position.y = ReadFiniteFloat(node->GetAttribute("y"), kDefaultPlace);
    p.angle = ReadAngleRadians(node->GetAttribute("angle"));
    p.scale = ReadFiniteFloat(node->GetAttribute("scale"), 1.0f);
    p.behavior_const_float = ReadFiniteFloat(node->GetAttribute("behavior_const_float"), 0.0f);
    p.tags = Text(node->GetAttribute("tags"));
    p.additional_tags = Text(node->GetAttribute("additional_tags"));
    return p;
}

void ReadPlacements(const DataManDatabase *db, const char *array_id, std::vector<Placement> *out) {
    const DataManArray *array = db->GetArray(array_id);
    for (int i = 0; array != nullptr && i < array->GetNodeCount(); i++)
        out->push_back(ReadPlacement(array->GetNodeByIndex(i)));
}

// Bounds with a side the wrong way round would put every actor outside the world (a level won
// before the first throw): each pair is put in order.
WorldRect InOrder(const WorldRect &bounds, const char *file_name) {
    if (bounds.x1 <= bounds.x2 && bounds.y1 <= bounds.y2)
        return bounds;
    kv->Log(KV_LOG_WARNING,
            "PhysicsManager::LoadWorld '%s': world_bounds (%g, %g, %g, %g) run the wrong way; "
            "put in order.\n",
            file_name, bounds.x1, bounds.y1, bounds.x2, bounds.y2);
    return WorldRect(std::min(bounds.x1, bounds.x2), std::min(bounds.y1, bounds.y2),
                     std::max(bounds.x1, bounds.x2), std::max(bounds.y1, bounds.y2));
}

WorldFileContents ReadWorldFile(const DataManDatabase *db, const char *file_name) {
    WorldFileContents file;
    if (const DataManArray *info = db->GetArray("info")) {
        file.has_info = true;
        auto bound = [info](const char *attribute, float fallback) {
            return ReadFiniteFloat(info->GetValue("world_bounds", attribute), fallback);
        };
        file.bounds = WorldRect(bound("x1", kDefaultBounds.x1), bound("y1", kDefaultBounds.y1),
                                bound("x2", kDefaultBounds.x2), bound("y2", kDefaultBounds.y2));
        file.bounds = InOrder(file.bounds, file_name);
        file.background = Text(info->GetValue("background", "value"));
        file.ammos = Text(info->GetValue("ammos", "value"));
        file.name = Text(info->GetValue("name", "value"));
        file.tags = Text(info->GetValue("tags", "value"));
        file.hint = Text(info->GetValue("hint", "value"));
    }
    ReadPlacements(db, "actors", &file.actors);
    ReadPlacements(db, "actors_deco_background", &file.decorations);
    return file;
}

// Creates the placed actor with the flags given for it (in the foreground; a decoration keeps
// its shape's). Null, with a warning, when the node names
// no actor file or the manager refuses it.
Actor *Place(PhysicsManager *manager, const Placement &p, int index, int32_t layer,
             const char *file_name) {
    ActorShape *shape = p.actor ? g_ShapeCache.GetShape(p.actor->c_str()) : nullptr;
    if (shape == nullptr) {
        kv->Popup(KV_LOG_WARNING,
                  "PhysicsManager::LoadWorld '%s': Actor #%d names no actor file; skipped.",
                  file_name, index);
        return nullptr;
    }
    uint32_t flags = shape->GetSettings().flags;
    if (layer == LAYER_FOREGROUND) {
        if (p.tags)
            flags = Actor::GetFlagsFromString(p.tags->c_str());
        if (p.additional_tags)
            flags |= Actor::GetFlagsFromString(p.additional_tags->c_str());
    }
    Actor *actor = manager->CreateActor(shape, p.position, p.angle, p.scale, layer, flags);
    if (actor == nullptr) {
        kv->Popup(KV_LOG_WARNING,
                  "PhysicsManager::LoadWorld '%s': Actor #%d (%s) could not be created; skipped.",
                  file_name, index, ActorShape::NameOf(shape));
    }
    return actor;
}

} // namespace

bool PhysicsManager::LoadWorld(const char *file_name) {
    const char *shown = file_name != nullptr ? file_name : "";
    kv->Print("Loading World '%s'..\n", shown);
    WorldFileContents file;
    if (file_name != nullptr) {
        // The next load reads the file again.
        file = ReadWorldFile(g_DataMan.GetDatabase(file_name), file_name);
        g_DataMan.UnloadDatabase(file_name);
    } else {
        kv->Log(KV_LOG_WARNING, "PhysicsManager::LoadWorld: no file name; the world is empty.\n");
    }
    // The name belongs to the file's settings: a world whose "info" names none has none. Only a
    // file without settings keeps the previous world's name.
    if (file.has_info) {
        world_name_.Set(file.name ? file.name->c_str() : nullptr);
        world_hint_.Set(file.hint ? file.hint->c_str() : nullptr);
    }

    CreateWorld();
    if (file.has_info)
        world_tags_.Set(file.tags ? file.tags->c_str() : nullptr);

    // A level without ammunition can still be looked at (previews, the editor).
    const char *ammo_list =
        !IsBlank(file.ammos) ? file.ammos->c_str() : g_ShapeCache.GetFirstAmmoId();
    if (ammo_list == nullptr) {
        kv->Popup(KV_LOG_WARNING,
                  "PhysicsManager::LoadWorld '%s': the world names no ammunition and \"ammos.xml\" "
                  "holds none; the level has no ammunition.",
                  shown);
        ammo_list = "";
    }
    KV_Free(ammos_);
    ammos_ = KV_StrDup(ammo_list);

    SetBoundsAndViews(file.bounds);
    FitViewToBounds();

    background_name_.Set(!IsBlank(file.background) ? file.background->c_str() : kDefaultBackground);

    for (size_t i = 0; i < file.actors.size(); i++) {
        const Placement &p = file.actors[i];
        Actor *actor = Place(this, p, (int)i, LAYER_FOREGROUND, shown);
        if (actor == nullptr)
            continue;
        if (p.behavior_const_float > 0.0f)
            actor->SetBehaviorConstFloat(p.behavior_const_float);
        actor->GetBody()->SetAwake(true);
    }
    for (size_t i = 0; i < file.decorations.size(); i++) {
        const Placement &p = file.decorations[i];
        Actor *actor = Place(this, p, (int)i, LAYER_BACKGROUND, shown);
        if (actor != nullptr && p.tags && KV_StrHasWord(p.tags->c_str(), "HARDCORE"))
            actor->AddFlags(ActorFlags::HARDCORE_DECORATION);
    }

    if (PhysicsServices::IsDeveloperMode()) {
        for (const DynArray<Actor *> *list : {&actor_list_, &decoration_list_}) {
            for (int i = 0; i < list->Count(); i++) {
                const Actor *actor = (*list)[i];
                Vector2 p = actor->GetPosition();
                if (actor->GetShape()->GetSettings().body_type == BODY_DYNAMIC &&
                    IsOutsideWorld(p.x, p.y, actor->GetShape()->GetSettings().bound_radius)) {
                    kv->Log(KV_LOG_WARNING,
                            "LoadWorld '%s': Actor #%d (%s) is out of world bounds.\n", shown, i,
                            ActorShape::NameOf(actor->GetShape()));
                }
            }
        }
    }

    Update(0.0f);
    g_ShapeCache.ReleaseHeldBitmaps();
    return true;
}

bool PhysicsManager::IsWorldFile(const char *file_name) {
    if (file_name == nullptr)
        return false;
    const DataManDatabase *db = g_DataMan.GetDatabase(file_name);
    const DataManArray *info = db != nullptr ? db->GetArray("info") : nullptr;
    bool world = db != nullptr && ((info != nullptr && info->GetNode("world_bounds") != nullptr) ||
                                   db->GetArray("actors") != nullptr ||
                                   db->GetArray("actors_deco_background") != nullptr);
    // The next read sees the file as it is then.
    g_DataMan.UnloadDatabase(file_name);
    return world;
}

OwnedString PhysicsManager::GetTerrainWord() const { return background_name_.GetToken(1, "_"); }

void PhysicsManager::ReplaceTerrainActors(const char *new_word) {
    OwnedString word = GetTerrainWord();
    if (word.IsEmpty() || new_word == nullptr)
        return;
    // The actors present now, each looked at once: new actors may match again (the new word can
    // hold the old one), and outside editor mode a destroyed actor stays in the list while it
    // fades.
    DynArray<Actor *> present = actor_list_;
    for (int i = 0; i < present.Count(); i++) {
        Actor *old = present[i];
        if (actor_list_.Find(old) < 0 || old->IsDying() ||
            !KV_StrContains(ActorShape::NameOf(old->GetShape()), word.CStr()))
            continue;
        OwnedString name(ActorShape::NameOf(old->GetShape()));
        name.Replace(word.CStr(), new_word);
        Actor *replacement = CreateActor(g_ShapeCache.GetShape(name.CStr()), old->GetPosition(),
                                         old->GetAngle(), old->GetScale(), LAYER_FOREGROUND);
        // Without its replacement the old actor stays: the terrain keeps its piece.
        if (replacement != nullptr)
            DestroyActor(old);
    }
}
