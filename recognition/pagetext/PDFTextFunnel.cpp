#include "pagetext/PDFTextFunnel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <utility>

int64_t NearHalfEven(double x) {
    if (std::isnan(x)) return 0;
    constexpr double kMax = 4.0e18;
    if (x >= kMax) return static_cast<int64_t>(kMax);
    if (x <= -kMax) return -static_cast<int64_t>(kMax);
    double f = std::floor(x);
    double diff = x - f;
    int64_t r = static_cast<int64_t>(f);
    if (diff > 0.5) return r + 1;
    if (diff < 0.5) return r;
    return (r % 2 == 0) ? r : r + 1;
}

namespace {

TPdfPoint Apply(const double m[6], double x, double y) {
    return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

double Distance(const TPdfPoint& a, const TPdfPoint& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// The nearest a box of corners comes to a point: no corner inside the box is
// closer. A box is only ruled out when even this is clearly beyond reach, so
// that the last bit of hypot's rounding never drops a corner.
template <class Box>
bool WithinReach(const Box& b, double x, double y, double reach) {
    double dx = 0, dy = 0;
    if (b.MinX - x > dx) dx = b.MinX - x;
    if (x - b.MaxX > dx) dx = x - b.MaxX;
    if (b.MinY - y > dy) dy = b.MinY - y;
    if (y - b.MaxY > dy) dy = y - b.MaxY;
    const double limit = reach * (1 + 1e-12);
    return dx <= limit && dy <= limit && std::hypot(dx, dy) <= limit;
}

// Whether the distance from (x, y) to the corner is below reach; a side
// alone at least as long as reach settles it without the distance.
template <class Corner>
bool Closer(const Corner& c, double x, double y, double reach) {
    const double dx = c.X - x, dy = c.Y - y;
    return std::fabs(dx) < reach && std::fabs(dy) < reach && std::hypot(dx, dy) < reach;
}

// First pass: a block whose end the run starts at (closer than K / 10), or
// whose bottom edge the run starts inside of, on the very same baseline.
struct TTouchQuery {
    double X, Y, Reach;
    template <class Box>
    bool MayHold(const Box& b) const {
        if (!(Reach > 0)) return false;
        if (WithinReach(b, X, Y, Reach)) return true;
        return b.MinY <= Y && Y <= b.MaxY && b.MaxX > X && b.MinLeftX < X;
    }
    template <class Corner>
    bool Holds(const Corner& c) const {
        if (X > c.LeftX && X < c.X && c.Y == Y) return 0 < Reach;
        return Closer(c, X, Y, Reach);
    }
};

// Second pass: a block ending within a word gap of the run's start, its
// baseline less than 2 points away.
struct TGapQuery {
    double X, Y, Reach;
    template <class Box>
    bool MayHold(const Box& b) const {
        if (!(Reach > 0)) return false;
        if (b.MinY - Y >= 2 || Y - b.MaxY >= 2) return false;
        return WithinReach(b, X, Y, Reach);
    }
    template <class Corner>
    bool Holds(const Corner& c) const {
        return std::fabs(c.Y - Y) < 2 && Closer(c, X, Y, Reach);
    }
};

}  // namespace

TPDFTextFunnel::TPDFTextFunnel(double pageWidth, double pageHeight, double wordGap)
    : pageWidth_(std::fabs(pageWidth)), pageHeight_(std::fabs(pageHeight)), wordGap_(wordGap) {}

void TPDFTextFunnel::AddRun(const TPdfTextFunnelRun& run) {
    if (chars_ + run.Text.size() > kMaxChars) {
        mayJoin_ = true;
        return;
    }
    if (indexStale_) {
        corners_.Clear();
        for (int i = 0; i < static_cast<int>(blocks_.size()); ++i) Index(i);
        indexStale_ = false;
    }
    const TPdfPoint a = Apply(run.Matrix, run.X, run.Y);
    const TPdfPoint b = Apply(run.Matrix, run.X + run.Width, run.Y);
    const TPdfPoint c = Apply(run.Matrix, run.X + run.Width, run.Y + run.Height);
    const TPdfPoint d = Apply(run.Matrix, run.X, run.Y + run.Height);
    const double k = run.FontSize;
    const double gapScale = wordGap_ / 0.7;

    // A start that is not a finite point is at no finite distance from any
    // block, nor inside one.
    int target = -1;
    bool blank = false;
    if (mayJoin_ && std::isfinite(a.X) && std::isfinite(a.Y)) {
        target = corners_.First(TTouchQuery{a.X, a.Y, k / 10}, blocks_);
        if (target < 0) {
            target = corners_.First(TGapQuery{a.X, a.Y, k * gapScale}, blocks_);
            if (target >= 0) blank = !(Distance(blocks_[target].BottomRight, a) < 0.15 * k * gapScale);
        }
    }
    mayJoin_ = true;
    if (target >= 0) {
        if (blank && chars_ + run.Text.size() + 1 > kMaxChars) return;
        Block& blk = blocks_[target];
        if (blank) blk.Text.push_back(u' ');
        blk.Text += run.Text;
        chars_ += run.Text.size() + (blank ? 1 : 0);
        blk.BottomRight = b;
        blk.TopRight = c;
        ++blk.Moves;
        Index(target);
        return;
    }
    if (blocks_.size() >= kMaxBlocks) return;
    Block& blk = blocks_.emplace_back();
    blk.Text = run.Text;
    chars_ += run.Text.size();
    blk.BottomLeft = a;
    blk.BottomRight = b;
    blk.TopRight = c;
    blk.TopLeft = d;
    const auto font = fontNumbers_.try_emplace(run.FontName, static_cast<int>(fontNames_.size()));
    if (font.second) fontNames_.push_back(run.FontName);
    blk.Font = font.first->second;
    blk.Color = run.Color;
    blk.FontSize = k;
    Index(static_cast<int>(blocks_.size()) - 1);
}

void TPDFTextFunnel::Index(int block) {
    // A corner whose y is not finite, or whose x is not a number, can never
    // be joined.
    const Block& b = blocks_[block];
    if (std::isfinite(b.BottomRight.Y) && !std::isnan(b.BottomRight.X))
        corners_.Add({b.BottomRight.X, b.BottomRight.Y, b.BottomLeft.X, block, b.Moves}, blocks_);
}

void TPDFTextFunnel::TCornerIndex::Add(const Corner& corner, const TBlocks& blocks) {
    recent_.push_back(corner);
    if (recent_.size() < kRecent) return;
    // The short list becomes a tree. Trees are merged while the older is no
    // larger than the newer, so their sizes more than double towards the
    // oldest and a corner is moved into a new tree a few times at most; a
    // tree is built from the current corners only.
    const auto stale = [&blocks](const Corner& c) { return c.Moves != blocks[c.Block].Moves; };
    trees_.emplace_back();
    std::vector<Corner>& fresh = trees_.back().Corners;
    for (const Corner& c : recent_)
        if (!stale(c)) fresh.push_back(c);
    recent_.clear();
    while (trees_.size() >= 2 &&
           trees_[trees_.size() - 2].Corners.size() <= trees_.back().Corners.size()) {
        std::vector<Corner>& kept = trees_[trees_.size() - 2].Corners;
        kept.erase(std::remove_if(kept.begin(), kept.end(), stale), kept.end());
        kept.reserve(kept.size() + trees_.back().Corners.size());
        for (const Corner& c : trees_.back().Corners)
            if (!stale(c)) kept.push_back(c);
        trees_.pop_back();
    }
    Tree& tree = trees_.back();
    if (tree.Corners.empty()) {
        trees_.pop_back();
        return;
    }
    double cell[4] = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    for (const Corner& c : tree.Corners) {
        cell[0] = std::min(cell[0], c.X);
        cell[1] = std::max(cell[1], c.X);
        cell[2] = std::min(cell[2], c.Y);
        cell[3] = std::max(cell[3], c.Y);
    }
    tree.Nodes.clear();
    tree.Nodes.reserve(tree.Corners.size() / 4 + 1);
    BuildNode(tree, 0, static_cast<int>(tree.Corners.size()), cell);
}

int TPDFTextFunnel::TCornerIndex::BuildNode(Tree& tree, int begin, int end, const double cell[4]) {
    constexpr int kLeafSize = 16;
    const int at = static_cast<int>(tree.Nodes.size());
    tree.Nodes.push_back({{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL, HUGE_VAL, INT_MAX}, begin, end, -1, -1});
    Box box = tree.Nodes[at].Bounds;
    if (end - begin <= kLeafSize) {
        for (int i = begin; i < end; ++i) {
            const Corner& c = tree.Corners[i];
            box.MinX = std::min(box.MinX, c.X);
            box.MaxX = std::max(box.MaxX, c.X);
            box.MinY = std::min(box.MinY, c.Y);
            box.MaxY = std::max(box.MaxY, c.Y);
            if (c.LeftX < box.MinLeftX) box.MinLeftX = c.LeftX;   // a left x that is not a number is never inside
            box.MinBlock = std::min(box.MinBlock, c.Block);
        }
        tree.Nodes[at].Bounds = box;
        return at;
    }
    // Split the corners in halves along the longer side of the cell they lie
    // in (x from cell[0] to cell[1], y from cell[2] to cell[3]); the node's
    // box is its children's together.
    const bool byX = cell[1] - cell[0] > cell[3] - cell[2];
    const int mid = begin + (end - begin) / 2;
    const auto from = tree.Corners.begin() + begin, nth = tree.Corners.begin() + mid, to = tree.Corners.begin() + end;
    if (byX)
        std::nth_element(from, nth, to, [](const Corner& p, const Corner& q) { return p.X < q.X; });
    else
        std::nth_element(from, nth, to, [](const Corner& p, const Corner& q) { return p.Y < q.Y; });
    const double split = byX ? tree.Corners[mid].X : tree.Corners[mid].Y;
    double lowCell[4] = {cell[0], cell[1], cell[2], cell[3]};
    double highCell[4] = {cell[0], cell[1], cell[2], cell[3]};
    lowCell[byX ? 1 : 3] = split;
    highCell[byX ? 0 : 2] = split;
    const int low = BuildNode(tree, begin, mid, lowCell);
    const int high = BuildNode(tree, mid, end, highCell);
    const Box& l = tree.Nodes[low].Bounds;
    const Box& h = tree.Nodes[high].Bounds;
    box = {std::min(l.MinX, h.MinX), std::max(l.MaxX, h.MaxX), std::min(l.MinY, h.MinY),
           std::max(l.MaxY, h.MaxY), std::min(l.MinLeftX, h.MinLeftX), std::min(l.MinBlock, h.MinBlock)};
    Node& node = tree.Nodes[at];
    node.Bounds = box;
    node.Low = low;
    node.High = high;
    return at;
}

template <class Query>
int TPDFTextFunnel::TCornerIndex::First(const Query& query, const TBlocks& blocks) const {
    int best = INT_MAX;
    for (const Corner& c : recent_)
        if (c.Block < best && query.Holds(c) && c.Moves == blocks[c.Block].Moves) best = c.Block;
    // Trees are balanced halvings of fewer than 2^31 corners: a path is
    // shorter than 32 nodes, and the stack holds one sibling per level.
    int stack[64];
    for (const Tree& tree : trees_) {
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = tree.Nodes[stack[--top]];
            if (node.Bounds.MinBlock >= best || !query.MayHold(node.Bounds)) continue;
            if (node.Low < 0) {
                for (int i = node.Begin; i < node.End; ++i) {
                    const Corner& c = tree.Corners[i];
                    if (c.Block < best && query.Holds(c) && c.Moves == blocks[c.Block].Moves) best = c.Block;
                }
                continue;
            }
            // The child holding the earlier blocks is looked at first.
            const bool lowFirst = tree.Nodes[node.Low].Bounds.MinBlock <= tree.Nodes[node.High].Bounds.MinBlock;
            stack[top++] = lowFirst ? node.High : node.Low;
            stack[top++] = lowFirst ? node.Low : node.High;
        }
    }
    return best == INT_MAX ? -1 : best;
}

std::u16string TPDFTextFunnel::Layout() {
    std::u16string out;
    gridCellsUsed_ = 0;
    if (blocks_.empty()) return out;
    const double h = pageHeight_;
    const int n = static_cast<int>(blocks_.size());
    // The collector's index is not needed here; should more runs come, it
    // is made again.
    corners_.Clear();
    indexStale_ = true;

    // 1. Integer boxes, one for each block, made aside from the blocks so
    // that the layout works through a compact list.
    struct Placed {
        int64_t Left, Top, Right, Bottom, Height, CenterY;
        int Block;
        int Prev = -1, Next = -1;   // positions in the placed order
        bool Written = false;
    };
    std::vector<Placed> placed(n);
    for (int i = 0; i < n; ++i) {
        const Block& b = blocks_[i];
        Placed& p = placed[i];
        p.Left = NearHalfEven(b.BottomLeft.X);
        p.Right = NearHalfEven(b.TopRight.X);
        p.Top = NearHalfEven(h - b.TopRight.Y);
        p.Bottom = NearHalfEven(h - b.BottomLeft.Y);
        p.Height = p.Bottom - p.Top;
        p.CenterY = p.Top + NearHalfEven(static_cast<double>(p.Height) / 2);
        p.Block = i;
    }

    // 2. Order by left, then top; equal places keep the order of creation.
    std::sort(placed.begin(), placed.end(), [](const Placed& x, const Placed& y) {
        return x.Left != y.Left ? x.Left < y.Left : x.Top != y.Top ? x.Top < y.Top : x.Block < y.Block;
    });

    // 3. Lines: each block not taller than the limit claims its free rows;
    // one that got more than half of its height starts a line.
    struct LineEntry {
        int64_t Key;
        int At;   // position of the block in the placed order
    };
    std::vector<LineEntry> lines;
    {
        std::vector<bool> rowTaken(kRows, false);
        for (int i = 0; i < n; ++i) {
            const Placed& b = placed[i];
            if (b.Height > kTallBlock) continue;
            const int64_t from = std::max<int64_t>(b.Top, 0);
            const int64_t to = std::min<int64_t>(b.Bottom, kRows - 1);
            int claimed = 0;
            for (int64_t r = from; r <= to; ++r) {
                if (!rowTaken[r]) {
                    rowTaken[r] = true;
                    ++claimed;
                }
            }
            if (claimed >= 1 && claimed > static_cast<double>(b.Height) / 2) lines.push_back({b.CenterY, i});
        }
    }

    // 4. Chaining, left to right, onto the nearest line. The line keys in
    // ascending order, each with the first entry holding it: the nearest
    // entry is the first of the keys just below and just above.
    std::vector<std::pair<int64_t, int>> keys;
    keys.reserve(lines.size());
    for (int e = 0; e < static_cast<int>(lines.size()); ++e) keys.emplace_back(lines[e].Key, e);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const std::pair<int64_t, int>& x, const std::pair<int64_t, int>& y) {
                               return x.first == y.first;
                           }),
               keys.end());
    const auto nearestLine = [&keys](int64_t y) {
        const auto above = std::lower_bound(keys.begin(), keys.end(), std::make_pair(y, INT_MIN));
        int best = -1;
        uint64_t bestDiff = 0;
        const auto consider = [&](const std::pair<int64_t, int>& k) {
            // Keys and centres may lie 2^63 or more apart.
            const uint64_t diff = k.first >= y ? static_cast<uint64_t>(k.first) - static_cast<uint64_t>(y)
                                               : static_cast<uint64_t>(y) - static_cast<uint64_t>(k.first);
            if (diff >= 9999) return;
            if (best < 0 || diff < bestDiff || (diff == bestDiff && k.second < best)) {
                best = k.second;
                bestDiff = diff;
            }
        };
        if (above != keys.end()) consider(*above);
        if (above != keys.begin()) consider(*(above - 1));
        return best;
    };
    // A block is only ever added at the end of a chain, and it heads its own
    // chain then (its previous block is set when it is chained, and only
    // then), so chains never branch or close in a circle, and the back links
    // never need repair: the end of each chain is kept with the chain's root
    // in a union-find forest instead of being walked to. A line entry's own
    // block is nearest to itself, so the chain a block is added to is never
    // its own; that is checked all the same, since a circle would lose its
    // text.
    {
        std::vector<int> root(n), last(n);
        std::iota(root.begin(), root.end(), 0);
        std::iota(last.begin(), last.end(), 0);
        const auto find = [&root](int x) {
            while (root[x] != x) {
                root[x] = root[root[x]];
                x = root[x];
            }
            return x;
        };
        for (int i = 0; i < n; ++i) {
            const int entry = nearestLine(placed[i].CenterY);
            if (entry < 0 || lines[entry].At == i) continue;
            const int chain = find(lines[entry].At);
            const int own = find(i);
            if (chain == own) continue;
            Placed& end = placed[last[chain]];
            Placed& bi = placed[i];
            if (end.Right >= bi.Left + 5) continue;
            end.Next = i;
            bi.Prev = last[chain];
            root[own] = chain;
            last[chain] = last[own];
        }
    }

    // 6. The grid and the chain heads, top to bottom; equal tops keep the
    // placed order.
    const int64_t gridWidth = static_cast<int64_t>(GridWidth());
    std::vector<std::pair<int64_t, int>> heads;
    for (int i = 0; i < n; ++i)
        if (placed[i].Prev < 0) heads.emplace_back(placed[i].Top, i);
    std::sort(heads.begin(), heads.end());

    // 7. One output line per head. A line's characters are gathered with
    // their cells (which grow along a chain), and the line is only made as
    // wide as its last character that is not trimmed away.
    int64_t current = 1;
    std::vector<std::pair<int64_t, char16_t>> cells;
    std::u16string grid;
    for (const auto& [top, head] : heads) {
        if (out.size() >= kMaxOutput) break;
        const int64_t lineNo = NearHalfEven(static_cast<double>(top) / kVerticalFactor);
        if (current < lineNo) {
            const uint64_t empty = static_cast<uint64_t>(lineNo - current - 1);
            const uint64_t room = (kMaxOutput - out.size()) / 2;
            const size_t at = out.size();
            out.resize(at + 2 * static_cast<size_t>(std::min(empty, room)));
            for (size_t k = at; k < out.size(); k += 2) {
                out[k] = u'\r';
                out[k + 1] = u'\n';
            }
            if (empty > room) break;
            current = lineNo;
        }
        cells.clear();
        int64_t lastEnd = -1, lastRight = -1;
        for (int cur = head; cur >= 0; cur = placed[cur].Next) {
            Placed& b = placed[cur];
            int64_t col = NearHalfEven(static_cast<double>(b.Left) / kHorizontalFactor);
            if (lastEnd + 1 >= col)
                col = (static_cast<double>(b.Height) / kHorizontalFactor >= static_cast<double>(b.Left - lastRight))
                          ? lastEnd + 1
                          : lastEnd + 2;
            int64_t end;
            if (!b.Written) {
                const std::u16string& text = blocks_[b.Block].Text;
                const int64_t len = static_cast<int64_t>(text.size());
                // Cells col + 1 to col + len, those inside the grid.
                const int64_t first = std::max<int64_t>(1, -col);
                const int64_t lastK = std::min<int64_t>(len, gridWidth - 1 - col);
                for (int64_t k = first; k <= lastK; ++k) cells.emplace_back(col + k, text[k - 1]);
                end = col + len;
                b.Written = true;
            } else {
                end = lastEnd;
            }
            lastEnd = end;
            lastRight = b.Right;
        }
        size_t used = cells.size();
        while (used > 0 && cells[used - 1].second <= u' ') --used;
        grid.clear();
        if (used > 0) {
            const size_t width = static_cast<size_t>(cells[used - 1].first) + 1;
            gridCellsUsed_ = std::max(gridCellsUsed_, width);
            grid.assign(std::min(width, kMaxOutput - out.size()), u' ');
            for (size_t k = 0; k < used && static_cast<size_t>(cells[k].first) < grid.size(); ++k)
                grid[cells[k].first] = cells[k].second;
        }
        out += grid;
        out += u"\r\n";
        ++current;
    }
    return out;
}

size_t TPDFTextFunnel::GridWidth() const {
    // Not-a-number and infinite widths count as the largest page.
    const double width = pageWidth_ <= kMaxPageSide ? pageWidth_ : kMaxPageSide;
    return static_cast<size_t>(std::trunc(width / kHorizontalFactor)) * 4;
}
