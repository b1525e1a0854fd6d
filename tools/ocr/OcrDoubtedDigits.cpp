#include "OcrDoubtedDigits.h"

#include "KivUtils.h"
#include "OcrVocabulary.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// For each character of a, the character of b it stands against when the
// two are aligned at their least edit distance (matches preferred), or 0.
std::u16string Aligned(const std::u16string& a, const std::u16string& b) {
    const size_t n = a.size(), m = b.size();
    std::vector<size_t> d((n + 1) * (m + 1));
    auto at = [&](size_t i, size_t j) -> size_t& { return d[i * (m + 1) + j]; };
    for (size_t i = 0; i <= n; ++i) at(i, 0) = i;
    for (size_t j = 0; j <= m; ++j) at(0, j) = j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (a[i - 1] != b[j - 1])});
    std::u16string out(n, 0);
    for (size_t i = n, j = m; i > 0;) {
        if (j > 0 && at(i, j) == at(i - 1, j - 1) + (a[i - 1] != b[j - 1])) {
            out[i - 1] = b[j - 1];
            --i;
            --j;
        } else if (at(i, j) == at(i - 1, j) + 1) {
            --i;
        } else {
            --j;
        }
    }
    return out;
}

// A mark glued to a word's edge: neither a digit, an unread digit nor a
// letter.
bool EdgeMark(char16_t c) {
    return c != kUnreadDigit && !IsDigit(c) && !(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z') && c < 0xC0;
}

// The word with the marks glued to its edges (EdgeMark) left out; from is
// set to where what is left starts in the word.
std::u16string WithoutEdgeMarks(const std::u16string& word, size_t& from) {
    size_t to = word.size();
    from = 0;
    while (from < to && EdgeMark(word[from])) ++from;
    while (to > from && EdgeMark(word[to - 1])) --to;
    return word.substr(from, to - from);
}

// The word's digits when it is written as a CNPJ or a CPF (the punctuated
// shapes, or the digits alone), marks glued to its edges left out ("CNPJ:
// 11.222.333/0001-81," or "...-81'" with a speck read as a comma or a
// quote), else empty.
std::u16string TaxpayerDigits(const std::u16string& word) {
    static const char16_t* const shapes[] = {u"dd.ddd.ddd/dddd-dd", u"ddd.ddd.ddd-dd", u"dddddddddddddd",
                                             u"ddddddddddd"};
    size_t from = 0;
    const std::u16string text = WithoutEdgeMarks(word, from);
    for (const char16_t* shape : shapes) {
        const std::u16string form = shape;
        if (form.size() != text.size()) continue;
        std::u16string digits;
        bool fits = true;
        for (size_t k = 0; k < form.size() && fits; ++k) {
            if (form[k] == u'd') {
                fits = IsDigit(text[k]);
                digits += text[k];
            } else {
                fits = form[k] == text[k];
            }
        }
        if (fits) return digits;
    }
    return {};
}

bool PassesCheck(const std::u16string& digits) {
    std::string s(digits.begin(), digits.end());
    std::string rebuilt;
    return s.size() == 14 ? CheckCNPJ(s, rebuilt) : s.size() == 11 && CheckCPF(s, rebuilt);
}

// The digits of the text, in order.
std::u16string DigitsOf(const std::u16string& s) {
    std::u16string out;
    for (char16_t c : s)
        if (IsDigit(c)) out += c;
    return out;
}

// A rival that tells the place may hold no digit at all: the unread digit
// of a gap, or a mark read between digits (neither a digit nor a letter).
bool ForAMark(char16_t rival) {
    return rival && !IsDigit(rival) && !(rival >= u'a' && rival <= u'z') && !(rival >= u'A' && rival <= u'Z');
}

// Where the word, a CNPJ or CPF with one place too many inside it, holds
// that place (a digit or an unread digit), or npos: every further reading
// made (two or more) gives one same number in a taxpayer's shape that passes
// its check (marks glued to the readings' and the word's edges left out),
// and it is the word without that place alone. Of places that each give it
// (one of a run of like digits), a doubted one is taken.
size_t OnePlaceTooMany(const std::u16string& text, const std::u16string& rivals,
                       const std::vector<std::u16string>& again) {
    constexpr size_t none = std::u16string::npos;
    if (rivals.size() != text.size() || !TaxpayerDigits(text).empty()) return none;
    std::u16string clean;
    size_t made = 0;
    for (const std::u16string& a : again) {
        if (a.empty()) continue;
        size_t ignored = 0;
        const std::u16string read = WithoutEdgeMarks(a, ignored);
        if (made++ > 0 && read != clean) return none;
        clean = read;
    }
    if (made < 2 || !PassesCheck(TaxpayerDigits(clean))) return none;
    size_t from = 0;
    const std::u16string core = WithoutEdgeMarks(text, from);
    if (core.size() != clean.size() + 1) return none;
    size_t at = none;
    for (size_t k = 1; k + 1 < core.size(); ++k) {
        if (!IsDigit(core[k]) && core[k] != kUnreadDigit) continue;
        if (core.compare(0, k, clean, 0, k) != 0 || core.compare(k + 1, none, clean, k, none) != 0) continue;
        if (at == none || (rivals[from + k] && !rivals[from + at])) at = k;
    }
    return at == none ? none : from + at;
}

// Whether the digit d at place k of the text makes the field of the date or
// time that holds it one no calendar or clock has (a day 91, a minute 75).
bool MakesNoDateField(std::u16string text, size_t k, char16_t d) {
    text[k] = d;
    return UnreadImpossibleDateFields(text)[k] == kUnreadDigit;
}

}  // namespace

bool IsNumberWord(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return IsDigit(c) || std::u16string_view(u"./-:,").find(c) != std::u16string_view::npos;
    });
}

bool HasDoubtedDigit(const std::u16string& rivals) {
    return std::any_of(rivals.begin(), rivals.end(), [](char16_t c) { return c != 0; });
}

