#pragma once
// The fixed vocabulary of the documents the agent reads, handed to the OCR
// engine as user words and user patterns: a word or shape listed here is
// preferred over a look-alike reading ("CNPJ" over "CNP)", a date over a
// date with a blank in it).
#include <string>
#include <vector>

// UTF-8 words, one per entry.
const std::vector<std::string>& OcrUserWords();
// Patterns in the engine's notation: \d a digit, \c a letter, \* repeats the
// class before it; every other character stands for itself.
const std::vector<std::string>& OcrUserPatterns();
