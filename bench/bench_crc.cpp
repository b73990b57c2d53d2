// Checksum speed against references measured in the same run:
//   UpdateCrc on 1 MiB in cache   vs libdeflate_crc32(), zlib crc32() and a byte-table loop;
//   FileCrc32 and DigestFile of a cached 256 MiB file   vs read() of it in 256 KiB blocks.
// The ratios are printed after the table. The file lives in $TMPDIR (else /tmp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <xxh_x86dispatch.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "search/Crc32Fold.h"
#include "search/Crc32Unit.h"
#include "search/FileDigest.h"

namespace {

constexpr std::size_t BufferSize = 1 << 20;
constexpr std::size_t FileSize = std::size_t{256} << 20;
constexpr std::size_t PlainReadBlock = 256 * 1024;

const std::vector<unsigned char>& Buffer() {
    static const std::vector<unsigned char> buffer = [] {
        std::vector<unsigned char> b(BufferSize);
        std::mt19937 rng(1);
        for (auto& c : b) c = static_cast<unsigned char>(rng());
        return b;
    }();
    return buffer;
}

std::string& FilePath() {
    static std::string path;
    return path;
}

template <typename Update>
void RunOnBuffer(benchmark::State& state, Update update) {
    const auto& b = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(update(b.data(), b.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}

void UpdateCrc(benchmark::State& state) {
    RunOnBuffer(state, [](const unsigned char* p, std::size_t n) {
        return vz::UpdateCrc(p, static_cast<std::int32_t>(n), vz::CrcInitial);
    });
}
void UpdateCrcIn2048ByteRequests(benchmark::State& state) {
    RunOnBuffer(state, [](const unsigned char* p, std::size_t n) {
        std::uint32_t crc = vz::CrcInitial;
        for (std::size_t i = 0; i < n; i += vz::CrcRequestSize)
            crc = vz::UpdateCrc(p + i, vz::CrcRequestSize, crc);
        return crc;
    });
}
void UpdateCrcPortable(benchmark::State& state) {
    RunOnBuffer(state, [](const unsigned char* p, std::size_t n) {
        return vz::UpdateCrcPortable(p, static_cast<std::int32_t>(n), vz::CrcInitial);
    });
}
void LibdeflateCrc32(benchmark::State& state) {
    RunOnBuffer(state,
                [](const unsigned char* p, std::size_t n) { return libdeflate_crc32(0, p, n); });
}
void ZlibCrc32(benchmark::State& state) {
    RunOnBuffer(state, [](const unsigned char* p, std::size_t n) {
        return crc32(0, p, static_cast<uInt>(n));
    });
}
void ByteTableLoop(benchmark::State& state) {
    RunOnBuffer(state, [](const unsigned char* p, std::size_t n) {
        std::uint32_t crc = vz::CrcInitial;
        for (std::size_t i = 0; i < n; ++i) crc = vz::CrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
        return crc;
    });
}
void Xxh3Hash128(benchmark::State& state) {
    RunOnBuffer(state,
                [](const unsigned char* p, std::size_t n) { return XXH3_128bits(p, n).low64; });
}

void PlainRead(benchmark::State& state) {
    std::vector<unsigned char> block(PlainReadBlock);
    for (auto _ : state) {
        const int fd = open(FilePath().c_str(), O_RDONLY | O_CLOEXEC);
        while (read(fd, block.data(), block.size()) > 0) benchmark::ClobberMemory();
        close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize));
}
void FileCrc32(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vz::FileCrc32(FilePath()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize));
}
void DigestFile(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vz::DigestFile(FilePath()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize));
}

// Keeps the time per iteration of every benchmark, to print ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!r.error_occurred && (r.run_type == Run::RT_Iteration || median))
                seconds_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    void PrintRatio(const std::string& what, const std::string& reference, double target) const {
        const auto a = seconds_.find(what), b = seconds_.find(reference);
        if (a == seconds_.end() || b == seconds_.end()) return;
        std::printf("%-28s %6.2fx the speed of %-16s (target %.1fx)\n", what.c_str(),
                    b->second / a->second, reference.c_str(), target);
    }

private:
    std::map<std::string, double> seconds_;
};

void WriteTestFile() {
    FilePath() = (std::filesystem::temp_directory_path() / "vz-bench-crc.bin").string();
    std::FILE* f = std::fopen(FilePath().c_str(), "wb");
    for (std::size_t done = 0; done < FileSize; done += BufferSize)
        std::fwrite(Buffer().data(), 1, BufferSize, f);
    std::fclose(f);
    vz::FileCrc32(FilePath());  // into the page cache
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("UpdateCrc", UpdateCrc);
    benchmark::RegisterBenchmark("LibdeflateCrc32", LibdeflateCrc32);
    benchmark::RegisterBenchmark("ZlibCrc32", ZlibCrc32);
    benchmark::RegisterBenchmark("ByteTableLoop", ByteTableLoop);
    benchmark::RegisterBenchmark("UpdateCrcPortable", UpdateCrcPortable);
    benchmark::RegisterBenchmark("UpdateCrcIn2048ByteRequests", UpdateCrcIn2048ByteRequests);
    for (const vz::FoldedMethod& m : vz::FoldedMethods())
        if (m.supported())
            benchmark::RegisterBenchmark(m.name, [&m](benchmark::State& state) {
                RunOnBuffer(state, [&m](const unsigned char* p, std::size_t n) {
                    return m.update(p, n, vz::CrcInitial);
                });
            });
    benchmark::RegisterBenchmark("Xxh3Hash128", Xxh3Hash128);
    benchmark::RegisterBenchmark("PlainRead", PlainRead)->UseRealTime();
    benchmark::RegisterBenchmark("FileCrc32", FileCrc32)->UseRealTime();
    benchmark::RegisterBenchmark("DigestFile", DigestFile)->UseRealTime();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    WriteTestFile();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove(FilePath());

    std::printf("\n");
    reporter.PrintRatio("UpdateCrc", "LibdeflateCrc32", 1.0);
    reporter.PrintRatio("UpdateCrc", "ZlibCrc32", 0);
    reporter.PrintRatio("UpdateCrc", "ByteTableLoop", 0);
    reporter.PrintRatio("UpdateCrcPortable", "ByteTableLoop", 0);
    reporter.PrintRatio("FileCrc32", "PlainRead", 0.8);
    reporter.PrintRatio("DigestFile", "PlainRead", 0.8);
    benchmark::Shutdown();
    return 0;
}
