// The base of every UI component: identity and template, the parent chain, placement and scale
// settings, state flags, the hover, press and fade ramps, colour and blending, sounds, the focus
// selector, the handler names, and how a component's bitmaps follow its screen in and out. The
// kinds derive from it and add their fields; a screen's UI set owns its components. Placement is
// in ui-comp-geometry.cpp, the property protocol in ui-comp-properties.cpp and the exported lines
// in ui-comp-export.cpp. Frame thread only (and the thread that preloads a screen while its UI file
// runs); components take no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "components/ui-comp-host.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-string.h"
#include "script-keep.h"

class Screen;
struct ScreenCursor;
class UICompKind;
class UICompSet;
class UIExportWriter;
class UIPropAnswer;
class UIPropArgs;

// Component kinds. The factory word is the type name in capitals, matched without regard to case.
enum UICompType : int32_t {
    UICOMP_UNKNOWN = 0,
    UICOMP_ALIGNER = 1,
    UICOMP_BUTTON = 2,
    UICOMP_CHECKBOX = 3,
    UICOMP_EDITBOX = 4,
    UICOMP_EMITTER = 5,
    UICOMP_IMAGE = 6,
    UICOMP_LISTBOX = 7,
    UICOMP_MARKER = 8,
    UICOMP_MODEL = 9,
    UICOMP_NINEPATCH = 10,
    UICOMP_PATH = 11,
    UICOMP_RECTANGLE = 12,
    UICOMP_RULER = 13,
    UICOMP_SCRIPTABLE = 14,
    UICOMP_SLIDER = 15,
    UICOMP_TEXTBOX = 16,
    UICOMP_TOUCHFIELD = 17,
    UICOMP_TOUCHGRID = 18,
    UICOMP_WARPGRID = 19,
};
const int UICOMP_TYPE_COUNT = 20;

// When the UI set loads and releases a component's bitmaps.
enum UICompCacheMode : int16_t {
    UICOMP_CACHE_PRELOAD = 0,                        // loaded when set, kept
    UICOMP_CACHE_LOAD_ON_ENTER = 1,                  // loaded on screen entry, kept
    UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE = 2, // loaded on entry, released on leave
    UICOMP_CACHE_IGNORE_LOADING = 3,                 // the UI set leaves them alone
};

enum UICompDrawMode : int16_t {
    UICOMP_DRAW_NORMAL = 0,
    UICOMP_DRAW_MIRRORED_VERTICAL = 1,
    UICOMP_DRAW_MIRRORED_HORIZONTAL = 2,
};

enum UICompPositionType : int32_t {
    UICOMP_POSITION_RELATIVE_TO_PARENT = 0,
    UICOMP_POSITION_RELATIVE_TO_SCREEN = 1,
};

// How a component's size follows the screen.
enum UICompScaleType : int32_t {
    UICOMP_SCALE_ACTUAL_SIZE = 0,
    UICOMP_SCALE_FIT_INSIDE_SCREEN = 1,
    UICOMP_SCALE_FIT_TO_COVER_SCREEN = 2,
    UICOMP_SCALE_FIT_TO_SCREEN_HEIGHT = 3,
    UICOMP_SCALE_STRETCH_TO_COVER_SCREEN = 4,
    UICOMP_SCALE_RELATIVE_TO_SCREEN_WIDTH = 5,
    UICOMP_SCALE_RELATIVE_TO_SCREEN_HEIGHT = 6,
    UICOMP_SCALE_RELATIVE_TO_SCREEN_SIZE = 7,
    UICOMP_SCALE_RELATIVE_TO_PARENT = 8,
};

// screen_origin: where a parentless component measures from.
enum : int16_t {
    UICOMP_ORIGIN_VIRTUAL = 0, // the virtual screen
    UICOMP_ORIGIN_ACTUAL = 1,  // the display
};

// ManageResources actions.
enum : int {
    UICOMP_RESOURCES_LOAD = 2,
    UICOMP_RESOURCES_RELEASE = 3,
};

