// The wardrobe screen "Wardrobe": sixteen buttons ("ITEM_0" to "ITEM_15") for the items of the
// wardrobe, shown with their icons once found; a click wears the item at once, shows its name,
// description and effects, and a frame of ink blobs renews itself round the chosen button. Its UI
// also holds the medium head with one component per item (the item on the head) and the eye and
// mouth markers, from which the wardrobe measures every attach point when the screen loads; only
// the worn item's component stays faded in, and the halo wobbles. One global object; frame
// thread (Load at preloading).
#pragma once

#include "particles/particle-pool.h"
#include "screens/screen.h"

struct PartFX;
struct WardrobeItem;

class ScreenWardrobe : public Screen {
  public:
    static const int kSlots = 16;

    ScreenWardrobe();

    // The UI, then the attach points measured on it.
    bool Load() override;
    // The bare head counts as found; the worn item's button is selected (the choice stays as it
    // is); buttons and item components without fades.
    void OnEnter() override;
    void OnLeave() override;
    // The ink and the halo's wobble.
    void Update(float dt) override;
    // The components, then the ink frame round the chosen button.
    void Draw(float dt) override;
    // "ITEM_<n>" wears item n and takes the focus; "Cheat" (developer mode only) finds every
    // item.
    bool OnCompClicked(UIComp *comp, int code) override;

    // Selects the item of that index and shows its texts; null when there is none.
    WardrobeItem *ShowItem(int index);
    // Shows the item of that index and makes it the player's choice, worn at once; the item
    // components fade to it.
    void ChooseItem(int index);
    // Buttons of the items there are, active and with their icon once found; the item
    // components snap to the worn item.
    void RefreshItems();
    // Only the worn item's component shown: fading there, or at once.
    void UpdateItemComps(bool with_fades);
    // One burst of ink every 5 x the reference scale along the four sides of the box centred on
    // the point, five times a second; nothing in between.
    void DrawInkFrame(float x, float y, float w, float h);
    // The bursts of one tick round a box of that size, a burst every `step`.
    static int CountInkBursts(float w, float h, float step);
    // Grows the pool to hold every blot the frame keeps alive at once (never beyond
    // kMaxInkParticles); the pool is emptied when it grows.
    void FitPoolToFrame(const PartFX *fx, float w, float h, float step);

    // The most particles the ink frame's pool grows to.
    static const int kMaxInkParticles = 65536;

  private:
    friend struct ScreenWardrobeTestAccess;

    ParticlePool particles_; // the ink frame, as large as the frame needs
    int selected_;           // the chosen item's index and button
};

extern ScreenWardrobe g_ScreenWardrobe;
