// Analytics over a booted framework, its service played by a small server on 127.0.0.1: the line
// the platform and the play log get, the request the "Analyst" thread sends, and what the
// features, the profile and odd texts change.
// test-labels: threads
#include "managers/analyst.h"

#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework-boot.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "recording-log.h"
#include "temp-tree.h"
#include "tiny-server.h"
#include "wait-for.h"

namespace {

// Follows an analytics event from a Lua or direct call to the places it can reach: the platform's
// "LogEvent" extension, a CSV file in the user's logs and an HTTP request. A fixture test calls
// Boot first with its features, which points the service address at the local server, hooks the
// platform and then starts recording the log; the other tests boot a framework of their own for
// each case. Requests leave on threads, so a test waits for the answers before counting them, and
// shuts the core down before claiming that nothing was sent.
class AnalystTest : public ::testing::Test {
  protected:
    // Called by each test rather than from SetUp, since the features differ. The application text
    // is appended to the configuration's attributes, so it has to begin with a space.
    void Boot(const std::string &features, bool developer = false,
              const std::string &application = "") {
        ASSERT_TRUE(server.ok());
        server.SetReply(HttpOk("thanks"));
        boot.Configure(features, "", developer);
        boot.config.application += " analytics_url=\"" + server.Url("/?") + "\"" + application;
        ASSERT_TRUE(boot.BootAndStart());
        ASSERT_NE(nullptr, g_ActiveProfile);
        boot.core.platform.extension_hook = [this](const char *key, const char *parameter) {
            if (KV_StrEqual(key, "LogEvent")) {
                // The hook and the tests share the list, so both sides take the lock. An event
                // without a parameter is kept as an empty line.
                std::lock_guard<std::mutex> guard(lines_lock);
                platform_lines.push_back(parameter ? parameter : "");
            }
        };
        // Profile saving started by the boot reads the log rows the recorder rewrites.
        ASSERT_TRUE(CoreBoot::WaitForEngineThreads());
        // Recording begins only now, so the counts in the tests leave out what the boot printed.
        log.reset(new RecordingLog());
    }

    // The "Analyst" threads end before the core goes, and the core before the recorder.
    void TearDown() override {
        // A test that used WaitForSenders has already shut the core down; this second call must
        // succeed as well.
        EXPECT_TRUE(boot.core.ShutdownAfterThreads());
        log.reset();
    }

    void Lua(const std::string &code) {
        ASSERT_TRUE(g_LuaManager.ExecLuaString(g_LuaManager.GetMainState(), code.c_str())) << code;
    }
    // Answers a copy made under the lock, so the caller can compare it without holding anything.
    std::vector<std::string> PlatformLines() {
        std::lock_guard<std::mutex> guard(lines_lock);
        return platform_lines;
    }
    // A log that was never written reads as an empty text, which the tests use to show that
    // nothing was stored.
    std::string PlayLog(const std::string &name) const {
        return TempTree::Read(boot.core.tree.UserPath("logs/playlog-" + name + ".csv"));
    }
    // Fits only names that need no change to serve as a file name; for others the test passes the
    // changed name to PlayLog.
    std::string ProfilePlayLog() const { return PlayLog(g_ActiveProfile->GetName().Get()); }
    // Every sending thread has ended once the core has shut down.
    void WaitForSenders() { EXPECT_TRUE(boot.core.ShutdownAfterThreads()); }
    std::string Udid() const { return std::to_string(g_ActiveProfile->GetRandomId()); }

    // Declared before the boot and so destroyed after it: the server is still there while the core
    // goes down.
    TinyServer server;
    FrameworkBoot boot;
    std::unique_ptr<RecordingLog> log;
    std::mutex lines_lock;
    std::vector<std::string> platform_lines;
};

TEST_F(AnalystTest, ALevelTimeGoesToThePlatformThePlayLogAndTheService) {
    Boot("ANALYST,ANALYST_LOCAL_STORE,ANALYST_LIVELOGGER");
    std::string udid = Udid();
    Lua("Analyst_LogEventLevelTime ('L', 42)");
    EXPECT_EQ(std::vector<std::string>{"LEVELTIME,level,L,time,42"}, PlatformLines());
    EXPECT_EQ("LEVELTIME,level,L,time,42\n", ProfilePlayLog());
    // The values counted are the pairs, here level and time, not the four texts in the line.
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "LogEvent ('LEVELTIME') with 2 values."));
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(
        (std::vector<std::string>{"GET /?app_id=test&version=1.0&platform=LINUX/LARGE&udid=" +
                                  udid + "&event_id=LEVELTIME&k[level]=L&k[time]=42 HTTP/1.0"}),
        server.RequestLines());
    // That the server has the request does not mean the sender has read the reply, so the printed
    // result needs a wait of its own.
    EXPECT_TRUE(WaitFor("the request's answer",
                        [this] { return log->Count(RecordingLog::PRINT, "ret:200\n") == 1; }));
}

