// The registration modules against a real product database made by the
// test, the agent's own local database and the fake web service.
#include "cadastro/CadastroExports.h"

#include "ControleUtils.h"
#include "ExportTestWiring.h"
#include "FakeWebService.h"
#include "FbTestEnv.h"
#include "KivDate.h"
#include "KivText.h"
#include "MD5Digest2002.h"
#include "localdb/dmFireBird.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>

namespace fs = std::filesystem;

namespace {

::testing::AssertionResult Begins(const std::string& text, const std::string& prefix) {
    // compare is limited to the prefix's length, so a text shorter than the prefix fails instead
    // of reading past its end; the failure message shows at most the first 200 characters.
    if (text.compare(0, prefix.size(), prefix) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text.substr(0, 200) << "\" does not begin with \"" << prefix
                                         << "\"";
}

// Created fresh in the product database by SetUp for every test, so each test starts with empty
// tables.
const char* const kProductSchema[] = {
    "create table CLIENTE (ID integer not null, CODIGO varchar(20), NOME varchar(100), TIPOPESSOA integer,"
    " CNPJ_CPF varchar(20), IE_RG varchar(20), CCM varchar(20), CI varchar(20), RESP varchar(60),"
    " RG_RESP varchar(20), ENDERECO varchar(100), NUMERO varchar(10), COMPLEMENTO varchar(40),"
    " BAIRRO varchar(40), CEP varchar(10), CIDADE varchar(40), UF char(2), TEL_DDD varchar(4), TEL varchar(12),"
    " CEL_DDD varchar(4), CEL varchar(12), EMAIL varchar(80), DESATIVACAO_PORID integer, DESATIVACAO_DATA date)",
    "create table USUARIO (ID integer not null, USUARIO varchar(30), SENHA varchar(30), PRIMEIRO_NOME varchar(30),"
    " ULTIMO_NOME varchar(30), SUPERVISOR char(1), DESATIVADO char(1), EMAIL varchar(80), NUMERO_IMEI varchar(20))",
    "create table USUARIO_LOG (ID integer, FORMNAME varchar(40), TABLEID integer)",
    "create table IMPOSTO (ID integer not null, TITULO varchar(60), CODIGO_RECEITA varchar(10))",
    "create table DOCUMENTO (ID integer not null, TITULO varchar(60), DESATIVADO char(1))",
    "create table PROTOCOLODIGI (ID integer not null, STATUS integer, EMISSAO timestamp, ARQUIVADO timestamp,"
    " CLIENTEID integer)",
    "create table PROTOCOLODIGI_DOC (ID integer not null, PROTOCOLODIGIID integer, DOCUMENTOID integer,"
    " REFERENCIA date, VENCIMENTO date, VALOR numeric(15,2), OBSERVACAO varchar(200))",
    "create table MODULO (ID integer not null)",
    "create table VERSAO (ID integer not null, NUMERO varchar(10))",
};

// Each test gets its own temporary folder, log, local agent database, product database and fake
// service; nothing carries over between tests.
class Cadastro : public ::testing::Test {
protected:
    void SetUp() override {
        dm.Port = "3050";
        dm.UserName = FbTestEnv::User();
        dm.LocalFbPassword = FbTestEnv::Password();
        dm.Log = &log;
        // Creates the agent's local database, whose FILES table Files() reads and TearDown drops
        // by its connection name.
        dm.PrepareLocalDatabase();
        productName = folder.DatabaseName("PRODUTO.FDB");
        FbTestEnv::Create(productName, {std::begin(kProductSchema), std::end(kProductSchema)});
        // Every post is accepted unless a test sets another reply for the gateway path.
        svc.Answer("/ws/ws/gateway", TFakeReply::Positive());
        // The fixed clock makes the notes in FILES read "11/12/2026 10-00-00" and sets the
        // protocols' date window.
        Clock::SetFixed(EncodeDateTime(2026, 12, 11, 10, 0, 0, 0));
    }
    void TearDown() override {
        // The clock is reset before the drops, so the next test starts with the real clock even if
        // a drop fails.
        Clock::Reset();
        for (const std::string& name : {productName, dm.ConnectionName()}) {
            // Each drop has its own try, so a failed drop of one database does not skip the other;
            // errors are ignored.
            try {
                FbTestEnv::Drop(name);
            } catch (...) {
            }
        }
        // The error_code overload keeps remove_all from throwing when the Log folder was never
        // made.
        std::error_code ec;
        fs::remove_all(folder.Path() + "Log", ec);
    }

    // One statement on the product database, committed (test data only).
    void Exec(const std::string& sql) { FbTestEnv::Exec(productName, {sql}); }

    // Rows of the local FILES table as "MODULO|HASH|PARAMETRO|COMENTARIO", in insert order.
    std::vector<std::string> Files(const std::string& where = "") {
        // where is pasted into the SQL as it stands, so it must be empty or start with "where".
        return FbTestEnv::Rows(dm.ConnectionName(),
                               "select MODULO, HASH, PARAMETRO, COMENTARIO from FILES " + where + " order by ID");
    }

    // What a module for the task (null: none) is made with.
    TExportContext Context(TUpload* task) {
        // Reads the fixture's module8, module9 and debug flags at call time, so a test changes
        // them before Run to affect only the following runs.
        TExportContext c;
        c.Settings.ProductDatabasePath = productName;
        c.Settings.DefaultFbPassword = FbTestEnv::Password();
        WireToTestService(c, dm.ConnectionName(), dm.FDataBase.Params, svc);
        c.Settings.HasModule8 = module8;
        c.Settings.HasModule9 = module9;
        c.Settings.Debug = debug;
        c.Upload = task;
        c.Log = &log;
        c.LocalDbLock = &localDbLock;
        c.QueueLock = &queueLock;
        c.IniLock = &iniLock;
        c.ProgramFolder = folder.Path();
        // Records the index of each task the module asks to remove; the taxes test expects the
        // index of its first task here.
        c.RemoveUpload = [this](int index) { removed.push_back(index); };
        return c;
    }

    // Runs a fresh module of class M as one task. Returns the DATA it
    // posted, or kNotPosted; lastCount is the COUNT field.
    static constexpr const char* kNotPosted = "(not posted)";
    // The module is built twice: once without a task only to learn its Modulo for the task, then
    // for the real run.
    template <class M>
    std::string Run() {
        TUpload task;
        task.Kind = M(Context(nullptr)).Modulo;
        // Tasks are numbered 1, 2, 3… per test, so the first Run of a test has UpIndex 1.
        task.UpIndex = ++tasks;
        // Comparing the request count before and after tells whether this run posted at all.
        const size_t before = svc.RequestCount();
        {
            // The block ends the module's life before the recorded requests are read.
            M m(Context(&task));
            m.IdHTTP.LowSpeedTimeSec = 2;
            m.DoExport();
        }
        auto requests = svc.Requests();
        // When nothing was posted, lastCount keeps the value of the previous posting run.
        if (requests.size() == before) return kNotPosted;
        // Only the run's last request is checked: its form must parse and its MODULO must name the
        // task's kind.
        const TFakeRequest& r = requests.back();
        EXPECT_EQ(r.FormError, "");
        EXPECT_EQ(r.Field("MODULO"), ExportKindName(task.Kind));
        lastCount = r.Field("COUNT");
        return r.Field("DATA");
    }

    std::string LogText() {
        // Read in binary so the Windows-1252 bytes of the messages are compared unchanged.
        std::ifstream in(log.FileName(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Declared first because members are built in declaration order and log and dm take
    // folder.Path().
    FbTestEnv::TempFolder folder;
    TLogCenter log{folder.Path()};
    TdmFireBird dm{folder.Path()};
    TFakeWebService svc;
    std::string productName;
    TRecursiveMutex localDbLock, queueLock, iniLock;
    std::vector<int> removed;
    bool module8 = false, module9 = false, debug = false;
    int tasks = 0;
    std::string lastCount;
};

// ---- VERSAO checks ----

TEST_F(Cadastro, VersaoChecks) {
    // m8 follows a row with ID 8; m10any follows any ID 10 row when no minimum is given; m10min
    // needs the ID 10 NUMERO to be at least "1.01", so '1.00' and '0.99' fail while '1.01' and
    // '1.10' pass.
    struct Case { std::vector<std::string> rows; bool m8; bool m10any; bool m10min; } cases[] = {
        {{}, false, false, false},
        {{"8, '1.00'"}, true, false, false},
        {{"10, '1.00'"}, false, true, false},
        {{"10, '1.01'"}, false, true, true},
        {{"10, '1.10'"}, false, true, true},
        {{"10, '0.99'", "8, '2.00'"}, true, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty VERSAO table.
        Exec("delete from VERSAO");
        std::string shown;
        for (const std::string& row : c.rows) {
            Exec("insert into VERSAO (ID, NUMERO) values (" + row + ")");
            // shown names the case's rows in any failure message.
            shown += "(" + row + ")";
        }
        // A separate connection reads the rows that Exec already committed.
        TKivIBDatabase db;
        db.DatabaseName = productName;
        db.Params = FbTestEnv::ConnectParams();
        db.Open();
        TKivIBTransaction tr(&db);
        tr.StartTransaction();
        EXPECT_EQ(IsModule8Installed(db, tr), c.m8) << shown;
        EXPECT_EQ(IsModule10Installed(db, tr, ""), c.m10any) << shown;
        EXPECT_EQ(IsModule10Installed(db, tr, "1.01"), c.m10min) << shown;
    }
}

// ---- Clients ----

TEST_F(Cadastro, ClientsJsonBytesAndRecordByRecordDedupe) {
    // User 7 is the one client 3's DESATIVACAO_PORID points at, so its name appears as
    // desativacao_usuario.
    Exec("insert into USUARIO (ID, USUARIO) values (7, 'maria')");
    // Accents, quotes, a backslash, a slash, a percent sign and the euro sign (Windows-1252).
    Exec("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, ENDERECO, UF, TEL_DDD, TEL) values"
         " (1, '001', 'Jos\xE9 \"Z\xE9\" D''\xC1vila \\ Ltda', 1, '123 456 789 01', 'Rua A/B 10% \x80', 'SP', '11',"
         " '5555-1234')");
    // DESATIVACAO_PORID 0 still gives status "1" and no user, like a null; the 14 digits of a type
    // 2 client are laid into the CNPJ mask.
    Exec("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, DESATIVACAO_PORID) values"
         " (2, '002', 'Beta', 2, '12345678000190', 0)");
    // A type 3 client's CNPJ_CPF is sent as its digits only, without the dots and dash stored.
    Exec("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, DESATIVACAO_PORID, DESATIVACAO_DATA) values"
         " (3, '003', 'Gama', 3, '123.456.789-01', 7, '2025-03-04')");
    // Surrounding blanks are trimmed from the name, and a null CNPJ_CPF gives an empty text.
    Exec("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (4, '004', '  Delta  ', 1)");
    const std::string empties =
        R"("ie_rg":"","ccm":"","resp":"","rg_resp":"",)";
    const std::string expected =
        R"([{"codigo":"001","id":"1","nome":"Jos\u00E9 \"Z\u00E9\" D'\u00C1vila \\ Ltda","tipopessoa":"1",)"
        R"("cnpj_cpf":"123.456.789-01",)" + empties +
        R"("endereco":"Rua A\/B 10% \u20AC","numero":"","complemento":"","bairro":"","cep":"","cidade":"",)"
        R"J("uf":"SP","tel":"(11)5555-1234","cel":"()","email":"","status":"1","desativacao_data":"",)J"
        R"("desativacao_usuario":""},)"
        R"({"codigo":"002","id":"2","nome":"Beta","tipopessoa":"2","cnpj_cpf":"12.345.678\/0001-90",)" + empties +
        R"J("endereco":"","numero":"","complemento":"","bairro":"","cep":"","cidade":"","uf":"","tel":"()",)J"
        R"J("cel":"()","email":"","status":"1","desativacao_data":"","desativacao_usuario":""},)J"
        R"({"codigo":"003","id":"3","nome":"Gama","tipopessoa":"3","cnpj_cpf":"12345678901",)" + empties +
        R"J("endereco":"","numero":"","complemento":"","bairro":"","cep":"","cidade":"","uf":"","tel":"()",)J"
        R"J("cel":"()","email":"","status":"0","desativacao_data":"2025-03-04","desativacao_usuario":"maria"},)J"
        R"({"codigo":"004","id":"4","nome":"Delta","tipopessoa":"1","cnpj_cpf":"",)" + empties +
        R"J("endereco":"","numero":"","complemento":"","bairro":"","cep":"","cidade":"","uf":"","tel":"()",)J"
        R"J("cel":"()","email":"","status":"1","desativacao_data":"","desativacao_usuario":""}])J";
    EXPECT_EQ(Run<TdmExportCadastroCliente>(), expected);
    EXPECT_EQ(lastCount, "4");
    // The log text has no blank between "sucesso" and the count.
    EXPECT_NE(LogText().find("enviado com sucesso4 clientes enviados para web."), std::string::npos);

    // Each client is recorded under its key, with its ID and the time (no colon) as note.
    const std::string key1 =
        R"(1001Jos\u00E9 \"Z\u00E9\" D'\u00C1vila \\ Ltda1123.456.789-01Rua A\/B 10% \u20ACSP115555-123410)";
    auto rows = Files();
    // Four rows, one per client, and a fifth for the whole posted text.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "CLIENTES|" + MD5StringHex(key1) + "|ClienteID 1|11/12/2026 10-00-00");
    // Client 4's hash is not checked here, only its module and note.
    EXPECT_EQ(rows[3].substr(0, 9), "CLIENTES|");
    EXPECT_NE(rows[3].find("|ClienteID 4|11/12/2026 10-00-00"), std::string::npos);
    // The fifth row hashes the posted text converted to UTF-8 with every "%" doubled, and has
    // empty PARAMETRO and COMENTARIO.
    EXPECT_EQ(rows[4], "CLIENTES|" + MD5StringHex(AnsiToUtf8(StringReplace(expected, "%", "%%", rfReplaceAll))) + "||");

    // Everything recorded: nothing to post.
    EXPECT_EQ(Run<TdmExportCadastroCliente>(), kNotPosted);

    // A new log entry of the client form changes only that client's key.
    Exec("insert into USUARIO_LOG (ID, FORMNAME, TABLEID) values (1, 'frmCadCliente', 3)");
    // A log entry of another form does not change client 2's key, so COUNT is 1.
    Exec("insert into USUARIO_LOG (ID, FORMNAME, TABLEID) values (2, 'frmOutro', 2)");
    std::string again = Run<TdmExportCadastroCliente>();
    EXPECT_EQ(lastCount, "1");
    EXPECT_TRUE(Begins(again, R"([{"codigo":"003","id":"3",)"));

    // With module 8 the CI column joins the object and the key: a client
    // whose CI is set is sent again, one with no CI keeps its key.
    Exec("insert into VERSAO (ID, NUMERO) values (8, '1.00')");
    // Module 8 is found here from the VERSAO row, not from the module8 setting; only client 4 has
    // a CI, so it alone is sent again.
    Exec("update CLIENTE set CI = 'ci-4' where ID = 4");
    std::string withCi = Run<TdmExportCadastroCliente>();
    EXPECT_EQ(lastCount, "1");
    // ci sits between ccm and resp in the object.
    EXPECT_NE(withCi.find(R"("cnpj_cpf":"","ie_rg":"","ccm":"","ci":"ci-4","resp":"")"), std::string::npos);
}

TEST_F(Cadastro, ClientsGoAtMost500PerUpload) {
    // Inserts clients 1 to 750, each with CODIGO equal to its ID.
    Exec("execute block as declare i integer = 1; begin while (i <= 750) do begin"
         " insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (:i, :i, 'C' || :i, 3); i = i + 1; end end");
    std::string first = Run<TdmExportCadastroCliente>();
    EXPECT_EQ(lastCount, "500");
    EXPECT_NE(first.find(R"("id":"500")"), std::string::npos);
    EXPECT_EQ(first.find(R"("id":"501")"), std::string::npos);
    // The filter keeps only the per-client rows; the whole-text row has an empty PARAMETRO.
    auto recorded = Files("where PARAMETRO starting with 'ClienteID'");
    ASSERT_EQ(recorded.size(), 500u);
    EXPECT_NE(recorded.back().find("|ClienteID 500|"), std::string::npos);

    // The second run takes the 250 clients not yet recorded, starting at 501.
    std::string second = Run<TdmExportCadastroCliente>();
    EXPECT_EQ(lastCount, "250");
    EXPECT_TRUE(Begins(second, R"([{"codigo":"501","id":"501",)"));
    EXPECT_EQ(Files("where PARAMETRO starting with 'ClienteID'").size(), 750u);
}

// ---- A refused or failed upload records nothing ----

TEST_F(Cadastro, RefusedReplyRecordsNothing) {
    // Module 9 lets the protocol module get as far as posting.
    module9 = true;
    Exec("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (1, '001', 'A', 3)");
    Exec("insert into USUARIO (ID, USUARIO, SENHA) values (1, 'ana', 's')");
    Exec("insert into PROTOCOLODIGI (ID, STATUS, EMISSAO) values (1, 2, '2026-12-01')");
    // A negative reply still counts as a post for Run, but the modules must leave FILES untouched.
    svc.Answer("/ws/ws/gateway", TFakeReply::Text("RETURN:NEGATIVE"));
    EXPECT_NE(Run<TdmExportCadastroCliente>(), kNotPosted);
    EXPECT_NE(Run<TdmExportCadastroUsuario>(), kNotPosted);
    EXPECT_NE(Run<TdmExportProtocoloDigi>(), kNotPosted);
    EXPECT_TRUE(Files().empty());
    // The same records are built and posted again at the next run.
    svc.Answer("/ws/ws/gateway", TFakeReply::Error(500));
    // An HTTP 500 reaches the test as an exception from DoExport, before Run's checks of the
    // request.
    EXPECT_THROW(Run<TdmExportProtocoloDigi>(), std::exception);
    EXPECT_TRUE(Files().empty());
    svc.Answer("/ws/ws/gateway", TFakeReply::Positive());
    EXPECT_TRUE(Begins(Run<TdmExportProtocoloDigi>(), R"([{"protocolodigiid":"1",)"));
    // Once the post is accepted, protocol 1's hash (the MD5 of its ID) is recorded exactly once.
    EXPECT_EQ(Files("where HASH = '" + MD5StringHex("1") + "'").size(), 1u);
}

// ---- The program's end ----

// A registration export told to stop (the program is ending) stops at its
// next row: nothing is posted or recorded, and the failure says why.
TEST_F(Cadastro, AnExportToldToStopPostsAndRecordsNothing) {
    // Both module flags are on, so the taxes and documents modules get as far as their rows.
    module8 = module9 = true;
    Exec("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (1, '001', 'A', 3)");
    Exec("insert into USUARIO (ID, USUARIO, SENHA) values (1, 'ana', 's')");
    Exec("insert into IMPOSTO (ID, TITULO, CODIGO_RECEITA) values (1, 'ICMS', '1')");
    Exec("insert into DOCUMENTO (ID, TITULO, DESATIVADO) values (1, 'DAS', 'N')");
    Exec("insert into PROTOCOLODIGI (ID, STATUS, EMISSAO) values (1, 2, '2026-12-01')");
    // The type to run arrives as a std::type_identity value, since the lambda cannot take a
    // template parameter.
    auto stopped = [&](auto kind) {
        using M = typename decltype(kind)::type;
        TUpload task;
        task.Kind = M(Context(nullptr)).Modulo;
        task.UpIndex = ++tasks;
        // Stop is set before DoExport, so every module sees it at its first row.
        task.Stop = true;
        M m(Context(&task));
        SCOPED_TRACE(m.KindName());
        try {
            m.DoExport();
            // Returning from DoExport without an exception fails the case.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), TdmCustomExportData::StoppedMessage);
        }
    };
    stopped(std::type_identity<TdmExportCadastroCliente>{});
    stopped(std::type_identity<TdmExportCadastroUsuario>{});
    stopped(std::type_identity<TdmExportCadastroImpostoLedgra>{});
    stopped(std::type_identity<TdmExportCadastroDocumento>{});
    stopped(std::type_identity<TdmExportProtocoloDigi>{});
    // None of the five modules posted anything.
    EXPECT_EQ(svc.RequestCount(), 0u);
    EXPECT_TRUE(Files().empty());
    EXPECT_NE(LogText().find(TdmCustomExportData::StoppedMessage), std::string::npos);
}

// ---- Users ----

TEST_F(Cadastro, UsersWithAndWithoutImei) {
    // With no users the module still posts "[]" with COUNT 0.
    EXPECT_EQ(Run<TdmExportCadastroUsuario>(), "[]");   // no user: posted with COUNT 0
    EXPECT_EQ(lastCount, "0");

    // The quote and backslash in the password are escaped in the JSON.
    Exec("insert into USUARIO (ID, USUARIO, SENHA, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, DESATIVADO, EMAIL,"
         " NUMERO_IMEI) values (2, 'jo\xE3o', 'p\"w\\d', 'Jo\xE3o', 'Silva', 'S', 'N', 'j@x.br', '3569')");
    Exec("insert into USUARIO (ID, USUARIO) values (1, 'ana')");
    // Version 1.00 of module 10 is below 1.01, so imei is sent empty although NUMERO_IMEI is set.
    Exec("insert into VERSAO (ID, NUMERO) values (10, '1.00')");
    const std::string withoutImei =
        R"([{"usuario":"ana","senha":"","primeiro_nome":"","ultimo_nome":"","supervisor":"","desativado":"",)"
        R"("email":"","imei":""},{"usuario":"jo\u00E3o","senha":"p\"w\\d","primeiro_nome":"Jo\u00E3o",)"
        R"("ultimo_nome":"Silva","supervisor":"S","desativado":"N","email":"j@x.br","imei":""}])";
    EXPECT_EQ(Run<TdmExportCadastroUsuario>(), withoutImei);
    EXPECT_EQ(lastCount, "2");
    EXPECT_NE(LogText().find("2 usu\xE1rios enviados para web."), std::string::npos);
    // A text equal to the last one sent is not posted again.
    EXPECT_EQ(Run<TdmExportCadastroUsuario>(), kNotPosted);   // the same text was sent

    // Raising the version to 1.01 adds the IMEI, which changes the text, so it is posted.
    Exec("update VERSAO set NUMERO = '1.01' where ID = 10");
    debug = true;
    std::string withImei = Run<TdmExportCadastroUsuario>();
    EXPECT_NE(withImei.find(R"("email":"j@x.br","imei":"3569"})"), std::string::npos);
    // The debug data log never holds the users' passwords.
    int logs = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path() + "Log/Data")) {
        if (entry.path().string().find(".data.log") == std::string::npos) continue;
        ++logs;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        // Looks for the password as it appears escaped in the JSON, p\"w.
        EXPECT_EQ(ss.str().find("p\\\"w"), std::string::npos) << ss.str();
        EXPECT_NE(ss.str().find("USUARIOS"), std::string::npos);
    }
    // Only the debug run writes a data log, so exactly one file is found.
    EXPECT_EQ(logs, 1);
}

// ---- Taxes and document kinds ----

TEST_F(Cadastro, TaxesNeedModule8AndKeepTheTitlesTrailingBlank) {
    Exec("insert into IMPOSTO (ID, TITULO, CODIGO_RECEITA) values (1, 'ICMS', '1234')");
    // Neither title has a trailing blank in the table, yet the output adds one.
    Exec("insert into IMPOSTO (ID, TITULO) values (2, 'ISS \"Munic\xEDpio\"')");
    EXPECT_THROW(
        {
            try {
                // Without module 8 the module throws SemLedgraMessage; the inner catch checks the
                // text and rethrows so EXPECT_THROW sees it.
                Run<TdmExportCadastroImpostoLedgra>();
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), SemLedgraMessage);
                throw;
            }
        },
        std::exception);
    EXPECT_EQ(svc.RequestCount(), 0u);
    // The refused task (UpIndex 1) is removed from the queue instead of being posted.
    EXPECT_EQ(removed, std::vector<int>{1});
    EXPECT_NE(LogText().find("IMPOSTO_LEDGRA PostData Erro(1):Base de dados n\xE3o possui o Ledgra"),
              std::string::npos);

