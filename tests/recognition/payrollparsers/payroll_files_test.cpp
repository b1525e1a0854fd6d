// Generated files through the whole engine: text-layer PDFs of the payroll,
// simplified-regime and COAF declarations (page-text layout, classifier with
// its page-2 fetch, parse routine) and UTF-8 XML processing returns read as
// text.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "KivText.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "engine/Reconhecimento.h"

namespace {

// One generated file and what the engine must report for it. Kind is compared with
// e.Guia.TipoGuia, and 0 means no delivery is recognised, as for the rejected Reinf return.
struct FileSample {
    const char* Name;   // file name, its extension included
    int Kind;
    // For a name ending in ".pdf", each inner vector becomes one page. For any other name, only
    // the first inner vector is written, one string per file line.
    std::vector<std::vector<std::string>> Pages;   // lines per page (PDF), or one page of XML lines
    // Compared exactly with e.Guia.Documento. The PDFs show "11.222.333/0001-81" and expect
    // "11222333000181", and the Reinf sample carries only the root 12345678 yet expects
    // 12345678000195.
    const char* Documento;
    // Compared through IsoDate, so "" expects a zero period. A perApur of 2024-01 is expected back
    // as 2024-01-31, and "Ano-base: 2023" as 2023-12-31.
    const char* Periodo;   // yyyy-mm-dd, "" for 0
    // Compared as a whole string, so the order and the trailing semicolons of the KEY=value pairs
    // must match the engine's output exactly.
    const char* Descricao;
};

// Maps the zero date to an empty string so that samples with no period can expect "" rather than
// whatever FormatDateTime makes of 0.
std::string IsoDate(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("yyyy-mm-dd", d); }

// Picks the format by a case-sensitive suffix: "reinf_rejected.XML" takes the XML branch as
// intended, but a name ending in ".PDF" would be written as XML text too.
void WriteSample(const std::string& path, const FileSample& s) {
    // All pages go into one file, so simei.pdf has its receipt on page 2, where the classifier
    // must fetch it.
    if (path.ends_with(".pdf")) {
        std::vector<TTestPdfPage> pages;
        for (const auto& lines : s.Pages) pages.push_back(TextLinesPage(lines));
        WriteTestPdf(path, pages);
        return;
    }
    // XML returns are UTF-8 files.
    std::ofstream out(path, std::ios::binary);
    // Binary mode keeps each "\n" as a single byte. Each line passes through AnsiToUtf8 so that
    // accented text such as "concluída" reaches the file as UTF-8. at(0) throws if a sample has no
    // pages.
    for (const std::string& l : s.Pages.at(0)) out << AnsiToUtf8(l) << "\n";
}

// Opening root element with the total-contribution namespace, shared by every ReinfReturn sample.
const char* const ReinfHead = "<Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/evtTotalContrib/v2_01_02\">";
// Builds one Reinf total-contribution return. returnCode fills cdRetorno: "0" is expected as kind
// 49, "1" as no delivery. tpInsc "2" with an 11-digit nrInsc gives a CPF, which the sample expects
// back unchanged.
std::vector<std::string> ReinfReturn(const char* returnCode, const char* tpInsc = "1",
                                     const char* nrInsc = "12345678") {
    // The samples expect these values back: dhProcess verbatim as SINCRONIZADO_EM and split into
    // DATA_BAIXA 05/02/2024 and HORA_BAIXA 10:11:12, nrRecArqBase as RECIBO, and tpEv 2099 as
    // EVENTO.
    return {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
            ReinfHead,
            "<evtTotalContrib id=\"ID1\"><ideEvento><perApur>2024-01</perApur></ideEvento>",
            std::string("<ideContri><tpInsc>") + tpInsc + "</tpInsc><nrInsc>" + nrInsc + "</nrInsc></ideContri>",
            std::string("<ideRecRetorno><ideStatus><cdRetorno>") + returnCode +
                "</cdRetorno><descRetorno>SUCESSO</descRetorno></ideStatus></ideRecRetorno>",
            "<infoRecEv><nrProtEntr>1.2.3</nrProtEntr><dhProcess>2024-02-05T10:11:12.345-03:00</dhProcess>"
            "<tpEv>2099</tpEv><idEv>ID2</idEv></infoRecEv>",
            "<infoTotalContrib><nrRecArqBase>12345-01-2099-2401-1</nrRecArqBase></infoTotalContrib>",
            "</evtTotalContrib></Reinf>"};
}

// Built once on the first call and returned by reference. The const char* fields point at string
// literals, so they stay valid for the whole run.
const std::vector<FileSample>& Samples() {
    static const std::vector<FileSample> s = {
        {"reinf.xml", 49, {ReinfReturn("0")}, "12345678000195", "2024-01-31",
         "EVENTO=2099;RECIBO=12345-01-2099-2401-1;SINCRONIZADO_EM=2024-02-05T10:11:12.345-03:00;"
         "DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
        // An individual contributor's return names the CPF.
        {"reinf_cpf.xml", 49, {ReinfReturn("0", "2", "52998224725")}, "52998224725", "2024-01-31",
         "EVENTO=2099;RECIBO=12345-01-2099-2401-1;SINCRONIZADO_EM=2024-02-05T10:11:12.345-03:00;"
         "DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
        // A return the service rejected is no delivery.
        {"reinf_rejected.XML", 0, {ReinfReturn("1")}, "", "", ""},
        {"esocial.xml", 57,
         {{"<eSocial xmlns=\"http://www.esocial.gov.br/schema/lote/eventos/envio/retornoProcessamento/v1_3_0\">",
           "<retornoProcessamentoLoteEventos><ideEmpregador><tpInsc>1</tpInsc><nrInsc>11222333</nrInsc></ideEmpregador>",
           "<ideTransmissor><tpInsc>1</tpInsc><nrInsc>11222333000181</nrInsc></ideTransmissor>",
           "<status><cdResposta>201</cdResposta><descResposta>Lote processado com sucesso.</descResposta></status>",
           "<retornoEventos><evento Id=\"ID1\"><retornoEvento><eSocial><retornoEvento><processamento>",
           "<cdResposta>201</cdResposta><descResposta>Sucesso.</descResposta>",
           "<versaoAppProcessamento>1.0</versaoAppProcessamento><dhProcessamento>2024-02-05T10:11:12.345-03:00"
           "</dhProcessamento></processamento><recibo><nrRecibo>1.2.0000000000000000001</nrRecibo></recibo>",
           "<tot tipo=\"S5011\"><eSocial><evtCS><ideEvento><perApur>2024-01</perApur></ideEvento></evtCS></eSocial></tot>",
           "<tot tipo=\"S5012\"><eSocial><evtIrrf><ideEvento><perApur>2024-01</perApur></ideEvento></evtIrrf></eSocial></tot>",
           "<tot tipo=\"S5013\"><eSocial><evtFGTS><ideEvento><perApur>2024-01</perApur></ideEvento></evtFGTS></eSocial></tot>",
           "</retornoEvento></eSocial></retornoEvento></evento></retornoEventos></retornoProcessamentoLoteEventos></eSocial>"}},
         "11222333000181", "2024-01-31",
         "RESPOSTA=Sucesso.;DATAHORA=2024-02-05T10:11:12.345-03:00;RECIBO=1.2.0000000000000000001;"
         "DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
        {"fechamento.xml", 67,
         {{"<Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/evtRetCons/v2_01_02\">",
           "<evtRetCons id=\"ID1\"><ideEvento><perApur>2024-01</perApur></ideEvento>",
           "<ideContri><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContri>",
           "<ideRecRetorno><ideStatus><cdRetorno>0</cdRetorno><descRetorno>Consulta concluída com SUCESSO"
           "</descRetorno></ideStatus></ideRecRetorno>",
           "<infoRecEv><nrRecArqBase>98765-01-4099-2401-9</nrRecArqBase><dhProcess>2024-02-05T10:11:12</dhProcess>"
           "<tpEv>4099</tpEv></infoRecEv>",
           "<infoCR_CNR><fechRet>0</fechRet></infoCR_CNR></evtRetCons>",
           "<Signature><SignedInfo></SignedInfo></Signature></Reinf>"}},
         "12345678000195", "2024-01-31",
         "RESPOSTA=Consulta concluída com SUCESSO;DATAHORA=2024-02-05T10:11:12;RECIBO=98765-01-4099-2401-9;"
         "DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
        {"rais.pdf", 51,
         {{"MINISTÉRIO DA ECONOMIA", "SECRETARIA ESPECIAL DE PREVIDÊNCIA E TRABALHO",
           "RAIS - RECIBO DE ENTREGA DA DECLARAÇÃO", "Declaração entregue - vínculos informados",
           "CNPJ/CEI: 11.222.333/0001-81", "Ano-base: 2023", "Data da recepção: 15/03/2024 às 10:11:12",
           "Código do recibo: 12.345.678.901.23"}},
         "11222333000181", "2023-12-31", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=12.345.678.901.23"},
        {"sintegra.pdf", 52,
         {{"SINTEGRA - SISTEMA INTEGRADO DE INFORMAÇÕES SOBRE OPERAÇÕES INTERESTADUAIS COM MERCADORIAS",
           "GOVERNO DO ESTADO - SECRETARIA DE ESTADO DA FAZENDA", "PARANÁ",
           "Protocolo TED: 123456789 - comprovante de transmissão", "Inscrição estadual e CNPJ: 11.222.333/0001-81",
           "Natureza das operações: ICMS", "Referência: 01/05/2024 a 31/05/2024",
           "Arquivo enviado em 10/06/2024 10:11:12"}},
         "11222333000181", "2024-05-31", "DATA_BAIXA=10/06/2024;HORA_BAIXA=10:11:12;RECIBO=123456789;ESTADO=PR"},
        {"pgdas.pdf", 53,
         {{"PGDAS-D - RECIBO DE ENTREGA DA APURAÇÃO", "Declaração original - Contribuinte",
           "CNPJ Matriz: 11.222.333/0001-81", "Período de Apuração (PA): 05/2024",
           "Transmissão da declaração em 10/06/2024 às 10:11:12", "Número do recibo: 11.22.33333.4444444-5",
           "Autenticação: 1A2B3C - Usuário: 123"}},
         "11222333000181", "2024-05-31", "DATA_BAIXA=10/06/2024;HORA_BAIXA=10:11:12;RECIBO=11.22.33333.4444444-5"},
        // The receipt is page 2: the classifier fetches it and the routine reads both pages.
        {"simei.pdf", 54,
         {{"DASN-SIMEI - DECLARAÇÃO ANUAL DO SIMEI", "CNPJ: 11.222.333/0001-81",
           "Período abrangido: 01/01/2023 a 31/12/2023", "Resumo da declaração", "Declaração original"},
          {"RECIBO DE ENTREGA", "Número do recibo: 11.22.33333.4444444-5",
           "Recepção: transmissão da declaração em 10/03/2024 às 10:11:12", "Autenticação: 1A2B3C"}},
         "11222333000181", "2023-12-31", "DATA_BAIXA=10/03/2024;HORA_BAIXA=10:11:12;RECIBO=11.22.33333.4444444-5"},
        {"coaf_creci.pdf", 55,
         {{"COFECI - CONSELHO FEDERAL DE CORRETORES DE IMÓVEIS", "COMUNICAÇÃO DE NÃO OCORRÊNCIA - LEI 9.613/98 - COAF",
           "Conselho de Controle de Atividades Financeiras", "CNPJ: 11.222.333/0001-81", "Ano-Calendário: 2023",
           "Comunicação realizada no dia 15/01/2024 às 10:11", "Autenticação: ABC123"}},
         "11222333000181", "2023-12-31", "DATA_BAIXA=15/01/2024;HORA_BAIXA=10:11:00;"},
        {"coaf_cfc.pdf", 56,
         {{"CFC - COMUNICAÇÃO DE NÃO OCORRÊNCIA - LEI 9.613/98 - COAF",
           "Conselho de Controle de Atividades Financeiras", "Segmento: Contabilidade", "CNPJ: 11.222.333/0001-81",
           "Exercício: 2023", "Data de Inclusão: 15 de janeiro de 2024", "Documento impresso pelo sistema"}},
         "11222333000181", "2023-12-31", "DATA_BAIXA=15/01/2024;"},
    };
    return s;
}

// Each sample is written, read by a fresh TReconhecimento limited to declarations, and checked
// field by field. A failure in one sample is traced by its name and does not stop the others.
TEST(PayrollFiles, EachSampleThroughTheEngine) {
    TTestTempDir dir;
    for (const FileSample& s : Samples()) {
        SCOPED_TRACE(s.Name);
        // Every sample gets its own file name in the same temporary directory, so no file
        // overwrites another.
        const std::string path = dir.File(s.Name);
        WriteSample(path, s);
        TReconhecimento e(path);
        // ooDeclarations is set before Execute, since the options steer the run that follows.
        e.SetOptions(ooDeclarations);
        e.Execute();
        // The failure message shows the score of the expected kind. For the rejected sample (Kind
        // 0) it shows the score of kind 49 instead, the Reinf kind that return would otherwise
        // have been taken for.
        EXPECT_EQ(e.Guia.TipoGuia, s.Kind) << "score " << e.Scores[s.Kind == 0 ? 49 : s.Kind];
        EXPECT_EQ(e.Guia.Documento, s.Documento);
        EXPECT_EQ(IsoDate(e.Guia.Periodo), s.Periodo);
        EXPECT_EQ(e.Guia.Descricao, s.Descricao);
        // Every sample, PDF text layer and XML alike, must be read without OCR, so OcrEngine stays
        // 0.
        EXPECT_EQ(e.OcrEngine, 0) << "a complete text runs no OCR";
        // Checked only for recognised kinds, because a rejected return yields no declaration to be
        // complete.
        if (s.Kind != 0) EXPECT_TRUE(e.DeclarationComplete(e.Guia));
    }
}

}  // namespace
