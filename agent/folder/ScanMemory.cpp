/*
 * Keeps three memories that last for the whole process and are shared by every walk, each guarded
 * by its own mutex. The fingerprint memory maps a file's device and inode to its MD5 digest, and
 * reuses the digest only while the file's size and times are unchanged. The FILES answers cache
 * says whether keys are known; it drops answers when the database changes or when FILES's removal
 * or addition counts move, so a cached answer stands only while no write could contradict it. The
 * passed-folders memory holds, per database, what was recorded about folders by folder digest.
 */
#include "folder/ScanMemory.h"

#include "MD5Digest2002.h"
#include "export/CustomExportData.h"
#include "folder/FolderClaims.h"

#include <algorithm>
#include <ctime>

// Copies the 16 digest bytes into the fixed array used as a map and set key.
TDigest16 Digest16(const MD5Digest& digest) {
    TDigest16 d;
    std::copy(std::begin(digest.v), std::end(digest.v), d.begin());
    return d;
}

TDigest16 Digest16OfText(const std::string& text) {
    MD5Digest d;
    MD5OfString(text, d);
    return Digest16(d);
}

// ---- Fingerprints ----

TFingerprintMemory& TFingerprintMemory::Process() {
    // Built on first use; one instance serves the whole process.
    static TFingerprintMemory memory;
    return memory;
}

namespace {

// SizeAndDevice holds the size in its low 48 bits and the device's index above them, so files up
// to 2^48-1 bytes and at most 65536 devices can be kept.
constexpr uint64_t kSizeBits = 48;
constexpr uint64_t kSizeMask = (uint64_t(1) << kSizeBits) - 1;

// Nanoseconds since 1970; false for a time too far off to hold so.
bool Nanoseconds(const timespec& t, int64_t& ns) {
    // One second below the largest whole second that fits, so adding tv_nsec cannot overflow.
    constexpr int64_t most = INT64_MAX / 1000000000 - 1;
    if (t.tv_sec > most || t.tv_sec < -most) return false;
    ns = static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    return true;
}

}  // namespace

// True only when every given time is strictly before moment minus racySeconds; e.g. moment 100 s
// and racySeconds 2 need every time before 98 s. Any time that cannot be converted gives false.
bool SettledBefore(const timespec& moment, int racySeconds, std::initializer_list<timespec> times) {
    int64_t settled = 0;
    if (!Nanoseconds(moment, settled)) return false;
    settled -= static_cast<int64_t>(racySeconds) * 1000000000;
    for (const timespec& t : times) {
        int64_t ns = 0;
        if (!Nanoseconds(t, ns) || ns >= settled) return false;
    }
    return true;
}

namespace {

// Spreads the bits of inode and device across the word, so the masked table index does not cluster
// for neighbouring inodes.
uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

}  // namespace

// A device's index is its position in devices_, found by linear search; a new device is appended,
// or refused once 2^16 are held, because its index must fit above the size bits.
bool TFingerprintMemory::DeviceIndex(uint64_t device, uint64_t& index) {
    for (index = 0; index < devices_.size(); ++index)
        if (devices_[index] == device) return true;
    if (devices_.size() >= (size_t(1) << (64 - kSizeBits))) return false;
    devices_.push_back(device);
    return true;
}

// Linear probing over a power-of-two table. A slot holds a 1-based record number, and 0 means
// empty. Returns the matching slot or the first empty one, so the table must be non-empty and
// never full, which Grow ensures.
uint32_t& TFingerprintMemory::Slot(uint64_t inode, uint64_t device) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Mix(inode ^ (device << kSizeBits)) & mask;; i = (i + 1) & mask) {
        uint32_t& slot = slots_[i];
        if (slot == 0) return slot;
        const TKept& k = At(slot);
        if (k.Inode == inode && (k.SizeAndDevice >> kSizeBits) == device) return slot;
    }
}

void TFingerprintMemory::Grow() {
    // At most four files in five slots.
    if (!slots_.empty() && (count_ + 1) * 5 <= slots_.size() * 4) return;
    // Records stay where they are in their blocks; only slot numbers are placed again in the
    // doubled table.
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    for (uint32_t slot : old)
        if (slot != 0) {
            const TKept& k = At(slot);
            Slot(k.Inode, k.SizeAndDevice >> kSizeBits) = slot;
        }
}

