/*
 * Builds the JSON text that each registration export module uploads. Each BuildData runs one
 * ordered query and calls CheckStop for every row. It turns the row into a TJsonObject and adds
 * that object's text to a TJsonArray. Count is set in BuildData and read by CheckResult for its
 * message. For clients and protocols, BuildData only collects the keys of what it added.
 * CheckResult writes them to FILES after the base class accepts the reply, so BuildData must run
 * before CheckResult.
 */
#include "cadastro/CadastroExports.h"

#include "KivDate.h"
#include "KivText.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"
#include "export/ExportText.h"

#include <cmath>

namespace {

std::string Column(const TWkIBSQL& row, std::string_view name) { return row.FieldByName(name).AsString(); }

std::string ColumnDate(const TWkIBSQL& row, std::string_view name) {
    return FormatDateTime("yyyy-mm-dd", row.FieldByName(name).AsDateTime());
}

// One JSON object, members in the order they are added.
class TJsonObject {
public:
    // "key":"value" with the value escaped by JsonValue.
    TJsonObject& Str(const char* key, std::string_view value) { return Raw(key, "\"" + JsonValue(value) + "\""); }
    // "key":text, the text as it stands.
    TJsonObject& Raw(const char* key, const std::string& text) {
        // The first member opens the brace and each later one is prefixed by a comma. text_ never
        // holds the closing brace; Text appends it. The key is written unescaped, so only literal
        // keys without quotes or backslashes may be passed.
        text_ += text_.empty() ? "{" : ",";
        text_ += "\"";
        text_ += key;
        text_ += "\":";
        text_ += text;
        return *this;
    }
    // An object with no members gives "{}".
    std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

// "[" + the objects joined by "," + "]".
class TJsonArray {
public:
    void Add(const std::string& object) {
        // The empty_ flag is used instead of text_.empty(), so an added empty string still counts
        // as an element: adding "" and then "x" gives "[,x]".
        if (!empty_) text_ += ",";
        text_ += object;
        empty_ = false;
    }
    std::string Text() const { return "[" + text_ + "]"; }

private:
    std::string text_;
    bool empty_ = true;
};

// Without module 9: an error with the debug switch, otherwise no text.
std::string WithoutQuillo(bool debug) {
    // Without the debug switch, BuildData returns the empty text instead of an array.
    if (debug) throw EKivException(SemQuilloMessage);
    return "";
}

}  // namespace

// ---- VERSAO checks ----

bool IsModule8Installed(TKivIBDatabase& database, TKivIBTransaction& transaction) {
    TWkIBSQL sql(&database, &transaction);
    sql.SetSQL("select ID, NUMERO from VERSAO where ID = 8 ");
    sql.ExecQuery();
    // Only the first row is looked at.
    return !sql.Eof() && sql.FieldByName("ID").AsInteger() == 8;
}

bool IsModule10Installed(TKivIBDatabase& database, TKivIBTransaction& transaction,
                         const std::string& minimumVersion) {
    TWkIBSQL sql(&database, &transaction);
    if (!minimumVersion.empty()) {
        sql.SetSQL("select ID, NUMERO from VERSAO where ID = 10 and NUMERO >= :NUMERO");
        sql.ParamByName("NUMERO").AsString(minimumVersion);
    } else {
        sql.SetSQL("select ID, NUMERO from VERSAO where ID = 10 ");
    }
    sql.ExecQuery();
    return !sql.Eof() && sql.FieldByName("ID").AsInteger() == 10;
}

// ---- Texts ----

std::string FormatDotDecimal(Currency amount) { return FloatToStr(static_cast<double>(amount) / 10000.0, '.'); }

std::string LayDigitsIntoMask(const std::string& digits, const std::string& mask) {
    std::string out;
    size_t next = 0;
    for (char m : mask) {
        // Digits beyond the mask's "9" positions are dropped. Missing ones become blanks: ("123",
        // "999.999") gives "123.   ".
        if (m == '9') out += next < digits.size() ? digits[next++] : ' ';
        else out += m;
    }
    return out;
}

// ---- Clients ----

TClientValues ReadClientValues(const TWkIBSQL& row) {
    TClientValues v;
    v.Document = OnlyDigits(Column(row, "CNPJ_CPF"));
    if (!v.Document.empty()) {
        switch (row.FieldByName("TIPOPESSOA").AsInteger()) {
            // The digits are cut to 11 for type 1 and 14 for type 2 before masking. A short
            // document leaves blanks: "12345" with type 1 gives "123.45 .   -  ". Any other
            // TIPOPESSOA keeps the bare digits.
            case 1: v.Document = LayDigitsIntoMask(v.Document.substr(0, 11), "999.999.999-99"); break;
            case 2: v.Document = LayDigitsIntoMask(v.Document.substr(0, 14), "99.999.999/9999-99"); break;
            default: break;
        }
    }
    // A deactivating user id below 1 means active. Only deactivated clients carry a date and a
    // user.
    if (row.FieldByName("DESATIVACAO_PORID").AsInteger() < 1) {
        v.Status = "1";
    } else {
        v.Status = "0";
        v.DeactivationDate = ColumnDate(row, "DESATIVACAO_DATA");
        v.DeactivationUser = Column(row, "USUARIO");
    }
    return v;
}

std::string ClientRecordKey(const TWkIBSQL& row, const TClientValues& values, bool withCI) {
    std::string key;
    // The order of the appended columns is part of the key. Keys are compared literally with those
    // already in FILES, so reordering, adding or removing a column makes every client new and
    // sends all of them again.
    auto column = [&](const char* name) { key += JsonValue(Column(row, name)); };
    column("ID");
    column("CODIGO");
    column("NOME");
    column("TIPOPESSOA");
    // The masked document is used, not the raw column, so a change of TIPOPESSOA alone also
    // changes the key.
    key += JsonValue(values.Document);
    for (const char* name : {"IE_RG", "CCM", "RESP", "RG_RESP", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO",
                             "CEP", "CIDADE", "UF", "TEL_DDD", "TEL", "CEL_DDD", "CEL", "EMAIL"})
        column(name);
    key += JsonValue(values.Status);
    key += JsonValue(values.DeactivationDate);
    key += JsonValue(values.DeactivationUser);
    // CI enters only with module 8. Installing module 8 therefore changes every key and sends
    // every client again.
    if (withCI) column("CI");
    column("LOGS");
    return key;
}

TdmExportCadastroCliente::TdmExportCadastroCliente(const TExportContext& context) : TdmCustomExportData(context) {
    Modulo = ekClientes;
    // Per-client dedupe through FilesHasKey replaces the dedupe of the whole upload.
    Dedupe = false;
}

std::string TdmExportCadastroCliente::BuildData() {
    // Decided once per upload, so the keys and the "ci" member agree for every row.
    const bool withCI = IsModule8Installed(Database, Transaction);
    TWkIBSQL sql(&Database, &Transaction);
    // LOGS counts the client form's log rows for each client. The left join keeps clients that
    // have no deactivating user.
    sql.SetSQL("select C.*, U.USUARIO, ( select count(*) from USUARIO_LOG where FORMNAME = 'frmCadCliente' and "
               "TABLEID = C.ID) as LOGS from CLIENTE C left outer join USUARIO U on ( U.ID = C.DESATIVACAO_PORID ) "
               "order by C.ID");
    TJsonArray array;
    // Count counts only clients added to this upload, and it is the number checked against
    // MaxClients.
    Count = 0;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
        CheckStop();
        const TClientValues v = ReadClientValues(sql);
        const std::string key = ClientRecordKey(sql, v, withCI);
        // The dedupe check comes before the cap, so unchanged clients never use up any of the 500
        // places.
        if (FilesHasKey(key)) continue;   // unchanged since it was sent
        if (Count >= MaxClients) break;   // the rest waits for a later upload
        ShowInMonitor("Cliente adicionado na lista de envio: " + Column(sql, "CODIGO"));
        // SentKeys and SentNotes grow in step. CheckResult pairs them by index.
        SentKeys.push_back(key);
        SentNotes.push_back("ClienteID " + Column(sql, "ID") + ":" + FormatDateTime("dd/mm/yyyy hh-nn-ss", Now()));
        ++Count;
        // Each part is escaped separately and then put inside one quoted value, for example DDD
        // "11" and TEL "5555-1234" give "(11)5555-1234". Raw is used because the text is already
        // quoted.
        auto phone = [&](const char* ddd, const char* number) {
            return "\"(" + JsonValue(Column(sql, ddd)) + ")" + JsonValue(Column(sql, number)) + "\"";
        };
        TJsonObject o;
        o.Str("codigo", Column(sql, "CODIGO"))
            .Str("id", Column(sql, "ID"))
            .Str("nome", Column(sql, "NOME"))
            .Str("tipopessoa", Column(sql, "TIPOPESSOA"))
            .Str("cnpj_cpf", v.Document)
            .Str("ie_rg", Column(sql, "IE_RG"))
            .Str("ccm", Column(sql, "CCM"));
        // The "ci" member comes right after "ccm", and only with module 8.
        if (withCI) o.Str("ci", Column(sql, "CI"));
        o.Str("resp", Column(sql, "RESP"))
            .Str("rg_resp", Column(sql, "RG_RESP"))
            .Str("endereco", Column(sql, "ENDERECO"))
            .Str("numero", Column(sql, "NUMERO"))
            .Str("complemento", Column(sql, "COMPLEMENTO"))
            .Str("bairro", Column(sql, "BAIRRO"))
            .Str("cep", Column(sql, "CEP"))
            .Str("cidade", Column(sql, "CIDADE"))
            .Str("uf", Column(sql, "UF"))
            .Raw("tel", phone("TEL_DDD", "TEL"))
            .Raw("cel", phone("CEL_DDD", "CEL"))
            .Str("email", Column(sql, "EMAIL"))
            .Str("status", v.Status)
            .Str("desativacao_data", v.DeactivationDate)
            .Str("desativacao_usuario", v.DeactivationUser);
        array.Add(o.Text());
    }
    // The text is still "[]" in this case; HasData tells the base class there is nothing to post.
    if (Count == 0) HasData = false;
    return array.Text();
}

