/*
 * Brings one news item at a time from a web service to a screen shown between others. The frame
 * thread drives it: Start reads the list of seen ids and tries a first fetch, Update tries again
 * at each new minute of play, and ShowNewsIfReady pushes the screen, reports it and saves the
 * list. The network work runs on two short-lived threads that get their URL as heap text: one goes
 * through Fetch and TakeReply to fill the shared item, the other sends a report and ignores the
 * answer. The item's ready flag and the fetch-running flag decide who may touch the item.
 */
#include "screens/news-fetcher.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "atomic-file.h"
#include "bitmap.h"
#include "file-system.h"
#include "korva-settings.h"
#include "managers/feature-manager.h"
#include "managers/program-record.h"
#include "managers/web-query.h"
#include "screens/screen-manager.h"
#include "screens/screen-pravel-news.h"

const char *const NEWS_SEEN_FILE = "user://Pravel-news.txt";
const char *const NEWS_SCREEN_NAME = "PravelNews";

NewsFetcher g_NewsFetcher;

namespace {

const char kSeenPrefix[] = "OLD_NEWS=";
// The size of the array counts its terminator, so 10 - 1 gives the 9 characters of the prefix.
const int kSeenPrefixLength = sizeof(kSeenPrefix) - 1;
const char kContentType[] = "application/x-www-form-urlencoded";
// A value is taken only when its marker lies this close to the end of the reply.
const int kValueReach = 1023;

// The value after the first occurrence of the marker, up to the next quote; null without the
// marker, "" when the marker lies too far from the end.
OwnedString FindValue(const char *text, const char *marker) {
    const char *at = strstr(text, marker);
    if (!at)
        return OwnedString();
    // The distance runs from the start of the marker to the end of the text: 1022 characters are
    // still accepted, 1023 give "".
    if ((int)strlen(at) >= kValueReach)
        return OwnedString("");
    const char *start = at + strlen(marker);
    const char *end = strchr(start, '"');
    // For the marker id=" and the text id="ab12" the value is ab12. Without a closing quote the
    // value runs to the end of the text.
    return OwnedString(std::string(start, end ? (size_t)(end - start) : strlen(start)).c_str());
}

// Runs the function on a detached engine thread with the heap text as its argument; the text is
// freed here when no thread takes it.
bool StartThreadWithText(const char *name, KvThreadFunction function, char *text) {
    // Once a thread has the text, its function frees it. Either way the caller has given the text
    // up and must not use it after this call.
    if (kv->CreateThread(name, function, text, 0))
        return true;
    kv->Log(KV_LOG_WARNING, "NewsFetcher: the thread '%s' did not start.\n", name);
    free(text);
    return false;
}

} // namespace

// Written by hand because std::atomic cannot be copied by assignment; the copy constructor goes
// through here as well.
NewsItem &NewsItem::operator=(const NewsItem &other) {
    if (this == &other)
        return *this;
    id = other.id;
    image = other.image;
    link = other.link;
    variant = other.variant;
    tags = other.tags;
    allowed_events = other.allowed_events;
    skip_text = other.skip_text;
    bitmap = other.bitmap;
    // Last: whoever sees the flag set finds the fields complete.
    ready.store(other.ready.load());
    return *this;
}

bool NewsFetcher::Start(int area_width, int area_height) {
    if (started_)
        return true;
    // Set before FetchIfDue, which refuses to work while this is false. The area and the seen list
    // also have to come first: the request names the area, and the fetch thread checks the image
    // against the one and the id against the other.
    started_ = true;
    GetScreenPravelNews();
    area_width_ = area_width;
    area_height_ = area_height;
    LoadSeenNews();
    FetchIfDue();
    // A first fetch that brings nothing may be followed by another at the next minute of play.
    last_fetch_ = KvDateTime{0, 0, 0, 0, 0, 0};
    return true;
}

void NewsFetcher::Update(float dt) {
    if (!started_)
        return;
    // Compares whole minutes before and after the step: going from 59990 ms to 60006 ms moves from
    // minute 0 to 1 and tries a fetch, while the other frames of that minute do not.
    int minutes = play_time_ / 1000 / 60;
    play_time_ += (int)(1000.0f * dt);
    if (play_time_ / 1000 / 60 != minutes)
        FetchIfDue();
}

const char *NewsFetcher::GetBaseUrl() {
    const char *base = g_FeatureManager.GetProductValue(KV_SETTING_NEWS_URL);
    // An empty product value counts as none, so both the fetch and the report stop before building
    // a URL.
    if (base && base[0])
        return base;
    if (!missing_url_logged_) {
        missing_url_logged_ = true;
        kv->Log(KV_LOG_WARNING, "NewsFetcher: no product value news_url; no news are fetched or "
                                "reported.\n");
    }
    return nullptr;
}

