/*
 * Shared export behaviour: opens the product database and the local database, builds the upload
 * text once and posts it as a multipart form. Fingerprints of sent data are recorded in the local
 * FILES table, so repeated data can be skipped. DoExport drives the whole path: connect, GetData,
 * CreateMultiPartFormData, an optional FilesHasKey check, the HTTP post, CheckResult, FilesRecord,
 * then disconnect. Writes to FILES run through RunOnLocalTransaction under the scheduler's
 * LocalDbLock. Look-ups reuse prepared statements on one read-only transaction that EndLookups
 * tears down. Process-wide atomic counters let callers notice that FILES changed between a look-up
 * and a later use.
 */
#include "export/CustomExportData.h"

#include "ControleUtils.h"
#include "KivText.h"
#include "KivTypes.h"
#include "MD5Digest2002.h"
#include "export/ExportText.h"

#include <atomic>
#include <stdexcept>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

// Read-committed with record versions and nowait: a write that meets a lock conflict fails at once
// instead of waiting.
const std::vector<std::string> kTransactionParams = {"read_committed", "rec_version", "nowait"};

// Raised once for every finished local write transaction, whether it committed or not;
// FilesWriteCount reads it.
std::atomic<uint64_t> localDbWrites{0};
// FILES rows added and deleted by this process: each counted when its
// statement is about to run and again when its write ends.
std::atomic<uint64_t> filesAdditions{0}, filesRemovals{0};

// The value of every "senha" member replaced, so the data log never holds
// a password.
std::string MaskPasswords(const std::string& data) {
    // Copies the text up to the start of each "senha" value, writes "***" there, and resumes at
    // the closing quote, so the quote is kept. A backslash skips the next character:
    // {"senha":"a\"b","x":1} becomes {"senha":"***","x":1}.
    static const std::string key = "\"senha\":\"";
    std::string out;
    size_t from = 0;
    while (true) {
        size_t at = data.find(key, from);
        if (at == std::string::npos) break;
        size_t start = at + key.size();
        size_t end = start;
        while (end < data.size() && data[end] != '"') end += (data[end] == '\\') ? 2 : 1;
        out.append(data, from, start - from);
        out += "***";
        // A trailing backslash can step end one past the text; min keeps from inside the string.
        from = std::min(end, data.size());
    }
    out.append(data, from, std::string::npos);
    return out;
}

// The context, when it names the scheduler's locks.
const TExportContext& Wired(const TExportContext& context) {
    // Runs in the initializer list, so no member is built from a context that lacks a lock. The
    // error names the first lock that is missing.
    const char* missing = !context.LocalDbLock ? "LocalDbLock" : !context.QueueLock ? "QueueLock"
                          : !context.IniLock   ? "IniLock"
                                               : nullptr;
    if (missing)
        throw std::invalid_argument(std::string("export module made without the scheduler's ") + missing);
    return context;
}

}  // namespace

// Each database is paired with its own default transaction: Database with Transaction for the
// product side, FDataBase with FTransaction for the local side. Both use dialect 3 and the shared
// parameters. HTTP requests are cancelled through the scheduler's Ending flag.
TdmCustomExportData::TdmCustomExportData(const TExportContext& context)
    : Context(Wired(context)), Upload(context.Upload) {
    Transaction.SetDefaultDatabase(&Database);
    Transaction.Params = kTransactionParams;
    Database.DefaultTransaction = &Transaction;
    Database.SQLDialect = 3;
    FTransaction.SetDefaultDatabase(&FDataBase);
    FTransaction.Params = kTransactionParams;
    FDataBase.DefaultTransaction = &FTransaction;
    FDataBase.SQLDialect = 3;
    IdHTTP.UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)";
    IdHTTP.Accept = "text/html, */*";
    IdHTTP.CacheControl = "no-cache";
    IdHTTP.Connection = "Keep-Alive";
    IdHTTP.AllowCookies = true;
    IdHTTP.Cancel = Context.Ending;
}

