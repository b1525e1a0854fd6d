// The Firebird layer against the real local server.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FbTestEnv.h"
#include "firebird/WkFirebird.h"

namespace {

// Each test gets a fresh database in a temporary folder, created with page size 4096. That page
// size is a create parameter, so it is removed before any later opens. TearDown closes the kept
// idle attachments, reopens the connection if a test closed it, and drops the database.
class FirebirdClient : public ::testing::Test {
protected:
    void SetUp() override {
        db.DatabaseName = folder.DatabaseName("client.fdb");
        db.Params = FbTestEnv::ConnectParams();
        db.Params.push_back("PAGE_SIZE 4096");
        db.CreateDatabase();
        db.Params.pop_back();
    }
    void TearDown() override {
        TFbDatabase::CloseIdleAttachments();
        if (!db.Connected()) db.Open();
        db.DropDatabase();
    }
    // Runs one statement in the given transaction; the statement object ends on return.
    void Exec(TFbTransaction& tr, const std::string& sql) {
        TFbSQL q(&db, &tr);
        q.SetSQL(sql);
        q.ExecQuery();
    }
    // Runs DDL in a transaction of its own and commits it, so the tables exist for the
    // transactions a test starts afterwards.
    void Ddl(const std::string& sql) {
        TFbTransaction tr(&db);
        tr.StartTransaction();
        Exec(tr, sql);
        tr.Commit();
    }
    FbTestEnv::TempFolder folder;
    TFbDatabase db;
};

TEST_F(FirebirdClient, EveryColumnTypeRoundTripsWithNulls) {
    Ddl("create table T (ID integer not null primary key, C char(5), V varchar(20), W varchar(20) character set WIN1252,"
        " S smallint, I integer, B bigint, N2 numeric(15,2), N4 numeric(18,4), D3 decimal(9,3), F double precision,"
        " DT date, TM time, TS timestamp, TX blob sub_type text)");
    TFbTransaction tr(&db);
    // These short transaction names are also accepted with an isc_tpb_ prefix, as another test
    // shows.
    tr.Params = {"read_committed", "rec_version", "nowait"};
    tr.StartTransaction();
    TFbSQL ins(&db, &tr);
    ins.SetSQL("insert into T values (:ID, :C, :V, :W, :S, :I, :B, :N2, :N4, :D3, :F, :DT, :TM, :TS, :TX)");
    const std::string nao = "N\xE3o";   // Windows-1252 bytes
    const TDateTime day = 45322;         // 31/01/2024
    // Adds 10:20:30 plus 0.123 s, each as a fraction of a day; TM and TS text show whole seconds,
    // while TS keeps the fraction.
    const TDateTime stamp = day + (10 * 3600 + 20 * 60 + 30) / 86400.0 + 0.123 / 86400.0;
    ins.ParamByName("ID").AsInteger(1);
    ins.ParamByName("C").AsString("ab");
    ins.ParamByName("V").AsString(nao);
    ins.ParamByName("W").AsString(nao);
    ins.ParamByName("S").AsInteger(-7);
    ins.ParamByName("I").AsInteger(2147483647);
    ins.ParamByName("B").AsInt64(9000000000000000001LL);
    // Numeric text with a comma decimal is accepted for a scaled column.
    ins.ParamByName("N2").AsString("1234,56");
    ins.ParamByName("N4").AsDouble(-0.0001);
    // 12345 with exponent -3 is 12.345, which reads back as 12,345.
    ins.ParamByName("D3").SetScaled(12345, -3);
    ins.ParamByName("F").AsDouble(1.0 / 3.0);
    ins.ParamByName("DT").AsDate(day);
    ins.ParamByName("TM").AsTime(stamp);
    ins.ParamByName("TS").AsDateTime(stamp);
    // A 70000-byte text with a non-ASCII tail checks that a long text blob and its bytes come back
    // whole.
    ins.ParamByName("TX").AsString(std::string(70000, 'x') + nao);
    ins.ExecQuery();
    EXPECT_EQ(ins.RowsAffected(), 1);
    ins.ParamByName("ID").AsInteger(2);
    // In row 2 every column except ID is cleared, so each one must read back as NULL with empty
    // text.
    for (const char* n : {"C", "V", "W", "S", "I", "B", "N2", "N4", "D3", "F", "DT", "TM", "TS", "TX"})
        ins.ParamByName(n).Clear();
    ins.ExecQuery();
    tr.Commit();

    tr.StartTransaction();
    TFbSQL q(&db, &tr);
    q.SetSQL("select * from T order by ID");
    q.ExecQuery();
    ASSERT_FALSE(q.Eof());
    // char(5) comes back padded with blanks to five characters.
    EXPECT_EQ(q.FieldByName("C").AsString(), "ab   ");
    EXPECT_EQ(q.FieldByName("V").AsString(), nao);
    EXPECT_EQ(q.FieldByName("W").AsString(), nao);
    EXPECT_EQ(q.FieldByName("S").AsInteger(), -7);
    EXPECT_EQ(q.FieldByName("I").AsInteger(), 2147483647);
    EXPECT_EQ(q.FieldByName("B").AsInt64(), 9000000000000000001LL);
    // N2 holds 1234,56 as the integer 123456 with a scale of two.
    EXPECT_EQ(q.FieldByName("N2").ScaledValue(), 123456);
    EXPECT_EQ(q.FieldByName("N2").AsString(), "1234,56");
    EXPECT_DOUBLE_EQ(q.FieldByName("N2").AsCurrency(), 1234.56);
    EXPECT_EQ(q.FieldByName("N4").AsString(), "-0,0001");
    EXPECT_EQ(q.FieldByName("D3").AsString(), "12,345");
    EXPECT_DOUBLE_EQ(q.FieldByName("F").AsDouble(), 1.0 / 3.0);
    EXPECT_EQ(q.FieldByName("DT").AsString(), "31/01/2024");
    EXPECT_EQ(q.FieldByName("TM").AsString(), "10:20:30");
    EXPECT_EQ(q.FieldByName("TS").AsString(), "31/01/2024 10:20:30");
    // The tolerance is half a millisecond, so the fractional second must survive the round trip.
    EXPECT_NEAR(q.FieldByName("TS").AsDateTime(), stamp, 0.5 / 86400000.0);
    EXPECT_EQ(q.FieldByName("TX").AsString(), std::string(70000, 'x') + nao);
    EXPECT_FALSE(q.FieldByName("ID").IsNull());
    ASSERT_TRUE(q.Next());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
    for (int i = 1; i < q.FieldCount(); ++i) {
        EXPECT_TRUE(q.Fields(i).IsNull()) << q.Fields(i).Name;
        EXPECT_EQ(q.Fields(i).AsString(), "");
    }
    EXPECT_FALSE(q.Next());
    EXPECT_TRUE(q.Eof());
    // Origin gives the quoted table and column names.
    EXPECT_EQ(q.FieldByName("V").Origin(), "\"T\".\"V\"");
    EXPECT_EQ(q.SQLType(), SQLSelect);
    // rfind at position 0 checks that the plan text starts with "PLAN (T ".
    EXPECT_EQ(q.Plan().rfind("PLAN (T ", 0), 0u) << q.Plan();
}

TEST_F(FirebirdClient, ParameterTextIsBoundNeverPastedIntoTheSql) {
    Ddl("create table P (ID integer, NOME varchar(100))");
    // Quotes, a semicolon, a comment marker, a colon word and double quotes inside the value must
    // reach the column unchanged.
    const std::string hostile = "O'Brien; drop table P; -- :ID \"x\"";
    TFbTransaction tr(&db);
    tr.StartTransaction();
    TFbSQL ins(&db, &tr);
    // A :NAME after -- lies inside a comment, so it is not taken as a parameter.
    ins.SetSQL("insert into P (ID, NOME) values (:ID, :NOME) -- :NOTE is no parameter");
    EXPECT_EQ(ins.ParamNames(), (std::vector<std::string>{"ID", "NOME"}));
    // Parameter names are looked up without regard to letter case.
    ins.ParamByName("id").AsInteger(1);
    ins.ParamByName("NOME").AsString(hostile);
    ins.ExecQuery();
    TFbSQL q(&db, &tr);
    // ':ID' inside a string literal is not a parameter, and a name used twice counts once, so the
    // statement has two parameters.
    q.SetSQL("select NOME, ':ID' as LIT from P where ID = :ID and NOME = :NOME or ID = :ID");
    EXPECT_EQ(q.ParamCount(), 2);
    // The text "1" bound to the integer parameter is converted.
    q.ParamByName("ID").AsString("1");
    q.ParamByName("NOME").AsString(hostile);
    q.ExecQuery();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsString(), hostile);
    EXPECT_EQ(q.Fields(1).AsString(), ":ID");
    // An unknown parameter name throws EFbError.
    EXPECT_THROW(q.ParamByName("MISSING"), EFbError);
}

