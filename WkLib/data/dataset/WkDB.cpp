/*
 * Provides an in-memory record set with typed fields, an edit buffer, and an observer chain from
 * data set to data sources to data links. Open fills records_ through InternalOpen and AddRecord,
 * rebuilds fields only when FieldDefs change, and computes calculated fields. Edit and Insert copy
 * a record into editBuf_; Post writes it back and Cancel drops it, while reads made during editing
 * come from the buffer. Navigation first runs CheckBrowseMode, which posts or cancels a pending
 * edit. Every change is sent as a TDataEvent through the sources to their links, and
 * DisableControls holds these events back until EnableControls.
 */
#include "dataset/WkDB.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "KivDate.h"
#include "KivText.h"

namespace {

std::string FormatNumber(double v, const std::string& fmt) {
    // "0.00", "#,##0.00", "0": decimals after '.', thousands when ',' appears.
    const auto dot = fmt.find('.');
    // Counts the '0' and '#' characters that follow the first dot; for "#,##0.00" this gives 2.
    int decimals = 0;
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < fmt.size() && (fmt[i] == '0' || fmt[i] == '#'); ++i) ++decimals;
    // Thousands grouping applies only when a ',' comes before the dot, or anywhere when there is
    // no dot.
    const bool thousands = fmt.find(',') != std::string::npos && fmt.find(',') < (dot == std::string::npos ? fmt.size() : dot);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    std::string ip = s.substr(0, s.find('.'));
    std::string fp = s.find('.') == std::string::npos ? "" : s.substr(s.find('.') + 1);
    bool neg = !ip.empty() && ip[0] == '-';
    // The sign is removed first so that it does not count as a digit when grouping.
    if (neg) ip.erase(0, 1);
    // Groups are inserted from the right with '.' and the decimal mark becomes ','. For example,
    // 1234567.891 with "#,##0.00" gives "1234567.89", then "1234.567", then "1.234.567", so the
    // result is "1.234.567,89".
    if (thousands)
        for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3) ip.insert(static_cast<size_t>(i), ".");
    return (neg ? "-" : "") + ip + (fp.empty() ? "" : "," + fp);
}

bool IsNumericType(TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftLargeint || t == ftFloat || t == ftCurrency || t == ftBCD;
}

}  // namespace

// ---------------------------------------------------------------- TField

TField::TField(TDataSet* owner, const TFieldDef& def, int index)
    : FieldName(def.Name), DataType(def.DataType), FieldKind(def.Kind), Size(def.Size), Scale(def.Scale),
      Origin(def.Origin), Required(def.Required), owner_(owner), index_(index) {}

int TField::DisplayWidth() const {
    // An explicit width wins. Otherwise the width depends on the type, and strings use their Size,
    // or 20 when Size is zero.
    if (width_ > 0) return width_;
    switch (DataType) {
    case ftString: return Size > 0 ? Size : 20;
    case ftBoolean: return 5;
    case ftSmallint: return 6;
    case ftInteger: return 11;
    case ftLargeint: return 15;
    case ftDate: return 10;
    case ftTime: return 8;
    case ftDateTime: return 18;
    case ftMemo: case ftBlob: return 10;
    default: return 10;
    }
}

const TFbVariant& TField::Value() const { return owner_->ActiveValue(index_); }

TFbVariant TField::Convert(const TFbVariant& v) const {
    // Null passes through unchanged, whatever the field type.
    if (v.IsNull()) return v;
    TFbVariant r;
    try {
        switch (DataType) {
        case ftString: case ftMemo: case ftBlob: r.AsString(v.AsString()); break;
        case ftSmallint: case ftInteger: case ftLargeint: r.AsInt64(v.AsInt64()); break;
        case ftBoolean: r.AsBoolean(v.AsBoolean()); break;
        case ftFloat: r.AsDouble(v.AsDouble()); break;
        // Currency is rounded to four decimals; 1.23456 becomes 12345.6, rounds to 12346, and ends
        // as 1.2346.
        case ftCurrency: r.AsDouble(std::round(v.AsDouble() * 10000.0) / 10000.0); break;
        case ftBCD: {
            // An integer already held at the field's scale is returned as it is.
            if (v.Kind() == TFbValueKind::Integer && v.Scale() == -Scale) return v;
            int64_t x;
            if (v.Kind() == TFbValueKind::Text) {
                if (!WkFb::TextToScaled(v.AsString(), -Scale, x))
                    throw EDatabaseError("'" + v.AsString() + "' is not a valid number");
            } else {
                // A non-text value is scaled and rounded. With Scale 2, 3.14159 gives 314.159,
                // rounds to 314, and is stored with scale -2.
                x = std::llround(v.AsDouble() * std::pow(10.0, Scale));
            }
            r.SetScaled(x, -Scale);
            break;
        }
        case ftDate: r.AsDate(v.AsDateTime()); break;
        case ftTime: r.AsTime(v.AsDateTime()); break;
        case ftDateTime: r.AsDateTime(v.AsDateTime()); break;
        default: r = v; break;
        }
    } catch (const EFbError& e) {
        // Conversion errors become EDatabaseError and name the field.
        throw EDatabaseError(e.Message + " (field " + FieldName + ")");
    }
    return r;
}

