// The wardrobe: the catalogue of items the title character can wear on his head, read once from
// "items/items.xml", the player's chosen item and the items found (both in the active profile),
// the item a screen or a level puts on him for a while in place of the chosen one (the bare head
// of the title screen, the mustache of a mirrored level), the effects of the level being played,
// and where the items, the eyelids and the mouth sit on the medium head, measured on the wardrobe
// screen's components. One global object, g_Wardrobe, for the whole run. Frame thread; Initialize
// may run on a loading thread and holds the main-loop lock while it registers its Lua functions.
#pragma once

#include "korva-math.h"
#include "korva-string.h"
#include "korva-types.h"

struct KvBitmap;
class Screen;

struct WardrobeItem {
    OwnedString id;          // "" when the node has none: the slot stays
    OwnedString name;        // shown as the item's name; "" when absent
    OwnedString desc;        // shown as its description; "" when absent
    KvBitmap *small_bitmap;  // "items/small/<bitmap>", or the empty "!NONE"
    KvBitmap *medium_bitmap; // "items/medium/<bitmap>", or the empty "!NONE"
    OwnedString effect;      // comma-separated effect names; "" when absent
    Vector2 attach_offset;   // on the medium head, pixels; (0, 0) until measured
};

class Wardrobe {
  public:
    Wardrobe();
    // Frees the item records; their pictures were given back by Shutdown, or go with the engine.
    ~Wardrobe();
    Wardrobe(const Wardrobe &) = delete;
    Wardrobe &operator=(const Wardrobe &) = delete;

    // Once per run: one item per node of the array "items" of "items/items.xml", in file order,
    // then the Wardrobe_ Lua functions. False, with nothing registered, when already done or
    // when the file or its array is missing.
    bool Initialize();
    // Forgets the items, the offsets and the level effects, so that Initialize reads the file
    // again: for a core started again in the same process.
    void Clear();
    // At the orderly shutdown: gives back the items' two pictures each and forgets the items,
    // so that none points at a picture the engine no longer counts; Initialize reads them again.
    // The offsets stay: they were measured on the wardrobe screen, which stays loaded.
    void Shutdown();
    bool IsInitialized() const { return initialised_; }

    int GetItemCount() const { return items_.Count(); }
    // Null outside 0..count-1.
    WardrobeItem *GetItemByIndex(int index) const;
    // The first item of exactly that id; null for a null id or none.
    WardrobeItem *GetItem(const char *id) const;
    int GetItemIndex(const char *id) const;

    // The worn item's id: the one put on for a while when there is one, else the player's
    // choice, else the default item.
    const char *GetActiveItemId() const;
    // The player's choice from the active profile; null when none is set or no profile is active.
    // A default item that was stored in place of a choice and never found (earlier versions did
    // so) is no choice.
    const char *GetChosenItemId() const;
    // The item worn without a choice, worked out at each call and never stored: "PUMPKIN_STEM"
    // on the map "map-halloween" or while the Halloween season runs, else "CROWN".
    const char *GetDefaultItemId() const;
    bool IsActiveItem(const char *id) const;
    // The player's choice, worn at once (an item put on for a while comes off), as the wardrobe
    // screen and Wardrobe_SetActiveItem make it. "DEFAULT" forgets the choice, so that the default
    // item is worn; any other id is stored as it is. The default item chosen is marked found: it
    // stays in the wardrobe after its season. A null id changes nothing.
    void SetActiveItem(const char *id);
    // Puts the item on in place of the choice, which stays stored; null takes it off again.
    void ForceItem(const char *id);
    const char *GetForcedItemId() const { return forced_item_.Get(); }
    // Takes off a forced item: the choice, or the default for a profile without one, is worn.
    void WearChoice() { ForceItem(nullptr); }
    // The worn item's effect list as the items file has it now; null without one.
    const char *GetActiveItemEffect() const;
    // Whether the name is one of the worn item's effects, or else of the level's.
    bool HasEffect(const char *name) const;
    void SetLevelEffects(const char *list) { level_effects_ = list; }
    const char *GetLevelEffects() const { return level_effects_.Get(); }

    bool IsItemFound(const char *id) const;
    // What the wardrobe offers: an item found, or the one worn by default.
    bool IsItemChoosable(const char *id) const;
    void SetItemFound(const char *id);
    void ClearItemFound(const char *id);

    // Where the named component sits in the unscaled pixels of its parent (the head component):
    // its position offset is cleared first. A component that is missing, has no parent or whose
    // parent has no scale is reported and measures (0, 0).
    Vector2 GetAttachOffset(Screen *screen, const char *comp_name);
    // Measures every item, "HEAD_EYES" and "HEAD_MOUTH" on the screen; a null screen changes
    // nothing.
    void UpdateAttachOffsets(Screen *screen);
    // The eyelids and the mouth on the medium head, pixels, as last measured; (0, 0) before.
    const Vector2 &GetEyesOffset() const { return eyes_offset_; }
    const Vector2 &GetMouthOffset() const { return mouth_offset_; }

  private:
    friend struct WardrobeTestAccess;

    // Deletes the items; Initialize may read them again.
    void ForgetItems();

    Vector2 eyes_offset_;
    Vector2 mouth_offset_;
    bool initialised_;
    DynArray<WardrobeItem *> items_; // file order: the wardrobe screen's slots
    OwnedString level_effects_;
    OwnedString forced_item_; // null while the choice is worn
};

extern Wardrobe g_Wardrobe;
