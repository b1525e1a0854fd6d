/*
 * Runs an ISQL-style script on a Firebird database. ExecuteScript splits the Query text at the
 * configured terminator, and RunStatement handles each piece: client-side SET commands and INPUT
 * are handled locally, and SQL goes to RunSql. RunSql prepares each statement on a separate
 * prepare transaction to learn its type, then runs it on the default statement (or through Dataset
 * for selects), on the DDL statement, or ends the transactions. CREATE DATABASE and CONNECT
 * rebuild the transactions and statements held in the run's Work. Settings come from a
 * mutex-guarded table that every construction resets, and failures surface as EISQLException
 * carrying a code and the failing statement or database name.
 */
#include "isql/WkIBSQLObj.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace {

// A function-local static, so it is built on first use, before any caller locks it.
std::mutex& SettingsLock() {
    static std::mutex m;
    return m;
}

std::array<TAppSetting, ISQLSettingCount>& Settings() {
    static std::array<TAppSetting, ISQLSettingCount> table;
    return table;
}

void RefillSettings() {
    std::lock_guard<std::mutex> lock(SettingsLock());
    // Every construction resets the whole table to these defaults.
    Settings() = {{{"SystemData", false},
                   {"Dependencies", true},
                   {"UseDefaultEditor", true},
                   {"ShowQueryPlan", true},
                   {"AutoCommitDDL", true},
                   {"ShowStatistics", true},
                   {"ShowInListFormat", false},
                   {"SaveISQLOutput", false},
                   {"UpdateOnConnect", false},
                   {"UpdateOnCreate", false},
                   {"ClearInput", true},
                   {"CharacterSet", std::string("None")},
                   {"BlobDisplay", std::string("Restrict")},
                   {"BlobSubtype", std::string("Text")},
                   {"ISQLTerminator", std::string(";")},
                   {"CommitOnExit", 0},
                   {"ViewStyle", 3},
                   {"DefaultDialect", 3}}};
}

// Positions in the table above: 11 is CharacterSet, 14 ISQLTerminator, 17 DefaultDialect.
// Reordering the list means changing these too.
constexpr int kCharacterSet = 11;
constexpr int kTerminator = 14;
constexpr int kDefaultDialect = 17;

int64_t NowMs() {
    using namespace std::chrono;
    // A steady clock, so the measured times do not jump when the wall clock is set.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Splits the clause text after CREATE DATABASE's file name into the
// one-clause lines the client layer takes (USER x, PASSWORD y, PAGE_SIZE n,
// DEFAULT CHARACTER SET z); a clause it does not know goes on as it is, so
// the creation reports it.
std::vector<std::string> CreateClauses(const std::string& text) {
    // Words end at whitespace or "=", and "=" is a word of its own. A quoted word keeps its
    // quotes, and an unclosed quote runs to the end. For example, USER 'u' PAGE_SIZE=8192 gives
    // the words USER, 'u', PAGE_SIZE, =, 8192 and then the lines "USER 'u'" and "PAGE_SIZE 8192".
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
        if (i >= text.size()) break;
        const size_t start = i;
        if (text[i] == '\'' || text[i] == '"') {
            const size_t close = text.find(text[i], i + 1);
            i = close == std::string::npos ? text.size() : close + 1;
        } else {
            while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ' && text[i] != '=') ++i;
            if (i == start) ++i;   // a lone "="
        }
        words.push_back(text.substr(start, i - start));
    }
    std::vector<std::string> lines;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string key = UpperCase(words[i]);
        auto next = [&]() -> std::string {
            // Skips one optional "=". A clause at the end of the text gets an empty value.
            if (i + 1 < words.size() && words[i + 1] == "=") ++i;
            return i + 1 < words.size() ? words[++i] : std::string();
        };
        if (key == "USER" || key == "PASSWORD" || key == "PAGE_SIZE") {
            lines.push_back(key + " " + next());
        } else if (key == "DEFAULT" && i + 3 < words.size() && UpperCase(words[i + 1]) == "CHARACTER" &&
                   UpperCase(words[i + 2]) == "SET") {
            // The set name is kept as written; i += 3 steps over CHARACTER, SET and the name.
            lines.push_back("DEFAULT CHARACTER SET " + words[i + 3]);
            i += 3;
        } else {
            lines.push_back(words[i]);
        }
    }
    return lines;
}

