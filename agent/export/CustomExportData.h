#pragma once
// Base of every export module: one module runs one queued task on a worker
// thread. It connects to the other products' database and to the local
// state database, builds the upload text once, skips an upload whose exact
// text was already sent, posts the multipart form to the gateway, judges the
// reply, records the sent text in FILES and writes the logs.
//
// Subclasses set Modulo in their constructor, supply BuildData (which also
// sets Count) and CheckResult, and may add file parts in
// CreateMultiPartFormData.
//
// A module is made whole from a TExportContext (the scheduler hands it out:
// TdmControle::ModuleContext), and what it was given stays constant; the
// scheduler calls DoExport once and deletes the module.
#include "settings/AgentSettings.h"
#include "export/ExportTypes.h"
#include "KivDatabase.h"
#include "ThreadSafety.h"
#include "http/HttpClient.h"
#include "http/MultipartForm.h"
#include "localdb/dmFireBird.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TLogCenter;

// Everything an export module is given when it is made.
struct TExportContext {
    // The settings snapshot taken when the task was dispatched (or the
    // window asked); a module reads settings only from here.
    TAgentSettings Settings;
    TUpload* Upload = nullptr;       // the task it runs (not owned); null outside a task
    TLogCenter* Log = nullptr;       // not owned; null: nothing is logged
    // The scheduler's locks: the local database's (shared by every module),
    // the queue's (held when the task is removed) and the INI file's (which
    // also guards the data logs). A module is never made without them.
    TRecursiveMutex* LocalDbLock = nullptr;
    TRecursiveMutex* QueueLock = nullptr;
    TRecursiveMutex* IniLock = nullptr;
    std::string ProgramFolder;       // ends with "/"; empty = GetProgramFolder()
    // Where the local database is (as the local database module opened it).
    std::string LocalDatabaseName;
    std::vector<std::string> LocalDatabaseParams;
    // Removes the task from the scheduler's queue (called with QueueLock held).
    std::function<void(int upIndex)> RemoveUpload;
    // Asks the scheduler to set its folders timer's interval (milliseconds);
    // safe from the worker thread: the change is made on the main thread.
    std::function<void(int interval)> RequestFoldersTimerInterval;
    // Set once the program is ending (the scheduler's flag, any thread):
    // long walks and row loops stop between two files or rows, and a post
    // in flight is given up.
    const std::atomic<bool>* Ending = nullptr;
};

// The one rule for work on the local database: under the local-database
// lock (shared by every module), a transaction started anew (one left open
// is rolled back first) and a fresh statement on it. The work commits what
// it wrote; a transaction it leaves open is committed when it returns. When
// the work raises, the transaction is rolled back and the error goes on.
// Every run counts as a local-database write of this process when it ends
// (TdmCustomExportData::FilesWriteCount).
void RunOnLocalTransaction(TRecursiveMutex& lock, TKivIBDatabase& db, TKivIBTransaction& tr,
                           const std::function<void(TWkIBSQL&)>& work);

class TdmCustomExportData {
public:
    // Raises std::invalid_argument when the context lacks one of the
    // scheduler's locks: a wiring error, never a silent lock of its own.
    explicit TdmCustomExportData(const TExportContext& context);
    // When Upload is still set: under the queue lock, removes the task from
    // the queue (RemoveUpload), then logs "<kind>: [<instance>] Index(<n>) Destroy.".
    virtual ~TdmCustomExportData();
    TdmCustomExportData(const TdmCustomExportData&) = delete;
    TdmCustomExportData& operator=(const TdmCustomExportData&) = delete;

    // ---- Components ----
    TKivIBDatabase Database;        // the other products' database
    TKivIBTransaction Transaction;
    TKivIBDatabase FDataBase;       // the local state database
    TKivIBTransaction FTransaction;
    THttpClient IdHTTP;          // the gateway client; tests may shorten its timeouts

    // ---- What the module was made with ----
    const TExportContext Context;
    const TAgentSettings& Settings = Context.Settings;   // the snapshot, held once (in Context)

    // ---- State ----
    TExportKind Modulo = ekNone;
    int Count = 0;                     // records in the upload, set by BuildData
    TUpload* Upload;                   // the context's task; null once it was removed from the queue
    std::string CachedData;            // the upload text once built (key form)
    bool Dedupe = true;
    bool HasData = true;

    // Asks the scheduler for the folders timer's interval (Context).
    void RequestFoldersTimerInterval(int interval);

