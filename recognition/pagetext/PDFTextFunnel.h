#pragma once
// Page text as character-grid lines: collects the positioned text runs of a
// page into blocks, then lays the blocks out on a grid of character cells,
// one output line per grid line, each ended by CR LF. Pure geometry: the
// caller feeds the runs of one page in drawing order.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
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

    // The work of a page grows with what it holds: a run looks only at the
    // blocks whose end lies within its reach, a block finds the end of the
    // chain it joins at once, and a line costs its own characters. What keeps
    // a hostile page (an absurd media box, text placed millions of points
    // away, a flood of runs) from taking the machine's memory are bounds that
    // no real page comes near:
    // - the grid is at most as wide as the largest page a PDF may have (200
    //   inches);
    // - the page gives at most kMaxOutput characters, the line breaks of
    //   vertical gaps included;
    // - a run that would start block kMaxBlocks + 1, or bring the blocks'
    //   characters past kMaxChars, is left out. A statement in 4.5-point
    //   type drawn glyph by glyph fills an A4 page with some 21,000 runs,
    //   characters and at most as many blocks; a run that continues a block
    //   costs only its characters.
    static constexpr double kMaxPageSide = 14400;
    static constexpr int64_t kMaxGridCells = static_cast<int64_t>(kMaxPageSide / kHorizontalFactor) * 4;
    static constexpr size_t kMaxOutput = size_t{1} << 22;
    static constexpr size_t kMaxBlocks = 200000;
    static constexpr size_t kMaxChars = size_t{1} << 22;

    // A block as collected. The character positions of a run are not kept:
    // this layout never reads them, and a crowded page would hold eight bytes
    // for each of its characters. The integer box, the links and the
    // written flag live in the layout alone.
    struct Block {
        std::u16string Text;
        TPdfPoint BottomLeft, BottomRight, TopRight, TopLeft;
        int Font = 0;         // see FontName
        uint32_t Color = 0;
        double FontSize = 0;
        uint32_t Moves = 0;   // how often the bottom-right corner moved
    };
    // Blocks stay where they are while more are added: a crowded page never
    // holds its blocks twice over while their store grows.
    using TBlocks = std::deque<Block>;

    TPDFTextFunnel(double pageWidth, double pageHeight, double wordGap = 0.7);

    // Withdraws the permission to join the next run to an earlier block;
    // every collected run gives it back.
    void ForbidJoin() { mayJoin_ = false; }
    void AddRun(const TPdfTextFunnelRun& run);

    const TBlocks& Blocks() const { return blocks_; }
    const std::string& FontName(const Block& b) const { return fontNames_[b.Font]; }

    // The page's lines, each followed by CR LF; empty without runs.
    std::u16string Layout();

    // Cells of the grid: the page's width in columns, at most kMaxGridCells.
    size_t GridWidth() const;
    // The most cells that one grid line of the last Layout held: only as
    // many as the line's characters reach, never more than GridWidth().
    size_t GridCellsUsed() const { return gridCellsUsed_; }

private:
    // The bottom-right corners of the blocks, searchable by place: the
    // collector asks for the first block in creation order whose corner a
    // run may join, and only the corners within the run's reach are looked
    // at. The latest corners in a short list, the others in a forest of k-d
    // trees of doubling sizes: a corner that moves is added again, and its
    // old place is dropped when its tree is rebuilt.
    class TCornerIndex {
    public:
        struct Corner {
            double X, Y;     // the bottom-right corner when it was added
            double LeftX;    // the block's bottom-left x
            int Block;
            uint32_t Moves;  // the block's Moves then: a later move makes it stale
        };
        struct Box {
            double MinX, MaxX, MinY, MaxY, MinLeftX;
            int MinBlock;
        };
        void Clear() {
            recent_.clear();
            trees_.clear();
        }
        void Add(const Corner& corner, const TBlocks& blocks);
        // The smallest block number among the current corners that the
        // query holds (-1 when none); subtrees whose box the query rules
        // out, or whose blocks are all later than one found, are skipped.
        template <class Query>
        int First(const Query& query, const TBlocks& blocks) const;

    private:
        struct Node {
            Box Bounds;
            int Begin, End;     // the node's corners
            int Low, High;      // children, -1 for a leaf
        };
        struct Tree {
            std::vector<Corner> Corners;
            std::vector<Node> Nodes;
        };
        static constexpr size_t kRecent = 16;
        static int BuildNode(Tree& tree, int begin, int end, const double cell[4]);
        std::vector<Corner> recent_;
        std::vector<Tree> trees_;
    };

    void Index(int block);
    double pageWidth_, pageHeight_, wordGap_;
    bool mayJoin_ = true;
    bool indexStale_ = false;
    size_t chars_ = 0;
    size_t gridCellsUsed_ = 0;
    TBlocks blocks_;
    std::vector<std::string> fontNames_;
    std::unordered_map<std::string, int> fontNumbers_;
    TCornerIndex corners_;
};
