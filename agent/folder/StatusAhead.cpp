// Listings and file statuses ahead of a walk. Workers take the folders the
// walk will enter first, in walk order, a few dozen ahead of it at most:
// each opens the folder, takes its own status, lists it and takes the
// status of each file by name from the open folder. The walk takes a
// folder's result when it arrives, or lists the folder itself when no
// worker took it up yet. Nothing here decides or writes anything; the walk
// uses a listing only while Holds says the folder is as it was listed.
#include "folder/StatusAhead.h"

#include <algorithm>
#include <sys/stat.h>

namespace fs = std::filesystem;
using FolderFiles::TScanPath;

namespace {

// Folders listed (or being listed) and not yet taken, at most: some
// milliseconds of the walk, a few hundred kilobytes.
constexpr size_t kFoldersAhead = 64;


}  // namespace

bool TWalkOrder::operator()(const std::string& a, const std::string& b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        if (a[i] == '/') return true;
        if (b[i] == '/') return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

TStatusAhead::TStatusAhead(unsigned workers) {
    for (unsigned i = 0; i < std::max(1u, workers); ++i) workers_.emplace_back([this] { Work(); });
}

TStatusAhead::~TStatusAhead() {
    {
        TMutexLock lock(mutex_);
        stopping_ = true;
    }
    wake_.NotifyAll();
    for (std::thread& t : workers_) t.join();
}

bool TStatusAhead::Full() const { return ahead_ >= kFoldersAhead; }

bool TStatusAhead::AddPending(const TScanPath& folder) {
    if (Passed(folder.Fs.native())) return false;
    auto [it, added] = jobs_.try_emplace(folder.Fs.native());
    if (!added) return false;
    it->second.Folder = folder;
    ++pending_;
    return true;
}

TStatusAhead::TJobs::iterator TStatusAhead::Forget(TJobs::iterator it) {
    if (it->second.State == TJob::Pending)
        --pending_;
    else
        --ahead_;
    return jobs_.erase(it);
}

void TStatusAhead::Submit(const std::vector<TScanPath>& folders) {
    size_t added = 0;
    {
        TMutexLock lock(mutex_);
        for (const TScanPath& folder : folders) added += AddPending(folder);
    }
    if (added) wake_.NotifyAll();
}

std::shared_ptr<TStatusAhead::TListing> TStatusAhead::Take(const fs::path& folder) {
    TMutexLock lock(mutex_);
    auto it = jobs_.find(folder.native());
    while (it != jobs_.end() && it->second.State == TJob::Running) {
        done_.Wait(mutex_);
        it = jobs_.find(folder.native());
    }
    const bool wasFull = Full();
    std::shared_ptr<TListing> result;
    if (it != jobs_.end()) {
        if (it->second.State == TJob::Done) result = std::move(it->second.Result);
        Forget(it);
    }
    // What lies before this folder is not entered in this walk (a folder
    // left out, the subfolders of one not entered); running jobs are
    // forgotten when they end.
    for (auto j = jobs_.begin(); j != jobs_.end() && TWalkOrder()(j->first, folder.native());)
        j = j->second.State == TJob::Running ? std::next(j) : Forget(j);
    passed_ = folder.native();
    const bool wake = wasFull && !Full() && pending_ > 0;
    lock.Unlock();
    if (wake) wake_.NotifyAll();
    return result;
}

void TStatusAhead::Work() {
    TMutexLock lock(mutex_);
    for (;;) {
        while (!stopping_ && (Full() || pending_ == 0)) wake_.Wait(mutex_);
        if (stopping_) return;
        // The first folder the walk will reach among those waiting.
        auto it = std::find_if(jobs_.begin(), jobs_.end(), [](const auto& j) { return j.second.State == TJob::Pending; });
        TJob& job = it->second;
        job.State = TJob::Running;
        --pending_;
        ++ahead_;
        const TScanPath folder = job.Folder;
        lock.Unlock();
        std::shared_ptr<TListing> listing = ListFolder(folder);
        std::vector<TScanPath> subfolders;
        if (listing)
            for (const FolderFiles::TFolderEntry& e : listing->Entries)
                if (e.IsDir) subfolders.push_back(folder.Child(e.FsName));
        lock.Lock();
        // The job is where it was: only a worker that runs it ends it.
        it = jobs_.find(folder.Fs.native());
        if (Passed(folder.Fs.native())) {
            Forget(it);
        } else {
            it->second.State = TJob::Done;
            it->second.Result = std::move(listing);
            for (const TScanPath& s : subfolders) AddPending(s);
            if (!subfolders.empty()) wake_.NotifyAll();
        }
        done_.NotifyAll();
    }
}

std::shared_ptr<TStatusAhead::TListing> TStatusAhead::ListFolder(const TScanPath& folder) {
    FolderFiles::TOpenFolder open(folder.Fs);
    struct stat st;
    if (!open.IsOpen() || fstat(open.Fd(), &st) != 0) return nullptr;
    auto listing = std::make_shared<TListing>();
    listing->Device = st.st_dev;
    listing->Inode = st.st_ino;
    listing->Modified = st.st_mtim;
    listing->Changed = st.st_ctim;
    clock_gettime(CLOCK_REALTIME, &listing->ListedAt);
    listing->At = std::chrono::steady_clock::now();
    if (!open.List(listing->Entries, false)) return nullptr;
    // Each file's status after the listing it belongs to.
    listing->Infos.resize(listing->Entries.size());
    listing->HasInfo.resize(listing->Entries.size());
    TListingPrint print;
    for (size_t i = 0; i < listing->Entries.size(); ++i) {
        const FolderFiles::TFolderEntry& e = listing->Entries[i];
        if (e.IsDir) continue;
        listing->HasInfo[i] = FolderFiles::GetFileInfoAt(open.Fd(), e.FsName, listing->Infos[i]);
        listing->AllInfos = listing->AllInfos && listing->HasInfo[i];
        print.Add(e.FsName, listing->Infos[i]);
    }
    listing->Print = print.Digest();
    return listing;
}

bool TStatusAhead::Holds(const TListing& listing, int fd, int racySeconds, std::chrono::steady_clock::duration most) {
    if (std::chrono::steady_clock::now() - listing.At >= most) return false;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    if (st.st_dev != listing.Device || st.st_ino != listing.Inode || !SameTime(st.st_mtim, listing.Modified) ||
        !SameTime(st.st_ctim, listing.Changed))
        return false;
    return SettledBefore(listing.ListedAt, racySeconds, {listing.Modified, listing.Changed});
}
