// Fixed name tables between the capitalised words of data files and the engine's integers.
#include "korva-names.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "korva-string.h"

namespace {

// Translates between text names and integer codes for platforms, size classes, orientations and
// input keys, and gives each platform its default resolution and audio formats. Reading a name
// scans constant tables of name and code pairs, while writing indexes an array, walks a table or
// switches on the code. The two directions use partly different tables, so a name that is read may
// come back in another spelling: "BACK" reads as backspace, which is written "BACKSPACE". Returned
// strings live in static storage, so callers keep the pointers without freeing them.
struct NamedCode {
    const char *name;
    // Tables searched through FindCode must not hold 0 here, because 0 is its answer for a missing
    // name.
    int code;
};

// The position of a name is its platform id, so the order must follow the KV_PLATFORM_ values;
// inserting a name in the middle renames every later platform.
const char *const kPlatformNames[] = {
    "UNKNOWN", "WINDOWS", "MAC", "IOS",   "BADA",       "ANDROID",       "QT",    "WEBOS",
    "QNX",     "PS_VITA", "PS4", "LINUX", "WINDOWS_RT", "WINDOWS_PHONE", "FLASH", "TIZEN",
};
const int kNumPlatforms = (int)(sizeof(kPlatformNames) / sizeof(kPlatformNames[0]));

// The two longer Windows names first: every name that begins with them also begins
// with "WINDOWS".
const NamedCode kPlatformPrefixes[] = {
    {"WINDOWS_RT", KV_PLATFORM_WINDOWS_RT},
    {"WINDOWS_PHONE", KV_PLATFORM_WINDOWS_PHONE},
    {"WINDOWS", KV_PLATFORM_WINDOWS},
    {"MAC", KV_PLATFORM_MAC},
    {"IOS", KV_PLATFORM_IOS},
    {"BADA", KV_PLATFORM_BADA},
    {"ANDROID", KV_PLATFORM_ANDROID},
    {"QT", KV_PLATFORM_QT},
    {"WEBOS", KV_PLATFORM_WEBOS},
    {"QNX", KV_PLATFORM_QNX},
    {"PS_VITA", KV_PLATFORM_PS_VITA},
    {"PS4", KV_PLATFORM_PS4},
    {"LINUX", KV_PLATFORM_LINUX},
    {"FLASH", KV_PLATFORM_FLASH},
    {"TIZEN", KV_PLATFORM_TIZEN},
};

// Keyboard names read from text, in lookup order ("BACK" before "BACKSPACE").
const NamedCode kKeyboardNamesIn[] = {
    {"BACK", KV_KEY_BACKSPACE},  {"BACKSPACE", KV_KEY_BACKSPACE},
    {"TAB", KV_KEY_TAB},         {"CLEAR", KV_KEY_CLEAR},
    {"RETURN", KV_KEY_RETURN},   {"SHIFT", KV_KEY_SHIFT},
    {"CONTROL", KV_KEY_CONTROL}, {"ALT", KV_KEY_ALT},
    {"ESCAPE", KV_KEY_ESCAPE},   {"SPACE", KV_KEY_SPACE},
    {"PAGEUP", KV_KEY_PAGEUP},   {"PAGEDOWN", KV_KEY_PAGEDOWN},
    {"END", KV_KEY_END},         {"HOME", KV_KEY_HOME},
    {"LEFT", KV_KEY_LEFT},       {"UP", KV_KEY_UP},
    {"RIGHT", KV_KEY_RIGHT},     {"DOWN", KV_KEY_DOWN},
    {"SELECT", KV_KEY_SELECT},   {"INSERT", KV_KEY_INSERT},
    {"DELETE", KV_KEY_DELETE},   {"HELP", KV_KEY_HELP},
};

// Names other than the keyboard's, read from text after the single characters.
const NamedCode kOtherNamesIn[] = {
    {"MENU", KV_KEY_MENU},
    {"MOUSE_X", KV_KEY_MOUSE_X},
    {"MOUSE_Y", KV_KEY_MOUSE_Y},
    {"MOUSE_Z", KV_KEY_MOUSE_Z},
    {"MOUSE_WHEEL", KV_KEY_MOUSE_WHEEL},
    {"MOUSE_BUTTON_0", 510},
    {"MOUSE_BUTTON_LEFT", 510},
    {"MOUSE_BUTTON_1", 511},
    {"MOUSE_BUTTON_RIGHT", 511},
    {"MOUSE_BUTTON_2", 512},
    {"MOUSE_BUTTON_3", 513},
    {"MOUSE_BUTTON_4", 514},
    {"MOUSE_BUTTON_5", 515},
    {"MOUSE_BUTTON_6", 516},
    {"MOUSE_BUTTON_7", 517},
    {"ACCELEROMETER_X", KV_KEY_ACCELEROMETER_X},
    {"ACCELEROMETER_Y", KV_KEY_ACCELEROMETER_Y},
    {"ACCELEROMETER_Z", KV_KEY_ACCELEROMETER_Z},
    {"VOLUME_UP", KV_KEY_VOLUME_UP},
    {"VOLUME_DOWN", KV_KEY_VOLUME_DOWN},
};

// Names given to codes. "BACK", "ALT", "MOUSE_BUTTON_LEFT/RIGHT" and the accelerometer
// names are read but never written; "PAUSE", "CAPITAL", "PRINT" and "EXECUTE" only written.
const NamedCode kNamesOut[] = {
    {"BACKSPACE", 8},
    {"TAB", 9},
    {"CLEAR", 12},
    {"RETURN", 13},
    {"SHIFT", 16},
    {"CONTROL", 17},
    {"PAUSE", 19},
    {"CAPITAL", 20},
    {"ESCAPE", 27},
    {"SPACE", 32},
    {"PAGEUP", 33},
    {"PAGEDOWN", 34},
    {"END", 35},
    {"HOME", 36},
    {"LEFT", 37},
    {"UP", 38},
    {"RIGHT", 39},
    {"DOWN", 40},
    {"SELECT", 41},
    {"PRINT", 42},
    {"EXECUTE", 43},
    {"INSERT", 45},
    {"DELETE", 46},
    {"HELP", 47},
    {"MENU", 300},
    {"MOUSE_X", 504},
    {"MOUSE_Y", 505},
    {"MOUSE_Z", 506},
    {"MOUSE_WHEEL", 507},
    {"MOUSE_BUTTON_0", 510},
    {"MOUSE_BUTTON_1", 511},
    {"MOUSE_BUTTON_2", 512},
    {"MOUSE_BUTTON_3", 513},
    {"MOUSE_BUTTON_4", 514},
    {"MOUSE_BUTTON_5", 515},
    {"MOUSE_BUTTON_6", 516},
    {"MOUSE_BUTTON_7", 517},
    {"VOLUME_UP", 1632},
    {"VOLUME_DOWN", 1633},
};

// Codes are relative to one gamepad and serve both reading and writing. They have gaps (3, 8 and
// 9, for example), so a code is not an index into this table: "BUTTON_A" has code 26 but index 16.
const NamedCode kGamepadControls[] = {
    {"LEFT_TRIGGER", 1},
    {"RIGHT_TRIGGER", 2},
    {"LEFT_THUMB_X", 4},
    {"LEFT_THUMB_Y", 5},
    {"RIGHT_THUMB_X", 6},
    {"RIGHT_THUMB_Y", 7},
    {"DPAD_UP", 10},
    {"DPAD_DOWN", 11},
    {"DPAD_LEFT", 12},
    {"DPAD_RIGHT", 13},
    {"BUTTON_START", 20},
    {"BUTTON_BACK", 21},
    {"BUTTON_LEFT_THUMB", 22},
    {"BUTTON_RIGHT_THUMB", 23},
    {"BUTTON_LEFT_SHOULDER", 24},
    {"BUTTON_RIGHT_SHOULDER", 25},
    {"BUTTON_A", 26},
    {"BUTTON_B", 27},
    {"BUTTON_X", 28},
    {"BUTTON_Y", 29},
};

const int kNumGamepads = 4;
const int kNumGamepadControls = (int)(sizeof(kGamepadControls) / sizeof(kGamepadControls[0]));

// "GAMEPAD_", one digit and "_": where the control name starts.
const int kGamepadControlOffset = 10;

// Linear search in which the first match wins. The array reference lets the compiler supply N, so
// a table can grow without a separate count to update.
template <size_t N> int FindCode(const NamedCode (&table)[N], const char *name) {
    for (size_t i = 0; i < N; i++) {
        if (KV_StrEqual(table[i].name, name))
            return table[i].code;
    }
    return 0;
}

// The written gamepad names, built once (magic statics make this safe on any thread).
struct GamepadNames {
    // The longest text, "GAMEPAD_4_BUTTON_RIGHT_SHOULDER", takes 31 characters and its NUL, so 40
    // leaves room. A longer control name would be cut by snprintf.
    char text[kNumGamepads][sizeof(kGamepadControls) / sizeof(kGamepadControls[0])][40];

