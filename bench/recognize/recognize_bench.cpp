// Text-layer recognition of one-page declarations against `pdftotext
// -layout` on the same files, side by side in one run:
//
//   recognize_bench [COPIES] [RECOGNIZE]
//
// writes COPIES (default 60) copies of every one-page federal sample into a
// temporary folder, runs the `recognize` driver once over the folder
// (declarations: every declaration rule scored; a file that needed OCR
// counts as a failure), then `pdftotext -layout` once per file, and prints
// both wall and processor times, their ratios, and the driver's peak memory over the whole
// folder and over a folder of one copy each (flat in the number of files
// when the two are close). RECOGNIZE defaults to the driver built beside it.
#include "FederalSamples.h"
#include "SpawnProgram.h"
#include "TestPdf.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TRun {
    bool Ok = false;
    double Ms = 0;      // wall time
    double CpuMs = 0;   // user and system time of the process
    long PeakKb = 0;
};

TRun Spawn(const std::vector<std::string>& argv, const std::string& out) {
    TRun r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = SpawnProgram(argv, out);
    if (pid < 0) return r;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.PeakKb = usage.ru_maxrss;
    r.CpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return r;
}

// The folder's files and the kind each must be recognised as.
std::map<std::string, int> WriteCopies(const std::string& folder, int copies) {
    std::filesystem::create_directories(folder);
    std::map<std::string, int> files;
    for (const TFederalSample& s : FederalSamples()) {
        if (s.Pages.size() != 1) continue;
        const std::string first = folder + "/" + s.Name + "_0000.pdf";
        WriteTestPdf(first, s.Pages);
        files[first] = s.Kind;
        for (int i = 1; i < copies; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "_%04d.pdf", i);
            const std::string path = folder + "/" + s.Name + name;
            std::filesystem::copy_file(first, path);
            files[path] = s.Kind;
        }
    }
    return files;
}

// Lines of the driver: file, kind, ..., text source, OCR engine, ms.
int CountRecognised(const std::string& output, const std::map<std::string, int>& files) {
    std::ifstream in(output);
    std::string line;
    int good = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string field; std::getline(ss, field, '\t');) f.push_back(field);
        if (f.size() < 3) continue;
        auto it = files.find(f[0]);
        good += it != files.end() && std::atoi(f[1].c_str()) == it->second && f[f.size() - 2] == "0";
    }
    return good;
}

}  // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const std::string recognize = argc > 2 ? argv[2] : RECOGNIZE_PATH;
    TTestTempDir dir;
    const std::string big = dir.File("many"), small = dir.File("few"), out = dir.File("out.txt");
    const std::map<std::string, int> files = WriteCopies(big, copies);
    const std::map<std::string, int> few = WriteCopies(small, 1);

    const TRun ours = Spawn({recognize, "--declarations", big}, out);
    const int recognised = CountRecognised(out, files);
    TRun theirs;
    theirs.Ok = true;
    for (const auto& [file, kind] : files) {
        const TRun r = Spawn({"pdftotext", "-layout", file, dir.File("p.txt")}, "/dev/null");
        theirs.Ok = theirs.Ok && r.Ok;
        theirs.Ms += r.Ms;
        theirs.CpuMs += r.CpuMs;
    }
    const TRun once = Spawn({recognize, "--declarations", small}, out);
    const int recognisedFew = CountRecognised(out, few);

    std::printf("files                 %zu (%zu kinds x %d)\n", files.size(), few.size(), copies);
    std::printf("recognised            %d of %zu from the text layer\n", recognised, files.size());
    const double n = static_cast<double>(files.size());
    std::printf("                      wall ms (a file)   cpu ms (a file)\n");
    std::printf("recognize, one run    %8.0f (%6.3f)   %8.0f (%6.3f)\n", ours.Ms, ours.Ms / n, ours.CpuMs,
                ours.CpuMs / n);
    std::printf("pdftotext -layout     %8.0f (%6.3f)   %8.0f (%6.3f)\n", theirs.Ms, theirs.Ms / n, theirs.CpuMs,
                theirs.CpuMs / n);
    std::printf("ratio                 %8.3f            %8.3f\n", theirs.Ms > 0 ? ours.Ms / theirs.Ms : 0,
                theirs.CpuMs > 0 ? ours.CpuMs / theirs.CpuMs : 0);
    std::printf("peak memory           %ld KiB over %zu files, %ld KiB over %zu\n", ours.PeakKb, files.size(),
                once.PeakKb, few.size());
    const bool ok = ours.Ok && theirs.Ok && once.Ok && recognised == static_cast<int>(files.size()) &&
                    recognisedFew == static_cast<int>(few.size());
    if (!ok) std::printf("FAILED: a run failed or a file was not recognised from its text layer\n");
    return ok ? 0 : 1;
}
