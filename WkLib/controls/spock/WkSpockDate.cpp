/*
 * Provides a masked date edit on top of the Spock edit. It shows a date in one of three display
 * layouts and writes it either to a string field, in one of three compact storage layouts, or
 * directly to a date field. DataChange reads the bound field, or re-reads the edit's own text when
 * unbound, and shows it. UpdateData parses the typed text and writes the field. Both run under
 * UpdatingGuard, so updating_ stays raised for their whole run. Parsing fills any part a layout
 * lacks from the default day, month or year.
 */
#include "spock/WkSpockDate.h"

#include "KivText.h"
#include "spock/WkSpockFloat.h"

namespace {
// Raises the counter for the guard's lifetime and lowers it on scope exit, also when a raise
// unwinds through DataChange or UpdateData.
struct UpdatingGuard {
    explicit UpdatingGuard(int& c) : c_(c) { ++c_; }
    ~UpdatingGuard() { --c_; }
    int& c_;
};

struct DisplayLayout {
    const char* format;     // FormatDateTime pattern
    const char* blank;      // the layout with nothing typed
    const char* editMask;
    int shortest;           // shortest text parsed
};
// Indexed by displayFormat_, so the row order follows the display format enum's values.
const DisplayLayout kDisplay[] = {
    {"dd/mm/yyyy", "  /  /    ", "!99/99/9999;1; ", 10},
    {"mm/yyyy", "  /    ", "!99/9999;1; ", 7},
    {"dd/mm", "  /  ", "!99/99;1; ", 5},
};

struct StorageLayout {
    const char* format;
    const char* name;
    int size;
};
// Indexed by StorageFormat; size is the length of the formatted text, and a null date is stored as
// that many blanks.
const StorageLayout kStorage[] = {
    {"yyyymmdd", "AAAAMMDD", 8},
    {"yyyymm", "AAAAMM", 6},
    {"mmdd", "MMDD", 4},
};

// Only these field types may be bound; any other raises in SetDataField, DataChange and
// UpdateData.
bool IsDateFieldType(TFieldType t) { return t == ftString || t == ftDate || t == ftDateTime; }
}  // namespace

TWkSpockDate::TWkSpockDate(QWidget* parent) : TWkSpockCustom(parent) {}

void TWkSpockDate::SetDisplayFormat(TKivDateDisplayFormat v) {
    if (v == displayFormat_) return;
    displayFormat_ = v;
    ApplyDateEditMask();
}

void TWkSpockDate::ApplyDateEditMask() {
    const std::string mask = kDisplay[displayFormat_].editMask;
    if (EditMask() != mask) SetEditMask(mask);
}

// A field of another type first clears the binding and then raises, so the edit is not left bound
// to it; a field that is not found, or no data set, passes straight to the base.
void TWkSpockDate::SetDataField(const std::string& v) {
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (TField* f = ds ? ds->FindField(v) : nullptr) {
        if (!IsDateFieldType(f->DataType)) {
            TWkSpockCustom::SetDataField("");
            RaiseInvalidFieldType(*f, *this);
        }
    }
    TWkSpockCustom::SetDataField(v);
}

// ---- defaults ----

int TWkSpockDate::GetDefaultDay() const { return DefaultDay != 0 ? DefaultDay : DayOf(::Date()); }
int TWkSpockDate::GetDefaultMonth() const { return DefaultMonth != 0 ? DefaultMonth : MonthOf(::Date()); }
int TWkSpockDate::GetDefaultYear() const { return DefaultYear != 0 ? DefaultYear : YearOf(::Date()); }
// With BaseYear 0 the pivot is the current year plus 20, modulo 100: in 2031 it is 51.
int TWkSpockDate::Pivot() const { return BaseYear != 0 ? BaseYear : (YearOf(::Date()) + 20) % 100; }

// ---- texts ----

std::string TWkSpockDate::EditText() const {
    // Unmasked text is returned as it stands.
    if (!IsMasked()) return Text();
    // Unfilled places read as blanks, and the digits of each part go to its
    // right end, so a part typed short and closed with "/" keeps its number.
    const std::string shown = AnsiStr(displayText());
    std::string out, part;
    auto flush = [&] {
        std::string digits;
        for (char c : part)
            if (c != ' ') digits += c;
        out += RightJustify(digits, static_cast<int>(part.size()), true);
        part.clear();
    };
    for (char c : shown) {
        if (c == FormatSettings.DateSeparator) {
            flush();
            out += c;
        } else {
            part += c;
        }
    }
    flush();
    return out;
}

