// The terrain type list: what a load appends, and the lookups by id and by index.
#include "map/terrain-types.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "world-map-env.h"

namespace {

using TerrainTypesTest = WorldMapEnv;

TEST_F(TerrainTypesTest, EachLoadAppendsTheTypesWithAnIdInFileOrder) {
    // Loads add to one static list that nothing here empties, so positions are measured from the
    // count found now: with 3 types already present, grass, sand and rock land at indexes 3, 4 and
    // 5.
    int before = TerrainTypes::GetCount();
    ASSERT_TRUE(TerrainTypes::Load());
    ASSERT_EQ(before + 3, TerrainTypes::GetCount()) << "the node without an id is no type";

    struct Expected {
        const char *id;
        float r, g, b, a;
    } expected[] = {{"grass", 0.2f, 0.8f, 0.1f, 0.5f},
                    {"sand", 0.9f, 0.8f, 0.5f, 1.0f},
                    {"rock", 1.0f, 1.0f, 1.0f, 1.0f}};
    for (int i = 0; i < 3; i++) {
        const TerrainType *type = TerrainTypes::GetByIndex(before + i);
        ASSERT_NE(nullptr, type);
        EXPECT_STREQ(expected[i].id, type->id.Get());
        EXPECT_FLOAT_EQ(expected[i].r, type->r);
        EXPECT_FLOAT_EQ(expected[i].g, type->g);
        EXPECT_FLOAT_EQ(expected[i].b, type->b);
        EXPECT_FLOAT_EQ(expected[i].a, type->a);
    }
    // The first type of an id is the one found: cells loaded earlier keep theirs.
    TerrainType *first = TerrainTypes::Find("sand");
    ASSERT_NE(nullptr, first);
    // This holds only when a "sand" was in the list before this test's load; the lookup then stops
    // at that older entry and never reaches the one just added at before + 1.
    EXPECT_NE(TerrainTypes::GetByIndex(before + 1), first);
    EXPECT_STREQ("sand", first->id.Get());
    // Ids match exactly: a different case, a trailing space or an empty id finds nothing.
    for (const char *unknown : {"Sand", "sand ", "", "lava"})
        EXPECT_EQ(nullptr, TerrainTypes::Find(unknown)) << unknown;
    EXPECT_EQ(nullptr, TerrainTypes::Find(nullptr));
    EXPECT_EQ(nullptr, TerrainTypes::GetByIndex(-1));
    // Valid indexes run from 0 to the count less one, so the count itself is already past the end.
    EXPECT_EQ(nullptr, TerrainTypes::GetByIndex(TerrainTypes::GetCount()));
}

TEST_F(TerrainTypesTest, AFileWithoutTypesAddsNothingAndIsReadAgainNextTime) {
    int before = TerrainTypes::GetCount();
    ASSERT_TRUE(Write(mapenv::kTerrainTypes,
                      mapenv::Database(mapenv::Array("colours", {R"(id="grass")"}))));
    EXPECT_FALSE(TerrainTypes::Load());
    EXPECT_EQ(before, TerrainTypes::GetCount());

    ASSERT_TRUE(Write(mapenv::kTerrainTypes,
                      mapenv::Database(mapenv::Array("types", {R"(id="mud")"}))));
    // For "mud" to turn up, this load must work from the new text, not from a copy of the first
    // one kept after its failure.
    EXPECT_TRUE(TerrainTypes::Load());
    EXPECT_EQ(before + 1, TerrainTypes::GetCount());
    EXPECT_NE(nullptr, TerrainTypes::Find("mud"));

    // The loaded copy goes before the file does, so the load below has neither to read from.
    g_DataMan.UnloadDatabase(mapenv::kTerrainTypes);
    std::filesystem::remove(boot.core.tree.ResPath(mapenv::kTerrainTypes));
    EXPECT_FALSE(TerrainTypes::Load());
    EXPECT_EQ(before + 1, TerrainTypes::GetCount());
}

} // namespace
