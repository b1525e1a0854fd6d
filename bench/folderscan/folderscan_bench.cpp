// Folder scan speed, against the local Firebird server and the fake web
// service:
//  - the rescan of an unchanged tree of 100,000 files in 5,000 folders, every
//    folder recorded as read, side by side with `find` over the same tree;
//  - the capture of 200 one-page text PDFs through the fake service with the
//    real recognition engine, in documents per second.
#include "FederalSamples.h"
#include "FolderScanEnv.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace {

constexpr int kGroups = 50;
constexpr int kPerGroup = 99;          // 50 + 50 * 99 = 5,000 folders
constexpr int kFilesPerFolder = 20;    // 100,000 files

TFolderScanEnv& Env() {
    static TFolderScanEnv env;
    return env;
}

std::string TreeRoot() { return Env().Root() + "/unchanged"; }

void BuildUnchangedTree() {
    static bool built = false;
    if (built) return;
    built = true;
    TFolderScanEnv& env = Env();
    std::vector<std::string> folders;
    for (int g = 0; g < kGroups; ++g) {
        std::string group = TreeRoot() + "/g" + std::to_string(g);
        folders.push_back(group);
        for (int s = 0; s < kPerGroup; ++s) folders.push_back(group + "/s" + std::to_string(s));
    }
    for (const std::string& f : folders) {
        fs::create_directories(f);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            FILE* out = fopen((f + "/doc" + std::to_string(i) + ".pdf").c_str(), "wb");
            if (out) fclose(out);
        }
    }
    // Every folder recorded as read a little after its last change.
    const std::string when = FormatDateTime("dd/mm/yyyy hh:nn:ss", Now() + 1.0 / 24 / 60);
    TFbDatabase db;
    db.DatabaseName = env.dm.ConnectionName();
    db.Params = FbTestEnv::ConnectParams();
    db.Open();
    TFbTransaction tr(&db);
    tr.StartTransaction();
    TFbSQL q(&db, &tr);
    q.SetSQL("insert into FOLDERS (HASH, FOLDER, DATA_HORA) values (:HASH, :FOLDER, :DATA_HORA)");
    for (const std::string& f : folders) {
        TFolderScanEnv::Age(f, 86400);
        q.ParamByName("HASH").AsString(MD5StringHex(f));
        q.ParamByName("FOLDER").AsString(f);
        q.ParamByName("DATA_HORA").AsString(when);
        q.ExecQuery();
    }
    tr.Commit();
}

void BM_FindUnchangedTree(benchmark::State& state) {
    BuildUnchangedTree();
    for (auto _ : state) {
        int rc = RunAndWait("/bin/sh", {"-c", "find \"$0\" > /dev/null", TreeRoot()}, "");
        if (rc != 0) state.SkipWithError("find failed");
    }
}

void BM_RescanUnchangedTree(benchmark::State& state) {
    BuildUnchangedTree();
    TFolderScanEnv& env = Env();
    for (auto _ : state) {
        int n = env.Scan(TreeRoot());
        if (n != 0) state.SkipWithError("the unchanged tree gave documents");
    }
    if (env.Recogniser->Calls.load() != 0) state.SkipWithError("a file of the unchanged tree was read");
}

std::vector<std::string> WriteCapturePdfs(const std::string& folder, int count, int round) {
    std::vector<const TFederalSample*> onePage;
    for (const TFederalSample& s : FederalSamples())
        if (s.Pages.size() == 1) onePage.push_back(&s);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const TFederalSample& s = *onePage[static_cast<size_t>(i) % onePage.size()];
        std::vector<TTestPdfPage> pages = s.Pages;
        pages[0].Texts.push_back({20, 12, 6, "copia " + std::to_string(round) + "-" + std::to_string(i)});
        std::string path = folder + "/" + s.Name + "_" + std::to_string(i) + ".pdf";
        WriteTestPdf(path, pages);
        TFolderScanEnv::Age(path, 60);
        paths.push_back(path);
    }
    return paths;
}

void BM_Capture200TextPdfs(benchmark::State& state) {
    TFolderScanEnv& env = Env();
    int documents = 0;
    int uploaded = 0;
    static int round = 0;   // every run on new folders and new contents
    for (auto _ : state) {
        state.PauseTiming();
        std::string capture = env.Root() + "/captura" + std::to_string(round);
        fs::create_directories(capture);
        WriteCapturePdfs(capture, 200, round++);
        size_t before = env.svc.RequestCount();
        state.ResumeTiming();
        // Capture checks until the folder holds no PDF.
        for (int task = 0; task < 40; ++task) {
            TUpload t;
            t.Kind = ekGuia;
            t.UpIndex = task;
            t.Folder = capture;
            t.PastaCaptura = capture;
            t.Instancia = 1;
            TdmExportFolder m;
            env.Wire(m, t);
            m.Recogniser = std::make_shared<TEngineRecogniser>();
            m.DoExport();
            bool left = false;
            for (const auto& e : fs::directory_iterator(capture))
                if (e.is_regular_file()) left = true;
            if (!left) break;
        }
        state.PauseTiming();
        documents += 200;
        auto requests = env.svc.Requests();
        for (size_t i = before; i < requests.size(); ++i) uploaded += static_cast<int>(requests[i].Files().size());
        state.ResumeTiming();
    }
    state.counters["documents_per_second"] = benchmark::Counter(documents, benchmark::Counter::kIsRate);
    state.counters["uploaded"] = uploaded;
}

}  // namespace

BENCHMARK(BM_FindUnchangedTree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RescanUnchangedTree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Capture200TextPdfs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
