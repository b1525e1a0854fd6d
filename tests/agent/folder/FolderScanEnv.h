#pragma once
// A folder-scan module wired to a real local database (the agent's own
// schema), the fake web service and a recogniser the test controls.
#include "ControleUtils.h"
#include "ExportTestWiring.h"
#include "FakeWebService.h"
#include "FbTestEnv.h"
#include "KivDate.h"
#include "MD5Digest2002.h"
#include "folder/ExportFolder.h"
#include "folder/FolderClaims.h"
#include "folder/ScanMemory.h"
#include "localdb/dmFireBird.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

// Answers by file name; other files get Default.
class TFakeRecogniser : public IDocumentRecogniser {
public:
    TFakeRecogniser() {
        Default.Guia.TipoGuia = 30;
        Default.Guia.Documento = "12.345.678/0001-90";
        Default.Guia.Periodo = EncodeDate(2024, 1, 31);
        Default.Guia.Descricao = "DATA_BAIXA=10/02/2024;";
        Default.Text = "texto";
    }
    TRecognitionResult Recognise(const std::string& fsPath, bool, const std::string&) override {
        ++Calls;
        int inside = ++Inside;
        for (int most = MostInside.load(); inside > most && !MostInside.compare_exchange_weak(most, inside);) {
        }
        if (DelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
        --Inside;
        std::lock_guard<std::mutex> lock(mutex_);
        Seen.push_back(fsPath);
        auto it = ByName.find(std::filesystem::path(fsPath).filename().string());
        return it == ByName.end() ? Default : it->second;
    }
    static TRecognitionResult Unrecognised(std::string text, std::string ocr) {
        TRecognitionResult r;
        r.Text = std::move(text);
        r.OcrText = std::move(ocr);
        return r;
    }
    TRecognitionResult Default;
    std::map<std::string, TRecognitionResult> ByName;
    std::vector<std::string> Seen;
    std::atomic<int> Calls{0};
    std::atomic<int> Inside{0}, MostInside{0};   // calls running now, and the most at once
    int DelayMs = 0;

private:
    std::mutex mutex_;
};

class TFolderScanEnv {
public:
    TFolderScanEnv() {
        // Claims are the process's own: a test run in the same process
        // after another starts without that one's.
        FolderClaims::ClearFileTemp();
        FolderClaims::ClearFolderTemp();
        ForgetScanMemory();
        dm.Port = "3050";
        dm.UserName = FbTestEnv::User();
        dm.LocalFbPassword = FbTestEnv::Password();
        dm.Log = &log;
        dm.PrepareLocalDatabase();
        // The gateway echoes every fingerprint it stored.
        svc.Respond([](const TFakeRequest& r) { return TFakeReply::Positive(TFakeWebService::HashesInData(r)); });
        std::filesystem::create_directories(Root());
    }
    ~TFolderScanEnv() {
        try {
            FbTestEnv::Drop(dm.ConnectionName());
        } catch (...) {
        }
        std::error_code ec;
        std::filesystem::remove_all(folder.Path() + "Log", ec);
        std::filesystem::remove_all(folder.Path() + "tree", ec);
    }

    // The tree under test (folders are Windows-1252 text in the settings).
    std::string Root() const { return folder.Path() + "tree"; }

    // What the process's scans learnt of files and of FILES, forgotten: for
    // a test that changes the database behind the scans' back, as a new
    // process would start.
    static void ForgetScanMemory() {
        TFingerprintMemory::Process().Clear();
        TFilesAnswers::Process().Clear();
        TPassedFolders::Process().Clear();
    }

    // What the env's modules are made with, for the task.
    TExportContext Context(TUpload& task) {
        TExportContext c;
        WireToTestService(c, dm.ConnectionName(), dm.FDataBase.Params, svc);
        c.Settings.SincronizaObrigacao = true;
        c.Settings.FolderLimitCount = Instances;
        c.Settings.GDrive = GDrive;
        c.Upload = &task;
        c.Log = &log;
        c.LocalDbLock = &localDbLock;
        c.QueueLock = &queueLock;
        c.IniLock = &iniLock;
        c.ProgramFolder = folder.Path();
        c.RemoveUpload = [](int) {};
        c.RequestFoldersTimerInterval = [this](int ms) {
            if (ms == 60000) ++fastInterval;
        };
        return c;
    }
    // The env's scan options.
    TFolderScanOptions Options() const {
        TFolderScanOptions o;
        o.QuietSeconds = QuietSeconds;
        o.Recogniser = Recogniser;
        o.StatusAheadThreads = StatusAheadThreads;
        return o;
    }
    // A folder module made whole, with a shorter HTTP stall timeout than the
    // product's. Not shorter still: the fake service takes uploads of tens of
    // megabytes, which a loaded machine can leave unread for seconds.
    static std::unique_ptr<TdmExportFolder> Make(const TExportContext& context, TFolderScanOptions options) {
        auto m = std::make_unique<TdmExportFolder>(context, std::move(options));
        m->IdHTTP.LowSpeedTimeSec = 30;
        return m;
    }
    // One for the task, from Context(task) and the env's options changed by `tune`.
    std::unique_ptr<TdmExportFolder> Make(TUpload& task, const std::function<void(TFolderScanOptions&)>& tune = {}) {
        TFolderScanOptions options = Options();
        if (tune) tune(options);
        return Make(Context(task), std::move(options));
    }

    // Runs one scan task of folder (capture mode when capture is set) and
    // returns the documents the module collected.
    int Scan(const std::string& taskFolder, int instance = 1, const std::string& capture = "",
             const std::string& retorno = "") {
        TUpload task;
        task.Kind = ekGuia;
        task.UpIndex = ++tasks;
        task.Folder = taskFolder;
        task.Instancia = instance;
        task.PastaCaptura = capture;
        task.PastaRetorno = retorno;
        auto m = Make(task);
        m->DoExport();
        if (task.RecheckDelayMs > 0) ++recheck;
        moreToRead = task.MoreToRead.load();
        return m->Count;
    }

    // Records the file as sent, as an earlier run would have.
    void RecordSentBefore(const std::string& path) {
        TUpload task;
        task.Folder = Root();
        auto m = Make(task);
        m->ConnectDatabases();
        m->FilesRecord(MD5FileHex(path), path);
        m->DisconnectDatabases();
    }

    // Rows of a query as "a|b|c" lines.
    std::vector<std::string> Rows(const std::string& sql) { return FbTestEnv::Rows(dm.ConnectionName(), sql); }
    int CountRows(const std::string& sql) { return static_cast<int>(Rows(sql).size()); }

    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Moves a file's or folder's modification time back by the given seconds.
    static void Age(const std::string& path, int seconds) {
        struct timespec t[2];
        clock_gettime(CLOCK_REALTIME, &t[0]);
        t[0].tv_sec -= seconds;
        t[1] = t[0];
        utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW);
    }

    FbTestEnv::TempFolder folder;
    TLogCenter log{folder.Path()};
    TdmFireBird dm{folder.Path()};
    TFakeWebService svc;
    std::shared_ptr<TFakeRecogniser> Recogniser = std::make_shared<TFakeRecogniser>();
    TRecursiveMutex localDbLock, queueLock, iniLock;
    int Instances = 1;
    int QuietSeconds = 0;
    unsigned StatusAheadThreads = TFolderScanOptions().StatusAheadThreads;
    std::string GDrive;
    // Scan runs on several threads at once in some tests.
    std::atomic<int> tasks{0};
    std::atomic<int> fastInterval{0};
    std::atomic<int> recheck{0};
    std::atomic<bool> moreToRead{false};
};
