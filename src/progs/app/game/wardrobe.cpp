/*
 * Keeps the item catalogue in memory while the choice and the found marks live in the active
 * profile and are looked up at each call. Initialize must fill the list before ids or indexes find
 * anything, and ForgetItems empties it again for Clear and Shutdown. The worn item is decided in
 * one place, GetActiveItemId, on which the comparison, the effects and the Lua functions rest.
 * Attach offsets are a separate step: they stay at zero until UpdateAttachOffsets measures a
 * screen.
 */
#include "game/wardrobe.h"

#include <cmath>
#include <cstring>

#include "components/ui-comp.h"
#include "data-man.h"
#include "game/game-resources.h"
#include "game/map-progress.h"
#include "game/wardrobe-lua.h"
#include "korva-interface.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "physics/game-names.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

Wardrobe g_Wardrobe;

namespace {

const char *const kItemsFile = "items/items.xml";
const char *const kItemsArray = "items";
const char *const kNoBitmap = "!NONE";
// The default items: the crown, and the pumpkin stem in the Halloween season.
const char *const kDefaultItem = "CROWN";
const char *const kSeasonItem = "PUMPKIN_STEM";
// The profile's value of the player's choice.
const char *const kChoiceCategory = "WARDROBE";
const char *const kChoiceValue = "active_item";

// Whether the word is one of the comma-separated words of the list, compared exactly. Walks the
// list itself: the engine's token buffers stop at 255 characters.
bool ListHasWord(const char *list, const char *word) {
    // An empty word is refused here, since it would otherwise match the gap between two commas.
    if (list == nullptr || word == nullptr || word[0] == 0)
        return false;
    size_t length = strlen(word);
    for (const char *part = list; *part != 0;) {
        const char *comma = strchr(part, ',');
        size_t part_length = comma ? (size_t)(comma - part) : strlen(part);
        // Lengths are compared first, so a mere beginning of a word does not match. In "ab,abc"
        // the word "abc" fails on the first part (2 against 3) and matches the second. Blanks
        // count as part of a word.
        if (part_length == length && memcmp(part, word, length) == 0)
            return true;
        if (comma == nullptr)
            break;
        part = comma + 1;
    }
    return false;
}

// What the screens show and compare is never null.
const char *OrEmpty(const char *text) { return text != nullptr ? text : ""; }

// The empty bitmap for a missing value or one that begins with "!".
KvBitmap *LoadItemBitmap(const char *folder, const char *file) {
    if (file == nullptr || file[0] == 0 || file[0] == '!')
        return kv->LoadBitmap(kNoBitmap, KV_CACHE_HW_DATA);
    // The formatted path is a temporary that lives until the end of this statement, long enough
    // for the call.
    return kv->LoadBitmap(OwnedString::Format("%s/%s", folder, file).Get(), KV_CACHE_HW_DATA);
}

} // namespace

Wardrobe::Wardrobe() : eyes_offset_(0.0f, 0.0f), mouth_offset_(0.0f, 0.0f), initialised_(false) {}

Wardrobe::~Wardrobe() {
    for (int i = 0; i < items_.Count(); i++)
        delete items_[i];
}