std::string NewsFetcher::MakeClientQuery() const {
    const KvProgram *program = ProgramRecord();
    std::string query;
    AppendQueryPair(&query, "version", program->version);
    AppendQueryPair(&query, "app", program->id);
    OwnedString platform = g_FeatureManager.GetPlatformName();
    const char *name = platform.IsNull() ? "" : platform.Get();
    // A platform name may carry a form factor after a slash: "a/b" is sent as platform "a" and
    // form_factor "b". With nothing after the slash, form_factor is left out.
    const char *slash = strchr(name, '/');
    AppendQueryPair(&query, "platform",
                    slash ? std::string(name, (size_t)(slash - name)).c_str() : name);
    if (slash && slash[1])
        AppendQueryPair(&query, "form_factor", slash + 1);
    const char *locale = program->parms.locale;
    if (locale && locale[0])
        AppendQueryPair(&query, "locale", locale);
    // Added without escaping, as it holds nothing but digits and an x, for example 1024x768. Left
    // out as long as the area is not set.
    if (area_width_ > 0 && area_height_ > 0)
        query += "&area_size=" + std::to_string(area_width_) + "x" + std::to_string(area_height_);
    return query;
}

void NewsFetcher::FetchIfDue() {
    if (!started_ || fetch_running_ || item_.ready || IsNewsScreenInStack())
        return;
    KvDateTime now = kv->GetDateTime();
    // Compares clock slots, not elapsed time: a fetch at 14:09 allows another at 14:10, but one at
    // 14:31 blocks until 14:40. A zeroed last_fetch_ has day 0, which no real date has, so it
    // never blocks.
    if (!IsDeveloperMode() && now.day == last_fetch_.day && now.hour == last_fetch_.hour &&
        now.minute / 10 == last_fetch_.minute / 10)
        return;
    const char *base = GetBaseUrl();
    if (!base)
        return;
    // The query starts without a separator, so the product value must end where a first pair can
    // follow directly.
    std::string url = base + MakeClientQuery();
    if (IsDeveloperMode() && g_FeatureManager.FeatureExists("TEST_NEWS"))
        url += "&tags=TEST_MODE";
    last_fetch_ = now;
    // Must be set before the thread starts. Set afterwards, it could overwrite the false of a
    // thread that had already finished, and no fetch would ever start again.
    fetch_running_ = true;
    item_.ready = false;
    // The thread outlives this function and its local string, so it gets a heap copy of its own,
    // which FetchThread frees.
    if (!StartThreadWithText("Pravel_news_fetcher", FetchThread, KV_StrDup(url.c_str())))
        fetch_running_ = false;
}

void NewsFetcher::FetchThread(void *argument) {
    char *url = static_cast<char *>(argument);
    g_NewsFetcher.Fetch(url);
    free(url);
}

void NewsFetcher::Fetch(const char *url) {
    kv->Print("Call '%s'\n", url);
    KvBuffer reply = {nullptr, 0, 0};
    int status = kv->HttpRequest(KV_HTTP_GET, url, kContentType, nullptr, 0, &reply, nullptr);
    // Locked after the request has returned, so the mutex is not held while waiting for the
    // network; parsing and the image load do run under it.
    KvMutex *mutex = kv->GetMutex("Pravel_NEWS");
    kv->LockMutex(mutex);
    if (status != 200) {
        kv->Print("Connection failure (http returns %d)\n", status);
    } else if (!reply.data || reply.length < 1 || reply.length > NEWS_REPLY_LIMIT) {
        kv->Print("Returned buffer fails sanity check (size %d)\n", reply.length);
    } else {
        // Built with the explicit length, so the buffer need not end in a zero for the text
        // searches that follow.
        TakeReply(std::string(reply.data, (size_t)reply.length));
    }
    // Whatever the outcome: a failed reply still holds the reply header.
    kv->FreeBuffer(&reply);
    kv->UnlockMutex(mutex);
    // Last: once the frame thread sees the fetch done, this thread touches nothing shared.
    fetch_running_ = false;
}

bool NewsFetcher::ParseReply(const char *text, NewsReply *reply) {
    reply->id = FindValue(text, "id=\"");
    reply->image = FindValue(text, "image=\"");
    reply->link = FindValue(text, "link=\"");
    reply->tags = FindValue(text, "tags=\"");
    reply->variant = FindValue(text, "variant=\"");
    reply->allowed_events = FindValue(text, "allowed_events=\"");
    reply->skip_text = FindValue(text, "skip_text=\"");
    // Only id and image are required; the other values may be null, and TakeReply replaces them
    // with "".
    return !reply->id.IsNull() && !reply->image.IsNull();
}

