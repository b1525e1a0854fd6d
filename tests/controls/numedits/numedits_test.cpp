/*
 * Checks the mask formatter, the numeric edit and the date edit, with the edits both unbound and
 * bound to a one-record memory table. The NumForm fixture runs before each TEST_F. It fixes the
 * clock, routes messages into a vector, builds and posts the VENDAS record, and adds a spare line
 * edit that the tests focus to make an edit lose focus. Edits take a focused text for typing and
 * an unfocused display text; leaving an edit parses what was typed into the value or the bound
 * field. Show must run before any check that depends on focus, because focus changes only reach an
 * active window.
 */
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "KivDate.h"
#include "QtTestApp.h"
#include "common/WkFormatFloat.h"
#include "dataset/WkMemoryData.h"
#include "spock/WkSpockDate.h"
#include "spock/WkSpockFloat.h"

namespace {

// In these masks "0" forces a digit and "#" adds one only if needed. A "," in the integer part
// turns on thousands grouping with "." between groups, and the mask's "." gives the decimal comma.
// Sections split by ";" serve positive, negative and zero values, and quoted text is copied as is.
// For example, "0000,.00" with 12 pads to four integer digits and groups them, giving "0.012,00".
TEST(FormatFloat, MasksFollowTheDigitRules) {
    struct Case {
        const char* mask;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"###########0,.00", 1234.5, "1.234,50"},
        {"###########0,.00", -1234.5, "-1.234,50"},
        {"###########0,.00", 0, "0,00"},
        {"###########0,.##", 1234.5, "1.234,5"},
        {"###########0,.##", 7, "7"},          // no decimals: no separator
        {"###0.", 3050, "3050"},
        {"0000,.00", 12, "0.012,00"},
        {"#,##0", 999999999999.0, "999.999.999.999"},
        {"00", 12345, "12345"},                // digits beyond the mask are kept
        {".00", 12.5, "12,50"},
        {"#", 0, ""},
        {"0.00", 0.125, "0,13"},               // halves away from zero
        {"0.00", 2.675, "2,67"},               // the double just below 2.675
        {"0.00", -0.004, "0,00"},              // no sign on a rounded zero
        {"0.00;(0.00);zero", -5, "(5,00)"},
        {"0.00;(0.00);zero", 0.001, "zero"},
        {"\"R$ \"#,##0.00", 1234.5, "R$ 1.234,50"},
        {"0-000", 12345, "12-345"},
    };
    // The mask and value are streamed on failure so a bad row can be found among the cases.
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.text) << c.mask << " " << c.value;
}

