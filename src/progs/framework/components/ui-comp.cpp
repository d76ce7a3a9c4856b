/*
 * Implements the behaviour shared by all UI components: naming and cloning, copying from a
 * template, the parent chain, the hover, press and fade ramps, size bookkeeping and bitmap
 * references. A component built with a kind hands creation, copying and resource handling to that
 * kind's tables, while a plain one has a null kind and gets just the base's part. Activity,
 * visibility and opacity are answered by walking up the parents, with answers remembered while a
 * chain pass is open. Bitmap references follow the screen's UI set, so code that swaps settings on
 * an entered screen releases resources first and loads them again afterwards.
 */
#include "components/ui-comp.h"

#include "bitmap.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-text.h"
#include "korva-names.h"
#include "managers/program-record.h"
#include "threads.h"

// Indexed by UICompHandler: SetHandler uses the position of the matching name as the index into
// handlers_, so the order here must stay that of the enum.
const char *const UICOMP_HANDLER_NAMES[UICOMP_HANDLER_COUNT] = {
    "OnLoad", "OnClick", "OnEnter", "OnLeave", "OnDraw", "OnUpdate",
};

namespace {

// Per second: a component's hover ramp grows and falls, its press ramp grows and falls.
const float kHoverRate = 3.0f;
// Slower than the rise: a full hover ramp takes half a second to fall and a third of a second to
// grow.
const float kHoverFadeRate = 2.0f;
// A press fills its ramp in about 0.11 seconds, and kReleaseRate empties it in 0.2.
const float kPressRate = 9.0f;
const float kReleaseRate = 5.0f;

// One row serves both directions, word to type and type to name. A kind without a row reads as
// UICOMP_UNKNOWN one way and "Unknown" the other.
struct KindName {
    UICompType type;
    const char *word; // the factory word
    const char *name; // the type name
};

// In the order the factory tests the words.
const KindName kKinds[] = {
    {UICOMP_BUTTON, "BUTTON", "Button"},
    {UICOMP_SLIDER, "SLIDER", "Slider"},
    {UICOMP_EDITBOX, "EDITBOX", "Editbox"},
    {UICOMP_CHECKBOX, "CHECKBOX", "Checkbox"},
    {UICOMP_LISTBOX, "LISTBOX", "Listbox"},
    {UICOMP_PATH, "PATH", "Path"},
    {UICOMP_EMITTER, "EMITTER", "Emitter"},
    {UICOMP_SCRIPTABLE, "SCRIPTABLE", "Scriptable"},
    {UICOMP_TOUCHFIELD, "TOUCHFIELD", "TouchField"},
    {UICOMP_TOUCHGRID, "TOUCHGRID", "TouchGrid"},
    {UICOMP_NINEPATCH, "NINEPATCH", "NinePatch"},
    {UICOMP_TEXTBOX, "TEXTBOX", "Textbox"},
    {UICOMP_RECTANGLE, "RECTANGLE", "Rectangle"},
    {UICOMP_IMAGE, "IMAGE", "Image"},
    {UICOMP_MARKER, "MARKER", "Marker"},
    {UICOMP_RULER, "RULER", "Ruler"},
    {UICOMP_MODEL, "MODEL", "Model"},
    {UICOMP_ALIGNER, "ALIGNER", "Aligner"},
    {UICOMP_WARPGRID, "WARPGRID", "WarpGrid"},
};

// Bitmaps shared by this many components or more are surely loaded: a further holder only
// counts itself.
const int kSharedBitmapReferences = 4;

} // namespace

bool UICompDebugOverlayShown() {
    return IsDeveloperMode() &&
           (GetUICompHost()->IsEditModeActive() || kv->GetKeyState(KV_KEY_SHIFT) != 0);
}

UIComp::UIComp() {}

// Keeps a pointer to the kind, not a copy, so the kind must outlive its components.
UIComp::UIComp(const UICompKind &kind) : type_(kind.Type()), kind_(&kind) {}

// Frees the heap texts the component owns. Bitmaps are not released here; their references are
// given back through ManageResources.
UIComp::~UIComp() {
    KV_Free(name_);
    KV_Free(tags_);
    KV_Free(required_features_);
    for (char *handler : handlers_)
        KV_Free(handler);
}

UICompType UIComp::GetTypeFromString(const char *word) {
    for (const KindName &kind : kKinds)
        if (KV_StrEqualNoCase(word, kind.word))
            return kind.type;
    return UICOMP_UNKNOWN;
}

const char *UIComp::GetTypeAsString(int kind_type) {
    for (const KindName &kind : kKinds)
        if (kind.type == kind_type)
            return kind.name;
    return "Unknown";
}

