#pragma once
// Firebird client layer over libfbclient's C API.
//
//   TFbDatabase db;
//   db.DatabaseName = "127.0.0.1/3050:/data/DATA.FDB";
//   db.Params = {"user_name=SYSDBA", "password=secret"};   // "isc_dpb_" prefix optional
//   db.Open();                                             // or db.CreateDatabase()
//   TFbTransaction tr(&db);                                // takes a slot in db's list
//   tr.Params = {"read_committed", "rec_version", "nowait"};
//   tr.StartTransaction();
//   TFbSQL q(&db, &tr);
//   q.SetSQL("select NOME from CLIENTE where ID = :ID");
//   q.ParamByName("ID").AsInteger(7);
//   for (q.ExecQuery(); !q.Eof(); q.Next()) use(q.FieldByName("NOME").AsString());
//   q.Close();
//   tr.Commit();
//
// Text travels as raw bytes: no character-set conversion happens unless
// "lc_ctype=..." is given. Every failure raises EFbError with the server's
// message, SQLCODE and error code. Objects are not shared between threads:
// each thread opens its own TFbDatabase.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "KivTypes.h"

using TDateTime = double;

// The one error class of the layer.
class EFbError : public Exception {
public:
    EFbError(std::string message, int sqlCode = 0, long errorCode = 0)
        : Exception(std::move(message)), SQLCode(sqlCode), IBErrorCode(errorCode) {}
    int SQLCode;        // e.g. -803 for a unique/primary key violation
    long IBErrorCode;   // the server's gds code (status vector [1])
    // The server refused the user name or the password.
    bool LoginRefused() const { return IBErrorCode == LoginErrorCode; }
    static constexpr long LoginErrorCode = 335544472;   // isc_login
};

// Kind of a prepared statement, numbered as the server reports it.
enum TFbStatementType {
    SQLUnknown = 0, SQLSelect = 1, SQLInsert = 2, SQLUpdate = 3, SQLDelete = 4, SQLDDL = 5,
    SQLGetSegment = 6, SQLPutSegment = 7, SQLExecProcedure = 8, SQLStartTransaction = 9,
    SQLCommit = 10, SQLRollback = 11, SQLSelectForUpdate = 12, SQLSetGenerator = 13,
    SQLSavePoint = 14
};

// Column kinds as they reach the program.
enum class TFbValueKind { Null, Text, Integer, Double, Date, Time, TimeStamp, Boolean };

// One value of any column kind. Numeric values of scale s hold an integer of
// 10^-s units (NUMERIC(15,2) 12.34 is 1234, scale -2). Also the cell type of
// the data-set layer's records.
class TFbVariant {
public:
    TFbValueKind Kind() const { return kind_; }
    bool IsNull() const { return kind_ == TFbValueKind::Null; }
    // Conversions. Numbers use ',' as decimal separator, dates dd/mm/yyyy.
    std::string AsString() const;
    int AsInteger() const;            // rounded; EFbError when the text is no number
    int64_t AsInt64() const;
    double AsDouble() const;
    double AsCurrency() const;        // rounded to 4 decimals
    TDateTime AsDateTime() const;     // EFbError for text that is no date
    bool AsBoolean() const;
    int64_t ScaledValue() const { return int_; }   // raw integer of an Integer value
    int Scale() const { return scale_; }

    void Clear();                                 // NULL
    void AsString(std::string_view v);
    void AsInteger(int64_t v) { SetScaled(v, 0); }
    void AsInt64(int64_t v) { SetScaled(v, 0); }
    void SetScaled(int64_t v, int scale);
    void AsDouble(double v);
    void AsCurrency(double v) { AsDouble(v); }
    void AsDateTime(TDateTime v);
    void AsDate(TDateTime v);
    void AsTime(TDateTime v);
    void AsBoolean(bool v);
    void Assign(const TFbVariant& other) { *this = other; }

    // Order of two values: NULL first, numbers and dates by value, texts by
    // bytes (or the caller's comparison), mixed kinds by their texts.
    int Compare(const TFbVariant& other) const;
    bool operator==(const TFbVariant& other) const;

private:
    TFbValueKind kind_ = TFbValueKind::Null;
    std::string text_;
    int64_t int_ = 0;
    int scale_ = 0;
    double dbl_ = 0;   // Double, and Date/Time/TimeStamp as TDateTime
};

// A fetched column or a statement parameter: a value with its metadata.
class TFbValue : public TFbVariant {
public:
    // Columns: from the server; parameters: what the server expects.
    std::string Name;          // alias of a column, upper-case name of a parameter
    std::string RelationName;  // table of a column, empty for expressions
    std::string SqlName;       // column name in its table
    std::string OwnerName;
    short SqlType = 0;         // server type code without the nullable bit
    short SqlSubType = 0;
    short SqlScale = 0;
    short SqlLength = 0;       // bytes
    bool Nullable = true;
    // "RELATION"."COLUMN" when the column comes from a table, else empty.
    std::string Origin() const;
    using TFbVariant::Assign;
};

