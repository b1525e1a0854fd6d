#include "folder/ExportFolder.h"
#include "folder/ExportFolderAhead.h"

#include "ControleUtils.h"
#include "KivText.h"
#include "KivTypes.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"
#include "export/ExportText.h"
#include "folder/FolderClaims.h"
#include "ground/OcrPatterns.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using FolderFiles::TFolderEntry;
using FolderFiles::TScanPath;

namespace {

constexpr char kExceptionFile[] = "excecao_pastas.ini";
constexpr char kReadTimeFormat[] = "dd/mm/yyyy hh:nn:ss";

std::recursive_mutex& FallbackLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::string JoinAnsi(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string AmountText(Currency v) {
    if (v == 0) return "0";
    bool neg = v < 0;
    uint64_t a = neg ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    std::string s = std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        std::string f = std::to_string(frac + 10000).substr(1);
        while (!f.empty() && f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return neg ? "-" + s : s;
}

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

// Releases a folder claim when the visit that took it ends, also by an error.
struct TClaimGuard {
    std::string Folder;
    bool Held = false;
    ~TClaimGuard() {
        if (Held) FolderClaims::FolderTempRelease(Folder);
    }
};

}  // namespace

TdmExportFolder::TdmExportFolder() {
    Modulo = ekGuia;
    Dedupe = false;
    // Scans follow each other all day (a capture drop is read ten
    // documents per task): the next task takes this task's attachment.
    FDataBase.ReuseAttachment = true;
    auto engine = std::make_shared<TEngineRecogniser>();
    engine->OnLog = [this](const std::string& text) { LogToFile(text); };
    Recogniser = engine;
}

TdmExportFolder::~TdmExportFolder() {
    writer_.reset();
    folderAhead_.reset();
    ahead_.reset();
    readTimeSql_.reset();
    readTransaction_.reset();
}

void TdmExportFolder::ApplySettings(const TAgentSettings& s) {
    TdmCustomExportData::ApplySettings(s);
    GDrivePrefix = s.GDrive;
    FolderLimitCount = s.FolderLimitCount;
    UseOcr = s.UseLumetra;
    if (auto* engine = dynamic_cast<TEngineRecogniser*>(Recogniser.get()))
        engine->OcrTimeLimitSeconds = s.TempoLimiteOcr;
}

bool TdmExportFolder::IsCaptureMode() const { return Upload && Upload->Folder == Upload->PastaCaptura; }

std::string TdmExportFolder::ProgramFolderPath() const {
    return ProgramFolder.empty() ? GetProgramFolder() : ProgramFolder;
}

std::string TdmExportFolder::ScanLinePrefix(const TWalk& walk) const {
    int instance = Upload ? Upload->Instancia : 0;
    int index = Upload ? Upload->UpIndex : -1;
    return "GUIA:[" + IntToStr(instance) + "](" + IntToStr(index) + ")(" + IntToStr(walk.DocumentCount) + "): ";
}

// ---- Exception rules ----

void TdmExportFolder::LoadExceptionRules() {
    rulesLoaded_ = true;
    ExceptionRules.clear();
    rulePatterns_.clear();
    fs::path file = fs::path(ProgramFolderPath()) / kExceptionFile;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ExceptionRules.push_back(line);
        rulePatterns_.push_back(Trim(line).empty()
                                    ? nullptr
                                    : std::make_unique<TRegExpr>("(" + BuildOcrRegex(line, 0, false) + ")"));
    }
}

bool TdmExportFolder::FindExceptionRule(const std::string& folder, std::string& rule) {
    if (!rulesLoaded_) LoadExceptionRules();
    for (size_t i = 0; i < ExceptionRules.size(); ++i) {
        TRegExpr* re = rulePatterns_[i].get();
        if (!re) continue;
        try {
            if (re->Exec(folder) && !Trim(re->Match(0)).empty()) {
                rule = ExceptionRules[i];
                return true;
            }
        } catch (const std::exception&) {
            // A rule that cannot run matches nothing.
        }
    }
    return false;
}

bool TdmExportFolder::IsGDrivePath(const std::string& folder) const { return Look().IsGDrivePath(folder); }

// ---- Resume position ----

int TdmExportFolder::LoadReadIndex(const std::string& root, int instance) {
    storedIndex_ = -1;
    dbIndex_ = -1;
    if (FolderLimitCount > 1 && instance == 1) return 0;
    TKivIBTransaction tr(&FDataBase);
    // Read-only: the end of a read-write transaction is a write to disk.
    tr.Params = {"read_committed", "rec_version", "read", "nowait"};
    tr.StartTransaction();
    TWkIBSQL sql(&FDataBase, &tr);
    sql.SetSQL(" select FOLDER_INDEX from FOLDERS_READ_INDEX where HASH = :HASH and INSTANCIA = :INSTANCIA");
    sql.ParamByName("HASH").AsString(MD5StringHex(root));
    sql.ParamByName("INSTANCIA").AsInteger(instance);
    sql.ExecQuery();
    int index = sql.Eof() ? 0 : sql.Fields(0).AsInteger();
    dbIndex_ = sql.Eof() ? -1 : index;
    sql.Close();
    tr.Rollback();
    storedIndex_ = index;
    return index;
}

void TdmExportFolder::SaveReadIndex(const std::string& root, int instance, int index) {
    if (walking_ && Upload && root == Upload->Folder && instance == Upload->Instancia) {
        walkWrites_.HasIndex = true;
        walkWrites_.Index = index;
        storedIndex_ = index;
        FlushWalkWritesWhenDue();
        return;
    }
    const std::string hash = MD5StringHex(root);
    WithLocalDb([&](TWkIBSQL& sql) {
        sql.SetSQL(" select ID from FOLDERS_READ_INDEX where HASH = :HASH and INSTANCIA = :INSTANCIA");
        sql.ParamByName("HASH").AsString(hash);
        sql.ParamByName("INSTANCIA").AsInteger(instance);
        sql.ExecQuery();
        bool found = !sql.Eof();
        sql.Close();
        if (found) {
            sql.SetSQL(" update FOLDERS_READ_INDEX set FOLDER_INDEX = :FOLDER_INDEX where HASH = :HASH and "
                       "INSTANCIA = :INSTANCIA ");
        } else {
            sql.SetSQL(" insert into FOLDERS_READ_INDEX (HASH, FOLDER, FOLDER_INDEX, INSTANCIA ) values (:HASH, "
                       ":FOLDER, :FOLDER_INDEX, :INSTANCIA )");
            sql.ParamByName("FOLDER").AsString(FolderColumnText(root));
        }
        sql.ParamByName("HASH").AsString(hash);
        sql.ParamByName("INSTANCIA").AsInteger(instance);
        sql.ParamByName("FOLDER_INDEX").AsInteger(index);
        sql.ExecQuery();
    });
    if (Upload && root == Upload->Folder && instance == Upload->Instancia) storedIndex_ = dbIndex_ = index;
}

// ---- Writes of the walk ----

void TdmExportFolder::RecordSettled(const std::string& key, const std::string& note, uint64_t generation) {
    if (!walking_) {
        FilesRecord(key, note);
        return;
    }
    walkWrites_.Files.push_back({key, note, generation});
    recorded_.Add(key);
    FlushWalkWritesWhenDue();
}

void TdmExportFolder::FlushWalkWritesWhenDue() {
    // A monitored walk commits its batches while it goes on (one at a time,
    // in order), so they come smaller: a re-read of a large tree does not
    // wait for thousands of read times at its end.
    const bool ahead = !IsCaptureMode();
    if (std::chrono::steady_clock::now() - lastFlush_ >= std::chrono::seconds(2) || walkWrites_.Files.size() >= 500 ||
        walkWrites_.ReadTimes.size() >= (ahead ? 1024u : 5000u))
        SubmitWalkWrites(ahead);
}

void TdmExportFolder::FlushWalkWrites() {
    SubmitWalkWrites(false);
}

void TdmExportFolder::SubmitWalkWrites(bool inBackground) {
    // The batch before this one is committed (or failed) first.
    writer_->Wait();
    lastFlush_ = std::chrono::steady_clock::now();
    if (walkWrites_.Empty()) return;
    TWalkBatch w = std::move(walkWrites_);
    walkWrites_ = TWalkBatch();
    const bool writeIndex = w.HasIndex && w.Index != dbIndex_ && Upload;
    if (w.Files.empty() && w.ReadTimes.empty() && !writeIndex) return;
    // A batch that fails ends the walk (its error comes at the next batch
    // or the walk's end); the resume position it holds is taken as written.
    if (writeIndex) dbIndex_ = w.Index;
    if (inBackground)
        writer_->CommitInBackground(std::move(w), writeIndex);
    else
        writer_->Commit(w, writeIndex, FDataBase, FTransaction);
}

void TdmExportFolder::LoadFolderReadTimes() {
    auto times = std::make_shared<TFolderReadTimes>();
    TKivIBTransaction tr(&FDataBase);
    tr.Params = {"read_committed", "rec_version", "read", "nowait"};
    tr.StartTransaction();
    TWkIBSQL sql(&FDataBase, &tr);
    sql.SetSQL("select HASH, DATA_HORA from FOLDERS");
    for (sql.ExecQuery(); !sql.Eof(); sql.Next())
        (*times)[sql.Fields(0).AsString()] = sql.Fields(1).AsString();
    sql.Close();
    tr.Rollback();
    readTimes_ = std::move(times);
}

TDateTime TdmExportFolder::GetFolderReadTime(const std::string& folder) {
    if (readTimes_) {
        auto it = readTimes_->find(MD5StringHex(folder));
        return it == readTimes_->end() ? 0 : ParseFolderReadTime(it->second);
    }
    if (!readTimeSql_) {
        readTransaction_ = std::make_unique<TKivIBTransaction>(&FDataBase);
        readTransaction_->Params = {"read_committed", "rec_version", "read", "nowait"};
        readTimeSql_ = std::make_unique<TWkIBSQL>(&FDataBase, readTransaction_.get());
        readTimeSql_->SetSQL(" select DATA_HORA from FOLDERS where HASH = :HASH");
    }
    std::string text;
    bool found = false;
    try {
        // read_committed: every execution sees what other scans committed.
        if (!readTransaction_->InTransaction()) readTransaction_->StartTransaction();
        readTimeSql_->ParamByName("HASH").AsString(MD5StringHex(folder));
        readTimeSql_->ExecQuery();
        found = !readTimeSql_->Eof();
        if (found) text = Trim(readTimeSql_->Fields(0).AsString());
        readTimeSql_->Close();
    } catch (...) {
        readTimeSql_.reset();
        readTransaction_.reset();
        throw;
    }
    if (!found) return 0;
    return ParseFolderReadTime(text);
}

void TdmExportFolder::MarkFolderRead(const std::string& folder) {
    const uint64_t generation = visitChecks_ ? checkGeneration_ : FolderClaims::ResetGeneration();
    if (!AllFilesKnown(folder)) return;
    if (walking_) {
        walkWrites_.ReadTimes.push_back({folder, FormatDateTime(kReadTimeFormat, AddHours(Now(), -4)), generation});
        FlushWalkWritesWhenDue();
        return;
    }
    const std::string hash = MD5StringHex(folder);
    WithLocalDb([&](TWkIBSQL& sql) {
        const std::string when = FormatDateTime(kReadTimeFormat, AddHours(Now(), -4));
        sql.SetSQL("select 1 as CREATED from FOLDERS where HASH = :HASH");
        sql.ParamByName("HASH").AsString(hash);
        sql.ExecQuery();
        bool found = !sql.Eof();
        sql.Close();
        if (found) {
            sql.SetSQL(" update FOLDERS set DATA_HORA = :DATA_HORA where HASH = :HASH");
        } else {
            sql.SetSQL(" insert into FOLDERS (HASH, FOLDER, DATA_HORA) values (:HASH, :FOLDER, :DATA_HORA)");
            sql.ParamByName("FOLDER").AsString(FolderColumnText(folder));
        }
        sql.ParamByName("HASH").AsString(hash);
        sql.ParamByName("DATA_HORA").AsString(when);
        sql.ExecQuery();
    });
}

bool TdmExportFolder::FolderChangedSince(const std::string& folder, TDateTime time) const {
    return Look().FolderChangedSince(folder, time);
}

std::string TdmExportFolder::ContentFingerprint(const TScanPath& file, bool logError) {
    try {
        return MD5FileHex(file.Fs.string());
    } catch (const std::exception& e) {
        if (logError) {
            size_t slash = file.Ansi.find_last_of('/');
            LogToFile("Erro tentando utilizar MD5File: " + file.Ansi.substr(0, slash) + "/" +
                      file.Ansi.substr(slash + 1) + " erro:" + e.what());
        }
        return MD5StringHex(file.Ansi);
    }
}

bool TdmExportFolder::VisitListingHolds(const std::string& folder) const {
    // Synchronised drives put files in without touching the folder.
    const TVisitListing& v = visitListing_;
    if (!v.Folder || !visitEntries_ || !visitChecks_ || visitChecks_->size() != visitEntries_->size() ||
        IsGDrivePath(folder))
        return false;
    if (std::chrono::steady_clock::now() - v.At >= std::chrono::seconds(1)) return false;
    timespec modified{}, created{};
    bool hasCreated = false;
    if (!v.Folder->Times(modified, created, hasCreated)) return false;
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return same(modified, v.Modified) && hasCreated == v.HasCreated && (!hasCreated || same(created, v.Created));
}

bool TdmExportFolder::AllFilesKnown(const std::string& folder) {
    TScanPath path = TScanPath::FromAnsi(folder);
    // When the visit listed the folder and took every file's status a
    // moment ago, and the folder is unchanged since, what it found holds;
    // otherwise the folder is listed again and what the visit found out
    // about a file holds while the file is unchanged.
    const bool holds = VisitListingHolds(folder);
    std::vector<TFolderEntry> listed;
    if (!holds && !FolderFiles::ListFolder(path.Fs, listed)) return true;
    const std::vector<TFolderEntry>& entries = holds ? *visitEntries_ : listed;
    // The files the visit examined are looked at from the folder, by name.
    const TFolderFd dir(path.Fs, !holds);
    const bool visited = visitEntries_ && visitChecks_;
    size_t v = 0;
    // What the visit found out about the i-th file, while it holds.
    auto seenAt = [&](size_t i) -> const TFileCheck* {
        if (holds) {
            const TFileCheck& c = (*visitChecks_)[i];
            return c.Walked && c.Fingerprinted ? &c : nullptr;
        }
        if (!visited) return nullptr;
        // Both listings are in name order.
        const TFolderEntry& e = entries[i];
        while (v < visitEntries_->size() && (*visitEntries_)[v].FsName < e.FsName) ++v;
        if (v >= visitEntries_->size() || v >= visitChecks_->size() || (*visitEntries_)[v].FsName != e.FsName)
            return nullptr;
        const TFileCheck& c = (*visitChecks_)[v];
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
            TScanPath file = path.Child(e.FsName);
            content = ContentFingerprint(file, false);
            pathHash = MD5StringHex(file.Ansi);
        }
        if (recorded_.Has(content) || recorded_.Has(pathHash)) continue;
        keys.push_back(content);
        keys.push_back(pathHash);
    }
    const std::vector<bool> found = FilesHaveKeys(keys);
    for (size_t i = 0; i + 1 < keys.size(); i += 2)
        if (!found[i] && !found[i + 1]) return false;
    return true;
}

