#include "physics/actor-file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

void ReplacePoints(ActorShape *shape, int count) {
    delete[] shape->vertices;
    shape->vertices = new Vector2[count > 8 ? count : 8];
    shape->vertexCount = count;
}

void ReadPoint(const DataManNode *node, Vector2 *point) {
    point->x = ReadFiniteFloat(node->GetAttribute("x"), 0.0f);
    point->y = ReadFiniteFloat(node->GetAttribute("y"), 0.0f);
}

void ReadPoints(ActorShape *shape, const DataManArray *array) {
    ReplacePoints(shape, array->GetNodeCount());
    for (int i = 0; i < shape->vertexCount; i++)
        ReadPoint(array->GetNodeByIndex(i), &shape->vertices[i]);
}

void ReadInfo(ActorShape *shape, const DataManArray *info, const char *file_name) {
    auto value = [info](const char *id) { return info->GetValue(id, "value"); };

    const char *category = value("category");
    shape->category.Set(category != nullptr ? category
                                            : ActorFile::CategoryFromFileName(file_name));
    shape->bodyType = ActorShape::GetBodyTypeFromString(value("type"));

    if (const char *layer = value("layer")) {
        if (KV_StrEqual(layer, "BACKGROUND"))
            shape->layer = LAYER_BACKGROUND;
        else if (KV_StrEqual(layer, "FOREGROUND"))
            shape->layer = LAYER_FOREGROUND;
        else
            kv->Popup(KV_LOG_WARNING, "Unknown layer '%s' for '%s'", layer, file_name);
    }

    if (const char *material_name = value("material")) {
        ActorMaterial *m = ActorMaterial::GetByName(material_name);
        shape->material = m;
        const MaterialValues &v = m->GetValues();
        shape->density = v.density;
        shape->friction = v.friction;
        shape->restitution = v.restitution;
        shape->hit_points = v.hit_points;
        shape->damage = v.damage;
        shape->damage_threshold = v.damage_threshold;
        shape->linear_damping = v.linear_damping;
        shape->angular_damping = v.angular_damping;
        shape->fx_hit = v.fx_hit;
        shape->fx_destroyed = v.fx_destroyed;
        shape->fx_damaged = v.fx_damaged;
    } else {
        kv->Popup(KV_LOG_WARNING, "Actor '%s' doesn't have material.", file_name);
        shape->material = ActorMaterial::GetFirst();
    }

    // Values the file leaves out come from the material, or from the fallback material when it
    // names none; with no material at all the shape keeps its own.
    const ActorMaterial *source = shape->material;
    shape->behavior_const_float = ReadFiniteFloat(value("behavior_const_float"), 0.0f);
    struct NumberField {
        const char *id;
        float *slot;
        float material_value;
    };
    const NumberField numbers[] = {
        {"hit_points", &shape->hit_points,
         source ? source->GetValues().hit_points : shape->hit_points},
        {"damage", &shape->damage, source ? source->GetValues().damage : shape->damage},
        {"density", &shape->density, source ? source->GetValues().density : shape->density},
        {"friction", &shape->friction, source ? source->GetValues().friction : shape->friction},
        {"restitution", &shape->restitution,
         source ? source->GetValues().restitution : shape->restitution},
        {"damage_threshold", &shape->damage_threshold,
         source ? source->GetValues().damage_threshold : shape->damage_threshold},
    };
    for (const NumberField &field : numbers)
        *field.slot = ReadFiniteFloat(value(field.id), field.material_value);

    if (const char *fx = value("fx_hit")) {
        shape->fx_hit = PhysicsServices::GetFX(fx);
        shape->fx_hit_name.Set(fx);
    }
    if (const char *fx = value("fx_destroyed")) {
        shape->fx_destroyed = PhysicsServices::GetFX(fx);
        shape->fx_destroyed_name.Set(fx);
    }

    shape->tags.Set(value("tags"));
    shape->flags = Actor::GetFlagsFromString(shape->tags.CStr());

    if (const char *behavior = value("behavior"))
        shape->behavior = ActorBehavior::GetByName(behavior);

    // Records only: AcquireBitmaps loads the data once an actor needs it.
    const struct {
        const char *id;
        KvBitmap **slot;
    } bitmaps[] = {{"bitmap", &shape->bitmap},
                   {"bitmap2", &shape->bitmap2},
                   {"bitmap_fore", &shape->bitmap_fore}};
    for (const auto &b : bitmaps) {
        if (const char *bitmap_name = value(b.id))
            *b.slot = kv->LoadBitmap(bitmap_name, KV_CACHE_NOTHING);
    }
}

