// The keys the game's screens share: confirm (space, return, a pad's A button), back (escape, a
// pad's START) and restart (R, a pad's restart buttons). Pad keys count only while the screen
// manager has the gamepad interface on. Also whether the device is steered by gamepad alone,
// where the screens hide the buttons that the pad's keys stand for. Frame thread.
#pragma once

bool IsConfirmKey(int key);
bool IsBackKey(int key);
bool IsRestartKey(int key);
// The gamepad is the device's one control interface.
bool IsGamepadOnlyDevice();
