// Memory for lists of a million elements and more (the compiled program). Such blocks are asked
// of the system directly, in huge pages where it gives them: filling them then costs a page fault
// per two megabytes instead of one per four kilobytes. Smaller blocks come from the usual heap.
#pragma once

#include <cstddef>
#include <new>

// Throws std::bad_alloc when the memory cannot be had. Free with the same size.
void *AllocateLarge(size_t bytes);
void FreeLarge(void *block, size_t bytes) noexcept;
// Has the system make the whole pages within [data, data + bytes) ready for writing now (zeroed
// and mapped), so that the thread that fills them later does not wait for that; what the memory
// holds does not change. A hint: where the system cannot, nothing happens. The range must be
// memory of ours, as another thread may be writing beside it.
void PrepareForWriting(const void *data, size_t bytes) noexcept;

template <class T> struct TLargeAllocator {
    using value_type = T;
    TLargeAllocator() = default;
    template <class U> TLargeAllocator(const TLargeAllocator<U> &) noexcept {}
    T *allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <class U> bool operator==(const TLargeAllocator<U> &) const noexcept { return true; }
};