// Texts of numbers and dates reach typed parameters the way a data set re-sets
// them: ',' decimals, dd/mm/yyyy dates, and the empty text as NULL.
TEST_F(FirebirdClient, TextParametersConvertToTheColumnType) {
    Ddl("create table V (N numeric(15,2), I integer, D date, TS timestamp)");
    struct Case { const char* n; const char* i; const char* d; const char* ts; const char* expect; };
    // 12,345 rounds to 12,35 in numeric(15,2). "-0.5" with a point is accepted too, and so is the
    // 2024-12-31 form. A timestamp given as a bare date shows no time part, and empty texts store
    // NULL in every column.
    const Case cases[] = {
        {"12,345", "7", "29/02/2024", "01/02/2024 08:09:10", "12,35|7|29/02/2024|01/02/2024 08:09:10"},
        {"-0.5", "-3", "2024-12-31", "31/12/1999", "-0,5|-3|31/12/2024|31/12/1999"},
        {"", "", "", "", "|||"},
    };
    TFbTransaction tr(&db);
    tr.StartTransaction();
    for (const auto& c : cases) {
        Exec(tr, "delete from V");
        TFbSQL ins(&db, &tr);
        ins.SetSQL("insert into V values (:N, :I, :D, :TS)");
        ins.ParamByName("N").AsString(c.n);
        ins.ParamByName("I").AsString(c.i);
        ins.ParamByName("D").AsString(c.d);
        ins.ParamByName("TS").AsString(c.ts);
        ins.ExecQuery();
        TFbSQL q(&db, &tr);
        q.SetSQL("select * from V");
        q.ExecQuery();
        std::string got;
        for (int i = 0; i < q.FieldCount(); ++i) got += (i ? "|" : "") + q.Fields(i).AsString();
        EXPECT_EQ(got, c.expect) << c.n;
    }
    // Non-numeric text for an integer parameter fails at execution with EFbError.
    TFbSQL bad(&db, &tr);
    bad.SetSQL("insert into V (I) values (:I)");
    bad.ParamByName("I").AsString("abc");
    EXPECT_THROW(bad.ExecQuery(), EFbError);
}

