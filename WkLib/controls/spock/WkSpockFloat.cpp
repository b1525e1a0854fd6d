/*
 * Formats a number through a FormatFloat mask built from the edit's settings, parses text back
 * into a number, filters keystrokes, and moves the value between the text and either a bound field
 * or the edit's own unboundValue_ and isNull_. DataChange writes the text from the field or the
 * unbound value, without thousands separators while focused, and UpdateData writes the text back
 * into the field. The updating_ counter is raised during both, and SetText re-reads the value only
 * when the counter is zero and the edit is not focused. Each format setter resets the data link so
 * the value is shown again.
 */
#include "spock/WkSpockFloat.h"

#include <QApplication>

#include "KivText.h"
#include "common/WkFormatFloat.h"

namespace {
// Raises the counter for one scope and lowers it when the scope ends, including by an exception,
// so SetText sees updating_ non-zero while DataChange or UpdateData rewrites the text.
struct UpdatingGuard {
    explicit UpdatingGuard(int& c) : c_(c) { ++c_; }
    ~UpdatingGuard() { --c_; }
    int& c_;
};

// Both kinds are accepted by SetDataField, and only the floating-point kind gives the mask a
// decimal part.
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency; }
bool IsIntegerType(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftLargeint; }

// An optional sign and decimal digits, at least one of them not 0. Any
// length: a long amount typed into a null edit is still a value.
bool IsNonZeroInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // A text of blanks, of a sign alone, or an empty text has no digit and gives false; " -000"
    // gives false, "+12" gives true.
    if (i == text.size()) return false;
    bool nonZero = false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        if (text[i] != '0') nonZero = true;
    }
    return nonZero;
}
}  // namespace

void RaiseInvalidFieldType(const TField& field, const QWidget& control) {
    // The data set name is empty when the field has no data set; the function always throws.
    const std::string dataSet = field.DataSet() ? field.DataSet()->Name : std::string();
    throw EKivException(Format("Invalid field type. Field \"%s\", DataSet \"%s\" - Control \"%s\"",
                               {field.FieldName, dataSet, AnsiStr(control.objectName())}));
}

TWkSpockFloat::TWkSpockFloat(QWidget* parent) : TWkSpockCustom(parent) {
    SetAlignment(taRightJustify);
}

// ---- format settings: stored, then the value is shown again ----

void TWkSpockFloat::SetDecimalPlaces(int v) {
    decimalPlaces_ = static_cast<uint8_t>(v);
    DataLink().Reset();
}

void TWkSpockFloat::SetRightZeros(bool v) {
    rightZeros_ = v;
    DataLink().Reset();
}

void TWkSpockFloat::SetLeftZeros(bool v) {
    leftZeros_ = v;
    DataLink().Reset();
}

void TWkSpockFloat::SetUseSeparator(bool v) {
    useSeparator_ = v;
    DataLink().Reset();
}

void TWkSpockFloat::SetZeroEmpty(bool v) {
    zeroEmpty_ = v;
    DataLink().Reset();
}

void TWkSpockFloat::SetNullEmpty(bool v) {
    nullEmpty_ = v;
    DataLink().Reset();
}

void TWkSpockFloat::SetEditKind(TKivEditKind v) {
    // Any other kind is ignored without an error and the current kind stays.
    if (v == ekEdit || v == ekLookup) TWkSpockCustom::SetEditKind(v);
}

// ---- value ----

double TWkSpockFloat::GetFloatValue() const {
    if (!DataSource()) return unboundValue_;
    // An integer field is also read through its currency value; with no field resolved the value
    // is 0.
    return Field() ? Field()->AsCurrency() : 0.0;
}

void TWkSpockFloat::SetFloatValue(double v) {
    isNull_ = false;
    if (DataSource()) {
        SetText(FormatValue(false, v));   // an unfocused bound edit writes the field
    } else {
        SetTextInternal(FormatValue(false, v));
        // Assigned after the text, so the kept value is v itself even if setting the text parsed
        // the shorter, formatted number back.
        unboundValue_ = v;
    }
}

