// Database, transaction and statement over the ISC calls of libfbclient.
#include "firebird/WkFirebird.h"

#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Builds one exception from an ISC status vector. fb_interpret walks the vector through p and
// gives one message per call, and the messages are joined by CRLF. status[1] is the primary error
// code, and isc_sqlcode maps the vector to the SQLCODE that EFbError also carries.
[[noreturn]] void RaiseStatus(const ISC_STATUS* status) {
    const long code = static_cast<long>(status[1]);
    const int sqlCode = static_cast<int>(isc_sqlcode(status));
    std::string msg;
    char buf[2048];
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!msg.empty()) msg += "\r\n";
        msg += buf;
    }
    // When no message could be interpreted, the primary code alone names the error.
    if (msg.empty()) msg = "Firebird error " + std::to_string(code);
    throw EFbError(msg, sqlCode, code);
}

// ISC calls report failure as status[0] == 1 with a nonzero code in status[1]. A vector that is
// clean or holds only warnings passes.
void Check(ISC_STATUS* status) {
    if (status[0] == 1 && status[1] != 0) RaiseStatus(status);
}

// Upper-cases ASCII only. Bytes outside a–z, including UTF-8 sequences, stay as they are, so names
// compare case-insensitively only over ASCII letters.
std::string Upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Trims every byte at or below 0x20 (space, tab, CR, LF and other control bytes) from both ends.
// An all-blank input yields an empty string.
std::string TrimStr(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 0x20) --b;
    return std::string(s.substr(a, b - a));
}

// A parameter-block string item is the tag, one length byte, then the bytes. One length byte holds
// at most 255, so longer values are refused before anything is appended.
void AddDpbString(std::string& dpb, unsigned char tag, std::string_view v) {
    if (v.size() > 255) throw EFbError("Connection parameter too long");
    dpb += static_cast<char>(tag);
    dpb += static_cast<char>(v.size());
    dpb.append(v);
}

// A parameter-block integer item is the tag, a length byte of 4, then the value in little-endian
// order: 8192 becomes 00 20 00 00. Negative values go out in two's complement.
void AddDpbInt(std::string& dpb, unsigned char tag, int v) {
    dpb += static_cast<char>(tag);
    dpb += static_cast<char>(4);
    for (int i = 0; i < 4; ++i) dpb += static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
}

// Info replies store integers little-endian with a given byte count. isc_portable_integer decodes
// them whatever the host byte order: bytes 10 00 with len 2 give 16.
int64_t ReadInt(const char* p, int len) {
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(p), static_cast<short>(len));
}

// The low bit of sqltype flags a nullable column. Clearing it leaves the bare SQL type that every
// switch below tests.
short BaseType(const XSQLVAR& v) { return static_cast<short>(v.sqltype & ~1); }

}  // namespace

// ---------------------------------------------------------------- buffers

struct TFbSQL::Buffers {
    // Descriptor area allocated with calloc. Alloc and the destructor release it with std::free to
    // match.
    XSQLDA* da = nullptr;
    // One buffer per variable. sqlvar[i].sqldata points into data[i], so these vectors must not be
    // reassigned without rebinding the pointers.
    std::vector<std::vector<char>> data;
    // Null indicators. sqlvar[i].sqlind points at ind[i], and -1 marks SQL NULL.
    std::vector<short> ind;

    explicit Buffers(int n) { Alloc(n); }
    ~Buffers() { std::free(da); }
    // Replaces the area with an empty one that has room for n variables, at least one. The
    // previous area and its descriptions are lost, so the caller must describe again afterwards.
    void Alloc(int n) {
        std::free(da);
        if (n < 1) n = 1;
        da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        da->version = SQLDA_VERSION1;
        da->sqln = static_cast<short>(n);
    }
    // Gives every variable a buffer that fits its current type and length.
    void Bind() {
        // sqld is the number of variables the last describe reported, which may be below sqln, the
        // capacity.
        const int n = da->sqld;
        data.assign(n, {});
        ind.assign(n, 0);
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = da->sqlvar[i];
            // 8 bytes suits INT64, DOUBLE, TIMESTAMP and the 8-byte BLOB and ARRAY ids. The
            // default branch takes the larger of 8 and sqllen for those and for any other type.
            size_t size = 8;
            switch (BaseType(v)) {
            case SQL_TEXT: size = static_cast<size_t>(v.sqllen); break;
            // VARYING data is a 2-byte length followed by up to sqllen bytes, so a VARCHAR(10)
            // gets 12 bytes here.
            case SQL_VARYING: size = static_cast<size_t>(v.sqllen) + 2; break;
            case SQL_SHORT: size = 2; break;
            case SQL_LONG: case SQL_FLOAT: case SQL_TYPE_DATE: case SQL_TYPE_TIME: size = 4; break;
            case SQL_BOOLEAN: size = 1; break;
            default: size = std::max<size_t>(8, static_cast<size_t>(v.sqllen)); break;
            }
            // One spare byte follows each value. The vector is zero-filled, so text buffers end in
            // a terminator.
            data[i].assign(size + 1, 0);
            v.sqldata = data[i].data();
            v.sqlind = &ind[i];
        }
    }
};

// ---------------------------------------------------------------- database

TFbDatabase::~TFbDatabase() {
    // A destructor must not throw, so errors while ending transactions or detaching are swallowed.
    try {
        Close();
    } catch (...) {
    }
    // Transactions and statements keep raw pointers back to this database. Clearing them stops
    // their own destructors from reaching into a destroyed object. Transaction slots may be null
    // after RemoveTransaction, hence the check.
    for (auto* t : transactions_)
        if (t) t->db_ = nullptr;
    for (auto* s : statements_) s->db_ = nullptr;
}

namespace {

// Words of CREATE DATABASE clauses; quoted texts ('..' or "..") are one word
// without their quotes.
std::vector<std::string> ClauseWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) <= 0x20) { ++i; continue; }
        // "=" is a word of its own even without spaces: PAGE_SIZE=8192 USER 'a''b' gives
        // PAGE_SIZE, =, 8192, USER and a'b.
        if (c == '=') { words.emplace_back("="); ++i; continue; }
        if (c == '\'' || c == '"') {
            std::string w;
            size_t j = i + 1;
            while (j < text.size()) {
                if (text[j] == c) {
                    // A doubled quote inside a quoted text stands for one quote character and does
                    // not end the text.
                    if (j + 1 < text.size() && text[j + 1] == c) { w += c; j += 2; continue; }
                    break;
                }
                w += text[j++];
            }
            words.push_back(w);
            // For an unterminated quote, j reaches the end, so i passes the size and the rest of
            // the text becomes one word.
            i = j + 1;
            continue;
        }
        size_t j = i;
        while (j < text.size() && static_cast<unsigned char>(text[j]) > 0x20 && text[j] != '=') ++j;
        words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// A "name=value" line: a single word before the "=".
bool IsNameValueLine(const std::string& line) {
    // "password=x y" is a name-value line. "USER 'u' PASSWORD 'p=q'" is not, because the text
    // before its first "=" holds spaces and quotes. When creating, such lines are read as CREATE
    // DATABASE clauses.
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string name = TrimStr(line.substr(0, eq));
    return !name.empty() && name.find_first_of(" \t'\"") == std::string::npos;
}

}  // namespace

