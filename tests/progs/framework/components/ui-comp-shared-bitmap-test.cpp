// test-labels: threads
// A widely shared bitmap gains and loses a component's reference while the Loader thread, which
// preloads screens, takes and drops references to the same bitmap: every count changes under the
// bitmap table's lock, so none is lost (ThreadSanitizer checks the lock itself).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bitmap.h"
#include "components/ui-comp.h"
#include "ui-comp-test-env.h"

namespace {

TEST(UICompSharedBitmapTest, ReferencesOfAComponentAndOfTheLoaderAreAllCounted) {
    UICompTestEnv env;
    ASSERT_TRUE(env.WriteBitmap("shared.png", 8, 8));
    UIComp comp;
    env.OnScreen(&comp, false);
    // Shared by more components than the one: a further reference is only counted.
    KvBitmap *bitmap = nullptr;
    for (int i = 0; i < 8; i++)
        bitmap = kv->LoadBitmap("shared.png", KV_CACHE_SW_DATA);
    ASSERT_NE(nullptr, bitmap);
    const int references = bitmap->ref_count;
    ASSERT_EQ(8, references);

    std::atomic<bool> stop{false};
    std::thread loader([&] {
        while (!stop.load()) {
            kv->LoadBitmap("shared.png", KV_CACHE_SW_DATA);
            kv->ReleaseBitmap(bitmap);
        }
    });
    for (int i = 0; i < 2000; i++) {
        comp.ManageBitmap(bitmap, UICOMP_RESOURCES_LOAD);
        comp.ManageBitmap(bitmap, UICOMP_RESOURCES_RELEASE);
    }
    stop = true;
    loader.join();
    EXPECT_EQ(references, bitmap->ref_count);
}

} // namespace
