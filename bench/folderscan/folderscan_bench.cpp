// Folder scan speed, against the local Firebird server and the fake web
// service, each figure beside the one it is judged against:
//  - a tree of 100,000 files in 5,000 folders (WK_BENCH_TREE_SCALE=N takes
//    1/N of the folders), every file already in FILES: `find` over it, the
//    re-read of it with every folder counting as changed (no read time),
//    and the walk of it unchanged (every folder read after its last change);
//  - the capture of 200 one-page text PDFs through the fake service with
//    the real recognition engine, filing included, beside the recognition
//    of the same files one after another in this process;
//  - OCR of 10 scanned one-page documents of one folder by a scan, beside
//    recognising them one after another;
//  - the peak memory of the process after capturing 100 and then 1,000
//    documents (counters rss_kb_after_100 and rss_kb_after_1000);
//  - an office's archive (WK_BENCH_ARCHIVE_FILES files, 100,000 by default,
//    twenty to a folder): every folder holds letters, spreadsheets and
//    pictures of tens of kilobytes beside its documents, all documents
//    already sent. Walks one after another in this process, each beside a
//    `find` of the tree, with the bytes the process read (rchar and
//    read_bytes of /proc/self/io), its CPU time beside find's and its
//    memory after each (WK_BENCH_STATUS_THREADS sets the threads taking
//    statuses ahead of the walk);
//  - the re-read of the 100,000 known documents with 100,000, 1,000,000
//    and 5,000,000 FILES rows, beside a plain read of FILES's fingerprints;
//  - WK_BENCH_NEW_DOCUMENTS=N (off by default): N new documents spread
//    through the archive, sent by tasks of ten that each resume where the
//    one before stopped.
//
// WK_BENCH_ARCHIVE_DIR keeps the archive's files between runs (they are
// written the same each time; FILES is filled again in each run).
#include "ControleUtils.h"
#include "FederalSamples.h"
#include "FolderScanEnv.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"
#include "folder/FolderClaims.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

constexpr int kGroups = 50;
constexpr int kPerGroup = 99;          // 50 + 50 * 99 = 5,000 folders
constexpr int kFilesPerFolder = 20;    // 100,000 files

int Scale() {
    const char* s = getenv("WK_BENCH_TREE_SCALE");
    int n = s ? atoi(s) : 1;
    return n > 0 ? n : 1;
}

TFolderScanEnv& Env() {
    static TFolderScanEnv env;
    return env;
}

std::string TreeRoot() { return Env().Root() + "/arquivo"; }

TFbDatabase& Db() {
    static TFbDatabase db;
    if (!db.Connected()) {
        db.DatabaseName = Env().dm.ConnectionName();
        db.Params = FbTestEnv::ConnectParams();
        db.Open();
    }
    return db;
}

void Execute(const std::string& sql, bool paramCheck = true) {
    TFbTransaction tr(&Db());
    tr.StartTransaction();
    TFbSQL q(&Db(), &tr);
    q.ParamCheck = paramCheck;   // off for a block whose own variables are named with ':'
    q.SetSQL(sql);
    q.ExecQuery();
    tr.Commit();
}

std::vector<std::string> folders;

// Every file with contents of its own and recorded in FILES as sent; every
// folder changed a day ago.
void BuildTree() {
    static bool built = false;
    if (built) return;
    built = true;
    const int groups = std::max(1, kGroups / Scale());
    for (int g = 0; g < groups; ++g) {
        std::string group = TreeRoot() + "/g" + std::to_string(g);
        folders.push_back(group);
        for (int s = 0; s < kPerGroup; ++s) folders.push_back(group + "/s" + std::to_string(s));
    }
    TFbTransaction tr(&Db());
    tr.StartTransaction();
    TFbSQL q(&Db(), &tr);
    q.SetSQL("insert into FILES (MODULO, HASH, PARAMETRO, COMENTARIO) values ('GUIA', :HASH, :PARAMETRO, '')");
    for (const std::string& f : folders) {
        fs::create_directories(f);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const std::string path = f + "/doc" + std::to_string(i) + ".pdf";
            const std::string bytes = "%PDF-1.4 " + path;
            FILE* out = fopen(path.c_str(), "wb");
            if (out) {
                fwrite(bytes.data(), 1, bytes.size(), out);
                fclose(out);
            }
            TFolderScanEnv::Age(path, 86400);
            q.ParamByName("HASH").AsString(MD5StringHex(MD5StringHex(bytes)));
            q.ParamByName("PARAMETRO").AsString(path);
            q.ExecQuery();
        }
    }
    tr.Commit();
    for (const std::string& f : folders) TFolderScanEnv::Age(f, 86400);
}

