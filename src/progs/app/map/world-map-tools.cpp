// The developer's file writers of the world map: the terrain painted in the cell edit mode, and
// the actor files whose bitmap name holds a terrain or decoration placeholder.
#include "data-man.h"
#include "korva-interface.h"
#include "map/terrain-types.h"
#include "map/world-map.h"

bool WorldMap::SaveTerrain() {
    if (name_.Length() < 3)
        return false;
    OwnedString file = name_ + "/terrain.xml";
    DataManDatabase *database = g_DataMan.GetDatabase(file.Get());
    DataManArray *terrain = database->GetArray("terrain");
    if (terrain == nullptr)
        terrain = database->AddArray("terrain");
    for (int y = 0; y < height_; y++) {
        for (int x = 0; x < width_; x++) {
            const MapCell *cell = GetCell(x, y);
            if (cell->terrain == nullptr)
                continue;
            OwnedString id = CellKey(x, y);
            terrain->SetValue(id.Get(), "type", cell->terrain->id.Get());
        }
    }
    // The game's data is packed; a loose file beside the package is read before it.
    kv->CreateDirectory(OwnedString::Format("res://data/%s", name_.Get()).Get());
    bool saved = database->Save(OwnedString::Format("res://data/%s", file.Get()).Get(), false);
    g_DataMan.FreeDatabase(database);
    return saved;
}

bool WorldMap::SetTerrainActorId(const char *actor_file, const char *id) {
    return ReplaceActorBitmapWord(actor_file, "TERRAIN_ID", id, "WorldMap::SetTerrainActorId");
}

bool WorldMap::SetDecoActorId(const char *actor_file, const char *id) {
    return ReplaceActorBitmapWord(actor_file, "DECO_ID", id, "WorldMap::SetDecoActorId");
}

bool WorldMap::ReplaceActorBitmapWord(const char *actor_file, const char *word, const char *id,
                                      const char *caller) {
    if (actor_file == nullptr || id == nullptr)
        return false;
    DataManDatabase *database = g_DataMan.GetDatabase(actor_file);
    const char *value = database->GetValue("info", "bitmap", "value");
    if (value == nullptr) {
        kv->Log(KV_LOG_WARNING, "%s no (\"info\", \"bitmap\") in '%s'\n", caller, actor_file);
        g_DataMan.FreeDatabase(database);
        return false;
    }
    OwnedString bitmap(value);
    bitmap.Replace(word, id);
    database->SetValue("info", "bitmap", "value", bitmap.Get());
    bool saved = database->Save(actor_file, false);
    g_DataMan.FreeDatabase(database);
    return saved;
}