TdmCustomExportData::~TdmCustomExportData() {
    // The slot's index and instance are read, and the slot is removed under QueueLock, the same
    // lock DoExport's failure path uses. Logging runs after the lock is released, and database
    // teardown errors are swallowed.
    if (Upload) {
        int index = -1, instance = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(*Context.QueueLock);
            index = Upload->UpIndex;
            instance = Upload->Instancia;
            if (Context.RemoveUpload) Context.RemoveUpload(index);
            Upload = nullptr;
        }
        std::string line = std::string(KindName()) + ": [" + IntToStr(instance) + "] Index(" + IntToStr(index) + ")";
        ShowInMonitor(line + " Destroy.");
        if (Settings.Debug) LogToFile(line + " Destroy ");
    }
    try {
        DisconnectDatabases();
    } catch (...) {
    }
}

void TdmCustomExportData::RequestFoldersTimerInterval(int interval) {
    if (Context.RequestFoldersTimerInterval) Context.RequestFoldersTimerInterval(interval);
}

std::string TdmCustomExportData::ProgramFolderPath() const {
    return Context.ProgramFolder.empty() ? GetProgramFolder() : Context.ProgramFolder;
}

std::string TdmCustomExportData::LinePrefix() const {
    // Without an Upload, the prefix shows instance 0 and index -1.
    int instance = Upload ? Upload->Instancia : 0;
    int index = Upload ? Upload->UpIndex : -1;
    return std::string(KindName()) + " [" + IntToStr(instance) + "] UpIndex:" + IntToStr(index);
}

void TdmCustomExportData::SetStatus(bool running, bool posted, bool finished) {
    // Without an Upload, the status is not kept anywhere, so the call does nothing.
    if (!Upload) return;
    Upload->Status.Posted = posted;
    Upload->Status.Running = running;
    Upload->Status.Finished = finished;
}

void TdmCustomExportData::LogToFile(const std::string& text) {
    if (!Context.Log) return;
    try {
        Context.Log->WriteLog(text);
    } catch (const std::exception&) {
        // A log that cannot be written never changes the outcome of an upload.
    }
}

void TdmCustomExportData::ShowInMonitor(const std::string& text) {
    if (!Context.Log) return;
    try {
        Context.Log->ShowInMonitor(text);
    } catch (const std::exception&) {
    }
}

std::string TdmCustomExportData::JsonValue(std::string_view text) { return ::JsonValue(text); }

// ---- Databases ----

void TdmCustomExportData::CheckStop() const {
    if (StopRequested()) throw EKivException(StoppedMessage);
}

void TdmCustomExportData::ConnectDatabases() {
    // The product database is optional: an empty path skips it. Its transaction starts only if the
    // open left it connected. The local database is always opened with the scheduler's name and
    // parameters.
    if (!Settings.ProductDatabasePath.empty()) {
        Database.DatabaseName = Settings.ProductDatabasePath;
        Database.Params = {"user_name=SYSDBA", "password=" + Settings.DefaultFbPassword};
        Database.Open();
        if (Database.Connected()) Transaction.StartTransaction();
    }
    FDataBase.DatabaseName = Context.LocalDatabaseName;
    FDataBase.Params = Context.LocalDatabaseParams;
    FDataBase.Open();
}

void TdmCustomExportData::DisconnectDatabases() {
    // Look-ups go first because their statements and transaction belong to FDataBase. Each
    // transaction is rolled back before its own database closes.
    EndLookups();
    if (FTransaction.InTransaction()) FTransaction.Rollback();
    if (FDataBase.Connected()) FDataBase.Close();
    if (Transaction.InTransaction()) Transaction.Rollback();
    if (Database.Connected()) Database.Close();
}

// ---- FILES ----

