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
    // Printable ASCII and the control characters of typing, or the console key's toggle
    // character (see ConsoleKeyCharacter), which is the one beyond ASCII.
    virtual void Character(char character) = 0;
    virtual void SetActive(bool active) = 0;
    // A file dropped on the window at a point in game pixels.
    virtual void FileDropped(const char *path, float x, float y) = 0;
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
    // Inside the frame gate: the activation event reaches the program at once, on this thread;
    // kept instead when a prompt opens meanwhile (DoKeptWork hands it over after the answer).
    void SetActive(bool active) override;
    bool HasKeptWork() const { return kept_active_ >= 0; }
    void DoKeptWork();
    // The custom event "FILE_DRAGGED" with the path and the point as "x,y", also handed over at
    // once inside the frame gate: its texts live only as long as the call.
    void FileDropped(const char *path, float x, float y) override;

  private:
    // The last activation that gave way to a prompt: 1 active, 0 not, -1 none.
    int kept_active_ = -1;
};

struct InputContext {
    bool program_loaded = false; // the core has its interface table and a program record
    int32_t game_width = 0;      // the program's backbuffer size
    int32_t game_height = 0;
    int32_t window_width = 0; // the window in SDL's mouse coordinates
    int32_t window_height = 0;
    // Developer mode: the keys the developer tools use are posted too (see MapDeveloperKey).
    bool developer_mode = false;
    // The mouse in window coordinates when the event came; SDL's drop event carries no point.
    float mouse_x = 0.0f, mouse_y = 0.0f;
    // The character the console key posts instead of its own (see ConsoleKeyCharacter); 0 when
    // the key types as any other.
    char console_character = 0;
};

enum class ShellAction {
    NONE,
    TOGGLE_FULLSCREEN, // F11
    QUIT,              // Ctrl+Q, the window's close button, SDL's quit
    RESHAPE,           // the window moved, changed size or display
};

// Input reaches the sink only while a program record is loaded; the shell's actions are
// recognised always (and their keys are not passed on).
// The translator remembers what the program has been told between events: the mouse buttons it
// sees held (released again when the window loses focus), the code each held key was pressed
// with (so its release matches whatever the modifiers are by then), and a printable key's press,
// which waits for the text event that says which character the key produced.
class InputTranslator {
  public:
    InputTranslator();

    ShellAction Translate(const SDL_Event &event, const InputContext &context, InputSink *sink);
    // Posts a key press still waiting for its character by the key's own code. The shell calls
    // it after each round of events, so a press never waits longer than that.
    void Flush(InputSink *sink);

  private:
    void TranslateKey(const SDL_KeyboardEvent &key, InputSink *sink);
    void TranslateText(const SDL_TextInputEvent &text, InputSink *sink);
    void TranslateButton(const SDL_MouseButtonEvent &button, bool down, const InputContext &context,
                         InputSink *sink);
    void FocusChanged(bool gained, InputSink *sink);
    // Posts the press of a key with the code it gets now, releasing first a different code the
    // same key still holds (a second press whose release never came).
    void PressKey(SDL_Scancode scancode, int code, InputSink *sink);
    void TranslateDrop(const SDL_DropEvent &drop, const InputContext &context, InputSink *sink);
    // The key's code, with the developer keys while developer mode is on.
    int CodeOf(SDL_Keycode key) const;

    bool developer_mode_ = false;
    char console_character_ = 0;
    // The console key was pressed: the text event its press brings is not typed.
    bool swallow_text_ = false;

    bool key_waiting_ = false;
    SDL_Scancode waiting_scancode_ = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode waiting_sym_ = 0;
    // Per scancode: the code its press posted, 0 for none, -1 when the key is not held.
    int16_t pressed_codes_[SDL_NUM_SCANCODES];
    bool buttons_held_[2] = {false, false}; // left, right
    float last_x_ = 0.0f, last_y_ = 0.0f;   // the last position the program was given
};

// The engine key code of a key (Windows virtual-key numbering), 0 for keys that have none.
// Printable keys give the code of their unshifted character.
int MapKey(SDL_Keycode key);
// In developer mode only: the codes of the keys the developer tools read that players do not get
// (Tab 9, Shift 16, Control 17, Alt 18, the keypad digits 96 to 105); 0 for other keys.
int MapDeveloperKey(SDL_Keycode key);
// The engine key code of a produced character: letters (either case) and digits are their
// upper-case ASCII codes, a few others come from the key table; 0 for the rest.
int MapCharacter(unsigned char character);
// The keys the shell keeps for itself whatever has the typing: F11 and Ctrl+Q.
bool IsShellKey(const SDL_KeyboardEvent &key);
// The control character a key posts on key down (Return 13, Escape 27, Tab 9, Backspace 127);
// 0 for the others, whose characters come from text input.
char ControlCharacter(SDL_Keycode key);
// The console key is the key left of "1" (SDL's grave scancode, whatever its layout puts there:
// '`', '§', '^' ...). While the console is allowed and no toggle key is configured, its press
// alone (no Shift, Control, Alt or system key) posts the default toggle character, the one the
// core opens and closes the console with, instead of typing its own. 0 otherwise: a configured
// key toggles the console, and this key types as any other.
char ConsoleKeyCharacter(bool console_allowed, int32_t configured_toggle_key);
// Window coordinates to game pixels, through the rectangle the backbuffer is shown in. True when
// the point lies inside the game area; the converted point is written back either way (it is
// left alone when nothing can be converted: no program or no size).
bool ConvertMousePosition(const InputContext &context, float *x, float *y);
