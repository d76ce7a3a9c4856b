/*
 * Pins down how DynArray, SwapValues and StringMap store, move, copy and release their elements,
 * using Google Test. Array tests watch the count, the capacity and the block address together,
 * because many expected values follow from the growth and halving thresholds rather than from the
 * elements alone. Two helper types report constructions and destructions through static counters,
 * which outlive a test, so the tests that read them set them to zero first. The death tests need
 * index checks to be compiled into the containers.
 */
#include "korva-types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Counts live objects so that tests can see every slot of every block being destroyed.
struct Tracked {
    static int live;
    int value = 0;
    Tracked() { live++; }
    Tracked(int v) : value(v) { live++; }
    Tracked(const Tracked &other) : value(other.value) { live++; }
    // Assignment creates no object, so it must leave the live count unchanged; only constructors
    // and the destructor move it.
    Tracked &operator=(const Tracked &other) = default;
    ~Tracked() { live--; }
};
int Tracked::live = 0;

struct Deletable {
    static int deleted;
    ~Deletable() { deleted++; }
};
int Deletable::deleted = 0;

// Starts without a reserve, so the capacity of the result comes purely from the growth rule: 3
// elements give 32 slots, 100 give 128.
DynArray<int> MakeInts(int n) {
    DynArray<int> a;
    for (int i = 0; i < n; i++)
        a.Add(i);
    return a;
}

TEST(DynArray, NewArrayHasNoBlock) {
    DynArray<int> a;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_TRUE(a.AutoShrinks());
}

// An Add grows the block when it would fill the last slot, so one slot stays free: the 31st
// element fits in 32 slots, but the 32nd moves the array to 64.
TEST(DynArray, GrowsTo32ThenDoublesWhenTheLastFreeSlotWouldBeTaken) {
    struct Case {
        int adds;
        int capacity;
    } cases[] = {{1, 32}, {31, 32}, {32, 64}, {63, 64}, {64, 128}, {127, 128}, {128, 256}};
    for (const Case &c : cases) {
        DynArray<int> a = MakeInts(c.adds);
        EXPECT_EQ(a.Capacity(), c.capacity) << c.adds << " adds";
        ASSERT_EQ(a.Count(), c.adds);
        for (int i = 0; i < c.adds; i++)
            ASSERT_EQ(a[i], i);
    }
}

// Two hundred adds cross three reallocations, at the 32nd, 64th and 128th element, and the strings
// must survive each move.
TEST(DynArray, GrowthKeepsElementsInOrder) {
    DynArray<OwnedString> a;
    for (int i = 0; i < 200; i++)
        a.Add(OwnedString::FromInt(i));
    for (int i = 0; i < 200; i++)
        ASSERT_TRUE(a[i].Equals(OwnedString::FromInt(i).Get())) << i;
}

TEST(DynArray, AddingOwnElementWhileGrowingAppendsAnIntactCopy) {
    DynArray<OwnedString> a;
    a.Add("first element");
    // Thirty fillers after the first element make 31, the most that 32 slots hold before the next
    // Add reallocates.
    for (int i = 1; i < 31; i++)
        a.Add("filler");
    ASSERT_EQ(a.Capacity(), 32);
    a.Add(a[0]); // this Add must grow the block the argument lives in
    EXPECT_EQ(a.Capacity(), 64);
    ASSERT_EQ(a.Count(), 32);
    EXPECT_STREQ(a[31].Get(), "first element");
    EXPECT_STREQ(a[0].Get(), "first element");
    // Different addresses show that the appended string has its own buffer and doesn't share the
    // one in slot 0.
    EXPECT_NE(a[31].Get(), a[0].Get());

    DynArray<OwnedString> b;
    for (int i = 0; i < 31; i++)
        b.Add(OwnedString::FromInt(i));
    // Harder than the Add above: the argument lives in the block being replaced, and the shift
    // also moves it from slot 30 to 31. The value must be the one it had before either step.
    b.Insert(0, b[30]);
    EXPECT_EQ(b.Capacity(), 64);
    EXPECT_STREQ(b[0].Get(), "30");
    EXPECT_STREQ(b[1].Get(), "0");
    EXPECT_STREQ(b[31].Get(), "30");
}