void TWkSpockFloat::SetIsNull(bool v) {
    if (v) Clear();
    else if (IsNull()) SetFloatValue(0);
    // Only an unbound edit keeps its own null flag; a bound one takes null from its field.
    if (!DataSource()) isNull_ = v;
}

void TWkSpockFloat::Clear() {
    unboundValue_ = 0;
    TWkSpockCustom::Clear();
}

void TWkSpockFloat::SetText(const std::string& v) {
    TWkSpockCustom::SetText(v);
    // Skipped while DataChange or UpdateData writes the text, and while the user types.
    if (updating_ != 0 || focused_) return;
    if (DataSource()) {
        isNull_ = GetTrimmedText().empty();
        unboundValue_ = ParseText(Text());
    } else {
        // Unbound, text set from outside is the value: read back, and shown
        // on the next focus, as the text says (null when empty or no number).
        unboundValue_ = ParseText(Text());
        // For example, "abc" gives value 0 with parseFailed_ set, so the edit becomes null;
        // "1,234.50" with ',' as thousands separator gives 1234.5.
        isNull_ = Trim(Text()).empty() || parseFailed_;
    }
}

void TWkSpockFloat::SetDataField(const std::string& v) {
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    // The type is checked only when the name is found now; with no data source or an unknown name,
    // the name passes to the base unchecked.
    if (TField* f = ds ? ds->FindField(v) : nullptr) {
        if (!IsFloatType(f->DataType) && !IsIntegerType(f->DataType)) {
            // Unbound first, so the edit is never left linked to a field of the wrong type when
            // the error is raised.
            TWkSpockCustom::SetDataField("");
            RaiseInvalidFieldType(*f, *this);
        }
    }
    TWkSpockCustom::SetDataField(v);
}

bool TWkSpockFloat::FloatField() const { return Field() && IsFloatType(Field()->DataType); }

// ---- format ----

std::string TWkSpockFloat::GetFormatMask() const {
    std::string mask;
    // Traced: 4 integer places, no left zeros, separator, 2 decimals with right zeros gives
    // "###0,.00"; left zeros give "0000" instead; 0 or 1 place gives "0".
    if (leftZeros_) mask = std::string(integerPlaces_, '0');
    else mask = integerPlaces_ <= 1 ? "0" : std::string(integerPlaces_ - 1, '#') + "0";
    mask += VarIfThen<std::string>(useSeparator_, ",", "");
    if (!DataSource() || FloatField())
        mask += "." + std::string(decimalPlaces_, VarIfThen(rightZeros_, '0', '#'));
    return mask;
}

std::string TWkSpockFloat::FormatValue(bool null, double value) const {
    if (null) return nullEmpty_ && !focused_ ? std::string() : FormatFloat(GetFormatMask(), 0);
    // A zero is blanked only while unfocused, so entering the edit shows a 0 that can be typed
    // over.
    if (value == 0 && zeroEmpty_ && !focused_) return {};
    return FormatFloat(GetFormatMask(), value);
}

std::string TWkSpockFloat::WithoutThousands(const std::string& text) const {
    return DeleteChars(text, std::string(1, FormatSettings.ThousandSeparator));
}

double TWkSpockFloat::ParseText(const std::string& text) const {
    double v = 0;
    // parseFailed_ is mutable so this const parse can record the failure read by SetText and
    // ParseFailed().
    parseFailed_ = !TryStrToFloat(WithoutThousands(text), v, FormatSettings.DecimalSeparator);
    return parseFailed_ ? 0.0 : v;
}

std::string TWkSpockFloat::GetTrimmedText() const {
    const std::string text = Text();
    const std::string digits =
        DeleteChars(text, std::string{FormatSettings.ThousandSeparator, FormatSettings.DecimalSeparator});
    // Empty only when null with no non-zero digit present, so a null edit showing a formatted zero
    // such as "0.00" (digits "000") reads as empty.
    if (IsNull() && !IsNonZeroInteger(digits)) return {};
    return FormatValue(IsNull(), ParseText(text));
}

// ---- keys ----

