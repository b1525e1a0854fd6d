#pragma once
// The date Spock edit. It shows a date as dd/mm/yyyy, mm/yyyy or dd/mm,
// typed under an edit mask while focused. Two-digit years are expanded with
// a pivot (BaseYear, or this year + 20), and parts the layout lacks come
// from DefaultDay/DefaultMonth/DefaultYear (0: today's). Bound, it edits a
// date or date-time field, or a string field holding the date as
// yyyymmdd, yyyymm or mmdd.
//
//   auto* start = new TWkSpockDate(form);
//   start->SetText("01/03/2024");
//   TDateTime d = start->Date();
#include <QAbstractButton>   // completes the companion pointer of the base

#include "KivDate.h"
#include "spock/WkSpock.h"

class TWkSpockDate : public TWkSpockCustom {
public:
    explicit TWkSpockDate(QWidget* parent = nullptr);

    TKivDateDisplayFormat DisplayFormat() const { return displayFormat_; }
    virtual void SetDisplayFormat(TKivDateDisplayFormat v);
    TKivDateStorageFormat StorageFormat = sfAAAAMMDD;
    bool UseJoker = false;   // stored; nothing reads it
    // Two-digit year pivot; 0: the last two digits of this year + 20.
    int BaseYear = 0;
    int DefaultDay = 0;      // 0: today's day
    int DefaultMonth = 0;    // 0: today's month
    int DefaultYear = 0;     // 0: today's year
    bool ZeroEmpty = false;  // the zero date shows as blank
    bool NullEmpty = true;   // a null date shows as empty while not focused

    TDateTime Date() const { return GetDate(); }
    virtual void SetDate(TDateTime v);

    // Binds only date, date-time and string fields; any other type unbinds
    // the edit and raises "Invalid field type...".
    void SetDataField(const std::string& v) override;
    void CreateWkPanel() override {}   // no companion panel
    std::string GetTrimmedText() const override;

    // The text as the layout reads it: while masked, unfilled places are
    // blanks and each part's digits stand to the right ("1/2/24" typed
    // reads " 1/ 2/  24").
    std::string EditText() const;
    // The typed digits: the text without "/", trimmed.
    virtual std::string GetDigitsText() const;
    virtual std::string DateToDisplayText(bool null, TDateTime date) const;
    virtual std::string DateToStorageText(bool null, TDateTime date) const;
    // A failed date gives 0 and ok false; a date that does not exist also
    // sets the null flag.
    virtual TDateTime DisplayTextToDate(const std::string& text, bool& ok);
    // A text shorter than the layout raises "Invalid string size for ...".
    virtual TDateTime StorageTextToDate(const std::string& text, bool& ok) const;
    virtual void ApplyDateEditMask();

    int GetDefaultDay() const;
    int GetDefaultMonth() const;
    int GetDefaultYear() const;
    int Pivot() const;

protected:
    virtual TDateTime GetDate() const;
    void DataChange() override;
    void UpdateData() override;
    void KeyPress(char& key) override;

private:
    TDateTime ParseDisplayText(const std::string& text, bool& ok, bool& badDate) const;
    TDateTime FieldDate(const TField& f, bool& null) const;

    TKivDateDisplayFormat displayFormat_ = dfDDMMAAAA;
};