// ---- The walk ----

std::string TdmExportFolder::BuildData() {
    if (!Upload) throw EKivException("Erro: tarefa não informada.");
    const std::string root = Upload->Folder;
    TScanPath rootPath = TScanPath::FromAnsi(root);
    std::error_code ec;
    if (!fs::is_directory(rootPath.Fs, ec)) {
        std::string text = "Erro: Pasta \"" + root + "\" não existe.";
        LogToFile(text);
        throw EKivException(text);
    }
    LoadExceptionRules();
    Upload->StartTick = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count());
    Upload->StartIndex = LoadReadIndex(root, Upload->Instancia);
    Upload->SaveIndex = true;
    if (Debug) {
        std::string line = "GUIA [" + IntToStr(Upload->Instancia) + "] Index(" + IntToStr(Upload->UpIndex) +
                           ")Inciar leitura TempList com:" + IntToStr(FolderClaims::FileTempCount());
        LogToFile(line);
        ShowInMonitor(line + " Folder index: " + IntToStr(Upload->StartIndex));
    }
    TWalk walk;
    walk.StartIndex = Upload->StartIndex;
    // One read of every folder's read time instead of one per folder: a
    // time that another scan records during this walk is seen by the next.
    // A capture walk visits one folder and reads its time alone.
    if (!IsCaptureMode()) LoadFolderReadTimes();
    struct TReadEnd {
        TdmExportFolder& m;
        ~TReadEnd() {
            // The workers reading ahead use the read times: they stop first.
            if (m.folderAhead_) m.FilesReadWhole = m.folderAhead_->ReadWhole();
            m.folderAhead_.reset();
            m.folderAheadWanted_ = false;
            m.readTimeSql_.reset();
            if (m.readTransaction_) m.readTransaction_->EndByDefault();
            m.readTransaction_.reset();
            m.readTimes_.reset();
        }
    } readEnd{*this};
    // The walk's writes are held back (FlushWalkWrites); on every way out
    // of the walk what it held is committed, before the upload.
    recorded_.Clear();
    walkWrites_ = TWalkBatch();
    writer_ = std::make_unique<TWalkWriter>(TWalkWriter::TTarget{
        LocalDatabaseName, LocalDatabaseParams, LocalDbLock ? LocalDbLock : &FallbackLock(), KindName(), root,
        Upload->Instancia, FTransaction.OnCommit});
    lastFlush_ = std::chrono::steady_clock::now();
    walking_ = true;
    struct TWalkEnd {
        TdmExportFolder& m;
        ~TWalkEnd() {
            if (m.walking_) {
                m.walking_ = false;
                try {
                    // After a batch that failed nothing more is written, as
                    // when the walk met the failure itself.
                    if (m.writer_->Failed())
                        m.writer_->Wait();
                    else
                        m.FlushWalkWrites();
                } catch (...) {
                    // The walk already failed; what was held is read again later.
                }
            }
            m.writer_.reset();
        }
    } walkEnd{*this};
    ScanFolder(rootPath, walk);
    Count = walk.DocumentCount;
    ShowInMonitor("GUIA [" + IntToStr(Upload->Instancia) + "] UpIndex:" + IntToStr(Upload->UpIndex) +
                  ": Encerrado com registros: " + IntToStr(Count));
    if (walk.DocumentCount > 0 || Upload->Stop || IsCaptureMode()) {
        if (RequestFoldersTimerInterval) RequestFoldersTimerInterval(60000);
    } else if (storedIndex_ != 0) {
        // Back to the top; nothing to write when the walk started there.
        SaveReadIndex(root, Upload->Instancia, 0);
    }
    FlushWalkWrites();
    walking_ = false;
    if (LeftSettlingFile && IsCaptureMode()) Upload->RecheckDelayMs = (QuietSeconds + 1) * 1000;
    if (walk.StoppedAtLimit) Upload->MoreToRead = true;
    if (walk.DocumentCount == 0) HasData = false;
    return "[" + walk.Items + "]";
}

