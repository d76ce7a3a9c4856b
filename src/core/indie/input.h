// Input events and key states: the constructors the platform layer calls for pointer, wheel,
// key and activation input, the removal of autoscale and zoom from pointer positions, the event
// queue that carries input to the frame thread, the once-a-frame dispatch with its console
// hooks, and the integer and float key-state tables behind kv->GetKeyState and friends.
//
// Threads: the constructors, KVI_QueueEvent and the key-state operations may be called from any
// thread (the queue is guarded by core mutex RESOURCE_QUEUE; each key state is one atomic word).
// KVI_DispatchQueuedEvents runs on the frame thread inside MAIN_LOOP. KVI_DispatchEvent runs
// where its caller is: the frame, or the posting thread before the core's initialisation.
#pragma once

#include <cstdint>

#include "korva-interface.h"

// Entries of each key-state table, indexed by key code.
const int KV_NUM_KEY_STATES = 2048;
// Float entries 524 + 20 p and 525 + 20 p keep pointer p's last position.
const int KV_POINTER_STATE_BASE = 524;
const int KV_POINTER_STATE_STRIDE = 20;
// Integer key states below this code lose their pressed bit when read (the mouse position
// entries excepted).
const int KV_KEY_PRESSED_BIT_LIMIT = 800;

// kv->GetKeyState: bit 1 held, bit 0 pressed and not yet read (cleared by this read for key
// and button codes below 800). MOUSE_X and MOUSE_Y hold the position and read as stored. Codes
// outside 0..2047 read 0 and are never written.
int32_t KV_GetKeyState(int key_code);
void KV_SetKeyState(int key_code, int32_t state);
float KV_GetKeyStateFloat(int index);
void KV_SetKeyStateFloat(int index, float value);

void KVI_InitEvent(KvEvent *event, int32_t type);
// Appends a copy to the queue; it reaches the program in the next frame.
void KVI_QueueEvent(const KvEvent *event);
// Frame thread, inside MAIN_LOOP, before the program's Update.
void KVI_DispatchQueuedEvents();
// Delivers one event now: console toggle and input, render-target announcements before a
// resize, then the program's OnEvent. Returns what took the event answered, else 0.
int KVI_DispatchEvent(KvEvent event);
// Frees the owned texts of Game Center and social events.
void KVI_FreeEventPayload(KvEvent *event);

// Constructors. Positions are window pixels, y down; they reach the program in its own pixels.
void KVI_PostButtonEvent(int32_t type, int pointer, int button, float x, float y, uint8_t flag);
void KVI_PostMoveEvent(int pointer, float x, float y, uint8_t flag);
void KVI_PostWheelEvent(int32_t type, int pointer, int delta, float x, float y);
// Un-scales a built pointer event, tracks positions and button states, then queues it (after
// the core's initialisation) or dispatches it at once (before).
void KVI_PostPointerEvent(KvEvent *event);
void KVI_PostKeyEvent(int32_t type, int key_code);
int KVI_PostCharEvent(char character);
int KVI_PostQuitEvent();
void KVI_PostActivateEvent(bool active);
// The platform reports focus changes here; a repeated state does nothing.
void KVI_SetApplicationActive(bool active);

// Codes 0..254 to 0, so no key stays held across a focus change.
void KVI_ClearKeyStates();
// Codes 0..255 and the mouse buttons 510..517 to 0, after a video mode change.
void KVI_ClearInputAfterReinit();

// Events waiting for the next frame.
int KVI_GetQueuedEventCount();

// Part of the core state reset: empty queue, zero key states.
void KVI_ResetInputState();
// Fills GetKeyState .. SetKeyStateFloat of the interface table.
void KVI_FillInputInterface(KvInterface *table);
