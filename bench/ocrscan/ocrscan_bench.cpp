// ocrscan_bench: how well scans of the generated declarations read.
//
//   ocrscan_bench [--jobs N] [--only TEXT] [--keep DIR] [--no-plain] [--layout off|on|both] [--verbose]
//
// Writes the generated federal, state and regional declarations and
// receipts as text-layer PDFs, then makes scanned copies of them: every page
// rendered at 300 dpi grey, turned by 0.4 to 0.7 degrees, given a paper tone,
// noise and speckle, and wrapped as an image-only PDF, at three strengths
// (each document at one of them, the first twelve at a second one too). For each scan it
//   - runs the engine (declarations, as the agent does) on the scan and on
//     its original, and counts the scans whose record (kind, taxpayer,
//     period, due date, amount, parameter list) is exactly the original's;
//   - reads page 1 with pdf2txtocr and with `pdftoppm -r 300 -gray` +
//     `tesseract -l por`, timing each, and measures the character error rate
//     of both texts against the original's text layer (blank runs count as
//     one blank).
// Every OCR process runs with one engine thread (OMP_THREAD_LIMIT=1); --jobs
// scans are handled at a time (default 3). --keep leaves the PDFs in DIR.
// --no-plain leaves the plain pipeline out (the scans are the same in every
// run: their noise is seeded). --layout says how the OCR programs write
// their text (WK_OCR_LAYOUT): off, their plain text; on, the recognised
// words laid out as a text layer; both (the default), a pass each, the
// engine's records and pdf2txtocr's text measured in both. Besides the
// character error rate, the share of the text layer's lines that pdf2txtocr
// gives identically (blanks included; and once more with blank runs as one
// blank and no blanks at the ends) is measured. For every scan whose record
// differs it prints the fields that differ (of the parameter list, the
// entries) and each line of the text layer, all pages, that pdf2txtocr does
// not give as it stands, beside the OCR line closest to it; --verbose adds
// the whole texts, and the OCR text the engine kept.
#include "FederalSamples.h"
#include "ScannedPdf.h"
#include "TestPdf.h"
#include "TestTempDir.h"

#include "KivDate.h"
#include "KivText.h"
#include "KivUtils.h"
#include "engine/Reconhecimento.h"
#include "pdf/WkPdfDocument.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct TDocument {
    std::string Name;
    std::vector<TTestPdfPage> Pages;
};

