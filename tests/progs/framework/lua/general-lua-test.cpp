// The general bindings, run from Lua in the main state of the framework's own start-up over a
// headless core: what they give back, what they change in the managers and what they ask of the
// engine at the interface table.
// test-labels: threads
#include <gtest/gtest.h>

#include <lua.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../models/model-files.h"
#include "bitmap.h"
#include "data-man.h"
#include "engine-database.h"
#include "file-system.h"
#include "font.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "korva-interface.h"
#include "kv-recorder.h"
#include "lua-eval.h"
#include "lua/lua-manager.h"
#include "lua/script-budget.h"
#include "managers/held-resources.h"
#include "managers/audio-manager.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "models/model-manager.h"
#include "particles/part-fx-manager.h"
#include "program/manager.h"
#include "recording-sound.h"
#include "screen-manager-test-access.h"
#include "screens/screen-manager.h"
#include "script-keep.h"
#include "sound-fixtures.h"
#include "sound-record.h"
#include "test-bitmap.h"
#include "test-font.h"

namespace {

const char *const kGeneralFunctionNames[] = {
    "GetVersionString",
    "KorvaShutdown",
    "SetMusicVolume",
    "GetMusicVolume",
    "SetSoundVolume",
    "GetSoundVolume",
    "SetScreenWindowed",
    "IsScreenWindowed",
    "CacheSound",
    "PlaySound",
    "PlaySoundWithMusicVolume",
    "SwitchMusic",
    "SuppressMusicForDuration",
    "SlideMusicVolume",
    "SetMusicLooping",
    "StopMusic",
    "GetCurrentMusicAsString",
    "CacheFX",
    "SpawnFX",
    "StringGetToken",
    "DM_SetValue",
    "DM_SaveDatabase",
    "DM_GetValue",
    "DM_GetArraySize",
    "DM_GetArrayId",
    "DM_GetNumberOfArrays",
    "DM_GetNodeIndexById",
    "LuaInclude",
    "Localize",
    "LocalizeComment",
    "LocalizeNewLine",
    "LocalizeNumber",
    "LocalizeTime",
    "GetFormattedTime",
    "ChangeLanguage",
    "ReloadFxs",
    "IsDeveloperModeActive",
    "Print",
};

using Numbers = std::vector<double>;

class GeneralLuaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sound.load_everything = true;
        boot.core.platform.sound_imp_factory = [this] { return &sound; };
        // The sounds the tests name are files: a name of no file takes no record.
        for (const char *file : {"sfx/click.wav", "music/theme.ogg"})
            ASSERT_TRUE(boot.core.tree.WriteRes(file, "RIFF"));
    }

    void TearDown() override {
        recorder.reset();
        g_AudioManager = AudioManager();
    }

    void BootWith(const std::string &extra_application = "", bool developer = false) {
        boot.Configure("NEWS", "", developer);
        boot.config.application += extra_application;
        ASSERT_TRUE(boot.Boot());
        state = g_LuaManager.GetMainState();
        ASSERT_NE(nullptr, state);
        recorder.reset(new KvRecorder());
    }

    // Runs the script, which must run clean; the calls it made at the table.
    std::vector<KvRecorder::Call> Run(const std::string &script) {
        recorder->Clear();
        EXPECT_TRUE(g_LuaManager.ExecLuaString(state, script.c_str())) << script;
        for (const KvRecorder::Call &log : recorder->Calls("Log"))
            EXPECT_EQ(std::string::npos, log.text.find("ExecLuaString")) << script;
        return recorder->Calls();
    }

    std::vector<Numbers> NumbersOf(const std::string &script, const std::string &row) {
        std::vector<Numbers> numbers;
        Run(script);
        for (const KvRecorder::Call &call : recorder->Calls(row))
            numbers.push_back(call.numbers);
        return numbers;
    }

    std::string Eval(const std::string &call) { return LuaEval(state, call); }

    RecordingSound sound;
    FrameworkBoot boot;
    lua_State *state = nullptr;
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(GeneralLuaTest, EveryGeneralFunctionIsRegisteredAndReachesEveryState) {
    BootWith();
    std::set<std::string> registered, told;
    for (int i = 0; i < g_LuaManager.GetNumFunctions(); i++)
        registered.insert(g_LuaManager.GetFunctionName(i));
    for (const StubCall &call : FrameworkStubs::Calls("Console_AddCommand"))
        told.insert(call.text);
    lua_State *later = g_LuaManager.CreateLuaState();
    for (const char *name : kGeneralFunctionNames) {
        EXPECT_EQ(1u, registered.count(name)) << name;
        EXPECT_EQ(1u, told.count(name)) << name;
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(state, name)) << name;
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(later, name)) << name;
    }
    g_LuaManager.CloseLuaState(later);
}

