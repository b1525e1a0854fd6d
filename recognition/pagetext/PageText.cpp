/*
 * Feeds each run the document draws on its page, in drawing order, to a funnel sized to the page,
 * then returns the funnel's grid-laid lines.
 */
#include "pagetext/PageText.h"

#include "pagetext/PDFTextFunnel.h"
#include "pdf/WkPdfDocument.h"

#include <algorithm>
#include <utility>

std::u16string LayoutPageText(const TWkPdfDocument& doc) {
    const TPdfPageSize size = doc.PageSize();
    TPDFTextFunnel funnel(size.Width, size.Height);
    // One run is reused for every callback; its text, positions and font name are moved in from
    // the drawn run.
    TPdfTextFunnelRun run;
    doc.DrawPageText([&funnel, &run](TPdfTextRun& drawn) {
        run.Text = std::move(drawn.Text);
        run.CharX = std::move(drawn.CharX);
        run.X = drawn.X;
        run.Y = drawn.Y;
        run.Width = drawn.Width;
        run.Height = drawn.Height;
        std::copy(std::begin(drawn.Matrix), std::end(drawn.Matrix), run.Matrix);
        run.FontSize = drawn.FontSize;
        run.FontName = std::move(drawn.FontName);
        run.Color = drawn.Color;
        // Must precede AddRun: the permission it withdraws applies to the next collected run only,
        // which gives it back.
        if (!drawn.MayJoin) funnel.ForbidJoin();
        funnel.AddRun(run);
    });
    return funnel.Layout();
}
