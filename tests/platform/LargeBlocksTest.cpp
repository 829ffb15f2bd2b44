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