// The new name is in place before the set is told, and the old text is freed only after that call,
// because the set is handed both the component and its old name.
void UIComp::SetName(const char *new_name) {
    char *old_name = name_;
    name_ = KV_StrDup(new_name);
    if (set_link_.set)
        set_link_.set->OnCompRenamed(this, old_name);
    KV_Free(old_name);
}

UIComp *UIComp::CloneInto(UIComp *copy, const char *new_name) const {
    copy->SetName(new_name);
    // CopyFrom refuses a source of another type, so the type has to match before it is called.
    copy->type_ = type_;
    copy->CopyFrom(this);
    // CopyFrom has just made this component the copy's template. The copy is to be a sibling, not
    // a child template, so it gets this one's own template instead.
    copy->template_comp_ = template_comp_;
    copy->parent_ = parent_;
    return copy;
}

UIComp *UIComp::Clone(const char *new_name) const {
    if (kind_)
        return CloneInto(kind_->Make(), new_name);
    kv->Popup(KV_LOG_WARNING, "Trying to clone '%s' as UIComp base class. It makes no sense.",
              new_name ? new_name : "");
    return CloneInto(new UIComp(), new_name);
}

// -1 is a wildcard on either side. With a mask of 2, players 2 and -1 are accepted and player 1 is
// not.
bool UIComp::IsControlledBy(int player) const {
    return player == control_mask_ || player == -1 || control_mask_ == -1;
}

void UIComp::Update(float dt) {
    loop_timer_ += dt;
    // Subtracting instead of resetting keeps the remainder, so the loop doesn't drift: 0.98 plus a
    // step of 0.05 becomes 0.03.
    if (loop_timer_ >= 1.0f)
        loop_timer_ -= 1.0f;
}

bool UIComp::CopyFrom(const UIComp *source) {
    // The text account is checked last and before any field is touched, so every refusal leaves
    // the component as it was.
    if (!source || source->type_ != type_ || !KeepScriptTextsOf(*source))
        return false;
    template_comp_ = const_cast<UIComp *>(source);
    UICompBaseProperties().Copy(*this, *source);
    UpdateSize();
    // A component is its own template only through a template that names itself: nothing of the
    // kind's to take then.
    if (kind_ && source != this) {
        // The kind's fields may change the content size, so the size is worked out a second time
        // after them.
        kind_->Copy(*this, *source);
        UpdateSize();
    }
    return true;
}

namespace {

// What one property's record holds: its texts and its name, with the record's own share.
size_t RecordBytes(const std::string &property, size_t texts) {
    return texts + property.size() + 64;
}

size_t RecordBytes(const std::unordered_map<std::string, size_t> &texts) {
    size_t bytes = 0;
    for (const auto &text : texts)
        bytes += RecordBytes(text.first, text.second);
    return bytes;
}

} // namespace

// Charges only the difference to the property's previous record. For a property named "text", 100
// bytes count as 100 + 4 + 64 = 168; a later 40 bytes count as 108, and 60 are given back.
bool UIComp::KeepScriptTexts(const char *property, size_t bytes) {
    // Values without text leave the record as it is: a property that takes no number keeps the
    // text it had.
    if (property == nullptr || bytes == 0)
        return true;
    std::string name(property);
    auto found = script_texts_.find(name);
    size_t was = found != script_texts_.end() ? RecordBytes(name, found->second) : 0;
    size_t after = RecordBytes(name, bytes);
    // Growth is asked for before the record changes, so a refusal leaves record and account in
    // step. Shrinking cannot be refused and comes after.
    if (after > was && !script_texts_kept_.Grow(after - was))
        return false;
    script_texts_[name] = bytes;
    if (was > after)
        script_texts_kept_.Shrink(was - after);
    return true;
}

bool UIComp::KeepScriptTextsOf(const UIComp &source) {
    if (&source == this || source.script_texts_.empty())
        return true;
    // Merged in a separate map so that a refusal leaves the present record intact. For a property
    // both sides have, the source's size wins, since its text is about to replace this one's.
    std::unordered_map<std::string, size_t> merged = script_texts_;
    for (const auto &text : source.script_texts_)
        merged[text.first] = text.second;
    if (!script_texts_kept_.Hold(RecordBytes(merged)))
        return false;
    script_texts_ = std::move(merged);
    return true;
}

void UIComp::ManageResources(int action) {
    if (kind_)
        kind_->Manage(*this, action);
}

