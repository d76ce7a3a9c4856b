// test-labels: threads
// The KV_ bindings, run from Lua against a headless core: what each asked of the engine is
// compared at the interface table, where the core has not yet adjusted anything.
#include <gtest/gtest.h>

#include <lauxlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bitmap.h"
#include "core-boot.h"
#include "korva-math.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/audio-manager.h"
#include "recording-renderer.h"
#include "sound-record.h"
#include "test-bitmap.h"

namespace {

// One list serves two tests: the registration test compares it in order, and the test without
// arguments calls each name. A new engine function needs its entry here at the place where it is
// registered, and the count of 60 checked below has to change with it.
const char *const kEngineFunctionNames[] = {
    "KV_LoadBitmap",
    "KV_GetBitmap",
    "KV_GetBitmapWidth",
    "KV_GetBitmapHeight",
    "KV_IsBitmapReady",
    "KV_ReleaseBitmap",
    "KV_SetBitmapFrame",
    "KV_GetNumBitmapFrames",
    "KV_CreateBitmap",
    "KV_RefreshBitmap",
    "KV_SetBitmapCacheMode",
    "KV_GetFont",
    "KV_GetFontHeight",
    "KV_DrawText",
    "KV_GetTextWidth",
    "KV_GetTextHeight",
    "KV_SetTextAlign",
    "KV_SetTextboxWidth",
    "KV_SetTextTransform",
    "KV_SetColor",
    "KV_SetAlpha",
    "KV_SetBlend",
    "KV_SetPixelFilter",
    "KV_ClearScreen",
    "KV_DrawBitmap",
    "KV_DrawBitmapS",
    "KV_DrawBitmapRS",
    "KV_DrawBitmapMirroredRS",
    "KV_DrawSubBitmap",
    "KV_DrawBitmapAligned",
    "KV_DrawRect",
    "KV_DrawLine",
    "KV_PushTransformTranslation",
    "KV_PushTransformRotation",
    "KV_PushTransformScale",
    "KV_PopTransform",
    "KV_PushScissorRectangle",
    "KV_PopScissorRectangle",
    "KV_GetKeyState",
    "KV_GetKeyStateFloat",
    "KV_SetKeyState",
    "KV_SetKeyStateFloat",
    "KV_GetSound",
    "KV_LoadSound",
    "KV_ReleaseSound",
    "KV_PlaySound",
    "KV_StopChannel",
    "KV_SetChannelPaused",
    "KV_SetChannelLooping",
    "KV_SetChannelFrequency",
    "KV_SlideChannelVolume",
    "KV_SetSoundParm",
    "KV_AllowMusic",
    "KV_SlideMusicVolume",
    "KV_GetTime",
    "KV_CallExtension",
    "KV_Popup",
    "KV_FileExists",
    "GetOverscan",
    "SetOverscan",
};

// Each test gets a booted core, one Lua state and a recorder on the engine's interface table. Run
// and CallsOf clear the recorder before their script; Eval does not, so a test can look at a value
// between running a script and reading its calls, or count what an Eval itself asked. Lua globals
// last for the whole test, since the state does.
class EngineLuaTest : public ::testing::Test {
  protected:
    // The platform's factory and hook are set before Boot so that they are in place while the core
    // starts. The recorder is created last, so the calls made by booting and registering are not
    // among those it holds.
    void SetUp() override {
        // A renderer that takes uploads, so bitmaps made on the frame thread are ready at once.
        boot.platform.rend_imp_factory = [this] { return &renderer; };
        // A null key or parameter is kept as the text "(null)", because building a std::string
        // from a null pointer is undefined. A test can thus tell a missing parameter from an empty
        // one.
        boot.platform.extension_hook = [this](const char *key, const char *parameter) {
            extensions.emplace_back(key ? key : "(null)", parameter ? parameter : "(null)");
        };
        ASSERT_TRUE(boot.Boot());
        // The sounds the tests name are files: a name of no file takes no record.
        for (const char *file : {"sfx/click.wav", "sfx/limited.wav"})
            ASSERT_TRUE(boot.tree.WriteRes(file, "RIFF"));
        g_LuaManager.RegisterEngineFunctions();
        state = g_LuaManager.CreateLuaState();
        ASSERT_NE(state, nullptr);
        recorder.reset(new KvRecorder());
    }

    // The recorder goes first, while the Lua state and the core still exist. The core itself is
    // destroyed after this, with the fixture's members.
    void TearDown() override {
        recorder.reset();
        g_LuaManager.CloseLuaState(state);
    }