// Each geometry array present sets the kind, so the last one read wins.
void ReadGeometry(ActorShape *shape, const DataManDatabase *db) {
    shape->kind = SHAPE_NONE;
    if (const DataManArray *circle = db->GetArray("circle")) {
        shape->kind = SHAPE_CIRCLE;
        shape->radius = ReadFiniteFloat(circle->GetValue("radius", "value"), 1.0f);
        shape->circleOffset.x = ReadFiniteFloat(circle->GetValue("offset", "x"), 0.0f);
        shape->circleOffset.y = ReadFiniteFloat(circle->GetValue("offset", "y"), 0.0f);
        shape->boundRadius = shape->radius;
    }
    if (const DataManArray *polygon = db->GetArray("polygon")) {
        shape->kind = SHAPE_POLYGON;
        ReadPoints(shape, polygon);
        shape->boundRadius = 0.0f;
        for (int i = 0; i < shape->vertexCount; i++) {
            float length = shape->vertices[i].Length();
            if (length > shape->boundRadius)
                shape->boundRadius = length;
        }
    }
    if (const DataManArray *chain = db->GetArray("chain")) {
        shape->kind = SHAPE_CHAIN;
        ReadPoints(shape, chain);
    }
    if (const DataManArray *rectangle = db->GetArray("rectangle")) {
        shape->kind = SHAPE_POLYGON;
        float w = ReadFiniteFloat(rectangle->GetValue("width", "value"), 0.0f);
        float h = ReadFiniteFloat(rectangle->GetValue("height", "value"), 0.0f);
        ReplacePoints(shape, 4);
        shape->vertices[0] = Vector2(-w / 2, -h / 2);
        shape->vertices[1] = Vector2(w / 2, -h / 2);
        shape->vertices[2] = Vector2(w / 2, h / 2);
        shape->vertices[3] = Vector2(-w / 2, h / 2);
    }
}

void InfoLine(std::string *text, const char *id, const std::string &value) {
    *text += "  <node id=\"";
    *text += id;
    *text += "\" value=\"" + value + "\" />\n";
}

// Whether the polygon is still the one a "rectangle" array made: its four corners centred on the
// origin, in the order the reader makes them. A polygon read from points has a bound radius; one
// made from a rectangle does not, so a rectangle written back stays one and loads the same.
bool IsReadRectangle(const ActorShape &shape, float *width, float *height) {
    if (shape.kind != SHAPE_POLYGON || shape.vertexCount != 4 || shape.vertices == nullptr ||
        shape.boundRadius != 0.0f)
        return false;
    const Vector2 *v = shape.vertices;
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
    return !(std::fabs(value - material_value) < kSameValue);
}

} // namespace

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

