// Worker threads against the real local database: the shutdown wait, the
// follow-ups of a capture scan (batch limit, file being written, a check
// refused while it ran), and the headless driver.
#include "SchedulerFixture.h"

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <sys/wait.h>
#include <thread>

#include "DayTime.h"
#include "FbTestEnv.h"
#include "KivText.h"
#include "export/CustomExportData.h"

using namespace scheduler_test;

namespace {

// A folder module whose scan is a callback.
class TdmTestScan : public TdmCustomExportData {
public:
    // BuildData runs the given callback, on the scheduler's worker in these tests. It then reports
    // no data and returns an empty JSON array, so the export has nothing to send. Modulo starts as
    // ekGuia, and callers may override it.
    TdmTestScan(const TExportContext& context, std::function<void(TdmTestScan&)> scan)
        : TdmCustomExportData(context), scan_(std::move(scan)) {
        Modulo = ekGuia;
        Dedupe = false;
    }
    std::string BuildData() override {
        if (scan_) scan_(*this);
        HasData = false;
        return "[]";
    }

private:
    std::function<void(TdmTestScan&)> scan_;
};

// Opens the named database with the test environment's connection parameters and drops it. An
// exception is reported by TearDown as a test failure.
void DropDatabase(const std::string& name) {
    TFbDatabase db;
    db.DatabaseName = name;
    db.Params = FbTestEnv::ConnectParams();
    db.Open();
    db.DropDatabase();
}

// Removes everything inside the folder but keeps the folder itself. Errors are swallowed through
// the error_code so a half-cleared folder does not abort TearDown.
void ClearFolder(const std::string& path) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) std::filesystem::remove_all(e.path(), ec);
}

class SchedulerWorkerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    // Cases call TearDown and SetUp, so each one gets a fresh controller with its timers off; only
    // the test's own calls dispatch. PrepareLocalDatabase creates the local database, and its
    // connection name is kept for TearDown.
    void SetUp() override {
        KeepClearOfNightPause();
        LocalDbBusy = false;
        ctl = std::make_unique<TdmControle>(folder.Path(), "agent", TControleOptions{false});
        ctl->DisableTimers();
        ctl->Documento = "11222333000181";
        ctl->SincronizaObrigacao = true;
        ctl->Log->SetMonitorSink(sink);
        ctl->Log->SetMonitorEnabled(true);
        ctl->dmFireBird->UserName = FbTestEnv::User();
        ctl->dmFireBird->LocalFbPassword = FbTestEnv::Password();
        ctl->dmFireBird->PrepareLocalDatabase();
        databaseName = ctl->dmFireBird->ConnectionName();
    }

    void TearDown() override {
        // The controller is destroyed first, so its connection is gone before the database is
        // dropped.
        ctl.reset();
        try {
            DropDatabase(databaseName);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message;
        }
        ClearFolder(folder.Path());
    }

    // Lets the main loop run until nothing is queued or running.
    void RunUntilIdle() {
        for (int i = 0; i < 2000; ++i) {
            ctl->DispatchQueue();
            QCoreApplication::processEvents();
            if (ctl->PendingTaskCount() == 0 && ctl->RunningModuleCount() == 0) {
                QCoreApplication::processEvents();
                if (ctl->PendingTaskCount() == 0 && ctl->RunningModuleCount() == 0) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FAIL() << "the queue never emptied";
    }

    FbTestEnv::TempFolder folder;
    std::shared_ptr<LineSink> sink = std::make_shared<LineSink>();
    std::unique_ptr<TdmControle> ctl;
    std::string databaseName;
};

}  // namespace

