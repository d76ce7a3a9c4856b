// The main menu and the head's Lua functions it registers when it loads: their registration
// under the main-loop lock, the small and medium heads drawn where a script says with the
// emotion it names, the restart of an emotion, the updates, and the head the menu draws into
// its custom-drawn component.
#include "meta/screen-main-menu.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "character-head-test-access.h"
#include "framework-stubs.h"
#include "front-end-env.h"
#include "lua/lua-manager.h"
#include "screens/ui-set.h"
#include "wardrobe-test-access.h"

namespace {

const char kMenuUI[] = "CreateComp (\"Marker\", \"Head\");\n"
                       "SetProperty (\"marker.area_width\", 224);\n"
                       "SetProperty (\"marker.area_height\", 232);\n"
                       "SetProperty (\"align\", \"HCENTER VCENTER\");\n"
                       "SetProperty (\"position\", 0.25, 0.5);\n"
                       "SetProperty (\"scale\", 0.5);\n"
                       "SetProperty (\"custom_draw\", 1);\n"
                       "CreateComp (\"Button\", \"Play\");\n";

const char *const kBindings[] = {"BT_DrawHeadSmall", "BT_UpdateHeadSmall", "BT_DrawHeadMedium",
                                 "BT_UpdateHeadMedium", "BT_ResetHeadEmotionAnimation"};

void RecordLock() { FrameworkStubs::Record("LockMainLoop"); }
void RecordUnlock() { FrameworkStubs::Record("UnlockMainLoop"); }

class MainMenuTest : public FrontEndTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Write("ui/fw/main-menu.lua", kMenuUI));
        Start("NO_MULTITHREADED_SAVING");
        // Where the wardrobe measured the mouth on the medium head.
        WardrobeTestAccess(g_Wardrobe).mouth_offset = Vector2(0.0f, 42.0f);
    }

    void TearDown() override {
        if (L)
            g_LuaManager.CloseLuaState(L);
        FrontEndTest::TearDown();
    }

    void LoadMenu() { Preload(&g_ScreenMainMenu); }

    // Runs the chunk in a state of its own; "" or the error.
    std::string Lua(const std::string &chunk) {
        if (!L)
            L = g_LuaManager.CreateLuaState();
        if (luaL_dostring(L, chunk.c_str()) != 0)
            return lua_tostring(L, -1);
        return "";
    }

    // The bitmaps drawn, by name, with their x and y.
    std::vector<std::string> Drawn() const {
        std::vector<std::string> drawn;
        for (const KvRecorder::Call &call : recorder->Calls("DrawBitmapRS"))
            drawn.push_back(call.text + " " + std::to_string((int)call.numbers.at(0)) + "," +
                            std::to_string((int)call.numbers.at(1)));
        return drawn;
    }

    lua_State *L = nullptr;
};

TEST_F(MainMenuTest, LoadingTheMenuRegistersTheFiveHeadFunctionsInOrderUnderTheMainLoopLock) {
    void (*lock)() = kv->LockMainLoop;
    void (*unlock)() = kv->UnlockMainLoop;
    kv->LockMainLoop = RecordLock;
    kv->UnlockMainLoop = RecordUnlock;
    size_t before = FrameworkStubs::Calls().size();
    LoadMenu();
    kv->LockMainLoop = lock;
    kv->UnlockMainLoop = unlock;

    std::vector<std::string> order;
    std::vector<StubCall> calls = FrameworkStubs::Calls();
    for (size_t i = before; i < calls.size(); i++) {
        const StubCall &call = calls[i];
        if (call.name == "LockMainLoop" || call.name == "UnlockMainLoop")
            order.push_back(call.name);
        else if (call.name == "Console_AddCommand" && call.text.compare(0, 3, "BT_") == 0)
            order.push_back(call.text);
    }
    std::vector<std::string> expected = {"LockMainLoop"};
    expected.insert(expected.end(), std::begin(kBindings), std::end(kBindings));
    expected.push_back("UnlockMainLoop");
    EXPECT_EQ(expected, order);
    EXPECT_TRUE(HeadSmall.IsLoaded());
    EXPECT_TRUE(HeadMedium.IsLoaded());
    for (const char *name : kBindings)
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(g_ScreenMainMenu.GetUISet()->GetLua(), name))
            << name;
}