TEST_F(GeneralLuaTest, MusicVolumeIsClampedAndOnlyAChangeSlidesTheMusic) {
    BootWith();
    EXPECT_EQ((std::vector<Numbers>{{1, 0}}), NumbersOf("SetMusicVolume(1.7)", "SlideMusicVolume"));
    EXPECT_FLOAT_EQ(1.0f, g_AudioManager.GetMusicVolume());
    EXPECT_TRUE(NumbersOf("SetMusicVolume(1.0)", "SlideMusicVolume").empty());
    EXPECT_EQ((std::vector<Numbers>{{0, 0}}), NumbersOf("SetMusicVolume(-2)", "SlideMusicVolume"));
    EXPECT_EQ("number 0", Eval("GetMusicVolume()"));
    // A slide keeps its time.
    EXPECT_EQ((std::vector<Numbers>{{0.5, 3}}), NumbersOf("SlideMusicVolume(0.5, 3)", "SlideMusicVolume"));

    Run("SetSoundVolume(4)");
    EXPECT_EQ("number 1", Eval("GetSoundVolume()"));
    Run("SetSoundVolume(-1)");
    EXPECT_FLOAT_EQ(0.0f, g_AudioManager.GetSoundVolume());
    Run("SetSoundVolume(0.25)");
    EXPECT_EQ("number 0.25", Eval("GetSoundVolume()"));
}

TEST_F(GeneralLuaTest, VolumesSetAndReadByAScriptOnTheLoaderMeetTheFrameThreadsSoundsAndMusic) {
    BootWith();
    // The recorder is the frame thread's; the loader's calls meet the core itself.
    recorder.reset();
    KvSound *click = kv->GetSound("sfx/click");
    ASSERT_NE(nullptr, click);
    g_AudioManager.SetMusicVolume(0.25f, 0.0f);
    sound.ClearCalls();
    // A screen preloading: its UI set's own state, run on another thread.
    lua_State *loader_state = g_LuaManager.CreateLuaState();
    ASSERT_NE(nullptr, loader_state);
    const int kRounds = 200; // fewer than the engine's channels, so that every sound plays
    // The loader sets the sound volume over the clamp at both ends and reads both volumes back.
    auto loader_volume = [](int round) { return (round % 9) * 0.25 - 0.5; };
    std::vector<std::string> sound_read, music_read;
    std::thread loader([&] {
        for (int i = 0; i < kRounds; i++) {
            g_LuaManager.ExecLuaString(
                loader_state, ("SetSoundVolume(" + std::to_string(loader_volume(i)) + ")").c_str());
            sound_read.push_back(LuaEval(loader_state, "GetSoundVolume()"));
            music_read.push_back(LuaEval(loader_state, "GetMusicVolume()"));
        }
    });
    // Meanwhile the frame thread plays sounds at the sound volume and moves the music volume.
    for (int i = 0; i < kRounds; i++) {
        g_AudioManager.SetMusicVolume(i % 2 ? 0.5f : 0.25f, 0.0f);
        g_AudioManager.PlaySound(click, 1.0f, 0.0f, 1.0f);
    }
    loader.join();
    g_LuaManager.CloseLuaState(loader_state);

    // Only the loader sets the sound volume: it reads back what it set, clamped to 0..1.
    ASSERT_EQ((size_t)kRounds, sound_read.size());
    for (int i = 0; i < kRounds; i++) {
        char expected[32];
        snprintf(expected, sizeof(expected), "number %.14g",
                 std::min(1.0, std::max(0.0, loader_volume(i))));
        EXPECT_EQ(expected, sound_read[i]) << "round " << i;
    }
    const std::set<std::string> music_volumes = {"number 0.25", "number 0.5"};
    for (const std::string &read : music_read)
        EXPECT_EQ(1u, music_volumes.count(read)) << read;
    // Every sound played at a volume the loader set, or the one before it began.
    const std::set<float> sound_volumes = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    int played = 0;
    for (const RecordingSound::Call &call : sound.Calls()) {
        if (call.op != "Play")
            continue;
        played++;
        EXPECT_EQ(1u, sound_volumes.count(call.value)) << call.value;
    }
    EXPECT_EQ(kRounds, played);
    EXPECT_EQ(sound_read.back(), LuaEval(state, "GetSoundVolume()"));
}

