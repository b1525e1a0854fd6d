/*
 * Checks the error log's reports against a pinned clock. General exceptions go to INI files under
 * Log/EXCEPTION and Firebird errors go to Log/DBA, with each file named after the second it was
 * written. Sections are titled by occurrence time for general errors, or by a running ERROR(n)
 * index under a CABECALHO header for database errors. The fixture pins the clock before each test
 * and releases it afterwards, so expected names and titles follow from At(). Tests also cover an
 * unwritable report folder, where entries stay pending until a later report or the log's
 * destruction. Further tests cover permissions, the process-wide installed logger and terminate
 * handler, and reports arriving from several threads.
 */
#include "errorlog/dmErrorLog.h"

#include "ControleUtils.h"
#include "KivDate.h"
#include "KivText.h"
#include "KivTypes.h"
#include "TestTempDir.h"
#include "firebird/WkFirebird.h"
#include "ini/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Every clock reading here falls on one fixed day, so only the time varies. For example, At(10,
// 15, 30) yields the file name 20261211_101530.INI and the section title OCORRENCIA EM 11/12/2026
// 10:15:30.
TDateTime At(int hour, int min, int sec) { return EncodeDateTime(2026, 12, 11, hour, min, sec, 0); }

class ErrorLogTest : public ::testing::Test {
protected:
    // Any report written without a later SetFixed carries 10:15:30. TearDown undoes the pin so the
    // next test does not inherit this test's time.
    void SetUp() override { Clock::SetFixed(At(10, 15, 30)); }
    void TearDown() override { Clock::Reset(); }

    // The program folder given to TdmErrorLog is the temp dir. Callers pass "Log/EXCEPTION" to
    // list a folder, and "Log/EXCEPTION/" with a trailing slash when Report appends a file name.
    std::string Folder(const char* sub) const { return tmp.Path() + "/" + sub; }
    // Report file names of a folder, sorted.
    std::vector<std::string> Reports(const char* sub) const {
        std::vector<std::string> out;
        // A report folder that was never created yields an empty list rather than an iterator
        // error, so a test can expect no reports.
        if (!fs::exists(Folder(sub))) return out;
        for (const auto& e : fs::directory_iterator(Folder(sub))) out.push_back(e.path().filename().string());
        // Sorting makes the comparison independent of directory order, and the timestamp names
        // then sort chronologically.
        std::sort(out.begin(), out.end());
        return out;
    }
    TIniFile Report(const char* sub, const std::string& name) const { return TIniFile(Folder(sub) + name); }

    TTestTempDir tmp;
};

// Reports "open" if any group or other permission bit (mask 077) is set. A path that stat cannot
// reach reads as "missing", so a failed expectation shows why.
std::string Mode(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "missing";
    return (st.st_mode & 077) == 0 ? "owner-only" : "open";
}

TEST_F(ErrorLogTest, GeneralErrorsAMinuteApartGiveTwoReports) {
    TdmErrorLog log(tmp.Path());
    // Each caption is followed by a pipe in the FORMS value, so these two captions give
    // "Monitor|Configurações|".
    log.FormCaptions = [] { return std::vector<std::string>{"Monitor", "Configurações"}; };
    log.HandleException(EKivException("Arquivo não encontrado"));
    // One minute later the second exception lands in its own file, not in a second section of the
    // first.
    Clock::SetFixed(At(10, 16, 30));
    // A standard exception is logged as a general error with its what() text as MESSAGE.
    log.HandleException(std::runtime_error("bad_alloc"));

    ASSERT_EQ(Reports("Log/EXCEPTION"), (std::vector<std::string>{"20261211_101530.INI", "20261211_101630.INI"}));
    // No database error was handled, so the DBA folder is never created.
    EXPECT_FALSE(fs::exists(Folder("Log/DBA")));
    struct Case { const char* file; const char* section; const char* message; } cases[] = {
        {"20261211_101530.INI", "OCORRENCIA EM 11/12/2026 10:15:30", "Arquivo não encontrado"},
        {"20261211_101630.INI", "OCORRENCIA EM 11/12/2026 10:16:30", "bad_alloc"},
    };
    for (const Case& c : cases) {
        const TIniFile ini = Report("Log/EXCEPTION/", c.file);
        EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{c.section}) << c.file;
        EXPECT_EQ(ini.ReadSection(c.section), (std::vector<std::string>{"COMPUTERNAME", "MESSAGE", "FORMS"}));
        EXPECT_EQ(ini.ReadString(c.section, "COMPUTERNAME"), GetComputerNameStr());
        EXPECT_EQ(ini.ReadString(c.section, "MESSAGE"), c.message);
        EXPECT_EQ(ini.ReadString(c.section, "FORMS"), "Monitor|Configurações|");
    }
    // Every handled entry stays in the in-memory list and is flagged Written once its report was
    // saved.
    for (const TLogError& e : log.LogErrors()) EXPECT_TRUE(e.Written);
}

