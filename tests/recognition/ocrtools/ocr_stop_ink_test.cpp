// Whether the ink between two digits is a stop's alone.
#include "OcrPage.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <vector>

namespace {

struct TInk {
    int Left, Top, Right, Bottom;   // a block of ink, its last column and row included
};

// StopInkIn over columns 10 to 39 of a white page, between digits' print
// of rows 10 to 43 (34 rows: the lowest third from row 33 on), with the
// blocks of ink given.
bool StopShown(const std::vector<TInk>& ink) {
    PIX* page = pixCreate(60, 60, 8);
    pixSetAll(page);
    for (const TInk& b : ink)
        pixRasterop(page, b.Left, b.Top, b.Right - b.Left + 1, b.Bottom - b.Top + 1, PIX_CLR, nullptr, 0, 0);
    const bool stop = StopInkIn(page, 10, 40, 10, 44, 200, 2);
    pixDestroy(&page);
    return stop;
}

TEST(OcrStopInk, TellsAStopFromAColonOrASlashWhateverSpecksStandBesideIt) {
    const TInk stop = {21, 34, 30, 43};
    const struct {
        const char* Behaviour;
        std::vector<TInk> Ink;
        bool Stop;
    } cases[] = {
        {"a stop alone", {stop}, true},
        {"a speck beside it, a row over the lowest third", {stop, {12, 32, 16, 36}}, true},
        {"the same speck three rows over it", {stop, {12, 30, 16, 36}}, false},
        {"a colon", {stop, {21, 20, 30, 27}}, false},
        {"a speck over it, clear of it", {stop, {24, 22, 26, 24}}, true},
        {"a colon's upper dot half the stop's", {stop, {23, 22, 27, 27}}, false},
        {"a slash", {{30, 10, 33, 20}, {26, 21, 29, 32}, {22, 33, 25, 43}}, false},
        {"no ink", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(StopShown(c.Ink), c.Stop) << c.Behaviour;
}

}  // namespace
