// The fixed tables of named records that scripts reach through their functions (the core's
// bitmaps, sounds and fonts, and the effect definitions), run from Lua in the main state of the
// framework's own start-up over a headless core. A name that opens no file, and a name the file
// system refuses, takes no record in any of them, whichever function asks. Scripts stop at their
// share of a table: the call past it ends with an error that names the function and the table, the
// log says so (rate-limited), and the game's own loads still find room, also for the pictures of
// an effect the game's code asks for while scripts hold all they may, and after a reload of the
// effects.
// test-labels: threads
#include <gtest/gtest.h>

#include <lua.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "font.h"
#include "framework-boot.h"
#include "lua-eval.h"
#include "lua/lua-manager.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"
#include "particles/part-fx-manager.h"
#include "recording-log.h"
#include "recording-sound.h"
#include "script-keep.h"
#include "sound-record.h"
#include "sound.h"
#include "table-share.h"
#include "test-bitmap.h"
#include "test-font.h"

namespace {

// One table as scripts reach it: how a real file of it is written, the functions that make a
// record of a name ("%s" stands for the name), and its count of records.
struct Table {
    const char *what;
    const char *extension; // of a real file; a name is given with it but for sounds
    bool name_has_extension;
    std::vector<const char *> calls;
    std::function<const KvTableShare &()> share;
};

const Table kTables[] = {
    {"bitmap",
     ".png",
     true,
     {"KV_GetBitmap ('%s')", "KV_LoadBitmap ('%s')", "KV_LoadBitmap ('%s', 'NOTHING')",
      "KV_DrawBitmap ('%s', 0, 0)", "KV_GetBitmapWidth ('%s')",
      "KV_SetBitmapCacheMode ('%s', 'FULL_DATA')", "KV_RefreshBitmap ('%s')"},
     [] { return std::cref(KVI_GetBitmapTableShare()); }},
    {"sound",
     ".wav",
     false,
     {"KV_GetSound ('%s')", "KV_LoadSound ('%s')", "CacheSound ('%s')", "KV_PlaySound ('%s')",
      "KV_SetSoundParm ('%s', 'MaxInstances', 2)"},
     [] { return std::cref(KVI_GetSoundTableShare()); }},
    {"font",
     ".mft",
     true,
     {"KV_GetFont ('%s')", "KV_GetFontHeight ('%s')", "KV_DrawText ('%s', 0, 0, 'x')",
      "KV_GetTextWidth ('%s', 'x')"},
     [] { return std::cref(KVI_GetFontTableShare()); }},
    {"effect",
     ".lua",
     true,
     {"CacheFX ('%s')"},
     [] { return std::cref(g_PartFXManager.GetTableShare()); }},
};

int Records(const Table &table) {
    return table.share().ScriptRecords() + table.share().GameRecords();
}

std::string Call(const char *call, const std::string &name) {
    std::string text = call;
    return text.replace(text.find("%s"), 2, name);
}

class ScriptTablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sound.load_everything = true;
        boot.core.platform.sound_imp_factory = [this] { return &sound; };
        ASSERT_TRUE(boot.Boot());
        state = g_LuaManager.GetMainState();
        ASSERT_NE(nullptr, state);
    }

    // The effects are kept for the process until a shutdown forgets them, which a boot without
    // its program's first frame does not run.
    void TearDown() override {
        g_PartFXManager.Shutdown();
        g_AudioManager = AudioManager();
    }

    // A real file of the table at res://<stem><extension>; the name a script gives for it.
    std::string WriteReal(const Table &table, const std::string &stem) {
        std::string file = stem + table.extension;
        bool written = false;
        if (KV_StrEqual(table.what, "bitmap"))
            written = WriteImageFile(boot.core.tree.ResPath(file), 2, 2, Rgba{255, 0, 0, 255});
        else if (KV_StrEqual(table.what, "font"))
            written = boot.core.tree.WriteRes(file, testfont::SmallFont());
        else if (KV_StrEqual(table.what, "effect"))
            written = boot.core.tree.WriteRes(file, "PartFXParm ('num_parts', 1)");
        else
            written = boot.core.tree.WriteRes(file, "RIFF");
        EXPECT_TRUE(written) << file;
        return table.name_has_extension ? file : stem;
    }

    // The name of a table's file the test never writes: plain, or with a character the file
    // system refuses.
    static std::string NameOfNoFile(const Table &table, bool refused, int i) {
        std::string stem = std::string(refused ? "mod/no file-" : "mod/none-") + std::to_string(i);
        return table.name_has_extension ? stem + table.extension : stem;
    }

    RecordingSound sound;
    FrameworkBoot boot;
    lua_State *state = nullptr;
};