    module8 = true;
    EXPECT_EQ(Run<TdmExportCadastroImpostoLedgra>(),
              R"([{"impostoid":"1","titulo":"ICMS ","codigo_receita":"1234"},)"
              R"({"impostoid":"2","titulo":"ISS \"Munic\u00EDpio\" ","codigo_receita":""}])");
    EXPECT_EQ(lastCount, "2");
    // A column that cannot be read is sent empty.
    Exec("alter table IMPOSTO drop CODIGO_RECEITA");
    EXPECT_EQ(Run<TdmExportCadastroImpostoLedgra>(),
              R"([{"impostoid":"1","titulo":"ICMS ","codigo_receita":""},)"
              R"({"impostoid":"2","titulo":"ISS \"Munic\u00EDpio\" ","codigo_receita":""}])");
}

TEST_F(Cadastro, DocumentKindsNeedModule9) {
    Exec("insert into DOCUMENTO (ID, TITULO, DESATIVADO) values (5, 'Guia DAS/ME', 'N')");
    Exec("insert into DOCUMENTO (ID, TITULO) values (3, 'Recibo')");
    // Without module 9: an empty text, or an error with the debug switch.
    EXPECT_EQ(Run<TdmExportCadastroDocumento>(), "");
    EXPECT_EQ(lastCount, "0");
    debug = true;
    EXPECT_THROW(Run<TdmExportCadastroDocumento>(), EKivException);
    // The debug run threw before posting, so only the first run's request exists.
    EXPECT_EQ(svc.RequestCount(), 1u);

    module9 = true;
    // Rows come by ID, 3 before 5, and a null DESATIVADO gives "".
    EXPECT_EQ(Run<TdmExportCadastroDocumento>(),
              R"([{"documentoid":"3","titulo":"Recibo","desativado":""},)"
              R"({"documentoid":"5","titulo":"Guia DAS\/ME","desativado":"N"}])");
    EXPECT_EQ(lastCount, "2");
}