void UIComp::ApplyTemplate(const char *template_name) {
    UIComp *found = GetUICompHost()->GetTemplateCompExact(template_name);
    if (!found) {
        UICompSet *set = GetScreenUISet();
        kv->Popup(KV_LOG_WARNING, "Component template '%s' for '%s' not found in '%s'.\n",
                  template_name ? template_name : "", name_ ? name_ : "",
                  screen_ && set ? set->GetUISetName() : "templates.lua");
        return;
    }
    // A component whose screen is entered holds its kind's resources: let go of the old ones
    // and take the template's.
    bool entered = AreScreenResourcesLoaded();
    // The release must come before the copy, while the slots still name the bitmaps that were
    // loaded; afterwards they may name the template's. If CopyFrom refuses, the load below takes
    // the old ones back.
    if (entered)
        ManageResources(UICOMP_RESOURCES_RELEASE);
    CopyFrom(found);
    if (entered)
        ManageResources(UICOMP_RESOURCES_LOAD);
}

bool UIComp::IsDescendantOf(const UIComp *ancestor) const {
    for (const UIComp *p = parent_; p; p = p->parent_)
        if (p == ancestor)
            return true;
    return false;
}

// Counts the new parent and everything above it, then adds the generations below this component.
// With 255 above and a depth of 1 below, the sum is 256 and is taken; a depth of 2 is refused.
// Null gives 0 above.
UIParentChange UIComp::CheckParent(const UIComp *new_parent) const {
    // The chain above the new parent, which no change ever lets grow past the limit.
    int above = 0;
    for (const UIComp *p = new_parent; p; p = p->parent_) {
        // Covers the component as its own parent too, as the walk starts at the new parent itself.
        if (p == this)
            return UIParentChange::CYCLE;
        above++;
    }
    if (above + descendant_depth_ > UICOMP_MAX_PARENT_DEPTH)
        return UIParentChange::TOO_DEEP;
    return UIParentChange::TAKEN;
}

UIParentChange UIComp::SetParent(UIComp *new_parent) {
    UIParentChange change = CheckParent(new_parent);
    parent_ = change == UIParentChange::TAKEN ? new_parent : nullptr;
    // What hangs on the new parent now reaches this far below each of its ancestors.
    int32_t below = descendant_depth_ + 1;
    // The walk stops at the first ancestor that already records this depth or more: those above it
    // were raised when it was hung there, so they need no change.
    for (UIComp *p = parent_; p && p->descendant_depth_ < below; p = p->parent_, below++)
        p->descendant_depth_ = below;
    // Remembered answers may come from the old chain, even when the parent was refused and the
    // component now has none.
    UIChainPass::Invalidate();
    return change;
}

UIComp *UIComp::GetParentOfType(int kind) const {
    for (UIComp *p = parent_; p; p = p->parent_)
        if (p->type_ == kind)
            return p;
    return nullptr;
}

// A component is active only if every ancestor is. The false passed to Remember marks the answer
// as independent of placement, so passes that keep only visibility can hold it as well.
bool UIComp::IsActive() const {
    return UIChainMemo::Remember(false, chain_memo_.active_stamp, chain_memo_.active, [this] {
        return IsActiveItself() && (!parent_ || parent_->IsActive());
    });
}

bool UIComp::IsVisible() const {
    return UIChainMemo::Remember(false, chain_memo_.visible_stamp, chain_memo_.visible, [this] {
        return IsVisibleItself() && (!parent_ || parent_->IsVisible());
    });
}

bool UIComp::IsInteractive() const { return interactive_ && IsVisible() && IsActive(); }

// Opacity here is the argument times the colour's own a. Neither alpha_ nor the parents' opacity
// is added, so the caller brings them in through the argument.
void UIComp::ApplyDrawState(float alpha) const {
    kv->SetColor(color_.r, color_.g, color_.b);
    kv->SetAlpha(alpha * color_.a);
    kv->SetBlend(blend_mode_);
    kv->SetPixelFilter(pixel_filter_);
}

// Multiplies opacity and fade key down the chain: an alpha of 0.5 at a fade key of 0.5 under a
// parent of 0.8 gives 0.2.
float UIComp::GetStaticAlpha() const {
    return UIChainMemo::Remember(false, chain_memo_.alpha_stamp, chain_memo_.alpha, [this] {
        float own = alpha_ * fading_akey_;
        return parent_ ? own * parent_->GetStaticAlpha() : own;
    });
}

