// The rule-driven custom kind: taxpayer number, period formats, due dates,
// the completeness test and the parse routine.
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "KivDate.h"
#include "custom/CustomKind.h"
#include "engine/Reconhecimento.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// format picks how CustomPeriod reads the text, before is the label that must precede the period,
// and an expected 0 means no period was read.
struct PeriodCase {
    uint8_t format;
    const char* before;
    const char* text;
    TDateTime expected;
};

TEST(CustomKind, PeriodFormats) {
    // Formats 10 to 12 depend on the clock, so it is fixed at noon on 10 June 2024 and reset at
    // the end so that later tests see the real clock.
    Clock::SetFixed(D(2024, 6, 10) + 0.5);
    // Month-year formats give the month's last day, so 2/2024 gives 29 February; format 9 gives 31
    // December; format 10 returns the clock itself, 11 gives Monday 3 June after the weekend of 1
    // and 2 June, and 12 the last day of May.
    const PeriodCase cases[] = {
        {0, "", "ref 31012024 fim", D(2024, 1, 31)},
        {1, "PERIODO", "data 01/01/2023 PERIODO 31/01/2024", D(2024, 1, 31)},
        {2, "", "310124", D(2024, 1, 31)},
        {2, "", "311219", 0},   // year 19 is below 20
        {2, "", "310299", 0},   // 31 February does not exist
        {3, "", "31/01/24", D(2024, 1, 31)},
        {4, "", "022024", D(2024, 2, 29)},
        {5, "", "competencia 3/2024", D(2024, 3, 31)},
        {5, "", "competencia 11/2023", D(2023, 11, 30)},
        {5, "", "competencia 2023", 0},
        {6, "", "0224", D(2024, 2, 29)},
        {7, "", "02/24", D(2024, 2, 29)},
        {9, "", "2019", 0},
        {9, "", "2024", D(2024, 12, 31)},
        {8, "Referente", "Referente a Março de 2024", D(2024, 3, 31)},
        {8, "Referente", "Referente ao dia 15 de Março de 2024", D(2024, 3, 15)},
        {8, "", "Março de 2024", 0},   // needs a label before the period
        {10, "", "", D(2024, 6, 10) + 0.5},
        {11, "", "", D(2024, 6, 3)},    // 1 June 2024 is a Saturday
        {12, "", "", D(2024, 5, 31)},
        {13, "", "31/01/2024", 0},
    };
    for (const PeriodCase& c : cases) {
        TRuleDeclarationRecord r;
        r.PeriodFormat = c.format;
        r.PeriodLabelBefore = c.before;
        EXPECT_DOUBLE_EQ(CustomPeriod(r, c.text), c.expected) << int(c.format) << " " << c.text;
    }
    Clock::Reset();
}

struct DocumentCase {
    uint8_t type;
    const char* search;
    const char* text;
    const char* expected;
};

TEST(CustomKind, Documents) {
    // The cases show that type 0 reads only the 14-digit number, type 1 only the 11-digit one, and
    // type 2 either; an empty search setting reads nothing.
    const DocumentCase cases[] = {
        {0, "S", "CNPJ: 11.222.333/0001-81", "11222333000181"},
        {0, "", "CNPJ: 11.222.333/0001-81", ""},
        {0, "S", "CNPJ: 11.222.333/0001-82", ""},          // wrong check digits, and no root either
        {0, "S", "CNPJ: 00.000.000/0001-91", ""},          // a zero root is refused
        {0, "S", "Raiz 11.222.333 fim", "11222333000181"},  // root, branch 0001, the check digits it needs
        {1, "S", "CPF: 529.982.247-25", "52998224725"},
        {0, "S", "CPF: 529.982.247-25", ""},
        {2, "S", "CPF: 529.982.247-25", "52998224725"},
        {2, "S", "CNPJ: 11.222.333/0001-81", "11222333000181"},
    };
    for (const DocumentCase& c : cases) {
        TRuleDeclarationRecord r;
        r.DocumentType = c.type;
        r.DocumentSearch = c.search;
        EXPECT_EQ(CustomDocument(r, c.text), c.expected) << int(c.type) << " " << c.text;
    }
    TRuleDeclarationRecord cpfOnly;
    cpfOnly.DocumentType = 1;
    cpfOnly.DocumentSearch = "S";
    EXPECT_NE(CustomDocument(cpfOnly, "CNPJ: 11.222.333/0001-81"), "11222333000181");

    // With a label, only the number after TOMADOR is taken, not the first one in the text.
    TRuleDeclarationRecord labelled;
    labelled.DocumentSearch = "S";
    labelled.DocumentLabelBefore = "TOMADOR";
    EXPECT_EQ(CustomDocument(labelled, "PRESTADOR 11.222.333/0001-81 TOMADOR 11.444.777/0001-61"), "11444777000161");
}

