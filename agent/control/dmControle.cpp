/*
 * Implements the scheduler. Timers and the capture-folder watch call triggers that queue tasks
 * through AddUpload, and DispatchQueue marks queued tasks started and hands each to launcher_,
 * which by default starts a worker thread running RunExportTask. uploads_ keeps tasks at fixed
 * indexes: removed tasks leave empty slots. runningModules_ pairs each live module with its task,
 * and both are read and changed under QueueLock. Workers reach the main thread only through
 * PostToMainThread, and those posts die with mainContext_. Shutdown keeps a strict order: stop
 * request, timers and watch off, wait for modules, join threads, then free the shared objects and
 * clear the queue.
 */
#include <cstdint>
#include "control/dmControle.h"

#include "ControleUtils.h"
#include "KivDate.h"
#include "KivText.h"
#include "KivTypes.h"
#include "KivUtils.h"
#include "export/CustomExportData.h"
#include "folder/DocumentRecogniser.h"
#include "localdb/dmFireBird.h"
#include "pagetext/DocumentText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Folder settings are Windows-1252 texts; the file system's name is UTF-8.
bool FolderExists(const std::string& folder) {
    // The error_code overload makes a missing or unreadable path yield false instead of throwing.
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(AnsiToUtf8(folder), ec);
}

// The clock as "hhnn", compared as text.
bool ClockBetween(const char* from, const char* to) {
    // Both bounds are inclusive, so "2259" matches the whole minute 22:59, up to 22:59:59.
    const std::string t = FormatDateTime("hhnn", Now());
    return t >= from && t <= to;
}

void ProcessMainThreadEvents() {
    // Only the thread that owns the application pumps its events; from any other thread this does
    // nothing, and the shutdown wait then only sleeps.
    if (QCoreApplication::instance() && QCoreApplication::instance()->thread() == QThread::currentThread())
        QCoreApplication::processEvents();
}

// Workers run below the user interface.
void LowerThreadPriority() {
    // SYS_gettid gives the calling thread's id, so on Linux setpriority lowers only this thread,
    // to niceness 5, not the whole process.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
}

}  // namespace

TdmControle::TdmControle(std::string programFolder, std::string programFileName, TControleOptions options)
    : TdmControleSettings(std::move(programFolder), std::move(programFileName)),
      tmChecaFila(30000, true),
      tmCadastros(900000, true),
      tmFolders(600000, true),
      tmVersion(60000, true),
      tmStartCheck(60000, false),
      tmFolderMonitor(500, false),
      mainContext_(std::make_unique<QObject>()) {
    // Creation order: the start check, the locks (members), the tools, the
    // queue and the log centre, last the local database module.
    tmStartCheck.SetEnabled(true);
    // Placement messages are gathered here because the log centre does not exist yet; they are
    // written once it does.
    std::vector<std::string> placement;
    if (options.PlaceTools) PlaceOcrTools([&](const std::string& m) { placement.push_back(m); });
    // Every kind from 0 to ekUltimo gets its built-in module; SetExportModule can replace one
    // later.
    for (int k = 0; k <= ekUltimo; ++k) modules_[k] = BuiltInExportModule(static_cast<TExportKind>(k));
    // The default launcher; SetLauncher can replace it.
    launcher_ = [this](TUpload& task, const TTaskContext& context) { StartWorker(task, context); };
    SleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    Log = std::make_unique<TLogCenter>(ProgramFolder());
    FILA.Name = "FILA";
    FILA.FieldDefs = {{"TIPO_ENVIO", ftInteger}, {"ENVIADO", ftBoolean}, {"DATA_HORA", ftDateTime}};
    // Closed before opening so that the table opens with the field definitions just set.
    FILA.Close();
    FILA.Open();
    for (const std::string& m : placement) LogLine(m);
    // OCR output that a run killed with the program left behind holds a
    // client's text: it goes now.
    if (const int removed = RemoveLeftoverOcrOutput())
        LogLine("Removidos " + std::to_string(removed) +
                " arquivos temporários de OCR deixados por uma execução interrompida.");
    // Created after the log centre, which it is given straight away.
    dmFireBird = std::make_unique<TdmFireBird>(ProgramFolder());
    dmFireBird->Log = Log.get();
    dmFireBird->Port = LocalFbPort;

    // Handlers are set last, after everything they touch exists; a timer without a handler stays
    // unarmed, so none can fire before this point.
    tmChecaFila.SetOnTimer([this] { tmChecaFilaTimer(); });
    tmCadastros.SetOnTimer([this] { tmCadastrosTimer(); });
    tmFolders.SetOnTimer([this] { tmFoldersTimer(); });
    tmVersion.SetOnTimer([this] { tmVersionTimer(); });
    tmStartCheck.SetOnTimer([this] { tmStartCheckTimer(); });
}

