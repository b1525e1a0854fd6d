// The export module base against the real local Firebird server and the
// fake web service.
#include "export/CustomExportData.h"

#include "ControleUtils.h"
#include "ExportTestWiring.h"
#include "FakeWebService.h"
#include "FbTestEnv.h"
#include "KivText.h"
#include "MD5Digest2002.h"
#include "TestTempDir.h"
#include "export/ExportText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A module whose BuildData returns the text and count given at construction. The builds counter
// shows how often the base asks for the data.
class TTestExport : public TdmCustomExportData {
public:
    TTestExport(const TExportContext& context, TExportKind kind, std::string text = "[]", int count = 0)
        : TdmCustomExportData(context), text_(std::move(text)), count_(count) {
        Modulo = kind;
        // A one-second low-speed limit makes a stalled reply fail the request quickly in the
        // transport-error test.
        IdHTTP.LowSpeedTimeSec = 1;
    }
    std::string BuildData() override {
        ++builds;
        Count = count_;
        return text_;
    }
    int builds = 0;

private:
    std::string text_;
    int count_;
};

struct Row {
    std::string modulo, hash, parametro, comentario;
};

class ExportBase : public ::testing::Test {
protected:
    void SetUp() override {
        dbName = folder.DatabaseName("DATA.FDB");
        // Each test gets a fresh database holding only FILES, the table where the base records
        // uploaded texts by hash.
        FbTestEnv::Create(dbName, {"create table FILES (ID integer, MODULO varchar(20), HASH varchar(32), "
                                   "PARAMETRO varchar(1024), COMENTARIO varchar(254))"});
        log = std::make_unique<TLogCenter>(programFolder.string() + "/");
    }
    void TearDown() override { FbTestEnv::Drop(dbName); }