std::u16string SettleDoubtedDigits(const std::u16string& given, const std::u16string& givenRivals,
                                   const std::vector<std::u16string>& again, const std::u16string& givenVotes,
                                   const std::u16string& givenBarely) {
    std::u16string votes = givenVotes.size() == given.size() ? givenVotes : std::u16string(given.size(), 0);
    const bool unlike = votes.find(kUnreadDigit) != std::u16string::npos;
    if (givenRivals.size() != given.size() || (!HasDoubtedDigit(givenRivals) && !unlike)) return given;
    std::u16string text = given, rivals = givenRivals;
    std::u16string barely = givenBarely.size() == given.size() ? givenBarely : std::u16string(given.size(), 0);
    // The word without its digits unread for gaps and those read for marks
    // between digits, kept when a further reading holds its digits as they
    // stand.
    std::u16string closed, closedRivals, closedVotes, closedBarely;
    for (size_t k = 0; k < given.size(); ++k) {
        if (ForAMark(givenRivals[k])) continue;
        closed += given[k];
        closedRivals += givenRivals[k];
        closedVotes += votes[k];
        closedBarely += barely[k];
    }
    if (closed.size() != given.size()) {
        const std::u16string digits = DigitsOf(closed);
        for (const std::u16string& a : again) {
            if (digits.empty() || DigitsOf(a) != digits) continue;
            text = closed;
            rivals = closedRivals;
            votes = closedVotes;
            barely = closedBarely;
            break;
        }
        if (!HasDoubtedDigit(rivals) && !unlike) return text;
    }
    // A CNPJ or CPF read with one place too many inside it, where every
    // further reading made gives the number whole, in its shape, without
    // that place, and it passes its check: the engine read a speck, or a
    // piece of a glyph it split, as a digit of its own ("0001" read "00014",
    // the third 0 broken up by light print). A place at the number's edges
    // is left: a reading may have clipped it.
    const size_t at = OnePlaceTooMany(text, rivals, again);
    if (at != std::u16string::npos) {
        for (std::u16string* s : {&text, &rivals, &votes, &barely}) s->erase(at, 1);
        if (!HasDoubtedDigit(rivals) && votes.find(kUnreadDigit) == std::u16string::npos) return text;
    }
    std::vector<std::u16string> others;
    for (const std::u16string& a : again) others.push_back(Aligned(text, a));
    if (others.empty()) others.emplace_back(text.size(), 0);
    std::u16string out = text;
    // The unconfirmed places, each with the digits seen there.
    std::vector<std::pair<size_t, std::u16string>> open;
    // A place already unread (a glyph the engine dropped) leaves the word a
    // number for the tests of its other digits.
    std::u16string known = text;
    known.erase(std::remove(known.begin(), known.end(), kUnreadDigit), known.end());
    const bool number = IsNumberWord(known);
    // The further readings (lined up) that count one digit fewer in the word.
    std::vector<const std::u16string*> fewer;
    const size_t digits = DigitsOf(text).size();
    for (size_t r = 0; r < again.size(); ++r)
        if (DigitsOf(again[r]).size() + 1 == digits) fewer.push_back(&others[r]);
    // The readings' misreadings shown in the word: a doubted digit whose
    // glyph votes for it, which a reading gives as the engine's rival (the
    // digit, then what the readings made of it).
    std::vector<std::pair<char16_t, char16_t>> misread;
    for (size_t k = 0; k < text.size(); ++k)
        if (IsDigit(rivals[k]) && votes[k] == text[k] &&
            std::any_of(others.begin(), others.end(), [&](const std::u16string& o) { return o[k] == rivals[k]; }))
            misread.push_back({text[k], rivals[k]});
    for (size_t k = 0; k < text.size(); ++k) {
        if (!rivals[k] && number && IsDigit(text[k])) {
            // An undoubted digit whose glyph is unlike the page's sure
            // glyphs of it.
            if (votes[k] == kUnreadDigit) {
                open.push_back({k, std::u16string{text[k]}});
                out[k] = kUnreadDigit;
                continue;
            }
            // An undoubted digit of a number that two or more further
            // readings give as one same other digit.
            for (const std::u16string& o : others) {
                const char16_t other = o[k];
                if (!IsDigit(other) || other == text[k]) continue;
                if (std::count_if(others.begin(), others.end(), [&](const std::u16string& x) { return x[k] == other; }) < 2)
                    continue;
                open.push_back({k, std::u16string{text[k], other}});
                out[k] = kUnreadDigit;
                break;
            }
            // One inside the word that two or more readings counting a
            // digit fewer do not have: a speck or a separator read as a
            // digit. At the word's edges a reading may have clipped it.
            const bool inside = k > 0 && k + 1 < text.size();
            if (out[k] != kUnreadDigit && inside &&
                std::count_if(fewer.begin(), fewer.end(), [&](const std::u16string* o) { return !IsDigit((*o)[k]); }) >= 2) {
                open.push_back({k, std::u16string{text[k]}});
                out[k] = kUnreadDigit;
            }
            continue;
        }
        if (!rivals[k]) continue;
        // Kept when more than half of the further readings give the digit
        // and none gives another digit; a reading with no digit at the
        // place (a separator, or nothing lined up there) neither confirms
        // nor disputes it. Nor does one whose digit there makes a field of
        // a date or time that none has, where the engine's makes one that
        // does: "91/01/2024" for the engine's "01/01/2024" misread the
        // glyph as well, and tells nothing of the days it may be. Its digit
        // is still one seen there.
        std::u16string seen{text[k], rivals[k]};
        size_t confirming = 0;
        bool disputed = false;
        const bool dateField = !MakesNoDateField(text, k, text[k]);
        for (const std::u16string& other : others) {
            if (IsDigit(other[k]) && seen.find(other[k]) == std::u16string::npos) seen += other[k];
            if (dateField && IsDigit(other[k]) && other[k] != text[k] && MakesNoDateField(text, k, other[k])) continue;
            confirming += other[k] == text[k];
            disputed = disputed || (IsDigit(other[k]) && other[k] != text[k]);
        }
        // The page's glyph vote for the digit counts as one more reading
        // that gives it; a vote for the rival is no reading's dispute.
        const bool voted = votes[k] == text[k];
        disputed = disputed || votes[k] == kUnreadDigit;
        // A 4 whose glyph votes for its rival 1: the page's 1s are
        // clearly like it and its 4s are not. A speck on the stem of a 1 is
        // read as the bar of a 4 by the engine and by every further reading
        // of the same pixels alike, so their agreement proves nothing there.
        disputed = disputed || (number && text[k] == u'4' && rivals[k] == u'1' && votes[k] == u'1');
        // Readings that made the engine's rival into this digit elsewhere in
        // the word confirm nothing of it unless its glyph votes for it: on
        // heavy print they read "10:11:12" as "10:44:12", the first 1's
        // glyph voting 1, and the second 1, read 4, was kept on their word.
        disputed = disputed || (!voted && std::find(misread.begin(), misread.end(),
                                                    std::make_pair(rivals[k], text[k])) != misread.end());
        if (!disputed && (confirming + voted) * 2 > others.size() + voted) continue;
        // Kept too where the engine barely doubted it, the glyph votes for
        // it and a reading gives it, while the readings that dispute it give
        // the engine's own rival alone: a speck glued to a heavy 1 is read,
        // by the further readings of the grainy page, as the bar of the 4
        // the engine saw faintly beside it, while the glyph is clearly more
        // like the page's sure 1s than its 4s.
        if (k < barely.size() && barely[k] && voted && confirming > 0 && seen.size() == 2) continue;
        open.push_back({k, seen});
        out[k] = kUnreadDigit;
    }
    // A digit written for a mark at the end of a number (the look-alike of a
    // 1 after a CNPJ's or CPF's first check digit, see OcrVocabulary.h) stays
    // only where more than half of the further readings give it there, none
    // another digit, and the number so written passes its check: the check
    // alone never writes it.
    auto proven = [&](std::u16string result) {
        size_t last = result.size();
        for (size_t k = 0; k < result.size(); ++k)
            if (IsDigit(text[k]) || text[k] == kUnreadDigit) last = k;
        if (last == result.size() || !ForAMark(rivals[last]) || !IsDigit(result[last])) return result;
        size_t giving = 0;
        bool disputed = false;
        for (const std::u16string& o : others) {
            giving += o[last] == result[last];
            disputed = disputed || (IsDigit(o[last]) && o[last] != result[last]);
        }
        if (disputed || giving * 2 <= others.size() || !PassesCheck(TaxpayerDigits(result))) result[last] = kUnreadDigit;
        return result;
    };
    if (open.empty() || open.size() > 2 || TaxpayerDigits(text).empty()) return proven(out);
    // Every choice of the digits seen at the open places; exactly one may pass.
    std::u16string settled;
    int passing = 0;
    std::vector<size_t> pick(open.size(), 0);
    while (true) {
        std::u16string tried = text;
        for (size_t p = 0; p < open.size(); ++p) tried[open[p].first] = open[p].second[pick[p]];
        if (PassesCheck(TaxpayerDigits(tried))) {
            ++passing;
            settled = tried;
        }
        size_t p = 0;
        while (p < open.size() && ++pick[p] == open[p].second.size()) pick[p++] = 0;
        if (p == open.size()) break;
    }
    return proven(passing == 1 ? settled : out);
}

