// The talk screen against a speech service on 127.0.0.1: the typed line cleaned, encoded and sent
// (or answered on the spot), one query at a time, the reply's limits, the failures, the minimum
// time of a success, the reply's actions (a level to play only when it is one of the game's own
// names, a secret id only when it is a plain id, texts shown as plain text), the greeting, and
// the coin row of secrets found.
// test-labels: threads
#include "meta/screen-phone-the-baron.h"

#include <string>
#include <vector>

#include "components/ui-comp-editbox.h"
#include "components/ui-comp-textbox.h"
#include "game/game-baron-tumble.h"
#include "meta-screen-env.h"
#include "screen-phone-the-baron-test-access.h"
#include "test-bitmap.h"
#include "tiny-server.h"
#include "wait-for.h"

namespace {

// SetProperty follows the CreateComp it applies to, so the order of these lines matters. Type,
// Speech and the coin row test look the components up by these names, so renaming one here breaks
// the helpers too.
const char kUI[] = "CreateComp (\"Textbox\", \"BaronSpeech\");\n"
                   "SetProperty (\"localize\", 0);\n"
                   "CreateComp (\"Editbox\", \"YourSpeech\");\n"
                   "CreateComp (\"Button\", \"Speak\");\n"
                   "CreateComp (\"Button\", \"Secrets\");\n"
                   "SetProperty (\"position\", 0.2, 0.5);\n";

// Both arguments are spliced in as raw XML, so a caller passes whole node elements with their own
// escaping. The screen refuses a reply without the EndMarker text, so the trailing comment must
// stay.
std::string Reply(const std::string &info, const std::string &actions) {
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n" + info +
           "</array>\n<array id=\"actions\">\n" + actions + "</array>\n</root>\n<!-- EndMarker -->\n";
}

// The screen under test is a global object, so its query flags outlast a test and TearDown has to
// put them back. A test usually sets the server's reply, calls Open, then alternates Type and
// Finish.
class PhoneTest : public MetaScreenTest {
  protected:
    // Open writes the server's address into the configuration, so a server that failed to start
    // has to end the test here.
    void SetUp() override { ASSERT_TRUE(server.ok()); }