    // A task as the scheduler queues it, and what a module for it is made with.
    std::unique_ptr<TUpload> NewTask(TExportKind kind, int index = 4) {
        auto t = std::make_unique<TUpload>();
        t->Kind = kind;
        t->UpIndex = index;
        return t;
    }
    // Wires the context to the fake service and test database with the fixture's three shared
    // locks. RemoveUpload only records the index a module asks to remove.
    TExportContext Context(TUpload* task) {
        TExportContext c;
        WireToTestService(c, dbName, FbTestEnv::ConnectParams(), svc);
        c.Upload = task;
        c.Log = log.get();
        c.LocalDbLock = &localDbLock;
        c.QueueLock = &queueLock;
        c.IniLock = &iniLock;
        c.ProgramFolder = programFolder.string() + "/";
        c.RemoveUpload = [this](int index) { removed.push_back(index); };
        return c;
    }
    // FILES in the order of `order` (a column).
    std::vector<Row> Rows(const std::string& order = "HASH") {
        TFbDatabase db;
        db.DatabaseName = dbName;
        db.Params = FbTestEnv::ConnectParams();
        db.Open();
        TFbTransaction tr(&db);
        tr.StartTransaction();
        TFbSQL q(&db, &tr);
        // The order argument is spliced into the SQL text, so callers pass a column name only.
        q.SetSQL("select MODULO, HASH, PARAMETRO, COMENTARIO from FILES order by " + order);
        std::vector<Row> rows;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            rows.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                            q.Fields(3).AsString()});
        q.Close();
        // The read makes no changes, so the transaction is rolled back.
        tr.Rollback();
        return rows;
    }
    std::string LogText() {
        std::ifstream in(log->FileName(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    FbTestEnv::TempFolder folder;
    std::string dbName;
    TFakeWebService svc;
    TTestTempDir programTmp;
    fs::path programFolder = programTmp.Path();
    std::unique_ptr<TLogCenter> log;
    TRecursiveMutex localDbLock, queueLock, iniLock;
    std::vector<int> removed;
};

TEST_F(ExportBase, PositiveReplyPostsTheFormAndRecordsTheUploadText) {
    auto task = NewTask(ekClientes);
    // The built text holds one non-ASCII byte and a single %. These two details separate the wire
    // form from the key form checked below.
    const std::string built = "[{\"nome\":\"Jos\xE9 50%\"}]";
    {
        TTestExport m(Context(task.get()), ekClientes, built, 1);
        svc.Answer("/ws/ws/gateway", TFakeReply::Text("ok RETURN:POSITIVE;x"));
        m.DoExport();
        EXPECT_TRUE(task->Status.Posted);
        EXPECT_TRUE(task->Status.Finished);
        EXPECT_TRUE(task->Status.Succeeded);
        EXPECT_FALSE(task->Status.Running);
        EXPECT_EQ(m.builds, 1);   // built once for form, dedupe, record
        EXPECT_TRUE(removed.empty());
    }
    EXPECT_EQ(removed, std::vector<int>{4});   // the module's end removes its task

    auto reqs = svc.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    const TFakeRequest& r = reqs[0];
    EXPECT_EQ(r.FormError, "");
    EXPECT_EQ(r.FieldNames(), TFakeWebService::GatewayFields());
    EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)");
    EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(r.Field("MAX_FILE_SIZE"), "67108864");
    EXPECT_EQ(r.Field("VERSION_VANTOR_DESKTOP"), "1.0.0.1");
    EXPECT_EQ(r.Field("COMPUTER_NAME"), GetComputerNameStr());
    EXPECT_EQ(r.Field("DOCUMENTO"), "12345678000190");
    EXPECT_EQ(r.Field("USER"), "ana");
    EXPECT_EQ(r.Field("TOKEN"), "TK");
    EXPECT_EQ(r.Field("MODULO"), "CLIENTES");
    // On the wire the text is converted to UTF-8 and the % stays single.
    EXPECT_EQ(r.Field("DATA"), "[{\"nome\":\"Jos\xC3\xA9 50%\"}]");   // UTF-8, single "%"
    EXPECT_EQ(r.Field("COUNT"), "1");

    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].modulo, "CLIENTES");
    // HASH is the MD5 of the key form, which is the UTF-8 text with % doubled, not of the posted
    // field.
    EXPECT_EQ(rows[0].hash, MD5StringHex("[{\"nome\":\"Jos\xC3\xA9 50%%\"}]"));   // key form: "%" doubled
    EXPECT_EQ(rows[0].parametro, "");
    EXPECT_EQ(rows[0].comentario, "");
    std::string text = LogText();
    // A success line names the module, then the thread index in brackets, then the task's UpIndex.
    EXPECT_NE(text.find("CLIENTES [0] UpIndex:4 enviado com sucesso"), std::string::npos) << text;
}

TEST_F(ExportBase, RefusedReplyRecordsNothing) {
    auto task = NewTask(ekUsuarios);
    TTestExport m(Context(task.get()), ekUsuarios, "[1]", 1);
    // Success needs RETURN:POSITIVE in upper case. The lower-case reply counts as refused and is
    // logged straight after the module name.
    svc.Answer("/ws/ws/gateway", TFakeReply::Text("return:positive"));
    m.DoExport();
    EXPECT_TRUE(task->Status.Posted);
    EXPECT_TRUE(task->Status.Finished);
    EXPECT_FALSE(task->Status.Succeeded);
    EXPECT_TRUE(Rows().empty());
    EXPECT_NE(LogText().find("USUARIOSreturn:positive"), std::string::npos);
}

