#pragma once
// What a folder walk reads from the disk to decide on a folder or a file:
// whether a folder changed since its recorded read, and a file's status and
// fingerprints. Runs on the walk's thread and on read-ahead workers at once:
// a TFolderLook reads nothing but its own constant settings and the file
// system, and writes only the check it is given.
#include "KivDate.h"
#include "folder/FolderChecks.h"
#include "folder/FolderFiles.h"

#include <cstdint>
#include <ctime>
#include <string>

constexpr int64_t MaxUploadBytes = 62914560;   // 60 MiB: per file and per upload
constexpr int MaxUploadDocuments = 10;

// A FOLDERS read time ("dd/mm/yyyy hh:nn:ss", read by position); raises for
// a text that is no such time.
TDateTime ParseFolderReadTime(const std::string& text);
// The read time written for a folder read now: local time less 4 hours.
std::string FolderReadTimeNow();
// A PDF or XML by its name's extension (Windows-1252 name): the files a
// walk fingerprints and looks up in FILES.
bool IsDocumentName(const std::string& name);
// A file's content fingerprint; its path fingerprint when it cannot be read.
// Taken from the file only when its status (`status` when given, taken just
// before) moved since it was last taken in this process (TFingerprintMemory).
std::string FileFingerprint(const FolderFiles::TScanPath& file, const FolderFiles::TFileInfo* status = nullptr);

class TFolderLook {
public:
    // gdrivePrefix: the synchronised-drive prefix (GDRIVE); quietSeconds:
    // how long a file must rest unchanged before a scan takes it.
    TFolderLook(std::string gdrivePrefix, int quietSeconds)
        : gdrivePrefix_(std::move(gdrivePrefix)), quietSeconds_(quietSeconds) {}

    // The folder lies under the synchronised-drive prefix. Runs on
    // read-ahead workers too.
    bool IsGDrivePath(const std::string& folder) const;
    // The folder changed since the time: under the prefix when any entry
    // directly in it was written since (synchronised drives put files in
    // without touching the folder), elsewhere when the folder's own times
    // moved. Raises what the file system raises. Runs on read-ahead workers
    // too, as does ChangedSince.
    bool FolderChangedSince(const std::string& folder, TDateTime time) const;
    // The same for a folder the caller holds open (its own times read from it).
    bool ChangedSince(const FolderFiles::TOpenFolder& open, const std::string& folder, TDateTime time) const;
    static bool OwnTimesChangedSince(const FolderFiles::TOpenFolder& folder, TDateTime time);
    // Status and fingerprints of one file into `check`; true when it is a
    // PDF or XML at rest that the walk looks up in FILES. The status is
    // taken by name from `in` when it is given open. Runs on read-ahead
    // workers too.
    bool ExamineFile(const FolderFiles::TScanPath& file, const FolderFiles::TFolderEntry& entry, bool capture,
                     time_t now, TFileCheck& check, const FolderFiles::TOpenFolder* in = nullptr) const;
    int QuietSeconds() const { return quietSeconds_; }

private:
    const std::string gdrivePrefix_;
    const int quietSeconds_;
};