bool TWkSpockFloat::AcceptsKey(char key) const {
    const std::string text = Text();
    int start = cursorPosition(), length = 0;
    if (hasSelectedText()) {
        start = selectionStart();
        length = static_cast<int>(selectedText().size());
    }
    // Copy is 1-based: cursor at 2 in "12.3" with key '5' builds "12" + "5" + ".3" = "125.3".
    std::string t = WithoutThousands(Copy(text, 1, start) + key + Copy(text, start + length + 1, INT32_MAX));
    long double value;
    // A lone "-" is allowed so a negative number can be started.
    if (!IsFloatText(t, value, FormatSettings.DecimalSeparator) && t != "-") return false;
    if (Pos("-", t) > 0) t.erase(0, 1);
    const int len = static_cast<int>(t.size());
    int p = Pos(std::string(1, FormatSettings.DecimalSeparator), t);
    // p is the 1-based place of the decimal separator, or one past the end without one; for
    // "125.3", p = 4, so 1 decimal digit (5 - 4) and 3 integer digits (p - 1).
    if (p == 0) p = len + 1;
    if (len - p > decimalPlaces_) return false;
    return integerPlaces_ == 0 || p - 1 <= integerPlaces_;
}

void TWkSpockFloat::KeyPress(char& key) {
    const auto k = static_cast<unsigned char>(key);
    // k is taken before the mapping, so both ',' and '.' stand for the local decimal separator, or
    // are dropped when no decimals are allowed.
    if (k == ',' || k == '.') {
        if (decimalPlaces_ == 0) {
            key = 0;
            return;
        }
        key = FormatSettings.DecimalSeparator;
    }
    // Bound, any printable key other than a digit, a sign, or a decimal separator for a
    // floating-point field is refused with a beep; control keys always pass.
    if (DataSource() && Field() && k >= 32) {
        const bool digitOrSign = (key >= '0' && key <= '9') || key == '+' || key == '-';
        const bool decimal = key == FormatSettings.DecimalSeparator && FloatField();
        if (!digitOrSign && !decimal) {
            QApplication::beep();
            key = 0;
            return;
        }
    }
    TWkSpockCustom::KeyPress(key);
    // Esc was taken there: the value is shown again and the key dropped.
    if (static_cast<unsigned char>(key) >= 32 && !AcceptsKey(key)) key = 0;
}

// ---- data ----

void TWkSpockFloat::DataChange() {
    UpdatingGuard g(updating_);
    if (DataSource()) {
        SetEditMask("");
        if (TField* f = Field()) {
            const std::string shown = FormatValue(f->IsNull(), f->AsCurrency());
            if (focused_ && DataLink().CanModify()) {
                SetTextInternal(WithoutThousands(shown));
            } else {
                SetTextInternal(shown);
                // Restores the modified flag while the link holds unsaved changes, so the
                // rewritten text still counts as modified.
                if (DataLink().Editing() && DataLink().Modified()) setModified(true);
            }
        } else {
            SetTextInternal("");
        }
        return;
    }
    if (focused_) {
        SetTextInternal(WithoutThousands(FormatValue(isNull_, unboundValue_)));
    } else if (isNull_ && nullEmpty_) {
        // Clear also resets the unbound value to 0.
        Clear();
    } else {
        // Reading the value back from the text is what formats a text set before the edit was
        // shown (see Loaded).
        unboundValue_ = ParseText(Text());
        SetTextInternal(FormatValue(isNull_, unboundValue_));
    }
}

void TWkSpockFloat::DoExit() {
    // The null state is decided from the typed text before the base exit handling runs.
    if (!DataSource() && isModified()) isNull_ = GetTrimmedText().empty();
    TWkSpockCustom::DoExit();
}

void TWkSpockFloat::UpdateData() {
    if (!DataSource() || !Field()) return;
    UpdatingGuard g(updating_);
    try {
        ValidateEdit();
        std::string text = WithoutThousands(Text());
        // A lone sign is stored as zero, written with the local decimal separator.
        if (text == "-") text = "0" + std::string(1, FormatSettings.DecimalSeparator) + "00";
        Field()->AsString(text);
    } catch (const std::exception&) {
        // A failed validation or field write clears the edit instead of passing the error on.
        Clear();
    }
}