// The state, municipal and regional receipts (the same forms the parser
// tests generate), one page each unless said otherwise.
std::vector<TDocument> StateAndRegionalDocuments() {
    const std::vector<std::pair<const char*, std::vector<std::string>>> pages = {
        {"destda",
         {"SEDIF - SISTEMA DE DECLARAÇÕES DIGITAIS", "DeSTDA - RECIBO DE ENTREGA",
          "Software de leiaute da declaração - Contabilista responsável", "CNPJ: 11.222.333/0001-81",
          "Período: MAI/2024 ", "Chancela eletrônica gerada em 10/06/2024 às 10:11:12", "Recibo: 2024/123456",
          "Protocolo de entrega - e-Fisco"}},
        {"dime",
         {"ESTADO DE SANTA CATARINA - SECRETARIA DE ESTADO DA FAZENDA", "DIRETORIA DE ADMINISTRACAO TRIBUTARIA - DIAT",
          "RECEPCAO DA DIME - ICMS", "Situação: ACEITA - DECLARACAO OK", "Inscrição Estadual: 25.123.456-7",
          "Período de Referência: 04/2024", "Protocolo: 123456789 Data de recepção: 10/05/2024 08:09:10"}},
        {"gia",
         {"NOVA GIA - Versão 4.0.0 - SÃO PAULO", "RECIBO DE ENVIO", "IE: 123.456.789.012 ",
          "Referência: 202403 Chave: 1A2B3C", "Protocolo: 1234567890 Arquivo enviado: SIM",
          "Enviado em 15 ABR 2024 às 10:11:12", "IMPORTANTE: artigo 225 do decreto 45.490 (RICMS) - ICMS"}},
        {"dipam_sao_paulo",
         {"PREFEITURA DO MUNICÍPIO DE SÃO PAULO - SECRETARIA DA FAZENDA",
          "COMPROVANTE DE RECEBIMENTO DE ARQUIVOS DE GIAS - DIPAM", "CNPJ: 11.222.333/0001-81",
          "Referente aos meses: FEV/2024 ", "Agradecemos a sua colaboração. Em 10/03/2024 às 10:11:12",
          "recebemos os arquivos relacionados.", "Comprovante número: 1234567890"}},
        {"dipam_guarulhos",
         {"CERTIFICADO DE REMESSA - DIPAM", "Tipo: NORMAL  Lote: 123", "Valor adicionado - Inscrição estadual",
          "Razão social: ACME LTDA  CNPJ: 12.345.678/0001", "Referência: 03/2024",
          "Emitido - Data: 2024-04-15 10:11:12 - IP 200.100.50.25", "Autenticação: 0123456789abcdef0123456789abcdef"}},
        {"dipam_itaquaquecetuba",
         {"PREFEITURA MUNICIPAL DE ITAQUAQUECETUBA", "DIVISÃO DE FISCALIZAÇÃO E CONTROLE - BASE FISCAL",
          "PROTOCOLO DE ENTREGA DE DOCUMENTOS - DIPAM", "Transmissao pela internet", "Inscrição: 123.456.789.012",
          "Competências: 01/2024 e 02/2024"}},
        {"declan",
         {"DECLAN-IPM - DECLARAÇÃO ANUAL", "Identificação do declarante", "Inscrição Estadual: 12.345.678",
          "Ano Base da Declaração: 2023", "Protocolo de entrega da declaração definitivo: 987654321",
          "Data da entrega: 15/03/2024 10:11:12"}},
        {"dapi",
         {"SECRETARIA DE ESTADO DE FAZENDA DE MINAS GERAIS - SIARE", "DAPI - DECLARAÇÃO DE APURAÇÃO E INFORMAÇÃO DO ICMS",
          "CNPJ: 11.222.333/0001-81", "Período de Referência: 01/04/2024 a 30/04/2024",
          "Data da Transmissão: 10/05/2024 Hora: 08:09:10", "Recibo - Protocolo"}},
        {"des_belo_horizonte",
         {"PREFEITURA DE BELO HORIZONTE - SMFA - SUREM - DFAT - BH", "DES - Identificação do declarante",
          "CNPJ: 11.222.333/0001-81", "Competência: Março/2024", "Serviços prestados - Resumo - Observações",
          "Protocolo: 20240012345 Versão 1", "Data de entrega: 10/04/2024 11:12:13"}},
        {"des_barueri",
         {"PREFEITURA MUNICIPAL DE BARUERI - SECRETARIA DE FINANÇAS", "DECLARAÇÃO ELETRÔNICA DE SERVIÇOS - ISSQN DEVIDO",
          "Identificação do declarante", "CNPJ: 11.222.333/0001-81", "Competência: Abril/2024",
          "Protocolo: 123456/2024", "Data de emissão: 05/05/2024 09:00:00"}},
        {"des_rondonopolis",
         {"PREFEITURA MUNICIPAL DE RONDONOPOLIS - MATO GROSSO", "DETALHAMENTO DO ENCERRAMENTO MENSAL",
          "Resumo com serviços intermediados", "Cadastro Econômico: 11.222.333/0001-81", "Competência: 3/2024",
          "Encerrada em 10/04/2024 às 15:16:17"}},
        {"vaf",
         {"RECIBO DE TRANSMISSÃO - VAF - MINAS GERAIS", "Declaração do valor adicionado fiscal - RICMS/96",
          "Inscrição Estadual: 062.123456.00-12", "Período de referência: 01/2023 a 12/2023",
          "Data e hora da transmissão: 15/03/2024 10:11:12", "Número do recibo: 123.456.789.012-3",
          "Protocolo expedido na hipótese prevista"}},
        {"giast_mg",
         {"SECRETARIA DE ESTADO DE FAZENDA - MINAS GERAIS", "COMPROVANTE DE TRANSMISSÃO DE ARQUIVO - GIA-ST",
          "Inscrição Estadual: 123456789  Referência: 03/2024", "Protocolo: 987654  TED: 1234567", "Chave: A1B2C3",
          "Data: 10/04/2024 10:11:12"}},
        {"giast_pr",
         {"GIA-ST - ReceitaPR - CELEPAR - ESTADO DO PARANA", "DECLARACAO DO ICMS SUBSTITUICAO TRIBUTARIA - FECOP A RECOLHER",
          "arinternet - Número de controle: 12345678-9-123456", "CNPJ: 11.222.333/0001-81", "Referência: 03/2024",
          "Local e data da entrega: Curitiba, 10/04/2024 10:11:12"}},
        {"giast_sc",
         {"ESTADO DE SANTA CATARINA - SECRETARIA DE ESTADO DA FAZENDA", "DIRETORIA DE ADMINISTRACAO TRIBUTARIA",
          "GIA ST - PROTOCOLO DE ENTREGA DA DECLARACAO", "Contribuinte: ACME  Inscrição Estadual: 25.123.456-7",
          "Período: 03/2024", "Data da transmissao: 10/04/2024 10:11:12"}},
        {"dma",
         {"DMA - DECLARACAO E APURACAO MENSAL DO ICMS - BAHIA", "CARIMBO DE RECEPCAO - CONTROLE",
          "Inscrição Estadual: 12345678  Retificadora: NAO", "Mês de Referência: 05/2024", "Protocolo interno: 1234567",
          "Recepção via Internet em 10/06/2024 08:09:10"}},
        {"dam",
         {"GOVERNO DO ESTADO DO AMAZONAS - SEFAZ", "RECIBO DE ENTREGA DA DAM - DECLARACAO SIMPLIFICADA",
          "Sistema de entrega pela Internet", "Inscrição Estadual: 041234567 - ACME LTDA", "Período: 05/2024",
          "Número do recibo: 12345678", "Entregue em 10/06/2024 às 08:09:10"}},
        {"dame",
         {"PREFEITURA DA ESTANCIA BALNEARIA DE PRAIA GRANDE - SEFIN",
          "RECIBO DE ENTREGA DAME - DECLARACAO ANUAL - MUNICIPIO", "Inscrição Municipal: 12345-6", "Ano Base: 2023",
          "Resumo da declaração", "Número do recibo: 0123456789abcdef0123456789abcdef",
          "Declaração recebida via internet em 15/03/2024 10:11:12", "Nota Control"}},
        {"gi_icms",
         {"GOVERNO DO ESTADO DO AMAZONAS - SECRETARIA DE ESTADO DA FAZENDA",
          "GI/ICMS - GUIA DE INFORMACAO DAS OPERACOES INTERESTADUAIS", "Inscrição Estadual: 04.123.456-7",
          "Data Inicial: 01/03/2024  Data Final: 31/03/2024", "Recebido em 10/04/2024 às 09:10:11"}},
        {"dmd",
         {"GOVERNO DO ESTADO DA BAHIA - SECRETARIA DA FAZENDA", "DMD - DECLARACAO DE MOVIMENTACAO - NUMERO DE CONTROLE: 123",
          "Referência: 05/2024", "Inscrição Estadual: 123456789  Município: Salvador", "Emissão: 10/06/2024 08:09:10"}},
        {"dif",
         {"GOVERNO DO ESTADO DO TOCANTINS - SECRETARIA DA FAZENDA", "SUPERINTENDÊNCIA DE GESTAO TRIBUTARIA",
          "RECIBO DE ENTREGA DA DIF", "CNPJ: 11.222.333/0001-81", "Ano Base: 2023  Controle: 456",
          "Data de entrega: 15/03/2024 10:11:12"}},
        {"giam",
         {"GOVERNO DO ESTADO DO TOCANTINS - SECRETARIA DA FAZENDA", "SUPERINTENDÊNCIA DE GESTAO",
          "RECIBO DE ENTREGA DA GIAM - APURAÇÃO MENSAL", "CNPJ: 11.222.333/0001-81", "Período: 03/2024",
          "Observações: nenhuma", "Data de entrega: 15/04/2024 10:11:12"}},
        {"dief_maranhao",
         {"SECRETARIA DE ESTADO DA FAZENDA - MARANHÃO", "DIEF - DIS - RECIBO DEFINITIVO DE PROTOCOLO",
          "RECEPÇÃO E PROCESSAMENTO", "CNPJ: 1.234.567/0001-95", "Período da DIEF: 202403 Tipo de declaração: Normal",
          "Data de entrega: 10/04/2024 10:11:12"}},
        {"dai",
         {"PREFEITURA DO MUNICIPIO DE SÃO PAULO - SECRETARIA DA FAZENDA",
          "RECIBO DA DAI - DECLARAÇÃO DE ATIVIDADES IMOBILIÁRIAS", "CNPJ: 11.222.333/0001-81",
          "Ano de Competência: 12/2023", "Declaração recebida via internet em 15/01/2024 10:11:12"}},
    };
    std::vector<TDocument> docs;
    for (const auto& [name, lines] : pages) docs.push_back({name, {TextLinesPage(lines)}});
    // The delivery stamp of the Pará DIEF stands on page 2.
    docs.push_back({"dief_para",
                    {TextLinesPage({"SECRETARIA EXECUTIVA DE ESTADO DA FAZENDA DO PARA",
                                "COMPROVANTE DE TRANSMISSAO DE ARQUIVO - DIEF", "Inscrição Estadual: 15.123.456-7",
                                "Período: 03/2024  Tipo de declaração: Normal", "Chave: ABCDEF  Protocolo: 123456"}),
                     TextLinesPage({"Data de entrega: 10/04/2024 10:11:12"})}});
    return docs;
}