TEST_F(ErrorLogTest, GeneralErrorsOfOneSecondShareOneSectionAndNoWindowLeavesFormsEmpty) {
    TdmErrorLog log(tmp.Path());
    log.HandleException(EKivException("primeiro"));
    // This falls in the same second as the first report. The same file and section are reused, and
    // MESSAGE holds the later text, while the list keeps both entries.
    log.HandleException(EKivException("segundo"));

    ASSERT_EQ(Reports("Log/EXCEPTION"), std::vector<std::string>{"20261211_101530.INI"});
    const TIniFile ini = Report("Log/EXCEPTION/", "20261211_101530.INI");
    const char* section = "OCORRENCIA EM 11/12/2026 10:15:30";
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{section});
    EXPECT_EQ(ini.ReadString(section, "MESSAGE"), "segundo");
    // With no FormCaptions the FORMS key is still written, but empty. The default "x" in the next
    // check would only appear if the key were absent.
    EXPECT_TRUE(ini.ValueExists(section, "FORMS"));
    EXPECT_EQ(ini.ReadString(section, "FORMS", "x"), "");
    EXPECT_EQ(log.LogErrors().size(), 2u);
}

TEST_F(ErrorLogTest, DatabaseErrorsCountTheWholeListAndNumberTheirSections) {
    TdmErrorLog log(tmp.Path());
    std::string server = "srv/3050:/dados/LEDGRA.FDB";
    // ServerName is called when each error is handled, so changing server before the second call
    // changes only that entry's SERVERNAME.
    log.ServerName = [&] { return server; };
    log.FormCaptions = [] { return std::vector<std::string>{"Monitor"}; };
    Clock::SetFixed(At(10, 15, 29));
    log.HandleException(EFbError("lock conflict on no wait transaction", -901));
    Clock::SetFixed(At(10, 15, 30));
    server = "outro:/x.fdb";
    log.HandleException(EFbError("Dynamic SQL Error\nSQL error code = -204\r\nTable unknown\r\nCLIENTE", -204));
    // An exception_ptr is accepted as well as an exception object, and it is classed by the
    // exception it holds.
    log.HandleException(std::make_exception_ptr(EFbError("violation of PRIMARY or UNIQUE KEY", -803)));

    ASSERT_EQ(Reports("Log/DBA"), (std::vector<std::string>{"20261211_101529.INI", "20261211_101530.INI"}));
    EXPECT_FALSE(fs::exists(Folder("Log/EXCEPTION")));
    const TIniFile first = Report("Log/DBA/", "20261211_101529.INI");
    EXPECT_EQ(first.ReadSections(), (std::vector<std::string>{"CABECALHO", "ERROR(0)"}));
    // QUANTIDADE counts every database entry handled so far, and ERROR indices run on across
    // files. The first file holds ERROR(0) with count 1; the second holds only the unwritten
    // ERROR(1) and ERROR(2) with count 3.
    EXPECT_EQ(first.ReadString("CABECALHO", "QUANTIDADE"), "1");
    EXPECT_EQ(first.ReadString("ERROR(0)", "SERVERNAME"), "srv/3050:/dados/LEDGRA.FDB");

    const TIniFile ini = Report("Log/DBA/", "20261211_101530.INI");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"CABECALHO", "ERROR(1)", "ERROR(2)"}));
    EXPECT_EQ(ini.ReadString("CABECALHO", "QUANTIDADE"), "3");
    EXPECT_EQ(ini.ReadSection("ERROR(1)"),
              (std::vector<std::string>{"COMPUTERNAME", "SERVERNAME", "DATETIME", "MESSAGE", "SQLCODE", "FORMS"}));
    EXPECT_EQ(ini.ReadString("ERROR(1)", "COMPUTERNAME"), GetComputerNameStr());
    EXPECT_EQ(ini.ReadString("ERROR(1)", "SERVERNAME"), "outro:/x.fdb");
    EXPECT_EQ(ini.ReadString("ERROR(1)", "DATETIME"), "11/12/2026 10:15:30");
    // A server message spans lines: it stays one value and forges no key.
    EXPECT_EQ(ini.ReadString("ERROR(1)", "MESSAGE"), "Dynamic SQL Error SQL error code = -204 Table unknown CLIENTE");
    EXPECT_EQ(ini.ReadString("ERROR(1)", "SQLCODE"), "-204");
    EXPECT_EQ(ini.ReadString("ERROR(1)", "FORMS"), "Monitor|");
    EXPECT_EQ(ini.ReadString("ERROR(2)", "SQLCODE"), "-803");
    EXPECT_EQ(ini.ReadString("ERROR(2)", "MESSAGE"), "violation of PRIMARY or UNIQUE KEY");

    const auto entries = log.LogErrorsDataBase();
    ASSERT_EQ(entries.size(), 3u);
    // Only the report flattens line breaks; the in-memory entry keeps the message exactly as
    // raised.
    EXPECT_EQ(entries[1].Message, "Dynamic SQL Error\nSQL error code = -204\r\nTable unknown\r\nCLIENTE");
    EXPECT_TRUE(entries[0].Written && entries[1].Written && entries[2].Written);
}