void RunOnLocalTransaction(TRecursiveMutex& lock, TKivIBDatabase& db, TKivIBTransaction& tr,
                           const std::function<void(TWkIBSQL&)>& work) {
    // The lock is held for the whole transaction. Any transaction left open from earlier work is
    // rolled back, so the work starts fresh. The work may commit on its own; a commit is tried
    // here only if it left the transaction open.
    TRecursiveLock guard(lock);
    // Counted when the write ended, committed or not: a look-up that read
    // the count before sees that it moved.
    struct TCount {
        // Both counters are snapshotted on entry, and the destructor runs on the normal path and
        // on the exception path. If the work raised a counter, it is raised again here: additions
        // 10, then 11 inside the work, then 12 after it.
        const uint64_t additions = filesAdditions.load(), removals = filesRemovals.load();
        ~TCount() {
            ++localDbWrites;
            if (filesAdditions.load() != additions) ++filesAdditions;
            if (filesRemovals.load() != removals) ++filesRemovals;
        }
    } count;
    if (tr.InTransaction()) tr.Rollback();
    tr.StartTransaction();
    TWkIBSQL sql(&db, &tr);
    try {
        work(sql);
        sql.Close();
        if (tr.InTransaction()) tr.Commit();
    } catch (...) {
        sql.Close();
        try {
            // A rollback error is swallowed so that the work's own exception is the one rethrown.
            if (tr.InTransaction()) tr.Rollback();
        } catch (...) {
        }
        throw;
    }
}

void TdmCustomExportData::WithLocalDb(const std::function<void(TWkIBSQL&)>& work) {
    RunOnLocalTransaction(*Context.LocalDbLock, FDataBase, FTransaction, work);
}

uint64_t TdmCustomExportData::FilesWriteCount() { return localDbWrites.load(); }
uint64_t TdmCustomExportData::FilesAdditionCount() { return filesAdditions.load(); }
uint64_t TdmCustomExportData::FilesRemovalCount() { return filesRemovals.load(); }
void TdmCustomExportData::CountFilesRemoval() { ++filesRemovals; }

void TdmCustomExportData::EndLookups() {
    // Statements are released before the transaction they were prepared on. The transaction is
    // then dropped, so the next look-up builds a new one.
    hasKeySql_.reset();
    hasEitherKeySql_.reset();
    for (auto& sql : haveKeysSql_) sql.reset();
    if (lookupTransaction_) lookupTransaction_->EndByDefault();
    lookupTransaction_.reset();
}

template <class F>
auto TdmCustomExportData::WithLookup(F&& run) -> decltype(run()) {
    TRecursiveLock lock(*Context.LocalDbLock);
    try {
        if (!lookupTransaction_) {
            lookupTransaction_ = std::make_unique<TKivIBTransaction>(&FDataBase);
            // Read-only read-committed: every execution sees the latest
            // commits, and the open transaction holds no old versions back.
            lookupTransaction_->Params = {"read_committed", "rec_version", "read", "nowait"};
        }
        if (!lookupTransaction_->InTransaction()) lookupTransaction_->StartTransaction();
        return run();
    } catch (...) {
        EndLookups();
        throw;
    }
}

// Each slot is prepared once and then reused, so the sql text matters only on the first call and a
// slot must always be used with the same text. The statement is bound to the look-up transaction
// that exists when it is prepared.
TWkIBSQL& TdmCustomExportData::LookupStatement(std::unique_ptr<TWkIBSQL>& slot, const std::string& sql) {
    if (!slot) {
        slot = std::make_unique<TWkIBSQL>(&FDataBase, lookupTransaction_.get());
        slot->SetSQL(sql);
        slot->Prepare();
    }
    return *slot;
}

