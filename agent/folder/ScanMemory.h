#pragma once
// What the folder scans of this process learn and keep for as long as it
// cannot have changed, so that a walk over an unchanged tree costs about
// what listing it costs:
//  - TFingerprintMemory: a file's content fingerprint, kept beside its
//    status (device, inode, size, modification and change times) and taken
//    again only when one of them moved;
//  - TFilesAnswers: what FILES answered about a key. A positive answer
//    holds until this process deletes FILES rows (a reset for re-analysis);
//    a negative one until this process adds FILES rows. A negative answer
//    kept too long only leaves a folder unread one walk more, or makes the
//    walk ask the server again before it hands a file over (KnownNow never
//    takes an answer from here). FILES read whole is kept the same way.
//
// Threads. Both live as long as the process (Process()) and are reached at
// once by the walks' threads and their read-ahead workers. Each keeps its
// state under its own mutex_, innermost: nothing else is taken while it is
// held, and no file is read nor the server asked under it.
#include "folder/FolderChecks.h"
#include "folder/FolderFiles.h"
#include "ThreadSafety.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A fingerprint's 16 bytes, as FILES read whole keeps them.
using TDigest16 = TKnownKeys::TDigest;

struct TDigest16Hash {
    size_t operator()(const TDigest16& d) const {
        size_t h = 0;
        static_assert(sizeof h <= sizeof d, "a digest holds a size_t");
        std::memcpy(&h, d.data(), sizeof h);
        return h;
    }
};

// Content fingerprints of files, kept while their status is unchanged.
// About 100 bytes a file (some 95 MB for a million files); past `most`
// files it starts over empty.
class TFingerprintMemory {
public:
    // A file whose modification or change time lies less than racySeconds
    // before its fingerprint was taken is fingerprinted again next time: it
    // may have been written again within the same clock tick.
    explicit TFingerprintMemory(int racySeconds = 2, size_t most = 4000000)
        : racySeconds_(racySeconds), most_(most) {}
    // The one of the process.
    static TFingerprintMemory& Process();

    // The file's content fingerprint (MD5FileHex of it), taken from the
    // file only when its status differs from when it was last taken.
    // `status`, when given, is the file's status taken just before. Raises
    // what MD5FileHex raises.
    std::string Of(const FolderFiles::TScanPath& file, const FolderFiles::TFileInfo* status = nullptr)
        EXCLUDES(mutex_);
    // Bytes read from files to fingerprint them, since the start.
    uint64_t BytesRead() const { return bytesRead_.load(); }
    size_t Count() const EXCLUDES(mutex_);
    void Clear() EXCLUDES(mutex_);

private:
    struct TId {
        uint64_t Device, Inode;
        bool operator==(const TId& o) const { return Device == o.Device && Inode == o.Inode; }
    };
    struct TIdHash {
        size_t operator()(const TId& id) const { return std::hash<uint64_t>()(id.Inode * 31 + id.Device); }
    };
    struct TKept {
        int64_t Size;
        timespec Modified, Changed;
        TDigest16 Digest;
    };
    const int racySeconds_;
    const size_t most_;
    mutable TMutex mutex_;
    std::unordered_map<TId, TKept, TIdHash> kept_ GUARDED_BY(mutex_);
    std::atomic<uint64_t> bytesRead_{0};
};

// What FILES answered about keys (content or path fingerprints), and FILES
// read whole, for as long as the answers cannot have changed. About 50
// bytes an answer kept, and FILES read whole its 16 bytes a row.
class TFilesAnswers {
public:
    static TFilesAnswers& Process();

    // This process's FILES deletions and additions so far; taken before
    // the server is asked, it tells whether an answer is still good.
    struct TStamp {
        uint64_t Removals = 0, Additions = 0;
    };
    static TStamp Now();

    // For each key, whether FILES of the local database `database` holds
    // it: from what is kept where it holds, the rest from `ask` (whose
    // answers are kept). What is kept is for one database: another's
    // answers start it over.
    std::vector<bool> HaveKeys(const std::string& database, const std::vector<std::string>& keys,
                               const THaveKeys& ask) EXCLUDES(mutex_);
    // FILES read whole (its Removals the stamp taken before the read began),
    // kept while no FILES row was deleted since; null when none is.
    std::shared_ptr<const TKnownKeys> Whole(const std::string& database) EXCLUDES(mutex_);
    void KeepWhole(const std::string& database, std::shared_ptr<const TKnownKeys> known) EXCLUDES(mutex_);
    // Answers kept (positive, negative).
    size_t Count() const EXCLUDES(mutex_);
    void Clear() EXCLUDES(mutex_);

private:
    // Drops what the stamp shows out of date, or all of it for another database.
    void Expire(const std::string& database, const TStamp& now) REQUIRES(mutex_);

    mutable TMutex mutex_;
    std::string database_ GUARDED_BY(mutex_);
    // FILES HASH values (the MD5 of the key) as 16 bytes.
    std::unordered_set<TDigest16, TDigest16Hash> known_ GUARDED_BY(mutex_);
    std::unordered_set<TDigest16, TDigest16Hash> unknown_ GUARDED_BY(mutex_);
    uint64_t knownRemovals_ GUARDED_BY(mutex_) = 0;     // stamp of known_ and whole_
    uint64_t unknownAdditions_ GUARDED_BY(mutex_) = 0;  // stamp of unknown_
    std::shared_ptr<const TKnownKeys> whole_ GUARDED_BY(mutex_);
};