void BM_FindTree(benchmark::State& state) {
    BuildTree();
    for (auto _ : state) {
        int rc = RunAndWait("/bin/sh", {"-c", "find \"$0\" > /dev/null", TreeRoot()}, "");
        if (rc != 0) state.SkipWithError("find failed");
    }
    state.counters["folders"] = static_cast<double>(folders.size());
    state.counters["files"] = static_cast<double>(folders.size() * kFilesPerFolder);
}

// Every folder counts as changed: no read time recorded.
void BM_RereadChangedTree(benchmark::State& state) {
    BuildTree();
    TFolderScanEnv& env = Env();
    for (auto _ : state) {
        state.PauseTiming();
        Execute("delete from FOLDERS");
        Execute("delete from FOLDERS_READ_INDEX");
        state.ResumeTiming();
        int n = env.Scan(TreeRoot());
        if (n != 0) state.SkipWithError("the tree gave documents");
    }
    state.counters["folders_marked"] = env.CountRows("select 1 from FOLDERS");
    if (env.Recogniser->Calls.load() != 0) state.SkipWithError("a file of the tree was recognised");
}

// After the re-read every folder has a read time after its last change.
void BM_WalkUnchangedTree(benchmark::State& state) {
    BuildTree();
    TFolderScanEnv& env = Env();
    if (env.CountRows("select 1 from FOLDERS") < static_cast<int>(folders.size()))
        state.SkipWithError("run the re-read first");
    for (auto _ : state) {
        int n = env.Scan(TreeRoot());
        if (n != 0) state.SkipWithError("the unchanged tree gave documents");
    }
}

std::vector<std::string> WriteTextPdfs(const std::string& folder, int count, int round, bool imageOnly = false) {
    std::vector<const TFederalSample*> onePage;
    for (const TFederalSample& s : FederalSamples())
        if (s.Pages.size() == 1) onePage.push_back(&s);
    std::vector<std::string> paths;
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const TFederalSample& s = *onePage[static_cast<size_t>(i) % onePage.size()];
        std::vector<TTestPdfPage> pages = s.Pages;
        pages[0].Texts.push_back({20, 12, 6, "copia " + std::to_string(round) + "-" + std::to_string(i)});
        pages[0].ImageOnly = imageOnly;
        std::string path = folder + "/" + s.Name + "_" + std::to_string(i) + ".pdf";
        WriteTestPdf(path, pages);
        TFolderScanEnv::Age(path, 60);
        paths.push_back(path);
    }
    return paths;
}

int round_ = 0;   // every run on new folders and new contents

// Capture checks until the folder holds no PDF; the uploaded documents.
int CaptureAll(const std::string& capture, bool useOcr = false) {
    TFolderScanEnv& env = Env();
    size_t before = env.svc.RequestCount();
    for (int task = 0; task < 1000; ++task) {
        TUpload t;
        t.Kind = ekGuia;
        t.UpIndex = task;
        t.Folder = capture;
        t.PastaCaptura = capture;
        t.Instancia = 1;
        TExportContext context = env.Context(t);
        context.Settings.UseLumetra = useOcr;
        TFolderScanOptions options = env.Options();
        options.Recogniser = std::make_shared<TEngineRecogniser>();
        env.Make(context, options)->DoExport();
        bool left = false;
        for (const auto& e : fs::directory_iterator(capture))
            if (e.is_regular_file()) left = true;
        if (!left) break;
    }
    int uploaded = 0;
    auto requests = env.svc.Requests();
    for (size_t i = before; i < requests.size(); ++i) uploaded += static_cast<int>(requests[i].Files().size());
    return uploaded;
}