// A dialog holding the edits, a sales table and its source, with the clock
// on 15/06/2026.
class NumForm : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed day makes every "today's" default in the date cases deterministic: year 2026,
        // month 6, day 15.
        Clock::SetFixed(EncodeDate(2026, 6, 15));
        // The previous handler is kept so TearDown can put it back; meanwhile messages are
        // collected instead of shown.
        oldHandler = SetWkMessageHandler([this](const std::string& t, TWkMsgKind) { messages.push_back(t); });
        table.Name = "VENDAS";
        // Only string fields use the size; the other types leave it at 0.
        auto def = [](const char* name, TFieldType type, int size = 0) {
            TFieldDef d;
            d.Name = name;
            d.DataType = type;
            d.Size = size;
            return d;
        };
        // NOME is a string field, used only to see it refused. COMPETENCIA holds a date as eight
        // characters in the AAAAMMDD storage layout.
        table.FieldDefs = {def("VALOR", ftFloat), def("QTD", ftInteger), def("NOME", ftString, 10),
                           def("EMISSAO", ftDate), def("COMPETENCIA", ftString, 8)};
        // One record is appended and posted, so bound edits have values to show and the table
        // starts in browse state.
        table.Open();
        table.Append();
        table.FieldByName("VALOR").AsFloat(1234.5);
        table.FieldByName("QTD").AsInteger(1234);
        table.FieldByName("EMISSAO").AsDateTime(EncodeDate(2024, 2, 1));
        table.FieldByName("COMPETENCIA").AsString("20240131");
        table.Post();
        source.SetDataSet(&table);
        form.resize(400, 300);
        // This edit sits below the edit column and takes focus whenever a test needs an edit to
        // lose it.
        other = new QLineEdit(&form);
        other->setGeometry(10, 250, 100, 21);
    }
    void TearDown() override {
        // The handler and the real clock are restored so no state leaks into the next test.
        SetWkMessageHandler(oldHandler);
        Clock::Reset();
    }

    template <class T>
    T* NewEdit(const char* name) {
        auto* e = new T(&form);
        e->setObjectName(name);
        // The child count includes the new edit itself, so successive edits step down 30 pixels
        // and wrap after seven rows.
        e->setGeometry(60, 10 + 30 * static_cast<int>(form.children().size() % 7), 120, 21);
        return e;
    }
    void Show() {
        form.show();
        form.activateWindow();
        // An ASSERT inside a helper returns only from the helper, so a failure here does not stop
        // the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // Focuses the edit, types over its selected text, and leaves it.
    void TypeIn(QLineEdit* e, const char* keys, bool leave = true) {
        e->setFocus();
        QTest::keyClicks(e, keys);
        // Passing leave as false lets a caller read the raw typed text before leaving reformats
        // it.
        if (leave) other->setFocus();
    }

    TWkMessageHandler oldHandler;
    std::vector<std::string> messages;
    TMemoryData table;
    TDataSource source;
    QWidget form;   // not a dialog: Esc in an edit closes nothing
    QLineEdit* other = nullptr;
};

// ---------------------------------------------------------------- numeric edit

TEST_F(NumForm, NumericTextFollowsTheSettingsAndTheFocus) {
    // The flags are as follows: leftZeros pads the integer places with zeros, rightZeros pads the
    // decimals, separator groups thousands in the display, and zeroEmpty shows a zero value as
    // empty when unfocused. The focused text never has thousands separators, as in "1.234,50"
    // shown versus "1234,50" focused.
    struct Case {
        int decimals, integers;
        bool leftZeros, rightZeros, separator, zeroEmpty;
        double value;
        const char* shown;
        const char* focused;
    };
    const Case cases[] = {
        {2, 12, false, true, true, false, 1234.5, "1.234,50", "1234,50"},
        {2, 12, false, true, true, false, -0.5, "-0,50", "-0,50"},
        {2, 12, false, false, true, false, 1234.5, "1.234,5", "1234,5"},
        {0, 4, false, true, false, false, 3050, "3050", "3050"},
        {2, 6, true, true, false, false, 12, "000012,00", "000012,00"},
        {2, 0, false, true, true, false, 0.25, "0,25", "0,25"},
        {2, 12, false, true, true, true, 0, "", "0,00"},
    };
    auto* e = NewEdit<TWkSpockFloat>("Valor");
    // A numeric edit defaults to right alignment.
    EXPECT_EQ(e->Alignment(), taRightJustify);
    e->SetEditKind(ekList);                 // no list kind
    EXPECT_EQ(e->EditKind(), ekEdit);
    Show();
    for (const auto& c : cases) {
        e->SetDecimalPlaces(c.decimals);
        e->SetIntegerPlaces(c.integers);
        e->SetLeftZeros(c.leftZeros);
        e->SetRightZeros(c.rightZeros);
        e->SetUseSeparator(c.separator);
        e->SetZeroEmpty(c.zeroEmpty);
        e->SetFloatValue(c.value);
        // The link re-reads the value so the text reflects the settings just changed.
        e->DataLink().Reset();
        EXPECT_EQ(e->Text(), c.shown) << c.value;
        // Focusing switches to the editing text; leaving without typing must give back the same
        // display text and the same value.
        e->setFocus();
        EXPECT_EQ(e->Text(), c.focused) << c.value;
        other->setFocus();
        EXPECT_EQ(e->Text(), c.shown) << c.value;
        // Even with zeroEmpty, a value of 0 that shows as empty stays a value and is not null.
        EXPECT_DOUBLE_EQ(e->FloatValue(), c.value);
        EXPECT_FALSE(e->IsNull());
    }
}

