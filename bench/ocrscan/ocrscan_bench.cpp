// ocrscan_bench: how well scans of the generated declarations read.
//
//   ocrscan_bench [--half tuning|held-out|all] [--seeds N] [--first-seed N] [--jobs N] [--only TEXT]
//                 [--fonts DIR] [--keep DIR] [--no-plain] [--text-only] [--verbose] [--size N]
//                 [--variant TEXT]
//
// Writes the generated federal, state and regional declarations and
// receipts as text-layer PDFs, each several times over (--seeds, default 4):
// every copy is drawn by a seed of its own in one of eleven faces (the
// standard Helvetica, Times and Courier, which the renderer substitutes, and
// eight embedded TrueType faces) at 7 to 12 points, and scanned at one of
// three strengths (turned by 0.4 to 0.7 degrees, paper tone, grain,
// speckle), a fifth of the copies each also blurred, scanned at 200 dpi,
// printed lighter or written as coarse JPEG. Copies of even seeds are the tuning half, copies of
// odd seeds the held-out half: work on the reading looks only at the tuning
// half (the default), and figures are quoted from the held-out half.
// Seeds run from --first-seed (default 1000) on, document after document;
// a held-out set that earlier work has looked at is replaced by one of seeds
// never used before (say --first-seed 30000 --half all; the seeds of the
// default set end below 1200).
//
// The embedded faces are read from DIR (default: ocrscan-fonts beside the
// build's bin folder; bench/ocrscan/fonts.sh fills it) and the system's
// DejaVu folder. For each scan it
//   - runs the engine (declarations, as the agent does) on the scan and on
//     its original, and counts the scans whose record (kind, taxpayer,
//     period, due date, amount, parameter list) is exactly the original's,
//     and the wrong values: fields of the scan's record that are present
//     and differ from the original's (a missing field is no wrong value);
//   - reads page 1 with pdf2txtocr and with `pdftoppm -r 300 -gray` +
//     `tesseract -l por`, timing each (pdftoppm writes its own greymap: a
//     PNG of a speckled page takes it ten times as long to compress as the
//     reading itself, which is no part of the plain pipeline's work), and measures against the original's
//     text layer (blank runs as one blank) the character error rate of both
//     texts, the digits of pdf2txtocr's text that are wrong (a digit of the
//     layer read as another digit, or a digit the layer does not have) and
//     unread (a digit of the layer left out or given as something else), and
//     the layer's lines that pdf2txtocr gives identically. Each wrong digit
//     is listed under its scan with the layer's line and the OCR line that
//     hold it, the two characters that stand against each other in
//     brackets.
// Every OCR process runs with one engine thread (OMP_THREAD_LIMIT=1); --jobs
// scans are handled at a time (default 3). --keep leaves the PDFs in DIR.
// --no-plain leaves the plain pipeline out; --text-only the engine's records
// (the page text alone is measured); --size N keeps only the copies drawn at
// N points, --variant TEXT only those whose description holds TEXT (say
// "200dpi" or "Times") (each copy keeps its seed, so they are the same copies
// as in the whole set). For every scan whose record
// differs it prints the fields that differ and each line of the text layer,
// all pages, that pdf2txtocr does not give as it stands, beside the OCR line
// closest to it; --verbose adds the whole texts, and the OCR text the engine
// kept.
#include "DigitCount.h"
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
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

std::string Collapsed(const std::string& s, std::vector<size_t>* from = nullptr) {
    std::string out;
    if (from) from->clear();
    bool blank = true;
    for (size_t k = 0; k < s.size(); ++k) {
        const char c = s[k];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            if (blank) continue;
            out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
        if (from) from->push_back(k);
    }
    if (!out.empty() && out.back() == ' ') {
        out.pop_back();
        if (from) from->pop_back();
    }
    return out;
}

// The line of raw that holds its character at offset at, that character
// set in brackets.
std::string LineMarked(const std::string& raw, size_t at) {
    if (at >= raw.size()) return "(end of text)";
    const size_t before = raw.find_last_of("\r\n\f", at);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    const size_t end = std::min(raw.find_first_of("\r\n\f", at), raw.size());
    return raw.substr(start, at - start) + "[" + raw[at] + "]" + raw.substr(at + 1, end - at - 1);
}