// With a step of 0.1 seconds, a held press adds 0.3 to hover and 0.9 to press. A component that
// stops being interactive lets both ramps fall gradually instead of dropping them.
void UIComp::UpdateRamps(float dt, bool cursor_over, bool locked_hit) {
    if (IsInteractive() && cursor_over) {
        time_cursor_over_ += kHoverRate * dt;
        time_cursor_locked_ += (locked_hit ? kPressRate : -kReleaseRate) * dt;
    } else {
        time_cursor_over_ -= kHoverFadeRate * dt;
        time_cursor_locked_ -= kReleaseRate * dt;
    }
    time_cursor_over_ = KV_Clamp01(time_cursor_over_);
    time_cursor_locked_ = KV_Clamp01(time_cursor_locked_);
}

void UIComp::HighlightFully() {
    time_cursor_over_ = 1.0f;
    time_cursor_locked_ = 1.0f;
}

// Without at_once the key stays where it is and UpdateFade moves it. Fading out ends
// IsActiveItself immediately, while IsVisibleItself holds until the key reaches 0.
void UIComp::SetFading(bool out, bool at_once) {
    fading_ = out;
    if (at_once)
        fading_akey_ = out ? 0.0f : 1.0f;
}

void UIComp::MoveTo(float x, float y) {
    position_.x = x;
    position_.y = y;
}

void UIComp::SetOffset(float x, float y) {
    position_offset_.x = x;
    position_offset_.y = y;
}

void UIComp::SetSize(float new_width, float new_height) {
    width_ = new_width;
    height_ = new_height;
}

void UIComp::SetContentSize(float content_width, float content_height) {
    SetBaseSize(content_width, content_height);
    SetScaledSize(content_width, content_height);
}

void UIComp::SetBaseSize(float content_width, float content_height) {
    base_width_ = content_width;
    base_height_ = content_height;
}

// The unscaled size is stored first because UpdateDynamicScale works from it. A size of 200 by 100
// with a resulting scale of 1.5 ends as 300 by 150.
void UIComp::SetScaledSize(float unscaled_width, float unscaled_height) {
    width_ = unscaled_width;
    height_ = unscaled_height;
    UpdateDynamicScale();
    width_ *= dynamic_scale_;
    height_ *= dynamic_scale_;
}

void UIComp::UseScaleTypeFactor(float factor) {
    scale_type_factor_ = factor;
    dynamic_scale_ = factor * GetScale();
}

void UIComp::SizeToBitmap(const KvBitmap *bitmap) {
    SetContentSize(bitmap && bitmap->width > 0 ? (float)bitmap->width : 16.0f,
                   bitmap && bitmap->height > 0 ? (float)bitmap->height : 16.0f);
    if (StretchToScreen()) {
        // The content size that would cover the screen at the component's own scale.
        float own = scale_type_factor_ * scale_ * scale_multiplier_;
        // Dividing by the own scale undoes it: a screen width of 1280 at a scale of 2 gives a base
        // width of 640. A scale of zero keeps the screen size, which avoids the division.
        base_width_ = own != 0.0f ? width_ / own : width_;
        base_height_ = own != 0.0f ? height_ / own : height_;
    }
}

void UIComp::ChangeTemplateInPlace(UIComp *new_template) {
    Vector3 kept_position = position_;
    int32_t kept_position_type = position_type_, kept_scale_type = scale_type_;
    int32_t kept_align = align_;
    bool kept_localize = localize_;
    // Read once, so that the release before the copy and the load after it always pair up.
    bool resources_loaded = AreScreenResourcesLoaded();
    if (resources_loaded)
        ManageResources(UICOMP_RESOURCES_RELEASE);
    CopyFrom(new_template);
    // Only x and y are put back; the depth stays as the copy left it.
    position_.x = kept_position.x;
    position_.y = kept_position.y;
    position_type_ = kept_position_type;
    scale_type_ = kept_scale_type;
    align_ = kept_align;
    localize_ = kept_localize;
    if (resources_loaded)
        ManageResources(UICOMP_RESOURCES_LOAD);
}

void UIComp::UpdateFade(float dt) {
    float step = fading_time_multiplier_ * dt;
    // The clamp stops the key at 0 or 1. At the default rate of 3 per second, a step of 0.05
    // seconds moves it by 0.15, and a full fade takes a third of a second.
    fading_akey_ = KV_Clamp01(fading_ ? fading_akey_ - step : fading_akey_ + step);
}

bool UIComp::SetHandler(const char *handler_name, const char *value) {
    for (int i = 0; i < UICOMP_HANDLER_COUNT; i++) {
        if (KV_StrEqual(handler_name, UICOMP_HANDLER_NAMES[i])) {
            ReplaceHeapText(&handlers_[i], value);
            return true;
        }
    }
    return false;
}

UICompSet *UIComp::GetScreenUISet() const {
    return screen_ ? GetUICompHost()->GetUISetOfScreen(screen_) : nullptr;
}

