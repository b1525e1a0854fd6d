#include "DigitCount.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TDigitCount DigitErrors(const std::string& expected, const std::string& read, std::vector<TWrongDigit>* wrong) {
    const size_t n = expected.size(), m = read.size();
    // The alignment that matches the most characters, and of those the one
    // that sets the most of the rest against each other: a character read as
    // another costs a hair less than one lost and one extra together. Matches
    // come first, so a line lost from the reading does not pull the digits of
    // the next line, read right, against its own ("em 10/03/2024 Recibo: 12.34"
    // read "Recibo: 12.34 . ."), and "14:05:09" read "14:05: 0" lines its 0 up
    // against the 0, not the 9.
    const uint64_t lost = std::min(n, m) + 1, swapped = 2 * lost - 1;
    std::vector<uint64_t> d((n + 1) * (m + 1));
    auto at = [&](size_t i, size_t j) -> uint64_t& { return d[i * (m + 1) + j]; };
    auto pair = [&](size_t i, size_t j) { return expected[i - 1] == read[j - 1] ? 0 : swapped; };
    for (size_t i = 0; i <= n; ++i) at(i, 0) = i * lost;
    for (size_t j = 0; j <= m; ++j) at(0, j) = j * lost;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            at(i, j) = std::min({at(i - 1, j) + lost, at(i, j - 1) + lost, at(i - 1, j - 1) + pair(i, j)});
    // Beside a number: the expected character at i-1 or i is a digit.
    auto besideNumber = [&](size_t i) { return (i > 0 && IsDigitChar(expected[i - 1])) || (i < n && IsDigitChar(expected[i])); };
    TDigitCount c;
    std::vector<TWrongDigit> found;
    size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + pair(i, j)) {
            const char a = expected[i - 1], b = read[j - 1];
            if (IsDigitChar(a)) {
                ++c.Digits;
                if (a != b) ++(IsDigitChar(b) ? c.Wrong : c.Unread);
                if (a != b && IsDigitChar(b)) found.push_back({i - 1, j - 1});
            } else if (IsDigitChar(b) && (besideNumber(i - 1) || besideNumber(i))) {
                ++c.Wrong;
                found.push_back({i - 1, j - 1});
            }
            --i;
            --j;
        } else if (i > 0 && at(i, j) == at(i - 1, j) + lost) {
            if (IsDigitChar(expected[i - 1])) {
                ++c.Digits;
                ++c.Unread;
            }
            --i;
        } else {
            if (IsDigitChar(read[j - 1]) && besideNumber(i)) {
                ++c.Wrong;
                found.push_back({i, j - 1});
            }
            --j;
        }
    }
    if (wrong) wrong->assign(found.rbegin(), found.rend());
    return c;
}

