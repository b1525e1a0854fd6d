#pragma once
// The selected page of a PDF as character-grid lines (see PDFTextFunnel).
#include <string>

class TWkPdfDocument;

// The runs that the page draws are fed to the layout in drawing order; empty
// when no page is selected or the page has no text.
std::u16string LayoutPageText(const TWkPdfDocument& doc);
