// The maker's news: a background thread ("Pravel_news_fetcher") fetches the current item and its
// image from the news service, the timeline's transition shows it on the news screen between two
// screens, the item is remembered as seen in user://Pravel-news.txt, and a second thread
// ("Pravel_news_result") tells the service it was shown or skipped. One global object,
// g_NewsFetcher.
// Threads: everything here is for the frame thread. The fetch thread writes the item under the
// named mutex "Pravel_NEWS" and publishes it by setting its ready flag last; the frame thread
// reads an item only after it has seen that flag, and no fetch starts while an item waits, so
// the two never touch the item at the same time.
#pragma once

#include <atomic>
#include <string>

#include "korva-interface.h"
#include "korva-string.h"
#include "korva-types.h"

// The seen-news file and the screen that shows an item.
extern const char *const NEWS_SEEN_FILE;   // "user://Pravel-news.txt"
extern const char *const NEWS_SCREEN_NAME; // "PravelNews"
const int NEWS_SEEN_FILE_LIMIT = 1048576;  // longer files are not read
const int NEWS_SEEN_IDS_READ = 102;        // ids taken from the file
const int NEWS_SEEN_IDS_KEPT = 8;          // ids written back
const int NEWS_REPLY_LIMIT = 8191;         // longest reply accepted

// One news item. Copying copies the flag, the texts and the bitmap pointer (not a reference).
struct NewsItem {
    NewsItem() = default;
    NewsItem(const NewsItem &other) { *this = other; }
    NewsItem &operator=(const NewsItem &other);

    // Complete, its image loaded and small enough for the news area.
    std::atomic<bool> ready{false};
    OwnedString id;      // the service's campaign id
    OwnedString image;   // name or http:// URL of the image
    OwnedString link;    // opened when the player clicks the image
    OwnedString variant; // sent back with every report
    OwnedString tags;
    // Events at which the item may be shown (words); 3 characters or fewer allow any.
    OwnedString allowed_events;
    OwnedString skip_text; // the close button's caption
    KvBitmap *bitmap = nullptr;
};

// The values a fetch reply names; a value is null when its marker is missing.
struct NewsReply {
    OwnedString id, image, link, tags, variant, allowed_events, skip_text;
};

class NewsFetcher {
  public:
    NewsFetcher() = default;
    NewsFetcher(const NewsFetcher &) = delete;
    NewsFetcher &operator=(const NewsFetcher &) = delete;

    // Once: makes the news screen, keeps the news area (pixels the image may cover), reads the
    // seen list and fetches when due. Later calls do nothing. true.
    bool Start(int area_width, int area_height);
    // Counts play time; each new whole minute of it may start a fetch.
    void Update(float dt);
    // Starts a fetch unless one runs, an item waits or is on show, or (outside developer mode)
    // the last one began in the same day, hour and ten-minute slot.
    void FetchIfDue();
    // An item is ready, not seen before, and the run has lasted 90 seconds.
    bool IsNewsReady();
    // Shows the ready item when the event is one it allows: remembers it as seen, pushes the news
    // screen and reports "shown".
    void ShowNewsIfReady(const char *event_name);
    bool IsNewsSeen(const char *id) const;
    bool IsNewsScreenInStack() const;
    // Sends "shown" or "skipped" for the current item on its own thread (not in developer mode).
    void ReportEvent(const char *event_name);
    // Reading the seen list marks it loaded whatever the outcome; false for a missing, overlong or
    // damaged file (developer mode reads none and gives true).
    bool LoadSeenNews();
    // Keeps the 8 newest ids and replaces the file whole.
    void SaveSeenNews();

    // The reply's values; false (with its message) when it is no fetch reply.
    static bool ParseReply(const char *text, NewsReply *reply);
    // "version=...&app=...&platform=..." as the fetch and the report send them (without tags).
    std::string MakeClientQuery() const;

    bool IsStarted() const { return started_; }
    bool IsFetchRunning() const { return fetch_running_.load(); }
    int GetAreaWidth() const { return area_width_; }
    int GetAreaHeight() const { return area_height_; }
    // The item fetched last; read its fields only while it is ready.
    const NewsItem &GetItem() const { return item_; }
    int GetNumSeen() const { return seen_.Count(); }
    const char *GetSeenId(int index) const;
    // Back to the state at construction. Tests only; no fetch may be running.
    void Reset();

  private:
    static void FetchThread(void *argument);
    static void ResultThread(void *argument);
    void Fetch(const char *url);
    // Evaluates a reply of the right size and stores the item it brings (fetch thread, under
    // the mutex).
    void TakeReply(const std::string &text);
    // The product value "news_url"; null (logged once) when there is none.
    const char *GetBaseUrl();

    bool started_ = false;
    bool seen_loaded_ = false;
    bool missing_url_logged_ = false;
    int play_time_ = 0; // milliseconds
    DynArray<OwnedString> seen_;
    NewsItem item_;
    std::atomic<bool> fetch_running_{false};
    int area_width_ = 0;
    int area_height_ = 0;
    KvDateTime last_fetch_ = {0, 0, 0, 0, 0, 0};
};

extern NewsFetcher g_NewsFetcher;