TEST(CustomKind, DueDatesAndCompleteness) {
    Clock::SetFixed(D(2024, 6, 10) + 0.5);
    struct Case {
        const char* mode;
        const char* days;
        const char* months;
        TDateTime period, due;
    };
    // Mode 2 from Friday 5 April lands on Friday 12 April, five business days on; mode 3 returns
    // the clock, mode 4 the period itself, and an unknown mode 0.
    const Case cases[] = {
        {"2", "5", "0", D(2024, 4, 5), D(2024, 4, 12)},
        {"1", "1", "1", D(2024, 1, 31), D(2024, 2, 29)},
        {"3", "0", "0", D(2024, 1, 31), D(2024, 6, 10) + 0.5},
        {"4", "0", "0", D(2024, 1, 31), D(2024, 1, 31)},
        {"x", "5", "1", D(2024, 1, 31), 0},
    };
    for (const Case& c : cases) {
        TRuleDeclarationRecord r;
        r.DueDateMode = c.mode;
        r.DueDays = c.days;
        r.DueMonths = c.months;
        EXPECT_DOUBLE_EQ(CustomDueDate(r, c.period), c.due) << c.mode;
    }
    Clock::Reset();

    // The rule counts as complete only for kind 68, an active flag of 1 and, here, a nonzero
    // due-day count.
    TGuia g;
    g.TipoGuia = 68;
    TRuleDeclarationRecord r;
    r.ActiveFlag = "1";
    r.DueDateMode = "1";
    r.DueMonths = "2";
    r.DueDays = "0";
    EXPECT_FALSE(IsCustomRuleComplete(g, r));
    r.DueDays = "3";
    EXPECT_TRUE(IsCustomRuleComplete(g, r));
    r.ActiveFlag = "0";
    EXPECT_FALSE(IsCustomRuleComplete(g, r));
    r.ActiveFlag = "1";
    g.TipoGuia = 26;
    EXPECT_FALSE(IsCustomRuleComplete(g, r));
}

TEST(CustomKind, ParseReadsLastPageAndStamp) {
    TReconhecimento e("/tmp/x.pdf");
    auto pages = std::make_shared<TFakePageSource>();
    // The delivery stamp stands only on the last of three pages, so the parse must fetch that
    // page.
    pages->TextLayer[3] = "Data de entrega: 10/02/2024 as 09:08:07\r\n";
    e.PageSource = pages;
    e.PageCount = 3;
    e.TextSource = 1;
    TRuleDeclarationRecord r;
    r.DocumentSearch = "S";
    r.PeriodFormat = 1;
    r.DueDateMode = "4";
    r.FixedValue = 123450000;
    TGuia g;
    g.Descricao = "old";
    // The period uses format 1 and the due date copies it through mode 4; the value is the fixed
    // one, and the old description is replaced by the stamp's date and time.
    ParseCustomizado(e, r, "CNPJ 11.222.333/0001-81 periodo 31/01/2024\r\n", g);
    EXPECT_EQ(g.TipoGuia, 68);
    EXPECT_EQ(g.Documento, "11222333000181");
    EXPECT_EQ(g.Periodo, D(2024, 1, 31));
    EXPECT_EQ(g.Vencimento, D(2024, 1, 31));
    EXPECT_EQ(g.Valor, 123450000);
    EXPECT_EQ(g.Descricao, "DATA_BAIXA=10/02/2024;HORA_BAIXA=09:08:07;");
    // Exactly one request is made, for page 3.
    ASSERT_EQ(pages->Requests.size(), 1u);
    EXPECT_EQ(pages->Requests[0].Page, 3);
}

TEST(CustomKind, ClearKeepsTypesFlagsAndInfo6) {
    TRuleDeclarationRecord r;
    r.DocumentSearch = "S";
    r.Keywords[3] = "X";
    r.DocumentType = 2;
    r.PeriodFormat = 7;
    r.NegativeKeywords[1] = {"N", 9};
    r.Info6 = "six";
    r.Score = 12;
    r.FixedValue = 5;
    // Strings, the score and the fixed value are cleared; the document type, period format,
    // negative-keyword flags and Info6 are kept.
    ClearRuleDeclaration(r);
    EXPECT_TRUE(r.DocumentSearch.empty());
    EXPECT_TRUE(r.Keywords[3].empty());
    EXPECT_TRUE(r.NegativeKeywords[1].Word.empty());
    EXPECT_EQ(r.NegativeKeywords[1].Flag, 9);
    EXPECT_EQ(r.DocumentType, 2);
    EXPECT_EQ(r.PeriodFormat, 7);
    EXPECT_EQ(r.Info6, "six");
    EXPECT_EQ(r.Score, 0);
    EXPECT_EQ(r.FixedValue, 0);
}

}  // namespace
