// The news fetcher until it is built: fetches nothing, so no item is ever ready and the news
// screen never shows.
#include "managers/news-fetcher.h"
#include "null-service-notice.h"

NewsFetcher g_NewsFetcher;

namespace {
NullServiceNotice notice("NewsFetcher: news is not built in this program; no news is fetched.");
}

bool NewsFetcher::Start(int, int) {
    notice.Say();
    return true;
}

bool NewsFetcher::IsNewsReady() { return false; }

void NewsFetcher::ShowNewsIfReady(const char *) {}
