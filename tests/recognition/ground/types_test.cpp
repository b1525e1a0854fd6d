/*
 * Checks the shared recognition tables and small routines: kind names and the guia/declaration
 * ranges, month and state tables, the semicolon-separated parameter parser, and ClearGuia. Each
 * test reads the tables or calls the routines directly with literal inputs.
 */
#include "ground/RecognitionTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(RecognitionTypes, KindTableAndFamilies) {
    EXPECT_STREQ(KindNames[0], "Nenhum");
    EXPECT_STREQ(KindNames[26], "DCTF");
    EXPECT_STREQ(KindNames[47], "EncerramentoFiscalMunSaoJoseRioPretoTomador");
    EXPECT_STREQ(KindNames[68], "CUSTOMIZADO");
    EXPECT_STREQ(KindNames[73], "IVA_ECD");
    EXPECT_STREQ(KindNames[74], "Nenhum");
    // Every name but the two "Nenhum" is unique: they name the archive folders.
    std::set<std::string> names(KindNames, KindNames + KindCount);
    // The set merges the two "Nenhum" entries at 0 and 74, so it holds one name fewer than
    // KindCount.
    EXPECT_EQ(names.size(), static_cast<size_t>(KindCount - 1));

    // The rows probe edges: 1 and 25 are guias, 26 through 73 are sampled as declarations, and 0,
    // 74 and 255 are neither.
    struct { int kind; bool guia; bool declaracao; } rows[] = {
        {0, false, false}, {1, true, false}, {25, true, false}, {26, false, true},
        {49, false, true}, {68, false, true}, {73, false, true}, {74, false, false}, {255, false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(IsGuia(static_cast<uint8_t>(r.kind)), r.guia) << r.kind;
        EXPECT_EQ(IsDeclaracao(static_cast<uint8_t>(r.kind)), r.declaracao) << r.kind;
    }
}

TEST(RecognitionTypes, MonthAndStateTables) {
    // Month tables are zero-based, so index 1 is February.
    EXPECT_STREQ(MonthAbbrevs[1], "FEV");
    EXPECT_STREQ(MonthAbbrevs[11], "DEZ");
    EXPECT_STREQ(MonthAbbrevsEn[1], "FEB");
    EXPECT_STREQ(MonthAbbrevsEn[11], "DEC");
    // Names and codes are parallel tables: the same index gives a state's name and its code.
    EXPECT_STREQ(StateNames[9], "MARANH\xC3O");
    EXPECT_STREQ(StateCodes[9], "MA");
    EXPECT_STREQ(StateNames[24], "S\xC3O PAULO");
    EXPECT_STREQ(StateCodes[24], "SP");
    EXPECT_STREQ(StateNames[26], "TOCANTINS");
    EXPECT_STREQ(StateCodes[26], "TO");
}

TEST(RecognitionTypes, GetParamValue) {
    // The lookup ignores case, so "hora_baixa" finds HORA_BAIXA.
    const std::string list = "DATA_BAIXA=01/02/2020;HORA_BAIXA=10:00:00;";
    struct { std::string list; std::string name; std::string value; } rows[] = {
        {list, "hora_baixa", "10:00:00"},
        {list, "DATA_BAIXA", "01/02/2020"},
        {list, "RECIBO", ""},
        {"A=1;A=2", "A", "1"},                 // first entry wins
        {"URL=a=b;", "URL", "a=b"},            // value after the first "="
        {"JUNK;B=2", "B", "2"},                // a piece without "=" is ignored
        {" C = 3 ;", "C", "3"},                // name and value trimmed
        {"", "A", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(GetParamValue(r.list, r.name), r.value) << r.list << " / " << r.name;
}

TEST(RecognitionTypes, SmallRoutines) {
    EXPECT_TRUE(IsZeroOrEmpty(""));
    // Only an empty string or one made entirely of '0' counts; a leading blank makes " 0"
    // non-zero.
    EXPECT_TRUE(IsZeroOrEmpty("000"));
    EXPECT_FALSE(IsZeroOrEmpty("0a0"));
    EXPECT_FALSE(IsZeroOrEmpty(" 0"));
    // A path that does not exist comes back unchanged.
    EXPECT_EQ(ShortPathName("/no/such/file.pdf"), "/no/such/file.pdf");

    TGuia g;
    g.TipoGuia = 27;
    g.Documento = "x";
    g.Identificacao = "y";
    g.CodigoPagamento = "z";
    g.Periodo = 44000;
    g.Vencimento = 44001;
    g.Valor = 12345;
    g.Descricao = "A=1;";
    g.Texto = "t";
    g.TextoOCR = "o";
    g.Conteudo = std::make_shared<std::string>("bytes");
    // The copy is taken before clearing so its fields can be checked afterwards.
    const TGuia copy = g;
    ClearGuia(g);
    EXPECT_EQ(g.TipoGuia, 0);
    EXPECT_TRUE(g.Documento.empty() && g.Identificacao.empty() && g.CodigoPagamento.empty());
    EXPECT_TRUE(g.Descricao.empty() && g.Texto.empty() && g.TextoOCR.empty());
    EXPECT_EQ(g.Periodo, 0);
    EXPECT_EQ(g.Vencimento, 0);
    EXPECT_EQ(g.Valor, 0);
    // ClearGuia resets type, texts, dates and value but leaves Conteudo and its bytes in place.
    ASSERT_TRUE(g.Conteudo);
    EXPECT_EQ(*g.Conteudo, "bytes");
    EXPECT_EQ(copy.Documento, "x");   // the copy is independent
}

}  // namespace
