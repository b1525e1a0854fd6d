// Queue and dispatch rules, time windows, timers and the worker's failure
// path, with the settable clock and a launcher that only records.
#include "SchedulerFixture.h"
#include "KivUtils.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "KivText.h"
#include "KivTypes.h"

using namespace scheduler_test;

namespace {

// Reads the whole file as raw bytes into one string. If the file cannot be opened the result is
// empty, so a search for a log line in it simply fails.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// SetUp gives the fixture's own settings, and under them one folder takes two scan instances,
// numbered from 1. StartIndex -1 is the start value the monitor line later prints before the slash
// in "Inicio/Index(-1/n)".
TEST_F(SchedulerTest, TwoInstancesOfAFolderThenAThirdIsRefused) {
    const std::string a = programFolder.Folder("a");
    ctl->Folders.Add(a);
    ctl->CheckFolders();
    ctl->CheckFolders();   // queued scans hold their instances: nothing more
    auto q = Queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0]->Instancia, 1);
    EXPECT_EQ(q[1]->Instancia, 2);
    EXPECT_EQ(q[0]->StartIndex, -1);

    // The recording launcher starts both queued scans, so both instances are held by started,
    // unfinished tasks. That is why the next request for the same folder gets -1.
    ctl->DispatchQueue();
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(ctl->AddUpload(ekGuia, a), -1);

    // A finished scan frees its instance for the next request.
    launched[0]->Status.Finished = true;
    // Only the first launched scan is marked finished, so the new request reuses instance 1
    // instead of taking a third number. The monitor line expected next contains the returned slot
    // index twice.
    int index = ctl->AddUpload(ekGuia, a);
    ASSERT_GE(index, 0);
    EXPECT_EQ(ctl->GetUpload(index)->Instancia, 1);
    EXPECT_TRUE(sink->Has("GUIA [1] AddLista Upload UpIndex:" + std::to_string(index) +
                          " adicionado na fila. Inicio/Index(-1/" + std::to_string(index) + ") "));
}

// A capture folder allows one unfinished scan, queued or started. SetCaptureFolder sets the watch
// and queues that scan itself. While LocalDbBusy holds it in the queue, and later once it is
// dispatched but not finished, both the capture check and AddUpload add nothing.
TEST_F(SchedulerTest, CaptureFolderHasOneUnfinishedScanAtATime) {
    const std::string c = programFolder.Folder("captura");
    LocalDbBusy = true;   // keep the scan queued, not started
    ASSERT_TRUE(ctl->SetCaptureFolder(c));
    EXPECT_EQ(ctl->WatchedFolder(), c);
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Queued()[0]->PastaCaptura, c);

    ctl->IniciarLeituraPastaCapturaInstantanea();
    EXPECT_EQ(ctl->AddUpload(ekGuia, c), -1);
    EXPECT_EQ(Queued().size(), 1u);

    LocalDbBusy = false;
    ctl->DispatchQueue();
    ctl->IniciarLeituraPastaCapturaInstantanea();   // still unfinished, now started
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(Queued().size(), 1u);
    EXPECT_EQ(ctl->AddUpload(ekGuia, c), -1);

    // With the only scan finished and the local database free, the capture check queues and
    // launches in one call. The launched list reaches two without any DispatchQueue here.
    launched[0]->Status.Finished = true;
    ctl->IniciarLeituraPastaCapturaInstantanea();
    EXPECT_EQ(launched.size(), 2u);
}

// The new file should reach the agent through the folder watch on the Qt event loop. The loop
// pumps events for up to 1000 rounds of 2 ms, about two seconds, until a second scan starts. The
// first scan is marked finished beforehand because an unfinished one would refuse the check.
TEST_F(SchedulerTest, AChangeInTheCaptureFolderRunsTheCaptureCheck) {
    const std::string c = programFolder.Folder("captura");
    ASSERT_TRUE(ctl->SetCaptureFolder(c));
    ASSERT_EQ(launched.size(), 1u);
    launched[0]->Status.Finished = true;
    std::ofstream(c + "/recibo.pdf") << "%PDF";
    for (int i = 0; i < 1000 && launched.size() < 2; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1]->Folder, c);
}

