#include "platform/LargeBlocks.h"

#include <cstdint>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr size_t SmallPage = 4096;
constexpr size_t HugePage = size_t(2) << 20;
// From this size on a block is mapped on its own; below it the heap serves better.
constexpr size_t LargeBytes = size_t(4) << 20;

size_t mappedBytes(size_t bytes) {
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

} // namespace

void *AllocateLarge(size_t bytes) {
    if (bytes < LargeBytes)
        return ::operator new(bytes);
    if (bytes > SIZE_MAX - 2 * HugePage)
        throw std::bad_alloc();
    // Mapped a huge page longer than needed, then trimmed to start on a huge page boundary.
    const size_t length = mappedBytes(bytes);
    void *mapped =
        ::mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = uintptr_t(mapped);
    const uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    const uintptr_t end = start + length + HugePage;
    if (end > aligned + length)
        ::munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    ::madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE); // a hint: refused, it still works
    return reinterpret_cast<void *>(aligned);
}

void FreeLarge(void *block, size_t bytes) noexcept {
    if (!block)
        return;
    if (bytes < LargeBytes)
        ::operator delete(block);
    else
        ::munmap(block, mappedBytes(bytes));
}

void PrepareForWriting(const void *data, size_t bytes) noexcept {
    const uintptr_t from = (uintptr_t(data) + SmallPage - 1) / SmallPage * SmallPage;
    if (bytes > UINTPTR_MAX - uintptr_t(data))
        return;
    const uintptr_t to = (uintptr_t(data) + bytes) / SmallPage * SmallPage;
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE); // refused: no harm
}