std::string Unquoted(const std::string& s) {
    // Strips one pair of matching outer quotes, single or double.
    if (s.size() >= 2 && (s[0] == '\'' || s[0] == '"') && s.back() == s[0]) return s.substr(1, s.size() - 2);
    return s;
}

// The connection form of the creation clauses, for reconnecting later.
std::vector<std::string> ConnectionParams(const std::vector<std::string>& clauses) {
    // Only USER and PASSWORD carry over, as "user_name=" and "password=" with the quotes removed:
    // "USER 'u'" gives "user_name=u". PAGE_SIZE and the character set are dropped.
    std::vector<std::string> params;
    for (const auto& c : clauses) {
        if (StartsWith(c, "USER ")) params.push_back("user_name=" + Unquoted(c.substr(5)));
        if (StartsWith(c, "PASSWORD ")) params.push_back("password=" + Unquoted(c.substr(9)));
    }
    return params;
}

std::string Duration(int64_t ms) {
    // Splits milliseconds into hours, minutes, seconds and remainder: 3723456 gives 1, 2, 3 and
    // 456.
    return Format("%.2d:%.2d:%.2d.%.4d", {ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000});
}

}  // namespace

TAppSetting ISQLSetting(int index) {
    std::lock_guard<std::mutex> lock(SettingsLock());
    // Returns a copy taken under the lock; at() throws std::out_of_range for an index outside the
    // table.
    return Settings().at(static_cast<size_t>(index));
}

// Objects for one script run. The prepare transaction and the three statements are owned here,
// while ddlTrans is only a pointer to a transaction of Database.
struct TWkIBSQLObj::Work {
    TFbTransaction* ddlTrans = nullptr;
    std::unique_ptr<TFbTransaction> prepareTrans;
    std::unique_ptr<TFbSQL> defaultStmt;
    std::unique_ptr<TFbSQL> ddlStmt;
    std::unique_ptr<TFbSQL> prepareStmt;
    // The DDL transaction this run created on a database that was not
    // connected when it began: freed when the run ends.
    TFbTransaction* runDdlTrans = nullptr;
};

TWkIBSQLObj::TWkIBSQLObj() { RefillSettings(); }

TWkIBSQLObj::~TWkIBSQLObj() = default;

void TWkIBSQLObj::Event(TSQLEvent event, TSQLSubEvent subEvent, const TIsqlEventData& data) {
    if (OnISQLEvent) OnISQLEvent(event, subEvent, data, Database);
}

void TWkIBSQLObj::FreeStatements(Work& w) {
    // Only the statements go; callers reset prepareTrans after them, so no statement outlives its
    // transaction.
    w.defaultStmt.reset();
    w.ddlStmt.reset();
    w.prepareStmt.reset();
}

void TWkIBSQLObj::SetUpWork(Work& w, bool datasetTransaction) {
    try {
        // The default transaction is the Dataset's when asked for and present, otherwise
        // Database's at DefaultTransIDX.
        TFbTransaction* def = datasetTransaction && Dataset && Dataset->Transaction()
                                  ? Dataset->Transaction()
                                  : Database->Transactions(DefaultTransIDX);
        w.ddlTrans = Database->Transactions(DDLTransIDX);
        if (!def || !w.ddlTrans) throw EKivException("Transaction index out of range");
        w.prepareTrans = std::make_unique<TFbTransaction>(Database);
        w.defaultStmt = std::make_unique<TFbSQL>(Database, def);
        w.ddlStmt = std::make_unique<TFbSQL>(Database, w.ddlTrans);
        w.prepareStmt = std::make_unique<TFbSQL>(Database, w.prepareTrans.get());
        w.defaultStmt->ParamCheck = false;
        w.ddlStmt->ParamCheck = false;
        w.prepareStmt->ParamCheck = false;
    } catch (const Exception& e) {
        // On any Exception the partly built objects are dropped and error 48 is raised with the
        // cause's message.
        FreeStatements(w);
        w.prepareTrans.reset();
        throw EISQLException(48, "", 0, e.Message);
    }
}