void TdmExportFolder::PrepareChecks(const TScanPath& folder, const std::vector<TFolderEntry>& entries, size_t from,
                                    bool capture, time_t now, std::vector<TFileCheck>& checks) {
    // A few files ahead of the walk, not the whole folder: a walk that
    // stops at ten documents reads little more than it takes.
    constexpr size_t kAhead = FilesKeysPerStatement / 2;
    std::vector<TFileCheck*> looked;
    const TFolderLook look = Look();
    for (size_t i = from; i < entries.size() && looked.size() < kAhead; ++i) {
        if (entries[i].IsDir || checks[i].Prepared) continue;
        TFileCheck& check = checks[i];
        check.Prepared = true;
        if (look.ExamineFile(folder.Child(entries[i].FsName), entries[i], capture, now, check)) looked.push_back(&check);
    }
    LookUpChecks(looked);
}

void TdmExportFolder::LookUpChecks(const std::vector<TFileCheck*>& all) {
    // Folders with files to look up ahead: they are worth reading ahead.
    if (!all.empty() && walking_ && FolderAheadThreads > 0 && !IsCaptureMode()) folderAheadWanted_ = true;
    // Content fingerprints in FILES as read whole ahead of the walk, since
    // the last reset, need not be asked for.
    std::shared_ptr<const TKnownKeys> known;
    if (folderAhead_) known = folderAhead_->Known(FolderClaims::ResetGeneration());
    SettleChecks(all, known.get(), [this](const std::vector<std::string>& keys) { return FilesHaveKeys(keys); });
}

