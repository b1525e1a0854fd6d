#pragma once
// What a folder walk finds out about a file before it decides on it, and
// what FILES answers about it: the one rule for "FILES already knows this
// file", FILES read whole, and the look-up of many files at once.
//
// A check is filled by the walk's thread or, for a folder read ahead, by a
// read-ahead worker (TFolderAhead) that hands it over whole; from then on
// only the walk's thread touches it.
#include "KivDatabase.h"
#include "folder/DocumentRecogniser.h"
#include "folder/FolderFiles.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// A file of the folder being visited, examined ahead of the walk: its
// status, fingerprints and whether FILES held them (one look-up for many
// files).
struct TFileCheck {
    bool Prepared = false;
    bool HasInfo = false;
    FolderFiles::TFileInfo Info;
    bool Fingerprinted = false;
    std::string PathHash, ContentHash;
    std::string HashError;   // why the content could not be read
    bool KnownContent = false, KnownPath = false;
    bool Walked = false;     // its status taken again when the walk reached it
    bool HasAhead = false;   // being recognised ahead of the walk
    TRecognitionAhead::TRun Ahead;
    // FILES looked up again when the walk reached it or a file before it
    // (the walk's KnownNow): whether it held the file, the count of FILES
    // writes of this process and the time then.
    bool Rechecked = false, RecheckedKnown = false;
    uint64_t RecheckWrites = 0;
    std::chrono::steady_clock::time_point RecheckTime;
};

// The FILES keys of the rows a walk recorded and holds to commit.
class TRecordedKeys {
public:
    void Add(const std::string& key);   // the key text; FILES keeps its fingerprint
    bool Has(const std::string& key) const;
    bool Empty() const { return hashes_.empty(); }
    void Clear() { hashes_.clear(); }

private:
    std::unordered_set<std::string> hashes_;   // MD5StringHex of each key
};

// FILES already knows the file: a look-up found its content or path
// fingerprint there, or this walk recorded one of them. In capture mode a
// file whose content could be read is known by its content alone: the same
// name may come back with new content.
bool FilesKnows(const TFileCheck& check, bool capture, const TRecordedKeys& recorded);

// FILES fingerprints read in one go, once a walk has looked many up: a
// fingerprint there is known without asking the server; one that is not (a
// row written since, or none) is asked as before. 16 bytes a row (16 MB per
// million rows) and the room a part was read into.
struct TKnownKeys {
    using TDigest = std::array<unsigned char, 16>;
    uint64_t Generation = 1;   // FolderClaims::ResetGeneration() before the read
    uint64_t Removals = 0;     // TFilesAnswers::Now().Removals before the read
    // HASH values in MD5StringHex form, as read: a part each, each sorted
    // (parts are kept apart, never copied into one).
    std::vector<std::vector<TDigest>> Parts;
    std::unordered_set<std::string> Others;   // HASH values of any other form
    // Whether a HASH value (a key's fingerprint) is there.
    bool Has(const std::string& hash) const;
    bool HasDigest(const TDigest& digest) const;
    // Adds a HASH value to the last part (parts are sorted afterwards).
    void Add(const std::string& hash);
    // Sorts every part, giving back room that is more than an eighth unused.
    void Sort();
    size_t Size() const;
};

// For each key, whether FILES holds it (the server's answer).
using THaveKeys = std::function<std::vector<bool>(const std::vector<std::string>&)>;
// Sets KnownContent and KnownPath of fingerprinted checks: a content
// fingerprint `known` holds (may be null) counts as found, the rest are
// asked through `haveKeys`; path fingerprints (rows of files that could not
// be read) only for what their content did not find.
void SettleChecks(const std::vector<TFileCheck*>& checks, const TKnownKeys* known, const THaveKeys& haveKeys);

// Opens the attachment of one of a walk's own threads (a read-ahead worker,
// the batch writer), one at a time in the process: libfbclient reads the
// user's entry with getpwuid while it attaches, and two threads attaching
// at once share that call's buffer.
void OpenOneAtATime(TKivIBDatabase& db);
