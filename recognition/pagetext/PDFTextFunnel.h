#pragma once
// Page text as character-grid lines: collects the positioned text runs of a
// page into blocks, then lays the blocks out on a grid of character cells,
// one output line per grid line, each ended by CR LF. Pure geometry: the
// caller feeds the runs of one page in drawing order.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TPdfPoint {
    double X = 0;
    double Y = 0;
};

// One run as the renderer hands it over: geometry in text space, mapped to
// the page (points, y upward) by the text matrix a b c d e f
// (x' = a*x + c*y + e, y' = b*x + d*y + f).
struct TPdfTextFunnelRun {
    std::u16string Text;
    std::vector<double> CharX;   // x offset of every character, text space
    double X = 0;                // start x
    double Width = 0;            // advance width
    double Y = 0;                // bottom y
    double Height = 0;
    double Matrix[6] = {1, 0, 0, 1, 0, 0};
    double FontSize = 0;         // effective size on the page (K)
    std::string FontName;
    uint32_t Color = 0;
};

// Round to the nearest integer, a half going to the even neighbour; values
// out of range are clamped.
int64_t NearHalfEven(double x);

class TPDFTextFunnel {
public:
    static constexpr double kHorizontalFactor = 5.0;  // points per character column
    static constexpr double kVerticalFactor = 8.0;    // points per line
    static constexpr int kRows = 10000;
    static constexpr int kTallBlock = 175;

    // Bounds that keep a hostile page (an absurd media box, text placed
    // millions of points away, a flood of runs) from taking the machine's
    // memory or time; a real page (a crowded one has some 3,000 words, a
    // line a few dozen blocks) never reaches them:
    // - the grid is at most as wide as the largest page a PDF may have (200
    //   inches), and a vertical gap brings the line count to at most that
    //   page's height in lines;
    // - the page gives at most kMaxOutput characters;
    // - runs after the first kMaxRuns are left out;
    // - a run looks for a block to join among at most kMaxCandidates blocks
    //   near its baseline, and the walk to the end of a chain stops after
    //   kMaxChainWalk blocks.
    static constexpr double kMaxPageSide = 14400;
    static constexpr int64_t kMaxGridCells = static_cast<int64_t>(kMaxPageSide / kHorizontalFactor) * 4;
    static constexpr int64_t kMaxLineNumber = static_cast<int64_t>(kMaxPageSide / kVerticalFactor);
    static constexpr size_t kMaxOutput = size_t{1} << 22;
    static constexpr size_t kMaxRuns = 20000;
    static constexpr size_t kMaxCandidates = 256;
    static constexpr int kMaxChainWalk = 256;

    struct Block {
        std::u16string Text;
        TPdfPoint BottomLeft, BottomRight, TopRight, TopLeft;
        std::vector<double> CharX;
        std::string FontName;
        uint32_t Color = 0;
        double FontSize = 0;
        // integer box, made by the layout (top and bottom measured downward)
        int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
        int64_t Width = 0, Height = 0, CenterX = 0, CenterY = 0;
        int Prev = -1, Next = -1;
        bool Written = false;
    };

    TPDFTextFunnel(double pageWidth, double pageHeight, double wordGap = 0.7);

    // Withdraws the permission to join the next run to an earlier block;
    // every collected run gives it back.
    void ForbidJoin() { mayJoin_ = false; }
    void AddRun(const TPdfTextFunnelRun& run);

    const std::vector<Block>& Blocks() const { return blocks_; }

    // The page's lines, each followed by CR LF; empty without runs.
    std::u16string Layout();

    // Cells of the grid: the page's width in columns, at most kMaxGridCells.
    size_t GridWidth() const;
    // The most cells that one grid line of the last Layout held: only as
    // many as the line's characters reach, never more than GridWidth().
    size_t GridCellsUsed() const { return gridCellsUsed_; }

private:
    void Index(int block);
    double pageWidth_, pageHeight_, wordGap_;
    bool mayJoin_ = true;
    size_t runs_ = 0;
    size_t gridCellsUsed_ = 0;
    std::vector<Block> blocks_;
    // Blocks by the y of their bottom-right corner: a run can only join a
    // block whose corner is within a few points of its baseline, so the
    // collector looks at those alone, in creation order.
    std::multimap<double, int> byBottom_;
    std::vector<std::multimap<double, int>::iterator> bottomEntry_;
    std::vector<int> candidates_;
};