TEST_F(FirebirdClient, ConstraintViolationCarriesSqlCode) {
    Ddl("create table K (ID integer not null primary key)");
    TFbTransaction tr(&db);
    tr.StartTransaction();
    Exec(tr, "insert into K values (1)");
    try {
        // A second insert of key 1 in the same transaction breaks the primary key; the error
        // carries the server's SQL code and a message naming the constraint kind.
        Exec(tr, "insert into K values (1)");
        FAIL() << "duplicate key accepted";
    } catch (const EFbError& e) {
        EXPECT_EQ(e.SQLCode, -803);
        EXPECT_NE(e.Message.find("PRIMARY"), std::string::npos) << e.Message;
    }
    try {
        // A syntax error reports its own SQL code.
        Exec(tr, "selec nothing");
        FAIL();
    } catch (const EFbError& e) {
        EXPECT_EQ(e.SQLCode, -104);
    }
}

TEST_F(FirebirdClient, TransactionSlotsStayStable) {
    // Transactions take slots in the database's list in creation order: a at 0, b at 1, c at 2.
    auto a = std::make_unique<TFbTransaction>(&db);
    auto b = std::make_unique<TFbTransaction>(&db);
    auto c = std::make_unique<TFbTransaction>(&db);
    EXPECT_EQ(db.FindTransaction(a.get()), 0);
    EXPECT_EQ(db.FindTransaction(c.get()), 2);
    // Removing slot 1 empties it and detaches b, yet c keeps index 2, because slots are not
    // compacted.
    db.RemoveTransaction(1);
    EXPECT_EQ(db.Transactions(1), nullptr);
    EXPECT_EQ(b->DefaultDatabase(), nullptr);
    EXPECT_EQ(db.FindTransaction(c.get()), 2);
    TFbTransaction d(&db);
    // A new transaction takes the first free slot, here 1.
    EXPECT_EQ(db.FindTransaction(&d), 1);
    a.reset();
    // Destroying a empties slot 0 without shrinking the count, and e then reuses that slot.
    EXPECT_EQ(db.Transactions(0), nullptr);
    EXPECT_EQ(db.TransactionCount(), 3);
    TFbTransaction e(&db);
    EXPECT_EQ(db.FindTransaction(&e), 0);
}