// ---- Protocols ----

TEST_F(Cadastro, ProtocolsOfTheWindowWithItemsHashesAndResend) {
    module9 = true;
    Exec("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (1, '001', 'A', 3)");
    // Only archived (status 2) protocols from 2026-09-01 00:00 are taken; with the clock on
    // 2026-12-11, protocol 5 on 2026-12-31 10:00 falls outside.
    const char* protocols[] = {
        "(1, 2, '2026-08-31 23:59:59', null, 1)",                  // before the window
        "(2, 2, '2026-09-01 00:00:00', null, 1)",                  // its first moment
        "(3, 2, '2026-12-10 15:00:00', '2026-12-11 09:30:00', 99)", // no such client
        "(4, 1, '2026-10-10 00:00:00', null, 1)",                  // not archived
        "(5, 2, '2026-12-31 10:00:00', null, 1)",                  // after the last day's 00:00
        "(6, 2, '2026-11-01 00:00:00', null, 1)",
    };
    for (const char* p : protocols)
        Exec(std::string("insert into PROTOCOLODIGI (ID, STATUS, EMISSAO, ARQUIVADO, CLIENTEID) values ") + p);
    Exec("insert into PROTOCOLODIGI_DOC values (2, 2, 8, null, null, 100.00, null)");
    Exec("insert into PROTOCOLODIGI_DOC values (1, 2, 7, '2026-08-01', '2026-09-20', 1500.50,"
         " 'Guia \"DAS\" \\ n\xBA 1')");
    Exec("insert into PROTOCOLODIGI_DOC values (3, 6, 9, '2026-10-01', '2026-11-20', 0, 'x')");
    // Null dates are sent as "1899-12-30", values in dot decimal without trailing zeros, items in
    // a doubly nested array, and the hash is the MD5 of the protocol's ID text; client 99 does not
    // exist, so its codigo is "".
    const std::string expected =
        R"([{"protocolodigiid":"2","codigo":"001","emissao":"2026-09-01","arquivado":"1899-12-30","itens":[[)"
        R"({"documentoid":"7","periodo_apuracao":"2026-08-01","vencimento":"2026-09-20","valor":1500.5,)"
        R"("observacao":"Guia \"DAS\" \\ n\u00BA 1"},)"
        R"({"documentoid":"8","periodo_apuracao":"1899-12-30","vencimento":"1899-12-30","valor":100,)"
        R"("observacao":""}]],"hash":")" + MD5StringHex("2") + R"("},)"
        R"({"protocolodigiid":"3","codigo":"","emissao":"2026-12-10","arquivado":"2026-12-11","itens":[[]],)"
        R"("hash":")" + MD5StringHex("3") + R"("},)"
        R"({"protocolodigiid":"6","codigo":"001","emissao":"2026-11-01","arquivado":"1899-12-30","itens":[[)"
        R"({"documentoid":"9","periodo_apuracao":"2026-10-01","vencimento":"2026-11-20","valor":0,)"
        R"("observacao":"x"}]],"hash":")" + MD5StringHex("6") + R"("}])";
    EXPECT_EQ(Run<TdmExportProtocoloDigi>(), expected);
    EXPECT_EQ(lastCount, "3");
    EXPECT_NE(LogText().find("enviado com sucesso 3 Protocolos do Quillo Free enviados para web."),
              std::string::npos);
    auto rows = Files();
    // Three rows, one per protocol, and a fourth that is not checked here.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "PROTOCOLODIGI|" + MD5StringHex("2") + "||");
    EXPECT_EQ(rows[1], "PROTOCOLODIGI|" + MD5StringHex("3") + "||");
    EXPECT_EQ(rows[2], "PROTOCOLODIGI|" + MD5StringHex("6") + "||");

    // Sent protocols are not sent again.
    EXPECT_EQ(Run<TdmExportProtocoloDigi>(), "[]");

    // "Reenviar protocolo": the same protocols again, with the same hashes.
    {
        TdmExportProtocoloDigi forget(Context(nullptr));
        // Clears every row of FILES, not just the three protocol rows.
        forget.ForgetSentProtocols();
    }
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Run<TdmExportProtocoloDigi>(), expected);

    // On the next day the window moves and takes in the one of the 31st.
    Clock::SetFixed(EncodeDateTime(2027, 1, 1, 8, 0, 0, 0));
    EXPECT_TRUE(Begins(Run<TdmExportProtocoloDigi>(), R"([{"protocolodigiid":"5",)"));
}

