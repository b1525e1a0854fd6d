// The payment-guide rules: the table as data (scoring order, keyword lists
// pinned by count, entries and bytes) and at work in guide mode: a synthetic
// page (Windows-1252, CR LF lines) per guide kind that must win, the look-alike
// guides the penalties separate, the alternative lists, the sub-kind tag and
// the one page fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FakePageSource.h"
#include "classifier/ClassifierRules.h"
#include "engine/Reconhecimento.h"

namespace {

// ---- The table as data ----

struct KindData {
    // A set of (kind, words) pairs, so a list that appears in several steps of one kind is counted
    // once, while the same words under List and All stay two entries.
    std::set<std::pair<TTermKind, std::vector<std::string>>> lists;   // distinct [..] and all[..]
    // A vector, not a set, so a pattern used twice in a kind's steps shows up twice and the walk
    // order is kept.
    std::vector<std::string> patterns;                                 // found(..), joined
    std::set<std::string> tags;
    // Counts FetchE and FetchEP steps together, at any nesting depth.
    int fetches = 0;
};

// Terms of kind List or All add their word list to the set; Found terms are flattened into one
// string per pattern; every other term kind is ignored.
void Walk(const std::vector<TTerm>& terms, KindData& d) {
    for (const TTerm& t : terms) {
        if (t.Kind == TTermKind::List || t.Kind == TTermKind::All) d.lists.insert({t.Kind, t.Words});
        if (t.Kind == TTermKind::Found) {
            std::string p;
            // Each OCR piece is wrapped as "ocr(text)" and each plain piece is appended bare, so
            // pieces "A" (plain) then "B" (OCR) give "Aocr(B)" and the two sorts of piece stay
            // distinguishable in the comparison.
            for (const TPatternPiece& piece : t.Pattern) p += piece.Ocr ? "ocr(" + piece.Text + ")" : piece.Text;
            d.patterns.push_back(p);
        }
    }
}

// Depth-first walk over a step tree: the step's own terms, its guard's terms, its tag and fetch,
// then both branches, so nothing nested under Then or Else escapes the counts.
void Walk(const std::vector<TStep>& steps, KindData& d) {
    for (const TStep& s : steps) {
        Walk(s.Terms, d);
        // Guard terms are read only when the step is marked Guarded, so terms left in an unused
        // guard are not counted.
        if (s.Guarded) Walk(s.Guard.Terms, d);
        if (s.Op == TStepOp::Tag) d.tags.insert(s.Text);
        if (s.Op == TStepOp::FetchE || s.Op == TStepOp::FetchEP) ++d.fetches;
        Walk(s.Then, d);
        Walk(s.Else, d);
    }
}

// out[r.Kind] default-constructs on first use, so two rules sharing a kind would merge into one
// entry; the map is ordered by kind number, not by scoring order.
std::map<int, KindData> Collect() {
    std::map<int, KindData> out;
    for (const TKindRule& r : GuideRules()) Walk(r.Steps, out[r.Kind]);
    return out;
}

// The table's scoring order is not numeric: 22 comes between 12 and 13, 19 before 18, and 25
// before 20.
TEST(GuideRules, ScoreTheGuideKindsInTheirOrder) {
    const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 22, 13, 14, 15, 16, 17, 19, 18, 25,
                                       20, 21, 23, 24};
    std::vector<int> actual;
    for (const TKindRule& r : GuideRules()) {
        actual.push_back(r.Kind);
        // only Contagem's fee has control flow of its own (the CNPJ test of its page)
        EXPECT_EQ(r.Hook != nullptr, r.Kind == 17) << int(r.Kind);
    }
    // Comparing the whole vector also pins the rule count at 25 and rules out a kind listed twice.
    EXPECT_EQ(actual, expected);
}

