#include "folder/FolderWalk.h"

#include "KivText.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"
#include "folder/ExportFolder.h"
#include "folder/FolderClaims.h"
#include "folder/ScanMemory.h"

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;
using FolderFiles::TFolderEntry;
using FolderFiles::TScanPath;

namespace {

// A folder open for looking at its files by name; -1 when it cannot be opened.
struct TFolderFd {
    int Fd;
    explicit TFolderFd(const fs::path& folder, bool open = true)
        : Fd(open ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1) {}
    ~TFolderFd() {
        if (Fd >= 0) close(Fd);
    }
    TFolderFd(const TFolderFd&) = delete;
    TFolderFd& operator=(const TFolderFd&) = delete;
};

// The folder's claim, released when the visit that took it ends (also by
// an error).
struct TFolderClaim {
    std::string Folder;
    bool Held = false;
    ~TFolderClaim() {
        if (Held) FolderClaims::FolderTempRelease(Folder);
    }
};

// The visit's listing still holds: it was taken less than a second ago,
// outside the synchronised drive (where files arrive without touching the
// folder), and the folder's own times did not move since.
bool VisitListingHolds(const std::string& folder, const TVisitFiles* visit, const TFolderLook& look) {
    if (!visit || !visit->Folder || !visit->Entries || !visit->Checks ||
        visit->Checks->size() != visit->Entries->size() || look.IsGDrivePath(folder))
        return false;
    if (std::chrono::steady_clock::now() - visit->At >= std::chrono::seconds(1)) return false;
    timespec modified{}, created{};
    bool hasCreated = false;
    if (!visit->Folder->Times(modified, created, hasCreated)) return false;
    return SameTime(modified, visit->Modified) && hasCreated == visit->HasCreated &&
           (!hasCreated || SameTime(created, visit->Created));
}

// Files changed less than this before a folder was listed may change again
// within the same clock tick without their status moving.
constexpr int kRacySeconds = 2;

// The folder's key among the passed folders: its path's fingerprint.
TDigest16 FolderKey(const std::string& folder) { return Digest16OfText(folder); }

}  // namespace

bool AllFilesKnown(const std::string& folder, const TVisitFiles* visit, const TRecordedKeys& recorded,
                   const TFolderLook& look, const THaveKeys& haveKeys) {
    TScanPath path = TScanPath::FromAnsi(folder);
    // When the visit listed the folder and took every file's status a
    // moment ago, and the folder is unchanged since, what it found holds;
    // otherwise the folder is listed again and what the visit found out
    // about a file holds while the file is unchanged.
    const bool holds = VisitListingHolds(folder, visit, look);
    std::vector<TFolderEntry> listed;
    if (!holds && !FolderFiles::ListFolder(path.Fs, listed)) return true;
    const std::vector<TFolderEntry>& entries = holds ? *visit->Entries : listed;
    // The files the visit examined are looked at from the folder, by name.
    const TFolderFd dir(path.Fs, !holds);
    const bool visited = visit && visit->Entries && visit->Checks;
    size_t v = 0;
    // What the visit found out about the i-th file, while it holds.
    auto seenAt = [&](size_t i) -> const TFileCheck* {
        if (holds) {
            const TFileCheck& c = (*visit->Checks)[i];
            return c.Walked && c.Fingerprinted ? &c : nullptr;
        }
        if (!visited) return nullptr;
        // Both listings are in name order.
        const std::vector<TFolderEntry>& seen = *visit->Entries;
        const TFolderEntry& e = entries[i];
        while (v < seen.size() && seen[v].FsName < e.FsName) ++v;
        if (v >= seen.size() || v >= visit->Checks->size() || seen[v].FsName != e.FsName) return nullptr;
        const TFileCheck& c = (*visit->Checks)[v];
        FolderFiles::TFileInfo info;
        return c.Fingerprinted && FolderFiles::GetFileInfoAt(dir.Fd, e.FsName, info) && info.SameAs(c.Info) ? &c
                                                                                                             : nullptr;
    };
    std::vector<std::string> keys;   // content and path fingerprints of the files to look up
    for (size_t i = 0; i < entries.size(); ++i) {
        const TFolderEntry& e = entries[i];
        if (e.IsDir) continue;
        std::string content, pathHash;
        if (const TFileCheck* seen = seenAt(i)) {
            if (seen->KnownContent || seen->KnownPath) continue;
            content = seen->ContentHash;
            pathHash = seen->PathHash;
        } else {
            // Its status taken by name from the open folder: a fingerprint
            // taken before is used while the file is unchanged.
            TScanPath file = path.Child(e.FsName);
            const int fd = holds ? visit->Folder->Fd() : dir.Fd;
            FolderFiles::TFileInfo status;
            const bool hasStatus = fd >= 0 && FolderFiles::GetFileInfoAt(fd, e.FsName, status);
            content = FileFingerprint(file, hasStatus ? &status : nullptr);
            pathHash = MD5StringHex(file.Ansi);
        }
        if (recorded.Has(content) || recorded.Has(pathHash)) continue;
        keys.push_back(content);
        keys.push_back(pathHash);
    }
    const std::vector<bool> found = haveKeys(keys);
    for (size_t i = 0; i + 1 < keys.size(); i += 2)
        if (!found[i] && !found[i + 1]) return false;
    return true;
}

