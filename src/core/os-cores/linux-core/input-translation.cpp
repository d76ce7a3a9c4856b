/*
 * Takes one SDL event at a time and turns it into calls on a sink, with pointer positions scaled
 * from the window to game pixels and keys mapped to engine codes. The press of a printable key is
 * parked until the text event after it names the character; an event of another type, or Flush,
 * posts it by the key's own code instead. A table indexed by scancode and two button flags carry
 * what was posted from a press to its release. The core's sink at the end makes its calls under a
 * CoreCallScope, and activation and file drops take the frame gate before that.
 */
#include "input-translation.h"

#include <stdio.h>

#include "config.h"
#include "input.h"
#include "korva-names.h"
#include "platform-state.h"
#include "text-prompt.h"
#include "window-fit.h"

namespace {

const int BUTTON_LEFT = 510;
const int BUTTON_RIGHT = 511;
// Wheel movement is posted in these units: one full step is 120, half a step from a fine-grained
// wheel 60.
const int WHEEL_NOTCH = 120;
const int KEYPAD_0 = 96; // the keypad digits follow in order

// Shared by both tables. SDL's keycodes for ASCII characters are the characters themselves, so the
// key field can hold either a keycode or a character.
struct KeyEntry {
    SDL_Keycode key;
    int code;
};

// Keys without a printable character of their own that have an engine key code.
const KeyEntry KEY_TABLE[] = {
    {SDLK_RETURN, 13},     {SDLK_KP_ENTER, 13},     {SDLK_ESCAPE, 27},   {SDLK_SPACE, 32},
    {SDLK_BACKSPACE, 8},   {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107}, {SDLK_KP_MINUS, 109},
    {SDLK_KP_DIVIDE, 111}, {SDLK_UP, 38},           {SDLK_DOWN, 40},     {SDLK_LEFT, 37},
    {SDLK_RIGHT, 39},      {SDLK_F1, 112},          {SDLK_F2, 113},      {SDLK_F3, 114},
    {SDLK_F4, 115},        {SDLK_F5, 116},          {SDLK_F6, 117},      {SDLK_F7, 118},
    {SDLK_F8, 119},        {SDLK_F9, 120},          {SDLK_F10, 121},     {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},     {SDLK_HOME, 36},         {SDLK_END, 35},      {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},   {SDLK_KP_0, '0'},        {SDLK_KP_1, '1'},    {SDLK_KP_2, '2'},
    {SDLK_KP_3, '3'},      {SDLK_KP_4, '4'},        {SDLK_KP_5, '5'},    {SDLK_KP_6, '6'},
    {SDLK_KP_7, '7'},      {SDLK_KP_8, '8'},        {SDLK_KP_9, '9'},
};

// Printable characters other than letters and digits that have an engine key code.
const KeyEntry CHARACTER_TABLE[] = {
    {' ', 32}, {'*', 106}, {'+', 107}, {'-', 109}, {'/', 111},
};

// Keys whose code follows the character they produce (which Shift or the layout may change), so
// their press waits for the text event. Space produces itself whatever the modifiers.
bool IsPrintableKey(SDL_Keycode key) { return key > ' ' && key < 127; }

// Needed before the scaling in ConvertMousePosition. TranslateButton asks it separately, because
// ConvertMousePosition returns false both for a point outside the game and for one it could not
// convert.
bool CanConvert(const InputContext &context) {
    return context.program_loaded && context.game_width > 0 && context.game_height > 0 &&
           context.window_width > 0 && context.window_height > 0;
}

float Clamp(float value, float low, float high) {
    return value < low ? low : value > high ? high : value;
}

void TranslateWheel(const SDL_MouseWheelEvent &wheel, const InputContext &context,
                    InputSink *sink) {
    // The precise value keeps fractions of a step; the whole-step field is the fallback when it is
    // zero.
    float notches = wheel.preciseY != 0.0f ? wheel.preciseY : (float)wheel.y;
    // SDL marks the event as flipped when the system reverses the scroll direction; negating
    // undoes that, so the sign means the same to the program on either setting.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    // Truncated toward zero, as the engine's 16-bit wheel field expects whole steps.
    int delta = (int)((float)WHEEL_NOTCH * notches);
    float x = (float)wheel.mouseX, y = (float)wheel.mouseY;
    if (ConvertMousePosition(context, &x, &y))
        sink->Wheel(delta, x, y);
}

} // namespace