void BM_Recognise200TextPdfs(benchmark::State& state) {
    const std::string folder = Env().Root() + "/reconhecer" + std::to_string(round_);
    std::vector<std::string> paths = WriteTextPdfs(folder, 200, round_++);
    TEngineRecogniser engine;
    int accepted = 0;
    for (auto _ : state)
        for (const std::string& p : paths) accepted += engine.Recognise(p, false, "").Guia.TipoGuia != 0;
    state.counters["recognised"] = accepted;
}

void BM_Capture200TextPdfs(benchmark::State& state) {
    int uploaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string capture = Env().Root() + "/captura" + std::to_string(round_);
        WriteTextPdfs(capture, 200, round_++);
        state.ResumeTiming();
        uploaded += CaptureAll(capture);
    }
    state.counters["uploaded"] = uploaded;
}

std::vector<std::string> scanned;

void WriteScanned() {
    if (!scanned.empty()) return;
    scanned = WriteTextPdfs(Env().Root() + "/digitalizados", 10, round_++, true);
}

void BM_Ocr10ScannedOneAfterAnother(benchmark::State& state) {
    SetProgramFolder(WK_OCR_TOOLS_DIR);
    WriteScanned();
    TEngineRecogniser engine;
    int recognised = 0;
    for (auto _ : state)
        for (const std::string& p : scanned) recognised += engine.Recognise(p, true, "").Guia.TipoGuia != 0;
    state.counters["recognised"] = recognised;
    SetProgramFolder("");
}

// One monitored scan of the folder: the ten are recognised, collected and
// uploaded (the upload is part of the figure).
void BM_Ocr10ScannedByAScan(benchmark::State& state) {
    SetProgramFolder(WK_OCR_TOOLS_DIR);
    WriteScanned();
    TFolderScanEnv& env = Env();
    int collected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Execute("delete from FILES where MODULO = 'GUIA' and PARAMETRO containing 'digitalizados'");
        Execute("delete from FOLDERS_READ_INDEX");
        FolderClaims::ClearFileTemp();
        TFolderScanEnv::ForgetScanMemory();
        state.ResumeTiming();
        TUpload t;
        t.Kind = ekGuia;
        t.Folder = Env().Root() + "/digitalizados";
        t.Instancia = 1;
        TExportContext context = env.Context(t);
        context.Settings.UseLumetra = true;
        TFolderScanOptions options = env.Options();
        options.Recogniser = std::make_shared<TEngineRecogniser>();
        auto m = env.Make(context, options);
        m->DoExport();
        collected += m->Count;
    }
    state.counters["collected"] = collected;
    SetProgramFolder("");
}

long PeakRssKb() {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_CapturePeakMemory(benchmark::State& state) {
    Env().svc.KeepFileBytes = false;
    state.counters["rss_kb_before"] = static_cast<double>(PeakRssKb());
    for (auto _ : state) {
        state.PauseTiming();
        std::string small = Env().Root() + "/memoria100_" + std::to_string(round_);
        WriteTextPdfs(small, 100, round_++);
        std::string large = Env().Root() + "/memoria1000_" + std::to_string(round_);
        WriteTextPdfs(large, 1000, round_++);
        state.ResumeTiming();
        int a = CaptureAll(small);
        state.counters["rss_kb_after_100"] = static_cast<double>(PeakRssKb());
        int b = CaptureAll(large);
        state.counters["rss_kb_after_1000"] = static_cast<double>(PeakRssKb());
        state.counters["uploaded"] = a + b;
    }
}


// ---- An office's archive ----

// Counters of /proc/self/io and /proc/self/status.
struct TProcessReads {
    long long RChar = 0, ReadBytes = 0;
};
TProcessReads ProcessReads() {
    TProcessReads r;
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value;
    while (io >> key >> value) {
        if (key == "rchar:") r.RChar = value;
        if (key == "read_bytes:") r.ReadBytes = value;
    }
    return r;
}
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string want = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, want.size(), want) == 0) return atol(line.c_str() + want.size());
    return 0;
}

double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

int EnvInt(const char* name, int fallback) {
    const char* s = getenv(name);
    return s && atoi(s) > 0 ? atoi(s) : fallback;
}

constexpr int kArchivePerFolder = 20;   // 16 documents, 4 other files
constexpr int kArchiveDocuments = 16;
const char* const kOtherFiles[] = {"planilha.xlsx", "carta.docx", "foto.jpg", "anotacoes.txt"};