// The capture check needs a non-empty Documento and at least one of SincronizaObrigacao or
// SincronizaImposto. The first SetCaptureFolder, made with no document, still stores the folder,
// as the last assertion shows. Setting a folder that does not exist returns false and keeps the
// previous PastaCaptura.
TEST_F(SchedulerTest, CaptureCheckNeedsAnAccountAndASynchronisedFamily) {
    const std::string c = programFolder.Folder("captura");
    LocalDbBusy = true;
    ctl->Documento = "";
    ctl->SetCaptureFolder(c);
    ctl->Documento = "11222333000181";
    ctl->SincronizaObrigacao = false;
    ctl->IniciarLeituraPastaCapturaInstantanea();
    EXPECT_TRUE(Queued().empty());
    ctl->SincronizaImposto = true;
    ctl->IniciarLeituraPastaCapturaInstantanea();
    EXPECT_EQ(Queued().size(), 1u);
    EXPECT_FALSE(ctl->SetCaptureFolder(programFolder.Path() + "missing"));
    EXPECT_EQ(ctl->PastaCaptura, c);
}

// Each case starts with TearDown and SetUp so the queue and the launched list begin empty. Any
// number of refused checks from one upward yields exactly one follow-up scan, and none yields
// none. Setting Closing before the scan ends suppresses the follow-up.
TEST_F(SchedulerTest, CaptureCheckRefusedDuringAScanIsRunWhenTheScanEnds) {
    // The scan ends in the worker's failure path here; the successful end is
    // covered with real threads in the worker tests.
    struct Case {
        const char* name;
        int refusedChecks;   // watch notifications while the scan is unfinished
        bool closing;
        size_t scans;        // scans launched in all
    } cases[] = {{"a file arrives during the scan", 1, false, 2},
                 {"many changes during the scan", 3, false, 2},
                 {"no change during the scan", 0, false, 1},
                 {"closing meanwhile", 1, true, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        // The folder module's factory throws, so running the task takes the worker's failure path
        // instead of a scan.
        ctl->SetExportModule(ekGuia, {"dmExportFolder", [](const TExportContext&) -> std::unique_ptr<TdmCustomExportData> {
                                          throw EKivException("sem conexão");
                                      }});
        const std::string c = programFolder.Folder("captura");
        ASSERT_TRUE(ctl->SetCaptureFolder(c));
        ASSERT_EQ(launched.size(), 1u);
        for (int i = 0; i < k.refusedChecks; ++i) ctl->FolderMonitorChange();
        ASSERT_EQ(launched.size(), 1u);
        if (k.closing) ctl->Closing = true;

        // The worker body runs synchronously on the main thread here. The five event-loop rounds
        // give anything it posts to the main loop a chance to run before counting. Queued() still
        // holds the follow-up, which is launched but not finished, hence k.scans - 1.
        ctl->RunExportTask(*launched[0], TTaskContext{});
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(launched.size(), k.scans);
        EXPECT_EQ(Queued().size(), k.scans - 1);
        if (k.scans < 2) continue;
        EXPECT_EQ(launched[1]->Folder, c);
        // The follow-up scan owes nothing once it ends.
        ctl->RunExportTask(*launched[1], TTaskContext{});
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(launched.size(), 2u);
        EXPECT_TRUE(Queued().empty());
    }
}

// The cases bracket a pause from 22:30 through 22:59 inclusive; 22:29 and 23:00 are outside it.
// Outside the pause three entries queue: the capture scan from SetCaptureFolder plus two instances
// of folder a from CheckFolders. Inside it none do.
TEST_F(SchedulerTest, NightPauseRefusesScansExceptReanalysis) {
    const std::string a = programFolder.Folder("a");
    const std::string c = programFolder.Folder("captura");
    ctl->Folders.Add(a);
    struct Case {
        int h, n;
        bool queues;
    } cases[] = {{22, 29, true}, {22, 30, false}, {22, 45, false}, {22, 59, false}, {23, 0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.h) + ":" + std::to_string(k.n));
        TearDown();
        SetUp();
        ctl->Folders.Add(a);
        LocalDbBusy = true;
        Clock::SetFixed(At(k.h, k.n));
        ctl->SetCaptureFolder(c);
        ctl->CheckFolders();
        EXPECT_EQ(Queued().size(), k.queues ? 3u : 0u);
    }
    // The re-analysis queues all the same, from its own thread through the main thread.
    TearDown();
    SetUp();
    Clock::SetFixed(At(22, 45));
    // The flag is atomic because the re-analysis callback runs on the re-analysis's own thread,
    // not the test's.
    std::atomic<bool> reset{false};
    ctl->StartFolderReanalysis(a, [&](const std::string& f) { reset = (f == a); });
    for (int i = 0; i < 500 && Queued().empty(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(reset);
    // One queued entry and one launch show that the re-analysis scan was dispatched at 22:45
    // despite the pause.
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Queued()[0]->Folder, a);
    EXPECT_EQ(launched.size(), 1u);
}

// FolderLimitCount 1 leaves a single instance, so the repeated AddUpload is refused, and it also
// checks the running scan's age. Per the cases, a scan stops at four hours or more (14,400,000 ms)
// with documents collected, at 13:05 and 18:00. It runs on at 19:00 even after ten hours, with no
// documents, or at 3h59. At 22:45 it stops after one minute even with none.
TEST_F(SchedulerTest, RunningScanExpiry) {
    const std::string a = programFolder.Folder("a");
    struct Case {
        int h, n;
        uint64_t elapsed;
        int documents;
        const char* reason;   // nullptr: runs on
    } cases[] = {
        {13, 5, (4 * 60 + 5) * 60000ull, 3, "Tempo expirado 4hs"},
        {19, 0, 10 * 3600000ull, 3, nullptr},          // outside office hours
        {13, 5, (4 * 60 + 5) * 60000ull, 0, nullptr},  // nothing collected
        {12, 59, (4 * 60 - 1) * 60000ull, 3, nullptr}, // not yet four hours
        {18, 0, 4 * 3600000ull, 1, "Tempo expirado 4hs"},
        {22, 45, 60000, 0, "Tempo expirado entre 22:30 e 22:59"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.h) + ":" + std::to_string(k.n));
        TearDown();
        SetUp();
        ctl->FolderLimitCount = 1;
        ctl->Folders.Add(a);
        ctl->CheckFolders();
        ctl->DispatchQueue();
        ASSERT_EQ(launched.size(), 1u);
        TUpload& task = *launched[0];
        // Elapsed is fakeTick minus StartTick. For the first case that is 1000 + 14,700,000 - 1000
        // = 14,700,000 ms, i.e. 4h05, which FormatElapsed prints as "[4]:05:00.000". StartIndex 7
        // reappears in the stop line as "pasta [7]".
        task.StartTick = 1000;
        task.DocumentCount = k.documents;
        task.StartIndex = 7;
        fakeTick = 1000 + k.elapsed;
        Clock::SetFixed(At(k.h, k.n));
        EXPECT_EQ(ctl->AddUpload(ekGuia, a), -1);   // the only instance is held
        EXPECT_EQ(task.Stop.load(), k.reason != nullptr);
        // The running line is logged in every case, whether or not the scan is stopped.
        EXPECT_TRUE(sink->Has("GUIA:[1](0): Em execução: " + TdmControle::FormatElapsed(k.elapsed) +
                              " LIMIT_TIME_EXPIRE:14400000"));
        if (k.reason) {
            EXPECT_TRUE(sink->Has(std::string("GUIA:[1](0): ") + k.reason + " pasta [7] FileTemp[0] FolderTemp[0] "));
        }
    }
}