    // The screen over the tree, the service at the test server unless told otherwise.
    void Open(bool developer = false, bool with_service = true) {
        ASSERT_TRUE(Write("ui/phone-the-baron.lua", kUI));
        ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath("actors/gfx/collectible-coin.png"), 20,
                                   20, Rgba{250, 200, 0, 255}));
        ASSERT_TRUE(Write("timeline-phone-the-baron.xml",
                          boottree::TimelineXml({"id=\"ISOLATED_LEVEL\" screens=\"Secret\""})));
        // The background named here is what the level test later expects under "world_map" in the
        // profile, which shows that the level file was really read.
        ASSERT_TRUE(Write("levels/secret-1.xml",
                          "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n"
                          " <node id=\"background\" value=\"Terrain_snow\" />\n</array>\n</root>\n"));
        // The leading space separates this attribute from those already in the string. The address
        // ends in "/?", so a query adds only "command=abc" to give the "/?command=abc" seen in the
        // request lines.
        if (with_service)
            boot.config.application += " speech_service_url=\"" + server.Url("/?") + "\"";
        Start(developer);
        ASSERT_TRUE(WriteDatabase("phone-the-baron.xml",
                                  "<array id=\"IntroSpeech\">\n <node text=\"Hello there.\" />\n"
                                  "</array>\n<array id=\"InvalidEntry\">\n"
                                  " <node text=\"Pardon?\" />\n</array>\n"));
        // The order counts: the greeting test takes others[0], the "Crumb" screen, as its cover.
        for (const char *name : {"Crumb", "HallOfDiamonds", "Secret"})
            others.push_back(new boottree::UIFileScreen(name, "ui/none.lua"));
        // The greeting belongs to the run; each test starts before it.
        ScreenPhoneTheBaronTestAccess(screen).greeted = true;
        Push(&screen);
        Update(1.0f);
    }
    void TearDown() override {
        // No query may outlive the test's tree.
        WaitFor("the last query to end", [this] {
            // Either flag means that no thread is running: ready says no query is open, done says
            // the thread has finished but the screen has not yet taken its result.
            return ScreenPhoneTheBaronTestAccess(screen).ready ||
                   ScreenPhoneTheBaronTestAccess(screen).query.done.load();
        });
        // A test may end with a finished result that the screen never took. Left alone, ready
        // would still be false and done true when the next test opens the same global screen,
        // which would then refuse a line or take a stale result.
        ScreenPhoneTheBaronTestAccess(screen).ready = true;
        ScreenPhoneTheBaronTestAccess(screen).query.done = false;
        ScreenPhoneTheBaronTestAccess(screen).greeted = false;
        MetaScreenTest::TearDown();
    }

    void Type(const char *line) {
        UICompEditbox *field = screen.GetComp<UICompEditbox>("YourSpeech");
        ASSERT_NE(nullptr, field);
        // SetText takes a format string, so the line goes through "%s"; passed directly, a percent
        // sign in it would be read as a conversion.
        field->SetText("%s", line);
        screen.OnCompClicked(screen.GetComp("Speak"), 510);
    }
    // Waits for the query thread, then lets the screen take its result.
    void Finish(const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        // The default arguments are evaluated where Finish is called, so a timeout is reported at
        // the test's own line rather than here. A failed ASSERT leaves only this helper, and the
        // calling test runs on.
        ASSERT_TRUE(WaitFor(
            "the query's answer",
            [this] { return ScreenPhoneTheBaronTestAccess(screen).query.done.load(); }, file,
            line));
        // The thread only raises done; the screen applies the reply in its own Update, on the
        // test's thread. A step of zero takes the result without moving animations on.
        screen.Update(0.0f);
    }
    const char *Speech() { return screen.GetComp<UICompTextbox>("BaronSpeech")->GetText(); }
    // Whatever a reply started goes; the talk screen alone is shown again.
    void BackOnTop() {
        // The stack is copied before anything is popped, because each pop shifts the depths that
        // PeekScreen counts by.
        std::vector<Screen *> stacked;
        for (int depth = 0; depth < g_ScreenManager.GetNumScreensInStack(); depth++)
            stacked.push_back(g_ScreenManager.PeekScreen(depth));
        for (Screen *shown : stacked)
            g_ScreenManager.PopScreen(shown, false);
        Update(0.5f);
        g_ScreenManager.PushScreen(&screen, 0);
        Update(1.0f);
    }

    // As a fixture member the server lives until after TearDown, so it is still there while
    // TearDown waits for the last query.
    TinyServer server;
    ScreenPhoneTheBaron &screen = g_ScreenPhoneTheBaron;
    std::vector<Screen *> others;
};

