// Translates patterns from the system's dialect into PCRE2, compiles them, caches the compiled
// code process-wide by pattern text, and runs searches and replacements on it. PatternCache hands
// out shared, read-only Compiled objects, so a TRegExpr and the free helpers running the same
// pattern use one compilation. Every search goes through SearchAt, which uses one shared match
// context carrying the limits and a per-thread JIT stack; NextStart steps one byte past empty
// matches. TRegExpr keeps its own match data and a copy of its input, while the free helpers
// borrow a per-thread match data buffer.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "regex/WkRegExpr.h"

#include <pcre2.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace wkregex {

// One compiled pattern, immutable once published in the cache.
struct Compiled {
    // A failed compile is still cached, so a bad pattern is not recompiled on every call; every
    // matcher checks this pointer first.
    pcre2_code* code = nullptr;   // null: the pattern does not compile
    // Filled from PCRE2_INFO_CAPTURECOUNT; match data is sized to captures + 1 pairs, and stays 1
    // pair for a pattern that does not compile.
    uint32_t captures = 0;
    ~Compiled() { if (code) pcre2_code_free(code); }
};

}  // namespace wkregex

using wkregex::Compiled;

namespace {

// Limits for outside input: a match that needs more is "no match".
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
// The heap limit is counted in KiB, so this is 64 MiB.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kJitStackMax = 8 * 1024 * 1024;
// When full, the cache is emptied wholesale rather than evicting single entries; callers already
// holding a pattern keep it through their shared_ptr.
constexpr size_t kCacheCapacity = 4096;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// White space of the dialect: tab, LF, FF, CR, space (not VT).
constexpr const char* kSpaceSet = "\\t\\n\\f\\r\\x20";
// The complement of kSpaceSet over all 256 bytes: only 0x09, 0x0A, 0x0C, 0x0D and 0x20 are left
// out, so vertical tab (0x0B) counts as non-space.
constexpr const char* kNonSpaceSet = "\\x00-\\x08\\x0b\\x0e-\\x1f\\x21-\\xff";

// Stack of the JIT-compiled matcher: one per thread.
pcre2_jit_stack* ThreadJitStack(void*) {
    struct Holder {
        // Starts at 64 KiB and may grow up to kJitStackMax.
        pcre2_jit_stack* stack = pcre2_jit_stack_create(64 * 1024, kJitStackMax, nullptr);
        ~Holder() { if (stack) pcre2_jit_stack_free(stack); }
    };
    // thread_local, so two threads matching at once never share a JIT stack; the stack is freed
    // when the thread ends.
    thread_local Holder holder;
    return holder.stack;
}

// Shared read-only by every match.
pcre2_match_context* MatchContext() {
    // Created once; PCRE2 calls ThreadJitStack at each match, which lets one context be shared
    // while every thread still gets its own stack.
    static pcre2_match_context* ctx = [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(c, kMatchLimit);
        pcre2_set_depth_limit(c, kDepthLimit);
        pcre2_set_heap_limit(c, kHeapLimitKiB);
        pcre2_jit_stack_assign(c, ThreadJitStack, nullptr);
        return c;
    }();
    return ctx;
}

std::shared_ptr<const Compiled> CompileNow(std::string_view pattern) {
    auto result = std::make_shared<Compiled>();
    const std::string translated = TranslateRegExpr(pattern);
    pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
    // With ANYCRLF, CR, LF and CR LF all end a line, which is what "(?m)" uses for "^" and "$".
    pcre2_set_newline(cctx, PCRE2_NEWLINE_ANYCRLF);
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    // DOTALL lets "." take CR and LF, and DOLLAR_ENDONLY keeps "$" at the very end. NEVER_UTF and
    // NEVER_UCP keep byte semantics even if the pattern asks otherwise, and NEVER_BACKSLASH_C
    // rejects \C.
    const uint32_t options = PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP |
                             PCRE2_NEVER_BACKSLASH_C;
    result->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), options,
                                 &err, &errOffset, cctx);
    pcre2_compile_context_free(cctx);
    if (result->code) {
        pcre2_pattern_info(result->code, PCRE2_INFO_CAPTURECOUNT, &result->captures);
        // Machine code when the platform has it; the interpreter otherwise.
        pcre2_jit_compile(result->code, PCRE2_JIT_COMPLETE);
    }
    return result;
}