bool TdmExportFolder::KnownNow(std::vector<TFileCheck>& checks, size_t at, bool capture) {
    // The answer for a file looked up with an earlier one holds while no
    // FILES write of this process ended since, and for a second (writes of
    // other processes); otherwise this file and the candidates after it
    // are looked up again together.
    TFileCheck& check = checks[at];
    const auto now = std::chrono::steady_clock::now();
    if (check.Rechecked && check.RecheckWrites == FilesWriteCount() && now - check.RecheckTime < std::chrono::seconds(1))
        return check.RecheckedKnown;
    const uint64_t writes = FilesWriteCount();
    std::vector<TFileCheck*> looked;
    std::vector<std::string> keys;
    for (size_t j = at; j < checks.size() && looked.size() < FilesKeysPerStatement / 4; ++j) {
        TFileCheck& c = checks[j];
        const bool contentOnly = capture && c.ContentHash != c.PathHash;
        if (j > at) {
            if (!c.Prepared || !c.Fingerprinted || c.Info.Size > MaxUploadBytes) continue;
            if (FilesKnows(c, capture, recorded_)) continue;
        }
        looked.push_back(&c);
        keys.push_back(c.ContentHash);
        keys.push_back(contentOnly ? c.ContentHash : c.PathHash);
    }
    const std::vector<bool> found = FilesHaveKeys(keys);
    for (size_t k = 0; k < looked.size(); ++k) {
        looked[k]->Rechecked = true;
        looked[k]->RecheckedKnown = found[2 * k] || found[2 * k + 1];
        looked[k]->RecheckWrites = writes;
        looked[k]->RecheckTime = now;
    }
    return check.RecheckedKnown;
}

void TdmExportFolder::RecogniseAhead(const std::vector<TFolderEntry>& entries, std::vector<TFileCheck>& checks,
                                     const TScanPath& folder, size_t from, TWalk& walk, bool capture) {
    if (RecognitionThreads < 2 || !Recogniser || Upload->Stop) return;
    for (size_t j = from; j < entries.size(); ++j) {
        // The walk enters a subfolder before the files after it: they wait.
        if (entries[j].IsDir) break;
        TFileCheck& c = checks[j];
        if (!c.Prepared) break;
        if (!c.Fingerprinted || c.HasAhead) continue;
        if (FilesKnows(c, capture, recorded_) || c.Info.Size > MaxUploadBytes) continue;
        // Room as if every document ahead were collected: no more than the
        // walk can take.
        if (walk.DocumentCount + walk.AheadDocuments >= MaxUploadDocuments) break;
        if (TotalBytes + walk.AheadBytes + c.Info.Size > MaxUploadBytes) break;
        if (FolderClaims::FileTempHas(c.ContentHash)) continue;
        const std::string fsPath = folder.Child(entries[j].FsName).Fs.string();
        // Started by the capture task before this one for the same content.
        if (!capture || !RecognitionHandOver::Take(*Recogniser, {fsPath, c.ContentHash}, UseOcr, Documento, c.Ahead)) {
            if (!ahead_) ahead_ = std::make_unique<TRecognitionAhead>(Recogniser, RecognitionThreads);
            c.Ahead = ahead_->Submit(fsPath, UseOcr, Documento);
        }
        c.HasAhead = true;
        ++walk.AheadDocuments;
        walk.AheadBytes += c.Info.Size;
    }
}

