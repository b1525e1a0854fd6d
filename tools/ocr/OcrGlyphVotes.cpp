#include "OcrGlyphVotes.h"

#include "OcrDoubtedDigits.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Grey darker than this is ink when a glyph is cut to its ink.
constexpr int kInkBelow = 200;

// The longest run of set entries in marks, single unset entries within it
// bridged: [begin, end), empty when none is set.
void LongestRun(const std::vector<bool>& marks, int& begin, int& end) {
    begin = end = 0;
    const int n = static_cast<int>(marks.size());
    for (int i = 0; i < n;) {
        if (!marks[i]) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && (marks[j] || (j + 1 < n && marks[j + 1]))) ++j;
        if (j - i > end - begin) {
            begin = i;
            end = j;
        }
        i = j;
    }
}

// The mean of the three best of scores (all where fewer), -1 where none.
float MeanOfBest(std::vector<float> scores) {
    if (scores.empty()) return -1;
    const size_t top = std::min<size_t>(3, scores.size());
    std::partial_sort(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(top), scores.end(),
                      std::greater<float>());
    float sum = 0;
    for (size_t i = 0; i < top; ++i) sum += scores[i];
    return sum / static_cast<float>(top);
}

}  // namespace

TGlyphBox PrintRows(PIX* page, const TGlyphBox& box) {
    if (!page || pixGetDepth(page) != 8) return box;
    const int left = std::max(0, box.Left), top = std::max(0, box.Top);
    const int right = std::min<int>(pixGetWidth(page), box.Right);
    const int bottom = std::min<int>(pixGetHeight(page), box.Bottom);
    if (right <= left || bottom - top < 4) return box;
    const l_uint32* data = pixGetData(page);
    const int wpl = pixGetWpl(page);
    std::vector<bool> rows(static_cast<size_t>(bottom - top));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right && !rows[y - top]; ++x)
            rows[y - top] = static_cast<int>(GET_DATA_BYTE(data + y * wpl, x)) < kInkBelow;
    int first = 0, end = 0;
    LongestRun(rows, first, end);
    if (end - first < 4) return box;
    TGlyphBox out = box;
    out.Top = top + first;
    out.Bottom = top + end;
    return out;
}

bool SideReadAsOne(char16_t digit, const TGlyphBox& inked, int top, int bottom, int height, int digitWidth) {
    return digit == u'1' && inked.Top > top && inked.Bottom < bottom && (inked.Bottom - inked.Top) * 8 < height * 7 &&
           (inked.Right - inked.Left) * 2 < digitWidth;
}

bool BoxWithinNeighbour(const std::vector<TGlyphBox>& boxes, size_t k) {
    if (k >= boxes.size() || boxes[k].Right <= boxes[k].Left) return false;
    auto within = [&](size_t j) {
        return j < boxes.size() && j != k && boxes[j].Right > boxes[j].Left && boxes[j].Left <= boxes[k].Left &&
               boxes[k].Right <= boxes[j].Right;
    };
    return within(k - 1) || within(k + 1);
}