class PatternCache {
public:
    // Looks up under a shared lock and compiles outside any lock, so a slow compile does not block
    // other lookups. Two threads that miss the same pattern may both compile it, but emplace keeps
    // whichever entry was stored first and both return that one.
    std::shared_ptr<const Compiled> Get(std::string_view pattern) {
        const std::string key(pattern);
        {
            std::shared_lock lock(mutex_);
            auto it = map_.find(key);
            if (it != map_.end()) return it->second;
        }
        auto compiled = CompileNow(pattern);
        std::unique_lock lock(mutex_);
        if (map_.size() >= kCacheCapacity) map_.clear();
        auto [it, inserted] = map_.emplace(key, compiled);
        return it->second;
    }
    void Clear() {
        std::unique_lock lock(mutex_);
        map_.clear();
    }

private:
    std::shared_mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Compiled>> map_;
};

PatternCache& Cache() {
    static PatternCache cache;
    return cache;
}

// Match data of the free helpers: one per thread, grown when a pattern needs more groups.
pcre2_match_data* ThreadMatchData(uint32_t captures) {
    struct Holder {
        pcre2_match_data* data = nullptr;
        uint32_t pairs = 0;
        ~Holder() { if (data) pcre2_match_data_free(data); }
    };
    thread_local Holder holder;
    // The buffer only grows, and to at least 32 pairs. It is reused by the next call on this
    // thread, so a caller must finish with it before asking again.
    if (holder.pairs < captures + 1) {
        if (holder.data) pcre2_match_data_free(holder.data);
        holder.pairs = std::max<uint32_t>(captures + 1, 32);
        holder.data = pcre2_match_data_create(holder.pairs, nullptr);
    }
    return holder.data;
}

// One search from offset; >0 is the number of groups set + 1, anything else no match.
int SearchAt(const Compiled& c, pcre2_match_data* md, std::string_view text, size_t offset) {
    // An offset past the end is reported as no match instead of being handed to the engine.
    if (!c.code || offset > text.size()) return -1;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    int rc = pcre2_match(c.code, subject, text.size(), offset, 0, md, MatchContext());
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // Too deep for the machine code's stack: the interpreter, with its own limits, decides.
        rc = pcre2_match(c.code, subject, text.size(), offset, PCRE2_NO_JIT, md, MatchContext());
    }
    // Every negative code, including the match, depth and heap limit errors, becomes -1, which
    // callers treat as no match.
    return rc > 0 ? rc : -1;
}

// Where the search after a match from `start` to `end` goes on: one byte further after an empty match.
size_t NextStart(size_t start, size_t end) { return end > start ? end : end + 1; }

// rc is the highest set group + 1, so groups at or above rc never took part; a lower group can
// still be unset, which is checked next.
std::string GroupText(pcre2_match_data* md, int rc, std::string_view text, int group) {
    if (rc <= 0 || group < 0 || group >= rc) return {};
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    if (ov[2 * group] == PCRE2_UNSET) return {};
    return std::string(text.substr(ov[2 * group], ov[2 * group + 1] - ov[2 * group]));
}

