// Mapping pages in ahead: the pages of a range are in once it returns (touching them takes
// hardly any faults), what they hold is left as it was, only whole pages inside the range are
// asked for; a thread's heap mapped in ahead serves its next allocations without faults; and the
// readying stops when asked to. A level's pictures and textures, freed as the next level comes,
// leave the heap no bigger than it was.
#include "heap-tuning.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "korva-sanitizers.h"

namespace {

const size_t kPage = (size_t)sysconf(_SC_PAGESIZE);

long ThreadFaults() {
    struct rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Faults this thread takes writing one byte into every page of [start, start + bytes).
long FaultsTouching(char *start, size_t bytes) {
    long before = ThreadFaults();
    for (size_t at = 0; at < bytes; at += kPage)
        ((volatile char *)start)[at] = 1;
    return ThreadFaults() - before;
}

class Mapping {
  public:
    explicit Mapping(size_t bytes) : bytes_(bytes) {
        void *at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        start_ = at == MAP_FAILED ? nullptr : (char *)at;
    }
    ~Mapping() {
        if (start_)
            munmap(start_, bytes_);
    }
    char *Start() const { return start_; }

  private:
    size_t bytes_;
    char *start_;
};

TEST(HeapTuningTest, PopulatedPagesAreInAndKeepWhatTheyHold) {
    const size_t pages = 1024;
    Mapping region(pages * kPage);
    ASSERT_NE(nullptr, region.Start());
    // Written first: the first page is in before, and must come out as it was.
    memset(region.Start(), 0x5a, kPage);
    ASSERT_EQ(pages * kPage, LinuxPopulatePages(region.Start(), pages * kPage));
    for (size_t at = 0; at < kPage; ++at)
        ASSERT_EQ(0x5a, (unsigned char)region.Start()[at]) << at;
    EXPECT_EQ(0, region.Start()[kPage]);
    // Without it each page would fault once; the sanitizers' shadow memory faults on its own.
    EXPECT_LT(FaultsTouching(region.Start(), pages * kPage), (long)pages / 4);
}

TEST(HeapTuningTest, OnlyWholePagesInsideTheRangeAreAskedFor) {
    Mapping region(8 * kPage);
    ASSERT_NE(nullptr, region.Start());
    struct Case {
        size_t offset, bytes, populated;
    };
    const Case cases[] = {
        {0, 8 * kPage, 8 * kPage},          // whole pages
        {1, 8 * kPage - 1, 7 * kPage},      // starts inside the first page
        {0, 8 * kPage - 1, 7 * kPage},      // ends inside the last page
        {kPage / 2, kPage, 0},              // no whole page
        {kPage, 0, 0},                      // nothing
        {kPage / 2, 3 * kPage, 2 * kPage},  // both ends inside pages
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.bytes);
        EXPECT_EQ(c.populated, LinuxPopulatePages(region.Start() + c.offset, c.bytes));
    }
}

TEST(HeapTuningTest, AThreadsHeapMappedInAheadServesItsNextAllocations) {
#if defined(KV_ASAN_BUILD) || defined(KV_TSAN_BUILD)
    GTEST_SKIP() << "the sanitizers' allocators keep freed blocks aside";
#else
    // As the game runs: blocks of this size come from the heap, and freed ones stay in it.
    LinuxTuneHeap();
    const size_t block = (size_t)kLinuxHeapOwnMapBytes / 2;
    long ahead = -1, cold = -1;
    // Two threads alive together, so that each allocates from a heap of its own.
    std::mutex lock;
    std::condition_variable changed;
    int measured = 0;
    auto measure = [&](bool prefault, long *faults) {
        if (prefault)
            LinuxPrefaultThreadHeap(8 * block);
        char *data = (char *)malloc(block);
        *faults = FaultsTouching(data, block);
        free(data);
        std::unique_lock<std::mutex> hold(lock);
        ++measured;
        changed.notify_all();
        changed.wait(hold, [&] { return measured == 2; });
    };
    std::thread first(measure, false, &cold);
    std::thread second(measure, true, &ahead);
    first.join();
    second.join();
    EXPECT_LT(ahead, (long)(block / kPage) / 8);
    EXPECT_GT(cold, (long)(block / kPage) / 2);
#endif
}

// The heap made ready ahead is all asked for, unless the caller's work begins first: a stop
// set before the start readies nothing, and more than the heap keeps free is not readied at all.
TEST(HeapTuningTest, APrefaultReadiesWhatItIsAskedForUnlessStopped) {
#if defined(KV_ASAN_BUILD) || defined(KV_TSAN_BUILD)
    GTEST_SKIP() << "the sanitizers' allocators keep freed blocks aside";
#else
    LinuxTuneHeap();
    const size_t bytes = 3 * 1024 * 1024 + 512 * 1024;
    std::atomic<bool> stop{true};
    EXPECT_EQ(0u, LinuxPrefaultThreadHeap(bytes, &stop));
    stop = false;
    EXPECT_EQ(bytes, LinuxPrefaultThreadHeap(bytes, &stop));
    EXPECT_EQ(bytes, LinuxPrefaultThreadHeap(bytes));
    EXPECT_EQ(0u, LinuxPrefaultThreadHeap((size_t)kLinuxHeapKeptBytes + 1));
#endif
}

// Each level the game decodes its pictures and the GL driver makes their textures (aligned
// blocks of a few megabytes), while smaller blocks that outlive the level come and go around
// them; the next level frees them and makes its own. Those blocks go back to the system when
// freed: the heap stays the size it was, however many levels are played, where it used to keep
// every level's blocks as holes the next level's could not reuse and grow by megabytes a level.
TEST(HeapTuningTest, ALevelsPicturesAndTexturesFreedLeaveTheHeapNoBigger) {
#if defined(KV_ASAN_BUILD) || defined(KV_TSAN_BUILD) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed blocks aside";
#else
    LinuxTuneHeap();
    const int levels = 24;
    size_t grown = 0;
    // A thread of its own allocates from a heap of its own, as the game's frame thread does.
    std::thread frame([&] {
        std::vector<void *> kept;
        void *texture = nullptr;
        char *picture = nullptr;
        // A first level, so that the heap holds what any level needs before it is measured.
        auto play_level = [&](int level) {
            free(texture);
            free(picture);
            picture = (char *)malloc(3 * 1024 * 1024 + (size_t)level % 3 * 4096);
            texture = aligned_alloc(64, 4 * 1024 * 1024);
            picture[0] = (char)level;
            *(char *)texture = (char)level;
            for (int i = 0; i < 8; i++)
                kept.push_back(malloc(256 + (size_t)i * 64));
        };
        play_level(0);
        size_t before = mallinfo2().arena;
        for (int level = 1; level <= levels; level++)
            play_level(level);
        size_t after = mallinfo2().arena;
        grown = after > before ? after - before : 0;
        free(texture);
        free(picture);
        for (void *block : kept)
            free(block);
    });
    frame.join();
    EXPECT_LT(grown, (size_t)1024 * 1024) << "over " << levels << " levels";
#endif
}

} // namespace