bool TPageDigitGlyphs::Normalised(const TGlyphBox& box, TGlyph& out, bool rowsAsGiven) const {
    if (!page_ || pixGetDepth(page_) != 8) return false;
    const int left = std::max(0, box.Left), top = std::max(0, box.Top);
    const int right = std::min<int>(pixGetWidth(page_), box.Right);
    const int bottom = std::min<int>(pixGetHeight(page_), box.Bottom);
    if (right - left < 1 || bottom - top < 4) return false;
    const l_uint32* data = pixGetData(page_);
    const int wpl = pixGetWpl(page_);
    auto ink = [&](int x, int y) { return 255 - static_cast<int>(GET_DATA_BYTE(data + y * wpl, x)); };
    // The glyph's rows and columns: the longest run of those holding ink,
    // gaps of one pixel bridged, leaving out specks, a separator under it
    // and the edge of a neighbour.
    std::vector<bool> rows(static_cast<size_t>(bottom - top)), columns(static_cast<size_t>(right - left));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (ink(x, y) > 255 - kInkBelow) rows[y - top] = columns[x - left] = true;
    int y0 = 0, y1 = 0, x0 = 0, x1 = 0;
    LongestRun(rows, y0, y1);
    if (rowsAsGiven) {
        y0 = 0;
        y1 = bottom - top;
    }
    LongestRun(columns, x0, x1);
    if (whole_ && y1 > y0) {
        // The first and last columns inked in the glyph's rows.
        x0 = right - left;
        x1 = 0;
        for (int y = top + y0; y < top + y1; ++y)
            for (int x = left; x < right; ++x)
                if (ink(x, y) > 255 - kInkBelow) {
                    x0 = std::min(x0, x - left);
                    x1 = std::max(x1, x - left + 1);
                }
    }
    y0 += top;
    y1 += top;
    x0 += left;
    x1 += left;
    if (y1 - y0 < 4 || x1 <= x0) return false;
    const int w = x1 - x0, h = y1 - y0;
    constexpr int inner = kSide - 2;
    const double scale = static_cast<double>(inner) / std::max(w, h);
    const int tw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int th = std::max(1, static_cast<int>(std::lround(h * scale)));
    const int ox = (kSide - tw) / 2, oy = (kSide - th) / 2;
    out.Ink.fill(0);
    out.Height = h;
    out.Width = w;
    out.Box = box;
    out.Inked = {x0, y0, x1, y1};
    // Each square's ink the mean of the page's pixels it covers.
    for (int ty = 0; ty < th; ++ty) {
        const int sy0 = y0 + ty * h / th, sy1 = std::max(sy0 + 1, y0 + (ty + 1) * h / th);
        for (int tx = 0; tx < tw; ++tx) {
            const int sx0 = x0 + tx * w / tw, sx1 = std::max(sx0 + 1, x0 + (tx + 1) * w / tw);
            double sum = 0;
            for (int y = sy0; y < sy1; ++y)
                for (int x = sx0; x < sx1; ++x) sum += ink(x, y);
            out.Ink[(oy + ty) * kSide + ox + tx] = static_cast<float>(sum / ((sy1 - sy0) * (sx1 - sx0)));
        }
    }
    double mean = 0;
    for (float v : out.Ink) mean += v;
    mean /= out.Ink.size();
    double norm = 0;
    for (float& v : out.Ink) {
        v = static_cast<float>(v - mean);
        norm += static_cast<double>(v) * v;
    }
    if (norm <= 0) return false;
    const float k = static_cast<float>(1 / std::sqrt(norm));
    for (float& v : out.Ink) v *= k;
    return true;
}

int TPageDigitGlyphs::Slot(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return 10 + (c - u'a');
    return -1;
}

void TPageDigitGlyphs::AddExemplar(char16_t character, const TGlyphBox& box) {
    if (Slot(character) < 0) return;
    TGlyph g;
    if (Normalised(box, g)) exemplars_[Slot(character)].push_back(g);
    if (whole_) return;
    TPageDigitGlyphs whole(page_);
    whole.whole_ = true;
    if (whole.Normalised(box, g)) wholeExemplars_[Slot(character)].push_back(g);
}

float TPageDigitGlyphs::Likeness(const TGlyph& g, char16_t digit, size_t& compared, const TGlyphBox* self,
                                 const TGlyphBox* other) const {
    auto at = [](const TGlyphBox& a, const TGlyphBox* b) {
        return b && a.Left == b->Left && a.Right == b->Right && a.Top == b->Top && a.Bottom == b->Bottom;
    };
    std::vector<float> scores;
    for (const TGlyph& e : exemplars_[Slot(digit)]) {
        if (!OfHeight(e, g.Height)) continue;
        if (at(e.Box, self) || at(e.Box, other)) continue;
        scores.push_back(Correlation(g, e));
    }
    compared = scores.size();
    return MeanOfBest(scores);
}

float TPageDigitGlyphs::Correlation(const TGlyph& a, const TGlyph& b) {
    float best = -1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            float dot = 0;
            for (int y = std::max(0, -dy); y < kSide - std::max(0, dy); ++y)
                for (int x = std::max(0, -dx); x < kSide - std::max(0, dx); ++x)
                    dot += a.Ink[y * kSide + x] * b.Ink[(y + dy) * kSide + x + dx];
            best = std::max(best, dot);
        }
    return best;
}

