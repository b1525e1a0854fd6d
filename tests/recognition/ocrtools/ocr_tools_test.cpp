// The OCR programs on generated scanned pages.
#include "KivText.h"
#include "ScannedPdf.h"
#include "TestPdf.h"
#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

int RunTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A scanned form: two lines of text in a picture, no text layer.
TTestPdfPage ScannedForm(int rotate) {
    TTestPdfPage page;
    page.Width = 420;
    page.Height = 200;
    page.ImageOnly = true;
    page.Rotate = rotate;
    page.Texts = {{20, 140, 18, "RECIBO DE ENTREGA"}, {20, 90, 14, "CNPJ 12.345.678/0001-95"}};
    return page;
}

class OcrTools : public ::testing::Test {
protected:
    // pdf2txtocr's text of a scanned copy of `original` (empty when either fails).
    std::string ReadScan(const std::string& original, int strength, unsigned seed) {
        const std::string scan = dir.File("scan.pdf"), txt = dir.File("out.txt");
        if (!WriteScannedCopy(original, scan, ScanStrengths[strength], seed % 2 == 0, seed)) {
            ADD_FAILURE() << "no scanned copy";
            return {};
        }
        EXPECT_EQ(RunTool({PDF2TXTOCR, "-ocr", "-lang", "por", scan, txt}), 0);
        return ReadAll(txt);
    }
    // pdf2txtocr's text of a scanned copy of the page, at the lightest
    // strength with no specks and no noise: only what the page draws.
    std::string ReadCleanScan(const TTestPdfPage& page) {
        const std::string original = dir.File("page.pdf");
        WriteTestPdf(original, {page});
        TScanDegradation clean = ScanStrengths[0];
        clean.Specks = 0;
        clean.Noise = 0;
        const std::string scan = dir.File("scan.pdf"), txt = dir.File("out.txt");
        if (!WriteScannedCopy(original, scan, clean, true, 1)) {
            ADD_FAILURE() << "no scanned copy";
            return {};
        }
        EXPECT_EQ(RunTool({PDF2TXTOCR, "-ocr", "-lang", "por", scan, txt}), 0);
        return Utf8ToAnsi(ReadAll(txt));
    }
    TTestTempDir dir;
};

}  // namespace

