// The level editor's world panel "WorldLabParms": the level's tags (taken on OK) and its list of
// ammunition, built from one button per entry of "ammos.xml", at once in the editor's world; and
// the world bounds recalculated. Developer mode. Frame thread (Load also on a screen loader
// thread).
#pragma once

#include "editors/screen-world-lab-panel.h"

class ScreenWorldLabParms : public ScreenWorldLabPanel {
  public:
    // "Ammo1" to "Ammo16".
    static constexpr int kAmmoButtons = 16;

    explicit ScreenWorldLabParms(ScreenWorldLab *editor);

    void OnEnter() override;
    bool OnCompClicked(UIComp *comp, int code) override;

    // The id of the ammunition node (0-based) of "ammos.xml"; null when there is none.
    const char *GetAmmoId(int index) const;
    // The id at the end of the world's list, after a comma.
    void AddAmmo(const char *id);
    // The last entry of the list goes, with its comma.
    void RemoveLastAmmo();
    void ShowAmmos();
};