// Shutdown sets Stop on the blocked scan and waits in 1000 ms SleepMs pauses while the module
// runs. Releasing the scan at the third pause gives four pauses in all. Releasing only at
// ShutdownWaitCycles makes the wait use exactly that many.
TEST_F(SchedulerWorkerTest, ShutdownStopsTheScanAndWaitsAtMost301Cycles) {
    struct Case {
        int releaseAt;    // the scan ends after this many pauses of the wait
        int cycles;
    } cases[] = {{3, 4}, {TdmControle::ShutdownWaitCycles, TdmControle::ShutdownWaitCycles}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.releaseAt);
        TearDown();
        SetUp();
        std::mutex m;
        std::condition_variable cv;
        bool entered = false, released = false, sawStop = false;
        // The scan signals entered, then blocks until released, so it is surely running when
        // Shutdown begins. sawStop records whether Stop was already set when it woke.
        ctl->SetExportModule(ekGuia, {"dmExportFolder", [&](const TExportContext& context) {
                                          return std::make_unique<TdmTestScan>(context, [&](TdmTestScan& module) {
                                              std::unique_lock<std::mutex> lock(m);
                                              entered = true;
                                              cv.notify_all();
                                              cv.wait(lock, [&] { return released; });
                                              sawStop = module.Upload->Stop;
                                          });
                                      }});
        const std::string a = folder.Path() + "a";
        std::filesystem::create_directories(a);
        ASSERT_GE(ctl->AddUpload(ekGuia, a), 0);
        ctl->DispatchQueue();
        {
            std::unique_lock<std::mutex> lock(m);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
        }
        int sleeps = 0;
        // The hook is installed only after the scan is running, so each count is a shutdown pause.
        // At the release pause it polls up to 3000 × 5 ms for the module to leave the running list
        // before the wait checks again.
        ctl->SleepMs = [&](int ms) {
            EXPECT_EQ(ms, 1000);
            if (++sleeps != k.releaseAt) return;
            {
                std::lock_guard<std::mutex> lock(m);
                released = true;
            }
            cv.notify_all();
            for (int i = 0; i < 3000 && ctl->RunningModuleCount() > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        ctl->Shutdown();
        EXPECT_EQ(sleeps, k.cycles);
        EXPECT_TRUE(sawStop);
    }
}

// MoreToRead set on the first scan makes another capture scan run after it ends. Without it only
// one runs. Each scan asks from its worker for the fast folders interval, which RunUntilIdle's
// event rounds then apply.
TEST_F(SchedulerWorkerTest, CaptureScanCutAtItsBatchLimitQueuesTheNextCheck) {
    for (bool more : {true, false}) {
        SCOPED_TRACE(more ? "batch limit reached" : "drop read to the end");
        TearDown();
        SetUp();
        std::atomic<int> scans{0};
        ctl->SetExportModule(ekGuia, {"dmExportFolder", [&, more](const TExportContext& context) {
                                          return std::make_unique<TdmTestScan>(context, [&, more](TdmTestScan& module) {
                                              if (scans++ == 0 && more) module.Upload->MoreToRead = true;
                                              module.RequestFoldersTimerInterval(TdmControle::FoldersIntervalFast);
                                          });
                                      }});
        const std::string c = folder.Path() + "captura";
        std::filesystem::create_directories(c);
        ASSERT_TRUE(ctl->SetCaptureFolder(c));
        RunUntilIdle();
        EXPECT_EQ(scans, more ? 2 : 1);
        EXPECT_EQ(ctl->tmFolders.Interval(), TdmControle::FoldersIntervalFast);
        EXPECT_TRUE(sink->Has("GUIA: [1] Index(0) Destroy."));
    }
}

// RecheckDelayMs on the first scan defers the second scan rather than queuing it at once. The loop
// waits up to 800 × 10 ms, about eight seconds, for it.
TEST_F(SchedulerWorkerTest, CaptureScanThatLeftAFileBeingWrittenLooksAgainLater) {
    std::atomic<int> scans{0};
    ctl->SetExportModule(ekGuia, {"dmExportFolder", [&](const TExportContext& context) {
                                      return std::make_unique<TdmTestScan>(context, [&](TdmTestScan& module) {
                                          if (scans++ == 0) module.Upload->RecheckDelayMs = 1000;
                                      });
                                  }});
    const std::string c = folder.Path() + "captura";
    std::filesystem::create_directories(c);
    ASSERT_TRUE(ctl->SetCaptureFolder(c));
    RunUntilIdle();
    EXPECT_EQ(scans, 1);   // not at once: the file needs time to settle
    for (int i = 0; i < 800 && scans < 2; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    RunUntilIdle();
    EXPECT_EQ(scans, 2);
}

// The worker blocks on the promise until the main thread has run FolderMonitorChange, so the check
// surely happens while the scan is unfinished. Two scans show that the refused check became a
// follow-up.
TEST_F(SchedulerWorkerTest, CaptureCheckRefusedDuringTheScanRunsWhenTheScanEnds) {
    std::atomic<int> scans{0};
    ctl->SetExportModule(ekGuia, {"dmExportFolder", [&](const TExportContext& context) {
                                      return std::make_unique<TdmTestScan>(context, [&](TdmTestScan&) {
                                          if (scans++ != 0) return;
                                          // A file arrives once the walk has listed the folder: the
                                          // watch's check runs on the main thread meanwhile.
                                          std::promise<void> checked;
                                          ctl->PostToMainThread([&] {
                                              ctl->FolderMonitorChange();
                                              checked.set_value();
                                          });
                                          checked.get_future().wait();
                                      });
                                  }});
    const std::string c = folder.Path() + "captura";
    std::filesystem::create_directories(c);
    ASSERT_TRUE(ctl->SetCaptureFolder(c));
    RunUntilIdle();
    EXPECT_EQ(scans, 2);
}

TEST_F(SchedulerWorkerTest, HeadlessDriverRunsTheChosenTriggers) {
    const std::string driver = AGENT_RUN_PATH;
    if (!std::filesystem::exists(driver)) GTEST_SKIP() << "agent-run is not built";
    // The test's own controller is destroyed before the driver works on the same program folder.
    ctl.reset();
    const std::string monitored = folder.Path() + "monitorada";
    const std::string capture = folder.Path() + "captura";
    std::filesystem::create_directories(monitored);
    std::filesystem::create_directories(capture);
    {
        std::ofstream ini(folder.Path() + "vantor.ini");
        ini << "[VANTOR]\nPORT_LOCALHOST_FB=3050\nSENHA_PADRAO_FB=" << FbTestEnv::Password()
            << "\nCHAVE_ACESSO=chave\nDOCUMENTO=11222333000181\nUSUARIO=ana\nSINCRONIZA_CLIENTE=S\n"
            << "SINCRONIZA_OBRIGACAO=S\nFOLDER_COUNT=1\nFOLDER_INDEX_0=" << monitored
            << "\nPASTA_CAPTURA=" << capture << "\nURL_SERVICO=http://127.0.0.1:9\n";
    }
    // stderr is merged into the read output so the expected log lines can be found in one string.
    const std::string command = driver + " " + folder.Path() + " --capture --scan --registrations 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // The capture check, two instances of the monitored folder, the six registrations, each run and freed
    // (the registrations end in their failure path: no product database, and no service at that address).
    for (const std::string& line :
         {"IniciarLeituraPastaCapturaInstantanea: " + capture, std::string("GUIA [1] AddLista Upload UpIndex:1 "),
          std::string("GUIA [2] AddLista Upload UpIndex:2 "), std::string("GUIA: [1] Index(0) Destroy."),
          std::string("GUIA: [2] Index(2) Destroy."), std::string("CLIENTES PostData Erro(3):"),
          std::string("CLIENTESdmExportCadastroCliente DoExport Erro(3):"), std::string("VERSAO PostData Erro(8):"),
          std::string("VERSAOdmExportVersion DoExport Erro(8):")})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "Log/Data/DATA.FDB"));
}