// One folder's visit: what the walk knows of it while it is in it.
struct TFolderWalk::TVisit {
    explicit TVisit(const TScanPath& folder) : Folder(folder), Open(folder.Fs) { Claim.Folder = folder.Ansi; }
    const TScanPath& Folder;
    FolderFiles::TOpenFolder Open;
    TFolderClaim Claim;
    uint64_t Generation = 0;   // FolderClaims::ResetGeneration() when the visit began
    bool Read = false, Excluded = false;
    bool ClaimedElsewhere = false;   // a file was passed because another task took it
    bool Complete = true;            // no file was left unsettled
    bool HandedOver = false;         // a file went to the document step
    int FolderDocuments = 0;
    std::vector<TFolderEntry> Entries;
    std::vector<TFileCheck> Checks;   // by entry, for a folder that is read
    TVisitFiles Listing;              // its open folder and times just before it was listed
    // Its listing and files' statuses as taken ahead of the walk, when they
    // still hold (TStatusAhead::Holds); null when the walk listed it.
    std::shared_ptr<TStatusAhead::TListing> Ahead;
    // A folder read: the clock and FILES answers' stamp just before it was
    // listed, and whether its files are passed as before (PassesAsBefore)
    // or were all passed with nothing to do.
    timespec ListedAt{};
    TFilesAnswers::TStamp Stamp;
    TPassedFolders::TPassed Passed;
    bool Passing = false;
    bool OnlyPassed = true;
    time_t Now = 0;
    size_t Next = 0;          // entries from here on are still to come
    bool Submitted = false;   // its subfolders went to the read-ahead, or none are to go
};

// A file's path, made only when needed: most files of a re-read are known.
struct TFolderWalk::TFilePath {
    TFilePath(const TScanPath& folder, const std::string& fsName) : folder_(folder), fsName_(fsName) {}
    const TScanPath& Get() {
        if (!path_) path_ = folder_.Child(fsName_);
        return *path_;
    }

private:
    const TScanPath& folder_;
    const std::string& fsName_;
    std::optional<TScanPath> path_;
};

TFolderWalk::TFolderWalk(TdmExportFolder& module, TUpload& task, const TStart& start)
    : m_(module),
      task_(task),
      capture_(module.IsCaptureMode()),
      look_(module.Look()),
      startIndex_(start.StartIndex),
      storedIndex_(start.StoredIndex),
      tableIndex_(start.TableIndex),
      writer_(TWalkWriter::TTarget{module.Context.LocalDatabaseName, module.Context.LocalDatabaseParams,
                                   module.Context.LocalDbLock, module.KindName(), task.Folder, task.Instancia,
                                   module.FTransaction.OnCommit}) {}

TFolderWalk::~TFolderWalk() = default;

bool TFolderWalk::FilesReadWhole() const { return folderAhead_ && folderAhead_->ReadWhole(); }

void TFolderWalk::Run(const TScanPath& root) {
    // One read of every folder's read time instead of one per folder: a
    // time that another scan records during this walk is seen by the next.
    // A capture walk visits one folder and reads its time alone.
    if (!capture_) LoadReadTimes();
    lastFlush_ = std::chrono::steady_clock::now();
    try {
        Visit(root);
    } catch (...) {
        EndAfterFailure();
        throw;
    }
}

void TFolderWalk::Finish(bool backToTop) {
    // Nothing to write when the walk started at the top.
    if (backToTop && storedIndex_ != 0) SaveIndex(0);
    SubmitWrites(false);
}

std::string TFolderWalk::LinePrefix() const {
    return "GUIA:[" + IntToStr(task_.Instancia) + "](" + IntToStr(task_.UpIndex) + ")(" + IntToStr(documentCount_) +
           "): ";
}

std::string TFolderWalk::FolderLine(const TVisit& v, const char* what) const {
    return LinePrefix() + what + " Inicio/Index[" + IntToStr(startIndex_) + "/" + IntToStr(counter_) +
           "] FileTemp[" + IntToStr(FolderClaims::FileTempCount()) + "] FolderTemp[" +
           IntToStr(FolderClaims::FolderTempCount()) + "] " + v.Folder.Ansi + "/";
}

// ---- Visits ----