char16_t TPageDigitGlyphs::Vote(const TGlyphBox& box, char16_t a, char16_t b) const {
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9' || a == b) return 0;
    TGlyph g;
    if (!Normalised(box, g)) return 0;
    size_t na = 0, nb = 0;
    const float la = Likeness(g, a, na), lb = Likeness(g, b, nb);
    if (na < kMinExemplars || nb < kMinExemplars) return 0;
    if (std::max(la, lb) < kMinLikeness || std::fabs(la - lb) < kMargin) return 0;
    return la > lb ? a : b;
}

char16_t TPageDigitGlyphs::CodeVote(const TGlyphBox& box, char16_t a, char16_t b) const {
    if (Slot(a) < 0 || Slot(b) < 0 || a == b) return 0;
    TGlyph g;
    if (!Normalised(box, g)) return 0;
    // How much more like the sure glyphs of a than of b a glyph is, each
    // glyph left out of the sure glyphs it is weighed against.
    // own gets its likeness to the sure glyphs of of (a or b).
    auto leaning = [&](const TGlyph& x, char16_t of, float& own) {
        size_t na = 0, nb = 0;
        const float la = Likeness(x, a, na, &x.Box, &box), lb = Likeness(x, b, nb, &x.Box, &box);
        own = of == a ? la : lb;
        return la - lb;
    };
    // The sure glyphs of either of its height, each kSteady like the
    // others of its character: the least leaning of a's, the most of b's.
    float leastOfA = 2, mostOfB = -2;
    size_t steadyA = 0, steadyB = 0;
    for (const char16_t c : {a, b})
        for (const TGlyph& e : exemplars_[Slot(c)]) {
            if (!OfHeight(e, g.Height) || (e.Box.Left == box.Left && e.Box.Right == box.Right && e.Box.Top == box.Top))
                continue;
            float own = 0;
            const float lean = leaning(e, c, own);
            if (own < kSteady) continue;
            if (c == a) {
                ++steadyA;
                leastOfA = std::min(leastOfA, lean);
            } else {
                ++steadyB;
                mostOfB = std::max(mostOfB, lean);
            }
        }
    if (steadyA < kMinExemplars || steadyB < kMinExemplars || leastOfA <= 0 || mostOfB >= 0) return 0;
    size_t na = 0, nb = 0;
    const float la = Likeness(g, a, na, &box), lb = Likeness(g, b, nb, &box), lean = la - lb;
    const float middle = (leastOfA + mostOfB) / 2;
    if (la >= kSteady && lean >= kCodeMargin && lean >= middle) return a;
    if (lb >= kSteady && -lean >= kCodeMargin && lean <= middle) return b;
    return 0;
}

bool TPageDigitGlyphs::Steady(char16_t digit, int height, const TGlyphBox& box, size_t minOthers) const {
    for (const TGlyph& e : exemplars_[Slot(digit)]) {
        if (!OfHeight(e, height) || (e.Box.Left == box.Left && e.Box.Right == box.Right)) continue;
        size_t others = 0;
        const float likeness = Likeness(e, digit, others, &e.Box, &box);
        if (others < minOthers) return false;
        if (others > 0 && likeness < kSteady) return false;
    }
    return true;
}

int TPageDigitGlyphs::MedianWidth(char16_t digit, int height) const {
    std::vector<int> widths;
    for (const TGlyph& e : exemplars_[Slot(digit)])
        if (OfHeight(e, height)) widths.push_back(e.Width);
    return widths.empty() ? 0 : MedianOf(widths);
}

bool TPageDigitGlyphs::OfWidth(const TGlyph& g, char16_t digit) const {
    const int median = MedianWidth(digit, g.Height);
    return median == 0 || (g.Width * 3 <= median * 4 && g.Width * 4 >= median * 3);
}

bool TPageDigitGlyphs::MoreLikeAnother(const TGlyphBox& box, char16_t digit) const {
    return !MoreLikeOthers(box, digit).empty();
}

std::u16string TPageDigitGlyphs::MoreLikeOthers(const TGlyphBox& box, char16_t digit) const {
    if (digit < u'0' || digit > u'9') return {};
    TGlyph g;
    return Normalised(box, g) ? MoreLikeOthers(g, box, digit, kMargin) : std::u16string();
}