class TFbTransaction;
class TFbSQL;

// A prepared statement left on an attachment kept for reuse, by the text
// the server prepared.
struct TFbKeptStatement {
    std::string Sql;
    unsigned int Handle = 0;
    int Type = 0;
};

// One attachment.
class TFbDatabase {
public:
    TFbDatabase() = default;
    ~TFbDatabase();
    TFbDatabase(const TFbDatabase&) = delete;
    TFbDatabase& operator=(const TFbDatabase&) = delete;

    // "host/port:path", "host:path". Always name a host: a bare path would
    // open the file in this process instead of through the server.
    std::string DatabaseName;
    // "name=value" lines: user_name, password, lc_ctype, sql_role_name,
    // sql_dialect, num_buffers, page_size, connect_timeout, set_db_charset
    // (with or without "isc_dpb_"). For CreateDatabase the lines may also be
    // written as USER 'x', PASSWORD 'y', PAGE_SIZE 4096, DEFAULT CHARACTER SET z.
    std::vector<std::string> Params;
    int SQLDialect = 3;
    bool LoginPrompt = false;            // kept for form compatibility; never prompts
    TFbTransaction* DefaultTransaction = nullptr;
    // When set, Close() leaves the attachment, with every transaction ended
    // and every statement freed, open in a process-wide store of idle
    // attachments, and Open() takes one of the same database and parameters
    // from there when it still answers: tasks that follow each other pay
    // the connect (authentication, wire encryption) once. The statements
    // prepared on it stay prepared with it: a statement of the same text
    // takes one instead of being prepared again. Idle attachments are
    // detached after a minute, or by CloseIdleAttachments().
    bool ReuseAttachment = false;
    // Detaches every idle attachment of the store (before a database is
    // dropped or replaced, and when the program ends).
    static void CloseIdleAttachments();

    void Open();
    void Close();                        // ends active transactions with their default action
    bool Connected() const { return handle_ != 0; }
    void SetConnected(bool v) { v ? Open() : Close(); }
    void CreateDatabase();               // creates and stays attached
    void DropDatabase();                 // drops the attached database

    // The database's list of transactions: a removed one leaves its slot
    // empty and a new one takes the first empty slot, so indexes stay stable.
    int AddTransaction(TFbTransaction* tr);      // returns its index
    void RemoveTransaction(int index);
    void RemoveTransaction(TFbTransaction* tr);
    int FindTransaction(const TFbTransaction* tr) const;   // -1 when absent
    int TransactionCount() const { return static_cast<int>(transactions_.size()); }  // slots
    TFbTransaction* Transactions(int index) const;          // nullptr for an empty slot

    // Database information (isc_info_* items with an integer answer).
    int64_t InfoInt(unsigned char item);
    int64_t CurrentMemory();
    int64_t MaxMemory();
    int64_t NumBuffers();
    int64_t Reads();
    int64_t Writes();

    // For the layer itself.
    unsigned int* HandlePtr() { return &handle_; }
    void RegisterStatement(TFbSQL* s);
    void UnregisterStatement(TFbSQL* s);

private:
    friend class TFbTransaction;
    friend class TFbSQL;
    std::string BuildDpb(bool forCreate) const;
    void ReleaseStatements();
    unsigned int handle_ = 0;
    std::string reuseKey_;   // set while an attachment that may be kept for reuse is open
    std::vector<TFbKeptStatement> kept_;   // its prepared statements no statement object holds
    bool TakeKeptStatement(const std::string& sql, unsigned int& handle, int& type);
    bool KeepStatement(const std::string& sql, unsigned int handle, int type);
    std::vector<TFbTransaction*> transactions_;
    std::vector<TFbSQL*> statements_;
};

enum TFbTransactionAction { TARollback, TACommit, TARollbackRetaining, TACommitRetaining };

class TFbTransaction {
public:
    explicit TFbTransaction(TFbDatabase* db = nullptr);
    ~TFbTransaction();                   // ends an active transaction with DefaultAction
    TFbTransaction(const TFbTransaction&) = delete;
    TFbTransaction& operator=(const TFbTransaction&) = delete;

    // Names (with or without "isc_tpb_"): read_committed, rec_version,
    // no_rec_version, nowait, wait, concurrency, consistency, read, write,
    // lock_timeout=N. Empty: concurrency, write, wait.
    std::vector<std::string> Params;
    TFbTransactionAction DefaultAction = TARollback;
    // Fault seam for tests: runs just before a commit (or commit retaining)
    // is sent (done = false) and just after the server took it (done = true).
    // What it throws leaves the commit undone or, after it, done.
    std::function<void(bool done)> OnCommit;

