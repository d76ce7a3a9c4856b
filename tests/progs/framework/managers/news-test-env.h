// The news over a booted framework: the headless core with the feature NEWS, a 1000 x 750 display
// (a news area of 960 x 600), locale "en", the shipped news screen UI, two images in res://news/
// and the news service played by a TinyServer on 127.0.0.1. The first frame starts the fetcher,
// which fetches at once. Test thread only; the fetcher's threads are waited for in real time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework-boot.h"
#include "framework-stubs.h"
#include "http.h"
#include "korva-string.h"
#include "managers/news-fetcher.h"
#include "recording-log.h"
#include "screens/screen-manager.h"
#include "temp-tree.h"
#include "test-bitmap.h"
#include "tiny-server.h"

// An item reply of the service (the text between the braces is the caller's).
inline std::string NewsBody(const std::string &inside) { return "{" + inside + "}"; }

class NewsTest : public ::testing::Test {
  protected:
    // The reply to fetches; reports are answered "200 OK".
    void SetNewsReply(const std::string &reply) {
        std::lock_guard<std::mutex> guard(*reply_lock_);
        *news_reply_ = reply;
    }
    void SetNewsBody(const std::string &body) { SetNewsReply(HttpOk(body)); }

    // Boots and runs the first frame; waits for the fetch that the start makes.
    void Boot(const std::string &features = "NEWS", bool developer = false, bool with_url = true) {
        ASSERT_TRUE(server.ok());
        std::string png = ImageBytes(100, 50);
        ASSERT_FALSE(png.empty());
        server.SetHandler([this, png](int fd, const std::string &request) {
            if (request.compare(0, 9, "GET /img/") == 0) {
                SendAll(fd, HttpOk(png));
                return;
            }
            std::string reply = HttpOk("");
            if (request.compare(0, 14, "GET /?version=") == 0) {
                std::lock_guard<std::mutex> guard(*reply_lock_);
                reply = *news_reply_;
            }
            SendAll(fd, reply);
        });
        boot.Configure(features, "", developer);
        boot.config.application += " locale=\"en\"";
        if (with_url)
            boot.config.application += " news_url=\"" + server.Url("/?") + "\"";
        boot.config.variants = "<node id=\"LINUX\" resolutions=\"1000x750\" />";
        ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath("news/small.png"), 100, 50,
                                   Rgba{200, 10, 10, 255}));
        ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath("news/wide.png"), 961, 10,
                                   Rgba{10, 10, 200, 255}));
        for (const char *file : {"ui/fw/Pravel-news.lua", "ui/fw/Pravel-news-events.lua"}) {
            std::string shipped =
                TempTree::Read(std::string(KV_TEST_DATA_DIR "/../../res/") + file);
            ASSERT_TRUE(boot.core.tree.WriteRes(file, shipped)) << file;
        }
        boot.core.clock.SetLocalDate(2026, 3, 14, 12, 0, 0);
        KVI_SetHttpTimeouts(2000, 2000);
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
        EXPECT_TRUE(CoreBoot::WaitForEngineThreads());
        boot.core.Shutdown();
        log.reset();
    }

    // PNG bytes of an image of that size (made in the boot's own tree: a second tree would take
    // the core's folders over).
    std::string ImageBytes(int width, int height) {
        std::string path = boot.core.tree.UserPath("scratch/image.png");
        if (!WriteImageFile(path, width, height, Rgba{1, 2, 3, 255}))
            return "";
        return TempTree::Read(path);
    }

    static void WaitForFetch() {
        EXPECT_TRUE(WaitUntil([] { return !g_NewsFetcher.IsFetchRunning(); }));
    }
    // A fetch now, in a new ten-minute slot of the day; waits for it.
    void FetchInNextSlot() {
        minute_ += 10;
        boot.core.clock.SetLocalDate(2026, 3, 14, 12 + minute_ / 60, minute_ % 60, 0);
        g_NewsFetcher.FetchIfDue();
        WaitForFetch();
    }
    // The run has lasted more than 90 seconds.
    void PassNinetySeconds() { boot.core.clock.AdvanceMs(90001.0); }

    std::vector<std::string> FetchLines() const { return LinesStartingWith("GET /?version="); }
    std::vector<std::string> ReportLines() const { return LinesStartingWith("GET /?campaign_id="); }
    std::vector<std::string> LinesStartingWith(const std::string &start) const {
        std::vector<std::string> found;
        for (const std::string &line : server.RequestLines())
            if (line.compare(0, start.size(), start) == 0)
                found.push_back(line);
        return found;
    }

    std::string SeenFile() const {
        return TempTree::Read(boot.core.tree.UserPath("Pravel-news.txt"));
    }

    // The query every request carries after its own pairs.
    static std::string ClientQuery() {
        return "version=1.0&app=test&platform=LINUX&form_factor=LARGE&locale=en&area_size=960x600";
    }

    std::shared_ptr<std::mutex> reply_lock_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::string> news_reply_ = std::make_shared<std::string>(HttpOk("{}"));
    int minute_ = 0;
    // The seen-news file the run starts with; none when empty.
    std::string seen_file;
    // The server outlives the boot: the core's shutdown waits for threads still talking to it.
    TinyServer server;
    FrameworkBoot boot;
    std::unique_ptr<RecordingLog> log;
};