std::string TFbDatabase::BuildDpb(bool forCreate) const {
    // Every DPB starts with its version byte. Items follow in the order of Params, then the items
    // from the clauses, then the dialect.
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    bool dialectGiven = false;
    std::string clauses;
    for (const auto& raw : Params) {
        const std::string line = TrimStr(raw);
        if (line.empty()) continue;
        std::string name, value;
        // When creating, lines that are not name=value pairs are gathered into one clause text.
        // Each is preceded by a space, so the words of adjacent lines stay apart. When attaching,
        // every line must be a known name=value pair.
        if (forCreate && !IsNameValueLine(line)) {
            clauses += " " + line;
            continue;
        }
        WkFb::SplitParam(line, "isc_dpb_", name, value);
        if (name == "user_name" || name == "user") AddDpbString(dpb, isc_dpb_user_name, value);
        else if (name == "password") AddDpbString(dpb, isc_dpb_password, value);
        else if (name == "lc_ctype") AddDpbString(dpb, isc_dpb_lc_ctype, value);
        else if (name == "sql_role_name") AddDpbString(dpb, isc_dpb_sql_role_name, value);
        else if (name == "set_db_charset") AddDpbString(dpb, isc_dpb_set_db_charset, value);
        else if (name == "sql_dialect") { AddDpbInt(dpb, isc_dpb_sql_dialect, std::atoi(value.c_str())); dialectGiven = true; }
        else if (name == "num_buffers") AddDpbInt(dpb, isc_dpb_num_buffers, std::atoi(value.c_str()));
        else if (name == "page_size") AddDpbInt(dpb, isc_dpb_page_size, std::atoi(value.c_str()));
        else if (name == "connect_timeout") AddDpbInt(dpb, isc_dpb_connect_timeout, std::atoi(value.c_str()));
        else if (name == "force_write") AddDpbInt(dpb, isc_dpb_force_write, std::atoi(value.c_str()));
        else {
            // Name only: a mistyped line may hold a password. A line with
            // no "=" may be nothing but one: it is named by its position.
            const size_t eq = line.find('=');
            // The message gives either the name before the first "=", space or tab, or, for a line
            // without "=", its 1-based position in Params. The value itself is never repeated.
            throw EFbError(eq == std::string::npos
                               ? "Unknown connection parameter (line " + std::to_string(&raw - Params.data() + 1) + ")"
                               : "Unknown connection parameter: " + line.substr(0, line.find_first_of("= \t")));
        }
    }
    // CREATE DATABASE clauses: USER u, PASSWORD p, PAGE_SIZE [=] n,
    // DEFAULT CHARACTER SET cs, SET NAMES cs, LENGTH [=] n [PAGES].
    const std::vector<std::string> w = ClauseWords(clauses);
    // Each branch consumes its words by advancing i. A branch that consumed nothing would loop
    // forever, so every branch must either advance or throw.
    for (size_t i = 0; i < w.size();) {
        const std::string k = Upper(w[i]);
        // Returns the word at a position. It throws, naming the clause keyword, when the clauses
        // end too early, such as a trailing USER with no name.
        auto next = [&](size_t at) -> std::string {
            if (at >= w.size()) throw EFbError("Incomplete database clause: " + k);
            return w[at];
        };
        // Reads a number after an optional "=" and leaves i just past it. For "PAGE_SIZE = 4096",
        // at steps over "=", atoi gives 4096 and i advances by three words.
        auto number = [&]() {
            size_t at = i + 1;
            if (at < w.size() && w[at] == "=") ++at;
            const int v = std::atoi(next(at).c_str());
            i = at + 1;
            return v;
        };
        // USER and PASSWORD take the next word as it is. A quoted value arrives from ClauseWords
        // without its quotes.
        if (k == "USER") { AddDpbString(dpb, isc_dpb_user_name, next(i + 1)); i += 2; }
        else if (k == "PASSWORD") { AddDpbString(dpb, isc_dpb_password, next(i + 1)); i += 2; }
        else if (k == "PAGE_SIZE") AddDpbInt(dpb, isc_dpb_page_size, number());
        else if (k == "LENGTH") {
            // The length is read only to step past it, and no DPB item is written for it. "LENGTH
            // = 100 PAGES" consumes four words.
            number();
            if (i < w.size() && (Upper(w[i]) == "PAGES" || Upper(w[i]) == "PAGE")) ++i;
        } else if (k == "DEFAULT" && i + 3 < w.size() && Upper(w[i + 1]) == "CHARACTER" && Upper(w[i + 2]) == "SET") {
            AddDpbString(dpb, isc_dpb_set_db_charset, w[i + 3]);
            i += 4;
        } else if (k == "SET" && i + 2 < w.size() && Upper(w[i + 1]) == "NAMES") {
            AddDpbString(dpb, isc_dpb_lc_ctype, w[i + 2]);
            i += 3;
        } else {
            // Its position, not the word: a password whose quotes broke the
            // clauses apart would land here in pieces.
            throw EFbError("Unknown database clause (word " + std::to_string(i + 1) + " of the clauses)");
        }
    }
    // The dialect from SQLDialect is added only when no sql_dialect line gave one, so a parameter
    // line overrides the property.
    if (!dialectGiven) AddDpbInt(dpb, isc_dpb_sql_dialect, SQLDialect);
    return dpb;
}

namespace {

// Idle attachments left open by databases with ReuseAttachment, by the
// database name and parameter block they were opened with.
class TIdleAttachments {
public:
    // Never destroyed: the destructors of other static objects may still
    // close attachments when the program ends.
    static TIdleAttachments& Instance() {
        static TIdleAttachments* store = new TIdleAttachments;
        return *store;
    }
    // An idle attachment opened with the key that still answers, with its
    // prepared statements; 0 when none.
    isc_db_handle Take(const std::string& key, std::vector<TFbKeptStatement>& statements) {
        // Handles to detach are gathered under the lock and detached after it is released, so
        // network calls do not block other threads using the store.
        std::vector<isc_db_handle> stale;
        isc_db_handle found = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Expire(stale);
            // Searches from the newest entry backwards, so the most recently parked matching
            // attachment is taken first. Taking an entry removes it, so one attachment is not
            // handed to two databases.
            for (auto it = idle_.end(); it != idle_.begin();) {
                --it;
                if (it->Key != key) continue;
                found = it->Handle;
                statements = std::move(it->Statements);
                idle_.erase(it);
                break;
            }
        }
        Detach(stale);
        // The liveness probe also runs outside the lock. A dead attachment is detached and its
        // kept statements are discarded with it. The caller then sees 0 and opens a fresh
        // attachment.
        if (found && !Answers(found)) {
            Detach({found});
            found = 0;
            statements.clear();
        }
        return found;
    }
    void Put(const std::string& key, isc_db_handle handle, std::vector<TFbKeptStatement> statements) {
        std::vector<isc_db_handle> stale;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Expire(stale);
            idle_.push_back({key, handle, std::chrono::steady_clock::now(), std::move(statements)});
            // Beyond kMostIdle entries, the oldest ones at the front are detached, whatever their
            // key.
            while (idle_.size() > kMostIdle) {
                stale.push_back(idle_.front().Handle);
                idle_.erase(idle_.begin());
            }
        }
        Detach(stale);
    }
    // Detaches every parked attachment. Their kept statement handles are dropped along with the
    // entries.
    void CloseAll() {
        std::vector<isc_db_handle> all;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const TIdle& i : idle_) all.push_back(i.Handle);
            idle_.clear();
        }
        Detach(all);
    }

