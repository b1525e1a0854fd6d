// Which scanned pages are enlarged before they are read, and by how much;
// which are taken for print broken into fragments.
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

// A form of eight lines of print at size points in the font (Helvetica by
// default, F2 for Courier), as a picture without a text layer.
TTestPdfPage FormPage(double size, const std::string& font = "F1") {
    TTestPdfPage page;
    page.Width = 420;
    page.Height = 300;
    page.ImageOnly = true;
    for (int i = 0; i < 8; ++i)
        page.Texts.push_back({20, 280.0 - 2 * size * i, size, "CNPJ: 11.222.333/0001-81 Data 10/04/2024 RECIBO", font});
    return page;
}

// A scan, made in dir, of FormPage(size) scanned as strength at dpi; empty
// when it cannot be made.
std::string ScannedForm(const TTestTempDir& dir, double size, TScanDegradation strength, int dpi,
                        const std::string& font = "F1") {
    const std::string original = dir.File("original.pdf"), scan = dir.File("scan.pdf");
    WriteTestPdf(original, {FormPage(size, font)});
    strength.Dpi = dpi;
    return WriteScannedCopy(original, scan, strength, true, 1) ? scan : std::string();
}

// Page 1 of pdf rendered at 300 dpi in grey, or nullptr; the caller
// destroys it.
PIX* RenderedPage(const std::string& pdf) {
    TWkPdfDocument doc;
    TPdfGrayImage img;
    if (!doc.LoadFromFile(pdf) || !doc.SelectPage(1) || !doc.RenderPage(300, 0, img)) return nullptr;
    return PixOfGrayImage(img);
}

// The scale at which CleanScannedPage reads page 1 of pdf rendered at
// 300 dpi; -1 when it cannot be rendered or cleaned. The cleaned page
// and the evened page must both be of that scale.
double ScaleOfPage(const std::string& pdf) {
    PIX* grey = RenderedPage(pdf);
    PIX* evened = nullptr;
    TPageReading reading;
    reading.Scale = 0;
    PIX* clean = grey ? CleanScannedPage(grey, &evened, &reading) : nullptr;
    const double scale = reading.Scale;
    double result = -1;
    if (clean && evened) {
        const int width = static_cast<int>(pixGetWidth(grey) * scale), height = static_cast<int>(pixGetHeight(grey) * scale);
        const bool sized = std::abs(pixGetWidth(clean) - width) <= 1 && std::abs(pixGetHeight(clean) - height) <= 1 &&
                           pixGetWidth(evened) == pixGetWidth(clean) && pixGetHeight(evened) == pixGetHeight(clean);
        result = sized ? scale : -2;
    }
    pixDestroy(&clean);
    pixDestroy(&evened);
    pixDestroy(&grey);
    return result;
}

// A grey page of paper (200) strewn with count dark fragments of print, 3
// to 11 pixels wide and 4 to 14 high, as heavy 7-point print scanned at
// 200 dpi breaks into; the caller destroys it.
PIX* FragmentsPage(int count) {
    PIX* page = pixCreate(1200, 1600, 8);
    pixSetAllArbitrary(page, 200);
    unsigned state = 12345;
    auto next = [&](int n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
    };
    for (int i = 0; i < count; ++i) {
        BOX* box = boxCreate(40 + next(1100), 40 + next(1500), 3 + next(9), 4 + next(11));
        pixSetInRectArbitrary(page, box, 40);
        boxDestroy(&box);
    }
    return page;
}

// What CleanScannedPage decides for the page: whether it cleaned it and
// whether it took its print for broken.
struct TCleaned {
    bool Made = false;
    bool Broken = false;
};

TCleaned CleanedPage(PIX* grey) {
    TPageReading reading;
    reading.BrokenPrint = true;
    PIX* clean = CleanScannedPage(grey, nullptr, &reading);
    const TCleaned out{clean != nullptr, reading.BrokenPrint};
    pixDestroy(&clean);
    return out;
}

}  // namespace

TEST(OcrPageScale, MarksUnderTheSmallestPrintAreBrokenPrint) {
    const struct { int capHeight; bool broken; } cases[] = {
        {0, false},   // too few marks to tell
        {6, true},
        {16, true},   // the tallest fragments
        {17, false},  // the smallest print of the documents (7 points, some faces)
        {22, false},
        {40, false},
    };
    for (const auto& c : cases) EXPECT_EQ(BrokenPrint(c.capHeight), c.broken) << c.capHeight;
}

TEST(OcrPageScale, APageOfFragmentsIsReadAsBrokenPrintAndAPageOfPrintIsNot) {
    PIX* fragments = FragmentsPage(800);
    const TCleaned broken = CleanedPage(fragments);
    pixDestroy(&fragments);
    EXPECT_TRUE(broken.Made);
    EXPECT_TRUE(broken.Broken);

    PIX* few = FragmentsPage(10);   // too few marks to tell: the usual reading
    const TCleaned unknown = CleanedPage(few);
    pixDestroy(&few);
    EXPECT_TRUE(unknown.Made);
    EXPECT_FALSE(unknown.Broken);

    TTestTempDir dir;
    const struct { double size; int dpi; } prints[] = {{6, 200}, {8, 200}, {10, 300}};
    for (const auto& p : prints) {
        const std::string scan = ScannedForm(dir, p.size, ScanStrengths[2], p.dpi);
        ASSERT_FALSE(scan.empty());
        PIX* grey = RenderedPage(scan);
        ASSERT_TRUE(grey);
        const TCleaned print = CleanedPage(grey);
        pixDestroy(&grey);
        EXPECT_TRUE(print.Made) << p.size << " pt at " << p.dpi << " dpi";
        EXPECT_FALSE(print.Broken) << p.size << " pt at " << p.dpi << " dpi";
    }
}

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
        const std::string scan = ScannedForm(dir, c.size, ScanStrengths[0], c.dpi);
        ASSERT_FALSE(scan.empty());
        EXPECT_EQ(ScaleOfPage(scan), c.scale) << c.size << " pt at " << c.dpi << " dpi";
    }
}

// Thin print that a heavy scan at 200 dpi broke into fragments measures as
// small print as rendered; enlarged, its fragments pass for letters and its
// capitals for broken print. Such a page is read as rendered, as broken
// print; print that stays whole when enlarged is enlarged as before.
TEST(OcrPageScale, SmallPrintThatFallsApartWhenEnlargedIsReadAsRenderedAsBrokenPrint) {
    TTestTempDir dir;
    const struct { const char* font; int dpi; double scale; bool broken; } cases[] = {
        {"F2", 200, 1, true},      // Courier at 7 points
        {"F2", 300, 1.5, false},   // the same print scanned at 300 dpi stays whole
        {"F5", 200, 1.5, false},   // Times' strokes stay whole at 200 dpi
    };
    for (const auto& c : cases) {
        const std::string scan = ScannedForm(dir, 7, ScanStrengths[2], c.dpi, c.font);
        ASSERT_FALSE(scan.empty());
        PIX* grey = RenderedPage(scan);
        ASSERT_TRUE(grey);
        TPageReading reading;
        PIX* clean = CleanScannedPage(grey, nullptr, &reading);
        EXPECT_TRUE(clean) << c.font << " at " << c.dpi << " dpi";
        EXPECT_EQ(reading.Scale, c.scale) << c.font << " at " << c.dpi << " dpi";
        EXPECT_EQ(reading.BrokenPrint, c.broken) << c.font << " at " << c.dpi << " dpi";
        pixDestroy(&clean);
        pixDestroy(&grey);
    }
}