    void SetDeveloperMode(bool on) { boot.program.record.parms.developer_mode = on; }

    // Runs the script (which must run clean) and gives the calls it made at the table.
    std::vector<KvRecorder::Call> Run(const std::string &script) {
        // Clearing first limits the result to this one script. The recorder keeps the calls
        // afterwards, so a test can still ask it for other rows once Run has returned.
        recorder->Clear();
        EXPECT_TRUE(g_LuaManager.ExecLuaString(state, script.c_str())) << script;
        // A script error can also show up as a log line that names ExecLuaString, so such a line
        // fails the test even when the return value was true.
        for (const KvRecorder::Call &log : recorder->Calls("Log"))
            EXPECT_EQ(log.text.find("ExecLuaString"), std::string::npos) << script;
        return recorder->Calls();
    }

    // The value of a Lua expression as tostring shows it, with its type: "number 0", "nil".
    std::string Eval(const std::string &expression) {
        // The global is set to nil first, so an expression that raises an error while running
        // leaves nil and the answer is "(not run)". Comparing v with nil, instead of testing its
        // truth, keeps false apart: it shows as "boolean false". A function that returns nothing
        // shows as "nil", just like one that returns nil.
        g_LuaManager.ExecLuaString(state, ("shown = nil local v = " + expression +
                                           " shown = v == nil and 'nil' or type(v) .. ' ' .. "
                                           "tostring(v)")
                                              .c_str());
        lua_getglobal(state, "shown");
        // The text is copied into a std::string before the pop, because Lua's pointer is only
        // guaranteed while the value is on the stack.
        std::string text = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(not run)";
        lua_pop(state, 1);
        return text;
    }

    // Gives the script's calls to one entry of the table, named by row. The other rows stay in the
    // recorder for a later Calls or Count.
    std::vector<KvRecorder::Call> CallsOf(const std::string &script, const std::string &row) {
        Run(script);
        return recorder->Calls(row);
    }

    // A render target made on the frame thread, so its GPU data exist at once.
    static KvBitmap *MakeBitmap(const char *name, int width, int height) {
        // The last argument asks for a render target. The call goes through the table and is
        // recorded too, but the next Run clears it. The check is an EXPECT because gtest's ASSERT
        // macros can't be used in a function that returns a value.
        KvBitmap *bitmap = kv->CreateBitmap(name, width, height, true);
        EXPECT_NE(bitmap, nullptr);
        return bitmap;
    }