private:
    // A folder walk leaves six of one database: the module's own, its batch
    // writer's and those of its read-ahead workers (four at the most).
    static constexpr size_t kMostIdle = 6;
    // An attachment parked this long or longer is detached at the next Take or Put. There is no
    // timer, so expiry waits for the next call.
    static constexpr std::chrono::seconds kIdleTime{60};
    struct TIdle {
        std::string Key;
        isc_db_handle Handle;
        std::chrono::steady_clock::time_point Since;
        std::vector<TFbKeptStatement> Statements;   // go with the attachment
    };
    // Moves every entry idle for kIdleTime or longer into stale. It is called with mutex_ held.
    void Expire(std::vector<isc_db_handle>& stale) {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = idle_.begin(); it != idle_.end();) {
            if (now - it->Since < kIdleTime) {
                ++it;
                continue;
            }
            stale.push_back(it->Handle);
            it = idle_.erase(it);
        }
    }
    // One round trip: a server restarted or a link broken since shows here.
    static bool Answers(isc_db_handle handle) {
        // Asks only for the attachment id. The answer itself is ignored; only the status matters.
        char items[] = {static_cast<char>(isc_info_attachment_id), static_cast<char>(isc_info_end)};
        char res[32];
        ISC_STATUS_ARRAY st;
        // handle is a copy, so this call cannot alter the handle held by the caller.
        isc_database_info(st, &handle, sizeof items, items, sizeof res, res);
        return !(st[0] == 1 && st[1]);
    }
    // Errors are ignored: an attachment whose link is gone has nothing left to close.
    static void Detach(const std::vector<isc_db_handle>& handles) {
        for (isc_db_handle h : handles) {
            ISC_STATUS_ARRAY st;
            isc_detach_database(st, &h);
        }
    }
    std::mutex mutex_;
    std::vector<TIdle> idle_;
};

}  // namespace

void TFbDatabase::CloseIdleAttachments() { TIdleAttachments::Instance().CloseAll(); }

void TFbDatabase::Open() {
    if (Connected()) return;
    if (DatabaseName.empty()) throw EFbError("Database name is missing");
    const std::string dpb = BuildDpb(false);
    if (ReuseAttachment) {
        // The key joins the database name and the whole DPB, credentials included, with a zero
        // byte. An attachment is therefore reused only for the same database opened with the same
        // parameters. Its kept statements come back into kept_.
        handle_ = TIdleAttachments::Instance().Take(DatabaseName + '\0' + dpb, kept_);
        if (handle_) {
            // reuseKey_ marks this attachment as reusable. Close parks it only when the key is
            // set.
            reuseKey_ = DatabaseName + '\0' + dpb;
            return;
        }
    }
    ISC_STATUS_ARRAY st;
    isc_attach_database(st, static_cast<short>(DatabaseName.size()), DatabaseName.c_str(), &handle_,
                        static_cast<short>(dpb.size()), dpb.data());
    // On failure handle_ is reset, so the object stays disconnected, and then the error is raised.
    if (st[0] == 1 && st[1]) {
        handle_ = 0;
        RaiseStatus(st);
    }
    if (ReuseAttachment) reuseKey_ = DatabaseName + '\0' + dpb;
}

void TFbDatabase::CreateDatabase() {
    if (Connected()) throw EFbError("Database already connected");
    if (DatabaseName.empty()) throw EFbError("Database name is missing");
    // CreateDatabase does not set reuseKey_. A database created here is therefore detached, not
    // parked, when it is closed.
    const std::string dpb = BuildDpb(true);
    ISC_STATUS_ARRAY st;
    isc_create_database(st, static_cast<unsigned short>(DatabaseName.size()), DatabaseName.c_str(), &handle_,
                        static_cast<short>(dpb.size()), dpb.data(), 0);
    if (st[0] == 1 && st[1]) {
        handle_ = 0;
        RaiseStatus(st);
    }
}

// Each statement either drops its handle or, on a reusable attachment, hands it to kept_ through
// KeepStatement. Errors are swallowed so that one failing statement does not stop the others.
void TFbDatabase::ReleaseStatements() {
    for (auto* s : statements_) {
        try {
            s->FreeHandle();
        } catch (...) {
        }
    }
}

void TFbDatabase::Close() {
    if (!Connected()) return;
    // Kept for reuse only when every transaction ended as asked: one whose
    // end failed may still be open on the server.
    bool clean = true;
    for (auto* t : transactions_) {
        if (!t || !t->InTransaction()) continue;
        try {
            // A default of CommitRetaining also ends with a full Commit here, because the
            // attachment is going away.
            if (t->DefaultAction == TACommit || t->DefaultAction == TACommitRetaining) t->Commit();
            else t->Rollback();
        } catch (...) {
            clean = false;
        }
        // Runs even after a failed end, as a last attempt that leaves the transaction marked as
        // ended.
        t->EndByDefault();
    }
    // Statements must be released before reuseKey_ is cleared below. KeepStatement refuses once
    // the key is empty, so the other order would drop every prepared statement instead of keeping
    // it.
    ReleaseStatements();
    std::string key;
    key.swap(reuseKey_);
    // A database opened without reuse, or created with CreateDatabase, has an empty key and is
    // detached.
    if (ReuseAttachment && clean && !key.empty()) {
        // The handle and its kept statements now belong to the idle store, so handle_ is cleared
        // without detaching.
        TIdleAttachments::Instance().Put(key, handle_, std::move(kept_));
        kept_.clear();
        handle_ = 0;
        return;
    }
    kept_.clear();   // dropped with the attachment
    ISC_STATUS_ARRAY st;
    // Detach errors are ignored.
    isc_detach_database(st, &handle_);
    handle_ = 0;   // a broken link leaves nothing to detach from
}

void TFbDatabase::DropDatabase() {
    if (!Connected()) throw EFbError("Database not connected");
    for (auto* t : transactions_)
        if (t) t->EndByDefault();
    ReleaseStatements();
    // Statements kept by ReleaseStatements belong to the attachment being dropped, so they are
    // discarded rather than parked. Clearing reuseKey_ makes later KeepStatement calls refuse.
    kept_.clear();
    reuseKey_.clear();
    ISC_STATUS_ARRAY st;
    isc_drop_database(st, &handle_);
    // Unlike Close, a failed drop throws and leaves handle_ set, so the database stays connected.
    Check(st);
    handle_ = 0;
}

int TFbDatabase::AddTransaction(TFbTransaction* tr) {
    // Adding a transaction that is already registered returns its existing index.
    const int found = FindTransaction(tr);
    if (found >= 0) return found;
    // Null slots left by removal are reused, so the indices of other transactions stay unchanged.
    for (size_t i = 0; i < transactions_.size(); ++i)
        if (!transactions_[i]) {
            transactions_[i] = tr;
            return static_cast<int>(i);
        }
    transactions_.push_back(tr);
    return static_cast<int>(transactions_.size()) - 1;
}

// Removal nulls the slot instead of erasing it, which keeps other indices valid. The transaction
// is ended by its DefaultAction and unlinked only if it still points to this database.
// Out-of-range indices, including -1 from FindTransaction, are ignored.
void TFbDatabase::RemoveTransaction(int index) {
    if (index < 0 || index >= TransactionCount()) return;
    TFbTransaction* t = transactions_[index];
    transactions_[index] = nullptr;
    if (t && t->db_ == this) {
        t->EndByDefault();
        t->db_ = nullptr;
    }
    if (DefaultTransaction == t) DefaultTransaction = nullptr;
}

void TFbDatabase::RemoveTransaction(TFbTransaction* tr) { RemoveTransaction(FindTransaction(tr)); }

int TFbDatabase::FindTransaction(const TFbTransaction* tr) const {
    for (size_t i = 0; i < transactions_.size(); ++i)
        if (transactions_[i] == tr && tr) return static_cast<int>(i);
    return -1;
}

TFbTransaction* TFbDatabase::Transactions(int index) const {
    if (index < 0 || index >= TransactionCount()) return nullptr;
    return transactions_[index];
}

// The reply is the item byte, a 2-byte length, then the value. For isc_info_reads, a reply of the
// item, 04 00, 2C 01 00 00 yields 300. A reply led by any other byte, such as a truncation or
// error marker, gives 0.
int64_t TFbDatabase::InfoInt(unsigned char item) {
    if (!Connected()) throw EFbError("Database not connected");
    char items[] = {static_cast<char>(item), static_cast<char>(isc_info_end)};
    char res[64];
    ISC_STATUS_ARRAY st;
    isc_database_info(st, &handle_, sizeof items, items, sizeof res, res);
    Check(st);
    if (static_cast<unsigned char>(res[0]) != item) return 0;
    const int len = static_cast<int>(ReadInt(res + 1, 2));
    return ReadInt(res + 3, len);
}

