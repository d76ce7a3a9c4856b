/*
 * Turns platform input into key-state entries and events, and delivers the events to the console
 * or the program. A pointer or key post first updates the atomic tables, then queues its event, or
 * dispatches it at once while the core is not initialised. Once a frame the queue is copied out
 * under its mutex and delivered with the mutex released, after which each event's payload is
 * freed. Character, quit and activation events skip the queue and run on the caller's thread.
 * State tables therefore show input as posted, possibly ahead of the events still waiting.
 */
#include "input.h"

#include <atomic>
#include <cstring>

#include "bitmap.h"
#include "console.h"
#include "core-state.h"
#include "display.h"
#include "korva-names.h"
#include "korva-types.h"
#include "log.h"
#include "rend-imp.h"
#include "sound-imp.h"
#include "threads.h"

namespace {

// Written by the posting thread and read by the frame thread: one atomic word per entry.
std::atomic<int32_t> key_states[KV_NUM_KEY_STATES];
// Each entry is atomic by itself, but an x and y pair is two separate stores, so a reader may meet
// a new x with an old y.
std::atomic<float> key_states_float[KV_NUM_KEY_STATES];

// A queued event owns its payload texts until they are freed after delivery or by
// KVI_ResetInputState.
DynArray<KvEvent> event_queue; // guarded by RESOURCE_QUEUE
// The frame's events while they are delivered; reused so a dispatch allocates nothing.
DynArray<KvEvent> dispatching;

bool IsKeyCode(int code) { return code >= 0 && code < KV_NUM_KEY_STATES; }

// Keys and buttons lose their pressed bit when read; the pointer's position entries hold
// coordinates, which a read must leave whole.
bool ClearsPressedBitOnRead(int code) {
    // A pointer at x = 101 would otherwise come back as 100, since bit 0 is part of the
    // coordinate.
    return code < KV_KEY_PRESSED_BIT_LIMIT && code != KV_KEY_MOUSE_X && code != KV_KEY_MOUSE_Y;
}

// Float entries of pointer p; false when they would fall outside the table.
bool PointerEntries(int pointer, int *x_entry, int *y_entry) {
    if (pointer < 0)
        return false;
    // Pointer 3 uses entries 584 and 585. Pointer 76 is the last that fits, at 2044 and 2045.
    int x = KV_POINTER_STATE_BASE + KV_POINTER_STATE_STRIDE * pointer;
    if (x + 1 >= KV_NUM_KEY_STATES)
        return false;
    *x_entry = x;
    *y_entry = x + 1;
    return true;
}

void MakePointerEvent(KvEvent *event, int32_t type, int pointer, float x, float y, uint8_t flag) {
    // Zeroes the whole event first, so button or wheel must be set after this call, not before.
    KVI_InitEvent(event, type);
    event->pointer.index = (int8_t)pointer;
    // A position pushed past the 32-bit range by a tiny zoom or scale keeps its sign.
    event->pointer.x = KV_FloatToInt32(x);
    event->pointer.y = KV_FloatToInt32(y);
    event->pointer.flag = flag;
}

// Before the core's initialisation nothing is queued: the console is all that can take input.
void QueueOrDispatch(KvEvent *event) {
    if (kv_state.initialized)
        KVI_QueueEvent(event);
    else
        KVI_DispatchEvent(*event);
}

// A resize re-created the GPU data of render targets; the program hears of each one first.
void AnnounceRenderTargets() {
    // Runs before the resize event itself is delivered. Slots that are empty, unnamed or not
    // render targets are passed over.
    KvProgram *program = KVI_GetProgram();
    if (!program || !program->OnEvent)
        return;
    for (int i = 0; i < KVI_GetBitmapSlotCount(); ++i) {
        KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        if (!bitmap || !bitmap->name || !(bitmap->flags & KV_BITMAP_RENDER_TARGET))
            continue;
        KvEvent event;
        KVI_InitEvent(&event, KV_EVENT_RENDER_TARGET);
        event.render_target = bitmap;
        program->OnEvent(event);
    }
}

} // namespace

