// What hostile documents cost on the OCR road, measured on the real programs:
//
//   ocrbounds_bench hostile
//     the media-box mutated payment guide, every hostile PDF of the page-text
//     tests and three generated declarations, side by side in one run of the
//     `recognize` driver;
//   ocrbounds_bench capture
//     the headless agent driver `agent-run` on a capture folder holding three
//     generated declarations and the mutated guide, posting to the fake web
//     service (needs the local Firebird server);
//   ocrbounds_bench flips [COUNT] [JOBS] [SEED]
//     COUNT (2000) copies of the generated declarations and of scanned copies
//     of them, each with 1 to 16 bits flipped at seeded places, recognised by
//     JOBS (3) `recognize` runs at once, each over its share of the files.
//
// Every run's process tree (the driver and the OCR programs it starts) is
// sampled every 20 ms: the peak of its summed resident memory is printed with
// the wall and processor times, and for recognize each file's time as the
// driver measured it. On a loaded machine the wall time grows with the load;
// for recognize, whose OCR programs run one at a time, the processor time is
// about what the run takes alone. Targets: hostile and capture within 70 s and a tree peak of 1 GB;
// flips with no input over 70 s. Exits 1 when one is missed or a run fails.
// The drivers are looked for beside this program.
#include "FakeWebService.h"
#include "FbTestEnv.h"
#include "FederalSamples.h"
#include "HostilePdfs.h"
#include "KivText.h"
#include "ScannedPdf.h"
#include "SpawnProgram.h"
#include "TestPdf.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kMaxSeconds = 70;
constexpr long kMaxTreeKb = 1L << 20;   // 1 GB

std::string ProgramFolder() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "./";
    self[n] = '\0';
    return fs::path(self).parent_path().string() + "/";
}

// Resident kilobytes of pid and every process below it, summed.
long TreeResidentKb(pid_t root) {
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, long> rss;
    const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::string text;
        try {   // a process that ends meanwhile fails the read
            std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
            text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            continue;
        }
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        parent[pid] = ppid;
        std::ifstream statm("/proc/" + std::string(e->d_name) + "/statm");
        long size = 0, resident = 0;
        statm >> size >> resident;
        rss[pid] = resident * pageKb;
    }
    closedir(proc);
    long total = 0;
    for (const auto& [pid, kb] : rss) {
        for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
            if (p == root) {
                total += kb;
                break;
            }
        }
    }
    return total;
}

struct TRun {
    int Status = -1;        // wait status
    double Seconds = 0;
    long PeakTreeKb = 0;    // sampled
    long PeakOneKb = 0;     // the largest single process of the tree (exact)
    double CpuSeconds = 0;  // user and system time of the tree's processes, once ended
    bool Ok() const { return WIFEXITED(Status) && WEXITSTATUS(Status) == 0; }
};

// Runs argv with its output in `out`, sampling its process tree.
TRun RunSampled(const std::vector<std::string>& argv, const std::string& out) {
    TRun r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = SpawnProgram(argv, out, out + ".err");
    if (pid < 0) return r;
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            r.PeakTreeKb = std::max(r.PeakTreeKb, TreeResidentKb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    struct rusage usage {};
    while (wait4(pid, &r.Status, 0, &usage) < 0 && errno == EINTR) {
    }
    done = true;
    sampler.join();
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.PeakOneKb = usage.ru_maxrss;
    r.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return r;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string field; std::getline(ss, field, '\t');) f.push_back(field);
    return f;
}

std::vector<std::string> WriteSamples(const std::string& folder) {
    fs::create_directories(folder);
    return WriteFederalSamples(folder);
}

// recognize's lines: file -> fields.
std::map<std::string, std::vector<std::string>> ReadLines(const std::string& out) {
    std::map<std::string, std::vector<std::string>> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f = Fields(line);
        if (f.size() >= 3) lines[f[0]] = f;
    }
    return lines;
}

void PrintTree(const char* what, const TRun& run) {
    std::printf("%-28s %7.1f s (cpu %.1f s)   tree peak %6.0f MB   largest process %5.0f MB   %s\n", what,
                run.Seconds, run.CpuSeconds, run.PeakTreeKb / 1024.0, run.PeakOneKb / 1024.0,
                run.Ok() ? "ok" : "FAILED");
}