int64_t TFbDatabase::CurrentMemory() { return InfoInt(isc_info_current_memory); }
int64_t TFbDatabase::MaxMemory() { return InfoInt(isc_info_max_memory); }
int64_t TFbDatabase::NumBuffers() { return InfoInt(isc_info_num_buffers); }
int64_t TFbDatabase::Reads() { return InfoInt(isc_info_reads); }
int64_t TFbDatabase::Writes() { return InfoInt(isc_info_writes); }

// Takes the first kept statement whose processed SQL text is identical and removes it from kept_,
// so the handle goes to one TFbSQL only. type receives the statement type stored with it.
bool TFbDatabase::TakeKeptStatement(const std::string& sql, unsigned int& handle, int& type) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->Sql != sql) continue;
        handle = it->Handle;
        type = it->Type;
        kept_.erase(it);
        return true;
    }
    return false;
}

// Returns false when the attachment is not reusable or not connected. The caller then drops the
// handle itself.
bool TFbDatabase::KeepStatement(const std::string& sql, unsigned int handle, int type) {
    if (reuseKey_.empty() || !Connected()) return false;
    constexpr size_t kMostKept = 32;
    // At 32 kept statements, the oldest is dropped on the server before the new one is added.
    if (kept_.size() >= kMostKept) {
        ISC_STATUS_ARRAY st;
        isc_dsql_free_statement(st, &kept_.front().Handle, DSQL_drop);
        kept_.erase(kept_.begin());
    }
    kept_.push_back({sql, handle, type});
    return true;
}

// Registering twice has no effect. The list lets the database release every statement that uses it
// and clear their back-pointers.
void TFbDatabase::RegisterStatement(TFbSQL* s) {
    if (std::find(statements_.begin(), statements_.end(), s) == statements_.end()) statements_.push_back(s);
}

void TFbDatabase::UnregisterStatement(TFbSQL* s) {
    statements_.erase(std::remove(statements_.begin(), statements_.end(), s), statements_.end());
}

// ---------------------------------------------------------------- transaction

TFbTransaction::TFbTransaction(TFbDatabase* db) { SetDefaultDatabase(db); }

TFbTransaction::~TFbTransaction() {
    // Ends any running transaction by DefaultAction before leaving the database.
    EndByDefault();
    if (db_) {
        const int i = db_->FindTransaction(this);
        // Clears the database slot directly rather than calling RemoveTransaction, which would end
        // the transaction a second time.
        if (i >= 0) db_->transactions_[i] = nullptr;
        if (db_->DefaultTransaction == this) db_->DefaultTransaction = nullptr;
    }
    // Statements keep a raw pointer to their transaction. Clearing it stops them from using this
    // object afterwards.
    for (auto* s : statements_) s->tr_ = nullptr;
}

void TFbTransaction::SetDefaultDatabase(TFbDatabase* db) {
    if (db == db_) return;
    // A running transaction is bound to the attachment of its database, so moving it would leave
    // its handle on the old one.
    if (InTransaction()) throw EFbError("Cannot change the database of an active transaction");
    if (db_) {
        const int i = db_->FindTransaction(this);
        if (i >= 0) db_->transactions_[i] = nullptr;
    }
    db_ = db;
    if (db_) db_->AddTransaction(this);
}

std::string TFbTransaction::BuildTpb() const {
    std::string tpb(1, static_cast<char>(isc_tpb_version3));
    for (const auto& raw : Params) {
        if (TrimStr(raw).empty()) continue;
        std::string name, value;
        // Blank lines are skipped. Each name is matched against the table of single-byte items,
        // then against lock_timeout.
        WkFb::SplitParam(raw, "isc_tpb_", name, value);
        static const struct { const char* n; unsigned char c; } kItems[] = {
            {"consistency", isc_tpb_consistency}, {"concurrency", isc_tpb_concurrency},
            {"shared", isc_tpb_shared}, {"protected", isc_tpb_protected}, {"exclusive", isc_tpb_exclusive},
            {"wait", isc_tpb_wait}, {"nowait", isc_tpb_nowait}, {"read", isc_tpb_read},
            {"write", isc_tpb_write}, {"read_committed", isc_tpb_read_committed},
            {"rec_version", isc_tpb_rec_version}, {"no_rec_version", isc_tpb_no_rec_version},
            {"no_auto_undo", isc_tpb_no_auto_undo}, {"autocommit", isc_tpb_autocommit},
        };
        bool done = false;
        for (const auto& it : kItems)
            if (name == it.n) {
                tpb += static_cast<char>(it.c);
                done = true;
                break;
            }
        // lock_timeout carries a value: its item byte, a length of 4, then the number
        // little-endian. "lock_timeout=10" appends 0A 00 00 00 after the length.
        if (!done && name == "lock_timeout") {
            tpb += static_cast<char>(isc_tpb_lock_timeout);
            tpb += static_cast<char>(4);
            const unsigned v = static_cast<unsigned>(std::atoi(value.c_str()));
            for (int i = 0; i < 4; ++i) tpb += static_cast<char>((v >> (8 * i)) & 0xFF);
            done = true;
        }
        // The whole line is quoted in the message.
        if (!done) throw EFbError("Unknown transaction parameter: " + raw);
    }
    // With no parameters, the block holds only the version byte. Returning an empty string lets
    // StartTransaction pass a null block, so the server applies its default settings.
    return tpb.size() == 1 ? std::string() : tpb;
}

void TFbTransaction::StartTransaction() {
    if (InTransaction()) throw EFbError("Transaction is already active");
    if (!db_) throw EFbError("Transaction has no database");
    if (!db_->Connected()) throw EFbError("Database not connected");
    const std::string tpb = BuildTpb();
    ISC_STATUS_ARRAY st;
    // One database per transaction: a count of 1 with this database's handle.
    isc_start_transaction(st, &handle_, 1, db_->HandlePtr(), static_cast<unsigned short>(tpb.size()),
                          tpb.empty() ? nullptr : tpb.data());
    if (st[0] == 1 && st[1]) {
        handle_ = 0;
        RaiseStatus(st);
    }
}

void TFbTransaction::CloseCursors() {
    for (auto* s : statements_) {
        s->open_ = false;
        s->eof_ = true;
    }
}

// Ending the transaction ends its statements' cursors first; a statement
// that cannot be closed is left to the server.
void TFbTransaction::CloseStatements() {
    for (auto* s : statements_) {
        try {
            s->Close();
        } catch (...) {
        }
    }
}

// OnCommit is called before the commit with false and after it with true. If the commit fails, the
// exception leaves the transaction active and the second call does not happen.
void TFbTransaction::Commit() {
    if (!InTransaction()) throw EFbError("Transaction is not active");
    if (OnCommit) OnCommit(false);
    // Cursors are closed on the server before the commit. Once the handle is gone, every statement
    // is also marked closed.
    CloseStatements();
    ISC_STATUS_ARRAY st;
    isc_commit_transaction(st, &handle_);
    Check(st);
    handle_ = 0;
    CloseCursors();
    if (OnCommit) OnCommit(true);
}

// The transaction stays active with the same handle and its cursors stay open, so statements are
// not closed here.
void TFbTransaction::CommitRetaining() {
    if (!InTransaction()) throw EFbError("Transaction is not active");
    if (OnCommit) OnCommit(false);
    ISC_STATUS_ARRAY st;
    isc_commit_retaining(st, &handle_);
    Check(st);
    if (OnCommit) OnCommit(true);
}

