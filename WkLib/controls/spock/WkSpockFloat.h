#pragma once
// The numeric Spock edit. It shows its value through a digit mask built
// from its properties (thousands separators and fixed decimals when not
// focused, plain digits while focused), keeps typing to a number within the
// allowed integer and decimal digits, and keeps value and null state itself
// when unbound. Bound, it edits a floating-point or integer field through
// the field's currency value.
//
//   auto* port = new TWkSpockFloat(form);
//   port->SetDecimalPlaces(0); port->SetIntegerPlaces(4); port->SetUseSeparator(false);
//   port->SetFloatValue(3050);          // shows "3050"
#include <QAbstractButton>   // completes the companion pointer of the base

#include "spock/WkSpock.h"

class TWkSpockFloat : public TWkSpockCustom {
public:
    explicit TWkSpockFloat(QWidget* parent = nullptr);

    // ---- format ----
    int DecimalPlaces() const { return decimalPlaces_; }
    virtual void SetDecimalPlaces(int v);
    // Most integer digits typed (0: no limit); only stored.
    int IntegerPlaces() const { return integerPlaces_; }
    void SetIntegerPlaces(int v) { integerPlaces_ = static_cast<uint8_t>(v); }
    bool RightZeros() const { return rightZeros_; }
    virtual void SetRightZeros(bool v);
    bool LeftZeros() const { return leftZeros_; }
    virtual void SetLeftZeros(bool v);
    bool UseSeparator() const { return useSeparator_; }
    virtual void SetUseSeparator(bool v);
    bool ZeroEmpty() const { return zeroEmpty_; }
    virtual void SetZeroEmpty(bool v);
    bool NullEmpty() const { return nullEmpty_; }
    virtual void SetNullEmpty(bool v);
    bool FormatOnEditing = false;   // stored; nothing reads it

    // ---- value ----
    double FloatValue() const { return GetFloatValue(); }
    virtual void SetFloatValue(double v);
    virtual void SetIsNull(bool v);

    // The list kind is not available: only ekEdit and ekLookup are taken.
    void SetEditKind(TKivEditKind v) override;
    // Binds only floating-point and integer fields; any other type unbinds
    // the edit and raises "Invalid field type...".
    void SetDataField(const std::string& v) override;
    void SetText(const std::string& v) override;
    void Clear() override;
    void CreateWkPanel() override {}   // no companion panel
    std::string GetTrimmedText() const override;

    // The FormatFloat mask of the current settings (and binding).
    virtual std::string GetFormatMask() const;
    // The text of a value: empty for null (NullEmpty) and for zero
    // (ZeroEmpty) while not focused, the masked number otherwise.
    std::string FormatValue(bool null, double value) const;
    // The number in a text (thousands separators ignored); 0 when it is
    // not a number, with ParseFailed() set.
    double ParseText(const std::string& text) const;
    bool ParseFailed() const { return parseFailed_; }
    // Would the text with the selection replaced by this character still
    // be a number within the allowed digits?
    virtual bool AcceptsKey(char key) const;
    // Formats the text set before the edit was shown (once).
    void Loaded() { DataChange(); }

protected:
    virtual double GetFloatValue() const;
    void DataChange() override;
    void UpdateData() override;
    void KeyPress(char& key) override;
    void DoExit() override;

private:
    bool FloatField() const;
    std::string WithoutThousands(const std::string& text) const;

    uint8_t decimalPlaces_ = 2;
    uint8_t integerPlaces_ = 12;
    bool rightZeros_ = true;
    bool leftZeros_ = false;
    bool useSeparator_ = true;
    bool zeroEmpty_ = false;
    bool nullEmpty_ = true;
    double unboundValue_ = 0;
    mutable bool parseFailed_ = false;
};

// The error of a field of the wrong type for an edit:
// Invalid field type. Field "NAME", DataSet "NAME" - Control "NAME"
[[noreturn]] void RaiseInvalidFieldType(const TField& field, const QWidget& control);
