// Page text against poppler's own tools, side by side in one run:
//  - text layer: GetText(1, 1) against `pdftotext -layout` on the same file;
//  - OCR of one page: GetText(1, 2) (pdf2txtocr) against `pdftoppm -r 300`
//    followed by `tesseract -l por` on that page.
// Each iteration runs both; the counters give their mean times and ratio.
// Then the layout alone: on crowded pages of growing size (time and memory
// per run, against a page of 5,000 runs), and on floods of hostile runs.
#include "ControleUtils.h"
#include "KivUtils.h"
#include "LayoutPages.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "pagetext/DocumentText.h"
#include "pagetext/PDFTextFunnel.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

// Every allocation of the program is counted, so that a step's peak of
// memory in use can be read (PeakBytesOf).
namespace {
std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

void* Counted(void* p) {
    if (!p) return p;
    const size_t now = liveBytes += malloc_usable_size(p);
    size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Uncount(void* p) {
    if (p) liveBytes -= malloc_usable_size(p);
}
}  // namespace

// (free is called from our own operator delete on what our operator new got
// from malloc.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    if (void* p = Counted(std::malloc(n ? n : 1))) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Counted(std::malloc(n ? n : 1)); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Counted(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept {
    Uncount(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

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

// The most bytes in use at once while step ran, beyond those in use before.
template <class Step>
size_t PeakBytesOf(const Step& step) {
    const size_t before = liveBytes.load();
    peakBytes = before;
    step();
    return peakBytes.load() - before;
}

// The layout of crowded pages, laid out as the layout rules give them
// (LayoutPages.h): a statement drawn glyph by glyph (lines of 500
// one-character runs) and lines of 1,000 words too far apart to join, each
// at 5,000 runs and large (100,000 glyphs, 50 lines of 1,000 words). Each
// iteration lays out the four pages in turn. Counters per page: time and
// peak bytes per run, and whether the text was exact; then each large page's
// time per run against either page of 5,000 runs.
void BM_LayoutCrowdedPages(benchmark::State& state) {
    const char* names[] = {"glyphs_5k", "glyphs_100k", "words_5k", "words_50k"};
    const TLayoutPage pages[] = {GlyphByGlyphPage(10, 500), GlyphByGlyphPage(200, 500), SeparateWordsPage(5, 1000),
                                 SeparateWordsPage(50, 1000)};
    double ms[4] = {};
    bool exact[4] = {true, true, true, true};
    for (auto _ : state) {
        for (int p = 0; p < 4; ++p) {
            const auto t0 = Clock::now();
            const std::u16string out = LayOut(pages[p]);
            ms[p] += Ms(t0, Clock::now());
            exact[p] = exact[p] && out == pages[p].Text;
        }
    }
    double perRun[4];
    for (int p = 0; p < 4; ++p) {
        const double runs = static_cast<double>(pages[p].Runs.size());
        perRun[p] = ms[p] / static_cast<double>(state.iterations()) / runs;
        state.counters[std::string(names[p]) + "_us_per_run"] = perRun[p] * 1000;
        state.counters[std::string(names[p]) + "_exact"] = exact[p];
        const size_t peak = PeakBytesOf([&pages, p] { benchmark::DoNotOptimize(LayOut(pages[p])); });
        state.counters[std::string(names[p]) + "_peak_bytes_per_run"] = static_cast<double>(peak) / runs;
    }
    state.counters["glyphs_100k_vs_glyphs_5k"] = perRun[1] / perRun[0];
    state.counters["glyphs_100k_vs_words_5k"] = perRun[1] / perRun[2];
    state.counters["words_50k_vs_words_5k"] = perRun[3] / perRun[2];
    state.counters["words_50k_vs_glyphs_5k"] = perRun[3] / perRun[0];
}

// The layout alone on floods of 250,000 runs that a hostile page can hand
// over: 0: tiny words side by side on one baseline (every run a block of its own,
// one chain); 1: a word on every row of a 20,000-point page (ten thousand
// lines to chain onto); 2: runs of a 1e300-point font (each joins the first
// block); 3: words 3 points apart on a 2^32-point page; 4: runs of a 0-point
// font all at one spot (none may join); 5: runs of a millionth of a point
// stacked two millionths apart (a block each, all at one place to the eye);
// 6: words drawn right to left along one baseline. Counters: blocks kept
// (at most kMaxBlocks), output characters, the widest grid line (against a
// normal page's 476 cells) and the most memory in use at once.
void BM_LayoutHostileRuns(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    size_t blocks = 0, output = 0, cells = 0;
    const auto layOut = [&] {
        TPDFTextFunnel f(mode == 3 ? 4294967296.0 : 595, mode == 1 ? 20000 : 842);
        TPdfTextFunnelRun r;
        r.Text.assign(1, u'a');
        for (int i = 0; i < 250000; ++i) {
            switch (mode) {
                case 0: r.X = i * 0.01; r.Y = 400; r.Width = r.Height = r.FontSize = 0.001; break;
                case 1: r.X = 5; r.Y = 20000 - i; r.Width = 1; r.Height = 0.4; r.FontSize = 0.1; break;
                case 2: r.X = (i % 7) * 80; r.Y = 400; r.Width = 1; r.Height = 100; r.FontSize = 1e300; break;
                case 3: r.X = i * 3.0; r.Y = 400 + (i % 100); r.Width = 1; r.Height = 1; r.FontSize = 1; break;
                case 4: r.X = 100; r.Y = 400; r.Width = 1; r.Height = 1; r.FontSize = 0; break;
                case 5: r.X = 100; r.Y = 400 + i * 2e-6; r.Width = 0; r.Height = 1e-6; r.FontSize = 1e-6; break;
                default: r.X = 600000 - i * 10.0; r.Y = 400; r.Width = 3; r.Height = 5; r.FontSize = 4; break;
            }
            f.AddRun(r);
        }
        output = f.Layout().size();
        blocks = f.Blocks().size();
        cells = f.GridCellsUsed();
    };
    for (auto _ : state) layOut();
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["output_chars"] = static_cast<double>(output);
    state.counters["grid_cells"] = static_cast<double>(cells);
    state.counters["peak_mb"] = static_cast<double>(PeakBytesOf(layOut)) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_LayoutCrowdedPages)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LayoutHostileRuns)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);
// 0: the form page, 1: the crowded page
BENCHMARK(BM_TextLayerVsPdftotext)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OcrVsPdftoppmTesseract)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
