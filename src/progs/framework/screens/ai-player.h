// The automatic player's base: a game subclasses it to play its own screens, and the base clicks
// through the menus. It drives the program as a mouse would, with synthetic pointer events sent
// straight into the screen manager's event handler and the mouse key states set to match, so
// screens and components cannot tell it from a person. Frame thread only.
#pragma once

#include "korva-math.h"

class Screen;
class UIComp;

class AIPlayer {
  public:
    AIPlayer();
    AIPlayer(const AIPlayer &) = delete;
    AIPlayer &operator=(const AIPlayer &) = delete;

    // Virtual operations, in the order every player knows them.
    virtual ~AIPlayer() {}
    virtual const char *GetName() { return "Generic"; }
    // When the manager starts the player.
    virtual void Start() {}
    virtual bool IsInGame() { return false; }
    // A screen the subclass handles itself (UpdateCustomScreen) rather than clicking through.
    virtual bool IsOnCustomScreen() { return false; }
    // Scales the time between game clicks and the wandering of the pointer.
    virtual float GetSpeedFactor() { return 1.0f; }
    // The name of the component to click on a menu screen; null for none.
    virtual const char *GetPreferredComponent(Screen *screen) {
        (void)screen;
        return "Ok";
    }
    // Where to click in the game; clearing valid skips the click.
    virtual Vector2 GetGameClickPoint(bool &valid) {
        (void)valid;
        return Vector2(0.0f, 0.0f);
    }
    // True when the subclass acted this update, which restarts the click timer.
    virtual bool UpdateGame(float dt) {
        (void)dt;
        return false;
    }
    // First thing in every update.
    virtual void OnUpdate(float dt) { (void)dt; }
    virtual void UpdateCustomScreen(float dt, Screen *screen) { (void)dt, (void)screen; }

    // A running smooth move takes the update over until it ends; otherwise the game, a custom
    // screen or a menu gets its turn.
    void Update(float dt);
    // The virtual pointer: a magenta cross at the mouse position.
    void Draw();

    // Pointer actions, in display pixels.
    void ClickAt(const Vector2 &position, bool secondary);
    void PressAt(const Vector2 &position);
    void MovePointerTo(const Vector2 &position);
    // Moves with the left button held, from the previous position to the new one.
    void DragTo(const Vector2 &from, const Vector2 &to);
    // Lets the left button go, both as an event and as its key state.
    void ReleaseAt(const Vector2 &position);
    // A smooth move over the given seconds, pressed unless hover_only; for subclasses' drags.
    void StartMove(const Vector2 &from, const Vector2 &to, float seconds, bool hover_only);
    // Moves the wandering point slowly round an ellipse about (400, 300).
    void WanderPointer();
    bool IsNearWanderTarget(const Vector2 &point) const;
    // Clicks a component of the screen and leaves the pointer at its centre.
    void ClickComponent(Screen *screen, UIComp *comp);

  private:
    friend struct AIPlayerTestAccess;

    void UpdateMenu();
    void SendPointerEvent(int type, const Vector2 &position, const Vector2 &previous, int button);
    void SetMousePosition(const Vector2 &position);

    float timer_;               // seconds since the last click
    float move_progress_;       // 0..1 of a smooth move
    float game_click_interval_; // seconds between game clicks, divided by the speed factor
    float menu_click_interval_; // seconds between menu clicks
    float total_time_;          // seconds in the game since the last menu or custom screen
    Vector2 wander_target_;
    bool hover_only_; // the running move does not press the button
    bool moving_;
    float move_rate_; // move progress per second
    Vector2 move_from_, move_to_;
};