bool HasLongDigitRun(const std::u16string& text) {
    if (!IsNumberWord(text)) return false;
    size_t run = 0, longest = 0;
    for (char16_t c : text) {
        run = IsDigit(c) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest >= kLongDigitRun;
}

namespace {

// A doubted digit of the word (its rival a digit) written as a digit with
// no glyph vote to weigh it.
bool UnweighedDoubt(const std::u16string& text, const std::u16string& rivals, const std::u16string& votes,
                    size_t k) {
    return k < rivals.size() && IsDigit(rivals[k]) && IsDigit(text[k]) && (votes.size() != text.size() || !votes[k]);
}

}  // namespace

bool HasUnweighedDoubt(const std::u16string& text, const std::u16string& rivals, const std::u16string& votes) {
    size_t from = 0;
    if (rivals.size() != text.size() || !IsNumberWord(WithoutEdgeMarks(text, from)) || HoldsTaxpayerNumber(text))
        return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (UnweighedDoubt(text, rivals, votes, k)) return true;
    return false;
}

std::u16string UnreadDigitsDisputedOtherWays(const std::u16string& text, const std::u16string& rivals,
                                             const std::u16string& votes,
                                             const std::vector<std::u16string>& otherWays) {
    if (!HasUnweighedDoubt(text, rivals, votes)) return text;
    size_t from = 0;
    const std::u16string core = WithoutEdgeMarks(text, from);
    // The readings of the number's shape: its separators where the word's
    // are, a digit or an unread place at each of its digits.
    std::vector<std::u16string> shaped;
    for (const std::u16string& reading : otherWays) {
        size_t at = 0;
        const std::u16string r = WithoutEdgeMarks(reading, at);
        if (r.size() != core.size()) continue;
        bool fits = true;
        for (size_t c = 0; c < core.size() && fits; ++c) {
            const bool place = IsDigit(core[c]) || core[c] == kUnreadDigit;
            fits = place ? IsDigit(r[c]) || r[c] == kUnreadDigit : r[c] == core[c];
        }
        if (fits) shaped.push_back(r);
    }
    if (shaped.size() < 2) return text;
    std::u16string out = text;
    for (size_t c = 0; c < core.size(); ++c) {
        const size_t k = from + c;
        if (!UnweighedDoubt(text, rivals, votes, k)) continue;
        const size_t giving = static_cast<size_t>(
            std::count_if(shaped.begin(), shaped.end(), [&](const std::u16string& r) { return r[c] == rivals[k]; }));
        if (2 * giving > shaped.size()) out[k] = kUnreadDigit;
    }
    return out;
}

std::u16string UnreadMiscountedDigits(const std::u16string& text, const std::vector<std::u16string>& again,
                                      bool neighbourBefore, bool neighbourAfter) {
    if (!HasLongDigitRun(text)) return text;
    const std::u16string ownDigits = DigitsOf(text);
    const size_t digits = ownDigits.size();
    // A reading whose digits are the word's with one more at an end where
    // its box took in a neighbour's ink, while another reading gives the
    // word's digits exactly: that digit is the neighbour's glyph.
    const bool exactly = std::any_of(again.begin(), again.end(),
                                     [&](const std::u16string& a) { return DigitsOf(a) == ownDigits; });
    auto neighboursGlyph = [&](const std::u16string& a) {
        const std::u16string d = DigitsOf(a);
        if (!exactly || d.size() != digits + 1) return false;
        return (neighbourAfter && d.compare(0, digits, ownDigits) == 0) ||
               (neighbourBefore && d.compare(1, digits, ownDigits) == 0);
    };
    // A reading that stands against the word place for place, giving a mark
    // for a digit inside it, read that digit's glyph as a mark ("...456/89..."
    // for "...45678..."): it counts no digit more or fewer.
    auto markForADigit = [&](const std::u16string& a) {
        if (a.size() != text.size()) return false;
        for (size_t k = 0; k < text.size(); ++k) {
            if (a[k] == text[k]) continue;
            const bool inside = k > 0 && k + 1 < text.size();
            if (!inside || !IsDigit(text[k]) || IsLetterOrDigit(a[k])) return false;
        }
        return true;
    };
    const bool miscounted = std::any_of(again.begin(), again.end(), [&](const std::u16string& a) {
        return !a.empty() && DigitsOf(a).size() != digits && !markForADigit(a) && !neighboursGlyph(a);
    });
    if (!miscounted) return text;
    std::u16string out = text;
    std::replace_if(out.begin(), out.end(), IsDigit, kUnreadDigit);
    return out;
}

bool IsStampWord(const std::u16string& text) {
    for (const std::u16string_view form : {u"dd/dd/dddd", u"dd:dd:dd", u"dd:dd"})
        if (FitsForm(form, text)) return true;
    return false;
}

bool IsStampWordWithinMarks(const std::u16string& text) {
    size_t from = 0;
    return IsStampWord(WithoutEdgeMarks(text, from));
}

void MeasuredCharacters(const std::u16string& text, size_t& first, size_t& last) {
    first = 0;
    last = text.size();
    const std::u16string stamp = WithoutEdgeMarks(text, first);
    if (IsStampWord(stamp))
        last = first + stamp.size();
    else
        first = 0;
}

std::u16string UnreadDigitsBesideLetterInNumber(const std::u16string& text) {
    constexpr size_t kFewestDigits = 6;
    size_t letter = std::u16string::npos, digits = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const char16_t c = text[k];
        if (IsDigit(c)) {
            ++digits;
        } else if (c >= u'a' && c <= u'z') {
            if (letter != std::u16string::npos) return text;
            letter = k;
        } else if (std::u16string_view(u"./-:,").find(c) == std::u16string_view::npos) {
            return text;
        }
    }
    if (letter == std::u16string::npos || letter == 0 || letter + 1 == text.size() || digits < kFewestDigits ||
        !IsDigit(text[letter - 1]) || !IsDigit(text[letter + 1]))
        return text;
    std::u16string out = text;
    out[letter - 1] = out[letter + 1] = kUnreadDigit;
    return out;
}

std::u16string UnreadImpossibleDateFields(const std::u16string& text) {
    // Each shape with its fields: where each starts in the shape, and the
    // least and the greatest value it takes.
    struct TField {
        size_t At;
        int Least, Greatest;
    };
    struct TDateShape {
        std::u16string_view Form;
        std::vector<TField> Fields;
    };
    static const TDateShape kDateShapes[] = {
        {u"dd/dd/dddd", {{0, 1, 31}, {3, 1, 12}}},
        {u"dddd-dd-dd", {{5, 1, 12}, {8, 1, 31}}},
        {u"dd/dddd", {{0, 1, 12}}},
        {u"dd:dd:dd", {{0, 0, 23}, {3, 0, 59}, {6, 0, 59}}},
        {u"dd:dd", {{0, 0, 23}, {3, 0, 59}}},
    };
    size_t from = 0;
    const std::u16string word = WithoutEdgeMarks(text, from);
    std::u16string out = text;
    for (const TDateShape& shape : kDateShapes) {
        if (!FitsForm(shape.Form, word)) continue;
        // A month's year begins 19 or 20; other numbers take that shape too.
        if (shape.Form == u"dd/dddd" && word.compare(3, 2, u"19") != 0 && word.compare(3, 2, u"20") != 0) break;
        for (const TField& f : shape.Fields) {
            const char16_t tens = word[f.At], units = word[f.At + 1];
            if (!IsDigit(tens) || !IsDigit(units)) continue;
            const int value = (tens - u'0') * 10 + (units - u'0');
            if (value >= f.Least && value <= f.Greatest) continue;
            out[from + f.At] = kUnreadDigit;
            if ((tens - u'0') * 10 <= f.Greatest) out[from + f.At + 1] = kUnreadDigit;
        }
        break;
    }
    return out;
}

std::u16string MonthTensOfItsUnits(const std::u16string& text, const std::u16string& read) {
    // Each shape with the place its month starts at.
    static const std::pair<std::u16string_view, size_t> kMonthShapes[] = {
        {u"dd/dd/dddd", 3}, {u"dddd-dd-dd", 5}, {u"dd/dddd", 0}};
    if (read.size() != text.size()) return text;
    size_t from = 0;
    const std::u16string word = WithoutEdgeMarks(text, from);
    for (const auto& [form, at] : kMonthShapes) {
        if (!FitsForm(form, word)) continue;
        if (form == u"dd/dddd" && word.compare(3, 2, u"19") != 0 && word.compare(3, 2, u"20") != 0) break;
        const char16_t units = word[at + 1];
        if (word[at] != kUnreadDigit || !IsDigit(units) || units == u'1' || units == u'2') break;
        const char16_t tens = units == u'0' ? u'1' : u'0';
        if (read[from + at] != tens) break;
        std::u16string out = text;
        out[from + at] = tens;
        return out;
    }
    return text;
}

std::u16string YearsSecondDigitOfItsFirst(const std::u16string& text, const std::u16string& read,
                                          const std::vector<std::u16string>& readings) {
    // Each shape with the place its year starts at.
    static const std::pair<std::u16string_view, size_t> kYearShapes[] = {
        {u"dd/dd/dddd", 6}, {u"dddd-dd-dd", 0}, {u"dd/dddd", 3}};
    if (read.size() != text.size() || std::count(text.begin(), text.end(), kUnreadDigit) != 1) return text;
    size_t from = 0;
    const std::u16string word = WithoutEdgeMarks(text, from);
    for (const auto& [form, at] : kYearShapes) {
        if (!FitsForm(form, word)) continue;
        const char16_t first = word[at], second = first == u'2' ? u'0' : first == u'1' ? u'9' : 0;
        if (!second || word[at + 1] != kUnreadDigit || read[from + at + 1] != second) return text;
        std::u16string out = text;
        out[from + at + 1] = second;
        // A reading that gives the word's other digits as written and
        // another digit there disputes it.
        const std::u16string digits = DigitsOf(out);
        const size_t place = DigitsOf(out.substr(0, from + at + 1)).size();
        for (const std::u16string& r : readings) {
            const std::u16string given = DigitsOf(r);
            if (given.size() != digits.size() || given[place] == digits[place]) continue;
            bool others = true;
            for (size_t k = 0; k < digits.size() && others; ++k) others = k == place || given[k] == digits[k];
            if (others) return text;
        }
        return out;
    }
    return text;
}