void TFolderWalk::Visit(const TScanPath& folder) {
    // What was read ahead of this visit, if anything.
    std::shared_ptr<TFolderAhead::TResult> ahead = folderAhead_ ? folderAhead_->Take(folder.Fs) : nullptr;
    std::shared_ptr<TStatusAhead::TListing> listed = statusAhead_ ? statusAhead_->Take(folder.Fs) : nullptr;
    if (documentCount_ >= MaxUploadDocuments || m_.TotalBytes >= MaxUploadBytes || task_.Stop) return;
    TVisit v(folder);
    if (!v.Open.Exists()) return;
    v.Generation = FolderClaims::ResetGeneration();
    ++counter_;
    DecideVisitedFolder(v);
    ListVisit(v, std::move(ahead), std::move(listed));
    // Its subfolders, and those of the folders it is in, are read ahead
    // from the time the walk wants that.
    visits_.push_back(&v);
    SubmitWalkAhead();
    VisitEntries(v);
    visits_.pop_back();
    EndVisit(v);
}

void TFolderWalk::DecideVisitedFolder(TVisit& v) {
    const bool passedOver = counter_ < startIndex_;
    bool heldElsewhere = false;
    if (!passedOver) {
        heldElsewhere = FolderClaims::FolderTempClaim(v.Folder.Ansi);
        v.Claim.Held = !heldElsewhere;
    }
    const bool logThis = counter_ % 1000 == 0;
    TFolderFacts facts;
    facts.Visiting = !passedOver && !heldElsewhere;
    if (facts.Visiting) {
        if (logThis) m_.ShowInMonitor(FolderLine(v, "Analisando pasta"));
        TDateTime last = 0;
        try {
            last = ReadTime(v.Folder.Ansi);
        } catch (const std::exception&) {
            last = 0;
        }
        try {
            facts.Changed = last == 0 || look_.ChangedSince(v.Open, v.Folder.Ansi, last);
        } catch (const std::exception&) {
            facts.Changed = true;
        }
    } else if (logThis) {
        m_.ShowInMonitor(FolderLine(v, "Pula pasta"));
    }
    std::string rule;
    facts.RuleMatches = facts.Changed && m_.FindExceptionRule(v.Folder.Ansi, rule);
    const TFolderDecision decision = DecideFolder(facts);
    v.Read = decision.Read;
    v.Excluded = decision.Excluded;
    if (v.Excluded && m_.Settings.Debug)
        m_.ShowInMonitor(LinePrefix() + "Pula pasta Inicio/Index[" + IntToStr(startIndex_) + "/" +
                         IntToStr(counter_) + "\"" + v.Folder.Ansi + "\" por exceção.");
}

void TFolderWalk::ListVisit(TVisit& v, std::shared_ptr<TFolderAhead::TResult> ahead,
                            std::shared_ptr<TStatusAhead::TListing> listed) {
    // An unread folder is listed only for its subfolders, and not at all
    // when those are not entered either.
    const bool lists = v.Read || !(v.Excluded || capture_);
    if (v.Read) {
        clock_gettime(CLOCK_REALTIME, &v.ListedAt);
        v.Stamp = TFilesAnswers::Now();
        v.Listing.At = std::chrono::steady_clock::now();
        if (v.Open.Times(v.Listing.Modified, v.Listing.Created, v.Listing.HasCreated)) v.Listing.Folder = &v.Open;
    }
    // The listing taken ahead, while the folder is as it was listed: the
    // listing counts as made when it was (the files' times are judged
    // against that), and the files' statuses were taken after it.
    if (lists && listed && !look_.IsGDrivePath(v.Folder.Ansi) &&
        TStatusAhead::Holds(*listed, v.Open.Fd(), kRacySeconds, m_.Options.StatusAheadMostAge)) {
        v.Ahead = std::move(listed);
        ++foldersListedAhead_;
        if (v.Read) {
            v.ListedAt = v.Ahead->ListedAt;
            v.Listing.At = v.Ahead->At;
            v.Entries = v.Ahead->Entries;
        } else {
            for (const TFolderEntry& e : v.Ahead->Entries)
                if (e.IsDir) v.Entries.push_back(e);
        }
    } else if (lists) {
        v.Open.List(v.Entries, !v.Read);
    }
    v.Now = time(nullptr);
    SubmitStatusAhead(v);
    v.Checks.resize(v.Read ? v.Entries.size() : 0);
    v.Submitted = v.Excluded || capture_;
    v.Passing = PassesAsBefore(v);
    if (v.Passing) {
        TPassedFolders::Process().CountPass();
        return;
    }
    // Files examined ahead before any reset that began since are taken as
    // examined here; the walk's decisions below stay its own.
    if (!v.Read || !ahead || ahead->Generation != v.Generation || v.Generation % 2 != 0 || capture_) return;
    for (size_t i = 0; i < v.Entries.size(); ++i) {
        if (v.Entries[i].IsDir) continue;
        auto it = ahead->Checks.find(v.Entries[i].FsName);
        if (it != ahead->Checks.end()) v.Checks[i] = std::move(it->second);
    }
    ++foldersReadAhead_;
}

