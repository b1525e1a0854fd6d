#include "OcrStrayMarks.h"

#include "OcrDoubtedDigits.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <string_view>
#include <utility>

namespace {

constexpr std::u16string_view kLowMarks = u".,:;";   // on the baseline
constexpr std::u16string_view kHighMarks = u"'\"`\u00B4\u2018\u2019\u201C\u201D";   // from the top

// The marks of print (darker than 160) in the page's columns left to right
// and rows top to bottom, each box on the page, those touching the first or
// the last column left out: they are the edges of the glyphs beside the gap.
// Empty where the page is no greymap or the stretch is empty.
std::vector<TMarkBox> MarksInGap(PIX* page, int left, int right, int top, int bottom) {
    std::vector<TMarkBox> out;
    top = std::max(0, top);
    bottom = std::min(pixGetHeight(page), bottom);
    const int x = std::max(0, left), width = std::min(pixGetWidth(page), right) - x;
    if (width <= 0 || bottom <= top) return out;
    BOX* clip = boxCreate(x, top, width, bottom - top);
    PIX* cut = clip ? pixClipRectangle(page, clip, nullptr) : nullptr;
    boxDestroy(&clip);
    PIX* ink = cut ? pixConvertTo1(cut, 160) : nullptr;
    pixDestroy(&cut);
    BOXA* marks = ink ? pixConnCompBB(ink, 8) : nullptr;
    pixDestroy(&ink);
    if (!marks) return out;
    for (int i = 0; i < boxaGetCount(marks); ++i) {
        l_int32 bx = 0, by = 0, bw = 0, bh = 0;
        if (boxaGetBoxGeometry(marks, i, &bx, &by, &bw, &bh) != 0) continue;
        if (bx == 0 || bx + bw == width) continue;
        out.push_back({x + bx, top + by, x + bx + bw, top + by + bh});
    }
    boxaDestroy(&marks);
    return out;
}

}  // namespace

bool SpeckLikeMark(char16_t c) {
    return kLowMarks.find(c) != std::u16string_view::npos || kHighMarks.find(c) != std::u16string_view::npos;
}

bool HighMark(char16_t c) { return kHighMarks.find(c) != std::u16string_view::npos; }

TStrayMarks StrayMarksOf(const std::vector<TGlyphExtent>& glyphs, int baseline) {
    int top = INT_MAX, bottom = INT_MIN, tallTop = INT_MAX;
    for (const TGlyphExtent& g : glyphs) {
        if (!g.Alnum) continue;
        top = std::min(top, g.Top);
        bottom = std::max(bottom, g.Bottom);
        if (g.Tall) tallTop = std::min(tallTop, g.Top);
    }
    TStrayMarks out;
    if (top > bottom) return out;   // no letter or digit: nothing to measure against
    // A quote over a word of small letters stands above their band and is
    // printed all the same: only a mark under the band, or a stop or comma
    // over it, is a speck; and so is a stop or comma whose top lies under
    // the baseline (the band may reach past it where a glyph's box took in
    // a speck). A quote reaches down from the capitals' top into their
    // band: one wholly over the top of the word's capitals and digits is a
    // speck (on a 200-dpi scan a speck 7 pixels across, 5 over the digits
    // of "15 ABR", was read "15'").
    const auto speck = [&](const TGlyphExtent& g) {
        return g.Mark && (g.Top > bottom || (g.Bottom < top && !g.High) ||
                          (g.High && tallTop != INT_MAX && g.Bottom < tallTop) ||
                          (!g.High && baseline != INT_MAX && g.Top > baseline + kUnderBaseline));
    };
    while (out.Leading < glyphs.size() && speck(glyphs[out.Leading])) ++out.Leading;
    while (out.Trailing + out.Leading < glyphs.size() && speck(glyphs[glyphs.size() - 1 - out.Trailing]))
        ++out.Trailing;
    return out;
}

bool DroppedDash(PIX* page, int left, int right, double baseline, double height, TMarkBox& dash) {
    if (!page || pixGetDepth(page) != 8 || height < 6 || right - left < height / 2) return false;
    // The gap from half the height over the line to half under it, so that
    // a mark reaching out of the line is seen whole.
    const int top = static_cast<int>(std::floor(baseline - 1.5 * height));
    const int bottom = static_cast<int>(std::ceil(baseline + 0.5 * height));
    int found = 0;
    for (const TMarkBox& m : MarksInGap(page, left, right, top, bottom)) {
        if (m.Bottom <= baseline - height || m.Top >= baseline) continue;   // a speck over or under the line
        if (++found > 1) break;
        dash = m;
    }
    if (found != 1) return false;
    const int w = dash.Right - dash.Left, h = dash.Bottom - dash.Top;
    const double middle = (dash.Top + dash.Bottom) / 2.0;
    return w >= 2 * h && w >= 0.2 * height && w <= height && h <= 0.25 * height &&
           middle >= baseline - 0.65 * height && middle <= baseline - 0.15 * height;
}

