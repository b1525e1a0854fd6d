#include "OcrStrayMarks.h"

#include <algorithm>
#include <climits>
#include <string_view>

bool SpeckLikeMark(char16_t c) {
    constexpr std::u16string_view marks = u".,:;'\"`\u00B4\u2018\u2019\u201C\u201D";
    return marks.find(c) != std::u16string_view::npos;
}

TStrayMarks StrayMarksOf(const std::vector<TGlyphExtent>& glyphs) {
    int top = INT_MAX, bottom = INT_MIN;
    for (const TGlyphExtent& g : glyphs) {
        if (!g.Alnum) continue;
        top = std::min(top, g.Top);
        bottom = std::max(bottom, g.Bottom);
    }
    TStrayMarks out;
    if (top > bottom) return out;   // no letter or digit: nothing to measure against
    const auto speck = [&](const TGlyphExtent& g) { return g.Mark && (g.Top > bottom || g.Bottom < top); };
    while (out.Leading < glyphs.size() && speck(glyphs[out.Leading])) ++out.Leading;
    while (out.Trailing + out.Leading < glyphs.size() && speck(glyphs[glyphs.size() - 1 - out.Trailing]))
        ++out.Trailing;
    return out;
}