TEST_F(ErrorLogTest, MessagesCannotForgeKeysOrSections) {
    TdmErrorLog log(tmp.Path());
    log.FormCaptions = [] { return std::vector<std::string>{"Janela\n[CABECALHO]"}; };
    // Each CRLF, LF or CR becomes a single space, so injected key lines and section headers stay
    // inside the value. Captions get the same treatment.
    log.HandleException(EKivException("falha\r\nFORMS=forjado\n[OUTRA]\rMESSAGE=x"));
    const TIniFile ini = Report("Log/EXCEPTION/", "20261211_101530.INI");
    const char* section = "OCORRENCIA EM 11/12/2026 10:15:30";
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{section});
    EXPECT_EQ(ini.ReadString(section, "MESSAGE"), "falha FORMS=forjado [OUTRA] MESSAGE=x");
    EXPECT_EQ(ini.ReadString(section, "FORMS"), "Janela [CABECALHO]|");
}

TEST_F(ErrorLogTest, ReportsAreOwnerOnly) {
    TTestTempDir second;
    // This second program folder already has Log/DBA with all permission bits set. It shows that
    // existing folders are narrowed, not only newly created ones.
    const std::string otherProgram = second.Path() + "/";
    fs::create_directories(otherProgram + "Log/DBA");
    fs::permissions(otherProgram + "Log/DBA", fs::perms::all);   // made by someone else, open to all
    for (const std::string& program : {tmp.Path() + "/", otherProgram}) {
        TdmErrorLog log(program);
        log.HandleException(EKivException("x"));
        log.HandleException(EFbError("y", -1));
    }
    // Folders and reports the log creates itself end up with no group or other bits.
    for (const char* path : {"Log", "Log/EXCEPTION", "Log/DBA", "Log/EXCEPTION/20261211_101530.INI",
                             "Log/DBA/20261211_101530.INI"})
        EXPECT_EQ(Mode(Folder(path)), "owner-only") << path;
    // In the pre-made tree, the open DBA folder and its new report are narrowed too.
    for (const char* path : {"Log/DBA", "Log/DBA/20261211_101530.INI"})
        EXPECT_EQ(Mode(otherProgram + path), "owner-only") << path;
}

// A folder name taken by a file cannot be created, even by root.
void Block(const std::string& folder) { std::ofstream(folder) << "x"; }

