/*
 * Turns each script statement into a step and asks the database whether that step's work is
 * already there. LocalDbStepOf reads only the first twelve tokens and matches a few fixed
 * statement shapes, with no database involved. TLocalDbCatalog then routes each step kind to a
 * lookup in the Firebird system tables or in VERSAO. Every lookup goes through Exists on the one
 * shared statement, which is closed and freed after each query, so the calls can follow one
 * another in any order.
 */
#include "localdb/LocalDbSchema.h"

#include <vector>

#include "firebird/WkFirebird.h"

namespace {

struct Token {
    std::string Text;     // upper case unless quoted
    bool Quoted = false;  // a "quoted" identifier or a 'literal'
};

// The statement's words, parentheses, commas and "=" as tokens of their own;
// at most `limit` of them.
std::vector<Token> Tokens(std::string_view s, size_t limit) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size() && out.size() < limit) {
        const char c = s[i];
        if (static_cast<unsigned char>(c) <= ' ') {
            ++i;
        } else if (c == '"' || c == '\'') {
            const size_t close = s.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? s.size() : close;
            out.push_back({std::string(s.substr(i + 1, end - i - 1)), true});
            // When there is no closing quote, i becomes s.size() + 1 and the loop stops.
            i = end + 1;
        } else if (c == '(' || c == ')' || c == ',' || c == '=' || c == ';') {
            out.push_back({std::string(1, c), false});
            ++i;
        } else {
            const size_t start = i;
            // Dots and other characters not listed stay inside the word, so a name such as A.B is
            // a single token.
            while (i < s.size() && static_cast<unsigned char>(s[i]) > ' ' &&
                   std::string_view("()\",'=;").find(s[i]) == std::string_view::npos)
                ++i;
            std::string w(s.substr(start, i - start));
            for (char& ch : w)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            out.push_back({std::move(w), false});
        }
    }
    return out;
}

// A quoted token never matches a keyword, so "TABLE" in double quotes is read as a name.
bool Is(const std::vector<Token>& t, size_t i, const char* word) {
    return i < t.size() && !t[i].Quoted && t[i].Text == word;
}

std::string NameAt(const std::vector<Token>& t, size_t i) { return i < t.size() ? t[i].Text : std::string(); }

}  // namespace

TLocalDbStep LocalDbStepOf(std::string_view statement) {
    // Twelve tokens are enough: the longest shape looks no further than index 5.
    const std::vector<Token> t = Tokens(statement, 12);
    TLocalDbStep step;
    auto named = [&](TLocalDbStep::TKind kind, size_t at) {
        step.Name = NameAt(t, at);
        // A statement that ends before its name gives Other, and Done then reports it as not done,
        // so it runs.
        step.Kind = step.Name.empty() ? TLocalDbStep::Other : kind;
    };
    if (Is(t, 0, "CREATE")) {
        if (Is(t, 1, "TABLE")) named(TLocalDbStep::Table, 2);
        else if (Is(t, 1, "GENERATOR") || Is(t, 1, "SEQUENCE")) named(TLocalDbStep::Generator, 2);
        else if (Is(t, 1, "TRIGGER")) named(TLocalDbStep::Trigger, 2);
        else {
            // Example: `create unique descending index IDX on` moves i from 1 to 3, and the name
            // is read at 4.
            size_t i = 1;
            if (Is(t, i, "UNIQUE")) ++i;
            if (Is(t, i, "ASC") || Is(t, i, "ASCENDING") || Is(t, i, "DESC") || Is(t, i, "DESCENDING")) ++i;
            if (Is(t, i, "INDEX")) named(TLocalDbStep::Index, i + 1);
        }
    } else if (Is(t, 0, "ALTER") && Is(t, 1, "TABLE") && Is(t, 3, "ADD")) {
        // `alter table T add column C` reads the name at 5; `alter table T add C` reads it at 4.
        const size_t at = Is(t, 4, "COLUMN") ? 5 : 4;
        named(TLocalDbStep::Column, at);
        step.Relation = NameAt(t, 2);
    } else if (Is(t, 0, "INSERT") && Is(t, 1, "INTO") && NameAt(t, 2) == "VERSAO") {
        step.Kind = TLocalDbStep::VersionRow;
    } else if (Is(t, 0, "UPDATE") && NameAt(t, 1) == "VERSAO" && Is(t, 2, "SET") && NameAt(t, 3) == "NUMERO" &&
               Is(t, 4, "=") && t.size() > 5 && t[5].Quoted) {
        step.Kind = TLocalDbStep::VersionNumber;
        step.Name = t[5].Text;
    }
    return step;
}

bool TLocalDbCatalog::Exists(const std::string& sql, const std::string& a, const std::string& b) {
    sql_.SetSQL(sql);
    sql_.ParamByName("A").AsString(a);
    // An empty b binds no B, so only statements that use :B should pass a non-empty b.
    if (!b.empty()) sql_.ParamByName("B").AsString(b);
    sql_.ExecQuery();
    const bool found = !sql_.Eof();
    sql_.Close();
    sql_.FreeHandle();
    return found;
}

std::string TLocalDbCatalog::RecordedVersion() {
    // The table is checked first so the select never runs against a missing VERSAO.
    if (!Exists("select 1 from rdb$relations where rdb$relation_name = :A", "VERSAO")) return {};
    sql_.SetSQL("select NUMERO from VERSAO where ID = 1");
    sql_.ExecQuery();
    const std::string version = sql_.Eof() ? std::string() : sql_.FieldByName("NUMERO").AsString();
    sql_.Close();
    sql_.FreeHandle();
    return version;
}

bool TLocalDbCatalog::Done(const TLocalDbStep& step) {
    switch (step.Kind) {
    case TLocalDbStep::Table:
        return Exists("select 1 from rdb$relations where rdb$relation_name = :A", step.Name);
    case TLocalDbStep::Generator:
        return Exists("select 1 from rdb$generators where rdb$generator_name = :A", step.Name);
    case TLocalDbStep::Trigger:
        return Exists("select 1 from rdb$triggers where rdb$trigger_name = :A", step.Name);
    case TLocalDbStep::Index:
        return Exists("select 1 from rdb$indices where rdb$index_name = :A", step.Name);
    case TLocalDbStep::Column:
        return Exists("select 1 from rdb$relation_fields where rdb$relation_name = :A and rdb$field_name = :B",
                      step.Relation, step.Name);
    case TLocalDbStep::VersionRow:
        // && stops at the first false, so VERSAO is queried only once the table is known to exist.
        return Exists("select 1 from rdb$relations where rdb$relation_name = :A", "VERSAO") &&
               Exists("select 1 from VERSAO where ID = :A", "1");
    case TLocalDbStep::VersionNumber: {
        // Versions compare as texts, as the choice of scripts does.
        const std::string recorded = RecordedVersion();
        // Example: recorded "1.03" and step "1.02" gives done; an empty recorded version is never
        // done.
        return !recorded.empty() && !(recorded < step.Name);
    }
    case TLocalDbStep::Other:
        break;
    }
    return false;
}