std::u16string TPageDigitGlyphs::MoreLikeOthers(const TGlyph& g, const TGlyphBox& box, char16_t digit,
                                                float margin) const {
    std::u16string out;
    size_t compared = 0;
    const float own = Likeness(g, digit, compared, &box);
    // The sure glyphs of the digit read are alike where there are two or
    // more: one of them a misread or glued to a neighbour makes the
    // likeness to them say nothing.
    if (compared < 1 || own > 1 - margin || !OfWidth(g, digit) || !Steady(digit, g.Height, box, 0)) return out;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        if (d == digit) continue;
        size_t n = 0;
        const float other = Likeness(g, d, n, &box);
        if (n >= kMinExemplars && other >= kMinLikeness && other - own >= margin && Steady(d, g.Height, box))
            out += d;
    }
    return out;
}

bool TPageDigitGlyphs::LoneLikeAnother(const TGlyphBox& box, char16_t digit) const {
    if (digit < u'0' || digit > u'9') return false;
    TGlyph g;
    if (!Normalised(box, g)) return false;
    size_t compared = 0;
    Likeness(g, digit, compared, &box);
    if (compared > 0) return false;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        if (d == digit || !Proves(box, d)) continue;
        size_t n = 0;
        const float like = Likeness(g, d, n, &box);
        // The likeness of the least like of d's sure glyphs of its height
        // to the others (Proves found kMinExemplars of them).
        std::vector<float> owns;
        for (const TGlyph& e : exemplars_[Slot(d)]) {
            if (!OfHeight(e, g.Height)) continue;
            size_t others = 0;
            const float own = Likeness(e, d, others, &e.Box, &box);
            if (others > 0) owns.push_back(own);
        }
        // Glyphs drawn alike score 1 give or take the rounding of the sums.
        if (!owns.empty() && like + 1e-3f >= *std::min_element(owns.begin(), owns.end())) return true;
    }
    return false;
}

bool TPageDigitGlyphs::Unlike(const TGlyphBox& box, char16_t digit, bool likeAnother) const {
    if (digit < u'0' || digit > u'9') return false;
    TGlyph g;
    return Normalised(box, g) && Unlike(g, box, digit, likeAnother);
}

bool TPageDigitGlyphs::BrokenMisread(const TGlyphBox& rows, char16_t digit) const {
    if (digit < u'0' || digit > u'9') return false;
    TGlyph g;
    return Normalised(rows, g, true) &&
           (Unlike(g, rows, digit, false) || !MoreLikeOthers(g, rows, digit, kBrokenMargin).empty());
}

bool TPageDigitGlyphs::RivalsPrint(const TGlyphBox& box, char16_t digit, char16_t rival) const {
    if (digit < u'0' || digit > u'9' || rival < u'0' || rival > u'9' || digit == rival) return false;
    TGlyph g;
    if (!Normalised(box, g)) return false;
    size_t compared = 0;
    const float own = Likeness(g, digit, compared, &box);
    if (compared < 1) return false;
    // Neither wider by a third nor narrower by a quarter than the glyph.
    auto within = [](int width, int glyph) { return glyph * 3 <= width * 4 && glyph * 4 >= width * 3; };
    auto ofWidth = [&](const TGlyph& e) { return OfHeight(e, g.Height) && within(e.Width, g.Width); };
    const std::vector<TGlyph>& read = exemplars_[Slot(digit)];
    if (std::any_of(read.begin(), read.end(), ofWidth)) return false;
    // Its box as wide as the boxes of the digit read: a narrower box holds
    // a part of the glyph alone (the engine's box of a 0 round one of its
    // strokes), like the page's 1s whatever the digit.
    std::vector<int> boxes;
    for (const TGlyph& e : read)
        if (OfHeight(e, g.Height)) boxes.push_back(e.Box.Right - e.Box.Left);
    if (!within(MedianOf(boxes), box.Right - box.Left)) return false;
    // The rival's sure glyphs of the glyph's height and ink width,
    // kMinExemplars or more of them in boxes as wide as its box: a glyph
    // cut to a part of its box (a 0 to one of its strokes) is weighed
    // where the page cuts its sure glyphs of the rival so, not where they
    // are narrow in narrow boxes (1s).
    std::vector<const TGlyph*> rivals;
    for (const TGlyph& e : exemplars_[Slot(rival)])
        if (ofWidth(e)) rivals.push_back(&e);
    const size_t cutAlike = static_cast<size_t>(std::count_if(rivals.begin(), rivals.end(), [&](const TGlyph* e) {
        return within(e->Box.Right - e->Box.Left, box.Right - box.Left);
    }));
    if (cutAlike < kMinExemplars) return false;
    std::vector<float> scores;
    for (const TGlyph* e : rivals) {
        std::vector<float> others;
        for (const TGlyph* o : rivals)
            if (o != e) others.push_back(Correlation(*e, *o));
        if (MeanOfBest(others) < kSteady) return false;
        scores.push_back(Correlation(g, *e));
    }
    const float like = MeanOfBest(scores);
    return like >= kMinLikeness && like - own >= kMargin;
}

