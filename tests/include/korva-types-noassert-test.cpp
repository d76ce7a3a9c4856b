// The framework's and the game's containers are built without index checks.
#define KV_ARRAY_NO_ASSERT 1
#include "korva-types.h"

#include <gtest/gtest.h>

namespace {

TEST(DynArrayWithoutChecks, RemovingFromAnEmptyArrayDoesNothing) {
    DynArray<int> a;
    a.RemoveLast();
    a.Remove(0);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Data(), nullptr);

    a.Add(7);
    // The first call takes the 7. The second finds no elements but an allocated block, and must
    // not push the count to -1.
    a.RemoveLast();
    a.RemoveLast();
    EXPECT_EQ(a.Count(), 0);
    // Zero of 32 slots is under a quarter, yet removing the only element is expected to leave the
    // block unhalved.
    EXPECT_EQ(a.Capacity(), 32);
}

TEST(DynArrayWithoutChecks, OutOfRangeRemovesAndInsertsLeaveTheArrayAlone) {
    struct Case {
        const char *what;
        bool insert;
        // With three elements, index 3 is already bad for Remove, but Insert takes it as an
        // append, so its first bad index is 4.
        int index;
    } cases[] = {
        {"remove before the first", false, -1},
        {"remove past the last", false, 3},
        {"remove far past", false, 1000},
        {"insert before the first", true, -1},
        {"insert past the end", true, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Guard slots around the block show a write before or after it.
        DynArray<int> a;
        // Eight slots leave room for three elements without growth, so slot 3 stays in the same
        // block and keeps its marker.
        a.SetCapacity(8);
        for (int i = 0; i < 3; i++)
            a.Add(10 + i);
        a.Data()[3] = -7;
        if (c.insert)
            a.Insert(c.index, 99);
        else
            a.Remove(c.index);
        ASSERT_EQ(a.Count(), 3);
        EXPECT_EQ(a[0], 10);
        EXPECT_EQ(a[1], 11);
        EXPECT_EQ(a[2], 12);
        EXPECT_EQ(a.Data()[3], -7);
    }
}

TEST(DynArrayWithoutChecks, InRangeAccessBehavesAsChecked) {
    DynArray<int> a;
    for (int i = 0; i < 40; i++)
        a.Add(i * 2);
    EXPECT_EQ(a[39], 78);
    a.Remove(0);
    EXPECT_EQ(a[0], 2);
    StringMap<int> m;
    m.Set("x", 5);
    EXPECT_EQ(*m.ValueAt(0), 5);
}

} // namespace
