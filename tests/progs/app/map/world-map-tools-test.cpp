// The developer's writers: the painted terrain of a map and the placeholders in actor files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world-map-env.h"

namespace {

using mapenv::Array;
using mapenv::Database;
using mapenv::Value;

class WorldMapToolsTest : public WorldMapEnv {
  protected:
    // The nodes of an array of a file in the tree as "id attribute=value".
    std::vector<std::string> Nodes(const std::string &relative, const char *array_id,
                                   const char *attribute) {
        DataManDatabase database;
        EXPECT_TRUE(database.Load(("res://" + relative).c_str())) << relative;
        std::vector<std::string> nodes;
        DataManArray *array = database.GetArray(array_id);
        for (int i = 0; array != nullptr && i < array->GetNodeCount(); i++) {
            const DataManNode *node = array->GetNodeByIndex(i);
            const char *value = node->GetAttribute(attribute);
            nodes.push_back(std::string(node->GetId() ? node->GetId() : "") + " " + attribute +
                            "=" + (value ? value : "(none)"));
        }
        database.Clear();
        return nodes;
    }
};

TEST_F(WorldMapToolsTest, SaveTerrainWritesThePaintedCellsAndKeepsTheOtherNodes) {
    ASSERT_TRUE(map.LoadMap("map-a"));
    map.GetCell(1, 0)->terrain = TerrainTypes::Find("grass");
    map.GetCell(2, 2)->terrain = TerrainTypes::Find("rock");
    map.GetCell(3, 2)->terrain = nullptr; // a cell without terrain leaves its node alone
    ASSERT_TRUE(map.SaveTerrain());

    EXPECT_EQ((std::vector<std::string>{"0-0 type=grass", "1-0 type=grass", "5-3 type=lava",
                                        "3-2 type=sand", "2-2 type=rock"}),
              Nodes("data/map-a/terrain.xml", "terrain", "type"));
    // The file read for the save is not kept: the next load reads the file again.
    for (int i = 0; i < g_DataMan.GetDatabaseCount(); i++)
        EXPECT_STRNE("map-a/terrain.xml", g_DataMan.GetDatabaseByIndex(i)->GetFileName());
}

TEST_F(WorldMapToolsTest, SaveTerrainWritesNothingForANameOfTwoCharacters) {
    EXPECT_FALSE(map.SaveTerrain()) << "no map";
    ASSERT_TRUE(Write("ab/info.xml", Database(Array("info", {Value("map_width", "2")}))));
    ASSERT_TRUE(map.LoadMap("ab"));
    map.GetCell(0, 0)->terrain = TerrainTypes::Find("grass");
    EXPECT_FALSE(map.SaveTerrain());
    EXPECT_FALSE(TempTree::Exists(boot.core.tree.ResPath("data/ab/terrain.xml")));
}

TEST_F(WorldMapToolsTest, ActorIdsReplaceTheirPlaceholderInTheBitmapName) {
    ASSERT_TRUE(Write("actors/ground.xml",
                      Database(Array("info", {Value("bitmap", "gfx/TERRAIN_ID-ground-TERRAIN_ID.png"),
                                              Value("material", "wood")}))));
    ASSERT_TRUE(Write("actors/tree.xml",
                      Database(Array("info", {Value("bitmap", "gfx/DECO_ID-tree.png")}))));
    std::string plain = Database(Array("info", {Value("material", "wood")}));
    ASSERT_TRUE(Write("actors/plain.xml", plain));

    // The editors name the files they write with their folder.
    EXPECT_TRUE(map.SetTerrainActorId("res://actors/ground.xml", "green"));
    EXPECT_EQ((std::vector<std::string>{"bitmap value=gfx/green-ground-green.png",
                                        "material value=wood"}),
              Nodes("actors/ground.xml", "info", "value"));
    EXPECT_TRUE(map.SetDecoActorId("res://actors/tree.xml", "palm"));
    EXPECT_EQ(std::vector<std::string>{"bitmap value=gfx/palm-tree.png"},
              Nodes("actors/tree.xml", "info", "value"));

    EXPECT_FALSE(map.SetTerrainActorId("res://actors/plain.xml", "green"));
    EXPECT_EQ(plain, TempTree::Read(boot.core.tree.ResPath("actors/plain.xml")));
    EXPECT_FALSE(map.SetDecoActorId("res://actors/tree.xml", nullptr));
    // A name found through the search paths has no place to be written to: the failed save is
    // reported, not taken for done.
    EXPECT_FALSE(map.SetTerrainActorId("actors/ground.xml", "blue"));
}

} // namespace