TEST(GuideRules, KeywordListsPerKind) {
    // kind, distinct lists ([..] and all[..]), entries, bytes of the entries
    // (Windows-1252, so an accent is one byte and a blank counts)
    struct Row {
        // lists counts distinct (kind, words) pairs as collected by Walk, not steps.
        int kind, lists, entries, bytes;
    };
    const Row rows[] = {
        {1, 1, 10, 62},   {2, 6, 48, 380},  {3, 2, 20, 144},  {4, 1, 10, 59},   {5, 2, 15, 110},
        {6, 8, 77, 762},  {7, 3, 22, 148},  {8, 3, 17, 136},  {9, 3, 14, 81},   {10, 3, 15, 107},
        {11, 2, 12, 77},  {12, 2, 12, 89},  {22, 2, 12, 81},  {13, 2, 12, 90},  {14, 2, 12, 85},
        {15, 2, 12, 99},  {16, 2, 13, 87},  {17, 2, 12, 76},  {19, 2, 12, 115}, {18, 2, 15, 103},
        {25, 1, 10, 89},  {20, 6, 28, 298}, {21, 2, 19, 159}, {23, 2, 19, 161}, {24, 1, 10, 80},
    };
    // Keyed by kind, so a size equal to the row count plus a hit for each row means the table has
    // exactly these 25 kinds.
    const std::map<int, KindData> data = Collect();
    // ASSERT so a missing kind stops here rather than letting data.at throw further down.
    ASSERT_EQ(data.size(), std::size(rows));
    int lists = 0, entries = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        ASSERT_TRUE(data.count(row.kind));
        const KindData& d = data.at(row.kind);
        int n = 0, bytes = 0;
        // Entries and bytes are summed over distinct lists only: a list repeated across steps
        // counts once, while a word occurring in two different lists counts twice.
        for (const auto& [kind, words] : d.lists)
            for (const std::string& w : words) {
                ++n;
                // size() counts bytes, so an entry of nine letters with one single-byte accented
                // letter adds 9, and any blank inside an entry adds 1.
                bytes += static_cast<int>(w.size());
            }
        EXPECT_EQ(static_cast<int>(d.lists.size()), row.lists);
        EXPECT_EQ(n, row.entries);
        EXPECT_EQ(bytes, row.bytes);
        lists += row.lists;
        entries += row.entries;
    }
    // These totals check the row table against itself, so changing one row's count also means
    // updating these sums (64 lists across the 25 rows).
    EXPECT_EQ(lists, 64);
    EXPECT_EQ(entries, 458);
}

// Across all kinds exactly one pattern exists per kind 5 and 6 (the same one), one tag in kind 7
// and one fetch in kind 17; every other kind must have none of the three.
TEST(GuideRules, PatternsTagAndFetch) {
    const std::map<int, KindData> data = Collect();
    // The pattern has no "ocr(" wrapping, so every one of its pieces is plain text.
    const std::string dctfMonthly = "((D C T F)(.*?)(MENSAL))";
    for (const auto& [kind, d] : data) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        EXPECT_EQ(d.patterns, (kind == 5 || kind == 6) ? std::vector<std::string>{dctfMonthly}
                                                       : std::vector<std::string>{});
        // Expecting an empty set elsewhere also fails if any other kind gains a tag step.
        EXPECT_EQ(d.tags, kind == 7 ? std::set<std::string>{"DARE_ICMS_SP"} : std::set<std::string>{});
        EXPECT_EQ(d.fetches, kind == 17 ? 1 : 0);
    }
}

TEST(GuideRules, KeywordsKeepTheirBytes) {
    const std::map<int, KindData> data = Collect();
    // Counts occurrences of the word across all distinct lists of the kind, so repeats inside one
    // list and across lists both add; data.at throws for a kind that Collect did not see.
    auto count = [&](int kind, const std::string& word) {
        int n = 0;
        for (const auto& [k, words] : data.at(kind).lists)
            n += static_cast<int>(std::count(words.begin(), words.end(), word));
        return n;
    };
    // The hex escapes are single bytes, so the match is byte for byte and an entry stored in a
    // multi-byte encoding would count 0.
    EXPECT_EQ(count(2, "Documento de Arrecada\xE7\xE3o"), 1);
    // Three occurrences, whether spread over lists or repeated in one; a change that removes the
    // duplicates would show here.
    EXPECT_EQ(count(2, "SENDA"), 3);
    EXPECT_EQ(count(3, "Payload"), 1);
    EXPECT_EQ(count(6, "S\xC3O JOS\xC9 DOS CAMPOS"), 1);
    // Backslashes and parentheses are compared as raw characters, so the escaping written in the
    // rule entry is part of what is pinned.
    EXPECT_EQ(count(6, "\\(MUNIC\xCDPIO DE ARUJ\xC1)"), 1);
    EXPECT_EQ(count(6, "\\(DARM)(.*?)(MAUA)"), 1);
    EXPECT_EQ(count(6, "MAIRIPOR\xC3 - SP"), 1);
    EXPECT_EQ(count(12, "N\xDAMERO"), 1);
    EXPECT_EQ(count(12, "MARANHAO"), 1);
    EXPECT_EQ(count(19, "PREFEITUA"), 1);
    // Five occurrences of the same entry in kind 20's lists.
    EXPECT_EQ(count(20, "\\(DAM)"), 5);
    EXPECT_EQ(count(21, "DOM\xC9STIC"), 2);
    EXPECT_EQ(count(25, "Municipio"), 1);
}

// ---- The rules at work ----

using Lines = std::vector<std::string>;

