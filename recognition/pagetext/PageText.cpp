#include "pagetext/PageText.h"

#include "pagetext/PDFTextFunnel.h"
#include "pdf/WkPdfDocument.h"

std::u16string LayoutPageText(const TWkPdfDocument& doc) {
    const TPdfPageSize size = doc.PageSize();
    TPDFTextFunnel funnel(size.Width, size.Height);
    TPdfTextFunnelRun run;
    for (TPdfTextRun& word : doc.PageTextRuns()) {
        run.Text = std::move(word.Text);
        run.X = word.Left;
        run.Y = word.Bottom;
        run.Width = word.Width;
        run.Height = word.Height;
        run.FontSize = word.FontSize;
        funnel.AddRun(run);
    }
    return funnel.Layout();
}
