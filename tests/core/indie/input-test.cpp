// Input events and key states on a headless core: the constructors, un-scaling of pointer
// positions, the queue and its once-a-frame dispatch, the console hooks and activation.
// test-labels: threads
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core-boot.h"
#include "core-state.h"
#include "display.h"
#include "input.h"
#include "korva-names.h"
#include "recording-renderer.h"

namespace {

// Reduces events to their types, so that one comparison checks both the number and the order of
// deliveries.
std::vector<int32_t> Types(const std::vector<KvEvent> &events) {
    std::vector<int32_t> types;
    for (const KvEvent &event : events)
        types.push_back(event.type);
    return types;
}

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The console and its TAB toggle come from this text, which has to be written before the
        // core boots; the console test relies on it.
        config.developer = "console=\"1\" console_toggle_key=\"TAB\"";
        ASSERT_TRUE(boot.WriteConfig(config));
    }

    // Drops the events recorded while booting, so tests can count from their own first event. A
    // failed ASSERT_TRUE here leaves just this helper; the calling test runs on.
    void BootCore() {
        ASSERT_TRUE(boot.Boot());
        boot.program.events.clear();
    }

    CoreBoot boot;
    CoreBoot::Config config;
};

// A key state holds two bits: 2 while the key is down and 1 for a press not yet read. The first
// read returns 3 and takes bit 0 away, so later reads give 2 until the release stores 0. No
// dispatch is needed, since posting already updates the table.
TEST_F(InputTest, KeyPressReadsOnceAsPressedThenAsHeld) {
    BootCore();
    KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 65);
    EXPECT_EQ(3, kv->GetKeyState(65));
    EXPECT_EQ(2, kv->GetKeyState(65));
    EXPECT_EQ(2, kv->GetKeyState(65));
    KVI_PostKeyEvent(KV_EVENT_KEY_UP, 65);
    EXPECT_EQ(0, kv->GetKeyState(65));
}

// Code 799 is the last one whose pressed bit a read clears, 3 and then 2. From 800 up a second
// read returns the same value, so reading does not tell a new press from a held button there.
TEST_F(InputTest, CodesFromEightHundredUpKeepTheirPressedBit) {
    BootCore();
    const int code = KV_KEY_GAMEPAD_BASE + 26;
    KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, code);
    EXPECT_EQ(3, kv->GetKeyState(code));
    EXPECT_EQ(3, kv->GetKeyState(code));
    kv->SetKeyState(799, 3);
    EXPECT_EQ(3, kv->GetKeyState(799));
    EXPECT_EQ(2, kv->GetKeyState(799));
}

// Odd positions show it: a read that cleared bit 0 would move the mouse one pixel.
TEST_F(InputTest, ReadingThePointerPositionLeavesItAsItIs) {
    BootCore();
    KVI_PostMoveEvent(0, 301, 77, 0);
    // A button event stores 2, without the pressed bit that a key event sets, so both reads of the
    // button below give 2.
    KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, KV_KEY_MOUSE_BUTTON_LEFT, 301, 77, 0);
    struct Case {
        int code;
        int32_t first, second;
    };
    const Case cases[] = {
        {KV_KEY_MOUSE_X, 301, 301},
        {KV_KEY_MOUSE_Y, 77, 77},
        {KV_KEY_MOUSE_BUTTON_LEFT, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.first, kv->GetKeyState(c.code));
        EXPECT_EQ(c.second, kv->GetKeyState(c.code));
    }
    // Written by the program, a position keeps its value too; a button entry is a key entry.
    kv->SetKeyState(KV_KEY_MOUSE_X, -33);
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_RIGHT, 3);
    // With bit 0 cleared, -33 would read back as -34. The 3 stored for the right button does lose
    // that bit: the code decides this, not who wrote the value.
    EXPECT_EQ(-33, kv->GetKeyState(KV_KEY_MOUSE_X));
    EXPECT_EQ(-33, kv->GetKeyState(KV_KEY_MOUSE_X));
    EXPECT_EQ(3, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_RIGHT));
    EXPECT_EQ(2, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_RIGHT));
}

