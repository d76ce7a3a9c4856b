// The news screen over the shipped UI file, entered the way the fetcher shows an item: the
// image's entry animation, the close button, and what clicks open and report.
// test-labels: threads
#include "screens/screen-pravel-news.h"

#include <math.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "../managers/news-test-env.h"
#include "bitmap.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp.h"
#include "screens/screen.h"
#include "ui-comp-test-access.h"

namespace {

class NewsScreenTest : public NewsTest {
  protected:
    // Boots with an item of that link and shows it.
    void Show(const std::string &link) {
        SetNewsBody(NewsBody("id=\"c1\" image=\"news/small.png\" variant=\"A\" link=\"" + link +
                             "\" skip_text=\"Not now\""));
        Boot();
        ASSERT_TRUE(g_NewsFetcher.GetItem().ready);
        RecordOpenedUrls();
        PassNinetySeconds();
        g_NewsFetcher.ShowNewsIfReady("Before_Menu");
        ASSERT_TRUE(g_NewsFetcher.IsNewsScreenInStack());
        image = screen.GetComp<UICompImage>("NewsImage");
        close = screen.GetComp("Close");
        ASSERT_NE(nullptr, image);
        ASSERT_NE(nullptr, close);
    }

    // No fetcher thread runs once the boot is done, so the hook may be set here.
    void RecordOpenedUrls() {
        boot.core.platform.extension_hook = [this](const char *key, const char *parameter) {
            if (KV_StrEqual(key, "OpenURL")) {
                std::lock_guard<std::mutex> guard(urls_lock);
                opened_urls.push_back(parameter ? parameter : "");
            }
        };
    }
    std::vector<std::string> OpenedUrls() {
        std::lock_guard<std::mutex> guard(urls_lock);
        return opened_urls;
    }

    void Click(UIComp *comp) { EXPECT_TRUE(screen.OnCompClicked(comp, 510)); }