TEST_F(AnalystTest, TheLuaFunctionsReadTheirArgumentsLikeLua) {
    Boot("ANALYST");
    // Without an event name nothing is logged, but a missing key or value becomes an empty text,
    // as in "E,,". A number serves as a name. The time is cut towards zero (41.9 gives 41, -41.9
    // gives -41), held at the largest int for 1e300, and is 0 for a string, even '42'. The level
    // time brings its own event name and so is logged even without arguments.
    struct Case {
        const char *code;
        const char *line; // null: nothing logged
    } cases[] = {
        {"Analyst_LogEvent ('START')", "START"},
        {"Analyst_LogEvent (7)", "7"},
        {"Analyst_LogEvent ()", nullptr},
        {"Analyst_LogEventWithKeyValue ('E', 'k', 3)", "E,k,3"},
        {"Analyst_LogEventWithKeyValue ('E')", "E,,"},
        {"Analyst_LogEventWithKeyValue (nil, 'k', 'v')", nullptr},
        {"Analyst_LogEventLevelTime ('L', 41.9)", "LEVELTIME,level,L,time,41"},
        {"Analyst_LogEventLevelTime ('L', -41.9)", "LEVELTIME,level,L,time,-41"},
        {"Analyst_LogEventLevelTime ('L', '42')", "LEVELTIME,level,L,time,0"},
        {"Analyst_LogEventLevelTime ('L', 1e300)", "LEVELTIME,level,L,time,2147483647"},
        {"Analyst_LogEventLevelTime ()", "LEVELTIME,level,,time,0"},
        // Commas are not escaped: the player's own file, read by the player's tools.
        {"Analyst_LogEventWithKeyValue ('E', 'k', 'a,b')", "E,k,a,b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        {
            // The block frees the lock before the Lua call: the hook takes the same mutex, and
            // holding it here would block the event for good.
            std::lock_guard<std::mutex> guard(lines_lock);
            platform_lines.clear();
        }
        Lua(c.code);
        EXPECT_EQ(c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{},
                  PlatformLines());
    }
}

