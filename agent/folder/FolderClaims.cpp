/*
 * Holds two process-wide claim lists, one for file content fingerprints and one for folder path
 * fingerprints. Each list keeps its keys in insertion order, and a map points into that list for
 * direct lookup and removal. Each operation takes the list's own mutex. A reset counter and two
 * named mutexes are handed out here as well, each created on first use as a function-local static.
 */
#include "folder/FolderClaims.h"

#include "MD5Digest2002.h"
#include "ThreadSafety.h"

#include <atomic>
#include <list>
#include <unordered_map>

namespace {

// Insertion-ordered set with a cap: the oldest entry goes first.
class TClaimList {
public:
    bool TestAndAdd(const std::string& key) {
        TMutexLock lock(mutex_);
        if (index_.count(key)) return true;
        // At the cap the oldest key is dropped before the new one is added, so the count never
        // exceeds Cap. A dropped key can then be claimed again.
        if (order_.size() >= static_cast<size_t>(FolderClaims::Cap)) {
            index_.erase(order_.front());
            order_.pop_front();
        }
        order_.push_back(key);
        // List iterators stay valid when other elements are inserted or erased, so the map can
        // keep them.
        index_.emplace(key, std::prev(order_.end()));
        return false;
    }
    void Remove(const std::string& key) {
        TMutexLock lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return;
        order_.erase(it->second);
        index_.erase(it);
    }
    bool Has(const std::string& key) {
        TMutexLock lock(mutex_);
        return index_.count(key) > 0;
    }
    int Count() {
        TMutexLock lock(mutex_);
        return static_cast<int>(order_.size());
    }
    void Clear() {
        TMutexLock lock(mutex_);
        order_.clear();
        index_.clear();
    }

private:
    TMutex mutex_;
    std::list<std::string> order_ GUARDED_BY(mutex_);
    std::unordered_map<std::string, std::list<std::string>::iterator> index_ GUARDED_BY(mutex_);
};

TClaimList& FileTemp() {
    static TClaimList list;
    return list;
}
TClaimList& FolderTemp() {
    static TClaimList list;
    return list;
}

}  // namespace

namespace FolderClaims {

bool FileTempClaim(const std::string& contentFingerprint) { return FileTemp().TestAndAdd(contentFingerprint); }
bool FileTempHas(const std::string& contentFingerprint) { return FileTemp().Has(contentFingerprint); }
// Folder paths are fingerprinted before they are stored, while file fingerprints are stored as
// given.
bool FolderTempClaim(const std::string& folder) { return FolderTemp().TestAndAdd(MD5StringHex(folder)); }
void FolderTempRelease(const std::string& folder) { FolderTemp().Remove(MD5StringHex(folder)); }
namespace {
std::atomic<uint64_t> resetGeneration{0};
}
uint64_t ResetGeneration() { return resetGeneration.load(); }
// The increment is atomic, so a reader can compare values taken before and after its own work.
void BumpResetGeneration() { ++resetGeneration; }

int FileTempCount() { return FileTemp().Count(); }
int FolderTempCount() { return FolderTemp().Count(); }
void ClearFileTemp() { FileTemp().Clear(); }
void ClearFolderTemp() { FolderTemp().Clear(); }

std::mutex& MoveLogLock() {
    static std::mutex lock;
    return lock;
}
std::mutex& FormBuildLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace FolderClaims
