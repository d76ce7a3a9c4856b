// Fixed name tables: the words in capitals that configuration files, scripts and UI
// files use for platforms, screen size classes, orientations, audio formats and keys,
// and the small integers the engine works with. Pure lookups returning constant texts;
// any thread may call them.
#pragma once

// Platform ids.
enum : int {
    KV_PLATFORM_UNKNOWN = 0,
    KV_PLATFORM_WINDOWS = 1,
    KV_PLATFORM_MAC = 2,
    KV_PLATFORM_IOS = 3,
    KV_PLATFORM_BADA = 4,
    KV_PLATFORM_ANDROID = 5,
    KV_PLATFORM_QT = 6,
    KV_PLATFORM_WEBOS = 7,
    KV_PLATFORM_QNX = 8,
    KV_PLATFORM_PS_VITA = 9,
    KV_PLATFORM_PS4 = 10,
    KV_PLATFORM_LINUX = 11,
    KV_PLATFORM_WINDOWS_RT = 12,
    KV_PLATFORM_WINDOWS_PHONE = 13,
    KV_PLATFORM_FLASH = 14,
    KV_PLATFORM_TIZEN = 15,
};

// Screen size classes; UNRECOGNISED is what an unknown name reads as.
enum : int {
    KV_SIZE_CLASS_SMALL = 0,
    KV_SIZE_CLASS_MEDIUM = 1,
    KV_SIZE_CLASS_LARGE = 2,
    KV_SIZE_CLASS_UNRECOGNISED = 3,
};

// Key codes with a fixed meaning. Letters and digits are their upper-case ASCII codes;
// gamepad controls are KV_KEY_GAMEPAD_BASE + KV_KEY_GAMEPAD_STRIDE * pad + control.
enum : int {
    KV_KEY_NONE = 0,
    KV_KEY_BACKSPACE = 8,
    KV_KEY_TAB = 9,
    KV_KEY_CLEAR = 12,
    KV_KEY_RETURN = 13,
    KV_KEY_SHIFT = 16,
    KV_KEY_CONTROL = 17,
    KV_KEY_ALT = 18,
    KV_KEY_PAUSE = 19,
    KV_KEY_CAPITAL = 20,
    KV_KEY_ESCAPE = 27,
    KV_KEY_SPACE = 32,
    KV_KEY_PAGEUP = 33,
    KV_KEY_PAGEDOWN = 34,
    KV_KEY_END = 35,
    KV_KEY_HOME = 36,
    KV_KEY_LEFT = 37,
    KV_KEY_UP = 38,
    KV_KEY_RIGHT = 39,
    KV_KEY_DOWN = 40,
    KV_KEY_SELECT = 41,
    KV_KEY_PRINT = 42,
    KV_KEY_EXECUTE = 43,
    KV_KEY_INSERT = 45,
    KV_KEY_DELETE = 46,
    KV_KEY_HELP = 47,
    KV_KEY_MENU = 300,
    KV_KEY_MOUSE_X = 504,
    KV_KEY_MOUSE_Y = 505,
    KV_KEY_MOUSE_Z = 506,
    KV_KEY_MOUSE_WHEEL = 507,
    KV_KEY_MOUSE_BUTTON_0 = 510,
    KV_KEY_MOUSE_BUTTON_LEFT = 510,
    KV_KEY_MOUSE_BUTTON_1 = 511,
    KV_KEY_MOUSE_BUTTON_RIGHT = 511,
    KV_KEY_MOUSE_BUTTON_7 = 517,
    KV_KEY_GAMEPAD_BASE = 800,
    KV_KEY_GAMEPAD_STRIDE = 64,
    KV_KEY_ACCELEROMETER_X = 1610,
    KV_KEY_ACCELEROMETER_Y = 1611,
    KV_KEY_ACCELEROMETER_Z = 1612,
    KV_KEY_VOLUME_UP = 1632,
    KV_KEY_VOLUME_DOWN = 1633,
};

// Platform id of the first platform name the text begins with (case-sensitive); 0 when none.
int KV_PlatformFromName(const char *name);
// "UNKNOWN" for ids outside the table.
const char *KV_PlatformName(int id);

// Exact names "SMALL", "MEDIUM", "LARGE"; anything else gives KV_SIZE_CLASS_UNRECOGNISED.
int KV_SizeClassFromName(const char *name);
// 2 "LARGE", 1 "MEDIUM", anything else "SMALL".
const char *KV_SizeClassName(int size_class);

// Default window or screen size as "<width>x<height>"; the size class matters for iOS and
// webOS only (SMALL picks the phone size).
const char *KV_DefaultResolution(int platform_id, int size_class);
const char *KV_DefaultMusicFormat(int platform_id);
const char *KV_DefaultSoundFormat(int platform_id);

// Orientation flags: 1 and 2 portrait, 4 and 8 landscape.
const char *KV_OrientationName(int flags);
// Rotation in degrees: 2 gives 180, 4 gives -90, 8 gives 90, anything else 0.
float KV_OrientationAngle(int flags);

// Key code of a key or control name; 0 for null or an unknown name. Gamepad names read
// the digit after "GAMEPAD_" as the pad number 0 to 3.
int KeyNameToCode(const char *name);
// Name of a key code, "UNKNOWN" when it has none. Gamepad names count pads from 1, so
// code 826 (pad 0, BUTTON_A) is "GAMEPAD_1_BUTTON_A".
const char *KeyCodeToName(int code);