TEST(AnalystBuilds, TheApplicationIdNamesTheBuild) {
    // The id is the configured one, or "test" here when none is given. The developer's suffix wins
    // over the beta one, so only one is added. A space in the id is escaped as %20, while the
    // suffix follows unchanged.
    struct Case {
        const char *features;
        bool developer;
        const char *application;
        const char *app_id;
    } cases[] = {
        {"ANALYST", false, "", "test"},
        {"ANALYST,BETA", false, "", "test_beta"},
        {"ANALYST,BETA", true, "", "test_devmode"},
        {"ANALYST", false, " analytics_id=\"a1\"", "a1"},
        {"ANALYST,BETA", false, " analytics_id=\"a1\"", "a1_beta"},
        {"ANALYST", true, " analytics_id=\"a 1\"", "a%201_devmode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.app_id);
        FrameworkBoot one;
        one.Configure(c.features, "", c.developer);
        // Nothing has to listen there: the live logger feature is off and the test only compares
        // the text of the address. With no pairs, it ends at the event's name.
        one.config.application += " analytics_url=\"http://127.0.0.1:9/?\"";
        one.config.application += c.application;
        ASSERT_TRUE(one.BootAndStart());
        ASSERT_NE(nullptr, g_ActiveProfile);
        EXPECT_EQ(std::string("http://127.0.0.1:9/?app_id=") + c.app_id +
                      "&version=1.0&platform=LINUX/LARGE&udid=" +
                      std::to_string(g_ActiveProfile->GetRandomId()) + "&event_id=E",
                  Analyst::MakeRequestUrl("http://127.0.0.1:9/?", "E", AnalystPairs()));
    }
}

TEST(AnalystBuilds, TheFeaturesChooseWhereEventsGo) {
    // ANALYST is the condition for everything: without it the other two features do nothing. Each
    // of those adds one destination, and AUTO_TESTING_MODE silences all of them, the platform
    // included.
    struct Case {
        const char *features;
        bool logged, stored, sent;
    } cases[] = {
        {"ANALYST", true, false, false},
        {"ANALYST,ANALYST_LOCAL_STORE", true, true, false},
        {"ANALYST,ANALYST_LIVELOGGER", true, false, true},
        {"ANALYST,ANALYST_LOCAL_STORE,ANALYST_LIVELOGGER,AUTO_TESTING_MODE", false, false, false},
        {"ANALYST_LOCAL_STORE,ANALYST_LIVELOGGER", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.features);
        TinyServer service;
        ASSERT_TRUE(service.ok());
        service.SetReply(HttpOk(""));
        // The hook writes into this list by reference, so it is declared outside the block and
        // outlives the framework.
        std::vector<std::string> lines;
        std::string play_log;
        {
            FrameworkBoot one;
            one.Configure(c.features);
            one.config.application += " analytics_url=\"" + service.Url("/?") + "\"";
            ASSERT_TRUE(one.BootAndStart());
            one.core.platform.extension_hook = [&lines](const char *key, const char *parameter) {
                if (KV_StrEqual(key, "LogEvent"))
                    lines.push_back(parameter ? parameter : "");
            };
            ASSERT_TRUE(CoreBoot::WaitForEngineThreads());
            // Made after the boot's threads have ended, and destroyed before the framework because
            // it is declared later.
            RecordingLog printed;
            // Copied now, because the name is needed for the file after the shutdown.
            std::string name = g_ActiveProfile->GetName().Get();
            ASSERT_TRUE(g_LuaManager.ExecLuaString(
                g_LuaManager.GetMainState(),
                "Analyst_LogEvent ('A') Analyst_LogEventLevelTime "
                "('L', 1) Analyst_LogEventWithKeyValue ('K', 'k', 'v')"));
            EXPECT_EQ(c.logged ? 3 : 0, printed.CountContaining(RecordingLog::PRINT, "LogEvent ("));
            // The shutdown would cancel requests still under way.
            if (c.sent) {
                EXPECT_TRUE(WaitFor("the three answers", [&printed] {
                    return printed.CountContaining(RecordingLog::PRINT, "ret:") == 3;
                }));
            }
            EXPECT_TRUE(CoreBoot::WaitForEngineThreads());
            one.core.Shutdown();
            // Read after the shutdown, when the log is complete, but inside the block, as the tree
            // belongs to this framework.
            play_log = TempTree::Read(one.core.tree.UserPath("logs/playlog-" + name + ".csv"));
        }
        EXPECT_EQ(c.logged ? 3u : 0u, lines.size());
        EXPECT_EQ(c.stored ? "A\nLEVELTIME,level,L,time,1\nK,k,v\n" : "", play_log);
        // Counted once the framework is gone, so a late request would show up here as well.
        EXPECT_EQ(c.sent ? 3 : 0, service.Connections());
    }
}

TEST_F(AnalystTest, OddTextsCannotBreakTheRequestOrAddPairs) {
    Boot("ANALYST,ANALYST_LIVELOGGER");
    std::string udid = Udid();
    // Each text holds a character that means something in a query: unescaped, the & would begin a
    // second pair and the = would split the value. The brackets round the key are the format's own
    // and stay.
    Lua("Analyst_LogEventWithKeyValue ('a b', 'k&x', 'v=1 2')");
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ((std::vector<std::string>{"GET /?app_id=test&version=1.0&platform=LINUX/LARGE&udid=" +
                                        udid + "&event_id=a%20b&k[k%26x]=v%3D1%202 HTTP/1.0"}),
              server.RequestLines());
    // The platform's line stays as written.
    EXPECT_EQ(std::vector<std::string>{"a b,k&x,v=1 2"}, PlatformLines());

    // The query is cut where the service's limit is.
    AnalystPairs pairs;
    pairs.Add(KeyValuePair("k", std::string(3000, 'v').c_str()));
    OwnedString query = Analyst::MakeEventQuery("E", pairs);
    // "event_id=E&k[k]=" takes 16 characters, so 2031 of the 3000 letters are left. The next check
    // shows that the beginning survives and only the end is lost.
    EXPECT_EQ(2047, query.Length());
    EXPECT_EQ(0, strncmp(query.Get(), "event_id=E&k[k]=vvv", 19));
}

TEST_F(AnalystTest, ThePlayLogIsNamedSafelyAndKeepsWholeLines) {
    Boot("ANALYST,ANALYST_LOCAL_STORE");
    // The space, both slashes and both dots each become an underscore, giving "a_b____c"; the name
    // can then no longer lead into another folder.
    g_ActiveProfile->SetName("a b/../c");
    Lua("Analyst_LogEvent ('A')");
    g_Analyst.LogEventWithKeyValue("B", "k", std::string(1500, 'x').c_str());
    Lua("Analyst_LogEvent ('C')");
    // The long line has 4 + 1500 characters and is cut to 1022, which leaves 1018 of the x. The
    // line break is added after the cut, so "C" still starts on a line of its own.
    std::string expected = "A\n" + ("B,k," + std::string(1500, 'x')).substr(0, 1022) + "\nC\n";
    EXPECT_EQ(expected, PlayLog("a_b____c"));
}

TEST_F(AnalystTest, WithoutAnActiveProfileNothingIsStoredOrSent) {
    Boot("ANALYST,ANALYST_LOCAL_STORE,ANALYST_LIVELOGGER");
    std::string name = g_ActiveProfile->GetName().Get();
    Profile *active = g_ActiveProfile;
    // Taken away for this single event and put back before the shutdown; the profile itself is
    // untouched.
    g_ActiveProfile = nullptr;
    Lua("Analyst_LogEvent ('A')");
    g_ActiveProfile = active;
    // Only when the senders have ended does a count of 0 connections prove anything.
    WaitForSenders();
    EXPECT_EQ(std::vector<std::string>{"A"}, PlatformLines());
    EXPECT_EQ("", PlayLog(name));
    EXPECT_EQ(0, server.Connections());
}

// Stands in for the platform's CreateThread; the null handle is how a thread that failed to start
// is reported.
KvThreadHandle RefuseThread(const char *, KvThreadFunction, void *, int) { return nullptr; }

TEST_F(AnalystTest, AnEventWhoseThreadDoesNotStartIsDropped) {
    Boot("ANALYST,ANALYST_LIVELOGGER");
    auto create_thread = kv->CreateThread;
    kv->CreateThread = RefuseThread;
    Lua("Analyst_LogEvent ('A')");
    // Put back at once, so that only this event's thread is refused. A failed assertion inside Lua
    // leaves just that helper, so this line runs even then.
    kv->CreateThread = create_thread;
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "Analyst: the thread 'Analyst' did not start.\n"));
    WaitForSenders();
    EXPECT_EQ(0, server.Connections());
}

TEST_F(AnalystTest, ABurstOfEventsReachesTheServiceWhole) {
    Boot("ANALYST,ANALYST_LIVELOGGER");
    for (int i = 0; i < 20; i++)
        g_Analyst.LogEventWithKeyValue("BURST", "n", std::to_string(i).c_str());
    // The answers are awaited, not just the requests, because a shutdown would cancel those still
    // under way.
    EXPECT_TRUE(WaitFor("the twenty answers",
                        [this] { return log->Count(RecordingLog::PRINT, "ret:200\n") == 20; }));
    std::vector<std::string> lines = server.RequestLines();
    // The requests may arrive in any order, so each number is looked for in all the lines and must
    // be found exactly once: none lost, none sent twice. Comparing the end of the line with "
    // HTTP/1.0" included keeps 1 from matching 11.
    for (int i = 0; i < 20; i++) {
        std::string wanted = "&event_id=BURST&k[n]=" + std::to_string(i) + " HTTP/1.0";
        int found = 0;
        for (const std::string &line : lines)
            found += line.size() > wanted.size() &&
                     line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0;
        EXPECT_EQ(1, found) << i;
    }
}

} // namespace
