#pragma once
// Process-wide claims of the folder scans: the content fingerprints of the
// files some scan has taken in this process, and the fingerprints of the
// folders some scan is visiting now. Each list has its own lock, held only
// for one test, add or remove, and keeps at most 5000 entries (adding to a
// full list first drops the oldest entry).
#include <cstdint>
#include <mutex>
#include <string>

namespace FolderClaims {
constexpr int Cap = 5000;

// Test-and-add of a file's content fingerprint: true when some scan of this
// process already took it, otherwise it is added and false is returned.
// Nothing removes a single entry: only a reset clears the list.
bool FileTempClaim(const std::string& contentFingerprint);
// Whether some scan took the file, without taking it.
bool FileTempHas(const std::string& contentFingerprint);
// Test-and-add of a folder (Windows-1252 path; its fingerprint is kept):
// true when another visit holds it.
bool FolderTempClaim(const std::string& folder);
// Drops the folder's claim. A visit calls it only for a claim it took.
void FolderTempRelease(const std::string& folder);
// Counts the resets of folders for re-analysis (two steps per reset: at its
// start and at its end). A read time worked out before a reset began is
// not written after it.
uint64_t ResetGeneration();
void BumpResetGeneration();
int FileTempCount();
int FolderTempCount();
void ClearFileTemp();
void ClearFolderTemp();

// Serialises the writes to the move logs of the return folders.
std::mutex& MoveLogLock();
// Serialises the building of the upload forms (they hold the documents' bytes).
std::mutex& FormBuildLock();
}  // namespace FolderClaims
