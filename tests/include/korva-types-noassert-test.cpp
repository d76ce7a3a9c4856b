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
    EXPECT_EQ(a.items, nullptr);

    a.Add(7);
    a.RemoveLast();
    a.RemoveLast();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.capacity, 32);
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