// DispatchQueue is called twice per round to show that a second call launches nothing while a
// registration is unfinished. Setting Finished on the current one lets the next round launch the
// following kind in queue order.
TEST_F(SchedulerTest, RegistrationsRunOneAtATimeInQueueOrder) {
    ctl->EnqueueCadastros();
    auto q = Queued();
    ASSERT_EQ(q.size(), 6u);
    const TExportKind order[] = {ekClientes, ekUsuarios, ekImpostoLedgra, ekDocumentos, ekProtocoloDigi, ekVersao};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(q[i]->Kind, order[i]);
    for (size_t i = 0; i < 6; ++i) {
        ctl->DispatchQueue();
        ctl->DispatchQueue();
        ASSERT_EQ(launched.size(), i + 1);
        EXPECT_EQ(launched[i]->Kind, order[i]);
        if (i == 0) {
            // A started kind is not queued again; the waiting ones are.
            EXPECT_EQ(ctl->AddUpload(ekClientes, ""), -1);
            EXPECT_GE(ctl->AddUpload(ekUsuarios, ""), 0);
        }
        launched[i]->Status.Finished = true;
    }
    ctl->SincronizaCliente = false;
    // UploadSlotCount counts slots, including removed ones, so an unchanged count means
    // EnqueueCadastros with SincronizaCliente off added nothing at all.
    const int slotCount = ctl->UploadSlotCount();
    ctl->EnqueueCadastros();
    EXPECT_EQ(ctl->UploadSlotCount(), slotCount);
}

