// The resolution of a scanned page, learnt from the one image that covers
// it; every other page gives 0 (unknown).
#include "ScannedPdf.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "pdf/WkPdfDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An inline grey image of width by height pixels drawn over the rectangle
// w by h points at x, y.
std::string InlineImage(int width, int height, double x, double y, double w, double h) {
    // The cm matrix scales the unit square to w by h points at x, y. Between ID and EI come width
    // times height bytes of 0x80, one per pixel at 8 bits of grey.
    return "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " " + std::to_string(x) + " " +
           std::to_string(y) + " cm BI /W " + std::to_string(width) + " /H " + std::to_string(height) +
           " /CS /G /BPC 8 ID " + std::string(static_cast<size_t>(width) * height, '\x80') + " EI Q\n";
}

// Gives -1 when the file does not load or has no first page, which keeps load failures apart from
// the 0 that means unknown.
double ResolutionOfPage(const std::string& pdf) {
    TWkPdfDocument doc;
    if (!doc.LoadFromFile(pdf) || !doc.SelectPage(1)) return -1;
    return doc.ScanResolution();
}

TEST(PdfScanResolution, ScannedCopiesGiveTheScansResolution) {
    TTestTempDir dir;
    const std::string original = dir.File("original.pdf");
    WriteTestPdf(original, {TextLinesPage({"RECEITA FEDERAL", "CNPJ: 11.222.333/0001-81", "PERIODO 01/2024"})});
    for (const int dpi : {200, 300}) {
        SCOPED_TRACE(dpi);
        // Starts from the second ScanStrengths entry and changes only its Dpi.
        TScanDegradation scan = ScanStrengths[1];
        scan.Dpi = dpi;
        const std::string copy = dir.File("scan" + std::to_string(dpi) + ".pdf");
        ASSERT_TRUE(WriteScannedCopy(original, copy, scan, true, 7));
        // The result must lie within one dot per inch of the resolution the copy was written at.
        EXPECT_NEAR(ResolutionOfPage(copy), dpi, 1);
    }
    EXPECT_EQ(ResolutionOfPage(original), 0) << "a page of text";
}

// Resolution is pixels over inches. 40 pixels over 144 points, which is two inches, give 20, and
// so do 44 pixels over 158.4 points. 40 rows over 72 points would give 40 down the page against 20
// across it, and that case expects 0, as do a bare quarter, a second image and no image at all.
TEST(PdfScanResolution, OnlyOneImageCoveringThePageCounts) {
    struct TCase {
        const char* What;
        std::string Content;
        int Rotate;
        double Dpi;
    };
    // The page is 144 by 72 points, two inches by one.
    const std::vector<TCase> cases = {
        {"covering", InlineImage(40, 20, 0, 0, 144, 72), 0, 20},
        {"a little larger than the page", InlineImage(44, 22, -7.2, -3.6, 158.4, 79.2), 0, 20},
        {"on a page turned by a quarter", InlineImage(40, 20, 0, 0, 144, 72), 90, 20},
        {"a quarter of the page bare", InlineImage(30, 20, 36, 0, 108, 72), 0, 0},
        {"stretched down the page", InlineImage(40, 40, 0, 0, 144, 72), 0, 0},
        {"two images", InlineImage(40, 20, 0, 0, 144, 72) + InlineImage(4, 4, 10, 10, 10, 10), 0, 0},
        {"no image", "0 0 144 72 re f\n", 0, 0},
    };
    TTestTempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTestPdfPage page;
        page.Width = 144;
        page.Height = 72;
        page.Rotate = c.Rotate;
        page.Content = c.Content;
        const std::string pdf = dir.File("page.pdf");
        WriteTestPdf(pdf, {page});
        // The tolerance of 0.01 checks the computed value itself, not merely a rounded one.
        EXPECT_NEAR(ResolutionOfPage(pdf), c.Dpi, 0.01);
    }
    // A document with nothing loaded gives 0 rather than failing.
    TWkPdfDocument none;
    EXPECT_EQ(none.ScanResolution(), 0) << "no document";
}

}  // namespace
