#pragma once
// Helpers shared by the fuzz targets: a scratch file per process for the
// readers that take a file name, and a check that stops the run loudly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

// A file of this process in the temporary folder ending with `suffix`,
// overwritten with `data` on each call; its name. The file goes when the
// process ends normally; a crash leaves it beside the crash's input.
inline const std::string& ScratchFile(std::string_view data, const char* suffix) {
    struct TScratchName {
        std::string path;
        ~TScratchName() {
            if (!path.empty()) unlink(path.c_str());
        }
    };
    static TScratchName name;
    if (name.path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        name.path = std::string(tmp && *tmp ? tmp : "/tmp") + "/wk-fuzz-" + std::to_string(getpid()) + suffix;
    }
    if (FILE* f = std::fopen(name.path.c_str(), "wb")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    return name.path;
}

// A broken promise of the code under test: reported like a crash.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

}  // namespace fuzz

namespace fuzz {

// Reads pieces off the input, the way libFuzzer's FuzzedDataProvider reads
// random-length strings: a piece ends at a backslash followed by any other
// byte, and two backslashes stand for one.
class TPieces {
public:
    TPieces(const uint8_t* data, size_t size) : p_(reinterpret_cast<const char*>(data)), end_(p_ + size) {}
    bool Empty() const { return p_ >= end_; }
    uint8_t Byte() { return Empty() ? 0 : static_cast<uint8_t>(*p_++); }
    std::string Next() {
        std::string s;
        while (p_ < end_) {
            char c = *p_++;
            if (c == '\\' && p_ < end_) {
                if (*p_ == '\\') {
                    s += *p_++;
                    continue;
                }
                ++p_;
                break;
            }
            s += c;
        }
        return s;
    }

private:
    const char* p_;
    const char* end_;
};

}  // namespace fuzz