TEST_F(GeneralLuaTest, SoundsPlayThroughTheAudioManagerWithTheirVolume) {
    BootWith();
    g_AudioManager.SetSoundVolume(0.5f);
    g_AudioManager.SetMusicVolumeValue(0.25f);
    struct Case {
        const char *script;
        Numbers played;
    } cases[] = {
        {"PlaySound('sfx/click')", {0.5, 0, 1}},
        {"PlaySound('sfx/click', nil)", {0, 0, 1}},
        {"PlaySound('sfx/click', 0.5, -1, 2)", {0.25, -1, 2}},
        {"PlaySoundWithMusicVolume('sfx/click')", {0.25, 0, 1}},
        {"PlaySoundWithMusicVolume('sfx/click', 3, 0.5)", {0.25, 0.5, 1}},
    };
    for (const Case &c : cases) {
        std::vector<Numbers> played = NumbersOf(c.script, "PlaySound");
        EXPECT_EQ(std::vector<Numbers>{c.played}, played) << c.script;
    }
    EXPECT_TRUE(NumbersOf("PlaySound() PlaySoundWithMusicVolume()", "PlaySound").empty());
    std::string channel = Eval("PlaySound('sfx/click')");
    ASSERT_EQ(0u, channel.find("number "));
    EXPECT_TRUE(sound.HasVoice(std::stoi(channel.substr(7))));
    EXPECT_EQ("number 0", Eval("PlaySound()"));
}

TEST_F(GeneralLuaTest, MusicIsSwitchedStoppedAndNamedThroughTheAudioManager) {
    BootWith();
    EXPECT_EQ("", Eval("GetCurrentMusicAsString()"));
    ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time = false;
    std::vector<KvRecorder::Call> calls = Run("SwitchMusic('music/theme', 2, 1)");
    EXPECT_EQ(1, recorder->Count("PlayMusic", "music/theme"));
    EXPECT_EQ(1, recorder->Count("Print", "Switching music to 'music/theme'...\n"));
    EXPECT_TRUE(ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time);
    EXPECT_EQ("string music/theme", Eval("GetCurrentMusicAsString()"));
    EXPECT_EQ((std::vector<Numbers>{{0.5}}), NumbersOf("StopMusic(0.5)", "StopMusic"));
    EXPECT_EQ((std::vector<Numbers>{{0.75f * 0.5f, 0.5}}),
              NumbersOf("SuppressMusicForDuration(2, 0.5)", "SlideMusicVolume"));
    // Music always loops; the engine only says so.
    EXPECT_EQ((std::vector<Numbers>{{1}}), NumbersOf("SetMusicLooping(true)", "SetMusicLooping"));
    // Without a name nothing is switched.
    Run("SwitchMusic()");
    EXPECT_EQ(0, recorder->Count("StopMusic") + recorder->Count("PlayMusic") +
                     recorder->Count("Print"));
}

TEST_F(GeneralLuaTest, TheWindowedFlagTakesEffectOnlyAtTheNextReinitialisation) {
    BootWith();
    ASSERT_TRUE(ProgramRecord()->parms.windowed);
    boot.Frame(); // the late start-up takes the requested settings
    Run("SetScreenWindowed(false)");
    EXPECT_FALSE(g_Manager.GetRequestedParams().windowed);
    EXPECT_EQ("boolean true", Eval("IsScreenWindowed()"));
    Run("SetScreenWindowed(true)");
    EXPECT_TRUE(g_Manager.GetRequestedParams().windowed);
}

TEST_F(GeneralLuaTest, StringGetTokenFindsTheTokenOfAnIndexOrNil) {
    BootWith();
    EXPECT_EQ("boolean false", Eval("IsDeveloperModeActive()"));
    struct Case {
        const char *arguments;
        const char *result;
    } cases[] = {
        {"'a,b,c', ',', 1", "string b"},
        {"'a,b,c', ',', 0", "string a"},
        {"'a,,c', ',', 1", "string "},
        {"'a,b,', ',', 2", "nil"},
        {"'a,b', ',', 5", "nil"},
        {"'a--b', '--', 1", "string b"},
        {"'a-b--c', '--', 1", "string c"},
        {"nil, ',', 0", "nil"},
        {"string.rep('x', 1022), ',', 0", nullptr},
        {"string.rep('x', 1023), ',', 0", "nil"},
    };
    for (const Case &c : cases) {
        std::string shown = Eval(std::string("StringGetToken(") + c.arguments + ")");
        if (c.result != nullptr)
            EXPECT_EQ(c.result, shown) << c.arguments;
        else
            EXPECT_EQ("string " + std::string(1022, 'x'), shown) << c.arguments;
    }
}

