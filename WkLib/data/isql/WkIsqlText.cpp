/*
 * Turns the lines of an interactive-SQL script into separate statements and reads the arguments of
 * the tool's own commands. Splitter walks the lines once, in order. Each statement is scanned by
 * ScanForTerminator, which finds the terminator only outside quoted literals and comments; the
 * scan state can be carried from one piece of text to the next. Text found after a closing comment
 * waits in the splitter's pending text until the next statement takes it. The free functions
 * classify one statement at a time, and parse CONNECT and CREATE DATABASE into a name and
 * parameters.
 */
#include "isql/WkIsqlText.h"

#include <climits>

namespace WkIsql {
namespace {

constexpr size_t npos = std::string::npos;

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Where a scan of script text stands: in plain text, inside a quoted
// literal or inside a block comment. A "--" comment ends with its line.
enum class ScanState { Plain, SingleQuote, DoubleQuote, Comment };

struct TermFound {
    size_t pos = npos;           // first terminator outside literals and comments
    bool commentAfter = false;   // a comment opens after it
};

// Scans `text` from `state` for the terminator; leaves `state` as it stands
// at the end of the text.
TermFound ScanForTerminator(std::string_view text, std::string_view term, ScanState& state) {
    TermFound found;
    size_t i = 0;
    const size_t n = text.size();
    // In plain text the terminator is tested before quotes and comment openers. Scanning goes on
    // past the first hit only so that `state` ends right and a following comment is seen: "SELECT
    // 1; -- note" with ";" gives pos 8 and commentAfter true.
    while (i < n) {
        switch (state) {
        case ScanState::Plain:
            if (!term.empty() && text.compare(i, term.size(), term) == 0) {
                if (found.pos == npos) found.pos = i;
                i += term.size();
            } else if (text[i] == '\'') {
                state = ScanState::SingleQuote;
                ++i;
            } else if (text[i] == '"') {
                state = ScanState::DoubleQuote;
                ++i;
            } else if (text.compare(i, 2, "/*") == 0) {
                if (found.pos != npos) found.commentAfter = true;
                state = ScanState::Comment;
                i += 2;
            } else if (text.compare(i, 2, "--") == 0) {
                if (found.pos != npos) found.commentAfter = true;
                while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
            } else {
                ++i;
            }
            break;
        // A doubled quote inside a literal closes it and reopens it at once, so it needs no case
        // of its own.
        case ScanState::SingleQuote:
            if (text[i] == '\'') state = ScanState::Plain;
            ++i;
            break;
        case ScanState::DoubleQuote:
            if (text[i] == '"') state = ScanState::Plain;
            ++i;
            break;
        case ScanState::Comment:
            if (text.compare(i, 2, "*/") == 0) {
                state = ScanState::Plain;
                i += 2;
            } else {
                ++i;
            }
            break;
        }
    }
    return found;
}

// Starts in plain text, so `text` must be a whole statement and not the middle of a literal or
// comment.
size_t FirstTerminator(std::string_view text, std::string_view term) {
    ScanState state = ScanState::Plain;
    return ScanForTerminator(text, term, state).pos;
}

// next_ is shared: HandleComment and BeginStatement move it forward when they take in following
// lines, so Run never sees those lines again. pending_ carries text from a comment's close to the
// next statement.
class Splitter {
public:
    Splitter(const TStringList& lines, const std::string& term, TStringList& out,
             const ProcessMessages& processMessages)
        : lines_(lines), term_(term), out_(out), processMessages_(processMessages) {}

    // Returns false only when HandleComment runs out of lines inside a comment.
    bool Run() {
        while (next_ < lines_.Count()) {
            Pump();
            const std::string line = lines_[next_++];
            if (!HandleLine(line)) return false;
        }
        // Text left after a comment closed at the very end is a last statement.
        AddStatement(pending_);
        pending_.clear();
        return true;
    }

private:
    void Pump() {
        if (processMessages_) processMessages_();
    }

    // A statement that trims to nothing, such as a lone terminator, is dropped.
    void AddStatement(const std::string& text) {
        std::string s = Trim(text);
        if (!s.empty()) out_.Add(s);
    }

    bool HandleLine(const std::string& line) {
        const std::string t = Trim(line);
        if (t.empty()) return true;
        // A closing marker alone on a line is added to the last statement already split off, not
        // to the one being read.
        if (t == "*/") {
            if (out_.Count() > 0) out_[out_.Count() - 1] += "*/";
            return true;
        }
        if (StartsWith(t, "/*")) return HandleComment(t);
        // SET TERM is matched in any letter case and changes term_ for the lines that follow; it
        // never becomes a statement.
        if (StartsWith(UpperCase(t), "SET TERM")) {
            SetTerm(t);
            return true;
        }
        // The untrimmed line is passed so that positions from EndOnFirstLine fall inside it.
        BeginStatement(line);
        return true;
    }

