// What the walk decides for a file and at the end of a folder's visit, and
// the rule for whether FILES already knows a file, from values alone.
#include "folder/FileDecision.h"
#include "folder/FolderChecks.h"
#include "folder/FolderLook.h"

#include <gtest/gtest.h>

namespace {

using TFiles = TFileFacts::TFiles;

// Each case adds one fact to those above it, so the table also pins the order of the checks.
// Settling wins even for a big known capture file, and the type and capture-size checks come
// before FILES is asked.
TEST(FolderDecision, FileActionsInTheOrderTheWalkChecks) {
    // One byte over MaxUploadBytes, the smallest size the walk treats as too big.
    const int64_t big = MaxUploadBytes + 1;
    struct Case {
        const char* behaviour;
        TFileFacts facts;   // capture, settling, document, size, upload bytes, FILES
        TFileAction action;
    } cases[] = {
        {"a file still being written waits, whatever else holds", {true, true, false, big, 0, TFiles::Known},
         TFileAction::LeaveSettling},
        {"another type is passed in a monitored folder", {false, false, false, 10, 0, TFiles::NotAsked},
         TFileAction::Pass},
        {"another type is set aside in capture", {true, false, false, 10, 0, TFiles::NotAsked},
         TFileAction::SetAsideInvalid},
        {"a big capture file is set aside before FILES is asked", {true, false, true, big, 0, TFiles::Known},
         TFileAction::SetAsideTooBig},
        {"FILES is asked only after those", {false, false, true, 10, 0, TFiles::NotAsked}, TFileAction::AskFiles},
        {"a known file is passed in a monitored folder", {false, false, true, big, 0, TFiles::Known},
         TFileAction::Pass},
        {"a known file is filed as sent in capture", {true, false, true, 10, 0, TFiles::Known},
         TFileAction::SetAsideSent},
        {"an unknown big file is settled as too big", {false, false, true, big, 0, TFiles::Unknown},
         TFileAction::RecordTooBig},
        {"no room left in the upload stops the listing",
         {false, false, true, 20, MaxUploadBytes - 19, TFiles::Unknown},
         TFileAction::StopAtLimit},
        {"exactly the room left is handed over", {true, false, true, 20, MaxUploadBytes - 20, TFiles::Unknown},
         TFileAction::HandOver},
    };
    // The limit is inclusive. 20 bytes on top of MaxUploadBytes - 20 reach MaxUploadBytes exactly
    // and are handed over, while on top of MaxUploadBytes - 19 they pass it by one and stop the
    // listing.
    for (const Case& c : cases) EXPECT_EQ(DecideFile(c.facts), c.action) << c.behaviour;
}

// SaveIndex and MarkRead are decided apart. A full upload saves no position yet marks the folder
// read, while the task's own folder, a taken file, an unsettled file or a document from the folder
// keep it unread but still let the position be saved.
TEST(FolderDecision, VisitEnd) {
    struct Case {
        const char* behaviour;
        // Positional fields. Read against the case texts, the first is set for a folder that was
        // read, the second for an excluded one, the third for capture, the fourth for a stopped
        // task and the fifth for leave to save. The last two count documents from this folder and
        // in the whole upload.
        TVisitFacts facts;
        bool saveIndex, markRead;
    } cases[] = {
        {"a folder read clean", {true, false, false, false, true, false, false, true, 0, 3}, true, true},
        {"an excluded folder counts as visited", {false, true, false, false, true, false, false, true, 0, 0}, true,
         true},
        {"a folder passed over records nothing", {false, false, false, false, true, false, false, true, 0, 0}, false,
         false},
        {"capture records neither", {true, false, true, false, true, false, false, true, 0, 0}, false, false},
        {"a stopped task records neither", {true, false, false, true, true, false, false, true, 0, 0}, false, false},
        {"the task's own folder is never marked read", {true, false, false, false, true, true, false, true, 0, 0},
         true, false},
        {"a file another task took keeps it unread", {true, false, false, false, true, false, true, true, 0, 0}, true,
         false},
        {"an unsettled file keeps it unread", {true, false, false, false, true, false, false, false, 0, 0}, true,
         false},
        {"a document from it keeps it unread", {true, false, false, false, true, false, false, true, 1, 1}, true,
         false},
        {"a full upload (from its subfolders) saves no position; the folder is still read",
         {true, false, false, false, true, false, false, true, 0, 10}, false, true},
        {"without leave to save, no position", {true, false, false, false, false, false, false, true, 0, 0}, false,
         true},
    };
    for (const Case& c : cases) {
        const TVisitEnd end = DecideVisitEnd(c.facts);
        EXPECT_EQ(end.SaveIndex, c.saveIndex) << c.behaviour;
        EXPECT_EQ(end.MarkRead, c.markRead) << c.behaviour;
    }
}

// A capture file's path answer counts only when its content fingerprint equals its path
// fingerprint, which is how the cases stand for an unreadable file. A path this walk recorded
// likewise counts only outside capture.
TEST(FolderDecision, FilesKnowsAFileByItsLookUpOrTheWalksRecords) {
    TRecordedKeys recorded;
    // The one key this walk recorded; a case hits it through its content hash or its path hash.
    recorded.Add("RECORDED");
    struct Case {
        const char* behaviour;
        bool capture;
        const char* content;
        const char* path;
        bool knownContent, knownPath;
        bool known;
    } cases[] = {
        {"found by content", false, "C", "P", true, false, true},
        {"found by path in a monitored folder", false, "C", "P", false, true, true},
        {"a capture file is known by its content alone", true, "C", "P", false, true, false},
        {"an unreadable capture file is known by its path", true, "P", "P", false, true, true},
        {"recorded by this walk", true, "RECORDED", "P", false, false, true},
        {"its path recorded, in a monitored folder", false, "C", "RECORDED", false, false, true},
        {"its path recorded, in capture", true, "C", "RECORDED", false, false, false},
        {"nowhere", false, "C", "P", false, false, false},
    };
    for (const Case& c : cases) {
        // A fresh check per case, so no flag carries over from the case before.
        TFileCheck check;
        check.ContentHash = c.content;
        check.PathHash = c.path;
        check.KnownContent = c.knownContent;
        check.KnownPath = c.knownPath;
        EXPECT_EQ(FilesKnows(check, c.capture, recorded), c.known) << c.behaviour;
    }
}

}  // namespace
