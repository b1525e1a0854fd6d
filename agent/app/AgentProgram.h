#pragma once
// The program: its QApplication (which hands what escapes an event handler
// to the exception logger) and the start-up and shutdown of its parts.
//
// Start-up, in this order: the exception logger, the scheduler, the monitor
// window (the main window) and the settings window. Shutdown, when the
// monitor window has closed: the settings window goes first (saving the
// settings), then the monitor window, then the scheduler (its shutdown
// waits for the running exports), last the exception logger, which writes
// what is still pending.
#include <QApplication>

#include <memory>
#include <string>

#include "frmMainVTD.h"

class TdmErrorLog;
class TdmControle;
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

    std::unique_ptr<TdmErrorLog> ErrorLog;
    std::unique_ptr<TdmControle> Controle;
    std::unique_ptr<TfrmMonitorVTD> Monitor;
    std::unique_ptr<TfrmMainVTD> Main;

    // Shows the main window and runs the event loop until it closes.
    int Run();
    // SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C) close the main
    // window, so the program ends as when the user closes it: settings saved,
    // running exports waited for. Call first thing in main, before any
    // thread starts: the signals are blocked in every thread and read by Run.
    static void CatchTerminationSignals();
    // The shutdown order (the destructor runs it; idempotent).
    void Shutdown();
};