bool TdmExportCadastroCliente::CheckResult(const std::string& reply, std::string& message) {
    // When the base class rejects the reply, nothing is recorded, so the same clients are picked
    // again next time.
    if (!TdmCustomExportData::CheckResult(reply, message)) return false;
    message += IntToStr(Count) + " clientes enviados para web.";
    // Only keys confirmed by the gateway are written, each with its note.
    for (size_t i = 0; i < SentKeys.size(); ++i) FilesRecord(SentKeys[i], SentNotes[i]);
    return true;
}

// ---- Users ----

TdmExportCadastroUsuario::TdmExportCadastroUsuario(const TExportContext& context) : TdmCustomExportData(context) { Modulo = ekUsuarios; }

std::string TdmExportCadastroUsuario::BuildData() {
    // The "imei" column is read only when module 10 is at least "1.01".
    const bool imei = IsModule10Installed(Database, Transaction, "1.01");
    TWkIBSQL sql(&Database, &Transaction);
    sql.SetSQL("select U.* from USUARIO U order by U.ID");
    TJsonArray array;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
        CheckStop();
        ++Count;
        TJsonObject o;
        o.Str("usuario", Column(sql, "USUARIO"))
            .Str("senha", Column(sql, "SENHA"))
            .Str("primeiro_nome", Column(sql, "PRIMEIRO_NOME"))
            .Str("ultimo_nome", Column(sql, "ULTIMO_NOME"))
            .Str("supervisor", Column(sql, "SUPERVISOR"))
            .Str("desativado", Column(sql, "DESATIVADO"))
            .Str("email", Column(sql, "EMAIL"))
            .Str("imei", imei ? Column(sql, "NUMERO_IMEI") : std::string());
        array.Add(o.Text());
    }
    return array.Text();
}

