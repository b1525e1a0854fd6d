#pragma once
// Reading ahead of a folder walk (see ExportFolderAhead.cpp).
//
// Threads. The walk's thread calls Submit, Take, Known and ReadWhole; the
// workers (TSettings::Workers threads, started by the constructor, joined
// by the destructor) run Work. A worker owns its TLookups (an attachment of
// its own, read-only) and the checks of the folders it took up until it
// hands them over; it reads only the constant settings given at
// construction (among them the walk's read times, which nobody changes
// while the workers run).
//
// Locks. mutex_ guards the jobs and FILES read whole; nothing else is taken
// while it is held (the database work is done outside it).
#include "folder/FolderChecks.h"
#include "folder/FolderLook.h"
#include "folder/StatusAhead.h"
#include "KivDatabase.h"
#include "ThreadSafety.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// Folder fingerprint -> DATA_HORA text of FOLDERS, as read when a walk started.
using TFolderReadTimes = std::unordered_map<std::string, std::string>;

class TFolderAhead {
public:
    // What a worker found out about a folder's files, by file-system name;
    // only files it fingerprinted (and looked up) are there.
    struct TResult {
        uint64_t Generation = 1;   // FolderClaims::ResetGeneration() before the files were examined
        std::unordered_map<std::string, TFileCheck> Checks;
    };
    // Given whole at construction and never changed.
    struct TSettings {
        TFolderLook Look;
        std::shared_ptr<const TFolderReadTimes> ReadTimes;
        std::string DatabaseName;
        std::vector<std::string> DatabaseParams;
        // Files looked up after which FILES is read whole, and the most rows
        // it is read whole with (TFolderScanOptions).
        size_t FilesReadWholeAfter = 1024;
        size_t FilesReadWholeMost = 10000000;
        unsigned Workers = 1;   // at least one
    };

    explicit TFolderAhead(TSettings settings);
    ~TFolderAhead();
    TFolderAhead(const TFolderAhead&) = delete;
    TFolderAhead& operator=(const TFolderAhead&) = delete;

    // Folders the walk is going to visit. The subfolders of a folder a
    // worker examined are taken as submitted too: the walk enters them next.
    void Submit(const std::vector<FolderFiles::TScanPath>& folders) EXCLUDES(mutex_);
    // The folder's result when a worker took it up (waiting for it to end);
    // null when none did. The folder is forgotten either way, and so is
    // every folder before it in walk order: the walk has passed them.
    std::shared_ptr<TResult> Take(const std::filesystem::path& folder) EXCLUDES(mutex_);
    // FILES as read whole, when it was read before any reset that began
    // since `generation` (FolderClaims::ResetGeneration()); else null.
    std::shared_ptr<const TKnownKeys> Known(uint64_t generation) EXCLUDES(mutex_);
    // FILES was read whole during the walk.
    bool ReadWhole() EXCLUDES(mutex_);

private:
    // FILES look-ups on a connection of the worker's own.
    class TLookups {
    public:
        explicit TLookups(const TSettings& settings) : settings_(settings) {}
        ~TLookups();
        void LookUp(const std::vector<TFileCheck*>& checks, const TKnownKeys* known);
        // The fingerprints of the rows of FILES with IDs from `low` to `high`
        // (room made for `room` of them); null when there are more than `most`.
        std::shared_ptr<TKnownKeys> ReadKnown(int64_t low, int64_t high, size_t most, size_t room,
                                              const std::atomic<bool>& stop);
        int64_t LastFilesId();

    private:
        std::vector<bool> HaveKeys(const std::vector<std::string>& keys);
        void Connect();
        const TSettings& settings_;
        TKivIBDatabase db_;
        std::unique_ptr<TKivIBTransaction> tr_;
        std::map<size_t, std::unique_ptr<TWkIBSQL>> statements_;
    };
    struct TJob {
        enum { New, Pending, Running, Done } State = New;
        FolderFiles::TScanPath Folder;
        std::shared_ptr<TResult> Result;
        size_t Files = 0;
        int64_t Bytes = 0;
    };
    using TJobs = std::map<std::string, TJob, TWalkOrder>;
    // What a worker took up at once: a few folders, their results.
    struct TBatch {
        std::vector<TJob*> Jobs;
        std::vector<FolderFiles::TScanPath> Folders;
        std::vector<std::shared_ptr<TResult>> Results;
        std::vector<size_t> Files;
        std::vector<int64_t> Bytes;
        std::vector<TFileCheck*> Looked;
        std::vector<FolderFiles::TScanPath> Subfolders;
    };