bool UIComp::AreScreenResourcesLoaded() const {
    UICompSet *set = GetScreenUISet();
    return set && set->AreResourcesLoaded();
}

KvBitmap *UIComp::LoadCompBitmap(const char *bitmap_name, bool keep_pixels) {
    if (features_present_ && cache_mode_ == UICOMP_CACHE_PRELOAD)
        return kv->LoadBitmap(bitmap_name, keep_pixels ? KV_CACHE_FULL_DATA : KV_CACHE_HW_DATA);
    return kv->LoadBitmap(bitmap_name, KV_CACHE_NOTHING);
}

void UIComp::ReplaceBitmap(KvBitmap **slot, const char *bitmap_name) {
    KvBitmap *bitmap = LoadCompBitmap(bitmap_name, false);
    // Outside an entered screen the slot only names its bitmap; the UI set loads it on entry.
    if (!AreScreenResourcesLoaded() || !features_present_) {
        *slot = bitmap;
        return;
    }
    // A PRELOAD component's new bitmap already got its reference from LoadCompBitmap above. The
    // other modes only got the record there, so they load it here, once the old one is let go.
    if (*slot)
        kv->ReleaseBitmap(*slot);
    *slot = cache_mode_ == UICOMP_CACHE_PRELOAD ? bitmap
                                                : kv->LoadBitmap(bitmap_name, KV_CACHE_HW_DATA);
}

// Gives a reference back only under the conditions in which ReplaceBitmap treats the slot as
// holding one: an entered screen and present features.
void UIComp::ReleaseBitmap(KvBitmap *bitmap) {
    if (bitmap && AreScreenResourcesLoaded() && features_present_)
        kv->ReleaseBitmap(bitmap);
}

void UIComp::ManageBitmap(KvBitmap *bitmap, int action) {
    if (!bitmap)
        return;
    if (action == UICOMP_RESOURCES_LOAD)
        AcquireBitmap(bitmap);
    else if (action == UICOMP_RESOURCES_RELEASE)
        kv->ReleaseBitmap(bitmap);
}

// Counts change only under the bitmap table's lock: the Loader thread may be taking and dropping
// references to the same bitmap while it preloads a screen.
void UIComp::AcquireBitmap(KvBitmap *bitmap) {
    KVI_LockCoreMutex(KV_MUTEX_GET_BITMAP);
    // A count of 5 takes the short path, while a count of 4 still goes through LoadBitmap. The
    // choice is made under the lock and kept in a local for use after it.
    bool shared = bitmap->ref_count > kSharedBitmapReferences;
    // A count at the limit is left as it is, so it cannot go beyond it.
    if (shared && bitmap->ref_count < KV_MAX_BITMAP_REFERENCES)
        bitmap->ref_count++;
    KVI_UnlockCoreMutex(KV_MUTEX_GET_BITMAP);
    if (!shared)
        kv->LoadBitmap(bitmap->name, KV_CACHE_HW_DATA);
}

OwnedString UIComp::GetExportBitmapName(const char *bitmap_name) {
    if (!bitmap_name || KV_StrStartsWith(bitmap_name, "http://"))
        return OwnedString("!NONE");
    return OwnedString(bitmap_name);
}

void UIComp::WarnDynamicText(const char *text) const {
    // loaded_ is still false while the UI file runs, so texts the file itself sets raise no
    // warning.
    if (loaded_ && localize_ && IsDeveloperMode() && !GetUICompHost()->IsEditModeActive()) {
        const char *screen = screen_ ? GetUIScreenQueries().GetName(screen_) : nullptr;
        kv->Popup(KV_LOG_WARNING, "Setting dynamic text '%s' for localizable component '%s/%s'\n",
                  text ? text : "", screen ? screen : "", name_ ? name_ : "");
    }
}

void UIComp::FinishLoading() {
    // Runs before loaded_ is set, so a text that a kind sets in OnLoaded does not count as
    // dynamic.
    OnLoaded();
    loaded_ = true;
}

// Leaves x and y alone: only depth, angles and scale are reset, to 1 and 0 where there is no
// template.
void UIComp::ResetTransformToTemplate() {
    const UIComp *t = template_comp_;
    scale_ = t ? t->scale_ : 1.0f;
    angle_.x = t ? t->angle_.x : 0.0f;
    angle_.y = t ? t->angle_.y : 0.0f;
    angle_.z = t ? t->angle_.z : 0.0f;
    position_.z = 0.0f;
    angle_offset_ = Vector3(0.0f, 0.0f, 0.0f);
    scale_multiplier_ = 1.0f;
}