    // Declared before the core, so it is destroyed after it: the factory gives the core a plain
    // pointer to this member.
    kvtest::RecordingRenderer renderer;
    // Every extension request with its parameter, as the platform is asked first. Declared
    // before the core, whose shutdown may still ask.
    std::vector<std::pair<std::string, std::string>> extensions;
    CoreBoot boot;
    lua_State *state = nullptr;
    // Held by pointer so that TearDown can end it before the core, at a moment of its own
    // choosing.
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(EngineLuaTest, RegistersTheSixtyFunctionsInTheirOrder) {
    // SetUp has already registered the functions once. Without this clear its requests would stand
    // in the list as well, and every name would be counted twice.
    extensions.clear();
    g_LuaManager.RegisterEngineFunctions();
    std::vector<std::string> told;
    for (const auto &call : extensions) {
        // Each registration is announced to the platform as a Console_AddCommand request whose
        // parameter is the function's name. Requests with other keys are passed over.
        if (call.first == "Console_AddCommand")
            told.push_back(call.second);
    }
    std::vector<std::string> expected(std::begin(kEngineFunctionNames),
                                      std::end(kEngineFunctionNames));
    ASSERT_EQ(expected.size(), 60u);
    EXPECT_EQ(told, expected);
    for (const char *name : kEngineFunctionNames)
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(state, name)) << name;
}

// Without arguments no name reaches the engine, sizes read 0, and nothing crashes under the
// sanitizers.
TEST_F(EngineLuaTest, EveryFunctionRunsCleanWithoutArguments) {
    // Developer mode switches on the checks made before drawing, so their paths are also run with
    // missing arguments.
    SetDeveloperMode(true);
    for (const char *name : kEngineFunctionNames) {
        std::vector<KvRecorder::Call> calls = Run(std::string(name) + "()");
        for (const KvRecorder::Call &call : calls) {
            bool names_a_resource = call.row.find("Bitmap") != std::string::npos ||
                                    call.row.find("Sound") != std::string::npos ||
                                    call.row.find("Font") != std::string::npos;
            // The row's name decides whether its text should hold a resource name. SetSoundVolume
            // contains "Sound" and would match, so it is left out by hand.
            if (names_a_resource && call.row != "SetSoundVolume") {
                EXPECT_FALSE(call.text.empty()) << name << " asked " << call.row;
            }
        }
    }
    // What a script gets back for a missing or unknown name differs by function: sizes give the
    // number 0, the bitmap lookups give the name !NONE, creation gives false, and readiness gives
    // nil.
    struct Case {
        const char *expression;
        const char *shown;
    } cases[] = {
        {"KV_GetBitmapWidth()", "number 0"},
        {"KV_GetBitmapHeight('no/such/bitmap')", "number 0"},
        {"KV_GetNumBitmapFrames()", "number 0"},
        {"KV_GetFontHeight()", "number 0"},
        {"KV_GetFontHeight('no/such/font')", "number 0"},
        {"KV_IsBitmapReady()", "nil"},
        {"KV_GetBitmap()", "string !NONE"},
        {"KV_LoadBitmap()", "string !NONE"},
        {"KV_CreateBitmap()", "boolean false"},
        {"KV_DrawText()", "number 0"},
        {"KV_PlaySound()", "number 0"},
        {"KV_CallExtension()", "nil"},
        {"KV_FileExists()", "number 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Eval(c.expression), c.shown) << c.expression;
}

// The words add up as bits: RIGHT is 1, BOTTOM 2, VCENTER 4 and HCENTER 8. So "HCENTER BOTTOM" is
// 8 + 2 = 10, and CENTER stands for both centres, 8 + 4 = 12. Letter case counts, which is why
// "bottom center" gives 0.
TEST_F(EngineLuaTest, AlignmentWordsBecomeFlags) {
    struct Case {
        const char *words;
        double flags;
    } cases[] = {
        {"HCENTER", 8},      {"VCENTER RIGHT", 5},   {"CENTER", 12},       {"", 0},
        {"BOTTOM RIGHT", 3}, {"HCENTER BOTTOM", 10}, {"bottom center", 0},
    };
    for (const Case &c : cases) {
        std::vector<KvRecorder::Call> calls =
            CallsOf("KV_SetTextAlign('" + std::string(c.words) + "')", "SetTextAlign");
        // This must be an ASSERT: reading calls[0] from an empty vector would be undefined.
        ASSERT_EQ(calls.size(), 1u) << c.words;
        EXPECT_EQ(calls[0].numbers, std::vector<double>{c.flags}) << c.words;
    }
}

TEST_F(EngineLuaTest, AlignedBitmapsAreDrawnFromTheEdgeTheWordsName) {
    // The odd height shows how halves are rounded. At (100, 200), BOTTOM RIGHT subtracts the whole
    // size and gives (90, 193). CENTER subtracts 10 / 2 = 5 and 7 / 2 = 3 in whole numbers, giving
    // (95, 197) and not 196.5.
    MakeBitmap("aligned", 10, 7);
    struct Case {
        const char *words;
        double x, y;
    } cases[] = {
        {"BOTTOM RIGHT", 90, 193},
        {"CENTER", 95, 197},
        {"", 100, 200},
        {"HCENTER BOTTOM", 95, 193},
    };
    for (const Case &c : cases) {
        std::vector<KvRecorder::Call> calls =
            CallsOf("KV_DrawBitmapAligned('aligned', 100, 200, '" + std::string(c.words) + "')",
                    "DrawBitmap");
        ASSERT_EQ(calls.size(), 1u) << c.words;
        EXPECT_EQ(calls[0].text, "aligned");
        EXPECT_EQ(calls[0].numbers, (std::vector<double>{c.x, c.y})) << c.words;
    }
    // With no bitmap there is no size to align by, and nothing is drawn.
    EXPECT_TRUE(CallsOf("KV_DrawBitmapAligned(nil, 100, 200, 'CENTER')", "DrawBitmap").empty());
}

// The scaled draw arrives as a DrawBitmapRS call with angle 0 and a moved point: half the scaled
// size is added, and another 0.5 when the size is odd. For 3 pixels at scale 2 from 0 that is 3 +
// 0.5 = 3.5; for 4 pixels at scale 0.5 from 10 it is 10 + 1 = 11. The extra 0.5 is not scaled.
TEST_F(EngineLuaTest, ScaledBitmapsKeepTheirTopLeftCornerOnThePoint) {
    MakeBitmap("odd", 3, 3);
    MakeBitmap("even", 4, 2);
    struct Case {
        const char *script;
        std::vector<double> rs; // x, y, angle, scale of the DrawBitmapRS call
    } cases[] = {
        {"KV_DrawBitmapS('odd', 0, 0, 2)", {3.5, 3.5, 0, 2}},
        {"KV_DrawBitmapS('odd', 10, 20, 1)", {12, 22, 0, 1}},
        {"KV_DrawBitmapS('even', 10, 20, 0.5)", {11, 20.5, 0, 0.5}},
    };
    for (const Case &c : cases) {
        std::vector<KvRecorder::Call> calls = CallsOf(c.script, "DrawBitmapRS");
        ASSERT_EQ(calls.size(), 1u) << c.script;
        EXPECT_EQ(calls[0].numbers, c.rs) << c.script;
    }
}

// The mirrored draw swaps the texture's left and right edges for exactly the one call.
struct MirrorProbe {
    // The entry that Draw passes each call on to. It is static, like the list, because a table
    // entry is a plain function pointer and can't carry an object.
    static void (*next)(KvBitmap *, float, float, float, float);
    static std::vector<std::pair<float, float>> seen;
    static void Draw(KvBitmap *bitmap, float x, float y, float angle, float scale) {
        // The edges are copied before the call goes on, since the caller may change them back as
        // soon as it returns.
        seen.emplace_back(bitmap->hw.u0, bitmap->hw.u1);
        next(bitmap, x, y, angle, scale);
    }
};
void (*MirrorProbe::next)(KvBitmap *, float, float, float, float) = nullptr;
std::vector<std::pair<float, float>> MirrorProbe::seen;

TEST_F(EngineLuaTest, MirroredBitmapsSwapTheirTextureEdgesForTheOneDraw) {
    KvBitmap *bitmap = MakeBitmap("mirrored", 8, 8);
    bitmap->hw.u0 = 0.25f;
    bitmap->hw.u1 = 0.75f;
    MirrorProbe::seen.clear();
    // The probe is put in front of the recorder's entry and calls it, so both see each draw. The
    // list is static and outlives a test, hence the clear before use.
    MirrorProbe::next = kv->DrawBitmapRS;
    kv->DrawBitmapRS = MirrorProbe::Draw;
    // The plain draw follows in the same script to show that the edges are back in place right
    // after the mirrored one.
    Run("KV_DrawBitmapMirroredRS('mirrored', 5, 6, 0.5, 2) KV_DrawBitmapRS('mirrored', 5, 6, 0.5, "
        "2)");
    // Put back before the checks, so the table has the recorder's entry again even if an ASSERT
    // below leaves the test early.
    kv->DrawBitmapRS = MirrorProbe::next;

    std::vector<std::pair<float, float>> expected = {{0.75f, 0.25f}, {0.25f, 0.75f}};
    EXPECT_EQ(MirrorProbe::seen, expected);
    EXPECT_EQ(bitmap->hw.u0, 0.25f);
    EXPECT_EQ(bitmap->hw.u1, 0.75f);
    std::vector<KvRecorder::Call> calls = recorder->Calls("DrawBitmapRS");
    ASSERT_EQ(calls.size(), 2u);
    // Mirroring changes only the texture edges: position, angle and scale reach the engine as the
    // script gave them.
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{5, 6, 0.5, 2}));
}

TEST_F(EngineLuaTest, BitmapReadinessIsNilUntilLoadedAndFalseWhileTheUploadWaits) {
    EXPECT_EQ(Eval("KV_IsBitmapReady('never/loaded')"), "nil");
    // Made off the frame thread, the render target waits in the upload queue until the frame
    // ends.
    std::thread loader([] { MakeBitmap("pending", 4, 4); });
    // The join makes sure the bitmap exists before the script asks, so the answer is false for a
    // waiting upload and not nil for an unknown name. Lua treats both as untrue, but Eval tells
    // them apart.
    loader.join();
    EXPECT_EQ(Eval("KV_IsBitmapReady('pending')"), "boolean false");
    boot.Frame(16.0);
    EXPECT_EQ(Eval("KV_IsBitmapReady('pending')"), "boolean true");
}

// A missing word and DEFAULT both load with mode 4, and NOTHING loads with 0. Another word, even
// "default" in small letters or the FULL_DATA that KV_SetBitmapCacheMode accepts, raises a warning
// and the bitmap is still loaded with 4.
TEST_F(EngineLuaTest, LoadBitmapTakesOnlyItsTwoCacheWordsWithLetterCase) {
    struct Case {
        const char *arguments;
        double mode;
        const char *popup; // null for none
    } cases[] = {
        {"'cache/a'", 4, nullptr},
        {"'cache/b', 'DEFAULT'", 4, nullptr},
        {"'cache/c', 'NOTHING'", 0, nullptr},
        {"'cache/d', 'default'", 4,
         "Unsupported cache mode in lua KV_LoadBitmap (cache/d, default)"},
        {"'cache/e', 'FULL_DATA'", 4,
         "Unsupported cache mode in lua KV_LoadBitmap (cache/e, FULL_DATA)"},
    };
    for (char letter : std::string("abcde"))
        ASSERT_TRUE(WriteImageFile(boot.tree.ResPath(std::string("cache/") + letter + ".png"), 2, 2,
                                   Rgba{255, 255, 255, 255}));
    for (const Case &c : cases) {
        // The result is kept in a Lua global so that Eval can read it later without loading the
        // bitmap a second time.
        Run("loaded = KV_LoadBitmap(" + std::string(c.arguments) + ")");
        std::vector<KvRecorder::Call> loads = recorder->Calls("LoadBitmap");
        ASSERT_EQ(loads.size(), 1u) << c.arguments;
        EXPECT_EQ(loads[0].numbers, std::vector<double>{c.mode}) << c.arguments;
        EXPECT_EQ("string " + loads[0].text, Eval("loaded")) << c.arguments;
        std::vector<KvRecorder::Call> popups = recorder->Calls("Popup");
        ASSERT_EQ(popups.size(), c.popup ? 1u : 0u) << c.arguments;
        if (c.popup) {
            EXPECT_EQ(popups[0].text, c.popup);
            EXPECT_EQ(popups[0].numbers, std::vector<double>{KV_LOG_WARNING});
        }
    }
}

// FULL_DATA is 6, the hardware value 4 together with the software value 2. The forms with and
// without _ONLY mean the same mode. DEFAULT, which KV_LoadBitmap takes, is an unknown word here.
TEST_F(EngineLuaTest, CacheModeWordsIgnoreLetterCaseAndUnknownWordsCallNothing) {
    MakeBitmap("modes", 2, 2);
    struct Case {
        const char *word;
        int mode; // -1: no call
    } cases[] = {
        {"FULL_DATA", 6},    {"hw_data", 4},          {"HW_DATA_ONLY", 4}, {"Sw_Data", 2},
        {"SW_DATA_ONLY", 2}, {"source_name_only", 0}, {"NOTHING", 0},      {"DEFAULT", -1},
    };
    for (const Case &c : cases) {
        std::vector<KvRecorder::Call> calls = CallsOf(
            "KV_SetBitmapCacheMode('modes', '" + std::string(c.word) + "')", "SetBitmapCacheMode");
        if (c.mode < 0) {
            EXPECT_TRUE(calls.empty()) << c.word;
            // The word is judged before the bitmap is looked up, so an unknown word leaves no
            // GetBitmap call either.
            EXPECT_EQ(recorder->Count("GetBitmap"), 0) << c.word;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.word;
        EXPECT_EQ(calls[0].text, "modes");
        EXPECT_EQ(calls[0].numbers, std::vector<double>{(double)c.mode}) << c.word;
    }
}

// Blending is 1 only for ADDITIVE in capitals; the other words tried give 0. The filter is 0 for
// POINT in either letter case, and NEAREST is not a synonym for it: it gives 1, like LINEAR.
TEST_F(EngineLuaTest, BlendAndFilterWords) {
    struct Case {
        const char *script;
        const char *row;
        double value;
    } cases[] = {
        {"KV_SetBlend('ADDITIVE')", "SetBlend", 1},
        {"KV_SetBlend('additive')", "SetBlend", 0},
        {"KV_SetBlend('NORMAL')", "SetBlend", 0},
        {"KV_SetPixelFilter('POINT')", "SetPixelFilter", 0},
        {"KV_SetPixelFilter('point')", "SetPixelFilter", 0},
        {"KV_SetPixelFilter('LINEAR')", "SetPixelFilter", 1},
        {"KV_SetPixelFilter('NEAREST')", "SetPixelFilter", 1},
    };
    for (const Case &c : cases) {
        std::vector<KvRecorder::Call> calls = CallsOf(c.script, c.row);
        ASSERT_EQ(calls.size(), 1u) << c.script;
        EXPECT_EQ(calls[0].numbers, std::vector<double>{c.value}) << c.script;
    }
}

TEST_F(EngineLuaTest, TransformsArePushedAsTheirMatrices) {
    struct Case {
        const char *script;
        Matrix4 matrix;
    } cases[] = {
        {"KV_PushTransformTranslation(1, 2, 3)", Matrix4::Translation3(1, 2, 3)},
        {"KV_PushTransformRotation(0.5)", Matrix4::RotationZ(0.5f)},
        {"KV_PushTransformScale(2, 3)", Matrix4::Scale(2, 3)},
    };
    for (const Case &c : cases) {
        // The pop in the same script keeps the transform stack level, so no case leaves its matrix
        // behind for the next one.
        std::vector<KvRecorder::Call> calls =
            CallsOf(c.script + std::string(" KV_PopTransform()"), "PushTransform");
        ASSERT_EQ(calls.size(), 1u) << c.script;
        // All sixteen elements are compared exactly, as floats widened to double. The rotation
        // matches RotationZ(0.5f), so the angle is passed on without a change of unit.
        EXPECT_EQ(calls[0].numbers, std::vector<double>(c.matrix.m, c.matrix.m + 16)) << c.script;
        EXPECT_EQ(recorder->Count("PopTransform"), 1);
    }
}

// An argument left out gets its default: volume 1, pan 0, pitch 1. An explicit nil counts as given
// and is read as the number 0, so ('sfx/click', nil) plays at volume 0.
TEST_F(EngineLuaTest, PlaySoundFillsOnlyTheArgumentsThatAreMissing) {
    struct Case {
        const char *arguments;
        std::vector<double> played; // volume, pan, pitch
    } cases[] = {
        {"'sfx/click'", {1, 0, 1}},
        {"'sfx/click', nil", {0, 0, 1}},
        {"'sfx/click', 0.5, -1", {0.5, -1, 1}},
        {"'sfx/click', 0.5, 0.25, 2", {0.5, 0.25, 2}},
    };
    for (const Case &c : cases) {
        std::vector<KvRecorder::Call> calls =
            CallsOf("KV_PlaySound(" + std::string(c.arguments) + ")", "PlaySound");
        ASSERT_EQ(calls.size(), 1u) << c.arguments;
        EXPECT_EQ(calls[0].text, "sfx/click");
        EXPECT_EQ(calls[0].numbers, c.played) << c.arguments;
    }
}

TEST_F(EngineLuaTest, MusicFollowsTheAudioManager) {
    g_AudioManager.SetMusicVolumeValue(0.5f);
    g_AudioManager.AllowMusic(true);
    std::vector<KvRecorder::Call> calls =
        CallsOf("KV_SlideMusicVolume(0.8, 2) KV_AllowMusic(false)", "SlideMusicVolume");
    ASSERT_EQ(calls.size(), 1u);
    // The volume asked for is multiplied by the manager's music volume: 0.8 * 0.5 = 0.4. The
    // expected value is written 0.4f because the float widened to double differs from the double
    // 0.4.
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{0.4f, 2}));
    EXPECT_FALSE(g_AudioManager.IsMusicAllowed());
    Run("KV_AllowMusic(true)");
    EXPECT_TRUE(g_AudioManager.IsMusicAllowed());
    // The audio manager is a global that outlives the fixture, so its volume is set back for the
    // tests that run after this one.
    g_AudioManager.SetMusicVolumeValue(1.0f);
}