void TField::SetValue(const TFbVariant& v) {
    if (ReadOnly) throw EDatabaseError("Field '" + FieldName + "' cannot be modified");
    // Conversion runs before the data set is told, so a value that fails to convert leaves the
    // buffer untouched.
    owner_->FieldValueChanged(*this, Convert(v));
}

void TField::Clear() { SetValue(TFbVariant()); }

std::string TField::AsString() const { return Value().AsString(); }
int TField::AsInteger() const { return Value().AsInteger(); }
int64_t TField::AsLargeInt() const { return Value().AsInt64(); }
double TField::AsFloat() const { return Value().AsDouble(); }
double TField::AsCurrency() const { return Value().AsCurrency(); }
TDateTime TField::AsDateTime() const { return Value().AsDateTime(); }
bool TField::AsBoolean() const { return Value().AsBoolean(); }

void TField::AsString(std::string_view v) {
    TFbVariant x;
    // An empty text clears every field but a string field.
    if (!v.empty() || DataType == ftString || DataType == ftMemo || DataType == ftBlob) x.AsString(v);
    SetValue(x);
}
void TField::AsInteger(int64_t v) { TFbVariant x; x.AsInt64(v); SetValue(x); }
void TField::AsFloat(double v) { TFbVariant x; x.AsDouble(v); SetValue(x); }
void TField::AsDateTime(TDateTime v) { TFbVariant x; x.AsDateTime(v); SetValue(x); }
void TField::AsBoolean(bool v) { TFbVariant x; x.AsBoolean(v); SetValue(x); }

std::string TField::FormatValue(const TFbVariant& v, bool displayText) const {
    if (v.IsNull()) return {};
    switch (DataType) {
    // Booleans ignore DisplayFormat.
    case ftBoolean: return v.AsBoolean() ? "True" : "False";
    case ftDate: case ftTime: case ftDateTime:
        // DisplayFormat is used only for display text; edit text keeps the fixed WkFb formats.
        if (displayText && !DisplayFormat.empty()) return FormatDateTime(DisplayFormat, v.AsDateTime());
        if (DataType == ftDate) return WkFb::FormatDate(v.AsDateTime());
        if (DataType == ftTime) return WkFb::FormatTime(v.AsDateTime());
        return WkFb::FormatDateTime(v.AsDateTime());
    default:
        if (displayText && !DisplayFormat.empty() && IsNumericType(DataType))
            return FormatNumber(v.AsDouble(), DisplayFormat);
        return v.AsString();
    }
}

std::string TField::DisplayText() const {
    std::string t = FormatValue(Value(), true);
    // The hook takes a non-const field, and it may rewrite t; the flag tells it whether this is
    // display text or edit text.
    if (OnGetText) OnGetText(const_cast<TField&>(*this), t, true);
    return t;
}

std::string TField::Text() const {
    std::string t = FormatValue(Value(), false);
    if (OnGetText) OnGetText(const_cast<TField&>(*this), t, false);
    return t;
}

// ---------------------------------------------------------------- TDataSet

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
    // Data sources still attached are told the data set is going away, so they do not keep a
    // pointer to it.
    for (auto* s : sources_) s->DataSetGone();
}

TField& TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) throw EDatabaseError("Field index out of range");
    return *fields_[index];
}

TField* TDataSet::FindField(std::string_view name) const {
    // Names are compared with SameText, and the first match wins.
    for (const auto& f : fields_)
        if (SameText(f->FieldName, name)) return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
    TField* f = FindField(name);
    if (!f) throw EDatabaseError(Name + ": Field '" + std::string(name) + "' not found");
    return *f;
}