TEST_F(PhoneTest, TheLineIsCleanedEncodedAndSentOnlyWhenLongEnough) {
    server.SetReply(HttpOk(Reply("", " <node action=\"Speak\" text=\"Indeed.\" />\n")));
    Open();
    struct Case {
        const char *typed;
        const char *request; // null: nothing is sent
    } cases[] = {
        {"a-b", nullptr},
        {"a b c", "GET /?command=abc HTTP/1.0"},
        {"It's: me & you?", "GET /?command=Itsmeyou HTTP/1.0"},
        // Characters the field takes but a request line must not carry raw.
        {"x[y{z^`~", "GET /?command=x%5By%7Bz%5E%60~ HTTP/1.0"},
        {"caf\xc3\xa9#", "GET /?command=caf%C3%A9%23 HTTP/1.0"},
    };
    // Counts the requests expected so far; a row that sends nothing leaves it as it is.
    size_t sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        EXPECT_STREQ("", screen.GetComp<UICompEditbox>("YourSpeech")->GetText());
        if (c.request == nullptr) {
            // The length is judged after cleaning: "a-b" shrinks to the two letters "ab" and is
            // not sent, while "a b c" becomes "abc" and is.
            EXPECT_TRUE(ScreenPhoneTheBaronTestAccess(screen).ready);
            continue;
        }
        // These two checks cannot race with a fast answer, since the screen takes the reply only
        // in Update and Type does not call it.
        EXPECT_STREQ("Hmm...", Speech());
        EXPECT_EQ(EMOTION_WAITING, HeadMedium.GetEmotion());
        // A second line while the query runs sends nothing.
        Type("another line");
        Finish();
        // Had the refused second line been sent as well, the server would hold one request more
        // than the count. The ASSERT also keeps back() off an empty list.
        ASSERT_EQ(++sent, server.RequestLines().size());
        EXPECT_EQ(c.request, server.RequestLines().back());
        EXPECT_STREQ("Indeed.", Speech());
    }
}

TEST_F(PhoneTest, LocalWordsAreAnsweredWithoutTheService) {
    Open(true);
    // There is no Finish in this test: a local word is answered inside the click itself, so the
    // speech can be checked at once.
    Type("Pelicans!");
    EXPECT_STREQ("Crumb of 'Crumb unlocked! Collect them all!", Speech());
    EXPECT_STREQ("1", profile.GetValue("CRUMB", "unlocked", "value"));
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("Crumb"));
    Type("rewind stages");
    EXPECT_STREQ("Sure.", Speech());
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("HallOfDiamonds"));
    EXPECT_EQ(0, server.Connections());
}

TEST_F(PhoneTest, TheDeveloperWordIsAPlainLineOutsideDeveloperMode) {
    server.SetReply(HttpOk(Reply("", "")));
    Open(false);
    Type("rewindstages");
    Finish();
    EXPECT_EQ(std::vector<std::string>({"GET /?command=rewindstages HTTP/1.0"}),
              server.RequestLines());
    EXPECT_FALSE(g_ScreenManager.IsScreenInStack("HallOfDiamonds"));
}

TEST_F(PhoneTest, RepliesOverTheLimitUnmarkedOrFailedMakeHimSad) {
    // "EndMarker" has nine characters, so the padding brings the body to exactly kReplyLimit. The
    // next row adds one space after the marker, so the marker is still present and only the length
    // can cause the refusal.
    std::string marked = std::string(ScreenPhoneTheBaron::kReplyLimit - 9, ' ') + "EndMarker";
    struct Case {
        const char *what;
        std::string reply;
        bool success;
        const char *log; // the warning logged, or ""
    } cases[] = {
        {"exactly the limit", HttpOk(marked), true, ""},
        {"one byte over", HttpOk(marked + " "), false,
         "Returned data is too big, null or missing end marker.\n"},
        {"no end marker", HttpOk("<root/>"), false,
         "Returned data is too big, null or missing end marker.\n"},
        {"not found", HttpReply("HTTP/1.0 404 Not Found", "", "EndMarker"), false, ""},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.SetReply(c.reply);
        // Cleared for each row, so the warnings counted below belong to this query alone.
        recorder->Clear();
        Type("hello");
        Finish();
        EXPECT_EQ(c.success, ScreenPhoneTheBaronTestAccess(screen).query.success.load());
        EXPECT_TRUE(ScreenPhoneTheBaronTestAccess(screen).ready);
        int rejected = 0;
        for (const std::string &line : Logs(KV_LOG_WARNING))
            rejected += line == "Returned data is too big, null or missing end marker.\n";
        EXPECT_EQ(c.log[0] != 0 ? 1 : 0, rejected);
        if (!c.success) {
            EXPECT_STREQ("Pardon?", Speech());
            EXPECT_EQ(EMOTION_SAD, HeadMedium.GetEmotion());
        }
    }
    std::string url = server.Url("/?command=hello");
    // The recorder was last cleared for the "not found" row, so this line relies on that row
    // staying last in the table.
    EXPECT_EQ(1, recorder->Count("Print", "Failed to open '" + url + "': return code -3"));
}