namespace {

// Whether the stamp (every place a digit) is a date or a time that exists.
bool StampExists(const std::u16string& t) {
    auto number = [&](size_t at) { return (t[at] - u'0') * 10 + (t[at + 1] - u'0'); };
    if (t.size() == 10) {
        const int day = number(0), month = number(3);
        return day >= 1 && day <= 31 && month >= 1 && month <= 12;
    }
    return number(0) < 24 && number(3) < 60 && (t.size() < 8 || number(6) < 60);
}

// The places for digits of a word whose one unread place is at: its digits
// and that place.
std::vector<size_t> DigitPlaces(const std::u16string& word, size_t at) {
    std::vector<size_t> places;
    for (size_t k = 0; k < word.size(); ++k)
        if (k == at || IsDigit(word[k])) places.push_back(k);
    return places;
}

// Whether reading is a witness of the settled word whose places for digits
// are places: it holds as many digits, and gives every digit the word still
// holds, in order. given is then the digits it gives at the unread places.
bool WitnessGives(const std::u16string& settled, const std::vector<size_t>& places, const std::u16string& reading,
                  std::u16string& given) {
    const std::u16string digits = DigitsOf(reading);
    if (digits.size() != places.size()) return false;
    given.clear();
    for (size_t p = 0; p < places.size(); ++p) {
        if (settled[places[p]] == kUnreadDigit)
            given += digits[p];
        else if (digits[p] != settled[places[p]])
            return false;
    }
    return true;
}

// The settled word with its unread places given the digit every witness of
// again and otherWays gives there (SettleStampDigits), where offered(k, d)
// holds at each such place k and the word so written passes exists; else as
// it was. With rivals (a date, time or month), a single unread place may be
// given the digit the engine read there instead, where its glyph votes for
// it and the witnesses give it or the engine's rival alone, a rival with
// which the word does not exist (an hour 44, a month 42, a day 40). With
// barely (nonzero where the engine barely doubted the digit it read), so may
// a single place the engine barely doubted, where more than half of the
// witnesses give the digit read and the others the engine's rival alone.
std::u16string SettleByWitnesses(const std::u16string& settled, const std::u16string& read,
                                 const std::vector<std::u16string>& again,
                                 const std::vector<std::u16string>& otherWays, const std::u16string& votes,
                                 const std::function<bool(size_t, char16_t)>& offered,
                                 const std::function<bool(const std::u16string&)>& exists,
                                 const std::u16string& rivals = {}, const std::u16string& barely = {}) {
    // The word's places for digits, and which of them are unread.
    std::vector<size_t> places, open;
    for (size_t k = 0; k < settled.size(); ++k) {
        if (settled[k] != kUnreadDigit && !IsDigit(settled[k])) continue;
        if (settled[k] == kUnreadDigit) {
            if (k < votes.size() && votes[k] == kUnreadDigit) return settled;
            open.push_back(places.size());
        }
        places.push_back(k);
    }
    if (open.empty() || open.size() > 2) return settled;
    std::u16string agreed, given, seen, all, otherAll;
    size_t witnesses = 0, otherWitnesses = 0;
    bool split = false;
    for (const std::vector<std::u16string>* readings : {&again, &otherWays}) {
        for (const std::u16string& reading : *readings) {
            if (!WitnessGives(settled, places, reading, given)) continue;
            split = split || (!agreed.empty() && given != agreed);
            agreed = given;
            if (seen.find(given) == std::u16string::npos) seen += given;
            all += given;
            if (readings == &otherWays) otherAll += given;
            ++witnesses;
            otherWitnesses += readings == &otherWays;
        }
    }
    if (witnesses < 3 || otherWitnesses < 2) return settled;
    // The engine's reading of a single unread place, its glyph voting for
    // it, where every witness gives it or the engine's rival, and that rival
    // makes a date or time that does not exist: a speck glued to the stem
    // of a 1 reads, to the further readings, as the bar of the 4 the engine
    // saw beside it, and "14:30" is read again "44:30".
    if (rivals.size() == settled.size() && open.size() == 1) {
        const size_t k = places[open[0]];
        const char16_t d = read[k], r = rivals[k];
        std::u16string withRead = settled, withRival = settled;
        withRead[k] = d;
        withRival[k] = r;
        const bool glyphFor = k < votes.size() && votes[k] == d;
        // With no vote of the glyph (too few sure glyphs of the rival to
        // weigh it), every reading of the cleaned page stands for it: the
        // speck that makes the rival is on the evened page alone.
        const bool cleanedFor = (k >= votes.size() || !votes[k]) && otherWitnesses == otherWays.size() &&
                                std::all_of(otherAll.begin(), otherAll.end(), [&](char16_t c) { return c == d; });
        if (IsDigit(d) && IsDigit(r) && d != r && (glyphFor || cleanedFor) &&
            std::all_of(seen.begin(), seen.end(), [&](char16_t c) { return c == d || c == r; }) && exists(withRead)) {
            if (!exists(withRival)) return withRead;
            // A heavy print's 1 the engine barely doubted against a 4, that
            // its glyph votes 1 and most readings give as 1, while one reads
            // the speck glued to its stem as a 4's bar.
            const size_t giving = static_cast<size_t>(std::count(all.begin(), all.end(), d));
            if (glyphFor && k < barely.size() && barely[k] && giving * 2 > witnesses) return withRead;
        }
    }
    if (split) return settled;
    std::u16string out = settled;
    for (size_t o = 0; o < open.size(); ++o) {
        const size_t k = places[open[o]];
        const char16_t d = agreed[o];
        if (!offered(k, d)) return settled;
        // The page's sure glyphs side with another digit: readings of one
        // blurred glyph agree with each other, not with the print.
        if (k < votes.size() && IsDigit(votes[k]) && votes[k] != d) return settled;
        out[k] = d;
    }
    return exists(out) ? out : settled;
}

}  // namespace

std::u16string SettleStampDigits(const std::u16string& settled, const std::u16string& givenRead,
                                 const std::u16string& givenRivals, const std::vector<std::u16string>& again,
                                 const std::vector<std::u16string>& otherWays, const std::u16string& givenVotes,
                                 const std::u16string& givenBarely) {
    if (givenRead.size() != settled.size() || givenRivals.size() != settled.size()) return settled;
    // Marks glued to the stamp's edges are no part of it and stay as read.
    size_t from = 0;
    const std::u16string stamp = WithoutEdgeMarks(settled, from);
    if (!IsStampWord(stamp)) return settled;
    auto part = [&](const std::u16string& s) {
        return s.size() == settled.size() ? s.substr(from, stamp.size()) : std::u16string();
    };
    const std::u16string read = part(givenRead), rivals = part(givenRivals);
    std::u16string out = settled;
    out.replace(from, stamp.size(),
                SettleByWitnesses(
                    stamp, read, again, otherWays, part(givenVotes),
                    [&](size_t k, char16_t d) { return d == read[k] || d == rivals[k]; }, StampExists, rivals,
                    part(givenBarely)));
    return out;
}

std::u16string SettleShapedDigits(const std::u16string& settled, const std::u16string& read,
                                  const std::u16string& rivals, const std::vector<std::u16string>& torn,
                                  const std::vector<std::u16string>& again,
                                  const std::vector<std::u16string>& otherWays, const std::u16string& votes) {
    if (IsStampWord(settled) || !HasNumberShape(settled) || read.size() != settled.size() ||
        rivals.size() != settled.size() || torn.size() != settled.size())
        return settled;
    auto offered = [&](size_t k, char16_t d) { return d == read[k] || torn[k].find(d) != std::u16string::npos; };
    auto exists = [](const std::u16string& out) {
        const std::u16string taxpayer = TaxpayerDigits(out);
        return HasNumberShape(out) && (taxpayer.empty() || PassesCheck(taxpayer));
    };
    // Only a month is settled against a rival that cannot be.
    return SettleByWitnesses(settled, read, again, otherWays, votes, offered, exists,
                             FitsForm(u"dd/dddd", settled) ? rivals : std::u16string());
}