// Both the dispatcher and the queue timer's handler must launch nothing while Closing or
// LocalDbBusy is set. While closing, a registration request is refused, but a scan of a new folder
// b still gets a slot.
TEST_F(SchedulerTest, NothingIsDispatchedWhileClosingOrPreparingTheLocalDatabase) {
    const std::string a = programFolder.Folder("a");
    for (bool closing : {true, false}) {
        SCOPED_TRACE(closing ? "closing" : "local database busy");
        TearDown();
        SetUp();
        ctl->AddUpload(ekClientes, "");
        ctl->AddUpload(ekGuia, a);
        if (closing)
            ctl->Closing = true;
        else
            LocalDbBusy = true;
        ctl->DispatchQueue();
        ctl->tmChecaFilaTimer();
        EXPECT_TRUE(launched.empty());
        if (closing) {
            EXPECT_EQ(ctl->AddUpload(ekUsuarios, ""), -1);
            EXPECT_GE(ctl->AddUpload(ekGuia, programFolder.Folder("b")), 0);
        }
    }
}

// Slots are indexes into a list that never reuses them. Removing leaves a hole, and removing the
// same slot twice does no harm. GetUpload returns nullptr for a hole, and the next task takes
// index 2, not 0. ekNone is refused with -1, and an index past the end throws an EKivException
// that names the index.
TEST_F(SchedulerTest, QueueSlotsStayEmptyOnceRemoved) {
    int first = ctl->AddUpload(ekClientes, "");
    int second = ctl->AddUpload(ekVersao, "");
    EXPECT_EQ(ctl->AddUpload(ekNone, programFolder.Path()), -1);
    ctl->RemoveUpload(first);
    ctl->RemoveUpload(first);
    EXPECT_FALSE(ctl->IsUploadSlot(first));
    EXPECT_TRUE(ctl->IsUploadSlot(second));
    EXPECT_EQ(ctl->GetUpload(first), nullptr);
    EXPECT_EQ(ctl->AddUpload(ekUsuarios, ""), 2);
    try {
        ctl->GetUpload(3);
        FAIL();
    } catch (const EKivException& e) {
        EXPECT_EQ(e.Message, "Não Existe o index: 3");
    }
}

// The bracket holds hours modulo 24, followed by minutes, seconds and milliseconds. For example,
// 25 h 1 min 1 s 1 ms is 90,061,001 ms, shown as "[1]:01:01.001".
TEST(SchedulerFormat, FormatElapsed) {
    struct Case {
        uint64_t ms;
        const char* text;
    } cases[] = {{0, "[0]:00:00.000"},
                 {999, "[0]:00:00.999"},
                 {14400000, "[4]:00:00.000"},
                 {(4 * 3600 + 5 * 60) * 1000ull + 123, "[4]:05:00.123"},
                 {(25 * 3600 + 61) * 1000ull + 1, "[1]:01:01.001"}};
    for (const Case& k : cases) EXPECT_EQ(TdmControle::FormatElapsed(k.ms), k.text) << k.ms;
}

