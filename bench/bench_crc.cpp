// Checksum speed against references measured in the same run:
//   UpdateCrc on 1 MiB in cache   vs libdeflate_crc32(), zlib crc32() and a byte-table loop;
//   FileCrc32 and DigestFile of a cached 256 MiB file   vs read() of it in 256 KiB blocks.
// After the table, the ratios come from a run that takes turns between the methods, round after
// round, and keeps the best time of each: on a shared machine the fastest round is the one
// least disturbed, and every method meets the same moments of load. The file lives in $TMPDIR
// (else /tmp) and is removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <xxh_x86dispatch.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "checksum/Crc32Fold.h"
#include "checksum/Crc32Unit.h"
#include "reading/FileDigest.h"

namespace {

// The request loop and the file writer both step through this buffer in whole pieces, so the size
// has to stay a multiple of vz::CrcRequestSize and a divisor of FileSize.
constexpr std::size_t BufferSize = 1 << 20;
constexpr std::size_t FileSize = std::size_t{256} << 20;
constexpr std::size_t PlainReadBlock = 256 * 1024;
constexpr int Rounds = 25;

// Filled on the first call, from a fixed seed, so that each run checksums the same bytes.
// WriteTestFile makes that first call before any benchmark starts, which keeps the filling out of
// the timings.
const std::vector<unsigned char>& Buffer() {
    static const std::vector<unsigned char> buffer = [] {
        std::vector<unsigned char> b(BufferSize);
        std::mt19937 rng(1);
        for (auto& c : b) c = static_cast<unsigned char>(rng());
        return b;
    }();
    return buffer;
}

// Empty until WriteTestFile sets it. The file workloads look it up when they are called, so they
// can be built and registered before the file exists.
std::string& FilePath() {
    static std::string path;
    return path;
}

using BufferFunction = std::function<std::uint32_t(const unsigned char*, std::size_t)>;

// The length goes in as a signed 32-bit number, so n must stay below 2^31; BufferSize is 2^20.
std::uint32_t UpdateCrcOnce(const unsigned char* p, std::size_t n) {
    return vz::UpdateCrc(p, static_cast<std::int32_t>(n), vz::CrcInitial);
}
std::uint32_t UpdateCrcIn2048ByteRequests(const unsigned char* p, std::size_t n) {
    std::uint32_t crc = vz::CrcInitial;
    // Each request is passed at full length, so a remainder in n would send the last one past the
    // end of the buffer.
    for (std::size_t i = 0; i < n; i += vz::CrcRequestSize)
        crc = vz::UpdateCrc(p + i, vz::CrcRequestSize, crc);
    return crc;
}
std::uint32_t UpdateCrcPortable(const unsigned char* p, std::size_t n) {
    return vz::UpdateCrcPortable(p, static_cast<std::int32_t>(n), vz::CrcInitial);
}
std::uint32_t LibdeflateCrc32(const unsigned char* p, std::size_t n) {
    return libdeflate_crc32(0, p, n);
}
std::uint32_t ZlibCrc32(const unsigned char* p, std::size_t n) {
    return crc32(0, p, static_cast<uInt>(n));
}
// Each look-up needs the crc left by the byte before, so the bytes form one serial chain. The low
// byte of the crc, mixed with the input byte, picks the table entry; the other 24 bits move down.
std::uint32_t ByteTableLoop(const unsigned char* p, std::size_t n) {
    std::uint32_t crc = vz::CrcInitial;
    for (std::size_t i = 0; i < n; ++i) crc = vz::CrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
// The result is cut to 32 bits only to fit BufferFunction.
std::uint32_t Xxh3Hash128(const unsigned char* p, std::size_t n) {
    return static_cast<std::uint32_t>(XXH3_128bits(p, n).low64);
}

void PlainRead() {
    // Kept between calls, so that later passes do not pay for allocating and first touching the
    // block.
    static std::vector<unsigned char> block(PlainReadBlock);
    const int fd = open(FilePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + FilePath());
    while (read(fd, block.data(), block.size()) > 0) benchmark::ClobberMemory();
    close(fd);
}
void FileCrc32() {
    benchmark::DoNotOptimize(vz::FileCrc32(FilePath()));
}
void DigestFile() {
    benchmark::DoNotOptimize(vz::DigestFile(FilePath()));
}

// The name is also the key under which BestTimes keeps the time and PrintRatio looks it up, so it
// must be unique among all workloads.
struct Workload {
    std::string name;
    std::function<void()> once;
    std::size_t bytes;
};

std::vector<Workload> BufferWorkloads() {
    std::vector<std::pair<std::string, BufferFunction>> functions{
        {"UpdateCrc", UpdateCrcOnce},
        {"LibdeflateCrc32", LibdeflateCrc32},
        {"ZlibCrc32", ZlibCrc32},
        {"ByteTableLoop", ByteTableLoop},
        {"UpdateCrcPortable", UpdateCrcPortable},
        {"UpdateCrcIn2048ByteRequests", UpdateCrcIn2048ByteRequests},
        {"Xxh3Hash128", Xxh3Hash128}};
    // Methods that report themselves unsupported get no row. The lambda refers to the table's own
    // element, so the table has to outlive the workloads.
    for (const vz::FoldedMethod& m : vz::FoldedMethods())
        if (m.supported())
            functions.emplace_back(m.name, [&m](const unsigned char* p, std::size_t n) {
                return m.update(p, n, vz::CrcInitial);
            });
    std::vector<Workload> workloads;
    // Each lambda copies its function, because the local list is gone by the time the workloads
    // run.
    for (const auto& [name, fn] : functions)
        workloads.push_back({name,
                             [fn] { benchmark::DoNotOptimize(fn(Buffer().data(), BufferSize)); },
                             BufferSize});
    return workloads;
}

std::vector<Workload> FileWorkloads() {
    return {{"PlainRead", PlainRead, FileSize},
            {"FileCrc32", FileCrc32, FileSize},
            {"DigestFile", DigestFile, FileSize}};
}

// Wall time is used for the file workloads because the default, the CPU time of the calling
// thread, leaves out waiting and work done on other threads.
void Register(const Workload& w, bool realTime) {
    auto* b = benchmark::RegisterBenchmark(w.name.c_str(), [w](benchmark::State& state) {
        for (auto _ : state) w.once();
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.bytes));
    });
    if (realTime) b->UseRealTime();
}

