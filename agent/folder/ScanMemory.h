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
//    takes an answer from here). FILES read whole is kept the same way;
//  - TPassedFolders: folders whose files a walk all passed, with what
//    would make that out of date.
//
// Threads. Each lives as long as the process (Process()) and is reached at
// once by the walks' threads (the first two by their read-ahead workers
// too). Each keeps its
// state under its own mutex_, innermost: nothing else is taken while it is
// held, and no file is read nor the server asked under it.
#include "folder/FolderChecks.h"
#include "folder/FolderFiles.h"
#include "MD5Digest2002.h"
#include "ThreadSafety.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A fingerprint's 16 bytes, as FILES read whole keeps them.
using TDigest16 = TKnownKeys::TDigest;

// An MD5 digest as 16 bytes, and the MD5 of a text (FILES's HASH of a key).
TDigest16 Digest16(const MD5Digest& digest);
TDigest16 Digest16OfText(const std::string& text);

struct TDigest16Hash {
    size_t operator()(const TDigest16& d) const {
        size_t h = 0;
        static_assert(sizeof h <= sizeof d, "a digest holds a size_t");
        std::memcpy(&h, d.data(), sizeof h);
        return h;
    }
};

// Whether each of `times` lies at least racySeconds before `moment`: a
// write within the same clock tick as the moment may leave a file's status
// as it was. False for a time too far off to compare.
bool SettledBefore(const timespec& moment, int racySeconds, std::initializer_list<timespec> times);

// Whether two times are the same.
inline bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Content fingerprints of files, kept while their status is unchanged, in
// an open-addressing table keyed by device and inode (the path is not
// kept): 48 bytes a file and a 4-byte slot, about 56 bytes a file (some
// 56 MB for a million files); past `most` files it starts over empty.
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
    // One file's status and fingerprint. Times are nanoseconds since 1970;
    // the size takes 48 bits and the device (an index in devices_) 16.
    struct TKept {
        uint64_t Inode;
        uint64_t SizeAndDevice;
        int64_t Modified, Changed;
        TDigest16 Digest;
    };
    static_assert(sizeof(TKept) == 48, "a kept fingerprint takes 48 bytes");
    static constexpr size_t kBlock = 65536;   // files kept per block
    // The slot of the file (inode, device index): its own, or the empty
    // one where it goes.
    uint32_t& Slot(uint64_t inode, uint64_t device) REQUIRES(mutex_);
    TKept& At(uint32_t slot) REQUIRES(mutex_) { return blocks_[(slot - 1) / kBlock][(slot - 1) % kBlock]; }
    // The device's index, added when new; false when 65536 are kept already.
    bool DeviceIndex(uint64_t device, uint64_t& index) REQUIRES(mutex_);
    void Grow() REQUIRES(mutex_);

    const int racySeconds_;
    const size_t most_;
    mutable TMutex mutex_;
    std::vector<std::unique_ptr<TKept[]>> blocks_ GUARDED_BY(mutex_);
    size_t count_ GUARDED_BY(mutex_) = 0;
    // Slots of the table: 0 empty, else the file's place in blocks_ + 1.
    std::vector<uint32_t> slots_ GUARDED_BY(mutex_);
    std::vector<uint64_t> devices_ GUARDED_BY(mutex_);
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

// Folders a walk read and whose files it all passed with nothing to do:
// every document known to FILES, the other files passed over, nothing
// settling, nothing recorded, claimed or logged, and no read time recorded
// (the task's folder, or not every file known). Each is kept with the
// fingerprint of its listing (every file's name and status: device, inode,
// size, modification and change times), the FILES answers' stamp then
// (TFilesAnswers::Now) and the quiet time. A walk that lists the folder
// again and finds the same fingerprint, under the same stamp and quiet
// time, would decide the same for every file (the answers it would take
// are the same kept answers, and the files' fingerprints are the kept
// ones), so it passes the files without examining each. Kept only when
// every file was last changed at least racySeconds before the walk
// listed the folder (a write within the same clock tick leaves the
// status as it was). About 100 bytes a folder.
class TPassedFolders {
public:
    static TPassedFolders& Process();

    struct TPassed {
        TDigest16 Listing{};
        TFilesAnswers::TStamp Stamp;
        int QuietSeconds = 0;
        // The walk found that FILES does not know every file (so it
        // recorded no read time); false when it did not ask.
        bool NotAllKnown = false;
    };
    // The folder (its path's fingerprint) as kept for the local database
    // `database`; false when it is not kept.
    bool Find(const std::string& database, const TDigest16& folder, TPassed& passed) const EXCLUDES(mutex_);
    void Keep(const std::string& database, const TDigest16& folder, const TPassed& passed) EXCLUDES(mutex_);
    void Forget(const TDigest16& folder) EXCLUDES(mutex_);
    // Folders passed as before, since the start.
    void CountPass() { passes_.fetch_add(1); }
    uint64_t Passes() const { return passes_.load(); }
    size_t Count() const EXCLUDES(mutex_);
    void Clear() EXCLUDES(mutex_);

private:
    mutable TMutex mutex_;
    std::string database_ GUARDED_BY(mutex_);
    std::unordered_map<TDigest16, TPassed, TDigest16Hash> folders_ GUARDED_BY(mutex_);
    std::atomic<uint64_t> passes_{0};
};

// The fingerprint of a folder's files that a passed folder is kept with:
// each one's name and status, in listing order.
class TListingPrint {
public:
    TListingPrint() { MD5Init(ctx_); }
    void Add(const std::string& name, const FolderFiles::TFileInfo& info) {
        MD5Update(ctx_, name.data(), name.size() + 1);   // with its terminator
        const int64_t status[] = {static_cast<int64_t>(info.Device), static_cast<int64_t>(info.Inode), info.Size,
                                  static_cast<int64_t>(info.Modified.tv_sec), info.Modified.tv_nsec,
                                  static_cast<int64_t>(info.Changed.tv_sec), info.Changed.tv_nsec};
        MD5Update(ctx_, status, sizeof status);
    }
    TDigest16 Digest() {
        MD5Digest d;
        MD5Final(ctx_, d);
        return Digest16(d);
    }

private:
    MD5Context ctx_;
};
