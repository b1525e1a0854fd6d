#pragma once
// The PDF document behind recognition's page text and the OCR programs'
// page images: load by file name, page count, select a page, the page's size,
// the text runs it draws and a rendered bitmap of it. Text comes from
// poppler's core output-device interface (no font files are looked up);
// rendering goes through poppler-cpp. poppler's own error printing is off.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One string shown by a text operator (Tj, ', ", or one string of a TJ
// array), as the page draws it. Geometry is in the run's text space, mapped
// to the page (points, y growing upward from the bottom-left corner of the
// page frame that PageSize describes) by Matrix a b c d e f:
// x' = a*x + c*y + e, y' = b*x + d*y + f.
struct TPdfTextRun {
    std::u16string Text;
    std::vector<double> CharX;  // text-space x of every UTF-16 unit of Text
    double X = 0;               // start x
    double Width = 0;           // advance width
    double Y = 0;               // bottom y (the font's descent below the baseline)
    double Height = 0;          // descent to ascent
    double Matrix[6] = {1, 0, 0, 1, 0, 0};
    double FontSize = 0;        // effective size on the page, points
    std::string FontName;
    uint32_t Color = 0;         // fill colour, 0xRRGGBB
    bool MayJoin = true;        // may join an earlier run's block
};

// Receives the runs of a page in drawing order; it may move from the run.
using TPdfTextRunSink = std::function<void(TPdfTextRun& run)>;

struct TPdfPageSize {
    double Width = 612;
    double Height = 792;
};

// An 8-bit grey bitmap, rows top to bottom.
struct TPdfGrayImage {
    int Width = 0;
    int Height = 0;
    int BytesPerRow = 0;
    std::vector<uint8_t> Pixels;
};

// The bytes of a PDF with every cross-reference subsection count ("xref",
// then "first count" lines) that claims more entries than the rest of the
// file could hold cut to what it could hold, written in the same number of
// digits so that no offset moves; empty when no count needs cutting. poppler
// sizes its table of objects for a subsection's count before it reads an
// entry: a damaged or hostile count of millions in a file of a few
// kilobytes took seconds and a gigabyte to open, for a table it then found
// broken and rebuilt from the objects. With the count cut it reads the
// entries that are there and rebuilds the same way.
std::string WithXrefCountsThatFit(std::string_view pdf);

class TWkPdfDocument {
public:
    TWkPdfDocument();
    ~TWkPdfDocument();
    TWkPdfDocument(const TWkPdfDocument&) = delete;
    TWkPdfDocument& operator=(const TWkPdfDocument&) = delete;

    // Opens the file (a path in the file system's own bytes) with no
    // password; false when it cannot be read as an unlocked PDF.
    bool LoadFromFile(const std::string& path);
    bool Loaded() const;
    int PageCount() const;              // 0 when nothing is loaded

    // 1-based; false (and no page selected) when the page does not exist.
    bool SelectPage(int page);
    int SelectedPage() const { return page_; }

    // Size of the selected page: the absolute extent of its media box (612
    // by 792 when there is none), width and height exchanged when the page
    // is displayed turned by a quarter, since the runs are given in the
    // displayed frame.
    TPdfPageSize PageSize() const;

    // Draws the selected page's text and hands every run to the sink, in
    // drawing order; false when no page is selected. The drawing stops, and
    // the page keeps the runs drawn so far, when more than kMaxStateDepth
    // graphics states are open at once or the page takes longer than the
    // page time limit.
    bool DrawPageText(const TPdfTextRunSink& sink) const;
    static constexpr int kMaxStateDepth = 4096;
    void SetPageTimeLimit(std::chrono::milliseconds limit) { pageTimeLimit_ = limit; }

    // The same runs gathered in a list; empty when no page is selected or
    // the page has no text.
    std::vector<TPdfTextRun> PageTextRuns() const;

    // Renders the selected page at the given resolution, turned clockwise
    // by rotateDegrees (0, 90, 180 or 270); false when there is no page or
    // its text drawing would be stopped (see DrawPageText).
    bool RenderPage(double dpi, int rotateDegrees, TPdfGrayImage& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    int page_ = 0;
    std::chrono::milliseconds pageTimeLimit_{60000};
};