void TdmExportFolder::OfferNextDocuments(const std::vector<TFolderEntry>& entries, const std::vector<TFileCheck>& checks,
                                         const TScanPath& folder, size_t from) {
    // The next task of the capture folder starts where this upload ended:
    // what it will hand to the document step, as far as the look-up ahead
    // knows, is recognised while this task uploads and files.
    if (RecognitionThreads < 2 || !Recogniser || Upload->Stop) return;
    std::vector<RecognitionHandOver::TFile> files;
    int64_t bytes = 0;
    for (size_t j = from; j < entries.size() && files.size() < static_cast<size_t>(MaxUploadDocuments); ++j) {
        const TFileCheck& c = checks[j];
        if (entries[j].IsDir || !c.Prepared || !c.Fingerprinted || c.HasAhead) continue;
        if (FilesKnows(c, true, recorded_)) continue;
        if (FolderClaims::FileTempHas(c.ContentHash)) continue;
        if (bytes + c.Info.Size > MaxUploadBytes) break;
        bytes += c.Info.Size;
        files.push_back({folder.Child(entries[j].FsName).Fs.string(), c.ContentHash});
    }
    if (!files.empty()) RecognitionHandOver::Offer(Recogniser, RecognitionThreads, files, UseOcr, Documento);
}

void TdmExportFolder::DropAhead(TFileCheck& check, TWalk& walk) {
    if (!check.HasAhead) return;
    check.HasAhead = false;
    check.Ahead.Cancelled->store(true);
    --walk.AheadDocuments;
    walk.AheadBytes -= check.Info.Size;
}

void TdmExportFolder::SubmitFoldersAhead(const TScanPath& folder, const std::vector<TFolderEntry>& entries,
                                         size_t from) {
    if (!folderAheadWanted_) return;
    std::vector<TScanPath> folders;
    for (size_t i = from; i < entries.size(); ++i)
        if (entries[i].IsDir) folders.push_back(folder.Child(entries[i].FsName));
    if (folders.empty()) return;
    if (!folderAhead_)
        folderAhead_ = std::make_unique<TFolderAhead>(TFolderAhead::TSettings{
            Look(), readTimes_, LocalDatabaseName, LocalDatabaseParams, FilesReadWholeAfter, FolderAheadThreads});
    folderAhead_->Submit(folders);
}

void TdmExportFolder::SubmitWalkAhead() {
    if (!folderAheadWanted_) return;
    for (TWalkFrame* frame : walkFrames_) {
        if (frame->Submitted) continue;
        frame->Submitted = true;
        SubmitFoldersAhead(frame->Folder, frame->Entries, frame->Next);
    }
}