bool TdmExportCadastroUsuario::CheckResult(const std::string& reply, std::string& message) {
    if (!TdmCustomExportData::CheckResult(reply, message)) return false;
    message += IntToStr(Count) + " usuários enviados para web.";
    return true;
}

// ---- Taxes ----

TdmExportCadastroImpostoLedgra::TdmExportCadastroImpostoLedgra(const TExportContext& context) : TdmCustomExportData(context) { Modulo = ekImpostoLedgra; }

std::string TdmExportCadastroImpostoLedgra::BuildData() {
    // Throws before any query is run.
    if (!Settings.HasModule8) throw EKivException(SemLedgraMessage);
    TWkIBSQL sql(&Database, &Transaction);
    sql.SetSQL("select I.* from IMPOSTO I order by I.ID");
    // A column that cannot be read gives the empty text.
    auto column = [&](const char* name) {
        try {
            return Column(sql, name);
        } catch (const std::exception&) {
            return std::string();
        }
    };
    TJsonArray array;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
        CheckStop();
        ++Count;
        TJsonObject o;
        o.Str("impostoid", column("ID"))
            .Raw("titulo", "\"" + JsonValue(column("TITULO")) + " \"")
            .Str("codigo_receita", column("CODIGO_RECEITA"));
        array.Add(o.Text());
    }
    return array.Text();
}

