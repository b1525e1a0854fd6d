#pragma once
// OCR-tolerant keyword patterns and repair of OCR look-alike characters.
// All text is Windows-1252.
#include <string>
#include <string_view>

// A pattern that matches `word` with every letter (and the digits 0, 1, 5, 8)
// widened to its OCR look-alikes and accented forms, an optional white-space
// character after every character, blanks of the word dropped and every other
// character copied as pattern syntax ("." any, "(" a group, "|" an
// alternative). pos (1-based, 0 = none) turns that character into ".". With
// variants, pos 0 and a word of 5 to 44 characters, every one-wildcard variant
// of the word is appended as an alternative. An empty word gives "".
std::string BuildOcrRegex(std::string_view word, int pos = 0, bool variants = false);

// The class a letter (by its upper case) or digit stands for in those
// patterns, with its repetition ("[fF|=ÍI]{1,2}"); empty for other characters.
std::string OcrCharClass(char c);

// Letters read where digits belong: "|" "í" -> 1, "°" "ø" -> 0 always;
// unless keepLetters also "I" "i" "l" -> 1, "O" "o" -> 0, "T" -> 7, "z" -> 2.
std::string OcrLettersToDigits(std::string_view text, bool keepLetters);
// Symbol sequences read where letters belong ("|V|" -> "m", "\/" -> "v", ...),
// then single symbols; unless keepDigits also 0 1 2 5 7 ? -> o l z s T T.
std::string OcrSymbolsToLetters(std::string_view text, bool keepDigits);

constexpr int OcrLookAlikeCount = 29;
extern const char* const OcrLookAlikes[OcrLookAlikeCount];       // symbol sequences, in the order applied
extern const char OcrLookAlikeLetters[OcrLookAlikeCount];        // the letter each stands for

bool IsAsciiAlphaNum(char c);
bool IsPlainTextChar(char c);   // IsAsciiAlphaNum or one of  .,;:-/()  and space
// Lower-cased (ASCII), s holds " de ", " da ", " em ", " para " or " com ".
bool HasStopWord(std::string_view s);
// Not empty, at least 60% of characters plain and at most 30% not plain.
bool HasPlainCharacters(std::string_view s);
// Unreadable OCR output: no HasPlainCharacters, or no stop word.
bool IsGarbledText(std::string_view s);

// A place the OCR could not read, which it writes as "?" (a digit, or a
// separator it could not tell): text holding one is no clean value.
inline bool HasUnread(std::string_view s) { return s.find('?') != std::string_view::npos; }

// Accented letters folded to ASCII (the same table as RemoveAccents).
std::string FoldAccents(std::string_view s);
// FoldAccents of the trimmed, Windows-1252 upper-cased text.
std::string NormalizeName(std::string_view s);