std::string TdmExportFolder::ScanFolder(const TScanPath& folder, TWalk& walk) {
    // What was read ahead of this visit, if anything.
    std::shared_ptr<TFolderAhead::TResult> ahead = folderAhead_ ? folderAhead_->Take(folder.Fs) : nullptr;
    if (walk.DocumentCount >= MaxUploadDocuments || TotalBytes >= MaxUploadBytes || Upload->Stop) return {};
    FolderFiles::TOpenFolder open(folder.Fs);
    if (!open.Exists()) return {};
    const bool capture = IsCaptureMode();
    const uint64_t visitGeneration = FolderClaims::ResetGeneration();
    ++walk.Counter;
    bool read = false, excluded = false, claimedElsewhere = false, complete = true;
    int folderDocuments = 0;
    bool handedOver = false;   // a file of the folder went to the document step
    TClaimGuard claim{folder.Ansi};
    const bool passedOver = walk.Counter < walk.StartIndex;
    bool heldElsewhere = false;
    if (!passedOver) {
        heldElsewhere = FolderClaims::FolderTempClaim(folder.Ansi);
        claim.Held = !heldElsewhere;
    }
    const bool logThis = walk.Counter % 1000 == 0;
    auto folderLine = [&](const char* what) {
        return ScanLinePrefix(walk) + what + " Inicio/Index[" + IntToStr(walk.StartIndex) + "/" +
               IntToStr(walk.Counter) + "] FileTemp[" + IntToStr(FolderClaims::FileTempCount()) + "] FolderTemp[" +
               IntToStr(FolderClaims::FolderTempCount()) + "] " + folder.Ansi + "/";
    };
    if (!passedOver && !heldElsewhere) {
        if (logThis) ShowInMonitor(folderLine("Analisando pasta"));
        TDateTime last = 0;
        try {
            last = GetFolderReadTime(folder.Ansi);
        } catch (const std::exception&) {
            last = 0;
        }
        if (last == 0) {
            read = true;
        } else {
            try {
                read = Look().ChangedSince(open, folder.Ansi, last);
            } catch (const std::exception&) {
                read = true;
            }
        }
    } else if (logThis) {
        ShowInMonitor(folderLine("Pula pasta"));
    }
    std::string rule;
    if (read && FindExceptionRule(folder.Ansi, rule)) {
        excluded = true;
        read = false;
        if (Debug)
            ShowInMonitor(ScanLinePrefix(walk) + "Pula pasta Inicio/Index[" + IntToStr(walk.StartIndex) + "/" +
                          IntToStr(walk.Counter) + "\"" + folder.Ansi + "\" por exceção.");
    }

    std::vector<TFolderEntry> entries;
    // An unread folder is listed only for its subfolders, and not at all
    // when those are not entered either.
    TVisitListing listing;
    if (read) {
        listing.At = std::chrono::steady_clock::now();
        if (open.Times(listing.Modified, listing.Created, listing.HasCreated)) listing.Folder = &open;
    }
    if (read || !(excluded || capture)) open.List(entries, !read);
    const time_t now = time(nullptr);
    std::vector<TFileCheck> checks(read ? entries.size() : 0);
    // Files examined ahead before any reset that began since are taken as
    // examined here; the walk's decisions below stay its own.
    if (read && ahead && ahead->Generation == visitGeneration && visitGeneration % 2 == 0 && !capture) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].IsDir) continue;
            auto it = ahead->Checks.find(entries[i].FsName);
            if (it != ahead->Checks.end()) checks[i] = std::move(it->second);
        }
        ++FoldersReadAhead;
    }
    ahead.reset();
    // Its subfolders, and those of the folders it is in, are read ahead
    // from the time the walk wants that.
    TWalkFrame frame{folder, entries};
    frame.Submitted = excluded || capture;
    struct TFramePop {
        std::vector<TWalkFrame*>& frames;
        ~TFramePop() { frames.pop_back(); }
    };
    walkFrames_.push_back(&frame);
    TFramePop framePop{walkFrames_};
    SubmitWalkAhead();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TFolderEntry& entry = entries[i];
        frame.Next = i + 1;
        if (entry.IsDir) {
            if (excluded || capture) continue;
            ScanFolder(folder.Child(entry.FsName), walk);
            // A subfolder that filled the upload ends this listing too.
            if (walk.DocumentCount >= MaxUploadDocuments) break;
            continue;
        }
        if (Upload->Stop) break;
        if (!read) continue;
        // Its full path, made only when needed: most files of a re-read are known.
        std::optional<TScanPath> filePath;
        auto fileAt = [&]() -> const TScanPath& {
            if (!filePath) filePath = folder.Child(entry.FsName);
            return *filePath;
        };
        if (!checks[i].Prepared) {
            PrepareChecks(folder, entries, i, capture, now, checks);
            SubmitWalkAhead();
        }
        RecogniseAhead(entries, checks, folder, i, walk, capture);
        TFileCheck& check = checks[i];
        FolderFiles::TFileInfo info;
        // The files' status is taken from the open folder, by name.
        if (!(open.IsOpen() ? FolderFiles::GetFileInfoAt(open.Fd(), entry.FsName, info)
                            : FolderFiles::GetFileInfo(fileAt().Fs, info)))
            continue;
        if (!check.HasInfo || !info.SameAs(check.Info)) {
            // Changed since it was examined ahead: examined again on its own.
            DropAhead(check, walk);
            check = TFileCheck();
            check.Prepared = true;
            if (Look().ExamineFile(fileAt(), entry, capture, now, check)) LookUpChecks({&check});
            if (!check.HasInfo) continue;
        }
        check.Walked = true;
        if (FolderFiles::IsSettling(info, now, QuietSeconds)) {
            // Still being copied or written: taken by a later scan.
            LeftSettlingFile = true;
            complete = false;
            continue;
        }
        const std::string ext = UpperCase(FolderFiles::FileExt(entry.Name));
        if (ext != ".PDF" && ext != ".XML") {
            if (capture)
                SetAside(fileAt(), entry, ReturnFolders::Invalidos, "(não é uma extensão recibo)",
                         entry.Name + " movido para: ");
            continue;
        }
        if (capture && info.Size > MaxUploadBytes) {
            // Never uploaded, so never filed as already sent (even when a
            // monitored scan recorded it as too big): it waits in a folder
            // of its own.
            SetAside(fileAt(), entry, ReturnFolders::MuitoGrandes, "", entry.Name + " > 60Mb, movido para: ");
            continue;
        }
        const std::string& contentHash = check.ContentHash;
        if (!check.HashError.empty()) {
            size_t slash = fileAt().Ansi.find_last_of('/');
            LogToFile("Erro tentando utilizar MD5File: " + fileAt().Ansi.substr(0, slash) + "/" +
                      fileAt().Ansi.substr(slash + 1) + " erro:" + check.HashError);
        }
        // Known when the look-up ahead found it, this walk recorded it, or
        // FILES holds it now (a row another module committed since).
        bool known = FilesKnows(check, capture, recorded_);
        if (!known) known = KnownNow(checks, i, capture);
        if (known) {
            if (capture)
                SetAside(fileAt(), entry, ReturnFolders::JaEnviados, "(recibo já enviado)",
                         entry.Name + " Hash: " + contentHash + " já existe o hash, movido para: ");
            continue;
        }
        if (info.Size > MaxUploadBytes) {
            RecordSettled(contentHash, JoinAnsi(folder.Ansi, entry.Name) + ": > 60Mb.", visitGeneration);
            continue;
        }
        if (TotalBytes + info.Size > MaxUploadBytes) {
            walk.StoppedAtLimit = true;
            break;
        }
        if (FolderClaims::FileTempClaim(contentHash)) {
            claimedElsewhere = true;
            continue;
        }
        handedOver = true;
        DocumentStep(folder, entry, fileAt(), info.Size, contentHash, walk, folderDocuments, complete, visitGeneration,
                     check);
        if (walk.DocumentCount >= MaxUploadDocuments) {
            walk.StoppedAtLimit = true;
            if (capture) OfferNextDocuments(entries, checks, folder, i + 1);
            break;
        }
    }

    // What was recognised ahead for files the walk did not hand over is dropped.
    for (TFileCheck& check : checks) DropAhead(check, walk);
    if ((read || excluded) && folderDocuments < MaxUploadDocuments && walk.DocumentCount < MaxUploadDocuments &&
        Upload->SaveIndex && !Upload->Stop && !capture)
        SaveReadIndex(Upload->Folder, Upload->Instancia, walk.Counter);
    if ((read || excluded) && folderDocuments == 0 && !claimedElsewhere && complete && folder.Ansi != Upload->Folder &&
        !Upload->Stop && !capture) {
        struct TVisitFiles {
            TdmExportFolder& m;
            ~TVisitFiles() {
                m.visitEntries_ = nullptr;
                m.visitChecks_ = nullptr;
                m.visitListing_ = TVisitListing();
            }
        } visitFiles{*this};
        visitEntries_ = read ? &entries : nullptr;
        visitChecks_ = read ? &checks : nullptr;
        // A visit that recognised a file took a while: files may have
        // changed meanwhile and are looked at again.
        visitListing_ = read && !handedOver ? listing : TVisitListing();
        checkGeneration_ = visitGeneration;
        MarkFolderRead(folder.Ansi);
    }
    return {};
}