// Every line, the last included, ends in CR LF; an empty Lines gives an empty string.
std::string Page(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Each Classify call rebuilds both members, so after a call pages->Requests and e->Scores describe
// that call alone and the tests read them right after it.
struct Guides : ::testing::Test {
    std::shared_ptr<TFakePageSource> pages;
    std::unique_ptr<TReconhecimento> e;

    // Classifies page 1 of a document of the given pages, text layer, guide mode.
    uint8_t Classify(const std::vector<Lines>& doc, const std::string& file = "/tmp/guia.pdf") {
        // A fresh fake source per call keeps requests from earlier cases out of Requests.
        pages = std::make_shared<TFakePageSource>();
        e = std::make_unique<TReconhecimento>(file);
        e->PageSource = pages;
        // ooGuides selects guide mode, the mode every test below relies on.
        e->SetOptions(ooGuides);
        pages->Pages = static_cast<int>(doc.size());
        // The text layer is keyed from page 1, so doc[i] becomes page i + 1.
        for (size_t i = 0; i < doc.size(); ++i) pages->TextLayer[static_cast<int>(i) + 1] = Page(doc[i]);
        e->PageCount = pages->Pages;
        // Source 1 is the text layer here; the Contagem test expects page requests to carry this
        // same source number.
        e->TextSource = 1;
        // Page 1 is passed in directly; later pages are reachable only through the fake source, so
        // any request shows up in Requests.
        return e->IdentifyKind(Page(doc[0]));
    }
    // Single-page form of Classify, used by most cases.
    uint8_t Classify(const Lines& page1) { return Classify(std::vector<Lines>{page1}); }

    // Diagnostic for failure messages: up to four nonzero scores among kinds 0 to 74, highest
    // first, as " kind:score"; negative scores are included since only zero is skipped.
    std::string Top() const {
        std::vector<std::pair<int, int>> s;
        for (int k = 0; k < 75; ++k)
            if (e->Scores[k] != 0) s.push_back({e->Scores[k], k});
        // Sorting with reverse iterators gives descending (score, kind) order, so with scores 10
        // for kind 3 and 4 for kind 5 the result is " 3:10 5:4", and among tied scores the higher
        // kind comes first.
        std::sort(s.rbegin(), s.rend());
        std::string out;
        for (size_t i = 0; i < s.size() && i < 4; ++i)
            out += " " + std::to_string(s[i].second) + ":" + std::to_string(s[i].first);
        return out;
    }
};

struct Doc {
    const char* name;
    int kind;
    Lines lines;
};

// One synthetic form per guide kind, listed in the table's scoring order; the tests find forms by
// the name field, so renaming one means renaming its uses.
const Doc Docs[] = {
    {"GPS", 1, {
         "MINISTÉRIO DA PREVIDÊNCIA E ASSISTÊNCIA SOCIAL - INSS",
         "GUIA DA PREVIDÊNCIA SOCIAL - GPS",
         "CÓDIGO DE PAGAMENTO: 2100   COMPETÊNCIA: 03/2021",
         "IDENTIFICADOR: 12.345.678/0001-95",
         "VALOR DE OUTRAS ENTIDADES: 0,00",
         "USO EXCLUSIVO DO INSS",
     }},
    {"DAS", 2, {
         "Documento de Arrecadação do Simples Nacional - DAS",
         "MINISTERIO DA FAZENDA - Resolução CGSN nº 140 (RESOLUCAO INSTITUIDO)",
         "CNPJ 12.345.678/0001-95   Período de Apuração: Março/2021",
         "Composição do Documento de Arrecadação",
         "Código Denominação Principal Multa Juros Total",
         "AUTENTICAÇÃO MECÂNICA",
     }},
    {"FGTS GRF", 3, {
         "GRF - GUIA DE RECOLHIMENTO DO FGTS",
         "GERADA PELO SEFIP - GFIP",
         "FPAS: 515   TOMADOR: 12.345.678/0001-95",
         "TRABALHADORES: 12   REMUNERAÇÃO: 24.000,00",
     }},
    {"FGTS GRRF", 4, {
         "GRRF - GUIA DE RECOLHIMENTO RESCISÓRIO DO FGTS",
         "FPAS 515 - RESCISÃO DO CONTRATO DE TRABALHO",
         "GERADA EM 10/03/2021 - VALIDADE: 15/03/2021",
         "VALOR A RECEBER PELO TRABALHADOR",
     }},
    {"DARF", 5, {
         "MINISTERIO DA FAZENDA",
         "SECRETARIA DA RECEITA FEDERAL DO BRASIL",
         "DOCUMENTO DE ARRECADAÇÃO DE RECEITAS FEDERAIS - DARF",
         "APROVADO PELA IN RFB",
         "CÓDIGO DA RECEITA: 2089   VENCIMENTO: 30/04/2021",
     }},
    {"ISS Guarulhos", 6, {
         "PREFEITURA DE GUARULHOS - SECRETARIA MUNICIPAL DA RECEITA",
         "GUIA DE RECOLHIMENTO - ISSQN",
         "NOTA FISCAL ELETRONICA - ISS FIXO",
         "CONTRIBUINTE: EMPRESA EXEMPLO LTDA",
         "PARCELA 1   DESCONTO 0,00",
     }},
    {"ICMS Sao Paulo GARE", 7, {
         "GOVERNO DO ESTADO DE SÃO PAULO",
         "SECRETARIA DOS NEGOCIOS DA FAZENDA - SP",
         "GARE-ICMS - RECEITA ESTADUAL   CNAE: 4751-2/01",
         "www.saopaulo.sp.gov.br",
     }},
    {"DAE Minas Gerais", 8, {
         "GOVERNO DO ESTADO DE MINAS GERAIS - MG",
         "SECRETARIA DE ESTADO DE FAZENDA",
         "DAE - DOCUMENTO DE ARRECADAÇÃO ESTADUAL",
         "ICMS - RECEITA ESTADUAL   VALOR A RECOLHER: 1.234,56",
     }},
    {"DARJ Rio de Janeiro", 9, {
         "GOVERNO DO ESTADO DO RIO DE JANEIRO - RJ",
         "SECRETARIA DE ESTADO DE FAZENDA",
         "DARJ - DOCUMENTO DE ARRECADAÇÃO DO ESTADO DO RIO DE JANEIRO",
         "ICMS - RECEITA ESTADUAL",
     }},
    {"DARE Roraima", 10, {
         "SECRETARIA DA FAZENDA DE RORAIMA",
         "DARE - RECEITAS ESTADUAIS",
         "NOTAS FISCAIS: 123, 124   PLACA: ABC1234",
         "POSTO FISCAL DE ORIGEM: JUNDIA",
     }},
    {"DAR Piaui", 11, {
         "GOVERNO DO ESTADO DO PIAUI - SECRETARIA DA FAZENDA",
         "DAR WEB - DOCUMENTO DE ARRECADAÇÃO",
         "ICMS   RENAVAM: 00123456789",
     }},
    {"DAREWEB Maranhao", 12, {
         "ESTADO DO MARANHÃO - SECRETARIA DE ESTADO DA FAZENDA",
         "DAREWEB - DOCUMENTO DE ARRECADAÇÃO DE RECEITAS ESTADUAIS",
         "NOSSO NÚMERO: 123456789",
         "sefaz.maranhao.gov.br",
     }},
    {"DAE Bahia", 22, {
         "GOVERNO DO ESTADO DA BAHIA - SECRETARIA DA FAZENDA",
         "DAE - DOCUMENTO DE ARRECADAÇÃO ESTADUAL",
         "REPARTIÇÃO FISCAL: 123   ICMS",
         "PAGAMENTO VIA INTERNET - AUTENTICAÇÃO MECANICA",
     }},
    {"DAR Mato Grosso", 13, {
         "GOVERNO DO ESTADO DE MATO GROSSO - SECRETARIA DE FAZENDA",
         "DAR-1/AUT - DOCUMENTO DE ARRECADACAO",
         "SELO FISCAL   MODELO 1   SEQUENCIA 123",
     }},
    {"GR Parana", 14, {
         "GRPR - GUIA DE RECOLHIMENTO DO ESTADO DO PARANA",
         "SECRETARIA DE ESTADO DA FAZENDA",
         "ICMS - REGIME NORMAL - APURAÇÃO 03/2021",
         "CONTRIBUINTE: EMPRESA EXEMPLO LTDA",
     }},
    {"DUA Espirito Santo", 15, {
         "GOVERNO DO ESTADO DO ESPIRITO SANTO - SECRETARIA DA FAZENDA",
         "DUA - DOCUMENTO UNICO DE ARRECADACAO",
         "ICMS - PAGAVEL VIA INTERNET",
         "AUTENTICACAO MECANICA",
     }},
    {"TFLF Belo Horizonte", 16, {
         "PREFEITURA DE BELO HORIZONTE - SMAAR / GETM",
         "TAXA DE FISCALIZAÇÃO DE LOCALIZAÇÃO E FUNCIONAMENTO - TFLF",
         "EXERCÍCIO 2021",
     }},
    {"TFLF Contagem", 17, {
         "PREFEITURA MUNICIPAL DE CONTAGEM - MG",
         "SECRETARIA MUNICIPAL DE FAZENDA - RECEITA",
         "GUIA DE TRIBUTOS - TFLF 2021",
     }},
    {"TFE Sao Paulo", 19, {
         "PREFEITURA DO MUNICÍPIO DE SÃO PAULO",
         "SECRETARIA MUNICIPAL DA FAZENDA",
         "DAMSP - DOCUMENTO DE ARRECADAÇÃO   CCM 1.234.567-8",
         "TFE - TAXA DE FISCALIZAÇÃO DE ESTABELECIMENTOS - RECEITA 2021",
     }},
    {"TFEP Belo Horizonte", 18, {
         "PREFEITURA DE BELO HORIZONTE - SMAAR - GETM",
         "TAXA DE FISCALIZAÇÃO DE ENGENHOS DE PUBLICIDADE - TFEP",
         "CADEP 12345   DRAM 2021",
     }},
    {"Divida ativa Sao Paulo", 25, {
         "PREFEITURA DE SÃO PAULO - PROCURADORIA GERAL DO MUNICIPIO",
         "DAMSP - DIVIDA ATIVA",
         "VALOR PRINCIPAL: 1.000,00",
     }},
    {"Boleto", 20, {
         "LOCAL DE PAGAMENTO: PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO",
         "CEDENTE: EMPRESA EXEMPLO LTDA   CARTEIRA 17",
         "NÚMERO DO DOCUMENTO 123   ACEITE N   MOEDA R$",
         "NOSSO NÚMERO 12345   MULTA 2%",
         "PAGADOR: CLIENTE EXEMPLO - RECIBO DO PAGADOR",
     }},
    {"DARF previdenciario", 21, {
         "Receita Federal - Documento de Arrecadação de Receitas Federais",
         "Composição do Documento de Arrecadação",
         "Código Denominação Principal Multa Juros Total",
         "Observações: DCTFWeb 03/2021",
         "AUTENTICAÇÃO MECANICA - Versão 1.0",
     }},
    {"DAE domestico", 23, {
         "Documento de Arrecadação do eSocial",
         "Composição do Documento de Arrecadação",
         "Código Denominação Principal Multa Juros Total",
         "EMPREGADOR DOMÉSTICO: MARIA EXEMPLO",
         "AUTENTICAÇÃO MECANICA",
     }},
    {"GNRE", 24, {
         "GNRE - GUIA NACIONAL DE RECOLHIMENTO DE TRIBUTOS ESTADUAIS",
         "UF FAVORECIDA: SP   ORIGEM: MG",
         "RESERVADO À FISCALIZAÇÃO - MICROFILME",
     }},
};

// Exact-name lookup that throws invalid_argument for an unknown name, so a misspelt form name
// fails the test instead of classifying nothing; the reference points into the static array.
const Lines& Form(const std::string& name) {
    for (const Doc& d : Docs)
        if (name == d.name) return d.lines;
    throw std::invalid_argument(name);
}

// Beyond the winner, each form must leave kinds 26 to 74 at zero and cause a page request only for
// kind 17.
TEST_F(Guides, EveryGuideKindWinsItsOwnForm) {
    std::set<int> kinds;
    for (const Doc& d : Docs) {
        SCOPED_TRACE(d.name);
        kinds.insert(d.kind);
        EXPECT_EQ(Classify(d.lines), d.kind) << Top();
        // only Contagem's fee fetches a page
        EXPECT_EQ(pages->Requests.size(), d.kind == 17 ? 1u : 0u);
        // guide mode scores no declaration kind
        for (int k = 26; k < 75; ++k) EXPECT_EQ(e->Scores[k], 0) << k;
    }
    // 25 distinct kinds means no two forms share a kind, matching the table's 25 rules.
    EXPECT_EQ(kinds.size(), 25u);
}

// A form altered by one line (added, or dropped when it holds the given
// text), the kind looked at, its score and the winner.
struct Altered {
    const char* name;
    const char* form;
    // add is appended as the last line; drop removes every line that contains it as a substring;
    // an empty string skips that step.
    std::string add, drop;
    // kind is the one whose score is checked, score its expected value, and winner what Classify
    // must return.
    int kind, score, winner;
};

// Dropping is by substring, so "DAE -" removes "DAE - DOCUMENTO DE ARRECADAÇÃO ESTADUAL" from the
// Minas form but keeps "GOVERNO DO ESTADO DE MINAS GERAIS - MG".
Lines Alter(const Altered& c) {
    Lines lines;
    for (const std::string& l : Form(c.form))
        if (c.drop.empty() || l.find(c.drop) == std::string::npos) lines.push_back(l);
    if (!c.add.empty()) lines.push_back(c.add);
    return lines;
}

// Expected scores can be negative (-4, -7), so penalties here push a kind below zero and hand the
// page to another kind or to 0.
TEST_F(Guides, PenaltiesSeparateLookAlikes) {
    const Altered cases[] = {
        {"DARF of a monthly DCTF", "DARF", "D C T F   MENSAL", "", 5, 5, 5},
        {"DARF naming the DCTFWeb delivery", "DARF", "DCTFWEB - RECIBO DE ENTREGA VIA INTERNET - SERPRO", "", 5, 5, 5},
        {"DARF with a bank typing line", "DARF", "20/04/2021  PAGAVEL12345670000.9", "", 5, 5, 5},
        // the typing line takes 5 from the first list, so the digital list is scored
        {"GRF with a bank typing line", "FGTS GRF", "20/04/2021  PAGAVEL12345670000.9", "", 3, -4, 0},
        {"Roraima DARE naming the DCTFWeb", "DARE Roraima", "DCTFWEB - APURADOS NO PERÍODO - REINF - ESOCIAL", "", 10,
         6, 10},
        {"Roraima form without DARE", "DARE Roraima", "", "DARE", 10, 0, 0},
        // (the DARE list of kind 7 then takes it with 6)
        {"Minas DAE of a DAPI declaration", "DAE Minas Gerais", "DAPISEF - SIARE - DAPI - TRANSMISSAO DA DECLARACAO",
         "", 8, 5, 7},
        {"Minas form without the state document name", "DAE Minas Gerais", "", "DAE -", 8, 1, 7},
        {"DARJ naming the city's DARM", "DARJ Rio de Janeiro", "DARM CARIOCA", "", 9, 8, 9},
        {"ISS guide of the city's active debt", "ISS Guarulhos", "PROCURADORIA - DIVIDA ATIVA - DAMSP", "", 6, 9, 6},
        {"ISS guide naming the DIPAM", "ISS Guarulhos", "DIPAM E GIAS: AGRADECEMOS SUA COLABORAÇÃO", "", 6, 13, 6},
        {"ISS guide of a monthly DCTF", "ISS Guarulhos", "D C T F   MENSAL", "", 6, 12, 6},
        {"Boleto of a municipal DAM", "Boleto", "DAM - DOCUMENTO DE ARRECADAÇÃO MUNICIPAL", "", 20, 2, 0},
        {"Boleto of the service-tax portal", "Boleto", "WWW.GISSONLINE.COM.BR", "", 20, 8, 20},
        {"Boleto of Santana de Parnaiba", "Boleto", "MUNICIPIO DE SANTANA DE PARNAIBA", "", 20, 8, 20},
        {"Boleto of Atibaia", "Boleto", "PREFEITURA DA ESTANCIA DE ATIBAIA", "", 20, 8, 20},
        // (DAM) is found in DAMSP too
        {"Boleto of the city's active debt", "Boleto", "PROCURADORIA - DIVIDA ATIVA - DAMSP", "", 20, -7, 25},
        // (and the simplified-regime document takes it with 5)
        {"Sao Paulo fee without the city's name", "TFE Sao Paulo", "", "PREFEITURA DO MUNIC", 19, 1, 2},
    };
    for (const Altered& c : cases) {
        SCOPED_TRACE(c.name);
        // Top() prints the leading scores on failure so a changed weight can be traced.
        EXPECT_EQ(Classify(Alter(c)), c.winner) << Top();
        EXPECT_EQ(e->Scores[c.kind], c.score) << Top();
    }
}

// Each form is paired with a kind it shares words with; the paired kind must stay strictly below
// whichever kind wins.
TEST_F(Guides, LookAlikesThatMustNotWin) {
    struct Case {
        const char* form;
        int kind;
    };
    // Each form against the guide it is most easily taken for.
    const Case cases[] = {
        {"DAS", 21},           {"DAS", 23},
        {"DARF previdenciario", 2},  {"DARF previdenciario", 23},
        {"DAE domestico", 21}, {"DAE domestico", 2},
        {"DARF", 21},          {"FGTS GRRF", 3},
        {"TFLF Belo Horizonte", 18}, {"TFEP Belo Horizonte", 16},
        {"TFE Sao Paulo", 25}, {"TFE Sao Paulo", 6},
        {"Divida ativa Sao Paulo", 6}, {"Divida ativa Sao Paulo", 19},
        {"DAE Bahia", 8},      {"DAE Minas Gerais", 22},
        {"DAR Mato Grosso", 11}, {"DAREWEB Maranhao", 10},
        {"ISS Guarulhos", 17}, {"TFLF Contagem", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " against " + std::to_string(c.kind));
        const int winner = Classify(Form(c.form));
        EXPECT_NE(winner, c.kind);
        // Strict less-than, so a tie with the winner also fails.
        EXPECT_LT(e->Scores[c.kind], e->Scores[winner]) << Top();
    }
}

// The digital FGTS lines alone score 10 for kind 3; the two other cases show the switch depends on
// the first list's score, not on which list scores higher.
TEST_F(Guides, DigitalFgtsListReplacesAFirstScoreOfSevenOrLess) {
    const Lines digital = {"GFD - GUIA DO FGTS DIGITAL", "DATA DE GERAÇÃO: 10/03/2021",
                           "PAGINA 1 DE 2 - DETALHAMENTO DA GUIA", "PIX COPIA E COLA", "Payload LOCATION",
                           "FGTSDIGITAL.GOV.BR"};
    EXPECT_EQ(Classify(digital), 3) << Top();
    EXPECT_EQ(e->Scores[3], 10);
    // eight of the first list stand, though the digital list would score more
    Lines eight = digital;
    // This line lifts the first list's score for kind 3 to eight, one above the point where the
    // digital list takes over.
    eight.push_back("GRF GFIP SEFIP GERADA FPAS RECOLHIMENTO");
    EXPECT_EQ(Classify(eight), 3) << Top();
    EXPECT_EQ(e->Scores[3], 8);
    // seven are replaced, even by a lower score
    EXPECT_EQ(Classify(Lines{"GRF - GUIA DE RECOLHIMENTO DO FGTS", "GERADA PELO SEFIP - GFIP"}), 0) << Top();
    EXPECT_EQ(e->Scores[3], 1);
}

// Per the cases, kind 7's DARE list is scored only when the first score is 4 or less, and the
// DARE_ICMS_SP tag is set only when that list reaches 6.
TEST_F(Guides, SaoPauloDareIsTaggedFromSix) {
    struct Case {
        const char* name;
        Lines lines;
        int score, winner;
        // Expected ExtraText after classification; the tag ends up there.
        const char* extra;
    };
    const Case cases[] = {
        {"DARE",
         {"GOVERNO DO ESTADO DE SAO PAULO - SECRETARIA DA FAZENDA", "DARE - DOCUMENTO DE ARRECADAÇÃO DE RECEITAS",
          "EVITE FRAUDES"},
         10, 7, "DARE_ICMS_SP"},
        {"five of the DARE list",
         {"GOVERNO DO ESTADO - SECRETARIA DA FAZENDA", "DARE"}, 5, 7, ""},
        // the tag stays when another kind wins
        {"Maranhao DAREWEB", Form("DAREWEB Maranhao"), 6, 12, "DARE_ICMS_SP"},
        // a first score over 4 is not rescored
        {"GARE", Form("ICMS Sao Paulo GARE"), 10, 7, ""},
    };
    // e->Scores[7] is checked even when kind 7 loses, since the tag depends on that score alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Classify(c.lines), c.winner) << Top();
        EXPECT_EQ(e->Scores[7], c.score);
        EXPECT_EQ(e->ExtraText, c.extra);
    }
}