    // A line opening with a comment: the comment is skipped, over following
    // lines when it does not close on this one; what follows its close is
    // handled as the script goes on.
    bool HandleComment(const std::string& t) {
        size_t close = t.find("*/", 2);
        std::string rest;
        if (close != npos) {
            rest = t.substr(close + 2);
        } else {
            for (;;) {
                if (next_ >= lines_.Count()) return false;
                Pump();
                const std::string& l = lines_[next_++];
                close = l.find("*/");
                if (close != npos) {
                    rest = l.substr(close + 2);
                    break;
                }
            }
        }
        return HandleRest(rest);
    }

    // Text after a closing "*/": another comment or a statement that ends
    // right there is handled as a line of its own; anything else is kept
    // and put in front of the next statement.
    bool HandleRest(const std::string& rest) {
        const std::string r = Trim(rest);
        if (r.empty()) return true;
        if (StartsWith(r, "/*") || EndOnFirstLine(rest) != npos) return HandleLine(rest);
        pending_ += " " + rest;
        return true;
    }

    void SetTerm(const std::string& t) {
        // "SET TERM ^ ;" with term ";" leaves "^ ;"; removing ";" and trimming gives "^". Later,
        // "SET TERM ; ^" gives ";" back.
        std::string rest = Trim(t.substr(8));
        const size_t p = rest.find(term_);
        if (p != npos) rest.erase(p, term_.size());
        rest = Trim(rest);
        if (!rest.empty()) term_ = rest;   // an empty terminator would never end a statement
    }

    // Position in `line` of the terminator that ends a statement beginning
    // on it, or npos when the statement goes on over the following lines.
    size_t EndOnFirstLine(const std::string& line) const {
        ScanState state = ScanState::Plain;
        // Scanning the pending text first means a literal or comment left open there goes on into
        // this line.
        ScanForTerminator(pending_, term_, state);
        size_t lead = 0;
        while (lead < line.size() && static_cast<unsigned char>(line[lead]) <= ' ') ++lead;
        if (lead == line.size()) return npos;
        const std::string t = Trim(line);
        const TermFound f = ScanForTerminator(t, term_, state);
        if (f.pos == npos) return npos;
        // "SELECT 1; SELECT 2" yields npos, because a terminator in mid-line with no comment after
        // it does not end the statement there.
        if (f.pos + term_.size() == t.size() || f.commentAfter) return lead + f.pos;
        return npos;
    }

    void BeginStatement(const std::string& line) {
        const size_t end = EndOnFirstLine(line);
        if (end != npos) {
            std::string l = line;
            l.erase(end, term_.size());
            // Pending text goes in front of the statement; AddStatement trims away the joining
            // blank when there is none.
            AddStatement(pending_ + " " + l);
            pending_.clear();
            return;
        }
        std::string text = pending_ + " " + line;
        pending_.clear();
        ScanState state = ScanState::Plain;
        // The state at the end of the first line is the starting state for the scan of the next
        // line.
        ScanForTerminator(text, term_, state);
        while (next_ < lines_.Count()) {
            Pump();
            const std::string& l = lines_[next_++];
            // Blank lines are left out of the statement text.
            if (Trim(l).empty()) continue;
            text += "\r\n" + l;
            const TermFound f = ScanForTerminator(l, term_, state);
            // On the following lines the terminator must be the last character of the untrimmed
            // line or have a comment after it. When the lines run out, the gathered text becomes a
            // statement all the same.
            if (f.pos != npos && (f.pos + term_.size() == l.size() || f.commentAfter)) break;
        }
        // Only the first terminator outside literals and comments in the gathered text is removed.
        const size_t p = FirstTerminator(text, term_);
        if (p != npos) text.erase(p, term_.size());
        AddStatement(text);
    }

