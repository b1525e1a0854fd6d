/*
 * Holds SQL text helpers and TWkDataSet, a TFbDataSet that rewrites its statements before each
 * open. DoBeforeOpen rebuilds the select with an order by taken from the ';'-separated order
 * fields. It also wraps each uncast COUNT(...) in CAST(... as INTEGER) in the select and refresh
 * texts, keeping parameter values across every change. The data set registers with a TWkSQLGlobals
 * while one is assigned, and unregisters when that changes or on destruction. LoadUniqueKeys fills
 * UniqueKeys from the Firebird system tables and leaves the connection and transaction as it found
 * them. Around editing, it remembers the last ID on close and undoes an insert into an empty set
 * on cancel.
 */
#include "WkDataSet.h"

#include <utility>

#include "WkSQLGlobals.h"
#include "regex/WkRegExpr.h"

namespace {

const char* const kCountPattern = "([cC][oO][uU][nN][tT][\\s]{0,99})(\\()(.*?)(\\))";
const char* const kCastCountPattern =
    "([cC][aA][sS][tT][\\s]{0,99})(\\()([\\s]{0,99})([cC][oO][uU][nN][tT][\\s]{0,99})(\\()(.*?)(\\))";

// Counts the matches found by Exec and then each ExecNext; no match gives 0.
int CountMatches(const char* pattern, const std::string& text) {
    TRegExpr re(pattern);
    int n = 0;
    if (re.Exec(text)) {
        do ++n;
        while (re.ExecNext());
    }
    return n;
}

std::string RemoveQuotes(const std::string& s) { return StringReplace(s, "\"", "", rfReplaceAll); }

}  // namespace

// kCountPattern matches every COUNT(, cast or not, so equal counts mean each one already sits in a
// CAST(. For example, "select count(*), cast(count(x) as integer)" gives 2 against 1, hence true.
bool HasUncastCount(const std::string& sql) {
    const int counts = CountMatches(kCountPattern, sql);
    if (counts == 0) return false;
    return counts != CountMatches(kCastCountPattern, sql);
}

std::string CastCountToInteger(const std::string& sql) {
    if (!HasUncastCount(sql)) return sql;
    // The four groups are put back inside the cast, so "count(*)" becomes "CAST( count ( * ) as
    // INTEGER )".
    return ReplaceRegExpr(kCountPattern, sql, "CAST( $1 $2 $3 $4 as INTEGER )", true);
}

bool IsSqlKeyword(const std::string& word) {
    static const char* const kKeywords[] = {
        "SELECT", "UPDATE", "DELETE", "AS", "FROM", "LEFT", "OUTER", "JOIN", "ON", "INNER", "RIGHT",
        "LEFT", "WHERE", "ORDER", "BY", "ASC", "DESC", "MONTH", "YEAR", "DISTINCT", "BETWEEN", "SUM",
        "GENERATOR", "PROCEDURE", "TRIGGER", "BEFORE", "AFTER", "INSERT", "EXTRACT", "IN", "DATABASE",
        "CREATE", "TABLE", "SET", "COMMIT", "WORK", "POSITION", "BEGIN", "END", "DECLARE", "DEC", "COUNT",
        "SUSPEND"};
    // The comparison uses the upper-cased word, so "from" and "From" both count as keywords.
    const std::string up = AnsiUpperCase(word);
    for (const char* k : kKeywords)
        if (up == k) return true;
    return false;
}

std::string FieldPartOf(const std::string& item) {
    const int p = Pos(".", item);
    // Pos is 1-based and finds the first dot. 'C."NOME"' gives NOME here and C from AliasPartOf;
    // without a dot the whole item is the field and the alias is empty.
    return RemoveQuotes(p > 0 ? Copy(item, p + 1, static_cast<int>(item.size())) : item);
}

std::string AliasPartOf(const std::string& item) {
    const int p = Pos(".", item);
    return p > 0 ? RemoveQuotes(Copy(item, 1, p - 1)) : std::string();
}

