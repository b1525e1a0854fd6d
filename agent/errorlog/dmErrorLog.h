#pragma once
// The exception logger: every exception that escapes to the program's top
// level becomes an INI-style report under the program's "Log" folder instead
// of a message box. Database errors (EFbError) go to "Log/DBA/", all other
// errors to "Log/EXCEPTION/"; each report is named by the time of writing,
// "yyyymmdd_hhnnss.INI", so reports of one second share a file.
//
// The program creates one TdmErrorLog before anything else and keeps it
// until it ends. While it lives it is the installed logger:
//   - the program's QApplication subclass reports what escapes its event
//     handlers:
//         bool notify(QObject* o, QEvent* e) override {
//             try { return QApplication::notify(o, e); }
//             catch (...) { TdmErrorLog::ReportUnhandled(std::current_exception()); }
//             return false;
//         }
//   - anything else that would end the program (an exception leaving a
//     thread, a noexcept function or main) is reported by its terminate
//     handler before the program ends as it would have.
// Reports may hold taxpayer data and SQL: folders and files are owner-only.
#include "KivDate.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// One general exception.
struct TLogError {
    std::string Message;
    TDateTime DateTime = 0;      // local time when it was handled
    std::string ComputerName;    // empty when it cannot be read
    bool Written = false;        // already in a report file
};

// One database exception.
struct TLogErrorDataBase {
    int32_t SQLCode = 0;
    std::string Message;
    TDateTime DateTime = 0;
    std::string ServerName;      // the other products' database path at that moment
    std::string ComputerName;
    bool Written = false;
};

class TdmErrorLog {
public:
    // Section and key names of the reports.
    static constexpr char ExceptionFolder[] = "Log/EXCEPTION/";
    static constexpr char DatabaseFolder[] = "Log/DBA/";
    static constexpr char ReportTimeFormat[] = "yyyymmdd_hhnnss";
    static constexpr char ReportExtension[] = ".INI";
    static constexpr char GeneralSectionPrefix[] = "OCORRENCIA EM ";
    static constexpr char HeaderSection[] = "CABECALHO";
    static constexpr char CountKey[] = "QUANTIDADE";

    // Installs this logger (programFolder ends with "/"; empty =
    // GetProgramFolder()). A logger created while another is installed
    // takes over until it goes away.
    explicit TdmErrorLog(std::string programFolder = "");
    // Uninstalls, then writes what is still pending: general entries first,
    // then database entries. A report that still cannot be written is lost.
    ~TdmErrorLog();
    TdmErrorLog(const TdmErrorLog&) = delete;
    TdmErrorLog& operator=(const TdmErrorLog&) = delete;

    // The scheduler's product database path (TAgentSettings::ProductDatabasePath),
    // asked when a database error is handled; none = empty.
    std::function<std::string()> ServerName;
    // The captions of the windows on the screen, in the screen's order, asked
    // once per report. It may be called on any thread that reports (the
    // terminate handler runs on the failing thread): off the window thread it
    // must return nothing rather than touch the windows. None = no windows.
    std::function<std::vector<std::string>()> FormCaptions;

    // The handler: an EFbError becomes a database entry (SQL code, message,
    // now, ServerName, computer name), anything else a general entry
    // (message, now, computer name); the entry is written at once. A report
    // that cannot be written raises here and stays pending until the next
    // report of its kind or the logger's end.
    void HandleException(const std::exception& e);
    void HandleException(std::exception_ptr e);   // also exceptions of no std type

    // Append a copy, unwritten, then write the pending entries of that kind.
    void AddLogError(const TLogError& entry);
    void AddLogErrorDataBase(const TLogErrorDataBase& entry);
    // Write every unwritten entry of that kind into the report file of now;
    // nothing happens when none is pending.
    void WriteLogErrors();
    void WriteLogErrorsDataBase();

    // Copies of the entries, written or not, in the order they came.
    std::vector<TLogError> LogErrors() const;
    std::vector<TLogErrorDataBase> LogErrorsDataBase() const;
    const std::string& ProgramFolder() const { return programFolder_; }

    // For the program's top level: hands the exception to the installed
    // logger. Never raises; false when no logger is installed or its report
    // could not be written (the entry then stays pending).
    static bool ReportUnhandled(std::exception_ptr e) noexcept;
    static TdmErrorLog* Installed();

private:
    std::string FormsText() const;
    void WriteLogErrorsLocked();
    void WriteLogErrorsDataBaseLocked();

    std::string programFolder_;
    mutable std::recursive_mutex lock_;
    std::vector<TLogError> errors_;
    std::vector<TLogErrorDataBase> dbErrors_;
    TdmErrorLog* previous_ = nullptr;   // the logger this one took over from
};