    const TStringList& lines_;
    std::string term_;
    TStringList& out_;
    const ProcessMessages& processMessages_;
    int next_ = 0;
    std::string pending_;
};

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Reads a name between quotes: the first character of `text` is the quote,
// and the name ends at the next quote followed by the end of the text, a
// line break or a blank; quotes met before that one are dropped.
bool ReadQuotedName(std::string_view text, std::string& name, size_t& after) {
    if (text.empty()) return false;
    const char quote = text[0];
    name.clear();
    size_t i = 1;
    for (;;) {
        const size_t j = text.find(quote, i);
        if (j == npos) return false;
        name.append(text.substr(i, j - i));
        // A quote followed by anything else is dropped and the name goes on: "\"my\"file.fdb\" X"
        // gives myfile.fdb, and after points at the blank.
        if (j + 1 == text.size() || text[j + 1] == '\r' || text[j + 1] == '\n' || text[j + 1] == ' ') {
            after = j + 1;
            return true;
        }
        i = j + 1;
    }
}

std::string RemoveSurroundingQuotes(const std::string& v) {
    // Both ends must hold the same kind of quote: "'abc'" gives abc, while "'abc\"" stays as it
    // is.
    if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

bool SplitScript(const TStringList& lines, const std::string& term, TStringList& statements,
                 const ProcessMessages& processMessages) {
    // A new Splitter is built for each call. Statements are appended to `statements`, which is not
    // cleared first.
    return Splitter(lines, term, statements, processMessages).Run();
}

bool ParseOnOff(std::string_view statement, std::string_view command) {
    const std::string s = UpperCase(Trim(statement));
    const std::string rest = Copy(s, static_cast<int>(command.size()) + 2, INT_MAX);
    // "SET LIST" with no argument gives an empty rest and so true.
    if (StartsWith(rest, "ON")) return true;
    if (StartsWith(rest, "OFF")) return false;
    return true;
}

int ParseSqlDialect(std::string_view statement) {
    return StrToInt(Copy(Trim(statement), 17, INT_MAX));
}

TIsqlClassified ClassifyIsqlCommand(std::string_view statement) {
    const std::string original = Trim(statement);
    const std::string s = UpperCase(original);
    TIsqlClassified r;
    // Tests prefixes of the upper-cased text; each branch below wins over the ones after it.
    auto any = [&](std::initializer_list<std::string_view> heads) {
        for (std::string_view h : heads)
            if (StartsWith(s, h)) return true;
        return false;
    };
    // File names keep their letter case: they are case-sensitive here.
    auto fromFirstBlank = [&] { return Trim(Copy(original, Pos(" ", original), INT_MAX)); };

    if (any({"BLOBDUMP", "EDIT", "EXIT", "HELP", "QUIT", "SHOW "})) {
        r.Command = TIsqlCommand::Ignored;
    } else if (any({"IN ", "INPUT"})) {
        r.Command = TIsqlCommand::Input;
        r.Argument = fromFirstBlank();
    } else if (any({"OUT ", "OUTPUT"})) {
        r.Command = TIsqlCommand::Output;
        r.Argument = fromFirstBlank();
    } else if (any({"SET COUNT", "SET ECHO", "SET LIST", "SET PLAN", "SET STATS", "SET TIME"})) {
        // Same order as the outer test, so one head here always matches.
        static const std::pair<std::string_view, TIsqlCommand> sets[] = {
            {"SET COUNT", TIsqlCommand::SetCount}, {"SET ECHO", TIsqlCommand::SetEcho},
            {"SET LIST", TIsqlCommand::SetList},   {"SET PLAN", TIsqlCommand::SetPlan},
            {"SET STATS", TIsqlCommand::SetStats}, {"SET TIME", TIsqlCommand::SetTime}};
        for (const auto& [head, command] : sets) {
            if (StartsWith(s, head)) {
                r.Command = command;
                r.Switch = ParseOnOff(s, head);
                break;
            }
        }
    } else if (any({"SET NAMES"})) {
        r.Command = TIsqlCommand::SetNames;
        // The character-set name is read from the upper-cased text, so it comes back upper-cased.
        r.Argument = Trim(Copy(s, 10, INT_MAX));
    } else if (any({"SET SQL DIALECT"})) {
        r.Command = TIsqlCommand::SetSqlDialect;
        r.Dialect = ParseSqlDialect(s);
    } else if (any({"SET AUTODDL", "SET AUTO"})) {
        r.Command = TIsqlCommand::SetAutoDDL;
        // "SET AUTODDL OFF" parses after "SET AUTODDL" and gives false; "SET AUTO ON" parses after
        // "SET AUTO" and gives true.
        r.Switch = ParseOnOff(s, s.find("DDL") != npos ? "SET AUTODDL" : "SET AUTO");
    }
    return r;
}

void GetDdlObjectType(std::string_view statement, TSQLEvent& action, TSQLSubEvent& object) {
    // Only the first line is read, so a CREATE whose object word is on the second line gets
    // ssNone.
    std::string_view first = statement.substr(0, statement.find_first_of("\r\n"));
    const std::string s = UpperCase(Trim(first));
    std::string rest;
    // "RECREATE TABLE" does not start with a verb listed here and gets seOther and ssNone.
    if (StartsWith(s, "CREATE")) {
        action = seCreate;
        rest = Copy(s, 8, INT_MAX);
    } else if (StartsWith(s, "DROP")) {
        action = seDrop;
        rest = Copy(s, 6, INT_MAX);
    } else if (StartsWith(s, "ALTER")) {
        action = seAlter;
        rest = Copy(s, 7, INT_MAX);
    } else {
        action = seOther;
        object = ssNone;
        return;
    }
    static const std::pair<std::string_view, TSQLSubEvent> objects[] = {
        {"VIEW", ssView},           {"TABLE", ssTable},   {"PROCEDURE", ssProcedure},
        {"DOMAIN", ssDomain},       {"EXTERNAL", ssExternal}, {"FILTER", ssFilter},
        {"EXCEPTION", ssException}, {"ROLE", ssRole},     {"GENERATOR", ssGenerator},
        {"TRIGGER", ssTrigger}};
    // A word not in the list gives ssNone: "CREATE OR ALTER PROCEDURE" gets seCreate and ssNone,
    // and so does "CREATE UNIQUE INDEX".
    object = ssNone;
    for (const auto& [head, kind] : objects) {
        if (StartsWith(rest, head)) {
            object = kind;
            return;
        }
    }
}

bool ParseCreateDatabase(std::string_view statement, std::string& fileName, std::string& params) {
    const std::string s = Trim(statement);
    // Both forms drop the command words and one blank, so the quote must come right after that
    // blank.
    const std::string rest =
        StartsWith(UpperCase(s), "CREATE DATABASE") ? Copy(s, 17, INT_MAX) : Copy(s, 15, INT_MAX);
    size_t after = 0;
    // The first character left is taken as the quote. False when no matching close is found.
    if (!ReadQuotedName(rest, fileName, after)) return false;
    // The parameter text starts with a blank and keeps everything after the name.
    params = " " + StringReplace(rest.substr(after), "\"", "'", rfReplaceAll);
    return true;
}

bool ParseConnect(std::string_view statement, std::string& databaseName, TStringList& params) {
    const std::string s = Trim(statement);
    const std::string rest = Copy(s, 9, INT_MAX);
    params.Clear();
    std::string tail;
    // A quoted name may hold blanks; an unquoted name ends at the first blank.
    if (!rest.empty() && IsQuote(rest[0])) {
        size_t after = 0;
        if (!ReadQuotedName(rest, databaseName, after)) return false;
        tail = rest.substr(after);
    } else {
        const size_t blank = rest.find(' ');
        // A bare name with nothing after it gives an empty parameter list.
        if (blank == npos) {
            databaseName = rest;
            return true;
        }
        databaseName = rest.substr(0, blank);
        tail = rest.substr(blank);
    }

    std::vector<std::string> words;
    const std::string t = Trim(tail);
    // Words are split on characters up to the blank, so tabs and line breaks separate words too.
    for (size_t i = 0; i < t.size();) {
        while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ') ++i;
        const size_t start = i;
        while (i < t.size() && static_cast<unsigned char>(t[i]) > ' ') ++i;
        if (i > start) words.push_back(t.substr(start, i - start));
    }

    static const std::pair<std::string_view, std::string_view> keys[] = {
        {"USER", "USER_NAME="}, {"USERNAME", "USER_NAME="}, {"PASS", "PASSWORD="},
        {"PASSWORD", "PASSWORD="}, {"ROLE", "SQL_ROLE_NAME="}, {"CACHE", "NUM_BUFFERS="}};
    bool roleMet = false;
    std::string last;
    // Words are read as key/value pairs: "user SYSDBA PASSWORD 'pw'" gives the lines
    // USER_NAME=SYSDBA and PASSWORD=pw. Keys match in any letter case.
    for (size_t i = 0; i < words.size(); i += 2) {
        // An odd last word is added to the previous line's text after a blank, and that text is
        // added as one more line.
        if (i + 1 == words.size()) {
            last += " " + words[i];
            params.Add(last);
            break;
        }
        const std::string key = UpperCase(words[i]);
        std::string prefix = last;
        for (const auto& [name, dpb] : keys) {
            if (key == name) {
                prefix = dpb;
                if (key == "ROLE") roleMet = true;
                break;
            }
        }
        // Once a ROLE key has been met, its value and every later value keep their quotes.
        const std::string value = roleMet ? words[i + 1] : RemoveSurroundingQuotes(words[i + 1]);
        last = prefix + value;
        params.Add(last);
    }
    return true;
}

}  // namespace WkIsql
