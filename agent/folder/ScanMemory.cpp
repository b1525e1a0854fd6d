#include "folder/ScanMemory.h"

#include "MD5Digest2002.h"
#include "export/CustomExportData.h"
#include "folder/FolderClaims.h"

#include <algorithm>
#include <ctime>

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// FILES's HASH of a key (the MD5 of its text) as 16 bytes.
TDigest16 HashOfKey(const std::string& key) {
    MD5Digest d;
    MD5OfString(key, d);
    TDigest16 digest;
    std::copy(std::begin(d.v), std::end(d.v), digest.begin());
    return digest;
}

}  // namespace

// ---- Fingerprints ----

TFingerprintMemory& TFingerprintMemory::Process() {
    static TFingerprintMemory memory;
    return memory;
}

std::string TFingerprintMemory::Of(const FolderFiles::TScanPath& file, const FolderFiles::TFileInfo* status) {
    FolderFiles::TFileInfo before;
    const bool known = status ? (before = *status, true) : FolderFiles::GetFileInfo(file.Fs, before);
    if (known) {
        TMutexLock lock(mutex_);
        auto it = kept_.find(TId{before.Device, before.Inode});
        if (it != kept_.end() && it->second.Size == before.Size && SameTime(it->second.Modified, before.Modified) &&
            SameTime(it->second.Changed, before.Changed)) {
            MD5Digest d;
            std::copy(it->second.Digest.begin(), it->second.Digest.end(), d.v);
            return MD5DigestToHex(d);
        }
    }
    timespec started{};
    clock_gettime(CLOCK_REALTIME, &started);
    MD5Digest d;
    MD5OfFile(file.Fs.string(), d);
    bytesRead_ += static_cast<uint64_t>(std::max<int64_t>(0, before.Size));
    // Kept only when the file is the same after reading it as before, and
    // was last written well before: a write within the same clock tick
    // leaves its times as they were.
    FolderFiles::TFileInfo after;
    auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    const int64_t settled = ns(started) - static_cast<int64_t>(racySeconds_) * 1000000000;
    if (known && FolderFiles::GetFileInfo(file.Fs, after) && after.SameAs(before) && ns(before.Modified) < settled &&
        ns(before.Changed) < settled) {
        TKept kept{before.Size, before.Modified, before.Changed, {}};
        std::copy(std::begin(d.v), std::end(d.v), kept.Digest.begin());
        TMutexLock lock(mutex_);
        if (kept_.size() >= most_) kept_.clear();
        kept_[TId{before.Device, before.Inode}] = kept;
    }
    return MD5DigestToHex(d);
}

size_t TFingerprintMemory::Count() const {
    TMutexLock lock(mutex_);
    return kept_.size();
}

void TFingerprintMemory::Clear() {
    TMutexLock lock(mutex_);
    kept_.clear();
}

// ---- FILES's answers ----

TFilesAnswers& TFilesAnswers::Process() {
    static TFilesAnswers answers;
    return answers;
}

TFilesAnswers::TStamp TFilesAnswers::Now() {
    // A reset counts as a removal from its start to its end.
    return {FolderClaims::ResetGeneration() + TdmCustomExportData::FilesRemovalCount(),
            TdmCustomExportData::FilesAdditionCount()};
}

void TFilesAnswers::Expire(const std::string& database, const TStamp& now) {
    if (database != database_) {
        known_.clear();
        unknown_.clear();
        whole_.reset();
        database_ = database;
    }
    if (knownRemovals_ != now.Removals) {
        known_.clear();
        whole_.reset();
        knownRemovals_ = now.Removals;
    }
    if (unknownAdditions_ != now.Additions) {
        unknown_.clear();
        unknownAdditions_ = now.Additions;
    }
}

std::vector<bool> TFilesAnswers::HaveKeys(const std::string& database, const std::vector<std::string>& keys,
                                         const THaveKeys& ask) {
    std::vector<bool> found(keys.size(), false);
    if (keys.empty()) return found;
    // Taken before the server is asked: a FILES write that ends after it
    // makes the answers out of date.
    const TStamp asked = Now();
    std::vector<TDigest16> hashes;
    hashes.reserve(keys.size());
    for (const std::string& k : keys) hashes.push_back(HashOfKey(k));
    std::vector<size_t> open;   // keys to ask the server about
    {
        TMutexLock lock(mutex_);
        Expire(database, asked);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (known_.count(hashes[i]) || (whole_ && whole_->HasDigest(hashes[i])))
                found[i] = true;
            else if (!unknown_.count(hashes[i]))
                open.push_back(i);
        }
    }
    if (open.empty()) return found;
    std::vector<std::string> asking;
    asking.reserve(open.size());
    for (size_t i : open) asking.push_back(keys[i]);
    const std::vector<bool> answers = ask(asking);
    for (size_t k = 0; k < open.size(); ++k) found[open[k]] = answers[k];
    TMutexLock lock(mutex_);
    const TStamp now = Now();
    Expire(database, now);
    for (size_t k = 0; k < open.size(); ++k) {
        if (answers[k] && now.Removals == asked.Removals) known_.insert(hashes[open[k]]);
        if (!answers[k] && now.Additions == asked.Additions) unknown_.insert(hashes[open[k]]);
    }
    return found;
}

std::shared_ptr<const TKnownKeys> TFilesAnswers::Whole(const std::string& database) {
    TMutexLock lock(mutex_);
    Expire(database, Now());
    return whole_;
}

void TFilesAnswers::KeepWhole(const std::string& database, std::shared_ptr<const TKnownKeys> known) {
    TMutexLock lock(mutex_);
    const TStamp now = Now();
    Expire(database, now);
    if (known && known->Removals == now.Removals) whole_ = std::move(known);
}

size_t TFilesAnswers::Count() const {
    TMutexLock lock(mutex_);
    return known_.size() + unknown_.size();
}

void TFilesAnswers::Clear() {
    TMutexLock lock(mutex_);
    known_.clear();
    unknown_.clear();
    whole_.reset();
}