std::u16string SettleProvenDigit(const std::u16string& settled, const std::u16string& read,
                                 const std::u16string& rivals, const std::vector<std::u16string>& torn,
                                 const std::vector<std::u16string>& again,
                                 const std::vector<std::u16string>& otherWays, const std::u16string& votes,
                                 const std::u16string& proven, const std::u16string& provenOverRival) {
    const size_t n = settled.size();
    if (read.size() != n || rivals.size() != n || torn.size() != n || proven.size() != n ||
        std::count(settled.begin(), settled.end(), kUnreadDigit) != 1)
        return settled;
    const size_t at = settled.find(kUnreadDigit);
    const char16_t d = proven[at];
    if (!IsDigit(d) || !IsDigit(read[at]) || !IsDigit(rivals[at])) return settled;
    if (d != read[at] && d != rivals[at] && torn[at].find(d) == std::u16string::npos) return settled;
    if (at < votes.size() && votes[at] && votes[at] != d) return settled;
    const std::vector<size_t> places = DigitPlaces(settled, at);
    // The digit a witness gives at the unread place, else 0.
    auto given = [&](const std::u16string& reading) -> char16_t {
        std::u16string atOpen;
        return WitnessGives(settled, places, reading, atOpen) ? atOpen[0] : 0;
    };
    // The digit read, its glyph proven over the engine's rival: readings
    // that give the rival share the fault the engine doubted over.
    const bool overRival = d == read[at] && at < provenOverRival.size() && provenOverRival[at] == d;
    auto disputes = [&](char16_t g) { return g && g != d && !(overRival && g == rivals[at]); };
    size_t giving = 0, witnessesAgain = 0, givingOtherWays = 0;
    for (const std::u16string& reading : again) {
        const char16_t g = given(reading);
        if (disputes(g)) return settled;
        giving += g == d;
        witnessesAgain += g != 0;
    }
    for (const std::u16string& reading : otherWays) {
        const char16_t g = given(reading);
        if (disputes(g) && g != read[at]) return settled;
        givingOtherWays += g == d;
    }
    // No reading of the evened page gives the word's other digits (its
    // grain broke the whole word up): the digit read, proven, is written
    // where two readings of the cleaned page give it and none another.
    if (witnessesAgain == 0 && d == read[at] && givingOtherWays >= 2) giving = 2;
    if (giving < (overRival ? 1u : 2u)) return settled;
    std::u16string out = settled;
    out[at] = d;
    return out;
}

std::u16string SettleOneToldApart(const std::u16string& settled, const std::u16string& read,
                                  const std::vector<std::u16string>& again,
                                  const std::vector<std::u16string>& otherWays, const std::u16string& votes,
                                  const std::u16string& toldFrom) {
    const size_t n = settled.size();
    if (read.size() != n || std::count(settled.begin(), settled.end(), kUnreadDigit) != 1) return settled;
    const size_t at = settled.find(kUnreadDigit);
    if (toldFrom.empty() || read[at] != u'1' || (at < votes.size() && votes[at] && votes[at] != u'1')) return settled;
    // The word's places for digits, and the unread one among them.
    const std::vector<size_t> places = DigitPlaces(settled, at);
    const size_t open = static_cast<size_t>(std::find(places.begin(), places.end(), at) - places.begin());
    // Inside the word, a place two readings or more count no digit at may
    // hold a speck or a separator read as a 1.
    const bool inside = open > 0 && open + 1 < places.size();
    size_t giving = 0, fewer = 0;
    std::u16string given;
    for (const std::vector<std::u16string>* readings : {&again, &otherWays})
        for (const std::u16string& reading : *readings) {
            fewer += DigitsOf(reading).size() + 1 == places.size();
            if (inside && fewer >= 2) return settled;
            if (!WitnessGives(settled, places, reading, given)) continue;
            if (given[0] == u'1')
                ++giving;
            else if (toldFrom.find(given[0]) == std::u16string::npos)
                return settled;
        }
    if (giving == 0) return settled;
    std::u16string out = settled;
    out[at] = u'1';
    const std::u16string taxpayer = TaxpayerDigits(out);
    if ((!taxpayer.empty() && !PassesCheck(taxpayer)) || UnreadImpossibleDateFields(out) != out) return settled;
    return out;
}

std::u16string SettleLongRunRivals(const std::u16string& settled, const std::u16string& read,
                                  const std::u16string& rivals, const std::vector<std::u16string>& again,
                                  const std::vector<std::u16string>& otherWays, const std::u16string& votes,
                                  const std::vector<std::u16string>& toldFrom) {
    const size_t n = settled.size();
    if (read.size() != n || rivals.size() != n || toldFrom.size() != n) return settled;
    size_t from = 0;
    const std::u16string core = WithoutEdgeMarks(settled, from);
    if (core.size() < kLongDigitRun ||
        !std::all_of(core.begin(), core.end(), [](char16_t c) { return IsDigit(c) || c == kUnreadDigit; }))
        return settled;
    // The core's places for digits (all of them), and which are unread.
    std::vector<size_t> places, open;
    for (size_t c = 0; c < core.size(); ++c) {
        places.push_back(c);
        if (core[c] != kUnreadDigit) continue;
        const size_t k = from + c;
        if (!IsDigit(read[k]) || !IsDigit(rivals[k])) return settled;
        open.push_back(c);
    }
    if (open.empty() || open.size() > kLongRunRivalsSettled) return settled;
    // The digits every witness gives at the open places. A witness giving
    // others there stops the settling; a reading that misreads the word
    // elsewhere tells nothing of the open places, and one alone may.
    std::u16string given, atOpen;
    size_t witnessesAgain = 0, witnessesOtherWays = 0, misreading = 0;
    for (const std::vector<std::u16string>* readings : {&again, &otherWays})
        for (const std::u16string& reading : *readings) {
            if (reading.empty()) continue;
            if (!WitnessGives(core, places, reading, atOpen)) {
                if (++misreading > 1) return settled;
                continue;
            }
            if (!given.empty() && atOpen != given) return settled;
            given = atOpen;
            ++(readings == &again ? witnessesAgain : witnessesOtherWays);
        }
    if (witnessesAgain < 2 || witnessesOtherWays < 2) return settled;
    std::u16string out = settled;
    for (size_t p = 0; p < open.size(); ++p) {
        const size_t k = from + open[p];
        const char16_t d = given[p];
        if (d != rivals[k]) return settled;
        if (k < votes.size() && votes[k] && votes[k] != d) return settled;
        if (toldFrom[k].find(d) != std::u16string::npos) return settled;
        out[k] = d;
    }
    return out;
}

std::u16string SettleDroppedOne(const std::u16string& text, const std::vector<std::u16string>& again,
                                const std::u16string& toldFrom) {
    if (toldFrom.empty() || std::count(text.begin(), text.end(), kUnreadDigit) != 1) return text;
    const size_t at = text.find(kUnreadDigit);
    std::u16string out = text;
    out[at] = u'1';
    if (!TaxpayerDigits(out).empty() || UnreadImpossibleDateFields(out) != out) return text;
    const std::vector<size_t> places = DigitPlaces(text, at);
    size_t made = 0;
    std::u16string given;
    for (const std::u16string& a : again) {
        if (a.empty()) continue;
        if (!WitnessGives(text, places, a, given) || given != u"1") return text;
        ++made;
    }
    return made >= 2 ? out : text;
}

std::u16string SettleDroppedDigit(const std::u16string& text, const std::vector<std::u16string>& again,
                                  const std::function<std::u16string(char16_t)>& toldFrom) {
    if (std::count(text.begin(), text.end(), kUnreadDigit) != 1) return text;
    const size_t at = text.find(kUnreadDigit);
    const std::vector<size_t> places = DigitPlaces(text, at);
    char16_t digit = 0;
    size_t made = 0;
    std::u16string given;
    for (const std::u16string& a : again) {
        if (a.empty()) continue;
        if (!WitnessGives(text, places, a, given)) return text;
        if (digit && given[0] != digit) return text;
        digit = given[0];
        ++made;
    }
    if (made < 2 || toldFrom(digit).empty()) return text;
    std::u16string out = text;
    out[at] = digit;
    if (!TaxpayerDigits(out).empty() || UnreadImpossibleDateFields(out) != out) return text;
    return out;
}