std::string ArchiveRoot() {
    const char* keep = getenv("WK_BENCH_ARCHIVE_DIR");
    return keep && *keep ? std::string(keep) + "/acervo" + std::to_string(EnvInt("WK_BENCH_ARCHIVE_FILES", 100000))
                         : Env().Root() + "/acervo";
}

// Bytes of its own for each file: a document of about 1 KB, another file
// of 10 to 40 KB.
std::string ArchiveBytes(const std::string& path, bool document, uint64_t seed) {
    std::string bytes = document ? "%PDF-1.4 " + path + "\n" : path + "\n";
    const size_t size = document ? 1024 : 10240 + seed % 30720;
    uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    while (bytes.size() < size) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes.append(reinterpret_cast<const char*>(&x), sizeof x);
    }
    bytes.resize(size);
    return bytes;
}

struct TArchive {
    std::vector<std::string> Folders;
    long long Bytes = 0;
    int Files = 0;
};

// Folders of a hundred (a group folder and 99 below it), each with its 20
// files; the documents recorded in FILES as sent, files and folders
// changed a day ago.
const TArchive& Archive() {
    static TArchive a;
    static bool built = false;
    if (built) return a;
    built = true;
    const int files = EnvInt("WK_BENCH_ARCHIVE_FILES", 100000);
    const int folderCount = std::max(1, files / kArchivePerFolder);
    const std::string root = ArchiveRoot();
    const bool written = fs::exists(root + "/.completo");
    for (int g = 0; a.Folders.size() < static_cast<size_t>(folderCount); ++g) {
        const std::string group = root + "/g" + std::to_string(g);
        a.Folders.push_back(group);
        for (int s = 0; s < 99 && a.Folders.size() < static_cast<size_t>(folderCount); ++s)
            a.Folders.push_back(group + "/s" + std::to_string(s));
    }
    TFbTransaction tr(&Db());
    tr.StartTransaction();
    TFbSQL q(&Db(), &tr);
    q.SetSQL("insert into FILES (MODULO, HASH, PARAMETRO, COMENTARIO) values ('GUIA', :HASH, :PARAMETRO, '')");
    uint64_t seed = 0;
    for (const std::string& f : a.Folders) {
        if (!written) fs::create_directories(f);
        for (int i = 0; i < kArchivePerFolder; ++i) {
            const bool document = i < kArchiveDocuments;
            const std::string path = f + "/" + (document ? "doc" + std::to_string(i) + ".pdf" : kOtherFiles[i - kArchiveDocuments]);
            const std::string bytes = ArchiveBytes(path, document, ++seed);
            a.Bytes += static_cast<long long>(bytes.size());
            ++a.Files;
            if (!written) {
                FILE* out = fopen(path.c_str(), "wb");
                if (out) {
                    fwrite(bytes.data(), 1, bytes.size(), out);
                    fclose(out);
                }
                TFolderScanEnv::Age(path, 86400);
            }
            if (!document) continue;
            q.ParamByName("HASH").AsString(MD5StringHex(MD5StringHex(bytes)));
            q.ParamByName("PARAMETRO").AsString(path);
            q.ExecQuery();
        }
    }
    tr.Commit();
    if (!written) {
        for (const std::string& f : a.Folders) TFolderScanEnv::Age(f, 86400);
        TFolderScanEnv::WriteFile(root + "/.completo", "");
        TFolderScanEnv::Age(root, 86400);
    }
    return a;
}