TEST_F(GeneralLuaTest, GetFormattedTimeWritesHoursFromAnHourOnOrWhenTheFormatAsks) {
    BootWith();
    struct Case {
        const char *arguments;
        const char *text;
    } cases[] = {
        {"75000", "00:01:15"},           {"75000, 'MM:SS'", "01:15"},
        {"3725000", "01:02:05"},         {"3725000, 'MM:SS'", "01:02:05"},
        {"0", "00:00:00"},               {"0, 'MM:SS'", "00:00"},
        {"75999, 'mm:ss'", "01:15"},     {"75000, 'sH'", "00:01:15"},
        {"360000000, 'MM:SS'", "100:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::string("string ") + c.text,
                  Eval(std::string("GetFormattedTime(") + c.arguments + ")"))
            << c.arguments;
}

TEST_F(GeneralLuaTest, SpawnFXOnlyTellsTheScripterToUseTheEmitter) {
    BootWith();
    std::vector<KvRecorder::Call> calls = Run("SpawnFX('fx/boom', 1, 2, 3)");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("Popup", calls[0].row);
    EXPECT_EQ(Numbers{KV_LOG_WARNING}, calls[0].numbers);
    EXPECT_EQ("Lua command SpawnFX is removed for scaling issues. Use SpawnEmitterFX instead.",
              calls[0].text);
}

TEST_F(GeneralLuaTest, CacheFXLoadsAnEffectAheadAndReloadFxsReadsEveryEffectAgain) {
    ASSERT_TRUE(boot.core.tree.WriteRes("fx/boom.png", ""));
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "fx/boom.lua", "PartFXParm ('num_parts', 3) PartFXParm ('bitmap', 'fx/boom.png')"));
    BootWith();
    int slots = g_PartFXManager.NumSlots();
    Run("CacheFX('fx/boom.lua') CacheFX()");
    EXPECT_EQ(slots + 1, g_PartFXManager.NumSlots());
    PartFX *boom = g_PartFXManager.LoadFX("fx/boom.lua", false, 0);
    EXPECT_EQ(3, boom->num_parts);
    // Its bitmaps are loaded ahead of use: by the file, then once more as it is handed out.
    EXPECT_TRUE(boom->bitmaps_preloaded);
    EXPECT_EQ(2, recorder->Count("LoadBitmap", "fx/boom.png"));

    ASSERT_TRUE(boot.core.tree.WriteRes("fx/boom.lua", "PartFXParm ('num_parts', 5)"));
    Run("ReloadFxs()");
    EXPECT_EQ(boom, g_PartFXManager.LoadFX("fx/boom.lua", false, 0));
    EXPECT_EQ(5, boom->num_parts);
}

