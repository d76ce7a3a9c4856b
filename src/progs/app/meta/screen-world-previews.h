// The world previews screen "WorldPreviews": a scrolling grid of thumbnails of every world file in
// "worlds/", five to a row, each labelled with its file name. A tap selects a thumbnail, "Play"
// starts the selected world as an isolated level, "Swap" exchanges the selected thumbnail with
// the one selected before. The grid scrolls with the touch grid "TG_Previews"; the component
// "Previews" places and sizes it. One global object; frame thread (Load also on the screen
// loader thread).
#pragma once

#include "korva-math.h"
#include "korva-types.h"
#include "screens/screen.h"

class WorldPreview;

class ScreenWorldPreviews : public Screen {
  public:
    static const int kColumns = 5;

    ScreenWorldPreviews();
    ~ScreenWorldPreviews() override;

    bool Load() override;
    // Deletes the thumbnails.
    void Unload() override;
    // Rescans "worlds/" and makes the thumbnails afresh (the old ones are deleted); the
    // selection stays as numbers.
    void OnEnter() override;
    void Draw(float dt) override;
    bool OnCompClicked(UIComp *comp, int code) override;

    // A new selection moves the old one to `previous`.
    void SelectPreview(int index);
    // The grid, its selection frame and the taps (in Draw).
    void DrawPreviews();
    // Deletes every thumbnail.
    void ClearPreviews();

  private:
    friend struct ScreenWorldPreviewsTestAccess;

    bool press_pending_;
    Vector2 press_position_;
    Vector2 origin_;
    int selected_;
    int previous_;
    DynArray<WorldPreview *> previews_;
};

extern ScreenWorldPreviews g_ScreenWorldPreviews;
