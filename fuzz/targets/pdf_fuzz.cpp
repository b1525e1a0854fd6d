// PDF loading and page-text layout: the input is a PDF file. Every page (at
// most 16) is selected, sized and laid out as character-grid lines, and page
// 1 also goes through the engine's text-layer path (Windows-1252 text).
#include "FuzzSupport.h"
#include "pagetext/DocumentText.h"
#include "pagetext/PageText.h"
#include "pdf/WkPdfDocument.h"

#include <string>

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
    for (int p = 1; p <= pages && p <= 16; ++p) {
        if (!doc.SelectPage(p)) continue;   // a page object poppler cannot make
        (void)doc.PageSize();
        (void)LayoutPageText(doc);
    }
    fuzz::Check(!doc.SelectPage(0) && !doc.SelectPage(pages + 1), "a page outside the document was selected");
    if (pages >= 1) {
        TDocumentText text(path);
        try {
            (void)text.GetText(1, 1, true);
            fuzz::Check(text.PageCount == pages, "the text layer counted other pages");
        } catch (const std::exception&) {
            // The PDF layer's errors reach the engine, which records no text.
        }
    }
    return 0;
}
