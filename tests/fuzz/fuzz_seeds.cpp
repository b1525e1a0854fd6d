// fuzz_seeds CORPUS TESTS: writes seed inputs for the fuzz targets from the
// project's own fixtures into CORPUS/<target>/:
//   pdf   the generated sample declarations and receipts, and a few pages
//         of the test PDF writer's other shapes (turned, several pages,
//         scanned picture);
//   text  each sample page's laid-out text, for the engine and for its
//         kind's parse routine, and every long string literal of the
//         recognition tests under TESTS (adjacent literals joined), as the
//         engine's text or, when it looks like XML, as an XML return.
// Files are named by a hash of their bytes, so running it again adds nothing.
#include "FederalSamples.h"
#include "KivText.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "pagetext/PageText.h"
#include "pdf/WkPdfDocument.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void WriteSeed(const fs::path& dir, const std::string& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%016zx", std::hash<std::string>{}(bytes));
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The text target's byte that sends the rest to kind k's parse routine.
char ParseRoutineMode(int kind) {
    for (int m = 0x60; m <= 0xFF; ++m)
        if (1 + m % 73 == kind) return static_cast<char>(m);
    return 0x60;
}

// The narrow string literals of a C++ source, adjacent ones joined, escapes
// decoded; UTF-8 as the source has them.
std::vector<std::string> Literals(const std::string& src) {
    std::vector<std::string> out;
    std::string cur;
    bool open = false;   // cur may still take an adjacent literal
    size_t i = 0;
    auto flush = [&] {
        if (open) out.push_back(cur);
        cur.clear();
        open = false;
    };
    while (i < src.size()) {
        char c = src[i];
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
            continue;
        }
        if (c == '\'') {   // a character literal or a digit separator
            flush();
            i += (i + 2 < src.size() && src[i + 1] == '\\') ? 4 : 3;
            continue;
        }
        if (c == '"') {
            if (i > 0 && src[i - 1] == 'R') {   // raw literal: R"d( ... )d"
                size_t paren = src.find('(', i);
                if (paren == std::string::npos) break;
                std::string end = ")" + src.substr(i + 1, paren - i - 1) + "\"";
                size_t stop = src.find(end, paren);
                if (stop == std::string::npos) break;
                cur += src.substr(paren + 1, stop - paren - 1);
                open = true;
                i = stop + end.size();
                continue;
            }
            ++i;
            while (i < src.size() && src[i] != '"' && src[i] != '\n') {
                if (src[i] != '\\') {
                    cur += src[i++];
                    continue;
                }
                char e = i + 1 < src.size() ? src[i + 1] : 0;
                i += 2;
                switch (e) {
                    case 'n': cur += '\n'; break;
                    case 'r': cur += '\r'; break;
                    case 't': cur += '\t'; break;
                    case '0': cur += '\0'; break;
                    case 'x': {
                        unsigned v = 0;
                        while (i < src.size() && std::isxdigit(static_cast<unsigned char>(src[i])))
                            v = v * 16 + std::stoul(std::string(1, src[i++]), nullptr, 16);
                        cur += static_cast<char>(v);
                        break;
                    }
                    default: cur += e; break;
                }
            }
            ++i;
            open = true;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) flush();
        ++i;
    }
    flush();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS [TESTS]\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    TTestTempDir scratchDir;
    const fs::path scratch = scratchDir.Path();

    // PDFs: the samples and the writer's other shapes.
    std::vector<std::string> pdfs = WriteFederalSamples(scratch.string());
    TTestPdfPage turned = TextLinesPage({"RECIBO DE ENTREGA", "CNPJ: 11.222.333/0001-81"});
    turned.Rotate = 90;
    TTestPdfPage scanned = TextLinesPage({"CNPJ: 11.222.333/0001-81"});
    scanned.Width = 200;
    scanned.Height = 100;
    scanned.Texts[0].Y = 50;
    scanned.ImageOnly = true;
    const std::vector<std::vector<TTestPdfPage>> shapes = {
        {turned}, {TextLinesPage({"Página 1 de 2"}), TextLinesPage({"Página 2 de 2", "Total 1.234,56"})}, {scanned}};
    for (size_t i = 0; i < shapes.size(); ++i) {
        pdfs.push_back((scratch / ("shape" + std::to_string(i) + ".pdf")).string());
        WriteTestPdf(pdfs.back(), shapes[i]);
    }
    for (const std::string& p : pdfs) WriteSeed(corpus / "pdf", ReadAll(p));

    // Page texts of the samples, for the engine and for the kind's routine.
    for (const TFederalSample& s : FederalSamples()) {
        const std::string path = (scratch / (s.Name + ".pdf")).string();
        TWkPdfDocument doc;
        if (!doc.LoadFromFile(path)) continue;
        for (int p = 1; p <= doc.PageCount(); ++p) {
            doc.SelectPage(p);
            const std::string text = Utf16ToAnsi(LayoutPageText(doc));
            WriteSeed(corpus / "text", std::string(1, '\x02') + text);
            WriteSeed(corpus / "text", std::string(1, ParseRoutineMode(s.Kind)) + text);
        }
    }

    // The recognition tests' texts.
    if (argc > 2) {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(argv[2]) / "recognition", ec)) {
            if (e.path().extension() != ".cpp") continue;
            for (const std::string& lit : Literals(ReadAll(e.path()))) {
                if (lit.size() < 40 || lit.size() > 60000) continue;
                if (lit.find('<') != std::string::npos && lit.find('>') != std::string::npos)
                    WriteSeed(corpus / "text", "\x40" + lit);
                else
                    WriteSeed(corpus / "text", "\x03" + Utf8ToAnsi(lit));
            }
        }
    }
    return 0;
}