// Shutdown returns at once when it has already run, so an earlier explicit call makes this a
// no-op.
TdmControle::~TdmControle() { Shutdown(); }

// ---- Logging ----

void TdmControle::ShowLine(const std::string& text) {
    // Log is null after Shutdown frees it; lines shown then are dropped.
    if (!Log) return;
    try {
        Log->ShowInMonitor(text);
    } catch (const std::exception&) {
    }
}

void TdmControle::LogLine(const std::string& text) {
    if (!Log) return;
    try {
        Log->WriteLog(text);
    } catch (const std::exception&) {
        // A log file that cannot be written never stops the scheduler.
    }
}

void TdmControle::ShowAndLog(const std::string& text) {
    ShowLine(text);
    LogLine(text);
}

// ---- Timers and watch ----

void TdmControle::DisableTimers() {
    tmChecaFila.SetEnabled(false);
    tmCadastros.SetEnabled(false);
    tmFolders.SetEnabled(false);
    tmVersion.SetEnabled(false);
    tmStartCheck.SetEnabled(false);
}

void TdmControle::tmChecaFilaTimer() { DispatchQueue(); }

void TdmControle::tmCadastrosTimer() {
    if (InRegistrationsWindow()) EnqueueCadastros();
}

void TdmControle::tmFoldersTimer() {
    CheckFolders();
    IniciarLeituraPastaCapturaInstantanea();
}

void TdmControle::tmVersionTimer() {
    {
        TRecursiveLock lock(QueueLock);
        AddUpload(ekVersao, "");
    }
    // The first heartbeat comes one minute after creation. SetInterval restarts the period and the
    // timer stays enabled, so later heartbeats come hourly.
    tmVersion.SetInterval(3600000);
}

void TdmControle::tmStartCheckTimer() {
    CheckFolders();
    // Disabling after the first tick makes this a single check one minute after creation.
    tmStartCheck.SetEnabled(false);
}

void TdmControle::FolderMonitorChange() { IniciarLeituraPastaCapturaInstantanea(); }

std::string TdmControle::WatchedFolder() const {
    if (!folderMonitor_) return {};
    QStringList dirs = folderMonitor_->directories();
    // QFile::encodeName turns the Qt path back into local 8-bit bytes. Only the first directory is
    // reported, and SetCaptureFolder keeps at most one.
    return dirs.isEmpty() ? std::string() : QFile::encodeName(dirs.first()).toStdString();
}

bool TdmControle::SetCaptureFolder(const std::string& folder) {
    // When the base class refuses the folder, the watch and the capture check are left as they
    // were.
    if (!TdmControleSettings::SetCaptureFolder(folder)) return false;
    if (!shuttingDown_) {
        // Created on first use. Its signal is tied to mainContext_, so the slot runs on the main
        // thread and the connection goes when that context is freed.
        if (!folderMonitor_) {
            folderMonitor_ = std::make_unique<QFileSystemWatcher>();
            QObject::connect(folderMonitor_.get(), &QFileSystemWatcher::directoryChanged, mainContext_.get(),
                             [this](const QString&) { FolderMonitorChange(); });
        }
        QStringList dirs = folderMonitor_->directories();
        // Old paths are removed so that only the new folder is watched.
        if (!dirs.isEmpty()) folderMonitor_->removePaths(dirs);
        // The setting is Windows-1252: it is converted to UTF-8 and then decoded as a file name
        // into a QString.
        folderMonitor_->addPath(QFile::decodeName(QByteArray::fromStdString(AnsiToUtf8(folder))));
    }
    // Runs even while shutting down; then only its own checks (Closing, the night pause and the
    // others) can stop it.
    IniciarLeituraPastaCapturaInstantanea();
    return true;
}

void TdmControle::SetLocalFirebirdPort(const std::string& port) {
    TdmControleSettings::SetLocalFirebirdPort(port);
    // The running database module also gets the new port; after Shutdown only the setting changes.
    if (dmFireBird) dmFireBird->Port = port;
}