TEST_F(InputTest, KeyCodesOutsideTheTableAreQueuedButChangeNoState) {
    BootCore();
    // The 7s mark the first and last entries. A code clamped to the table, or masked as in 2048 &
    // 2047 = 0, would overwrite one of them. Code 0 is inside the table, yet a key event for it
    // must leave the entry alone too.
    kv->SetKeyState(0, 7);
    kv->SetKeyState(2047, 7);
    for (int code : {0, 2048, -1, 100000})
        KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, code);
    EXPECT_EQ(7, kv->GetKeyState(0));
    EXPECT_EQ(7, kv->GetKeyState(2047));
    KVI_DispatchQueuedEvents();
    ASSERT_EQ(4u, boot.program.events.size());
    EXPECT_EQ(0, boot.program.events[0].key_code);
    EXPECT_EQ(2048, boot.program.events[1].key_code);
    EXPECT_EQ(-1, boot.program.events[2].key_code);
}

TEST_F(InputTest, KeyStateOperationsIgnoreCodesOutsideTheTable) {
    BootCore();
    // Scripts may pass any number; nothing outside 0..2047 is read or written.
    for (int code : {-1, -2048, 2048, 4096, 1 << 30}) {
        SCOPED_TRACE(code);
        kv->SetKeyState(code, 5);
        EXPECT_EQ(0, kv->GetKeyState(code));
        kv->SetKeyStateFloat(code, 2.5f);
        EXPECT_EQ(0.0f, kv->GetKeyStateFloat(code));
    }
    kv->SetKeyStateFloat(2047, 1.5f);
    EXPECT_EQ(1.5f, kv->GetKeyStateFloat(2047));
}

// Un-scaling takes two steps: subtract the autoscale offset and multiply by the inverse scale,
// then subtract the zoom offset and divide by the zoom. In the last case x is (120 - 10) * 2 =
// 220, then (220 - 100) / 0.5 = 240. Taking the zoom first would give (40 - 10) * 2 = 60, so the
// order matters.
TEST_F(InputTest, AutoscaleAndZoomAreTakenOutOfPointerPositions) {
    BootCore();
    struct Case {
        bool autoscale;
        float offset_x, offset_y, inverse_x, inverse_y;
        float zoom;
        int zoom_offset_x, zoom_offset_y;
        float click_x, click_y;
        int x, y;
    };
    const Case cases[] = {
        {true, 80, 0, 0.5f, 0.5f, 1.0f, 0, 0, 280, 100, 100, 50},
        {false, 80, 0, 0.5f, 0.5f, 1.0f, 0, 0, 280.9f, 100.2f, 280, 100},
        {false, 0, 0, 1, 1, 0.5f, 200, 150, 300, 250, 200, 200},
        {true, 10, 20, 2.0f, 2.0f, 0.5f, 100, 100, 120, 170, 240, 400},
    };
    KvDisplayState *display = KVI_GetDisplayState();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        // Each case sets all the scaling inputs, so nothing carries over from the one before. With
        // autoscale off, the offsets and inverse scales are set but must be ignored, and 280.9 is
        // cut to 280, not rounded.
        kv_state.autoscale = c.autoscale;
        display->autoscale_offset_x = c.offset_x;
        display->autoscale_offset_y = c.offset_y;
        display->inverse_scale_x = c.inverse_x;
        display->inverse_scale_y = c.inverse_y;
        display->zoom = c.zoom;
        display->zoom_offset_x = c.zoom_offset_x;
        display->zoom_offset_y = c.zoom_offset_y;
        boot.program.events.clear();
        KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, KV_KEY_MOUSE_BUTTON_LEFT, c.click_x, c.click_y,
                            0);
        KVI_DispatchQueuedEvents();
        ASSERT_EQ(1u, boot.program.events.size());
        const KvPointerEvent &p = boot.program.events[0].pointer;
        EXPECT_EQ(KV_EVENT_BUTTON_DOWN, boot.program.events[0].type);
        EXPECT_EQ(c.x, p.x);
        EXPECT_EQ(c.y, p.y);
        EXPECT_EQ(KV_KEY_MOUSE_BUTTON_LEFT, p.button);
        EXPECT_EQ(c.x, kv->GetKeyState(KV_KEY_MOUSE_X));
        EXPECT_EQ(c.y, kv->GetKeyState(KV_KEY_MOUSE_Y));
        EXPECT_EQ((float)c.x, kv->GetKeyStateFloat(KV_KEY_MOUSE_X));
    }
}