void TFolderWalk::VisitEntries(TVisit& v) {
    for (size_t i = 0; i < v.Entries.size(); ++i) {
        const TFolderEntry& entry = v.Entries[i];
        v.Next = i + 1;
        if (entry.IsDir) {
            if (v.Excluded || capture_) continue;
            Visit(v.Folder.Child(entry.FsName));
            // A subfolder that filled the upload ends this listing too.
            if (documentCount_ >= MaxUploadDocuments) break;
            continue;
        }
        if (task_.Stop) break;
        if (!v.Read || v.Passing) continue;
        if (!FileStep(v, i)) break;
    }
    // What was recognised ahead for files the walk did not hand over is dropped.
    for (TFileCheck& check : v.Checks) DropAhead(check);
}

bool TFolderWalk::FileStep(TVisit& v, size_t i) {
    TFilePath file(v.Folder, v.Entries[i].FsName);
    TFileFacts facts;
    if (!GatherFileFacts(v, i, file, facts)) {
        v.OnlyPassed = false;
        return true;
    }
    TFileAction action = DecideFile(facts);
    if (action == TFileAction::AskFiles) {
        facts.Files = FilesAnswer(v, i, file) ? TFileFacts::TFiles::Known : TFileFacts::TFiles::Unknown;
        action = DecideFile(facts);
    }
    if (action != TFileAction::Pass || !v.Checks[i].HashError.empty()) v.OnlyPassed = false;
    return ActOnFile(v, i, action, file);
}

bool TFolderWalk::GatherFileFacts(TVisit& v, size_t i, TFilePath& file, TFileFacts& facts) {
    const TFolderEntry& entry = v.Entries[i];
    if (!v.Checks[i].Prepared) {
        PrepareChecks(v, i);
        SubmitWalkAhead();
    }
    RecogniseAhead(v, i);
    TFileCheck& check = v.Checks[i];
    FolderFiles::TFileInfo info;
    // The files' status is taken from the open folder, by name.
    if (!(v.Open.IsOpen() ? FolderFiles::GetFileInfoAt(v.Open.Fd(), entry.FsName, info)
                          : FolderFiles::GetFileInfo(file.Get().Fs, info)))
        return false;
    if (!check.HasInfo || !info.SameAs(check.Info)) {
        // Changed since it was examined ahead: examined again on its own.
        DropAhead(check);
        check = TFileCheck();
        check.Prepared = true;
        if (!IsDocumentName(entry.Name)) {
            // Nothing to fingerprint: its status is all there is to know.
            check.HasInfo = true;
            check.Info = info;
        } else {
            if (look_.ExamineFile(file.Get(), entry, capture_, v.Now, check, &v.Open)) LookUpChecks({&check});
            if (!check.HasInfo) return false;
        }
    }
    check.Walked = true;
    facts.Capture = capture_;
    facts.Settling = FolderFiles::IsSettling(info, v.Now, look_.QuietSeconds());
    facts.Document = IsDocumentName(entry.Name);
    facts.Size = info.Size;
    facts.UploadBytes = m_.TotalBytes;
    return true;
}

bool TFolderWalk::FilesAnswer(TVisit& v, size_t i, TFilePath& file) {
    const TFileCheck& check = v.Checks[i];
    if (!check.HashError.empty()) {
        const std::string& path = file.Get().Ansi;
        size_t slash = path.find_last_of('/');
        m_.LogToFile("Erro tentando utilizar MD5File: " + path.substr(0, slash) + "/" + path.substr(slash + 1) +
                     " erro:" + check.HashError);
    }
    // Known when the look-up ahead found it, this walk recorded it, or
    // FILES holds it now (a row another module committed since).
    return FilesKnows(check, capture_, recorded_) || KnownNow(v.Checks, i);
}

bool TFolderWalk::ActOnFile(TVisit& v, size_t i, TFileAction action, TFilePath& file) {
    const TFolderEntry& entry = v.Entries[i];
    const TFileCheck& check = v.Checks[i];
    switch (action) {
    case TFileAction::LeaveSettling:
        // Still being copied or written: taken by a later scan.
        leftSettlingFile_ = true;
        v.Complete = false;
        return true;
    case TFileAction::Pass:
    case TFileAction::AskFiles:
        return true;
    case TFileAction::SetAsideInvalid:
        m_.SetAside(file.Get(), entry, ReturnFolders::Invalidos, "(não é uma extensão recibo)",
                    entry.Name + " movido para: ");
        return true;
    case TFileAction::SetAsideTooBig:
        m_.SetAside(file.Get(), entry, ReturnFolders::MuitoGrandes, "", entry.Name + " > 60Mb, movido para: ");
        return true;
    case TFileAction::SetAsideSent:
        m_.SetAside(file.Get(), entry, ReturnFolders::JaEnviados, "(recibo já enviado)",
                    entry.Name + " Hash: " + check.ContentHash + " já existe o hash, movido para: ");
        return true;
    case TFileAction::RecordTooBig:
        RecordSettled(check.ContentHash, file.Get().Ansi + ": > 60Mb.", v.Generation);
        return true;
    case TFileAction::StopAtLimit:
        stoppedAtLimit_ = true;
        return false;
    case TFileAction::HandOver:
        break;
    }
    if (FolderClaims::FileTempClaim(check.ContentHash)) {
        v.ClaimedElsewhere = true;
        return true;
    }
    v.HandedOver = true;
    HandOver(v, i, file.Get());
    if (documentCount_ < MaxUploadDocuments) return true;
    stoppedAtLimit_ = true;
    if (capture_) OfferNextDocuments(v, i + 1);
    return false;
}