TEST_F(ExportBase, TransportErrorsRemoveTheTaskAndRaise) {
    // An HTTP 500, a closed connection and a stalled reply are each a transport failure.
    struct Case { const char* name; TFakeReply reply; } cases[] = {
        {"500", TFakeReply::Error(500)},
        {"closed", TFakeReply::Close()},
        {"stalled", TFakeReply::Stall()},
    };
    for (const Case& c : cases) {
        removed.clear();
        auto task = NewTask(ekDocumentos, 9);
        TTestExport m(Context(task.get()), ekDocumentos, "[2]", 1);
        svc.Answer("/ws/ws/gateway", c.reply);
        // Each failure raises EHttpError only after the task was removed, Upload cleared and the
        // product database disconnected.
        EXPECT_THROW(m.DoExport(), EHttpError) << c.name;
        EXPECT_EQ(removed, std::vector<int>{9}) << c.name;
        EXPECT_EQ(m.Upload, nullptr);
        EXPECT_FALSE(m.FDataBase.Connected());
    }
    EXPECT_TRUE(Rows().empty());
    EXPECT_NE(LogText().find("DOCUMENTOS PostData Erro(9):"), std::string::npos);
}

// A product database or a service address that cannot be used takes the
// failure path: nothing is posted, the task is removed and the error raised.
TEST_F(ExportBase, UnusableDatabaseOrAddressRaises) {
    {
        auto task = NewTask(ekClientes, 5);
        TExportContext c = Context(task.get());
        // A product database path with no file makes connecting raise EFbError before anything is
        // posted.
        c.Settings.ProductDatabasePath = folder.DatabaseName("NAO_EXISTE.FDB");
        TTestExport m(c, ekClientes, "[3]", 1);
        EXPECT_THROW(m.DoExport(), EFbError);
        EXPECT_EQ(removed, std::vector<int>{5});
    }
    {
        auto task = NewTask(ekClientes, 6);
        TExportContext c = Context(task.get());
        // An empty service URL raises EKivException, and the removed list keeps growing across
        // both blocks.
        c.Settings.ServiceUrl = "";
        TTestExport m(c, ekClientes, "[3]", 1);
        EXPECT_THROW(m.DoExport(), EKivException);
        EXPECT_EQ(removed, (std::vector<int>{5, 6}));
    }
    EXPECT_EQ(svc.RequestCount(), 0u);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(ExportBase, SecondUploadOfTheSameTextIsSkippedWithDedupe) {
    svc.Answer("/ws/ws/gateway", TFakeReply::Positive());
    for (int round = 0; round < 2; ++round) {
        auto task = NewTask(ekVersao);
        // Count is left at 0 here, and the same text is built in every round.
        TTestExport m(Context(task.get()), ekVersao, "[{\"periodo\":\"tarde\"}]");
        m.DoExport();
        EXPECT_TRUE(task->Status.Finished);
        // The first round posts and records the hash. The second finds the hash in FILES and
        // finishes without posting.
        EXPECT_EQ(task->Status.Posted, round == 0);
    }
    EXPECT_EQ(svc.RequestCount(), 1u);
    auto task = NewTask(ekVersao);
    TTestExport again(Context(task.get()), ekVersao, "[{\"periodo\":\"tarde\"}]");
    // Turning Dedupe off posts the same text again despite the recorded hash.
    again.Dedupe = false;
    again.DoExport();
    EXPECT_EQ(svc.RequestCount(), 2u);
}

TEST_F(ExportBase, NothingIsPostedWithoutKindOrData) {
    auto task = NewTask(ekNone, 3);
    TTestExport none(Context(task.get()), ekNone, "[]");
    none.DoExport();
    EXPECT_TRUE(task->Status.Finished);
    EXPECT_FALSE(task->Status.Posted);
    // With ekNone the form is never built. The log names the kind, the jump reason with the task
    // index, and the missing Modulo property.
    EXPECT_NE(LogText().find("NONE CreateMultiPartFormData Erro força o Jump(3):Propriedade \"Modulo\" precisa ser informada"),
              std::string::npos);
    auto task2 = NewTask(ekClientes);
    TTestExport empty(Context(task2.get()), ekClientes, "[]");
    // HasData false also finishes without posting.
    empty.HasData = false;
    empty.DoExport();
    EXPECT_TRUE(task2->Status.Finished);
    EXPECT_FALSE(task2->Status.Posted);
    EXPECT_EQ(svc.RequestCount(), 0u);
}

// A module made without one of the scheduler's locks is a wiring error
// caught when it is made: no module takes a lock of its own instead.
TEST_F(ExportBase, AModuleIsNotMadeWithoutTheSchedulersLocks) {
    // Each pass clears a different lock member through a pointer-to-member, so each missing lock
    // is tested on its own.
    for (TRecursiveMutex* TExportContext::*lock :
         {&TExportContext::LocalDbLock, &TExportContext::QueueLock, &TExportContext::IniLock}) {
        TExportContext c = Context(nullptr);
        c.*lock = nullptr;
        EXPECT_THROW(TTestExport(c, ekClientes), std::invalid_argument);
    }
    EXPECT_NO_THROW(TTestExport(Context(nullptr), ekClientes));
}

TEST_F(ExportBase, FilesOperations) {
    TTestExport m(Context(nullptr), ekGuia);
    m.ConnectDatabases();
    // The note is split at the colon after the path: the path goes to PARAMETRO and the rest to
    // COMENTARIO.
    m.FilesRecord("ABC", "C:\\dados\\recibo.pdf: > 60Mb.");
    m.FilesRecord("DEF", "");
    EXPECT_TRUE(m.FilesHasKey("ABC"));
    EXPECT_FALSE(m.FilesHasKey("XYZ"));
    // A match on either key is enough. Keys made only of blanks, or empty, never find a row.
    struct Case { const char* k1; const char* k2; bool found; } cases[] = {
        {"ABC", "XYZ", true}, {"XYZ", "DEF", true}, {"XYZ", "QQQ", false}, {"ABC", "ABC", true},
        {" ", "DEF", true},   {"", "", false},      {" ", "  ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(m.FilesHasEitherKey(c.k1, c.k2), c.found) << c.k1 << "|" << c.k2;
    m.FilesDelete("ABC");
    EXPECT_FALSE(m.FilesHasKey("ABC"));
    m.DisconnectDatabases();
    auto rows = Rows();
    // After ABC is deleted only DEF is left, tagged with the module's kind name.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].modulo, "GUIA");
    m.ConnectDatabases();
    m.FilesRecord("ABC", "C:\\dados\\recibo.pdf: > 60Mb.");
    m.DisconnectDatabases();
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows are ordered by hash, so the ABC row is picked by its MD5 rather than by position.
    const Row& r = rows[0].hash == MD5StringHex("ABC") ? rows[0] : rows[1];
    EXPECT_EQ(r.parametro, "C:\\dados\\recibo.pdf");
    EXPECT_EQ(r.comentario, " > 60Mb.");
}

// The rows of one call go in their order (several to a round trip, a last
// group shorter), notes split and cut to the columns, all in one commit
// with what the caller adds; when that fails, none of it is written.
TEST_F(ExportBase, FilesRecordAllWritesEveryRowInOrderInOneCommit) {
    // The generator and trigger number rows in insert order, so Rows("ID") returns them in the
    // order they were inserted.
    FbTestEnv::Exec(dbName, {"create generator G_ORDER",
                             "create trigger T_ORDER for FILES before insert as begin new.ID = gen_id(G_ORDER, 1); end"});
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 37; ++i) rows.emplace_back("key" + std::to_string(i), "/pasta/doc" + std::to_string(i) + ".pdf");
    rows[3].second = "/pasta/nota.xml: Não reconhecido.";
    // This note is 1100 characters long, over the 1024 PARAMETRO column, so it is stored cut to
    // 1024.
    rows[20].second = std::string(1100, 'p');
    rows[36].second = "";
    TTestExport m(Context(nullptr), ekGuia);
    m.ConnectDatabases();
    int commits = 0;
    // The commit hook's flag is counted only when true, so only completed commits add to the
    // count.
    m.FTransaction.OnCommit = [&](bool done) { commits += done; };
    // The caller's callback runs in the same transaction. Its throw leaves no commit and none of
    // the 37 rows.
    EXPECT_THROW(m.FilesRecordAll(rows, [](TWkIBSQL&) { throw EKivException("falhou"); }), EKivException);
    EXPECT_EQ(commits, 0);
    EXPECT_TRUE(Rows().empty());
    bool more = false;
    // The callback runs and the 37 rows are committed together with it in exactly one commit.
    m.FilesRecordAll(rows, [&](TWkIBSQL&) { more = true; });
    EXPECT_TRUE(more);
    EXPECT_EQ(commits, 1);
    m.DisconnectDatabases();
    const std::vector<Row> stored = Rows("ID");
    ASSERT_EQ(stored.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string parametro, comentario;
        SplitFilesNote(rows[i].second, parametro, comentario);
        EXPECT_EQ(stored[i].modulo, "GUIA") << i;
        EXPECT_EQ(stored[i].hash, MD5StringHex(rows[i].first)) << i;
        EXPECT_EQ(stored[i].parametro, parametro.substr(0, 1024)) << i;
        EXPECT_EQ(stored[i].comentario, comentario) << i;
    }
}

// Modules on several threads record at once; every insert is committed
// inside the shared lock.
TEST_F(ExportBase, ConcurrentRecordsAllLand) {
    constexpr int kThreads = 4, kEach = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread has its own module but shares the fixture's locks and database.
            TTestExport m(Context(nullptr), ekGuia);
            m.ConnectDatabases();
            for (int i = 0; i < kEach; ++i) m.FilesRecord("k" + std::to_string(t) + "_" + std::to_string(i), "/p");
            for (int i = 0; i < kEach; ++i) EXPECT_TRUE(m.FilesHasKey("k" + std::to_string(t) + "_" + std::to_string(i)));
            m.DisconnectDatabases();
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(Rows().size(), static_cast<size_t>(kThreads * kEach));
}

TEST_F(ExportBase, DebugDataLogIsPrivateAndHoldsNoPassword) {
    auto task = NewTask(ekUsuarios);
    {
        TExportContext c = Context(task.get());
        c.Settings.Debug = true;
        // The password value contains an escaped quote, so masking must find the end of the JSON
        // string and not stop at the first quote.
        TTestExport m(c, ekUsuarios, "[{\"usuario\":\"ana\",\"senha\":\"s3\\\"gr3do\",\"email\":\"a@b\"}]", 1);
        m.DoExport();
    }
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(programFolder / "Log" / "Data")) logs.push_back(e.path());
    ASSERT_EQ(logs.size(), 1u);
    std::string name = logs[0].filename().string();
    // The file name is a timestamp of fixed width followed by the module name. Only its length and
    // suffix are checked, since the stamp varies.
    EXPECT_EQ(name.size(), std::string("2026-01-01-10-00-00-000-USUARIOS.data.log").size()) << name;
    EXPECT_NE(name.find("-USUARIOS.data.log"), std::string::npos);
    std::ifstream in(logs[0], std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // The header lines precede the data, and the password value is replaced by *** while the other
    // fields are kept.
    EXPECT_EQ(ss.str(),
              "VERSION:1.0.0.1\r\nMODULO:USUARIOS\r\nCOUNT:1\r\nRESULT UPLOAD: SUCESS\r\n"
              "[{\"usuario\":\"ana\",\"senha\":\"***\",\"email\":\"a@b\"}]\r\n");
    struct stat st;
    ASSERT_EQ(stat(logs[0].c_str(), &st), 0);
    // The data log is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The module logs its destruction with the kind name, thread index and task index.
    EXPECT_NE(LogText().find("USUARIOS: [0] Index(4) Destroy "), std::string::npos);
}

}  // namespace
