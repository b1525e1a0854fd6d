// Lumetra: the second OCR reading of one PDF page, tuned for forms: the
// page is cleaned as a scan (OcrPage.h) and read as one block with the
// blanks between words kept. Writes the text as UTF-8.
//
//   Lumetra -page N -pdf PDF -txt TXT [-doc DIGITS]
//
// -doc names the account the reading is made for; it does not change the
// reading. Exit codes as pdf2txtocr's.
#include "OcrPage.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    LimitOcrThreads(argv);
    int page = 1;
    std::string pdf, txt;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-page") == 0) {
            if (i + 1 >= argc || !ParseIntArg(argv[++i], page)) return 1;
        } else if (std::strcmp(a, "-pdf") == 0) {
            if (i + 1 >= argc) return 1;
            pdf = argv[++i];
        } else if (std::strcmp(a, "-txt") == 0) {
            if (i + 1 >= argc) return 1;
            txt = argv[++i];
        } else if (std::strcmp(a, "-doc") == 0) {
            if (i + 1 < argc && argv[i + 1][0] != '-') ++i;   // the value may be empty and left out
        } else {
            std::fprintf(stderr, "Lumetra: unknown argument %s\n", a);
            return 1;
        }
    }
    if (pdf.empty() || txt.empty()) {
        std::fprintf(stderr, "usage: Lumetra -page N -pdf PDF -txt TXT [-doc DIGITS]\n");
        return 1;
    }
    TOcrSettings settings;
    settings.PageSegMode = 6;   // one uniform block of text
    settings.PreserveSpaces = true;
    settings.Binarize = true;   // when the page cannot be cleaned as a scan
    settings.LayoutWords = OcrLayoutFromEnvironment(settings.LayoutWords);
    return ReadPagesToFile(settings, pdf, page, page, 0, txt);
}
