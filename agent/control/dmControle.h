#pragma once
// The agent's scheduler: the upload queue, the rules of what may be queued
// and what may start, the worker threads that run one export module per
// task, the timers and the capture-folder watch that create work, and the
// three locks everything else uses. The settings part is TdmControleSettings.
//
// Threads. Timers, the folder watch, queueing and dispatch belong to the
// main thread (the thread that created the scheduler, running Qt's loop).
// Each started task runs on its own std::thread, kept joinable until it is
// joined. A worker never touches the live settings: it gets a snapshot taken
// at dispatch. What a worker asks of the main thread (the folders timer's
// interval, the next capture check, the dispatch of the registration queued
// after the one that ended) is posted to it. The options dialog's folder
// re-analysis runs on a thread of its own, joined at shutdown like a worker.
//
// Locks. QueueLock guards the queue, the running-module list and the task
// flags' transitions; LocalDbLock serialises the modules' local-database
// writes; IniLock (inherited) guards "vantor.ini" and the data logs. The only
// nesting is IniLock then QueueLock. The main thread never processes events
// while holding one of them. The state QueueLock and workersLock_ guard is
// marked GUARDED_BY and checked by clang's analysis (scripts/thread-safety.sh);
// code that reads it takes the lock through TRecursiveLock.
#include "settings/ControleSettings.h"
#include "control/ExportModules.h"
#include "control/SchedulerTimer.h"
#include "export/ExportTypes.h"
#include "KivDatabase.h"
#include "ThreadSafety.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QObject;
class QFileSystemWatcher;
class TLogCenter;
class TdmFireBird;
class TdmCustomExportData;

inline bool IsFolderKind(int kind) { return kind == ekGuia; }
inline bool IsRegistrationKind(int kind) { return kind == ekClientes || (kind >= ekUsuarios && kind <= ekVersao); }

struct TControleOptions {
    bool PlaceTools = true;   // place the OCR tools next to the program at creation
};

// What a worker is given besides its task, taken on the main thread when
// the task is dispatched.
struct TTaskContext {
    TAgentSettings Settings;
    std::string LocalDatabaseName;
    std::vector<std::string> LocalDatabaseParams;
};

// Starts a dispatched task. The default starts a worker thread that runs
// RunExportTask; tests record the tasks instead. Called with QueueLock held:
// it must not wait for a worker.
using TTaskLauncher = std::function<void(TUpload& task, const TTaskContext& context)>;

class TdmControle : public TdmControleSettings {
public:
    static constexpr int ShutdownWaitCycles = 301;
    static constexpr uint64_t LimitTimeExpire = 14400000;   // 4 hours
    static constexpr int FoldersIntervalFast = 60000;

    // Creation: start-check timer on, locks, tool placement, queue, log
    // centre, local database module. Needs a QCoreApplication for its timers
    // and folder watch to fire.
    explicit TdmControle(std::string programFolder = "", std::string programFileName = "",
                         TControleOptions options = {});
    ~TdmControle() override;

    TRecursiveMutex QueueLock;
    TRecursiveMutex LocalDbLock;
    std::unique_ptr<TLogCenter> Log;
    std::unique_ptr<TdmFireBird> dmFireBird;
    std::atomic<bool> Closing{false};
    // The in-memory task list: TIPO_ENVIO, ENVIADO, DATA_HORA. Open from
    // creation to shutdown; nothing fills it (the queue is Uploads).
    TKivMemoryData FILA;

    TSchedulerTimer tmChecaFila;      // 30 s: DispatchQueue
    TSchedulerTimer tmCadastros;      // 15 min: registrations, 07:00-20:00
    TSchedulerTimer tmFolders;        // 10 min (1 min once a scan asked): folders, then the capture check
    TSchedulerTimer tmVersion;        // 1 min, then hourly: the version heartbeat
    TSchedulerTimer tmStartCheck;     // once, 1 min after creation: folders
    TSchedulerTimer tmFolderMonitor;  // never used
    // The monitor window's switch-off of the five timers.
    void DisableTimers();

    void tmChecaFilaTimer();
    void tmCadastrosTimer();
    void tmFoldersTimer();
    void tmVersionTimer();
    void tmStartCheckTimer();
    void FolderMonitorChange();
    // The folder the capture watch follows (empty when none).
    std::string WatchedFolder() const;

    // ---- Queue (the caller holds QueueLock unless stated; each takes it too) ----
    // Queues a task when the rules allow; returns its index, or -1.
    int AddUpload(TExportKind kind, const std::string& folder);
    // Starts the tasks that may start. Main thread.
    void DispatchQueue();
    int AddUploadToList(std::unique_ptr<TUpload> task);
    // The slot's task (nullptr for an emptied slot); an index outside the
    // queue raises "Não Existe o index: " + the index.
    TUpload* GetUpload(int index);
    bool IsUploadSlot(int index);
    // Frees the slot's task and empties the slot (no-op for an empty slot).
    void RemoveUpload(int index);
    int UploadSlotCount();
    // Unfinished folder-kind tasks of the folder (started or not), up to N.
    int CountCaptureTasks(const std::string& folder);
    // N or more folder-kind tasks of the folder are started and unfinished.
    bool FolderInstancesFull(const std::string& folder);
    bool IsCadastroRunning();
    // The lowest instance 1..N not taken; 0 when all are.
    int FirstFreeInstance(const std::vector<int>& taken);
    void CheckTaskExpiry(TUpload& task);
    // Tasks queued or running (started and unfinished).
    int PendingTaskCount();
    int RunningModuleCount();