// The handler names a component carries; only OnClick is acted on (the screen manager runs the
// Lua file it names on a click), the others are stored, copied and exported.
enum UICompHandler {
    UICOMP_HANDLER_ON_LOAD,
    UICOMP_HANDLER_ON_CLICK,
    UICOMP_HANDLER_ON_ENTER,
    UICOMP_HANDLER_ON_LEAVE,
    UICOMP_HANDLER_ON_DRAW,
    UICOMP_HANDLER_ON_UPDATE,
    UICOMP_HANDLER_COUNT,
};
extern const char *const UICOMP_HANDLER_NAMES[UICOMP_HANDLER_COUNT];

// Align flags (align, parent_anchor) are the KvTextAlign flags: 1 RIGHT, 2 BOTTOM, 4 VCENTER,
// 8 HCENTER; 0 is TOPLEFT and 12 CENTER.

// The most parents a component may have above it. A deeper chain is refused when it is built:
// placement, visibility and opacity are inherited along the chain, and a UI file nesting
// components without end would cost every frame the length of the chain for each component.
const int UICOMP_MAX_PARENT_DEPTH = 256;

// How a change of parent went: taken, refused because the chain would never end (the component
// itself or one of its descendants as parent), or refused because it would be deeper than
// UICOMP_MAX_PARENT_DEPTH for the component or something hanging on it.
enum class UIParentChange { TAKEN, CYCLE, TOO_DEEP };

// The answers that walk the parent chain (static position, angle, scale, depth, opacity,
// visibility and activity) are worked out once per component while a pass is open on the
// thread: one sweep over a screen's components (drawing them, finding what is under a cursor,
// the hover ramps) in which nothing moves them, or what does says so (Invalidate; setting a
// property, changing a parent and any script that runs meanwhile count as such). A pass for
// visibility only keeps placement worked out afresh. Outside a pass every answer is worked out
// from the chain. Frame thread, like the sweeps.
class UIChainPass {
  public:
    explicit UIChainPass(bool placement = true);
    ~UIChainPass();
    UIChainPass(const UIChainPass &) = delete;
    UIChainPass &operator=(const UIChainPass &) = delete;

    // Something changed what the chain answers: what was worked out is worked out again.
    static void Invalidate();
    // The stamp of what is known now on this thread; 0 when no pass is open (or, with
    // placement, when the open pass keeps only visibility).
    static uint32_t Stamp(bool placement);
};

// What a pass knows of one component, each answer with the stamp it was worked out under.
struct UIChainMemo {
    uint32_t position_stamp = 0, angle_stamp = 0, scale_stamp = 0, depth_stamp = 0;
    uint32_t alpha_stamp = 0, visible_stamp = 0, active_stamp = 0;
    Vector2 position;
    float angle = 0.0f, scale = 1.0f, depth = 0.0f, alpha = 1.0f;
    bool visible = true, active = true;

    // The answer kept under the open pass's stamp when there is one (placement: one that
    // depends on where components are), else the one work() gives, kept for the rest of the
    // pass. Outside a pass work() answers every time.
    template <typename T, typename Work>
    static T Remember(bool placement, uint32_t &kept_stamp, T &kept, Work work) {
        uint32_t stamp = UIChainPass::Stamp(placement);
        if (stamp != 0 && kept_stamp == stamp)
            return kept;
        T answer = work();
        if (stamp != 0) {
            kept_stamp = stamp;
            kept = answer;
        }
        return answer;
    }
};

class UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_UNKNOWN;
    static constexpr const char *CLASS_NAME = "UIComp";

    UIComp();
    UIComp(const UIComp &) = delete;
    UIComp &operator=(const UIComp &) = delete;

    // The kind of a factory word, without regard to case; UICOMP_UNKNOWN for any other word.
    static UICompType GetTypeFromString(const char *word);
    // "Button", "TouchField" ...; "Unknown" for 0 and any value outside the table.
    static const char *GetTypeAsString(int type);

    // Virtual operations, in the order every kind knows them.
    virtual ~UIComp();
    // A new component of the same kind named so, copied from this one, with this one's template
    // and parent. The plain base warns that cloning it makes no sense and still clones.
    virtual UIComp *Clone(const char *new_name) const;
    virtual bool IsControlledBy(int player) const;
    // Advances loop_timer, which wraps at 1.
    virtual void Update(float dt);
    virtual void Draw() {}
    virtual void DrawDebugInfo(float x, float y);
    // Once, after the UI file has run.
    virtual void OnLoaded() {}
    // UICOMP_RESOURCES_LOAD or UICOMP_RESOURCES_RELEASE of the kind's bitmaps: those of its
    // bitmap slots, unless the kind has others.
    virtual void ManageResources(int action);
    // Every frame while the UI edit mode drags this component.
    virtual void OnEditDrag(float dt) { (void)dt; }
    // Edit-mode input for the component being edited; true when used.
    virtual bool OnEditInput(KvEvent *event) {
        (void)event;
        return false;
    }
    // Appends this component's lines of a UI file: the CreateComp line, then a SetProperty line
    // for each setting that differs from the template, the base's and then the kind's
    // (ui-comp-export.cpp).
    virtual void Export(UIExportWriter &out);
    // The property protocol (ui-comp-properties.cpp; scripts reach it through ui-comp-lua.cpp):
    // the base's names, then the kind's. GetProperty returns how many values it answered (0 for a
    // name it does not know); SetProperty returns 0 when it handled the name. A name that neither
    // the base nor the kind knows is -1 for a plain component; a kind warns that the property is
    // unknown and counts it as handled (0).
    virtual int GetProperty(const char *name, UIPropAnswer &answer);
    virtual int SetProperty(const char *name, const UIPropArgs &args);
    // Before a script's SetProperty (the binder asks): the texts it gives the property come to
    // `bytes`, kept on the calling script's account (script-keep.h) in place of the texts the
    // property was given before, with the property's name (values without text change nothing).
    // False, with nothing changed, when the script's state may not hold the growth: the property
    // is then not set. CopyFrom takes a template's texts along the same way.
    bool KeepScriptTexts(const char *property, size_t bytes);
    // Placement (ui-comp-geometry.cpp), in screen pixels.
    virtual Vector2 GetStaticPosition() const;
    virtual float GetDepth() const;
    virtual Vector2 GetAlignedPosition() const;
    virtual Vector2 GetCenter() const;
    virtual Vector2 GetRotatedExtent() const;
    virtual float GetStaticAlpha() const;
    // The component's colour, its opacity times `alpha`, its blend mode and pixel filter, as the
    // drawing state of what it draws next.
    void ApplyDrawState(float alpha) const;
    virtual float GetAngleX() const;
    virtual float GetAngleY() const;
    virtual float GetAngle() const;
    virtual float GetScale() const;
    virtual float GetDynamicScale() const { return dynamic_scale_; }
    virtual Vector2 ToParentLocal(const Vector2 &point) const;
    virtual Vector2 ToParentLocalAlt(const Vector2 &point) const { return ToParentLocal(point); }
    virtual bool ContainsPoint(const Vector2 &point) const;
    virtual bool HitTest(const Vector2 &point, float margin) const;
    virtual bool IsInteractive() const;
    virtual bool IsActive() const;
    virtual bool IsVisible() const;
    // Its own part of IsActive and IsVisible, without the parent chain.
    bool IsActiveItself() const { return active_ && !fading_; }
    bool IsVisibleItself() const {
        return visible_ && (!fading_ || fading_akey_ > 0.0f) && features_present_;
    }
    virtual bool IsInView() const;
    // False, and nothing changes, for a template of another kind, and for one whose texts the
    // calling script's state may not hold (KeepScriptTexts). The base's settings, then what the
    // kind's tables and its own copy give.
    virtual bool CopyFrom(const UIComp *source);
    virtual bool OnClick() { return false; }
    // A direction key (37 to 40) for the component that has the focus.
    virtual bool OnNavigationKey(ScreenCursor *cursor, int key, float dt) {
        (void)cursor, (void)key, (void)dt;
        return false;
    }
    // For the component a cursor holds, with the cursor's position.
    virtual bool OnCursorDrag(ScreenCursor *cursor, const Vector2 &position, float dt) {
        (void)cursor, (void)position, (void)dt;
        return false;
    }
    virtual bool OnChar(char character) {
        (void)character;
        return false;
    }
    virtual bool OnKeyDown(int key) {
        (void)key;
        return false;
    }
    virtual bool OnMouseWheel(float delta) {
        (void)delta;
        return false;
    }
    virtual bool OnInputEvent(KvEvent *event) {
        (void)event;
        return false;
    }
    virtual void OnScreenEnter(Screen *entered) { (void)entered; }
    virtual void OnScreenLeave(Screen *left) { (void)left; }
    // Kinds store their content size in base_width/base_height and width/height, run
    // UpdateDynamicScale, then multiply width and height by dynamic_scale.
    virtual void UpdateSize() {}
    virtual void UpdateDynamicScale();
    virtual void OnUpdateLocalizations() {}
    virtual void ReleaseBitmap(KvBitmap *bitmap);
    virtual void ReplaceBitmap(KvBitmap **slot, const char *bitmap_name);

    // Identity and templates. The set that holds the component hears of the new name.
    void SetName(const char *new_name);
    // Copies the template of that exact name from the templates set, unloading and reloading the
    // kind's resources around it while the screen is entered; a warning when there is none.
    void ApplyTemplate(const char *template_name);

    // Parent chain. SetParent takes the parent when CheckParent allows it; a refused parent
    // leaves the component without one. Null is always taken.
    UIParentChange SetParent(UIComp *new_parent);
    UIParentChange CheckParent(const UIComp *new_parent) const;
    UIComp *GetParentOfType(int kind) const;
    bool IsDescendantOf(const UIComp *ancestor) const;

    // Screen-manager steps of each update: the hover and press ramps (over: a cursor is over the
    // component; locked_hit: a cursor that pressed it still hits it), and the fade key.
    void UpdateRamps(float dt, bool cursor_over, bool locked_hit);
    void UpdateFade(float dt);
    // How far the hover and press ramps stand (0 to 1).
    float GetHoverRamp() const { return time_cursor_over_; }
    float GetPressRamp() const { return time_cursor_locked_; }
    // Both ramps at once at full, as if a pointer had pressed the component (its hotkey).
    void HighlightFully();

    // Placement helpers (ui-comp-geometry.cpp).
    // The static position worked out from the chain (GetStaticPosition without a pass).
    Vector2 PlaceInChain() const;
    Vector2 GetAlignedCenter() const;
    float GetUnscaledWidth() const { return width_ / dynamic_scale_; }
    float GetUnscaledHeight() const { return height_ / dynamic_scale_; }
    static Vector2 GetAlignFraction(int flags);
    Vector2 ToPositionUnits(float dx, float dy) const;
    void SetPositionType(int new_type);
    Vector2 ToParentSpace(const Vector2 &point) const;
    Matrix4 GetTransform() const;
    Matrix4 GetTransform3D() const;

    // Bitmaps and cache modes.
    // The bitmap counted and loaded (pixels kept too when asked) for a PRELOAD component whose
    // features are present; otherwise only its record, neither counted nor loaded.
    KvBitmap *LoadCompBitmap(const char *bitmap_name, bool keep_pixels);
    // What ManageResources does with each bitmap of a kind.
    void ManageBitmap(KvBitmap *bitmap, int action);
    void AcquireBitmap(KvBitmap *bitmap);
    // "!NONE" for no name and for pictures fetched from the web, else the name.
    static OwnedString GetExportBitmapName(const char *bitmap_name);

    // The UI set of the component's screen, null without one; whether it is entered.
    UICompSet *GetScreenUISet() const;
    bool AreScreenResourcesLoaded() const;

    const char *GetHandler(UICompHandler handler) const { return handlers_[handler]; }
    // Stores a copy under the handler of that name ("OnClick" ...); false for another name.
    bool SetHandler(const char *handler_name, const char *value);

    // Identity and tree, as callers outside the kinds read them.
    int32_t GetType() const { return type_; }
    const char *GetName() const { return name_; }
    Screen *GetScreen() const { return screen_; }
    UIComp *GetTemplate() const { return template_comp_; }
    UIComp *GetParent() const { return parent_; }
    // The screen whose UI set holds the component (the set and the screen manager keep it).
    void SetScreen(Screen *new_screen) { screen_ = new_screen; }
    // The kind the factory word named, stamped when the component is created.
    void SetType(int32_t kind) { type_ = kind; }

    // The component's own settings, as callers outside the kinds read them.
    bool IsLoaded() const { return loaded_; }
    const char *GetRequiredFeatures() const { return required_features_; }
    bool AreFeaturesPresent() const { return features_present_; }
    int16_t GetCacheMode() const { return cache_mode_; }
    int16_t GetControlMask() const { return control_mask_; }
    int32_t GetHotkey() const { return hotkey_; }
    bool HasCustomDraw() const { return custom_draw_; }
    bool InheritsAngle() const { return inherit_angle_; }
    bool InheritsScale() const { return inherit_scale_; }
    // Whether its screen position is rounded to whole pixels.
    bool SnapsToPixels() const { return snap_position_to_pixels_; }
    int16_t GetDrawMode() const { return draw_mode_; }
    int32_t GetBlendMode() const { return blend_mode_; }
    int32_t GetPixelFilter() const { return pixel_filter_; }
    float GetExpandedHitArea() const { return expanded_hit_area_; }
    KvBitmap *GetSelectorBitmap() const { return bm_selector_; }
    KvSound *GetOverSound() const { return snd_over_; }
    KvSound *GetPressSound() const { return snd_press_; }
    KvSound *GetReleaseSound() const { return snd_release_; }
    // The content size before the dynamic scale, and how much the scale type scales it.
    float GetBaseWidth() const { return base_width_; }
    float GetBaseHeight() const { return base_height_; }
    float GetScaleTypeFactor() const { return scale_type_factor_; }

    // OnLoaded, then the component counts as loaded (once its UI file has run).
    void FinishLoading();
    void SetInteractive(bool on) { interactive_ = on; }
    // Its own switch for pointer input (IsInteractive adds visibility and activity).
    bool IsInteractiveItself() const { return interactive_; }
    // Back to the transform it had before the UI edit mode turned, scaled or lifted it: its
    // template's scale and angle, or none; no depth, angle offset or scale multiplier.
    void ResetTransformToTemplate();

    // The component's own placement and look, before its parent chain adds to them. Position and
    // offset are in the units of the position type; the angles in radians (z turns it in the
    // plane); the size in screen pixels, the dynamic scale applied. Nothing here converts units.
    const Vector3 &GetPosition() const { return position_; }
    void MoveTo(const Vector3 &to) { position_ = to; }
    // To x and y, at the depth it has.
    void MoveTo(float x, float y);
    void MoveBy(const Vector3 &step) { position_ = position_ + step; }
    const Vector3 &GetOffset() const { return position_offset_; }
    void SetOffset(const Vector3 &offset) { position_offset_ = offset; }
    // The offset in x and y, its depth kept.
    void SetOffset(float x, float y);
    const Vector3 &GetOwnAngle() const { return angle_; }
    void SetOwnAngle(const Vector3 &to) { angle_ = to; }
    // The turn in the plane (z), the tilts kept.
    void SetOwnAngle(float z) { angle_.z = z; }
    float GetOwnScale() const { return scale_; }
    void SetOwnScale(float to) { scale_ = to; }
    float GetAlpha() const { return alpha_; }
    void SetAlpha(float to) { alpha_ = to; }
    const ColorRGBA &GetColor() const { return color_; }
    void SetColor(const ColorRGBA &to) { color_ = to; }
    // The colour's own opacity (its a), apart from `alpha`.
    void SetOpacity(float a) { color_.a = a; }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    void SetSize(float new_width, float new_height);
    int32_t GetAlign() const { return align_; }
    void SetAlign(int32_t flags) { align_ = flags; }
    int32_t GetPositionType() const { return position_type_; }
    int32_t GetScaleType() const { return scale_type_; }
    bool IsLocalized() const { return localize_; }
    void SetLocalized(bool on) { localize_ = on; }
    // The component's own switches (IsVisible and IsActive add the chain and the fade).
    bool IsHidden() const { return !visible_; }
    void SetVisible(bool on) { visible_ = on; }
    bool IsDisabled() const { return !active_; }
    void SetActive(bool on) { active_ = on; }
    // Fading out (or back in) over time at the fade rate; at once moves the fade key to its end.
    bool IsFading() const { return fading_; }
    float GetFadeKey() const { return fading_akey_; }
    void SetFading(bool out, bool at_once = false);
    float GetFadeRate() const { return fading_time_multiplier_; }
    void SetFadeRate(float per_second) { fading_time_multiplier_ = per_second; }
    // Copies the template as CopyFrom does while it keeps where it stands: x and y, the position
    // and scale types, the alignment and whether it is localised (the UI edit mode's change of
    // template). The kind's resources are released and loaded again around it while loaded.
    void ChangeTemplateInPlace(UIComp *new_template);
    // How far an image's animation has run through its loop (0 to 1).
    float GetLoopTimer() const { return loop_timer_; }
    void SetLoopTimer(float key) { loop_timer_ = key; }

  protected:
    // A kind's component: its type and the tables that set, read, copy and export it.
    explicit UIComp(const UICompKind &kind);

    // Kinds with a content size of their own: base_width/base_height and width/height take it,
    // then UpdateDynamicScale runs and width and height are multiplied by the dynamic scale.
    void SetContentSize(float content_width, float content_height);
    // The two halves of it, for a kind whose shown size is not its content size: the size before
    // the dynamic scale, and the size scaled by the dynamic scale worked out for it.
    void SetBaseSize(float content_width, float content_height);
    void SetScaledSize(float unscaled_width, float unscaled_height);
    // A kind that works out its scale-type factor itself: the dynamic scale follows from it.
    void UseScaleTypeFactor(float factor);
    // The player allowed to control it (-1 any), for the kinds played by one player.
    void SetControlMask(int16_t player) { control_mask_ = player; }
    // The content size of a bitmap (16 by 16 without one or for an empty one), and for a kind
    // stretched to the screen the content size that covers it at its own scale.
    void SizeToBitmap(const KvBitmap *bitmap);
    // A component scaled STRETCH_TO_COVER_SCREEN takes the virtual screen's size as its width and
    // height: true when it did.
    bool StretchToScreen();

  private:
    friend class UICompSet;
    friend struct UICompBaseProps;
    friend struct UICompTestAccess;

    // Placement, look and state.
    float alpha_ = 1.0f;
    float width_ = 16.0f, height_ = 16.0f;
    int32_t align_ = 0;
    float scale_ = 1.0f;
    Vector3 angle_ = Vector3(0.0f, 0.0f, 0.0f);
    bool fading_ = false;
    float fading_akey_ = 1.0f;
    float fading_time_multiplier_ = 3.0f;
    float time_cursor_over_ = 0.0f;
    float time_cursor_locked_ = 0.0f;
    bool active_ = true;
    bool visible_ = true;
    int32_t position_type_ = UICOMP_POSITION_RELATIVE_TO_PARENT;
    Vector3 position_ = Vector3(0.0f, 0.0f, 0.0f);
    Vector3 position_offset_ = Vector3(0.0f, 0.0f, 0.0f);
    ColorRGBA color_ = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t scale_type_ = UICOMP_SCALE_RELATIVE_TO_SCREEN_SIZE;
    bool localize_ = true;
    float dynamic_scale_ = 1.0f;
    float base_width_ = 0.0f, base_height_ = 0.0f;
    float scale_multiplier_ = 1.0f;
    float loop_timer_ = 0.0f;
    float scale_type_factor_ = 1.0f;
    // Identity and tree.
    int32_t type_ = UICOMP_UNKNOWN;
    char *name_ = nullptr; // change it through SetName, so that the set's index follows
    Screen *screen_ = nullptr;
    UIComp *template_comp_ = nullptr;
    UIComp *parent_ = nullptr;
    // How it follows its parent and draws.
    bool inherit_scale_ = true;
    bool inherit_angle_ = true;
    bool snap_position_to_pixels_ = false;
    bool interactive_ = true;
    int16_t control_mask_ = -1;
    int16_t draw_mode_ = UICOMP_DRAW_NORMAL;
    int32_t blend_mode_ = KV_BLEND_NORMAL;
    int32_t pixel_filter_ = KV_FILTER_LINEAR;
    // Its own settings and what it holds.
    bool loaded_ = false;
    char *tags_ = nullptr;
    char *required_features_ = nullptr;
    bool features_present_ = true;
    UICompSetLink set_link_; // kept by the set that holds the component; never copied
    int16_t parent_anchor_ = 0;
    int16_t screen_origin_ = 0;
    int32_t hotkey_ = 0;
    bool custom_draw_ = false;
    int16_t cache_mode_ = UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE;
    Vector3 angle_offset_ = Vector3(0.0f, 0.0f, 0.0f);
    float expanded_hit_area_ = 0.0f;
    OwnedString user_string_;
    // What the texts scripts last gave each property come to, by property, and what they all hold
    // on the scripts' account.
    std::unordered_map<std::string, size_t> script_texts_;
    ScriptKeptHolding script_texts_kept_;
    KvSound *snd_over_ = nullptr, *snd_press_ = nullptr, *snd_release_ = nullptr;
    KvBitmap *bm_selector_ = nullptr;
    char *handlers_[UICOMP_HANDLER_COUNT] = {};
    // How many generations have hung below this component at most (0 for none ever); it does
    // not shrink when they are taken away, so chain depths are judged on the safe side.
    int32_t descendant_depth_ = 0;
    mutable UIChainMemo chain_memo_;
    const UICompKind *kind_ = nullptr; // null for a plain component

    // The warning for a name neither the base nor the kind knows.
    void ReportUnknownProperty(const char *operation, const char *property) const;
    // The record of the source's texts over this one's, held; false when it may not be.
    bool KeepScriptTextsOf(const UIComp &source);

  protected:
    // Clone for the kinds: names the fresh component, copies this one into it and gives it this
    // one's template and parent.
    UIComp *CloneInto(UIComp *copy, const char *new_name) const;
    // A localised component whose text is set after its UI file ran would show an untranslated
    // text: the developer is warned (developer mode, outside the UI edit mode).
    void WarnDynamicText(const char *text) const;
};

// Blends for the kinds' state looks.
inline float Lerp(float a, float b, float t) { return a * (1.0f - t) + b * t; }
inline void LerpColor(ColorRGBA &color, const ColorRGBA &other, float t) {
    color.r = Lerp(color.r, other.r, t);
    color.g = Lerp(color.g, other.g, t);
    color.b = Lerp(color.b, other.b, t);
    color.a = Lerp(color.a, other.a, t);
}

// Whether the scrolling kinds show their debug overlay: in developer mode, while the UI edit mode
// is on or SHIFT is held.
bool UICompDebugOverlayShown();
