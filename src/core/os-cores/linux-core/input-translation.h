// Turns SDL's window, mouse and keyboard events into the core's input events, and recognises the
// few keys and window events the application shell acts on itself (F11, Ctrl+Q, closing, moves).
// Pure: it reads only the event and the context it is given and reports through a sink, so it
// runs without a display. Main thread.
#pragma once

#include <SDL.h>

#include <cstdint>

// Where translated input goes. CoreInputSink posts into the core; tests record.
class InputSink {
  public:
    virtual ~InputSink() {}
    // type 5 (up) or 6 (down); button 510 left, 511 right; game pixels.
    virtual void Button(int32_t type, int button, float x, float y) = 0;
    virtual void Move(float x, float y) = 0;
    virtual void Wheel(int delta, float x, float y) = 0;
    // type 8 (down) or 9 (up).
    virtual void Key(int32_t type, int key_code) = 0;
    virtual void Character(char character) = 0;
    virtual void SetActive(bool active) = 0;
};

// Posts into the core with its event constructors. Does nothing once the core's shutdown has
// started, and never overlaps its start.
class CoreInputSink : public InputSink {
  public:
    void Button(int32_t type, int button, float x, float y) override;
    void Move(float x, float y) override;
    void Wheel(int delta, float x, float y) override;
    void Key(int32_t type, int key_code) override;
    void Character(char character) override;
    // Inside the frame gate: the activation event reaches the program at once, on this thread.
    void SetActive(bool active) override;
};

struct InputContext {
    bool program_loaded = false; // the core has its interface table and a program record
    int32_t game_width = 0;      // the program's backbuffer size
    int32_t game_height = 0;
    int32_t window_width = 0; // the window in SDL's mouse coordinates
    int32_t window_height = 0;
};

enum class ShellAction {
    NONE,
    TOGGLE_FULLSCREEN, // F11
    QUIT,              // Ctrl+Q, the window's close button, SDL's quit
    RESHAPE,           // the window moved, changed size or display
};

// Input reaches the sink only while a program record is loaded; the shell's actions are
// recognised always (and their keys are not passed on).
ShellAction TranslateEvent(const SDL_Event &event, const InputContext &context, InputSink *sink);

// The engine key code of a key (Windows virtual-key numbering), 0 for keys that have none.
int MapKey(SDL_Keycode key);
// The control character a key posts on key down (Return 13, Escape 27, Tab 9, Backspace 127);
// 0 for the others, whose characters come from text input.
char ControlCharacter(SDL_Keycode key);
// Window coordinates to game pixels, stretched like the presented backbuffer. True when the
// point lies inside the game area; the converted point is written back either way.
bool ConvertMousePosition(const InputContext &context, float *x, float *y);
