/*
 * Matches key codes against fixed keyboard codes and, through one shared helper, against a base
 * code for each gamepad button.
 */
#include "game/game-keys.h"

#include "managers/feature-manager.h"
#include "screens/screen-manager.h"

namespace {

enum {
    KEY_RETURN = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_R = 82,
    // Gamepad j (1 to 4) sends base + 64 j.
    PAD_STEP = 64,
    PAD_CONFIRM = 762,
    PAD_BACK = 756,
    PAD_RESTART = 765,
    PAD_RESTART_ALT = 757,
};

bool IsPadKey(int key, int base) {
    if (!g_ScreenManager.HasGamepadInterface())
        return false;
    // With base 762 the pads match 826, 890, 954 and 1018, never 762 itself. The bases lie less
    // than one step apart, so no pad code counts for two of them.
    for (int pad = 1; pad <= 4; pad++) {
        if (key == base + PAD_STEP * pad)
            return true;
    }
    return false;
}

} // namespace

bool IsConfirmKey(int key) {
    return key == KEY_SPACE || key == KEY_RETURN || IsPadKey(key, PAD_CONFIRM);
}

bool IsBackKey(int key) { return key == KEY_ESCAPE || IsPadKey(key, PAD_BACK); }

bool IsRestartKey(int key) {
    return key == KEY_R || IsPadKey(key, PAD_RESTART) || IsPadKey(key, PAD_RESTART_ALT);
}

bool IsGamepadOnlyDevice() {
    return g_FeatureManager.GetNumberOfControlInterfaces() == 1 &&
           g_FeatureManager.IsControlInterfaceSupported("GAMEPAD");
}
