// The models the game ships, read from the resource tree the build assembles beside baron: the
// crate loads without a warning, with its two textured materials and twelve triangles that face
// outwards (so culling the back faces leaves its outside).
#include <gtest/gtest.h>

#include "bitmap.h"
#include "core-boot.h"
#include "file-system.h"
#include "kv-recorder.h"
#include "models/model-manager.h"
#include "program/program-hooks.h"
#include "startup/game-startup.h"

namespace {

TEST(BaronModels, TheCrateLoadsWholeWithItsTexturesAndFacesOutwards) {
    CoreBoot core;
    KVFS_SetBaseFoldersForTesting(KV_BARON_RES_DIR, core.tree.DataHome().c_str());
    KVFS_Init();
    KVFS_CreateUserFolders();
    InstallGameHooks();
    core.UseProgramSource(GetKvProgram);
    ASSERT_TRUE(core.Boot());
    {
        KvRecorder recorder;
        Model *crate = g_ModelManager.LoadModel("models/crate.xml");
        ASSERT_EQ(2, crate->GetMaterialCount());
        for (int i = 0; i < 2; i++) {
            const KvBitmap *texture = crate->GetMaterial(i)->texture;
            ASSERT_NE(nullptr, texture);
            EXPECT_EQ(64, texture->width) << texture->name;
        }
        ASSERT_EQ(2, crate->GetSurfaceCount());
        int triangles = 0;
        for (int s = 0; s < 2; s++) {
            ModelSurface &surface = *crate->GetSurface(s);
            EXPECT_EQ(crate->GetMaterial(s), surface.material);
            triangles += surface.NumIndices() / 3;
            // The file's normals are the ones the winding gives.
            std::vector<Vector3> given = surface.normals;
            surface.ComputeNormals();
            for (size_t v = 0; v < given.size(); v++) {
                EXPECT_NEAR(given[v].x, surface.normals[v].x, 1e-5) << s << "/" << v;
                EXPECT_NEAR(given[v].y, surface.normals[v].y, 1e-5) << s << "/" << v;
                EXPECT_NEAR(given[v].z, surface.normals[v].z, 1e-5) << s << "/" << v;
                // Outwards: along the way from the centre to the vertex.
                EXPECT_GT(given[v].Dot(surface.positions[v]), 0.0f) << s << "/" << v;
            }
        }
        EXPECT_EQ(12, triangles);
        EXPECT_FLOAT_EQ(-32.0f, crate->GetBoundsMin().x);
        EXPECT_FLOAT_EQ(32.0f, crate->GetBoundsMax().z);
        for (const char *row : {"Popup", "Log"})
            for (const KvRecorder::Call &call : recorder.Calls(row))
                ADD_FAILURE() << row << ": " << call.text;
        g_ModelManager.ReleaseModel(crate);
    }
    core.Shutdown();
}

} // namespace