// Traced: 0 1 2 becomes 10 0 1 2, then 10 0 1 2 20 since an index equal to Count appends, then 10
// 0 30 1 2 20.
TEST(DynArray, InsertShiftsTailAndAppendsAtCount) {
    DynArray<int> a = MakeInts(3); // 0 1 2
    a.Insert(0, 10);
    a.Insert(a.Count(), 20);
    a.Insert(2, 30);
    int expected[] = {10, 0, 30, 1, 2, 20};
    ASSERT_EQ(a.Count(), 6);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(a[i], expected[i]) << i;
    EXPECT_EQ(a.Last(), 20);
}

// Traced: 0 1 2 3 4 loses index 1 to give 0 2 3 4, then its last to give 0 2 3, then its first to
// give 2 3.
TEST(DynArray, RemoveShiftsTailDown) {
    DynArray<int> a = MakeInts(5);
    a.Remove(1);
    a.RemoveLast();
    a.Remove(0);
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(a[1], 3);
}

TEST(DynArray, FindContainsAndRemoveValueUseFirstMatch) {
    DynArray<int> a;
    for (int v : {5, 7, 5, 9})
        a.Add(v);
    EXPECT_EQ(a.Find(5), 0);
    EXPECT_EQ(a.Find(9), 3);
    EXPECT_EQ(a.Find(4), -1);
    EXPECT_TRUE(a.Contains(7));
    EXPECT_FALSE(a.Contains(8));

    // Only the 5 at index 0 goes; the one at index 2 slides down to 1. A value that isn't present,
    // like 42 below, changes nothing.
    a.RemoveValue(5);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 5);

    a.RemoveValue(42);
    EXPECT_EQ(a.Count(), 3);
}

TEST(DynArray, RemovalHalvesOnceWhenAQuarterOrLessIsUsed) {
    DynArray<int> a;
    a.SetCapacity(64);
    // Seventeen is one more than a quarter of 64, so the next removal reaches 16 and triggers
    // exactly one halving.
    for (int i = 0; i < 17; i++)
        a.Add(i);
    ASSERT_EQ(a.Capacity(), 64);
    a.Remove(0);
    EXPECT_EQ(a.Capacity(), 32);
    EXPECT_EQ(a.Count(), 16);
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(a[i], i + 1);

    // From 32 slots: halvings at 8, 4, 2 and 1 elements; a 2-slot block stays.
    struct Step {
        int count;
        int capacity;
    } steps[] = {{15, 32}, {9, 32}, {8, 16}, {5, 16}, {4, 8}, {3, 8}, {2, 4}, {1, 2}, {0, 2}};
    // The array carries over between steps, so the counts must descend. Nine elements are still
    // over a quarter of 32, while eight are not and bring the block down to 16.
    for (const Step &s : steps) {
        while (a.Count() > s.count)
            a.RemoveLast();
        EXPECT_EQ(a.Capacity(), s.capacity) << "at " << s.count << " elements";
    }
    EXPECT_NE(a.Data(), nullptr);
}

// Clear empties the array without the halving that removals cause, so a refill reuses the same
// block. With auto shrink disabled, removing one by one keeps the capacity too.
TEST(DynArray, ClearAndDisabledShrinkKeepTheBlock) {
    DynArray<int> a = MakeInts(1000);
    EXPECT_EQ(a.Capacity(), 1024);
    int *block = a.Data();
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 1024);
    EXPECT_EQ(a.Data(), block);
    a.Add(1);
    EXPECT_EQ(a.Data(), block);

    DynArray<int> b = MakeInts(100);
    b.DisableAutoShrink();
    while (b.Count() > 0)
        b.RemoveLast();
    EXPECT_EQ(b.Capacity(), 128);
}