TEST_F(ScriptTablesTest, ANameThatOpensNoFileTakesNoRecordWhicheverFunctionAsks) {
    for (const Table &table : kTables) {
        for (bool refused : {false, true}) {
            int i = 0;
            for (const char *call : table.calls) {
                std::string name = NameOfNoFile(table, refused, i++);
                std::string script = Call(call, name);
                SCOPED_TRACE(script);
                int records = Records(table);
                int held = g_HeldResources.Count();
                int effect_slots = g_PartFXManager.NumSlots();
                // Twice: a second call must not find what the first left behind either.
                EXPECT_TRUE(g_LuaManager.ExecLuaString(state, script.c_str()));
                EXPECT_TRUE(g_LuaManager.ExecLuaString(state, script.c_str()));
                EXPECT_EQ(records, Records(table));
                EXPECT_EQ(held, g_HeldResources.Count());
                EXPECT_EQ(effect_slots, g_PartFXManager.NumSlots());
            }
        }
    }
    // What a script reads back of such a bitmap is what a failed load gives.
    EXPECT_EQ("string !NONE", LuaEval(state, "KV_GetBitmap ('mod/none-x.png')"));
    EXPECT_EQ("number 0", LuaEval(state, "KV_GetBitmapWidth ('mod/none-x.png')"));
    EXPECT_EQ("number 0", LuaEval(state, "KV_GetFontHeight ('mod/none-x.mft')"));
    // A file that appears later is found then.
    std::string later = WriteReal(kTables[0], "mod/none-x");
    EXPECT_EQ("string " + later, LuaEval(state, "KV_GetBitmap ('" + later + "')"));
}

TEST_F(ScriptTablesTest, ScriptsStopAtTheirShareWithAnErrorAndALogLineAndTheGameStillLoads) {
    for (const Table &table : kTables) {
        SCOPED_TRACE(table.what);
        const KvTableShare &share = table.share();
        int room = share.ScriptsShare() - share.ScriptRecords();
        ASSERT_GT(room, 0);
        std::vector<std::string> names;
        for (int i = 0; i < room + 21; i++)
            names.push_back(
                WriteReal(table, "mod/" + std::string(table.what) + "-" + std::to_string(i)));
        std::string list = "names = {";
        for (const std::string &name : names)
            list += "'" + name + "', ";
        ASSERT_TRUE(g_LuaManager.ExecLuaString(state, (list + "}").c_str()));
        RecordingLog log;
        // The table's first function, each call in a pcall of its own: the first call past the
        // share ends with the error, and so does every later one.
        std::string function = table.calls[0];
        function = function.substr(0, function.find(' '));
        std::string loop = "errors = {} for i = 1, #names do local ok, why = pcall (" + function +
                           ", names[i]) if not ok then errors[#errors + 1] = why end end";
        ASSERT_TRUE(g_LuaManager.ExecLuaString(state, loop.c_str()));
        EXPECT_EQ(share.ScriptsShare(), share.ScriptRecords());
        EXPECT_EQ("number 21", LuaEval(state, "#errors"));
        std::string why = function + ": scripts hold " + std::to_string(share.ScriptsShare()) +
                          " of the " + std::to_string(share.Size()) + " records of the " +
                          table.what + " table, all they may; '" + names[(size_t)room] +
                          "' is refused";
        EXPECT_NE(std::string::npos, LuaEval(state, "errors[1]").find(why))
            << LuaEval(state, "errors[1]");
        // One line at the first refusal and one at the tenth, in every mode.
        EXPECT_EQ(2, log.CountContaining(RecordingLog::LOG, "records of the " +
                                                                std::string(table.what) +
                                                                " table, all they may"));
        EXPECT_EQ(21, share.RefusedCount(KvTableAnswer::SCRIPTS_SHARE_SPENT));

        // The game's own code still finds room.
        std::string own = WriteReal(table, "game/own-" + std::string(table.what));
        int game = share.GameRecords();
        if (KV_StrEqual(table.what, "bitmap"))
            EXPECT_NE(nullptr, kv->LoadBitmap(own.c_str(), KV_CACHE_HW_DATA));
        else if (KV_StrEqual(table.what, "sound"))
            EXPECT_NE(nullptr, kv->LoadSound(own.c_str()));
        else if (KV_StrEqual(table.what, "font"))
            EXPECT_NE(nullptr, kv->LoadFont(own.c_str()));
        else
            EXPECT_STREQ(own.c_str(), g_PartFXManager.GetFX(own.c_str())->name);
        EXPECT_EQ(game + 1, share.GameRecords());
    }
}