    static std::string FormatElapsed(uint64_t milliseconds);
    static bool InNightPause();        // "2230" to "2259" of the settable clock
    static bool InOfficeHours();       // "0800" to "1800"
    static bool InRegistrationsWindow();   // 07:00:00 to 20:00:00

    // ---- Triggers (main thread) ----
    void IniciarLeituraPastaCapturaInstantanea();
    void CheckFolders();
    void EnqueueCadastros();
    // The options dialog's re-analysis: runs reset(folder) on a thread of its
    // own, then has the main thread queue a scan of the folder (also in the
    // night pause) and dispatch.
    void StartFolderReanalysis(const std::string& folder, std::function<void(const std::string&)> reset);

    // ---- Workers ----
    // The worker body: creates the kind's module, gives it the context,
    // runs DoExport and frees it; on an error logs it and drops the task.
    void RunExportTask(TUpload& task, const TTaskContext& context);
    void SetLauncher(TTaskLauncher launcher);
    void SetExportModule(TExportKind kind, TExportModuleInfo info);
    // What a module of this scheduler is made with: the settings snapshot,
    // the three locks, the log centre, the program folder, the local
    // database, the queue removal, the folders timer's request and the
    // program's end (Ending). Main
    // thread (the settings are read here); the context may be used on any
    // thread after. task is the task the module runs, if any.
    TExportContext ModuleContext(TUpload* task = nullptr);
    // A module of class M made with ModuleContext() (main thread).
    template <class M>
    std::unique_ptr<M> NewModule() {
        return std::make_unique<M>(ModuleContext());
    }
    // Runs fn on the main thread (queued; dropped when the scheduler goes).
    void PostToMainThread(std::function<void()> fn);
    // Worker-safe: the folders timer's interval changes on the main thread.
    void RequestFoldersTimerInterval(int interval);

    // ---- Settings hooks ----
    bool SetCaptureFolder(const std::string& folder) override;
    void SetLocalFirebirdPort(const std::string& port) override;

    // ---- Shutdown ----
    // The program is ending (any thread; Shutdown runs it first): nothing
    // more is dispatched, every started task is told to stop, running walks
    // and exports stop between two files or rows, posts in flight are given
    // up and OCR programs are ended (StopProgramRuns). Idempotent.
    void RequestStop();
    // Set by RequestStop; modules and walks of the program read it.
    const std::atomic<bool>& Ending() const { return shuttingDown_; }
    // The pause between two cycles of the shutdown wait (tests count them).
    std::function<void(int milliseconds)> SleepMs;
    // Cycles of one second while a running module's task is unfinished, at
    // most ShutdownWaitCycles; returns the number of cycles.
    int WaitForRunningModules();
    // RequestStop, then stops the timers and the watch, waits, joins every
    // worker (the re-analysis thread too), then frees the modules, the local
    // database module, the log centre and the queue. Idempotent; the
    // destructor runs it.
    void Shutdown();

private:
    struct TRunningSlot {
        TdmCustomExportData* Module = nullptr;
        TUpload* Task = nullptr;   // cleared when the task is removed
    };
    struct TWorker {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Done;
    };
    void StartWorker(TUpload& task, const TTaskContext& context);
    void StartThread(std::function<void()> body);
    void ReapWorkers();
    void JoinWorkers();
    TTaskContext MakeTaskContext();
    // The module context of a task (null: none) from what was taken at dispatch.
    TExportContext ModuleContext(TUpload* task, const TTaskContext& taken);
    int FolderLimit() const;
    int StartedScans(const std::string& folder);
    void ShowLine(const std::string& text);
    void LogLine(const std::string& text);
    void ShowAndLog(const std::string& text);
    // Called by a worker once its folder scan no longer counts as unfinished
    // (finished or dropped): queues the capture check owed by a check refused
    // meanwhile, or asked for by a capture scan cut at its batch limit.
    void FolderScanEnded(bool moreToRead);

    std::vector<std::unique_ptr<TUpload>> uploads_ GUARDED_BY(QueueLock);
    std::vector<TRunningSlot> runningModules_ GUARDED_BY(QueueLock);
    TExportModuleInfo modules_[ekUltimo + 1] GUARDED_BY(QueueLock);
    TTaskLauncher launcher_ GUARDED_BY(QueueLock);
    TMutex workersLock_;
    std::vector<TWorker> workers_ GUARDED_BY(workersLock_);
    std::unique_ptr<QObject> mainContext_;
    std::unique_ptr<QFileSystemWatcher> folderMonitor_;
    std::atomic<bool> shuttingDown_{false};
    // A capture check was refused because a capture scan was unfinished: the
    // scan may have listed the folder before the change. Guarded by QueueLock.
    bool captureCheckOwed_ GUARDED_BY(QueueLock) = false;
    bool shutDown_ = false;
};