TEST_F(EngineLuaTest, SoundParameterMaxInstancesIsTheOnlyOneKnown) {
    KvSound *sound = kv->GetSound("sfx/limited");
    ASSERT_NE(sound, nullptr);
    Run("KV_SetSoundParm('sfx/limited', 'Volume', 3)");
    // The unknown name 'Volume' is ignored, and max_instances still has the -1 it held before any
    // limit was set.
    EXPECT_EQ(sound->max_instances, -1);
    Run("KV_SetSoundParm('sfx/limited', 'maxinstances', 3)");
    EXPECT_EQ(sound->max_instances, 3);
}

// Length 1022 is passed on whole. From 1023 the call is refused rather than cut short: the script
// gets nil and the platform is not asked at all.
TEST_F(EngineLuaTest, ExtensionParametersUpTo1022CharactersArePassedOn) {
    boot.platform.extension_answers = {{"GameAlert", "answered"}};
    struct Case {
        size_t length;
        const char *shown;
    } cases[] = {{0, "string answered"}, {1022, "string answered"}, {1023, "nil"}, {5000, "nil"}};
    for (const Case &c : cases) {
        extensions.clear();
        EXPECT_EQ(
            Eval("KV_CallExtension('GameAlert', string.rep('p', " + std::to_string(c.length) +
                 "))"),
            c.shown)
            << c.length;
        bool called = std::string(c.shown) != "nil";
        ASSERT_EQ(extensions.size(), called ? 1u : 0u) << c.length;
        if (called) {
            EXPECT_EQ(extensions[0].second, std::string(c.length, 'p'));
        }
    }
    // This key has no prepared answer, so the script gets nil although the parameter is short.
    EXPECT_EQ(Eval("KV_CallExtension('LogEvent', 'x')"), "nil");
    extensions.clear();
    Eval("KV_CallExtension('GameAlert')");
    ASSERT_EQ(extensions.size(), 1u);
    // A parameter left out reaches the platform as an empty string and not as null, which the hook
    // would have noted as "(null)".
    EXPECT_EQ(extensions[0].second, "");
}

