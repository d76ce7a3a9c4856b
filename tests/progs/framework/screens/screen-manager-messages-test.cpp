// Screen messages: a message reaches the target screen first, then its set's Lua OnScreenMessage.
#include <gtest/gtest.h>

#include <lua.h>

#include <string>
#include <vector>

#include "screen-test-env.h"
#include "screens/screen-manager.h"

namespace {

// Sends messages through the global screen manager and compares two records of them: the list kept
// by the receiving C++ screen and the string built up by the Lua handler of its set. Preload has
// to run first, since it gives the board the set whose script is to hear them.
class ListeningScreen : public TestScreen {
  public:
    using TestScreen::TestScreen;
    bool OnScreenMessage(Screen *sender, const char *message, const char *value) override {
        heard.push_back(std::string(sender ? sender->GetName() : "-") + ":" + message + "=" +
                        (value ? value : "(null)"));
        // Returning true does not keep the message from the script; the test expects the Lua
        // handler to hear it as well.
        return true;
    }
    std::vector<std::string> heard;
};

std::string LuaGlobal(UISet *set, const char *name) {
    lua_getglobal(set->GetLua(), name);
    // lua_tostring gives null for a nil global. The text is copied before the pop, as Lua
    // guarantees the pointer only while the value is on the stack.
    std::string text = lua_tostring(set->GetLua(), -1) ? lua_tostring(set->GetLua(), -1) : "(nil)";
    lua_pop(set->GetLua(), 1);
    return text;
}

TEST(ScreenMessages, ReachTheScreenThenItsScript) {
    ScreenTestEnv env;
    // The global starts as an empty string because concatenating to nil is an error in Lua.
    ASSERT_TRUE(env.Write("ui/board.lua", "heard = ''\n"
                                          "function OnScreenMessage (name, value)\n"
                                          "  heard = heard .. name .. '=' .. value .. ';'\n"
                                          "end\n"));
    env.LoadTemplates("");
    ListeningScreen *board = new ListeningScreen("Board", "ui/board.lua");
    ListeningScreen *sender = new ListeningScreen("Sender");
    env.Adopt(board);
    env.Adopt(sender);
    ASSERT_TRUE(board->Preload());
    ASSERT_NE(nullptr, board->GetUISet());

    g_ScreenManager.SendScreenMessage(nullptr, board, "SetCategory", "LEVEL");
    g_ScreenManager.SendScreenMessage(sender, board, "Mode", "x");
    // Without a target the message is dropped: "Lost" appears in neither record.
    g_ScreenManager.SendScreenMessage(sender, nullptr, "Lost", "y");
    EXPECT_EQ((std::vector<std::string>{"-:SetCategory=LEVEL", "Sender:Mode=x"}), board->heard);
    EXPECT_EQ("SetCategory=LEVEL;Mode=x;", LuaGlobal(board->GetUISet(), "heard"));

    // A screen without a script, or whose script has no handler, hears it alone.
    g_ScreenManager.SendScreenMessage(board, sender, "Back", "z");
    EXPECT_EQ((std::vector<std::string>{"Board:Back=z"}), sender->heard);
    delete board->DetachUISet();
}

} // namespace
