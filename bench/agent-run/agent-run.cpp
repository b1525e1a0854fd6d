// agent-run PROGRAM_FOLDER [--capture] [--scan] [--registrations] [--rounds N]
//
// Creates the scheduler for PROGRAM_FOLDER (which stands for the program
// folder: "vantor.ini" and "Log/" are there), loads the settings and prepares
// the local database as the program's start-up does, switches the five timers
// off as the monitor window does, queues what the chosen triggers would (a
// capture-folder check; scans of every monitored folder; the six
// registration exports), dispatches until nothing is queued or running,
// and with --rounds N does the same N times in all, one round after
// another as the timers would queue them; then shuts down as the program
// does and exits 0. Each round after the first prints "agent-run: round"
// with its number and its milliseconds to standard error. The log centre's monitor lines
// go to standard output in UTF-8. Exits 2 on bad arguments, 1 when the local
// database cannot be prepared, 3 without doing anything when another agent
// (a run of this driver or the program) works on PROGRAM_FOLDER.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "ControleUtils.h"
#include "KivText.h"
#include "settings/ProductDatabase.h"
#include "control/ProgramFolderLock.h"
#include "control/dmControle.h"
#include "ini/IniFile.h"
#include "localdb/dmFireBird.h"

namespace {

class StdoutSink : public ILogMonitorSink {
public:
    void DeliverLine(const std::string& line) override {
        std::lock_guard<std::mutex> lock(m_);
        std::string text = AnsiToUtf8(line);
        fwrite(text.data(), 1, text.size(), stdout);
        fputc('\n', stdout);
        fflush(stdout);
    }

private:
    std::mutex m_;
};

bool FolderExists(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

// The settings the settings window loads at start-up, in its order, without
// starting the capture-folder watch or its check: the driver runs only the
// triggers it is asked for.
void LoadSettings(TdmControle& ctl) {
    std::lock_guard<std::recursive_mutex> lock(ctl.IniLock);
    TIniFile ini(ctl.IniFileName());
    ReadFirebirdPasswords(ini, ctl);
    ctl.SetLocalFirebirdPort(ReadLocalFbPort(ini));
    const std::string productFolder = ini.ReadString(IniKeys::Vantor, IniKeys::LocalIni);
    if (!productFolder.empty() && std::filesystem::exists(ProductConnectionIniPath(productFolder))) {
        TProductProbe probe = OpenProductDatabase(productFolder, ctl.DefaultFbPassword);
        ctl.ProductDatabasePath = probe.Connected ? probe.DatabaseName : "";
        ctl.HasModule8 = probe.HasModule8;
        ctl.HasModule9 = probe.HasModule9;
    }
    ReadAccountSettings(ini, ctl);
    TFolderSettings folders = ReadFolderSettings(ini, !ctl.IsMonitorProgram());
    ctl.Folders = folders.Folders;
    if (FolderExists(folders.PastaCaptura)) ctl.PastaCaptura = folders.PastaCaptura;
    ctl.PastaRetorno = folders.PastaRetorno;
    ReadSyncSettings(ini, ctl);
    ctl.FolderLimitCount = ReadFolderLimitCount(ini);
    ctl.UseLumetra = ReadLumetraSwitch(ini);
    ctl.TempoLimiteOcr = ReadOcrTimeLimit(ini);
    ctl.MemoriaLimiteOcr = ReadOcrMemoryLimit(ini);
    ctl.GDrive = ini.ReadString(IniKeys::Vantor, IniKeys::GDrive);
    ctl.ServiceUrl = ini.ReadString(IniKeys::Vantor, IniKeys::UrlServico);
}

// Dispatches until nothing is queued or running; what a worker posts to the
// main thread (the next capture check) is run before deciding.
void DispatchUntilIdle(TdmControle& ctl) {
    while (true) {
        ctl.DispatchQueue();
        QCoreApplication::processEvents();
        if (ctl.PendingTaskCount() == 0 && ctl.RunningModuleCount() == 0) {
            QCoreApplication::processEvents();
            if (ctl.PendingTaskCount() == 0 && ctl.RunningModuleCount() == 0) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: agent-run PROGRAM_FOLDER [--capture] [--scan] [--registrations] [--rounds N]\n");
        return 2;
    }
    std::string programFolder = argv[1];
    if (programFolder.back() != '/') programFolder += '/';
    bool capture = false, scan = false, registrations = false;
    int rounds = 1;
    for (int i = 2; i < argc; ++i) {
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc && atoi(argv[i + 1]) > 0) rounds = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--capture")) capture = true;
        else if (!strcmp(argv[i], "--scan")) scan = true;
        else if (!strcmp(argv[i], "--registrations")) registrations = true;
        else {
            fprintf(stderr, "agent-run: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (!FolderExists(programFolder)) {
        fprintf(stderr, "agent-run: no folder %s\n", programFolder.c_str());
        return 2;
    }

    // Taken before anything of the folder is touched; held to the end.
    const TProgramFolderLock lock(programFolder);
    if (lock.State() == TProgramFolderLock::HeldElsewhere) {
        fprintf(stderr, "agent-run: another agent%s is working on %s; nothing was done\n",
                lock.HolderPid() > 0 ? (" (process " + std::to_string(lock.HolderPid()) + ")").c_str() : "",
                programFolder.c_str());
        return 3;
    }
    if (lock.State() == TProgramFolderLock::Unavailable)
        fprintf(stderr, "agent-run: no lock on the program folder (%s); going on\n", lock.Error().c_str());

    QCoreApplication app(argc, argv);
    SetProgramFolder(programFolder);
    TdmControle ctl(programFolder, "agent-run");
    ctl.Log->SetMonitorSink(std::make_shared<StdoutSink>());
    ctl.Log->SetMonitorEnabled(true);
    ctl.DisableTimers();

    LoadSettings(ctl);
    ctl.LoadProxySettings();
    ctl.dmFireBird->LocalFbPassword = ctl.LocalFbPassword;
    ctl.dmFireBird->Notifier = [](const std::string& caption, const std::string& text) {
        fprintf(stderr, "%s: %s\n", AnsiToUtf8(caption).c_str(), AnsiToUtf8(text).c_str());
    };
    try {
        ctl.dmFireBird->PrepareLocalDatabase();
    } catch (const std::exception& e) {
        fprintf(stderr, "agent-run: %s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(ctl.IniLock);
        ctl.Debug = ReadDebugSwitch(TIniFile(ctl.IniFileName()));
    }

    for (int round = 1; round <= rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (capture) ctl.IniciarLeituraPastaCapturaInstantanea();
        if (scan) ctl.CheckFolders();
        if (registrations) ctl.EnqueueCadastros();
        DispatchUntilIdle(ctl);
        if (round > 1)
            fprintf(stderr, "agent-run: round %d %lld ms\n", round,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()));
    }
    ctl.Shutdown();
    return 0;
}