TEST_F(ErrorLogTest, AReportThatCannotBeWrittenStaysPendingUntilTheNextOne) {
    fs::create_directories(Folder("Log"));
    // A plain file occupying the Log/EXCEPTION name makes creating the report folder fail.
    Block(Folder("Log/EXCEPTION"));
    TdmErrorLog log(tmp.Path());
    // The write failure surfaces as EInOutError, but the entry was already appended to the list,
    // unwritten.
    EXPECT_THROW(log.HandleException(EKivException("perdido?")), EInOutError);
    // This log is the installed one, so the exception is still listed. The failed write makes
    // ReportUnhandled return false rather than raise.
    EXPECT_FALSE(TdmErrorLog::ReportUnhandled(std::make_exception_ptr(EKivException("também"))));
    ASSERT_EQ(log.LogErrors().size(), 2u);
    EXPECT_FALSE(log.LogErrors()[0].Written);

    fs::remove(Folder("Log/EXCEPTION"));
    Clock::SetFixed(At(10, 20, 0));
    // Once the folder can be created, the next report writes both pending entries into its own
    // file, each under the section of its original time.
    log.HandleException(EKivException("depois"));
    ASSERT_EQ(Reports("Log/EXCEPTION"), std::vector<std::string>{"20261211_102000.INI"});
    const TIniFile ini = Report("Log/EXCEPTION/", "20261211_102000.INI");
    // The two pending ones had the same time and share their section.
    EXPECT_EQ(ini.ReadSections(),
              (std::vector<std::string>{"OCORRENCIA EM 11/12/2026 10:15:30", "OCORRENCIA EM 11/12/2026 10:20:00"}));
    EXPECT_EQ(ini.ReadString("OCORRENCIA EM 11/12/2026 10:15:30", "MESSAGE"), "também");
    for (const TLogError& e : log.LogErrors()) EXPECT_TRUE(e.Written);
}

TEST_F(ErrorLogTest, TheEndWritesWhatIsPendingAndNothingElse) {
    fs::create_directories(Folder("Log"));
    // Only the DBA folder is blocked, so general reports succeed while database ones fail.
    Block(Folder("Log/DBA"));
    {
        TdmErrorLog log(tmp.Path());
        log.HandleException(EKivException("geral"));
        Clock::SetFixed(At(10, 15, 31));
        log.HandleException(EKivException("geral 2"));
        // Each failed database write raises, and both entries stay pending in the database list.
        EXPECT_THROW(log.HandleException(EFbError("a", -1)), EInOutError);
        EXPECT_THROW(log.HandleException(EFbError("b", -2)), EInOutError);
        fs::remove(Folder("Log/DBA"));
        // Destruction writes the pending entries to a file named by the clock at that moment
        // (110000). Each section keeps its own DATETIME, so ERROR(1) still shows 10:15:31. The
        // general entries were already written, so none is repeated.
        Clock::SetFixed(At(11, 0, 0));
    }
    // Both general reports were written when handled: the end adds none.
    EXPECT_EQ(Reports("Log/EXCEPTION"), (std::vector<std::string>{"20261211_101530.INI", "20261211_101531.INI"}));
    ASSERT_EQ(Reports("Log/DBA"), std::vector<std::string>{"20261211_110000.INI"});
    const TIniFile ini = Report("Log/DBA/", "20261211_110000.INI");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"CABECALHO", "ERROR(0)", "ERROR(1)"}));
    EXPECT_EQ(ini.ReadString("CABECALHO", "QUANTIDADE"), "2");
    EXPECT_EQ(ini.ReadString("ERROR(1)", "MESSAGE"), "b");
    EXPECT_EQ(ini.ReadString("ERROR(1)", "DATETIME"), "11/12/2026 10:15:31");
}

