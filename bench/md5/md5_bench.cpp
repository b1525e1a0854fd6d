// MD5OfFile against md5sum on the same 64 MiB file, side by side.
// Run: build/bench/md5/bench_md5  (both read the file from the page cache).
#include "MD5Digest2002.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Times hashing a 64 MiB file with MD5OfFile in-process against spawning md5sum on it. TestFile
// writes one seeded random file per process on first use, and an exit hook removes it. Both
// benchmarks report throughput as iterations times kFileSize.
extern char** environ;

namespace {

// 64 MiB is a multiple of 8, so the uint64_t buffer fills the file exactly.
constexpr size_t kFileSize = 64u << 20;

const std::string& TestFile() {
    static const std::string name = [] {
        const std::string n =
            (std::filesystem::temp_directory_path() / ("md5bench_" + std::to_string(getpid()) + ".bin")).string();
        // A fixed seed gives the same file contents on every run.
        std::mt19937_64 rng(42);
        std::vector<uint64_t> buf(kFileSize / 8);
        for (auto& v : buf) v = rng();
        std::ofstream(n, std::ios::binary).write(reinterpret_cast<const char*>(buf.data()), kFileSize);
        // The exit hook calls TestFile again, which just returns the name already set.
        std::atexit([] { std::remove(TestFile().c_str()); });
        return n;
    }();
    return name;
}

void BM_MD5OfFile(benchmark::State& state) {
    const std::string& file = TestFile();
    for (auto _ : state) {
        MD5Digest d;
        MD5OfFile(file, d);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_md5sum(benchmark::State& state) {
    const std::string& file = TestFile();
    for (auto _ : state) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // md5sum's printed digest goes to /dev/null, keeping it off the benchmark output.
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("md5sum"), const_cast<char*>(file.c_str()), nullptr};
        pid_t pid;
        if (posix_spawnp(&pid, "md5sum", &fa, nullptr, argv, environ) != 0) {
            state.SkipWithError("md5sum cannot be started");
            break;
        }
        posix_spawn_file_actions_destroy(&fa);
        int status = 0;
        // Waiting for the child puts its whole run inside the timed iteration.
        waitpid(pid, &status, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

}  // namespace

BENCHMARK(BM_MD5OfFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// Each benchmark is registered twice, in alternating order, giving a second measurement of each.
BENCHMARK(BM_MD5OfFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
