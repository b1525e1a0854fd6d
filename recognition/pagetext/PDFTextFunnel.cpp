#include "pagetext/PDFTextFunnel.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

}  // namespace

TPDFTextFunnel::TPDFTextFunnel(double pageWidth, double pageHeight, double wordGap)
    : pageWidth_(std::fabs(pageWidth)), pageHeight_(std::fabs(pageHeight)), wordGap_(wordGap) {}

void TPDFTextFunnel::AddRun(const TPdfTextFunnelRun& run) {
    if (runs_ >= kMaxRuns) return;
    ++runs_;
    const TPdfPoint a = Apply(run.Matrix, run.X, run.Y);
    const TPdfPoint b = Apply(run.Matrix, run.X + run.Width, run.Y);
    const TPdfPoint c = Apply(run.Matrix, run.X + run.Width, run.Y + run.Height);
    const TPdfPoint d = Apply(run.Matrix, run.X, run.Y + run.Height);
    const double k = run.FontSize;
    const double gapScale = wordGap_ / 0.7;

    int target = -1;
    bool blank = false;
    if (mayJoin_ && std::isfinite(a.Y)) {
        // Either rule needs the corners' y within max(2, K / 10) of each other.
        const double reach = std::max(2.0, k / 10);
        candidates_.clear();
        for (auto it = byBottom_.lower_bound(a.Y - reach);
             it != byBottom_.end() && it->first <= a.Y + reach && candidates_.size() < kMaxCandidates; ++it)
            candidates_.push_back(it->second);
        std::sort(candidates_.begin(), candidates_.end());
        for (int i : candidates_) {
            const Block& blk = blocks_[i];
            double dist = Distance(blk.BottomRight, a);
            if (a.X > blk.BottomLeft.X && a.X < blk.BottomRight.X && blk.BottomRight.Y == a.Y) dist = 0;
            if (dist < k / 10) {
                target = i;
                break;
            }
        }
        if (target < 0) {
            for (int i : candidates_) {
                const Block& blk = blocks_[i];
                double dist = Distance(blk.BottomRight, a);
                if (std::fabs(blk.BottomRight.Y - a.Y) < 2 && dist < k * gapScale) {
                    target = i;
                    blank = !(dist < 0.15 * k * gapScale);
                    break;
                }
            }
        }
    }
    if (target >= 0) {
        Block& blk = blocks_[target];
        if (blank) blk.Text.push_back(u' ');
        blk.Text += run.Text;
        blk.CharX.insert(blk.CharX.end(), run.CharX.begin(), run.CharX.end());
        blk.BottomRight = b;
        blk.TopRight = c;
        Index(target);
    } else {
        Block blk;
        blk.Text = run.Text;
        blk.BottomLeft = a;
        blk.BottomRight = b;
        blk.TopRight = c;
        blk.TopLeft = d;
        blk.CharX = run.CharX;
        blk.FontName = run.FontName;
        blk.Color = run.Color;
        blk.FontSize = k;
        blocks_.push_back(std::move(blk));
        bottomEntry_.push_back(byBottom_.end());
        Index(static_cast<int>(blocks_.size()) - 1);
    }
    mayJoin_ = true;
}

void TPDFTextFunnel::Index(int block) {
    if (bottomEntry_[block] != byBottom_.end()) byBottom_.erase(bottomEntry_[block]);
    bottomEntry_[block] = byBottom_.end();
    // A corner that is not a finite number can never be joined.
    const double y = blocks_[block].BottomRight.Y;
    if (std::isfinite(y)) bottomEntry_[block] = byBottom_.emplace(y, block);
}

