/*
 * Writes the malformed PDFs that the page-text and OCR bounds tests read. One guide is built
 * normally and then has a single media-box number patched in its written bytes. The rest are
 * one-page files that share the same two text lines and differ only in an extreme media box,
 * rotation or content stream. Every file is first produced by WriteTestPdf, so apart from the one
 * bad value it is a well-formed PDF.
 */
#include "HostilePdfs.h"

#include "TestPdf.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

void WriteMediaBoxMutatedGuide(const std::string& path) {
    TTestPdfPage guide = TextLinesPage({"MINISTERIO DA FAZENDA", "Documento de Arrecadacao de Receitas Federais", "DARF",
                                        "02 PERIODO DE APURACAO 31/03/2024",
                                        "03 NUMERO DO CPF OU CNPJ 12.345.678/0001-95", "04 CODIGO DA RECEITA 2089",
                                        "06 DATA DE VENCIMENTO 30/04/2024", "07 VALOR DO PRINCIPAL 2.718,28",
                                        "10 VALOR TOTAL 2.718,28"});
    // With an explicit box, BuildPdf writes exactly "/MediaBox [0 0 595 842]" rather than the
    // "595.000" form Num would give, so the search below finds it.
    guide.MediaBox = "0 0 595 842";
    WriteTestPdf(path, {guide});
    std::string bytes;
    {
        // The stream is scoped so the file is closed before it is reopened with truncation below.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string from = "/MediaBox [0 0 595 842]";
    const size_t at = bytes.find(from);
    if (at == std::string::npos) throw std::runtime_error("no media box in " + path);
    // "65535" takes the place of "0", four characters more, so every object after the page's box
    // starts four bytes later than the table says.
    bytes.replace(at, from.size(), "/MediaBox [65535 0 595 842]");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!(out << bytes)) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> WriteHostilePdfs(const std::string& folder) {
    // Four hundred digits exceed the largest double (about 1.8e308), so a reader parsing it as a
    // double gets infinity.
    const std::string nines(400, '9');   // read as an infinite number
    // An empty mediaBox leaves BuildPdf to derive the box from the page size; rotate is written
    // verbatim as /Rotate, even when it is not a multiple of 90.
    const struct {
        const char* name;
        std::string mediaBox;
        int rotate;
    } boxes[] = {
        {"box-left-at-minus-2-31", "-2147483648 0 595 842", 0},
        {"box-2-32-wide", "0 0 4294967296 842", 0},
        {"box-2-31-tall", "0 0 595 2147483648", 0},
        {"box-infinitely-wide", "0 0 " + nines + " 842", 0},
        {"box-infinitely-tall", "0 0 595 " + nines, 0},
        {"box-corners-swapped", "595 842 0 0", 0},
        {"box-2-32-wide-turned", "0 0 4294967296 842", 90},
        {"box-2-31-tall-turned", "0 0 595 2147483648", 270},
        {"rotation-minus-90", "", -90},
        {"rotation-45", "", 45},
        {"rotation-2-31-minus-1", "", 2147483647},
        {"rotation-minus-2-31", "", -2147483647 - 1},
        {"box-empty", "0 0 0 0", 0},
    };
    std::vector<std::string> paths;
    // Every file gets the same two text lines at fixed positions, so only the box, the rotation or
    // the content differs between them.
    auto page = [] {
        TTestPdfPage p;
        p.Texts = {{100, 700, 12, "CNPJ 12.345.678/0001-95"}, {100, 600, 12, "Total a pagar"}};
        return p;
    };
    for (const auto& b : boxes) {
        TTestPdfPage p = page();
        p.MediaBox = b.mediaBox;
        p.Rotate = b.rotate;
        paths.push_back(folder + "/" + b.name + ".pdf");
        WriteTestPdf(paths.back(), {p});
    }
    TTestPdfPage nested = page();
    // Each "q " is two bytes, so reserving two million avoids regrowth; no "Q" is ever written, so
    // the graphics-state stack only grows, after the text objects TextContent puts first.
    nested.Content.reserve(2000000);
    for (int i = 0; i < 1000000; ++i) nested.Content += "q ";
    paths.push_back(folder + "/states-nested-a-million-deep.pdf");
    WriteTestPdf(paths.back(), {nested});
    // Thirteen box and rotation files, then the nested one: fourteen paths in the order written.
    return paths;
}