// Unlike Commit, a failed rollback still counts as ended. The handle is cleared and cursors are
// marked closed before the error is raised.
void TFbTransaction::Rollback() {
    if (!InTransaction()) throw EFbError("Transaction is not active");
    CloseStatements();
    ISC_STATUS_ARRAY st;
    isc_rollback_transaction(st, &handle_);
    if (st[0] == 1 && st[1]) {
        // The link may be gone; the server drops the transaction with it.
        handle_ = 0;
        CloseCursors();
        RaiseStatus(st);
    }
    handle_ = 0;
    CloseCursors();
}

// Keeps the handle and the transaction context. A failure throws and changes nothing here.
void TFbTransaction::RollbackRetaining() {
    if (!InTransaction()) throw EFbError("Transaction is not active");
    ISC_STATUS_ARRAY st;
    isc_rollback_retaining(st, &handle_);
    Check(st);
}

void TFbTransaction::SetActive(bool v) {
    // Deactivating rolls back, whatever DefaultAction says.
    if (v && !InTransaction()) StartTransaction();
    else if (!v && InTransaction()) Rollback();
}

// Ends the transaction by DefaultAction without throwing. If that end fails, the handle is
// forgotten and every statement is marked closed, so the object reports no transaction.
void TFbTransaction::EndByDefault() {
    if (!InTransaction()) return;
    try {
        switch (DefaultAction) {
        case TACommit: case TACommitRetaining: Commit(); break;
        default: Rollback(); break;
        }
    } catch (...) {
        handle_ = 0;
        CloseCursors();
    }
    // A rollback is tried once more if the transaction still reports active. Its failure is
    // swallowed in the same way.
    if (InTransaction()) {
        try {
            Rollback();
        } catch (...) {
            handle_ = 0;
        }
    }
}

void TFbTransaction::RegisterStatement(TFbSQL* s) {
    if (std::find(statements_.begin(), statements_.end(), s) == statements_.end()) statements_.push_back(s);
}

void TFbTransaction::UnregisterStatement(TFbSQL* s) {
    statements_.erase(std::remove(statements_.begin(), statements_.end(), s), statements_.end());
}

// ---------------------------------------------------------------- statement

TFbSQL::TFbSQL(TFbDatabase* db, TFbTransaction* tr) {
    // Each setter registers this statement with its new owner and unregisters it from the old one.
    SetDatabase(db);
    SetTransaction(tr);
}

TFbSQL::~TFbSQL() {
    // FreeHandle runs while db_ is still set, so on a reusable attachment the prepared handle can
    // be kept. Failures are swallowed in the destructor.
    try {
        FreeHandle();
    } catch (...) {
    }
    if (db_) db_->UnregisterStatement(this);
    if (tr_) tr_->UnregisterStatement(this);
    delete in_;
    delete out_;
}

void TFbSQL::SetDatabase(TFbDatabase* db) {
    if (db == db_) return;
    // The prepared handle belongs to the old attachment, so it is released before switching.
    FreeHandle();
    if (db_) db_->UnregisterStatement(this);
    db_ = db;
    if (db_) db_->RegisterStatement(this);
}

void TFbSQL::SetTransaction(TFbTransaction* tr) {
    if (tr == tr_) return;
    // Only the cursor is closed. The prepared statement stays valid for a transaction on the same
    // attachment.
    Close();
    if (tr_) tr_->UnregisterStatement(this);
    tr_ = tr;
    if (tr_) tr_->RegisterStatement(this);
}

void TFbSQL::SetSQL(std::string_view sql) {
    // Changing the SQL drops the prepared handle. ParseParams carries over the values of
    // parameters whose names recur.
    FreeHandle();
    sql_.assign(sql);
    ParseParams();
}