std::u16string TPDFTextFunnel::Layout() {
    std::u16string out;
    if (blocks_.empty()) return out;
    const double h = pageHeight_;

    // 1. Integer boxes.
    for (Block& b : blocks_) {
        b.Left = NearHalfEven(b.BottomLeft.X);
        b.Right = NearHalfEven(b.TopRight.X);
        b.Top = NearHalfEven(h - b.TopRight.Y);
        b.Bottom = NearHalfEven(h - b.BottomLeft.Y);
        b.Width = b.Right - b.Left;
        b.Height = b.Bottom - b.Top;
        b.CenterY = b.Top + NearHalfEven(static_cast<double>(b.Height) / 2);
        b.CenterX = b.Left + NearHalfEven(static_cast<double>(b.Width) / 2);
        b.Prev = b.Next = -1;
        b.Written = false;
    }

    // 2. Order by left, then top.
    std::stable_sort(blocks_.begin(), blocks_.end(), [](const Block& x, const Block& y) {
        return x.Left != y.Left ? x.Left < y.Left : x.Top < y.Top;
    });
    const int n = static_cast<int>(blocks_.size());
    byBottom_.clear();
    std::fill(bottomEntry_.begin(), bottomEntry_.end(), byBottom_.end());
    for (int i = 0; i < n; ++i) Index(i);

    // 3. Lines: each block not taller than the limit claims its free rows;
    // one that got more than half of its height starts a line.
    struct LineEntry {
        int64_t Key;
        int BlockIndex;
    };
    std::vector<LineEntry> lines;
    std::vector<bool> rowTaken(kRows, false);
    for (int i = 0; i < n; ++i) {
        const Block& b = blocks_[i];
        if (b.Height > kTallBlock) continue;
        int64_t from = std::max<int64_t>(b.Top, 0);
        int64_t to = std::min<int64_t>(b.Bottom, kRows - 1);
        int claimed = 0;
        for (int64_t r = from; r <= to; ++r) {
            if (!rowTaken[r]) {
                rowTaken[r] = true;
                ++claimed;
            }
        }
        if (claimed >= 1 && claimed > static_cast<double>(b.Height) / 2) lines.push_back({b.CenterY, i});
    }

    // 4. Chaining, left to right, onto the nearest line.
    std::vector<int> seen(n, -1);   // visit marks, stamped with a walk number
    int walk = 0;
    for (int i = 0; i < n; ++i) {
        Block& bi = blocks_[i];
        int best = -1;
        int64_t bestDiff = 0;
        for (const LineEntry& e : lines) {
            int64_t diff = e.Key > bi.CenterY ? e.Key - bi.CenterY : bi.CenterY - e.Key;
            if (diff >= 9999) continue;
            if (best < 0 || diff < bestDiff) {
                best = e.BlockIndex;
                bestDiff = diff;
            }
        }
        if (best < 0 || best == i) continue;
        int p = best;
        ++walk;
        seen[p] = walk;
        for (int steps = 0; steps < kMaxChainWalk && blocks_[p].Next >= 0 && blocks_[blocks_[p].Next].Prev == p &&
                            seen[blocks_[p].Next] != walk;
             ++steps) {
            p = blocks_[p].Next;
            seen[p] = walk;
        }
        Block& bp = blocks_[p];
        if (bp.Next == i || bp.Right >= bi.Left + 5) continue;
        if (bp.Next < 0) {
            bp.Next = i;
            if (bi.Prev < 0) bi.Prev = p;
        } else {
            Block& bn = blocks_[bp.Next];
            int64_t di = std::llabs(bi.CenterY - bp.CenterY);
            int64_t dn = std::llabs(bn.CenterY - bp.CenterY);
            if (di < dn) {
                bn.Prev = -1;
                bi.Prev = p;
                bp.Next = i;
            }
        }
    }

    // 5. Repair the back links.
    for (int i = 0; i < n; ++i)
        if (blocks_[i].Next >= 0) blocks_[blocks_[i].Next].Prev = i;

    // 6. The grid and the chain heads, top to bottom.
    const size_t gridWidth = GridWidth();
    std::vector<int> heads;
    for (int i = 0; i < n; ++i)
        if (blocks_[i].Prev < 0) heads.push_back(i);
    std::stable_sort(heads.begin(), heads.end(),
                     [this](int x, int y) { return blocks_[x].Top < blocks_[y].Top; });

    // 7. One output line per head. The grid line only grows as far as its
    // characters reach: the blanks after them would be trimmed anyway.
    int64_t current = 1;
    std::u16string grid;
    gridCellsUsed_ = 0;
    for (int head : heads) {
        if (out.size() >= kMaxOutput) break;
        const int64_t lineNo =
            std::min(NearHalfEven(static_cast<double>(blocks_[head].Top) / kVerticalFactor), kMaxLineNumber);
        if (current < lineNo) {
            for (int64_t k = 0; k < lineNo - current - 1; ++k) out += u"\r\n";
            current = lineNo;
        }
        grid.clear();
        int64_t lastEnd = -1, lastRight = -1;
        ++walk;
        for (int cur = head; cur >= 0 && seen[cur] != walk; cur = blocks_[cur].Next) {
            seen[cur] = walk;
            Block& b = blocks_[cur];
            int64_t col = NearHalfEven(static_cast<double>(b.Left) / kHorizontalFactor);
            if (lastEnd + 1 >= col)
                col = (static_cast<double>(b.Height) / kHorizontalFactor >= static_cast<double>(b.Left - lastRight))
                          ? lastEnd + 1
                          : lastEnd + 2;
            int64_t end;
            if (!b.Written) {
                const int64_t len = static_cast<int64_t>(b.Text.size());
                for (int64_t k = 1; k <= len; ++k) {
                    int64_t cell = col + k;
                    if (cell < 0 || cell >= static_cast<int64_t>(gridWidth)) continue;
                    if (static_cast<size_t>(cell) >= grid.size()) grid.resize(static_cast<size_t>(cell) + 1, u' ');
                    grid[cell] = b.Text[k - 1];
                }
                end = col + len;
                b.Written = true;
            } else {
                end = lastEnd;
            }
            lastEnd = end;
            lastRight = b.Right;
        }
        gridCellsUsed_ = std::max(gridCellsUsed_, grid.size());
        size_t used = grid.size();
        while (used > 0 && grid[used - 1] <= u' ') --used;
        out.append(grid, 0, std::min(used, kMaxOutput - std::min(out.size(), kMaxOutput)));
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