void NewsFetcher::TakeReply(const std::string &text) {
    // The empty test comes first because front and back need at least one character. The braces
    // must be the very first and last characters: even a line break after the closing one rejects
    // the reply.
    if (text.empty() || text.front() != '{' || text.back() != '}') {
        kv->Log(KV_LOG_WARNING, "Failed {} check ('%s').\n", text.c_str());
        return;
    }
    NewsReply reply;
    // The result is not needed, since the missing id and the missing image are tested one by one
    // below to log which it was.
    ParseReply(text.c_str(), &reply);
    if (reply.id.IsNull()) {
        kv->Print("Pravel News: Missing news id tag.\n");
        return;
    }
    if (IsNewsSeen(reply.id.Get()))
        return;
    // This also stops the "" that FindValue gives for a marker too far from the end. ReportEvent
    // turns down ids of the same length.
    if (reply.id.Length() < 2) {
        kv->Print("Pravel News: news id '%s' too short.\n", reply.id.Get());
        return;
    }
    if (reply.image.IsNull()) {
        kv->Print("Pravel News: Missing image tag.\n");
        return;
    }
    NewsItem item;
    item.id = reply.id;
    item.image = reply.image;
    item.link = reply.link.IsNull() ? "" : reply.link.Get();
    item.tags = reply.tags.IsNull() ? "" : reply.tags.Get();
    item.variant = reply.variant.IsNull() ? "" : reply.variant.Get();
    item.allowed_events = reply.allowed_events.IsNull() ? "" : reply.allowed_events.Get();
    item.skip_text = reply.skip_text.IsNull() ? "" : reply.skip_text.Get();
    // Loaded here on the fetch thread, so the frame thread does not wait for the image.
    KvBitmap *bitmap = kv->LoadBitmap(item.image.Get(), KV_CACHE_HW_DATA);
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) {
        // Logged before the release, because the name is read from the bitmap itself.
        kv->Log(KV_LOG_WARNING, "Pravel News: Unable to load received bitmap (%s)\n",
                bitmap && bitmap->name ? bitmap->name : item.image.Get());
        if (bitmap)
            kv->ReleaseBitmap(bitmap);
        return;
    }
    item.bitmap = bitmap;
    item.ready = true;
    // An image may fill the area exactly: with 800x600, an 800x600 image passes and an 800x601 one
    // does not. Such an item is still stored, but without bitmap and not ready, so a later fetch
    // may replace it.
    if (bitmap->width > area_width_ || bitmap->height > area_height_) {
        item.ready = false;
        kv->ReleaseBitmap(bitmap);
        item.bitmap = nullptr;
    }
    // Up to here the flag was changed on a local item that no other thread sees; this copy
    // publishes it. The bitmap's reference passes to item_, as the local item releases nothing
    // when it goes.
    item_ = item;
}

bool NewsFetcher::IsNewsReady() {
    if (!seen_loaded_ || !item_.ready)
        return false;
    // Asking has an effect: an item already seen is dropped here, and with its flag cleared
    // FetchIfDue may look for another.
    if (IsNewsSeen(item_.id.Get())) {
        if (item_.bitmap)
            kv->ReleaseBitmap(item_.bitmap);
        item_.bitmap = nullptr;
        item_.ready = false;
        return false;
    }
    return HasRunForNinetySeconds();
}

void NewsFetcher::ShowNewsIfReady(const char *event_name) {
    if (!started_ || !IsNewsReady() || IsNewsScreenInStack() || !HasRunForNinetySeconds())
        return;
    // An event that is not allowed leaves the item ready, so it waits for a later event and holds
    // back new fetches meanwhile.
    if (item_.allowed_events.Length() > 3 && !KV_StrHasWord(item_.allowed_events.Get(), event_name))
        return;
    seen_.Add(item_.id);
    // The screen's enter takes the item over, its image included.
    g_ScreenManager.PushScreenByName(NEWS_SCREEN_NAME, 0);
    ReportEvent("shown");
    SaveSeenNews();
    // Clears the flag but leaves the texts, so ReportEvent can still name the item while the
    // screen is up; FetchIfDue starts nothing as long as that screen is in the stack.
    item_.ready = false;
}

bool NewsFetcher::IsNewsSeen(const char *id) const {
    for (int i = 0; i < seen_.Count(); i++)
        if (KV_StrEqual(seen_[i].Get(), id))
            return true;
    return false;
}