std::string ActorFile::BuildText(const ActorShape &shape) {
    const ActorMaterial *m = shape.material;
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n\n<root>\n\n";
    text += " <array id=\"info\">\n";
    if (!shape.category.IsEmpty())
        InfoLine(&text, "category", XmlValueText(shape.category.CStr()));
    const struct {
        const char *id;
        const KvBitmap *bitmap;
    } bitmaps[] = {
        {"bitmap", shape.bitmap}, {"bitmap2", shape.bitmap2}, {"bitmap_fore", shape.bitmap_fore}};
    for (const auto &b : bitmaps) {
        if (b.bitmap != nullptr)
            InfoLine(&text, b.id, XmlValueText(b.bitmap->name));
    }
    InfoLine(&text, "type", ActorShape::GetBodyTypeName(shape.bodyType));
    if (!shape.tags.IsEmpty())
        InfoLine(&text, "tags", XmlValueText(shape.tags.CStr()));
    if (shape.behavior != nullptr && shape.behavior != ActorBehavior::GetDefault())
        InfoLine(&text, "behavior", XmlValueText(shape.behavior->GetName().CStr()));
    if (const char *layer = ActorShape::GetLayerName(shape.layer))
        InfoLine(&text, "layer", layer);
    if (m != nullptr) {
        InfoLine(&text, "material", XmlValueText(m->GetName().CStr()));
        const struct {
            const char *id;
            float value;
            float material_value;
        } numbers[] = {{"density", shape.density, m->GetValues().density},
                       {"friction", shape.friction, m->GetValues().friction},
                       {"restitution", shape.restitution, m->GetValues().restitution},
                       {"hit_points", shape.hit_points, m->GetValues().hit_points},
                       {"damage", shape.damage, m->GetValues().damage}};
        for (const auto &n : numbers) {
            if (Differs(n.value, n.material_value))
                InfoLine(&text, n.id, NumberText(n.value));
        }
        // Values the file may carry beyond what the editor changes; written only when set, so
        // that a load and a save keep them.
        if (shape.behavior_const_float != 0.0f)
            InfoLine(&text, "behavior_const_float", NumberText(shape.behavior_const_float));
        if (Differs(shape.damage_threshold, m->GetValues().damage_threshold))
            InfoLine(&text, "damage_threshold", NumberText(shape.damage_threshold));
    }
    if (!shape.fx_hit_name.IsEmpty())
        InfoLine(&text, "fx_hit", XmlValueText(shape.fx_hit_name.CStr()));
    if (!shape.fx_destroyed_name.IsEmpty())
        InfoLine(&text, "fx_destroyed", XmlValueText(shape.fx_destroyed_name.CStr()));
    text += " </array>\n\n";

    float width = 0.0f, height = 0.0f;
    if (IsReadRectangle(shape, &width, &height)) {
        text += " <array id=\"rectangle\">\n";
        InfoLine(&text, "width", NumberText(width));
        InfoLine(&text, "height", NumberText(height));
        text += " </array>\n\n";
    } else if (shape.kind == SHAPE_CIRCLE) {
        text += " <array id=\"circle\">\n";
        text += "  <node id=\"radius\" value=\"" + NumberText(shape.radius) + "\" />\n";
        text += "  <node id=\"offset\" x=\"" + NumberText(shape.circleOffset.x) + "\" y=\"" +
                NumberText(shape.circleOffset.y) + "\" />\n";
        text += " </array>\n\n";
    } else if (shape.kind == SHAPE_POLYGON || shape.kind == SHAPE_CHAIN) {
        text +=
            shape.kind == SHAPE_POLYGON ? " <array id=\"polygon\">\n" : " <array id=\"chain\">\n";
        for (int i = 0; i < shape.vertexCount && shape.vertices != nullptr; i++)
            text += "  <node x=\"" + NumberText(shape.vertices[i].x) + "\" y=\"" +
                    NumberText(shape.vertices[i].y) + "\" />\n";
        text += " </array>\n\n";
    }
    text += "</root>\n";
    return text;
}

bool ActorShape::Load(const char *file_name) {
    kv->Print("Loading Shape '%s'..\n", file_name != nullptr ? file_name : "");
    if (file_name == nullptr)
        return false;
    DataManDatabase *db = g_DataMan.GetDatabase(file_name);
    KV_ReplaceOwnedText(&name, file_name);
    material = nullptr;
    behavior = nullptr;
    if (const DataManArray *info = db->GetArray("info"))
        ReadInfo(this, info, file_name);
    if (behavior == nullptr)
        behavior = ActorBehavior::GetDefault();
    ReadGeometry(this, db);
    g_DataMan.UnloadDatabase(file_name);
    return kind != SHAPE_NONE;
}

bool ActorShape::Save(const char *file_name) {
    const char *shape_name = name != nullptr ? name : "";
    kv->Print("Saving Shape '%s'..\n", shape_name);
    if (material == nullptr) {
        kv->Popup(KV_LOG_WARNING, "Shape '%s' has no material, cannot save!", shape_name);
        return false;
    }
    OwnedString path = OwnedString::Format("res://data/%s", file_name != nullptr ? file_name : "");
    std::string text = ActorFile::BuildText(*this);
    char *native = KVFS_GetNativePath(path.CStr());
    bool saved = native != nullptr && KV_WriteFileAtomically(native, text.data(), text.size());
    free(native);
    if (!saved) {
        kv->Popup(KV_LOG_WARNING,
                  "Unable to save actor '%s' to file '%s'. Note that we're assuming all actors "
                  "reside under res://data/ folder or its subfolder.",
                  shape_name, path.CStr());
    }
    return saved;
}
