// The framework's half of the program driver (program-driver.h), for the tests of one screen as
// much as for the whole program's: a component found and clicked by name in the three ways a
// click reaches a screen (as the player's input, through the screen manager, or handed to the
// screen itself), the screen on top, and stand-in screens; the steps until a condition are
// wait-for.h's StepUntil. Header only, on the framework's library. Test thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "components/ui-comp.h"
#include "input.h"
#include "korva-math.h"
#include "korva-names.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"
#include "wait-for.h"

// The name of the screen on top of the stack, for messages.
inline std::string TopName() {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top != nullptr ? top->GetName() : "(empty stack)";
}

// The screen is on top, in, and no transition covers it.
inline bool OnTop(const char *name) {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top != nullptr && KV_StrEqual(top->GetName(), name) && top->IsFullyEntered() &&
           !g_ScreenManager.IsScreenInStack("TimelineTransition");
}

// A left click at virtual-screen coordinates as the input posts one: the move, the press and the
// release, each followed by step (a frame of the core, or a pump of the window's loop).
inline void PostClickAt(Vector2 at, const std::function<void()> &step) {
    KVI_PostMoveEvent(0, at.x, at.y, 0);
    step();
    KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, 510, at.x, at.y, 0);
    step();
    KVI_PostButtonEvent(KV_EVENT_BUTTON_UP, 0, 510, at.x, at.y, 0);
    step();
}

// The component of that name on the top screen that the player sees; of that kind where one is
// given (a text may bear a button's name), else the first of the name. Null when there is none, or
// it is hidden.
inline UIComp *ShownOnTop(const char *name, int kind = -1) {
    Screen *top = g_ScreenManager.PeekScreen(0);
    if (top == nullptr)
        return nullptr;
    UIComp *comp = nullptr;
    if (kind < 0)
        comp = top->GetComp(name);
    for (int i = 0; kind >= 0 && top->GetUISet() != nullptr && i < top->GetUISet()->GetNumComps() &&
                    comp == nullptr;
         i++) {
        UIComp *candidate = top->GetUISet()->GetCompAt(i);
        if (candidate->GetType() == kind && KV_StrEqual(candidate->GetName(), name))
            comp = candidate;
    }
    return comp != nullptr && comp->IsVisible() ? comp : nullptr;
}

// A click where the player sees the component of that name on the top screen, posted as input
// with step after each part (PostClickAt). False when it is not shown there.
inline bool ClickShown(const char *name, const std::function<void()> &step) {
    UIComp *comp = ShownOnTop(name);
    if (comp == nullptr)
        return false;
    PostClickAt(comp->GetStaticPosition(), step);
    return true;
}

// The screen manager's click of the screen's component of that name, as a press on it ends (its
// sound, its set's OnClick and handlers, then the screen's), with no input and no frame. False
// when the screen has no such component.
inline bool ClickThroughManager(Screen *screen, const char *name) {
    UIComp *comp = screen != nullptr ? screen->GetComp(name) : nullptr;
    if (comp == nullptr)
        return false;
    g_ScreenManager.ClickComponent(comp, screen->GetUISet());
    return true;
}

// The screen's own answer to a click of its component of that name with the button's code:
// nothing else runs. False when the screen has no such component or did not take the click.
inline bool ClickOnScreen(Screen &screen, const char *name, int code = KV_KEY_MOUSE_BUTTON_LEFT) {
    UIComp *comp = screen.GetComp(name);
    return comp != nullptr && screen.OnCompClicked(comp, code);
}

// A stand-in for a screen another part of the program registers: a test that only needs the
// screen to exist (in the stack, as a timeline target) makes one when the program has none of
// that name.
class BareScreen : public Screen {
  public:
    explicit BareScreen(const char *name) { SetName(name); }
};

inline Screen *FindOrMakeScreen(const char *name) {
    Screen *screen = Screen::FindScreen(name);
    return screen != nullptr ? screen : new BareScreen(name);
}

// A stand-in that notes the messages it gets ("name=value") and the clicks it is given ("name
// code").
class NoteScreen : public Screen {
  public:
    explicit NoteScreen(const char *screen_name) { SetName(screen_name); }
    bool OnScreenMessage(Screen *, const char *message, const char *value) override {
        messages.push_back(std::string(message ? message : "") + "=" + (value ? value : ""));
        return true;
    }
    bool OnCompClicked(UIComp *comp, int code) override {
        clicks.push_back(std::string(comp->GetName()) + " " + std::to_string(code));
        return true;
    }
    std::vector<std::string> messages;
    std::vector<std::string> clicks;
};

// The noting stand-in of that name, made at its first call; it lives for the run, as every screen
// does.
inline NoteScreen &StandIn(const char *name) {
    static std::vector<NoteScreen *> made;
    for (NoteScreen *screen : made)
        if (KV_StrEqual(screen->GetName(), name))
            return *screen;
    made.push_back(new NoteScreen(name));
    return *made.back();
}