std::string TFingerprintMemory::Of(const FolderFiles::TScanPath& file, const FolderFiles::TFileInfo* status) {
    FolderFiles::TFileInfo before;
    // A status the caller passes in saves a second stat of the file.
    const bool known = status ? (before = *status, true) : FolderFiles::GetFileInfo(file.Fs, before);
    int64_t modified = 0, changed = 0;
    // Only files whose size fits 48 bits and whose times convert to nanoseconds can be looked up
    // or kept.
    const bool keepable = known && before.Size >= 0 && static_cast<uint64_t>(before.Size) <= kSizeMask &&
                          Nanoseconds(before.Modified, modified) && Nanoseconds(before.Changed, changed);
    if (keepable) {
        TMutexLock lock(mutex_);
        uint64_t device = 0;
        if (!slots_.empty() && DeviceIndex(before.Device, device)) {
            const uint32_t slot = Slot(before.Inode, device);
            if (slot != 0) {
                const TKept& k = At(slot);
                if ((k.SizeAndDevice & kSizeMask) == static_cast<uint64_t>(before.Size) && k.Modified == modified &&
                    k.Changed == changed) {
                    MD5Digest d;
                    std::copy(k.Digest.begin(), k.Digest.end(), d.v);
                    return MD5DigestToHex(d);
                }
            }
        }
    }
    // Taken before the read, so the settled test measures against when reading began.
    timespec started{};
    clock_gettime(CLOCK_REALTIME, &started);
    MD5Digest d;
    MD5OfFile(file.Fs.string(), d);
    // Counts the size from the status, not the bytes MD5OfFile read; a negative size counts as 0.
    bytesRead_ += static_cast<uint64_t>(std::max<int64_t>(0, before.Size));
    // Kept only when the file is the same after reading it as before, and
    // was last written well before: a write within the same clock tick
    // leaves its times as they were.
    FolderFiles::TFileInfo after;
    if (keepable && FolderFiles::GetFileInfo(file.Fs, after) && after.SameAs(before) &&
        SettledBefore(started, racySeconds_, {before.Modified, before.Changed})) {
        TMutexLock lock(mutex_);
        // At the limit, the whole memory is dropped and filling starts again, rather than one
        // record being evicted.
        if (count_ >= most_) {
            blocks_.clear();
            slots_.clear();
            devices_.clear();
            count_ = 0;
        }
        uint64_t device = 0;
        // The device table is full: the digest is returned but not kept.
        if (!DeviceIndex(before.Device, device)) return MD5DigestToHex(d);
        Grow();
        uint32_t& slot = Slot(before.Inode, device);
        if (slot == 0) {
            // Records are allocated kBlock at a time; a new block is needed exactly when count_ is
            // a multiple of kBlock.
            if (count_ % kBlock == 0) blocks_.push_back(std::make_unique<TKept[]>(kBlock));
            // Numbered after incrementing, so the first record is 1 and 0 stays free to mean an
            // empty slot.
            slot = static_cast<uint32_t>(++count_);
        }
        TKept& k = At(slot);
        k.Inode = before.Inode;
        k.SizeAndDevice = static_cast<uint64_t>(before.Size) | (device << kSizeBits);
        k.Modified = modified;
        k.Changed = changed;
        std::copy(std::begin(d.v), std::end(d.v), k.Digest.begin());
    }
    return MD5DigestToHex(d);
}

size_t TFingerprintMemory::Count() const {
    TMutexLock lock(mutex_);
    return count_;
}

void TFingerprintMemory::Clear() {
    TMutexLock lock(mutex_);
    blocks_.clear();
    slots_.clear();
    devices_.clear();
    count_ = 0;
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

// A removal can turn a known key unknown, so known_ and the whole set go when removals change; an
// addition can turn an unknown key known, so unknown_ goes when additions change.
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

// Answers come from known_ or the whole set (true), then from unknown_ (false); only the rest go
// to ask in one call, and its answers are read by position.
std::vector<bool> TFilesAnswers::HaveKeys(const std::string& database, const std::vector<std::string>& keys,
                                         const THaveKeys& ask) {
    std::vector<bool> found(keys.size(), false);
    if (keys.empty()) return found;
    // Taken before the server is asked: a FILES write that ends after it
    // makes the answers out of date.
    const TStamp asked = Now();
    std::vector<TDigest16> hashes;
    hashes.reserve(keys.size());
    for (const std::string& k : keys) hashes.push_back(Digest16OfText(k));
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
    // ask runs without the lock, so other threads can use the cache while the server answers.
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
        // An answer is cached only if no counted write came between asking and now; e.g. a key
        // added during the ask is returned as unknown but not cached so.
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
    // A whole set taken under an older removal count is not kept.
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

// ---- Folders passed ----

TPassedFolders& TPassedFolders::Process() {
    static TPassedFolders folders;
    return folders;
}

bool TPassedFolders::Find(const std::string& database, const TDigest16& folder, TPassed& passed) const {
    TMutexLock lock(mutex_);
    // Answers for another database are never returned.
    if (database != database_) return false;
    auto it = folders_.find(folder);
    if (it == folders_.end()) return false;
    passed = it->second;
    return true;
}

void TPassedFolders::Keep(const std::string& database, const TDigest16& folder, const TPassed& passed) {
    TMutexLock lock(mutex_);
    // Keeping for another database discards everything kept for the previous one.
    if (database != database_) {
        folders_.clear();
        database_ = database;
    }
    folders_[folder] = passed;
}

void TPassedFolders::Forget(const TDigest16& folder) {
    TMutexLock lock(mutex_);
    folders_.erase(folder);
}

size_t TPassedFolders::Count() const {
    TMutexLock lock(mutex_);
    return folders_.size();
}

void TPassedFolders::Clear() {
    TMutexLock lock(mutex_);
    folders_.clear();
}