// ---- Time windows ----

bool TdmControle::InNightPause() { return ClockBetween("2230", "2259"); }

bool TdmControle::InOfficeHours() { return ClockBetween("0800", "1800"); }

bool TdmControle::InRegistrationsWindow() {
    int h, n, s, z;
    DecodeTime(Now(), h, n, s, z);
    // Milliseconds since midnight make the window exact: 07:00:00.000 and 20:00:00.000 are inside,
    // and 20:00:00.001 is outside.
    const long ms = ((h * 60L + n) * 60L + s) * 1000L + z;
    return ms >= 7 * 3600000L && ms <= 20 * 3600000L;
}

std::string TdmControle::FormatElapsed(uint64_t milliseconds) {
    // "[h]:nn:ss.zzz" of the time as a fraction of a day: the hour wraps at
    // 24 and the brackets are literal.
    const uint64_t h = (milliseconds / 3600000) % 24;
    const uint64_t n = (milliseconds / 60000) % 60;
    const uint64_t s = (milliseconds / 1000) % 60;
    const uint64_t z = milliseconds % 1000;
    char text[32];
    // Example: 90061001 ms (25 h 1 min 1.001 s) gives "[1]:01:01.001", because the whole day is
    // dropped.
    snprintf(text, sizeof text, "[%u]:%02u:%02u.%03u", unsigned(h), unsigned(n), unsigned(s), unsigned(z));
    return text;
}

// ---- Queue ----

int TdmControle::FolderLimit() const { return FolderLimitCount < 1 ? 1 : (FolderLimitCount > 10 ? 10 : FolderLimitCount); }

int TdmControle::AddUploadToList(std::unique_ptr<TUpload> task) {
    TRecursiveLock lock(QueueLock);
    // The index is the slot's position. Slots are only emptied, never erased (until Shutdown
    // clears the queue), so an index keeps naming the same slot.
    task->UpIndex = static_cast<int>(uploads_.size());
    uploads_.push_back(std::move(task));
    return uploads_.back()->UpIndex;
}

TUpload* TdmControle::GetUpload(int index) {
    TRecursiveLock lock(QueueLock);
    if (index < 0 || index >= static_cast<int>(uploads_.size()))
        throw EKivException("Não Existe o index: " + IntToStr(index));
    // An emptied slot returns null; only an index outside the vector throws.
    return uploads_[index].get();
}

bool TdmControle::IsUploadSlot(int index) {
    TRecursiveLock lock(QueueLock);
    return index >= 0 && index < static_cast<int>(uploads_.size()) && uploads_[index];
}

void TdmControle::RemoveUpload(int index) {
    TRecursiveLock lock(QueueLock);
    // QueueLock is recursive, so IsUploadSlot can take it again. Running slots that point at the
    // task are cleared before it is freed, so WaitForRunningModules and RequestStop never follow a
    // freed pointer.
    if (!IsUploadSlot(index)) return;
    for (TRunningSlot& slot : runningModules_)
        if (slot.Task == uploads_[index].get()) slot.Task = nullptr;
    uploads_[index].reset();
}

int TdmControle::UploadSlotCount() {
    TRecursiveLock lock(QueueLock);
    return static_cast<int>(uploads_.size());
}

int TdmControle::CountCaptureTasks(const std::string& folder) {
    TRecursiveLock lock(QueueLock);
    const int n = FolderLimit();
    int count = 0;
    for (const auto& t : uploads_) {
        // Counting stops at the limit, so the result is at most FolderLimit.
        if (count >= n) break;
        if (t && IsFolderKind(t->Kind) && t->Folder == folder && !t->Status.Finished) ++count;
    }
    return count;
}

int TdmControle::StartedScans(const std::string& folder) {
    TRecursiveLock lock(QueueLock);
    // Unlike CountCaptureTasks, this counts only started tasks and has no cap.
    int running = 0;
    for (const auto& t : uploads_)
        if (t && IsFolderKind(t->Kind) && t->Folder == folder && t->Status.Started && !t->Status.Finished) ++running;
    return running;
}

bool TdmControle::FolderInstancesFull(const std::string& folder) { return StartedScans(folder) >= FolderLimit(); }

