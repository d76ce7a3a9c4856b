// The pictures scripts make the game decode, through the bindings on a headless core: a picture
// past the bound or past the scripts' total ends the script's call with an error that names the
// file, before anything is decoded; a released picture gives its room back; and a decode that a
// script's time or the quit ends gives up, so that the call ends with its limit's error.
#include <gtest/gtest.h>

#include <lua.h>

#include <memory>
#include <string>

#include "bitmap-budget.h"
#include "core-boot.h"
#include "lua-eval.h"
#include "lua/lua-manager.h"
#include "lua/script-budget.h"
#include "managers/program-record.h"
#include "recording-log.h"
#include "recording-renderer.h"
#include "test-bitmap.h"
#include "work-watch.h"

namespace {

const size_t kMiB = 1 << 20;

// The scripts' clock, which the test moves.
int64_t g_now_ms = 0;
int64_t Now() { return g_now_ms; }

// What happens when the loader reads a file, once: the test's way into a decode under way.
void (*g_on_read)() = nullptr;
int (*g_read_file)(void *, int, KvFileHandle *) = nullptr;
int ReadFileAndAct(void *buffer, int length, KvFileHandle *handle) {
    int read = g_read_file(buffer, length, handle);
    if (void (*act)() = g_on_read) {
        g_on_read = nullptr;
        act();
    }
    return read;
}

class PictureLimitsLuaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A renderer that takes uploads, so a picture loaded on the frame thread is ready at once.
        boot.platform.rend_imp_factory = [this] { return &renderer; };
        ASSERT_TRUE(boot.Boot());
        g_LuaManager.RegisterEngineFunctions();
        LuaInstallWorkWatch();
        state = g_LuaManager.CreateLuaState();
        ASSERT_NE(state, nullptr);
        Run("function ErrorOf (f, ...) local ok, message = pcall (f, ...) if ok then return nil "
            "end return string.match (message, 'KV_.*') end");
        log.reset(new RecordingLog());
    }

    void TearDown() override {
        log.reset();
        g_LuaManager.CloseLuaState(state);
        KVI_SetWorkWatch(nullptr);
        LuaSetMemoryLimitMb(0);
        LuaSetTimeLimitMs(0);
        LuaSetScriptClockForTesting(nullptr);
        ProgramRecord()->parms.quit_requested = false;
    }

    bool Write(const std::string &relative, const std::string &bytes) {
        return boot.tree.WriteRes(relative, bytes);
    }

    // The message a binding's call ends with, from the binding's name on ("string KV_..."), or
    // "nil" when it returns.
    std::string ErrorOf(const std::string &arguments) {
        return LuaEval(state, "ErrorOf (" + arguments + ")");
    }

    void Run(const std::string &text) { g_LuaManager.ExecLuaString(state, text.c_str()); }

    // Outlives the core's shutdown, which releases what is still resident.
    kvtest::RecordingRenderer renderer;
    CoreBoot boot;
    lua_State *state = nullptr;
    std::unique_ptr<RecordingLog> log;
};

TEST_F(PictureLimitsLuaTest, PicturesPastTheTotalEndTheCallWithAnErrorNamingTheFile) {
    // The total follows the scripts' memory limit.
    LuaSetMemoryLimitMb(1);
    ASSERT_EQ(2 * kMiB, KVI_GetScriptPictureLimit());
    for (int i = 1; i <= 3; i++)
        ASSERT_TRUE(WriteImageFile(boot.tree.ResPath("pics/p" + std::to_string(i) + ".png"), 512,
                                   512, {9, 9, 9, 255}));

    // One more picture each call, until the total refuses one.
    EXPECT_EQ("string KV_LoadBitmap: the picture 'pics/p3.png' (1048576 bytes decoded) would take "
              "the pictures scripts hold past 2 MiB",
              ErrorOf("function () for i = 1, 3 do KV_LoadBitmap ('pics/p' .. i .. '.png') "
                      "loaded = i end end"));
    EXPECT_EQ("number 2", LuaEval(state, "loaded"));
    EXPECT_EQ("boolean false", LuaEval(state, "KV_IsBitmapReady ('pics/p3.png')"));
    EXPECT_EQ(2 * kMiB, KVI_GetScriptPictureBytes());
    EXPECT_EQ(1,
              log->CountContaining(RecordingLog::LOG,
                                   "KVI_LoadBitmapFile: the picture 'pics/p3.png' (1048576 bytes "
                                   "decoded) would take the pictures scripts hold past 2 MiB"));

    // A released picture gives its room back; the refused one, let go and asked for again, finds
    // it.
    Run("KV_ReleaseBitmap ('pics/p1.png') KV_ReleaseBitmap ('pics/p3.png')");
    EXPECT_EQ(kMiB, KVI_GetScriptPictureBytes());
    EXPECT_EQ("nil", ErrorOf("KV_LoadBitmap, 'pics/p3.png'"));
    EXPECT_EQ("boolean true", LuaEval(state, "KV_IsBitmapReady ('pics/p3.png')"));
    EXPECT_EQ(2 * kMiB, KVI_GetScriptPictureBytes());
    EXPECT_EQ(2 * kMiB, KVI_GetScriptPicturePeak());
}

