// recognize: diagnostic driver of recognition, for tests and benchmarks.
//
//   recognize [--guides] [--declarations] [--dynamic] FILE...
//
// A FILE that is a folder stands for its ".pdf" and ".xml" files (any case),
// in name order, without its subfolders.
//
// runs the whole engine on each file (declarations unless a family is
// named, as the agent does) and prints one line per file, fields separated
// by TAB: file, kind number, kind name, taxpayer document, period
// (yyyy-mm-dd, empty when none), due date (likewise), amount (with a "."
// decimal point), parameter list, text source, OCR engine, milliseconds.
//
//   recognize --text [--source 1|2] [--page N] FILE...
//
// prints, for each file, the page's text exactly as the engine gets it
// (default page 1 from the text layer), then "# " file TAB page count TAB
// milliseconds. The OCR programs are looked for in this program's folder.
#include "engine/Reconhecimento.h"
#include "engine/RecognitionLine.h"
#include "pagetext/DocumentText.h"
#include "pdf/WkPdfDocument.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: recognize [--guides] [--declarations] [--dynamic] FILE...\n"
                 "       recognize --text [--source 1|2] [--page N] FILE...\n");
    return 2;
}

int RecognizeMode(TRecognitionOptions options, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        TReconhecimento engine(file);
        engine.SetOptions(options);
        engine.UseOcr = true;
        auto start = std::chrono::steady_clock::now();
        engine.Execute();
        auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const std::string line = RecognitionLine(file, engine, std::llround(elapsed));
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}

// The files a command-line argument stands for.
void AddFiles(const std::string& arg, std::vector<std::string>& files) {
    std::error_code ec;
    if (!std::filesystem::is_directory(arg, ec)) {
        files.push_back(arg);
        return;
    }
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(arg, ec)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((ext == ".pdf" || ext == ".xml") && entry.is_regular_file(ec)) found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

bool ParseInt(const char* s, int& v) {
    char* end = nullptr;
    long n = std::strtol(s, &end, 10);
    if (!*s || *end || n < 0 || n > 1000000) return false;
    v = static_cast<int>(n);
    return true;
}

int TextMode(int page, int source, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        TDocumentText doc(file);
        auto start = std::chrono::steady_clock::now();
        // Storing changes nothing in the text; it gives the text layer's page count.
        std::string text = doc.GetText(page, static_cast<uint8_t>(source), source == 1);
        auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        int pages = doc.PageCount;
        if (source != 1) {
            TWkPdfDocument pdf;
            pages = pdf.LoadFromFile(file) ? pdf.PageCount() : 0;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::printf("# %s\t%d\t%.0f\n", file.c_str(), pages, elapsed);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool text = false;
    int page = 1, source = 1;
    TRecognitionOptions options = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--text") {
            text = true;
        } else if (a == "--source") {
            if (i + 1 >= argc || !ParseInt(argv[++i], source) || (source != 1 && source != 2)) return Usage();
        } else if (a == "--page") {
            if (i + 1 >= argc || !ParseInt(argv[++i], page)) return Usage();
        } else if (a == "--guides") {
            options |= ooGuides;
        } else if (a == "--declarations") {
            options |= ooDeclarations;
        } else if (a == "--dynamic") {
            options |= ooDynamicRules;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return Usage();
        } else {
            AddFiles(a, files);
        }
    }
    if (files.empty()) return Usage();
    if (text) return TextMode(page, source, files);
    if ((options & (ooGuides | ooDeclarations)) == 0) options |= ooDeclarations;
    return RecognizeMode(options, files);
}