bool TdmExportCadastroImpostoLedgra::CheckResult(const std::string& reply, std::string& message) {
    if (!TdmCustomExportData::CheckResult(reply, message)) return false;
    message += IntToStr(Count) + " impostos do Ledgra enviados para web.";
    return true;
}

// ---- Document kinds ----

TdmExportCadastroDocumento::TdmExportCadastroDocumento(const TExportContext& context) : TdmCustomExportData(context) { Modulo = ekDocumentos; }

std::string TdmExportCadastroDocumento::BuildData() {
    // Same behaviour as the protocols export when module 9 is missing.
    if (!Settings.HasModule9) return WithoutQuillo(Settings.Debug);
    TWkIBSQL sql(&Database, &Transaction);
    sql.SetSQL("select D.* from DOCUMENTO D order by D.ID");
    TJsonArray array;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
        CheckStop();
        ++Count;
        TJsonObject o;
        o.Str("documentoid", Column(sql, "ID"))
            .Str("titulo", Column(sql, "TITULO"))
            .Str("desativado", Column(sql, "DESATIVADO"));
        array.Add(o.Text());
    }
    return array.Text();
}

bool TdmExportCadastroDocumento::CheckResult(const std::string& reply, std::string& message) {
    if (!TdmCustomExportData::CheckResult(reply, message)) return false;
    message += IntToStr(Count) + " documentos do Quillo Free enviados para web.";
    return true;
}

// ---- Protocols ----

TdmExportProtocoloDigi::TdmExportProtocoloDigi(const TExportContext& context) : TdmCustomExportData(context) { Modulo = ekProtocoloDigi; }