bool TPageDigitGlyphs::ProvenLike(const TGlyphBox& box, char16_t digit, TGlyph& g, float& like) const {
    if (!Normalised(box, g)) return false;
    size_t compared = 0;
    like = Likeness(g, digit, compared, &box);
    return compared >= kMinExemplars && like >= kProven && OfWidth(g, digit) && Steady(digit, g.Height, box);
}

bool TPageDigitGlyphs::Proves(const TGlyphBox& box, char16_t digit) const {
    if (digit < u'0' || digit > u'9') return false;
    TGlyph g;
    float like = 0;
    if (!ProvenLike(box, digit, g, like)) return false;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        size_t n = 0;
        if (d != digit && Likeness(g, d, n, &box) > like - kMargin && n > 0) return false;
    }
    return true;
}

bool TPageDigitGlyphs::ProvesOver(const TGlyphBox& box, char16_t digit, char16_t rival) const {
    if (rival < u'0' || rival > u'9' || rival == digit || !Proves(box, digit)) return false;
    TGlyph g;
    if (!Normalised(box, g)) return false;
    // Proves found the glyph kMargin less like each of them.
    size_t compared = 0;
    Likeness(g, rival, compared, &box);
    return compared > 0;
}

bool TPageDigitGlyphs::PrintedAs(const TGlyphBox& box, char16_t digit, const std::u16string& seen) const {
    // A digit the engine saw there is what the glyph's dissent unread.
    if (digit < u'0' || digit > u'9' || seen.find(digit) != std::u16string::npos) return false;
    TGlyph g;
    float like = 0;
    if (!ProvenLike(box, digit, g, like)) return false;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        if (d == digit) continue;
        size_t n = 0;
        const float other = Likeness(g, d, n, &box);
        const bool wasSeen = seen.find(d) != std::u16string::npos;
        if (wasSeen && n == 0) return false;
        if (n == 0) continue;
        const float margin = wasSeen || n >= kMinExemplars ? kMargin : kFewMargin;
        if (other > like - margin) return false;
    }
    return true;
}

bool TPageDigitGlyphs::PrintedWholeAs(const TGlyphBox& box, char16_t digit, const std::u16string& seen,
                                      const std::vector<TGlyphBox>& beside) const {
    if (whole_ || !page_ || pixGetDepth(page_) != 8 || digit < u'0' || digit > u'9') return false;
    const TGlyphBox rows = PrintRows(page_, box);
    const int height = rows.Bottom - rows.Top;
    if (height < 4 || rows.Top < 0 || rows.Bottom > pixGetHeight(page_) || box.Right <= box.Left) return false;
    // The runs of inked columns in the print rows, as far as the rows are
    // high on either side of the box.
    const int from = std::max(0, box.Left - height), to = std::min<int>(pixGetWidth(page_), box.Right + height);
    if (to <= from) return false;
    const l_uint32* data = pixGetData(page_);
    const int wpl = pixGetWpl(page_);
    std::vector<bool> columns(static_cast<size_t>(to - from));
    for (int x = from; x < to; ++x)
        for (int y = rows.Top; y < rows.Bottom && !columns[x - from]; ++y)
            columns[x - from] = static_cast<int>(GET_DATA_BYTE(data + y * wpl, x)) < kInkBelow;
    // The columns of a neighbouring digit's box hold its ink.
    for (const TGlyphBox& n : beside)
        for (int x = std::max(from, n.Left); x < std::min(to, n.Right); ++x) columns[x - from] = false;
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < to - from;) {
        if (!columns[x]) {
            ++x;
            continue;
        }
        int end = x + 1;
        while (end < to - from && columns[end]) ++end;
        runs.push_back({from + x, from + end});
        x = end;
    }
    // The run the box covers most of.
    size_t covered = runs.size();
    int most = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const int over = std::min(runs[r].second, box.Right) - std::max(runs[r].first, box.Left);
        if (over > most) {
            most = over;
            covered = r;
        }
    }
    if (covered == runs.size()) return false;
    // The glyph re-cut: the ink the box's glyph is cut to (its longest run
    // of inked columns) is what was weighed already.
    TGlyph cut;
    if (!Normalised(box, cut)) cut.Inked = {};
    TPageDigitGlyphs whole(page_);
    whole.whole_ = true;
    for (size_t s = 0; s < 16; ++s) whole.exemplars_[s] = wholeExemplars_[s];
    for (size_t first = covered - std::min(covered, kMaxRuns - 1); first <= covered; ++first)
        for (size_t last = covered; last < runs.size() && last < first + kMaxRuns; ++last) {
            const TGlyphBox glyph{runs[first].first, rows.Top, runs[last].second, rows.Bottom};
            if (glyph.Right - glyph.Left > height) break;
            if (glyph.Left == cut.Inked.Left && glyph.Right == cut.Inked.Right) continue;
            if (whole.PrintedAs(glyph, digit, seen)) return true;
        }
    return false;
}

