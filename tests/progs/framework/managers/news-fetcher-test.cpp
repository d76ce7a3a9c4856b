// The news fetcher against a small news service on 127.0.0.1: what it asks, what it makes of the
// replies, when it asks again, when it shows an item, what it reports and remembers.
// test-labels: threads
#include "screens/news-fetcher.h"

#include <string.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "atomic-file.h"
#include "bitmap.h"
#include "http.h"
#include "managers/web-query.h"
#include "news-test-env.h"
#include "screens/screen.h"
#include "wait-for.h"

namespace {

// Holds attributes only; each test passes it through NewsBody before serving it. It names one
// allowed event, so the display test can first offer a different event and see the item held back.
const char kItem[] =
    "id=\"c1\" image=\"news/small.png\" link=\"http://maker.example/x\" variant=\"A\" "
    "tags=\"t1\" allowed_events=\"Before_Menu\" skip_text=\"Later\"";

// Builds a whole reply body in which only the id and the allowed events vary. With the default,
// allowed_events is sent as an empty value, and such an item is shown at whatever event is offered
// first.
std::string Item(const std::string &id, const std::string &allowed = "") {
    return NewsBody("id=\"" + id + "\" image=\"news/small.png\" variant=\"A\" allowed_events=\"" +
                    allowed + "\"");
}

// Encoding works on bytes, not characters: the two-byte é becomes %C3%A9 while the t between
// stays. The slash is left alone too, and a null value encodes to the empty string.
TEST(NewsQuery, ValuesArePercentEncodedButPlainOnesStayAsTheyAre) {
    struct Case {
        const char *value;
        std::string encoded;
    } cases[] = {
        {"LINUX/LARGE-1.0_x~", "LINUX/LARGE-1.0_x~"}, {"a b", "a%20b"},
        {"x&event=won", "x%26event%3Dwon"},           {"?#%+\r\n", "%3F%23%25%2B%0D%0A"},
        {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},       {nullptr, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.encoded, UrlEncode(c.value)) << (c.value ? c.value : "(null)");
    // The first pair directly follows the '?', the second is joined with '&'. A null value still
    // leaves its key in the query, as "b=".
    std::string query = "http://host/?";
    AppendQueryPair(&query, "a", "1 2");
    AppendQueryPair(&query, "b", nullptr);
    EXPECT_EQ("http://host/?a=1%202&b=", query);
}

// One start configuration. The tags text is appended as it stands to the expected query, so it
// carries its own leading '&' and is empty when no tags are sent.
struct RequestCase {
    const char *features;
    bool developer;
    const char *tags;
};

// Names the case in test listings (not by its bytes).
void PrintTo(const RequestCase &c, std::ostream *os) {
    *os << c.features << (c.developer ? " in developer mode" : "");
}

// NewsTest already derives from ::testing::Test, so only the parameter interface is mixed in;
// TestWithParam would bring in a second Test base.
class NewsRequestTest : public NewsTest, public ::testing::WithParamInterface<RequestCase> {};

// The body must be set before Boot, because the first frame inside Boot already fetches and Boot
// waits for that fetch. Comparing the whole vector checks the query and also that exactly one
// fetch was made.
TEST_P(NewsRequestTest, TheStartFetchesWithTheClientsQuery) {
    SetNewsBody(NewsBody(kItem));
    Boot(GetParam().features, GetParam().developer);
    EXPECT_EQ((std::vector<std::string>{"GET /?" + ClientQuery() + GetParam().tags + " HTTP/1.0"}),
              FetchLines());
}

// All four combinations are listed to pin that the test tag needs both the TEST_NEWS feature and
// developer mode; either one alone leaves the query unchanged.
INSTANTIATE_TEST_SUITE_P(Modes, NewsRequestTest,
                         ::testing::Values(RequestCase{"NEWS", false, ""},
                                           RequestCase{"NEWS,TEST_NEWS", false, ""},
                                           RequestCase{"NEWS", true, ""},
                                           RequestCase{"NEWS,TEST_NEWS", true, "&tags=TEST_MODE"}));

TEST_F(NewsTest, AnItemWhoseImageFitsIsReadyWithEveryValue) {
    SetNewsBody(NewsBody("id=\"c1\" image=\"" + server.Url("/img/small.png") +
                         "\" link=\"http://maker.example/x\" variant=\"A\" tags=\"t1\" "
                         "allowed_events=\"Before_Menu\" skip_text=\"Later\""));
    Boot();
    const NewsItem &item = g_NewsFetcher.GetItem();
    ASSERT_TRUE(item.ready);
    EXPECT_STREQ("c1", item.id.Get());
    EXPECT_STREQ("http://maker.example/x", item.link.Get());
    EXPECT_STREQ("A", item.variant.Get());
    EXPECT_STREQ("t1", item.tags.Get());
    EXPECT_STREQ("Before_Menu", item.allowed_events.Get());
    EXPECT_STREQ("Later", item.skip_text.Get());
    // The image came from the service too.
    ASSERT_NE(nullptr, item.bitmap);
    EXPECT_EQ(100, item.bitmap->width);
    EXPECT_EQ(50, item.bitmap->height);
    EXPECT_EQ(1u, LinesStartingWith("GET /img/small.png").size());
    // Missing values are empty; a value far from the end of the reply reads as empty.
    NewsReply reply;
    std::string text =
        NewsBody("link=\"" + std::string(1100, 'l') + "\" image=\"news/small.png\" id=\"c2\"");
    // The link value alone is 1100 characters and is followed by the image and the id, so it
    // starts more than 1100 characters before the end and reads as "". The id stands last and is
    // still found. The variant does not occur in the text at all and is checked as null.
    EXPECT_TRUE(NewsFetcher::ParseReply(text.c_str(), &reply));
    EXPECT_STREQ("c2", reply.id.Get());
    EXPECT_STREQ("", reply.link.Get());
    EXPECT_TRUE(reply.variant.IsNull());
}

// All cases share one boot, and each takes a new ten-minute slot so that its fetch is due. The
// silence case has to stay last: its short timeouts and its handler are not put back afterwards.
TEST_F(NewsTest, RepliesWithoutAUsableItemLeaveNoneReadyAndSaySo) {
    Boot();
    struct Case {
        const char *what;
        // A complete HTTP response, status line included, since the cases vary the status as well
        // as the body. The too-long body is 1 + 8998 + 1 = 9000 characters, the size its message
        // quotes.
        std::string reply;
        RecordingLog::Kind kind;
        std::string message; // "" for none
        int timeout_ms;
    } cases[] = {
        {"no id", HttpOk("{}"), RecordingLog::PRINT, "Pravel News: Missing news id tag.\n", 0},
        {"not found", HttpReply("HTTP/1.0 404 Not Found", "", "gone"), RecordingLog::PRINT,
         "Connection failure (http returns -3)\n", 0},
        {"too long", HttpOk("{" + std::string(8998, ' ') + "}"), RecordingLog::PRINT,
         "Returned buffer fails sanity check (size 9000)\n", 0},
        {"empty", HttpOk(""), RecordingLog::PRINT, "Returned buffer fails sanity check (size 0)\n",
         0},
        {"no braces", HttpOk("id=\"c1\""), RecordingLog::LOG, "Failed {} check ('id=\"c1\"').\n",
         0},
        {"short id", HttpOk(Item("a")), RecordingLog::PRINT,
         "Pravel News: news id 'a' too short.\n", 0},
        {"no image", HttpOk(NewsBody("id=\"c1\"")), RecordingLog::PRINT,
         "Pravel News: Missing image tag.\n", 0},
        {"no such image", HttpOk(NewsBody("id=\"c1\" image=\"news/none.png\"")), RecordingLog::LOG,
         "Pravel News: Unable to load received bitmap (news/none.png)\n", 0},
        {"too wide for the area", HttpOk(NewsBody("id=\"big\" image=\"news/wide.png\"")),
         RecordingLog::PRINT, "", 0},
        {"silence", "", RecordingLog::PRINT, "", 300},
    };
    // Boot has already fetched once, so the count starts from there, and each case must add
    // exactly one request, even when its reply is refused.
    size_t fetches = FetchLines().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing per case lets the check below demand exactly one matching line, whatever
        // earlier cases logged.
        log->Clear();
        if (c.timeout_ms > 0) {
            KVI_SetHttpTimeouts(c.timeout_ms, c.timeout_ms);
            // The handler sends nothing and holds the connection until the client gives up, so the
            // fetch can end only through the 300 ms timeouts set above.
            server.SetHandler([](int fd, const std::string &) { WaitForClientToClose(fd); });
        }
        SetNewsReply(c.reply);
        FetchInNextSlot();
        EXPECT_EQ(++fetches, FetchLines().size());
        EXPECT_FALSE(g_NewsFetcher.GetItem().ready);
        EXPECT_FALSE(g_NewsFetcher.IsNewsReady());
        // An empty message means that the log is not checked for this case, not that the log must
        // be empty.
        if (!c.message.empty()) {
            EXPECT_EQ(1, log->Count(c.kind, c.message));
        }
    }
    // The image that does not fit is let go; the item is kept as not ready.
    // (The too-wide case ran before the silence, which stores nothing.)
    EXPECT_STREQ("big", g_NewsFetcher.GetItem().id.Get());
    EXPECT_EQ(nullptr, g_NewsFetcher.GetItem().bitmap);
}

// The steps build on each other, because each is judged against the slot of the last fetch. 12:09
// shares a slot with 12:00, and 12:10 opens the next. Changing only the month, with day, hour and
// slot the same, is not enough, while a new hour or day is.
TEST_F(NewsTest, OutsideDeveloperModeAFetchIsDueOncePerTenMinuteSlot) {
    Boot();
    ASSERT_EQ(1u, FetchLines().size());
    struct Step {
        const char *what;
        int month, day, hour, minute;
        float play_seconds; // 0: FetchIfDue; else Update with that step
        bool fetches;
    } steps[] = {
        {"the first minute of play after the start", 3, 14, 12, 0, 60.0f, true},
        {"the same slot", 3, 14, 12, 9, 0.0f, false},
        {"the next slot", 3, 14, 12, 10, 0.0f, true},
        {"another month alone", 4, 14, 12, 15, 0.0f, false},
        {"another hour", 4, 14, 13, 15, 0.0f, true},
        {"another day", 4, 15, 13, 15, 0.0f, true},
        {"half a minute of play", 4, 15, 14, 0, 30.0f, false},
        {"the second whole minute of play", 4, 15, 14, 0, 30.0f, true},
    };
    size_t fetches = 1;
    // In the last two steps the hour is already new, yet 30 seconds of play fetch nothing; the
    // fetch comes when 30 + 30 completes a minute. Update looks for a due fetch only at whole
    // minutes of play.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        boot.core.clock.SetLocalDate(2026, s.month, s.day, s.hour, s.minute, 0);
        if (s.play_seconds > 0.0f)
            g_NewsFetcher.Update(s.play_seconds);
        else
            g_NewsFetcher.FetchIfDue();
        // Waiting even where no fetch is expected gives one started by mistake the time to reach
        // the service and be counted.
        WaitForFetch();
        if (s.fetches)
            fetches++;
        EXPECT_EQ(fetches, FetchLines().size());
    }
}

