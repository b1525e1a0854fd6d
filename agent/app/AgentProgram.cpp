#include "AgentProgram.h"

#include "AgentDialogs.h"
#include "AgentQt.h"
#include "frmMonitorVTD.h"

#include <QCheckBox>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <QMenu>

#include "other/WkOther.h"
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "ControleUtils.h"
#include "KivText.h"
#include "KivTypes.h"
#include "KivUtils.h"
#include "folder/FolderFiles.h"
#include "control/ProgramFolderLock.h"
#include "control/dmControle.h"
#include "errorlog/dmErrorLog.h"

namespace {

int signalFd = -1;

// Lets the windows repaint while the main thread waits for a child program
// or runs a long script; user input waits, so no handler runs twice.
void PumpEvents() {
    static bool pumping = false;
    if (pumping) return;
    pumping = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    pumping = false;
}

}  // namespace

TAgentApplication::TAgentApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The settings window may be the only one left on the screen: only the
    // monitor window's closing ends the program.
    setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        translated_ = installTranslator(qt);
}

TAgentApplication::~TAgentApplication() = default;

bool TAgentApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        TdmErrorLog::ReportUnhandled(std::current_exception());
    }
    return false;
}

TAgentProgram::TAgentProgram(TAgentProgramOptions options) {
    std::shared_ptr<IAgentDialogs> dialogs = options.Dialogs ? options.Dialogs : QtAgentDialogs();
    dialogs_ = dialogs;
    // From here on a termination signal is heard, also while a box of the
    // start-up waits for an answer.
    if (signalFd >= 0) {
        signalNotifier_ = std::make_unique<QSocketNotifier>(signalFd, QSocketNotifier::Read);
        QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] {
            signalfd_siginfo info;
            while (read(signalFd, &info, sizeof info) > 0) {
            }
            Terminate();
        });
    }
    // One agent per program folder, taken before anything there is touched.
    const std::string folder = options.ProgramFolder.empty() ? GetProgramFolder() : options.ProgramFolder;
    FolderLock = std::make_unique<TProgramFolderLock>(folder);
    if (FolderLock->State() == TProgramFolderLock::HeldElsewhere) {
        refused_ = true;
        const std::string text = RefusedText(FolderFiles::AnsiName(folder), FolderLock->HolderPid());
        fprintf(stderr, "%s\n", AnsiToUtf8(text).c_str());
        dialogs->Message(nullptr, "Vantor Desktop", text, IAgentDialogs::iconInformation);
        return;
    }
    ErrorLog = std::make_unique<TdmErrorLog>(options.ProgramFolder);
    TControleOptions controleOptions;
    controleOptions.PlaceTools = options.PlaceTools;
    Controle = std::make_unique<TdmControle>(options.ProgramFolder, options.ProgramFileName, controleOptions);
    TdmControle* ctl = Controle.get();
    ErrorLog->ServerName = [ctl] { return ctl->ProductDatabasePath; };
    ErrorLog->FormCaptions = [] {
        std::vector<std::string> captions;
        if (!qApp || QThread::currentThread() != qApp->thread()) return captions;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) captions.push_back(Ansi(w->windowTitle()));
        return captions;
    };
    if (QThread::currentThread() == qApp->thread()) {
        SetRunAndWaitEventPump(PumpEvents);
        // A local database being built or upgraded at the program's end
        // stops between two statements: one built anew takes its name only
        // when complete, an upgrade goes on from what exists at the next start.
        Controle->dmFireBird->IBSQLObj.ProcessMessages = [this] {
            PumpEvents();
            if (terminating_) throw EKivException(PreparationStoppedMessage);
        };
    }

    Monitor = std::make_unique<TfrmMonitorVTD>(*Controle, dialogs);
    Controle->Log->SetMonitorSink(Monitor->Sink());
    Controle->dmFireBird->Notifier = [dialogs, this](const std::string& caption, const std::string& text) {
        dialogs->Message(Monitor.get(), caption, text, IAgentDialogs::iconError);
    };

    Main = std::make_unique<TfrmMainVTD>(*Controle, dialogs, options.MainWindow);
    TfrmMainVTD* main = Main.get();
    Monitor->OnReanalyseFolder = [main] {
        main->chbLigar->setChecked(true);
        if (main->frmConfiguracoes) main->frmConfiguracoes->ReanalyseFolderClick();
    };
}

TAgentProgram::~TAgentProgram() { Shutdown(); }

std::string TAgentProgram::RefusedText(const std::string& ansiFolder, long holderPid) {
    std::string text = "O Vantor Desktop já está em execução nesta pasta";
    if (holderPid > 0) text += " (processo " + std::to_string(holderPid) + ")";
    return text + ":\r" + ansiFolder + "\rEsta cópia será encerrada sem fazer nada.";
}

void TAgentProgram::CatchTerminationSignals() {
    if (signalFd >= 0) return;
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    signalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

int TAgentProgram::Run() {
    if (refused_ || terminating_ || !Monitor) return 0;
    Monitor->show();
    return QApplication::exec();
}

void TAgentProgram::Terminate() {
    terminating_ = true;
    if (Controle) Controle->RequestStop();
    if (dialogs_) dialogs_->CloseAll();
    // Closing the main window ends the main loop, as when the user closes it.
    if (Monitor) Monitor->close();
}

void TAgentProgram::Shutdown() {
    // What still runs stops first: the windows' own threads (an analysis
    // with OCR) are joined when the windows go.
    if (Controle) Controle->RequestStop();
    Main.reset();
    if (Controle && Controle->Log) Controle->Log->SetMonitorSink(nullptr);
    Monitor.reset();
    SetRunAndWaitEventPump(nullptr);
    if (Controle) Controle->Shutdown();
    Controle.reset();
    ErrorLog.reset();
    signalNotifier_.reset();
    FolderLock.reset();
}