// Each route a script loads a file by, asked for one file under many spellings of its name: one
// copy is kept. Two files whose names differ only in letter case stay two.
TEST_F(GeneralLuaTest, OneFileIsKeptOnceHoweverAScriptSpellsItsName) {
    TempTree &tree = boot.core.tree;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";
    ASSERT_TRUE(tree.WriteRes("Spell/Words.xml", declaration +
                                                    "<array id=\"a\"><node id=\"n\" v=\"1\"/>"
                                                    "</array></root>"));
    ASSERT_TRUE(tree.WriteRes("Spell/Spark.lua", "PartFXParm ('num_parts', 3)"));
    ASSERT_TRUE(WriteImageFile(tree.ResPath("Spell/Sky.png"), 4, 4, Rgba{9, 9, 9, 255}));
    ASSERT_TRUE(tree.WriteRes("Spell/Mono.mft", testfont::MonospacedFont(6)));
    kvtest::Bytes wav = kvtest::MakeToneWav(kvtest::ToneSpec());
    ASSERT_TRUE(tree.WriteRes("Spell/Beep.wav", std::string(wav.begin(), wav.end())));
    using modelfiles::Array;
    using modelfiles::Node;
    ASSERT_TRUE(tree.WriteRes("Spell/Cube.xml",
                              modelfiles::File({Array("SURFACES", {Node("id='s'")}),
                                                modelfiles::QuadSurface(0, 2, 4)})));
    BootWith();

    // The spellings of "Spell/<File>" each route is asked for: the folder part, and whether the
    // file's name is asked for in capitals.
    const struct {
        const char *folder;
        bool capitals;
    } spellings[] = {
        {"Spell/", false},   {"res://Spell/", false},   {"spell/", false},
        {"SPELL/", true},    {"res://spell/", false},   {"RES://Spell/", false},
        {"./Spell/", false}, {"res://./Spell/", false}, {"res://Spell//", false},
        {"res://Spell/./", false}, {"Spell//./", false}, {"res://spell/.//", true},
    };
    struct Route {
        const char *what;
        const char *file;
        // Asks for the file under the spelling; gives what was handed out, or how many copies
        // the store keeps.
        std::function<uintptr_t(const std::string &)> ask;
    };
    auto lua = [this](const std::string &script) { Run(script); };
    std::vector<Model *> models; // the references taken, given back at the end
    const Route routes[] = {
        {"DM_ read", "Words.xml",
         [&](const std::string &name) {
             EXPECT_EQ("string 1", Eval("DM_GetValue('" + name + "', 'a', 'n', 'v')")) << name;
             return (uintptr_t)g_DataMan.GetDatabaseCount();
         }},
        {"CacheFX", "Spark.lua",
         [&](const std::string &name) {
             lua("CacheFX('" + name + "')");
             return (uintptr_t)g_PartFXManager.NumSlots();
         }},
        {"KV_LoadBitmap", "Sky.png",
         [&](const std::string &name) {
             // The name of the bitmap handed out: a copy would carry the spelling.
             return (uintptr_t)std::hash<std::string>()(Eval("KV_LoadBitmap('" + name + "')"));
         }},
        {"KV_LoadBitmap without extension", "Sky",
         [&](const std::string &name) { return (uintptr_t)kv->LoadBitmap(name.c_str(), 0); }},
        {"CacheSound", "Beep",
         [&](const std::string &name) {
             lua("CacheSound('" + name + "')");
             return (uintptr_t)g_HeldResources.Sound(name.c_str());
         }},
        {"sound file", "Beep.wav",
         [&](const std::string &name) { return (uintptr_t)kv->LoadSound(name.c_str()); }},
        {"font", "Mono.mft",
         [&](const std::string &name) { return (uintptr_t)g_HeldResources.Font(name.c_str()); }},
        // What a model component's "model.model" property loads; each component holds its model.
        {"model", "Cube.xml",
         [&](const std::string &name) {
             models.push_back(g_ModelManager.LoadModel(name.c_str()));
             return (uintptr_t)models.back();
         }},
        // The core's registry, which reads the descriptions fonts are made from.
        {"engine database", "Words.xml",
         [&](const std::string &name) {
             EXPECT_STREQ("1", KVI_DataManGetValue(nullptr, name.c_str(), "a", "n", "v")) << name;
             return (uintptr_t)kv_dataman_list.Count();
         }},
    };
    for (const Route &route : routes) {
        uintptr_t first = 0;
        for (const auto &spelling : spellings) {
            std::string file = route.file;
            for (char &c : file)
                c = spelling.capitals ? (char)toupper((unsigned char)c) : c;
            std::string name = spelling.folder + file;
            uintptr_t answer = route.ask(name);
            EXPECT_NE(0u, answer) << route.what << ": " << name;
            if (first == 0)
                first = answer;
            EXPECT_EQ(first, answer) << route.what << " keeps another copy for " << name;
        }
    }
    for (Model *model : models)
        g_ModelManager.ReleaseModel(model);

    // Two files of one name but for letter case are two files: each is read as itself.
    ASSERT_TRUE(tree.WriteRes("Spell/twin.xml", declaration +
                                                   "<array id=\"a\"><node id=\"n\" v=\"low\"/>"
                                                   "</array></root>"));
    ASSERT_TRUE(tree.WriteRes("Spell/Twin.xml", declaration +
                                                   "<array id=\"a\"><node id=\"n\" v=\"up\"/>"
                                                   "</array></root>"));
    EXPECT_EQ("string low", Eval("DM_GetValue('Spell/twin.xml', 'a', 'n', 'v')"));
    EXPECT_EQ("string up", Eval("DM_GetValue('res://spell/./Twin.xml', 'a', 'n', 'v')"));
    EXPECT_EQ("string low", Eval("DM_GetValue('res://Spell//twin.xml', 'a', 'n', 'v')"));
    ASSERT_TRUE(WriteImageFile(tree.ResPath("Spell/sky.png"), 4, 4, Rgba{1, 1, 1, 255}));
    EXPECT_NE(kv->LoadBitmap("Spell/sky.png", 0), kv->LoadBitmap("Spell/Sky.png", 0));
    EXPECT_EQ(kv->LoadBitmap("Spell/sky.png", 0), kv->LoadBitmap("res://spell//sky.png", 0));
    EXPECT_STREQ("low", KVI_DataManGetValue(nullptr, "Spell/twin.xml", "a", "n", "v"));
    EXPECT_STREQ("up", KVI_DataManGetValue(nullptr, "Spell/Twin.xml", "a", "n", "v"));
    EXPECT_STREQ("low", KVI_DataManGetValue(nullptr, "res://Spell/./twin.xml", "a", "n", "v"));
}

