// A mod that floods the game's tables with names of no file, in ui/autoexec.lua, which the game
// runs before any screen loads: 800 pictures, and pictures the file system refuses, 256 effects,
// 300 sounds and 40 fonts. Played headless over the assembled tree against the same run without
// the mod: the main menu and the world map draw the same pictures and texts, each picture drawable
// and each text in a font with glyphs, the title's sparks fly, and the tables hold as many records
// as without the mod.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "baron-core.h"
#include "baron-run.h"
#include "bitmap.h"
#include "draw.h"
#include "font.h"
#include "kv-recorder.h"
#include "managers/profile-manager.h"
#include "particles/part-fx-manager.h"
#include "sound.h"
#include "table-share.h"

namespace {

const char kMod[] = "\n-- A mod that asks for names of no file.\n"
                    "for i = 1, 800 do KV_GetBitmap ('mod/none-' .. i .. '.png') end\n"
                    "for i = 1, 100 do KV_LoadBitmap ('mod/no file ' .. i .. '.png') end\n"
                    "for i = 1, 256 do CacheFX ('mod/none-' .. i .. '.lua') end\n"
                    "for i = 1, 300 do KV_GetSound ('mod/none-' .. i) end\n"
                    "for i = 1, 40 do KV_GetFont ('mod/none-' .. i .. '.mft') end\n"
                    "Print ('the flood is over')\n";

// What one frame drew: each drawable picture's name, each text's font with glyphs, and how many
// sparks of the title's effect.
std::string DrawnInAFrame(BaronRun &run) {
    // The recorder swaps the interface's rows: the profiles' saving thread finishes first.
    g_ProfileManager.WaitForSaving();
    KvRecorder recorder;
    run.Step();
    std::set<std::string> drawn;
    int sparks = 0;
    for (const KvRecorder::Call &call : recorder.Calls()) {
        if (call.row == "DrawText") {
            const KvFont *font = static_cast<const KvFont *>(call.pointer);
            drawn.insert("text in " + std::string(font != nullptr && font->glyph_count > 0
                                                      ? font->name
                                                      : "(no font)"));
            continue;
        }
        if (call.row.rfind("Draw", 0) != 0 || call.pointer == nullptr || call.row == "DrawRect" ||
            call.row == "DrawLine" || call.row == "DrawLineVertices")
            continue;
        const KvBitmap *bitmap = static_cast<const KvBitmap *>(call.pointer);
        drawn.insert(KVI_IsBitmapDrawable(bitmap) ? call.text : "(not drawable) " + call.text);
        sparks += call.text == "fxs/gfx/spark.png";
    }
    std::string text;
    for (const std::string &name : drawn)
        text += name + "\n";
    return text + "sparks: " + (sparks > 10 ? "flying" : std::to_string(sparks)) + "\n";
}

std::string Records() {
    std::string text;
    for (const KvTableShare *share : {&KVI_GetBitmapTableShare(), &KVI_GetSoundTableShare(),
                                      &KVI_GetFontTableShare(), &g_PartFXManager.GetTableShare()})
        text += std::string(share->Table()) +
                " records: " + std::to_string(share->ScriptRecords() + share->GameRecords()) + "\n";
    return text;
}

// The run over the tree: the main menu as the title leads to it, then the world map its Play
// button opens; what each drew, and the tables' records.
std::string MenuAndMap(const std::string &tree, bool modded) {
    return InForkedProcess([&] {
        BaronRun run(tree);
        if (!run.Boot())
            return std::string("no boot");
        std::string text;
        if (!run.PassTheTitle() || !OnTop("MainMenu"))
            return text + "no main menu: " + TopName();
        text += "main menu:\n" + DrawnInAFrame(run);
        if (!run.Click("Play") || !run.RunUntil([] { return OnTop("WorldMap"); }))
            return text + "no world map: " + TopName();
        text += "world map:\n" + DrawnInAFrame(run) + Records();
        run.End();
        // The mod ran whole (a run without it says the same).
        bool flooded = run.log.find("the flood is over") != std::string::npos;
        return text + (flooded == modded ? "" : "the mod did not run as asked\n");
    });
}

// A tree linked to the assembled one, with the shipped prog.xml given a script time limit no busy
// machine meets: the mod asks for its names in one call, which a sanitised build beside a heavy
// load may not finish within the default ten seconds.
bool MakeTree(const std::string &dir, const std::string &left_out) {
    std::string prog = TempTree::Read(std::string(KV_BARON_RES_DIR) + "/prog.xml");
    const std::string node = "<node id=\"APPLICATION\"";
    size_t at = prog.find(node);
    if (at == std::string::npos ||
        !LinkAssembledTree(dir, BaronDeveloperXml(kOneOrderFeatures), left_out))
        return false;
    prog.insert(at + node.size(), " script_time_limit_ms=\"600000\"");
    std::error_code error;
    std::filesystem::remove(dir + "/prog.xml", error);
    return !error && TempTree::Write(dir + "/prog.xml", prog);
}

class BaronTableFloodTest : public ::testing::Test {
  protected:
    TempTree scratch;
};

TEST_F(BaronTableFloodTest, NamesOfNoFileLeaveTheMenuTheMapAndTheSparksAsTheyAre) {
    std::string plain = scratch.Root() + "/res-plain";
    std::string modded = scratch.Root() + "/res-modded";
    ASSERT_TRUE(MakeTree(plain, ""));
    ASSERT_TRUE(MakeTree(modded, "ui/autoexec.lua"));
    std::string autoexec = TempTree::Read(std::string(KV_BARON_RES_DIR) + "/ui/autoexec.lua");
    ASSERT_FALSE(autoexec.empty());
    ASSERT_TRUE(TempTree::Write(modded + "/ui/autoexec.lua", autoexec + kMod));

    std::string expected = MenuAndMap(plain, false);
    ASSERT_NE(std::string::npos, expected.find("world map:\n")) << expected;
    ASSERT_NE(std::string::npos, expected.find("ui/art/logo.png\n")) << expected;
    ASSERT_NE(std::string::npos, expected.find("sparks: flying")) << expected;
    EXPECT_EQ(std::string::npos, expected.find("(not drawable)")) << expected;
    EXPECT_EQ(std::string::npos, expected.find("(no font)")) << expected;
    EXPECT_EQ(expected, MenuAndMap(modded, true));
}

} // namespace