std::string TWkSpockDate::GetDigitsText() const {
    // An empty result means nothing was typed; GetTrimmedText, GetDate, DataChange and UpdateData
    // use it as their test for null.
    return Trim(DeleteChars(EditText(), std::string(1, FormatSettings.DateSeparator)));
}

std::string TWkSpockDate::GetTrimmedText() const {
    return GetDigitsText().empty() ? std::string() : EditText();
}

std::string TWkSpockDate::DateToDisplayText(bool null, TDateTime date) const {
    // A zero date counts as null only when ZeroEmpty is set.
    if (date == 0 && ZeroEmpty) null = true;
    const DisplayLayout& layout = kDisplay[displayFormat_];
    if (!null) return FormatDateTime(layout.format, date);
    // Null shows the blank layout while focused or when NullEmpty is off, so the mask's places
    // stay visible for typing; otherwise it shows nothing.
    return !NullEmpty || focused_ ? layout.blank : std::string();
}

std::string TWkSpockDate::DateToStorageText(bool null, TDateTime date) const {
    const StorageLayout& layout = kStorage[StorageFormat];
    // For "yyyymmdd" a null date gives 8 blanks.
    return null ? std::string(static_cast<size_t>(layout.size), ' ') : FormatDateTime(layout.format, date);
}

// ---- parsing ----

TDateTime TWkSpockDate::ParseDisplayText(const std::string& text, bool& ok, bool& badDate) const {
    // Parts the layout lacks keep these defaults: month/year keeps the default day, day/month the
    // default year.
    int day = GetDefaultDay(), month = GetDefaultMonth(), year = GetDefaultYear();
    ok = false;
    badDate = false;
    // Text shorter than the layout gives ok false with badDate false, so DisplayTextToDate leaves
    // isNull_ as it was.
    if (static_cast<int>(text.size()) < kDisplay[displayFormat_].shortest) return 0;
    // Copy is 1-based: in "dd/mm/yyyy" the day starts at 1, the month at 4 and the year at 7.
    auto number = [&](int index, int count) { return StrToIntDef(Copy(text, index, count), 0); };
    auto monthAt = [&](int index) {
        const int m = number(index, 2);
        // A month that reads as zero or is blank takes the default month.
        return m != 0 ? m : GetDefaultMonth();
    };
    auto yearAt = [&](int index) {
        const std::string y = Trim(Copy(text, index, 4));
        // A blank year takes the default year; the value then passes through ExpandYear with the
        // pivot.
        int v = y.empty() ? GetDefaultYear() : StrToIntDef(y, 0);
        ExpandYear(v, static_cast<uint8_t>(Pivot()));
        return v;
    };
    switch (displayFormat_) {
    case dfDDMMAAAA:
        year = yearAt(7);
        month = monthAt(4);
        day = number(1, 2);
        break;
    case dfMMAAAA:
        year = yearAt(4);
        month = monthAt(1);
        break;
    case dfDDMM:
        month = monthAt(4);
        day = number(1, 2);
        break;
    }
    TDateTime date = 0;
    // An impossible date such as 31/02 sets badDate and returns 0.
    if (!TryEncodeDate(year, static_cast<uint8_t>(month), static_cast<uint8_t>(day), date)) {
        badDate = true;
        return 0;
    }
    ok = true;
    return date;
}

TDateTime TWkSpockDate::DisplayTextToDate(const std::string& text, bool& ok) {
    bool badDate = false;
    const TDateTime date = ParseDisplayText(text, ok, badDate);
    // Only an impossible date marks the edit null; text that is too short does not.
    if (badDate) isNull_ = true;
    return date;
}

TDateTime TWkSpockDate::StorageTextToDate(const std::string& text, bool& ok) const {
    const StorageLayout& layout = kStorage[StorageFormat];
    // Parts missing from the storage layout take DefaultDay, DefaultMonth and DefaultYear as they
    // stand, without the today fallback used in display parsing.
    int day = DefaultDay, month = DefaultMonth, year = DefaultYear;
    ok = true;
    // Text shorter than the layout raises instead of returning ok false.
    if (static_cast<int>(text.size()) < layout.size)
        throw EKivException(std::string("Invalid string size for \"") + layout.name + "\" date storage format");
    auto number = [&](int index, int count) { return StrToIntDef(Copy(text, index, count), 0); };
    switch (StorageFormat) {
    case sfAAAAMMDD:
        year = number(1, 4);
        month = number(5, 2);
        day = number(7, 2);
        break;
    case sfAAAAMM:
        year = number(1, 4);
        month = number(5, 2);
        break;
    case sfMMDD:
        month = number(1, 2);
        day = number(3, 2);
        break;
    }
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) {
        ok = false;
        return 0;
    }
    return date;
}