// The small head's set at 0.36: the base at the centre, the happy mouth 42 medium pixels below
// it at the start of its bob, upright (no turn in the drawing transform).
TEST_F(MainMenuTest, DrawHeadSmallDrawsTheSmallFaceCentredThereUpright) {
    LoadMenu();
    HeadSmall.SetAngle(0.3f);
    recorder->Clear();
    ASSERT_EQ("", Lua("BT_DrawHeadSmall (100, 50, 1, 'HAPPY')"));
    EXPECT_EQ(EMOTION_HAPPY, HeadSmall.GetEmotion());
    EXPECT_EQ(0, CharacterHeadTestAccess(HeadSmall).size);
    EXPECT_FLOAT_EQ(CharacterHead::kUpright, CharacterHeadTestAccess(HeadSmall).angle);
    // The head's frame for its ink ring (the ring's pool pushes one of its own inside it), then
    // for the face.
    std::vector<KvRecorder::Call> pushes = recorder->Calls("PushTransform");
    ASSERT_GE(pushes.size(), 2u);
    for (const KvRecorder::Call &push : {pushes.front(), pushes.back()}) {
        EXPECT_FLOAT_EQ(100.0f, (float)push.numbers.at(3));
        EXPECT_FLOAT_EQ(50.0f, (float)push.numbers.at(7));
        EXPECT_FLOAT_EQ(1.0f, (float)push.numbers.at(0)) << "scale 1, no turn";
        EXPECT_FLOAT_EQ(0.0f, (float)push.numbers.at(1));
    }
    std::vector<std::string> drawn = Drawn();
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ("head/small/head-base.png 0,0", drawn.front());
    EXPECT_EQ("head/small/mouth-happy.png 0,15", drawn.back());
}

struct EmotionCase {
    const char *argument;
    Emotion emotion;
    const char *warning; // "" for none
};

TEST_F(MainMenuTest, TheEmotionIsNamedExactlyAndAMissingOneIsIdleWithoutAWarning) {
    LoadMenu();
    const EmotionCase cases[] = {
        {"'ANGRY'", EMOTION_ANGRY, ""},
        {"'happy'", EMOTION_IDLE, "GetEmotionFromString unknown emotion 'happy'"},
        {"nil", EMOTION_IDLE, ""},
        {"'CONFUSED'", EMOTION_CONFUSED, ""},
        {"3", EMOTION_IDLE, "GetEmotionFromString unknown emotion '3'"},
    };
    for (const EmotionCase &c : cases) {
        SCOPED_TRACE(c.argument);
        HeadMedium.SetEmotion(EMOTION_SAD);
        recorder->Clear();
        ASSERT_EQ("", Lua(std::string("BT_DrawHeadMedium (10, 20, 1, ") + c.argument + ")"));
        EXPECT_EQ(c.emotion, HeadMedium.GetEmotion());
        std::vector<std::string> warnings = Logs(KV_LOG_WARNING);
        EXPECT_EQ(c.warning[0] ? std::vector<std::string>{c.warning} : std::vector<std::string>{},
                  warnings);
    }
    // Numbers that are missing read as 0.
    ASSERT_EQ("", Lua("BT_DrawHeadMedium ()"));
    EXPECT_FLOAT_EQ(0.0f, CharacterHeadTestAccess(HeadMedium).position.x);
    EXPECT_FLOAT_EQ(0.0f, CharacterHeadTestAccess(HeadMedium).scale);
    EXPECT_EQ(1, CharacterHeadTestAccess(HeadMedium).size);
}

