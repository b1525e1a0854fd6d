// Stress of the queue with real worker threads, built with ThreadSanitizer:
// the main thread queues, dispatches and checks expiry while workers create,
// run and free modules and remove their tasks, then shuts down with workers
// still running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "ControleUtils.h"
#include "ExportStub.h"
#include "TestTempDir.h"
#include "control/dmControle.h"
#include "localdb/dmFireBird.h"

namespace {

std::atomic<int> created{0};
std::atomic<int> destroyed{0};

// A module that fails at its local connection (there is none), which runs
// the whole failure path: task removal from the worker, logging, freeing.
class TdmStressModule : public TdmExportStub {
public:
    TdmStressModule(TExportKind kind, const TExportContext& context) : TdmExportStub(kind, context) { ++created; }
    ~TdmStressModule() override { ++destroyed; }
};

TExportModuleInfo StressModule(TExportKind kind, bool throwAtCreation) {
    return {"dmStress", [kind, throwAtCreation](const TExportContext& context) -> std::unique_ptr<TdmCustomExportData> {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (throwAtCreation) throw EKivException("sem módulo");
                return std::make_unique<TdmStressModule>(kind, context);
            }};
}

}  // namespace

TEST(SchedulerStress, QueueDispatchAndWorkersRaceFree) {
    TTestTempDir dir;
    const std::string root = dir.Path() + "/";
    LocalDbBusy = false;
    {
        TdmControle ctl(root, "agent", TControleOptions{false});
        ctl.DisableTimers();
        ctl.Documento = "11222333000181";
        ctl.SincronizaObrigacao = true;
        ctl.SincronizaCliente = true;
        ctl.FolderLimitCount = 3;
        for (int i = 0; i < 4; ++i) {
            std::filesystem::create_directories(root + "f" + std::to_string(i));
            ctl.Folders.Add(root + "f" + std::to_string(i));
        }
        for (int k = ekClientes; k <= ekVersao; ++k)
            ctl.SetExportModule(static_cast<TExportKind>(k), StressModule(static_cast<TExportKind>(k), k == ekDocumentos));
        int sleeps = 0;
        ctl.SleepMs = [&](int) { ++sleeps; std::this_thread::sleep_for(std::chrono::milliseconds(2)); };

        for (int round = 0; round < 300; ++round) {
            ctl.CheckFolders();
            if (round % 5 == 0) ctl.EnqueueCadastros();
            ctl.DispatchQueue();
            ctl.tmVersionTimer();
            {
                // Started and unfinished: at most N scans per folder, one registration.
                std::lock_guard<std::recursive_mutex> lock(ctl.QueueLock);
                std::map<std::string, int> scans;
                int registrations = 0;
                for (int i = 0; i < ctl.UploadSlotCount(); ++i) {
                    TUpload* t = ctl.GetUpload(i);
                    if (!t || !t->Status.Started || t->Status.Finished) continue;
                    if (IsFolderKind(t->Kind))
                        ++scans[t->Folder];
                    else
                        ++registrations;
                }
                EXPECT_LE(registrations, 1);
                for (const auto& [folder, n] : scans) EXPECT_LE(n, 3) << folder;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // Drain, then stop with a last batch still running.
        // The bound is only against a hang: on a loaded machine under the
        // sanitizer the drain takes over a minute.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < giveUp && (ctl.PendingTaskCount() > 0 || ctl.RunningModuleCount() > 0)) {
            ctl.DispatchQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(ctl.PendingTaskCount(), 0);
        ctl.CheckFolders();
        ctl.DispatchQueue();
        ctl.Shutdown();
        EXPECT_EQ(ctl.RunningModuleCount(), 0);
    }
    EXPECT_GT(created.load(), 0);
    EXPECT_EQ(created.load(), destroyed.load());
}
