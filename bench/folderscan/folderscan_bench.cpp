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
//    documents (counters rss_kb_after_100 and rss_kb_after_1000).
#include "ControleUtils.h"
#include "FederalSamples.h"
#include "FolderScanEnv.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"
#include "folder/FolderClaims.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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

void Execute(const std::string& sql) {
    TFbTransaction tr(&Db());
    tr.StartTransaction();
    TFbSQL q(&Db(), &tr);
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

}  // namespace

BENCHMARK(BM_FindTree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RereadChangedTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkUnchangedTree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Recognise200TextPdfs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Capture200TextPdfs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Ocr10ScannedOneAfterAnother)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Ocr10ScannedByAScan)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CapturePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
