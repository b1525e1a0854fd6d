// Page text against poppler's own tools, side by side in one run:
//  - text layer: GetText(1, 1) against `pdftotext -layout` on the same file;
//  - OCR of one page: GetText(1, 2) (pdf2txtocr) against `pdftoppm -r 300`
//    followed by `tesseract -l por` on that page.
// Each iteration runs both; the counters give their mean times and ratio.
#include "ControleUtils.h"
#include "KivUtils.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "pagetext/DocumentText.h"
#include "pagetext/PDFTextFunnel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A one-page declaration-like form: a heading, label/value pairs in two
// columns and a table of figures.
TTestPdfPage FormPage(bool scanned) {
    TTestPdfPage p;
    p.ImageOnly = scanned;
    p.Texts.push_back({60, 790, 14, "RECIBO DE ENTREGA DE DECLARAÇÃO"});
    p.Texts.push_back({60, 770, 10, "Declaração de Débitos e Créditos Tributários Federais"});
    double y = 740;
    for (int i = 0; i < 12; ++i, y -= 14) {
        p.Texts.push_back({60, y, 9, "Campo " + std::to_string(i + 1) + " da declaração:"});
        p.Texts.push_back({220, y, 9, "12.345.678/0001-" + std::to_string(10 + i)});
        p.Texts.push_back({340, y, 9, "Período de apuração"});
        p.Texts.push_back({470, y, 9, std::to_string(1 + i % 12) + "/2024"});
    }
    y -= 10;
    for (int i = 0; i < 30; ++i, y -= 12) {
        p.Texts.push_back({60, y, 8, "Código " + std::to_string(1000 + i * 7)});
        p.Texts.push_back({150, y, 8, "Imposto sobre a renda retido na fonte"});
        p.Texts.push_back({380, y, 8, std::to_string(100 + i * 13) + "," + std::to_string(10 + i)});
        p.Texts.push_back({470, y, 8, "pago em 20/0" + std::to_string(1 + i % 9) + "/2024"});
    }
    return p;
}

// A crowded page: 110 lines of ten small cells (3300 words).
TTestPdfPage DensePage() {
    TTestPdfPage p;
    double y = 800;
    for (int i = 0; i < 110; ++i, y -= 7)
        for (int c = 0; c < 10; ++c)
            p.Texts.push_back({30 + c * 55.0, y, 6, "v" + std::to_string(i) + " c" + std::to_string(c) + " ok"});
    return p;
}

struct Files {
    TTestTempDir dir;
    std::string text, dense, scan;
    Files() {
        text = dir.File("form.pdf");
        dense = dir.File("dense.pdf");
        scan = dir.File("scan.pdf");
        WriteTestPdf(text, {FormPage(false)});
        WriteTestPdf(dense, {DensePage()});
        WriteTestPdf(scan, {FormPage(true)});
    }
};

Files& Shared() {
    static Files files;
    return files;
}

void Report(benchmark::State& state, double ours, double theirs) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["ref_ms"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

void BM_TextLayerVsPdftotext(benchmark::State& state) {
    Files& f = Shared();
    const std::string& pdf = state.range(0) == 0 ? f.text : f.dense;
    const std::string out = f.dir.File("pdftotext.txt");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        TDocumentText doc(pdf);
        benchmark::DoNotOptimize(doc.GetText(1, 1, false));
        auto t1 = Clock::now();
        if (RunAndWait("pdftotext", {"-layout", "-f", "1", "-l", "1", pdf, out}, "") != 0)
            state.SkipWithError("pdftotext failed");
        auto t2 = Clock::now();
        ours += Ms(t0, t1);
        theirs += Ms(t1, t2);
    }
    Report(state, ours, theirs);
}

void BM_OcrVsPdftoppmTesseract(benchmark::State& state) {
    Files& f = Shared();
    SetProgramFolder(PROGRAM_DIR);
    const std::string root = f.dir.File("page");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        TDocumentText doc(f.scan);
        std::string text = doc.GetText(1, 2, false);
        auto t1 = Clock::now();
        if (text.empty()) state.SkipWithError("no OCR text");
        if (RunAndWait("pdftoppm", {"-r", "300", "-f", "1", "-l", "1", "-singlefile", f.scan, root}, "") != 0 ||
            RunAndWait("tesseract", {root + ".ppm", root, "-l", "por"}, "") != 0)
            state.SkipWithError("pdftoppm or tesseract failed");
        auto t2 = Clock::now();
        ours += Ms(t0, t1);
        theirs += Ms(t1, t2);
    }
    Report(state, ours, theirs);
}

// The layout alone on floods of runs that a hostile page can hand over,
// each past the layout's bounds: 0: tiny words side by side on one baseline
// (every run a block of its own, one chain); 1: a word on every row of a
// 20,000-point page (ten thousand lines to chain onto); 2: runs of a
// 1e300-point font (each joins the first block); 3: words 3 points apart on
// a 2^32-point page. Counters: blocks kept, output characters and the widest
// grid line, against a normal page's 476 cells.
void BM_LayoutHostileRuns(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    size_t blocks = 0, output = 0, cells = 0;
    for (auto _ : state) {
        TPDFTextFunnel f(mode == 3 ? 4294967296.0 : 595, mode == 1 ? 20000 : 842);
        TPdfTextFunnelRun r;
        r.Text = u"a";
        for (int i = 0; i < 60000; ++i) {
            switch (mode) {
                case 0: r.X = i * 0.01; r.Y = 400; r.Width = r.Height = r.FontSize = 0.001; break;
                case 1: r.X = 5; r.Y = 20000 - i; r.Width = 1; r.Height = 0.4; r.FontSize = 0.1; break;
                case 2: r.X = (i % 7) * 80; r.Y = 400; r.Width = 1; r.Height = 100; r.FontSize = 1e300; break;
                default: r.X = i * 3.0; r.Y = 400 + (i % 100); r.Width = 1; r.Height = 1; r.FontSize = 1; break;
            }
            f.AddRun(r);
        }
        output = f.Layout().size();
        blocks = f.Blocks().size();
        cells = f.GridCellsUsed();
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["output_chars"] = static_cast<double>(output);
    state.counters["grid_cells"] = static_cast<double>(cells);
}

}  // namespace

BENCHMARK(BM_LayoutHostileRuns)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
// 0: the form page, 1: the crowded page
BENCHMARK(BM_TextLayerVsPdftotext)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OcrVsPdftoppmTesseract)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
