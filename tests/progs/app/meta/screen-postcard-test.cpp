// The postcard and the game alert: the service buttons follow what the platform offers, the first
// entry for a profile logs them, a button posts the postcard with the game's web address, a
// confirmed post logs it, opens the follow-up screen and fades out, other answers leave the
// screen open; the game alert sends its fixed text and closes only on "SEND_OK".
#include "meta/screen-postcard.h"

#include <cstring>

#include "input.h"
#include "managers/analyst.h"
#include "meta-screen-env.h"

namespace {

class PostcardTest : public MetaScreenTest {
  protected:
    void SetUp() override {
        const TempTree &tree = boot.core.tree;
        ASSERT_TRUE(boottree::WriteScreenUI(tree, "postcard",
                                            {"Twitter", "Facebook", "SinaWeibo", "Back"}));
        ASSERT_TRUE(boottree::WriteScreenUI(tree, "game-alert", {"Send", "Back"}));
        boot.config.application += " web_url=\"http://www.example.com/baron\"";
        boot.core.platform.extension_answers = {{"Facebook_IsAvailable", "YES"},
                                                {"SinaWeibo_IsAvailable", "YES"},
                                                {"Twitter_IsAvailable", "NO"}};
        Start();
        g_Analyst.Enable();
        for (const char *name : {"PostcardSecret", "GameAlertSecret"})
            followers.push_back(new boottree::UIFileScreen(name, "ui/none.lua"));
    }
    void TearDown() override {
        g_Analyst.Disable();
        MetaScreenTest::TearDown();
    }

    // The answer event as the core delivers it, through its queue to the screens.
    void Answer(int type, const char *first, const char *second) {
        KvEvent event;
        memset(&event, 0, sizeof(event));
        event.type = type;
        char *texts[2] = {KV_StrDup(first), second != nullptr ? KV_StrDup(second) : nullptr};
        if (type == KV_EVENT_SOCIAL) {
            event.social.texts[0] = texts[0];
            event.social.texts[1] = texts[1];
        } else {
            event.custom.texts[0] = texts[0];
        }
        KVI_QueueEvent(&event);
        boot.Frame();
        if (type != KV_EVENT_SOCIAL) {
            KV_Free(texts[0]);
            KV_Free(texts[1]);
        }
    }

    static bool Visible(const char *name) {
        UIComp *comp = g_ScreenPostcard.GetComp(name);
        return comp != nullptr && comp->IsVisible();
    }

    std::vector<Screen *> followers;
};

TEST_F(PostcardTest, TheButtonsFollowTheServicesAndTheFirstEntryLogsThem) {
    Push(&g_ScreenPostcard);
    EXPECT_FALSE(Visible("Twitter"));
    EXPECT_TRUE(Visible("Facebook"));
    EXPECT_TRUE(Visible("SinaWeibo"));
    EXPECT_EQ(std::vector<std::string>({"PostcardSeen,services,Facebook,SinaWeibo"}),
              Requests("LogEvent"));
    EXPECT_TRUE(profile.IsValueAcknowledged("Postcard", "seen"));

    g_ScreenManager.PopScreen(&g_ScreenPostcard, false);
    Update(0.1f);
    g_ScreenManager.PushScreen(&g_ScreenPostcard, 0);
    EXPECT_EQ(1u, Requests("LogEvent").size()) << "the second entry logs nothing";
}

TEST_F(PostcardTest, APostIsRequestedAndOnlyAConfirmedOneMovesOn) {
    Push(&g_ScreenPostcard);
    Update(1.0f);
    extensions.clear();
    g_ScreenPostcard.OnCompClicked(g_ScreenPostcard.GetComp("Facebook"), 510);
    EXPECT_EQ(std::vector<std::string>(
                  {"I wish you were here!;http://www.example.com/baron;data/ui/gfx/postcard.png"}),
              Requests("Facebook_Post"));
    EXPECT_EQ(std::vector<std::string>({"PostcardBeginPost,service,Facebook"}),
              Requests("LogEvent"));

    // A failed or cancelled post changes nothing.
    Answer(KV_EVENT_SOCIAL, "Facebook", "POST_CANCELLED");
    EXPECT_EQ(&g_ScreenPostcard, g_ScreenManager.PeekScreen(0));
    EXPECT_FALSE(g_ScreenManager.IsScreenInStack("PostcardSecret"));

    Answer(KV_EVENT_SOCIAL, "Facebook", "POST_OK");
    EXPECT_EQ(std::vector<std::string>({"PostcardBeginPost,service,Facebook",
                                        "PostcardSent,service,Facebook"}),
              Requests("LogEvent"));
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("PostcardSecret"));
    EXPECT_TRUE(g_ScreenPostcard.IsLeaving());
}

TEST_F(PostcardTest, TheGameAlertSendsItsTextAndClosesOnlyWhenSent) {
    Push(&g_ScreenGameAlert);
    Update(1.0f);
    g_ScreenGameAlert.OnCompClicked(g_ScreenGameAlert.GetComp("Send"), 510);
    EXPECT_EQ(std::vector<std::string>({"I wish you were here!;Baron Tumble;Greetings from the end "
                                        "of the world!;game-alerts/district-1.jpg"}),
              Requests("GameAlert"));
    for (const char *result : {"SEND_FAILED", "", "send_ok"}) {
        Answer(KV_EVENT_CUSTOM, result, nullptr);
        EXPECT_EQ(&g_ScreenGameAlert, g_ScreenManager.PeekScreen(0)) << result;
        EXPECT_FALSE(g_ScreenGameAlert.IsLeaving());
    }
    Answer(KV_EVENT_CUSTOM, "SEND_OK", nullptr);
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("GameAlertSecret"));
    EXPECT_TRUE(g_ScreenGameAlert.IsLeaving());

    // Back closes it with a fade, as it does the postcard.
    Push(&g_ScreenPostcard);
    Update(1.0f);
    g_ScreenPostcard.OnCompClicked(g_ScreenPostcard.GetComp("Back"), 510);
    EXPECT_TRUE(g_ScreenPostcard.IsLeaving());
}

} // namespace
