/*
 * Plays the news server for a framework test and sets up the boot that talks to it. Prepare
 * installs the request handler, extends the boot's configuration and fills its resource tree, so
 * it has to come before the core boots. The handler then answers news queries with the current
 * reply and image requests with a generated PNG. Afterwards a test can wait for the fetch, look
 * through the request lines and clear the news screen.
 */
#include "news-service.h"

#include "boot-tree.h"
#include "http.h"
#include "screens/news-fetcher.h"
#include "screens/screen-manager.h"
#include "screens/screen-pravel-news.h"
#include "temp-tree.h"
#include "test-bitmap.h"
#include "wait-for.h"

#include <gtest/gtest.h>

// The handler reads the reply under the same lock, so a test can change it between requests
// without preparing again.
void NewsService::SetReply(const std::string &reply) {
    std::lock_guard<std::mutex> guard(reply_lock_);
    reply_ = reply;
}

bool NewsService::Prepare(FrameworkBoot &boot, bool with_url) {
    if (!server.ok()) {
        ADD_FAILURE() << "NewsService: the server did not start";
        return false;
    }
    TempTree &tree = boot.core.tree;
    // Made in the boot's own tree: a second tree would take the core's folders over.
    std::string png_path = tree.UserPath("scratch/image.png");
    if (!WriteImageFile(png_path, 100, 50, Rgba{1, 2, 3, 255}))
        return false;
    std::string png = TempTree::Read(png_path);
    // The image is captured by value, but the reply is reached through this object, which must
    // therefore outlive the server's last request.
    server.SetHandler([this, png](int fd, const std::string &request) {
        // The counts are the lengths of the prefixes compared, 9 here and 14 for the query below,
        // and must change with them.
        if (request.compare(0, 9, "GET /img/") == 0) {
            SendAll(fd, HttpOk(png));
            return;
        }
        // A request that is neither an image nor a news query gets a successful reply with an
        // empty body.
        std::string reply = HttpOk("");
        if (request.compare(0, 14, "GET /?version=") == 0) {
            std::lock_guard<std::mutex> guard(reply_lock_);
            reply = reply_;
        }
        SendAll(fd, reply);
    });
    boot.config.application += " locale=\"en\"";
    if (with_url)
        boot.config.application += " news_url=\"" + server.Url("/?") + "\"";
    boot.config.variants = "<node id=\"LINUX\" resolutions=\"1000x750\" />";
    if (!WriteImageFile(tree.ResPath("news/small.png"), 100, 50, Rgba{200, 10, 10, 255}) ||
        !WriteImageFile(tree.ResPath("news/wide.png"), 961, 10, Rgba{10, 10, 200, 255}))
        return false;
    for (const char *file : {"ui/fw/Pravel-news.lua", "ui/fw/Pravel-news-events.lua"}) {
        std::string shipped = TempTree::Read(std::string(KV_RES_SOURCE_DIR "/") + file);
        if (!tree.WriteRes(file, shipped)) {
            ADD_FAILURE() << "NewsService: " << file << " not copied";
            return false;
        }
    }
    boot.core.clock.SetLocalDate(2026, 3, 14, 12, 0, 0);
    KVI_SetHttpTimeouts(2000, 2000);
    return true;
}

std::vector<std::string> NewsService::LinesStartingWith(const std::string &start) const {
    std::vector<std::string> found;
    // A line shorter than the prefix compares unequal, and an empty prefix matches every line.
    for (const std::string &line : server.RequestLines())
        if (line.compare(0, start.size(), start) == 0)
            found.push_back(line);
    return found;
}

bool NewsService::WaitForFetch(const char *file, int line) {
    return WaitFor(
        "the news fetch to end", [] { return !g_NewsFetcher.IsFetchRunning(); }, file, line);
}

void NewsService::ForgetScreen() {
    // Without a started fetcher the screen is not even asked for. Otherwise it leaves the stack
    // before its UI set is deleted, so the stack does not hold a screen stripped of its
    // components.
    if (!g_NewsFetcher.IsStarted())
        return;
    ScreenPravelNews *screen = GetScreenPravelNews();
    if (g_ScreenManager.IsInStack(screen))
        g_ScreenManager.PopScreen(screen, false);
    boottree::ForgetScreen(screen);
}
