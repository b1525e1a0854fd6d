// Keyword scoring and OCR pattern building, the hot path of the classifier.
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "pdf/WkPdfDocument.h"
#include "regex/WkRegExpr.h"
#include "TestPdf.h"
#include "TestTempDir.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A page of 300 lines of the kind a declaration receipt has.
std::string PageText(int variant = 0) {
    std::string text = "Documento " + std::to_string(variant) + "\r\n";
    for (int i = 0; i < 300; ++i) {
        text += "  Linha " + std::to_string(i) + " RECIBO DE ENTREGA DA DECLARACAO  CNPJ 12.345.678/0001-95   " +
                "Valor R$ 1.234,56  Data 31/12/2020 " + (i % 7 == 0 ? "Secretaria da Fazenda" : "contribuinte") +
                "\r\n";
    }
    return text;
}

// 40 keywords: a few found literally, most only through their patterns or not at all.
std::vector<std::string> Keywords() {
    std::vector<std::string> k = {"RECIBO", "ENTREGA", "DECLARACAO", "CNPJ", "\\Data (\\d{2})/(\\d{2})",
                                  "Secretaria", "Fazenda", "\\Valor R\\$"};
    const char* absent[] = {"DIRF", "DCTF", "DEFIS", "DIMOB", "DMED", "ESCRITURACAO CONTABIL DIGITAL",
                            "EFD CONTRIBUICOES", "SIMPLES NACIONAL", "DOCUMENTO DE ARRECADACAO",
                            "GUIA DE RECOLHIMENTO", "Receita Federal", "Previdencia Social", "Ministerio",
                            "Estado de Sao Paulo", "ICMS ST", "SUBSTITUICAO TRIBUTARIA", "Nota Fiscal",
                            "Prefeitura", "Municipio", "Tomador", "Prestador", "Encerramento", "Competencia",
                            "Totalizadores", "Retorno", "Apuracao", "Informacoes", "Declaracao Anual",
                            "Periodo", "Transmissao", "Autenticacao", "Protocolo"};
    for (const char* a : absent) k.push_back(a);
    return k;
}

// Every iteration scores a different page (as every document is), so only
// the compiled patterns carry over from one iteration to the next.
void BM_KeywordScore_300Lines_40Keywords(benchmark::State& state) {
    const std::string texts[2] = {PageText(0), PageText(1)};
    const auto keywords = Keywords();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(KeywordScore(keywords, texts[i++ & 1]));
    state.SetLabel("cache warm");
}
BENCHMARK(BM_KeywordScore_300Lines_40Keywords)->Unit(benchmark::kMicrosecond);

void BM_KeywordScore_300Lines_40Keywords_Cold(benchmark::State& state) {
    const std::string texts[2] = {PageText(0), PageText(1)};
    const auto keywords = Keywords();
    int i = 0;
    for (auto _ : state) {
        ClearRegExprCache();
        benchmark::DoNotOptimize(KeywordScore(keywords, texts[i++ & 1]));
    }
    state.SetLabel("cache cold");
}
BENCHMARK(BM_KeywordScore_300Lines_40Keywords_Cold)->Unit(benchmark::kMicrosecond);

const char* const kWord20 = "ESCRITURACAOCONTABIL";

void BM_BuildOcrRegex_20Letters(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BuildOcrRegex(kWord20, 0, true));
}
BENCHMARK(BM_BuildOcrRegex_20Letters)->Unit(benchmark::kMicrosecond);

// Building the pattern and running it once on a short text: the compile is
// paid every time with a cold cache, once with a warm one.
void BM_BuildOcrRegexAndMatch_20Letters_Warm(benchmark::State& state) {
    const std::string text = "ESCRITURACA0 CONTABIL DIGITAL";
    for (auto _ : state) benchmark::DoNotOptimize(ExecRegExpr(BuildOcrRegex(kWord20, 0, true), text));
}
BENCHMARK(BM_BuildOcrRegexAndMatch_20Letters_Warm)->Unit(benchmark::kMicrosecond);

void BM_BuildOcrRegexAndMatch_20Letters_Cold(benchmark::State& state) {
    const std::string text = "ESCRITURACA0 CONTABIL DIGITAL";
    for (auto _ : state) {
        ClearRegExprCache();
        benchmark::DoNotOptimize(ExecRegExpr(BuildOcrRegex(kWord20, 0, true), text));
    }
}
BENCHMARK(BM_BuildOcrRegexAndMatch_20Letters_Cold)->Unit(benchmark::kMicrosecond);

// For scale: poppler reading the words of a page that carries the same 300
// lines, the step that precedes every classification.
void BM_Reference_PopplerPageWords_300Lines(benchmark::State& state) {
    TTestTempDir dir;
    const std::string pdf = dir.File("page.pdf");
    TTestPdfPage page;
    page.Height = 300 * 10 + 40;
    std::string text = PageText();
    for (int line = 0; line < 300; ++line) {
        const size_t end = text.find("\r\n");
        page.Texts.push_back({20, page.Height - 20 - line * 10.0, 6, text.substr(0, end)});
        text.erase(0, end + 2);
    }
    WriteTestPdf(pdf, {page});
    for (auto _ : state) {
        TWkPdfDocument doc;
        doc.LoadFromFile(pdf);
        doc.SelectPage(1);
        benchmark::DoNotOptimize(doc.PageTextRuns());
    }
}
BENCHMARK(BM_Reference_PopplerPageWords_300Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