void TDataSet::CheckActive() const {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CreateFields() {
    fields_.clear();
    // Each field is given the count of fields made before it as its index.
    for (const auto& d : FieldDefs) fields_.push_back(std::make_unique<TField>(this, d, FieldCount()));
}

void TDataSet::SetState(TDataSetState s) {
    if (state_ == s) return;
    state_ = s;
    // Any state change resets modified_; setting the same state again sends no event.
    modified_ = false;
    DataEvent(deUpdateState);
}

void TDataSet::Open() {
    if (Active()) return;
    DoBeforeOpen();
    // Records are cleared before InternalOpen so that AddRecord appends to an empty list.
    ClearRecords();
    InternalOpen();
    // Fields are rebuilt only when the definitions changed, so TField pointers held elsewhere stay
    // valid across a reopen with the same layout.
    if (!FieldsMatchDefs()) CreateFields();
    for (auto& r : records_) CalculateFields(r);
    cur_ = records_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = records_.empty();
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    DoAfterOpen();
    Notify(AfterScroll);
}

void TDataSet::Close() {
    if (!Active()) return;
    // The hook runs while the data set is still active and the records are still loaded.
    DoBeforeClose();
    InternalClose();
    ClearRecords();
    editBuf_.clear();
    insertIndex_ = -1;
    SetState(dsInactive);
    DataEvent(deDataSetChange);
    DoAfterClose();
}

void TDataSet::InternalClose() {}

void TDataSet::ClearRecords() {
    records_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
}

bool TDataSet::FieldsMatchDefs() const {
    if (fields_.size() != FieldDefs.size()) return false;
    // Fields and definitions must agree position by position on name, type and kind.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i]->FieldName != FieldDefs[i].Name || fields_[i]->DataType != FieldDefs[i].DataType ||
            fields_[i]->FieldKind != FieldDefs[i].Kind)
            return false;
    return true;
}

void TDataSet::AddRecord(std::vector<TFbVariant> values) {
    if (!FieldsMatchDefs()) CreateFields();
    // The row is padded with nulls, or cut down, to the number of fields.
    values.resize(fields_.size());
    TRecord r;
    r.id = nextId_++;
    r.values = std::move(values);
    records_.push_back(std::move(r));
}

void TDataSet::CalculateFields(TRecord& r) {
    if (!OnCalcFields) return;
    bool any = false;
    for (const auto& f : fields_) any = any || f->Calculated();
    if (!any) return;
    // The record's values are swapped into editBuf_ and the state is set to dsCalcFields, so that
    // reads through ActiveValue and writes through FieldValueChanged in the hook reach this
    // record's buffer.
    const TDataSetState saved = state_;
    std::vector<TFbVariant> savedBuf;
    savedBuf.swap(editBuf_);
    editBuf_ = r.values;
    state_ = dsCalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        // State and buffer are restored on the exception path as well, then the error is rethrown.
        state_ = saved;
        editBuf_.swap(savedBuf);
        throw;
    }
    // Only calculated fields are copied back; stored values changed by the hook are discarded.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i]->Calculated()) r.values[i] = editBuf_[i];
    state_ = saved;
    editBuf_.swap(savedBuf);
}

const TFbVariant& TDataSet::ActiveValue(int fieldIndex) const {
    static const TFbVariant kNull;
    if (fieldIndex < 0 || fieldIndex >= FieldCount()) return kNull;
    // While editing, inserting or calculating, reads come from the buffer and not from records_.
    if (state_ == dsEdit || state_ == dsInsert || state_ == dsCalcFields) return editBuf_[fieldIndex];
    if (cur_ < 0 || cur_ >= RecordCount()) return kNull;
    return records_[cur_].values[fieldIndex];
}

const TFbVariant& TDataSet::RecordValue(int row, int fieldIndex) const {
    static const TFbVariant kNull;
    // The current row in edit or insert mode shows its unposted buffer, so grids display pending
    // changes.
    if (row == cur_ && (state_ == dsEdit || state_ == dsInsert)) return ActiveValue(fieldIndex);
    if (row < 0 || row >= RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount()) return kNull;
    return records_[row].values[fieldIndex];
}

