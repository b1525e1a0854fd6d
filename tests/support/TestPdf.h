#pragma once
// Writes small PDFs for tests: pages of positioned text in Helvetica with
// the Windows-1252 encoding (uncompressed content), or the same text as a
// scanned picture with no text layer at all. Every page also offers these
// fonts to content written by hand (TTestPdfPage::Content):
//   /F1  Helvetica, Windows-1252
//   /F2  Courier, Windows-1252 (every glyph 600 units wide)
//   /F3  a composite (Type0, Identity-H) font: two-byte codes, each code
//        the Unicode value of its character, every glyph 600 units wide
//        (write its strings with TestPdfHex16)
//   /F4  a Type 3 font, glyph space 1000 units to the em: the blank and the
//        letters A to Z, every glyph 600 units wide, its declared box
//        0 -200 600 800 unless the page gives another
//   /F5  Times-Roman, Windows-1252
//   /F6  the page's TrueTypeFile embedded, Windows-1252 (only when it is set)
#include <string>
#include <vector>

struct TTestPdfText {
    double X = 0;        // baseline start, points from the page's bottom-left corner
    double Y = 0;
    double Size = 10;    // font size, points
    std::string Text;    // Windows-1252 bytes
    std::string Font = "F1";
};

struct TTestPdfPage {
    double Width = 595;
    double Height = 842;
    std::vector<TTestPdfText> Texts;
    bool ImageOnly = false;   // the texts are drawn as a 300 dpi grey image
    int Rotate = 0;           // the page's /Rotate entry (multiple of 90)
    // When set, the four numbers of the /MediaBox array as written (hostile
    // boxes such as "-2147483648 0 595 842"); else 0 0 Width Height.
    std::string MediaBox;
    std::string Content;      // content operators written after the texts
    // A TrueType font file embedded whole and offered as /F6, its widths
    // taken from the file; WriteTestPdf throws when it cannot be read.
    std::string TrueTypeFile;
    std::string Type3FontBBox;  // when set, the four numbers of /F4's /FontBBox on this page
};

// A hex string <...> of two-byte codes, one per byte of text, for /F3.
std::string TestPdfHex16(const std::string& text);

// A page of text lines in 10-point type, from the top down, 16 points apart.
TTestPdfPage TextLinesPage(const std::vector<std::string>& lines);

// Writes the document; throws std::runtime_error when the file cannot be written.
void WriteTestPdf(const std::string& path, const std::vector<TTestPdfPage>& pages);

// The whole content of a file; empty when it cannot be read.
std::string ReadTestFile(const std::string& path);

// A private folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TTestTempDir {
public:
    TTestTempDir();
    ~TTestTempDir();
    TTestTempDir(const TTestTempDir&) = delete;
    TTestTempDir& operator=(const TTestTempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