// A task whose module cannot be created leaves the running list alone: the
// scan already running keeps its slot (and so is stopped and waited for at
// shutdown).
TEST_F(SchedulerWorkerTest, ModuleThatCannotBeCreatedLeavesOtherRunningModulesListed) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, released = false;
    ctl->SetExportModule(ekGuia, {"dmExportFolder", [&](const TExportContext& context) {
                                      return std::make_unique<TdmTestScan>(context, [&](TdmTestScan&) {
                                          std::unique_lock<std::mutex> lock(m);
                                          entered = true;
                                          cv.notify_all();
                                          cv.wait(lock, [&] { return released; });
                                      });
                                  }});
    // This factory throws while the scan is held, so the version task fails without ever being
    // listed as running.
    ctl->SetExportModule(ekVersao, {"dmExportVersion", [](const TExportContext&) -> std::unique_ptr<TdmCustomExportData> {
                                        throw EKivException("no module");
                                    }});
    const std::string a = folder.Path() + "a";
    std::filesystem::create_directories(a);
    ASSERT_GE(ctl->AddUpload(ekGuia, a), 0);
    ctl->DispatchQueue();
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
    }
    ASSERT_GE(ctl->AddUpload(ekVersao, ""), 0);
    for (int i = 0; i < 2000 && ctl->PendingTaskCount() > 1; ++i) {
        ctl->DispatchQueue();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Pending drops from two to one and one module stays running, so the failed creation removed
    // only its own task. Releasing the scan then lets RunUntilIdle drain.
    ASSERT_EQ(ctl->PendingTaskCount(), 1);   // the failed task is gone, the scan remains
    EXPECT_EQ(ctl->RunningModuleCount(), 1);
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    cv.notify_all();
    RunUntilIdle();
}

// The options dialog's "Iniciar agora" queues the six registration exports
// and dispatches once; the timers stay off. Each export that ends starts the
// next one queued: all six run, one at a time, in queue order.
TEST_F(SchedulerWorkerTest, OneDispatchRunsTheSixRegistrationExportsInTurn) {
    // Each module records its kind and raises a running counter. The 20 ms sleep widens the window
    // in which an overlap would be seen. A single DispatchQueue call must be enough, since each
    // ending export starts the next and the queue timer stays off.
    const std::vector<TExportKind> order{ekClientes, ekUsuarios, ekImpostoLedgra, ekDocumentos, ekProtocoloDigi, ekVersao};
    std::mutex m;
    std::vector<TExportKind> ran;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (TExportKind kind : order)
        ctl->SetExportModule(kind, {"dmTest", [&, kind](const TExportContext& context) {
                                        auto module = std::make_unique<TdmTestScan>(context, [&, kind](TdmTestScan&) {
                                            if (++running > 1) overlapped = true;
                                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                            {
                                                std::lock_guard<std::mutex> lock(m);
                                                ran.push_back(kind);
                                            }
                                            --running;
                                        });
                                        // This replaces the constructor's ekGuia so each module
                                        // reports its own registration kind.
                                        module->Modulo = kind;
                                        return module;
                                    }});
    // In the scheduler tests EnqueueCadastros added nothing with SincronizaCliente off, so it is
    // switched on here.
    ctl->SincronizaCliente = true;
    ctl->EnqueueCadastros();
    ctl->DispatchQueue();
    auto done = [&] {
        std::lock_guard<std::mutex> lock(m);
        return ran.size() == order.size() && ctl->PendingTaskCount() == 0 && ctl->RunningModuleCount() == 0;
    };
    for (int i = 0; i < 3000 && !done(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(ran, order);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(ctl->tmChecaFila.Enabled());
}