bool TdmCustomExportData::FilesHasKey(const std::string& key) {
    // FILES stores the MD5 hex of the key, never the key itself. The returned hash is compared
    // again before a match counts.
    const std::string hash = MD5StringHex(key);
    return WithLookup([&] {
        TWkIBSQL& sql = LookupStatement(hasKeySql_, "select HASH from files where HASH = :HASH");
        sql.ParamByName("HASH").AsString(hash);
        sql.ExecQuery();
        bool found = !sql.Eof() && sql.FieldByName("HASH").AsString() == hash;
        sql.Close();
        return found;
    });
}

bool TdmCustomExportData::FilesHasEitherKey(const std::string& key1, const std::string& key2) {
    std::vector<std::string> keys;
    // Equal keys are looked up once, even when blank. Distinct keys are kept only when not all
    // whitespace: ("A"," ") checks only "A", and ("", " ") returns false.
    if (key1 != key2) {
        if (!Trim(key1).empty()) keys.push_back(key1);
        if (!Trim(key2).empty()) keys.push_back(key2);
    } else {
        keys.push_back(key1);
    }
    if (keys.empty()) return false;
    if (keys.size() == 1) return FilesHasKey(keys[0]);
    const std::string hash1 = MD5StringHex(keys[0]);
    const std::string hash2 = MD5StringHex(keys[1]);
    return WithLookup([&] {
        TWkIBSQL& sql =
            LookupStatement(hasEitherKeySql_, "select HASH from files where (HASH = :HASH1) or (HASH = :HASH2)");
        sql.ParamByName("HASH1").AsString(hash1);
        sql.ParamByName("HASH2").AsString(hash2);
        sql.ExecQuery();
        bool found = false;
        // Only the first row is read, because any row the statement returns matches one of the two
        // hashes.
        if (!sql.Eof()) {
            std::string h = sql.FieldByName("HASH").AsString();
            found = h == hash1 || h == hash2;
        }
        sql.Close();
        return found;
    });
}

std::vector<bool> TdmCustomExportData::FilesHaveKeys(const std::vector<std::string>& keys) {
    // The answers follow the keys' order, and each duplicate key gets its own answer.
    std::vector<bool> found(keys.size(), false);
    if (keys.empty()) return found;
    std::vector<std::string> hashes;
    hashes.reserve(keys.size());
    for (const std::string& k : keys) hashes.push_back(MD5StringHex(k));
    WithLookup([&] {
        for (size_t from = 0; from < hashes.size();) {
            const size_t left = hashes.size() - from;
            // The smallest statement that takes what is left (4, 16 or 64
            // places); unused places repeat the group's first fingerprint.
            int slot = 0, places = 4;
            // With 6 keys left and a cap above 4: 4 < 6, so places becomes 16 and slot 1 is used.
            // Six places get hashes and the other 10 repeat hashes[from].
            while (static_cast<size_t>(places) < left && places < FilesKeysPerStatement) {
                places *= 4;
                ++slot;
            }
            std::string text = "select HASH from files where HASH in (";
            for (int i = 0; i < places; ++i) text += (i ? ", :H" : ":H") + std::to_string(i);
            // Each place count has its own slot, so each IN-list size is prepared once and reused.
            TWkIBSQL& sql = LookupStatement(haveKeysSql_[slot], text + ")");
            const size_t to = std::min(hashes.size(), from + static_cast<size_t>(places));
            for (size_t i = 0; i < static_cast<size_t>(places); ++i)
                sql.Params(static_cast<int>(i)).AsString(hashes[from + i < to ? from + i : from]);
            // A set of returned hashes lets each key in the group be answered by membership,
            // whatever order rows come in.
            std::unordered_set<std::string> rows;
            for (sql.ExecQuery(); !sql.Eof(); sql.Next()) rows.insert(sql.Fields(0).AsString());
            sql.Close();
            for (size_t i = from; i < to; ++i) found[i] = rows.count(hashes[i]) > 0;
            from = to;
        }
    });
    return found;
}