long PrintInkOf(PIX* page, const TMarkBox& box, int threshold) {
    if (!page || pixGetDepth(page) != 8) return -1;
    const int left = std::max(0, box.Left), top = std::max(0, box.Top);
    const int right = std::min(pixGetWidth(page), box.Right), bottom = std::min(pixGetHeight(page), box.Bottom);
    long ink = 0;
    const l_uint32* data = pixGetData(page);
    const int wpl = pixGetWpl(page);
    for (int y = top; y < bottom; ++y) {
        const l_uint32* line = data + static_cast<ptrdiff_t>(y) * wpl;
        for (int x = left; x < right; ++x) {
            const int v = static_cast<int>(GET_DATA_BYTE(line, x));
            if (v < threshold) ink += 255 - v;
        }
    }
    return ink;
}

long InkOf(PIX* page, const TMarkBox& box) { return PrintInkOf(page, box, 256); }

namespace {

// The runs of rows holding print (pixels darker than threshold) in the
// columns left to right (past it) between the rows top and bottom (past
// it), from the bottom up: [first, last]; none where the page is no 8-bit
// image or the box is empty.
std::vector<std::pair<int, int>> PrintRowRuns(PIX* evened, int threshold, int left, int right, int top, int bottom) {
    std::vector<std::pair<int, int>> runs;
    if (!evened || pixGetDepth(evened) != 8) return runs;
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::min(pixGetWidth(evened), right);
    bottom = std::min(pixGetHeight(evened), bottom);
    if (right <= left || bottom <= top) return runs;
    for (int y = bottom - 1; y >= top; --y) {
        const bool print = PrintInkOf(evened, {left, y, right, y + 1}, threshold) > 0;
        if (!print) continue;
        if (!runs.empty() && runs.back().first == y + 1)
            runs.back().first = y;
        else
            runs.push_back({y, y});
    }
    return runs;
}

// True when the upper of two runs is a dot over the lower: no higher than
// twice it (a pixel's slack), carrying half its print ink or more.
bool DotOver(PIX* evened, int threshold, int left, int right, const std::pair<int, int>& lower,
             const std::pair<int, int>& upper) {
    const auto ink = [&](const std::pair<int, int>& r) {
        return PrintInkOf(evened, {left, r.first, right, r.second + 1}, threshold);
    };
    const int lowerHeight = lower.second - lower.first + 1, upperHeight = upper.second - upper.first + 1;
    return upperHeight <= 2 * lowerHeight + 1 && 2 * ink(upper) >= ink(lower);
}

}  // namespace

bool UpperDotOverStop(PIX* evened, int threshold, int left, int right, int top, int bottom) {
    const std::vector<std::pair<int, int>> runs = PrintRowRuns(evened, threshold, left, right, top, bottom);
    if (runs.size() != 2) return false;
    return runs[1].first > std::max(0, top) && DotOver(evened, threshold, left, right, runs[0], runs[1]);
}

bool ColonOverSpeck(PIX* evened, int threshold, int left, int right, int top, int bottom) {
    const std::vector<std::pair<int, int>> runs = PrintRowRuns(evened, threshold, left, right, top, bottom);
    if (runs.size() != 3) return false;
    return runs[2].first > std::max(0, top) && DotOver(evened, threshold, left, right, runs[1], runs[2]) &&
           DotOver(evened, threshold, left, right, runs[2], runs[1]);
}

namespace {

// The lower median.
long Median(std::vector<long> v) {
    if (v.empty()) return 0;
    const size_t middle = (v.size() - 1) / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(middle), v.end());
    return v[middle];
}

}  // namespace

void TPrintedMarks::Add(char16_t c, long ink, int width, int digitWidth, int height) {
    if (ink <= 0) return;
    if ((c == u'.' || c == u':') && width * 2 > digitWidth) return;
    if (c == u'.' && width > 0 && height > 0) {
        stopWidths_.push_back(width);
        stopHeights_.push_back(height);
    }
    if (c == u'.') stops_.push_back(ink);
    else if (c == u':') colons_.push_back(ink);
    else if (c == u'-') hyphens_.push_back(ink);
}

long TPrintedMarks::Expected(char16_t c) const {
    switch (c) {
        case u'.':
        case u',':
            return !stops_.empty() ? Median(stops_) : Median(colons_) / 2;
        case u':':
        case u';':
            return !colons_.empty() ? Median(colons_) : 2 * Median(stops_);
        case u'-':
            return Median(hyphens_);
        default:
            return 0;
    }
}

