#pragma once
// Reading ahead of a folder walk (see ExportFolderAhead.cpp).
#include "folder/ExportFolder.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

class TdmExportFolder::TFolderAhead {
public:
    // What a worker found out about a folder's files, by file-system name;
    // only files it fingerprinted (and looked up) are there.
    struct TResult {
        uint64_t Generation = 1;   // FolderClaims::ResetGeneration() before the files were examined
        std::unordered_map<std::string, TFileCheck> Checks;
    };

    TFolderAhead(TdmExportFolder& m, unsigned workers);   // at least one
    ~TFolderAhead();
    TFolderAhead(const TFolderAhead&) = delete;
    TFolderAhead& operator=(const TFolderAhead&) = delete;

    // Folders the walk is going to visit. The subfolders of a folder a
    // worker examined are taken as submitted too: the walk enters them next.
    void Submit(const std::vector<FolderFiles::TScanPath>& folders);
    // The folder's result when a worker took it up (waiting for it to end);
    // null when none did. The folder is forgotten either way, and so is
    // every folder before it in walk order: the walk has passed them.
    std::shared_ptr<TResult> Take(const std::filesystem::path& folder);

    // FILES fingerprints read in one go, once a walk has looked many up: a
    // fingerprint there is answered without the server; one that is not
    // (a row written since, or none) is looked up as before.
    struct TKnownKeys {
        uint64_t Generation = 1;                              // FolderClaims::ResetGeneration() before the read
        std::vector<std::array<unsigned char, 16>> Digests;   // HASH values in MD5StringHex form, sorted
        std::unordered_set<std::string> Others;               // HASH values of any other form
        bool Has(const std::string& hash) const;
    };
    // FILES as read whole, when it was read before any reset that began
    // since `generation` (FolderClaims::ResetGeneration()); else null.
    std::shared_ptr<const TKnownKeys> Known(uint64_t generation);

private:
    class TLookups {
    public:
        explicit TLookups(TdmExportFolder& m);
        ~TLookups();
        void LookUp(const std::vector<TFileCheck*>& checks, const TKnownKeys* known);
        // The fingerprints of the rows of FILES with IDs from `low` to `high`;
        // null when there are more than `most`.
        std::shared_ptr<TKnownKeys> ReadKnown(int64_t low, int64_t high, size_t most, const std::atomic<bool>& stop);
        int64_t LastFilesId();

    private:
        std::vector<bool> HaveKeys(const std::vector<std::string>& keys);
        void Connect();
        TdmExportFolder& m_;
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
    void Work();
    bool Full() const;   // as much ahead as a walk may need; under mutex_
    void Examine(const FolderFiles::TScanPath& folder, TResult& result, size_t& files, int64_t& bytes,
                 std::vector<TFileCheck*>& looked, std::vector<FolderFiles::TScanPath>& subfolders);

    TdmExportFolder& m_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // Paths in the order the walk visits them: element by element, as the
    // walk sorts a folder's names, a folder before what is in it.
    struct TWalkOrder {
        bool operator()(const std::string& a, const std::string& b) const {
            const size_t n = std::min(a.size(), b.size());
            for (size_t i = 0; i < n; ++i) {
                if (a[i] == b[i]) continue;
                if (a[i] == '/') return true;
                if (b[i] == '/') return false;
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
            }
            return a.size() < b.size();
        }
    };
    std::map<std::string, TJob, TWalkOrder> jobs_;
    std::string passed_;   // the folder the walk took last: it visits none up to it again
    bool Passed(const std::string& folder) const { return !passed_.empty() && !TWalkOrder()(passed_, folder); }
    // Adds a folder the walk is going to visit, unless known or passed; under mutex_.
    bool AddPending(const FolderFiles::TScanPath& folder);
    // Forgets a job that is not running; the next one. Under mutex_.
    std::map<std::string, TJob, TWalkOrder>::iterator Forget(std::map<std::string, TJob, TWalkOrder>::iterator it);
    size_t pending_ = 0;      // jobs no worker took up yet
    size_t active_ = 0;       // jobs running or done and not taken
    size_t filesAhead_ = 0;   // files of the jobs done and not taken
    int64_t bytesAhead_ = 0;
    bool stopping_ = false;
    std::shared_ptr<const TKnownKeys> known_;
    size_t keysLooked_ = 0;      // content fingerprints the workers looked up
    // FILES is read in parts by ID (kKnownParts), into knownBuilding_.
    bool knownRead_ = false;             // the reading was taken up
    static constexpr int64_t kFilesLastUnknown = -2;
    int64_t filesLast_ = kFilesLastUnknown;   // FILES's last ID as read once; -1: could not be read
    std::vector<int64_t> knownBounds_;   // part p: IDs from knownBounds_[p] to knownBounds_[p + 1] - 1
    size_t knownNextPart_ = 0, knownPartsLeft_ = 0;
    unsigned knownReaders_ = 0;          // workers reading a part; the others examine folders
    uint64_t knownGeneration_ = 0;
    std::shared_ptr<TKnownKeys> knownBuilding_;
    std::atomic<bool> stopRead_{false};
    bool PartToRead() const { return knownNextPart_ + 1 < knownBounds_.size(); }
    // FILES is being read whole: parts left, being read or put together.
    bool ReadingKnown() const { return knownBuilding_ != nullptr || knownSorting_; }
    bool knownSorting_ = false;
    std::condition_variable knownDone_;   // the reading ended, or the workers stop
    void StartReadingKnown(TLookups& lookups, std::unique_lock<std::mutex>& lock);
    void ReadKnownPart(TLookups& lookups, std::unique_lock<std::mutex>& lock);
    const unsigned workerCount_;
    int waiting_ = 0;   // the walk waits for a running job
    std::string waitingFor_;   // the folder of that job
    std::vector<std::thread> workers_;
};