TEST_F(GeneralLuaTest, ReloadFxsIsRefusedOffTheFrameThreadAndFromAnEffectFileWhileItLoads) {
    ASSERT_TRUE(boot.core.tree.WriteRes("fx/kept.lua", "PartFXParm ('num_parts', 4)"));
    // An effect file that asks for a reload half way through its own load.
    ASSERT_TRUE(boot.core.tree.WriteRes("fx/reloader.lua", "PartFXParm ('num_parts', 2)\n"
                                                           "ReloadFxs ()\n"
                                                           "PartFXParm ('age_to_die', 3, 3)\n"));
    BootWith();
    Run("CacheFX('fx/kept.lua')");
    PartFX *kept = g_PartFXManager.LoadFX("fx/kept.lua", false, 0);
    int slots = g_PartFXManager.NumSlots();

    Run("CacheFX('fx/reloader.lua')");
    EXPECT_EQ(1, recorder->Count("Popup", "PartFXManager::ReloadAll: an effect file cannot reload "
                                          "the effects while it loads; refused.\n"));
    PartFX *reloader = g_PartFXManager.LoadFX("fx/reloader.lua", false, 0);
    EXPECT_EQ(slots + 1, g_PartFXManager.NumSlots());
    EXPECT_EQ(g_PartFXManager.GetSlot(slots), reloader);
    EXPECT_EQ(2, reloader->num_parts);
    EXPECT_FLOAT_EQ(3.0f, reloader->age_to_die.high);
    EXPECT_EQ(kept, g_PartFXManager.LoadFX("fx/kept.lua", false, 0));
    EXPECT_EQ(4, kept->num_parts);
    EXPECT_STREQ("fx/kept.lua", kept->name);

    // A script on another thread (a screen's OnLoad on the loader) changes nothing either.
    ASSERT_TRUE(boot.core.tree.WriteRes("fx/kept.lua", "PartFXParm ('num_parts', 9)"));
    recorder->Clear();
    std::thread loader([this] { EXPECT_TRUE(g_LuaManager.ExecLuaString(state, "ReloadFxs()")); });
    loader.join();
    EXPECT_EQ(1, recorder->Count("Popup", "PartFXManager::ReloadAll: effects are reloaded on the "
                                          "frame thread only; refused.\n"));
    EXPECT_EQ(4, kept->num_parts);
    EXPECT_EQ(slots + 1, g_PartFXManager.NumSlots());
    // On the frame thread it reloads.
    Run("ReloadFxs()");
    EXPECT_EQ(9, kept->num_parts);
}

TEST_F(GeneralLuaTest, TheLocalisationFunctionsReachTheActiveLanguage) {
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "data-en/language.xml",
        "<?xml version=\"1.0\"?>\n<root>\n<array id=\"STRINGS\">\n"
        "<node id=\"THOUSANDS_SEPARATOR\" to=\".\" />\n<node id=\"TIME_FORMAT\" to=\"HH:MM:SS\" />\n"
        "<node id=\"Play\" to=\"Spielen\" />\n</array>\n</root>\n"));
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "data-de/language.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"STRINGS\">\n"
                                "<node id=\"Play\" to=\"Los\" />\n</array>\n</root>\n"));
    BootWith(" locale=\"en\"");
    EXPECT_EQ("string Spielen", Eval("Localize('Play')"));
    EXPECT_EQ("nil", Eval("Localize('@section')"));
    EXPECT_EQ("string 1.234.567", Eval("LocalizeNumber(1234567)"));
    EXPECT_EQ("string 01:02:03", Eval("LocalizeTime(3723000)"));
    int entries = g_LocalizationManager.GetNumberOfEntries();
    Run("LocalizeNewLine() LocalizeComment('Strings of the menu') LocalizeComment()");
    EXPECT_EQ(entries + 2, g_LocalizationManager.GetNumberOfEntries());
    EXPECT_STREQ("Strings of the menu", g_LocalizationManager.GetEntry(entries + 1)->section);

    Run("ChangeLanguage()");
    EXPECT_STREQ("en", g_LocalizationManager.GetLanguage().CStr());
    Run("ChangeLanguage('de')");
    EXPECT_EQ("string Los", Eval("Localize('Play')"));
}