std::u16string SettleDroppedTaxpayerDigit(const std::u16string& text, const std::vector<std::u16string>& again) {
    if (std::count(text.begin(), text.end(), kUnreadDigit) != 1) return text;
    size_t from = 0;
    const std::u16string core = WithoutEdgeMarks(text, from);
    const size_t at = core.find(kUnreadDigit);
    if (at == std::u16string::npos) return text;
    std::u16string probe = core;
    probe[at] = u'0';
    if (TaxpayerDigits(probe).empty()) return text;
    char16_t digit = 0;
    for (const std::u16string& a : again) {
        size_t ignored = 0;
        const std::u16string read = WithoutEdgeMarks(a, ignored);
        if (read.size() != core.size() || !IsDigit(read[at])) continue;
        bool same = true;
        for (size_t k = 0; k < core.size() && same; ++k) same = k == at || read[k] == core[k];
        if (!same) continue;
        if (digit && read[at] != digit) return text;
        digit = read[at];
    }
    if (!digit) return text;
    probe[at] = digit;
    if (!PassesCheck(TaxpayerDigits(probe))) return text;
    std::u16string out = text;
    out[from + at] = digit;
    return out;
}

// A CNPJ printed with its leading zero left out ("1.234.567/0001-95"):
// its digits with the zero, else empty.
std::u16string ShortCnpjDigits(const std::u16string& word) {
    size_t from = 0;
    const std::u16string text = WithoutEdgeMarks(word, from);
    return FitsForm(u"d.ddd.ddd/dddd-dd", text) && text.find(kUnreadDigit) == std::u16string::npos
               ? u"0" + DigitsOf(text)
               : std::u16string();
}

bool HoldsTaxpayerNumber(const std::u16string& word) {
    std::u16string digits = TaxpayerDigits(word);
    if (digits.empty()) digits = ShortCnpjDigits(word);
    return !digits.empty() && PassesCheck(digits);
}

std::u16string TaxpayerInItsShape(const std::u16string& text) {
    static const char16_t* const shapes[] = {u"dd.ddd.ddd/dddd-dd", u"d.ddd.ddd/dddd-dd", u"ddd.ddd.ddd-dd"};
    auto markForStop = [](char16_t c) { return c == u':' || c == u',' || c == u';'; };
    auto likeOne = [](char16_t c) { return c == u']' || c == u'|' || c == u'!'; };
    size_t from = 0;
    const std::u16string word = WithoutEdgeMarks(text, from);
    for (const char16_t* shape : shapes) {
        const std::u16string_view form = shape;
        if (form.size() != word.size()) continue;
        std::u16string written = word;
        size_t misread = 0;
        bool fits = true;
        for (size_t k = 0; k < form.size() && fits; ++k) {
            if (form[k] == u'd') {
                fits = IsDigit(word[k]);
            } else if (word[k] != form[k]) {
                fits = form[k] == u'.' && markForStop(word[k]) && ++misread == 1;
                written[k] = form[k];
            }
        }
        if (!fits) continue;
        // A CNPJ without its leading zero is checked with it.
        const std::u16string digits = std::u16string(form.size() == 17 ? 1 : 0, u'0') + DigitsOf(word);
        if (!PassesCheck(digits)) return text;
        const size_t to = from + word.size();
        size_t glued = 0;
        while (to + glued < text.size() && likeOne(text[to + glued])) ++glued;
        if (misread == 0 && glued == 0) return text;
        return text.substr(0, from) + written + text.substr(to + glued);
    }
    return text;
}

std::u16string UnreadFailingTaxpayerDigits(const std::u16string& text) {
    size_t from = 0;
    const std::u16string word = WithoutEdgeMarks(text, from);
    if (!FitsForm(u"dd.ddd.ddd/dddd-dd", word) && !FitsForm(u"ddd.ddd.ddd-dd", word)) return text;
    if (word.find(kUnreadDigit) != std::u16string::npos) return text;
    std::u16string digits = DigitsOf(word);
    if (PassesCheck(digits)) return text;
    // The places of its digits in the word, and those where one other digit
    // would make the number pass.
    std::vector<size_t> places, mended;
    for (size_t k = 0; k < word.size(); ++k)
        if (IsDigit(word[k])) places.push_back(k);
    for (size_t d = 0; d < digits.size(); ++d) {
        const char16_t read = digits[d];
        for (char16_t other = u'0'; other <= u'9' && (mended.empty() || mended.back() != places[d]); ++other) {
            if (other == read) continue;
            digits[d] = other;
            if (PassesCheck(digits)) mended.push_back(places[d]);
        }
        digits[d] = read;
    }
    std::u16string out = text;
    for (const size_t k : mended.empty() ? places : mended) out[from + k] = kUnreadDigit;
    return out;
}

namespace {

// Of what each reading gives (the numbers, dates or times found in it), the
// one that most readings give as the only one they give, and how many do
// (votes); empty, with votes 0, where none gives only one.
std::u16string MostGivenAlone(const std::vector<std::vector<std::u16string>>& given, size_t& votes) {
    std::u16string best;
    votes = 0;
    for (const std::vector<std::u16string>& g : given) {
        if (g.size() != 1) continue;
        auto same = [&](const std::vector<std::u16string>& o) { return o.size() == 1 && o[0] == g[0]; };
        const size_t n = static_cast<size_t>(std::count_if(given.begin(), given.end(), same));
        if (n > votes) {
            best = g[0];
            votes = n;
        }
    }
    return best;
}

// The number in the shape form, where it fits it as it stands or with one
// stop read as a colon, comma or semicolon (a speck over or under the stop
// makes one), that stop written as the shape's; else empty.
std::u16string StopsAsShaped(std::u16string_view form, const std::u16string& number) {
    if (form.size() != number.size()) return {};
    std::u16string written = number;
    size_t misread = 0;
    for (size_t k = 0; k < form.size(); ++k) {
        if (form[k] != u'.' || number[k] == u'.') continue;
        if (number[k] != u':' && number[k] != u',' && number[k] != u';') return {};
        written[k] = u'.';
        ++misread;
    }
    return misread <= 1 && FitsForm(form, written) ? written : std::u16string();
}

}  // namespace

std::u16string AgreedTaxpayerNumber(const std::vector<std::u16string>& readings) {
    static const char16_t* const shapes[] = {u"dd.ddd.ddd/dddd-dd", u"ddd.ddd.ddd-dd", u"d.ddd.ddd/dddd-dd"};
    // A digit, or a separator with a digit beyond it, beside the number
    // makes it part of a longer one.
    auto joins = [](const std::u16string& s, size_t at, int step) {
        if (IsDigit(s[at])) return true;
        const size_t beyond = at + static_cast<size_t>(step);
        return (s[at] == u'.' || s[at] == u'/' || s[at] == u'-' || s[at] == u',') && beyond < s.size() &&
               IsDigit(s[beyond]);
    };
    // The numbers each reading gives.
    std::vector<std::vector<std::u16string>> given;
    for (const std::u16string& s : readings) {
        std::vector<std::u16string> found;
        for (size_t at = 0; at < s.size(); ++at) {
            if (!IsDigit(s[at]) || (at > 0 && joins(s, at - 1, -1))) continue;
            for (const char16_t* shape : shapes) {
                const std::u16string form = shape;
                if (at + form.size() > s.size() || (at + form.size() < s.size() && joins(s, at + form.size(), 1)))
                    continue;
                const std::u16string number = StopsAsShaped(form, s.substr(at, form.size()));
                if (!number.empty() && number.find(kUnreadDigit) == std::u16string::npos &&
                    std::find(found.begin(), found.end(), number) == found.end())
                    found.push_back(number);
            }
        }
        given.push_back(std::move(found));
    }
    // The number most readings give as their one number.
    size_t votes = 0;
    const std::u16string best = MostGivenAlone(given, votes);
    // A CNPJ printed without its leading zero is also what readings that
    // all drop a narrow leading 1 give: three must give it.
    auto digitsOf = [](const std::u16string& number) {
        const std::u16string digits = DigitsOf(number);
        return digits.size() == 13 ? u"0" + digits : digits;
    };
    if (votes < (digitsOf(best).size() != DigitsOf(best).size() ? 3u : 2u) || !PassesCheck(digitsOf(best))) return {};
    size_t against = 0;
    for (const std::vector<std::u16string>& g : given) {
        if (g.size() == 1 && g[0] == best) continue;
        against += !g.empty();
        for (const std::u16string& other : g)
            if (other != best && PassesCheck(digitsOf(other))) return {};
    }
    return votes > against ? best : std::u16string();
}