// ---- Documents ----

bool TdmExportFolder::IsKindSelected(int kind) const {
    if (SincronizaObrigacao && SincronizaImposto) return kind >= 1 && kind <= 73;
    if (SincronizaObrigacao) return kind >= 26 && kind <= 73;
    if (SincronizaImposto) return kind >= 1 && kind <= 25;
    return false;
}

bool TdmExportFolder::IsDocumentAccepted(const TGuia& guia) const {
    if (!IsKindSelected(guia.TipoGuia)) return false;
    if (guia.Periodo < ImpostoDesde || guia.Periodo > EncodeDate(2099, 12, 1)) return false;
    const int digits = static_cast<int>(OnlyDigits(guia.Documento).size());
    const int k = guia.TipoGuia;
    if ((k == 47 || k == 48 || k == 60) && digits >= 4) return true;
    if ((k == 41 || k == 61) && digits >= 8 && digits <= 10) return true;
    if (digits >= 11 && digits <= 14) return true;
    return digits == 8 || digits == 9;
}

std::string TdmExportFolder::BuildDocumentJson(const TGuia& guia, const std::string& fingerprint,
                                               const std::string& path) const {
    auto quoted = [](const char* name, std::string_view value) {
        return std::string("\"") + name + "\":\"" + JsonEscape(value) + "\"";
    };
    const char* kind = guia.TipoGuia < KindCount ? KindNames[guia.TipoGuia] : KindNames[0];
    return "{" + quoted("tipo_guia", kind) + "," + quoted("documento", guia.Documento) + "," +
           quoted("periodo_apuracao", FormatDateTime("yyyy-mm-dd", guia.Periodo)) + "," +
           quoted("vencimento", FormatDateTime("yyyy-mm-dd", guia.Vencimento)) + ",\"valor\":" +
           AmountText(guia.Valor) + "," + quoted("descricao", guia.Descricao) + "," + quoted("hash", fingerprint) +
           "," + quoted("filename", path) + "}";
}

void TdmExportFolder::DocumentStep(const TScanPath& folder, const TFolderEntry& entry, const TScanPath& file,
                                   int64_t size, const std::string& fingerprint, TWalk& walk, int& folderDocuments,
                                   bool& complete, uint64_t generation, TFileCheck& check) {
    (void)size;
    const std::string where = "Inicio/Index[" + IntToStr(walk.StartIndex) + "/" + IntToStr(walk.Counter) + "]";
    ShowInMonitor(ScanLinePrefix(walk) + where + " OCR em :..." + file.Ansi);
    TRecognitionResult r;
    if (check.HasAhead) {
        TRecognitionAhead::TResult done = check.Ahead.Result.get();
        DropAhead(check, walk);
        // The recogniser's reports, where they come when it runs here.
        for (const std::string& line : done.Log) LogToFile(line);
        r = std::move(done.Result);
    } else {
        r = Recogniser->Recognise(file.Fs.string(), UseOcr, Documento);
    }
    ShowInMonitor(ScanLinePrefix(walk) + where + " Término OCR em :..." + file.Ansi);
    if (r.OcrEngine == 2) LogToFile(file.Ansi);

    if (IsDocumentAccepted(r.Guia)) {
        TCollectedDocument doc;
        doc.Guia = r.Guia;
        auto bytes = std::make_shared<std::string>();
        if (!FolderFiles::ReadWholeFile(file.Fs, *bytes)) return;
        // The bytes that go out must be the ones the walk fingerprinted.
        if (MD5StringHex(*bytes) != fingerprint) return;
        doc.Guia.Conteudo = bytes;
        doc.Path = file.Ansi;
        doc.FsPath = file.Fs;
        doc.Fingerprint = fingerprint;
        SentHashes.push_back(fingerprint);
        if (walk.DocumentCount > 0) walk.Items += ",";
        walk.Items += BuildDocumentJson(doc.Guia, fingerprint, doc.Path);
        ++walk.DocumentCount;
        ++folderDocuments;
        TotalBytes += static_cast<int64_t>(bytes->size());
        Documents.push_back(std::move(doc));
        Upload->DocumentCount = walk.DocumentCount;
        return;
    }
    if (IsCaptureMode()) {
        SetAside(file, entry, ReturnFolders::NaoReconhecidos, "", entry.Name + " não reconhecido, movido para: ");
        return;
    }
    const bool isXml = UpperCase(FolderFiles::FileExt(file.Ansi)) == ".XML";
    if (isXml || (!Trim(r.Text).empty() && !Trim(r.OcrText).empty())) {
        RecordSettled(fingerprint, JoinAnsi(folder.Ansi, entry.Name) + ": Não reconhecido.", generation);
    } else {
        complete = false;
    }
}

std::unique_ptr<TMultipartForm> TdmExportFolder::CreateMultiPartFormData() {
    std::lock_guard<std::mutex> lock(FolderClaims::FormBuildLock());
    auto form = TdmCustomExportData::CreateMultiPartFormData();
    for (size_t i = 0; i < Documents.size() && static_cast<int>(i) < Count; ++i) {
        const TCollectedDocument& d = Documents[i];
        try {
            form->AddFile("file" + IntToStr(static_cast<int64_t>(i) + 1), d.Path, "multipart/form-data",
                          d.Guia.Conteudo ? *d.Guia.Conteudo : std::string());
        } catch (const std::exception&) {
            for (size_t n = 0; n < Documents.size(); ++n) {
                const TGuia& g = Documents[n].Guia;
                std::string line = std::string(g.TipoGuia < KindCount ? KindNames[g.TipoGuia] : KindNames[0]) +
                                   " File(" + IntToStr(static_cast<int64_t>(n)) + "):" + Documents[n].Path;
                LogToFile(line);
                ShowInMonitor(line);
            }
            break;
        }
    }
    return form;
}