    GamepadNames() {
        for (int pad = 0; pad < kNumGamepads; pad++) {
            for (int c = 0; c < kNumGamepadControls; c++) {
                snprintf(text[pad][c], sizeof(text[pad][c]), "GAMEPAD_%d_%s", pad + 1,
                         kGamepadControls[c].name);
            }
        }
    }
};

// Takes a table index, not a control code, and checks neither argument; KeyCodeToName passes only
// values inside both bounds. The names are built on the first call and stay valid afterwards, so
// the pointer can be handed out.
const char *GamepadName(int pad, int control_index) {
    static const GamepadNames names;
    return names.text[pad][control_index];
}

} // namespace

// Matches by prefix, so text after a known name is ignored: "WINDOWS_PHONE_8" passes the
// "WINDOWS_RT" entry and stops at "WINDOWS_PHONE". A new name that extends an existing one has to
// stand before it in the table.
int KV_PlatformFromName(const char *name) {
    for (const NamedCode &entry : kPlatformPrefixes) {
        if (KV_StrStartsWith(name, entry.name))
            return entry.code;
    }
    return KV_PLATFORM_UNKNOWN;
}

const char *KV_PlatformName(int id) {
    // Both ends are checked because the id is used directly as an array index.
    if (id < 0 || id >= kNumPlatforms)
        return "UNKNOWN";
    return kPlatformNames[id];
}

