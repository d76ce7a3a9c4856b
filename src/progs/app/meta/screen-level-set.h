// The level-set screens: an extra collection of up to 30 levels outside the world map, one screen
// per set. Each level is a button; a level not yet won wears a wooden crate, and the crate of a
// level won since the last visit breaks with splinters and a sound once the screen has faded in.
// The selected level is previewed and Play starts it as an isolated level. With every level won
// the set's achievement, if it has one, is awarded. ScreenLevelSetTemplate holds the behaviour;
// its four subclasses only name their set. One global object per subclass; frame thread (Load
// also on the screen loader thread).
#pragma once

#include "korva-string.h"
#include "particles/particle-pool.h"
#include "physics/achievement-ids.h"
#include "screens/screen.h"

class ScreenLevelSetTemplate : public Screen {
  public:
    static const int kMaxLevels = 30;
    static const char *const kCrateBitmap;

    ScreenLevelSetTemplate();

    bool Load() override;
    // Clears the splinters, shows the crates and selects the first level not won.
    void OnEnter() override;
    // The selection's pulse; the reveal once the fade-in is over; the splinters.
    void Update(float dt) override;
    void Draw(float dt) override;
    // The selected level's preview (the world map's) in every custom-drawn component.
    void OnDrawComp(UIComp *comp) override;
    // "Level_<n>" selects level n and takes the focus, or starts it when it is the selected one;
    // "Play" starts the selected level; "Exit" leaves.
    bool OnCompClicked(UIComp *comp, int code) override;
    // Escape acts as "Exit".
    bool OnInputEvent(KvEvent *event) override;

    // "level-sets/<set>/level-<nnn>.xml".
    OwnedString GetLevelFile(int n) const;
    void SelectLevel(int n);
    // A crate on each level whose crate has not broken yet.
    void RefreshCrates();
    void SelectFirstLevelNotWon();
    // Breaks the crates of levels won since the last visit, writes the set's progress and awards
    // its achievement when every level is won.
    void Reveal();

  protected:
    // The subclasses' constants.
    void SetUp(const char *screen_name, const char *set, const char *set_colour,
               const char *set_achievement);

  private:
    friend struct ScreenLevelSetTemplateTestAccess;

    UIComp *GetLevelButton(int n);
    bool IsLevelValue(int n, const char *attribute) const;
    void BreakCrate(UIComp *button);

    OwnedString set_name_;
    OwnedString selected_file_;
    OwnedString achievement_;
    int selected_;
    const char *colour_;
    ParticlePool particles_;
    bool revealed_;
};

class ScreenLevelSetMonocle : public ScreenLevelSetTemplate {
  public:
    ScreenLevelSetMonocle() { SetUp("LevelSetMonocle", "monocle", "pink", ""); }
};

class ScreenLevelSetBigRock : public ScreenLevelSetTemplate {
  public:
    ScreenLevelSetBigRock() { SetUp("LevelSetBigRock", "big-rock", "pink", ""); }
};

class ScreenLevelSetBomb : public ScreenLevelSetTemplate {
  public:
    ScreenLevelSetBomb() { SetUp("LevelSetBomb", "bomb", "purple", AchievementIds::kGrenadier); }
};

class ScreenLevelSetOneRock : public ScreenLevelSetTemplate {
  public:
    ScreenLevelSetOneRock() {
        SetUp("LevelSetOneRock", "one-rock", "white", AchievementIds::kOneRockMaster);
    }
};

extern ScreenLevelSetMonocle g_ScreenLevelSetMonocle;
extern ScreenLevelSetBigRock g_ScreenLevelSetBigRock;
extern ScreenLevelSetBomb g_ScreenLevelSetBomb;
extern ScreenLevelSetOneRock g_ScreenLevelSetOneRock;