bool TdmExportFolder::CheckResult(const std::string& reply, std::string& message) {
    bool ok = TdmCustomExportData::CheckResult(reply, message);
    if (!ok) return ok;
    message += IntToStr(Count) + " guias enviados para web.\rResultado Post: " + reply;
    const bool capture = IsCaptureMode();
    // Every confirmed document and the upload text in one commit, before
    // any file is moved: a kill before it leaves all of them to be sent
    // again, a kill after it leaves them recorded (and, in capture mode,
    // filed as already sent by the next walk).
    std::vector<const TCollectedDocument*> confirmed;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const TCollectedDocument& d : Documents) {
        if (Pos(d.Fingerprint, message) == 0) continue;
        confirmed.push_back(&d);
        rows.emplace_back(d.Fingerprint, d.Path);
    }
    rows.emplace_back(GetData(), "");
    FilesRecordAll(rows);
    UploadTextRecorded = true;
    for (const TCollectedDocument* doc : confirmed) {
        const TCollectedDocument& d = *doc;
        if (!capture) continue;
        const std::string fsName = d.FsPath.filename().string();
        const std::string name = FolderFiles::AnsiName(fsName);
        // What is filed must be what was sent.
        std::string now;
        try {
            now = MD5FileHex(d.FsPath.string());
        } catch (const std::exception&) {
        }
        if (now != d.Fingerprint) {
            WriteReturnLog(name + " mudou depois do envio, não foi movido.");
            continue;
        }
        const std::string target = ReceiptFolder(d.Guia);
        fs::path moved = MoveDocumentFile(d.FsPath, target, fsName);
        if (!moved.empty())
            WriteReturnLog(name + " Reconhecido, movido para: " + JoinAnsi(GetReturnFolder(), target) + "/");
        else
            WriteReturnLog(name + " não foi possível mover o arquivo.");
    }
    return ok;
}

// ---- Capture filing ----

std::string TdmExportFolder::GetReturnFolder() {
    std::error_code ec;
    if (Upload && !Upload->PastaRetorno.empty() &&
        fs::is_directory(FolderFiles::FsName(Upload->PastaRetorno), ec))
        return Upload->PastaRetorno;
    std::string folder = JoinAnsi(Upload ? Upload->PastaCaptura : std::string(), ReturnFolders::Retorno);
    fs::create_directories(FolderFiles::FsName(folder), ec);
    return folder;
}

std::string TdmExportFolder::ReceiptFolder(const TGuia& guia) {
    const char* kind = guia.TipoGuia < KindCount ? KindNames[guia.TipoGuia] : KindNames[0];
    return std::string(ReturnFolders::Recibos) + "/" + kind + "/" + FormatDateTime("yyyy-mm", guia.Periodo);
}

fs::path TdmExportFolder::MoveDocumentFile(const fs::path& source, const std::string& ansiFolder,
                                           const std::string& fsName) {
    fs::path folder = fs::path(FolderFiles::FsName(GetReturnFolder())) / FolderFiles::FsName(ansiFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string error;
    fs::path moved = FolderFiles::MoveToFreeName(source, folder, fsName, error);
    if (moved.empty()) LogToFile("Erro movendo " + FolderFiles::AnsiName(source.string()) + ": " + error);
    return moved;
}

void TdmExportFolder::SetAside(const TScanPath& file, const TFolderEntry& entry, const char* folderName,
                               const std::string& suffix, const std::string& logWhat) {
    std::string fsName = entry.FsName;
    if (!suffix.empty()) {
        const std::string ext = FolderFiles::FileExt(fsName);
        fsName = FolderFiles::NameWithoutExt(fsName) + FolderFiles::FsName(suffix) + ext;
    }
    fs::path moved = MoveDocumentFile(file.Fs, folderName, fsName);
    if (!moved.empty())
        WriteReturnLog(logWhat + JoinAnsi(GetReturnFolder(), folderName) + "/");
    else
        WriteReturnLog(entry.Name + " não foi possível mover o arquivo.");
}

void TdmExportFolder::WriteReturnLog(const std::string& message) {
    std::lock_guard<std::mutex> lock(FolderClaims::MoveLogLock());
    fs::path folder = fs::path(FolderFiles::FsName(GetReturnFolder())) / ReturnFolders::Log;
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path file = folder / (FormatDateTime("yyyy-mm-dd", Now()) + ".log");
    std::string line = FormatDateTime("hh:nn:ss", Now()) + ":" + message + "\r\n";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t n = write(fd, line.data(), line.size());
    (void)n;
    close(fd);
}

// ---- Reset ----

void TdmExportFolder::ResetTree(const TScanPath& folder) {
    std::vector<std::string> fingerprints;
    const std::string line = "Preparando a pasta \"" + folder.Ansi + "\" para reanalise...";
    ShowInMonitor(line);
    std::vector<TFolderEntry> entries;
    FolderFiles::ListFolder(folder.Fs, entries);
    for (const TFolderEntry& e : entries) {
        TScanPath child = folder.Child(e.FsName);
        if (e.IsDir) {
            ResetTree(child);
            continue;
        }
        ShowInMonitor(line + "\rFile: " + e.Name);
        std::string fp = ContentFingerprint(child, false);
        if (!fp.empty()) fingerprints.push_back(fp);
    }
    for (const std::string& fp : fingerprints) FilesDelete(fp);
    WithLocalDb([&](TWkIBSQL& sql) {
        sql.SetSQL("delete from FOLDERS where HASH = :HASH");
        sql.ParamByName("HASH").AsString(MD5StringHex(folder.Ansi));
        sql.ExecQuery();
    });
}

void TdmExportFolder::ReanalyseFolder(const std::string& folder) {
    // Walks that checked a folder's files before or during the reset do not
    // record its read time afterwards.
    FolderClaims::BumpResetGeneration();
    struct TResetEnd {
        ~TResetEnd() { FolderClaims::BumpResetGeneration(); }
    } resetEnd;
    ConnectDatabases();
    try {
        TScanPath path = TScanPath::FromAnsi(folder);
        std::error_code ec;
        if (fs::is_directory(path.Fs, ec)) {
            ResetTree(path);
            FolderClaims::ClearFolderTemp();
            FolderClaims::ClearFileTemp();
        }
    } catch (...) {
        DisconnectDatabases();
        throw;
    }
    DisconnectDatabases();
}