void TdmCustomExportData::FilesRecord(const std::string& key, const std::string& note) {
    const std::string hash = MD5StringHex(key);
    std::string parametro, comentario;
    SplitFilesNote(note, parametro, comentario);
    // The note only describes the row: a long path is cut to the columns'
    // widths rather than losing the row (and failing the whole task).
    if (parametro.size() > 1024) parametro.resize(1024);
    if (comentario.size() > 254) comentario.resize(254);
    WithLocalDb([&](TWkIBSQL& sql) {
        // Counted inside the work, after RunOnLocalTransaction's snapshot, so that counter is
        // raised a second time when the write ends.
        ++filesAdditions;
        sql.SetSQL(" Insert Into FILES ( MODULO, HASH, PARAMETRO, COMENTARIO ) values  "
                   "( :MODULO, :HASH, :PARAMETRO, :COMENTARIO )");
        sql.ParamByName("MODULO").AsString(KindName());
        sql.ParamByName("HASH").AsString(hash);
        sql.ParamByName("PARAMETRO").AsString(parametro);
        sql.ParamByName("COMENTARIO").AsString(comentario);
        sql.ExecQuery();
        // Committed inside the work; RunOnLocalTransaction then finds no open transaction and
        // skips its own commit.
        FTransaction.Commit();
    });
}

void TdmCustomExportData::FilesRecordAll(const std::vector<std::pair<std::string, std::string>>& rows,
                                         const std::function<void(TWkIBSQL&)>& more) {
    // Nothing runs when there are neither rows nor extra work. Otherwise the rows and the extra
    // work share one transaction and commit or roll back together.
    if (rows.empty() && !more) return;
    WithLocalDb([&](TWkIBSQL& sql) {
        if (!rows.empty()) InsertFilesRows(sql, KindName(), rows);
        if (more) more(sql);
        FTransaction.Commit();
    });
}

void TdmCustomExportData::InsertFilesRows(TWkIBSQL& sql, const std::string& kind,
                                          const std::vector<std::pair<std::string, std::string>>& rows) {
    // Counted once for the whole batch, not once per row.
    ++filesAdditions;
    // Up to kRowsPerBlock rows in one round trip to the server, in their
    // order; the places of a last, shorter group stay NULL.
    constexpr int kRowsPerBlock = 16;
    // One block with a shared module parameter M and 16 triples. Parameter 0 is M, and row i uses
    // 1+3i to 3+3i, so row 15 uses 46 to 48. With 20 rows the block runs twice; on the second run
    // rows 16 to 19 fill places 0 to 3.
    std::string text = "execute block (M type of column FILES.MODULO = ?";
    std::string body;
    for (int i = 0; i < kRowsPerBlock; ++i) {
        const std::string n = std::to_string(i);
        text += ", H" + n + " type of column FILES.HASH = ?, P" + n + " type of column FILES.PARAMETRO = ?, C" + n +
                " type of column FILES.COMENTARIO = ?";
        body += " if (H" + n + " is not null) then insert into FILES (MODULO, HASH, PARAMETRO, COMENTARIO) "
                "values (:M, :H" + n + ", :P" + n + ", :C" + n + ");";
    }
    sql.ParamCheck = false;   // the block's own variables are written :NAME
    sql.SetSQL(text + ") as begin" + body + " end");
    sql.Prepare();
    // The statement is prepared once before the loop and executed once for each group of 16 rows.
    for (size_t from = 0; from < rows.size(); from += kRowsPerBlock) {
        sql.Params(0).AsString(kind);
        for (size_t i = 0; i < static_cast<size_t>(kRowsPerBlock); ++i) {
            const int at = 1 + 3 * static_cast<int>(i);
            if (from + i >= rows.size()) {
                for (int k = 0; k < 3; ++k) sql.Params(at + k).Clear();
                continue;
            }
            const auto& [key, note] = rows[from + i];
            std::string parametro, comentario;
            SplitFilesNote(note, parametro, comentario);
            if (parametro.size() > 1024) parametro.resize(1024);
            if (comentario.size() > 254) comentario.resize(254);
            sql.Params(at).AsString(MD5StringHex(key));
            sql.Params(at + 1).AsString(parametro);
            sql.Params(at + 2).AsString(comentario);
        }
        sql.ExecQuery();
    }
    sql.Close();
    // Restored so that later statements on this object get named-parameter checking again.
    sql.ParamCheck = true;
}

