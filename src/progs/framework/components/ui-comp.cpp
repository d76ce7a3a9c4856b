#include "components/ui-comp.h"

#include "bitmap.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-text.h"
#include "korva-names.h"
#include "managers/program-hooks.h"
#include "screens/screen.h"
#include "threads.h"

const char *const UICOMP_HANDLER_NAMES[UICOMP_HANDLER_COUNT] = {
    "OnLoad", "OnClick", "OnEnter", "OnLeave", "OnDraw", "OnUpdate",
};

namespace {

// Per second: a component's hover ramp grows and falls, its press ramp grows and falls.
const float kHoverRate = 3.0f;
const float kHoverFadeRate = 2.0f;
const float kPressRate = 9.0f;
const float kReleaseRate = 5.0f;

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

UIComp::UIComp(const UICompKind &kind) : type(kind.Type()), kind_(&kind) {}

UIComp::~UIComp() {
    KV_Free(name);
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

void UIComp::SetName(const char *new_name) {
    char *old_name = name;
    name = KV_StrDup(new_name);
    if (set_link_.set)
        set_link_.set->OnCompRenamed(this, old_name);
    KV_Free(old_name);
}

UIComp *UIComp::CloneInto(UIComp *copy, const char *new_name) const {
    copy->SetName(new_name);
    copy->type = type;
    copy->CopyFrom(this);
    copy->template_comp = template_comp;
    copy->parent = parent;
    return copy;
}

UIComp *UIComp::Clone(const char *new_name) const {
    if (kind_)
        return CloneInto(kind_->Make(), new_name);
    kv->Popup(KV_LOG_WARNING, "Trying to clone '%s' as UIComp base class. It makes no sense.",
              new_name ? new_name : "");
    return CloneInto(new UIComp(), new_name);
}

bool UIComp::IsControlledBy(int player) const {
    return player == control_mask || player == -1 || control_mask == -1;
}

void UIComp::Update(float dt) {
    loop_timer += dt;
    if (loop_timer >= 1.0f)
        loop_timer -= 1.0f;
}

bool UIComp::CopyFrom(const UIComp *source) {
    if (!source || source->type != type)
        return false;
    template_comp = const_cast<UIComp *>(source);
    UICompBaseProperties().Copy(*this, *source);
    UpdateSize();
    // A component is its own template only through a template that names itself: nothing of the
    // kind's to take then.
    if (kind_ && source != this) {
        kind_->Copy(*this, *source);
        UpdateSize();
    }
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
                  template_name ? template_name : "", name ? name : "",
                  screen && set ? set->GetUISetName() : "templates.lua");
        return;
    }
    // A component whose screen is entered holds its kind's resources: let go of the old ones
    // and take the template's.
    bool entered = AreScreenResourcesLoaded();
    if (entered)
        ManageResources(UICOMP_RESOURCES_RELEASE);
    CopyFrom(found);
    if (entered)
        ManageResources(UICOMP_RESOURCES_LOAD);
}