void TFolderWalk::EndVisit(TVisit& v) {
    TVisitFacts facts;
    facts.Read = v.Read;
    facts.Excluded = v.Excluded;
    facts.Capture = capture_;
    facts.Stopped = task_.Stop;
    facts.SaveIndexAllowed = task_.SaveIndex;
    facts.TaskFolder = v.Folder.Ansi == task_.Folder;
    facts.ClaimedElsewhere = v.ClaimedElsewhere;
    facts.Complete = v.Complete;
    facts.FolderDocuments = v.FolderDocuments;
    facts.WalkDocuments = documentCount_;
    const TVisitEnd end = DecideVisitEnd(facts);
    if (end.SaveIndex) SaveIndex(counter_);
    if (v.Passing) {
        // Found not all known under the same answers: it still is not.
        if (end.MarkRead && !v.Passed.NotAllKnown && MarkRead(v.Folder.Ansi, nullptr, v.Generation))
            TPassedFolders::Process().Forget(FolderKey(v.Folder.Ansi));
        return;
    }
    if (!end.MarkRead) {
        if (v.Read) KeepWhenPassed(v, false, false);
        return;
    }
    if (!v.Read) {
        MarkRead(v.Folder.Ansi, nullptr, FolderClaims::ResetGeneration());
        return;
    }
    TVisitFiles files;
    files.Entries = &v.Entries;
    files.Checks = &v.Checks;
    // A visit that recognised a file took a while: files may have changed
    // meanwhile and are looked at again.
    if (!v.HandedOver) {
        files.Folder = v.Listing.Folder;
        files.Modified = v.Listing.Modified;
        files.Created = v.Listing.Created;
        files.HasCreated = v.Listing.HasCreated;
        files.At = v.Listing.At;
    }
    KeepWhenPassed(v, true, MarkRead(v.Folder.Ansi, &files, v.Generation));
}

bool TFolderWalk::PassesAsBefore(TVisit& v) {
    // A capture walk moves files; held records of this walk answer for
    // files as FILES does not yet.
    if (!v.Read || capture_ || !v.Open.IsOpen() || !recorded_.Empty()) return false;
    TPassedFolders::TPassed& kept = v.Passed;
    if (!TPassedFolders::Process().Find(m_.Context.LocalDatabaseName, FolderKey(v.Folder.Ansi), kept)) return false;
    if (kept.QuietSeconds != look_.QuietSeconds() || kept.Stamp.Removals != v.Stamp.Removals ||
        kept.Stamp.Additions != v.Stamp.Additions)
        return false;
    // The files' statuses as taken after the listing ahead, with their
    // fingerprint taken there.
    if (v.Ahead) {
        if (!v.Ahead->AllInfos) return false;
        for (size_t i = 0; i < v.Entries.size(); ++i)
            if (!v.Entries[i].IsDir && FolderFiles::IsSettling(v.Ahead->Infos[i], v.Now, look_.QuietSeconds()))
                return false;
        return v.Ahead->Print == kept.Listing;
    }
    TListingPrint print;
    for (const TFolderEntry& e : v.Entries) {
        if (e.IsDir) continue;
        FolderFiles::TFileInfo info;
        if (!FolderFiles::GetFileInfoAt(v.Open.Fd(), e.FsName, info) ||
            FolderFiles::IsSettling(info, v.Now, look_.QuietSeconds()))
            return false;
        print.Add(e.FsName, info);
    }
    return print.Digest() == kept.Listing;
}

void TFolderWalk::KeepWhenPassed(TVisit& v, bool askedKnown, bool allKnown) {
    const TDigest16 key = FolderKey(v.Folder.Ansi);
    const TFilesAnswers::TStamp now = TFilesAnswers::Now();
    bool passed = v.OnlyPassed && !v.HandedOver && v.Complete && !v.ClaimedElsewhere && v.FolderDocuments == 0 &&
                  !allKnown && recorded_.Empty() && v.Open.IsOpen() && now.Removals == v.Stamp.Removals &&
                  now.Additions == v.Stamp.Additions;
    // Every file walked, each last changed well before the listing.
    TListingPrint print;
    for (size_t i = 0; passed && i < v.Entries.size(); ++i) {
        if (v.Entries[i].IsDir) continue;
        const TFileCheck& c = v.Checks[i];
        passed = c.Walked && c.HasInfo && SettledBefore(v.ListedAt, kRacySeconds, {c.Info.Modified, c.Info.Changed});
        print.Add(v.Entries[i].FsName, c.Info);
    }
    if (!passed) {
        TPassedFolders::Process().Forget(key);
        return;
    }
    TPassedFolders::TPassed kept;
    kept.Listing = print.Digest();
    kept.Stamp = v.Stamp;
    kept.QuietSeconds = look_.QuietSeconds();
    kept.NotAllKnown = askedKnown;
    TPassedFolders::Process().Keep(m_.Context.LocalDatabaseName, key, kept);
}