TEST_F(PhoneTest, ASuccessTakesHalfASecondAFailureEndsAtOnce) {
    server.SetReply(HttpOk(Reply("", "")));
    Open();
    int32_t start = kv->GetTime();
    Type("hello");
    Finish();
    // The test server answers at once, so the time measured here comes from the minimum the query
    // keeps, not from the network.
    EXPECT_GE(kv->GetTime() - start, ScreenPhoneTheBaron::kMinQueryMs);

    server.SetReply(HttpReply("HTTP/1.0 500 Oops", "", ""));
    start = kv->GetTime();
    Type("hello");
    Finish();
    EXPECT_LT(kv->GetTime() - start, ScreenPhoneTheBaron::kMinQueryMs);
}

TEST_F(PhoneTest, WithoutAServiceALineFailsAtOnceAndTheGreetingIsNotSent) {
    Open(false, false);
    Type("hello");
    EXPECT_TRUE(ScreenPhoneTheBaronTestAccess(screen).ready);
    // The failure is settled inside the click, so done is never raised and a call to Finish here
    // would wait in vain.
    EXPECT_FALSE(ScreenPhoneTheBaronTestAccess(screen).query.done.load()) << "no thread";
    EXPECT_STREQ("Pardon?", Speech());
    EXPECT_EQ(EMOTION_SAD, HeadMedium.GetEmotion());
    screen.StartGreeting();
    EXPECT_TRUE(ScreenPhoneTheBaronTestAccess(screen).ready);
    EXPECT_EQ(0, server.Connections());
}

TEST_F(PhoneTest, AReplyPlaysOnlyTheGamesOwnLevelsAndKeepsOnlyPlainSecretIds) {
    Open();
    // Digits are allowed, as "cave_2" shows, so the 34-digit id is refused for its length. The
    // paths with a leading slash or ".." lead to a level that exists under its plain name, so
    // checking for the file alone would not be enough. A refused level also drops its secret id,
    // though "x" is plain.
    struct Case {
        const char *level;
        const char *secret_id;
        bool plays;
        bool secret_kept;
    } cases[] = {
        {"levels/secret-1.xml", "cave_2", true, true},
        {"levels/secret-1.xml", "a b", true, false},
        {"levels/secret-1.xml", "0123456789012345678901234567890123", true, false},
        {"levels/missing.xml", "x", false, false},
        {"user://profiles/63.xml", "x", false, false},
        {"/levels/secret-1.xml", "x", false, false},
        {"levels/../levels/secret-1.xml", "x", false, false},
        {"levels/secret-1.txt", "x", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        profile.RemoveCategory("SECRETS");
        // Rows two and three offer the same level as row one; without this reset they would pass
        // on the value row one left behind.
        g_GameBaronTumble.SetCurrentLevel(nullptr, nullptr, nullptr, nullptr);
        server.SetReply(HttpOk(Reply("", " <node action=\"PlayLevel\" level=\"" +
                                             std::string(c.level) + "\" secret_id=\"" +
                                             c.secret_id + "\" />\n")));
        Type("open sesame");
        Finish();
        // A reply whose level is refused counts as a failed query, even though the service
        // answered properly.
        EXPECT_EQ(c.plays, ScreenPhoneTheBaronTestAccess(screen).query.success.load());
        const char *current = profile.GetValue("current_level", "level", "value");
        EXPECT_EQ(c.plays, KV_StrEqual(current, c.level)) << (current ? current : "(none)");
        if (c.plays) {
            EXPECT_STREQ("Secret", profile.GetValue("current_level", "set", "value"));
            EXPECT_STREQ("SECRET_LEVEL", profile.GetValue("current_level", "tags", "value"));
            EXPECT_STREQ("Terrain_snow", profile.GetValue("world_map", "background", "value"));
        }
        EXPECT_EQ(c.secret_kept ? 1 : 0, profile.GetNumberOfValuesInCategory("SECRETS"));
        // A level that starts also sets the timeline loader going, so it must finish before the
        // stack is emptied and the next row begins.
        boottree::WaitForTimelineLoader();
        BackOnTop();
    }
}

// The greeting's reply may come while the timeline's transition still covers the screen: a level
// it offers starts once the screen is on top, not while another screen would swallow the start.
TEST_F(PhoneTest, AGreetingsLevelStartsOnceNothingCoversTheScreen) {
    Open();
    server.SetReply(
        HttpOk(Reply("", " <node action=\"PlayLevel\" level=\"levels/secret-1.xml\" />\n")));
    Screen *cover = others[0];
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(cover));
    g_ScreenManager.PushScreen(cover, 0);
    Update(1.0f);
    screen.StartGreeting();
    // The Update inside Finish sees the finished query but leaves it alone while the cover is on
    // top, which is why done is still true below.
    Finish();
    EXPECT_EQ(nullptr, profile.GetValue("current_level", "level", "value")) << "still covered";
    EXPECT_TRUE(ScreenPhoneTheBaronTestAccess(screen).query.done.load()) << "the reply waits";
    g_ScreenManager.PopScreen(cover, false);
    Update(0.5f);
    EXPECT_STREQ("levels/secret-1.xml", profile.GetValue("current_level", "level", "value"));
    EXPECT_TRUE(ScreenPhoneTheBaronTestAccess(screen).ready);
    boottree::WaitForTimelineLoader();
}

