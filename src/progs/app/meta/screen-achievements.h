// The achievements screen "Achievements": up to sixteen achievements as buttons ("ITEM_0" to
// "ITEM_15") with their icons, locked ones darkened; the selected one wears a breathing frame and
// its name, description and large icon are shown beside the grid. What the achievements are and
// whether each is unlocked comes from the achievement manager. One global object; frame thread.
#pragma once

#include "screens/screen.h"

struct KvBitmap;

class ScreenAchievements : public Screen {
  public:
    static const int kSlots = 16;

    ScreenAchievements();

    bool Load() override;
    // The grid afresh, the frame's bitmap held, the first achievement selected.
    void OnEnter() override;
    void OnLeave() override;
    // The components, then the frame on the selected button.
    void Draw(float dt) override;
    // "ITEM_<n>" selects achievement n and takes the focus.
    bool OnCompClicked(UIComp *comp, int code) override;

    // Shows the buttons of the achievements there are, each with its icon, dark while locked.
    void RefreshItems();
    // Moves the frame to the index and shows that achievement's texts and icon.
    void SelectItem(int index);

  private:
    friend struct ScreenAchievementsTestAccess;

    int selected_;
    KvBitmap *selector_; // held while the screen is entered
};

extern ScreenAchievements g_ScreenAchievements;