// ---- The document step ----

void TFolderWalk::HandOver(TVisit& v, size_t i, const TScanPath& file) {
    const TFolderEntry& entry = v.Entries[i];
    TFileCheck& check = v.Checks[i];
    const std::string where = "Inicio/Index[" + IntToStr(startIndex_) + "/" + IntToStr(counter_) + "]";
    m_.ShowInMonitor(LinePrefix() + where + " OCR em :..." + file.Ansi);
    TRecognitionResult r;
    if (check.HasAhead) {
        TRecognitionAhead::TResult done = check.Ahead.Result.get();
        DropAhead(check);
        // The recogniser's reports, where they come when it runs here.
        for (const std::string& line : done.Log) m_.LogToFile(line);
        r = std::move(done.Result);
    } else {
        r = m_.Recogniser->Recognise(file.Fs.string(), m_.Settings.UseLumetra, m_.Settings.Documento);
    }
    m_.ShowInMonitor(LinePrefix() + where + " Término OCR em :..." + file.Ansi);
    if (r.OcrEngine == 2) m_.LogToFile(file.Ansi);
    // The program's end may have cut the recognition short (its OCR runs
    // are ended): nothing is decided about the file, the next start takes it.
    if (m_.ProgramEnding()) {
        v.Complete = false;
        return;
    }

    if (m_.IsDocumentAccepted(r.Guia)) {
        Collect(v, file, r.Guia, check.ContentHash);
        return;
    }
    if (capture_) {
        m_.SetAside(file, entry, ReturnFolders::NaoReconhecidos, "", entry.Name + " não reconhecido, movido para: ");
        return;
    }
    const bool isXml = UpperCase(FolderFiles::FileExt(file.Ansi)) == ".XML";
    if (isXml || (!Trim(r.Text).empty() && !Trim(r.OcrText).empty()))
        RecordSettled(check.ContentHash, file.Ansi + ": Não reconhecido.", v.Generation);
    else
        v.Complete = false;
}

void TFolderWalk::Collect(TVisit& v, const TScanPath& file, const TGuia& guia, const std::string& fingerprint) {
    TCollectedDocument doc;
    doc.Guia = guia;
    auto bytes = std::make_shared<std::string>();
    if (!FolderFiles::ReadWholeFile(file.Fs, *bytes)) return;
    // The bytes that go out must be the ones the walk fingerprinted.
    if (MD5StringHex(*bytes) != fingerprint) return;
    doc.Guia.Conteudo = bytes;
    doc.Path = file.Ansi;
    doc.FsPath = file.Fs;
    doc.Fingerprint = fingerprint;
    m_.SentHashes.push_back(fingerprint);
    if (documentCount_ > 0) items_ += ",";
    items_ += m_.BuildDocumentJson(doc.Guia, fingerprint, doc.Path);
    ++documentCount_;
    ++v.FolderDocuments;
    m_.TotalBytes += static_cast<int64_t>(bytes->size());
    m_.Documents.push_back(std::move(doc));
    task_.DocumentCount = documentCount_;
}

// ---- FILES look-ups ----

void TFolderWalk::PrepareChecks(TVisit& v, size_t from) {
    // A few files ahead of the walk, not the whole folder: a walk that
    // stops at ten documents reads little more than it takes.
    constexpr size_t kAhead = TdmCustomExportData::FilesKeysPerStatement / 2;
    std::vector<TFileCheck*> looked;
    for (size_t i = from; i < v.Entries.size() && looked.size() < kAhead; ++i) {
        if (v.Entries[i].IsDir || v.Checks[i].Prepared) continue;
        TFileCheck& check = v.Checks[i];
        check.Prepared = true;
        // Another file has nothing to examine but its status, which the
        // walk takes when it reaches it.
        if (!IsDocumentName(v.Entries[i].Name)) continue;
        if (look_.ExamineFile(v.Folder.Child(v.Entries[i].FsName), v.Entries[i], capture_, v.Now, check, &v.Open))
            looked.push_back(&check);
    }
    LookUpChecks(looked);
}

void TFolderWalk::LookUpChecks(const std::vector<TFileCheck*>& all) {
    // Folders with files to look up ahead: they are worth reading ahead.
    if (!all.empty() && m_.Options.FolderAheadThreads > 0 && !capture_) aheadWanted_ = true;
    // Content fingerprints in FILES as read whole ahead of the walk, since
    // the last reset, need not be asked for.
    std::shared_ptr<const TKnownKeys> known;
    if (folderAhead_) known = folderAhead_->Known(FolderClaims::ResetGeneration());
    SettleChecks(all, known.get(), [this](const std::vector<std::string>& keys) { return m_.FilesHaveKeysKept(keys); });
}