    // ---- Operations ----
    // The program is ending (the context's Ending), or the task was told to
    // stop (expiry, shutdown).
    bool ProgramEnding() const { return Context.Ending && Context.Ending->load(); }
    bool StopRequested() const { return ProgramEnding() || (Upload && Upload->Stop); }
    // Between two rows of a registration export: when StopRequested, raises
    // StoppedMessage, so the export ends in its failure path and nothing of
    // it is posted or recorded.
    void CheckStop() const;
    static constexpr char StoppedMessage[] = "Exportação interrompida: o programa está sendo encerrado.";
    void DoExport();
    void ConnectDatabases();
    void DisconnectDatabases();

    // Look-ups of FILES run on one read-only, read-committed transaction
    // kept for the task (so each sees what other modules committed), with
    // their statements prepared once.
    bool FilesHasKey(const std::string& key);
    bool FilesHasEitherKey(const std::string& key1, const std::string& key2);
    // For each key, whether FILES holds it: one statement per up to
    // FilesKeysPerStatement keys.
    std::vector<bool> FilesHaveKeys(const std::vector<std::string>& keys);
    static constexpr int FilesKeysPerStatement = 64;
    // Counts the ends of local-database writes of this process (each FILES
    // write among them): an answer of FILES read before the count moved
    // may be out of date.
    static uint64_t FilesWriteCount();
    // Counts of this process's FILES additions and deletions: each moves
    // before its statement runs and again when its write ended, so an
    // answer asked for after the count was read is out of date once it moved.
    static uint64_t FilesAdditionCount();
    static uint64_t FilesRemovalCount();
    // Called before a statement that deletes FILES rows.
    static void CountFilesRemoval();
    void FilesRecord(const std::string& key, const std::string& note);
    // Records every (key, note) row, in order, then runs `more` (further
    // statements on the same transaction), and commits once: all of it is
    // written or none.
    void FilesRecordAll(const std::vector<std::pair<std::string, std::string>>& rows,
                        const std::function<void(TWkIBSQL&)>& more = {});
    // Inserts (key, note) rows of the module kind `kind` into FILES, in
    // order, on the statement's transaction (the caller commits).
    static void InsertFilesRows(TWkIBSQL& sql, const std::string& kind,
                                const std::vector<std::pair<std::string, std::string>>& rows);
    void FilesDelete(const std::string& key);

    void LogToFile(const std::string& text);
    void ShowInMonitor(const std::string& text);
    void WriteDataLog();
    static std::string JsonValue(std::string_view text);
    // The program folder ("/" at the end).
    std::string ProgramFolderPath() const;

    // ---- Overridable ----
    virtual std::unique_ptr<TMultipartForm> CreateMultiPartFormData();
    virtual std::string GatewayURL();
    // The upload text in its key form (UTF-8, "%" doubled), built once.
    virtual std::string GetData();
    virtual std::string BuildData() = 0;
    virtual bool CheckResult(const std::string& reply, std::string& message);
    virtual std::string StoreFileName() { return "Store.md5"; }

    // The upload text as it goes out in DATA (UTF-8, "%" as built).
    std::string WireData();

    // "<kind> [<instance>] UpIndex:<n>" of the lines of a module.
    std::string LinePrefix() const;
    const char* KindName() const { return ExportKindName(Modulo); }

protected:
    // The path of the data log written now; with its folder created.
    std::string DataLogFileName();
    // Set by a CheckResult that recorded the upload text together with the
    // rows of its documents; DoExport then records nothing more.
    bool UploadTextRecorded = false;
    // Drops the look-up transaction and statements (before a disconnect,
    // and after an error so that the next look-up starts afresh).
    void EndLookups();
    // RunOnLocalTransaction on the module's own attachment and transaction.
    void WithLocalDb(const std::function<void(TWkIBSQL&)>& work);

private:
    template <class F>
    auto WithLookup(F&& run) -> decltype(run());
    TWkIBSQL& LookupStatement(std::unique_ptr<TWkIBSQL>& slot, const std::string& sql);
    std::unique_ptr<TKivIBTransaction> lookupTransaction_;
    std::unique_ptr<TWkIBSQL> hasKeySql_, hasEitherKeySql_;
    std::unique_ptr<TWkIBSQL> haveKeysSql_[3];   // 4, 16 and 64 places
    void SetStatus(bool running, bool posted, bool finished);
    std::string builtData_;
    bool built_ = false;
};
