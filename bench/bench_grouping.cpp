// Grouping files whose CRC-32 is one and the same (as a forger can make 160,000 of them) against
// grouping as many files of distinct checksums, in the same run: both should cost about the
// same, n log n. Both groupings are timed: the every-file way's (its quicksort over the
// checksum texts, then the contents of each run of equal texts) and the size-first search's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grouping/ListDuplicates.h"
#include "grouping/OrderedGroups.h"
#include "reading/FileDigest.h"
#include "search/NoProgress.h"

namespace {

// `records` files of one size, pairs of equal content; every CRC-32 alike when `oneCrc`.
vz::CandidateLists Records(int records, bool oneCrc) {
    vz::CandidateLists lists;
    for (int i = 0; i < records; ++i) {
        const auto content = static_cast<std::uint64_t>(i / 2);
        vz::FileDigest digest;
        digest.crc = oneCrc ? 12345u : static_cast<std::uint32_t>(content * 2654435761u + 1);
        digest.hash = {content * 0x9e3779b97f4a7c15u, content};
        digest.stamp = {1, static_cast<std::uint64_t>(i + 1), 4096, 1700000000, 0};
        lists.Append("/data/f" + std::to_string(i % 500) + "/" + std::to_string(i), digest.stamp);
        lists.SetChecksums(lists.Count() - 1, digest.crc, digest.hash);
    }
    return lists;
}

void OriginalGrouping(benchmark::State& state) {
    const vz::CandidateLists records = Records(static_cast<int>(state.range(0)), state.range(1));
    for (auto _ : state) {
        vz::CandidateLists lists = records;
        vz::NoProgress quiet;
        vz::ScanResult result;
        vz::ListDuplicates(lists, vz::ProofClasses{}, quiet, result);
    }
}

void SizeFirstGrouping(benchmark::State& state) {
    const vz::CandidateLists lists = Records(static_cast<int>(state.range(0)), state.range(1));
    std::vector<std::uint32_t> all(lists.Count());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
    for (auto _ : state) {
        vz::NoProgress quiet;
        vz::ScanResult result;
        vz::ListOrderedDuplicates(lists, all, vz::ProofClasses{}, quiet, result);
    }
}

// Second argument: 1 = every CRC-32 the same, 0 = distinct.
BENCHMARK(OriginalGrouping)->Args({160000, 1})->Args({160000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(SizeFirstGrouping)->Args({160000, 1})->Args({160000, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