bool TdmControle::IsCadastroRunning() {
    TRecursiveLock lock(QueueLock);
    for (const auto& t : uploads_)
        if (t && IsRegistrationKind(t->Kind) && t->Status.Started && !t->Status.Finished) return true;
    return false;
}

int TdmControle::FirstFreeInstance(const std::vector<int>& taken) {
    // Instances start at 1 so that 0 can mean none. With limit 3 and taken {1,3} this returns 2;
    // with {1,2,3} it returns 0.
    for (int k = 1; k <= FolderLimit(); ++k)
        if (std::find(taken.begin(), taken.end(), k) == taken.end()) return k;
    return 0;
}

int TdmControle::PendingTaskCount() {
    TRecursiveLock lock(QueueLock);
    int count = 0;
    for (const auto& t : uploads_)
        if (t && !t->Status.Finished) ++count;
    return count;
}

int TdmControle::RunningModuleCount() {
    TRecursiveLock lock(QueueLock);
    int count = 0;
    for (const TRunningSlot& slot : runningModules_)
        if (slot.Module) ++count;
    return count;
}

void TdmControle::CheckTaskExpiry(TUpload& task) {
    if (task.Stop) return;
    // There are two reasons to stop: the night pause stops any started scan, and after
    // LimitTimeExpire (4 h) a scan that has found documents stops, but only during office hours.
    // When both apply, the second reason's message is used.
    bool stop = InNightPause();
    std::string reason = "Tempo expirado entre 22:30 e 22:59";
    const uint64_t start = task.StartTick;
    const uint64_t now = GetTickCountMs();
    // StartTick 0 means the start was never set, and a tick count below the start counts as no
    // time elapsed, so the subtraction never underflows.
    const uint64_t elapsed = (start == 0 || now < start) ? 0 : now - start;
    if (elapsed >= LimitTimeExpire && task.DocumentCount > 0 && InOfficeHours()) {
        stop = true;
        reason = "Tempo expirado 4hs";
    }
    const std::string head = "GUIA:[" + IntToStr(task.Instancia) + "](" + IntToStr(task.UpIndex) + "): ";
    ShowLine(head + "Em execução: " + FormatElapsed(elapsed) + " LIMIT_TIME_EXPIRE:" + IntToStr(LimitTimeExpire));
    if (stop) {
        // Only the flag is set; nothing is cancelled here. Once it is set, later calls return at
        // the top, so the stop line appears once.
        task.Stop = true;
        int fileTemp = 0, folderTemp = 0;
        FolderClaimCounts(fileTemp, folderTemp);
        const std::string line = head + reason + " pasta [" + IntToStr(task.StartIndex) + "] FileTemp[" +
                                 IntToStr(fileTemp) + "] FolderTemp[" + IntToStr(folderTemp) + "] ";
        ShowLine(line);
        if (Debug) LogLine(line);
    }
}

