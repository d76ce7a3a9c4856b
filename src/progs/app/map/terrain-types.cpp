/*
 * Reads the terrain file into one list that is shared by the whole program, and answers lookups in
 * it by id or by position. Load appends one heap-allocated entry for each usable node, and the
 * lookups hand out pointers to those same entries. Load therefore has to run before a lookup can
 * find anything.
 */
#include "map/terrain-types.h"

#include "data-man.h"
#include "korva-interface.h"
#include "korva-types.h"

const char *const TerrainTypes::kFileName = "terrains/terrain-types.xml";

namespace {

// Owns the types; they go only when the program ends.
class TerrainTypeList {
  public:
    ~TerrainTypeList() { types_.DeleteAll(); }
    DynArray<TerrainType *> &Types() { return types_; }

  private:
    DynArray<TerrainType *> types_;
};

// The list is built on the first call, so it is ready whichever method runs first.
DynArray<TerrainType *> &Types() {
    static TerrainTypeList list;
    return list.Types();
}

float Channel(const DataManNode *node, const char *name) {
    return KV_StrToFloat(node->GetAttribute(name), 1.0f);
}

} // namespace

TerrainType::TerrainType() : r(1.0f), g(1.0f), b(1.0f), a(1.0f) {}

bool TerrainTypes::Load() {
    DataManDatabase *database = g_DataMan.GetDatabase(kFileName);
    if (database == nullptr)
        return false;
    DataManArray *array = database->GetArray("types");
    if (array == nullptr) {
        kv->Log(KV_LOG_WARNING, "TerrainTypes::Load no array \"types\" in '%s'\n", kFileName);
        g_DataMan.FreeDatabase(database);
        return false;
    }
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DataManNode *node = array->GetNodeByIndex(i);
        // Skipped nodes leave no gap: if the second of three nodes has no id, a first load gives
        // the third one index 1.
        if (node == nullptr || node->GetId() == nullptr)
            continue;
        TerrainType *type = new TerrainType();
        type->id = node->GetId();
        type->r = Channel(node, "r");
        type->g = Channel(node, "g");
        type->b = Channel(node, "b");
        type->a = Channel(node, "a");
        Types().Add(type);
    }
    return true;
}

TerrainType *TerrainTypes::Find(const char *id) {
    if (id == nullptr)
        return nullptr;
    DynArray<TerrainType *> &types = Types();
    // The scan runs in load order, so after a repeated Load the older entry still wins and earlier
    // pointers agree with new lookups.
    for (int i = 0; i < types.Count(); i++) {
        if (types[i]->id.Equals(id))
            return types[i];
    }
    return nullptr;
}

TerrainType *TerrainTypes::GetByIndex(int index) {
    DynArray<TerrainType *> &types = Types();
    return index >= 0 && index < types.Count() ? types[index] : nullptr;
}

int TerrainTypes::GetCount() { return Types().Count(); }