TEST_F(NumForm, UnboundNullEditStaysEmptyUntilAValueIsTyped) {
    auto* e = NewEdit<TWkSpockFloat>("Valor");
    Show();
    EXPECT_EQ(e->Text(), "");
    EXPECT_TRUE(e->IsNull());
    e->setFocus();
    EXPECT_EQ(e->Text(), "0,00");          // shown as zero while focused
    other->setFocus();                      // left untouched: still null and empty
    EXPECT_EQ(e->Text(), "");
    EXPECT_TRUE(e->IsNull());

    TypeIn(e, "0");                         // a zero typed into a null edit keeps it null
    EXPECT_TRUE(e->IsNull());
    EXPECT_EQ(e->Text(), "");

    TypeIn(e, "1234.5");                    // "." types the decimal separator
    EXPECT_FALSE(e->IsNull());
    EXPECT_DOUBLE_EQ(e->FloatValue(), 1234.5);
    EXPECT_EQ(e->Text(), "1.234,50");

    e->SetIsNull(true);
    EXPECT_TRUE(e->IsNull());
    EXPECT_EQ(e->Text(), "");
    e->SetIsNull(false);                    // a null edit becomes 0
    EXPECT_FALSE(e->IsNull());
    EXPECT_EQ(e->Text(), "0,00");
}

// Twelve integer digits fit the default twelve integer places, and the value keeps its two
// decimals through parsing.
TEST_F(NumForm, TwelveDigitAmountTypedIntoANullEditIsKept) {
    auto* e = NewEdit<TWkSpockFloat>("Valor");
    Show();
    TypeIn(e, "123456789012,34");
    EXPECT_FALSE(e->IsNull());
    EXPECT_DOUBLE_EQ(e->FloatValue(), 123456789012.34);
    EXPECT_EQ(e->Text(), "123.456.789.012,34");
}

TEST_F(NumForm, KeysKeepTheTextANumberWithinItsDigits) {
    struct Case {
        int decimals, integers;
        const char* keys;
        const char* typed;
    };
    const Case cases[] = {
        {0, 4, "12345", "1234"},     // a fifth integer digit is refused
        {0, 4, "-1234", "-1234"},    // the sign is no digit
        {0, 4, "12,5", "125"},       // no decimals: "," and "." type nothing
        {0, 4, "1.5", "15"},
        {2, 12, "1,234", "1,23"},    // a third decimal is refused
        {2, 12, "7.5", "7,5"},
        {2, 12, "1a2+b-", "12"},     // letters and misplaced signs are dropped
        {2, 0, "12345678901234567", "12345678901234567"},   // 0: no integer limit
    };
    auto* e = NewEdit<TWkSpockFloat>("Valor");
    Show();
    // Each case re-focuses the edit, which selects everything, so the new keys replace the
    // previous case's text.
    for (const auto& c : cases) {
        e->SetDecimalPlaces(c.decimals);
        e->SetIntegerPlaces(c.integers);
        TypeIn(e, c.keys, false);
        EXPECT_EQ(e->Text(), c.typed) << c.keys;
        // The edit is left before the next case so the new digit limits apply from its next focus.
        other->setFocus();
    }
}