// Minute 10 is already a new slot when the application goes to the background, but the fetch is
// made only on the return. Minute 19 still belongs to that slot; minute 20 starts another.
TEST_F(NewsTest, ComingBackFromTheBackgroundFetchesWhenAFetchIsDue) {
    Boot();
    ASSERT_EQ(1u, FetchLines().size());
    struct Step {
        const char *what;
        int minute;
        int background; // the event's flag
        bool fetches;
    } steps[] = {
        {"going to the background", 10, 1, false},
        {"coming back in a new slot", 10, 0, true},
        {"coming back again in the same slot", 19, 0, false},
        {"coming back in the next slot", 20, 0, true},
    };
    size_t fetches = 1;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        boot.core.clock.SetLocalDate(2026, 3, 14, 12, s.minute, 0);
        KvEvent event;
        // Zeroing the event leaves type and flag as the only fields with a value, so no stray data
        // reaches the screen manager.
        memset(&event, 0, sizeof(event));
        event.type = KV_EVENT_ACTIVATION;
        event.flag = s.background;
        g_ScreenManager.OnEvent(&event);
        EXPECT_EQ(s.background == 0, g_ScreenManager.IsApplicationActive());
        WaitForFetch();
        if (s.fetches)
            fetches++;
        EXPECT_EQ(fetches, FetchLines().size());
    }
}

