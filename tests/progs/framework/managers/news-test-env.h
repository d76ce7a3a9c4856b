// The news over a booted framework: the headless core with the feature NEWS and the news service
// (news-service.h) on 127.0.0.1. The first frame starts the fetcher, which fetches at once. Test
// thread only; the fetcher's threads are waited for in real time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework-boot.h"
#include "framework-stubs.h"
#include "korva-string.h"
#include "news-service.h"
#include "recording-log.h"
#include "screens/news-fetcher.h"
#include "screens/screen-manager.h"
#include "temp-tree.h"
#include "tiny-server.h"

class NewsTest : public ::testing::Test {
  protected:
    void SetNewsReply(const std::string &reply) { news.SetReply(reply); }
    void SetNewsBody(const std::string &body) { news.SetBody(body); }

    // Boots and runs the first frame; waits for the fetch that the start makes.
    void Boot(const std::string &features = "NEWS", bool developer = false, bool with_url = true) {
        boot.Configure(features, "", developer);
        ASSERT_TRUE(news.Prepare(boot, with_url));
        ASSERT_TRUE(boot.Boot());
        // The user folder is known once the configuration is read.
        if (!seen_file.empty()) {
            ASSERT_TRUE(boot.core.tree.WriteUser("Pravel-news.txt", seen_file));
        }
        boot.Frame();
        ASSERT_TRUE(g_NewsFetcher.IsStarted());
        WaitForFetch();
        // The start-up's threads (the fetch, profile saving) read the log rows the recorder
        // rewrites.
        ASSERT_TRUE(CoreBoot::WaitForEngineThreads());
        log.reset(new RecordingLog());
    }

    // Reports still under way end before the core goes, and the core before the recorder.
    void TearDown() override {
        NewsService::ForgetScreen();
        EXPECT_TRUE(boot.core.ShutdownAfterThreads());
        log.reset();
    }

    static void WaitForFetch() { EXPECT_TRUE(NewsService::WaitForFetch()); }
    // A fetch now, in a new ten-minute slot of the day; waits for it.
    void FetchInNextSlot() {
        minute_ += 10;
        boot.core.clock.SetLocalDate(2026, 3, 14, 12 + minute_ / 60, minute_ % 60, 0);
        g_NewsFetcher.FetchIfDue();
        WaitForFetch();
    }
    // The run has lasted more than 90 seconds.
    void PassNinetySeconds() { boot.core.clock.AdvanceMs(90001.0); }

    std::vector<std::string> FetchLines() const { return news.FetchLines(); }
    std::vector<std::string> ReportLines() const { return news.ReportLines(); }
    std::vector<std::string> LinesStartingWith(const std::string &start) const {
        return news.LinesStartingWith(start);
    }
    static std::string ClientQuery() { return NewsService::ClientQuery(); }

    std::string SeenFile() const {
        return TempTree::Read(boot.core.tree.UserPath("Pravel-news.txt"));
    }

    int minute_ = 0;
    // The seen-news file the run starts with; none when empty.
    std::string seen_file;
    // The service outlives the boot: the core's shutdown waits for threads still talking to it.
    NewsService news;
    TinyServer &server = news.server;
    FrameworkBoot boot;
    std::unique_ptr<RecordingLog> log;
};
