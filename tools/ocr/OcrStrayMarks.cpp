#include "OcrStrayMarks.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

constexpr std::u16string_view kLowMarks = u".,:;";   // on the baseline
constexpr std::u16string_view kHighMarks = u"'\"`\u00B4\u2018\u2019\u201C\u201D";   // from the top

}  // namespace

bool SpeckLikeMark(char16_t c) {
    return kLowMarks.find(c) != std::u16string_view::npos || kHighMarks.find(c) != std::u16string_view::npos;
}

bool HighMark(char16_t c) { return kHighMarks.find(c) != std::u16string_view::npos; }

TStrayMarks StrayMarksOf(const std::vector<TGlyphExtent>& glyphs, int baseline) {
    int top = INT_MAX, bottom = INT_MIN;
    for (const TGlyphExtent& g : glyphs) {
        if (!g.Alnum) continue;
        top = std::min(top, g.Top);
        bottom = std::max(bottom, g.Bottom);
    }
    TStrayMarks out;
    if (top > bottom) return out;   // no letter or digit: nothing to measure against
    // A quote over a word of small letters stands above their band and is
    // printed all the same: only a mark under the band, or a stop or comma
    // over it, is a speck; and so is a stop or comma whose top lies under
    // the baseline (the band may reach past it where a glyph's box took in
    // a speck).
    const auto speck = [&](const TGlyphExtent& g) {
        return g.Mark && (g.Top > bottom || (g.Bottom < top && !g.High) ||
                          (!g.High && baseline != INT_MAX && g.Top > baseline + kUnderBaseline));
    };
    while (out.Leading < glyphs.size() && speck(glyphs[out.Leading])) ++out.Leading;
    while (out.Trailing + out.Leading < glyphs.size() && speck(glyphs[glyphs.size() - 1 - out.Trailing]))
        ++out.Trailing;
    return out;
}
