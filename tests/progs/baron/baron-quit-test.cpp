// A player's quit as the program makes it: the orderly shutdown gives back every picture, sound
// and font that the screens, the managers and the game took, so the core's exit check is silent
// after a whole session, and still names a reference that was taken and never given back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "baron-run.h"
#include "korva-names.h"
#include "popup-capture.h"

namespace {

class BaronQuitTest : public BaronPlayerTreeTest {};

// The exit check's messages in the log, without their line numbers and times, one a line.
std::string ExitWarnings(const std::string &log) {
    std::string lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        size_t count = line.find("Reference count");
        if (count == std::string::npos || line.find("at exit", count) == std::string::npos)
            continue;
        size_t stamp = line.rfind("] ", count);
        lines += line.substr(stamp == std::string::npos ? 0 : stamp + 2) + "\n";
    }
    return lines;
}

// From the title through the wardrobe, the map, a level set and a level played to its end, then
// the quit.
TEST_F(BaronQuitTest, AQuitAfterASessionLeavesNothingReferenced) {
    InFreshProcess([this] {
        PopupCapture popups;
        BaronRun run(tree);
        ASSERT_TRUE(run.Boot());
        ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
        ASSERT_TRUE(run.Click("Wardrobe"));
        ASSERT_TRUE(run.RunUntil([] { return OnTop("Wardrobe"); })) << "on top: " << TopName();
        run.Key(KV_KEY_ESCAPE);
        ASSERT_TRUE(run.RunUntil([] { return OnTop("MainMenu"); })) << "on top: " << TopName();
        ASSERT_TRUE(run.Click("Play"));
        ASSERT_TRUE(run.RunUntil([] { return OnTop("WorldMap"); })) << "on top: " << TopName();
        ASSERT_NE(nullptr, run.Show("LevelSetBomb")) << "on top: " << TopName();
        ASSERT_TRUE(run.StartLevel("map-1/cell-0-1.xml")) << "on top: " << TopName();
        EXPECT_TRUE(run.PlayLevel(ThrowWhenAimed,
                                  [] { return OnTop("LevelCompleted") || OnTop("LevelFailed"); }))
            << "on top: " << TopName();
        run.Quit();

        ASSERT_NE(std::string::npos, run.log.find("Manager::Shutdown")) << run.log;
        EXPECT_EQ("", ExitWarnings(run.log));
        // Nothing was given back once too often on the way.
        for (const std::string &text : popups.Texts())
            EXPECT_TRUE(text.find("too many times") == std::string::npos &&
                        text.find("less than zero") == std::string::npos)
                << text;
    });
}

// A picture taken over what the program holds and never given back is the one line of the
// check, with the one reference that was lost.
TEST_F(BaronQuitTest, APictureLoadedAndNeverReleasedIsNamedAtExit) {
    InFreshProcess([this] {
        BaronRun run(tree);
        ASSERT_TRUE(run.Boot());
        ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
        ASSERT_NE(nullptr, kv->LoadBitmap("ui/art/logo.png", KV_CACHE_HW_DATA));
        run.Quit();

        EXPECT_EQ("Bitmap 'ui/art/logo.png' Reference count 1 at exit, releasing...\n",
                  ExitWarnings(run.log));
    });
}

} // namespace