bool Wardrobe::Initialize() {
    // A second run would append every item again.
    if (initialised_)
        return false;
    DataManDatabase *database = g_DataMan.GetDatabase(kItemsFile);
    DataManArray *array = database != nullptr ? database->GetArray(kItemsArray) : nullptr;
    // Leaving before initialised_ is set lets a later call try again.
    if (array == nullptr) {
        kv->Log(KV_LOG_WARNING, "Wardrobe::Initialize no array '%s' in '%s'", kItemsArray,
                kItemsFile);
        return false;
    }
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DataManNode *node = array->GetNodeByIndex(i);
        WardrobeItem *item = new WardrobeItem();
        item->id = OrEmpty(node->GetId());
        item->name = OrEmpty(node->GetAttribute("name"));
        item->desc = OrEmpty(node->GetAttribute("desc"));
        item->effect = OrEmpty(node->GetAttribute("effect"));
        const char *bitmap = node->GetAttribute("bitmap");
        // One warning per item: when both are missing, only the id is named. The item is added all
        // the same, so list indexes match node indexes.
        if (node->GetId() == nullptr || bitmap == nullptr)
            kv->Log(KV_LOG_WARNING, "Wardrobe::Initialize item %d of '%s' has no %s", i, kItemsFile,
                    node->GetId() == nullptr ? "id" : "bitmap");
        item->small_bitmap = LoadItemBitmap("items/small", bitmap);
        item->medium_bitmap = LoadItemBitmap("items/medium", bitmap);
        item->attach_offset = Vector2(0.0f, 0.0f);
        items_.Add(item);
    }
    initialised_ = true;
    // The items are complete before the functions are registered, so a script that calls one finds
    // the full list.
    kv->LockMainLoop();
    g_LuaManager.AddLuaFunction("Wardrobe_IsActiveItem", Wardrobe_IsActiveItem);
    g_LuaManager.AddLuaFunction("Wardrobe_SetActiveItem", Wardrobe_SetActiveItem);
    g_LuaManager.AddLuaFunction("Wardrobe_GetActiveItemBitmapSmall",
                                Wardrobe_GetActiveItemBitmapSmall);
    kv->UnlockMainLoop();
    return true;
}

// Only the records are deleted here. Their pictures have to be released before, while the pointers
// still exist.
void Wardrobe::ForgetItems() {
    for (int i = 0; i < items_.Count(); i++)
        delete items_[i];
    items_.Clear();
    initialised_ = false;
}

void Wardrobe::Clear() {
    ForgetItems();
    eyes_offset_ = mouth_offset_ = Vector2(0.0f, 0.0f);
    level_effects_ = OwnedString();
    forced_item_.Set(nullptr);
}

// The order matters: the releases read the bitmap pointers from records that ForgetItems then
// deletes.
void Wardrobe::Shutdown() {
    for (int i = 0; i < items_.Count(); i++) {
        kv->ReleaseBitmap(items_[i]->small_bitmap);
        kv->ReleaseBitmap(items_[i]->medium_bitmap);
    }
    ForgetItems();
}

WardrobeItem *Wardrobe::GetItemByIndex(int index) const {
    return index >= 0 && index < items_.Count() ? items_[index] : nullptr;
}

WardrobeItem *Wardrobe::GetItem(const char *id) const {
    int index = GetItemIndex(id);
    return index >= 0 ? items_[index] : nullptr;
}

int Wardrobe::GetItemIndex(const char *id) const {
    if (id == nullptr)
        return -1;
    for (int i = 0; i < items_.Count(); i++)
        if (KV_StrEqual(items_[i]->id.Get(), id))
            return i;
    return -1;
}

const char *Wardrobe::GetActiveItemId() const {
    // A forced item wins without the profile being read, so it also works when none is active.
    if (!forced_item_.IsNull())
        return forced_item_.Get();
    const char *chosen = GetChosenItemId();
    return chosen != nullptr ? chosen : GetDefaultItemId();
}

const char *Wardrobe::GetChosenItemId() const {
    const char *chosen = g_ActiveProfile
                             ? g_ActiveProfile->GetValue(kChoiceCategory, kChoiceValue, "value")
                             : nullptr;
    // A stored "CROWN" without its found mark yields null, and GetActiveItemId falls back to the
    // default, which may be the pumpkin stem in season. Once marked found, the same "CROWN" is a
    // real choice and stays worn in season too.
    bool stored_default = KV_StrEqual(chosen, kDefaultItem) || KV_StrEqual(chosen, kSeasonItem);
    return stored_default && !IsItemFound(chosen) ? nullptr : chosen;
}

// The answer can change between two calls, when the map or the season changes, so it should not be
// kept.
const char *Wardrobe::GetDefaultItemId() const {
    bool halloween =
        GetCurrentMapName(g_ActiveProfile).Equals(kHalloweenMapName) || IsSeasonActive("Halloween");
    return halloween ? kSeasonItem : kDefaultItem;
}