TEST_F(Cadastro, ProtocolsGoAtMost100PerUpload) {
    module9 = true;
    // Inserts protocols 1 to 130, all archived and inside the window.
    Exec("execute block as declare i integer = 1; begin while (i <= 130) do begin"
         " insert into PROTOCOLODIGI (ID, STATUS, EMISSAO) values (:i, 2, '2026-12-01'); i = i + 1; end end");
    Run<TdmExportProtocoloDigi>();
    EXPECT_EQ(lastCount, "100");
    Run<TdmExportProtocoloDigi>();
    EXPECT_EQ(lastCount, "30");
    // 130 per-protocol rows and one more row for each of the two runs.
    EXPECT_EQ(Files("where MODULO = 'PROTOCOLODIGI'").size(), 132u);
}

// ---- Version heartbeat ----

TEST_F(Cadastro, HeartbeatOncePerHalfDay) {
    // The afternoon starts at 13:00; each half of the day is posted once, with the date as
    // dd/mm/yyyy and "manhã" in UTF-8.
    struct Case { int hour, minute; const char* data; } cases[] = {
        {12, 30, "[{\"data_envio\":\"11/12/2026\",\"periodo\":\"manh\xC3\xA3\"}]"},
        {12, 59, kNotPosted},   // still the morning's, already sent
        {13, 0, "[{\"data_envio\":\"11/12/2026\",\"periodo\":\"tarde\"}]"},
        {20, 0, kNotPosted},
    };
    for (const Case& c : cases) {
        Clock::SetFixed(EncodeDateTime(2026, 12, 11, c.hour, c.minute, 0, 0));
        EXPECT_EQ(Run<TdmExportVersion>(), c.data) << c.hour << ":" << c.minute;
    }
    // The not-posted 20:00 run leaves lastCount as the 13:00 run set it.
    EXPECT_EQ(lastCount, "0");
}

}  // namespace