// ---- value ----

TDateTime TWkSpockDate::GetDate() const {
    // No digits reads as 0, the value SetDate treats as null.
    if (GetDigitsText().empty()) return 0;
    bool ok = false, badDate = false;
    return ParseDisplayText(EditText(), ok, badDate);
}

void TWkSpockDate::SetDate(TDateTime v) {
    // An unchanged value returns early, so no edit or record write starts.
    if (v == GetDate()) return;
    UpdatingGuard g(updating_);
    // Bound: puts the link in edit, shows the text, marks it modified and writes the record, with
    // 0 shown as null. Unbound: 0 is formatted as a date and the edit is marked not null.
    if (DataSource()) {
        DataLink().Edit();
        SetTextInternal(DateToDisplayText(v == 0, v));
        DataLink().SetModified();
        DataLink().UpdateRecord();
    } else {
        SetTextInternal(DateToDisplayText(false, v));
        isNull_ = false;
    }
}

// The date a field holds. A null field, and a string field whose text is
// no date (the blanks written for an empty edit among them), read as null.
TDateTime TWkSpockDate::FieldDate(const TField& f, bool& null) const {
    null = f.IsNull();
    if (null) return 0;
    if (f.DataType != ftString) return f.AsDateTime();
    bool ok = false;
    const TDateTime date = StorageTextToDate(f.AsString(), ok);
    if (!ok) null = true;
    return date;
}

// ---- keys ----

void TWkSpockDate::KeyPress(char& key) {
    TWkSpockCustom::KeyPress(key);
    const auto k = static_cast<unsigned char>(key);
    // After the base handling, which may have zeroed or changed the key, only digits, '/',
    // backspace, Enter and Esc pass; the Ctrl+V and Ctrl+X codes among the rest are dropped.
    if (k == 0 || k == 8 || k == 13 || k == 27 || k == '/' || (k >= '0' && k <= '9')) return;
    key = 0;
}

// ---- data ----

void TWkSpockDate::DataChange() {
    UpdatingGuard g(updating_);
    if (DataSource()) {
        TField* f = Field();
        // With no field, both the mask and the text are cleared.
        if (!f) {
            SetEditMask("");
            SetTextInternal("");
            return;
        }
        if (!IsDateFieldType(f->DataType)) RaiseInvalidFieldType(*f, *this);
        ApplyDateEditMask();
        bool null = true;
        const TDateTime date = FieldDate(*f, null);
        SetTextInternal(DateToDisplayText(null, date));
        // Keeps the edit flagged modified while the record holds unsaved changes, unless the edit
        // is focused on a link that can modify.
        if (!(focused_ && DataLink().CanModify()) && DataLink().Editing() && DataLink().Modified()) setModified(true);
        return;
    }
    // Unbound and focused, the mask returns with the digits; unfocused, the mask is dropped and
    // the laid-out text kept. Either way the text is then re-parsed and shown in the display
    // layout.
    if (focused_) {
        const std::string digits = GetDigitsText();
        ApplyDateEditMask();
        SetTextInternal(digits);
    } else {
        const std::string text = EditText();
        SetEditMask("");
        SetTextInternal(text);
    }
    const bool typed = !GetDigitsText().empty();
    bool ok = false;
    const TDateTime date = DisplayTextToDate(EditText(), ok);
    const bool null = !ok || !typed;
    SetTextInternal(DateToDisplayText(null, date));
    // Typed digits that form no date clear the edit.
    if (!ok && typed) Clear();
    isNull_ = null;
}

void TWkSpockDate::UpdateData() {
    TField* f = DataSource() ? Field() : nullptr;
    if (!f) return;
    UpdatingGuard g(updating_);
    bool ok = false;
    const TDateTime date = DisplayTextToDate(EditText(), ok);
    if (!ok && !GetDigitsText().empty()) Clear();
    // Digits read after the clearing: a date that failed writes null.
    const bool typed = !GetDigitsText().empty();
    switch (f->DataType) {
    case ftString:
        // Raises while the mask is not filled, before the field is touched.
        ValidateEdit();
        // A parsed date of 0 is written as the blank storage text.
        if (typed) f->AsString(DateToStorageText(date == 0, date));
        else f->Clear();
        break;
    case ftDate: case ftDateTime:
        ValidateEdit();
        if (typed) f->AsDateTime(date);
        else f->Clear();
        break;
    // Any other field type raises without writing.
    default: RaiseInvalidFieldType(*f, *this);
    }
}
