#pragma once
// Runs a script written for the interactive SQL tool against a Firebird
// connection: splits it into statements, carries out the tool's own
// commands (INPUT, SET SQL DIALECT, SET AUTODDL, CONNECT, CREATE DATABASE...)
// and executes every SQL statement on the transaction its kind calls for.
// Failures raise EISQLException naming the stage that failed.
//
//   TWkIBSQLObj runner;
//   runner.Database = &db;                 // connected, unless the script connects
//   runner.DefaultTransIDX = db.FindTransaction(&defaultTrans);
//   runner.DDLTransIDX = db.FindTransaction(&ddlTrans);
//   runner.Query = &lines;
//   runner.ExecuteScript();                // commits nothing: the caller does
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "KivText.h"
#include "dataset/WkFbDataSet.h"
#include "firebird/WkFirebird.h"
#include "isql/WkIsqlText.h"

// One entry of the runners' shared settings table.
struct TAppSetting {
    std::string Name;
    std::variant<bool, int, std::string> Value;
};
// The table every runner's constructor refills with its 18 defaults. A run
// reads "DefaultDialect", "CharacterSet" and "ISQLTerminator" from it.
constexpr int ISQLSettingCount = 18;
TAppSetting ISQLSetting(int index);

// Figures of the last statement that recorded them. Times in milliseconds.
struct TQueryStats {
    std::string Plan;
    std::string Statement;
    int64_t PrepareTime = 0;
    int64_t ExecutionTime = 0;
    int64_t RecordsFetched = 0;   // or rows affected
    int64_t NumberOfBuffers = 0;
    int64_t Reads = 0;
    int64_t Writes = 0;
    int64_t MaxMemory = 0;
    int64_t StartingMemory = 0;
    int64_t CurrentMemory = 0;
};

using TIsqlEventData = std::variant<std::monostate, bool, int64_t, std::string>;
using TISQLEvent = std::function<void(TSQLEvent event, TSQLSubEvent subEvent, const TIsqlEventData& data,
                                      TFbDatabase* database)>;
using TDataOutput = std::function<void(const std::string& info)>;

class TWkIBSQLObj {
public:
    TWkIBSQLObj();
    ~TWkIBSQLObj();
    TWkIBSQLObj(const TWkIBSQLObj&) = delete;
    TWkIBSQLObj& operator=(const TWkIBSQLObj&) = delete;

    int DefaultTransIDX = 0;          // index in Database's transactions for ordinary statements
    int DDLTransIDX = 0;              // index for DDL statements
    bool AutoDDL = true;              // commit the DDL transaction after every DDL statement
    const TStringList* Query = nullptr;   // the script; not owned
    TFbDatabase* Database = nullptr;  // not owned
    TFbDataSet* Dataset = nullptr;    // when set, SELECT-type statements open in it; not owned
    bool Statistics = false;          // take times and database figures for SELECT and DML

    TDataOutput OnDataOutput;         // kept for the owner; the runner never calls it
    TISQLEvent OnISQLEvent;
    std::function<void()> OnQueryProgress;   // before each statement of this runner's script
    // Asked before each statement of this runner's script, after
    // OnQueryProgress: false skips the statement. A caller finishing a
    // script that an interrupted run left half done skips what that run
    // already did. Empty: every statement runs.
    std::function<bool(const std::string& statement)> OnStatementFilter;
    // Told after each statement of this runner's script has run (a skipped
    // one is not told); an exception it raises ends the run there.
    std::function<void(const std::string& statement)> OnStatementDone;
    WkIsql::ProcessMessages ProcessMessages; // between script lines and statements

    // After a run: the number of statements found, minus one.
    int Statements() const { return statements_; }
    // Ten lines appended at the end of every run; never cleared.
    const TStringList& StatisticsList() const { return statisticsList_; }
    const TQueryStats& Stats() const { return stats_; }

    void ExecuteScript();

private:
    struct Work;
    void SetUpWork(Work& w, bool datasetTransaction);
    void NewConnectionObjects(Work& w, bool connectedAtStart, bool datasetTransaction);
    void FreeStatements(Work& w);
    void RunStatement(Work& w, const std::string& statement);
    void RunInput(const std::string& fileName);
    void RunSql(Work& w, const std::string& statement);
    void CreateDatabase(Work& w, const std::string& statement);
    void Connect(Work& w, const std::string& statement);
    void CheckNoActiveTransaction(Work& w, const std::string& databaseName);
    void AppendStatistics();
    void Event(TSQLEvent event, TSQLSubEvent subEvent, const TIsqlEventData& data);
    std::string FetchPlan(TFbSQL& statement);
    void StatsBeforePrepare(const std::string& statement);
    void StatsAfterPrepare();
    void StatsAfterExecute();

    int statements_ = -1;
    TStringList statisticsList_;
    TQueryStats stats_;
    // Transactions the scripts created through CONNECT or CREATE DATABASE;
    // the database's list points at them, so they live as long as the runner.
    std::vector<std::unique_ptr<TFbTransaction>> ownedTransactions_;

    // Per run: dialect, character set, terminator and the last database named.
    int dialect_ = 3;
    std::string charSet_;
    std::string lastDatabaseName_;
    bool connectedAtStart_ = false;
    int64_t clock_ = 0;
};