TEST_F(NumForm, EscShowsTheValueAgainAndTextSetByCodeIsTheValue) {
    auto* e = NewEdit<TWkSpockFloat>("Valor");
    Show();
    // When the edit is unfocused, SetText parses the text straight into the value.
    e->SetText("12,5");                     // not focused: the text is the value
    EXPECT_FALSE(e->IsNull());
    EXPECT_DOUBLE_EQ(e->FloatValue(), 12.5);
    TypeIn(e, "99", false);
    EXPECT_EQ(e->Text(), "99");
    // While focused, Esc drops the typed "99" and shows the stored 12.5 in its focused form.
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_EQ(e->Text(), "12,50");
    other->setFocus();
    // Leaving after Esc keeps the old value; nothing typed is written.
    EXPECT_DOUBLE_EQ(e->FloatValue(), 12.5);

    // Empty text sets the edit to null.
    e->SetText("");
    EXPECT_TRUE(e->IsNull());
}

TEST_F(NumForm, BoundNumericEditsFloatAndIntegerFields) {
    auto* valor = NewEdit<TWkSpockFloat>("Valor");
    auto* qtd = NewEdit<TWkSpockFloat>("Qtd");
    valor->SetDataSource(&source);
    // The lower-case name still binds to VALOR.
    valor->SetDataField("valor");
    qtd->SetDataSource(&source);
    qtd->SetDataField("QTD");
    // Binding alone fills the text, before the window is shown.
    EXPECT_EQ(valor->Text(), "1.234,50");
    EXPECT_EQ(qtd->Text(), "1.234");        // an integer field has no decimals
    Show();

    valor->setFocus();
    EXPECT_EQ(valor->Text(), "1234,50");
    QTest::keyClicks(valor, "99,9");
    // Leaving the edit writes the typed value into the field, which puts the table in edit state.
    other->setFocus();
    EXPECT_DOUBLE_EQ(table.FieldByName("VALOR").AsFloat(), 99.9);
    EXPECT_EQ(valor->Text(), "99,90");

    TypeIn(qtd, "1,5");                     // the integer field takes no separator
    EXPECT_EQ(table.FieldByName("QTD").AsInteger(), 15);
    TypeIn(valor, "-");                     // a lone sign writes zero
    EXPECT_DOUBLE_EQ(table.FieldByName("VALOR").AsFloat(), 0);
    EXPECT_FALSE(table.FieldByName("VALOR").IsNull());
    // Posting refreshes the edit from the field.
    table.Post();
    EXPECT_EQ(valor->Text(), "0,00");

    valor->SetFloatValue(2.5);              // unfocused: written at once
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_DOUBLE_EQ(table.FieldByName("VALOR").AsFloat(), 2.5);
    valor->SetIsNull(true);
    EXPECT_TRUE(table.FieldByName("VALOR").IsNull());
    EXPECT_EQ(valor->Text(), "");
    table.FieldByName("VALOR").AsFloat(1.23456);
    // The edit reads the field as a four-decimal currency value, so 1.23456 comes back as 1.2346.
    EXPECT_DOUBLE_EQ(valor->FloatValue(), 1.2346);   // the currency value
    table.Post();
    // The display still rounds to the edit's two decimal places.
    EXPECT_EQ(valor->Text(), "1,23");

    table.FieldByName("VALOR").ReadOnly = true;   // a write that fails clears the edit
    valor->SetFloatValue(5);
    EXPECT_EQ(valor->Text(), "");
    // The field keeps the value it had before the refused write.
    EXPECT_DOUBLE_EQ(table.FieldByName("VALOR").AsFloat(), 1.23456);
}

TEST_F(NumForm, WrongFieldTypesAreRefused) {
    auto* valor = NewEdit<TWkSpockFloat>("Valor");
    valor->SetDataSource(&source);
    try {
        valor->SetDataField("NOME");
        FAIL() << "a string field was bound";
    } catch (const EKivException& e) {
        // The message names the field, the data set and the control.
        EXPECT_EQ(e.Message, "Invalid field type. Field \"NOME\", DataSet \"VENDAS\" - Control \"Valor\"");
    }
    // A refused binding leaves the edit with no field at all.
    EXPECT_EQ(valor->DataField(), "");
    EXPECT_EQ(valor->Field(), nullptr);

    auto* data = NewEdit<TWkSpockDate>("Emissao");
    data->SetDataSource(&source);
    // The date edit refuses a float field in the same way.
    EXPECT_THROW(data->SetDataField("VALOR"), EKivException);
    EXPECT_EQ(data->Field(), nullptr);
}

