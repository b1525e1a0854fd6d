// PDF loading and page-text layout: the input is a PDF file. Every page (at
// most 16) is selected, sized and laid out as character-grid lines, and page
// 1 also goes through the engine's text-layer path (Windows-1252 text).
//
// Pages whose media box is beyond any real paper (more than 100,000 points,
// about 35 m, on a side) are skipped: the layout sizes its grid by the page
// width, and such a page asks for gigabytes (a known fault whose fix sizes
// the grid by the text instead); drop the skip when that fix is in.
#include "FuzzSupport.h"
#include "pagetext/DocumentText.h"
#include "pagetext/PageText.h"
#include "pdf/WkPdfDocument.h"

#include <cmath>
#include <string>

namespace {

constexpr double kMaxSide = 100000;

bool SaneSize(const TPdfPageSize& s) {
    return std::isfinite(s.Width) && std::isfinite(s.Height) && std::fabs(s.Width) <= kMaxSide &&
           std::fabs(s.Height) <= kMaxSide;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512 * 1024) return 0;
    const std::string& path =
        fuzz::ScratchFile(std::string_view(reinterpret_cast<const char*>(data), size), ".pdf");
    TWkPdfDocument doc;
    if (!doc.LoadFromFile(path)) {
        fuzz::Check(doc.PageCount() == 0, "a document that did not load has pages");
        return 0;
    }
    const int pages = doc.PageCount();
    fuzz::Check(pages >= 0, "negative page count");
    bool allSane = true;
    for (int p = 1; p <= pages && p <= 16; ++p) {
        if (!doc.SelectPage(p)) continue;
        if (!SaneSize(doc.PageSize())) {
            allSane = false;
            continue;
        }
        (void)LayoutPageText(doc);
    }
    fuzz::Check(!doc.SelectPage(0) && !doc.SelectPage(pages + 1), "a page outside the document was selected");
    if (allSane && pages >= 1) {
        TDocumentText text(path);
        try {
            (void)text.GetText(1, 1, true);
        } catch (...) {
        }
        fuzz::Check(text.PageCount == pages, "the text layer counted other pages");
    }
    return 0;
}
