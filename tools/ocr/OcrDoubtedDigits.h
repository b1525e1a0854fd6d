#pragma once
// Digits the engine doubted, read right or not at all.
//
// A digit the engine doubted between two digits (TOcrWordReading::Rivals) is
// kept only where further readings of the word, made from the page image in
// other ways, give the same digit at its place:
//
//   read "31/05/2028", the 8 doubted (3 also seen); read again "31/05/2023"
//       -> "31/05/202?"
//   read "31/05/2023", the 3 doubted; read again "31/05/2023" -> as read
//
// A digit not confirmed is written as kUnreadDigit, which no number pattern
// of the recognition takes, so the number is missing, never wrong. A CNPJ
// or CPF (its shape, or 14 or 11 digits alone) is settled by its check
// digits instead, when of the digits the readings or the engine saw at its
// unconfirmed places (two at most) exactly one choice passes.
#include <string>
#include <vector>

constexpr char16_t kUnreadDigit = u'?';

// True when some character of the word is a doubted digit.
bool HasDoubtedDigit(const std::u16string& rivals);

// The word as it is to be written. text is the word as read, rivals runs
// beside it (0 where the engine had no doubt; empty: no doubt known), again
// holds the further readings of its box (a reading that could not be made
// is empty); a doubted digit is confirmed only when every one of them gives
// it.
std::u16string SettleDoubtedDigits(const std::u16string& text, const std::u16string& rivals,
                                   const std::vector<std::u16string>& again);