// After CREATE DATABASE or CONNECT: a default, a DDL and a prepare
// transaction on the database, the indexes pointed at the first two, and
// the three statements.
void TWkIBSQLObj::NewConnectionObjects(Work& w, bool connectedAtStart, bool datasetTransaction) {
    // The old statements and the prepare transaction go before the new transactions are made.
    FreeStatements(w);
    w.prepareTrans.reset();
    auto def = std::make_unique<TFbTransaction>(Database);
    auto ddl = std::make_unique<TFbTransaction>(Database);
    // The indexes now point at the new pair; older pairs stay in ownedTransactions_.
    DefaultTransIDX = Database->FindTransaction(def.get());
    DDLTransIDX = Database->FindTransaction(ddl.get());
    w.ddlTrans = ddl.get();
    // On a run that began disconnected, the newest DDL transaction is remembered in runDdlTrans,
    // and one made earlier in the same run is released. Cleanup then frees the remembered one when
    // the run ends.
    if (!connectedAtStart) {
        if (w.runDdlTrans) {
            std::erase_if(ownedTransactions_, [&](const auto& t) { return t.get() == w.runDdlTrans; });
        }
        w.runDdlTrans = ddl.get();
    }
    ownedTransactions_.push_back(std::move(def));
    ownedTransactions_.push_back(std::move(ddl));
    SetUpWork(w, datasetTransaction);
}

void TWkIBSQLObj::CheckNoActiveTransaction(Work& w, const std::string& databaseName) {
    // Nothing to check or close when disconnected. Only the default transaction is tested for open
    // work.
    if (!Database->Connected()) return;
    TFbTransaction* def = Database->Transactions(DefaultTransIDX);
    if (def && def->InTransaction())
        throw EISQLException(48, databaseName, 5,
                             "Database is already connected.\r\nCommit or Rollback the current transaction");
    FreeStatements(w);
    w.prepareTrans.reset();
    Database->Close();
}

void TWkIBSQLObj::ExecuteScript() {
    // std::get throws std::bad_variant_access if a setting holds another type.
    dialect_ = std::get<int>(ISQLSetting(kDefaultDialect).Value);
    charSet_ = std::get<std::string>(ISQLSetting(kCharacterSet).Value);
    const std::string term = std::get<std::string>(ISQLSetting(kTerminator).Value);

    TStringList lines;
    // With no Query the script is empty.
    if (Query) lines = *Query;
    TStringList statements;
    if (!WkIsql::SplitScript(lines, term, statements, ProcessMessages))
        throw EISQLException(48, "", 3, "Unable to parse script");
    statements_ = statements.Count() - 1;
    lastDatabaseName_.clear();
    // Kept for NewConnectionObjects, which chooses by it whether a new DDL transaction is released
    // at the end of the run.
    connectedAtStart_ = Database && Database->Connected();

    Work w;
    // Runs on a normal end and on exceptions alike, and swallows its own errors so the original
    // exception is not replaced.
    struct Cleanup {
        TWkIBSQLObj& self;
        Work& w;
        ~Cleanup() {
            try {
                self.FreeStatements(w);
                w.prepareTrans.reset();
                if (w.runDdlTrans)
                    std::erase_if(self.ownedTransactions_, [&](const auto& t) { return t.get() == w.runDdlTrans; });
            } catch (...) {
            }
        }
    } cleanup{*this, w};

    // Only a connected database gets statements now; otherwise SQL raises "No active connection"
    // until a CONNECT or CREATE DATABASE runs.
    if (connectedAtStart_) SetUpWork(w, false);

    for (int i = 0; i < statements.Count(); ++i) {
        if (ProcessMessages) ProcessMessages();
        if (OnQueryProgress) OnQueryProgress();
        // A statement the filter rejects is skipped without OnStatementDone.
        if (OnStatementFilter && !OnStatementFilter(statements[i])) continue;
        RunStatement(w, statements[i]);
        if (OnStatementDone) OnStatementDone(statements[i]);
    }

    try {
        // Statistics are appended once per run, after the last statement; a failure here becomes
        // error 48 with code 12.
        AppendStatistics();
        if (w.prepareTrans && Database) Database->RemoveTransaction(w.prepareTrans.get());
    } catch (const Exception& e) {
        throw EISQLException(48, "", 12, e.Message);
    }
}