// The hook fetches the document's last page from the current text source without storing it, and
// ExtraText keeps that page only when it holds a CNPJ the test treats as valid (-95, not -00).
TEST_F(Guides, ContagemFeeKeepsItsLastPageOnlyWithAValidCnpj) {
    const Lines page2 = {"Página 2 - demonstrativo"};
    const Lines cnpj = {"Contribuinte: EMPRESA EXEMPLO LTDA   CNPJ: 12.345.678/0001-95"};
    const Lines badCnpj = {"Contribuinte: EMPRESA EXEMPLO LTDA   CNPJ: 12.345.678/0001-00"};
    Lines withCnpj = Form("TFLF Contagem");
    withCnpj.push_back(cnpj[0]);
    struct Case {
        const char* name;
        std::vector<Lines> doc;
        int page;            // the page fetched
        std::string extra;   // E left for the parser
    };
    // Only the fetched page's CNPJ counts: with the CNPJ on page 1 and a two-page document, page 2
    // is fetched and ExtraText stays empty.
    const Case cases[] = {
        {"last page with a CNPJ", {Form("TFLF Contagem"), page2, cnpj}, 3, Page(cnpj)},
        {"last page with a wrong CNPJ", {Form("TFLF Contagem"), page2, badCnpj}, 3, ""},
        {"last page without a CNPJ", {withCnpj, page2}, 2, ""},
        // a one-page guide fetches page 1 again
        {"one page", {withCnpj}, 1, Page(withCnpj)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Classify(c.doc), 17) << Top();
        ASSERT_EQ(pages->Requests.size(), 1u);
        EXPECT_EQ(pages->Requests[0].Page, c.page);
        EXPECT_EQ(pages->Requests[0].Source, 1);
        // Store false together with the empty Text below means the fetch leaves the recognizer's
        // own text untouched.
        EXPECT_FALSE(pages->Requests[0].Store);
        EXPECT_EQ(e->ExtraText, c.extra);
        EXPECT_EQ(e->Text, "");   // nothing stored by the fetch
    }

    // Under OCR the page comes from the OCR program.
    pages = std::make_shared<TFakePageSource>();
    e = std::make_unique<TReconhecimento>("/tmp/guia.pdf");
    e->PageSource = pages;
    e->SetOptions(ooGuides);
    pages->Pages = 2;
    pages->Ocr[2] = Page(cnpj);
    e->PageCount = 2;
    e->TextSource = 2;
    EXPECT_EQ(e->IdentifyKind(Page(Form("TFLF Contagem"))), 17);
    ASSERT_EQ(pages->Requests.size(), 1u);
    // The request carries the recognizer's TextSource, so the page comes from the OCR map.
    EXPECT_EQ(pages->Requests[0].Source, 2);
    EXPECT_EQ(pages->Requests[0].Page, 2);
    EXPECT_EQ(e->ExtraText, Page(cnpj));
}

