// The script runner against the real local server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "FbTestEnv.h"
#include "isql/WkIBSQLObj.h"

namespace {

using Ev = std::tuple<int, int, std::string>;

// Turns an event payload into text so that recorded events compare as plain tuples. A bool gives
// "true" or "false", an int64_t gives its decimal digits, a string is kept as is, and any other
// alternative gives "".
std::string DataText(const TIsqlEventData& d) {
    if (std::holds_alternative<bool>(d)) return std::get<bool>(d) ? "true" : "false";
    if (std::holds_alternative<int64_t>(d)) return std::to_string(std::get<int64_t>(d));
    if (std::holds_alternative<std::string>(d)) return std::get<std::string>(d);
    return "";
}

TStringList Lines(const std::vector<std::string>& lines) {
    TStringList l;
    for (const auto& s : lines) l.Add(s);
    return l;
}

// Each test gets a fresh database in a temporary folder, with two transactions registered on it.
// The runner is wired to them by index, and every ISQL event is recorded in events.
class IsqlRun : public ::testing::Test {
protected:
    void SetUp() override {
        db.DatabaseName = folder.DatabaseName("isql.fdb");
        db.Params = FbTestEnv::ConnectParams();
        // PAGE_SIZE is needed only for creation. It is popped afterwards so that a later Open uses
        // the plain connect parameters.
        db.Params.push_back("PAGE_SIZE 4096");
        db.CreateDatabase();
        db.Params.pop_back();
        defaultTrans = std::make_unique<TFbTransaction>(&db);
        ddlTrans = std::make_unique<TFbTransaction>(&db);
        runner.Database = &db;
        // The runner holds positions in the database's transaction list, not pointers, so each
        // index is looked up after the transaction is constructed.
        runner.DefaultTransIDX = db.FindTransaction(defaultTrans.get());
        runner.DDLTransIDX = db.FindTransaction(ddlTrans.get());
        // The handler ignores the database pointer and keeps only the event, the sub-event and the
        // payload as text.
        runner.OnISQLEvent = [this](TSQLEvent e, TSQLSubEvent s, const TIsqlEventData& d, TFbDatabase*) {
            events.emplace_back(e, s, DataText(d));
        };
    }
    void TearDown() override {
        defaultTrans.reset();
        ddlTrans.reset();
        // Tests that close db leave it disconnected. It is reopened with plain parameters before
        // the file is dropped.
        if (!db.Connected()) {
            db.Params = FbTestEnv::ConnectParams();
            db.Open();
        }
        db.DropDatabase();
    }

    void Run(const std::vector<std::string>& lines) {
        // The script is a member, so the runner's Query pointer still refers to live data after
        // Run returns.
        script = Lines(lines);
        runner.Query = &script;
        runner.ExecuteScript();
    }

    // The stage, code and detail of the error a script raises.
    std::tuple<int, int, std::string, std::string> Fail(const std::vector<std::string>& lines) {
        // Only EISQLException is caught here. Other exceptions, such as EConvertError or a test's
        // own type, pass through to the caller.
        try {
            Run(lines);
        } catch (const EISQLException& e) {
            return {e.Stage, e.ErrorCode, e.Detail, e.Message};
        }
        // A script that succeeds is recorded as a test failure and returns an empty tuple.
        ADD_FAILURE() << "no error";
        return {};
    }

    // Reads through its own new transaction, so it sees only committed rows.
    int Count(const std::string& table) {
        TFbTransaction tr(&db);
        tr.StartTransaction();
        TFbSQL q(&db, &tr);
        q.SetSQL("select count(*) from " + table);
        q.ExecQuery();
        return q.Fields(0).AsInteger();
    }

    // The name is compared exactly against the system table, so callers pass it upper-case, as it
    // is stored.
    bool TableExists(const std::string& table) {
        TFbTransaction tr(&db);
        tr.StartTransaction();
        TFbSQL q(&db, &tr);
        q.SetSQL("select count(*) from rdb$relations where rdb$relation_name = '" + table + "'");
        q.ExecQuery();
        return q.Fields(0).AsInteger() == 1;
    }

