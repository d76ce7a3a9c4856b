// The news screen: shows the item the news fetcher has ready. Its image swings in and settles,
// a click on it opens the item's link, and the close button (captioned with the item's skip
// text) reports "skipped". One screen, registered as "PravelNews" when the news fetcher starts
// (so a program without news has no such screen) and pushed only by the fetcher. Frame thread
// (preloaded by the loader threads like every screen).
#pragma once

#include "screens/news-fetcher.h"
#include "screens/screen.h"

// The UI file; it defines an Image "NewsImage" and a button "Close".
extern const char *const NEWS_SCREEN_UI_FILE;

class ScreenPravelNews : public Screen {
  public:
    ScreenPravelNews();

    bool Load() override;
    void Draw(float dt) override;
    void Update(float dt) override;
    // Takes over the fetcher's ready item: its image goes to "NewsImage", which keeps the only
    // reference from here on.
    void OnEnter() override;
    bool OnCompClicked(UIComp *comp, int code) override;

    // Advances the animation clock and places the image and the close button for it.
    void Animate(float dt);

    const NewsItem &GetItem() const { return item_; }
    float GetTime() const { return time_; }
    float GetImageScale() const { return image_scale_; }
    bool IsReported() const { return reported_; }

  private:
    NewsItem item_;
    bool reported_ = false;
    float time_ = 0.0f;
    float image_scale_ = 1.0f;
};

// The one news screen; the first call makes and registers it. It lives for the whole run.
ScreenPravelNews *GetScreenPravelNews();
