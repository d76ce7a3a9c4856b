/*
 * Turns an actor's XML file into an ActorShape and a shape back into such text. Load opens the
 * file as a database, lets ReadInfo fill in the settings and ReadGeometry the outline, then
 * unloads the database. Save goes the other way: BuildText makes the whole text in memory and the
 * file is then replaced in one atomic write. The two sides must stay in step: BuildText leaves out
 * numbers equal to the material's and the default behaviour, because loading puts them back.
 */
#include "physics/actor-file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "atomic-file.h"
#include "bitmap.h"
#include "data-man.h"
#include "file-system.h"
#include "korva-interface.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/data-values.h"
#include "physics/physics-services.h"
#include "xml-database.h"
#include "xml-reader.h"

namespace {

// Values that differ from the material's by less than this are the material's own.
const float kSameValue = 1e-6f;

// Puts the value between the quotes exactly as given, so text that may hold XML special characters
// has to go through XmlValueText first.
void InfoLine(std::string *text, const char *id, const std::string &value) {
    *text += "  <node id=\"";
    *text += id;
    *text += "\" value=\"" + value + "\" />\n";
}

// Whether the polygon is still the one a "rectangle" array made: its four corners centred on the
// origin, in the order the reader makes them. A polygon read from points has a bound radius; one
// made from a rectangle does not, so a rectangle written back stays one and loads the same.
bool IsReadRectangle(const ActorShape &shape, float *width, float *height) {
    const ShapeSettings &settings = shape.GetSettings();
    if (settings.kind != SHAPE_POLYGON || shape.GetVertexCount() != 4 ||
        settings.bound_radius != 0.0f)
        return false;
    const Vector2 *v = shape.GetVertices();
    // Exact comparison works here because halving a float and adding the halves gives the same
    // number back: a width of 3 makes corners at -1.5 and 1.5, whose difference is 3 again. Once
    // one vertex has been moved off its corner, the test fails and the shape is written as points.
    float w = v[1].x - v[0].x, h = v[2].y - v[1].y;
    const Vector2 corners[4] = {Vector2(-w / 2, -h / 2), Vector2(w / 2, -h / 2),
                                Vector2(w / 2, h / 2), Vector2(-w / 2, h / 2)};
    for (int i = 0; i < 4; i++) {
        if (v[i].x != corners[i].x || v[i].y != corners[i].y)
            return false;
    }
    *width = w;
    *height = h;
    return true;
}

bool Differs(float value, float material_value) {
    // Written as a negated "less than" so that a difference that is not a number counts as
    // differing.
    return !(std::fabs(value - material_value) < kSameValue);
}

void ReadPoint(const DataManNode *node, Vector2 *point) {
    point->x = ReadFiniteFloat(node->GetAttribute("x"), 0.0f);
    point->y = ReadFiniteFloat(node->GetAttribute("y"), 0.0f);
}

void ReadPoints(std::vector<Vector2> *points, const DataManArray *array) {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size. The old points are replaced, not added to.
    points->assign((size_t)std::max(array->GetNodeCount(), 0), Vector2(0.0f, 0.0f));
    for (size_t i = 0; i < points->size(); i++)
        ReadPoint(array->GetNodeByIndex((int)i), &(*points)[i]);
}

} // namespace

// Reads an actor file's arrays into a shape.
struct ActorFileReader {
    static void ReadInfo(ActorShape *shape, const DataManArray *info, const char *file_name);
    static void ReadGeometry(ActorShape *shape, const DataManDatabase *db);
};