std::string TDataSet::DisplayTextAt(int row, int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= FieldCount()) return {};
    TField& f = *fields_[fieldIndex];
    std::string t = f.FormatValue(RecordValue(row, fieldIndex), true);
    if (f.OnGetText) {
        // The hook reads the field of the active record: show it that row.
        auto* self = const_cast<TDataSet*>(this);
        const int saved = self->cur_;
        const bool browsing = state_ == dsBrowse;
        // The row is moved only in browse mode, because in edit the current row must stay the one
        // being edited; the saved position is restored even when the hook throws.
        if (browsing) self->cur_ = row;
        try {
            f.OnGetText(f, t, true);
        } catch (...) {
            self->cur_ = saved;
            throw;
        }
        self->cur_ = saved;
    }
    return t;
}

void TDataSet::FieldValueChanged(TField& f, const TFbVariant& v) {
    if (state_ == dsCalcFields) {
        // Writes made during calculation go to the buffer without setting modified_.
        editBuf_[f.Index()] = v;
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert) {
        // Outside editing, a calculated field of an active data set is written directly into the
        // current record.
        if (f.Calculated() && Active()) {
            if (cur_ >= 0) records_[cur_].values[f.Index()] = v;
            return;
        }
        throw EDatabaseError(Name + ": Dataset not in edit or insert mode");
    }
    SetFieldData(f, v);
}

void TDataSet::SetFieldData(TField& f, const TFbVariant& v) {
    editBuf_[f.Index()] = v;
    modified_ = true;
    DataEvent(deFieldChange, &f);
}

void TDataSet::SetCurrent(int index) {
    // The index is clamped to the records. With 5 records, 9 becomes 4 and -2 becomes 0; with no
    // records it becomes -1.
    cur_ = records_.empty() ? -1 : std::clamp(index, 0, RecordCount() - 1);
}

