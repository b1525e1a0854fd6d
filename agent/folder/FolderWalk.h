#pragma once
// One walk of a scan task's folder tree. What the walk knows lives here and
// goes with it: the folders it is in with their listings and the checks of
// their files, the writes it holds back, the folders it reads ahead, the
// read times it read when it started. The module (TdmExportFolder) keeps
// the settings, the connections and the upload the walk fills.
//
// For each folder the walk gathers facts (claims, read time, change test,
// exception rule), DecideFolder turns them into what to do, and the visit
// does it; for each file likewise with DecideFile (FileDecision.h), and at
// the end of the visit with DecideVisitEnd. Gathering reads the disk and
// FILES; deciding reads nothing; acting moves files, holds writes and
// hands documents to recognition.
//
// Threads: see ExportFolder.h. A walk is made, run and destroyed on its
// task's worker thread; the threads it starts are stopped and joined before
// it is gone.
#include "folder/ExportFolderAhead.h"
#include "folder/FileDecision.h"
#include "folder/FolderChecks.h"
#include "folder/FolderFiles.h"
#include "folder/FolderLook.h"
#include "folder/StatusAhead.h"
#include "folder/WalkWrites.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class TdmExportFolder;
struct TUpload;

// What a visit found out about its folder's files, for the check made
// before its read time is held: its listing and checks, and its open
// folder with the times taken just before it was listed (a folder whose
// times are unchanged a moment later holds what the visit listed).
struct TVisitFiles {
    const std::vector<FolderFiles::TFolderEntry>* Entries = nullptr;
    const std::vector<TFileCheck>* Checks = nullptr;
    const FolderFiles::TOpenFolder* Folder = nullptr;   // null: the listing is not to be reused
    timespec Modified{}, Created{};
    bool HasCreated = false;
    std::chrono::steady_clock::time_point At;
};

// Whether FILES (or the walk's own held rows) knows every file of the
// folder. A missing or empty folder counts as known. With a visit, what it
// found out about a file holds while the file is unchanged, and its whole
// listing while the folder is (within a second, outside the synchronised
// drive); otherwise the folder is listed and fingerprinted again.
bool AllFilesKnown(const std::string& folder, const TVisitFiles* visit, const TRecordedKeys& recorded,
                   const TFolderLook& look, const THaveKeys& haveKeys);

class TFolderWalk {
public:
    // The resume position the walk starts from, and what the table holds.
    struct TStart {
        int StartIndex = 0;    // folders counted before it are passed over
        int StoredIndex = -1;  // as read (0 when the table holds none); -1 when not read
        int TableIndex = -1;   // the row's position; -1 when the table holds none or it was not read
    };
    TFolderWalk(TdmExportFolder& module, TUpload& task, const TStart& start);
    // Stops the read-ahead workers and waits for the batch writer.
    ~TFolderWalk();
    TFolderWalk(const TFolderWalk&) = delete;
    TFolderWalk& operator=(const TFolderWalk&) = delete;

    // Walks the task's folder. When the walk fails, what it held is
    // committed (unless a batch of it failed) and the error goes on.
    void Run(const FolderFiles::TScanPath& root);
    // Commits what the walk holds, with the resume position back at the top
    // when backToTop.
    void Finish(bool backToTop);

    int DocumentCount() const { return documentCount_; }
    const std::string& Items() const { return items_; }
    bool StoppedAtLimit() const { return stoppedAtLimit_; }
    bool LeftSettlingFile() const { return leftSettlingFile_; }
    int FoldersReadAhead() const { return foldersReadAhead_; }
    int FoldersListedAhead() const { return foldersListedAhead_; }
    bool FilesReadWhole() const;

private:
    struct TVisit;     // one folder's visit (FolderWalk.cpp)
    struct TFilePath;  // a file's path, made when first needed