TEST(DynArray, SetCapacityReservesAndNeverDropsElements) {
    DynArray<int> a = MakeInts(10);
    int *block = a.Data();
    a.SetCapacity(32);
    EXPECT_EQ(a.Data(), block) << "same capacity must not reallocate";
    // A request below the count is raised to it: 10 elements with a request for 3 end up in
    // exactly 10 slots.
    a.SetCapacity(3);
    EXPECT_EQ(a.Capacity(), 10);
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(a[i], i);

    DynArray<int> reserved;
    // Holding 100 elements without a reallocation takes a reserve of 101, because filling the last
    // slot triggers growth. The next case reserves only 100, and its 100th Add doubles the block
    // to 200.
    reserved.SetCapacity(101);
    block = reserved.Data();
    for (int i = 0; i < 100; i++)
        reserved.Add(i);
    EXPECT_EQ(reserved.Data(), block);
    EXPECT_EQ(reserved.Capacity(), 101);

    DynArray<int> tight;
    tight.SetCapacity(100);
    for (int i = 0; i < 99; i++)
        tight.Add(i);
    EXPECT_EQ(tight.Capacity(), 100);
    tight.Add(99);
    EXPECT_EQ(tight.Capacity(), 200);

    DynArray<int> empty;
    // Unlike a new array, whose first Add allocates 32 slots, this one has had its capacity set to
    // zero, and doubling zero would never make room.
    empty.SetCapacity(0);
    empty.Add(1); // a zero-slot block grows one slot at a time
    empty.Add(2);
    ASSERT_EQ(empty.Count(), 2);
    EXPECT_EQ(empty[1], 2);
}

TEST(DynArray, CopiesAreDeepAtTheBlockLevel) {
    DynArray<OwnedString> a;
    a.SetCapacity(64);
    a.Add("one");
    a.Add("two");
    a.Add("three");

    DynArray<OwnedString> copy(a);
    // A copy takes over the source's capacity, 64, and not just the room its three elements need.
    EXPECT_EQ(copy.Capacity(), 64);
    ASSERT_EQ(copy.Count(), 3);
    copy[1].Set("changed");
    EXPECT_STREQ(a[1].Get(), "two");
    EXPECT_NE(copy[0].Get(), a[0].Get());

    DynArray<OwnedString> viaCopy = a.Copy();
    EXPECT_EQ(viaCopy.Capacity(), 64);
    EXPECT_STREQ(viaCopy[2].Get(), "three");

    // Copying an array that never had a block allocates none, and the copy still gets the usual 32
    // slots on its first Add.
    DynArray<int> never;
    DynArray<int> fromNever(never);
    EXPECT_EQ(fromNever.Data(), nullptr);
    fromNever.Add(1);
    EXPECT_EQ(fromNever.Capacity(), 32);

    DynArray<OwnedString> target;
    target.Add("old");
    target = a;
    ASSERT_EQ(target.Count(), 3);
    EXPECT_STREQ(target[0].Get(), "one");
    DynArray<OwnedString> &same = target;
    target = same; // a no-op, not a release of its own block
    EXPECT_STREQ(target[2].Get(), "three");
}

// The auto shrink setting belongs to the array object and not to its contents. Assignment leaves
// the target's setting alone in both directions, and a newly built copy starts with shrinking on
// even if its source had it off.
TEST(DynArray, AssignmentKeepsTargetAutoShrinkWhileCopiesStartWithIt) {
    DynArray<int> source = MakeInts(3);
    source.DisableAutoShrink();

    DynArray<int> target;
    target.DisableAutoShrink();
    target = MakeInts(1);
    EXPECT_FALSE(target.AutoShrinks());
    DynArray<int> target2;
    target2 = source;
    EXPECT_TRUE(target2.AutoShrinks());

    DynArray<int> constructed(source);
    EXPECT_TRUE(constructed.AutoShrinks());
    EXPECT_TRUE(source.Copy().AutoShrinks());
}