int TdmControle::AddUpload(TExportKind kind, const std::string& folder) {
    // Only scans and registrations can be queued; any other kind returns -1.
    if (!IsFolderKind(kind) && !IsRegistrationKind(kind)) return -1;
    // A scan needs an existing folder, even while closing. A registration, whose folder is empty,
    // is allowed only while the program is not closing.
    if (!(FolderExists(folder) || (IsRegistrationKind(kind) && !Closing))) return -1;
    TRecursiveLock lock(QueueLock);
    const int n = FolderLimit();
    // The capture folder allows one unfinished scan; other folders allow up to FolderLimit.
    const bool capture = !PastaCaptura.empty() && folder == PastaCaptura;
    bool duplicate = false;
    std::vector<int> instances;
    int unfinished = 0;
    const size_t count = uploads_.size();
    // The loop stops at the first duplicate it finds.
    for (size_t i = 0; i < count && !duplicate; ++i) {
        TUpload* t = uploads_[i].get();
        if (!t) continue;
        if (IsRegistrationKind(kind)) {
            // A registration of the same kind that runs now; one that only
            // waits in the queue does not count.
            if (t->Kind == kind && !t->Status.Finished && t->Status.Started && t->Folder == folder) duplicate = true;
        } else if (IsFolderKind(t->Kind)) {
            // Every unfinished scan of the folder holds its instance, started
            // or not, so instances are never handed out twice.
            if (!t->Status.Finished && t->Folder == folder) {
                instances.push_back(t->Instancia);
                ++unfinished;
                // Queueing a scan also checks that folder's running scans for expiry, so a long
                // scan is told to stop when new work for its folder arrives.
                if (t->Status.Started) CheckTaskExpiry(*t);
            }
            // Example: with limit 2, two unfinished scans of a folder holding instances 1 and 2
            // make a third one refused. For the capture folder, one unfinished scan is enough.
            if (unfinished >= n || (capture && unfinished >= 1)) duplicate = true;
        }
    }
    if (duplicate) return -1;
    // Registrations take instance 0. A scan takes the lowest number that no unfinished scan of the
    // folder holds, and is refused when none is left.
    const int instance = IsFolderKind(kind) ? FirstFreeInstance(instances) : 0;
    if (IsFolderKind(kind) && instance == 0) return -1;

    auto task = std::make_unique<TUpload>();
    task->Folder = folder;
    task->StartTick = 0;
    task->Stop = false;
    task->DocumentCount = 0;
    if (IsFolderKind(kind)) {
        // StartIndex stays -1 until the scan sets it. The capture and return folders are copied
        // now, so a later settings change does not alter a queued scan.
        task->StartIndex = -1;
        task->Instancia = instance;
        task->PastaCaptura = PastaCaptura;
        task->PastaRetorno = PastaRetorno;
    }
    task->Kind = kind;
    task->Status.Created = Now();
    // Read before the move, since task is empty afterwards.
    const int startIndex = task->StartIndex;
    const int index = AddUploadToList(std::move(task));
    const std::string line = std::string(ExportKindName(kind)) + " [" + IntToStr(instance) +
                             "] AddLista Upload UpIndex:" + IntToStr(index) + " adicionado na fila. Inicio/Index(" +
                             IntToStr(IsFolderKind(kind) ? startIndex : 0) + "/" + IntToStr(index) + ") ";
    ShowLine(line);
    if (Debug) LogLine(line);
    return index;
}

TTaskContext TdmControle::MakeTaskContext() {
    TTaskContext context;
    // The snapshot is taken here, on the main thread; workers use only this copy.
    context.Settings = Snapshot();
    if (dmFireBird) {
        context.LocalDatabaseName = dmFireBird->FDataBase.DatabaseName;
        context.LocalDatabaseParams = dmFireBird->FDataBase.Params;
    }
    return context;
}

TExportContext TdmControle::ModuleContext(TUpload* task, const TTaskContext& taken) {
    TExportContext c;
    c.Settings = taken.Settings;
    c.Upload = task;
    c.Log = Log.get();
    c.LocalDbLock = &LocalDbLock;
    c.QueueLock = &QueueLock;
    c.IniLock = &IniLock;
    c.ProgramFolder = ProgramFolder();
    c.LocalDatabaseName = taken.LocalDatabaseName;
    c.LocalDatabaseParams = taken.LocalDatabaseParams;
    // Modules remove tasks and change the folders interval only through these callbacks; the
    // interval request is posted to the main thread.
    c.RemoveUpload = [this](int i) { RemoveUpload(i); };
    c.RequestFoldersTimerInterval = [this](int ms) { RequestFoldersTimerInterval(ms); };
    // At the program's end walks and row loops stop between two items, and a
    // post in flight is given up (the task stays unsent) rather than holding
    // the close for its timeout.
    c.Ending = &shuttingDown_;
    return c;
}

TExportContext TdmControle::ModuleContext(TUpload* task) { return ModuleContext(task, MakeTaskContext()); }