// ---------------------------------------------------------------- date edit

TEST_F(NumForm, DisplayTextsReadWithPivotAndDefaults) {
    struct Case {
        TKivDateDisplayFormat format;
        const char* text;
        int baseYear, defaultDay, defaultYear;
        int y, m, d;   // 0: no date
    };
    // BaseYear 0 uses the pivot noted in the first row, while 30 moves it so that "31" reads as
    // 1931. DefaultDay and DefaultYear of 0 mean today's day and year. A day left blank, an
    // impossible day or a text that is too short gives ok false and 0.
    const Case cases[] = {
        {dfDDMMAAAA, "01/02/46  ", 0, 0, 0, 2046, 2, 1},     // pivot 46 in 2026
        {dfDDMMAAAA, "01/02/47  ", 0, 0, 0, 1947, 2, 1},
        {dfDDMMAAAA, "01/02/2010", 0, 0, 0, 2010, 2, 1},
        {dfDDMMAAAA, "01/02/   7", 0, 0, 0, 2007, 2, 1},
        {dfDDMMAAAA, "01/02/  31", 30, 0, 0, 1931, 2, 1},
        {dfDDMMAAAA, "01/02/    ", 0, 0, 0, 2026, 2, 1},     // blank year: today's
        {dfDDMMAAAA, "01/02/    ", 0, 0, 2020, 2020, 2, 1},
        {dfDDMMAAAA, "01/  /2024", 0, 0, 0, 2024, 6, 1},     // blank month: today's
        {dfDDMMAAAA, "  /02/2024", 0, 0, 0, 0, 0, 0},        // no day: no date
        {dfDDMMAAAA, "31/02/2024", 0, 0, 0, 0, 0, 0},
        {dfDDMMAAAA, "01/02", 0, 0, 0, 0, 0, 0},             // too short
        {dfMMAAAA, "03/2024", 0, 0, 0, 2024, 3, 15},         // today's day
        {dfMMAAAA, "03/2024", 0, 1, 0, 2024, 3, 1},
        {dfMMAAAA, "03/  24", 0, 0, 0, 2024, 3, 15},
        {dfDDMM, "25/12", 0, 0, 0, 2026, 12, 25},
        {dfDDMM, "25/12", 0, 0, 2020, 2020, 12, 25},
    };
    // A bare edit with no parent is enough, since these conversions need no window.
    TWkSpockDate e;
    for (const auto& c : cases) {
        e.SetDisplayFormat(c.format);
        e.BaseYear = c.baseYear;
        e.DefaultDay = c.defaultDay;
        e.DefaultYear = c.defaultYear;
        bool ok = false;
        const TDateTime date = e.DisplayTextToDate(c.text, ok);
        EXPECT_EQ(ok, c.y != 0) << c.text;
        EXPECT_EQ(date, c.y ? EncodeDate(c.y, c.m, c.d) : 0) << c.text;
    }
}