// What a script makes the game keep through any of its functions is bounded: one value, and all
// that grows, against the scripts' memory limit (2 MB here); a value replaced by one as large
// keeps nothing more. A name is kept as a value is (a node's id twice: as its id and its "id").
TEST_F(GeneralLuaTest, WhatScriptsStoreThroughTheGamesFunctionsIsBoundedPerValueAndInTotal) {
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "data-en/language.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"STRINGS\">\n"
                                "<node id=\"Play\" to=\"Spielen\" />\n</array>\n</root>\n"));
    BootWith(" locale=\"en\"");
    LuaSetMemoryLimitMb(2);
    struct Case {
        const char *name;
        const char *call; // keeps the text v under a name made with i
        int most_stored;  // calls with a v of 60,000 bytes that fit in 2 MB
    } cases[] = {
        {"DM_SetValue", "DM_SetValue('user://kept.xml', 'a', 'n' .. i, 'v', v)", 34},
        {"SetProfileValue", "SetProfileValue('kept', 'n' .. i, 'v', v)", 34},
        {"AddProfileTag", "AddProfileTag('tagged', i .. v)", 17},
        {"SetProfileValueAcknowledged", "SetProfileValueAcknowledged('acked', i .. v, true)", 17},
        {"SetStatisticsInt", "SetStatisticsInt('set' .. i .. v, 5)", 17},
        {"ChangeStatisticsInt", "ChangeStatisticsInt('changed' .. i .. v, 5)", 17},
        {"SetGlobalValue", "SetGlobalValue('n' .. i, v)", 34},
        {"Localize", "Localize(i .. v)", 17}, // kept as the text and as its translation
        {"LocalizeComment", "LocalizeComment(i .. v)", 34},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptKeepForgetGrowth();
        const std::string call = std::string("function(v, i) ") + c.call + " end";
        Run("store = " + call);
        // The error names the script's line and the call.
        std::string too_large = Eval("select(2, pcall(store, string.rep('x', 65537), 1))");
        EXPECT_NE(std::string::npos, too_large.find("]:1: " + std::string(c.name) +
                                                    ": a value of 655"))
            << too_large;
        EXPECT_NE(std::string::npos,
                  too_large.find(" bytes is more than a script may store (65536 bytes)"))
            << too_large;
        EXPECT_EQ("boolean true", Eval("(function() local v = string.rep('y', 60000) for k = 1, "
                                       "100 do store(v, 0) end return true end)()"));
        std::string too_much = Eval("select(2, pcall(function() local v = string.rep('z', 60000) "
                                    "stored = 0 for i = 1, 100 do store(v, i) stored = i end "
                                    "end))");
        EXPECT_NE(std::string::npos,
                  too_much.find("]:1: " + std::string(c.name) +
                                ": scripts have made the game keep more than 2 MB"))
            << too_much;
        int stored = std::stoi(Eval("stored").substr(7));
        EXPECT_GE(stored, c.most_stored - 2);
        EXPECT_LE(stored, c.most_stored);
    }

    // An empty line for the translators keeps nothing of the script's but itself: about a
    // hundred bytes each.
    ScriptKeepForgetGrowth();
    int entries = g_LocalizationManager.GetNumberOfEntries();
    std::string too_many = Eval("select(2, pcall(function() lines = 0 for i = 1, 1e6 do "
                                "LocalizeNewLine() lines = i end end))");
    EXPECT_NE(std::string::npos,
              too_many.find("]:1: LocalizeNewLine: scripts have made the game keep more than 2 MB"))
        << too_many;
    int lines = std::stoi(Eval("lines").substr(7));
    EXPECT_EQ(entries + lines, g_LocalizationManager.GetNumberOfEntries());
    EXPECT_GT(lines, 10000);
    EXPECT_LT(lines, 30000);
    LuaSetMemoryLimitMb(0);
}

// A text Localize refuses is not recorded: asked again it is refused again, and the translators'
// table and file never see it. What the game records of its own goes on.
TEST_F(GeneralLuaTest, LocalizeRecordsNoTextItRefuses) {
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "data-en/language.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"STRINGS\">\n"
                                "<node id=\"Play\" to=\"Spielen\" />\n</array>\n</root>\n"));
    BootWith(" locale=\"en\"");
    LuaSetMemoryLimitMb(2);
    ScriptKeepForgetGrowth();
    // Fills what scripts may make the game keep, to the last hundred bytes.
    Eval("select(2, pcall(function() for i = 1, 1e6 do LocalizeNewLine() end end))");
    int entries = g_LocalizationManager.GetNumberOfEntries();
    for (int attempt = 0; attempt < 2; attempt++) {
        std::string refused = Eval("select(2, pcall(Localize, 'A text past the bound'))");
        EXPECT_NE(std::string::npos,
                  refused.find("Localize: scripts have made the game keep more than 2 MB"))
            << refused;
        EXPECT_EQ(entries, g_LocalizationManager.GetNumberOfEntries());
    }
    for (int i = 0; i < g_LocalizationManager.GetNumberOfEntries(); i++) {
        const TranslationEntry *entry = g_LocalizationManager.GetEntry(i);
        EXPECT_FALSE(entry->from != nullptr && std::string(entry->from) == "A text past the bound");
    }
    EXPECT_EQ("string Spielen", Eval("Localize('Play')"));
    // The game's own text, and the same text once the game asks for it.
    EXPECT_STREQ("The game's own text", g_LocalizationManager.Translate("The game's own text"));
    EXPECT_EQ(entries + 1, g_LocalizationManager.GetNumberOfEntries());
    g_LocalizationManager.FlushNewStrings();
    std::string recorded = TempTree::Read(boot.core.tree.ResPath("language-new-strings-en.xml"));
    EXPECT_NE(std::string::npos, recorded.find("The game's own text")) << recorded;
    EXPECT_EQ(std::string::npos, recorded.find("A text past the bound")) << recorded;
    LuaSetMemoryLimitMb(0);
}

int shutdown_requests = 0;
void CountShutdownRequest() { shutdown_requests++; }