// User and system CPU time of this process's threads, or of its children
// that ended, in milliseconds.
double CpuMs(int who) {
    struct rusage u;
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double lastFindCpuMs = 0;   // CPU time of the last FindMs

double FindMs(const std::string& root) {
    const double cpu = CpuMs(RUSAGE_CHILDREN);
    const auto t = std::chrono::steady_clock::now();
    RunAndWait("/bin/sh", {"-c", "find \"$0\" > /dev/null", root}, "");
    const double ms = MsSince(t);
    lastFindCpuMs = CpuMs(RUSAGE_CHILDREN) - cpu;
    return ms;
}

// The first walk of the archive in this process, then WK_BENCH_WALKS more
// (3 by default), each after a `find` of the tree: the later walks against
// the find beside each, the bytes each walk read, the memory after each.
void BM_ArchiveWalks(benchmark::State& state) {
    const TArchive& a = Archive();
    TFolderScanEnv& env = Env();
    const std::string root = ArchiveRoot();
    const int walks = EnvInt("WK_BENCH_WALKS", 3);
    // WK_BENCH_STATUS_THREADS=N: N threads take the statuses ahead (0: none).
    if (const char* s = getenv("WK_BENCH_STATUS_THREADS")) env.StatusAheadThreads = static_cast<unsigned>(atoi(s));
    for (auto _ : state) {
        state.PauseTiming();
        Execute("delete from FOLDERS");
        Execute("delete from FOLDERS_READ_INDEX");
        state.ResumeTiming();
        double firstFind = FindMs(root);
        TProcessReads before = ProcessReads();
        auto t = std::chrono::steady_clock::now();
        if (env.Scan(root) != 0) state.SkipWithError("the archive gave documents");
        state.counters["first_walk_ms"] = MsSince(t);
        state.counters["first_find_ms"] = firstFind;
        TProcessReads after = ProcessReads();
        state.counters["first_walk_rchar_mb"] = (after.RChar - before.RChar) / 1048576.0;
        state.counters["first_rss_mb"] = StatusKb("VmRSS") / 1024.0;
        double worstRatio = 0, findSum = 0, walkSum = 0;
        long long mostRChar = 0, mostReadBytes = 0;
        for (int w = 0; w < walks; ++w) {
            const double find = FindMs(root);
            const double findCpu = lastFindCpuMs;
            before = ProcessReads();
            const double cpu = CpuMs(RUSAGE_SELF);
            t = std::chrono::steady_clock::now();
            if (env.Scan(root) != 0) state.SkipWithError("the archive gave documents");
            const double walk = MsSince(t);
            const double walkCpu = CpuMs(RUSAGE_SELF) - cpu;
            after = ProcessReads();
            worstRatio = std::max(worstRatio, walk / find);
            findSum += find;
            walkSum += walk;
            mostRChar = std::max(mostRChar, after.RChar - before.RChar);
            mostReadBytes = std::max(mostReadBytes, after.ReadBytes - before.ReadBytes);
            fprintf(stderr,
                    "archive walk %d (%u status threads): %.0f ms, find %.0f ms (%.2fx); CPU %.0f ms, find's %.0f ms; "
                    "rchar %lld, read_bytes %lld, rss %ld kB\n",
                    w + 2, env.StatusAheadThreads, walk, find, walk / find, walkCpu, findCpu, after.RChar - before.RChar,
                    after.ReadBytes - before.ReadBytes, StatusKb("VmRSS"));
        }
        state.counters["later_walk_ms"] = walkSum / walks;
        state.counters["later_find_ms"] = findSum / walks;
        state.counters["later_worst_x_find"] = worstRatio;
        state.counters["later_most_rchar_kb"] = mostRChar / 1024.0;
        state.counters["later_most_read_bytes_kb"] = mostReadBytes / 1024.0;
        state.counters["last_rss_mb"] = StatusKb("VmRSS") / 1024.0;
        state.counters["status_threads"] = env.StatusAheadThreads;
    }
    state.counters["files"] = a.Files;
    state.counters["folders"] = static_cast<double>(a.Folders.size());
    state.counters["tree_mb"] = a.Bytes / 1048576.0;
    if (env.Recogniser->Calls.load() != 0) state.SkipWithError("a file of the archive was recognised");
}

// FILES filled up to `rows` rows with fingerprints of no file here.
void FillFilesTo(long long rows) {
    const std::vector<std::string> count = Env().Rows("select count(*) from FILES");
    const long long have = count.empty() ? 0 : atoll(count[0].c_str());
    if (have >= rows) return;
    const long long add = rows - have;
    for (long long done = 0; done < add;) {
        const long long n = std::min<long long>(500000, add - done);
        Execute("execute block as declare i integer = 0; begin while (i < " + std::to_string(n) +
                ") do begin insert into FILES (MODULO, HASH, PARAMETRO, COMENTARIO) values ('GUIA', 'FF' || lpad(" +
                std::to_string(have + done) + " + :i, 30, '0'), 'enchimento', ''); i = i + 1; end end",
                false);
        done += n;
    }
}

// A plain read of every fingerprint FILES holds, as the figure the re-read
// may grow by.
double ReadFilesMs() {
    const auto t = std::chrono::steady_clock::now();
    TFbTransaction tr(&Db());
    tr.StartTransaction();
    TFbSQL q(&Db(), &tr);
    q.SetSQL("select HASH from FILES");
    size_t n = 0;
    for (q.ExecQuery(); !q.Eof(); q.Next()) n += q.Fields(0).AsString().size();
    q.Close();
    tr.Rollback();
    benchmark::DoNotOptimize(n);
    return MsSince(t);
}

// The re-read of the 100,000 known documents (every folder counting as
// changed) with FILES holding state.range(0) rows.
void BM_RereadKnownWithRows(benchmark::State& state) {
    BuildTree();
    TFolderScanEnv& env = Env();
    FillFilesTo(state.range(0));
    const long hwmBefore = StatusKb("VmHWM"), rssBefore = StatusKb("VmRSS");
    double walkMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Execute("delete from FOLDERS");
        Execute("delete from FOLDERS_READ_INDEX");
        const double readMs = ReadFilesMs();
        state.counters["read_files_ms"] = readMs;
        // As a process's first re-read: nothing kept from an earlier walk.
        TFolderScanEnv::ForgetScanMemory();
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        if (env.Scan(TreeRoot()) != 0) state.SkipWithError("the tree gave documents");
        walkMs = MsSince(t);
    }
    state.counters["reread_ms"] = walkMs;
    const std::vector<std::string> rows = env.Rows("select count(*) from FILES");
    state.counters["files_rows"] = rows.empty() ? 0 : atof(rows[0].c_str());
    state.counters["rss_mb"] = StatusKb("VmRSS") / 1024.0;
    state.counters["rss_growth_mb"] = (StatusKb("VmRSS") - rssBefore) / 1024.0;
    state.counters["hwm_growth_mb"] = (StatusKb("VmHWM") - hwmBefore) / 1024.0;
    if (env.Recogniser->Calls.load() != 0) state.SkipWithError("a file of the tree was recognised");
}

