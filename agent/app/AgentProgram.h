#pragma once
// The program: its QApplication (which hands what escapes an event handler
// to the exception logger) and the start-up and shutdown of its parts.
//
// Start-up, in this order: the lock on the program folder (a second agent
// on the folder says so and ends without doing anything), the exception
// logger, the scheduler, the monitor window (the main window) and the
// settings window. Shutdown, when the
// monitor window has closed: the settings window goes first (saving the
// settings), then the monitor window, then the scheduler (its shutdown
// waits for the running exports), last the exception logger, which writes
// what is still pending.
#include <QApplication>

#include <memory>
#include <string>

#include "frmMainVTD.h"

class QSocketNotifier;
class TdmErrorLog;
class TdmControle;
class TProgramFolderLock;
class TfrmMonitorVTD;
class IAgentDialogs;

class TAgentApplication : public QApplication {
public:
    TAgentApplication(int& argc, char** argv);
    ~TAgentApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
    // Qt's own dialogs (file and folder choosers, message box buttons) speak
    // Brazilian Portuguese like the rest of the program; true when Qt's
    // translations were found.
    bool BrazilianPortuguese() const { return translated_; }

private:
    bool translated_ = false;
};

struct TAgentProgramOptions {
    std::string ProgramFolder;     // ends with "/"; empty = the running program's folder
    std::string ProgramFileName;   // empty = the running program's file name
    bool PlaceTools = true;
    std::shared_ptr<IAgentDialogs> Dialogs;   // empty = Qt's dialogs
    TMainWindowOptions MainWindow;
};

class TAgentProgram {
public:
    explicit TAgentProgram(TAgentProgramOptions options = {});
    ~TAgentProgram();
    TAgentProgram(const TAgentProgram&) = delete;
    TAgentProgram& operator=(const TAgentProgram&) = delete;

    std::unique_ptr<TProgramFolderLock> FolderLock;
    std::unique_ptr<TdmErrorLog> ErrorLog;
    std::unique_ptr<TdmControle> Controle;
    std::unique_ptr<TfrmMonitorVTD> Monitor;
    std::unique_ptr<TfrmMainVTD> Main;

    // Another agent holds the program folder: this one said so and created
    // nothing else; Run returns 0 at once.
    bool Refused() const { return refused_; }
    // The message box of a refused start (Windows-1252).
    static std::string RefusedText(const std::string& ansiFolder, long holderPid);
    static constexpr char PreparationStoppedMessage[] =
        "Preparação do banco de dados local interrompida: o programa está sendo encerrado.";

    // Shows the main window and runs the event loop until it closes; 0 at
    // once when the program was refused or asked to end during start-up.
    int Run();
    // SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C) end the program
    // as when the user closes the main window (settings saved, running
    // exports stopped and waited for), from the start of its creation on:
    // a box open at start-up is closed unanswered. Call first thing in main,
    // before any thread starts: the signals are blocked in every thread and
    // read on the main loop.
    static void CatchTerminationSignals();
    // What a termination signal does: running walks, exports and OCR
    // programs are told to stop, open dialogs close unanswered, the main
    // loop ends (or is never entered).
    void Terminate();
    // The shutdown order (the destructor runs it; idempotent).
    void Shutdown();

private:
    std::shared_ptr<IAgentDialogs> dialogs_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    bool refused_ = false;
    bool terminating_ = false;
};