TEST_F(ScriptTablesTest, AnEffectTheGameAsksForGetsItsPicturesWhileScriptsHoldTheirShare) {
    ASSERT_TRUE(boot.core.tree.WriteRes("fxs/game.lua", "PartFXParm ('bitmap', 'fxs/dot.png')"));
    ASSERT_TRUE(boot.core.tree.WriteRes("fxs/mod.lua", "PartFXParm ('bitmap', 'fxs/mod-dot.png')"));
    ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath("fxs/dot.png"), 2, 2, Rgba{0, 0, 255, 255}));
    ASSERT_TRUE(
        WriteImageFile(boot.core.tree.ResPath("fxs/mod-dot.png"), 2, 2, Rgba{0, 0, 255, 255}));
    const KvTableShare &bitmaps = KVI_GetBitmapTableShare();
    std::string fill = "for i = 1, " +
                       std::to_string(bitmaps.ScriptsShare() - bitmaps.ScriptRecords()) +
                       " do KV_CreateBitmap ('mod-canvas-' .. i, 1, 1) end";
    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, fill.c_str()));
    ASSERT_EQ(bitmaps.ScriptsShare(), bitmaps.ScriptRecords());

    // The file's commands run as functions of a script, but the effect is the game's.
    PartFX *game = g_PartFXManager.GetFX("fxs/game.lua");
    ASSERT_EQ(1, game->bitmaps.Count());
    EXPECT_STREQ("fxs/dot.png", game->bitmaps[0]->name);
    // A script's effect finds its share spent: no picture.
    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, "CacheFX ('fxs/mod.lua')"));
    PartFX *mod = g_PartFXManager.GetFX("fxs/mod.lua");

    EXPECT_STREQ("fxs/mod.lua", mod->name);
    EXPECT_EQ(0, mod->bitmaps.Count());
    EXPECT_EQ(bitmaps.ScriptsShare(), bitmaps.ScriptRecords());
}

// A definition an effect file chains is made by the file's script: a mod's file that chains
// hundreds, asked for by the game's code (as a name the game fires, or one a data file gives) or
// by a script, stops at the scripts' share with the limit's error and log line, taking no more of
// the game's side than a file of the game's own chains (two more). The game's own effects still
// find room afterwards and load whole, their chains too, with the scripts' share spent.
TEST_F(ScriptTablesTest, AnEffectFileChainsNoFurtherThanTheScriptsShareWhoeverAsksForIt) {
    const KvTableShare &effects = g_PartFXManager.GetTableShare();
    const int allowance = PartFXManager::GAME_CHAIN_ALLOWANCE;
    // Chained as far as the game's own files chain.
    const char *chained_as_the_games =
        "PartFXParm ('num_parts', 1) PartFXAddNew ()"
        "PartFXParm ('num_parts', 2) AddFX () FXParm ('num_parts', 3)";
    ASSERT_TRUE(boot.core.tree.WriteRes("fxs/sparks.lua", chained_as_the_games));
    ASSERT_TRUE(boot.core.tree.WriteRes("fxs/chains.lua",
                                        "PartFXParm ('num_parts', 1) for i = 1, 400 do "
                                        "PartFXAddNew () PartFXParm ('num_parts', 1) end"));
    ASSERT_TRUE(boot.core.tree.WriteRes("fxs/after.lua", chained_as_the_games));
    auto length_of = [](const PartFX *head) {
        int length = 0;
        for (const PartFX *d = head; d != nullptr; d = d->next)
            EXPECT_EQ(++length, d->num_parts) << head->name;
        return length;
    };
    const struct {
        const char *asked_by;
        bool by_script;
    } kCases[] = {{"the game's code", false}, {"a script", true}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.asked_by);
        g_PartFXManager.Shutdown();
        EXPECT_EQ(3, length_of(g_PartFXManager.GetFX("fxs/sparks.lua")));
        int scripts = effects.ScriptRecords(), game = effects.GameRecords();

        RecordingLog log;
        if (c.by_script)
            ASSERT_TRUE(g_LuaManager.ExecLuaString(state, "CacheFX ('fxs/chains.lua')"));
        const PartFX *chains = g_PartFXManager.GetFX("fxs/chains.lua");
        ASSERT_STREQ("fxs/chains.lua", chains->name);
        int length = 0;
        for (const PartFX *d = chains; d != nullptr; d = d->next)
            length++;
        // The head is the side's that asked; a file the game asked for chains as far as the
        // game's own on the game's side, and every further definition is the scripts'.
        int games = c.by_script ? 0 : 1 + allowance;
        EXPECT_EQ(effects.ScriptsShare(), effects.ScriptRecords());
        EXPECT_EQ(effects.ScriptsShare() - scripts + games, length);
        EXPECT_EQ(game + games, effects.GameRecords());
        EXPECT_EQ(1, log.CountContaining(RecordingLog::LOG,
                                         "PartFXManager: scripts hold 128 of the 256 records of "
                                         "the effect table, all they may; 'fxs/chains.lua' is "
                                         "refused (1 refused this run)"));
        EXPECT_EQ(0, effects.RefusedCount(KvTableAnswer::FULL));

        // The game's own code still finds room, its chain whole with the scripts' share spent.
        const PartFX *after = g_PartFXManager.GetFX("fxs/after.lua");
        EXPECT_STREQ("fxs/after.lua", after->name);
        EXPECT_EQ(3, length_of(after));
        EXPECT_EQ(game + games + 1 + allowance, effects.GameRecords());
    }
}