std::string TdmExportProtocoloDigi::BuildData() {
    if (!Settings.HasModule9) return WithoutQuillo(Settings.Debug);
    // Example of the window: on any day in May, INICIO is 1 February and FIM is 31 May.
    const TDateTime today = Now();
    TWkIBSQL protocols(&Database, &Transaction);
    // The left join keeps protocols that have no client. Their "codigo" then comes from a null
    // column.
    protocols.SetSQL("select PD.*, C.CNPJ_CPF, C.CODIGO from PROTOCOLODIGI PD   left outer join CLIENTE C on ( C.ID = "
                     "PD.CLIENTEID ) where PD.STATUS = 2 and PD.EMISSAO >= :INICIO and PD.EMISSAO <= :FIM  order by "
                     "PD.ID");
    protocols.ParamByName("INICIO").AsDateTime(FirstDayOfMonth(IncMonth(today, -3)));
    protocols.ParamByName("FIM").AsDateTime(LastDayOfMonth(today));
    TWkIBSQL items(&Database, &Transaction);
    // Prepared once, then closed and reopened with a new parameter for each protocol.
    items.SetSQL("select PDD.* from PROTOCOLODIGI_DOC PDD  where PDD.PROTOCOLODIGIID = :PROTOCOLODIGIID  order by "
                 "PDD.ID");
    TJsonArray array;
    Count = 0;
    for (protocols.ExecQuery(); !protocols.Eof(); protocols.Next()) {
        CheckStop();
        const std::string id = Column(protocols, "ID");
        // The key is the ID's text, so a protocol changed after it was sent is not sent again.
        if (FilesHasKey(id)) continue;      // sent before
        if (Count >= MaxProtocols) break;   // the rest waits for a later upload
        // The MD5 hex of the ID text is the same every time, so a protocol sent again carries the
        // same hash.
        const std::string hash = MD5StringHex(id);
        SentIds.push_back(id);
        ++Count;
        // The statement is closed before its parameter is set, in case it was left open.
        items.Close();
        items.ParamByName("PROTOCOLODIGIID").AsInteger(protocols.FieldByName("ID").AsInteger());
        TJsonArray itemArray;
        for (items.ExecQuery(); !items.Eof(); items.Next()) {
            // The value is scaled to ten-thousandths and rounded: 12.345678 gives 123457, which
            // FormatDotDecimal turns into "12.3457".
            const Currency valor = std::llround(items.FieldByName("VALOR").AsCurrency() * 10000.0);
            TJsonObject item;
            item.Str("documentoid", Column(items, "DOCUMENTOID"))
                .Raw("periodo_apuracao", "\"" + ColumnDate(items, "REFERENCIA") + "\"")
                .Raw("vencimento", "\"" + ColumnDate(items, "VENCIMENTO") + "\"")
                .Raw("valor", JsonValue(FormatDotDecimal(valor)))
                .Str("observacao", Column(items, "OBSERVACAO"));
            itemArray.Add(item.Text());
        }
        items.Close();
        TJsonObject o;
        o.Str("protocolodigiid", id)
            .Str("codigo", Column(protocols, "CODIGO"))
            .Raw("emissao", "\"" + ColumnDate(protocols, "EMISSAO") + "\"")
            .Raw("arquivado", "\"" + ColumnDate(protocols, "ARQUIVADO") + "\"")
            .Raw("itens", "[" + itemArray.Text() + "]")
            .Raw("hash", "\"" + hash + "\"");
        array.Add(o.Text());
    }
    return array.Text();
}

bool TdmExportProtocoloDigi::CheckResult(const std::string& reply, std::string& message) {
    if (!TdmCustomExportData::CheckResult(reply, message)) return false;
    // This message begins with a blank, unlike the other modules' messages.
    message += " " + IntToStr(Count) + " Protocolos do Quillo Free enviados para web.";
    // Protocol keys are recorded with an empty note.
    for (const std::string& id : SentIds) FilesRecord(id, "");
    return true;
}

void TdmExportProtocoloDigi::ForgetSentProtocols() {
    // The first failure is kept. The disconnect is always tried, and its error is rethrown only
    // when everything before it succeeded.
    std::exception_ptr failure;
    try {
        ConnectDatabases();
        WithLocalDb([&](TWkIBSQL& sql) {
            CountFilesRemoval();
            sql.SetSQL("delete from FILES where MODULO = :MODULO");
            // Only this kind's rows are deleted; other kinds keep their FILES records.
            sql.ParamByName("MODULO").AsString(ExportKindName(ekProtocoloDigi));
            sql.ExecQuery();
        });
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        DisconnectDatabases();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

// ---- Version heartbeat ----

TdmExportVersion::TdmExportVersion(const TExportContext& context) : TdmCustomExportData(context) { Modulo = ekVersao; }

std::string TdmExportVersion::BuildData() {
    const TDateTime now = Now();
    int hour, minute, second, msec;
    DecodeTime(now, hour, minute, second, msec);
    // Any hour above 12 is "tarde", so 12:30 is still "manhã" and the afternoon starts at 13:00.
    const char* periodo = hour > 12 ? "tarde" : "manhã";
    // Built by hand as a one-object array. The date uses the dd/mm/yyyy form, not the yyyy-mm-dd
    // form of the other modules.
    return "[{\"data_envio\":\"" + FormatDateTime("dd/mm/yyyy", now) + "\",\"periodo\":\"" + periodo + "\"}]";
}