std::u16string TPageDigitGlyphs::ToldFrom(const TGlyphBox& box, char16_t digit, bool fewAtWideMargin) const {
    std::u16string out;
    if (digit < u'0' || digit > u'9') return out;
    TGlyph g;
    if (!Normalised(box, g)) return out;
    size_t compared = 0;
    const float own = Likeness(g, digit, compared, &box);
    if (compared < 1 || own < kMinLikeness) return out;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        size_t n = 0;
        if (d == digit) continue;
        const float margin = own - Likeness(g, d, n, &box);
        if ((margin >= kMargin && n >= kMinExemplars) ||
            (fewAtWideMargin && margin >= kWideMargin && n >= kFewExemplars))
            out += d;
    }
    return out;
}

bool TPageDigitGlyphs::Unlike(const TGlyph& g, const TGlyphBox& box, char16_t digit, bool likeAnother) const {
    if (exemplars_[Slot(digit)].size() < kMinExemplars) return false;
    size_t compared = 0;
    if (Likeness(g, digit, compared, &box) >= kUnlike || compared < kMinExemplars) return false;
    // Cut wider than the sure glyphs' ink, the glyph holds a part of a
    // neighbour or a mark beside it; narrower, its box holds a part of it
    // alone. Either way the likeness says nothing.
    if (!OfWidth(g, digit)) return false;
    // The page's print of the digit is steady: each sure glyph of it is
    // like the others (the glyph itself left out of them).
    if (!Steady(digit, g.Height, box)) return false;
    if (likeAnother) {
        bool another = false;
        for (char16_t d = u'0'; d <= u'9' && !another; ++d) {
            size_t n = 0;
            another = d != digit && Likeness(g, d, n, &box) >= kMinLikeness && n >= kMinExemplars;
        }
        if (!another) return false;
    }
    return true;
}

bool TPageDigitGlyphs::StandsAlone(const TGlyph& g) const {
    const l_uint32* data = pixGetData(page_);
    const int wpl = pixGetWpl(page_), width = pixGetWidth(page_);
    auto inked = [&](int x) {
        if (x < 0 || x >= width) return false;
        for (int y = g.Inked.Top; y < g.Inked.Bottom; ++y)
            if (static_cast<int>(GET_DATA_BYTE(data + y * wpl, x)) < kInkBelow) return true;
        return false;
    };
    // Two blank columns on each side: the cut to the ink bridges one.
    return !inked(g.Inked.Left - 1) && !inked(g.Inked.Left - 2) && !inked(g.Inked.Right) && !inked(g.Inked.Right + 1);
}

bool TPageDigitGlyphs::NarrowAsOne(const TGlyph& g, const TGlyphBox& box, char16_t digit) const {
    if (digit == u'1') return false;
    size_t ones = 0, compared = 0;
    if (Likeness(g, u'1', ones, &box) < kMinLikeness || ones < kMinExemplars || !Steady(u'1', g.Height, box))
        return false;
    // Those compared are of its height: MedianWidth weighs as many or more.
    if (Likeness(g, digit, compared, &box) >= kUnlike || compared < kFewExemplars) return false;
    if (g.Width * 4 >= MedianWidth(digit, g.Height) * 3) return false;
    return StandsAlone(g);
}