void TdmCustomExportData::FilesDelete(const std::string& key) {
    const std::string hash = MD5StringHex(key);
    WithLocalDb([&](TWkIBSQL& sql) {
        // Counted inside the work, so RunOnLocalTransaction's counter raises filesRemovals a
        // second time when the write ends.
        CountFilesRemoval();
        sql.SetSQL(" delete from FILES where HASH = :HASH ");
        sql.ParamByName("HASH").AsString(hash);
        sql.ExecQuery();
        FTransaction.Commit();
    });
}

// ---- Upload text and form ----

std::string TdmCustomExportData::GetData() {
    // BuildData runs at most once per object. Its result is kept in builtData_, and its key text
    // in CachedData. A CachedData that is already non-empty is returned as is, even before any
    // build.
    if (built_ || !CachedData.empty()) return CachedData;
    builtData_ = BuildData();
    built_ = true;
    CachedData = UploadKeyText(builtData_);
    ShowInMonitor(LinePrefix() + ": Preparando dados para envio deste módulo.");
    return CachedData;
}

std::string TdmCustomExportData::WireData() {
    // Makes sure the build has happened. The wire text then comes from the same built data as the
    // key text, so the recorded fingerprint and the posted data come from one BuildData call.
    if (!built_) GetData();
    return UploadWireText(builtData_);
}

std::string TdmCustomExportData::GatewayURL() { return GatewayUrl(Settings.ServiceUrl); }

std::unique_ptr<TMultipartForm> TdmCustomExportData::CreateMultiPartFormData() {
    // Fails when no module kind is set. DATA carries the wire text, and COUNT carries the module's
    // Count.
    if (Modulo == ekNone) throw EKivException("Propriedade \"Modulo\" precisa ser informada");
    auto form = std::make_unique<TMultipartForm>();
    form->AddFormField("MAX_FILE_SIZE", "67108864");
    form->AddFormField("VERSION_VANTOR_DESKTOP", Settings.Version);
    form->AddFormField("COMPUTER_NAME", GetComputerNameStr());
    form->AddFormField("DOCUMENTO", Settings.Documento);
    form->AddFormField("USER", Settings.Usuario);
    form->AddFormField("TOKEN", Settings.ChaveAcesso);
    form->AddFormField("MODULO", KindName());
    form->AddFormField("DATA", WireData());
    form->AddFormField("COUNT", IntToStr(Count));
    return form;
}

bool TdmCustomExportData::CheckResult(const std::string& reply, std::string& message) {
    // Success is the RETURN:POSITIVE marker anywhere in the reply. Otherwise the message is the
    // kind name followed by the raw reply.
    if (Pos("RETURN:POSITIVE", reply) > 0) {
        message = LinePrefix() + " enviado com sucesso";
        ShowInMonitor(LinePrefix() + ": foi enviado com sucesso.");
        return true;
    }
    message = std::string(KindName()) + reply;
    ShowInMonitor(LinePrefix() + ": Erro ao enviar este módulo.");
    return false;
}

// ---- Export ----

