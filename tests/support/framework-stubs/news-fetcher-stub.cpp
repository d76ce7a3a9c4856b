// Stands in for the news fetcher: records its start with the news area; fetches nothing, so no
// item is ever ready, unless a test says one is (FrameworkStubs::news_ready).
#include "framework-stubs.h"
#include "managers/news-fetcher.h"

NewsFetcher g_NewsFetcher;

namespace FrameworkStubs {
bool news_ready = false;
}

namespace {
FrameworkStubs::ResetHook reset([] { FrameworkStubs::news_ready = false; });
}

bool NewsFetcher::Start(int area_width, int area_height) {
    FrameworkStubs::Record("NewsFetcher::Start", {(double)area_width, (double)area_height});
    return true;
}

bool NewsFetcher::IsNewsReady() {
    FrameworkStubs::Record("NewsFetcher::IsNewsReady");
    return FrameworkStubs::news_ready;
}

void NewsFetcher::ShowNewsIfReady(const char *event) {
    FrameworkStubs::Record("NewsFetcher::ShowNewsIfReady", {}, event ? event : "");
}