double SecondsOf(const std::function<void()>& fn, int passes) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

// Best time of one pass of each workload, the workloads taking turns round after round.
std::map<std::string, double> BestTimes(const std::vector<Workload>& workloads) {
    std::vector<int> passes;
    // A trial pass sets the count: 0.3 ms gives 0.002 / 0.0003, cut to 6 passes, while 30 ms gives
    // 0, raised to 1 so that SecondsOf never divides by zero.
    for (const Workload& w : workloads)  // enough passes for about 2 ms
        passes.push_back(std::max(1, static_cast<int>(0.002 / SecondsOf(w.once, 1))));
    std::map<std::string, double> best;
    for (int round = 0; round < Rounds; ++round)
        for (std::size_t i = 0; i < workloads.size(); ++i) {
            const double t = SecondsOf(workloads[i].once, passes[i]);
            // Only the first round inserts; later rounds get the existing entry back and can only
            // lower it.
            auto [it, added] = best.emplace(workloads[i].name, t);
            if (!added) it->second = std::min(it->second, t);
        }
    return best;
}

// Both workloads must cover the same number of bytes, as the ratio is of times alone: a reference
// at 2 ms against 1 ms prints 2.00x. A name that was not timed makes at() throw.
void PrintRatio(const std::map<std::string, double>& best, const std::string& what,
                const std::string& reference, const char* target) {
    std::printf("%-18s %7.2fx the speed of %-16s %s\n", what.c_str(),
                best.at(reference) / best.at(what), reference.c_str(), target);
}

// The process id in the name keeps runs at the same moment from sharing a file.
void WriteTestFile() {
    const std::string name = "vz-bench-crc-" + std::to_string(getpid()) + ".bin";
    FilePath() = (std::filesystem::temp_directory_path() / name).string();
    std::FILE* f = std::fopen(FilePath().c_str(), "wb");
    for (std::size_t done = 0; done < FileSize; done += BufferSize)
        std::fwrite(Buffer().data(), 1, BufferSize, f);
    // Closing writes out what stdio still buffers, so the read that follows sees the whole file.
    std::fclose(f);
    FileCrc32();  // into the page cache
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<Workload> buffers = BufferWorkloads(), files = FileWorkloads();
    for (const Workload& w : buffers) Register(w, false);
    for (const Workload& w : files) Register(w, true);
    // Initialize takes the library's own flags out of argv, so whatever is left is unknown and
    // ends the program before the large file is written.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    WriteTestFile();
    // A benchmark filter narrows this table only. The rounds below still run every workload, which
    // PrintRatio relies on.
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nBest of %d rounds taking turns:\n", Rounds);
    std::map<std::string, double> best = BestTimes(buffers);
    // merge leaves behind entries whose key is already present; the file workloads share no name
    // with the buffer ones, so all of them move over.
    best.merge(BestTimes(files));
    std::filesystem::remove(FilePath());
    PrintRatio(best, "UpdateCrc", "LibdeflateCrc32", "(target 1.0x)");
    PrintRatio(best, "UpdateCrc", "ZlibCrc32", "");
    PrintRatio(best, "UpdateCrc", "ByteTableLoop", "");
    PrintRatio(best, "UpdateCrcPortable", "ByteTableLoop", "");
    PrintRatio(best, "FileCrc32", "PlainRead", "(target 0.8x)");
    PrintRatio(best, "DigestFile", "PlainRead", "(target 0.8x)");
    benchmark::Shutdown();
    return 0;
}
