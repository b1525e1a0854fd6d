// Keyword scoring and OCR pattern building, the hot path of the classifier.
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "regex/WkRegExpr.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A page of 300 lines of the kind a declaration receipt has.
std::string PageText() {
    std::string text;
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

void BM_KeywordScore_300Lines_40Keywords(benchmark::State& state) {
    const std::string text = PageText();
    const auto keywords = Keywords();
    for (auto _ : state) benchmark::DoNotOptimize(KeywordScore(keywords, text));
    state.SetLabel("cache warm");
}
BENCHMARK(BM_KeywordScore_300Lines_40Keywords)->Unit(benchmark::kMicrosecond);

void BM_KeywordScore_300Lines_40Keywords_Cold(benchmark::State& state) {
    const std::string text = PageText();
    const auto keywords = Keywords();
    for (auto _ : state) {
        ClearRegExprCache();
        benchmark::DoNotOptimize(KeywordScore(keywords, text));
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

}  // namespace
