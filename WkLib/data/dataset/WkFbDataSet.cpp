/*
 * Maps a Firebird SELECT onto the in-memory data set. Opening makes sure the database and
 * transaction are live, runs the query, rebuilds FieldDefs from the result columns (calculated
 * definitions are moved after them) and copies every row in through AddRecord before closing the
 * cursor. Posting and deleting first run the matching write statement on a new TFbSQL, binding its
 * parameters from the edit buffer and the values before the edit; only then does the base class
 * change the rows in memory. Changing the database, the transaction or the SELECT text closes an
 * open data set first.
 */
#include "dataset/WkFbDataSet.h"

#include <ibase.h>

#include "KivText.h"

namespace {

// Column to field definition. An exact integer type with a negative scale becomes ftBCD with that
// many decimals: a NUMERIC(15,2) arrives as SQL_INT64 with scale -2 and gives ftBCD, Scale 2. Text
// size is the SQL length, blob subtype 1 is a memo, and a column that is not nullable is Required.
TFieldDef DefOf(const TFbValue& c) {
    TFieldDef d;
    d.Name = c.Name;
    d.Origin = c.Origin();
    d.Required = !c.Nullable;
    switch (c.SqlType) {
    case SQL_TEXT: case SQL_VARYING: d.DataType = ftString; d.Size = c.SqlLength; break;
    case SQL_SHORT: case SQL_LONG: case SQL_INT64:
        if (c.SqlScale < 0) {
            d.DataType = ftBCD;
            d.Scale = -c.SqlScale;
        } else {
            d.DataType = c.SqlType == SQL_SHORT ? ftSmallint : (c.SqlType == SQL_LONG ? ftInteger : ftLargeint);
        }
        break;
    case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: d.DataType = ftFloat; break;
    case SQL_TYPE_DATE: d.DataType = ftDate; break;
    case SQL_TYPE_TIME: d.DataType = ftTime; break;
    case SQL_TIMESTAMP: d.DataType = ftDateTime; break;
    case SQL_BLOB: d.DataType = c.SqlSubType == 1 ? ftMemo : ftBlob; break;
    case SQL_BOOLEAN: d.DataType = ftBoolean; break;
    default: d.DataType = ftUnknown; break;
    }
    return d;
}

}  // namespace

TFbDataSet::TFbDataSet() = default;

// Close can throw from the server layer; the destructor swallows it.
TFbDataSet::~TFbDataSet() {
    try {
        Close();
    } catch (...) {
    }
}

void TFbDataSet::SetDatabase(TFbDatabase* db) {
    if (Active()) Close();
    db_ = db;
    select_.SetDatabase(db);
}

void TFbDataSet::SetTransaction(TFbTransaction* tr) {
    if (Active()) Close();
    tr_ = tr;
    select_.SetTransaction(tr);
}

void TFbDataSet::SetSelectSQL(std::string_view sql) {
    // The same text does nothing, so an open data set stays open.
    if (sql == select_.SQL()) return;
    if (Active()) Close();
    select_.SetSQL(sql);
}

bool TFbDataSet::CanModify() const {
    // Editable only when at least one of the three write statements has non-blank text.
    return !ReadOnly && (!Trim(InsertSQL).empty() || !Trim(ModifySQL).empty() || !Trim(DeleteSQL).empty());
}

void TFbDataSet::Activate() {
    if (!db_) throw EDatabaseError(Name + ": Database not assigned");
    if (!tr_) throw EDatabaseError(Name + ": Transaction not assigned");
    // Connects and starts the transaction on demand, so callers need not do it before Open, Post
    // or Delete.
    if (!db_->Connected()) db_->Open();
    if (!tr_->InTransaction()) tr_->StartTransaction();
}

void TFbDataSet::InternalOpen() {
    Activate();
    select_.ExecQuery();
    // Calculated fields defined beforehand stay after the columns.
    std::vector<TFieldDef> calc;
    for (const auto& d : FieldDefs)
        if (d.Kind == fkCalculated) calc.push_back(d);
    std::vector<TFieldDef> defs;
    for (int i = 0; i < select_.FieldCount(); ++i) defs.push_back(DefOf(select_.Fields(i)));
    defs.insert(defs.end(), calc.begin(), calc.end());
    FieldDefs = defs;
    try {
        while (!select_.Eof()) {
            std::vector<TFbVariant> row;
            row.reserve(FieldDefs.size());
            // Only the result columns are copied; AddRecord adds the calculated cells.
            for (int i = 0; i < select_.FieldCount(); ++i) row.push_back(select_.Fields(i));
            AddRecord(std::move(row));
            select_.Next();
        }
    } catch (...) {
        // The cursor is closed on failure too, and the error goes on to the caller.
        select_.Close();
        throw;
    }
    select_.Close();
}

void TFbDataSet::InternalClose() { select_.Close(); }

void TFbDataSet::ApplyUpdate(const std::string& sql, const std::vector<TFbVariant>& values,
                             const std::vector<TFbVariant>& old) {
    if (Trim(sql).empty()) throw EDatabaseError(Name + ": Cannot modify a read-only dataset");
    Activate();
    TFbSQL q(db_, tr_);
    q.SetSQL(sql);
    for (const auto& name : q.ParamNames()) {
        // A parameter OLD_X takes X's value from before the edit, unless a field literally named
        // OLD_X exists, which then wins. For :OLD_ID the value is old[index of ID].
        const bool isOld = name.size() > 4 && UpperCase(name.substr(0, 4)) == "OLD_" && !FindField(name);
        TField* f = FindField(isOld ? name.substr(4) : name);
        if (!f) throw EDatabaseError(Name + ": Field '" + name + "' not found");
        const auto& src = isOld ? old : values;
        q.ParamByName(name).Assign(src[f->Index()]);
    }
    q.ExecQuery();
}

void TFbDataSet::InternalPost() {
    // When ApplyUpdate throws, the base InternalPost is never reached, so the rows in memory are
    // left as they were.
    ApplyUpdate(State() == dsInsert ? InsertSQL : ModifySQL, editBuf_, oldValues_);
    TDataSet::InternalPost();
}

void TFbDataSet::InternalDelete() {
    // Both value sets are the current record, so :ID and :OLD_ID bind the same value.
    ApplyUpdate(DeleteSQL, records_[cur_].values, records_[cur_].values);
    TDataSet::InternalDelete();
}