bool TFolderWalk::KnownNow(std::vector<TFileCheck>& checks, size_t at) {
    // The answer for a file looked up with an earlier one holds while no
    // FILES write of this process ended since, and for a second (writes of
    // other processes); otherwise this file and the candidates after it
    // are looked up again together.
    TFileCheck& check = checks[at];
    const auto now = std::chrono::steady_clock::now();
    if (check.Rechecked && check.RecheckWrites == TdmCustomExportData::FilesWriteCount() &&
        now - check.RecheckTime < std::chrono::seconds(1))
        return check.RecheckedKnown;
    const uint64_t writes = TdmCustomExportData::FilesWriteCount();
    std::vector<TFileCheck*> looked;
    std::vector<std::string> keys;
    for (size_t j = at; j < checks.size() && looked.size() < TdmCustomExportData::FilesKeysPerStatement / 4; ++j) {
        TFileCheck& c = checks[j];
        if (j > at) {
            if (!c.Prepared || !c.Fingerprinted || c.Info.Size > MaxUploadBytes) continue;
            if (FilesKnows(c, capture_, recorded_)) continue;
        }
        const bool contentOnly = capture_ && c.ContentHash != c.PathHash;
        looked.push_back(&c);
        keys.push_back(c.ContentHash);
        keys.push_back(contentOnly ? c.ContentHash : c.PathHash);
    }
    const std::vector<bool> found = m_.FilesHaveKeys(keys);
    for (size_t k = 0; k < looked.size(); ++k) {
        looked[k]->Rechecked = true;
        looked[k]->RecheckedKnown = found[2 * k] || found[2 * k + 1];
        looked[k]->RecheckWrites = writes;
        looked[k]->RecheckTime = now;
    }
    return check.RecheckedKnown;
}

// ---- Recognition ahead ----

void TFolderWalk::RecogniseAhead(TVisit& v, size_t from) {
    if (m_.Options.RecognitionThreads < 2 || !m_.Recogniser || task_.Stop) return;
    for (size_t j = from; j < v.Entries.size(); ++j) {
        // The walk enters a subfolder before the files after it: they wait.
        if (v.Entries[j].IsDir) break;
        TFileCheck& c = v.Checks[j];
        if (!c.Prepared) break;
        if (!c.Fingerprinted || c.HasAhead) continue;
        if (FilesKnows(c, capture_, recorded_) || c.Info.Size > MaxUploadBytes) continue;
        // Room as if every document ahead were collected: no more than the
        // walk can take.
        if (documentCount_ + aheadDocuments_ >= MaxUploadDocuments) break;
        if (m_.TotalBytes + aheadBytes_ + c.Info.Size > MaxUploadBytes) break;
        if (FolderClaims::FileTempHas(c.ContentHash)) continue;
        const std::string fsPath = v.Folder.Child(v.Entries[j].FsName).Fs.string();
        // Started by the capture task before this one for the same content.
        if (!capture_ ||
            !RecognitionHandOver::Take(*m_.Recogniser, {fsPath, c.ContentHash}, m_.Settings.UseLumetra, m_.Settings.Documento, c.Ahead))
            c.Ahead = m_.RecognitionAhead().Submit(fsPath, m_.Settings.UseLumetra, m_.Settings.Documento);
        c.HasAhead = true;
        ++aheadDocuments_;
        aheadBytes_ += c.Info.Size;
    }
}

void TFolderWalk::DropAhead(TFileCheck& check) {
    if (!check.HasAhead) return;
    check.HasAhead = false;
    check.Ahead.Cancelled->store(true);
    --aheadDocuments_;
    aheadBytes_ -= check.Info.Size;
}

void TFolderWalk::OfferNextDocuments(const TVisit& v, size_t from) {
    // The next task of the capture folder starts where this upload ended:
    // what it will hand to the document step, as far as the look-up ahead
    // knows, is recognised while this task uploads and files.
    if (m_.Options.RecognitionThreads < 2 || !m_.Recogniser || task_.Stop) return;
    std::vector<RecognitionHandOver::TFile> files;
    int64_t bytes = 0;
    for (size_t j = from; j < v.Entries.size() && files.size() < static_cast<size_t>(MaxUploadDocuments); ++j) {
        const TFileCheck& c = v.Checks[j];
        if (v.Entries[j].IsDir || !c.Prepared || !c.Fingerprinted || c.HasAhead) continue;
        if (FilesKnows(c, true, recorded_)) continue;
        if (FolderClaims::FileTempHas(c.ContentHash)) continue;
        if (bytes + c.Info.Size > MaxUploadBytes) break;
        bytes += c.Info.Size;
        files.push_back({v.Folder.Child(v.Entries[j].FsName).Fs.string(), c.ContentHash});
    }
    if (!files.empty())
        RecognitionHandOver::Offer(m_.Recogniser, m_.Options.RecognitionThreads, files, m_.Settings.UseLumetra, m_.Settings.Documento);
}

// ---- Folders read ahead ----

void TFolderWalk::SubmitWalkAhead() {
    if (!aheadWanted_) return;
    for (TVisit* v : visits_) {
        if (v->Submitted) continue;
        v->Submitted = true;
        SubmitFoldersAhead(*v);
    }
}