// A zoom the display accepts (any positive number) can push an un-scaled position past the
// 32-bit range, and a fast wheel fling past the 16-bit delta: both must keep their sign.
TEST_F(InputTest, OutOfRangePositionsAndWheelDeltasSaturateInsteadOfWrapping) {
    BootCore();
    KvDisplayState *display = KVI_GetDisplayState();
    kv_state.autoscale = false;
    // A distance of 300 from the zoom offset becomes 300 / 1e-9 = 3e11, far past INT32_MAX, while
    // a distance of 0 stays 0. A wheel delta of 36000 wrapped to 16 bits would be -29536 and
    // scroll the other way.
    display->zoom = 1e-9f;
    display->zoom_offset_x = 400;
    display->zoom_offset_y = 300;
    struct Case {
        float x, y;
        int wheel;
        int32_t want_x, want_y;
        int16_t want_wheel;
    };
    const Case cases[] = {
        {700, 500, 36000, INT32_MAX, INT32_MAX, INT16_MAX},
        {100, 100, -36000, INT32_MIN, INT32_MIN, INT16_MIN},
        {400, 300, 240, 0, 0, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wheel);
        boot.program.events.clear();
        // The wheel event goes first because it stores its position too, which the move then
        // reports as the previous one. The float nearest to INT32_MAX is 2147483648, one more than
        // fits, so converting it back needs a limit as well.
        KVI_PostWheelEvent(KV_EVENT_WHEEL, 0, c.wheel, c.x, c.y);
        KVI_PostMoveEvent(0, c.x, c.y, 0);
        KVI_DispatchQueuedEvents();
        ASSERT_EQ(2u, boot.program.events.size());
        const KvPointerEvent &wheel = boot.program.events[0].pointer;
        EXPECT_EQ(c.want_x, wheel.x);
        EXPECT_EQ(c.want_y, wheel.y);
        EXPECT_EQ(c.want_wheel, wheel.wheel);
        // The previous position read back from the float table must not wrap either.
        EXPECT_EQ(c.want_x, boot.program.events[1].pointer.prev_x);
        EXPECT_EQ(c.want_x, kv->GetKeyState(KV_KEY_MOUSE_X));
    }
    display->zoom = 1.0f;
}

// Previous positions are kept per pointer. Pointer 3 moves between the two moves of pointer 0, yet
// the third event still reports 10, 10, and the wheel event reports where pointer 3 was left, 500,
// 400.
TEST_F(InputTest, PointerEventsCarryThePointersPreviousPosition) {
    BootCore();
    KVI_PostMoveEvent(0, 10, 10, 0);
    KVI_PostMoveEvent(3, 500, 400, 0);
    KVI_PostMoveEvent(0, 15, 12, 0);
    KVI_PostWheelEvent(KV_EVENT_WHEEL, 3, -240, 510, 420);
    KVI_DispatchQueuedEvents();
    const std::vector<KvEvent> &events = boot.program.events;
    ASSERT_EQ(4u, events.size());
    EXPECT_EQ(10, events[2].pointer.prev_x);
    EXPECT_EQ(10, events[2].pointer.prev_y);
    EXPECT_EQ(500, events[3].pointer.prev_x);
    EXPECT_EQ(400, events[3].pointer.prev_y);
    EXPECT_EQ(-240, events[3].pointer.wheel);
    EXPECT_EQ(3, events[3].pointer.index);
    // Only pointer 0 is the mouse.
    EXPECT_EQ(15, kv->GetKeyState(KV_KEY_MOUSE_X));
    EXPECT_EQ(12, kv->GetKeyState(KV_KEY_MOUSE_Y));
}

TEST_F(InputTest, PointerIndexBeyondTheFloatTableIsDeliveredWithoutTracking) {
    BootCore();
    // Neighbouring pointers lie 20 entries apart, so pointer 76 ends below 2048 and pointer 77
    // does not. The 9 marks the last entry, which a clamped index would overwrite.
    kv->SetKeyStateFloat(2047, 9.0f);
    KVI_PostMoveEvent(76, 30, 40, 0); // entries 2044 and 2045: the last pointer that fits
    KVI_PostMoveEvent(77, 50, 60, 0); // would write 2064 and 2065
    KVI_PostMoveEvent(77, 70, 80, 0);
    KVI_DispatchQueuedEvents();
    ASSERT_EQ(3u, boot.program.events.size());
    EXPECT_EQ(30.0f, kv->GetKeyStateFloat(2044));
    EXPECT_EQ(0, boot.program.events[2].pointer.prev_x);
    EXPECT_EQ(70, boot.program.events[2].pointer.x);
    EXPECT_EQ(9.0f, kv->GetKeyStateFloat(2047));
}