void TWkIBSQLObj::RunStatement(Work& w, const std::string& statement) {
    const TIsqlClassified c = WkIsql::ClassifyIsqlCommand(statement);
    switch (c.Command) {
    case TIsqlCommand::Ignored:
    case TIsqlCommand::SetCount:
    case TIsqlCommand::SetEcho:
    case TIsqlCommand::SetList:
    case TIsqlCommand::SetPlan:
    case TIsqlCommand::SetStats:
    case TIsqlCommand::SetTime:
        break;
    case TIsqlCommand::Input:
        RunInput(c.Argument);
        break;
    case TIsqlCommand::SetNames:
        charSet_ = c.Argument;
        break;
    case TIsqlCommand::SetSqlDialect:
        dialect_ = c.Dialect;
        if (Database) {
            Database->SQLDialect = dialect_;
            // The event is raised only for dialects 1 to 3: dialect 3 maps to ssDialect1 + 2.
            if (dialect_ >= 1 && dialect_ <= 3)
                Event(seDialect, static_cast<TSQLSubEvent>(ssDialect1 + dialect_ - 1), static_cast<int64_t>(dialect_));
        }
        break;
    case TIsqlCommand::SetAutoDDL:
        AutoDDL = c.Switch;
        Event(seAutoDDL, ssAutoDDL, AutoDDL);
        break;
    case TIsqlCommand::Output:   // reaches the server as SQL text
    case TIsqlCommand::Sql:
        RunSql(w, statement);
        break;
    }
}

void TWkIBSQLObj::RunInput(const std::string& fileName) {
    TStringList lines;
    try {
        lines.LoadFromFile(fileName);
    } catch (const Exception& e) {
        throw EISQLException(61, fileName, 2, e.Message);
    }
    // The nested object shares Database, the transaction indexes, AutoDDL, Dataset and three
    // callbacks; Statistics, OnQueryProgress, OnStatementFilter and OnStatementDone keep their
    // defaults there.
    TWkIBSQLObj nested;
    nested.DefaultTransIDX = DefaultTransIDX;
    nested.DDLTransIDX = DDLTransIDX;
    nested.AutoDDL = AutoDDL;
    nested.Database = Database;
    nested.Dataset = Dataset;
    nested.OnDataOutput = OnDataOutput;
    nested.OnISQLEvent = OnISQLEvent;
    nested.ProcessMessages = ProcessMessages;
    nested.Query = &lines;
    // Transactions the nested run created move to this object even when it throws, so they live on
    // after it is destroyed.
    struct Adopt {
        TWkIBSQLObj& parent;
        TWkIBSQLObj& child;
        ~Adopt() {
            for (auto& t : child.ownedTransactions_) parent.ownedTransactions_.push_back(std::move(t));
            child.ownedTransactions_.clear();
        }
    } adopt{*this, nested};
    nested.ExecuteScript();
}

void TWkIBSQLObj::StatsBeforePrepare(const std::string& statement) {
    // With Statistics off nothing is recorded. clock_ times the prepare phase first and is then
    // restarted for the execute phase.
    if (!Statistics) return;
    stats_.StartingMemory = Database->CurrentMemory();
    stats_.Statement = statement;
    clock_ = NowMs();
}

void TWkIBSQLObj::StatsAfterPrepare() {
    if (!Statistics) return;
    stats_.PrepareTime = NowMs() - clock_;
    clock_ = NowMs();
}

void TWkIBSQLObj::StatsAfterExecute() {
    if (!Statistics) return;
    stats_.ExecutionTime = NowMs() - clock_;
    stats_.CurrentMemory = Database->CurrentMemory();
    stats_.MaxMemory = Database->MaxMemory();
    stats_.NumberOfBuffers = Database->NumBuffers();
    stats_.Reads = Database->Reads();
    stats_.Writes = Database->Writes();
}

std::string TWkIBSQLObj::FetchPlan(TFbSQL& statement) {
    try {
        return statement.Plan();
    } catch (const Exception&) {
        // A plan failure never stops the statement; a fixed text takes the plan's place.
        return "Plan could not be retreived";
    }
}

