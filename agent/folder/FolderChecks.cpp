/*
 * Turns recorded keys into fingerprints, decides whether FILES knows a file, keeps FILES
 * fingerprints read in bulk as sorted 16-byte digests, and settles many checks in two calls to
 * haveKeys. The first call asks for content fingerprints that the bulk read did not hold. The
 * second asks for path fingerprints, only for checks whose content was not found. Opening a
 * database attachment is serialised through one process-wide mutex.
 */
#include "folder/FolderChecks.h"

#include "MD5Digest2002.h"
#include "ThreadSafety.h"

#include <algorithm>

namespace {

// The 16 bytes of a fingerprint in MD5StringHex form; false for any other text.
bool DigestOf(const std::string& hash, std::array<unsigned char, 16>& digest) {
    if (hash.size() != 32) return false;
    // Only digits and uppercase A-F are accepted, so lowercase hex text fails here and is kept in
    // Others as it is.
    auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    for (size_t i = 0; i < 16; ++i) {
        const int hi = value(hash[2 * i]), lo = value(hash[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        digest[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

}  // namespace

void TRecordedKeys::Add(const std::string& key) { hashes_.insert(MD5StringHex(key)); }

bool TRecordedKeys::Has(const std::string& key) const {
    // An empty set answers false without hashing the key.
    return !hashes_.empty() && hashes_.count(MD5StringHex(key)) > 0;
}

bool FilesKnows(const TFileCheck& c, bool capture, const TRecordedKeys& recorded) {
    if (c.KnownContent || recorded.Has(c.ContentHash)) return true;
    // In capture mode a readable file has differing content and path fingerprints, and its path is
    // then ignored.
    const bool contentOnly = capture && c.ContentHash != c.PathHash;
    return !contentOnly && (c.KnownPath || recorded.Has(c.PathHash));
}

bool TKnownKeys::Has(const std::string& hash) const {
    TDigest digest;
    if (DigestOf(hash, digest)) return HasDigest(digest);
    return Others.count(hash) > 0;
}

bool TKnownKeys::HasDigest(const TDigest& digest) const {
    for (const std::vector<TDigest>& part : Parts)
        if (std::binary_search(part.begin(), part.end(), digest)) return true;
    return false;
}

void TKnownKeys::Add(const std::string& hash) {
    TDigest digest;
    if (!DigestOf(hash, digest)) {
        Others.insert(hash);
        return;
    }
    if (Parts.empty()) Parts.emplace_back();
    Parts.back().push_back(digest);
}

void TKnownKeys::Sort() {
    for (std::vector<TDigest>& part : Parts) {
        std::sort(part.begin(), part.end());
        // Example: capacity 1000 and size 800 leave 200 unused, which is more than 125, so the
        // room is given back.
        if (part.capacity() - part.size() > part.capacity() / 8) part.shrink_to_fit();
    }
}

size_t TKnownKeys::Size() const {
    size_t n = Others.size();
    for (const std::vector<TDigest>& part : Parts) n += part.size();
    return n;
}

void SettleChecks(const std::vector<TFileCheck*>& all, const TKnownKeys* known, const THaveKeys& haveKeys) {
    std::vector<TFileCheck*> checks;   // the server is asked about these
    for (TFileCheck* c : all) {
        // The bulk read holds HASH values, which are fingerprints of keys, so the content key is
        // fingerprinted before the lookup.
        if (known && known->Has(MD5StringHex(c->ContentHash))) {
            c->KnownContent = true;
            c->KnownPath = c->PathHash == c->ContentHash;
        } else {
            checks.push_back(c);
        }
    }
    std::vector<std::string> keys;
    for (const TFileCheck* c : checks) keys.push_back(c->ContentHash);
    // The answers must come back in the order of the keys, because found[k] is read as the answer
    // for checks[k].
    std::vector<bool> found = haveKeys(keys);
    std::vector<TFileCheck*> rest;
    keys.clear();
    for (size_t k = 0; k < checks.size(); ++k) {
        checks[k]->KnownContent = found[k];
        checks[k]->KnownPath = found[k] && checks[k]->PathHash == checks[k]->ContentHash;
        // When the path and content keys are equal, the first answer already settles the path, so
        // it is not asked again.
        if (!found[k] && checks[k]->PathHash != checks[k]->ContentHash) {
            rest.push_back(checks[k]);
            keys.push_back(checks[k]->PathHash);
        }
    }
    found = haveKeys(keys);
    // The second answers line up with rest, in the order its path keys were pushed.
    for (size_t k = 0; k < rest.size(); ++k) rest[k]->KnownPath = found[k];
}

void OpenOneAtATime(TKivIBDatabase& db) {
    static TMutex opening;
    TMutexLock lock(opening);
    db.Open();
}