TEST_F(PictureLimitsLuaTest, TheBindingRefusesFromTheHeadersAndNamesTheFile) {
    LuaSetMemoryLimitMb(8);
    ASSERT_TRUE(Write("big/huge.png", BlankPng(16384, 16384)));
    ASSERT_TRUE(Write("big/claims.jpg", CutJpeg(16384, 16384)));
    ASSERT_TRUE(Write("big/cut.jpg", CutJpeg(512, 512)));
    ASSERT_TRUE(Write("big/thin.png", BlankPng(4, 1000000)));
    ASSERT_TRUE(Write("big/seq.bms", BlankSequence(4096, 3072)));
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(Write("big/anim-000" + std::to_string(i) + ".png", BlankPng(2048, 2048)));
    const std::string past = " would take the pictures scripts hold past 16 MiB";
    const std::string too_large = "string KV_LoadBitmap: the picture ";
    struct Case {
        const char *name;
        std::string error; // "nil" when the call returns
        bool ready;
    } cases[] = {
        {"big/huge.png",
         too_large + "'big/huge.png' is 16384x16384; the game decodes at most 64 MiB of a picture",
         false},
        {"big/claims.jpg",
         too_large +
             "'big/claims.jpg' is 16384x16384; the game decodes at most 64 MiB of a picture",
         false},
        // Damaged, not too large: the picture fails to load as any damaged one does.
        {"big/cut.jpg", "nil", false},
        {"big/thin.png", "nil", true},
        {"big/seq.bms", too_large + "'big/seq.bms' (50331648 bytes decoded)" + past, false},
        {"big/anim-*.png", too_large + "'big/anim-*.png' (50331648 bytes decoded)" + past, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("'") + c.name + "'";
        EXPECT_EQ(c.error, ErrorOf("KV_LoadBitmap, " + name));
        EXPECT_EQ(c.ready ? "boolean true" : "boolean false",
                  LuaEval(state, "KV_IsBitmapReady (" + name + ")"));
        Run("KV_ReleaseBitmap (" + name + ")");
        EXPECT_EQ(0u, KVI_GetScriptPictureBytes());
    }
}

// The loader's read of the file is where the test moves the clock past the limit, or asks the game
// to quit: the decode then under way gives up, and the call ends with that limit's error.
TEST_F(PictureLimitsLuaTest, ADecodeGivesUpWhenTheCallRunsOutOfTimeOrTheGameQuits) {
    ASSERT_TRUE(Write("pics/tall.png", BlankPng(2048, 2048)));
    LuaSetScriptClockForTesting(Now);
    LuaSetTimeLimitMs(1000);
    g_read_file = kv->ReadFile;
    kv->ReadFile = ReadFileAndAct;
    struct Case {
        const char *what;
        void (*act)();
        const char *ending;
    } cases[] = {
        {"time", [] { g_now_ms += 1001; }, "script ran longer than 1000 ms and was ended"},
        {"quit", [] { ProgramRecord()->parms.quit_requested = true; },
         "script ended because the game is quitting"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        g_on_read = c.act;
        Run("KV_LoadBitmap ('pics/tall.png') went_on = true");
        EXPECT_EQ(nullptr, g_on_read) << "the picture's file was read";
        ProgramRecord()->parms.quit_requested = false;
        EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG,
                                          "ImageLoaderImpPortable::LoadPNG gave up decoding "
                                          "'pics/tall.png': the work was asked to stop"));
        // Given up, not failed on the file: nothing says it could not be loaded.
        EXPECT_EQ(0, log->CountContaining(RecordingLog::LOG, "Unable to load image"));
        EXPECT_EQ(0, log->CountContaining(RecordingLog::POPUP, "Unable to load bitmap"));
        EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG, "LuaManager: a script was ended: "));
        EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG, std::string("]:1: ") + c.ending));
        EXPECT_EQ("nil", LuaEval(state, "went_on"));
        EXPECT_EQ("boolean false", LuaEval(state, "KV_IsBitmapReady ('pics/tall.png')"));
        EXPECT_EQ(0u, KVI_GetScriptPictureBytes());
        Run("KV_ReleaseBitmap ('pics/tall.png')");
    }
    kv->ReadFile = g_read_file;
}

} // namespace
