// The maker's news: a background thread fetches the current item and its image, and the news
// screen shows it between two screens. One global object, g_NewsFetcher; started on the frame
// thread.
#pragma once

class NewsFetcher {
  public:
    // Starts fetching once; images larger than the area (pixels) are not shown. true.
    bool Start(int area_width, int area_height);
    // An item is fetched, not seen yet, and the program has run long enough to show it.
    bool IsNewsReady();
    // Pushes the news screen when the ready item is meant for the event ("Before_<event id>").
    void ShowNewsIfReady(const char *event);
};

extern NewsFetcher g_NewsFetcher;