TEST_F(NewsTest, InDeveloperModeEveryMinuteOfPlayFetchesButNeverTwoAtOnceOrOverAWaitingItem) {
    Boot("NEWS", true);
    ASSERT_EQ(1u, FetchLines().size());
    // Play time counts only once every screen is preloaded.
    g_ScreenManager.SetAllScreensPreloaded(false);
    // This minute must not be saved up: it adds no fetch, and the same step after preloading adds
    // exactly one.
    g_ScreenManager.Update(60.0f);
    WaitForFetch();
    EXPECT_EQ(1u, FetchLines().size());
    g_ScreenManager.SetAllScreensPreloaded(true);
    g_ScreenManager.Update(60.0f);
    WaitForFetch();
    EXPECT_EQ(2u, FetchLines().size());
    g_NewsFetcher.FetchIfDue(); // the same minute and slot
    WaitForFetch();
    EXPECT_EQ(3u, FetchLines().size());

    // A service that takes its time: no second fetch starts meanwhile.
    std::atomic<bool> answer{false};
    // The handler runs off the test thread and keeps the fetch open until the flag is set, hence
    // the atomic.
    server.SetHandler([&answer](int fd, const std::string &) {
        WaitFor("the test's word to answer", [&answer] { return answer.load(); });
        SendAll(fd, HttpOk("{}"));
    });
    g_NewsFetcher.FetchIfDue();
    // Three fetches came before, so the fourth request is the slow one. Waiting for it ensures
    // that the service is holding a fetch when the two further attempts are made.
    ASSERT_TRUE(server.WaitForRequests(4));
    EXPECT_TRUE(g_NewsFetcher.IsFetchRunning());
    g_NewsFetcher.FetchIfDue();
    g_NewsFetcher.Update(60.0f);
    // Released only after both attempts, so each of them met a running fetch.
    answer = true;
    WaitForFetch();
    EXPECT_EQ(4, server.Connections());

    // An item that waits to be shown stops further fetches.
    server.SetReply(HttpOk(Item("c1")));
    g_NewsFetcher.FetchIfDue();
    WaitForFetch();
    ASSERT_TRUE(g_NewsFetcher.GetItem().ready);
    g_NewsFetcher.FetchIfDue();
    g_NewsFetcher.Update(60.0f);
    WaitForFetch();
    // Connections are counted rather than fetch lines, so an attempt that merely connected would
    // show up too.
    EXPECT_EQ(5, server.Connections());
}