void TDataSet::First() {
    CheckActive();
    // Any pending edit is posted or cancelled before the cursor moves.
    CheckBrowseMode();
    Notify(BeforeScroll);
    SetCurrent(0);
    bof_ = true;
    eof_ = records_.empty();
    DataEvent(deDataSetChange);
    Notify(AfterScroll);
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    Notify(BeforeScroll);
    SetCurrent(RecordCount() - 1);
    eof_ = true;
    bof_ = records_.empty();
    DataEvent(deDataSetChange);
    Notify(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    if (distance == 0) return 0;
    Notify(BeforeScroll);
    const int from = cur_;
    // For example, with 3 records at row 1, MoveBy(5) aims at 6, is clamped to 2, sets eof_, and
    // returns 1. A move that stays in range clears both flags.
    bof_ = eof_ = false;
    int target = cur_ + distance;
    if (target >= RecordCount()) { target = RecordCount() - 1; eof_ = true; }
    if (target < 0) { target = 0; bof_ = true; }
    if (records_.empty()) bof_ = eof_ = true;
    SetCurrent(target);
    const int moved = cur_ - from;
    // A scroll event is sent only when the row actually changed, and it carries the distance.
    if (moved != 0) DataEvent(deDataSetScroll, nullptr, moved);
    Notify(AfterScroll);
    return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    // recNo counts from 1; a value out of range is ignored without error.
    if (recNo < 1 || recNo > RecordCount()) return;
    MoveBy(recNo - 1 - cur_);
}

std::vector<TField*> TDataSet::FieldsByNames(std::string_view fieldNames) {
    std::vector<TField*> fields;
    const std::string names(fieldNames);
    size_t start = 0;
    // The loop runs up to size inclusive so that a last item with no closing ';' is read. "ID;
    // NOME;" gives ID and NOME, empty items are skipped, and an unknown name throws.
    while (start <= names.size()) {
        size_t end = names.find(';', start);
        if (end == std::string::npos) end = names.size();
        const std::string n = Trim(names.substr(start, end - start));
        if (!n.empty()) fields.push_back(&FieldByName(n));
        start = end + 1;
    }
    return fields;
}

bool TDataSet::Locate(std::string_view keyFields, const std::vector<TFbVariant>& keyValues, unsigned options) {
    CheckActive();
    CheckBrowseMode();
    const std::vector<TField*> keys = FieldsByNames(keyFields);
    if (keys.empty() || keys.size() != keyValues.size()) throw EDatabaseError("Locate: key fields and values differ");
    for (int row = 0; row < RecordCount(); ++row) {
        bool all = true;
        for (size_t k = 0; k < keys.size() && all; ++k) {
            const TFbVariant& have = records_[row].values[keys[k]->Index()];
            const TFbVariant& want = keyValues[k];
            // A null matches only a null.
            if (want.IsNull() || have.IsNull()) {
                all = want.IsNull() && have.IsNull();
                continue;
            }
            const bool textual = keys[k]->DataType == ftString || keys[k]->DataType == ftMemo ||
                                 want.Kind() == TFbValueKind::Text;
            if (!textual) {
                // Non-text keys are compared after converting the wanted value to the field's
                // type.
                all = have.Compare(keys[k]->Convert(want)) == 0;
                continue;
            }
            // Text keys compare the field's edit text. Case-insensitive matching uppercases both
            // sides, and partial matching accepts a prefix, so "Silva" matches "sil" when both
            // options are set.
            std::string a = keys[k]->FormatValue(have, false), b = want.AsString();
            if (options & loCaseInsensitive) {
                a = AnsiUpperCase(a);
                b = AnsiUpperCase(b);
            }
            if (options & loPartialKey) all = a.compare(0, b.size(), b) == 0;
            else all = a == b;
        }
        if (all) {
            // MoveBy is used so the usual scroll notifications fire on a match.
            MoveBy(row - cur_);
            return true;
        }
    }
    return false;
}

bool TDataSet::Locate(std::string_view keyField, std::string_view value, unsigned options) {
    TFbVariant v;
    // The value is wrapped as text, so this overload always takes the text comparison path.
    v.AsString(value);
    return Locate(keyField, std::vector<TFbVariant>{v}, options);
}

TBookmark TDataSet::GetBookmark() const {
    // 0 means there is no current record, and BookmarkValid rejects 0.
    if (cur_ < 0 || cur_ >= RecordCount()) return 0;
    return records_[cur_].id;
}

bool TDataSet::BookmarkValid(TBookmark b) const {
    return b != 0 && std::any_of(records_.begin(), records_.end(), [b](const TRecord& r) { return r.id == b; });
}

void TDataSet::GotoBookmark(TBookmark b) {
    CheckActive();
    CheckBrowseMode();
    for (int i = 0; i < RecordCount(); ++i)
        if (records_[i].id == b) {
            Notify(BeforeScroll);
            SetCurrent(i);
            // Unlike MoveBy, this always clears both edge flags.
            bof_ = eof_ = false;
            DataEvent(deDataSetChange);
            Notify(AfterScroll);
            return;
        }
    throw EDatabaseError(Name + ": Record not found");
}

void TDataSet::BeginInsert(bool append) {
    CheckActive();
    if (!CanModify()) throw EDatabaseError(Name + ": Cannot modify a read-only dataset");
    CheckBrowseMode();
    Notify(BeforeInsert);
    Notify(BeforeScroll);
    emptyBeforeInsert_ = records_.empty();
    // Appending, or having no current row, puts the new record at the end; otherwise it goes
    // before the current row.
    insertIndex_ = append || cur_ < 0 ? RecordCount() : cur_;
    // The blank record exists and the buffer is filled before the state becomes dsInsert, so
    // OnNewRecord can write fields.
    InternalInsert();
    SetState(dsInsert);
    Notify(OnNewRecord);
    // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels rather than
    // posts a record that holds only them.
    modified_ = false;
    DataEvent(deDataSetChange);
    Notify(AfterInsert);
    Notify(AfterScroll);
}

void TDataSet::Append() { BeginInsert(true); }
void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::InternalInsert() {
    TRecord r;
    r.id = nextId_++;
    r.values.resize(fields_.size());
    // The blank record sits in records_ from the start; Cancel removes it again.
    records_.insert(records_.begin() + insertIndex_, r);
    cur_ = insertIndex_;
    bof_ = eof_ = false;
    editBuf_ = records_[cur_].values;
    oldValues_ = editBuf_;
}

void TDataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (!CanModify()) throw EDatabaseError(Name + ": Cannot modify a read-only dataset");
    // On an empty data set Edit turns into Append.
    if (records_.empty()) {
        Append();
        return;
    }
    Notify(BeforeEdit);
    editBuf_ = records_[cur_].values;
    oldValues_ = editBuf_;
    InternalEdit();
    SetState(dsEdit);
    DataEvent(deRecordChange);
    Notify(AfterEdit);
}