bool IsPlainIdentifier(const std::string& word) {
    if (IsSqlKeyword(word)) return false;
    // Quotes are allowed, so a quoted name still passes. Any other character, such as a space, a
    // star or a dot, rejects the word.
    for (char c : AnsiUpperCase(word))
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '"')) return false;
    return true;
}

// ---------------------------------------------------------------- TWkDataSet

TWkDataSet::TWkDataSet() = default;

TWkDataSet::~TWkDataSet() {
    if (globals_) globals_->UnregisterDataSet(this);
}

void TWkDataSet::SetName(std::string_view name) {
    Name.assign(name);
    // While loading, the name does not seed the table name, and a table name already set is always
    // kept.
    if (!Loading && tableName_.empty()) tableName_ = Name;
}

void TWkDataSet::SetSQLGlobals(TWkSQLGlobals* g) {
    // Assigning the same object again returns before the unregister and register pair.
    if (g == globals_) return;
    if (globals_) globals_->UnregisterDataSet(this);
    globals_ = g;
    if (globals_) globals_->RegisterDataSet(this);
}

void TWkDataSet::SetTableName(std::string_view name) {
    tableName_.assign(name);
    // Unique keys are looked up only at design time, outside loading, and only when both a
    // database and a transaction are assigned.
    if (DesignMode && !Loading && Database() && Transaction()) LoadUniqueKeys();
}

void TWkDataSet::LoadUniqueKeys() {
    TFbDatabase* db = Database();
    TFbTransaction* tr = Transaction();
    if (!db || !tr) throw EDatabaseError(Name + ": Database or transaction not assigned");
    const bool wasConnected = db->Connected();
    const bool wasActive = wasConnected && tr->InTransaction();
    // restore undoes only what this call started: it rolls back a transaction it began and closes
    // a connection it opened. Its own errors are swallowed, so the exception rethrown is the
    // original one.
    auto restore = [&] {
        try {
            if (!wasActive && tr->InTransaction()) tr->Rollback();
            if (!wasConnected && db->Connected()) db->Close();
        } catch (...) {
        }
    };
    try {
        if (!wasConnected) db->Open();
        if (!tr->InTransaction()) tr->StartTransaction();
        TFbSQL q(db, tr);
        // The table name is bound, never pasted into the text.
        q.SetSQL("Select I.RDB$INDEX_NAME as IName, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE,\n"
                 "I.RDB$SEGMENT_COUNT, S.RDB$FIELD_NAME as FName\n"
                 "from RDB$INDICES I, RDB$INDEX_SEGMENTS S\n"
                 "where I.RDB$INDEX_NAME = S.RDB$INDEX_NAME and\n"
                 "I.RDB$RELATION_NAME = :RELATION\n"
                 "and I.RDB$UNIQUE_FLAG = 1\n"
                 "ORDER BY I.RDB$INDEX_NAME");
        q.ParamByName("RELATION").AsString(AnsiUpperCase(tableName_));
        UniqueKeys.Clear();
        std::string lastIndex;
        bool first = true;
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            const std::string index = Trim(q.FieldByName("INAME").AsString());
            const std::string field = Trim(q.FieldByName("FNAME").AsString());
            // Rows come ordered by index name, so the segments of one index are adjacent and
            // joined with ';'. An index U1 over A and B gives the entry "A;B".
            if (first || index != lastIndex) UniqueKeys.Add(field);
            else UniqueKeys.Put(UniqueKeys.Count() - 1, UniqueKeys[UniqueKeys.Count() - 1] + ";" + field);
            lastIndex = index;
            first = false;
        }
        q.Close();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // Runs after restore. An index on ID alone, whose entry is exactly "ID", is dropped, while
    // "ID;X" stays.
    for (int i = UniqueKeys.Count() - 1; i >= 0; --i)
        if (UniqueKeys[i] == "ID") UniqueKeys.Delete(i);
}

void TWkDataSet::SetOrderByFields(std::string_view v) {
    if (orderBy_ != v) orderBy_.assign(v);
}

