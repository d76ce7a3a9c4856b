// What the UI components ask of the screens side, and nothing more: the metrics of the virtual
// screen, the UI set a Lua state or a screen belongs to and its components, the templates, the
// first cursor, the developer modes, and the clicks, focus and cursor buttons of the input kinds.
// The screen manager implements UICompHost (and UISet implements UICompSet) and installs itself
// with SetUICompHost; tests install fakes. Until a host is installed the components see a null
// host: the program's requested video size as the virtual screen, no sets, no templates, both modes
// off. Frame thread, and the thread that runs a screen's UI file while it preloads.
#pragma once

#include <cstdint>

#include "korva-math.h"

class Screen;
struct ScreenCursor;
class UIComp;
class UICompSet;
struct lua_State;

// The virtual screen as the screen manager keeps it, in display pixels.
struct UIScreenMetrics {
    int width = 16; // virtual screen width and height, whole pixels, at least 16
    int height = 16;
    Vector2 origin = Vector2(0.0f, 0.0f); // offset of the virtual screen inside the display
    int display_width = 16;
    int display_height = 16;
    // The size the layout was made for; the relative scale types scale by virtual / reference.
    int reference_width = 16;
    int reference_height = 16;
};

// What a set keeps on each component it holds, so that it can find its components by name: the
// set (told of every rename) and the component's place in the set's order (a larger number stands
// later in the list). Only the set writes it.
struct UICompSetLink {
    UICompSet *set = nullptr;
    uint64_t order = 0;
};

// A UI set as a component sees it.
class UICompSet {
  public:
    virtual ~UICompSet() {}
    // The UI file the set was loaded from ("ui/main-menu.lua"); messages name it.
    virtual const char *GetUISetName() const = 0;
    // The first component in list order whose name equals the given one exactly; null for null.
    virtual UIComp *FindComp(const char *name) const = 0;
    // The components in list (drawing) order: how many, and the one at an index (null outside).
    virtual int GetNumComps() const = 0;
    virtual UIComp *GetCompAt(int index) const = 0;
    // Set while the set's screen is entered: the enter-time resources are loaded.
    virtual bool AreResourcesLoaded() const = 0;
    // The component that property calls without a component name act on; null for none.
    virtual void SetActiveComp(UIComp *comp) { (void)comp; }
    // True the first time a parent chain in the set is refused for its depth, so that the file
    // is warned about once.
    virtual bool FirstDeepChainRefusal() { return true; }
    // The component, held by this set, has just been renamed from the old name (null for none).
    virtual void OnCompRenamed(UIComp *comp, const char *old_name) {
        (void)comp;
        (void)old_name;
    }

  protected:
    // The link a component keeps for the set that holds it: only the set writes it.
    static UICompSetLink &LinkOf(UIComp &comp);
    static const UICompSetLink &LinkOf(const UIComp &comp);
    // The component leaves the set as the set goes whole: no parent, no set.
    static void ReleaseFromSet(UIComp &comp);
    // Whether the first component comes before the second in the set's list order.
    static bool ComesBefore(const UIComp *x, const UIComp *y) {
        return LinkOf(*x).order < LinkOf(*y).order;
    }
};

class UICompHost {
  public:
    virtual ~UICompHost() {}

    virtual UIScreenMetrics GetScreenMetrics() const = 0;

    // The set that owns the Lua state a property call came through; null when none does.
    virtual UICompSet *GetUISetOfLuaState(lua_State *state) const = 0;
    // The screen's set; null for null or a screen without one.
    virtual UICompSet *GetUISetOfScreen(Screen *screen) const = 0;
    // The UI set in which the most recent CreateComp ran; null before the first.
    virtual UICompSet *GetLastCreateCompUISet() const = 0;

    // A component of the templates set (ui/templates.lua): by name without regard to case (the
    // "Default<Kind>" templates), or by exact name (the `inherit` property). Null when none.
    virtual UIComp *GetTemplateComp(const char *name) const = 0;
    virtual UIComp *GetTemplateCompExact(const char *name) const = 0;

    // Position of cursor 0 in virtual-screen pixels.
    virtual Vector2 GetCursorPosition() const = 0;
    // The developer's UI edit mode (CONTROL+E) and resize mode (CONTROL+R).
    virtual bool IsEditModeActive() const = 0;
    virtual bool IsResizeModeActive() const = 0;

    // Input components report a change of their own as a press: the screen manager's click of
    // the component in that set (its sound, OnClick, the Lua handlers, the screen's reaction).
    virtual void ClickComponent(UIComp *comp, UICompSet *set) = 0;
    // The UI set of the top screen of the stack; null without one.
    virtual UICompSet *GetTopScreenUISet() const = 0;
    // Whether any cursor has the component as its focus.
    virtual bool IsCompFocused(const UIComp *comp) const = 0;
    // Whether the cursor's button (or finger) is down.
    virtual bool IsCursorButtonHeld(const ScreenCursor *cursor) const = 0;
    // Whether a cursor holds the component pressed.
    virtual bool IsCursorLockedTo(const UIComp *comp) const = 0;
    // Whether a cursor in use holds pressed the component or one of its descendants.
    virtual bool IsCursorLockedWithin(const UIComp *ancestor) const = 0;
    // Every cursor lets go of what it was over, pressing or focusing, so that lifting the
    // finger clicks nothing.
    virtual void ResetCursors() = 0;
    // A scrolling component takes the pointer from the others: every cursor lets go of what it
    // was over, pressing or focusing, and the cursors in use press a placeholder that belongs to
    // no screen, so nothing under the finger is pressed or clicked.
    virtual void LockCursorsToPlaceholder() = 0;
};

// Null puts the null host back.
void SetUICompHost(UICompHost *host);
// Never null.
UICompHost *GetUICompHost();

// What a component asks of the screen it sits on: its name and whether it claims a point for
// itself. The screens fill it as the program starts (screens/screen.cpp); a component sits on a
// screen only where the screens are linked, so an empty query is never asked.
struct UIScreenQueries {
    const char *(*GetName)(const Screen *screen);
    bool (*ClaimsPoint)(Screen *screen, const Vector2 &point);
};

void SetUIScreenQueries(const UIScreenQueries &queries);
const UIScreenQueries &GetUIScreenQueries();