// Scripts reach the extensions on their list; the ones that move the game's folders, and any
// other, stay with the engine and the platform: a script's call asks no one and logs one line.
TEST_F(EngineLuaTest, ScriptsReachOnlyTheExtensionsListedForThem) {
    boot.platform.extension_answers = {{"GameCenter", "OK"}};
    struct Case {
        const char *key;
        // Null where the answer is not compared; the case then checks only whether the request got
        // through.
        const char *shown;
        bool reaches;
    } cases[] = {
        {"ProgramInfo", nullptr, true},
        {"GameCenter", "string OK", true},
        {"GetDate", nullptr, true},
        {"SwitchUserDataPath", "nil", false},
        {"SwitchProgramBasePath", "nil", false},
        {"Hacks", "nil", false},
        {"Console_AddCommand", "nil", false},
        {"NoSuchExtension", "nil", false},
    };
    for (const Case &c : cases) {
        extensions.clear();
        // Eval doesn't clear the recorder, so without this the log line counts would not be
        // limited to the current case.
        recorder->Clear();
        std::string parameter = std::string(c.key) == "ProgramInfo" ? "ProgramId" : "elsewhere";
        std::string shown =
            Eval(std::string("KV_CallExtension('") + c.key + "', '" + parameter + "')");
        if (c.shown != nullptr) {
            EXPECT_EQ(shown, c.shown) << c.key;
        }
        // Console_AddCommand is the request that registration itself makes, yet from a script it
        // is refused like the others: no request is noted and the one log line names the key.
        EXPECT_EQ(extensions.size(), c.reaches ? 1u : 0u) << c.key;
        EXPECT_EQ(recorder->Count("Log", std::string("KV_CallExtension: scripts may not call the "
                                                     "extension '") +
                                             c.key + "'.\n"),
                  c.reaches ? 0 : 1)
            << c.key;
    }
}

