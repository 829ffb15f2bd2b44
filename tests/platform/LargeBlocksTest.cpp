#include "platform/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

// A list that grows from heap blocks into mapped ones and shrinks back keeps every value, and
// the mapped blocks start on a huge page.
TEST(LargeBlocks, ListKeepsItsValuesAcrossHeapAndMappedBlocks) {
    std::vector<uint64_t, TLargeAllocator<uint64_t>> list;
    for (uint64_t i = 0; i < 3'000'000; ++i)
        list.push_back(i * 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list.data()) % (uintptr_t(2) << 20), 0u);
    for (uint64_t i = 0; i < list.size(); i += 99'991)
        ASSERT_EQ(list[i], i * 7);
    EXPECT_EQ(std::accumulate(list.begin(), list.end(), uint64_t(0)),
              7 * (uint64_t(3'000'000) * 2'999'999 / 2));

    list.resize(1000);
    list.shrink_to_fit(); // back on the heap
    EXPECT_EQ(list.back(), 999u * 7);

    std::vector<uint64_t, TLargeAllocator<uint64_t>> other;
    other.reserve(1'000'000);
    other.assign(list.begin(), list.end());
    other.swap(list);
    EXPECT_EQ(list.capacity(), 1'000'000u);
    EXPECT_EQ(list[500], 3500u);
}

// Preparing pages never changes what they hold, whatever the range: unaligned ends, part of the
// values already written, an empty range, pages of the heap.
TEST(LargeBlocks, PreparingPagesKeepsTheirValues) {
    std::vector<uint32_t, TLargeAllocator<uint32_t>> list;
    list.reserve(4'000'000); // a mapped block
    for (uint32_t i = 0; i < 1'500'000; ++i)
        list.push_back(i ^ 0x5a5a5a5au);
    std::vector<uint32_t> small(5000, 0xdeadbeefu);
    struct Case {
        const void *Data;
        size_t Bytes;
    };
    const char *base = reinterpret_cast<const char *>(list.data());
    for (const Case c : {Case{base + 13, 7'000'001}, Case{base + 4096 * 300, 0}, Case{base, 16'000'000},
                         Case{small.data() + 1, 4 * 4000}}) {
        PrepareForWriting(c.Data, c.Bytes);
        for (uint32_t i = 0; i < list.size(); i += 997)
            ASSERT_EQ(list[i], i ^ 0x5a5a5a5au);
        ASSERT_EQ(list.back(), 1'499'999u ^ 0x5a5a5a5au);
        for (uint32_t v : small)
            ASSERT_EQ(v, 0xdeadbeefu);
    }
    // The prepared pages take values as any other.
    for (uint32_t i = 1'500'000; i < 4'000'000; ++i)
        list.push_back(i ^ 0x5a5a5a5au);
    EXPECT_EQ(list[3'999'999], 3'999'999u ^ 0x5a5a5a5au);
    EXPECT_EQ(list.data(), reinterpret_cast<const uint32_t *>(base));
}