bool IsShellKey(const SDL_KeyboardEvent &key) {
    if (key.keysym.sym == SDLK_F11)
        return true;
    // Compared by keycode, so Q is wherever the layout puts it. KMOD_CTRL covers both Control
    // keys, and further modifiers do not matter: Ctrl+Shift+Q counts too.
    return key.keysym.sym == SDLK_q && (key.keysym.mod & KMOD_CTRL);
}

char ConsoleKeyCharacter(bool console_allowed, int32_t configured_toggle_key) {
    if (!console_allowed || configured_toggle_key != KV_DEFAULT_CONSOLE_TOGGLE_KEY)
        return 0;
    // Keeps the low byte only. A value beyond ASCII may come out negative as a char, so users of
    // the result test it against 0 and not for being positive.
    return (char)(configured_toggle_key & 0xFF);
}

int MapKey(SDL_Keycode key) {
    // Characters go first: 'a' (97) becomes 65 here. Return, Escape, Backspace and Delete also
    // have keycodes below 128, but MapCharacter gives 0 for them and they fall through to the
    // table.
    if (key >= 0 && key < 128)
        if (int code = MapCharacter((unsigned char)key))
            return code;
    for (const KeyEntry &entry : KEY_TABLE)
        if (entry.key == key)
            return entry.code;
    return 0;
}

// CodeOf asks this before MapKey, so in developer mode keypad 5 is 96 + 1 + 4 = 101, while
// otherwise MapKey gives it the code of '5', 53.
int MapDeveloperKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_TAB:
        return KV_KEY_TAB;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return KV_KEY_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return KV_KEY_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return KV_KEY_ALT;
    case SDLK_KP_0:
        return KEYPAD_0;
    default:
        // SDL numbers the keypad from 1 to 9, then 0.
        if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
            return KEYPAD_0 + 1 + (int)(key - SDLK_KP_1);
        return 0;
    }
}

// A result of 0 still matters to TranslateText: '!' has no code, so its key posts no press, yet
// the character itself is delivered.
int MapCharacter(unsigned char character) {
    if (character >= 'a' && character <= 'z')
        return 'A' + (character - 'a');
    if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9'))
        return character;
    for (const KeyEntry &entry : CHARACTER_TABLE)
        if (entry.key == character)
            return entry.code;
    return 0;
}

// These keys bring no text event from SDL, so TranslateKey posts their character itself. Backspace
// types 127 although its key code is 8.
char ControlCharacter(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_TAB:
        return 9;
    case SDLK_BACKSPACE:
        return 127;
    default:
        return 0;
    }
}

bool ConvertMousePosition(const InputContext &context, float *x, float *y) {
    if (!CanConvert(context))
        return false;
    // If a 640 pixel wide game is shown 960 wide starting at x 160, window x 400 becomes (400 -
    // 160) * 640 / 960 = 160.
    WindowRect shown = PresentRect(context.game_width, context.game_height, context.window_width,
                                   context.window_height);
    *x = (*x - (float)shown.x) * (float)context.game_width / (float)shown.w;
    *y = (*y - (float)shown.y) * (float)context.game_height / (float)shown.h;
    // The far edges are outside: in a 640 wide game 639.9 is still inside, 640 is not.
    return *x >= 0.0f && *x < (float)context.game_width && *y >= 0.0f &&
           *y < (float)context.game_height;
}

InputTranslator::InputTranslator() {
    // The table must not start at 0, which means a press that posted no code and whose release
    // stays silent. With -1 a release without a recorded press falls back to the key's own code.
    for (int16_t &code : pressed_codes_)
        code = -1;
}