void TdmControle::DispatchQueue() {
    // Nothing is dispatched while the local database is busy or the program is ending. Finished
    // worker threads are joined before the queue lock is taken.
    if (LocalDbBusy || Closing || shuttingDown_) return;
    ReapWorkers();
    TRecursiveLock lock(QueueLock);
    std::unique_ptr<TTaskContext> context;
    // The context is built at most once per dispatch, and only if some task starts; all tasks
    // started in one pass share it.
    auto contextOnce = [&]() -> const TTaskContext& {
        if (!context) context = std::make_unique<TTaskContext>(MakeTaskContext());
        return *context;
    };
    const size_t count = uploads_.size();
    for (size_t i = 0; i < count; ++i) {
        TUpload* t = uploads_[i].get();
        // Slots are visited in queue order, so older tasks start first.
        if (!t || t->Status.Finished || t->Status.Started) continue;
        if (IsRegistrationKind(t->Kind)) {
            // Only one registration runs at a time: once one is marked started, IsCadastroRunning
            // holds back later ones in the same pass.
            if (IsCadastroRunning()) continue;
            t->Status.Started = true;
            launcher_(*t, contextOnce());
        } else if (IsFolderKind(t->Kind)) {
            // The limit counts only started scans, so the waiting scans of a full folder stay
            // queued for a later dispatch.
            if (FolderInstancesFull(t->Folder)) continue;
            // The capture folder is scanned by one task at a time.
            if (t->Folder == t->PastaCaptura && StartedScans(t->Folder) > 0) continue;
            t->Status.Started = true;
            launcher_(*t, contextOnce());
            const std::string line = std::string(ExportKindName(t->Kind)) + " [" + IntToStr(t->Instancia) +
                                     "] Create Thread UploadIndex:" + IntToStr(t->UpIndex) +
                                     " executado da fila Index(" + IntToStr(t->UpIndex) + ").";
            ShowLine(line);
            if (Debug) LogLine(line);
        }
    }
}

// ---- Triggers ----

void TdmControle::IniciarLeituraPastaCapturaInstantanea() {
    const std::string folder = PastaCaptura;
    // Nothing is queued without an existing capture folder, while closing, in the night pause,
    // without Documento, or with neither synchronisation on.
    if (!FolderExists(folder) || Closing || InNightPause() || Documento.empty() ||
        !(SincronizaImposto || SincronizaObrigacao))
        return;
    try {
        TRecursiveLock lock(QueueLock);
        // At most one unfinished capture scan: when one is queued or running, only the debt flag
        // is set, and FolderScanEnded settles it.
        if (CountCaptureTasks(folder) == 0) {
            AddUpload(ekGuia, folder);
            DispatchQueue();
        } else {
            // Checked again when that scan ends.
            captureCheckOwed_ = true;
        }
        const std::string line = "IniciarLeituraPastaCapturaInstantanea: " + folder;
        ShowLine(line);
        if (Debug) LogLine(line);
    } catch (const std::exception& e) {
        ShowAndLog(" IniciarLeituraPastaCapturaInstantanea Erro: " + std::string(e.what()));
    }
}

void TdmControle::CheckFolders() {
    if (InNightPause() || Documento.empty() || !(SincronizaImposto || SincronizaObrigacao) || Closing) return;
    try {
        TRecursiveLock lock(QueueLock);
        const int n = FolderLimit();
        // Each pass offers every existing folder one more scan, so a folder can gain up to
        // FolderLimit scans. Example: with limit 3 and two folders, up to three each; AddUpload
        // refuses the extra ones.
        for (int pass = 0; pass < n; ++pass)
            for (int i = 0; i < Folders.Count(); ++i)
                if (FolderExists(Folders[i])) AddUpload(ekGuia, Folders[i]);
    } catch (const std::exception& e) {
        ShowAndLog(" CheckFolders Erro: " + std::string(e.what()));
    }
}

void TdmControle::EnqueueCadastros() {
    // The lock is held across all six kinds, so no dispatch interleaves. With an empty folder,
    // each kind passes AddUpload only while the program is not closing.
    if (Documento.empty() || !SincronizaCliente) return;
    TRecursiveLock lock(QueueLock);
    for (TExportKind kind : {ekClientes, ekUsuarios, ekImpostoLedgra, ekDocumentos, ekProtocoloDigi, ekVersao})
        AddUpload(kind, "");
}

void TdmControle::StartFolderReanalysis(const std::string& folder, std::function<void(const std::string&)> reset) {
    if (shuttingDown_) return;
    // The reset runs on a tracked thread that Shutdown joins like a worker. An error from it is
    // logged, and the rescan is still queued.
    StartThread([this, folder, reset = std::move(reset)] {
        LowerThreadPriority();
        try {
            if (reset) reset(folder);
        } catch (const std::exception& e) {
            ShowAndLog(" ReanalyseFolder Erro: " + std::string(e.what()));
        }
        // Queueing and dispatch belong to the main thread.
        PostToMainThread([this, folder] {
            // AddUpload has no night-pause check, so the rescan is queued even between 22:30 and
            // 22:59; DispatchQueue still refuses while the program is ending.
            AddUpload(ekGuia, folder);
            DispatchQueue();
        });
    });
}

// ---- Workers ----

