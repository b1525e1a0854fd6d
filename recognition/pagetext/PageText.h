#pragma once
// The selected page of a PDF as character-grid lines (see PDFTextFunnel).
#include <string>

class TWkPdfDocument;

// The page's words are fed to the layout as runs in reading order; empty
// when no page is selected or the page has no text.
std::u16string LayoutPageText(const TWkPdfDocument& doc);