void TDataSet::Post() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) {
        if (state_ == dsBrowse) return;
        throw EDatabaseError(Name + ": Dataset not in edit or insert mode");
    }
    // These events let linked controls push their pending text into the buffer before the
    // required-field check runs.
    DataEvent(deCheckBrowseMode);
    DataEvent(deUpdateRecord);
    Notify(BeforePost);
    for (const auto& f : fields_)
        if (f->Required && !f->Calculated() && editBuf_[f->Index()].IsNull())
            throw EDatabaseError("Field '" + f->DisplayLabel() + "' must have a value");
    InternalPost();
    insertIndex_ = -1;
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    Notify(AfterPost);
}

void TDataSet::InternalPost() {
    records_[cur_].values = editBuf_;
    // Calculated fields are recomputed from the posted values.
    CalculateFields(records_[cur_]);
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode);
    Notify(BeforeCancel);
    // InternalCancel runs while the state is still dsInsert, because it relies on that state to
    // remove the blank record.
    InternalCancel();
    insertIndex_ = -1;
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    Notify(AfterCancel);
}

void TDataSet::InternalCancel() {
    if (state_ == dsInsert && insertIndex_ >= 0 && insertIndex_ < RecordCount()) {
        records_.erase(records_.begin() + insertIndex_);
        // When the removed record was the last one, the cursor moves to the new last row. For
        // example, appending at index 3 of 3 and cancelling leaves cur_ at 2.
        SetCurrent(insertIndex_ > 0 && insertIndex_ >= RecordCount() ? RecordCount() - 1 : insertIndex_);
        bof_ = cur_ <= 0;
        eof_ = records_.empty();
    }
    editBuf_.clear();
}

void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert) {
        // Deleting an unposted insert simply discards it.
        Cancel();
        return;
    }
    if (records_.empty()) throw EDatabaseError(Name + ": Cannot perform this operation on an empty dataset");
    if (!CanModify()) throw EDatabaseError(Name + ": Cannot modify a read-only dataset");
    // Pending edits are dropped before the record is removed.
    if (state_ == dsEdit) Cancel();
    Notify(BeforeDelete);
    Notify(BeforeScroll);
    InternalDelete();
    DataEvent(deDataSetChange);
    Notify(AfterDelete);
    Notify(AfterScroll);
}

void TDataSet::InternalDelete() {
    records_.erase(records_.begin() + cur_);
    // Clamping moves the cursor to the new last row when the last row was deleted; both flags end
    // true only when no record is left.
    SetCurrent(cur_);
    eof_ = records_.empty() || cur_ == RecordCount() - 1 ? records_.empty() : false;
    bof_ = records_.empty();
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (state_ == dsEdit || state_ == dsInsert) {
        DataEvent(deUpdateRecord);
        // The edit is posted when something changed, otherwise it is cancelled.
        if (modified_) Post();
        else Cancel();
    }
}

void TDataSet::DisableControls() {
    // Calls nest; the state is remembered only at the outermost call.
    if (disableCount_++ == 0) {
        stateWhenDisabled_ = state_;
        pendingChange_ = false;
    }
}

void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0) {
        // At the outermost enable, a state event is sent if the state changed, and one
        // dataset-change event stands in for everything held back.
        if (state_ != stateWhenDisabled_) DataEvent(deUpdateState);
        if (pendingChange_ || state_ != stateWhenDisabled_) DataEvent(deDataSetChange);
        pendingChange_ = false;
    }
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int info) {
    if (ControlsDisabled()) {
        // deUpdateRecord and deCheckBrowseMode are still delivered while controls are disabled,
        // because Post depends on them to collect control input.
        if (event != deUpdateState && event != deCheckBrowseMode && event != deUpdateRecord) pendingChange_ = true;
        if (event != deUpdateRecord && event != deCheckBrowseMode) return;
    }
    // Handlers may attach or detach sources, so the loop works on a copy.
    const auto sources = sources_;
    for (auto* s : sources) s->DataEvent(event, field, info);
}

void TDataSet::AttachDataSource(TDataSource* ds) {
    if (std::find(sources_.begin(), sources_.end(), ds) == sources_.end()) sources_.push_back(ds);
}

void TDataSet::DetachDataSource(TDataSource* ds) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), ds), sources_.end());
}

// ---------------------------------------------------------------- TDataSource

