// The maker's news service for tests of a booted framework, played by a TinyServer on 127.0.0.1:
// fetches ("GET /?version=...") get the reply a test sets, images under /img/ a 100 x 50 PNG,
// everything else (the reports) "200 OK". Prepare readies a FrameworkBoot for news: locale "en",
// a 1000 x 750 display (a news area of 960 x 600), the shipped news screen UI, two images in
// res://news/ and news_url at this server. Test thread; the handler runs on the server's thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework-boot.h"
#include "tiny-server.h"

// An item reply of the service (the text between the braces is the caller's).
inline std::string NewsBody(const std::string &inside) { return "{" + inside + "}"; }

class NewsService {
  public:
    // The reply to fetches (a whole HTTP reply, or a body sent with "200 OK").
    void SetReply(const std::string &reply);
    void SetBody(const std::string &body) { SetReply(HttpOk(body)); }

    // After FrameworkBoot::Configure, before booting. Without the URL nothing is fetched.
    // res://news/small.png is 100 x 50, res://news/wide.png 961 x 10 (too wide for the area).
    bool Prepare(FrameworkBoot &boot, bool with_url = true);

    std::vector<std::string> FetchLines() const { return LinesStartingWith("GET /?version="); }
    std::vector<std::string> ReportLines() const {
        return LinesStartingWith("GET /?campaign_id=");
    }
    std::vector<std::string> LinesStartingWith(const std::string &start) const;
    // The query every request carries after its own pairs.
    static std::string ClientQuery() {
        return "version=1.0&app=test&platform=LINUX&form_factor=LARGE&locale=en&area_size=960x600";
    }
    // Waits for the fetch under way, if any, to end; false when the hang guard passed first.
    static bool WaitForFetch(const char *file = __builtin_FILE(), int line = __builtin_LINE());
    // The news screen lives for the run: it leaves the stack, and the UI set a boot loaded into
    // it goes before that boot's core does. Nothing when the fetcher has not made the screen.
    static void ForgetScreen();

  private:
    // Before the server: the handler reads them until the server has stopped.
    std::mutex reply_lock_;
    std::string reply_ = HttpOk("{}");

  public:
    // Declare the service before the boot: the core's shutdown waits for threads still talking
    // to it.
    TinyServer server;
};