    FbTestEnv::TempFolder folder;
    TFbDatabase db;
    std::unique_ptr<TFbTransaction> defaultTrans;
    std::unique_ptr<TFbTransaction> ddlTrans;
    TWkIBSQLObj runner;
    TStringList script;
    std::vector<Ev> events;
};

// The select and "show tables" raise no event, and commit raises a transaction event with payload
// "false". The DML payload is "1" for both the single-row insert and the single-row update.
TEST_F(IsqlRun, RunsEachKindOnItsTransactionAndLeavesTheCommitToTheCaller) {
    int progress = 0;
    runner.OnQueryProgress = [&] { ++progress; };
    Run({"/* tables */",
         "create table A (ID integer not null primary key, V varchar(10));",
         "create generator G;",
         "set TERM ^ ;",
         "create trigger TA for A active before insert position 0 as",
         "begin",
         "  if (new.ID is null) then new.ID = gen_id(G, 1);",
         "end^",
         "set TERM ; ^",
         "insert into A (V) values ('a;b');",
         "commit work;",
         "select * from A;",
         "update A set V = 'x' where ID > 0;",
         "set autoddl off;",
         "show tables;",
         "set sql dialect 3;"});
    EXPECT_EQ(runner.Statements(), 9);
    EXPECT_EQ(progress, 10);
    EXPECT_FALSE(runner.AutoDDL);
    const std::vector<Ev> expected = {
        {seCreate, ssTable, ""}, {seCreate, ssGenerator, ""}, {seCreate, ssTrigger, ""},
        {seDML, ssNone, "1"},    {seTransaction, ssNone, "false"}, {seDML, ssNone, "1"},
        {seAutoDDL, ssAutoDDL, "false"}, {seDialect, ssDialect3, "3"}};
    EXPECT_EQ(events, expected);
    // The update after the commit is left open for the caller.
    EXPECT_TRUE(defaultTrans->InTransaction());
    // With AutoDDL still on while the DDL ran, nothing is left open on the DDL transaction.
    EXPECT_FALSE(ddlTrans->InTransaction());
    // The rollback undoes the update, so the read-back row still has 'a;b'. This shows that the
    // ";" inside the literal did not split the insert, and that the trigger set ID to 1 through
    // the generator.
    defaultTrans->Rollback();
    {
        TFbTransaction tr(&db);
        tr.StartTransaction();
        TFbSQL q(&db, &tr);
        q.SetSQL("select ID, V from A");
        q.ExecQuery();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.Fields(0).AsInteger(), 1);
        EXPECT_EQ(q.Fields(1).AsString(), "a;b");
    }
    // Ten statistics lines after every run, never cleared; the prepare
    // transaction is gone from the database's list.
    ASSERT_EQ(runner.StatisticsList().Count(), 10);
    // Each line is a label and a value joined by "~|".
    EXPECT_EQ(runner.StatisticsList()[8], "Plan~|PLAN (A INDEX (RDB$PRIMARY1))");
    EXPECT_EQ(runner.StatisticsList()[9], "Records Fetched~|1");
    // Every slot in the database's list must be empty or one of the two fixture transactions.
    for (int i = 0; i < db.TransactionCount(); ++i) {
        TFbTransaction* t = db.Transactions(i);
        EXPECT_TRUE(t == nullptr || t == defaultTrans.get() || t == ddlTrans.get());
    }
    // A script with no executable statement leaves Statements at -1. The list doubles to 20 lines
    // because it is never cleared.
    Run({"/* nothing */", "set term ^ ;", "set term ; ^"});
    EXPECT_EQ(runner.Statements(), -1);
    EXPECT_EQ(runner.StatisticsList().Count(), 20);
}

// The filter skips a statement; an exception from the statement-done
// event stops the run right there, the statements before it done.
TEST_F(IsqlRun, FilteredStatementsAreSkippedAndTheDoneEventCanStopTheRun) {
    // A local type, so EXPECT_THROW proves that this exact exception left the runner.
    struct Stop {};
    std::vector<std::string> done;
    // Returning false skips any statement containing " B ", so "create table B" is neither run nor
    // reported as done. The done handler receives the statement text without its terminator.
    runner.OnStatementFilter = [](const std::string& s) { return s.find(" B ") == std::string::npos; };
    runner.OnStatementDone = [&](const std::string& s) {
        done.push_back(s);
        if (s.rfind("insert", 0) == 0) throw Stop{};
    };
    EXPECT_THROW(Run({"create table A (ID integer);", "create table B (ID integer);", "insert into A values (1);",
                      "commit;", "create table C (ID integer);"}),
                 Stop);
    EXPECT_EQ(done, (std::vector<std::string>{"create table A (ID integer)", "insert into A values (1)"}));
    EXPECT_TRUE(TableExists("A"));
    EXPECT_FALSE(TableExists("B"));
    EXPECT_FALSE(TableExists("C"));
    defaultTrans->Rollback();
    EXPECT_EQ(Count("A"), 0);   // stopped before its commit
}

