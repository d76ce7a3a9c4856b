// The control interfaces the configuration lists, read every frame: a pad connecting and
// disconnecting switches the platform's idle timer, and the focus selector fades in while a pad
// or the keyboard can drive it and out otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework-boot.h"
#include "korva-names.h"
#include "kv-recorder.h"
#include "managers/program-record.h"
#include "screen-manager-test-access.h"
#include "screens/screen-manager.h"

namespace {

// Steps ScreenManager::UpdateControlInterfaces by hand, with key states written into the core's
// table, and checks the flags, the selector's fade and the platform calls that result. The
// interface list goes in through Configure before the boot. The manager is shared between tests,
// so each sets the selector fields it relies on after starting.
const int kPad0Presence = KV_KEY_GAMEPAD_BASE;

std::vector<std::string> Extensions(const KvRecorder &recorder) {
    std::vector<std::string> keys;
    for (const KvRecorder::Call &call : recorder.Calls("CallExtension"))
        keys.push_back(call.text);
    return keys;
}

TEST(ControlInterfaces, APadSwitchesTheIdleTimerAndTheSelectorFadesWithIt) {
    FrameworkBoot boot;
    boot.Configure("", "MOUSE,GAMEPAD");
    ASSERT_TRUE(boot.BootAndStart());
    ScreenManager &m = g_ScreenManager;
    ScreenManagerTestAccess(m).selector_allowed = true;
    ScreenManagerTestAccess(m).selector_alpha = 0.0f;
    KvRecorder recorder;
    struct Step {
        bool pad;
        float alpha;
        std::vector<std::string> extensions; // since the step before
    } steps[] = {
        {false, 0.0f, {}},
        {true, 0.3f, {"DisableIdleTimer"}},
        {true, 0.6f, {}},
        {true, 0.9f, {}},
        {true, 1.0f, {}},
        {false, 0.85f, {"EnableIdleTimer"}},
        {false, 0.7f, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << step.pad << " " << step.alpha);
        kv->SetKeyState(kPad0Presence, step.pad ? 1 : 0);
        // Cleared before the update, so a step sees its own calls alone; the empty lists show that
        // a pad that stays connected does not switch the timer again.
        recorder.Clear();
        m.UpdateControlInterfaces(0.1f);
        EXPECT_TRUE(m.HasGamepadInterface());
        EXPECT_TRUE(ScreenManagerTestAccess(m).mouse_interface);
        EXPECT_FALSE(ScreenManagerTestAccess(m).keyboard_interface);
        EXPECT_EQ(step.pad, ScreenManagerTestAccess(m).gamepad_connected);
        EXPECT_EQ(step.pad, ScreenManagerTestAccess(m).selector_wanted);
        // A step of 0.1 s adds 0.3 or takes away 0.15, which is 3 per second in and 1.5 out. From
        // 0.9 the sum would be 1.2, and it stops at 1.
        EXPECT_NEAR(step.alpha, ScreenManagerTestAccess(m).selector_alpha, 1e-5f);
        EXPECT_EQ(step.extensions, Extensions(recorder));
    }
}

TEST(ControlInterfaces, TheKeyboardWantsTheSelectorUntilTheDeveloperHidesIt) {
    FrameworkBoot boot;
    boot.Configure("", "KEYBOARD", true);
    ASSERT_TRUE(boot.BootAndStart());
    ScreenManager &m = g_ScreenManager;
    ScreenManagerTestAccess(m).selector_allowed = true;
    // With no time passing, the wanted flag is still decided; just the fade depends on dt.
    m.UpdateControlInterfaces(0.0f);
    EXPECT_TRUE(ScreenManagerTestAccess(m).keyboard_interface);
    EXPECT_FALSE(m.HasGamepadInterface());
    EXPECT_TRUE(ScreenManagerTestAccess(m).selector_wanted);
    // H hides it until the next navigation key.
    kv->SetKeyState('H', 2);
    m.UpdateControlInterfaces(0.0f);
    kv->SetKeyState('H', 0);
    EXPECT_FALSE(ScreenManagerTestAccess(m).selector_allowed);
    EXPECT_FALSE(ScreenManagerTestAccess(m).selector_wanted);
    // H is up again by now, so this shows that the hiding outlasts the key press.
    m.UpdateControlInterfaces(0.0f);
    EXPECT_FALSE(ScreenManagerTestAccess(m).selector_wanted);
}

} // namespace