namespace {

// The word in lower case, the marks around it left out.
std::u16string FoldedWord(const std::u16string& word) {
    size_t from = 0;
    std::u16string out = WithoutEdgeMarks(word, from);
    for (char16_t& c : out)
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    return out;
}

// The word that joins a stamp's date to its time.
bool IsStampConnector(const std::u16string& word) {
    const std::u16string w = FoldedWord(word);
    return w == u"\u00e0s" || w == u"as" || w == u"\u00e1s";
}

// The word, the marks glued to its edges left out, when it is a stamp's
// date (form "dd/dd/dddd", or year first, "dddd-dd-dd") or time
// ("dd:dd:dd", "dd:dd") read whole, no digit unread; else empty.
std::u16string WholeStampPart(const std::u16string& word, bool date) {
    size_t from = 0;
    const std::u16string text = WithoutEdgeMarks(word, from);
    if (text.find(kUnreadDigit) != std::u16string::npos) return {};
    if (date) return FitsForm(u"dd/dd/dddd", text) || FitsForm(u"dddd-dd-dd", text) ? text : std::u16string();
    return FitsForm(u"dd:dd:dd", text) || FitsForm(u"dd:dd", text) ? text : std::u16string();
}

// Whether the date or time (every place a digit) exists (StampExists), a
// date a day of its month in the calendar.
bool StampPartExists(const std::u16string& t, bool date) {
    if (!StampExists(t)) return false;
    if (!date) return true;
    auto number = [&](size_t at) { return (t[at] - u'0') * 10 + (t[at + 1] - u'0'); };
    const int day = number(0), month = number(3), year = number(6) * 100 + number(8);
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && !leap ? 28 : days[month - 1]);
}

// The date (date) or time one reading gives: every run of its shape that
// stands apart from other digits and separators (a digit, or a separator
// with a digit beyond it, beside it makes it part of a longer number). The
// readings leave blanks out: a date and a time glued
// ("10/03/202414:05:09") stand apart all the same, and so do a date and a
// time with one mark read for the blank between them: a stop, a comma, a
// colon or a hyphen ("15/01/2024:10:11:12"). No date of the documents runs
// on into a time by any mark: the four digits of its year end it. A date
// written year first ends with its day ("2024-04-1510:11:12"): the time
// glued after it stands apart as well.
std::vector<std::u16string> StampPartsOf(const std::u16string& s, bool date) {
    auto blank = [](char16_t c) { return c == u'.' || c == u',' || c == u':' || c == u'-'; };
    // The date right before at, or the time right from at, a mark read for
    // the blank between them allowed.
    auto timeFrom = [&](size_t at) {
        for (const size_t from : {at, at + 1})
            if (from + 5 <= s.size() && FitsForm(u"dd:dd", s.substr(from, 5)) && (from == at || blank(s[at])))
                return true;
        return false;
    };
    auto dateBefore = [&](size_t at) {
        for (const size_t to : {at + 1, at}) {
            if (to < 10 || (to == at && !blank(s[at]))) continue;
            const std::u16string before = s.substr(to - 10, 10);
            if (FitsForm(u"dd/dd/dddd", before) || FitsForm(u"dddd-dd-dd", before)) return true;
        }
        return false;
    };
    auto joins = [&](size_t at, int step) {
        if (date && step > 0 && timeFrom(at)) return false;
        if (!date && step < 0 && dateBefore(at)) return false;
        if (IsDigit(s[at]) || s[at] == kUnreadDigit) return true;
        const size_t beyond = at + static_cast<size_t>(step);
        return (s[at] == u'.' || s[at] == u'/' || s[at] == u'-' || s[at] == u',' || s[at] == u':') &&
               beyond < s.size() && IsDigit(s[beyond]);
    };
    static const char16_t* const dates[] = {u"dd/dd/dddd"};
    static const char16_t* const times[] = {u"dd:dd:dd", u"dd:dd"};
    std::vector<std::u16string> found;
    for (size_t at = 0; at < s.size(); ++at) {
        if (!IsDigit(s[at]) || (at > 0 && joins(at - 1, -1))) continue;
        for (const char16_t* shape : date ? std::vector<const char16_t*>(std::begin(dates), std::end(dates))
                                          : std::vector<const char16_t*>(std::begin(times), std::end(times))) {
            const std::u16string form = shape;
            if (at + form.size() > s.size() || (at + form.size() < s.size() && joins(at + form.size(), 1))) continue;
            const std::u16string part = s.substr(at, form.size());
            if (FitsForm(form, part) && part.find(kUnreadDigit) == std::u16string::npos &&
                std::find(found.begin(), found.end(), part) == found.end())
                found.push_back(part);
        }
    }
    return found;
}

// The date (date) or time the readings agree on: the one that
// kStampReadingsAgreeing readings or more give as their one date or time, where more readings give it than
// give anything else, and that exists; else empty.
std::u16string AgreedStampPart(const std::vector<std::u16string>& readings, bool date) {
    std::vector<std::vector<std::u16string>> given;
    for (const std::u16string& s : readings) given.push_back(StampPartsOf(s, date));
    size_t votes = 0;
    const std::u16string best = MostGivenAlone(given, votes);
    if (votes < kStampReadingsAgreeing || !StampPartExists(best, date)) return {};
    size_t against = 0;
    for (const std::vector<std::u16string>& g : given) against += !g.empty() && !(g.size() == 1 && g[0] == best);
    return votes > against ? best : std::u16string();
}

}  // namespace

bool HoldsDigitPlace(const std::u16string& word) {
    return std::any_of(word.begin(), word.end(), [](char16_t c) { return IsDigit(c) || c == kUnreadDigit; });
}

bool IsStampLabel(const std::u16string& word) {
    static const char16_t* const labels[] = {
        u"em",       u"\u00e0s",          u"as",          u"entrega",      u"envio",   u"recep\u00e7\u00e3o",
        u"recepcao", u"transmiss\u00e3o", u"transmissao", u"emiss\u00e3o", u"emissao", u"data",
        u"hora",     u"data/hora",
    };
    const std::u16string w = FoldedWord(word);
    return std::any_of(std::begin(labels), std::end(labels), [&](const char16_t* l) { return w == l; });
}

bool IsStampPlaceName(const std::u16string& word) {
    if (word.size() < 4 || (word.back() != u',' && word.back() != u'.')) return false;
    return IsCapital(word[0]) && std::all_of(word.begin(), word.end() - 1, IsLetter);
}

bool IsStampTailPiece(const std::u16string& last, const std::u16string& next) {
    if (last.empty() || next.empty()) return false;
    if ((last.back() == u':' || last.back() == u'/') && !HoldsDigitPlace(next) &&
        (next.size() <= 2 || (last.back() == u':' && IsTimeFieldReadAsLetters(next))))
        return true;
    const bool hoursAndMinutes =
        IsStampWordWithinMarks(last) && last.find(u':') != std::u16string::npos &&
        std::count_if(last.begin(), last.end(), [](char16_t c) { return IsDigit(c) || c == kUnreadDigit; }) == 4;
    return hoursAndMinutes && next.size() <= 4 && HoldsDigitPlace(next) && !IsStampWordWithinMarks(next);
}

bool IsTimeFieldReadAsLetters(const std::u16string& word) {
    return word.size() == 3 && IsLetter(word[0]) && IsLetter(word[1]) && word[2] == u':';
}

bool IsHoursReadAsLetters(const std::u16string& word) {
    if (word.empty() || word.size() > 3 || HoldsDigitPlace(word) || IsStampConnector(word)) return false;
    if (!IsLetter(word[0])) return false;
    for (size_t k = 1; k < word.size(); ++k)
        if (!IsLetter(word[k]) && !(k + 1 == word.size() && (word[k] == u':' || word[k] == u';'))) return false;
    return true;
}