bool TPageDigitGlyphs::UnlikeOrNarrowAsOne(const TGlyphBox& box, char16_t digit) const {
    if (digit < u'0' || digit > u'9') return false;
    TGlyph g;
    return Normalised(box, g) && (Unlike(g, box, digit, false) || NarrowAsOne(g, box, digit));
}

std::u16string UnreadUnlikeDigitsForLetters(const TPageDigitGlyphs& glyphs, const std::u16string& read,
                                            const std::vector<TGlyphBox>& boxes, std::u16string written) {
    if (written.size() != read.size() || boxes.size() != read.size()) return written;
    for (size_t k = 0; k < written.size(); ++k)
        if (!IsDigit(read[k]) && IsDigit(written[k]) && boxes[k].Right > boxes[k].Left &&
            glyphs.UnlikeOrNarrowAsOne(boxes[k], written[k]))
            written[k] = kUnreadDigit;
    return written;
}

void TPageDigitWidths::Add(char16_t digit, int width, double rowHeight) {
    if (digit < u'0' || digit > u'9' || digit == u'1' || width <= 0 || rowHeight <= 0) return;
    sure_.push_back({width, rowHeight});
}

bool TPageDigitWidths::Collapsed(int width, size_t characters, double rowHeight) const {
    std::vector<int> widths;
    for (const TSure& s : sure_)
        if (std::fabs(s.RowHeight - rowHeight) * 5 <= rowHeight) widths.push_back(s.Width);
    if (widths.size() < kMinSure) return false;
    return characters > 0 && width >= 2 * static_cast<int>(characters) * MedianOf(widths);
}

bool LoneDigitWiderThanHigh(const std::u16string& text, const TGlyphBox& box) {
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9' && box.Right - box.Left > box.Bottom - box.Top;
}

int SureDigitsHeight(std::vector<int> sureHeights) {
    if (sureHeights.size() < TPageDigitWidths::kMinSure) return 0;
    const size_t middle = (sureHeights.size() - 1) / 2;
    std::nth_element(sureHeights.begin(), sureHeights.begin() + static_cast<std::ptrdiff_t>(middle), sureHeights.end());
    return sureHeights[middle];
}

bool LoneDigitUnderDigitsHeight(const std::u16string& text, const TGlyphBox& box, int digitsHeight) {
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9' && 2 * (box.Bottom - box.Top) < digitsHeight;
}

bool LoneDigitWithoutGlyph(PIX* page, const std::u16string& text, const TGlyphBox& box, int digitsHeight) {
    if (text.size() != 1 || text[0] < u'0' || text[0] > u'9' || digitsHeight <= 0 || !page ||
        pixGetDepth(page) != 8)
        return false;
    const int left = std::max(0, box.Left), top = std::max(0, box.Top);
    const int right = std::min<int>(pixGetWidth(page), box.Right);
    const int bottom = std::min<int>(pixGetHeight(page), box.Bottom);
    if (right <= left || bottom <= top) return false;
    const l_uint32* data = pixGetData(page);
    const int wpl = pixGetWpl(page);
    int inked = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (static_cast<int>(GET_DATA_BYTE(data + y * wpl, x)) < kInkBelow) {
                ++inked;
                break;
            }
    return 2 * inked < digitsHeight;
}

bool LoneDigitReadTwice(const std::u16string& text, const TGlyphBox& box, char16_t neighbour,
                        const TGlyphBox& glyph) {
    if (text.size() != 1 || text[0] < u'0' || text[0] > u'9' || neighbour != text[0]) return false;
    const int width = box.Right - box.Left, glyphWidth = glyph.Right - glyph.Left;
    const int height = box.Bottom - box.Top, glyphHeight = glyph.Bottom - glyph.Top;
    if (width <= 0 || glyphWidth <= 0 || height <= 0 || glyphHeight <= 0) return false;
    const int columns = std::min(box.Right, glyph.Right) - std::max(box.Left, glyph.Left);
    const int rows = std::min(box.Bottom, glyph.Bottom) - std::max(box.Top, glyph.Top);
    return columns * 4 >= std::min(width, glyphWidth) * 3 && columns * 2 >= std::max(width, glyphWidth) &&
           rows * 2 >= std::min(height, glyphHeight);
}