TEST_F(EngineLuaTest, OverscanGoesThroughTheZoomExtensions) {
    extensions.clear();
    Run("SetOverscan(0.75)");
    ASSERT_EQ(extensions.size(), 1u);
    EXPECT_EQ(extensions[0], std::make_pair(std::string("SetOverlayZoom"), std::string("0.75")));
    // With no answer prepared for GetOverlayZoom, the value set before comes back. Once the
    // platform answers "1.5", that answer is used, turned from text into a number.
    EXPECT_EQ(Eval("GetOverscan()"), "number 0.75");
    boot.platform.extension_answers = {{"GetOverlayZoom", "1.5"}};
    EXPECT_EQ(Eval("GetOverscan()"), "number 1.5");
}

TEST_F(EngineLuaTest, FileExistsIsANumberEvenWhenTheFileIsMissing) {
    ASSERT_TRUE(boot.tree.WriteRes("present.txt", "x"));
    EXPECT_EQ(Eval("KV_FileExists('present.txt')"), "number 1");
    EXPECT_EQ(Eval("KV_FileExists('absent.txt')"), "number 0");
    // In Lua the number 0 counts as true, so a missing file still takes the "and" branch. A script
    // has to compare the result with 0 or 1.
    EXPECT_EQ(Eval("KV_FileExists('absent.txt') and 'taken' or 'skipped'"), "string taken");
}