int KV_SizeClassFromName(const char *name) {
    if (KV_StrEqual(name, "SMALL"))
        return KV_SIZE_CLASS_SMALL;
    if (KV_StrEqual(name, "MEDIUM"))
        return KV_SIZE_CLASS_MEDIUM;
    if (KV_StrEqual(name, "LARGE"))
        return KV_SIZE_CLASS_LARGE;
    return KV_SIZE_CLASS_UNRECOGNISED;
}

// Any code other than large or medium is written as "SMALL", so the result cannot tell a small
// class from an unknown code.
const char *KV_SizeClassName(int size_class) {
    if (size_class == KV_SIZE_CLASS_LARGE)
        return "LARGE";
    if (size_class == KV_SIZE_CLASS_MEDIUM)
        return "MEDIUM";
    return "SMALL";
}

// The size class matters only on iOS and webOS, where medium, large and unknown classes share the
// bigger screen. Unlike the audio defaults, an unknown platform still gets a usable value,
// "800x600".
const char *KV_DefaultResolution(int platform_id, int size_class) {
    switch (platform_id) {
    case KV_PLATFORM_WINDOWS:
    case KV_PLATFORM_MAC:
    case KV_PLATFORM_LINUX:
    case KV_PLATFORM_WINDOWS_RT:
    case KV_PLATFORM_TIZEN:
        return "1280x720";
    case KV_PLATFORM_IOS:
        return size_class == KV_SIZE_CLASS_SMALL ? "960x640" : "1024x768";
    case KV_PLATFORM_BADA:
    case KV_PLATFORM_WINDOWS_PHONE:
        return "800x480";
    case KV_PLATFORM_ANDROID:
        return "854x480";
    case KV_PLATFORM_QT:
        return "640x360";
    case KV_PLATFORM_WEBOS:
        return size_class == KV_SIZE_CLASS_SMALL ? "480x320" : "1024x768";
    case KV_PLATFORM_QNX:
        return "1024x600";
    case KV_PLATFORM_PS_VITA:
        return "960x544";
    case KV_PLATFORM_PS4:
        return "1920x1080";
    case KV_PLATFORM_FLASH:
        return "550x400";
    default:
        return "800x600";
    }
}

const char *KV_DefaultMusicFormat(int platform_id) {
    switch (platform_id) {
    case KV_PLATFORM_WINDOWS:
    case KV_PLATFORM_MAC:
    case KV_PLATFORM_PS_VITA:
    case KV_PLATFORM_PS4:
    case KV_PLATFORM_LINUX:
        return "OGG_44100";
    case KV_PLATFORM_IOS:
    case KV_PLATFORM_ANDROID:
    case KV_PLATFORM_QT:
    case KV_PLATFORM_FLASH:
        return "MP3_44100";
    case KV_PLATFORM_BADA:
    case KV_PLATFORM_WEBOS:
    case KV_PLATFORM_QNX:
    case KV_PLATFORM_WINDOWS_RT:
    case KV_PLATFORM_WINDOWS_PHONE:
    case KV_PLATFORM_TIZEN:
        return "MP3_22050_STEREO";
    default:
        return "UNKNOWN";
    }
}

// Kept apart from the music choice because the two differ on several platforms: Linux and PS Vita
// take OGG for music but mono WAV for sounds.
const char *KV_DefaultSoundFormat(int platform_id) {
    switch (platform_id) {
    case KV_PLATFORM_WINDOWS:
    case KV_PLATFORM_MAC:
    case KV_PLATFORM_PS4:
        return "OGG_44100";
    case KV_PLATFORM_IOS:
        return "WAV_22050";
    case KV_PLATFORM_BADA:
    case KV_PLATFORM_ANDROID:
    case KV_PLATFORM_QT:
    case KV_PLATFORM_WEBOS:
    case KV_PLATFORM_QNX:
    case KV_PLATFORM_PS_VITA:
    case KV_PLATFORM_LINUX:
    case KV_PLATFORM_WINDOWS_RT:
    case KV_PLATFORM_WINDOWS_PHONE:
    case KV_PLATFORM_TIZEN:
        return "WAV_22050_MONO";
    case KV_PLATFORM_FLASH:
        return "MP3_44100";
    default:
        return "UNKNOWN";
    }
}