TEST_F(FirebirdClient, CommitRetainingKeepsTheTransactionAndPublishesTheRows) {
    Ddl("create table R (ID integer)");
    TFbTransaction tr(&db);
    tr.Params = {"isc_tpb_read_committed", "rec_version", "nowait"};
    tr.StartTransaction();
    Exec(tr, "insert into R values (1)");
    // CommitRetaining commits row 1, and the transaction stays active for row 2.
    tr.CommitRetaining();
    EXPECT_TRUE(tr.InTransaction());
    Exec(tr, "insert into R values (2)");

    TFbDatabase other;
    other.DatabaseName = db.DatabaseName;
    other.Params = FbTestEnv::ConnectParams();
    other.Open();
    TFbTransaction otr(&other);
    otr.Params = {"read_committed", "rec_version", "nowait"};
    otr.StartTransaction();
    TFbSQL q(&other, &otr);
    q.SetSQL("select count(*) from R");
    q.ExecQuery();
    // A read-committed transaction on another attachment sees only the committed row 1.
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);

    // Rollback undoes only row 2, so the other attachment still counts 1.
    tr.Rollback();
    q.Close();
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    otr.Commit();
    other.Close();
}

TEST_F(FirebirdClient, DestroyedTransactionRollsBackAndStatementsReportTheirKind) {
    Ddl("create table S (ID integer)");
    {
        TFbTransaction tr(&db);
        tr.StartTransaction();
        TFbSQL q(&db, &tr);
        // The kind is read from the text; the insert from a two-row select counts 2 affected rows.
        q.SetSQL("insert into S select 1 from RDB$DATABASE union all select 2 from RDB$DATABASE");
        EXPECT_EQ(q.SQLType(), SQLInsert);
        q.ExecQuery();
        EXPECT_EQ(q.RowsAffected(), 2);
        q.SetSQL("update S set ID = ID + 1");
        EXPECT_EQ(q.SQLType(), SQLUpdate);
        q.ExecQuery();
        EXPECT_EQ(q.RowsAffected(), 2);
        q.SetSQL("create table S2 (X integer)");
        EXPECT_EQ(q.SQLType(), SQLDDL);
        q.SetSQL("set generator G to 1");
        EXPECT_THROW(q.ExecQuery(), EFbError);
    }
    // The block's transaction was destroyed without a commit, so its inserts and updates were
    // rolled back and the table is empty.
    TFbTransaction tr(&db);
    tr.StartTransaction();
    TFbSQL q(&db, &tr);
    q.SetSQL("select count(*) from S");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

TEST_F(FirebirdClient, StatementsNeedAnActiveTransactionAndFailuresLeaveTheConnectionUsable) {
    TFbTransaction tr(&db);
    TFbSQL q(&db, &tr);
    q.SetSQL("select 1 from RDB$DATABASE");
    // ExecQuery before StartTransaction throws.
    EXPECT_THROW(q.ExecQuery(), EFbError);
    TFbDatabase bad;
    bad.DatabaseName = db.DatabaseName;
    bad.Params = {"user_name=" + FbTestEnv::User(), "password=wrong-password"};
    // A failed Open with a wrong password leaves that object disconnected, and the fixture's
    // connection stays usable afterwards.
    EXPECT_THROW(bad.Open(), EFbError);
    EXPECT_FALSE(bad.Connected());
    tr.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

}  // namespace

namespace {

// CREATE DATABASE clauses as a script gives them, on one line or several.
TEST(FirebirdCreate, ClauseParametersReachTheNewDatabase) {
    // The cases use three forms: one line with single-quoted user and password, PAGE_SIZE = and a
    // character set; separate lines in double quotes; and name=value lines with and without the
    // isc_dpb_ prefix. Each case checks the new database's page size and default character set,
    // which is NONE when none is given.
    struct Case { std::vector<std::string> params; int pageSize; const char* charset; };
    const std::string u = FbTestEnv::User(), p = FbTestEnv::Password();
    const Case cases[] = {
        {{" USER '" + u + "' PASSWORD '" + p + "' PAGE_SIZE = 8192 DEFAULT CHARACTER SET WIN1252"}, 8192, "WIN1252"},
        {{"USER \"" + u + "\"", "PASSWORD \"" + p + "\"", "PAGE_SIZE 4096"}, 4096, "NONE"},
        {{"user_name=" + u, "isc_dpb_password=" + p, "page_size=16384"}, 16384, "NONE"},
    };
    FbTestEnv::TempFolder folder;
    for (const auto& c : cases) {
        TFbDatabase db;
        db.DatabaseName = folder.DatabaseName("create.fdb");
        db.Params = c.params;
        // Each created database is dropped at the end of the loop, so the same file name serves
        // every case.
        db.CreateDatabase();
        TFbTransaction tr(&db);
        tr.StartTransaction();
        TFbSQL q(&db, &tr);
        q.SetSQL("select MON$PAGE_SIZE, (select trim(RDB$CHARACTER_SET_NAME) from RDB$DATABASE) from MON$DATABASE");
        q.ExecQuery();
        EXPECT_EQ(q.Fields(0).AsInteger(), c.pageSize);
        EXPECT_EQ(q.Fields(1).AsString(), c.charset);
        q.Close();
        tr.Commit();
        db.DropDatabase();
    }
    TFbDatabase bad;
    bad.DatabaseName = folder.DatabaseName("bad.fdb");
    // A PASSWORD keyword with no value is refused by CreateDatabase.
    bad.Params = {"USER '" + u + "' PASSWORD"};
    EXPECT_THROW(bad.CreateDatabase(), EFbError);
}

}  // namespace

namespace {

// Closing the connection ends its transactions by their default action and
// frees the statements, which prepare again on the next connection.
TEST_F(FirebirdClient, CloseEndsTransactionsByDefaultActionAndStatementsSurviveReconnect) {
    Ddl("create table C (ID integer)");
    // keep commits on close through DefaultAction; drop keeps its default action, which the final
    // sum of 1 shows to roll back.
    TFbTransaction keep(&db), drop(&db);
    keep.DefaultAction = TACommit;
    keep.StartTransaction();
    drop.StartTransaction();
    Exec(keep, "insert into C values (1)");
    Exec(drop, "insert into C values (2)");
    TFbSQL q(&db, &keep);
    q.SetSQL("select sum(ID) from C");
    q.Prepare();
    // Close ends both transactions and unprepares q, and q prepares again on the first ExecQuery
    // after the reconnect.
    db.Close();
    EXPECT_FALSE(keep.InTransaction());
    EXPECT_FALSE(drop.InTransaction());
    EXPECT_FALSE(q.Prepared());
    db.Open();
    keep.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

// Attachments kept for reuse: the next Open of the same database with the
// same parameters takes the idle one, clean (no transaction, no statement
// left); other parameters, a database without the setting, and an idle
// attachment that no longer answers get a new one. Closing the idle ones
// lets the database be dropped.
TEST_F(FirebirdClient, ClosedAttachmentsAreReusedCleanWhenAsked) {
    Ddl("create table C (ID integer)");
    db.Close();
    // Returns the server's attachment id and checks that the only transaction on it is the one
    // just started, so a reused attachment must carry none over.
    auto attachment = [](TFbDatabase& d) {
        TFbTransaction tr(&d);
        tr.StartTransaction();
        TFbSQL q(&d, &tr);
        q.SetSQL("select CURRENT_CONNECTION, (select count(*) from MON$TRANSACTIONS t where "
                 "t.MON$ATTACHMENT_ID = CURRENT_CONNECTION) from RDB$DATABASE");
        q.ExecQuery();
        EXPECT_EQ(q.Fields(1).AsInteger(), 1);   // this transaction alone
        return q.Fields(0).AsInt64();
    };
    // Opens a new database object with ReuseAttachment set and the given parameters.
    auto reusing = [&](std::vector<std::string> params) {
        auto d = std::make_unique<TFbDatabase>();
        d->DatabaseName = db.DatabaseName;
        d->Params = std::move(params);
        d->ReuseAttachment = true;
        d->Open();
        return d;
    };
    auto first = reusing(FbTestEnv::ConnectParams());
    const int64_t id = attachment(*first);
    {
        // Left open at Close: ended by its default action.
        TFbTransaction keep(first.get()), drop(first.get());
        keep.DefaultAction = TACommit;
        keep.StartTransaction();
        drop.StartTransaction();
        for (auto [tr, sql] : {std::pair{&keep, "insert into C values (1)"}, {&drop, "insert into C values (2)"}}) {
            TFbSQL q(first.get(), tr);
            q.SetSQL(sql);
            q.ExecQuery();
        }
        TFbSQL prepared(first.get(), &keep);
        prepared.SetSQL("select ID from C");
        prepared.Prepare();
        // keep is committed here and drop ended by its default action; the prepared statement is
        // unprepared on the client side while the attachment is kept idle.
        first->Close();
        EXPECT_FALSE(prepared.Prepared());
    }
    auto second = reusing(FbTestEnv::ConnectParams());
    // The same database with the same parameters takes the idle attachment, so the id matches.
    EXPECT_EQ(attachment(*second), id);
    {
        TFbTransaction tr(second.get());
        tr.StartTransaction();
        TFbSQL q(second.get(), &tr);
        q.SetSQL("select list(ID) from C");
        q.ExecQuery();
        // Only row 1, committed by keep, is visible.
        EXPECT_EQ(q.Fields(0).AsString(), "1");
        // The statement prepared before the Close is taken, not prepared
        // again; one left with its cursor open is taken closed.
        auto prepared = [&](const char* text) {
            TFbTransaction look(second.get());   // monitoring shows what was there when it started
            look.StartTransaction();
            TFbSQL count(second.get(), &look);
            count.SetSQL(std::string("select count(*) from MON$STATEMENTS where MON$ATTACHMENT_ID = "
                                     "CURRENT_CONNECTION and MON$SQL_TEXT = '") + text + "'");
            count.ExecQuery();
            return count.Fields(0).AsInteger();
        };
        EXPECT_EQ(prepared("select ID from C"), 1);   // kept from before the Close
        TFbSQL again(second.get(), &tr);
        // The statement is given another text and then set back; the count that follows stays 1,
        // so the kept statement is reused rather than prepared a second time.
        again.SetSQL("select ID from C where ID > :LEAST");
        again.ParamByName("LEAST").AsInteger(0);
        again.ExecQuery();
        EXPECT_EQ(again.Fields(0).AsInteger(), 1);
        again.SetSQL("select ID from C");
        again.ExecQuery();
        EXPECT_FALSE(again.Eof());
        EXPECT_EQ(prepared("select ID from C"), 1);
        TFbSQL other(second.get(), &tr);
        other.SetSQL("select ID from C where ID > :FROM");   // the same text for the server
        other.ParamByName("FROM").AsInteger(0);
        other.ExecQuery();
        EXPECT_EQ(other.Fields(0).AsInteger(), 1);
        EXPECT_EQ(other.FieldByName("ID").AsInteger(), 1);
        // The server text has the parameter replaced by ?, so :LEAST and :FROM share one prepared
        // statement.
        EXPECT_EQ(prepared("select ID from C where ID > ?"), 1);
    }
    std::vector<std::string> other = FbTestEnv::ConnectParams();
    other.push_back("lc_ctype=WIN1252");
    auto third = reusing(other);   // while the second holds it, and by its parameters
    EXPECT_NE(attachment(*third), id);
    third->Close();
    second->Close();
    // plain does not set ReuseAttachment, so it gets its own attachment rather than the idle one.
    TFbDatabase plain;
    plain.DatabaseName = db.DatabaseName;
    plain.Params = FbTestEnv::ConnectParams();
    plain.Open();
    const int64_t plainId = attachment(plain);
    EXPECT_NE(plainId, id);
    // The idle attachment is ended from outside: the next Open sees it
    // gone and attaches anew.
    {
        TFbTransaction tr(&plain);
        tr.StartTransaction();
        TFbSQL q(&plain, &tr);
        // Deleting a MON$ATTACHMENTS row ends that attachment on the server.
        q.SetSQL("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " + std::to_string(id));
        q.ExecQuery();
        tr.Commit();
    }
    auto fourth = reusing(FbTestEnv::ConnectParams());
    const int64_t fresh = attachment(*fourth);
    EXPECT_NE(fresh, id);
    EXPECT_NE(fresh, plainId);
    fourth->Close();
    plain.Close();
    // Ends the kept idle attachments; the final count of other user attachments must be 0.
    TFbDatabase::CloseIdleAttachments();
    db.Open();
    TFbTransaction tr(&db);
    tr.StartTransaction();
    TFbSQL q(&db, &tr);
    q.SetSQL("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and "
             "MON$SYSTEM_FLAG = 0");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

}  // namespace

// A mistyped parameter line may hold a password: the error names the
// parameter and never repeats its value.
TEST(FirebirdParams, UnknownParameterErrorKeepsTheValueOut) {
    TFbDatabase db;
    db.DatabaseName = "localhost:/nonexistent/never.fdb";
    // The misspelled parameter name must appear in the error, and the value given with it must
    // not.
    db.Params = {"user_name=SYSDBA", "pasword=s3cr3t-value"};
    try {
        db.Open();
        FAIL() << "an unknown parameter must be refused";
    } catch (const EFbError& e) {
        const std::string message = e.Message;
        EXPECT_NE(message.find("pasword"), std::string::npos);
        EXPECT_EQ(message.find("s3cr3t"), std::string::npos);
    }
}

// Parameter lines whose quoting a password broke apart, or that hold
// nothing but a password: refused without repeating any piece of it.
TEST(FirebirdParams, BrokenLinesAreRefusedWithoutTheirText) {
    // The first two cases are create-style clauses, so they go through CreateDatabase; the third
    // is an open-style list and goes through Open.
    const struct {
        std::vector<std::string> params;
        bool create;
    } cases[] = {
        {{"USER \"SYSDBA\"", "PASSWORD \"se\"cr3t\""}, true},
        {{"USER 'SYSDBA' PASSWORD 'se'cr3t'"}, true},
        {{"user_name=SYSDBA", "secr3t"}, false},
    };
    for (const auto& c : cases) {
        TFbDatabase db;
        db.DatabaseName = "localhost:/nonexistent/never.fdb";
        db.Params = c.params;
        try {
            c.create ? db.CreateDatabase() : db.Open();
            ADD_FAILURE() << "the parameters must be refused";
        } catch (const EFbError& e) {
            EXPECT_EQ(e.Message.find("cr3t"), std::string::npos) << e.Message;
        }
    }
}