    TFbDatabase* DefaultDatabase() const { return db_; }
    void SetDefaultDatabase(TFbDatabase* db);   // moves the transaction to db's list

    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const { return handle_ != 0; }
    bool Active() const { return InTransaction(); }
    void SetActive(bool v);

    unsigned int* HandlePtr() { return &handle_; }
    void RegisterStatement(TFbSQL* s);
    void UnregisterStatement(TFbSQL* s);
    void EndByDefault();                 // DefaultAction when active; errors swallowed

private:
    std::string BuildTpb() const;
    void CloseCursors();
    void CloseStatements();
    friend class TFbDatabase;
    TFbDatabase* db_ = nullptr;
    unsigned int handle_ = 0;
    std::vector<TFbSQL*> statements_;
};

// A statement. ":NAME" parameters are found outside quotes and comments
// when ParamCheck is on; a name used twice takes one value.
class TFbSQL {
public:
    TFbSQL(TFbDatabase* db = nullptr, TFbTransaction* tr = nullptr);
    ~TFbSQL();
    TFbSQL(const TFbSQL&) = delete;
    TFbSQL& operator=(const TFbSQL&) = delete;

    void SetDatabase(TFbDatabase* db);
    TFbDatabase* Database() const { return db_; }
    void SetTransaction(TFbTransaction* tr);
    TFbTransaction* Transaction() const { return tr_; }

    bool ParamCheck = true;
    void SetSQL(std::string_view sql);   // unprepares; parameter values are kept by name
    const std::string& SQL() const { return sql_; }

    void Prepare();
    bool Prepared() const { return stmt_ != 0; }
    void Unprepare();
    // Runs the statement. A SELECT opens its cursor and fetches the first
    // row (Eof() when there is none). The transaction must be active.
    void ExecQuery();
    bool Next();                         // false at the end
    bool Eof() const { return eof_; }
    bool Open() const { return open_; }
    int RecordCount() const { return fetched_; }   // rows fetched so far
    void Close();                        // closes the cursor only
    void FreeHandle();                   // drops the server statement

    TFbStatementType SQLType();          // prepares when needed
    std::string Plan();                  // empty when there is none
    int RowsAffected();                  // after an INSERT/UPDATE/DELETE/EXECUTE

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const TFbValue& Fields(int index) const;
    const TFbValue& FieldByName(std::string_view name) const;   // EFbError when absent
    const TFbValue* FindField(std::string_view name) const;     // case-insensitive
    int FieldIndex(std::string_view name) const;                // -1 when absent

    int ParamCount() const { return static_cast<int>(params_.size()); }
    TFbValue& Params(int index);
    TFbValue& ParamByName(std::string_view name);   // EFbError when absent
    TFbValue* FindParam(std::string_view name);
    std::vector<std::string> ParamNames() const;

private:
    friend class TFbDatabase;
    friend class TFbTransaction;
    void ParseParams();
    void CheckHandles(bool needTransaction) const;
    void DescribeOutput();
    void DescribeInput();
    void FetchRow();
    void BindParams();
    std::string Info(unsigned char item);

    TFbDatabase* db_ = nullptr;
    TFbTransaction* tr_ = nullptr;
    std::string sql_;
    std::string processed_;              // the text sent to the server
    std::vector<std::string> paramSlots_;   // name of each "?" in order
    std::vector<TFbValue> params_;       // one per distinct name
    std::vector<size_t> slotParam_;      // index in params_ of each slot, once described
    std::vector<TFbValue> fields_;
    unsigned int stmt_ = 0;
    int type_ = 0;
    bool open_ = false;
    bool eof_ = true;
    int fetched_ = 0;
    struct Buffers;
    Buffers* in_ = nullptr;
    Buffers* out_ = nullptr;
};

// Helpers shared with the data-set layer.
namespace WkFb {
// Splits "name=value" into lower-case name without the given prefix and value.
void SplitParam(std::string_view line, std::string_view prefix, std::string& name, std::string& value);
// TDateTime <-> day / time-of-day parts used by the server.
int DateToFbDate(TDateTime dt);
unsigned int TimeToFbTime(TDateTime dt);
TDateTime FbToDateTime(int date, unsigned int time);
// Number and date texts as the layer reads and writes them: ',' or '.' as
// decimal separator; dd/mm/yyyy [hh:nn[:ss]], yyyy-mm-dd or hh:nn[:ss].
bool TextToNumber(std::string_view text, double& out);
bool TextToScaled(std::string_view text, int scale, int64_t& out);
bool TextToDateTime(std::string_view text, TDateTime& out);
std::string FormatFloat(double v);          // up to 15 digits, ',' separator
std::string FormatDate(TDateTime v);        // dd/mm/yyyy
std::string FormatTime(TDateTime v);        // hh:nn:ss
std::string FormatDateTime(TDateTime v);    // dd/mm/yyyy[ hh:nn:ss]
}
