// Runs one fuzz target's entry on every kept input of that target in one
// test: the faults the fuzzer found (fuzz/regressions/<target>) and the
// hand-written seeds (fuzz/seeds/<target>). A fault that comes back crashes
// or fails its test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> KeptInputs() {
    std::vector<std::string> files;
    for (const char* kind : {"regressions", "seeds"}) {
        const std::filesystem::path dir = std::filesystem::path(WK_FUZZ_ROOT) / kind / WK_FUZZ_TARGET;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.is_regular_file()) files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One suite per target (WK_FUZZ_SUITE), so that test names stay apart.
TEST(WK_FUZZ_SUITE, KeptInputsRunClean) {
    const std::vector<std::string> files = KeptInputs();
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Named before it runs: a crash leaves the name as the last line.
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0) << file;
    }
    RecordProperty("inputs", static_cast<int>(files.size()));
}

}  // namespace