int Hostile(const std::string& folder, const TTestTempDir& dir) {
    const std::string files = dir.File("files");
    fs::create_directories(files);
    WriteMediaBoxMutatedGuide(files + "/guia-mediabox-65535.pdf");
    WriteHostilePdfs(files);
    const std::vector<std::string> good = WriteSamples(dir.File("good"));
    for (size_t i = 0; i < 3; ++i) fs::copy_file(good[i], files + "/" + fs::path(good[i]).filename().string());
    const std::string out = dir.File("out.txt");
    const TRun run = RunSampled({folder + "recognize", files}, out);
    const auto lines = ReadLines(out);
    double slowest = 0;
    for (const auto& [file, f] : lines) {
        const double ms = std::atof(f.back().c_str());
        slowest = std::max(slowest, ms);
        std::printf("  %-44s kind %-3s source %s  %7.0f ms\n", fs::path(file).filename().c_str(), f[1].c_str(),
                    f[f.size() - 3].c_str(), ms);
    }
    PrintTree("hostile, one recognize run", run);
    std::printf("%s", AnsiToUtf8(ReadTestFile(out + ".err")).c_str());
    const size_t expected = std::distance(fs::directory_iterator(files), fs::directory_iterator());
    const bool ok = run.Ok() && lines.size() == expected && run.Seconds <= kMaxSeconds && run.PeakTreeKb <= kMaxTreeKb;
    if (!ok) std::printf("FAILED: %zu of %zu files, or over 70 s or 1 GB\n", lines.size(), expected);
    return ok ? 0 : 1;
}

int Capture(const std::string& folder) {
    FbTestEnv::TempFolder root;
    TFakeWebService svc;
    svc.Respond([](const TFakeRequest& r) { return TFakeReply::Positive(TFakeWebService::HashesInData(r)); });
    const std::string capture = root.Path() + "captura";
    fs::create_directories(capture);
    fs::create_directories(root.Path() + "monitorada");
    const std::vector<std::string> good = WriteSamples(root.Path() + "samples");
    for (size_t i = 0; i < 3; ++i) fs::copy_file(good[i], capture + "/" + fs::path(good[i]).filename().string());
    WriteMediaBoxMutatedGuide(capture + "/guia-mediabox-65535.pdf");
    // Files a minute old, as the scan takes them.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const auto& e : fs::directory_iterator(capture)) fs::last_write_time(e.path(), old);
    std::ofstream(root.Path() + "vantor.ini")
        << "[VANTOR]\nPORT_LOCALHOST_FB=3050\nSENHA_PADRAO_FB=" << FbTestEnv::Password()
        << "\nCHAVE_ACESSO=chave\nDOCUMENTO=11222333000181\nUSUARIO=ana\nSINCRONIZA_OBRIGACAO=S\n"
        << "FOLDER_LIMIT_COUNT=1\nFOLDER_COUNT=1\nFOLDER_INDEX_0=" << root.Path() << "monitorada"
        << "\nPASTA_CAPTURA=" << capture << "\nURL_SERVICO=" << svc.BaseUrl() << "\n";
    const TRun run = RunSampled({folder + "agent-run", root.Path(), "--capture"}, root.Path() + "out.txt");
    int sent = 0;
    for (const TFakeRequest& r : svc.Requests())
        if (r.Path == "/ws/ws/gateway") sent += static_cast<int>(r.Files().size());
    int filed = 0;
    if (fs::exists(capture + "/Retorno/Recibos"))
        for (const auto& e : fs::recursive_directory_iterator(capture + "/Retorno/Recibos")) filed += e.is_regular_file();
    PrintTree("capture, one agent-run", run);
    std::printf("  documents sent %d, filed %d (of 3); the guide %s\n", sent, filed,
                fs::exists(capture + "/Retorno/N\xC3\xA3o Reconhecidos/guia-mediabox-65535.pdf")
                    ? "set aside as not recognised"
                    : "NOT set aside");
    std::string log = ReadTestFile(root.Path() + "out.txt");
    for (std::istringstream in(log); std::getline(in, log);)
        if (log.find("GetText") != std::string::npos) std::printf("  log: %s\n", log.c_str());   // UTF-8 already
    try {
        FbTestEnv::Drop(root.DatabaseName("Log/Data/DATA.FDB"));
    } catch (...) {
    }
    const bool ok = run.Ok() && sent == 3 && filed == 3 && run.Seconds <= kMaxSeconds && run.PeakTreeKb <= kMaxTreeKb;
    if (!ok) std::printf("FAILED\n");
    return ok ? 0 : 1;
}