bool NewsFetcher::IsNewsScreenInStack() const {
    return g_ScreenManager.IsScreenInStack(NEWS_SCREEN_NAME);
}

void NewsFetcher::ReportEvent(const char *event_name) {
    if (IsDeveloperMode() || item_.id.Length() < 2)
        return;
    const char *base = GetBaseUrl();
    if (!base)
        return;
    std::string url = base;
    AppendQueryPair(&url, "campaign_id", item_.id.Get());
    AppendQueryPair(&url, "variant", item_.variant.Get());
    AppendQueryPair(&url, "event", event_name);
    url += "&" + MakeClientQuery();
    StartThreadWithText("Pravel_news_result", ResultThread, KV_StrDup(url.c_str()));
}

void NewsFetcher::ResultThread(void *argument) {
    char *url = static_cast<char *>(argument);
    kv->Print("HttpRequest: '%s'\n", url);
    // No reply buffer is passed and the status is ignored: a report that fails is not sent again.
    kv->HttpRequest(KV_HTTP_GET, url, kContentType, nullptr, 0, nullptr, nullptr);
    free(url);
}

bool NewsFetcher::LoadSeenNews() {
    // Set before anything can fail, because IsNewsReady and SaveSeenNews both wait for it; without
    // a readable file, news would otherwise never be shown.
    seen_loaded_ = true;
    if (IsDeveloperMode())
        return true;
    KvFileHandle *file = kv->OpenFile(NEWS_SEEN_FILE, "rb");
    if (!file)
        return false;
    uint32_t size = file->size;
    if (size > (uint32_t)NEWS_SEEN_FILE_LIMIT) {
        kv->CloseFile(file);
        return false;
    }
    std::string text(size, '\0');
    int read = size > 0 ? kv->ReadFile(&text[0], (int)size, file) : 0;
    kv->CloseFile(file);
    // Cut to what was really read. A failed read leaves an empty text, which then fails the header
    // test.
    text.resize(read > 0 ? (size_t)read : 0);
    if (text.compare(0, kSeenPrefixLength, kSeenPrefix) != 0) {
        kv->Log(KV_LOG_WARNING, "Pravel news: bad header\n");
        return false;
    }
    // Cleared only after the header has proved right, so a damaged file leaves the list in memory
    // as it was.
    seen_.Clear();
    // Split by hand: ids are read back whole however long the list.
    std::string list = text.substr(kSeenPrefixLength);
    size_t start = 0;
    // "a1,b2" gives two ids in file order, oldest first. A comma at the very end adds no empty id,
    // since start then equals the size.
    while (start < list.size() && seen_.Count() < NEWS_SEEN_IDS_READ) {
        size_t comma = list.find(',', start);
        size_t end = comma == std::string::npos ? list.size() : comma;
        seen_.Add(OwnedString(list.substr(start, end - start).c_str()));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

void NewsFetcher::SaveSeenNews() {
    // Before the list is loaded, saving would replace the stored ids with an incomplete list.
    if (!seen_loaded_)
        return;
    // New ids are added at the end, so removing from the front drops the oldest: of 10 ids the
    // first 2 go, from memory as well as from the file.
    while (seen_.Count() > NEWS_SEEN_IDS_KEPT)
        seen_.Remove(0);
    std::string text = kSeenPrefix;
    for (int i = 0; i < seen_.Count(); i++) {
        if (i > 0)
            text += ',';
        text += seen_[i].IsNull() ? "" : seen_[i].Get();
    }
    char *native = KVFS_GetNativePath(NEWS_SEEN_FILE);
    if (!native) {
        kv->Log(KV_LOG_WARNING, "NewsFetcher: '%s' names no writable file.\n", NEWS_SEEN_FILE);
        return;
    }
    // Replaced whole: a crash while writing must not bring the seen items back.
    KV_WriteFileAtomically(native, text.data(), text.size());
    free(native);
}

const char *NewsFetcher::GetSeenId(int index) const {
    return index >= 0 && index < seen_.Count() && !seen_[index].IsNull() ? seen_[index].Get() : "";
}

void NewsFetcher::Reset() {
    started_ = false;
    seen_loaded_ = false;
    missing_url_logged_ = false;
    play_time_ = 0;
    seen_.Clear();
    item_ = NewsItem();
    fetch_running_ = false;
    area_width_ = 0;
    area_height_ = 0;
    // Back to zero so that the next Start is not held up by the ten-minute slot of an earlier
    // fetch.
    last_fetch_ = KvDateTime{0, 0, 0, 0, 0, 0};
}