bool TPrintedMarks::SmallerThanStops(int width, int height) const {
    if (stopWidths_.empty() || width <= 0 || height <= 0) return false;
    return width * 100L < Median(stopWidths_) * kSmallStopSize &&
           height * 100L < Median(stopHeights_) * kSmallStopSize;
}

namespace {

// True when the mark c carries under share percent of the page's printed
// mark's ink, with no other ink over or under it within the word's print.
bool InkUnder(char16_t c, long ink, long columnInk, const TPrintedMarks& page, long share) {
    const long expected = page.Expected(c);
    if (expected <= 0 || ink < 0) return false;
    // Other ink over or under the mark within the word's print, a quarter
    // of a printed mark or more: the mark may be a piece of a glyph.
    if ((columnInk - ink) * 4 > expected) return false;
    return ink * 100 < expected * share;
}

}  // namespace

bool SmallStop(char16_t c, long ink, long columnInk, int width, int height, const TPrintedMarks& page) {
    return c == u'.' && page.SmallerThanStops(width, height) && InkUnder(c, ink, columnInk, page, kSmallStopShare);
}

bool FaintMark(char16_t c, long ink, long columnInk, const TPrintedMarks& page) {
    return InkUnder(c, ink, columnInk, page, kFaintShare);
}

bool ColonWithOtherDot(char16_t c, long columnPrint, long markPrint, const TPrintedMarks& page) {
    const long expected = page.Expected(c);
    return (c == u':' || c == u';') && expected > 0 && markPrint >= 0 && (columnPrint - markPrint) * 4 >= expected;
}

bool DroppedDigit(PIX* page, int left, int right, const TMarkBox& digits, double edge, double pitch, TMarkBox& glyph) {
    const int height = digits.Bottom - digits.Top;
    if (!page || pixGetDepth(page) != 8 || height < 8 || pitch < 4 || right - left < 2) return false;
    const double slack = 0.2 * height;
    for (const TMarkBox& m : MarksInGap(page, left, right, digits.Top - height / 2, digits.Bottom + height / 2)) {
        const int bw = m.Right - m.Left, bh = m.Bottom - m.Top;
        const double distance = std::abs((m.Left + m.Right) / 2.0 - edge);
        if (distance < 0.6 * pitch || distance > 1.35 * pitch || bh < 0.7 * height || bw > height || bw < 2) continue;
        if (m.Top < digits.Top - slack || m.Bottom > digits.Bottom + slack) continue;
        glyph = m;
        return true;
    }
    return false;
}

namespace {

// A box over 1.5 times the digits' width holds a glyph besides its digit.
bool HoldsTwo(int boxLeft, int boxRight, int width) { return width > 0 && 2 * (boxRight - boxLeft) > 3 * width; }

}  // namespace

TDigitGap GapBeforeDigit(int from, int boxLeft, int boxRight, int width) {
    if (!HoldsTwo(boxLeft, boxRight, width)) return {from, boxLeft, (boxLeft + boxRight) / 2.0};
    return {from, boxRight - width, boxRight - width / 2.0};
}

TDigitGap GapAfterDigit(int boxLeft, int boxRight, int to, int width) {
    if (!HoldsTwo(boxLeft, boxRight, width)) return {boxRight, to, (boxLeft + boxRight) / 2.0};
    return {boxLeft + width, to, boxLeft + width / 2.0};
}

namespace {

bool SmallLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7); }

}  // namespace

size_t MarksBeforeSmallLetter(const std::u16string& word) {
    size_t n = 0;
    while (n < word.size() && kLowMarks.find(word[n]) != std::u16string_view::npos) ++n;
    return n < word.size() && SmallLetter(word[n]) ? n : 0;
}

std::vector<TMarkRun> InnerMarkRuns(const std::u16string& word) {
    std::vector<TMarkRun> out;
    const auto mark = [](char16_t c) { return kLowMarks.find(c) != std::u16string_view::npos || c == u'-'; };
    for (size_t k = 1; k < word.size(); ++k) {
        if (!mark(word[k]) || !IsLetterOrDigit(word[k - 1])) continue;
        size_t to = k;
        while (to < word.size() && mark(word[to])) ++to;
        if (to < word.size() && IsLetterOrDigit(word[to]) && !(IsDigit(word[k - 1]) && IsDigit(word[to])))
            out.push_back({k, to});
        k = to;
    }
    return out;
}

bool SingleDotColon(char16_t c, int height, double xHeight) {
    return (c == u':' || c == u';') && height >= 0 && 3.0 * height < xHeight;
}