int32_t KV_GetKeyState(int key_code) {
    if (!IsKeyCode(key_code))
        return 0;
    // Reading and clearing are one atomic step, so a press posted in between is not lost. A key
    // press stores 3: the first read returns 3, later ones 2, until the release stores 0.
    if (ClearsPressedBitOnRead(key_code))
        return key_states[key_code].fetch_and(~1);
    return key_states[key_code].load(std::memory_order_relaxed);
}

void KV_SetKeyState(int key_code, int32_t state) {
    if (IsKeyCode(key_code))
        key_states[key_code].store(state, std::memory_order_relaxed);
}

float KV_GetKeyStateFloat(int index) {
    return IsKeyCode(index) ? key_states_float[index].load(std::memory_order_relaxed) : 0.0f;
}

void KV_SetKeyStateFloat(int index, float value) {
    if (IsKeyCode(index))
        key_states_float[index].store(value, std::memory_order_relaxed);
}

// Clearing everything also nulls the payload pointers, which KVI_FreeEventPayload relies on for
// fields that were not filled in.
void KVI_InitEvent(KvEvent *event, int32_t type) {
    memset(event, 0, sizeof(*event));
    event->type = type;
}

// Payload pointers go over to the queue with the copy and are freed after delivery, so the caller
// must not free them.
void KVI_QueueEvent(const KvEvent *event) {
    if (!event)
        return;
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    event_queue.Add(*event);
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
}

// Only a snapshot: other threads may post more before the caller uses the count.
int KVI_GetQueuedEventCount() {
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    int count = event_queue.Count();
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    return count;
}

// Delivery happens outside the lock, so a handler may post events; they wait for the next
// dispatch. A handler must not call this function itself, as that would clear the dispatching list
// under the running loop.
void KVI_DispatchQueuedEvents() {
    dispatching.Clear();
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    for (int i = 0; i < event_queue.Count(); ++i)
        dispatching.Add(event_queue[i]);
    event_queue.Clear();
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);

    for (int i = 0; i < dispatching.Count(); ++i) {
        KVI_DispatchEvent(dispatching[i]);
        // Texts live only as long as the delivery, so a handler copies what it wants to keep.
        KVI_FreeEventPayload(&dispatching[i]);
    }
    dispatching.Clear();
}

int KVI_DispatchEvent(KvEvent event) {
    // Tested before the open check so that the same character both opens and closes the console.
    // It reaches neither the console's input nor the program.
    if (event.type == KV_EVENT_CHAR && event.character == kv_console.toggle_key) {
        KVI_ToggleConsole(&kv_console);
        return 0;
    }
    // An open console sees events first, and a non-zero answer ends the delivery. Console commands
    // pass it by and go to the program.
    if (kv_console.open && event.type != KV_EVENT_CONSOLE_COMMAND) {
        int taken = KVI_ConsoleInput(&kv_console, &event);
        if (taken)
            return taken;
    }
    if (event.type == KV_EVENT_RESIZED)
        AnnounceRenderTargets();

    KvProgram *program = KVI_GetProgram();
    if (program && program->OnEvent && kv_state.initialized)
        return program->OnEvent(event);
    return 0;
}

// Freed pointers are nulled and the score count is zeroed, so a second call on the same event does
// no harm.
void KVI_FreeEventPayload(KvEvent *event) {
    switch (event->type) {
    case KV_EVENT_GC_ACHIEVEMENT:
        KV_Free(event->gc_achievement.id);
        event->gc_achievement.id = nullptr;
        break;
    case KV_EVENT_GC_SCORE:
        KV_Free(event->gc_score.category);
        event->gc_score.category = nullptr;
        break;
    case KV_EVENT_GC_SCORES:
        // The texts inside the entries go before the array that holds their pointers. The test on
        // entries covers a count without an array.
        for (int i = 0; event->gc_scores.entries && i < event->gc_scores.count; ++i) {
            KvGcScoreEntry *entry = &event->gc_scores.entries[i];
            KV_Free(entry->player_id);
            KV_Free(entry->player_alias);
            KV_Free(entry->formatted_value);
        }
        KV_Free(event->gc_scores.entries);
        event->gc_scores.entries = nullptr;
        event->gc_scores.count = 0;
        break;
    case KV_EVENT_SOCIAL:
        for (char *&text : event->social.texts) {
            KV_Free(text);
            text = nullptr;
        }
        break;
    default:
        break;
    }
}