const char *KV_OrientationName(int flags) {
    // The flags are compared as whole values, not tested bit by bit, so a combination such as 1 |
    // 2 = 3 gives "UNKNOWN".
    if (flags == 1 || flags == 2)
        return "PORTRAIT";
    if (flags == 4 || flags == 8)
        return "LANDSCAPE";
    return "UNKNOWN";
}

// Angles are in degrees. Zero is the answer for flag 1 and also for combined or unknown flags, so
// it does not prove that the orientation was recognised.
float KV_OrientationAngle(int flags) {
    switch (flags) {
    case 2:
        return 180.0f;
    case 4:
        return -90.0f;
    case 8:
        return 90.0f;
    default:
        return 0.0f;
    }
}

// Tries the keyboard names, single characters, the other names and finally the gamepad pattern,
// and returns 0 when nothing fits or the name is null.
int KeyNameToCode(const char *name) {
    if (name == nullptr)
        return 0;

    int code = FindCode(kKeyboardNamesIn, name);
    if (code != 0)
        return code;

    // Digits and letters use their ASCII values as codes, with lower case folded to upper: "a" and
    // "A" both give 65. Other single characters fall through to the later lookups.
    if (name[0] != 0 && name[1] == 0) {
        char c = name[0];
        if (c >= '0' && c <= '9')
            return c;
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 'A';
        if (c >= 'A' && c <= 'Z')
            return c;
    }

    code = FindCode(kOtherNamesIn, name);
    if (code != 0)
        return code;

    if (KV_StrStartsWith(name, "GAMEPAD_")) {
        char buffer[127];
        const char *token = KV_StrGetToken(buffer, sizeof(buffer), name, "_", 1);
        // A missing token becomes -1, which the range check below refuses.
        int pad = token != nullptr ? atoi(token) : -1;
        if (pad < 0 || pad >= kNumGamepads)
            return 0;
        // The control name stands after "GAMEPAD_<digit>_"; a shorter name has none,
        // and nothing past its end may be read.
        if (strlen(name) < (size_t)kGamepadControlOffset)
            return 0;
        // A name of exactly ten characters leaves an empty control name here, which matches no
        // entry and gives 0.
        int control = FindCode(kGamepadControls, name + kGamepadControlOffset);
        if (control == 0)
            return 0;
        // Each gamepad owns a block of KV_KEY_GAMEPAD_STRIDE codes. With pad 2 and "DPAD_UP" the
        // result is the base plus two strides plus 10. The stride must stay above the largest
        // control code, 29, or the blocks would overlap.
        return KV_KEY_GAMEPAD_BASE + KV_KEY_GAMEPAD_STRIDE * pad + control;
    }
    return 0;
}

// Where several names read as one code, a single spelling is written: 510 gives "MOUSE_BUTTON_0",
// not "MOUSE_BUTTON_LEFT". Codes without a name give "UNKNOWN", never null.
const char *KeyCodeToName(int code) {
    static const char *const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char *const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                           "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                           "S", "T", "U", "V", "W", "X", "Y", "Z"};
    if (code >= '0' && code <= '9')
        return kDigits[code - '0'];
    if (code >= 'A' && code <= 'Z')
        return kLetters[code - 'A'];

    for (const NamedCode &entry : kNamesOut) {
        if (entry.code == code)
            return entry.name;
    }

    // One past the last gamepad's block, so the division below yields a pad from 0 to 3. Checking
    // the lower bound first also keeps negative values out of the division and remainder.
    int gamepad_end = KV_KEY_GAMEPAD_BASE + KV_KEY_GAMEPAD_STRIDE * kNumGamepads;
    if (code >= KV_KEY_GAMEPAD_BASE && code < gamepad_end) {
        int pad = (code - KV_KEY_GAMEPAD_BASE) / KV_KEY_GAMEPAD_STRIDE;
        int control = (code - KV_KEY_GAMEPAD_BASE) % KV_KEY_GAMEPAD_STRIDE;
        // The remainder is a control code, so its table index has to be searched for. A remainder
        // in a gap, such as 3, matches nothing and ends as "UNKNOWN".
        for (int c = 0; c < kNumGamepadControls; c++) {
            if (kGamepadControls[c].code == control)
                return GamepadName(pad, c);
        }
    }
    return "UNKNOWN";
}