void TdmCustomExportData::DoExport() {
    // The status starts as Running. An error while building the form or checking for duplicates is
    // logged and ends the export as skipped and finished. Any other error disconnects, logs, frees
    // the queue slot and rethrows.
    SetStatus(true, false, false);
    std::unique_ptr<TMultipartForm> form;
    try {
        ConnectDatabases();
        std::string data = GetData();
        bool skipped = false;
        try {
            form = CreateMultiPartFormData();
            // Hashes the same key text that FilesRecord stores after a success, so a match means
            // this exact data was already sent.
            if (Dedupe && FilesHasKey(data)) skipped = true;
            if (!HasData) skipped = true;
        } catch (const std::exception& e) {
            form.reset();
            std::string line = std::string(ExportKindName(Upload ? Upload->Kind : Modulo)) +
                               " CreateMultiPartFormData Erro força o Jump(" +
                               IntToStr(Upload ? Upload->UpIndex : -1) + "):" + e.what();
            LogToFile(line);
            ShowInMonitor(line);
            skipped = true;
        }
        if (skipped) {
            SetStatus(false, false, true);
        } else {
            form->Close();
            ApplyProxy(Settings.Proxy, IdHTTP);
            std::string line = LinePrefix() + ": Enviando dados para o Vantor.";
            ShowInMonitor(line);
            if (Settings.Debug) LogToFile(line);
            std::string reply = IdHTTP.Post(GatewayURL(), form->ContentType(), form->Body());
            std::string message;
            bool ok = CheckResult(reply, message);
            if (Upload) Upload->Status.Succeeded = ok;
            // Only a confirmed success records the fingerprint, so failed data is not skipped
            // later. Recording is left out when UploadTextRecorded is set.
            if (ok && !UploadTextRecorded) FilesRecord(GetData(), "");
            LogToFile(message);
            if (Settings.Debug) WriteDataLog();
            SetStatus(false, true, true);
        }
        DisconnectDatabases();
        form.reset();
    } catch (const std::exception& e) {
        try {
            DisconnectDatabases();
        } catch (...) {
        }
        std::string line = std::string(KindName()) + " PostData Erro(" + IntToStr(Upload ? Upload->UpIndex : -1) +
                           "):" + e.what();
        LogToFile(line);
        ShowInMonitor(line);
        if (Settings.Debug) {
            try {
                WriteDataLog();
            } catch (...) {
            }
        }
        form.reset();
        // The slot is removed under QueueLock and Upload is cleared, so the destructor does not
        // remove it a second time.
        if (Upload) {
            std::lock_guard<std::recursive_mutex> lock(*Context.QueueLock);
            if (Context.RemoveUpload) Context.RemoveUpload(Upload->UpIndex);
            Upload = nullptr;
        }
        throw;
    }
}

// ---- Data log ----

std::string TdmCustomExportData::DataLogFileName() {
    std::string folder = ProgramFolderPath() + "Log/Data/";
    std::error_code ec;
    // Folder errors are ignored here; a missing folder shows up as the open failure in
    // WriteDataLog. The millisecond timestamp and the kind name keep file names apart.
    std::filesystem::create_directories(folder, ec);
    return folder + FormatDateTime("yyyy-mm-dd-hh-nn-ss-zzz", Now()) + "-" + KindName() + ".data.log";
}

void TdmCustomExportData::WriteDataLog() {
    // Serialised by IniLock. O_CREAT's mode applies only to new files, so fchmod also narrows a
    // file that already existed with wider rights.
    std::lock_guard<std::recursive_mutex> lock(*Context.IniLock);
    std::string fileName = DataLogFileName();
    bool succeeded = Upload && Upload->Status.Succeeded;
    std::string text = "VERSION:" + Settings.Version + "\r\nMODULO:" + KindName() + "\r\nCOUNT:" + IntToStr(Count) +
                       "\r\n" + (succeeded ? "RESULT UPLOAD: SUCESS" : "RESULT UPLOAD: FAIL") + "\r\n" +
                       MaskPasswords(GetData()) + "\r\n";
    int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw EFCreateError("Não foi possível criar o arquivo " + fileName);
    fchmod(fd, 0600);
    size_t done = 0;
    // Loops because write may store fewer bytes than asked. A zero or failed write ends the loop,
    // and the short count raises once the descriptor is closed.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done < text.size()) throw EInOutError("Não foi possível gravar o arquivo " + fileName);
}