TEST_F(NumForm, StorageTextsReadAndWriteTheirLayouts) {
    TWkSpockDate e;
    bool ok = false;
    EXPECT_EQ(e.StorageTextToDate("20240131", ok), EncodeDate(2024, 1, 31));
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.DateToStorageText(false, EncodeDate(2024, 1, 31)), "20240131");
    // A null date is written as blanks of the layout's length.
    EXPECT_EQ(e.DateToStorageText(true, 0), "        ");
    // A text of the wrong length throws, and the message names the storage layout.
    try {
        e.StorageTextToDate("2024013", ok);
        FAIL() << "a short text was read";
    } catch (const EKivException& x) {
        EXPECT_EQ(x.Message, "Invalid string size for \"AAAAMMDD\" date storage format");
    }

    // A layout without a day needs DefaultDay; with it at 0 the text reads as no date.
    e.StorageFormat = sfAAAAMM;
    EXPECT_EQ(e.StorageTextToDate("202403", ok), 0);   // no default day: no date
    EXPECT_FALSE(ok);
    e.DefaultDay = 5;
    EXPECT_EQ(e.StorageTextToDate("202403", ok), EncodeDate(2024, 3, 5));
    EXPECT_EQ(e.DateToStorageText(false, EncodeDate(2024, 3, 5)), "202403");
    EXPECT_THROW(e.StorageTextToDate("20243", ok), EKivException);

    // A layout without a year takes DefaultYear; 2024 is a leap year, so "0229" is valid.
    e.StorageFormat = sfMMDD;
    e.DefaultYear = 2024;
    EXPECT_EQ(e.StorageTextToDate("0229", ok), EncodeDate(2024, 2, 29));
    EXPECT_EQ(e.DateToStorageText(true, 0), "    ");
}

TEST_F(NumForm, TypedDatesAreFormattedOnExit) {
    struct Case {
        TKivDateDisplayFormat format;
        const char* keys;
        const char* shown;
        int y, m, d;   // 0: empty and null
    };
    // Typing "/" ends a part early, so "1/2/24" fills as 01/02/24. The two-digit year then reads
    // through the pivot as 2024.
    const Case cases[] = {
        {dfDDMMAAAA, "01022024", "01/02/2024", 2024, 2, 1},
        {dfDDMMAAAA, "1/2/24", "01/02/2024", 2024, 2, 1},     // "/" closes a part
        {dfDDMMAAAA, "01/02/47", "01/02/1947", 1947, 2, 1},
        {dfDDMMAAAA, "0a1x0-2", "01/02/2026", 2026, 2, 1},    // letters dropped; year left blank
        {dfDDMMAAAA, "31022024", "", 0, 0, 0},                // no such day: emptied
        {dfMMAAAA, "032024", "03/2024", 2024, 3, 15},
        {dfDDMM, "2512", "25/12", 2026, 12, 25},
    };
    auto* e = NewEdit<TWkSpockDate>("Periodo");
    Show();
    for (const auto& c : cases) {
        e->SetDisplayFormat(c.format);
        e->setFocus();
        // Each case starts from a cleared edit, so no digits are carried over.
        EXPECT_EQ(e->GetDigitsText(), "");
        QTest::keyClicks(e, c.keys);
        // Leaving parses the typed digits; an impossible date empties the edit and makes it null.
        other->setFocus();
        EXPECT_EQ(e->Text(), c.shown) << c.keys;
        EXPECT_EQ(e->Date(), c.y ? EncodeDate(c.y, c.m, c.d) : 0) << c.keys;
        EXPECT_EQ(e->IsNull(), c.y == 0) << c.keys;
        // The edit is cleared so the next case begins empty.
        e->Clear();
    }
}

// A click anywhere into an empty date edit, even past its blanks, then digits:
// the date is typed. A click into a typed date keeps its place.
TEST_F(NumForm, DigitsAfterAClickIntoAnEmptyDateTypeIt) {
    auto* e = NewEdit<TWkSpockDate>("Periodo");
    Show();
    // The click lands near the right edge, past the blank layout, yet the following digits still
    // fill the date from its start.
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() - 4, e->height() / 2));
    QTest::keyClicks(e, "01022024");
    // The text is trimmed because the display may carry padding.
    EXPECT_EQ(Trim(e->Text()), "01/02/2024");
    other->setFocus();
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() - 4, e->height() / 2));
    // A click into a typed date keeps the cursor where it lands instead of sending it back to the
    // start.
    EXPECT_GT(e->cursorPosition(), 0);
}

