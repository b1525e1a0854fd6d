#pragma once
// The listings and file statuses of the folders a walk is about to enter,
// taken ahead of it on a few threads: on a tree the walk passed before,
// taking each file's status is most of a walk's cost, and the walk finds it
// done when it arrives (see StatusAhead.cpp).
//
// Threads. The walk's thread calls Submit and Take; the workers (started by
// the constructor, joined by the destructor) run Work. A worker owns the
// listing it is taking until it hands it over under mutex_; from then on
// only the walk's thread touches it. Workers read the file system and
// nothing else.
//
// Locks. mutex_ guards the jobs; nothing else is taken while it is held,
// and no folder is read under it.
#include "folder/FolderFiles.h"
#include "folder/ScanMemory.h"
#include "ThreadSafety.h"

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Paths in the order a walk visits them: element by element, as the walk
// sorts a folder's names, a folder before what is in it.
struct TWalkOrder {
    bool operator()(const std::string& a, const std::string& b) const;
};

class TStatusAhead {
public:
    // A folder as a worker found it: the folder's own status, taken just
    // before it was listed, its listing, then each file's status.
    struct TListing {
        uint64_t Device = 0, Inode = 0;
        timespec Modified{}, Changed{};
        timespec ListedAt{};                            // the clock just before the listing
        std::chrono::steady_clock::time_point At;       // the same, on the steady clock
        std::vector<FolderFiles::TFolderEntry> Entries;
        std::vector<FolderFiles::TFileInfo> Infos;      // by entry, for its files
        std::vector<bool> HasInfo;                      // a file's status could be taken
        bool AllInfos = true;                           // every file's
        TDigest16 Print{};                              // of the files (TListingPrint), when AllInfos
    };

    explicit TStatusAhead(unsigned workers);
    ~TStatusAhead();
    TStatusAhead(const TStatusAhead&) = delete;
    TStatusAhead& operator=(const TStatusAhead&) = delete;

    // Folders the walk is going to enter. The subfolders of a folder a
    // worker listed are taken as submitted too: the walk enters them next.
    void Submit(const std::vector<FolderFiles::TScanPath>& folders) EXCLUDES(mutex_);
    // The folder's listing when a worker took it up (waiting for it to
    // end); null when none did. The folder is forgotten either way, and so
    // is every folder before it in walk order: the walk has passed them.
    std::shared_ptr<TListing> Take(const std::filesystem::path& folder) EXCLUDES(mutex_);

    // Whether a listing taken ahead still tells what listing the folder
    // open as `fd` would tell now: the same folder (device and inode) with
    // the same modification and change times, both at least racySeconds
    // older than the listing (an entry added within the same clock tick as
    // the listing leaves them as they were), and taken less than `most`
    // ago (a file's status taken ahead is no older than that).
    static bool Holds(const TListing& listing, int fd, int racySeconds, std::chrono::steady_clock::duration most);

private:
    struct TJob {
        enum { Pending, Running, Done } State = Pending;
        FolderFiles::TScanPath Folder;
        std::shared_ptr<TListing> Result;
    };
    using TJobs = std::map<std::string, TJob, TWalkOrder>;

    void Work() EXCLUDES(mutex_);
    // The folder listed and its files' statuses taken; null when it cannot
    // be opened.
    static std::shared_ptr<TListing> ListFolder(const FolderFiles::TScanPath& folder);
    bool Passed(const std::string& folder) const REQUIRES(mutex_) {
        return !passed_.empty() && !TWalkOrder()(passed_, folder);
    }
    bool AddPending(const FolderFiles::TScanPath& folder) REQUIRES(mutex_);
    TJobs::iterator Forget(TJobs::iterator it) REQUIRES(mutex_);
    bool Full() const REQUIRES(mutex_);

    TMutex mutex_;
    TCondVar wake_, done_;
    TJobs jobs_ GUARDED_BY(mutex_);
    std::string passed_ GUARDED_BY(mutex_);   // the folder the walk took last
    size_t pending_ GUARDED_BY(mutex_) = 0;   // jobs no worker took up yet
    size_t ahead_ GUARDED_BY(mutex_) = 0;     // jobs running or done and not taken
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::vector<std::thread> workers_;   // started by the constructor, joined by the destructor
};