// The rollback discards the insert. After "set autoddl off", table B stays uncommitted on the DDL
// transaction, and rolling that back removes it.
TEST_F(IsqlRun, RollbackAndDdlWithoutAutoCommit) {
    Run({"create table A (ID integer);", "commit;", "insert into A values (1);", "rollback;",
         "set autoddl off;", "create table B (ID integer);"});
    EXPECT_EQ(Count("A"), 0);
    ASSERT_TRUE(ddlTrans->InTransaction());
    ddlTrans->Rollback();
    EXPECT_FALSE(TableExists("B"));
}

TEST_F(IsqlRun, StatisticsOfDmlStatements) {
    // With Statistics on, Stats() describes the last statement run. Here the insert...select reads
    // the single row already in A.
    runner.Statistics = true;
    Run({"create table A (ID integer);", "insert into A values (1);", "insert into A select ID + 1 from A;"});
    const TQueryStats& s = runner.Stats();
    EXPECT_EQ(s.Statement, "insert into A select ID + 1 from A");
    EXPECT_EQ(s.RecordsFetched, 1);
    EXPECT_GT(s.NumberOfBuffers, 0);
    EXPECT_GT(s.CurrentMemory, 0);
    const TStringList& l = runner.StatisticsList();
    ASSERT_EQ(l.Count(), 10);
    // The label "Execution Time (hh:mm:ss.ssss)~|" is 32 characters long. The 13 characters after
    // it match a time such as 00:00:00.0000, and the 33-character prefix checks that it starts
    // with 0.
    EXPECT_EQ(l[0].substr(0, 33), "Execution Time (hh:mm:ss.ssss)~|0");
    EXPECT_EQ(l[0].size(), 32u + 13u);
    // Delta Memory is the current memory minus the starting memory. For example, a start of 1000
    // and a current of 1500 give "Delta Memory~|500".
    EXPECT_EQ(l[4], "Delta Memory~|" + std::to_string(s.CurrentMemory - s.StartingMemory));
    EXPECT_EQ(l[5], "Number of Buffers~|" + std::to_string(s.NumberOfBuffers));
}

TEST_F(IsqlRun, SelectsOpenInTheDataSetAndDmlUsesItsTransaction) {
    TFbTransaction dsTrans(&db);
    TFbDataSet ds;
    ds.SetDatabase(&db);
    ds.SetTransaction(&dsTrans);
    // With a dataset attached, the select opens in it. The inserts run on the dataset's
    // transaction, which is why the default transaction stays idle.
    runner.Dataset = &ds;
    runner.Statistics = true;
    Run({"create table A (ID integer);", "insert into A values (1);", "insert into A values (2);",
         "select ID from A order by ID;"});
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(runner.Stats().Statement, "select ID from A order by ID");
    EXPECT_EQ(runner.Stats().RecordsFetched, 2);
    EXPECT_EQ(runner.Stats().Plan, "PLAN SORT (A NATURAL)");
    EXPECT_TRUE(dsTrans.InTransaction());
    EXPECT_FALSE(defaultTrans->InTransaction());
    // The dataset is closed before the second run, whose commit then ends the dataset's
    // transaction.
    ds.Close();
    Run({"commit;"});
    EXPECT_FALSE(dsTrans.InTransaction());
    EXPECT_EQ(Count("A"), 2);
}

