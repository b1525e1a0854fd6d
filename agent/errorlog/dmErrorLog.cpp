/*
 * Turns exceptions into INI report files and keeps a chain of installed loggers. Each TdmErrorLog
 * pushes itself onto a global chain (gInstalled, then each previous_) under gInstallLock. The
 * first logger on an empty chain also installs OnTerminate, and the last one to leave puts the
 * earlier handler back. HandleException sorts an exception into a database entry or a general
 * entry and appends it to the matching list under lock_. A Locked writer then flushes every
 * unwritten entry of that kind into one file named by the current second. Entries keep a Written
 * flag, so a report that fails is tried again with the next report of its kind or at destruction.
 */
#include "errorlog/dmErrorLog.h"

#include "ControleUtils.h"
#include "KivText.h"
#include "KivTypes.h"
#include "firebird/WkFirebird.h"
#include "ini/IniFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Guards the installed logger and the terminate handler it replaced.
std::recursive_mutex gInstallLock;
// Head of the chain of live loggers. Each logger's previous_ points to the one it took over from,
// and ReportUnhandled always reports to this head.
TdmErrorLog* gInstalled = nullptr;
// The handler that was in place before the first logger installed OnTerminate. It is restored only
// when the chain becomes empty.
std::terminate_handler gPreviousTerminate = nullptr;

// Runs on the thread that is ending the program. It reports the exception in flight, if there is
// one, lets the earlier handler run, and then aborts in case that handler returns.
void OnTerminate() {
    // A failure while reporting must not report itself again.
    static thread_local bool reporting = false;
    if (!reporting) {
        // The flag is set before reporting and is never cleared. A second terminate on this thread
        // during the report goes straight to the earlier handler.
        reporting = true;
        if (std::exception_ptr e = std::current_exception()) TdmErrorLog::ReportUnhandled(e);
    }
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

// The report's folder with its missing parents; the folder itself is kept
// owner-only even when something else made it first.
void MakeReportFolder(const std::string& folder) {
    // The trailing '/' is dropped for ForceDirectories, so "/app/Log/DBA/" becomes "/app/Log/DBA".
    // errno is saved at once because the stat below may overwrite it. Success is judged by the
    // stat, so a folder that another process created first still counts.
    const int made = ForceDirectories(folder.substr(0, folder.size() - 1)) ? 0 : errno;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw EInOutError("Não foi possível criar a pasta " + folder + ": " + std::strerror(made ? made : ENOTDIR));
    // Only the owner bits are kept; for example, mode 0755 becomes 0700.
    if ((st.st_mode & 077) != 0) chmod(folder.c_str(), st.st_mode & 0700);
}

// An INI line holds one value: a line break inside a message (server errors
// span several lines) becomes a blank, so no text can pose as a key or section.
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // A CRLF pair yields one blank, not two: "a\r\nb" becomes "a b", while "a\n\nb"
            // becomes "a  b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string MessageOf(const std::exception& e) {
    // The library's own Exception carries Message; any other std exception falls back to what().
    if (auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
    return e.what();
}

}  // namespace

// The folder is given a trailing '/' before any path is built from it. Only a logger joining an
// empty chain installs OnTerminate, so the saved handler is always the one from before any logger
// existed.
TdmErrorLog::TdmErrorLog(std::string programFolder) : programFolder_(std::move(programFolder)) {
    if (programFolder_.empty()) programFolder_ = GetProgramFolder();
    if (programFolder_.back() != '/') programFolder_ += '/';
    std::lock_guard<std::recursive_mutex> guard(gInstallLock);
    previous_ = gInstalled;
    gInstalled = this;
    if (!previous_) gPreviousTerminate = std::set_terminate(OnTerminate);
}

// Removal works in any order. If this logger is the head, the chain falls back to previous_;
// otherwise the later logger that points at this one is relinked past it.
TdmErrorLog::~TdmErrorLog() {
    {
        std::lock_guard<std::recursive_mutex> guard(gInstallLock);
        if (gInstalled == this) {
            gInstalled = previous_;
        } else {
            // Another logger took over after this one: it falls back past us.
            for (TdmErrorLog* l = gInstalled; l; l = l->previous_)
                if (l->previous_ == this) l->previous_ = previous_;
        }
        if (!gInstalled) {
            std::set_terminate(gPreviousTerminate);
            gPreviousTerminate = nullptr;
        }
    }
    // Pending entries are flushed under this logger's own lock only. Each kind is tried
    // separately, so a failed general report does not stop the database report, and nothing
    // escapes the destructor.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    try { WriteLogErrorsLocked(); } catch (...) {}
    try { WriteLogErrorsDataBaseLocked(); } catch (...) {}
}

TdmErrorLog* TdmErrorLog::Installed() {
    std::lock_guard<std::recursive_mutex> guard(gInstallLock);
    return gInstalled;
}

bool TdmErrorLog::ReportUnhandled(std::exception_ptr e) noexcept {
    try {
        // gInstallLock is held for the whole report. Because the destructor takes the same lock,
        // the installed logger cannot unlink itself in the middle of a report.
        std::lock_guard<std::recursive_mutex> guard(gInstallLock);
        if (!gInstalled || !e) return false;
        gInstalled->HandleException(e);
        return true;
    } catch (...) {
        return false;
    }
}