// A text with its blank runs collapsed (Collapsed), and where each of its
// characters stands in the text as read.
struct TCollapsedText {
    explicit TCollapsedText(std::string raw) : Raw(std::move(raw)) { Text = Collapsed(Raw, &From); }
    std::string Raw, Text;
    std::vector<size_t> From;
};

// Each wrong digit of the reading as the layer's line and the OCR line
// that hold it, the characters that stand against each other in brackets
// (for a digit the layer does not have, the layer's next character).
std::vector<std::string> WrongDigitLines(const TCollapsedText& layer, const TCollapsedText& ours, TDigitCount& count) {
    std::vector<TWrongDigit> wrong;
    count = DigitErrors(layer.Text, ours.Text, &wrong);
    std::vector<std::string> out;
    for (const TWrongDigit& w : wrong)
        out.push_back("layer: " +
                      LineMarked(layer.Raw, w.Expected < layer.Text.size() ? layer.From[w.Expected] : layer.Raw.size()) +
                      "\n      ocr:   " + LineMarked(ours.Raw, ours.From[w.Read]));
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


// The record as named fields, the parameter list by entry; absent fields
// (empty, or 0) are left out.
std::map<std::string, std::string> FieldsOf(const std::string& record) {
    static const char* const names[] = {"kind", "taxpayer", "period", "due date", "amount"};
    std::map<std::string, std::string> fields;
    const std::vector<std::string> parts = Split(record, '|');
    for (size_t k = 0; k < 5 && k < parts.size(); ++k)
        if (!parts[k].empty() && parts[k] != "0") fields[names[k]] = parts[k];
    std::string params;
    for (size_t k = 5; k < parts.size(); ++k) params += (k > 5 ? "|" : "") + parts[k];
    for (char& c : params)
        if (c == '\r' || c == '\n') c = ';';
    for (const std::string& item : Split(params, ';')) {
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string name = eq == std::string::npos ? item : item.substr(0, eq);
        fields.emplace("parameter " + name, eq == std::string::npos ? item : item.substr(eq + 1));
    }
    return fields;
}

// Letters and digits of the text, the rest left out.
std::string Alphanumeric(const std::string& s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    return out;
}

// The fields of the scan's record that are present and differ from the
// original's (or that the original does not have), as "field: original ->
// scan"; those that differ only in punctuation (the same letters and digits)
// are marked so.
std::vector<std::string> WrongValues(const std::string& original, const std::string& scanned) {
    const std::map<std::string, std::string> a = FieldsOf(original), b = FieldsOf(scanned);
    std::vector<std::string> wrong;
    for (const auto& [name, value] : b) {
        const auto it = a.find(name);
        if (it != a.end() && it->second == value) continue;
        const bool punctuation = it != a.end() && Alphanumeric(it->second) == Alphanumeric(value);
        wrong.push_back(name + ": " + (it == a.end() ? std::string("(none)") : it->second) + " -> " + value +
                        (punctuation ? " (punctuation only)" : ""));
    }
    return wrong;
}

bool PunctuationOnly(const std::string& wrong) { return wrong.find("(punctuation only)") != std::string::npos; }

// ---- the copies ----

struct TFace {
    const char* Name;
    const char* Font;   // the test writer's font resource
    const char* File;   // TrueType file embedded, or empty for a standard face
};

const TFace kFaces[] = {
    {"helvetica", "F1", ""},
    {"times", "F5", ""},
    {"courier", "F2", ""},
    {"free-sans", "F6", "FreeSans.ttf"},
    {"free-serif", "F6", "FreeSerif.ttf"},
    {"free-mono", "F6", "FreeMono.ttf"},
    {"liberation-sans", "F6", "LiberationSans-Regular.ttf"},
    {"liberation-serif", "F6", "LiberationSerif-Regular.ttf"},
    {"liberation-mono", "F6", "LiberationMono-Regular.ttf"},
    {"dejavu-sans-condensed", "F6", "DejaVuSansCondensed.ttf"},
    {"dejavu-serif-condensed", "F6", "DejaVuSerifCondensed.ttf"},
};
constexpr size_t kFaceCount = sizeof kFaces / sizeof kFaces[0];

// How one copy is drawn and scanned; everything follows from its seed.
struct TVariant {
    size_t Face = 0;
    double Size = 10;
    int Strength = 0;
    TScanDegradation Scan;
    bool Clockwise = false;
    bool Blurred = false, LowDpi = false, Lighter = false, Coarse = false;
    std::string Describe() const {
        std::string s = std::string(kFaces[Face].Name) + " " + std::to_string(static_cast<int>(Size)) + "pt " +
                        ScanStrengths[Strength].Name;
        char buf[32];
        if (Blurred) std::snprintf(buf, sizeof buf, " blur %.1f", Scan.Blur), s += buf;
        if (LowDpi) s += " 200dpi";
        if (Lighter) s += " ink " + std::to_string(Scan.Ink);
        if (Coarse) s += " jpeg " + std::to_string(Scan.JpegQuality);
        return s;
    }
};

// A face, a size, a strength and at most one further degradation: a blur of
// 0.5 to 0.9 pixels, a scan at 200 dpi, lighter print (ink of grey 80 to
// 110) or coarse JPEG (quality 20 to 40), each as likely as none.
TVariant VariantOf(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    TVariant v;
    v.Face = static_cast<size_t>(pick(static_cast<int>(kFaceCount)));
    v.Size = 7 + pick(6);
    v.Strength = pick(3);
    v.Scan = ScanStrengths[v.Strength];
    v.Clockwise = pick(2) == 0;
    const int level = pick(5);
    switch (pick(5)) {
    case 1:
        v.Blurred = true;
        v.Scan.Blur = 0.5 + 0.1 * level;
        break;
    case 2:
        v.LowDpi = true;
        v.Scan.Dpi = 200;
        break;
    case 3:
        v.Lighter = true;
        v.Scan.Ink = std::max(v.Scan.Ink, 80 + 6 * level);
        break;
    case 4:
        v.Coarse = true;
        v.Scan.JpegQuality = 20 + 5 * level;
        break;
    default:
        break;
    }
    return v;
}

// The document's lines (written by TextLinesPage) in the face and size, 1.6
// sizes apart, on a page wide enough for the longest line.
std::vector<TTestPdfPage> Restyled(std::vector<TTestPdfPage> pages, const TFace& face, const std::string& file,
                                   double size) {
    for (TTestPdfPage& p : pages) {
        size_t longest = 0;
        for (size_t k = 0; k < p.Texts.size(); ++k) {
            TTestPdfText& t = p.Texts[k];
            t.Font = face.Font;
            t.Size = size;
            t.Y = 790 - 1.6 * size * static_cast<double>(k);
            longest = std::max(longest, t.Text.size());
        }
        p.Width = std::max(595.0, 80 + 0.62 * size * static_cast<double>(longest));
        p.TrueTypeFile = file;
    }
    return pages;
}

// The font file of the face in one of the folders (searched with their
// subfolders), or empty.
std::string FontFile(const char* name, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->path().filename() == name) return it->path().string();
    }
    return {};
}

