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
    DynArray() : items_(nullptr), num_items_(0), capacity_(0), auto_shrink_(true) {}

    DynArray(const DynArray &other)
        : items_(nullptr), num_items_(0), capacity_(0), auto_shrink_(true) {
        CopyFrom(other);
    }

    ~DynArray() { ReleaseBlock(); }

    // The target keeps its own auto-shrink setting.
    DynArray &operator=(const DynArray &other) {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    // Deep at the block level: the copy gets a block of the source's capacity_ and element copies
    // made by assignment (pointers are copied, not the objects behind them).
    void CopyFrom(const DynArray &other) {
        if (this == &other)
            return;
        ReleaseBlock();
        num_items_ = other.num_items_;
        capacity_ = other.capacity_;
        items_ = nullptr;
        if (other.capacity_ > 0) {
            items_ = new T[other.capacity_];
            for (int i = 0; i < other.num_items_; i++)
                items_[i] = other.items_[i];
        }
    }

    DynArray Copy() const {
        DynArray result;
        result.CopyFrom(*this);
        return result;
    }

    int Count() const { return num_items_; }
    // Slots in the block, used ones included.
    int Capacity() const { return capacity_; }
    bool AutoShrinks() const { return auto_shrink_; }

    // The block itself (null before the first element), for code that takes a plain array and
    // a count; valid under the same terms as a reference to an element.
    T *Data() { return items_; }
    const T *Data() const { return items_; }

    KV_ARRAY_CHECKED_FN T &operator[](int n) {
        KV_ARRAY_CHECK("operator[]", n >= 0 && n < num_items_);
        return items_[n];
    }

    KV_ARRAY_CHECKED_FN const T &operator[](int n) const {
        KV_ARRAY_CHECK("operator[]", n >= 0 && n < num_items_);
        return items_[n];
    }

    // The array must not be empty.
    T &Last() { return items_[num_items_ - 1]; }
    const T &Last() const { return items_[num_items_ - 1]; }

    // The item is taken by value so that adding one of the array's own elements survives the
    // block moving underneath it.
    void Add(T item) {
        if (num_items_ + 1 >= capacity_)
            Grow();
        items_[num_items_] = item;
        num_items_++;
    }

    // Requires 0 <= index <= Count(); index == Count() appends. Any other index is
    // ignored: scripts reach the framework's arrays with numbers of their own.
    void Insert(int index, T item) {
        if (index < 0 || index > num_items_)
            return;
        if (num_items_ + 1 >= capacity_)
            Grow();
        for (int i = num_items_; i > index; i--)
            items_[i] = items_[i - 1];
        items_[index] = item;
        num_items_++;
    }

    KV_ARRAY_CHECKED_FN void Remove(int index) {
        KV_ARRAY_CHECK("Remove", index >= 0 && index < num_items_);
        // Without the check an index out of range would shift the block over the slot before
        // it, or drop the last item in its place.
        if (index < 0 || index >= num_items_)
            return;
        for (int i = index; i < num_items_ - 1; i++)
            items_[i] = items_[i + 1];
        num_items_--;
        Shrink();
    }

    KV_ARRAY_CHECKED_FN void RemoveLast() { Remove(num_items_ - 1); }

    int Find(const T &item) const {
        for (int i = 0; i < num_items_; i++) {
            if (items_[i] == item)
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
        num_items_ = 0;
        Shrink();
    }

    // For arrays of pointers: deletes the objects pointed to; the slots keep the stale pointers.
    void DeleteAll() {
        for (int i = 0; i < num_items_; i++) {
            if (items_[i] != nullptr)
                delete items_[i];
        }
        num_items_ = 0;
        Shrink();
    }

    // Never drops elements: a request below Count() is raised to Count(). To add n elements
    // without any reallocation, reserve n + 1 slots.
    void SetCapacity(int n) {
        if (n == capacity_)
            return;
        if (n < num_items_)
            n = num_items_;
        capacity_ = n;
        T *block = new T[n];
        if (items_ != nullptr) {
            for (int i = 0; i < num_items_; i++)
                block[i] = items_[i];
            delete[] items_;
        }
        items_ = block;
    }

    void Grow() {
        if (items_ == nullptr) {
            SetCapacity(32);
        } else {
            int doubled = 2 * capacity_;
            SetCapacity(num_items_ + 1 > doubled ? num_items_ + 1 : doubled);
        }
    }

    // At most one halving per call; an emptied array keeps its block.
    void Shrink() {
        if (auto_shrink_ && capacity_ / 4 >= num_items_ && items_ != nullptr && num_items_ > 0)
            SetCapacity(capacity_ / 2);
    }

    void DisableAutoShrink() { auto_shrink_ = false; }

  private:
    T *items_;
    int num_items_;
    int capacity_;
    bool auto_shrink_;

    void ReleaseBlock() {
        delete[] items_;
        items_ = nullptr;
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

    int Count() const { return entries_.Count(); }

    bool Has(const char *name) const { return IndexOf(name) >= 0; }

    // A missing name is appended with a default value, whose address the caller then fills.
    T *Get(const char *name) {
        int index = IndexOf(name);
        if (index >= 0)
            return &entries_.Data()[index].value;
        Entry entry;
        entry.name = KV_StrDup(name);
        entries_.Add(entry);
        return &entries_.Data()[entries_.Count() - 1].value;
    }

    void Set(const char *name, const T &value) {
        int index = IndexOf(name);
        if (index >= 0) {
            entries_.Data()[index].value = value;
            return;
        }
        Entry entry;
        entry.name = KV_StrDup(name);
        entry.value = value;
        entries_.Add(entry);
    }

    // Null when the name is missing; unlike Get it never adds an entry.
    T *Find(const char *name) {
        int index = IndexOf(name);
        return index >= 0 ? &entries_.Data()[index].value : nullptr;
    }
    const T *Find(const char *name) const {
        int index = IndexOf(name);
        return index >= 0 ? &entries_.Data()[index].value : nullptr;
    }

    KV_ARRAY_CHECKED_FN T *ValueAt(int index) { return &entries_[index].value; }
    // Name and value, in insertion order; the name stays owned by the map.
    KV_ARRAY_CHECKED_FN const Entry &EntryAt(int index) const { return entries_[index]; }

    // Values are dropped, not deleted: a map of pointers leaves the objects to the caller.
    void Clear() {
        FreeNames();
        entries_.Clear();
    }

  private:
    DynArray<Entry> entries_;

    int IndexOf(const char *name) const {
        for (int i = 0; i < entries_.Count(); i++) {
            if (KV_StrEqual(entries_.Data()[i].name, name))
                return i;
        }
        return -1;
    }

    void FreeNames() {
        for (int i = 0; i < entries_.Count(); i++) {
            KV_Free(entries_.Data()[i].name);
            entries_.Data()[i].name = nullptr;
        }
    }

    void CopyEntries(const StringMap &other) {
        entries_ = other.entries_;
        for (int i = 0; i < entries_.Count(); i++)
            entries_.Data()[i].name = KV_StrDup(other.entries_.Data()[i].name);
    }
};
