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

    TFolderAhead(TdmExportFolder& m, unsigned workers);
    ~TFolderAhead();
    TFolderAhead(const TFolderAhead&) = delete;
    TFolderAhead& operator=(const TFolderAhead&) = delete;

    // Folders the walk is going to visit.
    void Submit(const std::vector<FolderFiles::TScanPath>& folders);
    // The folder's result when a worker took it up (waiting for it to end);
    // null when none did. The folder is forgotten either way.
    std::shared_ptr<TResult> Take(const std::filesystem::path& folder);

private:
    // FILES fingerprints read in one go, once a walk has looked many up: a
    // fingerprint there is answered without the server; one that is not
    // (a row written since, or none) is looked up as before.
    struct TKnownKeys {
        uint64_t Generation = 1;                              // FolderClaims::ResetGeneration() before the read
        std::vector<std::array<unsigned char, 16>> Digests;   // HASH values in MD5StringHex form, sorted
        std::unordered_set<std::string> Others;               // HASH values of any other form
        bool Has(const std::string& hash) const;
    };
    class TLookups {
    public:
        explicit TLookups(TdmExportFolder& m);
        ~TLookups();
        void LookUp(const std::vector<TFileCheck*>& checks, const TKnownKeys* known);
        // Null when FILES holds more than `most` rows.
        std::shared_ptr<const TKnownKeys> ReadKnown(uint64_t generation, size_t most, const std::atomic<bool>& stop);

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
                 std::vector<TFileCheck*>& looked);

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
    size_t pending_ = 0;      // jobs no worker took up yet
    size_t active_ = 0;       // jobs running or done and not taken
    size_t filesAhead_ = 0;   // files of the jobs done and not taken
    int64_t bytesAhead_ = 0;
    bool stopping_ = false;
    std::shared_ptr<const TKnownKeys> known_;
    size_t keysLooked_ = 0;      // content fingerprints the workers looked up
    bool knownRead_ = false;     // a worker took the reading of known_ up
    std::atomic<bool> stopRead_{false};
    int waiting_ = 0;   // the walk waits for a running job
    std::vector<std::thread> workers_;
};