// Five guide words for kind 17 give no fetch; adding "GUIA" makes six and one request follows, so
// the fetch starts at six.
TEST_F(Guides, ContagemFetchesFromSix) {
    Lines five = {"PREFEITURA MUNICIPAL DE CONTAGEM - MG", "TFLF 2021"};
    // The braced list makes a two-page document, putting the CNPJ on the last page that would be
    // fetched.
    Classify({five, Lines{"CNPJ: 12.345.678/0001-95"}});
    EXPECT_EQ(e->Scores[17], 5);
    EXPECT_TRUE(pages->Requests.empty());
    five.push_back("GUIA");
    Classify({five, Lines{"CNPJ: 12.345.678/0001-95"}});
    EXPECT_EQ(e->Scores[17], 6);
    EXPECT_EQ(pages->Requests.size(), 1u);
}

// The added line lifts kind 7 to six or more, enough for the DARE tag, yet ExtraText ends empty:
// the one-page fetch finds no CNPJ and its empty result replaces the tag.
TEST_F(Guides, ContagemPageFetchReplacesTheDareTag) {
    Lines lines = Form("TFLF Contagem");
    lines.push_back("DARE - GOVERNO DO ESTADO - EVITE FRAUDES");
    EXPECT_EQ(Classify(lines), 17) << Top();
    EXPECT_GE(e->Scores[7], 6);
    EXPECT_EQ(e->ExtraText, "");
}