void TWkIBSQLObj::RunSql(Work& w, const std::string& statement) {
    // Commands are recognised by prefix on the trimmed, upper-cased text.
    const std::string upper = UpperCase(Trim(statement));
    if (StartsWith(upper, "DROP DATABASE")) {
        if (!Database) throw EFbError("Database not connected");
        // The statements and the prepare transaction are released before the database is dropped.
        FreeStatements(w);
        w.prepareTrans.reset();
        Database->DropDatabase();
        Event(seDrop, ssDatabase, Database->DatabaseName);
        return;
    }
    if (StartsWith(upper, "CREATE DATABASE") || StartsWith(upper, "CREATE SCHEMA")) {
        CreateDatabase(w, statement);
        return;
    }
    if (StartsWith(upper, "CONNECT")) {
        Connect(w, statement);
        return;
    }

    if (!w.defaultStmt) throw EISQLException(48, statement, 6, "No active connection");
    TFbStatementType kind = SQLUnknown;
    try {
        w.defaultStmt->SetSQL(statement);
        w.prepareStmt->SetSQL(statement);
        // A prepare transaction left open is committed, and a fresh one is used only for Prepare,
        // to learn the statement type. It is committed again afterwards.
        if (w.prepareTrans->InTransaction()) w.prepareTrans->Commit();
        w.prepareTrans->StartTransaction();
        w.prepareStmt->Prepare();
        kind = w.prepareStmt->SQLType();
        w.prepareStmt->Close();
        w.prepareStmt->FreeHandle();
        w.prepareTrans->Commit();
    } catch (const Exception& e) {
        // Cleanup errors are swallowed so the prepare error is the one reported, with code 6.
        try {
            if (w.prepareTrans->InTransaction()) w.prepareTrans->Commit();
            w.prepareStmt->Close();
            w.prepareStmt->FreeHandle();
        } catch (const Exception&) {
        }
        throw EISQLException(48, statement, 6, e.Message);
    }

    TFbSQL& def = *w.defaultStmt;
    switch (kind) {
    case SQLSelect:
    case SQLExecProcedure:
    case SQLSelectForUpdate:
        try {
            TFbTransaction* tr = def.Transaction();
            if (tr && !tr->InTransaction()) tr->StartTransaction();
            // With a Dataset, a select replaces its SQL and reopens it, so every row is fetched
            // and counted. Without one, the statement runs and is closed, and its rows are not
            // read.
            if (Dataset) {
                StatsBeforePrepare(statement);
                Dataset->Close();
                Dataset->SetSelectSQL(statement);
                StatsAfterPrepare();
                Dataset->Open();
                try {
                    stats_.Plan = Dataset->Plan();
                } catch (const Exception&) {
                    stats_.Plan = "Plan could not be retreived";
                }
                stats_.RecordsFetched = Dataset->RecordCount();
                StatsAfterExecute();
            } else {
                def.Prepare();
                def.ExecQuery();
                def.Close();
            }
        } catch (const Exception& e) {
            throw EISQLException(48, statement, 11, e.Message);
        }
        break;
    case SQLInsert:
    case SQLUpdate:
    case SQLDelete: {
        int64_t rows = 0;
        try {
            // With a Dataset, DML runs on the Dataset's transaction, so it is ended together with
            // the rows the data set shows.
            if (Dataset) def.SetTransaction(Dataset->Transaction());
            TFbTransaction* tr = def.Transaction();
            if (tr && !tr->InTransaction()) tr->StartTransaction();
            StatsBeforePrepare(statement);
            def.Prepare();
            StatsAfterPrepare();
            def.ExecQuery();
            stats_.Plan = FetchPlan(def);
            rows = def.RowsAffected();
            stats_.RecordsFetched = rows;
            StatsAfterExecute();
        } catch (const Exception& e) {
            throw EISQLException(48, statement, 10, e.Message);
        }
        // The row count is reported only after the statement succeeded.
        Event(seDML, ssNone, rows);
        def.Close();
        break;
    }
    case SQLDDL:
    case SQLSetGenerator: {
        TFbSQL& ddl = *w.ddlStmt;
        try {
            ddl.SetSQL(statement);
            if (!w.ddlTrans->InTransaction()) w.ddlTrans->StartTransaction();
            ddl.Prepare();
            ddl.ExecQuery();
            // Without AutoDDL the change stays in the DDL transaction until a COMMIT or ROLLBACK
            // statement.
            if (AutoDDL) w.ddlTrans->Commit();
        } catch (const Exception& e) {
            try {
                ddl.Close();
                if (AutoDDL && w.ddlTrans->InTransaction()) w.ddlTrans->Rollback();
            } catch (const Exception&) {
            }
            throw EISQLException(48, statement, 9, e.Message);
        }
        TSQLEvent action = seOther;
        TSQLSubEvent object = ssNone;
        // Works out the kind of action and object from the statement text for the event.
        WkIsql::GetDdlObjectType(statement, action, object);
        Event(action, object, lastDatabaseName_);
        ddl.Close();
        break;
    }
    case SQLCommit:
    case SQLRollback: {
        const bool commit = kind == SQLCommit;
        try {
            auto end = [&](TFbTransaction* t) {
                // Null or idle transactions are skipped. The DDL transaction is ended as well,
                // unless it is the same one.
                if (!t || !t->InTransaction()) return;
                if (commit) t->Commit();
                else t->Rollback();
            };
            if (Dataset) def.SetTransaction(Dataset->Transaction());
            TFbTransaction* tr = def.Transaction();
            end(tr);
            if (w.ddlTrans != tr) end(w.ddlTrans);
        } catch (const Exception& e) {
            throw EISQLException(48, statement, commit ? 7 : 8, e.Message);
        }
        Event(seTransaction, ssNone, false);
        break;
    }
    // Other statement types are prepared only and never executed.
    default:
        break;
    }
}

