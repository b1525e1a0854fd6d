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

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "ControleUtils.h"
#include "KivUtils.h"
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
        Controle->dmFireBird->IBSQLObj.ProcessMessages = PumpEvents;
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

void TAgentProgram::CatchTerminationSignals() {
    if (signalFd >= 0) return;
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    signalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

int TAgentProgram::Run() {
    if (signalFd >= 0) {
        auto* notifier = new QSocketNotifier(signalFd, QSocketNotifier::Read, Monitor.get());
        QObject::connect(notifier, &QSocketNotifier::activated, Monitor.get(), [this] {
            signalfd_siginfo info;
            while (read(signalFd, &info, sizeof info) > 0) {
            }
            Monitor->close();
        });
    }
    Monitor->show();
    return QApplication::exec();
}

void TAgentProgram::Shutdown() {
    Main.reset();
    if (Controle && Controle->Log) Controle->Log->SetMonitorSink(nullptr);
    Monitor.reset();
    SetRunAndWaitEventPump(nullptr);
    if (Controle) Controle->Shutdown();
    Controle.reset();
    ErrorLog.reset();
}