TEST_F(NumForm, UnboundDateShowsBlanksOrNothing) {
    auto* e = NewEdit<TWkSpockDate>("Periodo");
    Show();
    e->SetDate(EncodeDate(2024, 3, 1));
    EXPECT_EQ(e->Text(), "01/03/2024");
    EXPECT_EQ(e->Date(), EncodeDate(2024, 3, 1));
    e->setFocus();
    EXPECT_EQ(e->EditText(), "01/03/2024");
    QTest::keyClick(e, Qt::Key_Delete);     // the whole text was selected
    // While focused, a cleared date shows its empty layout.
    EXPECT_EQ(e->EditText(), "  /  /    ");
    other->setFocus();
    // With NullEmpty on by default, an unfocused null date shows nothing.
    EXPECT_EQ(e->Text(), "");
    EXPECT_EQ(e->Date(), 0);

    e->NullEmpty = false;                   // a null date shows the empty layout
    // The link re-reads so the new NullEmpty setting shows.
    e->DataLink().Reset();
    EXPECT_EQ(e->Text(), "  /  /    ");
    e->SetText("15/08/2025");               // as the options dialog fills it
    EXPECT_EQ(e->Date(), EncodeDate(2025, 8, 15));
    // With ZeroEmpty, a date of 0 is treated as empty and shows the blank layout.
    e->ZeroEmpty = true;
    e->SetDate(0);
    EXPECT_EQ(e->Text(), "  /  /    ");
}

TEST_F(NumForm, BoundDateEditsDateAndStringFields) {
    auto* emissao = NewEdit<TWkSpockDate>("Emissao");
    auto* competencia = NewEdit<TWkSpockDate>("Competencia");
    emissao->SetDataSource(&source);
    emissao->SetDataField("EMISSAO");
    competencia->SetDataSource(&source);
    competencia->SetDataField("COMPETENCIA");
    EXPECT_EQ(emissao->EditText(), "01/02/2024");
    // The string field "20240131" is read through the AAAAMMDD storage layout.
    EXPECT_EQ(competencia->EditText(), "31/01/2024");
    Show();

    TypeIn(emissao, "15032024");
    EXPECT_EQ(table.FieldByName("EMISSAO").AsDateTime(), EncodeDate(2024, 3, 15));
    TypeIn(competencia, "1/4/25");
    // The edit writes back in the storage layout, not in the displayed one.
    EXPECT_EQ(table.FieldByName("COMPETENCIA").AsString(), "20250401");
    EXPECT_EQ(competencia->EditText(), "01/04/2025");

    TypeIn(emissao, "31022024");            // no such day: the field becomes null
    EXPECT_TRUE(table.FieldByName("EMISSAO").IsNull());
    EXPECT_EQ(emissao->EditText(), "  /  /    ");
    // Focusing selects the whole text, so Delete clears it, and leaving writes null.
    competencia->setFocus();
    QTest::keyClick(competencia, Qt::Key_Delete);
    other->setFocus();
    EXPECT_TRUE(table.FieldByName("COMPETENCIA").IsNull());
    table.Post();

    emissao->SetDate(EncodeDate(2025, 12, 24));   // written at once
    EXPECT_EQ(table.FieldByName("EMISSAO").AsDateTime(), EncodeDate(2025, 12, 24));
    table.Post();
    EXPECT_EQ(emissao->EditText(), "24/12/2025");

    // Blanks in a string field (an empty date written by the storage
    // layout) read as no date, not as the zero date.
    table.Edit();
    table.FieldByName("COMPETENCIA").AsString("        ");
    // The blanks read as null, so the edit shows its empty layout.
    EXPECT_EQ(competencia->EditText(), "  /  /    ");
    EXPECT_EQ(competencia->Date(), 0);
}

}  // namespace
