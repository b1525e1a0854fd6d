// The folders a walk is about to enter, read ahead of it: worker threads
// tell whether each folder counts as changed, fingerprint its files and look
// them up in FILES on database connections of their own, so that the walk
// finds that work done when it arrives. Nothing here writes anything: the
// walk decides, claims, records and uploads exactly as without it, and
// examines again on its own every file that changed since.
#include "ExportFolderAhead.h"

#include "MD5Digest2002.h"
#include "folder/FolderClaims.h"
#include "folder/ScanMemory.h"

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
// FILES is read whole once a walk has looked up one fingerprint for every
// this many rows it holds (and at least FilesReadWholeAfter): a row read
// costs the server about a tenth of a look-up.
constexpr int64_t kRowsPerLookUp = 32;
// FILES is read in this many parts: the server reads several no faster than
// one, and a part read is put together while the next one comes.
constexpr unsigned kKnownParts = 2;

}  // namespace

TFolderAhead::TFolderAhead(TSettings settings) : settings_(std::move(settings)) {
    const unsigned workers = std::max(1u, settings_.Workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

TFolderAhead::~TFolderAhead() {
    {
        TMutexLock lock(mutex_);
        stopping_ = true;
    }
    stopRead_ = true;
    wake_.NotifyAll();
    knownDone_.NotifyAll();
    for (std::thread& t : workers_) t.join();
}

bool TFolderAhead::AddPending(const TScanPath& folder) {
    if (Passed(folder.Fs.native())) return false;
    TJob& job = jobs_[folder.Fs.native()];
    if (job.State != TJob::New) return false;
    job.State = TJob::Pending;
    job.Folder = folder;
    ++pending_;
    return true;
}

TFolderAhead::TJobs::iterator TFolderAhead::Forget(TJobs::iterator it) {
    if (it->second.State == TJob::Pending) --pending_;
    if (it->second.State == TJob::Done) {
        --active_;
        filesAhead_ -= it->second.Files;
        bytesAhead_ -= it->second.Bytes;
    }
    return jobs_.erase(it);
}

void TFolderAhead::Submit(const std::vector<TScanPath>& folders) {
    size_t added = 0;
    {
        TMutexLock lock(mutex_);
        for (const TScanPath& folder : folders)
            if (AddPending(folder)) ++added;
    }
    if (added) wake_.NotifyAll();
}

std::shared_ptr<TFolderAhead::TResult> TFolderAhead::Take(const fs::path& folder) {
    TMutexLock lock(mutex_);
    auto it = jobs_.find(folder.native());
    if (it != jobs_.end() && it->second.State == TJob::Running) {
        ++waiting_;
        waitingFor_ = folder.native();
        // A worker holding it back until FILES is read goes on without.
        knownDone_.NotifyAll();
        for (;;) {
            it = jobs_.find(folder.native());
            if (it == jobs_.end() || it->second.State == TJob::Done) break;
            done_.Wait(mutex_);
        }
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
    lock.Unlock();
    if (wake) wake_.NotifyAll();
    return result;
}

bool TFolderAhead::PartWanted() const { return PartToRead() && knownReaders_ < std::max(1u, settings_.Workers / 2); }

bool TFolderAhead::WalkWaitsFor(const std::vector<TScanPath>& folders) const {
    if (!waiting_) return false;
    for (const TScanPath& f : folders)
        if (f.Fs.native() == waitingFor_) return true;
    return false;
}

void TFolderAhead::Work() {
    TLookups lookups(settings_);
    TMutexLock lock(mutex_);
    for (;;) {
        while (!stopping_ && !PartWanted() && (Full() || pending_ == 0)) wake_.Wait(mutex_);
        if (stopping_) return;
        // FILES is read in parts between folders, while the walk has
        // enough ahead of it: it is not held up by the reading.
        if (PartWanted() && !(pending_ > 0 && !Full() && active_ < kFoldersAhead / 2)) {
            ReadKnownPart(lookups);
            continue;
        }
        TBatch batch = TakeBatch();
        RunBatch(lookups, batch);
        EndBatch(lookups, batch);
    }
}

TFolderAhead::TBatch TFolderAhead::TakeBatch() {
    // The first folders the walk will reach among those waiting, a few at a
    // time: their files are looked up together.
    TBatch batch;
    for (auto it = jobs_.begin(); it != jobs_.end() && batch.Jobs.size() < kFoldersPerLookup; ++it) {
        if (it->second.State != TJob::Pending) continue;
        it->second.State = TJob::Running;
        --pending_;
        ++active_;
        batch.Jobs.push_back(&it->second);
        batch.Folders.push_back(it->second.Folder);
    }
    batch.Files.assign(batch.Jobs.size(), 0);
    batch.Bytes.assign(batch.Jobs.size(), 0);
    return batch;
}

void TFolderAhead::RunBatch(TLookups& lookups, TBatch& b) {
    mutex_.unlock();
    // Before any file is examined: what a reset deletes after this is not
    // taken for known (the walk's visit checks the generation).
    const uint64_t generation = FolderClaims::ResetGeneration();
    try {
        for (size_t i = 0; i < b.Folders.size(); ++i) {
            b.Results.push_back(std::make_shared<TResult>());
            b.Results.back()->Generation = generation;
            Examine(b.Folders[i], *b.Results.back(), b.Files[i], b.Bytes[i], b.Looked, b.Subfolders);
        }
        // While FILES is being read whole, the look-ups wait for it (the
        // worker reads a part meanwhile): asked of the server too, they
        // would slow the reading down. Those of the folder the walk waits
        // for are asked at once.
        std::shared_ptr<const TKnownKeys> known;
        bool stopping = false;
        {
            TMutexLock relock(mutex_);
            while (!stopping_ && ReadingKnown() && !WalkWaitsFor(b.Folders)) {
                if (PartToRead())
                    ReadKnownPart(lookups);
                else
                    knownDone_.Wait(mutex_);
            }
            known = known_;
            stopping = stopping_;
        }
        // What was read before a reset that began since is not used;
        // nothing is looked up for a walk that ended.
        if (!stopping) lookups.LookUp(b.Looked, known && known->Generation == generation ? known.get() : nullptr);
    } catch (...) {
        // The walk examines these folders itself.
        for (auto& r : b.Results) r->Checks.clear();
    }
    mutex_.lock();
}

void TFolderAhead::EndBatch(TLookups& lookups, TBatch& b) {
    // Jobs are only erased by Take, which waits for a running job it takes
    // and leaves running ones the walk passed.
    for (size_t i = 0; i < b.Jobs.size(); ++i) {
        TJob& job = *b.Jobs[i];
        job.Result = i < b.Results.size() ? std::move(b.Results[i]) : nullptr;
        job.Files = b.Files[i];
        job.Bytes = b.Bytes[i];
        filesAhead_ += b.Files[i];
        bytesAhead_ += b.Bytes[i];
        job.State = TJob::Done;
        if (Passed(job.Folder.Fs.native())) Forget(jobs_.find(job.Folder.Fs.native()));
    }
    if (waiting_) done_.NotifyAll();
    size_t added = 0;
    for (const TScanPath& folder : b.Subfolders)
        if (AddPending(folder)) ++added;
    if (added > 1) wake_.NotifyAll();
    keysLooked_ += b.Looked.size();
    // A walk that has looked this many up reads what FILES holds in one
    // go, the workers a part each.
    if (!knownRead_ && keysLooked_ >= settings_.FilesReadWholeAfter) StartReadingKnown(lookups);
}

void TFolderAhead::StartReadingKnown(TLookups& lookups) {
    knownRead_ = true;
    // What an earlier walk of this process read is kept while no FILES row
    // was deleted since (rows added since are asked for as before).
    mutex_.unlock();
    std::shared_ptr<const TKnownKeys> kept = TFilesAnswers::Process().Whole(settings_.DatabaseName);
    mutex_.lock();
    if (kept) {
        known_ = std::move(kept);
        knownDone_.NotifyAll();
        return;
    }
    if (filesLast_ == kFilesLastUnknown) {
        mutex_.unlock();
        int64_t last = -1;
        try {
            last = lookups.LastFilesId();
        } catch (...) {
        }
        mutex_.lock();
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
    const uint64_t removals = TFilesAnswers::Now().Removals;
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
    knownBuilding_->Removals = removals;
    wake_.NotifyAll();
}

void TFolderAhead::ReadKnownPart(TLookups& lookups) {
    const size_t part = knownNextPart_++;
    const int64_t low = knownBounds_[part], high = knownBounds_[part + 1] - 1;
    // Room for the rows the part's IDs leave place for, as far as the last
    // ID read (IDs are unique), and a little for rows added since.
    const int64_t span = std::min(high, filesLast_) - std::max<int64_t>(low, 0) + 1;
    const size_t room = static_cast<size_t>(std::max<int64_t>(0, span)) + 1024;
    const size_t most = settings_.FilesReadWholeMost;
    ++knownReaders_;
    mutex_.unlock();
    std::shared_ptr<TKnownKeys> read;
    try {
        read = lookups.ReadKnown(low, high, most, std::min(room, most), stopRead_);
    } catch (...) {
        read.reset();
    }
    mutex_.lock();
    --knownReaders_;
    if (!knownBuilding_) return;   // another part failed
    if (!read || knownBuilding_->Size() + read->Size() > most) {
        knownBuilding_.reset();
        knownDone_.NotifyAll();
        return;
    }
    // The part is kept as it was read, never copied.
    for (auto& p : read->Parts) knownBuilding_->Parts.push_back(std::move(p));
    knownBuilding_->Others.insert(read->Others.begin(), read->Others.end());
    read.reset();
    if (--knownPartsLeft_ > 0) return;
    std::shared_ptr<TKnownKeys> known = std::move(knownBuilding_);
    knownSorting_ = true;
    const uint64_t generation = knownGeneration_;
    mutex_.unlock();
    known->Sort();
    known->Generation = generation;
    TFilesAnswers::Process().KeepWhole(settings_.DatabaseName, known);
    mutex_.lock();
    known_ = std::move(known);
    knownSorting_ = false;
    readWhole_ = true;
    knownDone_.NotifyAll();
}

std::shared_ptr<const TKnownKeys> TFolderAhead::Known(uint64_t generation) {
    TMutexLock lock(mutex_);
    return known_ && known_->Generation == generation ? known_ : nullptr;
}

bool TFolderAhead::ReadWhole() {
    TMutexLock lock(mutex_);
    return readWhole_;
}

bool TFolderAhead::Full() const {
    // Room for a whole batch, so that a worker woken has one to take.
    return active_ + kFoldersPerLookup > kFoldersAhead || filesAhead_ >= kFilesAhead || bytesAhead_ >= kBytesAhead;
}

// What the walk's visit does before its files' decisions: whether the folder
// counts as changed, then each file's status and fingerprints (the look-ups
// follow for the whole batch).
void TFolderAhead::Examine(const TScanPath& folder, TResult& result, size_t& files, int64_t& bytes,
                           std::vector<TFileCheck*>& looked, std::vector<TScanPath>& subfolders) const {
    FolderFiles::TOpenFolder open(folder.Fs);
    if (!open.Exists()) return;
    std::vector<TFolderEntry> entries;
    auto listed = [&](bool foldersOnly) {
        open.List(entries, foldersOnly);
        for (const TFolderEntry& e : entries)
            if (e.IsDir) subfolders.push_back(folder.Child(e.FsName));
    };
    TDateTime last = 0;
    auto known = settings_.ReadTimes->find(MD5StringHex(folder.Ansi));
    if (known != settings_.ReadTimes->end()) {
        try {
            last = ParseFolderReadTime(known->second);
        } catch (const std::exception&) {
            last = 0;
        }
    }
    if (last != 0 && !settings_.Look.ChangedSince(open, folder.Ansi, last)) {
        listed(true);
        return;
    }
    listed(false);
    const time_t now = time(nullptr);
    for (const TFolderEntry& e : entries) {
        // Only documents are examined ahead (the walk takes another file's
        // status itself).
        if (e.IsDir || !IsDocumentName(e.Name)) continue;
        TFileCheck check;
        check.Prepared = true;
        if (!settings_.Look.ExamineFile(folder.Child(e.FsName), e, false, now, check, &open)) continue;
        ++files;
        bytes += check.Info.Size;
        // Elements of the map keep their place as it grows.
        looked.push_back(&(result.Checks[e.FsName] = std::move(check)));
    }
}

// ---- FILES look-ups on a connection of the worker's own ----

TFolderAhead::TLookups::~TLookups() {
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

void TFolderAhead::TLookups::Connect() {
    if (!db_.Connected()) {
        db_.DatabaseName = settings_.DatabaseName;
        db_.Params = settings_.DatabaseParams;
        // Kept open between the walks of this process, as the walk's own.
        db_.ReuseAttachment = true;
        OpenOneAtATime(db_);
        tr_ = std::make_unique<TKivIBTransaction>(&db_);
        // As the walk's own look-ups: every execution sees the latest commits.
        tr_->Params = {"read_committed", "rec_version", "read", "nowait"};
    }
    if (!tr_->InTransaction()) tr_->StartTransaction();
}

int64_t TFolderAhead::TLookups::LastFilesId() {
    Connect();
    TWkIBSQL sql(&db_, tr_.get());
    sql.SetSQL("select gen_id(GEN_FILES_ID, 0) from RDB$DATABASE");
    sql.ExecQuery();
    const int64_t last = sql.Eof() ? -1 : sql.Fields(0).AsInt64();
    sql.Close();
    return last;
}

std::shared_ptr<TKnownKeys> TFolderAhead::TLookups::ReadKnown(int64_t low, int64_t high, size_t most,
                                                              size_t room, const std::atomic<bool>& stop) {
    Connect();
    auto known = std::make_shared<TKnownKeys>();
    known->Parts.emplace_back();
    known->Parts.back().reserve(room);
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
            known->Add(hash);
        }
    }
    sql.Close();
    return known;
}

std::vector<bool> TFolderAhead::TLookups::HaveKeys(const std::vector<std::string>& keys) {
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

void TFolderAhead::TLookups::LookUp(const std::vector<TFileCheck*>& all, const TKnownKeys* known) {
    SettleChecks(all, known, [this](const std::vector<std::string>& keys) {
        return TFilesAnswers::Process().HaveKeys(settings_.DatabaseName, keys,
                                                 [this](const std::vector<std::string>& open) { return HaveKeys(open); });
    });
}
