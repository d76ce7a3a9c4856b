// Stands in for the news fetcher: records its start with the news area; fetches nothing.
#include "framework-stubs.h"
#include "managers/news-fetcher.h"

NewsFetcher g_NewsFetcher;

bool NewsFetcher::Start(int area_width, int area_height) {
    FrameworkStubs::Record("NewsFetcher::Start", {(double)area_width, (double)area_height});
    return true;
}