// WK_BENCH_NEW_DOCUMENTS new documents (one in every few folders of the
// archive), sent by tasks of ten, each resuming where the one before
// stopped, until a task finds nothing.
void BM_ArchiveNewDocuments(benchmark::State& state) {
    const int count = EnvInt("WK_BENCH_NEW_DOCUMENTS", 0);
    if (count == 0) {
        state.SkipWithError("WK_BENCH_NEW_DOCUMENTS not set");
        for (auto _ : state) {
        }
        return;
    }
    const TArchive& a = Archive();
    TFolderScanEnv& env = Env();
    const std::string root = ArchiveRoot();
    int sent = 0, tasks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Execute("delete from FOLDERS_READ_INDEX");
        std::vector<std::string> written;
        const size_t step = std::max<size_t>(1, a.Folders.size() / static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::string folder = a.Folders[(static_cast<size_t>(i) * step) % a.Folders.size()];
            const std::string path = folder + "/novo" + std::to_string(round_) + "_" + std::to_string(i) + ".pdf";
            TFolderScanEnv::WriteFile(path, "%PDF-1.4 novo " + path);
            TFolderScanEnv::Age(path, 60);
            written.push_back(path);
        }
        ++round_;
        state.ResumeTiming();
        for (int n; (n = env.Scan(root)) > 0 || tasks == 0;) {
            sent += n;
            ++tasks;
        }
        state.PauseTiming();
        for (const std::string& p : written) fs::remove(p);
        state.ResumeTiming();
    }
    state.counters["sent"] = sent;
    state.counters["tasks"] = tasks;
}

}  // namespace

BENCHMARK(BM_FindTree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RereadChangedTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkUnchangedTree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Recognise200TextPdfs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Capture200TextPdfs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Ocr10ScannedOneAfterAnother)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Ocr10ScannedByAScan)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CapturePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK(BM_ArchiveWalks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RereadKnownWithRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(5000000);
BENCHMARK(BM_ArchiveNewDocuments)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
