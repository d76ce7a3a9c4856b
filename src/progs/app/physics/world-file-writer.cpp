// World files written back (the level editor saves through here), and the order in which the
// placed actors are written. The whole text is built first and replaces the file in one step.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "atomic-file.h"
#include "file-system.h"
#include "korva-interface.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/data-values.h"
#include "physics/physics-manager.h"

namespace {

// Angles, scales and behaviour values this close to their defaults are not written.
const double kDefaultTolerance = 1e-6;

// Any fixed total order of shapes groups the actors; the name keeps saved files stable from run
// to run.
bool ShapeOrdersBefore(const ActorShape *a, const ActorShape *b) {
    int order = strcmp(ActorShape::NameOf(a), ActorShape::NameOf(b));
    return order != 0 ? order < 0 : a < b;
}

bool IsStatic(const Actor *actor) {
    return actor->GetShape() != nullptr &&
           actor->GetShape()->GetSettings().body_type == BODY_STATIC;
}

void Attribute(std::string *text, const char *name, const std::string &value) {
    *text += name;
    *text += "=\"" + value + "\" ";
}

// A number that is not finite is left out: the reader then takes the default, as it does for any
// value that does not read as a finite number.
void NumberAttribute(std::string *text, const char *name, double value) {
    if (std::isfinite(value))
        Attribute(text, name, NumberText(value));
}

void InfoLine(std::string *text, const char *id, const std::string &value) {
    *text += "  <node id=\"";
    *text += id;
    *text += "\" value=\"" + value + "\" />\n";
}

// One placed actor. Flags are written only where they differ from the shape's: the whole list
// when the actor lost one of the shape's, else only what it has beyond them. The HARDCORE mark
// has no flag word: a decoration carries it as its one tag, which is all its tags are read for;
// an actor cannot keep it. An actor without a finite position has no place to be put back at: it
// is left out, with a warning, rather than moved to the default place on reading.
void AppendActorLine(std::string *text, const Actor *actor, bool with_actor_values) {
    Vector2 position = actor->GetPosition();
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        kv->Popup(KV_LOG_WARNING,
                  "PhysicsManager::SaveWorld: '%s' has no finite position and is left out.",
                  ActorShape::NameOf(actor->GetShape()));
        return;
    }
    std::string line = "  <node ";
    Attribute(&line, "actor", XmlValueText(ActorShape::NameOf(actor->GetShape())));
    NumberAttribute(&line, "x", position.x);
    NumberAttribute(&line, "y", position.y);
    float angle = actor->GetAngle();
    if (std::isfinite(angle) && std::fabs(angle) > kDefaultTolerance)
        Attribute(&line, "angle", AngleText(angle));
    if (std::fabs((double)actor->GetScale() - 1.0) > kDefaultTolerance)
        NumberAttribute(&line, "scale", actor->GetScale());
    if (!with_actor_values && actor->HasFlag(ActorFlags::HARDCORE_DECORATION))
        Attribute(&line, "tags", "HARDCORE");
    if (with_actor_values) {
        if (std::fabs((double)actor->GetBehaviorConstFloat()) > kDefaultTolerance)
            NumberAttribute(&line, "behavior_const_float", actor->GetBehaviorConstFloat());
        uint32_t flags = actor->GetFlags() & ~(uint32_t)ActorFlags::HARDCORE_DECORATION;
        uint32_t shape_flags =
            actor->GetShape() != nullptr ? actor->GetShape()->GetSettings().flags : 0;
        if ((shape_flags & ~flags) != 0) {
            Attribute(&line, "tags", XmlValueText(Actor::GetStringFromFlags(flags).CStr()));
        } else if (flags != shape_flags) {
            Attribute(&line, "additional_tags",
                      XmlValueText(Actor::GetStringFromFlags(flags & ~shape_flags).CStr()));
        }
    }
    *text += line + "/>\n";
}