ShellAction InputTranslator::Translate(const SDL_Event &event, const InputContext &context,
                                       InputSink *sink) {
    // Posting the parked press first keeps the order of events: a key whose release comes without
    // any text still goes down before it goes up.
    if (key_waiting_ && event.type != SDL_TEXTINPUT)
        Flush(sink);
    // The swallowing covers only text that directly follows the console key. Were it left set
    // after a press that brought no text, the next typed character would be lost.
    if (event.type != SDL_TEXTINPUT)
        swallow_text_ = false;
    // Copied into members because TranslateKey and CodeOf are not given the context.
    developer_mode_ = context.developer_mode;
    console_character_ = context.console_character;
    switch (event.type) {
    case SDL_QUIT:
        return ShellAction::QUIT;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return ShellAction::QUIT;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            return ShellAction::RESHAPE;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (context.program_loaded)
                FocusChanged(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED, sink);
            return ShellAction::NONE;
        default:
            return ShellAction::NONE;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (IsShellKey(event.key)) {
            // Repeats and releases of a shell key end here as well, without acting, so holding F11
            // toggles full screen once.
            bool first_press = event.type == SDL_KEYDOWN && !event.key.repeat;
            if (!first_press)
                return ShellAction::NONE;
            return event.key.keysym.sym == SDLK_F11 ? ShellAction::TOGGLE_FULLSCREEN
                                                    : ShellAction::QUIT;
        }
        if (context.program_loaded)
            TranslateKey(event.key, sink);
        return ShellAction::NONE;
    default:
        break;
    }
    if (!context.program_loaded)
        return ShellAction::NONE;
    switch (event.type) {
    case SDL_TEXTINPUT:
        TranslateText(event.text, sink);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button, event.type == SDL_MOUSEBUTTONDOWN, context, sink);
        break;
    case SDL_MOUSEMOTION: {
        float x = (float)event.motion.x, y = (float)event.motion.y;
        // Movement over the bars is dropped and leaves the last position alone, so a button
        // released by a focus loss goes up at a point the program already knows.
        if (ConvertMousePosition(context, &x, &y)) {
            sink->Move(x, y);
            last_x_ = x;
            last_y_ = y;
        }
        break;
    }
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel, context, sink);
        break;
    case SDL_DROPFILE:
        TranslateDrop(event.drop, context, sink);
        break;
    default:
        break;
    }
    return ShellAction::NONE;
}

void InputTranslator::Flush(InputSink *sink) {
    // Nothing waiting is the usual case, so the call may be made after any round of events.
    if (!key_waiting_)
        return;
    key_waiting_ = false;
    PressKey(waiting_scancode_, CodeOf(waiting_sym_), sink);
}

int InputTranslator::CodeOf(SDL_Keycode key) const {
    // A developer code wins; 0 from that table means the key has its ordinary code.
    int code = developer_mode_ ? MapDeveloperKey(key) : 0;
    return code ? code : MapKey(key);
}

void InputTranslator::TranslateDrop(const SDL_DropEvent &drop, const InputContext &context,
                                    InputSink *sink) {
    // Local copies, since the conversion writes its result in place. The dropped path is only lent
    // to the sink and is not freed here.
    float x = context.mouse_x, y = context.mouse_y;
    // A drop on the bars beside the game is outside it, as a click there would be.
    if (drop.file && ConvertMousePosition(context, &x, &y))
        sink->FileDropped(drop.file, x, y);
}

void InputTranslator::PressKey(SDL_Scancode scancode, int code, InputSink *sink) {
    int16_t *held =
        scancode >= 0 && scancode < SDL_NUM_SCANCODES ? &pressed_codes_[scancode] : nullptr;
    // A key that went down as '*' (106) and is pressed again as '8' (56) without a release posts
    // 106 up, then 56 down.
    if (held && *held > 0 && *held != code)
        sink->Key(KV_EVENT_KEY_UP, *held);
    if (code > 0)
        sink->Key(KV_EVENT_KEY_DOWN, code);
    // Stored even when 0, so that the release knows this press posted nothing. A scancode outside
    // the table is posted but not remembered.
    if (held)
        *held = (int16_t)code;
}

