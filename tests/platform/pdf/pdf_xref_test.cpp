// A cross-reference subsection count that the file could never hold is cut
// before poppler sizes its table of objects for it.
#include "TestPdf.h"
#include "TestTempDir.h"
#include "pdf/WkPdfDocument.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The document's bytes with the first subsection header of its table made
// "0 <count>".
std::string WithFirstCount(std::string pdf, const std::string& count) {
    const size_t at = pdf.find("\nxref\n0 ") + 8;
    pdf.replace(at, pdf.find('\n', at) - at, count);
    return pdf;
}

std::u16string PageText(const std::string& path) {
    TWkPdfDocument doc;
    if (!doc.LoadFromFile(path) || !doc.SelectPage(1)) return u"(not loaded)";
    std::u16string text;
    for (const TPdfTextRun& run : doc.PageTextRuns()) text += run.Text;
    return text;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PdfXrefCounts, OnlyACountTheFileCouldNeverHoldIsCut) {
    TTestTempDir dir;
    WriteTestPdf(dir.File("a.pdf"), {TextLinesPage({"Recibo de entrega"})});
    const std::string honest = ReadTestFile(dir.File("a.pdf"));
    const size_t header = honest.find("\nxref\n0 ") + 8;
    const size_t rest = honest.size() - honest.find('\n', header);

    // An honest table, and one whose count only the entries' own bytes
    // bound (a table read as poppler reads it), are left alone.
    EXPECT_EQ(WithXrefCountsThatFit(honest), "");
    EXPECT_EQ(WithXrefCountsThatFit(WithFirstCount(honest, std::to_string(rest / 6))), "");
    // "startxref" is no table, and text that only looks like one is none.
    EXPECT_EQ(WithXrefCountsThatFit("%PDF-1.4\nstartxref\n0 99999999\n%%EOF\n"), "");
    EXPECT_EQ(WithXrefCountsThatFit("%PDF-1.4\n(xref 0 99999999)\n%%EOF\n"), "");

    // Millions claimed in a file of a few hundred bytes: cut to what the
    // rest of the file could hold, in as many digits, so no offset moves.
    const std::string hostile = WithFirstCount(honest, "16000000");
    const std::string cut = WithXrefCountsThatFit(hostile);
    ASSERT_EQ(cut.size(), hostile.size());
    const std::string digits = cut.substr(header, 8);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
    EXPECT_LE(std::stoul(digits), rest / 6);
    EXPECT_EQ(cut.substr(0, header), hostile.substr(0, header));
    EXPECT_EQ(cut.substr(header + 8), hostile.substr(header + 8));

    // A later subsection of the same table is looked at as well.
    std::string second = honest;
    const size_t trailer = second.find("trailer");
    second.insert(trailer, "7 99999999\n");
    const std::string secondCut = WithXrefCountsThatFit(second);
    ASSERT_EQ(secondCut.size(), second.size());
    EXPECT_EQ(secondCut.substr(0, trailer + 2), second.substr(0, trailer + 2));
    EXPECT_NE(secondCut.substr(trailer + 2, 8), "99999999");
}

TEST(PdfXrefCounts, ADocumentWithAHostileCountGivesTheTextOfItsObjects) {
    TTestTempDir dir;
    WriteTestPdf(dir.File("honest.pdf"), {TextLinesPage({"Recibo de entrega", "CNPJ: 11.222.333/0001-81"})});
    const std::string honest = ReadTestFile(dir.File("honest.pdf"));
    Write(dir.File("hostile.pdf"), WithFirstCount(honest, "16000000"));

    const std::u16string text = PageText(dir.File("honest.pdf"));
    ASSERT_NE(text.find(u"11.222.333/0001-81"), std::u16string::npos);
    EXPECT_EQ(PageText(dir.File("hostile.pdf")), text);
}

}  // namespace