TEST_F(GeneralLuaTest, ProgramFunctionsAnswerFromTheProgramRecord) {
    shutdown_requests = 0;
    BootWith("", true);
    EXPECT_EQ("string 1.0", Eval("GetVersionString()"));
    EXPECT_EQ("boolean true", Eval("IsDeveloperModeActive()"));
    Run("Print('50% done') Print()");
    EXPECT_EQ((std::vector<std::string>{"Print"}), recorder->Rows());
    EXPECT_EQ(1, recorder->Count("Print", "50% done"));
    auto request_shutdown = kv->RequestShutdown;
    kv->RequestShutdown = CountShutdownRequest;
    Run("KorvaShutdown()");
    kv->RequestShutdown = request_shutdown;
    EXPECT_EQ(1, shutdown_requests);
}

TEST_F(GeneralLuaTest, LuaIncludeRunsAFileInTheCallingStateWithinTheManagersLimits) {
    ASSERT_TRUE(boot.core.tree.WriteRes("scripts/extra.lua", "included = (included or 0) + 1"));
    BootWith();
    lua_State *other = g_LuaManager.CreateLuaState();
    ASSERT_TRUE(g_LuaManager.ExecLuaString(other, "LuaInclude('res://scripts/extra.lua')"));
    lua_getglobal(other, "included");
    EXPECT_EQ(1, (int)lua_tointeger(other, -1));
    lua_pop(other, 1);
    EXPECT_EQ("nil", Eval("included")) << "the main state ran nothing";
    g_LuaManager.CloseLuaState(other);
    // Downloaded files never run.
    Run("LuaInclude('cache://extra.lua')");
    EXPECT_EQ(1, recorder->Count("Popup", "WARNING: ExecLuaFile: 'cache://extra.lua' is a "
                                          "downloaded file; it is not run as a script.\n"));
}

// The names of the entries of a host folder ("" for none), sorted.
std::set<std::string> Listing(const std::string &folder) {
    std::set<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (struct dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

// Whatever extension a script calls, naming whatever folder, the game's folders stay where they
// are: afterwards no host file outside them is run, read, probed or written from a script.
TEST_F(GeneralLuaTest, NoExtensionCallTakesAScriptOutsideTheGamesFolders) {
    BootWith("", true); // developer mode: the test keys answer and DM_SaveDatabase writes
    const std::string outside = boot.core.tree.Root() + "/outside";
    ASSERT_TRUE(TempTree::Write(outside + "/secret.lua", "ran_outside = true"));
    const char *const schemes[] = {"user", "res", "cache", "logs"};
    std::vector<std::string> folders;
    for (const char *scheme : schemes)
        folders.push_back(KVFS_GetPrefixFolder(scheme));
    // Every key the engine, the platform and the program know.
    const char *keys[] = {
        "Console_AddCommand", "Renderer", "ProgramInfo", "GetProductValue", "PlatformInfo",
        "GetDate", "GetTimeStamp", "Hacks", "UI", "RefreshMemUsageEstimates",
        "ListResourceUsage", "SwitchProgramBasePath", "SwitchUserDataPath", "GetOverlayZoom",
        "SetOverlayZoom", "GameCustomDialogSend", "Facebook_IsAvailable", "Twitter_IsAvailable",
        "_SinaWeibo_IsAvailable", "Facebook_Post", "OpenURL", "IPHONE_OpenURL", "ComposeMail",
        "GameCenter", "Clipboard_GetText", "Clipboard_SetText", "GetLanguage", "EditValue",
        "OpenFileDialog", "SaveFileDialog", "VideoRecorder", "GameAlert", "LogEvent",
        "NewsImage", "DisableIdleTimer", "EnableIdleTimer", "IPHONE_EndKeyboardInput",
        "BeginKeyboardInput", "EndKeyboardInput"};
    const std::string parameters[] = {outside, "outside", "a;b;c;" + outside + "/secret.lua"};
    for (const char *key : keys) {
        for (const std::string &parameter : parameters) {
            std::string call = std::string("KV_CallExtension('") + key + "', '" + parameter + "')";
            Run(call);
            for (size_t i = 0; i < folders.size(); i++)
                EXPECT_EQ(folders[i], KVFS_GetPrefixFolder(schemes[i])) << call;
            EXPECT_EQ("number 0", Eval("KV_FileExists('user://secret.lua')")) << call;
        }
    }
    Run("LuaInclude('user://secret.lua')");
    EXPECT_EQ("nil", Eval("ran_outside"));
    Run("DM_SetValue('user://written.xml', 'A', 'n', 'v', '1') "
        "DM_SaveDatabase('user://written.xml')");
    EXPECT_TRUE(TempTree::Exists(boot.core.tree.UserPath("written.xml")));
    EXPECT_EQ(std::set<std::string>{"secret.lua"}, Listing(outside));
}

} // namespace