bool IsBrokenStamp(const std::vector<std::u16string>& words) {
    size_t places = 0;
    bool broken = false;
    for (const std::u16string& w : words) {
        broken = broken || IsTimeFieldReadAsLetters(w);
        if (!HoldsDigitPlace(w)) continue;
        places += static_cast<size_t>(
            std::count_if(w.begin(), w.end(), [](char16_t c) { return IsDigit(c) || c == kUnreadDigit; }));
        size_t from = 0;
        const std::u16string text = WithoutEdgeMarks(w, from);
        // A date written year first is a date of its own shape.
        broken = broken || !(IsStampWord(text) || FitsForm(u"dddd-dd-dd", text));
    }
    for (size_t k = 1; k < words.size(); ++k) {
        size_t from = 0;
        if (FitsForm(u"dd:dd", WithoutEdgeMarks(words[k], from)) && IsHoursReadAsLetters(words[k - 1])) broken = true;
    }
    return broken && places >= 4;
}

bool HoldsDoubtedTime(const std::vector<std::u16string>& words) {
    for (size_t k = 0; k < words.size(); ++k) {
        size_t from = 0;
        const std::u16string text = WithoutEdgeMarks(words[k], from);
        const bool hoursAndMinutes = FitsForm(u"dd:dd", text);
        if (!hoursAndMinutes && !FitsForm(u"dd:dd:dd", text)) continue;
        if (text.find(kUnreadDigit) != std::u16string::npos || (hoursAndMinutes && k + 1 < words.size()))
            return true;
    }
    return false;
}

std::vector<std::u16string> AgreedStampWords(const std::vector<std::u16string>& words,
                                             const std::vector<std::u16string>& readings,
                                             const std::vector<std::u16string>& rivals,
                                             const std::vector<std::u16string>& backed,
                                             const std::vector<std::u16string>& printed) {
    const bool broken = IsBrokenStamp(words);
    if (!broken && !HoldsDoubtedTime(words)) return {};
    std::u16string date = AgreedStampPart(readings, true), time = AgreedStampPart(readings, false);
    if (date.empty() && time.empty()) return {};
    // A date or time the words hold whole must be what the readings agree
    // on; a time may be the minutes and seconds of the agreed one, its hour
    // split from it.
    std::u16string connector;
    bool slash = false, colon = false;
    for (size_t k = 0; k < words.size(); ++k) {
        const std::u16string& w = words[k];
        if (connector.empty() && IsStampConnector(w)) connector = w;
        slash = slash || w.find(u'/') != std::u16string::npos;
        colon = colon || w.find(u':') != std::u16string::npos;
        const std::u16string wholeDate = WholeStampPart(w, true), wholeTime = WholeStampPart(w, false);
        if (!wholeDate.empty()) {
            if (!date.empty() && date != wholeDate) return {};
            date = wholeDate;
        }
        if (!wholeTime.empty()) {
            const bool tail = time.size() == 8 && wholeTime.size() == 5 && time.compare(3, 5, wholeTime) == 0;
            // Or its hours and minutes, where a piece after them held the
            // seconds ("08:09:" "o)").
            const bool head = time.size() == 8 && wholeTime.size() == 5 && k + 1 < words.size() &&
                              time.compare(0, 5, wholeTime) == 0;
            if (!time.empty() && time != wholeTime && !tail && !head) return {};
            if (time.empty()) time = wholeTime;
        }
    }
    // The words' date or time is not to be lost.
    if ((slash && date.empty()) || (colon && time.empty())) return {};
    // A time read in its shape with digits unread keeps each digit read at
    // its place, laid over the agreed time whole, or over its hours and
    // minutes or its minutes and seconds; each unread place of it is given
    // only the digit the engine saw there beside the one it read (rivals,
    // beside each word): the readings alone do not prove it. Without
    // rivals, only a stamp broken otherwise is written so. Where nothing
    // else of the stamp broke, its date is to be read whole. An unread place
    // is filled only where no reading gives the stamp another whole time:
    // the engine doubted the glyph, and a reading that gives another digit
    // there (the one the engine read, say) leaves the doubt standing however
    // many give the rival (a light 200-dpi 1 crossed by a speck, read 4 by
    // four readings in five). Where the engine offered every digit so
    // given as its rival, a reading's time that no clock shows ("40:11:12":
    // the 4 the engine read over the 1 it offered) is no other time: that
    // reading cannot be right, and the engine's own doubt named the digit.
    // The digit beside word k's character at c, as rivals, backed or
    // printed give it.
    auto offeredAt = [](const std::vector<std::u16string>& beside, size_t k, size_t c, char16_t d) {
        return k < beside.size() && c < beside[k].size() && beside[k][c] == d;
    };
    bool unreadFilled = false, rivalsGave = true;
    for (size_t k = 0; k < words.size(); ++k) {
        size_t from = 0;
        const std::u16string text = WithoutEdgeMarks(words[k], from);
        if (text.find(kUnreadDigit) == std::u16string::npos) continue;
        if (FitsForm(u"dd/dd/dddd", text) && !broken) return {};
        if (!FitsForm(u"dd:dd:dd", text) && !FitsForm(u"dd:dd", text)) continue;
        // Whether every unread place laid over was the engine's rival.
        bool byRivals = true;
        auto laidAt = [&](size_t at) {
            byRivals = true;
            if (at + text.size() > time.size()) return false;
            for (size_t c = 0; c < text.size(); ++c) {
                const char16_t written = time[at + c];
                if (text[c] != kUnreadDigit) {
                    if (text[c] != written) return false;
                    continue;
                }
                const bool rival = offeredAt(rivals, k, from + c, written);
                byRivals = byRivals && rival;
                if ((!broken || !rivals.empty()) && !rival && !offeredAt(backed, k, from + c, written) &&
                    !offeredAt(printed, k, from + c, written))
                    return false;
            }
            return true;
        };
        if (!laidAt(0) && !(time.size() == 8 && text.size() == 5 && laidAt(3))) return {};
        unreadFilled = true;
        rivalsGave = rivalsGave && byRivals;
    }
    if (unreadFilled)
        for (const std::u16string& s : readings) {
            const std::vector<std::u16string> given = StampPartsOf(s, false);
            if (given.size() == 1 && given[0].size() == time.size() && given[0] != time &&
                (!rivalsGave || StampPartExists(given[0], false)))
                return {};
        }
    std::vector<std::u16string> out;
    if (!date.empty()) out.push_back(date);
    if (!date.empty() && !time.empty() && !connector.empty()) out.push_back(connector);
    if (!time.empty()) out.push_back(time);
    // Every digit the engine read is in what is written, in its order: the
    // readings may add what the engine lost, never change what it read.
    std::u16string read, written;
    for (const std::u16string& w : words)
        for (const char16_t c : w)
            if (IsDigit(c)) read += c;
    for (const std::u16string& w : out) written += DigitsOf(w);
    size_t k = 0;
    for (const char16_t c : written)
        if (k < read.size() && read[k] == c) ++k;
    if (k < read.size()) return {};
    return out == words ? std::vector<std::u16string>() : out;
}

std::u16string DigitsReadBacked(const std::u16string& settled, const std::u16string& read,
                                const std::vector<std::u16string>& readings, const std::u16string& votes) {
    std::u16string out(settled.size(), 0);
    if (read.size() != settled.size()) return out;
    // The word's places for digits, and which of them are unread.
    std::vector<size_t> places, open;
    for (size_t k = 0; k < settled.size(); ++k) {
        if (!IsDigit(settled[k]) && settled[k] != kUnreadDigit) continue;
        places.push_back(k);
        if (settled[k] == kUnreadDigit) open.push_back(k);
    }
    // What each witness gives at the unread places, in their order.
    std::vector<std::u16string> givens;
    std::u16string given;
    for (const std::u16string& reading : readings)
        if (WitnessGives(settled, places, reading, given)) givens.push_back(given);
    for (size_t u = 0; u < open.size(); ++u) {
        const size_t at = open[u];
        const char16_t d = read[at];
        // The glyph is the one witness the readings do not share: it is
        // to vote for no other digit, nor be unlike the page's print of
        // the digit read (a 1 with a speck glued to its stem, read 4 by
        // the engine and its readings alike).
        if (!IsDigit(d) || (at < votes.size() && votes[at] && votes[at] != d)) continue;
        const size_t giving = static_cast<size_t>(
            std::count_if(givens.begin(), givens.end(), [&](const std::u16string& g) { return g[u] == d; }));
        if (giving >= 2 && giving * 2 > givens.size()) out[at] = d;
    }
    return out;
}
