// The effects the game ships, read from the resource tree the build assembles beside baron: each
// loads without a warning, fires particles and finds its bitmaps there.
#include <gtest/gtest.h>

#include <string>

#include "bitmap.h"
#include "core-boot.h"
#include "file-system.h"
#include "kv-recorder.h"
#include "particles/part-fx-manager.h"
#include "physics/physics-services.h"
#include "program/program-hooks.h"
#include "startup/game-startup.h"

namespace {

TEST(BaronEffects, EveryShippedEffectLoadsWholeWithItsBitmaps) {
    CoreBoot core;
    KVFS_SetBaseFoldersForTesting(KV_BARON_RES_DIR, core.tree.DataHome().c_str());
    KVFS_Init();
    KVFS_CreateUserFolders();
    InstallGameHooks();
    core.UseProgramSource(GetKvProgram);
    ASSERT_TRUE(core.Boot());
    {
        KvRecorder recorder;
        // The physics world's, the wardrobe's and the title's.
        for (const char *name : {"fxs/explosion-tiny.lua", "fxs/forcefield-disappears.lua",
                                 "fxs/ink-blob-sharp.lua", "fxs/title-sparks.lua"}) {
            SCOPED_TRACE(name);
            PartFX *fx = PhysicsServices::GetFX(name);
            ASSERT_NE(nullptr, fx);
            EXPECT_STREQ(name, fx->name);
            for (const PartFX *d = fx; d != nullptr; d = d->next) {
                EXPECT_LT(0, d->num_parts);
                ASSERT_LT(0, d->bitmaps.Count());
                for (int i = 0; i < d->bitmaps.Count(); i++)
                    EXPECT_LT(0, d->bitmaps[i]->width) << d->bitmaps[i]->name;
            }
        }
        for (const char *row : {"Popup", "Log"})
            for (const KvRecorder::Call &call : recorder.Calls(row))
                ADD_FAILURE() << row << ": " << call.text;
    }
    core.Shutdown();
    PhysicsServices::SetEffects(nullptr);
}

} // namespace