TDataSource::~TDataSource() {
    // Links are told after detaching, so they no longer reach the data set through this source.
    if (dataSet_) dataSet_->DetachDataSource(this);
    dataSet_ = nullptr;
    for (auto* l : links_) l->SourceGone();
}

void TDataSource::SetDataSet(TDataSet* ds) {
    if (ds == dataSet_) return;
    if (dataSet_) dataSet_->DetachDataSource(this);
    dataSet_ = ds;
    if (dataSet_) dataSet_->AttachDataSource(this);
    // A link's state depends on the new data set, so each link re-evaluates; the loop uses a copy
    // in case a handler changes the list.
    for (auto* l : std::vector<TDataLink*>(links_)) l->UpdateState();
    if (OnStateChange) OnStateChange(*this);
}

void TDataSource::SetEnabled(bool v) {
    enabled_ = v;
    for (auto* l : std::vector<TDataLink*>(links_)) l->UpdateState();
}

TDataSetState TDataSource::State() const {
    // A disabled source or one with no data set reports inactive.
    return dataSet_ && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::Edit() {
    // Controls start editing only through AutoEdit, and only from browse mode.
    if (AutoEdit && dataSet_ && dataSet_->State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::AddLink(TDataLink* l) {
    if (std::find(links_.begin(), links_.end(), l) == links_.end()) links_.push_back(l);
}

void TDataSource::RemoveLink(TDataLink* l) { links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end()); }

void TDataSource::DataEvent(TDataEvent event, TField* field, int info) {
    if (!enabled_) return;
    // A disabled source drops events. Links are notified first, then the source's handlers;
    // OnDataChange receives the field only for deFieldChange.
    for (auto* l : std::vector<TDataLink*>(links_)) l->DataEvent(event, field, info);
    if (event == deUpdateState) {
        if (OnStateChange) OnStateChange(*this);
    } else if (event == deUpdateRecord) {
        if (OnUpdateData) OnUpdateData(*this);
    } else if (event != deCheckBrowseMode) {
        if (OnDataChange) OnDataChange(*this, event == deFieldChange ? field : nullptr);
    }
}

// ---------------------------------------------------------------- TDataLink

TDataLink::~TDataLink() {
    if (source_) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* ds) {
    if (ds == source_) return;
    if (source_) source_->RemoveLink(this);
    source_ = ds;
    if (source_) source_->AddLink(this);
    UpdateState();
}

void TDataLink::UpdateState() {
    const bool active = source_ && source_->State() != dsInactive;
    // A ReadOnly link never counts as editing.
    const bool editing = active && (source_->State() == dsEdit || source_->State() == dsInsert) && !ReadOnly;
    // The hooks fire only on transitions, not on every event.
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

bool TDataLink::Edit() {
    if (!ReadOnly && source_) source_->Edit();
    // editing_ is refreshed through the deUpdateState event sent during Edit; while controls are
    // disabled that event is held back, so the old flag is returned.
    return editing_;
}

void TDataLink::UpdateRecord() {
    // While UpdateData writes fields, the deFieldChange events it causes are not fed back into
    // this link as RecordChanged; the flag is reset even when UpdateData throws.
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void TDataLink::DataEvent(TDataEvent event, TField* field, int info) {
    switch (event) {
    case deUpdateState: UpdateState(); break;
    case deFieldChange: if (active_ && !updating_) RecordChanged(field); break;
    case deRecordChange: if (active_) RecordChanged(nullptr); break;
    case deDataSetChange: if (active_) DataSetChanged(); break;
    case deDataSetScroll: if (active_) DataSetScrolled(info); break;
    case deLayoutChange: if (active_) LayoutChanged(); break;
    // Record updates and browse checks reach the link even when it is inactive; the other events
    // need active_.
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    }
}

// ---------------------------------------------------------------- TFieldDataLink

TField* TFieldDataLink::Field() const {
    TDataSet* ds = DataSet();
    // The field is looked up by name on every call, and the result is null when the link is
    // inactive.
    return ds && Active() ? ds->FindField(FieldName) : nullptr;
}

void TFieldDataLink::RecordChanged(TField* field) {
    // Changes to other fields are ignored.
    if (field && field != Field()) return;
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::UpdateData() {
    // Data is pushed only after the control was marked modified.
    if (!modified_) return;
    if (OnUpdateData) OnUpdateData();
    modified_ = false;
}
