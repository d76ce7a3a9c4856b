// The film grain and the darkened edges laid over the whole picture after the screens have
// drawn. One global object, g_FilterNoise, driven by the program hooks on the frame thread.
#pragma once

class FilterNoise {
  public:
    // Loads the grain and edge bitmaps and sets the default strengths; true.
    bool Load();
    void Update(float dt);
    void Draw();
    // The grain strength, at once or faded over one second.
    void SetNoiseAlpha(float strength, bool fade);
};

extern FilterNoise g_FilterNoise;