// The host file a file-system name is written to: a prefixed name's own; a relative name's under
// the first search path where it exists or can be created. Null when there is none.
char *HostPathForWriting(const char *name) {
    if (!KVFS_HasPrefix(name)) {
        name = KVFS_FindSearchPathFor(name, false);
        if (name == nullptr)
            return nullptr;
    }
    return KVFS_GetNativePath(name);
}

} // namespace

OwnedString PhysicsManager::GetSavePath(const char *file_name) {
    if (file_name == nullptr)
        return OwnedString();
    if (KV_StrStartsWith(file_name, "data/") || KV_StrContains(file_name, "://"))
        return OwnedString(file_name);
    return OwnedString::Format("res://data/%s", file_name);
}

void PhysicsManager::SortActorsForSaving(DynArray<Actor *> *list) {
    if (list == nullptr)
        return;
    DynArray<Actor *> &actors = *list;
    // Stable: actors of one shape keep their order, so that a list read from a saved file is
    // already in order and an unchanged level is written again byte for byte.
    std::vector<Actor *> sorted(actors.Count());
    for (int i = 0; i < actors.Count(); i++)
        sorted[(size_t)i] = actors[i];
    std::stable_sort(sorted.begin(), sorted.end(), [](const Actor *a, const Actor *b) {
        if (IsStatic(a) != IsStatic(b))
            return IsStatic(a);
        return ShapeOrdersBefore(a->GetShape(), b->GetShape());
    });
    for (int i = 0; i < actors.Count(); i++)
        actors[i] = sorted[(size_t)i];
}

bool PhysicsManager::SaveWorld(const char *file_name) {
    if (file_name == nullptr) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::SaveWorld: no file name.\n");
        return false;
    }
    OwnedString path = GetSavePath(file_name);
    kv->Print("Saving World '%s'..\n", path.CStr());

    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n\n<root>\n\n";
    text += " <array id=\"info\">\n";
    // What the editor does not change is written back as it was read: the name the map and the
    // level screens show, and the tags the game reads, whatever their length.
    if (!world_name_.IsEmpty())
        InfoLine(&text, "name", XmlValueText(world_name_.CStr()));
    text += "  <node id=\"world_bounds\" ";
    NumberAttribute(&text, "x1", world_bounds_.x1);
    NumberAttribute(&text, "y1", world_bounds_.y1);
    NumberAttribute(&text, "x2", world_bounds_.x2);
    NumberAttribute(&text, "y2", world_bounds_.y2);
    text += "/>\n";
    if (!background_name_.IsEmpty())
        InfoLine(&text, "background", XmlValueText(background_name_.CStr()));
    // A level without ammunition writes none, so that a load gives it the catalogue's first.
    if (ammos_ != nullptr && ammos_[0] != 0)
        InfoLine(&text, "ammos", XmlValueText(ammos_));
    if (!world_tags_.IsEmpty())
        InfoLine(&text, "tags", XmlValueText(world_tags_.CStr()));
    if (!world_hint_.IsEmpty())
        InfoLine(&text, "hint", XmlValueText(world_hint_.CStr()));
    text += " </array>\n\n";

    // The file takes the actors in order; the world keeps its own (the editor's newest actor
    // stays the last one after a save).
    DynArray<Actor *> written = decoration_list_;
    SortActorsForSaving(&written);
    text += " <array id=\"actors_deco_background\">\n";
    for (int i = 0; i < written.Count(); i++)
        AppendActorLine(&text, written[i], false);
    text += " </array>\n\n";

    written = actor_list_;
    SortActorsForSaving(&written);
    text += " <array id=\"actors\">\n";
    for (int i = 0; i < written.Count(); i++)
        AppendActorLine(&text, written[i], true);
    text += " </array>\n\n";
    text += "</root>\n";

    char *host_path = HostPathForWriting(path.CStr());
    bool saved =
        host_path != nullptr && KV_WriteFileAtomically(host_path, text.data(), text.size());
    free(host_path);
    if (!saved)
        kv->Log(KV_LOG_WARNING, "PhysicsManager::SaveWorld: '%s' could not be written.\n",
                path.CStr());
    return saved;
}