// Replaces ":NAME" outside quotes and comments by "?" and records the names.
void TFbSQL::ParseParams() {
    // Old values are set aside so that parameters with the same name in the new text keep their
    // values.
    std::vector<TFbValue> old;
    old.swap(params_);
    paramSlots_.clear();
    slotParam_.clear();
    processed_.clear();
    // With ParamCheck off, the text goes to the server unchanged, and DescribeInput names the
    // parameters by position.
    if (!ParamCheck) {
        processed_ = sql_;
        return;
    }
    const std::string& s = sql_;
    const size_t n = s.size();
    auto isNameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    for (size_t i = 0; i < n;) {
        const char c = s[i];
        // Quoted strings and quoted identifiers are copied unchanged, so a ":x" inside them is not
        // a parameter.
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // An unterminated quote copies everything through to the end of the text.
            processed_.append(s, i, std::min(n, j + 1) - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            size_t j = s.find('\n', i);
            j = j == std::string::npos ? n : j;
            processed_.append(s, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t j = s.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            processed_.append(s, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && (isNameChar(s[i + 1]) || s[i + 1] == '"')) {
            std::string name;
            size_t j = i + 1;
            if (s[j] == '"') {
                const size_t e = s.find('"', j + 1);
                if (e == std::string::npos) throw EFbError("Unterminated parameter name in SQL");
                name = s.substr(j + 1, e - j - 1);
                j = e + 1;
            } else {
                while (j < n && isNameChar(s[j])) ++j;
                name = Upper(s.substr(i + 1, j - i - 1));
            }
            // paramSlots_ has one entry per "?", in order. params_ has one entry per distinct
            // name.
            paramSlots_.push_back(name);
            if (!FindParam(name)) {
                TFbValue v;
                v.Name = name;
                for (const auto& o : old)
                    if (o.Name == name) v.Assign(o);
                params_.push_back(v);
            }
            processed_ += '?';
            i = j;
        } else {
            processed_ += c;
            ++i;
        }
    }
}

// Pass needTransaction when the next step sends the transaction handle to the server, as preparing
// and executing do.
void TFbSQL::CheckHandles(bool needTransaction) const {
    if (!db_) throw EFbError("Database not assigned");
    if (!db_->Connected()) throw EFbError("Database not connected");
    if (needTransaction) {
        if (!tr_) throw EFbError("Transaction not assigned");
        if (!tr_->InTransaction()) throw EFbError("Transaction is not active");
    }
}

void TFbSQL::Prepare() {
    // An already prepared statement is used as it is, with the parameters and descriptions from
    // the earlier prepare.
    if (Prepared()) return;
    CheckHandles(true);
    if (TrimStr(sql_).empty()) throw EFbError("Empty query");
    // Parsed again so that processed_ and the slots match sql_ and ParamCheck as they now stand.
    // Values carry over by name.
    ParseParams();
    ISC_STATUS_ARRAY st;
    // The output area starts with room for 20 columns. DescribeOutput grows it when the statement
    // has more.
    if (!out_) out_ = new Buffers(20);
    // A statement kept from an earlier use of this attachment with the same processed text is
    // reused without a server prepare. It is only described again, to fill this object's output
    // area. If that fails, it is dropped and prepared anew.
    if (db_->TakeKeptStatement(processed_, stmt_, type_)) {
        isc_dsql_describe(st, &stmt_, static_cast<unsigned short>(db_->SQLDialect), out_->da);
        if (!(st[0] == 1 && st[1])) {
            DescribeOutput();
            DescribeInput();
            return;
        }
        ISC_STATUS_ARRAY st2;
        isc_dsql_free_statement(st2, &stmt_, DSQL_drop);
        stmt_ = 0;
    }
    isc_dsql_allocate_statement(st, db_->HandlePtr(), &stmt_);
    Check(st);
    // A length of 0 tells the server the SQL text is zero-terminated.
    isc_dsql_prepare(st, tr_->HandlePtr(), &stmt_, 0, processed_.c_str(),
                     static_cast<unsigned short>(db_->SQLDialect), out_->da);
    // A failed prepare frees the allocated handle, so stmt_ does not hold a half-prepared
    // statement.
    if (st[0] == 1 && st[1]) {
        ISC_STATUS_ARRAY st2;
        isc_dsql_free_statement(st2, &stmt_, DSQL_drop);
        stmt_ = 0;
        RaiseStatus(st);
    }
    const std::string t = Info(isc_info_sql_stmt_type);
    type_ = 0;
    // The reply is the item byte, a 2-byte length, then the type value. type_ stays 0 when the
    // reply is short or led by another byte.
    if (t.size() > 3 && static_cast<unsigned char>(t[0]) == isc_info_sql_stmt_type)
        type_ = static_cast<int>(ReadInt(t.data() + 3, static_cast<int>(ReadInt(t.data() + 1, 2))));
    DescribeOutput();
    DescribeInput();
}

void TFbSQL::DescribeOutput() {
    ISC_STATUS_ARRAY st;
    // A describe that found more columns than slots only reports the count in sqld. The area is
    // regrown and described again.
    if (out_->da->sqld > out_->da->sqln) {
        out_->Alloc(out_->da->sqld);
        isc_dsql_describe(st, &stmt_, static_cast<unsigned short>(db_->SQLDialect), out_->da);
        Check(st);
    }
    // Binding after the final describe gives each column a buffer of its described size.
    out_->Bind();
    fields_.assign(out_->da->sqld, TFbValue());
    for (int i = 0; i < out_->da->sqld; ++i) {
        const XSQLVAR& v = out_->da->sqlvar[i];
        TFbValue& f = fields_[i];
        // Name is taken from the alias, which is what FieldIndex and FieldByName search.
        f.Name.assign(v.aliasname, v.aliasname_length);
        f.SqlName.assign(v.sqlname, v.sqlname_length);
        f.RelationName.assign(v.relname, v.relname_length);
        f.OwnerName.assign(v.ownname, v.ownname_length);
        f.SqlType = BaseType(v);
        f.SqlSubType = v.sqlsubtype;
        f.SqlScale = v.sqlscale;
        f.SqlLength = v.sqllen;
        f.Nullable = (v.sqltype & 1) != 0;
    }
}

void TFbSQL::DescribeInput() {
    // Sized for the slots found in the text, at least one. The area is reused across prepares and
    // grown when needed.
    if (!in_) in_ = new Buffers(std::max<int>(1, static_cast<int>(paramSlots_.size())));
    ISC_STATUS_ARRAY st;
    isc_dsql_describe_bind(st, &stmt_, static_cast<unsigned short>(db_->SQLDialect), in_->da);
    Check(st);
    if (in_->da->sqld > in_->da->sqln) {
        in_->Alloc(in_->da->sqld);
        isc_dsql_describe_bind(st, &stmt_, static_cast<unsigned short>(db_->SQLDialect), in_->da);
        Check(st);
    }
    // With named parameters, the server's slot count must equal the "?" count from ParseParams. A
    // mismatch, such as a "?" written directly in the text, is refused.
    if (ParamCheck && in_->da->sqld != static_cast<int>(paramSlots_.size()))
        throw EFbError("Parameter count mismatch in SQL");
    if (!ParamCheck) {
        // Positional parameters only: name them by position.
        paramSlots_.clear();
        params_.clear();
        // Positional names are "1", "2" and so on, in slot order.
        for (int i = 0; i < in_->da->sqld; ++i) {
            paramSlots_.push_back(std::to_string(i + 1));
            TFbValue v;
            v.Name = paramSlots_.back();
            params_.push_back(v);
        }
    }
    slotParam_.clear();
    for (int i = 0; i < in_->da->sqld; ++i) {
        const XSQLVAR& v = in_->da->sqlvar[i];
        // Every slot name was added to params_ by ParseParams or by the loop above, so p is found,
        // and slotParam_[i] is its index in params_. A name used in several slots keeps the type
        // of its last slot.
        TFbValue* p = FindParam(paramSlots_[i]);
        slotParam_.push_back(static_cast<size_t>(p - params_.data()));
        p->SqlType = BaseType(v);
        p->SqlSubType = v.sqlsubtype;
        p->SqlScale = v.sqlscale;
        p->SqlLength = v.sqllen;
        p->Nullable = (v.sqltype & 1) != 0;
    }
}

void TFbSQL::Unprepare() { FreeHandle(); }

void TFbSQL::FreeHandle() {
    if (stmt_ && db_ && db_->ReuseAttachment && db_->Connected()) {
        // Left prepared on an attachment kept for reuse, its cursor closed.
        ISC_STATUS_ARRAY st{};
        if (open_) isc_dsql_free_statement(st, &stmt_, DSQL_close);
        // The handle is kept only after a clean cursor close and when the database accepts it.
        // stmt_ is then cleared, so the drop below is skipped.
        if (!(st[0] == 1 && st[1]) && db_->KeepStatement(processed_, stmt_, type_)) stmt_ = 0;
    }
    open_ = false;
    eof_ = true;
    // Otherwise the handle is dropped on the server, and errors are ignored.
    if (stmt_) {
        ISC_STATUS_ARRAY st;
        isc_dsql_free_statement(st, &stmt_, DSQL_drop);
        stmt_ = 0;
    }
    type_ = 0;
}

// Returns the raw reply buffer, and callers check its leading item byte. On truncation the buffer
// grows fourfold: 256, 1024, 4096, 16384, then 60000. A reply still truncated at 60000 is returned
// as it is.
std::string TFbSQL::Info(unsigned char item) {
    std::vector<char> res(256);
    for (;;) {
        char items[] = {static_cast<char>(item)};
        ISC_STATUS_ARRAY st;
        isc_dsql_sql_info(st, &stmt_, sizeof items, items, static_cast<short>(res.size()), res.data());
        Check(st);
        if (static_cast<unsigned char>(res[0]) == isc_info_truncated && res.size() < 60000) {
            res.resize(std::min<size_t>(res.size() * 4, 60000));
            continue;
        }
        return std::string(res.data(), res.size());
    }
}

TFbStatementType TFbSQL::SQLType() {
    // Prepares on demand, so on an unprepared statement this needs an active transaction.
    Prepare();
    return static_cast<TFbStatementType>(type_);
}

std::string TFbSQL::Plan() {
    Prepare();
    const std::string r = Info(isc_info_sql_get_plan);
    if (r.size() < 3 || static_cast<unsigned char>(r[0]) != isc_info_sql_get_plan) return {};
    const int len = static_cast<int>(ReadInt(r.data() + 1, 2));
    // The plan text follows the item byte and a 2-byte length. Surrounding whitespace and line
    // breaks are trimmed.
    return TrimStr(r.substr(3, static_cast<size_t>(len)));
}

int TFbSQL::RowsAffected() {
    // -1 means no count is available: the statement is not prepared, or the reply is not a records
    // item.
    if (!Prepared()) return -1;
    const std::string r = Info(isc_info_sql_records);
    if (r.size() < 3 || static_cast<unsigned char>(r[0]) != isc_info_sql_records) return -1;
    int64_t ins = 0, upd = 0, del = 0, sel = 0;
    size_t p = 3;
    // After a 3-byte header, the reply holds groups of a code, a 2-byte length and a value. A
    // group of length 4 holds a 4-byte count and moves p on by 7. The loop stops at isc_info_end
    // or when fewer than 3 bytes remain.
    while (p + 3 <= r.size()) {
        const unsigned char code = static_cast<unsigned char>(r[p]);
        if (code == isc_info_end) break;
        const int len = static_cast<int>(ReadInt(r.data() + p + 1, 2));
        const int64_t v = ReadInt(r.data() + p + 3, len);
        if (code == isc_info_req_insert_count) ins = v;
        else if (code == isc_info_req_update_count) upd = v;
        else if (code == isc_info_req_delete_count) del = v;
        else if (code == isc_info_req_select_count) sel = v;
        p += 3 + static_cast<size_t>(len);
    }
    // Returns the count of the statement's own kind. Other statements, such as procedure calls,
    // get the sum of inserted, updated and deleted rows.
    switch (type_) {
    case SQLInsert: return static_cast<int>(ins);
    case SQLUpdate: return static_cast<int>(upd);
    case SQLDelete: return static_cast<int>(del);
    case SQLSelect: case SQLSelectForUpdate: return static_cast<int>(sel);
    default: return static_cast<int>(ins + upd + del);
    }
}

namespace {

// Writes data as a new blob in segments of up to 32000 bytes, each length fitting the unsigned
// short the call takes. id receives the blob id to place in the parameter. An empty string makes
// an empty blob.
void WriteBlob(TFbDatabase* db, TFbTransaction* tr, const std::string& data, ISC_QUAD& id) {
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    isc_create_blob2(st, db->HandlePtr(), tr->HandlePtr(), &blob, &id, 0, nullptr);
    Check(st);
    size_t off = 0;
    while (off < data.size()) {
        const size_t chunk = std::min<size_t>(32000, data.size() - off);
        isc_put_segment(st, &blob, static_cast<unsigned short>(chunk), data.data() + off);
        if (st[0] == 1 && st[1]) {
            ISC_STATUS_ARRAY st2;
            // Cancelling discards the partly written blob before the write error is raised.
            isc_cancel_blob(st2, &blob);
            RaiseStatus(st);
        }
        off += chunk;
    }
    isc_close_blob(st, &blob);
    Check(st);
}

// Reads the whole blob into memory within the given transaction.
std::string ReadBlob(TFbDatabase* db, TFbTransaction* tr, ISC_QUAD id) {
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    isc_open_blob2(st, db->HandlePtr(), tr->HandlePtr(), &blob, &id, 0, nullptr);
    Check(st);
    std::string out;
    char buf[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS r = isc_get_segment(st, &blob, &got, sizeof buf, buf);
        // isc_segment means the buffer held only part of a segment. The bytes are kept and reading
        // goes on.
        if (r == 0 || st[1] == isc_segment) {
            out.append(buf, got);
            continue;
        }
        // The end of the blob ends the loop. Any other status closes the blob and raises an error.
        if (st[1] == isc_segstr_eof) break;
        ISC_STATUS_ARRAY st2;
        isc_close_blob(st2, &blob);
        RaiseStatus(st);
    }
    isc_close_blob(st, &blob);
    return out;
}

bool IsNumericType(short t) {
    return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64 || t == SQL_FLOAT || t == SQL_DOUBLE || t == SQL_D_FLOAT;
}
bool IsDateType(short t) { return t == SQL_TYPE_DATE || t == SQL_TYPE_TIME || t == SQL_TIMESTAMP; }

// The value is sent as INT64 with the nullable bit set, whatever the described type, and is
// converted to that type. scale is the decimal exponent, so 1250 with scale -2 stands for 12.50.
void PutInt64(XSQLVAR& v, int64_t x, int scale) {
    v.sqltype = SQL_INT64 | 1;
    v.sqlscale = static_cast<short>(scale);
    v.sqllen = 8;
    std::memcpy(v.sqldata, &x, 8);
}

// Sends the value as a nullable DOUBLE, whatever floating type the slot was described with.
void PutDouble(XSQLVAR& v, double d) {
    v.sqltype = SQL_DOUBLE | 1;
    v.sqlscale = 0;
    v.sqllen = 8;
    std::memcpy(v.sqldata, &d, 8);
}

// Any type other than DATE and TIME is sent as a TIMESTAMP, with date and time together.
void PutDateTime(XSQLVAR& v, short type, TDateTime dt) {
    v.sqlscale = 0;
    if (type == SQL_TYPE_DATE) {
        const ISC_DATE d = WkFb::DateToFbDate(dt);
        v.sqltype = SQL_TYPE_DATE | 1;
        v.sqllen = 4;
        std::memcpy(v.sqldata, &d, 4);
    } else if (type == SQL_TYPE_TIME) {
        const ISC_TIME t = WkFb::TimeToFbTime(dt);
        v.sqltype = SQL_TYPE_TIME | 1;
        v.sqllen = 4;
        std::memcpy(v.sqldata, &t, 4);
    } else {
        ISC_TIMESTAMP ts;
        ts.timestamp_date = WkFb::DateToFbDate(dt);
        ts.timestamp_time = WkFb::TimeToFbTime(dt);
        v.sqltype = SQL_TIMESTAMP | 1;
        v.sqllen = 8;
        std::memcpy(v.sqldata, &ts, 8);
    }
}

}  // namespace

// Converts every parameter value into its slot of the input area.
void TFbSQL::BindParams() {
    // Buffers are rebuilt on every call, because a slot's type and size can change from one value
    // to the next.
    XSQLDA* da = in_->da;
    in_->data.assign(da->sqld, {});
    in_->ind.assign(da->sqld, 0);
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        // Slots are matched to their values once, when the statement is described.
        const TFbValue& p = slotParam_.size() == static_cast<size_t>(da->sqld) ? params_[slotParam_[i]]
                                                                               : *FindParam(paramSlots_[i]);
        // The described type decides the conversion. The slot is first set to it with the nullable
        // bit, so the indicator is read.
        const short described = p.SqlType;
        auto& buf = in_->data[i];
        // A zeroed 16-byte buffer fits every fixed-size value written below. Text replaces it with
        // a buffer of its own.
        buf.assign(16, 0);
        v.sqldata = buf.data();
        v.sqlind = &in_->ind[i];
        v.sqltype = static_cast<short>(described | 1);
        v.sqlscale = p.SqlScale;
        v.sqllen = p.SqlLength;
        v.sqlsubtype = p.SqlSubType;
        const bool textual = described == SQL_TEXT || described == SQL_VARYING;
        TFbValueKind kind = p.Kind();
        // Empty text for a number or a date is NULL (values travel as text
        // when a data set re-sets its parameters).
        if (kind == TFbValueKind::Text && !textual && described != SQL_BLOB && TrimStr(p.AsString()).empty())
            kind = TFbValueKind::Null;
        // A NULL only needs the indicator -1. SQL_NULL slots keep their type and blob or array ids
        // keep 8 bytes. The buffer still covers the described length plus a VARYING length prefix.
        if (kind == TFbValueKind::Null) {
            in_->ind[i] = -1;
            if (described == SQL_NULL) v.sqltype = SQL_NULL | 1;
            else if (described == SQL_BLOB || described == SQL_ARRAY) v.sqllen = 8;
            buf.assign(static_cast<size_t>(std::max<int>(16, v.sqllen + 2)), 0);
            v.sqldata = buf.data();
            continue;
        }
        // A blob parameter is written as a new blob in the current transaction before the
        // statement runs, and the slot receives its 8-byte id.
        if (described == SQL_BLOB) {
            ISC_QUAD id;
            WriteBlob(db_, tr_, p.AsString(), id);
            v.sqltype = SQL_BLOB | 1;
            v.sqllen = 8;
            std::memcpy(v.sqldata, &id, 8);
            continue;
        }
        // Text goes as SQL_TEXT to text slots, to untyped SQL_NULL slots, and to any slot type
        // without a conversion below. It is then converted to the described type.
        if (textual || described == SQL_NULL || (kind == TFbValueKind::Text && !IsNumericType(described) &&
                                                 !IsDateType(described) && described != SQL_BOOLEAN)) {
            const std::string t = p.AsString();
            buf.assign(t.begin(), t.end());
            buf.push_back(0);
            v.sqltype = SQL_TEXT | 1;
            // Text longer than 32765 bytes is sent only up to that length.
            v.sqllen = static_cast<short>(std::min<size_t>(t.size(), 32765));
            v.sqldata = buf.data();
            if (described == SQL_NULL) v.sqlsubtype = 0;
            continue;
        }
        if (described == SQL_BOOLEAN) {
            v.sqltype = SQL_BOOLEAN | 1;
            v.sqllen = 1;
            buf[0] = p.AsBoolean() ? 1 : 0;
            continue;
        }
        if (IsDateType(described)) {
            PutDateTime(v, described, p.AsDateTime());
            continue;
        }
        // Numbers.
        if (described == SQL_FLOAT || described == SQL_DOUBLE || described == SQL_D_FLOAT) {
            PutDouble(v, p.AsDouble());
            continue;
        }
        // Integer values carry their own scale. Text is converted with the slot's scale and
        // rejected when it is not a number. Booleans become 1 or 0, and anything else goes as a
        // double.
        if (kind == TFbValueKind::Integer) {
            PutInt64(v, p.ScaledValue(), p.Scale());
        } else if (kind == TFbValueKind::Text) {
            int64_t x;
            if (!WkFb::TextToScaled(p.AsString(), p.SqlScale, x))
                throw EFbError("'" + p.AsString() + "' is not a valid number for parameter " + p.Name);
            PutInt64(v, x, p.SqlScale);
        } else if (kind == TFbValueKind::Boolean) {
            PutInt64(v, p.AsBoolean() ? 1 : 0, 0);
        } else {
            PutDouble(v, p.AsDouble());
        }
    }
}

void TFbSQL::ExecQuery() {
    // A cursor left open from the previous execution is closed first.
    if (open_) Close();
    CheckHandles(true);
    Prepare();
    BindParams();
    ISC_STATUS_ARRAY st;
    const unsigned short dialect = static_cast<unsigned short>(db_->SQLDialect);
    // No input area is passed when the statement has no parameters.
    XSQLDA* inDa = in_->da->sqld > 0 ? in_->da : nullptr;
    fetched_ = 0;
    // A select opens a cursor and fetches the first row at once. After ExecQuery the fields hold
    // row one, and Next moves to row two.
    if (type_ == SQLSelect || type_ == SQLSelectForUpdate) {
        isc_dsql_execute(st, tr_->HandlePtr(), &stmt_, dialect, inDa);
        Check(st);
        open_ = true;
        eof_ = false;
        Next();
    } else if (type_ == SQLExecProcedure && out_->da->sqld > 0) {
        isc_dsql_execute2(st, tr_->HandlePtr(), &stmt_, dialect, inDa, out_->da);
        Check(st);
        FetchRow();
        eof_ = false;
        fetched_ = 1;
    } else {
        isc_dsql_execute(st, tr_->HandlePtr(), &stmt_, dialect, inDa);
        Check(st);
        // Other statements return no rows.
        eof_ = true;
    }
}

bool TFbSQL::Next() {
    if (!open_ || eof_) return false;
    ISC_STATUS_ARRAY st;
    const ISC_STATUS r = isc_dsql_fetch(st, &stmt_, static_cast<unsigned short>(db_->SQLDialect), out_->da);
    // isc_dsql_fetch returns 100 when the cursor has no more rows.
    if (r == 100) {
        eof_ = true;
        return false;
    }
    // A fetch error also ends the cursor for this object.
    if (st[0] == 1 && st[1]) {
        eof_ = true;
        RaiseStatus(st);
    }
    FetchRow();
    ++fetched_;
    return true;
}

void TFbSQL::FetchRow() {
    for (int i = 0; i < out_->da->sqld; ++i) {
        const XSQLVAR& v = out_->da->sqlvar[i];
        TFbValue& f = fields_[i];
        // Only nullable columns carry an indicator, and a negative one clears the field.
        if ((v.sqltype & 1) && *v.sqlind < 0) {
            f.Clear();
            continue;
        }
        const char* d = v.sqldata;
        switch (BaseType(v)) {
        case SQL_TEXT: f.AsString(std::string_view(d, static_cast<size_t>(v.sqllen))); break;
        case SQL_VARYING: {
            short len;
            std::memcpy(&len, d, 2);
            f.AsString(std::string_view(d + 2, static_cast<size_t>(len)));
            break;
        }
        // Integer columns keep their scale: 1250 read with scale -2 is 12.50.
        case SQL_SHORT: { short x; std::memcpy(&x, d, 2); f.SetScaled(x, v.sqlscale); break; }
        case SQL_LONG: { int32_t x; std::memcpy(&x, d, 4); f.SetScaled(x, v.sqlscale); break; }
        case SQL_INT64: { int64_t x; std::memcpy(&x, d, 8); f.SetScaled(x, v.sqlscale); break; }
        case SQL_FLOAT: { float x; std::memcpy(&x, d, 4); f.AsDouble(x); break; }
        case SQL_DOUBLE: case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, d, 8);
            // A double with a negative scale is rounded to that many decimals. With scale -2,
            // 0.30000000000000004 becomes 30.000000000000004, rounds to 30, and gives 0.3.
            if (v.sqlscale < 0) x = std::round(x * std::pow(10.0, -v.sqlscale)) / std::pow(10.0, -v.sqlscale);
            f.AsDouble(x);
            break;
        }
        case SQL_TYPE_DATE: { ISC_DATE x; std::memcpy(&x, d, 4); f.AsDate(WkFb::FbToDateTime(x, 0)); break; }
        case SQL_TYPE_TIME: { ISC_TIME x; std::memcpy(&x, d, 4); f.AsTime(WkFb::FbToDateTime(15018, x)); break; }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            std::memcpy(&x, d, 8);
            f.AsDateTime(WkFb::FbToDateTime(x.timestamp_date, x.timestamp_time));
            break;
        }
        case SQL_BOOLEAN: f.AsBoolean(d[0] != 0); break;
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, d, 8);
            // Blob contents are read in full within this statement's transaction while the row is
            // fetched.
            f.AsString(ReadBlob(db_, tr_, id));
            break;
        }
        // Types not handled above leave the field empty.
        default: f.Clear(); break;
        }
    }
}