TEST_F(NewsTest, AnItemIsShownAfterNinetySecondsAtAnEventItAllowsAndReportedAndRemembered) {
    SetNewsBody(NewsBody(kItem));
    Boot();
    ASSERT_TRUE(g_NewsFetcher.GetItem().ready);
    // Not in the first 90 seconds of the run, not even at the last millisecond of them.
    boot.core.clock.AdvanceMs(90000.0 - kv->GetTime());
    // The clock must stand exactly on the limit for the next check to mean anything: at 90000 ms
    // the item is held back, at 90001 ms it is ready.
    ASSERT_EQ(90000, kv->GetTime());
    EXPECT_FALSE(g_NewsFetcher.IsNewsReady());
    g_NewsFetcher.ShowNewsIfReady("Before_Menu");
    EXPECT_FALSE(g_NewsFetcher.IsNewsScreenInStack());
    boot.core.clock.AdvanceMs(1.0);
    EXPECT_TRUE(g_NewsFetcher.IsNewsReady());
    // Only at the event the item names.
    g_NewsFetcher.ShowNewsIfReady("Before_Game");
    EXPECT_FALSE(g_NewsFetcher.IsNewsScreenInStack());
    g_NewsFetcher.ShowNewsIfReady("Before_Menu");
    EXPECT_TRUE(g_NewsFetcher.IsNewsScreenInStack());
    // Showing uses the item up: it stops being ready, its id joins the seen list, and the file is
    // written before ShowNewsIfReady returns.
    EXPECT_FALSE(g_NewsFetcher.GetItem().ready);
    EXPECT_TRUE(g_NewsFetcher.IsNewsSeen("c1"));
    EXPECT_EQ("OLD_NEWS=c1", SeenFile());
    // The report is sent from a thread of its own, so the second request, after the fetch, has to
    // be awaited before the lines are read.
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_EQ((std::vector<std::string>{"GET /?campaign_id=c1&variant=A&event=shown&" +
                                        ClientQuery() + " HTTP/1.0"}),
              ReportLines());
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT,
                            "HttpRequest: 'http://127.0.0.1:" + std::to_string(server.port()) +
                                "/?campaign_id=c1&variant=A&event=shown&" + ClientQuery() + "'\n"));
    // While it is on show nothing is fetched.
    FetchInNextSlot();
    // The slot is new and no item is waiting any more, so what holds this fetch back is the news
    // still on show.
    EXPECT_EQ(1u, FetchLines().size());
}

