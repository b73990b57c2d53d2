#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "grouping/CrcTable.h"
#include "grouping/QuickSort.h"

namespace vz {
namespace {

// The sort as it always was, recursing into the left part and comparing the checksums'
// decimal texts: the oracle for the exact order.
void LeftFirstQuickSort(std::vector<CrcEntry>& e, const std::vector<std::string>& texts,
                        std::ptrdiff_t left, std::ptrdiff_t right) {
    std::ptrdiff_t i = 0;
    do {
        i = left;
        std::ptrdiff_t j = right;
        std::ptrdiff_t pivot = (left + right) / 2;
        auto at = [&](std::ptrdiff_t k) -> CrcEntry& { return e[static_cast<std::size_t>(k)]; };
        auto text = [&](std::ptrdiff_t k) -> const std::string& {
            return texts[static_cast<std::size_t>(at(k).index)];
        };
        do {
            while (text(i).compare(text(pivot)) < 0) ++i;
            while (text(j).compare(text(pivot)) > 0) --j;
            if (i <= j) {
                if (i != j) std::swap(at(i), at(j));
                if (pivot == i) {
                    pivot = j;
                } else if (pivot == j) {
                    pivot = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (left < j) LeftFirstQuickSort(e, texts, left, j);
        left = i;
    } while (i < right);
}

// Entries whose keys order like the numbers themselves.
std::vector<CrcEntry> EntriesOf(const std::vector<int>& keys) {
    std::vector<CrcEntry> entries;
    for (std::size_t k = 0; k < keys.size(); ++k)
        entries.push_back(CrcEntry{static_cast<std::uint64_t>(keys[k]), static_cast<int>(k)});
    return entries;
}

std::vector<int> IndicesOf(const std::vector<CrcEntry>& entries) {
    std::vector<int> indices;
    for (const CrcEntry& e : entries) indices.push_back(e.index);
    return indices;
}

int Sign(int x) {
    return (x > 0) - (x < 0);
}

TEST(CrcSort, KeysOrderLikeTheDecimalTexts) {
    const std::uint32_t values[] = {
        0,           1,           2,        3,         9,           10,         11,  19,
        20,          30,          99,       100,       101,         109,        299, 300,
        1000000000u, 3000000000u, 42949672, 429496729, 4294967295u, 4294967294u};
    for (const std::uint32_t a : values) {
        for (const std::uint32_t b : values) {
            const std::uint64_t x = DecimalOrderKey(a), y = DecimalOrderKey(b);
            EXPECT_EQ((x > y) - (x < y), Sign(std::to_string(a).compare(std::to_string(b))))
                << a << " " << b;
        }
    }
}

TEST(CrcSort, KeepsTheOrderOfTheLeftFirstSortOnEveryInput) {
    std::mt19937 random(7);
    for (const int distinctKeys : {1, 2, 3, 10, 1000}) {
        for (const std::size_t count : {2u, 3u, 17u, 500u}) {
            std::vector<std::string> texts;
            std::vector<CrcEntry> entries;
            for (std::size_t k = 0; k < count; ++k) {
                const auto crc = static_cast<std::uint32_t>(random() % distinctKeys * 104729u);
                texts.push_back(std::to_string(crc));
                entries.push_back(CrcEntry{DecimalOrderKey(crc), static_cast<int>(k)});
            }
            std::vector<CrcEntry> expected = entries;
            LeftFirstQuickSort(expected, texts, 0, static_cast<std::ptrdiff_t>(count) - 1);
            std::vector<CrcEntry> sorted = entries;
            SortCrcEntries(sorted);
            EXPECT_EQ(IndicesOf(sorted), IndicesOf(expected)) << distinctKeys << " " << count;
            std::vector<CrcEntry> paused = entries;
            SortCrcEntries(paused, [] {});
            EXPECT_EQ(IndicesOf(paused), IndicesOf(expected)) << distinctKeys << " " << count;
        }
    }
}

// McIlroy's "killer adversary": values are fixed only when the sort compares them, so that
// every pivot turns out to be the largest item left and the part the sort recurses into is
// all but one item. Replaying the frozen values as input drives the sort down that path.
std::vector<int> KillerInput(std::size_t count) {
    const int gas = -1;  // below every fixed value
    std::vector<int> value(count, gas);
    int solid = static_cast<int>(count);
    int candidate = 0;
    std::vector<CrcEntry> items;
    for (std::size_t k = 0; k < count; ++k) items.push_back(CrcEntry{0, static_cast<int>(k)});
    auto compare = [&](const CrcEntry& a, const CrcEntry& b) {
        int& x = value[static_cast<std::size_t>(a.index)];
        int& y = value[static_cast<std::size_t>(b.index)];
        if (x == gas && y == gas) (a.index == candidate ? x : y) = --solid;
        if (x == gas) {
            candidate = a.index;
        } else if (y == gas) {
            candidate = b.index;
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    };
    QuickSort(items, 0, static_cast<std::ptrdiff_t>(count) - 1, compare);
    return value;
}

TEST(CrcSort, InputBuiltAgainstItSortsWithinASmallStack) {
    std::vector<int> keys = KillerInput(20000);
    for (int& key : keys) key += 1;  // items never compared keep the gas value
    std::vector<CrcEntry> entries = EntriesOf(keys);
    std::vector<CrcEntry> expected = entries;
    std::sort(expected.begin(), expected.end(),
              [](const CrcEntry& a, const CrcEntry& b) { return a.key < b.key; });

    // Recursing once per item needs megabytes of stack here; a bounded depth needs a few KiB.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    auto sort = [](void* data) -> void* {
        SortCrcEntries(*static_cast<std::vector<CrcEntry>*>(data));
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, sort, &entries), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);

    for (std::size_t k = 0; k < entries.size(); ++k) ASSERT_EQ(entries[k].key, expected[k].key);
}

// The window's events get a turn at least once per PauseEvery items split, however the
// input makes the sort go.
TEST(CrcSort, PausesWhileSortingLongLists) {
    const std::size_t count = 200000;
    std::mt19937 random(3);
    std::vector<int> keys(count);
    for (int& key : keys) key = static_cast<int>(random() % 100000);
    std::vector<int> killer = KillerInput(20000);
    for (const std::vector<int>* input : {&keys, &killer}) {
        std::vector<CrcEntry> entries = EntriesOf(*input);
        std::size_t pauses = 0;
        SortCrcEntries(entries, [&pauses] { ++pauses; });
        // Every level of splitting covers up to all items once; there are at least log2(n).
        EXPECT_GE(pauses, input->size() / SortPauses::PauseEvery) << input->size();
    }
}

}  // namespace
}  // namespace vz
