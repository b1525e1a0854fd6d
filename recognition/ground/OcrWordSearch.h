#pragma once
// Fast answer to "does the OCR-tolerant pattern of this keyword match
// anywhere in this text?" for keywords made of letters, digits, blanks and
// plain symbols, which is what keyword scoring asks hundreds of times per
// page. The answer is the one the pattern BuildOcrRegex(word, 0, true) gives
// (with its one-wildcard variants for words of 5 to 44 characters); words
// holding pattern syntax are left to the regular-expression engine.
//
// The text is indexed once: for every letter and digit class of the pattern
// builder, the set of text positions whose byte belongs to it, as bits. A
// keyword is then matched against all positions at once, piece by piece.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TOcrTextIndex {
public:
    void Reset(std::string_view text);
    const std::string& Text() const { return text_; }

    // Whether word is handled here: each of its characters is one piece of
    // its pattern and every match necessarily holds a non-blank byte.
    static bool Handles(std::string_view word);
    // For a handled word: whether its pattern (with variants) matches somewhere.
    bool Matches(std::string_view word) const;

private:
    const uint64_t* LiteralBits(unsigned char byte) const;

    std::string text_;
    size_t words_ = 0;                       // 64-bit words per position set (positions 0..size)
    std::vector<uint64_t> classBits_;        // 36 sets: letters A-Z, then digits 0-9
    std::vector<uint64_t> spaceBits_;        // tab, LF, FF, CR, space
    std::vector<uint64_t> byteBits_;         // every position holding a byte
    mutable std::vector<std::vector<uint64_t>> literalBits_;   // by byte, made on demand
    mutable std::vector<uint64_t> f0_, f1_;  // working sets of Matches
};
