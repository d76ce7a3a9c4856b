// Korva container templates: DynArray, the growable array behind every list, queue and stack of
// the engine and the program, and StringMap, a small name-keyed map on top of it.
// Neither takes a lock: an owner that shares one between threads guards every access (and every
// reference obtained from it) with its own mutex.
//
// Index checks: the engine core and the platform layer stop the program on an index out of
// range; the framework and the game are built with KV_ARRAY_NO_ASSERT defined and test nothing.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "korva-string.h"

// Reports a failed container check the way assert() would, but in every build type: an
// out-of-range index in the engine core is a bug that must not run on silently in release.
[[noreturn]] inline void KV_ArrayCheckFailed(const char *operation, const char *expression,
                                             const char *file, int line) {
    fprintf(stderr, "%s:%d: DynArray::%s: Assertion `%s' failed.\n", file, line, operation,
            expression);
    fflush(stderr);
    abort();
}

#if defined(KV_ARRAY_NO_ASSERT) && KV_ARRAY_NO_ASSERT
#define KV_ARRAY_CHECK(operation, expression) ((void)0)
#else
#define KV_ARRAY_CHECK(operation, expression)                                                      \
    ((expression) ? (void)0 : KV_ArrayCheckFailed(operation, #expression, __FILE__, __LINE__))
#endif

// The checking functions are forced inline: the core and the framework instantiate the same
// templates with different settings, and an out-of-line copy merged by the linker would hand one
// library the other's choice.
#if defined(__GNUC__)
#define KV_ARRAY_CHECKED_FN inline __attribute__((always_inline))
#else
#define KV_ARRAY_CHECKED_FN inline
#endif

template <typename T> inline void SwapValues(T &a, T &b) {
    T temp = a;
    a = b;
    b = temp;
}

// Elements live by value in one block of `capacity` slots and move only by assignment, so any
// pointer or reference into the block is valid only until the next Add, Insert, Remove,
// SetCapacity or assignment. Clear and DeleteAll keep the block for reuse.
template <typename T> class DynArray {
  public:
    T *items;
    int num_items;
    int capacity;
    bool auto_shrink;

    DynArray() : items(nullptr), num_items(0), capacity(0), auto_shrink(true) {}

    DynArray(const DynArray &other) : items(nullptr), num_items(0), capacity(0), auto_shrink(true) {
        CopyFrom(other);
    }

    ~DynArray() { ReleaseBlock(); }

    // The target keeps its own auto_shrink.
    DynArray &operator=(const DynArray &other) {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    // Deep at the block level: the copy gets a block of the source's capacity and element copies
    // made by assignment (pointers are copied, not the objects behind them).
    void CopyFrom(const DynArray &other) {
        if (this == &other)
            return;
        ReleaseBlock();
        num_items = other.num_items;
        capacity = other.capacity;
        items = nullptr;
        if (other.capacity > 0) {
            items = new T[other.capacity];
            for (int i = 0; i < other.num_items; i++)
                items[i] = other.items[i];
        }
    }

    DynArray Copy() const {
        DynArray result;
        result.CopyFrom(*this);
        return result;
    }

    int Count() const { return num_items; }

    KV_ARRAY_CHECKED_FN T &operator[](int n) {
        KV_ARRAY_CHECK("operator[]", n >= 0 && n < num_items);
        return items[n];
    }

    KV_ARRAY_CHECKED_FN const T &operator[](int n) const {
        KV_ARRAY_CHECK("operator[]", n >= 0 && n < num_items);
        return items[n];
    }

    // The array must not be empty.
    T &Last() { return items[num_items - 1]; }
    const T &Last() const { return items[num_items - 1]; }

    // The item is taken by value so that adding one of the array's own elements survives the
    // block moving underneath it.
    void Add(T item) {
        if (num_items + 1 >= capacity)
            Grow();
        items[num_items] = item;
        num_items++;
    }

    // Requires 0 <= index <= num_items; index == num_items appends. Any other index is
    // ignored: scripts reach the framework's arrays with numbers of their own.
    void Insert(int index, T item) {
        if (index < 0 || index > num_items)
            return;
        if (num_items + 1 >= capacity)
            Grow();
        for (int i = num_items; i > index; i--)
            items[i] = items[i - 1];
        items[index] = item;
        num_items++;
    }

    KV_ARRAY_CHECKED_FN void Remove(int index) {
        KV_ARRAY_CHECK("Remove", index >= 0 && index < num_items);
        // Without the check an index out of range would shift the block over the slot before
        // it, or drop the last item in its place.
        if (index < 0 || index >= num_items)
            return;
        for (int i = index; i < num_items - 1; i++)
            items[i] = items[i + 1];
        num_items--;
        Shrink();
    }

    KV_ARRAY_CHECKED_FN void RemoveLast() { Remove(num_items - 1); }

    int Find(const T &item) const {
        for (int i = 0; i < num_items; i++) {
            if (items[i] == item)
                return i;
        }
        return -1;
    }

    bool Contains(const T &item) const { return Find(item) >= 0; }

    // Only the first equal element goes.
    KV_ARRAY_CHECKED_FN void RemoveValue(const T &item) {
        int index = Find(item);
        if (index >= 0)
            Remove(index);
    }

    void Clear() {
        num_items = 0;
        Shrink();
    }

    // For arrays of pointers: deletes the objects pointed to; the slots keep the stale pointers.
    void DeleteAll() {
        for (int i = 0; i < num_items; i++) {
            if (items[i] != nullptr)
                delete items[i];
        }
        num_items = 0;
        Shrink();
    }

    // Never drops elements: a request below num_items is raised to num_items. To add n elements
    // without any reallocation, reserve n + 1 slots.
    void SetCapacity(int n) {
        if (n == capacity)
            return;
        if (n < num_items)
            n = num_items;
        capacity = n;
        T *block = new T[n];
        if (items != nullptr) {
            for (int i = 0; i < num_items; i++)
                block[i] = items[i];
            delete[] items;
        }
        items = block;
    }

    void Grow() {
        if (items == nullptr) {
            SetCapacity(32);
        } else {
            int doubled = 2 * capacity;
            SetCapacity(num_items + 1 > doubled ? num_items + 1 : doubled);
        }
    }

    // At most one halving per call; an emptied array keeps its block.
    void Shrink() {
        if (auto_shrink && capacity / 4 >= num_items && items != nullptr && num_items > 0)
            SetCapacity(capacity / 2);
    }

    void DisableAutoShrink() { auto_shrink = false; }

  private:
    void ReleaseBlock() {
        delete[] items;
        items = nullptr;
    }
};

// Entries stay in insertion order and every lookup is a linear scan comparing names with
// KV_StrEqual, so a null name never matches. The map owns a heap copy of each name; remove
// entries only through Clear, which releases those copies.
template <typename T> class StringMap {
  public:
    struct Entry {
        char *name = nullptr;
        T value{};
    };

    DynArray<Entry> entries;

    StringMap() {}

    StringMap(const StringMap &other) { CopyEntries(other); }

    ~StringMap() { FreeNames(); }

    StringMap &operator=(const StringMap &other) {
        if (this != &other) {
            FreeNames();
            CopyEntries(other);
        }
        return *this;
    }

    int Count() const { return entries.Count(); }

    bool Has(const char *name) const { return IndexOf(name) >= 0; }

    // A missing name is appended with a default value, whose address the caller then fills.
    T *Get(const char *name) {
        int index = IndexOf(name);
        if (index >= 0)
            return &entries.items[index].value;
        Entry entry;
        entry.name = KV_StrDup(name);
        entries.Add(entry);
        return &entries.items[entries.num_items - 1].value;
    }

    void Set(const char *name, const T &value) {
        int index = IndexOf(name);
        if (index >= 0) {
            entries.items[index].value = value;
            return;
        }
        Entry entry;
        entry.name = KV_StrDup(name);
        entry.value = value;
        entries.Add(entry);
    }

    KV_ARRAY_CHECKED_FN T *ValueAt(int index) { return &entries[index].value; }

    // Values are dropped, not deleted: a map of pointers leaves the objects to the caller.
    void Clear() {
        FreeNames();
        entries.Clear();
    }

  private:
    int IndexOf(const char *name) const {
        for (int i = 0; i < entries.num_items; i++) {
            if (KV_StrEqual(entries.items[i].name, name))
                return i;
        }
        return -1;
    }

    void FreeNames() {
        for (int i = 0; i < entries.num_items; i++) {
            KV_Free(entries.items[i].name);
            entries.items[i].name = nullptr;
        }
    }

    void CopyEntries(const StringMap &other) {
        entries = other.entries;
        for (int i = 0; i < entries.num_items; i++)
            entries.items[i].name = KV_StrDup(other.entries.items[i].name);
    }
};