void TdmControle::SetLauncher(TTaskLauncher launcher) {
    TRecursiveLock lock(QueueLock);
    launcher_ = std::move(launcher);
}

void TdmControle::SetExportModule(TExportKind kind, TExportModuleInfo info) {
    TRecursiveLock lock(QueueLock);
    // Kinds above ekUltimo are ignored.
    if (kind <= ekUltimo) modules_[kind] = std::move(info);
}

void TdmControle::PostToMainThread(std::function<void()> fn) {
    if (!mainContext_) return;
    // A queued call to an object of the main thread runs from its event loop there; queued calls
    // still pending when the object is destroyed are discarded.
    QMetaObject::invokeMethod(mainContext_.get(), std::move(fn), Qt::QueuedConnection);
}

void TdmControle::RequestFoldersTimerInterval(int interval) {
    PostToMainThread([this, interval] { tmFolders.SetInterval(interval); });
}

void TdmControle::StartThread(std::function<void()> body) {
    // The flag is shared between the thread and its entry, so ReapWorkers can see that a thread
    // has ended without joining it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    TMutexLock lock(workersLock_);
    workers_.push_back({std::thread([body = std::move(body), done] {
                            body();
                            done->store(true);
                        }),
                        done});
}

void TdmControle::StartWorker(TUpload& task, const TTaskContext& context) {
    TUpload* t = &task;
    // The context is copied into the thread, but the task is reached by pointer, so RunExportTask
    // copies what it needs before the module can free the task.
    StartThread([this, t, context] {
        LowerThreadPriority();
        RunExportTask(*t, context);
    });
}