struct TScan {
    size_t Document = 0;
    unsigned Seed = 0;
    TVariant Variant;
    std::string Name;
};

struct TOutcome {
    bool Made = false;
    bool Same = false;
    std::vector<std::string> Wrong;
    TDigitCount DigitsRead;
    std::vector<std::string> WrongDigits;
    size_t Chars = 0, OursErrors = 0, BaseErrors = 0;
    size_t Lines = 0, SameLines = 0;
    double OursMs = 0, BaseMs = 0;
};

// Same records among the made scans whose variant has the trait.
template <class Trait>
std::string ShareWith(const std::vector<TScan>& scans, const std::vector<TOutcome>& outcomes, Trait trait) {
    size_t n = 0, same = 0;
    for (size_t i = 0; i < scans.size(); ++i) {
        if (!outcomes[i].Made || !trait(scans[i].Variant)) continue;
        ++n;
        same += outcomes[i].Same;
    }
    return std::to_string(same) + "/" + std::to_string(n);
}

}  // namespace

int main(int argc, char** argv) {
    int jobs = 3, seeds = 4, size = 0;
    unsigned firstSeed = 1000;
    std::string only, keep, half = "tuning", fonts, variantText;
    bool verbose = false, plain = true, records = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--jobs" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seeds" && i + 1 < argc) seeds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--half" && i + 1 < argc) half = argv[++i];
        else if (a == "--first-seed" && i + 1 < argc) firstSeed = static_cast<unsigned>(std::atol(argv[++i]));
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--fonts" && i + 1 < argc) fonts = argv[++i];
        else if (a == "--keep" && i + 1 < argc) keep = argv[++i];
        else if (a == "--verbose") verbose = true;
        else if (a == "--no-plain") plain = false;
        else if (a == "--text-only") records = false;
        else if (a == "--size" && i + 1 < argc) size = std::atoi(argv[++i]);
        else if (a == "--variant" && i + 1 < argc) variantText = argv[++i];
        else {
            std::fprintf(stderr, "usage: ocrscan_bench [--half tuning|held-out|all] [--seeds N] [--first-seed N] [--jobs N] [--only TEXT] "
                                 "[--fonts DIR] [--keep DIR] [--no-plain] [--text-only] [--verbose] [--size N] "
                                 "[--variant TEXT]\n");
            return 2;
        }
    }
    if (half != "tuning" && half != "held-out" && half != "all") {
        std::fprintf(stderr, "ocrscan_bench: --half takes tuning, held-out or all\n");
        return 2;
    }
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string pdf2txtocr = (program / "pdf2txtocr").string();
    if (fonts.empty()) fonts = (program.parent_path() / "ocrscan-fonts").string();
    std::vector<std::string> faceFiles(kFaceCount);
    for (size_t f = 0; f < kFaceCount; ++f) {
        if (!*kFaces[f].File) continue;
        faceFiles[f] = FontFile(kFaces[f].File, {fonts, "/usr/share/fonts/truetype/dejavu"});
        if (faceFiles[f].empty()) {
            std::fprintf(stderr, "ocrscan_bench: no %s in %s (bench/ocrscan/fonts.sh %s fetches the faces)\n",
                         kFaces[f].File, fonts.c_str(), fonts.c_str());
            return 2;
        }
    }

    std::vector<TDocument> docs;
    for (const TFederalSample& s : FederalSamples()) docs.push_back({s.Name, s.Pages});
    for (TDocument& d : StateAndRegionalDocuments()) docs.push_back(std::move(d));

    TTestTempDir temp;
    const std::string dir = keep.empty() ? temp.Path() : keep;
    std::filesystem::create_directories(dir);

    // Copies of even seeds are the tuning half, of odd seeds the held-out half.
    std::vector<TScan> scans;
    for (size_t i = 0; i < docs.size(); ++i) {
        if (!only.empty() && docs[i].Name.find(only) == std::string::npos) continue;
        for (int k = 0; k < seeds; ++k) {
            const unsigned seed = firstSeed + static_cast<unsigned>(i * seeds + k);
            const bool heldOut = seed % 2 == 1;
            if ((half == "tuning" && heldOut) || (half == "held-out" && !heldOut)) continue;
            const TVariant variant = VariantOf(seed);
            if (size > 0 && variant.Size != size) continue;
            if (!variantText.empty() && variant.Describe().find(variantText) == std::string::npos) continue;
            scans.push_back({i, seed, variant, docs[i].Name + "_" + std::to_string(seed)});
        }
    }

    std::vector<TOutcome> outcomes(scans.size());
    std::atomic<size_t> next{0};
    std::mutex out;
    auto worker = [&] {
        for (size_t i = next++; i < scans.size(); i = next++) {
            const TScan& s = scans[i];
            const TVariant& v = s.Variant;
            const std::string original = dir + "/" + s.Name + ".pdf";
            const std::string scan = dir + "/" + s.Name + "_scan.pdf";
            TOutcome& o = outcomes[i];
            try {
                WriteTestPdf(original, Restyled(docs[s.Document].Pages, kFaces[v.Face], faceFiles[v.Face], v.Size));
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> g(out);
                std::fprintf(stderr, "%s: %s\n", s.Name.c_str(), e.what());
                continue;
            }
            if (!WriteScannedCopy(original, scan, v.Scan, v.Clockwise, s.Seed)) {
                std::lock_guard<std::mutex> g(out);
                std::fprintf(stderr, "%s: the scan cannot be made\n", s.Name.c_str());
                continue;
            }
            o.Made = true;
            TReconhecimento layerEngine(original);
            const TCollapsedText layer(layerEngine.GetText(1, 1, false));
            const std::string originalRecord = records ? RecordOf(Recognised(original)) : std::string();
            std::string engineOcr;
            const std::string scannedRecord = records ? RecordOf(Recognised(scan, &engineOcr)) : std::string();
            o.Same = originalRecord == scannedRecord;
            o.Wrong = WrongValues(originalRecord, scannedRecord);

            const std::string ours = dir + "/" + s.Name + ".ours.txt";
            o.OursMs = RunTimed(pdf2txtocr, {"-firstpage", "1", "-lastpage", "1", "-ocr", "-lang", "por", scan, ours});
            const std::string base = dir + "/" + s.Name + ".base";
            if (plain) {
                o.BaseMs = RunTimed("pdftoppm", {"-r", "300", "-gray", "-f", "1", "-l", "1", "-singlefile", scan, base});
                o.BaseMs += RunTimed("tesseract", {base + ".pgm", base, "-l", "por"});
            }
            const TCollapsedText oursText(Utf8ToAnsi(FileText(ours)));
            std::tie(o.SameLines, o.Lines) = SameLines(layer.Raw, oursText.Raw, false);
            o.Chars = layer.Text.size();
            o.OursErrors = EditDistance(layer.Text, oursText.Text);
            o.WrongDigits = WrongDigitLines(layer, oursText, o.DigitsRead);
            if (plain) o.BaseErrors = EditDistance(layer.Text, Collapsed(Utf8ToAnsi(FileText(base + ".txt"))));
            std::lock_guard<std::mutex> g(out);
            std::printf("%-28s %-5s wrong %zu digits %zu/%zu/%zu CER %5.1f%% %5.0f ms lines %zu/%zu | plain CER %5.1f%% %5.0f ms | %s\n",
                        s.Name.c_str(), o.Same ? "same" : "DIFF", o.Wrong.size(), o.DigitsRead.Wrong,
                        o.DigitsRead.Unread, o.DigitsRead.Digits, 100.0 * o.OursErrors / std::max<size_t>(1, o.Chars),
                        o.OursMs, o.SameLines, o.Lines, 100.0 * o.BaseErrors / std::max<size_t>(1, o.Chars), o.BaseMs,
                        v.Describe().c_str());
            for (const std::string& w : o.Wrong) std::printf("    WRONG VALUE %s\n", w.c_str());
            for (const std::string& w : o.WrongDigits) std::printf("    WRONG DIGIT %s\n", w.c_str());
            if (!o.Same) {
                std::printf("    original %s\n    scan     %s\n", originalRecord.c_str(), scannedRecord.c_str());
                // Every page: the text layer against pdf2txtocr's reading
                // (the engine reads pages past the first for some kinds).
                TWkPdfDocument doc;
                std::string layerAll = layer.Raw, oursAll = oursText.Raw;
                if (doc.LoadFromFile(scan) && doc.PageCount() > 1) {
                    const std::string all = dir + "/" + s.Name + ".all.txt";
                    RunAndWait(pdf2txtocr, {"-ocr", "-lang", "por", scan, all}, "", OneThread);
                    oursAll = Utf8ToAnsi(FileText(all));
                    for (int p = 2; p <= doc.PageCount(); ++p) layerAll += "\n" + layerEngine.GetText(p, 1, false);
                }
                std::printf("%s", Differences(originalRecord, scannedRecord, layerAll, oursAll).c_str());
            }
            if (verbose) {
                std::printf("    layer: %s\n    ours:  %s\n", layer.Text.c_str(), oursText.Text.c_str());
                if (!engineOcr.empty()) std::printf("    engine: %s\n", Collapsed(engineOcr).c_str());
            }
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();

    size_t made = 0, same = 0, wrong = 0, punctuation = 0, chars = 0, oursErr = 0, baseErr = 0, lines = 0, sameLines = 0;
    TDigitCount digits;
    double oursMs = 0, baseMs = 0;
    for (const TOutcome& o : outcomes) {
        if (!o.Made) continue;
        ++made;
        same += o.Same;
        wrong += o.Wrong.size();
        punctuation += static_cast<size_t>(std::count_if(o.Wrong.begin(), o.Wrong.end(), PunctuationOnly));
        chars += o.Chars;
        oursErr += o.OursErrors;
        baseErr += o.BaseErrors;
        lines += o.Lines;
        sameLines += o.SameLines;
        digits.Digits += o.DigitsRead.Digits;
        digits.Wrong += o.DigitsRead.Wrong;
        digits.Unread += o.DigitsRead.Unread;
        oursMs += o.OursMs;
        baseMs += o.BaseMs;
    }
    const double n = static_cast<double>(std::max<size_t>(1, made));
    std::printf("\n%s half: %zu scans of %zu documents (%d seeds each from %u, both halves)\n",
                half == "all" ? "every" : half.c_str(), made, docs.size(), seeds, firstSeed);
    if (records) {
        std::printf("same record as the original: %zu of %zu (%.1f%%)\n", same, made, 100.0 * same / n);
        std::printf("  by strength:");
        for (int k = 0; k < 3; ++k)
            std::printf(" %s %s", ScanStrengths[k].Name,
                        ShareWith(scans, outcomes, [k](const TVariant& v) { return v.Strength == k; }).c_str());
        std::printf("\n  by size:");
        for (int pt = 7; pt <= 12; ++pt)
            std::printf(" %dpt %s", pt, ShareWith(scans, outcomes, [pt](const TVariant& v) { return v.Size == pt; }).c_str());
        std::printf("\n  by face:");
        for (size_t f = 0; f < kFaceCount; ++f)
            std::printf(" %s %s", kFaces[f].Name, ShareWith(scans, outcomes, [f](const TVariant& v) { return v.Face == f; }).c_str());
        std::printf("\n  with: blur %s, 200 dpi %s, lighter print %s, coarse JPEG %s, none of these %s\n",
                    ShareWith(scans, outcomes, [](const TVariant& v) { return v.Blurred; }).c_str(),
                    ShareWith(scans, outcomes, [](const TVariant& v) { return v.LowDpi; }).c_str(),
                    ShareWith(scans, outcomes, [](const TVariant& v) { return v.Lighter; }).c_str(),
                    ShareWith(scans, outcomes, [](const TVariant& v) { return v.Coarse; }).c_str(),
                    ShareWith(scans, outcomes,
                              [](const TVariant& v) { return !v.Blurred && !v.LowDpi && !v.Lighter && !v.Coarse; })
                        .c_str());
        std::printf("wrong values (record fields present and different from the original's): %zu, of which %zu differ "
                    "only in punctuation\n",
                    wrong, punctuation);
    }
    std::printf("digits of page 1 (pdf2txtocr against the text layer): %zu, wrong %zu (%.1f in 10,000), unread %zu (%.2f%%)\n",
                digits.Digits, digits.Wrong, 10000.0 * digits.Wrong / std::max<size_t>(1, digits.Digits), digits.Unread,
                100.0 * digits.Unread / std::max<size_t>(1, digits.Digits));
    std::printf("character error rate, page 1: pdf2txtocr %.2f%%", 100.0 * oursErr / std::max<size_t>(1, chars));
    if (plain) std::printf(", pdftoppm + tesseract %.2f%%", 100.0 * baseErr / std::max<size_t>(1, chars));
    std::printf("\ntext layer lines given identically by pdf2txtocr: %zu of %zu (%.1f%%)\n", sameLines, lines,
                100.0 * sameLines / std::max<size_t>(1, lines));
    std::printf("OCR time per page (scans run side by side, %d at a time): pdf2txtocr %.0f ms", jobs, oursMs / n);
    if (plain) std::printf(", pdftoppm + tesseract %.0f ms (ratio %.2f)", baseMs / n, baseMs > 0 ? oursMs / baseMs : 0.0);
    std::printf("\n");
    return 0;
}
