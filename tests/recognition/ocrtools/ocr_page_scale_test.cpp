// Which scanned pages are enlarged before they are read, and by how much.
#include "GrayPix.h"
#include "OcrPage.h"
#include "ScannedPdf.h"
#include "TestPdf.h"
#include "TestTempDir.h"

#include "pdf/WkPdfDocument.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <string>

namespace {

// A form of eight lines of print at size points in Helvetica, as a
// picture without a text layer.
TTestPdfPage FormPage(double size) {
    TTestPdfPage page;
    page.Width = 420;
    page.Height = 300;
    page.ImageOnly = true;
    for (int i = 0; i < 8; ++i)
        page.Texts.push_back({20, 280.0 - 2 * size * i, size, "CNPJ: 11.222.333/0001-81 Data 10/04/2024 RECIBO"});
    return page;
}

// The scale at which CleanScannedPage reads page 1 of pdf rendered at
// 300 dpi; -1 when it cannot be rendered or cleaned. The cleaned page
// and the evened page must both be of that scale.
double ScaleOfPage(const std::string& pdf) {
    TWkPdfDocument doc;
    TPdfGrayImage img;
    if (!doc.LoadFromFile(pdf) || !doc.SelectPage(1) || !doc.RenderPage(300, 0, img)) return -1;
    PIX* grey = PixOfGrayImage(img);
    PIX* evened = nullptr;
    double scale = 0;
    PIX* clean = grey ? CleanScannedPage(grey, &evened, &scale) : nullptr;
    double result = -1;
    if (clean && evened) {
        const int width = static_cast<int>(img.Width * scale), height = static_cast<int>(img.Height * scale);
        const bool sized = std::abs(pixGetWidth(clean) - width) <= 1 && std::abs(pixGetHeight(clean) - height) <= 1 &&
                           pixGetWidth(evened) == pixGetWidth(clean) && pixGetHeight(evened) == pixGetHeight(clean);
        result = sized ? scale : -2;
    }
    pixDestroy(&clean);
    pixDestroy(&evened);
    pixDestroy(&grey);
    return result;
}

}  // namespace

TEST(OcrPageScale, OnlySmallPrintIsEnlargedInQuarterSteps) {
    const struct { int capHeight; double scale; } cases[] = {
        {0, 1},     // too few marks to tell: read as rendered
        {40, 1},    // 12-point print at 300 dpi and larger
        {29, 1},    // 10-point print
        {22, 1},    // the smallest print read as rendered (8 points)
        {21, 1.5},  // 7-point print
        {19, 1.5},
        {18, 1.75},
        {17, 1.75},
        {16, 1},    // fragments of print broken by the scan, no print of the documents
        {6, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadingScale(c.capHeight), c.scale) << c.capHeight;
}

TEST(OcrPageScale, PagesOfSmallPrintAreEnlargedAndTheUsualSizeIsNot) {
    TTestTempDir dir;
    const struct { double size; int dpi; double scale; } cases[] = {
        {6, 300, 1.5},
        {6, 200, 1.5},   // the print's height in pixels as rendered decides, not the scan's resolution
        {10, 300, 1},
        {9, 200, 1},
    };
    for (const auto& c : cases) {
        const std::string original = dir.File("original.pdf"), scan = dir.File("scan.pdf");
        WriteTestPdf(original, {FormPage(c.size)});
        TScanDegradation light = ScanStrengths[0];
        light.Dpi = c.dpi;
        ASSERT_TRUE(WriteScannedCopy(original, scan, light, true, 1));
        EXPECT_EQ(ScaleOfPage(scan), c.scale) << c.size << " pt at " << c.dpi << " dpi";
    }
}