// No item names this event, so the display can rest only on the empty allowed_events value.
TEST_F(NewsTest, AnItemWithoutAllowedEventsIsShownAtTheFirstOffer) {
    SetNewsBody(Item("c1"));
    Boot();
    PassNinetySeconds();
    g_NewsFetcher.ShowNewsIfReady("Before_Anything");
    EXPECT_TRUE(g_NewsFetcher.IsNewsScreenInStack());
}

// Unencoded, this id would add a second event pair, and the space would end the request target
// early. Encoded, it travels as the single value c%201%26event%3Dwon.
TEST_F(NewsTest, ReportedValuesCannotAddPairsOrBreakTheRequestLine) {
    SetNewsBody(NewsBody("id=\"c 1&event=won\" image=\"news/small.png\" variant=\"A B\""));
    Boot();
    PassNinetySeconds();
    g_NewsFetcher.ShowNewsIfReady("Before_Menu");
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_EQ((std::vector<std::string>{"GET /?campaign_id=c%201%26event%3Dwon&variant=A%20B&"
                                        "event=shown&" +
                                        ClientQuery() + " HTTP/1.0"}),
              ReportLines());
}

TEST_F(NewsTest, TheNinthItemShownLeavesTheEightNewestInTheFile) {
    // Ids of 32 characters make a list longer than 256 characters; it still reads back whole.
    std::string file = "OLD_NEWS=";
    std::vector<std::string> ids;
    for (int i = 1; i <= 8; i++) {
        // Each id is 31 equal letters and a digit, "bbb…b1" up to "iii…i8". Eight of them with
        // seven commas make 8 * 32 + 7 = 263 characters.
        ids.push_back(std::string(31, 'a' + i) + std::to_string(i));
        file += (i > 1 ? "," : "") + ids.back();
    }
    SetNewsBody(Item(ids[7]));
    // It has to be set before Boot, which writes the file after the core is up and before the
    // first frame starts the fetcher.
    seen_file = file;
    Boot();
    ASSERT_EQ(8, g_NewsFetcher.GetNumSeen());
    for (const std::string &id : ids)
        EXPECT_TRUE(g_NewsFetcher.IsNewsSeen(id.c_str())) << id;
    // A seen item is not taken again.
    EXPECT_FALSE(g_NewsFetcher.GetItem().ready);

    SetNewsBody(Item("n9"));
    FetchInNextSlot();
    PassNinetySeconds();
    g_NewsFetcher.ShowNewsIfReady("Before_Menu");
    ASSERT_TRUE(g_NewsFetcher.IsNewsScreenInStack());
    // The oldest id, ids[0], drops out; the seven after it keep their order and the new one goes
    // last, which makes eight again.
    std::string kept = "OLD_NEWS=";
    for (int i = 1; i < 8; i++)
        kept += ids[i] + ",";
    EXPECT_EQ(kept + "n9", SeenFile());
}

TEST_F(NewsTest, AFileWithoutItsHeaderIsNotTakenAsSeenNews) {
    seen_file = "NEWS=c1,c2";
    Boot();
    EXPECT_EQ(0, g_NewsFetcher.GetNumSeen());
    // Boot swaps in a fresh log recorder at its end, so the message from the first load is not in
    // it. Loading again by hand puts exactly one there.
    EXPECT_FALSE(g_NewsFetcher.LoadSeenNews());
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "Pravel news: bad header\n"));
    EXPECT_EQ(0, g_NewsFetcher.GetNumSeen());
}

