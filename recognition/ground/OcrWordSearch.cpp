#include "ground/OcrWordSearch.h"

#include "ground/OcrPatterns.h"

#include "KivUtils.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kClassCount = 36;   // 0-25 letters A-Z, 26-35 digits 0-9

int ClassId(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    return -1;
}

// Byte membership and repetition of every class, read from the very class
// texts the pattern builder writes.
struct ClassTable {
    std::array<uint64_t, 256> mask{};   // bit k: the byte belongs to class k
    std::array<int, kClassCount> repeat{};

    ClassTable() {
        for (int k = 0; k < kClassCount; ++k) {
            const char c = k < 26 ? static_cast<char>('A' + k) : static_cast<char>('0' + k - 26);
            const std::string cls = OcrCharClass(c);
            size_t i = 1;   // after "["
            while (i < cls.size() && cls[i] != ']') {
                if (cls[i] == '\\' && i + 1 < cls.size()) ++i;
                mask[static_cast<unsigned char>(cls[i])] |= uint64_t{1} << k;
                ++i;
            }
            repeat[k] = 1;
            const size_t comma = cls.find(',', i);
            if (comma != std::string::npos) repeat[k] = cls[comma + 1] - '0';   // "{1,n}"
        }
    }
};

const ClassTable& Classes() {
    static const ClassTable table;
    return table;
}

bool IsBlankByte(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f'; }

bool IsLiteralPiece(char c) {
    return static_cast<unsigned char>(c) >= 0x80 ||
           std::string_view("-/,:;'\"=<>!@#%&_~`").find(c) != std::string_view::npos;
}

// One piece of a keyword's pattern: a class, one literal byte, or a blank of
// the word (nothing but the optional white space that follows every piece).
struct Piece {
    const uint64_t* bits = nullptr;   // null for a blank
    int repeat = 1;
};

// Carries of the shifts of one piece applied to one position set, word by word.
struct PieceStep {
    uint64_t cS = 0, c2 = 0, c3 = 0, cW = 0;

    // Positions after the piece (and its optional white space) that starts at a position of f.
    uint64_t Apply(const Piece& p, uint64_t f, size_t w, const uint64_t* space) {
        uint64_t g;
        if (!p.bits) {
            g = f;
        } else {
            const uint64_t b = p.bits[w];
            const uint64_t s = f & b;
            const uint64_t after1 = (s << 1) | cS;
            cS = s >> 63;
            g = after1;
            if (p.repeat >= 2) {
                const uint64_t run2 = after1 & b;
                const uint64_t after2 = (run2 << 1) | c2;
                c2 = run2 >> 63;
                g |= after2;
                if (p.repeat >= 3) {
                    const uint64_t run3 = after2 & b;
                    g |= (run3 << 1) | c3;
                    c3 = run3 >> 63;
                }
            }
        }
        const uint64_t blank = g & space[w];
        g |= (blank << 1) | cW;
        cW = blank >> 63;
        return g;
    }
};

}  // namespace

void TOcrTextIndex::Reset(std::string_view text) {
    text_.assign(text);
    const size_t n = text_.size();
    words_ = (n + 1 + 63) / 64;
    classBits_.assign(kClassCount * words_, 0);
    spaceBits_.assign(words_, 0);
    byteBits_.assign(words_, 0);
    literalBits_.assign(256, {});
    f0_.assign(words_, 0);
    f1_.assign(words_, 0);
    const ClassTable& table = Classes();
    for (size_t w = 0; w * 64 < n; ++w) {
        // 64 bytes at a time, gathered in local words before they are stored
        uint64_t acc[kClassCount] = {};
        uint64_t spaces = 0;
        const size_t end = std::min(n, w * 64 + 64);
        for (size_t i = w * 64; i < end; ++i) {
            const unsigned char b = static_cast<unsigned char>(text_[i]);
            const uint64_t bit = uint64_t{1} << (i & 63);
            if (IsBlankByte(b)) spaces |= bit;
            for (uint64_t m = table.mask[b]; m; m &= m - 1) acc[__builtin_ctzll(m)] |= bit;
        }
        byteBits_[w] = end - w * 64 == 64 ? ~uint64_t{0} : (uint64_t{1} << (end - w * 64)) - 1;
        spaceBits_[w] = spaces;
        for (int k = 0; k < kClassCount; ++k) classBits_[k * words_ + w] = acc[k];
    }
}

const uint64_t* TOcrTextIndex::LiteralBits(unsigned char byte) const {
    std::vector<uint64_t>& bits = literalBits_[byte];
    if (bits.empty()) {
        bits.assign(words_, 0);
        for (size_t i = 0; i < text_.size(); ++i) {
            if (static_cast<unsigned char>(text_[i]) == byte) bits[i >> 6] |= uint64_t{1} << (i & 63);
        }
    }
    return bits.data();
}

bool TOcrTextIndex::Handles(std::string_view word) {
    const bool variants = word.size() >= 5 && word.size() <= 44;
    size_t nonBlank = 0;
    for (char c : word) {
        if (c == ' ') continue;
        if (ClassId(c) < 0 && !IsLiteralPiece(c)) return false;
        ++nonBlank;
    }
    // With variants any one piece may be the wildcard, which can take a blank.
    return nonBlank >= (variants ? 2u : 1u);
}

bool TOcrTextIndex::Matches(std::string_view word) const {
    const std::string folded = RemoveAccents(word);
    std::vector<Piece> pieces;
    pieces.reserve(folded.size());
    const ClassTable& table = Classes();
    for (char c : folded) {
        const int id = ClassId(c);
        if (id >= 0) {
            pieces.push_back({&classBits_[id * words_], table.repeat[id]});
        } else if (c == ' ') {
            pieces.push_back({nullptr, 1});
        } else {
            pieces.push_back({LiteralBits(static_cast<unsigned char>(c)), 1});
        }
    }
    const bool variants = word.size() >= 5 && word.size() <= 44;
    const size_t n = text_.size();
    const uint64_t* space = spaceBits_.data();
    const Piece wildcard{byteBits_.data(), 1};

    // f0: where a match of the pieces so far can end with every piece as
    // written; f1: the same with one piece taken by the wildcard. A match
    // may start anywhere, the end of the text included.
    for (size_t w = 0; w < words_; ++w) {
        const size_t first = w * 64;
        f0_[w] = first + 64 <= n + 1 ? ~uint64_t{0} : (uint64_t{1} << (n + 1 - first)) - 1;
        f1_[w] = 0;
    }
    for (const Piece& p : pieces) {
        PieceStep exact0, exact1, wild;
        uint64_t any = 0;
        for (size_t w = 0; w < words_; ++w) {
            const uint64_t f0 = f0_[w];
            const uint64_t f1 = f1_[w];
            const uint64_t g0 = exact0.Apply(p, f0, w, space);
            uint64_t g1 = exact1.Apply(p, f1, w, space);
            if (variants) g1 |= wild.Apply(wildcard, f0, w, space);
            f0_[w] = g0;
            f1_[w] = g1;
            any |= g0 | g1;
        }
        if (!any) return false;
    }
    return true;
}