void KVI_PostButtonEvent(int32_t type, int pointer, int button, float x, float y, uint8_t flag) {
    KvEvent event;
    MakePointerEvent(&event, type, pointer, x, y, flag);
    // Set before posting, because KVI_PostPointerEvent reads the button to update its key state.
    event.pointer.button = (int16_t)button;
    KVI_PostPointerEvent(&event);
}

void KVI_PostMoveEvent(int pointer, float x, float y, uint8_t flag) {
    KvEvent event;
    MakePointerEvent(&event, KV_EVENT_POINTER_MOVE, pointer, x, y, flag);
    KVI_PostPointerEvent(&event);
}

// A delta of 40000 is held at 32767, where a plain cast would give -25536.
void KVI_PostWheelEvent(int32_t type, int pointer, int delta, float x, float y) {
    KvEvent event;
    MakePointerEvent(&event, type, pointer, x, y, 0);
    // A fast fling must not wrap into a scroll the other way.
    event.pointer.wheel = (int16_t)(delta > INT16_MAX   ? INT16_MAX
                                    : delta < INT16_MIN ? INT16_MIN
                                                        : delta);
    KVI_PostPointerEvent(&event);
}

void KVI_PostPointerEvent(KvEvent *event) {
    KvPointerEvent *p = &event->pointer;
    const KvDisplayState *display = KVI_GetDisplayState();
    if (kv_state.autoscale) {
        // Autoscale comes off before zoom. With an offset of 100 and an inverse scale of 0.5,
        // window x 300 becomes 200 and then 100.
        p->x = KV_FloatToInt32((float)p->x - display->autoscale_offset_x);
        p->x = KV_FloatToInt32((float)p->x * display->inverse_scale_x);
        p->y = KV_FloatToInt32((float)p->y - display->autoscale_offset_y);
        p->y = KV_FloatToInt32((float)p->y * display->inverse_scale_y);
    }
    if (display->zoom != 1.0f) {
        // Subtracting in 64 bits keeps a position held at the 32-bit limit from overflowing. With
        // zoom 2 and offset 50, x 250 becomes 100.
        p->x = KV_FloatToInt32((float)((int64_t)p->x - display->zoom_offset_x) *
                               (1.0f / display->zoom));
        p->y = KV_FloatToInt32((float)((int64_t)p->y - display->zoom_offset_y) *
                               (1.0f / display->zoom));
    }

    int x_entry, y_entry;
    if (PointerEntries(p->index, &x_entry, &y_entry)) {
        // The previous position must be read before the new one overwrites the same entries.
        p->prev_x = KV_FloatToInt32(KV_GetKeyStateFloat(x_entry));
        p->prev_y = KV_FloatToInt32(KV_GetKeyStateFloat(y_entry));
        KV_SetKeyStateFloat(x_entry, (float)p->x);
        KV_SetKeyStateFloat(y_entry, (float)p->y);
    }

    // Pointer 0 doubles as the mouse, so its position goes into the mouse entries of both tables
    // as well.
    if (p->index == 0) {
        KV_SetKeyState(KV_KEY_MOUSE_X, p->x);
        KV_SetKeyState(KV_KEY_MOUSE_Y, p->y);
        KV_SetKeyStateFloat(KV_KEY_MOUSE_X, (float)p->x);
        KV_SetKeyStateFloat(KV_KEY_MOUSE_Y, (float)p->y);
        // Each mouse button keeps its own state, so the right button reads as 511.
        bool mouse_button =
            p->button >= KV_KEY_MOUSE_BUTTON_0 && p->button <= KV_KEY_MOUSE_BUTTON_7;
        // Stores the held bit alone, whereas a key press also sets bit 0. The range test keeps
        // other button values from writing into unrelated entries.
        if (mouse_button && event->type == KV_EVENT_BUTTON_DOWN)
            KV_SetKeyState(p->button, 2);
        if (mouse_button && event->type == KV_EVENT_BUTTON_UP)
            KV_SetKeyState(p->button, 0);
    }
    QueueOrDispatch(event);
}

