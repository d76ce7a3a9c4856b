// The maker's news: a background thread fetches the current item and its image, and the news
// screen shows it between two screens. One global object, g_NewsFetcher; started on the frame
// thread.
#pragma once

class NewsFetcher {
  public:
    // Starts fetching once; images larger than the area (pixels) are not shown. true.
    bool Start(int area_width, int area_height);
};

extern NewsFetcher g_NewsFetcher;