// ---- measures ----

std::string Collapsed(const std::string& s) {
    std::string out;
    bool blank = true;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            if (!blank) out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

std::vector<std::string> Lines(const std::string& text, bool collapse) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\f')) line.pop_back();
        if (collapse) line = Collapsed(line);
        if (line.find_first_not_of(" \f") != std::string::npos) out.push_back(line);
    }
    return out;
}

// How many of the layer's non-empty lines the OCR text holds as they stand
// (each OCR line matched once), and how many the layer has.
std::pair<size_t, size_t> SameLines(const std::string& layer, const std::string& ocr, bool collapse) {
    std::vector<std::string> want = Lines(layer, collapse), have = Lines(ocr, collapse);
    std::sort(have.begin(), have.end());
    std::vector<bool> used(have.size());
    size_t same = 0;
    for (const std::string& l : want) {
        auto it = std::lower_bound(have.begin(), have.end(), l);
        for (; it != have.end() && *it == l; ++it) {
            size_t k = static_cast<size_t>(it - have.begin());
            if (used[k]) continue;
            used[k] = true;
            ++same;
            break;
        }
    }
    return {same, want.size()};
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::vector<std::string> OneThread = {"OMP_THREAD_LIMIT=1"};

double RunTimed(const std::string& program, const std::vector<std::string>& args) {
    const auto t0 = Clock::now();
    RunAndWait(program, args, "", OneThread);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string RecordOf(const TGuia& g) {
    auto date = [](TDateTime d) { return d == 0 ? std::string() : FormatDateTime("yyyy-mm-dd", d); };
    return std::to_string(g.TipoGuia) + "|" + g.Documento + "|" + date(g.Periodo) + "|" + date(g.Vencimento) + "|" +
           std::to_string(g.Valor) + "|" + g.Descricao;
}

// The engine's record of the file, and the OCR text it kept (empty when it
// read the text layer).
TGuia Recognised(const std::string& file, std::string* ocrText = nullptr) {
    TReconhecimento engine(file);
    engine.SetOptions(ooDeclarations);
    engine.UseOcr = true;
    engine.Execute();
    if (ocrText) *ocrText = engine.OcrText;
    return engine.Guia;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

// What a failing scan got wrong: each field of the record that differs, with
// both values (for the parameter list only the entries that differ), then
// every line of the text layer that the OCR text does not hold as it stands
// (blank runs as one blank), beside the OCR line closest to it.
std::string Differences(const std::string& original, const std::string& scanned, const std::string& layer,
                        const std::string& ocr) {
    static const char* const fields[] = {"kind", "taxpayer", "period", "due date", "amount"};
    std::string out;
    const std::vector<std::string> a = Split(original, '|'), b = Split(scanned, '|');
    for (size_t k = 0; k < 5 && k < a.size() && k < b.size(); ++k)
        if (a[k] != b[k]) out += "    " + std::string(fields[k]) + ": " + a[k] + " -> " + b[k] + "\n";
    // The parameter list is everything after the fifth bar; its entries
    // stand one per line or are separated by semicolons.
    auto params = [](const std::string& rec) {
        size_t at = 0;
        for (int k = 0; k < 5 && at != std::string::npos; ++k) {
            at = rec.find('|', at);
            if (at != std::string::npos) ++at;
        }
        std::string p = at == std::string::npos ? std::string() : rec.substr(at);
        for (char& c : p)
            if (c == '\r' || c == '\n') c = ';';
        std::vector<std::string> items;
        for (const std::string& i : Split(p, ';'))
            if (!i.empty()) items.push_back(i);
        return items;
    };
    const std::vector<std::string> pa = params(original), pb = params(scanned);
    std::string missing, extra;
    for (const std::string& i : pa)
        if (std::find(pb.begin(), pb.end(), i) == pb.end()) missing += " [" + i + "]";
    for (const std::string& i : pb)
        if (std::find(pa.begin(), pa.end(), i) == pa.end()) extra += " [" + i + "]";
    if (!missing.empty() || !extra.empty())
        out += "    parameters:" + missing + " -> " + (extra.empty() ? std::string(" (none)") : extra) + "\n";
    const std::vector<std::string> want = Lines(layer, true), have = Lines(ocr, true);
    bool allRead = true;
    for (const std::string& l : want) {
        if (std::find(have.begin(), have.end(), l) != have.end()) continue;
        allRead = false;
        const std::string* best = nullptr;
        size_t bestDistance = 0;
        for (const std::string& h : have) {
            const size_t d = EditDistance(l, h);
            if (!best || d < bestDistance) {
                best = &h;
                bestDistance = d;
            }
        }
        out += "      layer: " + l + "\n      ocr:   " + (best ? *best : std::string("(no text)")) + "\n";
    }
    // The reading is not to blame: the record is lost on the way from the
    // text to the fields.
    if (allRead) out += "      every line of the text layer read as printed\n";
    return out;
}

struct TScan {
    size_t Document = 0;
    int Strength = 0;
    std::string Name;
};

struct TOutcome {
    bool Made = false;
    bool Same = false;
    std::string Layer, LayerRaw;
    std::string Original, Scanned;
    size_t Chars = 0, OursErrors = 0, BaseErrors = 0;
    size_t Lines = 0, SameLines = 0, SameWordLines = 0;
    double OursMs = 0, BaseMs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int jobs = 3;
    std::string only, keep;
    bool verbose = false, plain = true;
    std::string layout = "both";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--jobs" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--keep" && i + 1 < argc) keep = argv[++i];
        else if (a == "--verbose") verbose = true;
        else if (a == "--no-plain") plain = false;
        else if (a == "--layout" && i + 1 < argc) layout = argv[++i];
        else {
            std::fprintf(stderr, "usage: ocrscan_bench [--jobs N] [--only TEXT] [--keep DIR] [--no-plain] [--layout off|on|both] [--verbose]\n");
            return 2;
        }
    }
    const std::string program = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    const std::string pdf2txtocr = program + "/pdf2txtocr";

    std::vector<TDocument> docs;
    for (const TFederalSample& s : FederalSamples()) docs.push_back({s.Name, s.Pages});
    for (TDocument& d : StateAndRegionalDocuments()) docs.push_back(std::move(d));

    TTestTempDir temp;
    const std::string dir = keep.empty() ? temp.Path() : keep;
    std::filesystem::create_directories(dir);

    std::vector<TScan> scans;
    for (size_t i = 0; i < docs.size(); ++i) {
        if (!only.empty() && docs[i].Name.find(only) == std::string::npos) continue;
        WriteTestPdf(dir + "/" + docs[i].Name + ".pdf", docs[i].Pages);
        // Every document at one strength, the first twelve at a second one.
        std::vector<int> strengths = {static_cast<int>(i % 3)};
        if (i < 12) strengths.push_back(static_cast<int>((i + 1) % 3));
        for (int k : strengths) scans.push_back({i, k, docs[i].Name + "_scan_" + ScanStrengths[k].Name});
    }

    std::vector<std::string> originals(docs.size());
    std::vector<std::string> layers(docs.size());
    std::vector<std::string> modes;
    if (layout == "off" || layout == "both") modes.push_back("0");
    if (layout == "on" || layout == "both") modes.push_back("1");
    if (modes.empty()) {
        std::fprintf(stderr, "ocrscan_bench: --layout takes off, on or both\n");
        return 2;
    }
    std::vector<TOutcome> first(scans.size());
    for (size_t pass = 0; pass < modes.size(); ++pass) {
    const std::string& mode = modes[pass];
    // Read by the OCR programs that the engine starts, which inherit it; no
    // thread runs while it changes.
    setenv("WK_OCR_LAYOUT", mode.c_str(), 1);
    std::printf("\n== OCR text %s ==\n", mode == "1" ? "laid out as a text layer" : "plain");
    std::vector<TOutcome> outcomes(scans.size());
    std::atomic<size_t> next{0};
    std::mutex out;
    auto worker = [&] {
        for (size_t i = next++; i < scans.size(); i = next++) {
            const TScan& s = scans[i];
            const std::string original = dir + "/" + docs[s.Document].Name + ".pdf";
            const std::string scan = dir + "/" + s.Name + ".pdf";
            TOutcome& o = outcomes[i];
            if (pass == 0) {
                if (!WriteScannedCopy(original, scan, ScanStrengths[s.Strength], i % 2 == 0,
                                      static_cast<unsigned>(1000 + i))) {
                    std::lock_guard<std::mutex> g(out);
                    std::fprintf(stderr, "%s: the scan cannot be made\n", s.Name.c_str());
                    continue;
                }
                TReconhecimento layerEngine(original);
                o.LayerRaw = layerEngine.GetText(1, 1, false);
                o.Layer = Collapsed(o.LayerRaw);
                o.Original = RecordOf(Recognised(original));
            } else {
                if (!first[i].Made) continue;
                o.LayerRaw = first[i].LayerRaw;
                o.Layer = first[i].Layer;
                o.Original = first[i].Original;
            }
            o.Made = true;
            const std::string& layer = o.Layer;
            std::string engineOcr;
            o.Scanned = RecordOf(Recognised(scan, &engineOcr));
            o.Same = o.Original == o.Scanned;

            const std::string ours = dir + "/" + s.Name + ".ours" + (mode == "1" ? "-layout" : "") + ".txt";
            o.OursMs = RunTimed(pdf2txtocr, {"-firstpage", "1", "-lastpage", "1", "-ocr", "-lang", "por", scan, ours});
            const std::string base = dir + "/" + s.Name + ".base";
            if (plain && pass == 0) {
                o.BaseMs = RunTimed("pdftoppm", {"-r", "300", "-gray", "-f", "1", "-l", "1", "-png", "-singlefile", scan, base});
                o.BaseMs += RunTimed("tesseract", {base + ".png", base, "-l", "por"});
            }
            const std::string oursRaw = Utf8ToAnsi(FileText(ours));
            const std::string oursText = Collapsed(oursRaw);
            std::tie(o.SameLines, o.Lines) = SameLines(o.LayerRaw, oursRaw, false);
            o.SameWordLines = SameLines(o.LayerRaw, oursRaw, true).first;
            const std::string baseText = Collapsed(Utf8ToAnsi(FileText(base + ".txt")));
            o.Chars = layer.size();
            o.OursErrors = EditDistance(layer, oursText);
            o.BaseErrors = EditDistance(layer, baseText);
            std::lock_guard<std::mutex> g(out);
            std::printf("%-34s %-5s ours CER %5.1f%% %6.0f ms lines %zu/%zu words %zu/%zu | plain CER %5.1f%% %6.0f ms\n",
                        s.Name.c_str(), o.Same ? "same" : "DIFF", 100.0 * o.OursErrors / std::max<size_t>(1, o.Chars),
                        o.OursMs, o.SameLines, o.Lines, o.SameWordLines, o.Lines,
                        100.0 * o.BaseErrors / std::max<size_t>(1, o.Chars), o.BaseMs);
            if (!o.Same) {
                std::printf("    original %s\n    scan     %s\n", o.Original.c_str(), o.Scanned.c_str());
                // Every page: the text layer against pdf2txtocr's reading
                // (the engine reads pages past the first for some kinds).
                TWkPdfDocument doc;
                std::string layerAll = o.LayerRaw, oursAll = oursRaw;
                if (doc.LoadFromFile(scan) && doc.PageCount() > 1) {
                    TReconhecimento layerEngine(original);
                    const std::string all = dir + "/" + s.Name + ".all.txt";
                    RunAndWait(pdf2txtocr, {"-ocr", "-lang", "por", scan, all}, "", OneThread);
                    oursAll = Utf8ToAnsi(FileText(all));
                    for (int p = 2; p <= doc.PageCount(); ++p) layerAll += "\n" + layerEngine.GetText(p, 1, false);
                }
                std::printf("%s", Differences(o.Original, o.Scanned, layerAll, oursAll).c_str());
            }
            if (verbose) {
                std::printf("    layer: %s\n    ours:  %s\n", layer.c_str(), oursText.c_str());
                if (!engineOcr.empty()) std::printf("    engine: %s\n", Collapsed(engineOcr).c_str());
            }
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();

    size_t same = 0, chars = 0, oursErr = 0, baseErr = 0, lines = 0, sameLines = 0, sameWordLines = 0;
    double oursMs = 0, baseMs = 0;
    int byStrength[3] = {}, sameByStrength[3] = {};
    for (size_t i = 0; i < scans.size(); ++i) {
        const TOutcome& o = outcomes[i];
        same += o.Same;
        chars += o.Chars;
        oursErr += o.OursErrors;
        lines += o.Lines;
        sameLines += o.SameLines;
        sameWordLines += o.SameWordLines;
        baseErr += o.BaseErrors;
        oursMs += o.OursMs;
        baseMs += o.BaseMs;
        ++byStrength[scans[i].Strength];
        sameByStrength[scans[i].Strength] += o.Same;
    }
    const double n = static_cast<double>(std::max<size_t>(1, scans.size()));
    std::printf("\nscans: %zu from %zu documents\n", scans.size(), docs.size());
    std::printf("same record as the original: %zu of %zu (%.1f%%)", same, scans.size(), 100.0 * same / n);
    for (int k = 0; k < 3; ++k) std::printf("; %s %d/%d", ScanStrengths[k].Name, sameByStrength[k], byStrength[k]);
    std::printf("\ncharacter error rate, page 1: pdf2txtocr %.2f%%", 100.0 * oursErr / std::max<size_t>(1, chars));
    if (plain && pass == 0)
        std::printf(", pdftoppm + tesseract %.2f%%", 100.0 * baseErr / std::max<size_t>(1, chars));
    std::printf("\n");
    std::printf("text layer lines given identically by pdf2txtocr: %zu of %zu (%.1f%%); same words: %zu (%.1f%%)\n",
                sameLines, lines, 100.0 * sameLines / std::max<size_t>(1, lines), sameWordLines,
                100.0 * sameWordLines / std::max<size_t>(1, lines));
    std::printf("OCR time per page: pdf2txtocr %.0f ms, pdftoppm + tesseract %.0f ms (ratio %.2f)\n", oursMs / n,
                baseMs / n, baseMs > 0 ? oursMs / baseMs : 0.0);
    if (pass == 0) first = std::move(outcomes);
    }
    return 0;
}