void TFolderWalk::SubmitFoldersAhead(TVisit& v) {
    std::vector<TScanPath> folders;
    for (size_t i = v.Next; i < v.Entries.size(); ++i)
        if (v.Entries[i].IsDir) folders.push_back(v.Folder.Child(v.Entries[i].FsName));
    if (folders.empty()) return;
    if (!folderAhead_)
        folderAhead_ = std::make_unique<TFolderAhead>(TFolderAhead::TSettings{
            look_, readTimes_, m_.Context.LocalDatabaseName, m_.Context.LocalDatabaseParams,
            m_.Options.FilesReadWholeAfter, m_.Options.FilesReadWholeMost, m_.Options.FolderAheadThreads});
    folderAhead_->Submit(folders);
}

void TFolderWalk::SubmitStatusAhead(const TVisit& v) {
    if (capture_ || v.Excluded || m_.Options.StatusAheadThreads == 0) return;
    std::vector<TScanPath> folders;
    for (const TFolderEntry& e : v.Entries)
        if (e.IsDir) folders.push_back(v.Folder.Child(e.FsName));
    if (folders.empty()) return;
    if (!statusAhead_) statusAhead_ = std::make_unique<TStatusAhead>(m_.Options.StatusAheadThreads);
    statusAhead_->Submit(folders);
}

// ---- Read times and held writes ----

void TFolderWalk::LoadReadTimes() {
    auto times = std::make_shared<TFolderReadTimes>();
    TKivIBTransaction tr(&m_.FDataBase);
    // Read-only: the end of a read-write transaction is a write to disk.
    tr.Params = {"read_committed", "rec_version", "read", "nowait"};
    tr.StartTransaction();
    TWkIBSQL sql(&m_.FDataBase, &tr);
    sql.SetSQL("select HASH, DATA_HORA from FOLDERS");
    for (sql.ExecQuery(); !sql.Eof(); sql.Next()) (*times)[sql.Fields(0).AsString()] = sql.Fields(1).AsString();
    sql.Close();
    tr.Rollback();
    readTimes_ = std::move(times);
}

TDateTime TFolderWalk::ReadTime(const std::string& folder) {
    if (!readTimes_) return m_.GetFolderReadTime(folder);
    auto it = readTimes_->find(MD5StringHex(folder));
    return it == readTimes_->end() ? 0 : ParseFolderReadTime(it->second);
}

bool TFolderWalk::MarkRead(const std::string& folder, const TVisitFiles* visit, uint64_t generation) {
    if (!AllFilesKnown(folder, visit, recorded_, look_,
                       [this](const std::vector<std::string>& keys) { return m_.FilesHaveKeysKept(keys); }))
        return false;
    held_.ReadTimes.push_back({folder, FolderReadTimeNow(), generation});
    FlushWhenDue();
    return true;
}

void TFolderWalk::SaveIndex(int index) {
    held_.HasIndex = true;
    held_.Index = index;
    storedIndex_ = index;
    FlushWhenDue();
}

void TFolderWalk::RecordSettled(const std::string& key, const std::string& note, uint64_t generation) {
    held_.Files.push_back({key, note, generation});
    recorded_.Add(key);
    FlushWhenDue();
}

void TFolderWalk::FlushWhenDue() {
    // A monitored walk commits its batches while it goes on (one at a time,
    // in order), so they come smaller: a re-read of a large tree does not
    // wait for thousands of read times at its end.
    const bool inBackground = !capture_;
    if (std::chrono::steady_clock::now() - lastFlush_ >= std::chrono::seconds(2) || held_.Files.size() >= 500 ||
        held_.ReadTimes.size() >= (inBackground ? 1024u : 5000u))
        SubmitWrites(inBackground);
}

void TFolderWalk::SubmitWrites(bool inBackground) {
    // The batch before this one is committed (or failed) first.
    writer_.Wait();
    lastFlush_ = std::chrono::steady_clock::now();
    if (held_.Empty()) return;
    TWalkBatch batch = std::move(held_);
    held_ = TWalkBatch();
    const bool writeIndex = batch.HasIndex && batch.Index != tableIndex_;
    if (batch.Files.empty() && batch.ReadTimes.empty() && !writeIndex) return;
    // A batch that fails ends the walk (its error comes at the next batch
    // or the walk's end); the resume position it holds is taken as written.
    if (writeIndex) tableIndex_ = batch.Index;
    if (inBackground)
        writer_.CommitInBackground(std::move(batch), writeIndex);
    else
        writer_.Commit(batch, writeIndex, m_.FDataBase, m_.FTransaction);
}

void TFolderWalk::EndAfterFailure() {
    try {
        // After a batch that failed nothing more is written, as when the
        // walk met the failure itself.
        if (writer_.Failed())
            writer_.Wait();
        else
            SubmitWrites(false);
    } catch (...) {
        // The walk already failed; what was held is read again later.
    }
}
