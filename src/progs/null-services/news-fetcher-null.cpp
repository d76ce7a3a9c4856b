// The news fetcher until it is built: fetches nothing, so the news screen never shows.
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