// Order matters: the material's values are copied first, and the file's own values, read
// afterwards, override them. The database must stay loaded while this runs, since each value is
// looked up in it on demand.
void ActorFileReader::ReadInfo(ActorShape *shape, const DataManArray *info, const char *file_name) {
    ShapeSettings &settings = shape->settings_;
    auto value = [info](const char *id) { return info->GetValue(id, "value"); };

    const char *category = value("category");
    settings.category.Set(category != nullptr ? category
                                              : ActorFile::CategoryFromFileName(file_name));
    settings.body_type = ActorShape::GetBodyTypeFromString(value("type"));

    // A missing or unknown layer leaves the setting as it was; the unknown one also warns.
    if (const char *layer = value("layer")) {
        if (KV_StrEqual(layer, "BACKGROUND"))
            settings.layer = LAYER_BACKGROUND;
        else if (KV_StrEqual(layer, "FOREGROUND"))
            settings.layer = LAYER_FOREGROUND;
        else
            kv->Popup(KV_LOG_WARNING, "Unknown layer '%s' for '%s'", layer, file_name);
    }

    if (const char *material_name = value("material")) {
        ActorMaterial *m = ActorMaterial::GetByName(material_name);
        shape->material_ = m;
        const MaterialValues &v = m->GetValues();
        // Besides serving as defaults for the numbers below, the material is the one source here
        // for the two dampings and the damaged effect, which have no node of their own in the
        // file.
        settings.density = v.density;
        settings.friction = v.friction;
        settings.restitution = v.restitution;
        settings.hit_points = v.hit_points;
        settings.damage = v.damage;
        settings.damage_threshold = v.damage_threshold;
        settings.linear_damping = v.linear_damping;
        settings.angular_damping = v.angular_damping;
        shape->fx_hit_ = v.fx_hit;
        shape->fx_destroyed_ = v.fx_destroyed;
        shape->fx_damaged_ = v.fx_damaged;
    } else {
        // The first material stands in, but just for the six numbers of the table below: the
        // dampings and the effects are not copied from it.
        kv->Popup(KV_LOG_WARNING, "Actor '%s' doesn't have material.", file_name);
        shape->material_ = ActorMaterial::GetFirst();
    }

    // Values the file leaves out come from the material, or from the fallback material when it
    // names none; with no material at all the shape keeps its own.
    const ActorMaterial *source = shape->material_;
    settings.behavior_const_float = ReadFiniteFloat(value("behavior_const_float"), 0.0f);
    struct NumberField {
        const char *id;
        float *slot;
        float material_value;
    };
    // Each row's fallback is fixed before the loop writes anything. With a material density of 2,
    // a file that says 3 gives 3 and a file that says nothing gives 2. Without a material the
    // fallback is the slot's own value, so a missing node writes back what was there.
    const NumberField numbers[] = {
        {"hit_points", &settings.hit_points,
         source ? source->GetValues().hit_points : settings.hit_points},
        {"damage", &settings.damage, source ? source->GetValues().damage : settings.damage},
        {"density", &settings.density, source ? source->GetValues().density : settings.density},
        {"friction", &settings.friction, source ? source->GetValues().friction : settings.friction},
        {"restitution", &settings.restitution,
         source ? source->GetValues().restitution : settings.restitution},
        {"damage_threshold", &settings.damage_threshold,
         source ? source->GetValues().damage_threshold : settings.damage_threshold},
    };
    for (const NumberField &field : numbers)
        *field.slot = ReadFiniteFloat(value(field.id), field.material_value);

    // The name is recorded only when the file itself gives one. BuildText writes recorded names,
    // so an effect that came from the material does not turn into the actor's own on the next
    // save.
    if (const char *fx = value("fx_hit")) {
        shape->fx_hit_ = PhysicsServices::GetFX(fx);
        settings.fx_hit_name.Set(fx);
    }
    if (const char *fx = value("fx_destroyed")) {
        shape->fx_destroyed_ = PhysicsServices::GetFX(fx);
        settings.fx_destroyed_name.Set(fx);
    }

    settings.tags.Set(value("tags"));
    // The flags are derived from the stored text, so the tags have to be set first.
    settings.flags = Actor::GetFlagsFromString(settings.tags.CStr());

    // An unknown name gives null here, which Load then replaces with the default behaviour.
    if (const char *behavior = value("behavior"))
        shape->behavior_ = ActorBehavior::GetByName(behavior);

    // Records only: AcquireBitmaps loads the data once an actor needs it.
    const struct {
        const char *id;
        KvBitmap **slot;
    } bitmaps[] = {{"bitmap", &shape->bitmap_},
                   {"bitmap2", &shape->bitmap2_},
                   {"bitmap_fore", &shape->bitmap_fore_}};
    for (const auto &b : bitmaps) {
        // A bitmap the file does not name leaves its pointer unchanged.
        if (const char *bitmap_name = value(b.id))
            *b.slot = kv->LoadBitmap(bitmap_name, KV_CACHE_NOTHING);
    }
}