    void Work() EXCLUDES(mutex_);
    // Takes the first folders the walk will reach among those waiting.
    TBatch TakeBatch() REQUIRES(mutex_);
    // Examines and looks up the batch's folders (mutex_ let go meanwhile).
    void RunBatch(TLookups& lookups, TBatch& batch) REQUIRES(mutex_);
    // Hands the batch's results to the walk and queues what it found.
    void EndBatch(TLookups& lookups, TBatch& batch) REQUIRES(mutex_);
    bool Full() const REQUIRES(mutex_);   // as much ahead as a walk may need
    bool Passed(const std::string& folder) const REQUIRES(mutex_) {
        return !passed_.empty() && !TWalkOrder()(passed_, folder);
    }
    // Adds a folder the walk is going to visit, unless known or passed.
    bool AddPending(const FolderFiles::TScanPath& folder) REQUIRES(mutex_);
    // Forgets a job that is not running; the next one.
    TJobs::iterator Forget(TJobs::iterator it) REQUIRES(mutex_);
    void Examine(const FolderFiles::TScanPath& folder, TResult& result, size_t& files, int64_t& bytes,
                 std::vector<TFileCheck*>& looked, std::vector<FolderFiles::TScanPath>& subfolders) const;
    bool PartToRead() const REQUIRES(mutex_) { return knownNextPart_ + 1 < knownBounds_.size(); }
    // FILES is being read whole: parts left, being read or put together.
    bool ReadingKnown() const REQUIRES(mutex_) { return knownBuilding_ != nullptr || knownSorting_; }
    // A part of FILES waits to be read and fewer workers than allowed read one.
    bool PartWanted() const REQUIRES(mutex_);
    // The walk waits for one of the folders.
    bool WalkWaitsFor(const std::vector<FolderFiles::TScanPath>& folders) const REQUIRES(mutex_);
    void StartReadingKnown(TLookups& lookups) REQUIRES(mutex_);
    void ReadKnownPart(TLookups& lookups) REQUIRES(mutex_);

    const TSettings settings_;
    TMutex mutex_;
    TCondVar wake_, done_;
    TCondVar knownDone_;   // the reading ended, or the workers stop
    TJobs jobs_ GUARDED_BY(mutex_);
    std::string passed_ GUARDED_BY(mutex_);   // the folder the walk took last: it visits none up to it again
    size_t pending_ GUARDED_BY(mutex_) = 0;      // jobs no worker took up yet
    size_t active_ GUARDED_BY(mutex_) = 0;       // jobs running or done and not taken
    size_t filesAhead_ GUARDED_BY(mutex_) = 0;   // files of the jobs done and not taken
    int64_t bytesAhead_ GUARDED_BY(mutex_) = 0;
    bool stopping_ GUARDED_BY(mutex_) = false;
    int waiting_ GUARDED_BY(mutex_) = 0;              // the walk waits for a running job
    std::string waitingFor_ GUARDED_BY(mutex_);       // the folder of that job
    std::shared_ptr<const TKnownKeys> known_ GUARDED_BY(mutex_);
    bool readWhole_ GUARDED_BY(mutex_) = false;
    size_t keysLooked_ GUARDED_BY(mutex_) = 0;   // content fingerprints the workers looked up
    // FILES is read in parts by ID (kKnownParts), into knownBuilding_.
    bool knownRead_ GUARDED_BY(mutex_) = false;   // the reading was taken up
    static constexpr int64_t kFilesLastUnknown = -2;
    int64_t filesLast_ GUARDED_BY(mutex_) = kFilesLastUnknown;   // FILES's last ID as read once; -1: could not be read
    std::vector<int64_t> knownBounds_ GUARDED_BY(mutex_);   // part p: IDs from knownBounds_[p] to knownBounds_[p + 1] - 1
    size_t knownNextPart_ GUARDED_BY(mutex_) = 0;
    size_t knownPartsLeft_ GUARDED_BY(mutex_) = 0;
    unsigned knownReaders_ GUARDED_BY(mutex_) = 0;   // workers reading a part; the others examine folders
    uint64_t knownGeneration_ GUARDED_BY(mutex_) = 0;
    std::shared_ptr<TKnownKeys> knownBuilding_ GUARDED_BY(mutex_);
    bool knownSorting_ GUARDED_BY(mutex_) = false;
    std::atomic<bool> stopRead_{false};
    std::vector<std::thread> workers_;   // started by the constructor, joined by the destructor
};