    // ---- Visits: gather, decide, act ----
    void Visit(const FolderFiles::TScanPath& folder);
    void DecideVisitedFolder(TVisit& v);
    void ListVisit(TVisit& v, std::shared_ptr<TFolderAhead::TResult> ahead,
                   std::shared_ptr<TStatusAhead::TListing> listed);
    void VisitEntries(TVisit& v);
    // A folder read whose listing and files' statuses are as when a walk
    // last passed all its files, under the same FILES answers: its files
    // are passed again without examining each (TPassedFolders).
    bool PassesAsBefore(TVisit& v);
    // After a visit that examined its files: kept as passed when it
    // passed them all with nothing to do, else forgotten.
    void KeepWhenPassed(TVisit& v, bool askedKnown, bool allKnown);
    // One file of a folder that is read; false when the listing stops there.
    bool FileStep(TVisit& v, size_t i);
    // Its status (examined again when it changed since it was examined
    // ahead) as facts; false when it has none.
    bool GatherFileFacts(TVisit& v, size_t i, TFilePath& file, TFileFacts& facts);
    // Whether FILES knows it, asked now when the look-up ahead did not.
    bool FilesAnswer(TVisit& v, size_t i, TFilePath& file);
    bool ActOnFile(TVisit& v, size_t i, TFileAction action, TFilePath& file);
    void EndVisit(TVisit& v);
    // The document step: recognised, then collected, set aside or settled.
    void HandOver(TVisit& v, size_t i, const FolderFiles::TScanPath& file);
    void Collect(TVisit& v, const FolderFiles::TScanPath& file, const TGuia& guia, const std::string& fingerprint);
    std::string LinePrefix() const;
    std::string FolderLine(const TVisit& v, const char* what) const;

    // ---- FILES look-ups ----
    void PrepareChecks(TVisit& v, size_t from);
    void LookUpChecks(const std::vector<TFileCheck*>& checks);
    // Whether FILES holds the file now (a row committed since the look-up
    // ahead), looked up with the candidates after it in one statement.
    bool KnownNow(std::vector<TFileCheck>& checks, size_t at);

    // ---- Recognition ahead ----
    // Hands the files the walk is going to give the document step, from
    // `from` on in this folder, to recognition ahead, as far as the upload's
    // limits leave room for them.
    void RecogniseAhead(TVisit& v, size_t from);
    void DropAhead(TFileCheck& check);
    // In capture mode, after a full upload: offers the files the next task
    // will take, from `from` on, for recognition while this task uploads
    // (RecognitionHandOver).
    void OfferNextDocuments(const TVisit& v, size_t from);

    // ---- Folders read ahead ----
    // The subfolders still to come of the folders the walk is in go to the
    // workers, from the time the walk wants that.
    void SubmitWalkAhead();
    void SubmitFoldersAhead(TVisit& v);
    // The subfolders of a folder just listed go to the status workers.
    void SubmitStatusAhead(const TVisit& v);

    // ---- Read times and held writes ----
    void LoadReadTimes();
    TDateTime ReadTime(const std::string& folder);
    // Whether FILES knows every file of the folder (its read time is then held).
    bool MarkRead(const std::string& folder, const TVisitFiles* visit, uint64_t generation);
    void SaveIndex(int index);
    void RecordSettled(const std::string& key, const std::string& note, uint64_t generation);
    void FlushWhenDue();
    // Hands the held writes over as one batch: committed here, or on the
    // writer's thread while the walk goes on (at most one at a time).
    void SubmitWrites(bool inBackground);
    // After a failure: commits what is held unless a batch failed.
    void EndAfterFailure();

    TdmExportFolder& m_;
    TUpload& task_;
    const bool capture_;
    const TFolderLook look_;
    const int startIndex_;
    int storedIndex_;
    int tableIndex_;
    // Counts and the upload's items.
    int counter_ = 0;   // folders entered
    int documentCount_ = 0;
    std::string items_;
    bool stoppedAtLimit_ = false;     // the upload filled up with files left to read
    bool leftSettlingFile_ = false;   // a file was left because it was still changing
    int foldersReadAhead_ = 0;        // folders whose files were found examined ahead
    int foldersListedAhead_ = 0;      // folders whose listing was taken ahead
    // Documents being recognised ahead of the walk and their bytes.
    int aheadDocuments_ = 0;
    int64_t aheadBytes_ = 0;
    // The visits the walk is in, outermost first.
    std::vector<TVisit*> visits_;
    // Folder fingerprint -> DATA_HORA as read when a monitored walk started.
    std::shared_ptr<const TFolderReadTimes> readTimes_;
    // Held writes.
    TWalkBatch held_;
    TRecordedKeys recorded_;
    std::chrono::steady_clock::time_point lastFlush_;
    TWalkWriter writer_;
    // Folders read ahead, once the walk met a folder whose files it had to
    // look up; declared last: its workers stop first.
    bool aheadWanted_ = false;
    std::unique_ptr<TFolderAhead> folderAhead_;
    // Listings and files' statuses taken ahead (monitored walks), from the
    // first folder with subfolders on.
    std::unique_ptr<TStatusAhead> statusAhead_;
};