// Each geometry array present sets the kind, so the last one read wins.
void ActorFileReader::ReadGeometry(ActorShape *shape, const DataManDatabase *db) {
    ShapeSettings &settings = shape->settings_;
    // Starting from no kind lets Load tell a file without any geometry array, which it reports as
    // a failure.
    settings.kind = SHAPE_NONE;
    if (const DataManArray *circle = db->GetArray("circle")) {
        settings.kind = SHAPE_CIRCLE;
        settings.radius = ReadFiniteFloat(circle->GetValue("radius", "value"), 1.0f);
        settings.circle_offset.x = ReadFiniteFloat(circle->GetValue("offset", "x"), 0.0f);
        settings.circle_offset.y = ReadFiniteFloat(circle->GetValue("offset", "y"), 0.0f);
        settings.bound_radius = settings.radius;
    }
    if (const DataManArray *polygon = db->GetArray("polygon")) {
        settings.kind = SHAPE_POLYGON;
        ReadPoints(&shape->vertices_, polygon);
        settings.bound_radius = 0.0f;
        // The bound radius is the distance from the origin to the farthest vertex: a polygon whose
        // farthest point is (3, 4) gets 5.
        for (const Vector2 &point : shape->vertices_) {
            float length = point.Length();
            if (length > settings.bound_radius)
                settings.bound_radius = length;
        }
    }
    if (const DataManArray *chain = db->GetArray("chain")) {
        settings.kind = SHAPE_CHAIN;
        ReadPoints(&shape->vertices_, chain);
    }
    if (const DataManArray *rectangle = db->GetArray("rectangle")) {
        settings.kind = SHAPE_POLYGON;
        float w = ReadFiniteFloat(rectangle->GetValue("width", "value"), 0.0f);
        float h = ReadFiniteFloat(rectangle->GetValue("height", "value"), 0.0f);
        // A width of 2 and a height of 1 give (-1, -0.5), (1, -0.5), (1, 0.5), (-1, 0.5).
        // IsReadRectangle tests for this very order, so a change here must be made there too.
        shape->vertices_ = {Vector2(-w / 2, -h / 2), Vector2(w / 2, -h / 2), Vector2(w / 2, h / 2),
                            Vector2(-w / 2, h / 2)};
    }
}

// Guesses from the first marker found anywhere in the name, folders included, so the order of the
// tests decides: "ammo-wood-1" is AMMOS, not BLOCKS. The answer is a string literal and never
// null.
const char *ActorFile::CategoryFromFileName(const char *file_name) {
    if (KV_StrContains(file_name, "ammo-"))
        return "AMMOS";
    if (KV_StrContains(file_name, "terrain-"))
        return "TERRAIN";
    if (KV_StrContains(file_name, "enemy-"))
        return "ENEMIES";
    if (KV_StrContains(file_name, "deco-"))
        return "DECOS";
    if (KV_StrContains(file_name, "wood-") || KV_StrContains(file_name, "steel-") ||
        KV_StrContains(file_name, "brick-"))
        return "BLOCKS";
    return "MISC";
}

// Writes the info array first and then at most one geometry array, chosen by the shape's kind.
// Settings that hold nothing of their own are left out, which keeps the file short and lets it
// follow its material.
std::string ActorFile::BuildText(const ActorShape &shape) {
    const ShapeSettings &settings = shape.GetSettings();
    const ActorMaterial *m = shape.GetMaterial();
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n\n<root>\n\n";
    text += " <array id=\"info\">\n";
    if (!settings.category.IsEmpty())
        InfoLine(&text, "category", XmlValueText(settings.category.CStr()));
    const struct {
        const char *id;
        const KvBitmap *bitmap;
    } bitmaps[] = {{"bitmap", shape.GetBitmap()},
                   {"bitmap2", shape.GetBitmap2()},
                   {"bitmap_fore", shape.GetForeBitmap()}};
    for (const auto &b : bitmaps) {
        if (b.bitmap != nullptr)
            InfoLine(&text, b.id, XmlValueText(b.bitmap->name));
    }
    InfoLine(&text, "type", ActorShape::GetBodyTypeName(settings.body_type));
    if (!settings.tags.IsEmpty())
        InfoLine(&text, "tags", XmlValueText(settings.tags.CStr()));
    // The default is left out because Load falls back to it when no behaviour is named.
    if (shape.GetBehavior() != nullptr && shape.GetBehavior() != ActorBehavior::GetDefault())
        InfoLine(&text, "behavior", XmlValueText(shape.GetBehavior()->GetName().CStr()));
    if (const char *layer = ActorShape::GetLayerName(settings.layer))
        InfoLine(&text, "layer", layer);
    if (m != nullptr) {
        InfoLine(&text, "material", XmlValueText(m->GetName().CStr()));
        const struct {
            const char *id;
            float value;
            float material_value;
        } numbers[] = {{"density", settings.density, m->GetValues().density},
                       {"friction", settings.friction, m->GetValues().friction},
                       {"restitution", settings.restitution, m->GetValues().restitution},
                       {"hit_points", settings.hit_points, m->GetValues().hit_points},
                       {"damage", settings.damage, m->GetValues().damage}};
        // With a material friction of 0.5, a shape at 0.5 gets no line, and a later change to the
        // material reaches the actor at its next load. A shape at 0.6 gets its line and keeps 0.6.
        for (const auto &n : numbers) {
            if (Differs(n.value, n.material_value))
                InfoLine(&text, n.id, NumberText(n.value));
        }
        // Values the file may carry beyond what the editor changes; written only when set, so
        // that a load and a save keep them.
        if (settings.behavior_const_float != 0.0f)
            InfoLine(&text, "behavior_const_float", NumberText(settings.behavior_const_float));
        if (Differs(settings.damage_threshold, m->GetValues().damage_threshold))
            InfoLine(&text, "damage_threshold", NumberText(settings.damage_threshold));
    }
    if (!settings.fx_hit_name.IsEmpty())
        InfoLine(&text, "fx_hit", XmlValueText(settings.fx_hit_name.CStr()));
    if (!settings.fx_destroyed_name.IsEmpty())
        InfoLine(&text, "fx_destroyed", XmlValueText(settings.fx_destroyed_name.CStr()));
    text += " </array>\n\n";

    float width = 0.0f, height = 0.0f;
    // Tested before the kinds because a rectangle is a SHAPE_POLYGON too. Written as points, it
    // would come back with a bound radius and no longer count as a rectangle.
    if (IsReadRectangle(shape, &width, &height)) {
        text += " <array id=\"rectangle\">\n";
        InfoLine(&text, "width", NumberText(width));
        InfoLine(&text, "height", NumberText(height));
        text += " </array>\n\n";
    } else if (settings.kind == SHAPE_CIRCLE) {
        text += " <array id=\"circle\">\n";
        // The bound radius has no node, here or for polygons: ReadGeometry works it out again from
        // the radius or the points.
        text += "  <node id=\"radius\" value=\"" + NumberText(settings.radius) + "\" />\n";
        text += "  <node id=\"offset\" x=\"" + NumberText(settings.circle_offset.x) + "\" y=\"" +
                NumberText(settings.circle_offset.y) + "\" />\n";
        text += " </array>\n\n";
    } else if (settings.kind == SHAPE_POLYGON || settings.kind == SHAPE_CHAIN) {
        text += settings.kind == SHAPE_POLYGON ? " <array id=\"polygon\">\n"
                                               : " <array id=\"chain\">\n";
        for (int i = 0; i < shape.GetVertexCount(); i++)
            text += "  <node x=\"" + NumberText(shape.GetVertex(i).x) + "\" y=\"" +
                    NumberText(shape.GetVertex(i).y) + "\" />\n";
        text += " </array>\n\n";
    }
    // A shape of kind SHAPE_NONE reaches this point without a geometry array, and Load answers
    // false for the resulting file.
    text += "</root>\n";
    return text;
}