void InputTranslator::TranslateKey(const SDL_KeyboardEvent &key, InputSink *sink) {
    SDL_Scancode scancode = key.keysym.scancode;
    bool known = scancode >= 0 && scancode < SDL_NUM_SCANCODES;
    // Shift+8 pressed as '*' goes up as 106 even if Shift was let go first; computing the code
    // afresh would release 56 and leave 106 held.
    if (key.type == SDL_KEYUP) {
        // The key releases the code its press posted, whatever the modifiers are by now.
        int code = known && pressed_codes_[scancode] >= 0 ? pressed_codes_[scancode]
                                                          : CodeOf(key.keysym.sym);
        if (known)
            pressed_codes_[scancode] = -1;
        if (code > 0)
            sink->Key(KV_EVENT_KEY_UP, code);
        return;
    }
    // Matched by position and not by character. Caps Lock and Num Lock are not among the modifiers
    // tested, so they do not stop the toggle.
    if (console_character_ && scancode == SDL_SCANCODE_GRAVE &&
        !(key.keysym.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
        // A held key toggles once.
        if (!key.repeat)
            sink->Character(console_character_);
        // Set for repeats as well, because each repeat can bring a text event of its own.
        swallow_text_ = true;
        return;
    }
    if (key.repeat) {
        // A held key goes on typing (its text event follows, or its control character here) but
        // is pressed once: a held Space throws one rock, not every rock that reaches the swing.
        char control = ControlCharacter(key.keysym.sym);
        if (control)
            sink->Character(control);
        return;
    }
    // The keycode is the unshifted character, so Shift+8 looks like '8' until the text arrives.
    // One slot is enough: Translate posts an earlier waiting press before this method runs.
    if (IsPrintableKey(key.keysym.sym)) {
        key_waiting_ = true;
        waiting_scancode_ = scancode;
        waiting_sym_ = key.keysym.sym;
        return;
    }
    // The key press goes out before its character: Return posts key 13, then character 13. Tab has
    // no key code outside developer mode and posts only character 9.
    PressKey(scancode, CodeOf(key.keysym.sym), sink);
    char control = ControlCharacter(key.keysym.sym);
    if (control)
        sink->Character(control);
}

void InputTranslator::TranslateText(const SDL_TextInputEvent &text, InputSink *sink) {
    // Clears itself after one text event, so the text after that is typed again.
    if (swallow_text_) {
        swallow_text_ = false;
        return;
    }
    // The produced character decides the code: '*' from Shift+8 posts key 106 first, and the loop
    // below then posts the character.
    if (key_waiting_) {
        // Characters beyond ASCII have no key code; they are not folded onto letters.
        unsigned char first = (unsigned char)text.text[0];
        key_waiting_ = false;
        PressKey(waiting_scancode_, first < 128 ? MapCharacter(first) : 0, sink);
    }
    // Printable ASCII only: the engine's character field is 7 bits, and the bytes of a
    // multi-byte character would arrive as unrelated characters.
    for (const char *p = text.text; *p && p < text.text + sizeof(text.text); ++p) {
        // An 'é' arrives as the bytes C3 A9, both above the range, and types nothing. 127 is left
        // out as well; it is posted by ControlCharacter for Backspace.
        unsigned char byte = (unsigned char)*p;
        if (byte >= 32 && byte < 127)
            sink->Character((char)byte);
    }
}

void InputTranslator::TranslateButton(const SDL_MouseButtonEvent &button, bool down,
                                      const InputContext &context, InputSink *sink) {
    int index;
    if (button.button == SDL_BUTTON_LEFT)
        index = 0;
    else if (button.button == SDL_BUTTON_RIGHT)
        index = 1;
    else
        return;
    int code = index == 0 ? BUTTON_LEFT : BUTTON_RIGHT;
    float x = (float)button.x, y = (float)button.y;
    // The converted point is written back even when it lies outside, and the release below relies
    // on that to clamp it.
    bool inside = ConvertMousePosition(context, &x, &y);
    if (down) {
        // A press on the bars starts nothing: the program is not told and the button does not
        // count as held.
        if (!inside)
            return;
        buttons_held_[index] = true;
    } else {
        // A drag that ends outside the window still ends: the release arrives at the nearest
        // point of the game area.
        if (!CanConvert(context))
            return;
        // In a 640 wide game a converted x of 700 becomes 639 and -5 becomes 0.
        x = Clamp(x, 0.0f, (float)(context.game_width - 1));
        y = Clamp(y, 0.0f, (float)(context.game_height - 1));
        // Without this a later focus loss would release the button a second time.
        buttons_held_[index] = false;
    }
    last_x_ = x;
    last_y_ = y;
    sink->Button(down ? KV_EVENT_BUTTON_DOWN : KV_EVENT_BUTTON_UP, code, x, y);
}

void InputTranslator::FocusChanged(bool gained, InputSink *sink) {
    // The buttons go up before the program hears that it is inactive.
    if (!gained) {
        // The release may never come to this window: the buttons the program sees held go up
        // where the pointer was last seen.
        for (int index = 0; index < 2; ++index) {
            if (!buttons_held_[index])
                continue;
            buttons_held_[index] = false;
            sink->Button(KV_EVENT_BUTTON_UP, index == 0 ? BUTTON_LEFT : BUTTON_RIGHT, last_x_,
                         last_y_);
        }
    }
    sink->SetActive(gained);
}

void CoreInputSink::Button(int32_t type, int button, float x, float y) {
    // The scope is a named local so that it lasts until the post below has returned; Move, Wheel
    // and Key follow the same pattern.
    CoreCallScope scope;
    if (scope.Allowed())
        KVI_PostButtonEvent(type, 0, button, x, y, 0);
}

void CoreInputSink::Move(float x, float y) {
    CoreCallScope scope;
    if (scope.Allowed())
        KVI_PostMoveEvent(0, x, y, 0);
}

void CoreInputSink::Wheel(int delta, float x, float y) {
    CoreCallScope scope;
    if (scope.Allowed())
        KVI_PostWheelEvent(KV_EVENT_WHEEL, 0, delta, x, y);
}

void CoreInputSink::Key(int32_t type, int key_code) {
    CoreCallScope scope;
    if (scope.Allowed())
        KVI_PostKeyEvent(type, key_code);
}

void CoreInputSink::Character(char character) {
    CoreCallScope scope;
    if (!scope.Allowed())
        return;
    KvEvent event;
    KVI_InitEvent(&event, KV_EVENT_CHAR);
    // The field is a signed byte, so a character beyond ASCII is stored as a negative number: 167
    // becomes -89.
    event.character = (int8_t)character;
    KVI_QueueEvent(&event);
}

void CoreInputSink::SetActive(bool active) {
    FrameGateLock gate(true);
    // Only the latest state is kept. If focus is lost and regained while a prompt is open, the
    // program later hears just the second change.
    if (!gate.Held() && LinuxPromptOpen()) {
        kept_active_ = active ? 1 : 0;
        return;
    }
    // A change that gets this far is newer than a kept one, which must not be handed over after
    // it.
    kept_active_ = -1;
    CoreCallScope scope;
    if (gate.Held() && scope.Allowed())
        KVI_SetApplicationActive(active);
}

void CoreInputSink::DoKeptWork() {
    // Goes through SetActive again, so if another prompt is open by then the state is simply kept
    // once more.
    if (kept_active_ >= 0)
        SetActive(kept_active_ == 1);
}

void CoreInputSink::FileDropped(const char *path, float x, float y) {
    FrameGateLock gate;
    CoreCallScope scope;
    if (!gate.Held() || !scope.Allowed() || !path)
        return;
    // On the stack, which is why the event is dispatched within this call and not queued as in
    // Character. Two integers of up to 11 characters, the comma and the end mark need 24 bytes.
    char point[32];
    // Fractions are cut off: 12.9 and 7.2 give "12,7".
    snprintf(point, sizeof(point), "%d,%d", (int)x, (int)y);
    KvEvent event;
    KVI_InitEvent(&event, KV_EVENT_CUSTOM);
    event.custom.texts[0] = const_cast<char *>("FILE_DRAGGED");
    event.custom.texts[1] = const_cast<char *>(path);
    event.custom.texts[2] = point;
    KVI_DispatchEvent(event);
}
