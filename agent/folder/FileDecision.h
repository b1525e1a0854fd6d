#pragma once
// What a folder walk does with a folder and with each of its files, decided
// from values the walk gathered beforehand (FolderWalk.cpp gathers them and
// carries the decisions out). Nothing here reads the disk or the database.
#include <cstdint>

// ---- A folder ----
struct TFolderFacts {
    bool Visiting = false;      // reached its resume position and no other visit holds it
    bool Changed = false;       // no read time, or changed since (an error counts as changed)
    bool RuleMatches = false;   // an exception rule matches its path
};
struct TFolderDecision {
    bool Read = false;       // its files are examined
    bool Excluded = false;   // neither read nor descended into
};
TFolderDecision DecideFolder(const TFolderFacts& facts);

// ---- A file of a folder that is read ----
struct TFileFacts {
    bool Capture = false;
    bool Settling = false;   // written within the quiet time: maybe still being copied
    bool Document = false;   // a ".PDF" or ".XML" file
    int64_t Size = 0;
    int64_t UploadBytes = 0;   // bytes of the documents collected so far
    // Whether FILES knows the file (the walk's FilesAnswer: the look-up
    // made ahead, the walk's own records, or a look-up made now); asked only
    // when a decision needs it.
    enum class TFiles { NotAsked, Known, Unknown } Files = TFiles::NotAsked;
};
enum class TFileAction {
    LeaveSettling,     // taken by a later scan; the folder is not complete
    Pass,              // nothing to do with it
    SetAsideInvalid,   // capture: not a document ("Inválidos")
    SetAsideTooBig,    // capture: over 60 MiB ("Acima de 60Mb")
    AskFiles,          // gather what FILES answers, then decide again
    SetAsideSent,      // capture: already sent ("Já foram enviados")
    RecordTooBig,      // settled in FILES as over 60 MiB
    StopAtLimit,       // the upload has no room for it: the listing stops
    HandOver,          // claimed and given to the document step (passed when another task claimed it)
};
TFileAction DecideFile(const TFileFacts& facts);

// ---- The end of a folder's visit ----
struct TVisitFacts {
    bool Read = false, Excluded = false;
    bool Capture = false;
    bool Stopped = false;            // the task was told to stop
    bool SaveIndexAllowed = false;   // the task may save its resume position
    bool TaskFolder = false;         // the task's own folder
    bool ClaimedElsewhere = false;   // a file was passed because another task took it
    bool Complete = true;            // no file was left unsettled
    int FolderDocuments = 0;         // documents collected from this folder
    int WalkDocuments = 0;           // documents collected by the walk
};
struct TVisitEnd {
    bool SaveIndex = false;   // save the resume position at this folder
    bool MarkRead = false;    // record the folder's read time (when all its files are known)
};
TVisitEnd DecideVisitEnd(const TVisitFacts& facts);