// Returns false for a null name, before anything is changed, or when the file has no geometry. In
// the second case the name, material, behaviour and settings have already been overwritten, so a
// false answer does not mean the shape is as it was.
bool ActorShape::Load(const char *file_name) {
    kv->Print("Loading Shape '%s'..\n", file_name != nullptr ? file_name : "");
    if (file_name == nullptr)
        return false;
    DataManDatabase *db = g_DataMan.GetDatabase(file_name);
    KV_ReplaceOwnedText(&name_, file_name);
    // Cleared so that loading into a used shape does not keep the old material or behaviour when
    // the new file has no info array.
    material_ = nullptr;
    behavior_ = nullptr;
    if (const DataManArray *info = db->GetArray("info"))
        ActorFileReader::ReadInfo(this, info, file_name);
    // Has to follow ReadInfo, since it covers a file that names no behaviour as well as one whose
    // name is not registered.
    if (behavior_ == nullptr)
        behavior_ = ActorBehavior::GetDefault();
    ActorFileReader::ReadGeometry(this, db);
    // Comes after both readers, which take their arrays and nodes straight from this database.
    g_DataMan.UnloadDatabase(file_name);
    return settings_.kind != SHAPE_NONE;
}

bool ActorShape::Save(const char *file_name) {
    const char *shape_name = NameOf(this);
    kv->Print("Saving Shape '%s'..\n", shape_name);
    // BuildText writes the numbers only beside a material, so a shape without one would lose its
    // density, hit points and the rest in the file.
    if (material_ == nullptr) {
        kv->Popup(KV_LOG_WARNING, "Shape '%s' has no material, cannot save!", shape_name);
        return false;
    }
    OwnedString path = OwnedString::Format("res://data/%s", file_name != nullptr ? file_name : "");
    std::string text = ActorFile::BuildText(*this);
    char *native = KVFS_GetNativePath(path.CStr());
    // The text is complete before the file is touched. A null native path skips the write and ends
    // in the same warning as a failed one.
    bool saved = native != nullptr && KV_WriteFileAtomically(native, text.data(), text.size());
    // The native path is owned here and released on success and failure alike; free accepts null.
    free(native);
    if (!saved) {
        kv->Popup(KV_LOG_WARNING,
                  "Unable to save actor '%s' to file '%s'. Note that we're assuming all actors "
                  "reside under res://data/ folder or its subfolder.",
                  shape_name, path.CStr());
    }
    return saved;
}