// State is stored per button code, so releasing the right button leaves the left at 2. The release
// by pointer 1 must not lift a button that pointer 0 still holds.
TEST_F(InputTest, EachMouseButtonKeepsItsOwnState) {
    BootCore();
    KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, KV_KEY_MOUSE_BUTTON_RIGHT, 5, 5, 0);
    EXPECT_EQ(2, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_RIGHT));
    EXPECT_EQ(0, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT));
    KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, KV_KEY_MOUSE_BUTTON_LEFT, 5, 5, 0);
    EXPECT_EQ(2, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT));
    KVI_PostButtonEvent(KV_EVENT_BUTTON_UP, 0, KV_KEY_MOUSE_BUTTON_RIGHT, 5, 5, 0);
    EXPECT_EQ(0, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_RIGHT));
    EXPECT_EQ(2, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT));
    // A second pointer is not the mouse.
    KVI_PostButtonEvent(KV_EVENT_BUTTON_UP, 1, KV_KEY_MOUSE_BUTTON_LEFT, 5, 5, 0);
    EXPECT_EQ(2, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT));
    KVI_PostButtonEvent(KV_EVENT_BUTTON_UP, 0, KV_KEY_MOUSE_BUTTON_LEFT, 5, 5, 0);
    EXPECT_EQ(0, kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT));
}

// Between PreInit and Init, posted events update the key table but are dropped instead of queued,
// while an event given to KVI_QueueEvent directly waits. Hence a count of 1 after three calls.
TEST_F(InputTest, ConstructorEventsBeforeInitialisationNeverReachTheProgram) {
    ASSERT_TRUE(boot.PreInit());
    boot.program.events.clear();
    KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 65);
    KVI_PostMoveEvent(0, 1, 2, 0);
    KvEvent character;
    KVI_InitEvent(&character, KV_EVENT_CHAR);
    character.character = 'a';
    KVI_QueueEvent(&character); // queued directly: waits for the first frame
    EXPECT_TRUE(boot.program.events.empty());
    EXPECT_EQ(1, KVI_GetQueuedEventCount());
    EXPECT_EQ(3, kv->GetKeyState(65)); // the state is kept all the same

    ASSERT_TRUE(boot.Init());
    boot.Frame(16);
    ASSERT_EQ(1u, boot.program.events.size());
    EXPECT_EQ(KV_EVENT_CHAR, boot.program.events[0].type);
    EXPECT_EQ('a', boot.program.events[0].character);
}

// A dispatch delivers the events that were queued when it began; the release posted by the hook
// waits for the second call. Draining until empty would let a program that answers each event with
// another hold the frame forever.
TEST_F(InputTest, EventsQueuedDuringDispatchWaitForTheNextFrame) {
    BootCore();
    boot.program.event_hook = [](const KvEvent &event) {
        if (event.type == KV_EVENT_KEY_DOWN)
            KVI_PostKeyEvent(KV_EVENT_KEY_UP, event.key_code);
    };
    KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 70);
    KVI_DispatchQueuedEvents();
    EXPECT_EQ(std::vector<int32_t>({KV_EVENT_KEY_DOWN}), Types(boot.program.events));
    EXPECT_EQ(1, KVI_GetQueuedEventCount());
    KVI_DispatchQueuedEvents();
    EXPECT_EQ(std::vector<int32_t>({KV_EVENT_KEY_DOWN, KV_EVENT_KEY_UP}),
              Types(boot.program.events));
}

// Four posters and a dispatcher use the queue at the same time. Order is checked within each
// posting thread, with one counter per thread; how the threads mix is left open.
TEST_F(InputTest, EventsFromOtherThreadsAllArriveInTheirOrder) {
    BootCore();
    const int kThreads = 4;
    const int kEach = 500;
    std::atomic<bool> done{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([t] {
            // The code carries its sender and position: 2013 means (2013 - 1000) / 500 = thread 2,
            // event 13. Codes past 2047 change no key state but are queued all the same.
            for (int i = 0; i < kEach; ++i)
                KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 1000 + t * kEach + i);
        });
    std::thread dispatcher([&done] {
        while (!done)
            KVI_DispatchQueuedEvents();
    });
    for (std::thread &poster : posters)
        poster.join();
    // The dispatcher can leave its loop with events still queued, hence one more dispatch. It runs
    // after the join, so two threads do not record into the program's events at once.
    done = true;
    dispatcher.join();
    KVI_DispatchQueuedEvents();

    ASSERT_EQ((size_t)(kThreads * kEach), boot.program.events.size());
    std::vector<int> next(kThreads, 0);
    for (const KvEvent &event : boot.program.events) {
        int t = (event.key_code - 1000) / kEach;
        ASSERT_EQ(1000 + t * kEach + next[t], event.key_code);
        ++next[t];
    }
}