TEST_F(ErrorLogTest, TheInstalledLoggerTakesWhatReachesTheTop) {
    // Constructing a log installs it and replaces the terminate handler; destroying the last one
    // restores both.
    const std::terminate_handler before = std::get_terminate();
    // With no logger installed, ReportUnhandled records nothing and returns false.
    EXPECT_FALSE(TdmErrorLog::ReportUnhandled(std::make_exception_ptr(EKivException("ninguém"))));
    {
        TdmErrorLog outer(tmp.Path());
        EXPECT_NE(std::get_terminate(), before);
        // A thrown value of non-exception type is recorded with the fixed text "Exceção
        // desconhecida". A Firebird error goes to the database list instead.
        EXPECT_TRUE(TdmErrorLog::ReportUnhandled(std::make_exception_ptr(42)));
        EXPECT_TRUE(TdmErrorLog::ReportUnhandled(std::make_exception_ptr(EFbError("db", -1))));
        ASSERT_EQ(outer.LogErrors().size(), 1u);
        EXPECT_EQ(outer.LogErrors()[0].Message, "Exceção desconhecida");
        EXPECT_EQ(outer.LogErrorsDataBase().size(), 1u);
        {
            TTestTempDir other;
            // A newer log takes over as installed while it lives. After its destruction the outer
            // log is installed again and has received nothing in the meantime.
            TdmErrorLog inner(other.Path());
            EXPECT_EQ(TdmErrorLog::Installed(), &inner);
            EXPECT_TRUE(TdmErrorLog::ReportUnhandled(std::make_exception_ptr(EKivException("dentro"))));
            EXPECT_EQ(inner.LogErrors().size(), 1u);
        }
        EXPECT_EQ(TdmErrorLog::Installed(), &outer);
        EXPECT_EQ(outer.LogErrors().size(), 1u);
    }
    EXPECT_EQ(TdmErrorLog::Installed(), nullptr);
    EXPECT_EQ(std::get_terminate(), before);
    EXPECT_FALSE(TdmErrorLog::ReportUnhandled(std::make_exception_ptr(EKivException("depois"))));
}

TEST_F(ErrorLogTest, AnExceptionThatEndsTheProgramIsReportedFirst) {
    // The thread's uncaught exception ends the process through the terminate handler, which first
    // writes the database report. The file is then checked from outside the dying process, under
    // the same pinned clock.
    EXPECT_DEATH(
        {
            TdmErrorLog log(tmp.Path());
            std::thread([] { throw EFbError("conexão perdida", -902); }).join();
        },
        "");
    ASSERT_EQ(Reports("Log/DBA"), std::vector<std::string>{"20261211_101530.INI"});
    EXPECT_EQ(Report("Log/DBA/", "20261211_101530.INI").ReadString("ERROR(0)", "SQLCODE"), "-902");
}

TEST_F(ErrorLogTest, ReportsFromManyThreadsAreAllWritten) {
    std::atomic<int> tick{0};
    // Each clock reading advances one second (1/86400 of a day), so no two readings share a second
    // while the threads race on one log.
    Clock::Set([&] { return At(10, 0, 0) + tick.fetch_add(1) / 86400.0; });   // a new second per reading
    constexpr int Threads = 4, Each = 10;
    std::set<std::string> general, database;
    {
        TdmErrorLog log(tmp.Path());
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < Each; ++i) {
                    const std::string text = IntToStr(t) + "-" + IntToStr(i);
                    // Odd i go through the installed logger as database errors and even i through
                    // HandleException as general ones. Each kind therefore gets 20 of the 40
                    // texts.
                    if (i % 2) TdmErrorLog::ReportUnhandled(std::make_exception_ptr(EFbError(text, -i)));
                    else log.HandleException(EKivException(text));
                }
            });
        for (auto& w : workers) w.join();
        for (const auto& e : log.LogErrors()) EXPECT_TRUE(e.Written);
        for (const auto& e : log.LogErrorsDataBase()) EXPECT_TRUE(e.Written);
    }
    for (const std::string& f : Reports("Log/EXCEPTION")) {
        const TIniFile ini = Report("Log/EXCEPTION/", f);
        for (const std::string& s : ini.ReadSections()) general.insert(ini.ReadString(s, "MESSAGE"));
    }
    std::map<std::string, std::string> sections;   // ERROR(i) -> message, each once
    for (const std::string& f : Reports("Log/DBA")) {
        const TIniFile ini = Report("Log/DBA/", f);
        for (const std::string& s : ini.ReadSections())
            if (s != "CABECALHO") {
                // A section title seen twice across files would mean an ERROR index was handed out
                // twice.
                EXPECT_TRUE(sections.emplace(s, ini.ReadString(s, "MESSAGE")).second) << s;
            }
    }
    for (const auto& [s, m] : sections) database.insert(m);
    EXPECT_EQ(general.size(), static_cast<size_t>(Threads * Each / 2));
    EXPECT_EQ(database.size(), static_cast<size_t>(Threads * Each / 2));
    // ERROR(0) through ERROR(19) must each appear, so numbering stays gapless under concurrency.
    for (int i = 0; i < Threads * Each / 2; ++i)
        EXPECT_TRUE(sections.count("ERROR(" + IntToStr(i) + ")")) << i;
}

}  // namespace