// A save hook that returns false makes the save fail.
bool FailTheSave(const char *) { return false; }

TEST_F(NewsTest, AFailedSaveLeavesTheSeenFileAsItWas) {
    seen_file = "OLD_NEWS=old1,old2";
    SetNewsBody(Item("c1"));
    Boot();
    PassNinetySeconds();
    KVI_SetSaveFaultHook(FailTheSave);
    g_NewsFetcher.ShowNewsIfReady("Before_Menu");
    // The hook is global and is removed before the ASSERT below, which could leave the test early
    // and keep it in place for later saves.
    KVI_SetSaveFaultHook(nullptr);
    ASSERT_TRUE(g_NewsFetcher.IsNewsScreenInStack());
    EXPECT_EQ("OLD_NEWS=old1,old2", SeenFile());
}

// The served id is the one in the file, yet the item becomes ready, because in developer mode the
// list starts empty.
TEST_F(NewsTest, DeveloperModeReadsNoSeenFileWritesItAndReportsNothing) {
    seen_file = "OLD_NEWS=c1";
    SetNewsBody(Item("c1"));
    Boot("NEWS", true);
    EXPECT_EQ(0, g_NewsFetcher.GetNumSeen());
    ASSERT_TRUE(g_NewsFetcher.GetItem().ready);
    PassNinetySeconds();
    g_NewsFetcher.ShowNewsIfReady("Before_Menu");
    EXPECT_TRUE(g_NewsFetcher.IsNewsScreenInStack());
    EXPECT_EQ("OLD_NEWS=c1", SeenFile());
    // Asks for a report directly, besides the one that showing would make; neither may reach the
    // service.
    g_NewsFetcher.ReportEvent("skipped");
    // Only the fetch reached the service.
    EXPECT_EQ(1u, server.RequestLines().size());
    EXPECT_TRUE(ReportLines().empty());
}

// Stands in for the engine's thread creation and returns a null handle, as a failed start does.
KvThreadHandle RefuseThread(const char *, KvThreadFunction, void *, int) { return nullptr; }

TEST_F(NewsTest, ThreadsThatDoNotStartLeaveTheFetcherFreeToTryAgain) {
    SetNewsBody(Item("c1"));
    Boot();
    // The real function is put back before the last part, which needs a working thread for its
    // fetch.
    auto create_thread = kv->CreateThread;
    kv->CreateThread = RefuseThread;
    g_NewsFetcher.ReportEvent("skipped");
    minute_ += 10;
    boot.core.clock.SetLocalDate(2026, 3, 14, 12, minute_, 0);
    // The clock was moved to a new slot first, so the slot rule cannot be what keeps this start
    // from fetching.
    g_NewsFetcher.Reset();
    g_NewsFetcher.Start(960, 600);
    kv->CreateThread = create_thread;
    EXPECT_FALSE(g_NewsFetcher.IsFetchRunning());
    EXPECT_EQ(1, log->Count(RecordingLog::LOG,
                            "NewsFetcher: the thread 'Pravel_news_fetcher' did not start.\n"));
    EXPECT_EQ(1, log->Count(RecordingLog::LOG,
                            "NewsFetcher: the thread 'Pravel_news_result' did not start.\n"));
    // The next minute of play fetches.
    g_NewsFetcher.Update(60.0f);
    WaitForFetch();
    // Boot's fetch and this one. The refused start sent nothing, and though the clock has not
    // moved since, it does not block the new fetch.
    EXPECT_EQ(2u, FetchLines().size());
}

TEST_F(NewsTest, WithoutAServiceAddressNothingIsFetchedAndThatIsSaidOnce) {
    Boot("NEWS", false, false);
    // Boot ended with a new recorder, so the start is repeated to have the message logged where
    // the test can count it. The start and two later attempts together give one line.
    g_NewsFetcher.Reset();
    g_NewsFetcher.Start(960, 600);
    FetchInNextSlot();
    FetchInNextSlot();
    EXPECT_FALSE(g_NewsFetcher.IsFetchRunning());
    EXPECT_EQ(0, server.Connections());
    EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG, "no product value news_url"));
}

} // namespace