TEST(DynArray, EverySlotIsDestroyedWithItsBlock) {
    Tracked::live = 0;
    {
        DynArray<Tracked> a;
        for (int i = 0; i < 100; i++)
            a.Add(Tracked(i));
        // Ten elements remain. On the way down the block halves from 128 to 64 at 32 elements and
        // to 32 at 16; the next halving would need 8.
        for (int i = 0; i < 90; i++)
            a.Remove(0);
        DynArray<Tracked> copy = a.Copy();
        copy.Clear();
        EXPECT_EQ(a[0].value, 90);
        // Unused slots hold constructed objects as well, so the live count equals the capacities
        // and not the counts: 32 for the array plus 32 for the cleared copy.
        EXPECT_EQ(Tracked::live, a.Capacity() + copy.Capacity());
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(DynArray, DeleteAllDeletesPointedObjectsAndKeepsBlock) {
    Deletable::deleted = 0;
    DynArray<Deletable *> a;
    a.Add(new Deletable);
    // Deleting a null pointer does nothing, so three entries yield two counted deletions.
    a.Add(nullptr);
    a.Add(new Deletable);
    Deletable *kept = new Deletable;
    {
        DynArray<Deletable *> other;
        other.Add(kept);
    } // an array of pointers does not own its objects
    EXPECT_EQ(Deletable::deleted, 0);

    a.DeleteAll();
    EXPECT_EQ(Deletable::deleted, 2);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 32);
    delete kept;
}

TEST(SwapValues, ExchangesArrayElementsInPlace) {
    DynArray<OwnedString> a;
    a.Add("left");
    a.Add("right");
    SwapValues(a[0], a[1]);
    EXPECT_STREQ(a[0].Get(), "right");
    EXPECT_STREQ(a[1].Get(), "left");
}

// EXPECT_DEATH runs the call in a child process and matches the message as a regular expression
// against its stderr, so the brackets of the operator's name are escaped. Changing the wording of
// a check in the containers breaks these patterns.
TEST(DynArrayDeathTest, OutOfRangeIndexStopsTheEngine) {
    struct Case {
        const char *what;
        void (*call)();
        const char *message;
    } cases[] = {
        {"read past the end",
         [] {
             DynArray<int> a = MakeInts(3);
             fprintf(stderr, "%d", a[3]);
         },
         "operator\\[\\].*n >= 0 && n < num_items"},
        {"negative index",
         [] {
             DynArray<int> a = MakeInts(3);
             a[-1] = 0;
         },
         "n >= 0 && n < num_items"},
        {"remove past the end",
         [] {
             DynArray<int> a = MakeInts(3);
             a.Remove(3);
         },
         "Remove.*index >= 0 && index < num_items"},
        {"remove last of empty",
         [] {
             // RemoveLast on an empty array fails the same index check as Remove, since the last
             // index would be -1.
             DynArray<int> a;
             a.RemoveLast();
         },
         "index >= 0 && index < num_items"},
        {"map value past the end",
         [] {
             StringMap<int> m;
             m.Set("a", 1);
             m.ValueAt(1);
         },
         "n >= 0 && n < num_items"},
    };
    for (const Case &c : cases)
        EXPECT_DEATH(c.call(), c.message) << c.what;
}

TEST(StringMap, GetAppendsMissingNameOnceWithEmptyValue) {
    StringMap<OwnedString> m;
    OwnedString *value = m.Get("colour");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->IsEmpty());
    EXPECT_EQ(m.Count(), 1);
    value->Set("red");

    // The second Get must return the existing entry's address, not append another. Names compare
    // case-sensitively, so "Colour" is a different name.
    EXPECT_EQ(m.Get("colour"), value);
    EXPECT_EQ(m.Count(), 1);
    EXPECT_TRUE(m.Has("colour"));
    EXPECT_FALSE(m.Has("Colour"));
    EXPECT_STREQ(m.ValueAt(0)->Get(), "red");
}

// Find returns null for a missing or null name, which makes it the lookup to use where Get would
// append an entry.
TEST(StringMap, FindNeverAddsAnEntry) {
    StringMap<int> m;
    m.Set("a", 1);
    EXPECT_EQ(m.Find("b"), nullptr);
    EXPECT_EQ(m.Find(nullptr), nullptr);
    EXPECT_EQ(m.Count(), 1);
    ASSERT_NE(m.Find("a"), nullptr);
    *m.Find("a") = 5;
    const StringMap<int> &same = m;
    ASSERT_NE(same.Find("a"), nullptr);
    EXPECT_EQ(*same.Find("a"), 5);
    EXPECT_STREQ(same.EntryAt(0).name, "a");
    EXPECT_EQ(same.EntryAt(0).value, 5);
}

