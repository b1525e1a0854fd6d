#pragma once
// Regular expressions of the recognition code and the folder rules.
//
// The dialect every pattern of the system is written in, run on PCRE2 (8-bit,
// no UTF, no UCP, PCRE2's built-in ASCII character tables):
//  - case-sensitive; "." matches every byte, CR and LF included;
//  - "^" and "$" only at the ends of the whole text unless the pattern
//    switches "(?m)" on; then they also fire after/before CR, LF or CR LF;
//  - \s and \S are the set space, tab, LF, CR, FF (vertical tab is not
//    white space), also inside classes; \w is [A-Za-z0-9_], \d is [0-9],
//    \b a boundary between a \w byte and another; accented letters are not \w;
//  - \Z is the absolute end of the text (the same as \z);
//  - inside a class a "-" right after \d, \w or \s is a literal dash
//    ("[^\d-_=]" is "not a digit, dash, underscore or equals sign");
//  - an escaped letter that has no meaning above (\t \n \r \f \a \e \x,
//    \d \D \w \W \s \S \b \B \A \z \Z and back references) is the letter
//    itself: "\y" matches "y";
//  - classes hold single Windows-1252 bytes, so "[À-ú]" is the bytes C0-FA;
//  - groups are numbered by their opening parenthesis, group 0 the whole
//    match; a group that took no part in the match is empty text;
//  - the next match is searched from the end of the previous one, one byte
//    further after an empty match.
//
// Never throws on bad input: a pattern that does not compile, or a match that
// runs into the engine's match or depth limits (texts and folder rules are
// outside input), is simply "no match".
//
// Compiled patterns are cached process-wide and shared read-only between
// threads; each TRegExpr object has its own match state, so one object must
// not be used by two threads at once, but any number of objects may run the
// same pattern at the same time.
#include <string>
#include <string_view>
#include <memory>

namespace wkregex { struct Compiled; }

class TRegExpr {
public:
    TRegExpr();
    explicit TRegExpr(std::string_view expression);
    ~TRegExpr();
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;

    // Setting the expression forgets the last match.
    void SetExpression(std::string_view expression);
    const std::string& Expression() const { return expression_; }
    // Whether the expression compiles (an expression that does not never matches).
    bool IsValid() const;

    // First match in text (the text is copied and kept as InputString).
    bool Exec(std::string_view text);
    // Next match in the same text.
    bool ExecNext();
    const std::string& InputString() const { return input_; }

    // After a successful Exec/ExecNext: the highest group number that took
    // part in the match (0 when only the whole match); -1 when there is no match.
    int SubExprMatchCount() const;
    // Text of group i; empty when there is no match, i is out of range or the
    // group took no part.
    std::string Match(int i) const;
    // 1-based position of group i in InputString and its length; -1 when the
    // group has no text (no match, out of range, not taking part).
    int MatchPos(int i) const;
    int MatchLen(int i) const;

    // Every match in text replaced by replacement. With useSubstitution the
    // replacement is a template: "$0" or "$&" the whole match, "$1".."$9" and
    // "${nn}" a group, "\1".."\9" a group too, "\" before any other character
    // takes that character literally ("\$", "\\"). Groups that do not exist or
    // took no part give empty text. An invalid pattern leaves text unchanged.
    std::string Replace(std::string_view text, std::string_view replacement, bool useSubstitution);
    // The template of Replace filled from the current match.
    std::string Substitute(std::string_view templ) const;

private:
    bool Search(size_t startOffset);
    void ForgetMatch();

    std::string expression_;
    std::shared_ptr<const wkregex::Compiled> code_;
    void* matchData_ = nullptr;   // pcre2_match_data_8, sized for code_
    std::string input_;
    int matchCount_ = -1;         // PCRE2 result: groups + 1; -1 no match
    size_t nextStart_ = 0;
    bool exhausted_ = true;
};

// True when pattern matches somewhere in text.
bool ExecRegExpr(std::string_view pattern, std::string_view text);

// Group `group` of match number `occurrence` (from 0) of pattern in text;
// empty when there is no such match or the group took no part. Does not copy text.
std::string RegExprMatch(std::string_view pattern, std::string_view text, int occurrence, int group);

// Every match of pattern in text replaced (see TRegExpr::Replace).
std::string ReplaceRegExpr(std::string_view pattern, std::string_view text,
                           std::string_view replacement, bool useSubstitution);

// The PCRE2 pattern a dialect pattern is compiled as (for diagnostics and tests).
std::string TranslateRegExpr(std::string_view pattern);

// Empties the process-wide cache of compiled patterns (benchmarks of the
// cold path; objects holding a pattern keep it).
void ClearRegExprCache();
