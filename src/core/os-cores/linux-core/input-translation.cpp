#include "input-translation.h"

#include "input.h"
#include "platform-state.h"

namespace {

const int BUTTON_LEFT = 510;
const int BUTTON_RIGHT = 511;
const int WHEEL_NOTCH = 120;

struct KeyEntry {
    SDL_Keycode key;
    int code;
};

// Keys other than letters and digits that have an engine key code.
const KeyEntry KEY_TABLE[] = {
    {SDLK_RETURN, 13},     {SDLK_KP_ENTER, 13},  {SDLK_ESCAPE, 27},       {SDLK_SPACE, 32},
    {SDLK_BACKSPACE, 8},   {SDLK_ASTERISK, 106}, {SDLK_KP_MULTIPLY, 106}, {SDLK_PLUS, 107},
    {SDLK_KP_PLUS, 107},   {SDLK_MINUS, 109},    {SDLK_KP_MINUS, 109},    {SDLK_SLASH, 111},
    {SDLK_KP_DIVIDE, 111}, {SDLK_UP, 38},        {SDLK_DOWN, 40},         {SDLK_LEFT, 37},
    {SDLK_RIGHT, 39},      {SDLK_F1, 112},       {SDLK_F2, 113},          {SDLK_F3, 114},
    {SDLK_F4, 115},        {SDLK_F5, 116},       {SDLK_F6, 117},          {SDLK_F7, 118},
    {SDLK_F8, 119},        {SDLK_F9, 120},       {SDLK_F10, 121},         {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},     {SDLK_HOME, 36},      {SDLK_END, 35},          {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},   {SDLK_KP_0, '0'},     {SDLK_KP_1, '1'},        {SDLK_KP_2, '2'},
    {SDLK_KP_3, '3'},      {SDLK_KP_4, '4'},     {SDLK_KP_5, '5'},        {SDLK_KP_6, '6'},
    {SDLK_KP_7, '7'},      {SDLK_KP_8, '8'},     {SDLK_KP_9, '9'},
};

bool IsShellKey(const SDL_KeyboardEvent &key) {
    if (key.keysym.sym == SDLK_F11)
        return true;
    return key.keysym.sym == SDLK_q && (key.keysym.mod & KMOD_CTRL);
}

ShellAction TranslateWindowEvent(const SDL_WindowEvent &window, const InputContext &context,
                                 InputSink *sink) {
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        return ShellAction::QUIT;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        return ShellAction::RESHAPE;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (context.program_loaded)
            sink->SetActive(window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        return ShellAction::NONE;
    default:
        return ShellAction::NONE;
    }
}

void TranslateButton(const SDL_MouseButtonEvent &button, int32_t type, const InputContext &context,
                     InputSink *sink) {
    int code;
    if (button.button == SDL_BUTTON_LEFT)
        code = BUTTON_LEFT;
    else if (button.button == SDL_BUTTON_RIGHT)
        code = BUTTON_RIGHT;
    else
        return;
    float x = (float)button.x, y = (float)button.y;
    if (ConvertMousePosition(context, &x, &y))
        sink->Button(type, code, x, y);
}

void TranslateWheel(const SDL_MouseWheelEvent &wheel, const InputContext &context,
                    InputSink *sink) {
    float notches = wheel.preciseY != 0.0f ? wheel.preciseY : (float)wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    // Truncated toward zero, as the engine's 16-bit wheel field expects whole steps.
    int delta = (int)((float)WHEEL_NOTCH * notches);
    float x = (float)wheel.mouseX, y = (float)wheel.mouseY;
    if (ConvertMousePosition(context, &x, &y))
        sink->Wheel(delta, x, y);
}

void TranslateKey(const SDL_KeyboardEvent &key, InputSink *sink) {
    bool down = key.type == SDL_KEYDOWN;
    int code = MapKey(key.keysym.sym);
    if (code > 0)
        sink->Key(down ? KV_EVENT_KEY_DOWN : KV_EVENT_KEY_UP, code);
    if (!down)
        return;
    char control = ControlCharacter(key.keysym.sym);
    if (control)
        sink->Character(control);
}

void TranslateText(const SDL_TextInputEvent &text, InputSink *sink) {
    // Printable ASCII only: the engine's character field is 7 bits, and the bytes of a
    // multi-byte character would arrive as unrelated characters.
    for (const char *p = text.text; *p && p < text.text + sizeof(text.text); ++p) {
        unsigned char byte = (unsigned char)*p;
        if (byte >= 32 && byte < 127)
            sink->Character((char)byte);
    }
}

} // namespace

int MapKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return key;
    for (const KeyEntry &entry : KEY_TABLE)
        if (entry.key == key)
            return entry.code;
    return 0;
}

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
    if (!context.program_loaded || context.game_width <= 0 || context.game_height <= 0 ||
        context.window_width <= 0 || context.window_height <= 0)
        return false;
    *x = *x * (float)context.game_width / (float)context.window_width;
    *y = *y * (float)context.game_height / (float)context.window_height;
    return *x >= 0.0f && *x < (float)context.game_width && *y >= 0.0f &&
           *y < (float)context.game_height;
}

ShellAction TranslateEvent(const SDL_Event &event, const InputContext &context, InputSink *sink) {
    switch (event.type) {
    case SDL_QUIT:
        return ShellAction::QUIT;
    case SDL_WINDOWEVENT:
        return TranslateWindowEvent(event.window, context, sink);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (IsShellKey(event.key)) {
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
        TranslateButton(event.button, KV_EVENT_BUTTON_DOWN, context, sink);
        break;
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button, KV_EVENT_BUTTON_UP, context, sink);
        break;
    case SDL_MOUSEMOTION: {
        float x = (float)event.motion.x, y = (float)event.motion.y;
        if (ConvertMousePosition(context, &x, &y))
            sink->Move(x, y);
        break;
    }
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel, context, sink);
        break;
    default:
        break;
    }
    return ShellAction::NONE;
}

void CoreInputSink::Button(int32_t type, int button, float x, float y) {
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
    event.character = (int8_t)(character & 0x7F);
    KVI_QueueEvent(&event);
}

void CoreInputSink::SetActive(bool active) {
    FrameGateLock gate;
    CoreCallScope scope;
    if (scope.Allowed())
        KVI_SetApplicationActive(active);
}