// A reload reads every effect again, each for whom it was read: the game's stay the game's, and a
// script that asks for it gains no room.
TEST_F(ScriptTablesTest, AReloadKeepsEachEffectOnItsSide) {
    const KvTableShare &effects = g_PartFXManager.GetTableShare();
    ASSERT_TRUE(boot.core.tree.WriteRes("fxs/game.lua", "PartFXParm ('num_parts', 1)"));
    ASSERT_STREQ("fxs/game.lua", g_PartFXManager.GetFX("fxs/game.lua")->name);
    std::string fill = "for i = 1, " +
                       std::to_string(effects.ScriptsShare() - effects.ScriptRecords()) +
                       " do CacheFX ('mod/fx-' .. i .. '.lua') end";
    for (int i = 1; i <= effects.ScriptsShare() + 1; i++)
        WriteReal(kTables[3], "mod/fx-" + std::to_string(i));
    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, fill.c_str()));
    int scripts = effects.ScriptRecords(), game = effects.GameRecords();
    ASSERT_EQ(effects.ScriptsShare(), scripts);

    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, "ReloadFxs ()"));
    EXPECT_EQ(scripts, effects.ScriptRecords());
    EXPECT_EQ(game, effects.GameRecords());
    std::string next = "ok, why = pcall (CacheFX, 'mod/fx-" +
                       std::to_string(effects.ScriptsShare() + 1) + ".lua')";
    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, next.c_str()));
    EXPECT_EQ("boolean false", LuaEval(state, "ok"));
    EXPECT_EQ(0, effects.RefusedCount(KvTableAnswer::FULL));
}

// What an effect's file makes the game keep for the run (its lists' entries, its text) is
// charged once for the definition as it stands: a reload reads the file again in place of the old
// definition, and a script that reloads the effects again and again, with the run's total spent,
// neither spends the total further nor takes the definition's pictures and text away.
TEST_F(ScriptTablesTest, AReloadOfTheEffectsChargesWhatTheyKeepOnce) {
    std::string picture = WriteReal(kTables[0], "mod/spark");
    std::string file = "PartFXParm ('text', 'a spark') for i = 1, 50 do PartFXParm ('bitmap', '" +
                       picture + "') end";
    ASSERT_TRUE(boot.core.tree.WriteRes("mod/fx-many.lua", file));
    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, "CacheFX ('mod/fx-many.lua')"));
    const PartFX *fx = g_PartFXManager.GetFX("mod/fx-many.lua");
    ASSERT_EQ(50, fx->bitmaps.Count());
    size_t kept = ScriptKeptBytes();
    size_t limit = ScriptKeepLimit();
    ScriptKeepSetLimit(kept); // nothing more fits

    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(g_LuaManager.ExecLuaString(state, "ReloadFxs ()"));
        fx = g_PartFXManager.GetFX("mod/fx-many.lua");
        EXPECT_EQ(50, fx->bitmaps.Count());
        EXPECT_STREQ("a spark", fx->text);
        EXPECT_EQ(kept, ScriptKeptBytes());
    }
    ScriptKeepSetLimit(limit);
    // Forgotten, the definition gives back what it was charged.
    g_PartFXManager.Shutdown();
    EXPECT_GE(kept - 50 * sizeof(void *), ScriptKeptBytes());
}

} // namespace