bool Wardrobe::IsActiveItem(const char *id) const { return KV_StrEqual(GetActiveItemId(), id); }

void Wardrobe::SetActiveItem(const char *id) {
    if (id == nullptr)
        return;
    // This comes before the profile test, so the forced item comes off even when no choice can be
    // stored.
    ForceItem(nullptr);
    if (g_ActiveProfile == nullptr)
        return;
    if (KV_StrEqual(id, "DEFAULT")) {
        // The attribute is removed instead of storing the current default, so that the worn item
        // keeps following the season.
        g_ActiveProfile->RemoveAttribute(kChoiceCategory, kChoiceValue, "value");
        return;
    }
    // Without the mark, GetChosenItemId would take the stored default for no choice at all.
    if (KV_StrEqual(id, GetDefaultItemId()))
        SetItemFound(id);
    g_ActiveProfile->SetValue(kChoiceCategory, kChoiceValue, "value", id);
}

void Wardrobe::ForceItem(const char *id) { forced_item_.Set(id); }

// The effect is looked up in the database by id, not taken from the copy in WardrobeItem.
const char *Wardrobe::GetActiveItemEffect() const {
    const char *id = GetActiveItemId();
    return id ? g_DataMan.GetValue(kItemsFile, kItemsArray, id, "effect") : nullptr;
}

bool Wardrobe::HasEffect(const char *name) const {
    return ListHasWord(GetActiveItemEffect(), name) || ListHasWord(level_effects_.Get(), name);
}

bool Wardrobe::IsItemFound(const char *id) const {
    return g_ActiveProfile && KV_StrEqual(g_ActiveProfile->GetValue("items", id, "found"), "1");
}

bool Wardrobe::IsItemChoosable(const char *id) const {
    return IsItemFound(id) || KV_StrEqual(id, GetDefaultItemId());
}

void Wardrobe::SetItemFound(const char *id) {
    if (g_ActiveProfile)
        g_ActiveProfile->SetValue("items", id, "found", "1");
}

// Writes "0" and keeps the entry; IsItemFound accepts only "1".
void Wardrobe::ClearItemFound(const char *id) {
    if (g_ActiveProfile)
        g_ActiveProfile->SetValue("items", id, "found", "0");
}

Vector2 Wardrobe::GetAttachOffset(Screen *screen, const char *comp_name) {
    UIComp *comp = screen != nullptr ? screen->GetComp(comp_name) : nullptr;
    UIComp *head = comp != nullptr ? comp->GetParent() : nullptr;
    // The offset is measured in the head's unscaled pixels: without a head, or one that has no
    // scale, there is nothing to measure in.
    if (head == nullptr || head->GetDynamicScale() == 0.0f ||
        !std::isfinite(head->GetDynamicScale())) {
        kv->Log(KV_LOG_WARNING, "Unable to find attach offset for '%s' in screen '%s'",
                comp_name ? comp_name : "", screen ? screen->GetName() : "");
        return Vector2(0.0f, 0.0f);
    }
    comp->SetOffset(0.0f, 0.0f);
    // Dividing by the head's scale undoes its scaling: a component at 130 with the head at 100 and
    // scale 0.5 measures 60.
    return (comp->GetStaticPosition() - head->GetStaticPosition()) / head->GetDynamicScale();
}

void Wardrobe::UpdateAttachOffsets(Screen *screen) {
    if (screen == nullptr) {
        kv->Log(KV_LOG_WARNING, "Wardrobe::UpdateAttachOffsets no screen");
        return;
    }
    // Sizes are brought up to date before any position is read from the components.
    if (screen->GetUISet() != nullptr)
        screen->GetUISet()->UpdateCompSizes();
    // An item with no component on this screen is set back to (0, 0), losing an earlier
    // measurement.
    for (int i = 0; i < items_.Count(); i++)
        items_[i]->attach_offset = GetAttachOffset(screen, items_[i]->id.Get());
    eyes_offset_ = GetAttachOffset(screen, "HEAD_EYES");
    mouth_offset_ = GetAttachOffset(screen, "HEAD_MOUTH");
}