// Fills the replacement template from one match.
void AppendSubstitution(std::string& out, std::string_view templ, pcre2_match_data* md, int rc,
                        std::string_view text) {
    const size_t n = templ.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = templ[i];
        // After a backslash, only one digit is read, so "\12" is group 1 followed by "2". A lone
        // backslash at the end of the template falls through to the final else and is copied as
        // is.
        if (c == '\\' && i + 1 < n) {
            const char e = templ[i + 1];
            if (IsAsciiDigit(e)) {
                out += GroupText(md, rc, text, e - '0');
            } else {
                out += e;
            }
            ++i;
        } else if (c == '$' && i + 1 < n && (IsAsciiDigit(templ[i + 1]) || templ[i + 1] == '&')) {
            out += GroupText(md, rc, text, templ[i + 1] == '&' ? 0 : templ[i + 1] - '0');
            ++i;
        } else if (c == '$' && i + 2 < n && templ[i + 1] == '{') {
            size_t j = i + 2;
            int group = 0;
            while (j < n && IsAsciiDigit(templ[j]) && group < 100000) group = group * 10 + (templ[j++] - '0');
            if (j < n && templ[j] == '}' && j > i + 2) {
                out += GroupText(md, rc, text, group);
                i = j;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
}

std::string ReplaceAll(const Compiled& c, pcre2_match_data* md, std::string_view text, std::string_view replacement,
                       bool useSubstitution) {
    // An invalid pattern returns the text unchanged.
    if (!c.code) return std::string(text);
    std::string out;
    size_t copied = 0;
    size_t start = 0;
    for (;;) {
        const int rc = SearchAt(c, md, text, start);
        if (rc <= 0) break;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        const size_t ms = ov[0], me = ov[1];
        // Copies the unmatched text between the previous match's end and this match's start.
        out.append(text.substr(copied, ms - copied));
        if (useSubstitution) {
            AppendSubstitution(out, replacement, md, rc, text);
        } else {
            out.append(replacement);
        }
        copied = me;
        start = NextStart(ms, me);
        // Empty matches are replaced at every position. For example, "x*" over "ab" matches empty
        // at 0, 1 and 2, giving R a R b R, and stops when start reaches 3.
        if (start > text.size()) break;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace

// Walks the pattern once while tracking whether it is inside a bracket class. It rewrites \s and
// \S as explicit byte sets, \Z as \z, unknown letter escapes as the bare letter, and a "-" after a
// class escape as "\-". All other characters are copied unchanged.
std::string TranslateRegExpr(std::string_view p) {
    std::string out;
    out.reserve(p.size() + 16);
    const size_t n = p.size();
    bool inClass = false;
    size_t i = 0;
    while (i < n) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 >= n) {  // a lone trailing backslash: left for the engine to reject
                out += c;
                ++i;
                continue;
            }
            const char e = p[i + 1];
            i += 2;
            if (!IsAsciiLetter(e)) {  // digits (back references) and escaped symbols as they are
                out += '\\';
                out += e;
                continue;
            }
            bool classEscape = false;
            switch (e) {
                case 's':
                    // Outside a class the set is wrapped in brackets so that it stays a single
                    // atom before a quantifier.
                    out += inClass ? std::string(kSpaceSet) : std::string("[") + kSpaceSet + "]";
                    classEscape = true;
                    break;
                case 'S':
                    out += inClass ? std::string(kNonSpaceSet) : std::string("[") + kNonSpaceSet + "]";
                    classEscape = true;
                    break;
                case 'd': case 'D': case 'w': case 'W':
                    out += '\\';
                    out += e;
                    classEscape = true;
                    break;
                // Inside a class, "\b" is kept (PCRE2 reads it there as backspace), while \Z, \z,
                // \A and \B become the plain letter.
                case 'Z': case 'z': case 'A': case 'b': case 'B':
                    if (inClass) {
                        out += e == 'b' ? std::string("\\b") : std::string(1, e);
                    } else {
                        out += '\\';
                        out += e == 'Z' ? 'z' : e;
                    }
                    break;
                // For "\x", the hex digits that follow are copied unchanged on later passes.
                case 't': case 'n': case 'r': case 'f': case 'a': case 'e': case 'x':
                    out += '\\';
                    out += e;
                    break;
                default:
                    out += e;  // unknown letter escape: the letter
                    break;
            }
            // A dash after a class escape would make PCRE2 read a range, so it is escaped. For
            // example, "[^\d-_=]" becomes "[^\d\-_=]".
            if (inClass && classEscape && i < n && p[i] == '-') {
                out += "\\-";
                ++i;
            }
            continue;
        }
        if (!inClass) {
            out += c;
            ++i;
            if (c == '[') {
                inClass = true;
                if (i < n && p[i] == '^') out += p[i++];
                // Handled here so that a "]" right after "[" or "[^" does not close the class;
                // "[]a]" holds "]" and "a".
                if (i < n && p[i] == ']') out += p[i++];  // a leading "]" is a member
            }
            continue;
        }
        // Inside a class: POSIX names such as [:alpha:] pass whole.
        if (c == '[' && i + 1 < n && (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
            const char kind = p[i + 1];
            const size_t close = p.find(std::string{kind, ']'}, i + 2);
            if (close != std::string_view::npos) {
                out.append(p.substr(i, close + 2 - i));
                i = close + 2;
                continue;
            }
        }
        if (c == ']') inClass = false;
        out += c;
        ++i;
    }
    return out;
}

void ClearRegExprCache() { Cache().Clear(); }

// ---- TRegExpr ----

TRegExpr::TRegExpr() = default;

TRegExpr::TRegExpr(std::string_view expression) { SetExpression(expression); }

TRegExpr::~TRegExpr() {
    if (matchData_) pcre2_match_data_free(static_cast<pcre2_match_data*>(matchData_));
}

// Cache().Get never returns null, so code_ is always set after this. The match data is rebuilt to
// fit the new pattern's groups.
void TRegExpr::SetExpression(std::string_view expression) {
    expression_ = std::string(expression);
    code_ = Cache().Get(expression);
    if (matchData_) pcre2_match_data_free(static_cast<pcre2_match_data*>(matchData_));
    matchData_ = pcre2_match_data_create(code_->captures + 1, nullptr);
    // Without this, an old match count could index into match data that no longer belongs to it.
    ForgetMatch();
}

bool TRegExpr::IsValid() const { return code_ && code_->code; }

// Setting exhausted_ makes ExecNext fail until the next Exec.
void TRegExpr::ForgetMatch() {
    matchCount_ = -1;
    nextStart_ = 0;
    exhausted_ = true;
}

// The match state is cleared before searching, so a failed search leaves no stale match behind.
bool TRegExpr::Search(size_t startOffset) {
    matchCount_ = -1;
    exhausted_ = true;
    if (!code_ || !matchData_) return false;
    auto* md = static_cast<pcre2_match_data*>(matchData_);
    const int rc = SearchAt(*code_, md, input_, startOffset);
    if (rc <= 0) return false;
    matchCount_ = rc;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    nextStart_ = NextStart(ov[0], ov[1]);
    // After an empty match at the end of the input, nextStart_ goes past the end, and ExecNext
    // then stops without searching.
    exhausted_ = nextStart_ > input_.size();
    return true;
}

// The text is copied so that Match and MatchPos stay valid after the caller's buffer is gone; the
// offsets refer to input_.
bool TRegExpr::Exec(std::string_view text) {
    input_ = std::string(text);
    return Search(0);
}

bool TRegExpr::ExecNext() {
    if (matchCount_ <= 0 || exhausted_) {
        matchCount_ = -1;
        exhausted_ = true;
        return false;
    }
    return Search(nextStart_);
}

// matchCount_ is PCRE2's rc, which is the highest group that took part + 1.
int TRegExpr::SubExprMatchCount() const { return matchCount_ > 0 ? matchCount_ - 1 : -1; }

std::string TRegExpr::Match(int i) const {
    if (matchCount_ <= 0) return {};
    return GroupText(static_cast<pcre2_match_data*>(matchData_), matchCount_, input_, i);
}

int TRegExpr::MatchPos(int i) const {
    if (matchCount_ <= 0 || i < 0 || i >= matchCount_) return -1;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(static_cast<pcre2_match_data*>(matchData_));
    if (ov[2 * i] == PCRE2_UNSET) return -1;
    // Converts the 0-based byte offset to a 1-based position, so a group starting at the first
    // byte gives 1.
    return static_cast<int>(ov[2 * i]) + 1;
}

int TRegExpr::MatchLen(int i) const {
    if (matchCount_ <= 0 || i < 0 || i >= matchCount_) return -1;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(static_cast<pcre2_match_data*>(matchData_));
    if (ov[2 * i] == PCRE2_UNSET) return -1;
    return static_cast<int>(ov[2 * i + 1] - ov[2 * i]);
}

std::string TRegExpr::Replace(std::string_view text, std::string_view replacement, bool useSubstitution) {
    // ReplaceAll overwrites this object's match data, so the previous match is dropped rather than
    // left pointing at foreign offsets.
    ForgetMatch();
    if (!code_) return std::string(text);
    return ReplaceAll(*code_, static_cast<pcre2_match_data*>(matchData_), text, replacement, useSubstitution);
}

std::string TRegExpr::Substitute(std::string_view templ) const {
    std::string out;
    if (matchCount_ <= 0) return out;
    AppendSubstitution(out, templ, static_cast<pcre2_match_data*>(matchData_), matchCount_, input_);
    return out;
}

// ---- free helpers ----

bool ExecRegExpr(std::string_view pattern, std::string_view text) {
    auto code = Cache().Get(pattern);
    if (!code->code) return false;
    return SearchAt(*code, ThreadMatchData(code->captures), text, 0) > 0;
}

// Counts occurrences with the same stepping as ReplaceAll, searching the caller's text in place.
std::string RegExprMatch(std::string_view pattern, std::string_view text, int occurrence, int group) {
    if (occurrence < 0 || group < 0) return {};
    auto code = Cache().Get(pattern);
    if (!code->code) return {};
    pcre2_match_data* md = ThreadMatchData(code->captures);
    size_t start = 0;
    for (int k = 0;; ++k) {
        const int rc = SearchAt(*code, md, text, start);
        if (rc <= 0) return {};
        if (k == occurrence) return GroupText(md, rc, text, group);
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        start = NextStart(ov[0], ov[1]);
        // Stops once an empty match at the end leaves no more positions to search.
        if (start > text.size()) return {};
    }
}

std::string ReplaceRegExpr(std::string_view pattern, std::string_view text, std::string_view replacement,
                           bool useSubstitution) {
    auto code = Cache().Get(pattern);
    if (!code->code) return std::string(text);
    return ReplaceAll(*code, ThreadMatchData(code->captures), text, replacement, useSubstitution);
}
