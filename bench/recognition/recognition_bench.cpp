// Recognition of a one-page text-layer PDF against `pdftotext -layout` on the
// same file, side by side in one run. The engine runs as the agent runs it
// (declarations, every PDF rule scored) plus one custom rule that makes the
// document complete from its text layer, so no OCR program is started.
#include "FederalSamples.h"
#include "KivUtils.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "engine/Reconhecimento.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
// Milliseconds between two steady-clock readings as a double, so sub-millisecond steps still add
// up over many iterations.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A delivery receipt with a header, identification block and a summary table.
TTestPdfPage ReceiptPage() {
    TTestPdfPage p;
    p.Texts.push_back({60, 800, 13, "MINISTÉRIO DA ECONOMIA - SECRETARIA ESPECIAL DA RECEITA FEDERAL"});
    // The five protocol words on this line are the keywords Rule() looks for, so this line is what
    // lets the custom rule match the page.
    p.Texts.push_back({60, 782, 11, "RECIBO DE ENTREGA DA DECLARAÇÃO - PROTOCOLO ALFA BRAVO CHARLIE DELTA ECHO"});
    p.Texts.push_back({60, 760, 9, "CNPJ: 11.222.333/0001-81"});
    // "PERIODO" is the label Rule() gives as PeriodLabelBefore, so the date that follows it on
    // this baseline is where a period is taken from.
    p.Texts.push_back({300, 760, 9, "PERIODO 31/01/2024"});
    p.Texts.push_back({60, 746, 9, "Nome empresarial: COMERCIO DE EXEMPLO LTDA"});
    double y = 720;
    // 36 rows 13 points apart put y from 720 down to 265, above the footer that starts at 230, so
    // no table row shares a baseline with the footer.
    for (int i = 0; i < 36; ++i, y -= 13) {
        p.Texts.push_back({60, y, 8, "Grupo " + std::to_string(i + 1)});
        p.Texts.push_back({130, y, 8, "Débitos apurados no período de referência"});
        p.Texts.push_back({360, y, 8, std::to_string(1000 + i * 37) + "," + std::to_string(10 + i)});
        p.Texts.push_back({460, y, 8, "Situação: ativa"});
    }
    p.Texts.push_back({60, 230, 9, "Declaração recebida via Internet pelo Agente Receptor SERPRO"});
    p.Texts.push_back({60, 216, 9, "em 10/02/2024 às 09:08:07"});
    p.Texts.push_back({60, 202, 9, "Número do recibo: 12.34.56.78.90-12"});
    return p;
}

// These values must stay in step with ReceiptPage's text; changing one side alone makes the kind
// check after the loop fail and the benchmark skip.
std::unique_ptr<TRuleDeclaration> Rule() {
    auto r = std::make_unique<TRuleDeclaration>();
    r->Data.Keywords = {"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
    r->Data.DocumentSearch = "S";
    r->Data.PeriodLabelBefore = "PERIODO";
    r->Data.PeriodFormat = 1;
    return r;
}

void BM_RecognitionVsPdftotext(benchmark::State& state) {
    // The PDF is written once, before the timed loop, so writing it never counts toward either
    // side's time.
    TTestTempDir dir;
    const std::string file = dir.File("receipt.pdf"), out = dir.File("pdftotext.txt");
    WriteTestPdf(file, {ReceiptPage()});
    double ours = 0, theirs = 0;
    int kind = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Construction, options and the rule are all inside the t0–t1 span, so setup cost is part
        // of "ours".
        TReconhecimento engine(file);
        engine.SetOptions(ooDeclarations | ooDynamicRules);
        // A new rule is built each iteration because Add receives it as a std::unique_ptr, which
        // moves into the call.
        engine.DynamicRules.Add(Rule());
        engine.Execute();
        kind = engine.Guia.TipoGuia;
        auto t1 = Clock::now();
        if (RunAndWait("pdftotext", {"-layout", "-f", "1", "-l", "1", file, out}, "") != 0)
            state.SkipWithError("pdftotext failed");
        auto t2 = Clock::now();
        ours += Ms(t0, t1);
        theirs += Ms(t1, t2);
    }
    // Only the kind from the last iteration is checked; a mismatch marks the whole run as failed
    // while the counters below are still set.
    if (kind != 68) state.SkipWithError("the page was not recognised from its text layer");
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["ref_ms"] = theirs / n;
    // A ratio above 1 means the engine took longer than pdftotext; it is 0 when the reference time
    // is 0, which avoids a division by zero.
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

// The sixteen federal declarations and receipts, each recognised as the agent
// does (declarations only), against `pdftotext -layout` on the same files.
void BM_FederalSetVsPdftotext(benchmark::State& state) {
    TTestTempDir dir;
    const std::vector<std::string> files = WriteFederalSamples(dir.Path());
    const std::string out = dir.File("pdftotext.txt");
    double ours = 0, theirs = 0;
    size_t recognised = 0;
    for (auto _ : state) {
        // Reset every iteration, so after the loop it holds only the last pass's count.
        recognised = 0;
        auto t0 = Clock::now();
        for (size_t i = 0; i < files.size(); ++i) {
            TReconhecimento engine(files[i]);
            engine.SetOptions(ooDeclarations);
            engine.Execute();
            // A sample counts only when its kind matches the expected entry at the same index and
            // OcrEngine is 0; the bool adds as 0 or 1.
            recognised += engine.Guia.TipoGuia == FederalSamples()[i].Kind && engine.OcrEngine == 0;
        }
        auto t1 = Clock::now();
        // Without -f/-l, pdftotext converts every page of each file, and each run overwrites the
        // same output file.
        for (const std::string& f : files)
            if (RunAndWait("pdftotext", {"-layout", f, out}, "") != 0) state.SkipWithError("pdftotext failed");
        auto t2 = Clock::now();
        ours += Ms(t0, t1);
        theirs += Ms(t1, t2);
    }
    if (recognised != files.size()) state.SkipWithError("a sample was not recognised from its text layer");
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["ref_ms"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

// MinTime(2.0) repeats each benchmark until at least two seconds have run, and the counters divide
// by that iteration count.
BENCHMARK(BM_FederalSetVsPdftotext)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecognitionVsPdftotext)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