// Leaving the screen ends a query that still waits for the service: the thread ends at once
// rather than at the request's deadline, and its result is dropped, so the Baron is not sad about
// it on the next visit and a new line can be sent.
TEST_F(PhoneTest, LeavingTheScreenEndsTheRunningQuery) {
    Open();
    // A service that never answers: it holds each connection until the game closes it.
    server.SetHandler([](int fd, const std::string &) { WaitForClientToClose(fd); });
    Type("hello there");
    // Waits until the request has reached the server, so that leaving the screen interrupts a
    // query in flight and not one that has yet to connect.
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_FALSE(ScreenPhoneTheBaronTestAccess(screen).ready);
    EXPECT_STREQ("Hmm...", Speech());
    g_ScreenManager.PopScreen(&screen, false);
    Update(0.5f);
    ASSERT_TRUE(WaitFor("the left query's end", [this] {
        return ScreenPhoneTheBaronTestAccess(screen).query.done.load();
    }));
    EXPECT_FALSE(ScreenPhoneTheBaronTestAccess(screen).query.success.load());

    // Set by hand so that the check after the return means something: had the dropped failure been
    // applied, he would be sad instead of idle.
    HeadMedium.SetEmotion(EMOTION_IDLE);
    g_ScreenManager.PushScreen(&screen, 0);
    Update(1.0f);
    EXPECT_TRUE(ScreenPhoneTheBaronTestAccess(screen).ready);
    EXPECT_EQ(EMOTION_IDLE, HeadMedium.GetEmotion());
    EXPECT_STREQ("Hello there.", Speech());
    server.SetReply(HttpOk(Reply("", " <node action=\"Speak\" text=\"Indeed.\" />\n")));
    Type("hello again");
    Finish();
    EXPECT_STREQ("Indeed.", Speech());
}

