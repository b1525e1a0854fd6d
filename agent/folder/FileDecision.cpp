/*
 * Turns the facts a folder walk gathered into its decisions: whether a folder is read or excluded,
 * what happens to each of its files, and what is saved when the visit ends. Each function is pure
 * and depends only on the struct it is given.
 */
#include "folder/FileDecision.h"

#include "folder/FolderLook.h"

TFolderDecision DecideFolder(const TFolderFacts& f) {
    TFolderDecision d;
    // A folder that is not being visited, or has not changed, gets neither flag: it is skipped
    // without being read or marked excluded.
    if (!f.Visiting || !f.Changed) return d;
    if (f.RuleMatches)
        d.Excluded = true;
    else
        d.Read = true;
    return d;
}

TFileAction DecideFile(const TFileFacts& f) {
    using TFiles = TFileFacts::TFiles;
    if (f.Settling) return TFileAction::LeaveSettling;
    if (!f.Document) return f.Capture ? TFileAction::SetAsideInvalid : TFileAction::Pass;
    // Never uploaded, so never filed as already sent (even when a monitored
    // scan recorded it as too big): it waits in a folder of its own.
    if (f.Capture && f.Size > MaxUploadBytes) return TFileAction::SetAsideTooBig;
    if (f.Files == TFiles::NotAsked) return TFileAction::AskFiles;
    if (f.Files == TFiles::Known) return f.Capture ? TFileAction::SetAsideSent : TFileAction::Pass;
    if (f.Size > MaxUploadBytes) return TFileAction::RecordTooBig;
    // A file that fits the limit on its own can still stop the listing when the bytes already
    // collected leave no room for it.
    if (f.UploadBytes + f.Size > MaxUploadBytes) return TFileAction::StopAtLimit;
    return TFileAction::HandOver;
}

TVisitEnd DecideVisitEnd(const TVisitFacts& f) {
    TVisitEnd e;
    const bool visited = (f.Read || f.Excluded) && !f.Stopped && !f.Capture;
    e.SaveIndex = visited && f.FolderDocuments < MaxUploadDocuments && f.WalkDocuments < MaxUploadDocuments &&
                  f.SaveIndexAllowed;
    // The read time is recorded only for a visit that collected nothing, left nothing unsettled
    // and lost no file to another task.
    e.MarkRead = visited && f.FolderDocuments == 0 && !f.ClaimedElsewhere && f.Complete && !f.TaskFolder;
    return e;
}