TEST_F(InputTest, OpenConsoleTakesInputAndItsCommandStillReachesTheProgram) {
    BootCore();
    std::vector<std::string> commands;
    boot.program.event_hook = [&commands](const KvEvent &event) {
        if (event.type == KV_EVENT_CONSOLE_COMMAND)
            commands.push_back(event.command);
    };
    EXPECT_EQ(0, KVI_PostCharEvent('\t')); // the toggle key opens the console
    EXPECT_TRUE(boot.program.record.parms.console_open);
    // The open console swallows this key event: the type list below holds the command alone.
    KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 65);
    // The characters pass through the queue one by one and the carriage return completes the
    // command. Its event arrives within the same dispatch call, not a frame later.
    for (char c : std::string("fastforward\r")) {
        KvEvent event;
        KVI_InitEvent(&event, KV_EVENT_CHAR);
        event.character = (int8_t)c;
        KVI_QueueEvent(&event);
    }
    KVI_DispatchQueuedEvents();
    EXPECT_EQ(std::vector<int32_t>({KV_EVENT_CONSOLE_COMMAND}), Types(boot.program.events));
    EXPECT_EQ(std::vector<std::string>({"fastforward"}), commands);

    KVI_PostCharEvent('\t'); // closes it again
    EXPECT_FALSE(boot.program.record.parms.console_open);
    KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 66);
    KVI_DispatchQueuedEvents();
    EXPECT_EQ(KV_EVENT_KEY_DOWN, boot.program.events.back().type);
    EXPECT_EQ(66, boot.program.events.back().key_code);
}

// The bitmaps created with true are the render targets; the plain one between them must be
// skipped. KVI_DispatchEvent delivers at once, without the queue, and sends one event per target
// in order of creation before the resize itself.
TEST_F(InputTest, ResizeAnnouncesEveryRenderTargetFirst) {
    BootCore();
    KvBitmap *first = kv->CreateBitmap("target-a", 64, 64, true);
    KvBitmap *plain = kv->CreateBitmap("plain", 16, 16, false);
    KvBitmap *second = kv->CreateBitmap("target-b", 32, 32, true);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, second);
    boot.program.events.clear();

    KvEvent resized;
    KVI_InitEvent(&resized, KV_EVENT_RESIZED);
    resized.resized.width = 800;
    resized.resized.height = 600;
    KVI_DispatchEvent(resized);
    const std::vector<KvEvent> &events = boot.program.events;
    ASSERT_EQ(
        std::vector<int32_t>({KV_EVENT_RENDER_TARGET, KV_EVENT_RENDER_TARGET, KV_EVENT_RESIZED}),
        Types(events));
    EXPECT_EQ(first, events[0].render_target);
    EXPECT_EQ(second, events[1].render_target);
    EXPECT_EQ(800, events[2].resized.width);
}