// Kinds 2 and 20 are capped at ten however many words match; kind 6 shows that the cap does not
// apply to every kind.
TEST_F(Guides, SimplesNacionalAndBankFormScoresStopAtTen) {
    Lines das = Form("DAS");
    das.push_back("SENDA SENDA ARRECADACAO DOCUMENTO PRINCIPAL");
    EXPECT_EQ(Classify(das), 2) << Top();
    EXPECT_EQ(e->Scores[2], 10);
    // The boleto form matches twelve words yet scores ten.
    EXPECT_EQ(Classify(Form("Boleto")), 20);   // twelve words
    EXPECT_EQ(e->Scores[20], 10);
    EXPECT_EQ(Classify(Form("ISS Guarulhos")), 6);   // other kinds have no cap
    EXPECT_GT(e->Scores[6], 10);
}

// Guide classification must not depend on the file name passed to the recognizer: a .txt name and
// a name without extension give the same kind.
TEST_F(Guides, GuideRulesRunWhateverTheExtension) {
    EXPECT_EQ(Classify({Form("GNRE")}, "/tmp/guia.txt"), 24);
    EXPECT_EQ(Classify({Form("GNRE")}, "/tmp/guia"), 24);
}

TEST_F(Guides, MairiporaGuideNamesTheTaxOfficeMailbox) {
    // The city's name is found accented; the office's address is a pattern worth 2.
    const Lines guide = {"PREFEITURA MUNICIPAL DE Mairiporã - SP", "GUIA DE RECOLHIMENTO - ISSQN",
                         "CONTRIBUINTE: EMPRESA EXEMPLO LTDA"};
    EXPECT_EQ(Classify(guide), 6) << Top();
    // Kept as a baseline because the check below is relative: the address adds exactly 2 on top of
    // whatever the rest scores.
    const int without = e->Scores[6];
    Lines mailed = guide;
    mailed.push_back("Dúvidas: nfe.iss@mairipora.sp.gov.br");
    EXPECT_EQ(Classify(mailed), 6) << Top();
    EXPECT_EQ(e->Scores[6], without + 2);
    Lines elsewhere = guide;
    elsewhere.push_back("Dúvidas: nfe.iss@atibaia.sp.gov.br");
    // The winner is not checked here; only that an address of another city adds nothing to kind 6.
    Classify(elsewhere);
    EXPECT_EQ(e->Scores[6], without);
}

}  // namespace