void TdmControle::ReapWorkers() {
    std::vector<std::thread> finished;
    {
        TMutexLock lock(workersLock_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->Done->load()) {
                // Ended threads are moved out under the lock and joined after it is released, so a
                // join never holds up StartThread.
                finished.push_back(std::move(it->Thread));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& t : finished) t.join();
}

void TdmControle::JoinWorkers() {
    while (true) {
        std::vector<TWorker> all;
        {
            TMutexLock lock(workersLock_);
            // Swapped out and joined without the lock. Threads started meanwhile land in the
            // emptied list, so the loop repeats until a pass finds none.
            all.swap(workers_);
        }
        if (all.empty()) break;
        for (TWorker& w : all) w.Thread.join();
    }
}

void TdmControle::FolderScanEnded(bool moreToRead) {
    bool check;
    {
        TRecursiveLock lock(QueueLock);
        // The debt is read and cleared in one locked step, so a refused check is settled once.
        check = captureCheckOwed_ || moreToRead;
        captureCheckOwed_ = false;
    }
    // Posted rather than run here: this runs on a worker, and the check queues and dispatches,
    // which belong to the main thread.
    if (check && !Closing) PostToMainThread([this] { IniciarLeituraPastaCapturaInstantanea(); });
}

void TdmControle::RunExportTask(TUpload& task, const TTaskContext& context) {
    const std::string kindName = ExportKindName(task.Kind);
    const TExportKind kind = task.Kind;
    const int index = task.UpIndex;
    const bool folderScan = IsFolderKind(task.Kind);
    const bool capture = folderScan && !task.PastaCaptura.empty() && task.Folder == task.PastaCaptura;
    TExportModuleInfo info;
    {
        TRecursiveLock lock(QueueLock);
        // A kind above ekUltimo falls back to ekNone's entry.
        info = modules_[task.Kind <= ekUltimo ? task.Kind : ekNone];
    }
    std::unique_ptr<TdmCustomExportData> module;
    size_t slot = SIZE_MAX;   // no slot until the module is listed
    auto freeModule = [&] {
        module.reset();   // its destruction removes the task from the queue
        TRecursiveLock lock(QueueLock);
        // The slot is emptied, not erased, so the slot indexes that other workers hold stay valid.
        if (slot < runningModules_.size()) runningModules_[slot] = {};
    };
    try {
        if (!info.Create) throw EKivException("Nenhum módulo para o tipo " + kindName);
        module = info.Create(ModuleContext(&task, context));
        {
            TRecursiveLock lock(QueueLock);
            slot = runningModules_.size();
            // The module is listed only after it is created; RequestStop therefore also flags
            // started tasks directly.
            runningModules_.push_back({module.get(), &task});
        }
        module->DoExport();
        // The task is finished. A capture scan cut at its batch limit has the
        // rest of the drop read by the next capture check. Posted before the
        // module is freed: whoever waits for the queue to go idle still sees
        // this module running until the check is on its way.
        if (folderScan) FolderScanEnded(capture && task.MoreToRead);
        // A capture scan that left a file still being written looks again
        // once the file has had time to settle.
        if (capture && task.RecheckDelayMs > 0) {
            const int delay = task.RecheckDelayMs;
            PostToMainThread([this, delay] {
                QTimer::singleShot(delay, mainContext_.get(), [this] { IniciarLeituraPastaCapturaInstantanea(); });
            });
        }
        freeModule();
    } catch (const std::exception& e) {
        // An error whose text is "LOG_BREAK_POST" ends the task without a log line.
        if (std::string(e.what()) != "LOG_BREAK_POST")
            ShowAndLog(kindName + info.Name + " DoExport Erro(" + IntToStr(index) + "):" + e.what());
        try {
            // On an error the task is removed before the module is freed. Any error during this
            // cleanup is swallowed, so the worker still reaches its end.
            RemoveUpload(index);
            if (folderScan) FolderScanEnded(false);
            freeModule();
        } catch (...) {
        }
    }
    // Registrations run one at a time: the next one queued starts now, not
    // at the next dispatch the timers would bring (the monitor window keeps
    // them off).
    if (IsRegistrationKind(kind)) PostToMainThread([this] { DispatchQueue(); });
}

// ---- Shutdown ----

int TdmControle::WaitForRunningModules() {
    {
        // When no module is listed there is nothing to wait for: the result is 0 cycles.
        TRecursiveLock lock(QueueLock);
        bool anySlot = false;
        for (const TRunningSlot& s : runningModules_)
            if (s.Module) anySlot = true;
        if (!anySlot) return 0;
    }
    int cycles = 0;
    // Each cycle pumps main-thread events, sleeps one second, and pumps again, so posted checks
    // and timers still run. The loop leaves after the first cycle that finds no unfinished running
    // task, so it runs at least one cycle and at most 301, about five minutes.
    while (cycles < ShutdownWaitCycles) {
        bool found = false;
        {
            TRecursiveLock lock(QueueLock);
            for (const TRunningSlot& s : runningModules_)
                if (s.Module && s.Task && !s.Task->Status.Finished) found = true;
        }
        ++cycles;
        ProcessMainThreadEvents();
        SleepMs(1000);
        ProcessMainThreadEvents();
        if (!found) break;
    }
    return cycles;
}

void TdmControle::RequestStop() {
    // Set first, so DispatchQueue refuses at once and modules see Ending.
    shuttingDown_ = true;
    // Called with true here to end OCR programs now; Shutdown calls it with false at its very end.
    StopProgramRuns(true);
    TRecursiveLock lock(QueueLock);
    // Every started task, also one whose worker has not listed its module yet.
    for (const std::unique_ptr<TUpload>& t : uploads_)
        if (t && t->Status.Started && !t->Status.Finished) t->Stop = true;
    for (TRunningSlot& s : runningModules_)
        if (s.Module && s.Task) s.Task->Stop = true;
}

void TdmControle::Shutdown() {
    // A second call, such as the destructor's after an explicit one, returns here.
    if (shutDown_) return;
    shutDown_ = true;
    RequestStop();
    DisableTimers();
    // The watch goes before the wait so that no folder change can queue new work.
    if (folderMonitor_) folderMonitor_.reset();
    // The cycle count is not used; whatever is still running is joined next.
    WaitForRunningModules();
    // A module still running after the wait is not freed under its worker:
    // the worker ends (a stalled post ends at its timeout) and is joined.
    JoinWorkers();
    // What the capture tasks left for the next ones: documents being
    // recognised ahead and local-database attachments.
    RecognitionHandOver::Drop();
    // Shared objects are dropped only after every thread is joined, so no worker can still be
    // using them.
    TFbDatabase::CloseIdleAttachments();
    // Dropping the context discards what workers posted to the main thread.
    mainContext_.reset();
    dmFireBird.reset();
    FILA.Close();
    Log.reset();
    // The queue is cleared last, under the lock, after every module's thread has ended.
    TRecursiveLock lock(QueueLock);
    runningModules_.clear();
    uploads_.clear();
    // Nothing of this scheduler runs any more.
    StopProgramRuns(false);
}