TEST_F(IsqlRun, FailureStages) {
    // The rows share one database and run in order. The last row's insert relies on table P, which
    // the primary-key row created.
    const std::string missing = folder.Path() + "missing.sql";
    const struct {
        const char* name;
        std::vector<std::string> lines;
        int stage;
        int code;
        std::string detail;
    } cases[] = {
        {"unterminated comment", {"create table X (ID integer);", "/* never", "closed"}, 3, 48, ""},
        {"bad SQL", {"selec 1 from rdb$database;"}, 6, 48, "selec 1 from rdb$database"},
        {"output line reaches the server", {"output x.txt;"}, 6, 48, "output x.txt"},
        {"duplicate table", {"create table D (ID integer);", "create table D (ID integer);"}, 9, 48,
         "create table D (ID integer)"},
        {"primary key violation",
         {"create table P (ID integer not null primary key);", "insert into P values (1);",
          "insert into P values (1);"},
         10, 48, "insert into P values (1)"},
        {"missing input file", {"input " + missing + ";"}, 2, 61, missing},
        {"create parse", {"create database 'x.fdb;"}, 3, 48, ""},
        {"connect parse", {"connect 'x.fdb;"}, 3, 48, ""},
        {"connect with an open transaction", {"insert into P values (2);", "connect 'x.fdb';"}, 5, 48, "x.fdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [stage, code, detail, message] = Fail(c.lines);
        EXPECT_EQ(stage, c.stage) << message;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(detail, c.detail);
        // Rolls back whatever a row left open, so the next row starts without an active default
        // transaction.
        if (defaultTrans->InTransaction()) defaultTrans->Rollback();
    }
    EXPECT_FALSE(TableExists("X"));   // nothing ran before the parse failed
    // A non-numeric dialect escapes as EConvertError and is not wrapped in EISQLException.
    EXPECT_THROW(Run({"set sql dialect x;"}), EConvertError);
}

TEST_F(IsqlRun, NoConnection) {
    // With the connection closed, "set names" passes and the select is the statement that fails.
    db.Close();
    const auto [stage, code, detail, message] = Fail({"set names WIN1252;", "select 1 from rdb$database;"});
    EXPECT_EQ(stage, 6);
    EXPECT_EQ(message, "No active connection");
    EXPECT_EQ(detail, "select 1 from rdb$database");
}

TEST_F(IsqlRun, InputRunsTheFileAsANestedScript) {
    const std::string file = folder.Path() + "Nested Script.sql";
    {
        std::ofstream out(file);
        // The nested file uses CRLF line ends and ends with blank and whitespace-only lines, and
        // its name contains a space.
        out << "create table N (ID integer);\r\ninsert into N values (7);\r\n\r\n   \r\n";
    }
    int progress = 0;
    runner.OnQueryProgress = [&] { ++progress; };
    Run({"input " + file + ";", "commit;"});
    EXPECT_EQ(progress, 2);
    EXPECT_EQ(Count("N"), 1);
    // Statements from the nested file report events exactly as if they had been written inline.
    const std::vector<Ev> expected = {{seCreate, ssTable, ""}, {seDML, ssNone, "1"}, {seTransaction, ssNone, "false"}};
    EXPECT_EQ(events, expected);
}

TEST_F(IsqlRun, CreateConnectAndDropByScript) {
    const std::string other = folder.DatabaseName("made.fdb");
    // The fixture database is closed and the runner is pointed at an unconnected target, so
    // "create database" is what connects it.
    db.Close();
    TFbDatabase target;
    runner.Database = &target;
    Run({"create database '" + other + "' user '" + FbTestEnv::User() + "' password \"" + FbTestEnv::Password() +
             "\" page_size 8192;",
         "create table M (ID integer);", "insert into M values (1);"});
    ASSERT_TRUE(target.Connected());
    EXPECT_EQ(target.DatabaseName, other);
    // The default transaction the script made is the caller's to commit.
    TFbTransaction* made = target.Transactions(runner.DefaultTransIDX);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->InTransaction());
    made->Commit();
    // The database and table events both carry the new file name as their payload.
    const std::vector<Ev> created = {{seCreate, ssDatabase, other}, {seCreate, ssTable, other}, {seDML, ssNone, "1"}};
    EXPECT_EQ(events, created);
    target.Close();

    events.clear();
    // The select raises no event. Dropping the database disconnects the target, and the file must
    // no longer exist on disk.
    Run({"connect '" + other + "' user '" + FbTestEnv::User() + "' password '" + FbTestEnv::Password() + "';",
         "select * from M;", "drop database;"});
    const std::vector<Ev> dropped = {{seConnect, ssDatabase, other}, {seDrop, ssDatabase, other}};
    EXPECT_EQ(events, dropped);
    EXPECT_FALSE(target.Connected());
    EXPECT_NE(access((folder.Path() + "made.fdb").c_str(), F_OK), 0);
}

}  // namespace