// PendingTaskCount is compared with its value before each call because queued registrations pile
// up across the cases. The registration window is inclusive at both ends, and one second past
// 20:00 queues nothing.
TEST_F(SchedulerTest, TimerHandlersAndIntervals) {
    const std::string a = programFolder.Folder("a");
    ctl->Folders.Add(a);
    // Registrations only between 07:00:00 and 20:00:00.
    struct Case {
        int h, n, s;
        bool queues;
    } cases[] = {{6, 59, 59, false}, {7, 0, 0, true}, {20, 0, 0, true}, {20, 0, 1, false}};
    for (const Case& k : cases) {
        const int before = ctl->PendingTaskCount();
        Clock::SetFixed(At(k.h, k.n, k.s));
        ctl->tmCadastrosTimer();
        EXPECT_EQ(ctl->PendingTaskCount() - before, k.queues ? 6 : 0) << k.h << ":" << k.n << ":" << k.s;
    }
    // The clock is set inside the registration window so the timers below are not held back by
    // time of day.
    Clock::SetFixed(At(10, 0));

    ctl->tmVersion.SetEnabled(true);
    ctl->tmVersion.Fire();
    EXPECT_EQ(ctl->tmVersion.Interval(), 3600000);
    EXPECT_EQ(Queued().back()->Kind, ekVersao);

    // The start check is one-shot: firing disables it and queues two scans of folder a.
    ctl->tmStartCheck.SetEnabled(true);
    ctl->tmStartCheck.Fire();
    EXPECT_FALSE(ctl->tmStartCheck.Enabled());
    int scans = 0;
    for (TUpload* t : Queued()) scans += t->Kind == ekGuia;
    EXPECT_EQ(scans, 2);

    // A worker's request reaches the folders timer through the main thread.
    std::thread([&] { ctl->RequestFoldersTimerInterval(TdmControle::FoldersIntervalFast); }).join();
    // The request made from another thread is applied only once the main loop runs. The interval
    // stays at 600,000 ms (ten minutes) until processEvents, then becomes 60,000 ms (one minute).
    EXPECT_EQ(ctl->tmFolders.Interval(), 600000);
    QCoreApplication::processEvents();
    EXPECT_EQ(ctl->tmFolders.Interval(), 60000);
}

