// The folders a walk is about to enter, read ahead of it: worker threads
// tell whether each folder counts as changed, fingerprint its files and look
// them up in FILES on database connections of their own, so that the walk
// finds that work done when it arrives. Nothing here writes anything: the
// walk decides, claims, records and uploads exactly as without it, and
// examines again on its own every file that changed since.
#include "ExportFolderAhead.h"

#include "MD5Digest2002.h"
#include "folder/FolderClaims.h"

#include <algorithm>

namespace fs = std::filesystem;
using FolderFiles::TFolderEntry;
using FolderFiles::TScanPath;

namespace {

// Folders and files examined but not yet taken by the walk, at most: a walk
// that stops at ten documents reads little more than it takes.
constexpr size_t kFoldersAhead = 128;
constexpr size_t kFilesAhead = 2048;
constexpr int64_t kBytesAhead = 64 << 20;
// Folders whose files are looked up together, and keys per statement.
constexpr size_t kFoldersPerLookup = 4;
constexpr size_t kKeysPerLookup = 128;
// Rows of FILES read in one go at most: 16 MB of fingerprints.
constexpr size_t kMostKnownKeys = 1000000;
// FILES is read whole once a walk has looked up one fingerprint for every
// this many rows it holds (and at least FilesReadWholeAfter): a row read
// costs the server about a tenth of a look-up.
constexpr int64_t kRowsPerLookUp = 32;
// FILES is read in this many parts: the server reads several no faster than
// one, and a part read is put together while the next one comes.
constexpr unsigned kKnownParts = 2;

// The 16 bytes of a fingerprint in MD5StringHex form; false for any other text.
bool DigestOf(const std::string& hash, std::array<unsigned char, 16>& digest) {
    if (hash.size() != 32) return false;
    auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    for (size_t i = 0; i < 16; ++i) {
        const int hi = value(hash[2 * i]), lo = value(hash[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        digest[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

}  // namespace

TdmExportFolder::TFolderAhead::TFolderAhead(TdmExportFolder& m, unsigned workers)
    : m_(m), workerCount_(std::max(1u, workers)) {
    for (unsigned i = 0; i < workerCount_; ++i) workers_.emplace_back([this] { Work(); });
}

TdmExportFolder::TFolderAhead::~TFolderAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stopRead_ = true;
    wake_.notify_all();
    knownDone_.notify_all();
    for (std::thread& t : workers_) t.join();
}

bool TdmExportFolder::TFolderAhead::AddPending(const TScanPath& folder) {
    if (Passed(folder.Fs.native())) return false;
    TJob& job = jobs_[folder.Fs.native()];
    if (job.State != TJob::New) return false;
    job.State = TJob::Pending;
    job.Folder = folder;
    ++pending_;
    return true;
}

std::map<std::string, TdmExportFolder::TFolderAhead::TJob, TdmExportFolder::TFolderAhead::TWalkOrder>::iterator
TdmExportFolder::TFolderAhead::Forget(std::map<std::string, TJob, TWalkOrder>::iterator it) {
    if (it->second.State == TJob::Pending) --pending_;
    if (it->second.State == TJob::Done) {
        --active_;
        filesAhead_ -= it->second.Files;
        bytesAhead_ -= it->second.Bytes;
    }
    return jobs_.erase(it);
}

void TdmExportFolder::TFolderAhead::Submit(const std::vector<TScanPath>& folders) {
    size_t added = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const TScanPath& folder : folders)
            if (AddPending(folder)) ++added;
    }
    if (added) wake_.notify_all();
}

std::shared_ptr<TdmExportFolder::TFolderAhead::TResult> TdmExportFolder::TFolderAhead::Take(const fs::path& folder) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = jobs_.find(folder.native());
    if (it != jobs_.end() && it->second.State == TJob::Running) {
        ++waiting_;
        waitingFor_ = folder.native();
        // A worker holding it back until FILES is read goes on without.
        knownDone_.notify_all();
        done_.wait(lock, [&] {
            it = jobs_.find(folder.native());
            return it == jobs_.end() || it->second.State == TJob::Done;
        });
        --waiting_;
        waitingFor_.clear();
    }
    // Workers held back by what was ahead are woken when that shrinks.
    const bool wasFull = Full();
    std::shared_ptr<TResult> result;
    if (it != jobs_.end()) {
        if (it->second.State == TJob::Done) result = std::move(it->second.Result);
        Forget(it);
    }
    // What lies before this folder is never visited in this walk (a folder
    // left out, the subfolders of one not entered); running jobs are
    // forgotten when they end.
    for (auto j = jobs_.begin(); j != jobs_.end() && TWalkOrder()(j->first, folder.native());)
        j = j->second.State == TJob::Running ? std::next(j) : Forget(j);
    passed_ = folder.native();
    const bool wake = wasFull && !Full() && pending_ > 0;
    lock.unlock();
    if (wake) wake_.notify_all();
    return result;
}

void TdmExportFolder::TFolderAhead::Work() {
    TLookups lookups(m_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        std::vector<TJob*> batch;
        wake_.wait(lock, [&] {
            if (stopping_) return true;
            return (PartToRead() && knownReaders_ < std::max(1u, workerCount_ / 2)) || (!Full() && pending_ > 0);
        });
        if (stopping_) return;
        // FILES is read in parts between folders, while the walk has
        // enough ahead of it: it is not held up by the reading.
        if (PartToRead() && knownReaders_ < std::max(1u, workerCount_ / 2) &&
            !(pending_ > 0 && !Full() && active_ < kFoldersAhead / 2)) {
            ReadKnownPart(lookups, lock);
            continue;
        }
        // The first folders the walk will reach among those waiting, a few
        // at a time: their files are looked up together.
        for (auto it = jobs_.begin(); it != jobs_.end() && batch.size() < kFoldersPerLookup; ++it) {
            if (it->second.State != TJob::Pending) continue;
            it->second.State = TJob::Running;
            --pending_;
            ++active_;
            batch.push_back(&it->second);
        }
        std::vector<TScanPath> folders;
        for (TJob* job : batch) folders.push_back(job->Folder);
        lock.unlock();
        std::vector<std::shared_ptr<TResult>> results;
        std::vector<size_t> files(batch.size(), 0);
        std::vector<int64_t> bytes(batch.size(), 0);
        std::vector<TFileCheck*> looked;
        std::vector<TScanPath> subfolders;
        // Before any file is examined: what a reset deletes after this is
        // not taken for known (TdmExportFolder::ScanFolder).
        const uint64_t generation = FolderClaims::ResetGeneration();
        try {
            for (size_t i = 0; i < folders.size(); ++i) {
                results.push_back(std::make_shared<TResult>());
                results.back()->Generation = generation;
                Examine(folders[i], *results.back(), files[i], bytes[i], looked, subfolders);
            }
            // While FILES is being read whole, the look-ups wait for it (the
            // worker reads a part meanwhile): asked of the server too, they
            // would slow the reading down. Those of the folder the walk waits
            // for are asked at once.
            std::shared_ptr<const TKnownKeys> known;
            bool stopping = false;
            {
                std::unique_lock<std::mutex> relock(mutex_);
                auto walkWaits = [&] {
                    for (const TScanPath& f : folders)
                        if (waiting_ && f.Fs.native() == waitingFor_) return true;
                    return false;
                };
                while (!stopping_ && ReadingKnown() && !walkWaits()) {
                    if (PartToRead())
                        ReadKnownPart(lookups, relock);
                    else
                        knownDone_.wait(relock);
                }
                known = known_;
                stopping = stopping_;
            }
            // What was read before a reset that began since is not used;
            // nothing is looked up for a walk that ended.
            if (!stopping) lookups.LookUp(looked, known && known->Generation == generation ? known.get() : nullptr);
        } catch (...) {
            // The walk examines these folders itself.
            for (auto& r : results) r->Checks.clear();
        }
        lock.lock();
        // Jobs are only erased by Take, which waits for a running job it
        // takes and leaves running ones the walk passed.
        for (size_t i = 0; i < batch.size(); ++i) {
            TJob& job = *batch[i];
            job.Result = i < results.size() ? std::move(results[i]) : nullptr;
            job.Files = files[i];
            job.Bytes = bytes[i];
            filesAhead_ += files[i];
            bytesAhead_ += bytes[i];
            job.State = TJob::Done;
            if (Passed(job.Folder.Fs.native())) Forget(jobs_.find(job.Folder.Fs.native()));
        }
        if (waiting_) done_.notify_all();
        size_t added = 0;
        for (const TScanPath& folder : subfolders)
            if (AddPending(folder)) ++added;
        if (added > 1) wake_.notify_all();
        keysLooked_ += looked.size();
        // A walk that has looked this many up reads what FILES holds in one
        // go, the workers a part each.
        if (!knownRead_ && keysLooked_ >= m_.FilesReadWholeAfter) StartReadingKnown(lookups, lock);
    }
}

void TdmExportFolder::TFolderAhead::StartReadingKnown(TLookups& lookups, std::unique_lock<std::mutex>& lock) {
    knownRead_ = true;
    if (filesLast_ == kFilesLastUnknown) {
        lock.unlock();
        int64_t last = -1;
        try {
            last = lookups.LastFilesId();
        } catch (...) {
        }
        lock.lock();
        filesLast_ = last;
    }
    if (filesLast_ < 0) return;   // never read whole
    // A walk that needs few look-ups in a large FILES does not read it.
    if (static_cast<int64_t>(keysLooked_) * kRowsPerLookUp < filesLast_) {
        knownRead_ = false;
        return;
    }
    const int64_t last = filesLast_;
    // Before anything is read: what a reset deletes after this is not taken
    // for known.
    const uint64_t generation = FolderClaims::ResetGeneration();
    constexpr int64_t kLowest = -2147483648LL, kPastHighest = 2147483648LL;   // FILES.ID is an integer
    const int64_t most = static_cast<int64_t>(kKnownParts);
    const int64_t parts = last >= most ? most : 1;
    knownBounds_ = {kLowest};
    for (int64_t p = 1; p < parts; ++p) knownBounds_.push_back(last / parts * p);
    knownBounds_.push_back(kPastHighest);
    knownNextPart_ = 0;
    knownPartsLeft_ = static_cast<size_t>(parts);
    knownGeneration_ = generation;
    knownBuilding_ = std::make_shared<TKnownKeys>();
    wake_.notify_all();
}

void TdmExportFolder::TFolderAhead::ReadKnownPart(TLookups& lookups, std::unique_lock<std::mutex>& lock) {
    const size_t part = knownNextPart_++;
    const int64_t low = knownBounds_[part], high = knownBounds_[part + 1] - 1;
    ++knownReaders_;
    lock.unlock();
    std::shared_ptr<TKnownKeys> read;
    try {
        read = lookups.ReadKnown(low, high, kMostKnownKeys, stopRead_);
    } catch (...) {
        read.reset();
    }
    lock.lock();
    --knownReaders_;
    if (!knownBuilding_) return;   // another part failed
    if (!read || knownBuilding_->Digests.size() + read->Digests.size() > kMostKnownKeys) {
        knownBuilding_.reset();
        knownDone_.notify_all();
        return;
    }
    knownBuilding_->Digests.insert(knownBuilding_->Digests.end(), read->Digests.begin(), read->Digests.end());
    knownBuilding_->Others.insert(read->Others.begin(), read->Others.end());
    if (--knownPartsLeft_ > 0) return;
    std::shared_ptr<TKnownKeys> known = std::move(knownBuilding_);
    knownSorting_ = true;
    lock.unlock();
    std::sort(known->Digests.begin(), known->Digests.end());
    known->Digests.shrink_to_fit();
    known->Generation = knownGeneration_;
    lock.lock();
    known_ = std::move(known);
    knownSorting_ = false;
    m_.FilesReadWhole = true;
    knownDone_.notify_all();
}

std::shared_ptr<const TdmExportFolder::TFolderAhead::TKnownKeys> TdmExportFolder::TFolderAhead::Known(
    uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    return known_ && known_->Generation == generation ? known_ : nullptr;
}

bool TdmExportFolder::TFolderAhead::TKnownKeys::Has(const std::string& hash) const {
    std::array<unsigned char, 16> digest;
    if (DigestOf(hash, digest)) return std::binary_search(Digests.begin(), Digests.end(), digest);
    return Others.count(hash) > 0;
}

bool TdmExportFolder::TFolderAhead::Full() const {
    // Room for a whole batch, so that a worker woken has one to take.
    return active_ + kFoldersPerLookup > kFoldersAhead || filesAhead_ >= kFilesAhead || bytesAhead_ >= kBytesAhead;
}

// What the walk's visit does before its files' decisions: whether the folder
// counts as changed, then each file's status and fingerprints (the look-ups
// follow for the whole batch).
void TdmExportFolder::TFolderAhead::Examine(const TScanPath& folder, TResult& result, size_t& files,
                                           int64_t& bytes, std::vector<TFileCheck*>& looked,
                                           std::vector<TScanPath>& subfolders) {
    FolderFiles::TOpenFolder open(folder.Fs);
    if (!open.Exists()) return;
    std::vector<TFolderEntry> entries;
    auto listed = [&](bool foldersOnly) {
        open.List(entries, foldersOnly);
        for (const TFolderEntry& e : entries)
            if (e.IsDir) subfolders.push_back(folder.Child(e.FsName));
    };
    TDateTime last = 0;
    auto known = m_.readTimes_.find(MD5StringHex(folder.Ansi));
    if (known != m_.readTimes_.end()) {
        try {
            last = ParseFolderReadTime(known->second);
        } catch (const std::exception&) {
            last = 0;
        }
    }
    if (last != 0 && !(m_.IsGDrivePath(folder.Ansi) ? m_.FolderChangedSince(folder.Ansi, last)
                                                     : OwnTimesChangedSince(open, last))) {
        listed(true);
        return;
    }
    listed(false);
    const time_t now = time(nullptr);
    for (const TFolderEntry& e : entries) {
        if (e.IsDir) continue;
        TFileCheck check;
        check.Prepared = true;
        if (!m_.ExamineFile(folder.Child(e.FsName), e, false, now, check)) continue;
        ++files;
        bytes += check.Info.Size;
        // Elements of the map keep their place as it grows.
        looked.push_back(&(result.Checks[e.FsName] = std::move(check)));
    }
}

// ---- FILES look-ups on a connection of the worker's own ----

TdmExportFolder::TFolderAhead::TLookups::TLookups(TdmExportFolder& m) : m_(m) {}

TdmExportFolder::TFolderAhead::TLookups::~TLookups() {
    statements_.clear();
    try {
        if (tr_ && tr_->InTransaction()) tr_->Rollback();
    } catch (...) {
    }
    tr_.reset();
    try {
        db_.Close();
    } catch (...) {
    }
}

void TdmExportFolder::TFolderAhead::TLookups::Connect() {
    if (!db_.Connected()) {
        db_.DatabaseName = m_.LocalDatabaseName;
        db_.Params = m_.LocalDatabaseParams;
        // Kept open between the walks of this process, as the walk's own.
        db_.ReuseAttachment = true;
        db_.Open();
        tr_ = std::make_unique<TKivIBTransaction>(&db_);
        // As the walk's own look-ups: every execution sees the latest commits.
        tr_->Params = {"read_committed", "rec_version", "read", "nowait"};
    }
    if (!tr_->InTransaction()) tr_->StartTransaction();
}

int64_t TdmExportFolder::TFolderAhead::TLookups::LastFilesId() {
    Connect();
    TWkIBSQL sql(&db_, tr_.get());
    sql.SetSQL("select gen_id(GEN_FILES_ID, 0) from RDB$DATABASE");
    sql.ExecQuery();
    const int64_t last = sql.Eof() ? -1 : sql.Fields(0).AsInt64();
    sql.Close();
    return last;
}

std::shared_ptr<TdmExportFolder::TFolderAhead::TKnownKeys> TdmExportFolder::TFolderAhead::TLookups::ReadKnown(
    int64_t low, int64_t high, size_t most, const std::atomic<bool>& stop) {
    Connect();
    auto known = std::make_shared<TKnownKeys>();
    TWkIBSQL sql(&db_, tr_.get());
    // Many fingerprints to a row, each after its length in two digits: a
    // row each would cost the server a message each, and much longer rows
    // cost it more in joining text than they save.
    sql.ParamCheck = false;   // the block's own variables are named with ':'
    sql.SetSQL("execute block (lo bigint = ?, hi bigint = ?) returns (r varchar(1000) character set none) as "
               "declare h type of column FILES.HASH; begin r = ''; "
               "for select HASH from FILES where ID between :lo and :hi and HASH is not null into :h do begin "
               "r = r || lpad(char_length(h), 2, '0') || h; "
               "if (char_length(r) > 900) then begin suspend; r = ''; end end "
               "if (r <> '') then suspend; end");
    sql.Prepare();
    sql.Params(0).AsInt64(low);
    sql.Params(1).AsInt64(high);
    size_t rows = 0;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
        const std::string row = sql.Fields(0).AsString();
        for (size_t at = 0; at + 2 <= row.size();) {
            const size_t n = static_cast<size_t>((row[at] - '0') * 10 + (row[at + 1] - '0'));
            const std::string hash = row.substr(at + 2, n);
            at += 2 + n;
            // Not beyond the end of the walk, nor beyond `most`.
            if (++rows > most || (rows % 1024 == 0 && stop.load())) {
                sql.Close();
                return nullptr;
            }
            std::array<unsigned char, 16> digest;
            if (DigestOf(hash, digest))
                known->Digests.push_back(digest);
            else
                known->Others.insert(hash);
        }
    }
    sql.Close();
    return known;
}