    // The report lines, sorted, once the reports sent so far have arrived and their threads
    // ended (the fetch was the first request). Each report has a thread of its own, so they may
    // arrive in any order.
    std::vector<std::string> Reports(size_t count) {
        EXPECT_TRUE(server.WaitForRequests(1 + count));
        EXPECT_TRUE(CoreBoot::WaitForEngineThreads());
        std::vector<std::string> lines = ReportLines();
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    ScreenPravelNews &screen = *GetScreenPravelNews();
    UICompImage *image = nullptr;
    UIComp *close = nullptr;
    std::mutex urls_lock;
    std::vector<std::string> opened_urls;
};

TEST_F(NewsScreenTest, TheImageSwingsInSettlesAndTheCloseButtonComesLast) {
    ASSERT_NO_FATAL_FAILURE(Show("http://maker.example/x"));
    // The screen holds the only reference to the image, at the size that fits the news area.
    EXPECT_EQ(nullptr, screen.GetItem().bitmap);
    ASSERT_NE(nullptr, image->GetBitmap());
    EXPECT_STREQ("news/small.png", image->GetBitmap()->name);
    float fit = screen.GetImageScale();
    // 100 x 50 pixels in a 960 x 600 area.
    EXPECT_FLOAT_EQ(9.6f, fit);
    EXPECT_STREQ("Not now", static_cast<UICompButton *>(close)->GetText());

    struct Moment {
        float time;
        float x, y, angle, scale;
    } moments[] = {
        {0.0f, 1.0f, -0.7f, 0.37f * kPi, 2.0f * fit},
        {1.3f, 0.0f, 0.1f, 0.0f, fit},
        {1.9f, 0.0f, 0.0f, 0.0f, 0.9f * fit},
        {3.0f, 0.0f, 0.0f, 0.0f, 0.9f * fit},
    };
    for (const Moment &m : moments) {
        SCOPED_TRACE(m.time);
        screen.Animate(m.time - screen.GetTime());
        EXPECT_NEAR(m.x, image->GetOffset().x, 1e-5f);
        EXPECT_NEAR(m.y, image->GetOffset().y, 1e-5f);
        EXPECT_NEAR(m.angle, image->GetOwnAngle().z, 1e-5f);
        EXPECT_NEAR(m.scale, image->GetOwnScale(), 1e-4f);
        EXPECT_FLOAT_EQ(screen.GetTrans(), image->GetAlpha());
    }
}

TEST_F(NewsScreenTest, TheCloseButtonStaysFadedOutUntilItsTime) {
    ASSERT_NO_FATAL_FAILURE(Show("http://maker.example/x"));
    struct Moment {
        float time;
        bool fading;
        bool held; // its fade is kept at the start
    } moments[] = {
        {0.5f, true, true}, {1.5f, true, false}, {1.94f, true, false}, {1.96f, false, false}};
    for (const Moment &m : moments) {
        SCOPED_TRACE(m.time);
        UICompTestAccess(close).fading_akey = 0.5f;
        screen.Animate(m.time - screen.GetTime());
        EXPECT_EQ(m.fading, close->IsFading());
        EXPECT_FLOAT_EQ(m.held ? 0.0f : 0.5f, close->GetFadeKey());
    }
}

TEST_F(NewsScreenTest, ClosingTwiceReportsOneSkip) {
    ASSERT_NO_FATAL_FAILURE(Show("http://maker.example/x"));
    Click(close);
    Click(close);
    EXPECT_TRUE(screen.IsLeaving());
    EXPECT_EQ((std::vector<std::string>{
                  "GET /?campaign_id=c1&variant=A&event=shown&" + ClientQuery() + " HTTP/1.0",
                  "GET /?campaign_id=c1&variant=A&event=skipped&" + ClientQuery() + " HTTP/1.0"}),
              Reports(2));
    EXPECT_TRUE(OpenedUrls().empty());
}

TEST_F(NewsScreenTest, AClickOnTheImageOpensTheLinkAndReportsNothing) {
    ASSERT_NO_FATAL_FAILURE(Show("http://maker.example/x"));
    Click(image);
    EXPECT_EQ(std::vector<std::string>{"http://maker.example/x"}, OpenedUrls());
    EXPECT_TRUE(screen.IsLeaving());
    EXPECT_TRUE(screen.IsReported());
    // A close click after it sends nothing either.
    Click(close);
    EXPECT_EQ(1u, Reports(1).size()); // "shown" alone
}

TEST_F(NewsScreenTest, AShortLinkMakesTheImageInert) {
    ASSERT_NO_FATAL_FAILURE(Show("ab"));
    Click(image);
    EXPECT_TRUE(OpenedUrls().empty());
    EXPECT_FALSE(screen.IsLeaving());
    Click(close);
    EXPECT_TRUE(screen.IsLeaving());
    EXPECT_EQ(2u, Reports(2).size());
}

TEST_F(NewsScreenTest, WithoutAReadyItemTheScreenShowsNoImageAndIgnoresClicksOnIt) {
    Boot(); // the service has no item
    RecordOpenedUrls();
    ASSERT_FALSE(g_NewsFetcher.GetItem().ready);
    g_ScreenManager.PushScreenByName("PravelNews", 0);
    ASSERT_TRUE(screen.IsInStack());
    image = screen.GetComp<UICompImage>("NewsImage");
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(nullptr, image->GetBitmap());
    EXPECT_FALSE(screen.GetItem().ready);
    Click(image);
    EXPECT_FALSE(screen.IsLeaving());
    EXPECT_TRUE(OpenedUrls().empty());
}

TEST_F(NewsScreenTest, AnItemShownBeforeLeavesNoImageForAnEntryWithoutOne) {
    ASSERT_NO_FATAL_FAILURE(Show("http://maker.example/x"));
    Click(close);
    for (int i = 0; i < 300 && screen.IsInStack(); i++)
        boot.Frame(16.0);
    ASSERT_FALSE(screen.IsInStack());
    ASSERT_FALSE(g_NewsFetcher.GetItem().ready);
    g_ScreenManager.PushScreenByName("PravelNews", 0);
    ASSERT_TRUE(screen.IsInStack());
    EXPECT_EQ(nullptr, image->GetBitmap());
    Click(image);
    EXPECT_FALSE(screen.IsLeaving());
    EXPECT_TRUE(OpenedUrls().empty());
}

} // namespace