// Drawing ANGRY and then SAD in one frame starts each from its beginning: the angry mouth 8
// pixels low, then the sad one where it starts.
TEST_F(MainMenuTest, TwoEmotionsDrawnInOneFrameEachStartOver) {
    LoadMenu();
    HeadMedium.SetEmotion(EMOTION_HAPPY);
    HeadMedium.SetEmotionTime(3.0f);
    recorder->Clear();
    ASSERT_EQ("", Lua("BT_DrawHeadMedium (0, 0, 1, 'ANGRY')"));
    EXPECT_FLOAT_EQ(0.0f, CharacterHeadTestAccess(HeadMedium).emotion_time);
    ASSERT_EQ("", Lua("BT_DrawHeadMedium (0, 0, 1, 'SAD')"));
    EXPECT_FLOAT_EQ(0.0f, CharacterHeadTestAccess(HeadMedium).emotion_time);
    std::vector<std::string> mouths;
    for (const std::string &drawn : Drawn())
        if (drawn.find("mouth") != std::string::npos)
            mouths.push_back(drawn);
    EXPECT_EQ((std::vector<std::string>{"head/medium/mouth-angry.png 0,50",
                                        "head/medium/mouth-sad.png 0,42"}),
              mouths);

    // The same emotion again lets its motion run on; a reset starts it over on both heads.
    ASSERT_EQ("", Lua("BT_UpdateHeadMedium (0.5); BT_UpdateHeadSmall (0.25)"));
    ASSERT_EQ("", Lua("BT_DrawHeadMedium (0, 0, 1, 'SAD')"));
    EXPECT_FLOAT_EQ(0.5f, CharacterHeadTestAccess(HeadMedium).emotion_time);
    EXPECT_FLOAT_EQ(0.25f, CharacterHeadTestAccess(HeadSmall).emotion_time);
    ASSERT_EQ("", Lua("BT_ResetHeadEmotionAnimation ()"));
    EXPECT_FLOAT_EQ(0.0f, CharacterHeadTestAccess(HeadMedium).emotion_time);
    EXPECT_FLOAT_EQ(0.0f, CharacterHeadTestAccess(HeadSmall).emotion_time);
}

// The menu's head: idle and upright on the custom-drawn component at its dynamic scale, with the
// alpha its last user left; the menu's update animates it.
TEST_F(MainMenuTest, TheMenuDrawsTheIdleHeadOnItsComponentAndAnimatesIt) {
    LoadMenu();
    g_ScreenManager.PushScreen(&g_ScreenMainMenu, 0);
    UIComp *head = g_ScreenMainMenu.GetComp("Head");
    ASSERT_NE(nullptr, head);
    HeadMedium.SetEmotion(EMOTION_RAGE);
    HeadMedium.SetAlpha(0.3f);
    recorder->Clear();
    g_ScreenMainMenu.Draw(0.016f);
    EXPECT_EQ(EMOTION_IDLE, HeadMedium.GetEmotion());
    EXPECT_EQ(1, CharacterHeadTestAccess(HeadMedium).size);
    EXPECT_FLOAT_EQ(CharacterHead::kUpright, CharacterHeadTestAccess(HeadMedium).angle);
    EXPECT_FLOAT_EQ(0.5f, CharacterHeadTestAccess(HeadMedium).scale);
    Vector2 at = head->GetStaticPosition();
    EXPECT_FLOAT_EQ(at.x, CharacterHeadTestAccess(HeadMedium).position.x);
    EXPECT_FLOAT_EQ(at.y, CharacterHeadTestAccess(HeadMedium).position.y);
    EXPECT_EQ(1, recorder->Count("DrawBitmapRS", "head/medium/head-base.png"));
    std::vector<KvRecorder::Call> alphas = recorder->Calls("SetAlpha");
    bool kept = false;
    for (const KvRecorder::Call &call : alphas)
        kept = kept || std::abs(call.numbers.at(0) - 0.3) < 1e-6;
    EXPECT_TRUE(kept) << "the head keeps its alpha";

    float time = CharacterHeadTestAccess(HeadMedium).emotion_time;
    g_ScreenMainMenu.Update(0.2f);
    EXPECT_FLOAT_EQ(time + 0.2f, CharacterHeadTestAccess(HeadMedium).emotion_time);
}

} // namespace