int Flips(const std::string& folder, const TTestTempDir& dir, int count, int jobs, unsigned seed) {
    // The originals: every generated declaration and a scanned copy of each
    // one-page declaration, at the three strengths in turn.
    const std::vector<std::string> samples = WriteSamples(dir.File("samples"));
    std::vector<std::string> originals = samples;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (FederalSamples()[i].Pages.size() != 1) continue;
        const std::string scan = dir.File("samples/scan-" + fs::path(samples[i]).filename().string());
        if (WriteScannedCopy(samples[i], scan, ScanStrengths[i % 3], i % 2 == 0, seed + static_cast<unsigned>(i)))
            originals.push_back(scan);
    }
    std::vector<std::string> bytes;
    for (const std::string& o : originals) bytes.push_back(ReadTestFile(o));
    std::mt19937 rng(seed);
    std::vector<std::vector<std::string>> shares(jobs);
    fs::create_directories(dir.File("flips"));
    for (int k = 0; k < count; ++k) {
        const size_t o = static_cast<size_t>(k) % originals.size();
        std::string b = bytes[o];
        const int flips = 1 + static_cast<int>(rng() % 16);
        for (int i = 0; i < flips; ++i) b[rng() % b.size()] ^= static_cast<char>(1u << (rng() % 8));
        char name[64];
        std::snprintf(name, sizeof name, "/%05d-", k);
        const std::string path = dir.File("flips") + name + fs::path(originals[o]).filename().string();
        std::ofstream(path, std::ios::binary) << b;
        shares[static_cast<size_t>(k % jobs)].push_back(path);
    }
    std::printf("%d copies of %zu originals (%zu scanned), %d recognize runs at once\n", count, originals.size(),
                originals.size() - samples.size(), jobs);

    std::mutex m;
    std::vector<std::pair<double, std::string>> times;
    int crashes = 0, missing = 0;
    long peakOne = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back([&, j] {
            std::vector<std::string> left = shares[static_cast<size_t>(j)];
            while (!left.empty()) {
                std::vector<std::string> argv = {folder + "recognize"};
                argv.insert(argv.end(), left.begin(), left.end());
                const std::string out = dir.File("out-" + std::to_string(j) + ".txt");
                const TRun run = RunSampled(argv, out);
                const auto lines = ReadLines(out);
                std::lock_guard<std::mutex> lock(m);
                peakOne = std::max(peakOne, run.PeakOneKb);
                size_t done = 0;
                while (done < left.size() && lines.count(left[done])) {
                    times.emplace_back(std::atof(lines.at(left[done]).back().c_str()), left[done]);
                    ++done;
                }
                if (run.Ok()) {
                    missing += static_cast<int>(left.size() - done);
                    break;
                }
                // The driver died on the file after the last it printed.
                ++crashes;
                std::printf("  driver ended (status %d) on %s\n", run.Status,
                            done < left.size() ? left[done].c_str() : "?");
                left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(std::min(done + 1, left.size())));
            }
        });
    for (std::thread& w : workers) w.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(times.rbegin(), times.rend());
    int over = 0;
    double sum = 0;
    for (const auto& [ms, file] : times) {
        over += ms > kMaxSeconds * 1000;
        sum += ms;
    }
    std::printf("inputs timed %zu, driver crashes %d, missing %d, wall %.0f s\n", times.size(), crashes, missing, wall);
    if (!times.empty())
        std::printf("per input: mean %.0f ms, median %.0f ms, slowest %.0f ms; over 70 s: %d\n",
                    sum / static_cast<double>(times.size()), times[times.size() / 2].first, times.front().first,
                    over);
    for (size_t i = 0; i < times.size() && i < 5; ++i)
        std::printf("  %8.0f ms  %s\n", times[i].first, fs::path(times[i].second).filename().c_str());
    std::printf("largest single process %0.f MB\n", peakOne / 1024.0);
    const bool ok = over == 0 && crashes == 0 && missing == 0;
    if (!ok) std::printf("FAILED\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "hostile";
    const std::string folder = ProgramFolder();
    TTestTempDir dir;
    if (mode == "hostile") return Hostile(folder, dir);
    if (mode == "capture") return Capture(folder);
    if (mode == "flips") {
        const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
        const int jobs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
        const unsigned seed = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 27;
        return Flips(folder, dir, count, jobs, seed);
    }
    std::fprintf(stderr, "usage: ocrbounds_bench hostile | capture | flips [COUNT] [JOBS] [SEED]\n");
    return 2;
}