TEST_F(PhoneTest, ReplyTextsAreShownAsPlainTextAndTheCountIsStored) {
    Open();
    // The rows build on each other: the count of 0 in row two is not stored, so the 7 from row one
    // remains. A count with no value stores 2. Each bar in a text is doubled, so "a|b" becomes
    // "a||b" and the text box does not read it as a tag.
    struct Case {
        std::string info;
        std::string actions;
        const char *speech;
        const char *stored;
    } cases[] = {
        {" <node id=\"num_secrets\" value=\"7\" />\n", " <node action=\"Speak\" text=\"a|b\" />\n",
         "a||b", "7"},
        {" <node id=\"num_secrets\" value=\"0\" />\n", " <node action=\"Emote\" value=\"RAGE\" />\n",
         "Hmm...", "7"},
        {" <node id=\"num_secrets\" />\n", " <node action=\"Dance\" />\n", "Pardon?", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speech);
        server.SetReply(HttpOk(Reply(c.info, c.actions)));
        Type("tell me");
        Finish();
        EXPECT_STREQ(c.speech, Speech());
        EXPECT_STREQ(c.stored, profile.GetValue("SECRET_SERVER", "num_secrets", "value"));
    }
    // Checks the last row only: an unknown action leaves him confused, unlike a failed query,
    // which makes him sad.
    EXPECT_EQ(EMOTION_CONFUSED, HeadMedium.GetEmotion());

    // The greeting's message replaces the "..." it shows; an image tag comes out as text.
    server.SetReply(HttpOk(Reply(" <node id=\"message\" value=\"|i:http://x/y.png|hi\" />\n", "")));
    screen.StartGreeting();
    EXPECT_STREQ("...", Speech());
    Finish();
    EXPECT_STREQ("||i:http://x/y.png||hi", Speech());
}

TEST_F(PhoneTest, TheCoinRowShowsTheSecretsFound) {
    Open();
    UIComp *row = screen.GetComp("Secrets");
    ASSERT_NE(nullptr, row);
    // With nothing stored the row has 10 coins; a stored count is held between 0 and 100, so
    // "100000" draws 100 and "-4" draws none.
    struct Case {
        const char *offered; // null: none stored
        int found;
        int coins;
        int white;
    } cases[] = {{"10", 3, 10, 3}, {nullptr, 0, 10, 0}, {"100000", 2, 100, 2}, {"1", 1, 1, 1},
                 {"-4", 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offered ? c.offered : "none");
        profile.RemoveCategory("SECRETS");
        profile.RemoveCategory("SECRET_SERVER");
        if (c.offered != nullptr)
            profile.SetValue("SECRET_SERVER", "num_secrets", "value", c.offered);
        for (int i = 0; i < c.found; i++)
            profile.SetValue("SECRETS", ("s" + std::to_string(i)).c_str(), "found", "1");
        recorder->Clear();
        screen.DrawSecretsCounter(row);
        std::vector<KvRecorder::Call> calls = recorder->Calls();
        int coins = 0, white = 0;
        // The calls are read in the order they were made, so each coin takes the first colour
        // component of the latest SetColor before it. A coin counts as white only at exactly 1.0.
        float shade = 1.0f;
        std::vector<float> xs;
        for (const KvRecorder::Call &call : calls) {
            if (call.row == "SetColor")
                shade = call.numbers[0];
            if (call.row != "DrawBitmapRS")
                continue;
            coins++;
            white += shade == 1.0f;
            xs.push_back(call.numbers[0]);
        }
        EXPECT_EQ(c.coins, coins);
        EXPECT_EQ(c.white, white);
        // The first and last coins sit at the two ends of the row, so 10 coins leave nine gaps.
        // One coin has no gap to divide the width by and stays at the start; with no coins xs is
        // empty and must not be read.
        if (coins > 1) {
            EXPECT_FLOAT_EQ(row->GetAlignedPosition().x, xs.front());
            EXPECT_NEAR(row->GetAlignedPosition().x + row->GetWidth(), xs.back(), 0.01f);
        } else if (coins == 1) {
            EXPECT_FLOAT_EQ(row->GetAlignedPosition().x, xs.front());
        }
    }
}

} // namespace