std::vector<bool> TdmExportFolder::TFolderAhead::TLookups::HaveKeys(const std::vector<std::string>& keys) {
    std::vector<bool> found(keys.size(), false);
    if (keys.empty()) return found;
    Connect();
    for (size_t from = 0; from < keys.size();) {
        // A statement with room for what is left, in steps of 16 places,
        // prepared once per worker and size; places left over repeat the
        // first key of the group.
        const size_t left = std::min(keys.size() - from, kKeysPerLookup);
        const size_t places = (left + 15) / 16 * 16;
        std::unique_ptr<TWkIBSQL>& sql = statements_[places];
        if (!sql) {
            // One row: '1' or '0' for each key, in order.
            std::string head = "execute block (", body;
            for (size_t i = 0; i < places; ++i) {
                const std::string n = std::to_string(i);
                head += (i ? ", h" : "h") + n + " varchar(32) = ?";
                body += " if (exists(select 1 from FILES where HASH = :h" + n + ")) then r = r || '1'; else r = r || '0';";
            }
            sql = std::make_unique<TWkIBSQL>(&db_, tr_.get());
            sql->ParamCheck = false;   // the block's own variables are named with ':'
            sql->SetSQL(head + ") returns (r varchar(" + std::to_string(places) + ")) as begin r = '';" + body +
                        " suspend; end");
            sql->Prepare();
        }
        for (size_t i = 0; i < places; ++i)
            sql->Params(static_cast<int>(i)).AsString(MD5StringHex(keys[from + (i < left ? i : 0)]));
        sql->ExecQuery();
        const std::string row = sql->Eof() ? std::string() : sql->Fields(0).AsString();
        sql->Close();
        for (size_t i = 0; i < left && i < row.size(); ++i) found[from + i] = row[i] == '1';
        from += left;
    }
    return found;
}

void TdmExportFolder::TFolderAhead::TLookups::LookUp(const std::vector<TFileCheck*>& all, const TKnownKeys* known) {
    std::function<bool(const std::string&)> inKnown;
    if (known) inKnown = [known](const std::string& hash) { return known->Has(MD5StringHex(hash)); };
    SettleChecks(all, inKnown, [this](const std::vector<std::string>& keys) { return HaveKeys(keys); });
}
