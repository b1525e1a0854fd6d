#pragma once
// The registration export modules: clients, users, taxes, document kinds,
// recent protocols and the version heartbeat. Each reads the other
// products' database (read only), builds its JSON array and leaves the
// connection, the post, the reply rule and the FILES record of the whole
// upload to TdmCustomExportData.
//
// Clients and protocols also dedupe record by record through FILES: a
// client is keyed by the escaped text of every sent column (so any change,
// a new log entry of the client form included, sends it again), a protocol
// by its ID. Only what the gateway confirmed is recorded.
//
// The JSON text has no blanks outside values; string values are JsonValue
// of the column's text (a null column gives the empty text); dates that are
// null format as 1899-12-30.
#include "export/CustomExportData.h"
#include "KivDatabase.h"
#include "KivTypes.h"

#include <string>
#include <vector>

// ---- Checks on the other products' VERSAO table ----
// "select ID, NUMERO from VERSAO where ID = 8 ": whether the first row's ID
// is 8 (no row: false). The transaction must be active.
bool IsModule8Installed(TKivIBDatabase& database, TKivIBTransaction& transaction);
// The row of ID 10, with NUMERO >= minimumVersion compared as texts by the
// database when the minimum is not empty.
bool IsModule10Installed(TKivIBDatabase& database, TKivIBTransaction& transaction,
                         const std::string& minimumVersion);

// The amount in the default float-to-text form (up to 15 significant
// digits, no thousands separators, no trailing zeros) with "." as decimal
// separator: 1500.50 -> "1500.5", 100.00 -> "100". Nothing process-wide is
// touched, so it is safe beside threads formatting with ",".
std::string FormatDotDecimal(Currency amount);

// The digits laid into the "9" positions of an edit mask from the left, the
// other characters inserted as they stand, unfilled positions as blanks:
// ("12345678901", "999.999.999-99") -> "123.456.789-01".
std::string LayDigitsIntoMask(const std::string& digits, const std::string& mask);

// What a client row sends beside its plain columns.
struct TClientValues {
    std::string Document;           // CNPJ_CPF's digits, masked by TIPOPESSOA
    std::string Status;             // "1" active, "0" deactivated
    std::string DeactivationDate;   // "yyyy-mm-dd" or empty
    std::string DeactivationUser;   // the joined USUARIO or empty
};
// The document and status of the current row of the clients' statement.
TClientValues ReadClientValues(const TWkIBSQL& row);
// The client's dedupe key: the escaped texts of its sent columns joined with
// no separator, then CI (withCI) and LOGS.
std::string ClientRecordKey(const TWkIBSQL& row, const TClientValues& values, bool withCI);

// Clients (kind 1): new or changed clients, at most 500 per upload; the
// whole-upload dedupe is off, and an upload without clients is not posted.
class TdmExportCadastroCliente : public TdmCustomExportData {
public:
    static constexpr int MaxClients = 500;
    explicit TdmExportCadastroCliente(const TExportContext& context);
    std::string BuildData() override;
    bool CheckResult(const std::string& reply, std::string& message) override;
    std::vector<std::string> SentKeys;    // the keys of the clients in the upload
    std::vector<std::string> SentNotes;   // "ClienteID <id>:<dd/mm/yyyy hh-nn-ss>"
};

// Users (kind 3): every user; "imei" only from product version 1.01 on.
class TdmExportCadastroUsuario : public TdmCustomExportData {
public:
    explicit TdmExportCadastroUsuario(const TExportContext& context);
    std::string BuildData() override;
    bool CheckResult(const std::string& reply, std::string& message) override;
};

// Taxes of the accounting product (kind 4); needs module 8.
class TdmExportCadastroImpostoLedgra : public TdmCustomExportData {
public:
    explicit TdmExportCadastroImpostoLedgra(const TExportContext& context);
    std::string BuildData() override;
    bool CheckResult(const std::string& reply, std::string& message) override;
};

// Document kinds of the protocol product (kind 5); needs module 9.
class TdmExportCadastroDocumento : public TdmCustomExportData {
public:
    explicit TdmExportCadastroDocumento(const TExportContext& context);
    std::string BuildData() override;
    bool CheckResult(const std::string& reply, std::string& message) override;
};

// Archived protocols (status 2) issued from the first day of the month three
// months ago to the last day of this month, not sent yet, at most 100 per
// upload, each with its items (kind 6); needs module 9.
class TdmExportProtocoloDigi : public TdmCustomExportData {
public:
    static constexpr int MaxProtocols = 100;
    explicit TdmExportProtocoloDigi(const TExportContext& context);
    std::string BuildData() override;
    bool CheckResult(const std::string& reply, std::string& message) override;
    // Deletes every FILES row of this kind, so the next export sends every
    // protocol of the window again (with the same "hash" values).
    void ForgetSentProtocols();
    std::vector<std::string> SentIds;   // the IDs in the upload, as text
};

// Version heartbeat (kind 7): the date and the half of the day; since the
// whole-upload dedupe is on, one is posted per morning and per afternoon.
class TdmExportVersion : public TdmCustomExportData {
public:
    explicit TdmExportVersion(const TExportContext& context);
    std::string BuildData() override;
};

// Messages of the modules.
inline constexpr char SemLedgraMessage[] = "Base de dados não possui o Ledgra";
inline constexpr char SemQuilloMessage[] = "Base de dados não possui o Quillo Free";
