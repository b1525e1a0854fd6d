#pragma once
// Crowded pages of runs for the page-text layout, and the page text the
// layout rules give them, worked out by hand below. Shared by the layout
// tests and the page-text benchmark.
//
// Both pages put line i's runs on the baseline y = H - 42 - spacing * i,
// 5 points high, so the line's blocks have top 37 + spacing * i, bottom
// 42 + spacing * i and centre 39 + spacing * i; the first line is grid line
// Near(37 / 8) = 5, after 3 empty lines. Lines 7 or 16 points apart are grid
// lines less than two apart, so no empty line comes between them.
#include "pagetext/PDFTextFunnel.h"

#include <string>
#include <vector>

struct TLayoutPage {
    double Width = 0;
    double Height = 0;
    std::vector<TPdfTextFunnelRun> Runs;
    std::u16string Text;   // what the layout gives
};

inline std::u16string LayoutBlanks(size_t n) { return std::u16string(n, u' '); }

inline std::u16string LayoutEmptyLines(size_t n) {
    std::u16string s;
    for (size_t i = 0; i < n; ++i) s += u"\r\n";
    return s;
}

// The letter drawn at place j of line i.
inline char16_t LayoutLetter(int i, int j) { return static_cast<char16_t>(u'A' + (i + j) % 26); }

// `lines` lines of `perLine` one-letter runs on a grid, each line written
// as `leading` blanks and its letters `between` blanks apart.
struct TRunGrid {
    double X0, Pitch, Width, FontSize, LineSpacing;
    size_t Leading, Between;
};

inline TLayoutPage RunGridPage(int lines, int perLine, const TRunGrid& g) {
    TLayoutPage page;
    page.Width = g.X0 + g.Pitch * perLine + 20;
    page.Height = 60 + g.LineSpacing * lines;
    page.Text = LayoutEmptyLines(3);
    for (int i = 0; i < lines; ++i) {
        std::u16string line = LayoutBlanks(g.Leading);
        for (int j = 0; j < perLine; ++j) {
            TPdfTextFunnelRun r;
            r.Text = std::u16string(1, LayoutLetter(i, j));
            r.X = g.X0 + g.Pitch * j;
            r.Width = g.Width;
            r.Y = page.Height - 42 - g.LineSpacing * i;
            r.Height = 5;
            r.FontSize = g.FontSize;
            page.Runs.push_back(r);
            line += (j > 0 ? LayoutBlanks(g.Between) : u"") + r.Text;
        }
        page.Text += line + u"\r\n";
    }
    return page;
}

// A statement drawn glyph by glyph: `lines` lines of `perLine` one-character
// runs in 4.5-point type, 2.7 points a glyph from x = 40, lines 7 points
// apart. Each run starts where the one before ended (closer than K / 10 =
// 0.45), so each line is one block; its left is 40, column 8, so its
// characters fill cells 9 on.
inline TLayoutPage GlyphByGlyphPage(int lines, int perLine) {
    return RunGridPage(lines, perLine, {40, 2.7, 2.7, 4.5, 7, 9, 0});
}

// Words too far apart to join: `lines` lines of `perLine` one-letter runs
// 3 points wide in 4-point type, one every 10 points from x = 10, lines 16
// points apart. The 7-point gaps are at least K, so every word is a block.
// The first word of a line starts the line (the others find its rows
// taken) and the others chain onto it, left to right. Word 0 has column
// Near(10 / 5) = 2 and fills cell 3; word j would have column 2j + 2, which
// touches the cell before, and the gap on the page (7) is wider than a fifth
// of its height (1): it moves to two cells after the last, cell 3j + 3.
// So each line is 3 blanks and its letters two blanks apart.
inline TLayoutPage SeparateWordsPage(int lines, int perLine) {
    return RunGridPage(lines, perLine, {10, 10, 3, 4, 16, 3, 2});
}

inline std::u16string LayOut(const TLayoutPage& page) {
    TPDFTextFunnel f(page.Width, page.Height);
    for (const TPdfTextFunnelRun& r : page.Runs) f.AddRun(r);
    return f.Layout();
}