void TdmErrorLog::HandleException(std::exception_ptr e) {
    if (!e) return;
    try {
        // Rethrowing recovers the static type. std exceptions go to the overload below, and
        // anything else is logged under a fixed unknown-exception message.
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        HandleException(x);
    } catch (...) {
        HandleException(Exception("Exceção desconhecida"));
    }
}

void TdmErrorLog::HandleException(const std::exception& e) {
    // Database errors are picked by dynamic type. ServerName is an optional callback and yields an
    // empty string when unset.
    if (auto* db = dynamic_cast<const EFbError*>(&e)) {
        TLogErrorDataBase entry;
        entry.SQLCode = db->SQLCode;
        entry.Message = db->Message;
        entry.DateTime = Now();
        entry.ServerName = ServerName ? ServerName() : std::string();
        entry.ComputerName = GetComputerNameStr();
        AddLogErrorDataBase(entry);
    } else {
        TLogError entry;
        entry.Message = MessageOf(e);
        entry.DateTime = Now();
        entry.ComputerName = GetComputerNameStr();
        AddLogError(entry);
    }
}

void TdmErrorLog::AddLogError(const TLogError& entry) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    errors_.push_back(entry);
    // The copy's flag is forced to false, so an entry passed in with Written set is still flushed.
    // The write below may throw and leave it pending.
    errors_.back().Written = false;
    WriteLogErrorsLocked();
}

void TdmErrorLog::AddLogErrorDataBase(const TLogErrorDataBase& entry) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    dbErrors_.push_back(entry);
    dbErrors_.back().Written = false;
    WriteLogErrorsDataBaseLocked();
}

void TdmErrorLog::WriteLogErrors() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    WriteLogErrorsLocked();
}

void TdmErrorLog::WriteLogErrorsDataBase() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    WriteLogErrorsDataBaseLocked();
}

std::string TdmErrorLog::FormsText() const {
    // Each caption is followed by '|', so {"A","B"} gives "A|B|", and the whole string is then
    // flattened to one line.
    std::string out;
    if (FormCaptions)
        for (const std::string& caption : FormCaptions()) out += caption + "|";
    return OneLine(out);
}

void TdmErrorLog::WriteLogErrorsLocked() {
    bool pending = false;
    for (const TLogError& e : errors_) pending = pending || !e.Written;
    // Nothing is created on disk unless at least one entry is pending.
    if (!pending) return;
    const std::string folder = programFolder_ + ExceptionFolder;
    MakeReportFolder(folder);
    // The file name comes from the current second, so two writes within the same second reopen one
    // file and add sections to it.
    TIniFile ini(folder + FormatDateTime(ReportTimeFormat, Now()) + ReportExtension);
    const std::string forms = FormsText();
    // By index: a report made while this one is written appends to the list.
    for (size_t i = 0; i < errors_.size(); ++i) {
        if (errors_[i].Written) continue;
        // The entry is copied rather than referenced, because an entry appended during the writes
        // can reallocate errors_.
        const TLogError e = errors_[i];
        // Sections are keyed by the entry's time as text. Two entries with the same DateTimeToStr
        // text share a section, and the later one's keys replace the earlier one's.
        const std::string section = GeneralSectionPrefix + DateTimeToStr(e.DateTime);
        ini.WriteString(section, "COMPUTERNAME", OneLine(e.ComputerName));
        ini.WriteString(section, "MESSAGE", OneLine(e.Message));
        ini.WriteString(section, "FORMS", forms);
        errors_[i].Written = true;
    }
}

void TdmErrorLog::WriteLogErrorsDataBaseLocked() {
    bool pending = false;
    for (const TLogErrorDataBase& e : dbErrors_) pending = pending || !e.Written;
    if (!pending) return;
    const std::string folder = programFolder_ + DatabaseFolder;
    MakeReportFolder(folder);
    TIniFile ini(folder + FormatDateTime(ReportTimeFormat, Now()) + ReportExtension);
    // The header count is the size of the whole list, already written entries included. Sections
    // are written only for the pending entries.
    ini.WriteInteger(HeaderSection, CountKey, static_cast<int>(dbErrors_.size()));
    const std::string forms = FormsText();
    for (size_t i = 0; i < dbErrors_.size(); ++i) {
        if (dbErrors_[i].Written) continue;
        const TLogErrorDataBase e = dbErrors_[i];
        // Sections are numbered by position in dbErrors_, so an entry keeps its number across
        // files: the third entry is always ERROR(2).
        const std::string section = "ERROR(" + IntToStr(static_cast<int>(i)) + ")";
        ini.WriteString(section, "COMPUTERNAME", OneLine(e.ComputerName));
        ini.WriteString(section, "SERVERNAME", OneLine(e.ServerName));
        ini.WriteString(section, "DATETIME", DateTimeToStr(e.DateTime));
        ini.WriteString(section, "MESSAGE", OneLine(e.Message));
        ini.WriteInteger(section, "SQLCODE", e.SQLCode);
        ini.WriteString(section, "FORMS", forms);
        dbErrors_[i].Written = true;
    }
}

std::vector<TLogError> TdmErrorLog::LogErrors() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return errors_;
}

std::vector<TLogErrorDataBase> TdmErrorLog::LogErrorsDataBase() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return dbErrors_;
}
