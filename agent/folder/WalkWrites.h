#pragma once
// The writes a folder walk holds back and commits together: at the end of
// the walk (before the upload) and every few seconds of a long walk. A
// batch is the FILES rows of settled files, then the folders' read times,
// then the resume position, in one transaction: a kill before its commit
// loses only writes whose absence means a folder read again.
//
// Threads. The walk's thread fills batches and commits them itself
// (Commit, on the module's own attachment), or hands one at a time to the
// writer's thread (CommitInBackground), which commits it on an attachment
// and transaction of its own while the walk goes on. The writer's thread
// touches only the batch it was handed, its own attachment and the
// constant target; the walk reads the writer's outcome only after joining
// it (Wait), so no lock guards them.
//
// Locks. Every batch is written under the local-database lock (the
// scheduler's, shared by every module), taken by RunOnLocalTransaction.
#include "KivDatabase.h"
#include "ThreadSafety.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The text written to a FOLDER column: a path longer than the column is cut
// (HASH is the key; FOLDER only describes the row), rather than failing
// every walk that reaches it.
std::string FolderColumnText(const std::string& folder);

struct TWalkBatch {
    struct TSettled {
        std::string Key, Note;
        uint64_t Generation;   // FolderClaims::ResetGeneration() before the file was checked
    };
    struct TReadTime {
        std::string Folder, When;
        uint64_t Generation;   // FolderClaims::ResetGeneration() before the folder's files were checked
    };
    std::vector<TSettled> Files;
    std::vector<TReadTime> ReadTimes;
    bool HasIndex = false;   // the resume position below is to be written
    int Index = 0;
    bool Empty() const { return Files.empty() && ReadTimes.empty() && !HasIndex; }
};

class TWalkWriter {
public:
    // Where and what the batches write, fixed for the walk.
    struct TTarget {
        std::string DatabaseName;
        std::vector<std::string> DatabaseParams;
        TRecursiveMutex* LocalDbLock = nullptr;
        std::string Kind;    // FILES.MODULO of the rows
        std::string Root;    // the resume position's row: the task's folder and instance
        int Instance = 0;
        // The fault seam of the module's own transaction, carried to the
        // writer's: a test that stops a walk at a commit sees both.
        std::function<void(bool done)> OnCommit;
    };
    explicit TWalkWriter(TTarget target);
    // Waits for the batch in the background (what it met is dropped: the
    // walk already ended).
    ~TWalkWriter();
    TWalkWriter(const TWalkWriter&) = delete;
    TWalkWriter& operator=(const TWalkWriter&) = delete;

    // Commits the batch on the caller's thread, on the given attachment and
    // transaction, after the batch in the background. The resume position
    // is written only with writeIndex.
    void Commit(const TWalkBatch& batch, bool writeIndex, TKivIBDatabase& db, TKivIBTransaction& tr);
    // Commits the batch on the writer's thread, after the one before it.
    void CommitInBackground(TWalkBatch batch, bool writeIndex);
    // Waits for the batch in the background; raises what it met, once.
    void Wait();
    // A batch of this walk failed: nothing more of the walk is written.
    bool Failed() const { return failed_; }

private:
    void Write(const TWalkBatch& batch, bool writeIndex, TKivIBDatabase& db, TKivIBTransaction& tr);
    const TTarget target_;
    // The writer thread's own attachment, opened by its first batch.
    TKivIBDatabase db_;
    TKivIBTransaction tr_;
    std::thread thread_;
    std::exception_ptr error_;   // set by the writer's thread, read after it was joined
    bool failed_ = false;
};
