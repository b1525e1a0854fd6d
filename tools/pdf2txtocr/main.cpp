// pdf2txtocr: reads pages of a PDF by OCR and writes their text as UTF-8.
//
//   pdf2txtocr [-firstpage N] [-lastpage N] [-rotate DEG] [-ocr] [-lang L] PDF TXT
//
// Pages are rendered at 300 dpi, turned clockwise by DEG when asked, and
// cleaned as scans (OcrPage.h) before they are read. The text file appears
// at TXT only when complete. Exit codes: 0 done, 1 bad
// arguments, 2 the PDF cannot be read, 3 the OCR engine cannot start,
// 4 the text file cannot be written, 5 a page was larger than the page text
// accepts and was not read, 6 out of memory (see ReadPagesToFile).
#include "OcrPage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    LimitOcrThreads(argv);
    int first = 1, last = 0, rotate = 0;
    TOcrSettings settings;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&](int& out) { return i + 1 < argc && ParseIntArg(argv[++i], out); };
        if (std::strcmp(a, "-firstpage") == 0) {
            if (!value(first)) return 1;
        } else if (std::strcmp(a, "-lastpage") == 0) {
            if (!value(last)) return 1;
        } else if (std::strcmp(a, "-rotate") == 0) {
            if (!value(rotate)) return 1;
        } else if (std::strcmp(a, "-ocr") == 0) {
            // the only mode there is
        } else if (std::strcmp(a, "-lang") == 0) {
            if (i + 1 >= argc) return 1;
            settings.Language = argv[++i];
        } else if (a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "pdf2txtocr: unknown option %s\n", a);
            return 1;
        } else {
            files.emplace_back(a);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: pdf2txtocr [-firstpage N] [-lastpage N] [-rotate DEG] [-ocr] [-lang L] PDF TXT\n");
        return 1;
    }
    if (last == 0) last = 1 << 30;
    settings.LayoutWords = OcrLayoutFromEnvironment(settings.LayoutWords);
    return ReadPagesToFile(settings, files[0], first, last, rotate, files[1]);
}