void TWkIBSQLObj::CreateDatabase(Work& w, const std::string& statement) {
    std::string name, params;
    if (!WkIsql::ParseCreateDatabase(statement, name, params))
        throw EISQLException(48, "", 3, "An error occured parsing CREATE statement.");
    if (!Database) throw EISQLException(48, name, 4, "No database component to create");
    // An open default transaction blocks the creation; otherwise the current connection is closed
    // first.
    CheckNoActiveTransaction(w, name);
    try {
        const std::vector<std::string> clauses = CreateClauses(params);
        Database->DatabaseName = name;
        Database->SQLDialect = dialect_;
        Database->Params = clauses;
        Database->LoginPrompt = false;
        Database->CreateDatabase();
        // Reconnecting later takes the connection form of the same user.
        Database->Params = ConnectionParams(clauses);
        // The new transactions and statements are made before Open on the new database.
        NewConnectionObjects(w, connectedAtStart_, false);
        Database->Open();
    } catch (const Exception& e) {
        throw EISQLException(48, name, 4, e.Message);
    }
    lastDatabaseName_ = name;
    Event(seCreate, ssDatabase, name);
}

void TWkIBSQLObj::Connect(Work& w, const std::string& statement) {
    std::string name;
    TStringList params;
    if (!WkIsql::ParseConnect(statement, name, params))
        throw EISQLException(48, "", 3, "An error occured parsing CONNECT statement.");
    if (!Database) throw EISQLException(48, name, 5, "No database component to connect");
    CheckNoActiveTransaction(w, name);
    try {
        // lc_ctype is added unless the character set is empty or None, while the dialect line is
        // always added.
        if (!charSet_.empty() && UpperCase(charSet_) != "NONE") params.Add("lc_ctype=" + charSet_);
        std::vector<std::string> lines = params.Items();
        lines.push_back(Format("isc_dpb_sql_dialect=%d", {dialect_}));
        Database->DatabaseName = name;
        Database->Params = lines;
        Database->LoginPrompt = false;
        Database->SQLDialect = dialect_;
        Database->Open();
        // Made after Open, with datasetTransaction true, so the default statement follows
        // Dataset's transaction when there is one.
        NewConnectionObjects(w, connectedAtStart_, true);
    } catch (const Exception& e) {
        throw EISQLException(48, name, 5, e.Message);
    }
    lastDatabaseName_ = name;
    Event(seConnect, ssDatabase, name);
}

void TWkIBSQLObj::AppendStatistics() {
    const TQueryStats& s = stats_;
    // Each line is a label and a value joined by "~|". Lines build up in statisticsList_ across
    // runs.
    statisticsList_.Add("Execution Time (hh:mm:ss.ssss)~|" + Duration(s.ExecutionTime));
    statisticsList_.Add("Prepare Time (hh:mm:ss.ssss)~|" + Duration(s.PrepareTime));
    statisticsList_.Add(Format("Starting Memory%s%d", {"~|", s.StartingMemory}));
    statisticsList_.Add(Format("Current Memory%s%d", {"~|", s.CurrentMemory}));
    // Derived: CurrentMemory 1500 and StartingMemory 1200 give a delta of 300.
    statisticsList_.Add(Format("Delta Memory%s%d", {"~|", s.CurrentMemory - s.StartingMemory}));
    statisticsList_.Add(Format("Number of Buffers%s%d", {"~|", s.NumberOfBuffers}));
    statisticsList_.Add(Format("Reads%s%d", {"~|", s.Reads}));
    statisticsList_.Add(Format("Writes%s%d", {"~|", s.Writes}));
    // An empty plan shows as "Not Available".
    statisticsList_.Add(Format("Plan%s%s", {"~|", s.Plan.empty() ? std::string("Not Available") : s.Plan}));
    statisticsList_.Add(Format("Records Fetched%s%d", {"~|", s.RecordsFetched}));
}