TEST(StringMap, SetOverwritesInPlaceAndKeepsInsertionOrder) {
    StringMap<int> m;
    m.Set("b", 1);
    m.Set("a", 2);
    m.Set("c", 3);
    // Setting "a" again changes its value from 2 to 20 but leaves it in second place, so the
    // indices of the other entries stay valid.
    m.Set("a", 20);
    ASSERT_EQ(m.Count(), 3);
    const char *names[] = {"b", "a", "c"};
    int values[] = {1, 20, 3};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(m.EntryAt(i).name, names[i]);
        EXPECT_EQ(*m.ValueAt(i), values[i]);
    }
}

TEST(StringMap, NullNameNeverMatches) {
    StringMap<int> m;
    EXPECT_FALSE(m.Has(nullptr));
    m.Set(nullptr, 1);
    // As null matches no entry, the second Set can't overwrite the first and appends instead. Both
    // names are stored as empty strings, so Has("") finds them while Has(nullptr) still doesn't.
    m.Set(nullptr, 2);
    ASSERT_EQ(m.Count(), 2);
    EXPECT_STREQ(m.EntryAt(0).name, "");
    EXPECT_STREQ(m.EntryAt(1).name, "");
    EXPECT_EQ(*m.ValueAt(0), 1);
    EXPECT_FALSE(m.Has(nullptr));
    EXPECT_TRUE(m.Has(""));
}

TEST(StringMap, KeepsItsOwnCopyOfEachName) {
    char name[16];
    strcpy(name, "alpha");
    StringMap<int> m;
    m.Set(name, 1);
    // Reusing the caller's buffer would rename the entry if the map had kept only the pointer.
    strcpy(name, "beta");
    EXPECT_TRUE(m.Has("alpha"));
    EXPECT_FALSE(m.Has("beta"));
}

TEST(StringMap, CopiesStayUsableAfterTheSourceIsClearedOrGone) {
    StringMap<OwnedString> *source = new StringMap<OwnedString>;
    source->Get("title")->Set("Baron");
    source->Set("mode", "hard");

    StringMap<OwnedString> assigned;
    assigned.Set("stale", "x");
    assigned = *source;
    StringMap<OwnedString> constructed(*source);

    // Changing, clearing and then deleting the source covers three ways a shared name or value
    // could show up in the copies.
    source->Get("title")->Set("changed");
    source->Clear();
    EXPECT_EQ(source->Count(), 0);
    EXPECT_FALSE(source->Has("title"));
    delete source;

    for (StringMap<OwnedString> *m : {&assigned, &constructed}) {
        // The count and the stale name are checked before Get, because Get appends a missing name
        // and would alter the map under test.
        ASSERT_EQ(m->Count(), 2);
        EXPECT_FALSE(m->Has("stale"));
        EXPECT_STREQ(m->Get("title")->Get(), "Baron");
        EXPECT_STREQ(m->Get("mode")->Get(), "hard");
    }
}

TEST(StringMap, ClearLeavesPointedValuesToTheCaller) {
    Deletable::deleted = 0;
    // This object lives on the stack, so Clear must only forget the pointer; deleting it would be
    // undefined behaviour.
    Deletable object;
    StringMap<Deletable *> m;
    m.Set("object", &object);
    m.Clear();
    EXPECT_EQ(Deletable::deleted, 0);
    EXPECT_EQ(m.Count(), 0);
    m.Set("again", &object);
    EXPECT_TRUE(m.Has("again"));
    EXPECT_EQ(*m.Get("again"), &object);
}

// Plain numbers and pointers have no constructor to set them, so a new entry has to be zeroed
// explicitly for callers to read it before writing.
TEST(StringMap, GetOfNewNumberEntryIsZero) {
    StringMap<int> m;
    EXPECT_EQ(*m.Get("count"), 0);
    StringMap<void *> p;
    EXPECT_EQ(*p.Get("pointer"), nullptr);
}

} // namespace