bool UIComp::IsDescendantOf(const UIComp *ancestor) const {
    for (const UIComp *p = parent; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

UIParentChange UIComp::CheckParent(const UIComp *new_parent) const {
    // The chain above the new parent, which no change ever lets grow past the limit.
    int above = 0;
    for (const UIComp *p = new_parent; p; p = p->parent) {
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
    parent = change == UIParentChange::TAKEN ? new_parent : nullptr;
    // What hangs on the new parent now reaches this far below each of its ancestors.
    int32_t below = descendant_depth_ + 1;
    for (UIComp *p = parent; p && p->descendant_depth_ < below; p = p->parent, below++)
        p->descendant_depth_ = below;
    UIChainPass::Invalidate();
    return change;
}

UIComp *UIComp::GetParentOfType(int kind) const {
    for (UIComp *p = parent; p; p = p->parent)
        if (p->type == kind)
            return p;
    return nullptr;
}

bool UIComp::IsActive() const {
    return UIChainMemo::Remember(false, chain_memo_.active_stamp, chain_memo_.active, [this] {
        return IsActiveItself() && (!parent || parent->IsActive());
    });
}

bool UIComp::IsVisible() const {
    return UIChainMemo::Remember(false, chain_memo_.visible_stamp, chain_memo_.visible, [this] {
        return IsVisibleItself() && (!parent || parent->IsVisible());
    });
}

bool UIComp::IsInteractive() const { return interactive && IsVisible() && IsActive(); }

void UIComp::ApplyDrawState(float alpha) const {
    kv->SetColor(color.r, color.g, color.b);
    kv->SetAlpha(alpha * color.a);
    kv->SetBlend(blend_mode);
    kv->SetPixelFilter(pixel_filter);
}

float UIComp::GetStaticAlpha() const {
    return UIChainMemo::Remember(false, chain_memo_.alpha_stamp, chain_memo_.alpha, [this] {
        float own = alpha * fading_akey;
        return parent ? own * parent->GetStaticAlpha() : own;
    });
}

void UIComp::UpdateRamps(float dt, bool cursor_over, bool locked_hit) {
    if (IsInteractive() && cursor_over) {
        time_cursor_over += kHoverRate * dt;
        time_cursor_locked += (locked_hit ? kPressRate : -kReleaseRate) * dt;
    } else {
        time_cursor_over -= kHoverFadeRate * dt;
        time_cursor_locked -= kReleaseRate * dt;
    }
    time_cursor_over = KV_Clamp01(time_cursor_over);
    time_cursor_locked = KV_Clamp01(time_cursor_locked);
}

void UIComp::HighlightFully() {
    time_cursor_over = 1.0f;
    time_cursor_locked = 1.0f;
}

void UIComp::SetFading(bool out, bool at_once) {
    fading = out;
    if (at_once)
        fading_akey = out ? 0.0f : 1.0f;
}

void UIComp::MoveTo(float x, float y) {
    position.x = x;
    position.y = y;
}

void UIComp::SetOffset(float x, float y) {
    position_offset.x = x;
    position_offset.y = y;
}

void UIComp::SetSize(float new_width, float new_height) {
    width = new_width;
    height = new_height;
}

void UIComp::SetContentSize(float content_width, float content_height) {
    width = base_width = content_width;
    height = base_height = content_height;
    UpdateDynamicScale();
    width *= dynamic_scale;
    height *= dynamic_scale;
}

void UIComp::SizeToBitmap(const KvBitmap *bitmap) {
    SetContentSize(bitmap && bitmap->width > 0 ? (float)bitmap->width : 16.0f,
                   bitmap && bitmap->height > 0 ? (float)bitmap->height : 16.0f);
    if (StretchToScreen()) {
        // The content size that would cover the screen at the component's own scale.
        float own = scale_type_factor * scale * scale_multiplier;
        base_width = own != 0.0f ? width / own : width;
        base_height = own != 0.0f ? height / own : height;
    }
}

void UIComp::ChangeTemplateInPlace(UIComp *new_template) {
    Vector3 kept_position = position;
    int32_t kept_position_type = position_type, kept_scale_type = scale_type;
    int32_t kept_align = align;
    bool kept_localize = localize;
    bool resources_loaded = AreScreenResourcesLoaded();
    if (resources_loaded)
        ManageResources(UICOMP_RESOURCES_RELEASE);
    CopyFrom(new_template);
    position.x = kept_position.x;
    position.y = kept_position.y;
    position_type = kept_position_type;
    scale_type = kept_scale_type;
    align = kept_align;
    localize = kept_localize;
    if (resources_loaded)
        ManageResources(UICOMP_RESOURCES_LOAD);
}

void UIComp::UpdateFade(float dt) {
    float step = fading_time_multiplier * dt;
    fading_akey = KV_Clamp01(fading ? fading_akey - step : fading_akey + step);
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
    return screen ? GetUICompHost()->GetUISetOfScreen(screen) : nullptr;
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
    if (*slot)
        kv->ReleaseBitmap(*slot);
    *slot = cache_mode_ == UICOMP_CACHE_PRELOAD ? bitmap
                                                : kv->LoadBitmap(bitmap_name, KV_CACHE_HW_DATA);
}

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
    bool shared = bitmap->ref_count > kSharedBitmapReferences;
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
    if (loaded_ && localize && IsDeveloperMode() && !GetUICompHost()->IsEditModeActive())
        kv->Popup(KV_LOG_WARNING, "Setting dynamic text '%s' for localizable component '%s/%s'\n",
                  text ? text : "", screen && screen->GetName() ? screen->GetName() : "",
                  name ? name : "");
}

void UIComp::FinishLoading() {
    OnLoaded();
    loaded_ = true;
}

void UIComp::ResetTransformToTemplate() {
    const UIComp *t = template_comp;
    scale = t ? t->scale : 1.0f;
    angle.x = t ? t->angle.x : 0.0f;
    angle.y = t ? t->angle.y : 0.0f;
    angle.z = t ? t->angle.z : 0.0f;
    position.z = 0.0f;
    angle_offset_ = Vector3(0.0f, 0.0f, 0.0f);
    scale_multiplier = 1.0f;
}