// Queuing an event hands its heap texts to the queue, and the dispatch frees them once the program
// has seen them. The hook therefore copies each text, as a program must if it wants to keep one.
TEST_F(InputTest, DispatchedEventsLoseTheirOwnedTexts) {
    BootCore();
    std::string achievement, category, social;
    boot.program.event_hook = [&](const KvEvent &event) {
        if (event.type == KV_EVENT_GC_ACHIEVEMENT)
            achievement = event.gc_achievement.id;
        if (event.type == KV_EVENT_GC_SCORE)
            category = event.gc_score.category;
        if (event.type == KV_EVENT_SOCIAL)
            social = event.social.texts[2];
        if (event.type == KV_EVENT_GC_SCORES)
            social += event.gc_scores.entries[1].player_alias;
    };
    KvEvent event;
    KVI_InitEvent(&event, KV_EVENT_GC_ACHIEVEMENT);
    event.gc_achievement.id = KV_StrDup("first_blood");
    KVI_QueueEvent(&event);
    // The same local is set up anew for each event. The pointers from its last use already belong
    // to the queue and must not be freed here.
    KVI_InitEvent(&event, KV_EVENT_GC_SCORE);
    event.gc_score.category = KV_StrDup("hall");
    KVI_QueueEvent(&event);
    KVI_InitEvent(&event, KV_EVENT_SOCIAL);
    for (int i = 0; i < 3; ++i)
        event.social.texts[i] = KV_StrDup(i == 2 ? "post" : "x");
    KVI_QueueEvent(&event);
    KVI_InitEvent(&event, KV_EVENT_GC_SCORES);
    event.gc_scores.count = 2;
    event.gc_scores.entries = (KvGcScoreEntry *)calloc(2, sizeof(KvGcScoreEntry));
    for (int i = 0; i < 2; ++i) {
        event.gc_scores.entries[i].player_id = KV_StrDup("id");
        event.gc_scores.entries[i].player_alias = KV_StrDup(i == 1 ? "-baron" : "x");
        event.gc_scores.entries[i].formatted_value = KV_StrDup("100");
    }
    KVI_QueueEvent(&event);
    // Every text above is freed by the dispatch; the leak checker fails this test otherwise.
    KVI_DispatchQueuedEvents();
    EXPECT_EQ("first_blood", achievement);
    EXPECT_EQ("hall", category);
    EXPECT_EQ("post-baron", social);
}

TEST_F(InputTest, ApplicationActivityChangesAreSentOnceAndClearKeys) {
    kvtest::RecordingRenderer renderer;
    // The core takes its renderer from this factory while booting, so it has to be set first. The
    // renderer is a local, and boot outlives it, which is why the test ends with Shutdown.
    boot.platform.rend_imp_factory = [&renderer] { return &renderer; };
    BootCore();
    KVI_SetApplicationActive(true);
    boot.program.events.clear();
    renderer.Clear();

    kv->SetKeyState(65, 3);
    KVI_SetApplicationActive(false);
    EXPECT_EQ(0, kv->GetKeyState(65));
    // Keys set after the first deactivation must survive the second call, which changes nothing.
    // Becoming active again does clear 65, so both directions clear keys.
    kv->SetKeyState(65, 3);
    kv->SetKeyState(300, 3);
    KVI_SetApplicationActive(false); // no change: nothing happens
    EXPECT_EQ(3, kv->GetKeyState(65));
    ASSERT_EQ(std::vector<int32_t>({KV_EVENT_ACTIVATION}), Types(boot.program.events));
    EXPECT_EQ(1, boot.program.events[0].flag); // 1: the application became inactive
    EXPECT_EQ(1, renderer.Count("SetActive"));

    KVI_SetApplicationActive(true);
    EXPECT_EQ(0, boot.program.events.back().flag);
    EXPECT_EQ(0, kv->GetKeyState(65));
    EXPECT_EQ(3, kv->GetKeyState(300)); // only codes 0..254 are cleared
    boot.Shutdown();
}

TEST_F(InputTest, NoActivationEventOnceQuittingWasRequested) {
    BootCore();
    kv->RequestShutdown();
    KVI_SetApplicationActive(true);
    EXPECT_TRUE(boot.program.events.empty());
}

TEST_F(InputTest, QuitEventIsDeliveredAtOnceAndRequestsShutdown) {
    BootCore();
    KVI_PostQuitEvent();
    EXPECT_EQ(std::vector<int32_t>({KV_EVENT_EXIT}), Types(boot.program.events));
    EXPECT_TRUE(kv_state.quit_requested);
}

TEST_F(InputTest, ClearingAfterAModeChangeLeavesOtherStates) {
    BootCore();
    // The codes probe the edges of what is cleared: 255 goes and 256 stays, 517 goes and 518
    // stays. Activation changes stop at 254 instead. The value 2 has no pressed bit, so reading
    // does not alter it.
    for (int code : {0, 255, 256, 504, 510, 517, 518})
        kv->SetKeyState(code, 2);
    KVI_ClearInputAfterReinit();
    for (int code : {0, 255, 510, 517})
        EXPECT_EQ(0, kv->GetKeyState(code)) << code;
    for (int code : {256, 504, 518})
        EXPECT_EQ(2, kv->GetKeyState(code)) << code;
}

} // namespace
