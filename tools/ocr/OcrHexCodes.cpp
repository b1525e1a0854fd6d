#include "OcrHexCodes.h"

#include <algorithm>
#include <string_view>

namespace {

bool IsHexCharacter(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f'); }

// The code's letter an accented vowel is drawn on ("à" to "å" an a, "è" to
// "ë" an e: a speck over the glyph read as its accent), or 0.
char16_t PlainHexLetter(char16_t c) {
    if (c >= 0xE0 && c <= 0xE5) return u'a';
    if (c >= 0xE8 && c <= 0xEB) return u'e';
    return 0;
}

// The one character of a code that a letter or mark the engine reads for it
// stands for: o for 0, t and r for f, l, I and | for 1; else 0. Those read
// for more than one character of a code (a u for an a or a 0, a g for a 9
// or an 8, an i for a 1 or an f) stand for none.
char16_t StandsFor(char16_t c) {
    switch (c) {
    case u'o':
    case u'O': return u'0';
    case u't':
    case u'r': return u'f';
    case u'l':
    case u'I':
    case u'|': return u'1';
    default: return 0;
    }
}

// Letters and marks the engine reads for a code's characters: o for 0,
// t and r for f, l, I, i and | for 1, capitals for small letters, accented
// vowels for a and e, u for a...
bool IsMisreadHexCharacter(char16_t c) {
    return std::u16string_view(u"oOtrlIi|gqsSzZBGABCDEFu").find(c) != std::u16string_view::npos ||
           PlainHexLetter(c) != 0;
}

// The most letters read for a code's characters that a code as read may hold.
constexpr size_t kMostMisread = 4;
// The fewest digits and letters a to f it must hold.
constexpr size_t kFewestHexRead = 24;
// The most words a code may be split into.
constexpr size_t kMostPieces = 4;

}  // namespace

THexCodeSpan FindHexCode(const std::vector<std::u16string>& texts) {
    for (size_t first = 0; first < texts.size(); ++first) {
        std::u16string joined;
        for (size_t count = 1; count <= kMostPieces && first + count <= texts.size(); ++count) {
            joined += texts[first + count - 1];
            if (joined.size() > kHexCodeLength + 1) break;
            // One stray mark left out.
            size_t skipped = std::u16string::npos, marks = 0;
            for (size_t k = 0; k < joined.size(); ++k)
                if (!IsLetterOrDigit(joined[k]) && joined[k] != kUnreadDigit && joined[k] != u'|') {
                    skipped = k;
                    ++marks;
                }
            // A lone mark among 32 characters stands for one of them.
            if (marks > 1 || (joined.size() != kHexCodeLength + marks && joined.size() != kHexCodeLength)) continue;
            if (joined.size() == kHexCodeLength) skipped = std::u16string::npos;
            size_t hex = 0, misread = 0;
            bool digit = false, letter = false, fits = true;
            for (size_t k = 0; k < joined.size() && fits; ++k) {
                const char16_t c = joined[k];
                if (k == skipped || c == kUnreadDigit) continue;
                if (!IsLetterOrDigit(c) && c != u'|') {
                    fits = ++misread <= kMostMisread;
                    continue;
                }
                if (IsHexCharacter(c)) {
                    ++hex;
                    digit = digit || IsDigit(c);
                    letter = letter || !IsDigit(c);
                } else {
                    fits = IsMisreadHexCharacter(c) && ++misread <= kMostMisread;
                }
            }
            if (fits && hex >= kFewestHexRead && digit && letter) return {first, count, skipped};
        }
    }
    return {};
}

std::u16string SettleHexCode(const std::vector<THexPlace>& places, const std::vector<std::u16string>& again,
                             const THexGlyphVote& vote) {
    std::vector<const std::u16string*> witnesses;
    for (const std::u16string& a : again)
        if (a.size() == places.size() && std::all_of(a.begin(), a.end(), IsHexCharacter)) witnesses.push_back(&a);
    std::u16string out(places.size(), kUnreadDigit);
    for (size_t k = 0; k < places.size(); ++k) {
        const THexPlace& p = places[k];
        if (witnesses.size() < 2) {
            if (IsHexCharacter(p.Read) && !p.Doubted) out[k] = p.Read;
            continue;
        }
        auto offered = [&](char16_t c) {
            auto standsFor = [&](char16_t m) { return StandsFor(m) == c; };
            return p.Read == c || PlainHexLetter(p.Read) == c || p.Offered.find(c) != std::u16string::npos ||
                   standsFor(p.Read) || std::any_of(p.Offered.begin(), p.Offered.end(), standsFor);
        };
        auto giving = [&](char16_t c) {
            return static_cast<size_t>(std::count_if(witnesses.begin(), witnesses.end(),
                                                     [&](const std::u16string* w) { return (*w)[k] == c; }));
        };
        const char16_t given = (*witnesses[0])[k];
        if (giving(given) == witnesses.size()) {
            // A digit the engine read is never written as another digit:
            // a heavy 0 was read 6 by every reading, the engine offering 6.
            const bool otherDigit = IsDigit(p.Read) && IsDigit(given) && given != p.Read;
            if (offered(given) && !otherDigit) out[k] = given;
            continue;
        }
        // The readings split between two characters: a letter the engine
        // offered that more than half of them give, written where the
        // page's print votes for it against the other.
        char16_t other = given;
        for (const std::u16string* w : witnesses)
            if ((*w)[k] != given) other = (*w)[k];
        if (!vote || giving(given) + giving(other) != witnesses.size()) continue;
        const char16_t most = giving(given) * 2 > witnesses.size() ? given : other;
        const char16_t least = most == given ? other : given;
        if (giving(most) * 2 > witnesses.size() && !IsDigit(most) && offered(most) && vote(k, most, least) == most)
            out[k] = most;
        // Split evenly: the letter the engine itself read there, where the
        // page's print votes for it too.
        const char16_t read = p.Read == given || p.Read == other ? p.Read : 0;
        const char16_t rival = read == given ? other : given;
        if (giving(given) * 2 == witnesses.size() && read && !IsDigit(read) && vote(k, read, rival) == read)
            out[k] = read;
    }
    return out;
}

size_t GlyphReadTwice(const std::vector<THexGlyph>& glyphs) {
    auto letter = [](char16_t c) { return c >= u'a' && c <= u'f'; };
    auto offers = [](const THexGlyph& g, char16_t c) { return g.Offered.find(c) != std::u16string::npos; };
    for (size_t k = 1; k < glyphs.size(); ++k) {
        const THexGlyph &first = glyphs[k - 1], &second = glyphs[k];
        if (!letter(first.Read) || !letter(second.Read) || first.Read == second.Read) continue;
        if (!offers(first, second.Read) || !offers(second, first.Read)) continue;
        if (second.Left >= first.Left - 1 && second.Right <= first.Right + 1 && second.Right > second.Left)
            return k;
    }
    return std::u16string::npos;
}