void KVI_PostKeyEvent(int32_t type, int key_code) {
    // Code 0 and codes beyond the table change no state, yet their event is still sent. Each
    // repeated key-down sets the pressed bit again.
    if (key_code >= 1 && key_code < KV_NUM_KEY_STATES) {
        if (type == KV_EVENT_KEY_DOWN)
            KV_SetKeyState(key_code, 3);
        if (type == KV_EVENT_KEY_UP)
            KV_SetKeyState(key_code, 0);
    }
    KvEvent event;
    KVI_InitEvent(&event, type);
    event.key_code = key_code;
    QueueOrDispatch(&event);
}

int KVI_PostCharEvent(char character) {
    KvEvent event;
    KVI_InitEvent(&event, KV_EVENT_CHAR);
    event.character = (int8_t)character;
    return KVI_DispatchEvent(event);
}

int KVI_PostQuitEvent() {
    KvEvent event;
    KVI_InitEvent(&event, KV_EVENT_EXIT);
    int result = KVI_DispatchEvent(event);
    // Set after the program has heard of the exit. From then on KVI_PostActivateEvent sends
    // nothing.
    kv_state.quit_requested = true;
    return result;
}

void KVI_PostActivateEvent(bool active) {
    if (kv_state.quit_requested)
        return;
    KvEvent event;
    KVI_InitEvent(&event, KV_EVENT_ACTIVATION);
    // The flag is inverted: 0 for gaining activation, 1 for losing it.
    event.flag = active ? 0 : 1;
    KVI_DispatchEvent(event);
}

void KVI_SetApplicationActive(bool active) {
    if (kv_state.application_active == active)
        return;
    // Stored before anyone is told, so a nested call with the same state returns at once. Program,
    // renderer and sound follow in that order, and key states are cleared last, on gain as well as
    // on loss.
    kv_state.application_active = active;
    KVI_PostActivateEvent(active);
    if (kv_state.rend_imp && kv_state.renderer_ready)
        kv_state.rend_imp->SetActive(active);
    if (kv_state.sound_imp)
        kv_state.sound_imp->SetActive(active);
    KVI_ClearKeyStates();
}

void KVI_ClearKeyStates() {
    // The mouse buttons at 510 to 517 lie outside this range and keep their state, as does the
    // whole float table.
    for (int code = 0; code <= 254; ++code)
        KV_SetKeyState(code, 0);
}

void KVI_ClearInputAfterReinit() {
    for (int code = 0; code <= 255; ++code)
        KV_SetKeyState(code, 0);
    for (int code = KV_KEY_MOUSE_BUTTON_0; code <= KV_KEY_MOUSE_BUTTON_7; ++code)
        KV_SetKeyState(code, 0);
}

void KVI_ResetInputState() {
    for (int i = 0; i < KV_NUM_KEY_STATES; ++i) {
        key_states[i].store(0);
        key_states_float[i].store(0.0f);
    }
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    // Undelivered events still own their texts, which clearing the queue alone would not free.
    for (int i = 0; i < event_queue.Count(); ++i)
        KVI_FreeEventPayload(&event_queue[i]);
    event_queue.Clear();
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    dispatching.Clear();
    // Keeps the list's storage between frames instead of giving it back when it is cleared.
    dispatching.DisableAutoShrink();
}

void KVI_FillInputInterface(KvInterface *table) {
    table->GetKeyState = KV_GetKeyState;
    table->SetKeyState = KV_SetKeyState;
    table->GetKeyStateFloat = KV_GetKeyStateFloat;
    table->SetKeyStateFloat = KV_SetKeyStateFloat;
}