// A timer is armed only when it is enabled and its interval is above zero. Raising an enabled
// timer's interval from 0 to 1 arms it, and setting it back to 0 disarms it. Disabling an armed
// timer stops any firing, as the 20 pumped rounds show.
TEST(SchedulerTimer, IntervalZeroNeverFires) {
    EnsureApplication();
    int fired = 0;
    TSchedulerTimer zero(0, true, [&] { ++fired; });
    TSchedulerTimer off(1, false, [&] { ++fired; });
    TSchedulerTimer on(1, true, [&] { ++fired; });
    EXPECT_FALSE(zero.Armed());
    EXPECT_FALSE(off.Armed());
    EXPECT_TRUE(on.Armed());
    on.SetEnabled(false);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(fired, 0);
    zero.SetInterval(1);
    for (int i = 0; i < 500 && fired == 0; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(fired, 0);
    zero.SetInterval(0);
    EXPECT_FALSE(zero.Armed());
}

// A controller made here, apart from the fixture's, arms five timers at creation but not the
// folder monitor. The folders timer starts at the slow 600,000 ms interval.
TEST_F(SchedulerTest, CreationArmsTheFiveTimersAndTheMonitorSwitchesThemOff) {
    TdmControle fresh(programFolder.Path(), "agent", TControleOptions{false});
    EXPECT_TRUE(fresh.tmChecaFila.Armed());
    EXPECT_TRUE(fresh.tmCadastros.Armed());
    EXPECT_TRUE(fresh.tmFolders.Armed());
    EXPECT_TRUE(fresh.tmVersion.Armed());
    EXPECT_TRUE(fresh.tmStartCheck.Armed());
    EXPECT_FALSE(fresh.tmFolderMonitor.Armed());
    EXPECT_EQ(fresh.tmFolders.Interval(), 600000);
    fresh.DisableTimers();
    EXPECT_FALSE(fresh.tmChecaFila.Armed() || fresh.tmCadastros.Armed() || fresh.tmFolders.Armed() ||
                 fresh.tmVersion.Armed() || fresh.tmStartCheck.Armed());
}

// The module factory's exception makes RunExportTask remove the task's slot. The error goes to
// both the log file and the monitor sink as kind name, module name, " DoExport Erro(" slot index
// "):" and the message. For the second message the test expects neither to contain the line.
TEST_F(SchedulerTest, WorkerFailureIsLoggedAndTheTaskDropped) {
    struct Case {
        const char* message;
        bool logged;
    } cases[] = {{"sem conexão", true}, {"LOG_BREAK_POST", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        TearDown();
        SetUp();
        std::string message = k.message;
        ctl->SetExportModule(ekClientes, {"dmExportCadastroCliente", [message](const TExportContext&) -> std::unique_ptr<TdmCustomExportData> {
                                              throw EKivException(message);
                                          }});
        int index = ctl->AddUpload(ekClientes, "");
        ctl->DispatchQueue();
        ASSERT_EQ(launched.size(), 1u);
        ctl->RunExportTask(*launched[0], TTaskContext{});
        EXPECT_FALSE(ctl->IsUploadSlot(index));
        const std::string line = "CLIENTESdmExportCadastroCliente DoExport Erro(0):" + message;
        EXPECT_EQ(ReadFile(ctl->Log->FileName()).find(line) != std::string::npos, k.logged);
        EXPECT_EQ(sink->Has(line), k.logged);
    }
}

// A task that is queued but never launched gives Shutdown nothing to wait for, so SleepMs is never
// called. Log is null afterwards.
TEST_F(SchedulerTest, ShutdownWithoutRunningModulesDoesNotWait) {
    int sleeps = 0;
    ctl->SleepMs = [&](int) { ++sleeps; };
    ctl->AddUpload(ekClientes, "");
    ctl->Shutdown();
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(ctl->Log, nullptr);
}

// The program's end: every started task is told to stop (also one whose
// worker has not begun), nothing more is dispatched and OCR runs are ended
// until the shutdown is over.
TEST_F(SchedulerTest, RequestStopTellsEveryStartedTaskAndDispatchesNothingMore) {
    const std::string a = programFolder.Folder("a");
    ASSERT_GE(ctl->AddUpload(ekGuia, a), 0);
    ASSERT_GE(ctl->AddUpload(ekClientes, ""), 0);
    ASSERT_GE(ctl->AddUpload(ekUsuarios, ""), 0);
    ctl->DispatchQueue();
    // Only one registration runs at a time, so ekUsuarios stays waiting and unstarted.
    ASSERT_EQ(launched.size(), 2u);   // the scan and the first registration
    EXPECT_FALSE(ctl->Ending());
    ctl->RequestStop();
    EXPECT_TRUE(ctl->Ending());
    EXPECT_TRUE(ProgramRunsStopped());
    // Stop should equal Started for each entry, so the waiting ekUsuarios keeps Stop false.
    for (TUpload* t : Queued()) EXPECT_EQ(t->Stop.load(), t->Status.Started.load()) << ExportKindName(t->Kind);
    launched[1]->Status.Finished = true;
    // Even with the registration finished, no waiting task is launched once stopping has begun.
    ctl->DispatchQueue();
    EXPECT_EQ(launched.size(), 2u);
    launched[0]->Status.Finished = true;
    ctl->Shutdown();
    EXPECT_FALSE(ProgramRunsStopped());
}

// The in-memory task list is open, empty and typed from creation, and the
// shutdown closes it.
TEST_F(SchedulerTest, TaskListIsOpenFromCreationToShutdown) {
    ASSERT_TRUE(ctl->FILA.Active());
    EXPECT_EQ(ctl->FILA.RecordCount(), 0);
    ASSERT_EQ(ctl->FILA.FieldCount(), 3);
    EXPECT_EQ(ctl->FILA.FieldByName("TIPO_ENVIO").DataType, ftInteger);
    EXPECT_EQ(ctl->FILA.FieldByName("ENVIADO").DataType, ftBoolean);
    EXPECT_EQ(ctl->FILA.FieldByName("DATA_HORA").DataType, ftDateTime);
    // Adding a task leaves FILA empty, so that table does not track the scheduler's queue.
    ctl->AddUpload(ekClientes, "");   // the queue is elsewhere
    EXPECT_EQ(ctl->FILA.RecordCount(), 0);
    ctl->Shutdown();
    EXPECT_FALSE(ctl->FILA.Active());
}

// Folder settings are Windows-1252 texts; on disk the name is UTF-8. An
// accented capture folder is found, watched and scanned under its setting.
TEST_F(SchedulerTest, AccentedCaptureFolderIsFoundAndWatched) {
    // c holds the setting's Windows-1252 bytes, and the directory is created under its UTF-8
    // conversion.
    const std::string c = programFolder.Path() + "Declarações";   // Windows-1252 bytes
    const std::string onDisk = AnsiToUtf8(c);
    std::filesystem::create_directories(onDisk);
    ASSERT_TRUE(ctl->SetCaptureFolder(c));
    EXPECT_EQ(ctl->PastaCaptura, c);
    EXPECT_EQ(ctl->WatchedFolder(), onDisk);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]->Folder, c);
    launched[0]->Status.Finished = true;
    // The file is written through the UTF-8 path, which is the one the watch observes. The
    // follow-up scan still carries the Windows-1252 setting.
    std::ofstream(onDisk + "/recibo.pdf") << "%PDF";
    for (int i = 0; i < 1000 && launched.size() < 2; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(launched.size(), 2u);
}