TEST_F(EngineLuaTest, ReleasingABitmapThatIsNotLoadedOnlyWarns) {
    MakeBitmap("held", 2, 2);
    Run("KV_ReleaseBitmap('held') KV_ReleaseBitmap('not/loaded')");
    std::vector<KvRecorder::Call> releases = recorder->Calls("ReleaseBitmap");
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].text, "held");
    // The name that isn't loaded never reaches ReleaseBitmap; the single popup is the only trace
    // of it.
    EXPECT_EQ(recorder->Count("Popup",
                              "Lua KV_ReleaseBitmap ('not/loaded') - bitmap isn't loaded at all."),
              1);
}

// The percent signs must arrive untouched. If the script's text were used as a format string, "%d"
// and "%s" would read arguments that don't exist.
TEST_F(EngineLuaTest, TextIsDrawnAsItIsAndMeasuredInWholePixels) {
    std::vector<KvRecorder::Call> calls =
        CallsOf("KV_DrawText('fonts/any.mft', 3, 4, '100% %d')", "DrawText");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "100% %d");
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{3, 4}));
    std::vector<KvRecorder::Call> popups = CallsOf("KV_Popup('50% done %s')", "Popup");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, "50% done %s");
    EXPECT_EQ(popups[0].numbers, std::vector<double>{KV_LOG_INFO});
}