std::string TWkDataSet::QualifyOrderField(const std::string& item) const {
    const int blank = Pos(" ", item);
    const std::string first = blank > 0 ? Copy(item, 1, blank - 1) : item;
    // A leading number of 1 or more is a positional order item and is returned unchanged.
    if (StrToIntDef(first, 0) >= 1) return item;
    const std::string& select = SelectSQL();
    const std::string t = AliasPartOf(item);
    std::string needle = t + " ";
    // Worked example: the item "CLIENTE.NOME DESC" with a select "... from CLIENTE C where ..."
    // finds "CLIENTE ", takes the next word C and gives "C.NOME DESC". A quoted "CLIENTE" in the
    // select is found through the second needle. When the next word is a keyword, the table name
    // itself is kept.
    size_t at = select.find(needle);
    if (at == std::string::npos) {
        needle = t + "\" ";
        at = select.find(needle);
    }
    std::string result = t;
    while (at != std::string::npos) {
        const std::string after = Trim(select.substr(at + needle.size()));
        const size_t end = after.find_first_of(" ,");
        const std::string word = after.substr(0, end);
        if (!word.empty() && IsPlainIdentifier(word)) result = word;
        if (!result.empty()) break;
        at = select.find(needle, at + needle.size());
    }
    if (!result.empty()) result += "." + FieldPartOf(item);
    return result;
}

std::string TWkDataSet::BuildOrderedSelectSQL() {
    TStringList items;
    items.SetText(StringReplace(orderBy_, ";", "\r\n", rfReplaceAll));
    std::string text = SelectSQL();
    if (items.Count() == 0) return text;
    // Any ORDER BY already in the text is found without regard to case, at its first occurrence,
    // and cut off, so reopening does not stack clauses.
    const int p = Pos("ORDER BY", UpperCase(text));
    if (p > 0) text = Trim(Copy(text, 1, p - 1));
    text += " order by " + QualifyOrderField(items[0]);
    for (int i = 1; i < items.Count(); ++i) text += ", " + QualifyOrderField(items[i]);
    return text;
}

// Parameter values travel as text across a change of the select text, so a
// NULL comes back as the empty text.
void TWkDataSet::ReplaceSelectKeepingParams(const std::string& sql) {
    std::vector<std::pair<std::string, std::string>> saved;
    // Names and values are read before SetSelectSQL. A parameter missing from the new text is
    // dropped.
    for (int i = 0; i < ParamCount(); ++i) saved.emplace_back(Params(i).Name, Params(i).AsString());
    SetSelectSQL(sql);
    for (const auto& [name, text] : saved)
        if (TFbValue* p = FindParam(name)) p->AsString(text);
}

void TWkDataSet::DoBeforeOpen() {
    // The ordering is applied first, so the cast is worked out on the final select text.
    if (!orderBy_.empty()) ReplaceSelectKeepingParams(BuildOrderedSelectSQL());
    const std::string cast = CastCountToInteger(SelectSQL());
    if (cast != SelectSQL()) ReplaceSelectKeepingParams(cast);
    const std::string refresh = CastCountToInteger(RefreshSQL);
    if (refresh != RefreshSQL) RefreshSQL = refresh;
    TFbDataSet::DoBeforeOpen();
}

void TWkDataSet::DoBeforeClose() {
    if (TField* id = FindField("ID")) {
        try {
            // An Exception from reading the ID leaves lastId_ as it was and does not stop the
            // close.
            lastId_ = id->AsInteger();
        } catch (const Exception&) {
        }
    }
    TFbDataSet::DoBeforeClose();
}

void TWkDataSet::InternalInsert() {
    // Taken before the base class inserts, so it describes the set as it was before the insert.
    insertIntoEmpty_ = IsEmpty();
    TFbDataSet::InternalInsert();
}

void TWkDataSet::InternalCancel() {
    TFbDataSet::InternalCancel();
    // Cancelling an insert that began on an empty set clears the records and the edit buffer,
    // leaving the set empty again.
    if (insertIntoEmpty_) {
        ClearRecords();
        editBuf_.clear();
    }
    insertIntoEmpty_ = false;
}

void TWkDataSet::InternalPost() {
    TFbDataSet::InternalPost();
    // After a post the row is kept, so a later cancel must not clear the set.
    insertIntoEmpty_ = false;
}