void TFbSQL::Close() {
    // DSQL_close ends only the cursor. The prepared statement stays for another ExecQuery.
    if (open_ && stmt_ && db_ && db_->Connected()) {
        ISC_STATUS_ARRAY st;
        isc_dsql_free_statement(st, &stmt_, DSQL_close);
    }
    open_ = false;
    eof_ = true;
}

const TFbValue& TFbSQL::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) throw EFbError("Field index out of range");
    return fields_[index];
}

// Matches names case-insensitively over ASCII letters and returns the first match.
int TFbSQL::FieldIndex(std::string_view name) const {
    const std::string up = Upper(name);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (Upper(fields_[i].Name) == up) return static_cast<int>(i);
    return -1;
}

const TFbValue* TFbSQL::FindField(std::string_view name) const {
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : &fields_[i];
}

const TFbValue& TFbSQL::FieldByName(std::string_view name) const {
    const TFbValue* f = FindField(name);
    if (!f) throw EFbError("Field \"" + std::string(name) + "\" not found");
    return *f;
}

// Indices follow params_, one per distinct name in order of first use, not the "?" slots.
TFbValue& TFbSQL::Params(int index) {
    if (index < 0 || index >= ParamCount()) throw EFbError("Parameter index out of range");
    return params_[index];
}

// An exact match wins, so a quoted mixed-case name is found before a case-insensitive match.
TFbValue* TFbSQL::FindParam(std::string_view name) {
    for (auto& p : params_)
        if (p.Name == name) return &p;
    const std::string up = Upper(name);
    for (auto& p : params_)
        if (Upper(p.Name) == up) return &p;
    return nullptr;
}

TFbValue& TFbSQL::ParamByName(std::string_view name) {
    // Parses the text when no processed form exists yet, so parameters can be set before
    // preparing.
    if (!Prepared() && processed_.empty() && !sql_.empty()) ParseParams();
    TFbValue* p = FindParam(name);
    if (!p) throw EFbError("Parameter \"" + std::string(name) + "\" not found");
    return *p;
}

std::vector<std::string> TFbSQL::ParamNames() const {
    std::vector<std::string> r;
    for (const auto& p : params_) r.push_back(p.Name);
    return r;
}
