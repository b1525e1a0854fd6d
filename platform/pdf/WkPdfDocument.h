#pragma once
// The PDF document behind recognition's page text and the OCR programs'
// page images: load by file name, page count, select a page, the page's size,
// its positioned words and a rendered bitmap of it. Built on poppler-cpp,
// whose own error printing is switched off.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One positioned piece of text of a page, in page points with y growing
// upward from the bottom edge of the page frame that PageSize describes.
struct TPdfTextRun {
    std::u16string Text;
    double Left = 0;     // x of the left edge
    double Bottom = 0;   // y of the bottom edge
    double Width = 0;    // advance width
    double Height = 0;
    double FontSize = 0; // effective size on the page, points
    int Rotation = 0;    // 0..3, quarter turns of the writing direction
};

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

    // The selected page's words in reading order; empty when no page is
    // selected or the page has no text.
    std::vector<TPdfTextRun> PageTextRuns() const;

    // Renders the selected page at the given resolution, turned clockwise
    // by rotateDegrees (0, 90, 180 or 270); false when there is no page.
    bool RenderPage(double dpi, int rotateDegrees, TPdfGrayImage& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    int page_ = 0;
};