TEST_F(EngineLuaTest, DrawingChecksReportUnusableBitmapsInDeveloperModeOnly) {
    MakeBitmap("drawable", 4, 4);
    // No frame is run in this test, so this bitmap's upload stays waiting through both passes.
    std::thread loader([] { MakeBitmap("waiting", 4, 4); });
    loader.join();
    struct Case {
        const char *script;
        std::vector<std::string> popups; // in developer mode
        int draws;
    } cases[] = {
        {"KV_DrawBitmap('drawable', 0, 0)", {}, 1},
        {"KV_DrawBitmap(nil, 0, 0)", {"In KV_DrawBitmap: Trying to draw null bitmap."}, 0},
        {"KV_DrawBitmapRS('waiting', 0, 0, 0, 1)",
         {"In KV_DrawBitmapRS: Bitmap 'waiting' hw data not ready."},
         1},
        {"KV_DrawSubBitmap('!NONE', 0, 0, 0, 0, 1, 1)", {}, 1},
        // A name without a file: looked up, it takes no record, so nothing is drawn.
        {"KV_DrawBitmapS('no/such/file', 0, 0, 1)",
         {"In KV_DrawBitmapS: Trying to draw null bitmap."},
         0},
    };
    // Developer mode changes only the reports. The number of draws is the same in both passes: a
    // null bitmap is never drawn, and one whose data aren't ready still is.
    for (bool developer : {false, true}) {
        SetDeveloperMode(developer);
        for (const Case &c : cases) {
            Run(c.script);
            std::vector<std::string> popups;
            for (const KvRecorder::Call &popup : recorder->Calls("Popup"))
                popups.push_back(popup.text);
            EXPECT_EQ(popups, developer ? c.popups : std::vector<std::string>())
                << c.script << " " << developer;
            // The three rows are added up because a script may arrive under another entry:
            // KV_DrawBitmapS, for one, becomes a DrawBitmapRS call.
            int draws = recorder->Count("DrawBitmap") + recorder->Count("DrawBitmapRS") +
                        recorder->Count("DrawSubBitmap");
            EXPECT_EQ(draws, c.draws) << c.script << " " << developer;
        }
    }
}

TEST_F(EngineLuaTest, KeyStatesAreNamedByTheirKeys) {
    Run("KV_SetKeyStateFloat('MOUSE_X', 12.5) KV_SetKeyState('SPACE', 2)");
    // MOUSE_X stands for key number 504, read here straight from the engine to show that the
    // script's value reached that key. An unknown key name reads as 0.
    EXPECT_EQ(kv->GetKeyStateFloat(504), 12.5f);
    EXPECT_EQ(Eval("KV_GetKeyStateFloat('MOUSE_X')"), "number 12.5");
    EXPECT_EQ(Eval("KV_GetKeyState('SPACE')"), "number 2");
    EXPECT_EQ(Eval("KV_GetKeyState('NO_SUCH_KEY')"), "number 0");
}

TEST_F(EngineLuaTest, CreatedBitmapsAndTheirSizes) {
    EXPECT_EQ(Eval("KV_CreateBitmap('target', 16, 8, 'render_target')"), "boolean true");
    std::vector<KvRecorder::Call> calls = recorder->Calls("CreateBitmap");
    ASSERT_EQ(calls.size(), 1u);
    // The numbers are width, height and the render target flag, which is 1 because of the word
    // 'render_target'.
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{16, 8, 1}));
    // Both sizes are checked in one expression: 16 * 100 + 8 = 1608, so swapped sizes would show
    // as 816.
    EXPECT_EQ(Eval("KV_GetBitmapWidth('target') * 100 + KV_GetBitmapHeight('target')"),
              "number 1608");
    EXPECT_EQ(Eval("KV_GetBitmap('target')"), "string target");
    EXPECT_EQ(Eval("KV_RefreshBitmap('target')"), "boolean true");
}

} // namespace
