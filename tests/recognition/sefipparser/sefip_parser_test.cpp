// The SEFIP parse routine on synthetic page texts: which further pages it
// reads, in what order, and what it fills once the control numbers of the
// connectivity receipt and of the report agree.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakePageSource.h"
#include "KivDate.h"
#include "engine/Reconhecimento.h"

namespace {

// 0 stands for no date and becomes an empty string, to match an empty expectation.
std::string DateText(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }

const char* const Code48 = "ABCDEFGHJKMNPQRSUVWXYZABCDEFGHJKMNPQRSUVWXYZ2468";

// The competence argument brings its own line end, so passing an empty string drops the whole
// line.
std::string Receipt(const std::string& control, const std::string& competence = "Competencia: 01/2024\r\n",
                    const std::string& stored = "10/02/2024 as 10:11:12") {
    return "CAIXA ECONOMICA FEDERAL\r\nCONECTIVIDADE SOCIAL - PROTOCOLO DE ENVIO DE ARQUIVOS\r\n"
           "Recebido e armazenado devidamente, sem ocorrencias impeditivas.\r\nProcuracao: nao\r\n"
           "CNPJ: 11.222.333/0001-81\r\n" +
           competence + "NRA: " + control + "\r\nSeu arquivo foi armazenado em " + stored +
           "\r\nProtocolo do arquivo: " + Code48 + " \r\n";
}

// The inscription and competence are parameters so that cases can damage or move them; the control
// number sits on its own line.
std::string Report(const std::string& control, const std::string& inscription = "11.222.333/0001-81",
                   const std::string& competence = "Competencia: 01/2024") {
    return "MINISTERIO DO TRABALHO E EMPREGO - MTE\r\nSEFIP - RELACAO DE TRABALHADORES - Pag: 1\r\n"
           "Empresa: ACME LTDA - Inscricao: " +
           inscription + "\r\nCOD GPS: 2100 - FPAS: 515 - " + competence + "\r\nControle: " + control + "\r\n";
}

const std::string Filler = "Relacao de trabalhadores constantes do arquivo\r\nNome do trabalhador - remuneracao\r\n";

const std::string Params = std::string("DATA_BAIXA=10/02/2024;HORA_BAIXA=10:11:12;RECIBO=") + Code48;

struct TRun {
    TGuia Guia;
    std::vector<int> Pages;   // further pages read, in order
};

// What the classifier scored page 1 as.
enum TFirst { Receipt1, Report1, Neither };

// Runs the kind-50 routine on page texts held by a fake page source; the file path never has to
// exist. Page 1's text is handed in directly, so the requests recorded are only the further pages
// read.
TRun Parse(const std::vector<std::string>& pages, TFirst first) {
    TReconhecimento e("/nonexistent/sefip.pdf");
    auto src = std::make_shared<TFakePageSource>();
    src->Pages = static_cast<int>(pages.size());
    // TextLayer is keyed by page number, counted from 1.
    for (size_t i = 0; i < pages.size(); ++i) src->TextLayer[static_cast<int>(i) + 1] = pages[i];
    e.PageSource = src;
    e.PageCount = src->Pages;
    e.TextSource = 1;
    // The first two scores are what the classifier gave page 1 as a receipt and as a report: 10
    // against 2, 0 against 9, or 3 and 3 when neither. The table shows that 3 and 3 read and fill
    // nothing.
    e.ScratchScores = first == Receipt1  ? std::array<int, 4>{10, 2, 0, 0}
                      : first == Report1 ? std::array<int, 4>{0, 9, 0, 0}
                                         : std::array<int, 4>{3, 3, 0, 0};
    TRun r;
    // Preset values that every case expects to be gone: Descricao ends as the params or empty, and
    // Valor as 0.
    r.Guia.Descricao = "OLD=1;";
    r.Guia.Valor = 5;
    ParseRoutineOf(50)(e, pages.at(0), r.Guia);
    for (const auto& q : src->Requests) r.Pages.push_back(q.Page);
    return r;
}

// All pages start as Filler. Page 1 takes first, and each key of others is a page number counted
// from 1, which must lie within count.
std::vector<std::string> Pages(int count, const std::string& first, std::map<int, std::string> others) {
    std::vector<std::string> p(static_cast<size_t>(count), Filler);
    p[0] = first;
    for (auto& [n, t] : others) p[static_cast<size_t>(n - 1)] = t;
    return p;
}

struct Case {
    const char* name;
    std::vector<std::string> pages;
    TFirst first;
    std::vector<int> read;
    int kind;
    const char* documento;
    const char* periodo;
    std::string descricao;
};

// With the receipt first, pages are read from 3 and from the last page in turn, moving inward: 9
// pages read 3, 9, 4, 8, 5, 7, 6 and stop where the report agrees. Past 15 pages the visits cover
// only 3 to 15, so a report on page 20 is never found, and 2 pages read nothing further. With the
// report first, the last page is read first; if page 1's number is unreadable, pages 3 and 4 are
// read until a report gives it, then the last page.
TEST(SefipParser, Table) {
    const std::string rc = "KpQwXzLmRtA00003", rp = "KpQwXzLmRtA0000-3";
    // Documento is the taxpayer's digits only for a CPF or CNPJ with valid check digits; zeros,
    // another shape or wrong digits leave it empty while the rest is still filled. A storage stamp
    // not after the competence month drops DATA_BAIXA and HORA_BAIXA but keeps RECIBO, and 13/2019
    // gives 31/12/2019 with the 13=SIM prefix.
    const Case cases[] = {
        {"receipt first: pages from both ends until the report agrees", Pages(9, Receipt(rc), {{6, Report(rp)}}), Receipt1,
         {3, 9, 4, 8, 5, 7, 6}, 50, "11222333000181", "31/01/2024", Params},
        {"receipt first: the report found early stops the visits", Pages(9, Receipt(rc), {{9, Report(rp)}}), Receipt1,
         {3, 9}, 50, "11222333000181", "31/01/2024", Params},
        {"receipt first: more than fifteen pages visit 3 to 15 only", Pages(20, Receipt(rc), {{20, Report(rp)}}), Receipt1,
         {3, 15, 4, 14, 5, 13, 6, 12, 7, 11, 8, 10, 9}, 0, "", "", ""},
        {"receipt first: two pages read nothing further", Pages(2, Receipt(rc), {{2, Report(rp)}}), Receipt1, {}, 0, "",
         "", ""},
        {"report first: the last page holds the receipt", Pages(5, Report(rp), {{5, Receipt(rc)}}), Report1, {5}, 50,
         "11222333000181", "31/01/2024", Params},
        {"report first: the number comes from a later page", Pages(6, Report("nenhum"), {{4, Report(rp)}, {6, Receipt(rc)}}),
         Report1, {3, 4, 6}, 50, "11222333000181", "31/01/2024", Params},
        {"report first: two pages", Pages(2, Report(rp), {{2, Receipt(rc)}}), Report1, {2}, 50, "11222333000181",
         "31/01/2024", Params},
        {"report first: three pages", Pages(3, Report(rp), {{3, Receipt(rc)}}), Report1, {3}, 50, "11222333000181",
         "31/01/2024", Params},
        {"numbers that do not agree", Pages(4, Receipt(rc), {{3, Report("BcDfGhJnSuV0000-9")}}), Receipt1, {3, 4}, 0, "",
         "", ""},
        {"no score above 3 collects nothing", Pages(4, "texto qualquer", {{3, Report(rp)}}), Neither, {}, 0, "", "", ""},
        {"the receipt's number has one character more", Pages(3, Receipt("KpQwXzLmRtAB00003"), {{3, Report(rp)}}),
         Receipt1, {3}, 50, "11222333000181", "31/01/2024", Params},
        {"13th salary", Pages(3, Receipt(rc, "Competencia: 13/2019\r\n", "10/12/2019 as 09:08:07"), {{3, Report(rp)}}),
         Receipt1, {3}, 50, "11222333000181", "31/12/2019",
         std::string("13=SIM;DATA_BAIXA=10/12/2019;HORA_BAIXA=09:08:07;RECIBO=") + Code48},
        {"competence only in the report", Pages(3, Receipt(rc, ""), {{3, Report(rp, "11.222.333/0001-81", "Competencia: 12/2023")}}),
         Receipt1, {3}, 50, "11222333000181", "31/12/2023", Params},
        {"stamp not after the month is left out", Pages(3, Receipt(rc, "Competencia: 01/2024\r\n", "01/12/2023 as 10:11:12"), {{3, Report(rp)}}),
         Receipt1, {3}, 50, "11222333000181", "31/01/2024", std::string("RECIBO=") + Code48},
        {"a decoy number written with a parenthesis is skipped",
         Pages(3, Receipt(rc), {{3, Report("Bc(DfGhJnSuV0000-9\r\nControle: " + rp)}}), Receipt1, {3}, 50, "11222333000181",
         "31/01/2024", Params},
        {"a taxpayer number of zeros is none", Pages(3, Receipt(rc), {{3, Report(rp, "00.000.000/0000-00")}}), Receipt1,
         {3}, 50, "", "31/01/2024", Params},
        {"a number of no taxpayer shape is none", Pages(3, Receipt(rc), {{3, Report(rp, "111.222.333.444.555-66")}}),
         Receipt1, {3}, 50, "", "31/01/2024", Params},
        {"a CPF taxpayer", Pages(3, Receipt(rc), {{3, Report(rp, "111.444.777-35")}}), Receipt1, {3}, 50, "11144477735",
         "31/01/2024", Params},
        {"a CNPJ with wrong check digits is none", Pages(3, Receipt(rc), {{3, Report(rp, "11.222.333/0001-82")}}), Receipt1,
         {3}, 50, "", "31/01/2024", Params},
    };
    // Every case must end with Valor 0 and no Identificacao; cases whose numbers disagree or are
    // not found also leave kind 0 and empty strings.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun r = Parse(c.pages, c.first);
        EXPECT_EQ(r.Pages, c.read);
        EXPECT_EQ(r.Guia.TipoGuia, c.kind);
        EXPECT_EQ(r.Guia.Documento, c.documento);
        EXPECT_EQ(DateText(r.Guia.Periodo), c.periodo);
        EXPECT_EQ(r.Guia.Descricao, c.descricao);
        EXPECT_EQ(r.Guia.Valor, 0);
        EXPECT_TRUE(r.Guia.Identificacao.empty());
    }
}

}  // namespace