TEST_F(OcrTools, Pdf2txtocrReadsTheRequestedPage) {
    const std::string pdf = dir.File("scan.pdf");
    TTestPdfPage blank;
    blank.Texts = {{20, 100, 12, "OUTRA"}};
    WriteTestPdf(pdf, {blank, ScannedForm(0)});
    const std::string txt = dir.File("out.txt");
    ASSERT_EQ(RunTool({PDF2TXTOCR, "-firstpage", "2", "-lastpage", "2", "-ocr", "-lang", "por", pdf, txt}), 0);
    const std::string text = ReadAll(txt);
    EXPECT_NE(text.find("RECIBO DE ENTREGA"), std::string::npos) << text;
    EXPECT_NE(text.find("12.345.678/0001-95"), std::string::npos) << text;
    EXPECT_EQ(text.find("OUTRA"), std::string::npos) << text;
    // nothing but the output is left in the folder
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST_F(OcrTools, Pdf2txtocrTurnsASidewaysPage) {
    const std::string pdf = dir.File("sideways.pdf");
    WriteTestPdf(pdf, {ScannedForm(270)});
    const std::string txt = dir.File("out.txt");
    ASSERT_EQ(RunTool({PDF2TXTOCR, "-firstpage", "1", "-lastpage", "1", "-rotate", "90", "-ocr", "-lang", "por", pdf,
                   txt}),
              0);
    EXPECT_NE(ReadAll(txt).find("RECIBO DE ENTREGA"), std::string::npos) << ReadAll(txt);
}

// The agent places the trained data in "tessdata" beside the programs;
// they read with that data, and with the system's when the folder lacks it.
TEST_F(OcrTools, Pdf2txtocrTakesTheTrainedDataBesideIt) {
    namespace fs = std::filesystem;
    std::string system;   // the system's Portuguese data
    std::error_code ec;
    for (fs::directory_iterator it("/usr/share/tesseract-ocr", ec), end; !ec && it != end; it.increment(ec))
        if (fs::is_regular_file(it->path() / "tessdata" / "por.traineddata")) system = it->path() / "tessdata";
    ASSERT_FALSE(system.empty());
    const std::string pdf = dir.File("scan.pdf"), txt = dir.File("out.txt");
    WriteTestPdf(pdf, {ScannedForm(0)});
    const fs::path program = fs::path(dir.Path()) / "program", data = program / "tessdata";
    fs::create_directories(data);
    fs::copy_file(PDF2TXTOCR, program / "pdf2txtocr");
    const std::vector<std::string> run = {(program / "pdf2txtocr").string(), "-ocr", "-lang", "por", pdf, txt};
    ASSERT_EQ(RunTool(run), 0) << "an empty folder: the system's data";
    std::ofstream(data / "por.traineddata") << "not trained data";
    EXPECT_EQ(RunTool(run), 3) << "the folder's data is the one read";
    fs::remove(data / "por.traineddata");
    fs::create_symlink(fs::path(system) / "por.traineddata", data / "por.traineddata");
    fs::remove(txt);
    ASSERT_EQ(RunTool(run), 0);
    EXPECT_NE(ReadAll(txt).find("12.345.678/0001-95"), std::string::npos) << ReadAll(txt);
}

TEST_F(OcrTools, LumetraReadsTheRequestedPage) {
    const std::string pdf = dir.File("scan.pdf");
    WriteTestPdf(pdf, {ScannedForm(0)});
    const std::string txt = dir.File("out.txt");
    ASSERT_EQ(RunTool({LUMETRA, "-page", "1", "-pdf", pdf, "-txt", txt, "-doc", "12345678000190"}), 0);
    EXPECT_NE(ReadAll(txt).find("12.345.678/0001-95"), std::string::npos) << ReadAll(txt);
    // the account digits may be missing altogether
    ASSERT_EQ(RunTool({LUMETRA, "-page", "1", "-pdf", pdf, "-txt", txt, "-doc"}), 0);
}

// A receipt scanned on dark, grainy, specked paper, turned by 0.7 degrees:
// read unprepared, the grain swamps the print and nothing comes out.
TEST_F(OcrTools, BothProgramsReadAHeavilyDegradedScan) {
    const std::string original = dir.File("receipt.pdf");
    WriteTestPdf(original, {TextLinesPage({"SECRETARIA DE ESTADO DA FAZENDA", "RECIBO DE ENTREGA",
                                           "CNPJ: 11.222.333/0001-81", "Data de entrega: 10/04/2024 10:11:12"})});
    const std::string scan = dir.File("scan.pdf");
    ASSERT_TRUE(WriteScannedCopy(original, scan, ScanStrengths[2], true, 7));
    const std::string txt = dir.File("out.txt");
    const std::vector<std::string> runs[] = {
        {PDF2TXTOCR, "-firstpage", "1", "-lastpage", "1", "-ocr", "-lang", "por", scan, txt},
        {LUMETRA, "-page", "1", "-pdf", scan, "-txt", txt, "-doc", "11222333000181"},
    };
    for (const auto& run : runs) {
        ASSERT_EQ(RunTool(run), 0) << run[0];
        const std::string text = ReadAll(txt);
        EXPECT_NE(text.find("RECIBO DE ENTREGA"), std::string::npos) << run[0] << "\n" << text;
        EXPECT_NE(text.find("11.222.333/0001-81"), std::string::npos) << run[0] << "\n" << text;
        EXPECT_NE(text.find("10/04/2024 10:11:12"), std::string::npos) << run[0] << "\n" << text;
    }
}

// The lines of a receipt as the text layer prints them, each given as it
// stands by heavy scans of it, with no stray marks between or after them.
// Specks of 3 pixels left on the page were read as letters at the line ends
// ("o", "|"), and near the print they turned the full stops of a CNPJ into
// colons and split a time into "14: 05: 09".
TEST_F(OcrTools, HeavyScansGiveTheLinesOfTheirOriginal) {
    const std::vector<std::string> lines = {
        "CNPJ: 11.222.333/0001-81", "Mês/Ano: JAN 2024",
        "Declaração recebida via Internet pelo Agente Receptor SERPRO em 10/03/2024 às 14:05:09",
        "Número do recibo: 12.34.56.78.90-12"};
    const std::string original = dir.File("receipt.pdf");
    WriteTestPdf(original, {TextLinesPage(lines)});
    for (unsigned seed : {1u, 2u, 3u}) {
        std::istringstream text(ReadScan(original, 2, seed));
        std::vector<std::string> read;
        for (std::string line; std::getline(text, line);) {
            const size_t first = line.find_first_not_of(' ');
            if (first != std::string::npos)
                read.push_back(Utf8ToAnsi(line.substr(first, line.find_last_not_of(' ') + 1 - first)));
        }
        EXPECT_EQ(read, lines) << "seed " << seed;
    }
}

// Long digit runs come out as printed from scans at every strength. Read
// as thresholded outlines, the receipt number gained a 9 ("...012934") or
// lost its 3 ("...01294") on most scans, and a 3 of 2023 turned into an 8.
TEST_F(OcrTools, ScansGiveTheirDigitRunsAsPrinted) {
    const std::vector<std::string> lines = {
        "CNPJ: 11.222.333/0001-81", "Período da Escrituração: 01/01/2023 a 31/12/2023",
        "Número do Recibo: 12.34.12345.1234567-1", "Número de Recibo: 123456789012345678901234",
        "Declaração recebida via Internet pelo Agente Receptor SERPRO em 10/03/2024 às 14:05:09",
        "Número do recibo: 12.34.56.78.90-12"};
    const std::string original = dir.File("receipt.pdf");
    WriteTestPdf(original, {TextLinesPage(lines)});
    for (unsigned seed : {1u, 2u, 3u}) {
        for (int strength = 0; strength < 3; ++strength) {
            const std::string text = Utf8ToAnsi(ReadScan(original, strength, seed));
            for (const std::string& line : lines)
                EXPECT_NE(text.find(line), std::string::npos)
                    << ScanStrengths[strength].Name << " scan, seed " << seed << ": " << line << "\n" << text;
        }
    }
}

// Light print of a thin face on dark, grainy paper: its strokes, lighter
// than the threshold that tells print from paper on common scans, broke up
// and the page read as noise.
TEST_F(OcrTools, LightPrintOfAThinFaceIsRead) {
    const std::vector<std::string> lines = {"COMPROVANTE DE RECEBIMENTO DE ARQUIVOS", "CNPJ: 11.222.333/0001-81",
                                            "Agradecemos a sua colaboração. Em 10/03/2024 às 10:11:12",
                                            "Comprovante número: 1234567890"};
    TTestPdfPage page = TextLinesPage(lines);
    for (TTestPdfText& t : page.Texts) t.Font = "F2";   // Courier
    const std::string original = dir.File("light.pdf");
    WriteTestPdf(original, {page});
    TScanDegradation light = ScanStrengths[2];
    light.Ink = 100;
    for (unsigned seed : {1u, 2u}) {
        const std::string scan = dir.File("scan.pdf"), txt = dir.File("out.txt");
        ASSERT_TRUE(WriteScannedCopy(original, scan, light, seed % 2 == 0, seed));
        ASSERT_EQ(RunTool({PDF2TXTOCR, "-ocr", "-lang", "por", scan, txt}), 0);
        const std::string text = Utf8ToAnsi(ReadAll(txt));
        for (const char* number : {"11.222.333/0001-81", "10/03/2024", "10:11:12", "1234567890"})
            EXPECT_NE(text.find(number), std::string::npos) << "seed " << seed << ": " << number << "\n" << text;
    }
}

// Small print keeps its full stops: the specks taken off the page are
// smaller than the page's own smallest marks.
TEST_F(OcrTools, SmallPrintKeepsItsFullStops) {
    const std::string pdf = dir.File("small.pdf");
    TTestPdfPage page;
    page.Width = 420;
    page.Height = 200;
    page.ImageOnly = true;
    for (int i = 0; i < 6; ++i) page.Texts.push_back({20, 170.0 - 12 * i, 7, "CNPJ: 11.222.333/0001-81 Data 10.04.2024"});
    WriteTestPdf(pdf, {page});
    const std::string txt = dir.File("out.txt");
    ASSERT_EQ(RunTool({PDF2TXTOCR, "-ocr", "-lang", "por", pdf, txt}), 0);
    const std::string text = ReadAll(txt);
    size_t found = 0;
    for (size_t at = text.find("11.222.333/0001-81 Data 10.04.2024"); at != std::string::npos;
         at = text.find("11.222.333/0001-81 Data 10.04.2024", at + 1))
        ++found;
    EXPECT_EQ(found, 6u) << text;
}

// Both programs lay the recognised words out as a text layer is laid out: a label and its value in two columns stay on one line,
// each in the grid column of its place on the page (x / 5 points, the first
// character one cell further), as the page's text layer would give them.
TEST_F(OcrTools, WordLayoutKeepsThePagesColumns) {
    // Small print is read enlarged: its words keep their places all the same.
    for (const double size : {14.0, 6.0}) {
        const std::string pdf = dir.File("columns.pdf");
        TTestPdfPage page;
        page.Width = 420;
        page.Height = 200;
        page.ImageOnly = true;
        page.Texts = {{20, 140, size, "RECIBO DE ENTREGA"}, {20, 90, size, "CNPJ"}, {250, 90, size, "12.345.678/0001-95"}};
        WriteTestPdf(pdf, {page});
        const std::string txt = dir.File("out.txt");
        const std::vector<std::string> runs[] = {
            {PDF2TXTOCR, "-firstpage", "1", "-lastpage", "1", "-ocr", "-lang", "por", pdf, txt},
            {LUMETRA, "-page", "1", "-pdf", pdf, "-txt", txt},
        };
        for (const auto& run : runs) {
            ASSERT_EQ(RunTool(run), 0) << run[0];
            const std::string text = ReadAll(txt);
            EXPECT_EQ(text.find('\r'), std::string::npos) << run[0];
            // The grid's vertical gaps are squeezed as in the plain text: a
            // sparse page of mostly line ends reads as garbled to the engine.
            EXPECT_NE(text.front(), '\n') << run[0];
            EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << run[0];
            std::istringstream lines(text);
            std::string line;
            bool title = false, columns = false;
            while (std::getline(lines, line)) {
                if (line.find("RECIBO DE ENTREGA") != std::string::npos) title = line.find("RECIBO") == 5;
                if (line.find("CNPJ") != std::string::npos)
                    columns = line.find("CNPJ") == 5 && line.find("12.345.678/0001-95") == 51;
            }
            EXPECT_TRUE(title && columns) << run[0] << " " << size << " pt\n" << text;
        }
    }
}

TEST_F(OcrTools, FailuresLeaveNoOutputFile) {
    const std::string junk = dir.File("junk.pdf");
    std::ofstream(junk) << "not a pdf";
    const std::string txt = dir.File("out.txt");
    const struct { std::vector<std::string> args; int code; } cases[] = {
        {{PDF2TXTOCR, "-firstpage", "1", "-lastpage", "1", "-ocr", "-lang", "por", junk, txt}, 2},
        {{PDF2TXTOCR, "-firstpage", "x", "-ocr", junk, txt}, 1},
        {{PDF2TXTOCR, "-ocr", junk}, 1},
        {{LUMETRA, "-page", "1", "-pdf", junk, "-txt", txt, "-doc", "1"}, 2},
        {{LUMETRA, "-page", "1", "-pdf", junk}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunTool(c.args), c.code) << c.args[1];
        EXPECT_FALSE(std::filesystem::exists(txt));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// The text written to a path that names no plain file goes into it: the
// rename that makes a plain file appear whole would put a file in the
// place of a pipe or of "/dev/null".
TEST_F(OcrTools, AnOutputThatIsNoPlainFileIsWrittenIntoNotReplaced) {
    const std::string pdf = dir.File("form.pdf"), pipe = dir.File("out.pipe");
    WriteTestPdf(pdf, {ScannedForm(0)});
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(RunTool({PDF2TXTOCR, "-ocr", "-lang", "por", pdf, pipe}), 0);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(reader);
    EXPECT_NE(text.find("RECIBO DE ENTREGA"), std::string::npos) << text;
    struct stat st;
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "a temporary file was left";
}

TEST_F(OcrTools, RecognizeTextPrintsThePageThenItsTrailer) {
    const std::string pdf = dir.File("two.pdf");
    TTestPdfPage p1, p2;
    p1.Texts = {{100, 700, 12, "PRIMEIRA"}};
    p2.Texts = {{100, 700, 12, "SEGUNDA"}};
    WriteTestPdf(pdf, {p1, p2});
    const std::string out = dir.File("out.txt");
    const std::string cmd = std::string(RECOGNIZE) + " --text --page 2 '" + pdf + "' > '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string text = ReadAll(out);
    const std::string trailer = "# " + pdf + "\t2\t";
    size_t at = text.rfind(trailer);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("\n" + std::string(21, ' ') + "SEGUNDA\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("PRIMEIRA"), std::string::npos);
    EXPECT_EQ(text.substr(at - 2, 2), "\r\n");
    EXPECT_EQ(text.back(), '\n');
}

// A speck of the scan just under the end of a number was read as a comma
// glued to it ("12.345.678,"), which no number followed by a blank takes; a
// printed comma on the baseline is kept.
TEST_F(OcrTools, ASpeckUnderANumberIsNoComma) {
    TTestPdfPage page = TextLinesPage({"CNPJ: 12.345.678", "Ano-calendário: 2023, 2024"});
    // "CNPJ: 12.345.678" in 10-point Helvetica ends 81.7 points from the
    // line's start; the speck, 1.2 points square, stands 1.5 points right of
    // it and 1 point under the baseline.
    page.Content = "0 g 133.2 787.8 1.2 -1.2 re f\n";
    const std::string text = ReadCleanScan(page);
    const size_t number = text.find("12.345.678");
    ASSERT_NE(number, std::string::npos) << text;
    EXPECT_TRUE(number + 10 == text.size() || std::isspace(static_cast<unsigned char>(text[number + 10]))) << text;
    EXPECT_NE(text.find("2023, 2024"), std::string::npos) << text;
}

// A month of one digit and its year printed with a faint grey slash the
// cleaning of the page drops: the slash is written back where the page
// shows its stroke; the same words printed with a blank stay apart.
TEST_F(OcrTools, AFaintSlashBetweenAMonthAndItsYearIsKept) {
    TTestPdfPage page = TextLinesPage({"Compet\xEAncia: 3 2024", "Compet\xEAncia: 3 2024"});
    // In 10-point Helvetica "Competência: 3" ends 70.0 points from the
    // line's start, and a blank is as wide as a slash (2.78 points): the
    // first line's blank holds a slash's stroke in light grey.
    page.Content = "0.6 G 0.45 w 120.2 789.8 m 122.6 797.2 l S\n";
    const std::string text = ReadCleanScan(page);
    const size_t slash = text.find("3/2024"), blank = text.find("3 2024");
    EXPECT_NE(slash, std::string::npos) << text;
    EXPECT_NE(blank, std::string::npos) << text;
    EXPECT_LT(slash, blank) << text;
}

// Lines of capitals in 12 point Courier: the engine gives them a point
// size of 9 or 10, less than a blank with its glyphs' bearings, and their
// words were laid out as runs several blanks apart ("EFD   ICMS   IPI"): the
// receipt's kind was not found. They stand one blank apart as printed;
// words printed three blanks apart stay further apart than one.
TEST_F(OcrTools, MonospacedCapitalsStandOneBlankApart) {
    TTestPdfPage page = TextLinesPage({"PMS - SEFAZ - IVA - SALVADOR", "RECIBO DE ENTREGA - EFD ICMS IPI",
                                       "CNPJ: 11.222.333/0001-81", "Compet\xEAncia: 03/2024",
                                       "Data/hora de transmiss\xE3o: 10/04/2024 14:30", "Extra\xE7\xE3o: 10/04/2024",
                                       "N\xFAmero de Recibo: 123456789012345678901234",
                                       "SALDO   DEVEDOR   FINAL   ZERO"});
    for (size_t k = 0; k < page.Texts.size(); ++k) {
        page.Texts[k].Font = "F2";   // Courier
        page.Texts[k].Size = 12;
        page.Texts[k].Y = 790 - 19.2 * static_cast<double>(k);
    }
    const std::string original = dir.File("mono.pdf");
    WriteTestPdf(original, {page});
    const std::pair<int, unsigned> scans[] = {{0, 1}, {0, 3}, {2, 1}};   // strength, seed
    for (const auto& [strength, seed] : scans) {
        const std::string text = Utf8ToAnsi(ReadScan(original, strength, seed));
        const std::string scan = std::string(ScanStrengths[strength].Name) + " scan, seed " + std::to_string(seed);
        EXPECT_NE(text.find("PMS - SEFAZ - IVA - SALVADOR"), std::string::npos) << scan << "\n" << text;
        EXPECT_NE(text.find("RECIBO DE ENTREGA - EFD ICMS IPI"), std::string::npos) << scan << "\n" << text;
        EXPECT_NE(text.find("SALDO"), std::string::npos) << scan << "\n" << text;
        EXPECT_EQ(text.find("SALDO DEVEDOR"), std::string::npos) << scan << "\n" << text;
        EXPECT_EQ(text.find("FINAL ZERO"), std::string::npos) << scan << "\n" << text;
    }
}

// Receipts' hexadecimal codes (random, as receipts carry) in the three
// standard faces: each scan, light or heavy, gives each code with every
// character as printed or unread, never as another character of a code,
// and the light scan gives the codes in Helvetica and Courier whole. (The further readings
// take the Times 6 for a "b": a light scan's "6", read so by each of them,
// was written "b" where the engine's alternatives at any score counted as
// offered; it is unread now.)
TEST_F(OcrTools, HexadecimalCodesAreReadRightOrNotAtAll) {
    std::mt19937 random(20240315);
    std::vector<std::string> codes, lines;
    for (const char* label : {"Número do recibo: ", "Autenticação: ", "Número do recibo: "}) {
        std::string code;
        while (code.size() < 32) code += "0123456789abcdef"[random() % 16];
        codes.push_back(code);
        lines.push_back(label + code);
    }
    TTestPdfPage page = TextLinesPage(lines);
    const char* const fonts[] = {"F1", "F2", "F5"};
    for (size_t i = 0; i < page.Texts.size(); ++i) page.Texts[i].Font = fonts[i];
    const std::string original = dir.File("codes.pdf");
    WriteTestPdf(original, {page});
    for (unsigned seed : {1u, 2u}) {
        for (int strength : {0, 2}) {
            const std::string text = Utf8ToAnsi(ReadScan(original, strength, seed));
            std::istringstream in(text);
            std::vector<std::string> read;   // what follows each label's colon, blanks left out
            for (std::string line; std::getline(in, line);) {
                const size_t colon = line.find(':');
                const bool labelled = line.find("recibo") != std::string::npos || line.find("Autentica") != std::string::npos;
                if (colon == std::string::npos || !labelled) continue;
                std::string code;
                for (char c : line.substr(colon + 1))
                    if (!std::isspace(static_cast<unsigned char>(c))) code += c;
                read.push_back(code);
            }
            const std::string where = std::string(ScanStrengths[strength].Name) + " scan, seed " + std::to_string(seed);
            ASSERT_EQ(read.size(), codes.size()) << where << "\n" << text;
            for (size_t i = 0; i < codes.size(); ++i) {
                if (strength == 0 && std::string(fonts[i]) != "F5") {
                    EXPECT_EQ(read[i], codes[i]) << where;
                }
                if (read[i].size() != codes[i].size()) continue;
                for (size_t k = 0; k < codes[i].size(); ++k) {
                    if (read[i][k] != codes[i][k] && std::isxdigit(static_cast<unsigned char>(read[i][k])))
                        ADD_FAILURE() << where << ": " << codes[i] << " read " << read[i];
                }
            }
        }
    }
}
