// The level editor's actor panel "WorldLabActorParms": the flags of the actor that was
// right-clicked, one check box per flag (made at run time for a flag the UI file lacks), the flag
// words in "Tags" (taken on OK), a preview of the actor's bitmap, and the world bounds
// recalculated. Developer mode. Frame thread (Load also on a screen loader thread).
#pragma once

#include "editors/screen-world-lab-panel.h"

class Actor;

class ScreenWorldLabActorParms : public ScreenWorldLabPanel {
  public:
    explicit ScreenWorldLabActorParms(ScreenWorldLab *editor);

    // Takes the editor's selected actor and shows its flags.
    void OnEnter() override;
    void OnDrawComp(UIComp *comp) override;
    bool OnCompClicked(UIComp *comp, int code) override;

    // "Tags" and the check boxes "FLAG_<name>" show the actor's flags.
    void BuildFlagCheckboxes();
    // Inverts the flag of that name; the forcefield shows while the actor has one.
    void ToggleFlag(const char *flag_name);

  private:
    friend struct ScreenWorldLabActorParmsTestAccess;

    void ShowTags();
    // The forcefield's alpha follows the flags.
    void UpdateForcefield();

    Actor *actor_; // the editor's selected actor, taken on enter
};
