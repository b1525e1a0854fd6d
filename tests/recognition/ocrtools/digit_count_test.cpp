// The scan benchmark's digit counter: each digit of the expected text
// judged by what the reading sets against it.
#include "DigitCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TCountCase {
    const char* Behaviour;
    const char* Expected;
    const char* Read;
    size_t Wrong, Unread;
};

}  // namespace

TEST(DigitCount, JudgesEachExpectedDigitByWhatStandsAgainstIt) {
    const TCountCase cases[] = {
        {"read as printed", "em 10/03/2024 14:05:09", "em 10/03/2024 14:05:09", 0, 0},
        {"a digit read as another", "31/05/2023", "31/05/2028", 1, 0},
        {"a digit unread", "31/05/2023", "31/05/202?", 0, 1},
        {"a digit left out", "31/05/2023", "31/05/223", 0, 1},
        {"a digit the text does not have, inside a number", "10/03/2024", "10/03/20244", 1, 0},
        {"a speck read as a digit beside a number", "CNPJ: 11.222", "CNPJ: 11.222 1", 1, 0},
        {"digits of a word with none are no digit errors", "Agente", "Agente 1", 0, 0},
        // Equal-cost alignments: a digit read where it stands, and its
        // neighbour lost, is no wrong digit.
        {"the last digit lost after a blank", "14:05:09", "14:05: 0", 0, 1},
        {"the first digit lost, the next unread", "a 123 b", "a 2? b", 0, 2},
        {"a digit lost before a blank read in its place", "ano 2024 x", "ano 202 4x", 0, 0},
        // A line lost from the reading, the next read right and trailed by
        // specks: the next line's digits stand against their own.
        {"a line lost before one read right", "em 10/03/2024 14:05:09 Recibo: 12.34.56-12 Fim",
         "Recibo: 12.34.56-12 . . - = . a . . - e . ' . = . - * - . . \" . e", 0, 14},
    };
    for (const TCountCase& c : cases) {
        const TDigitCount n = DigitErrors(c.Expected, c.Read);
        EXPECT_EQ(n.Wrong, c.Wrong) << c.Behaviour;
        EXPECT_EQ(n.Unread, c.Unread) << c.Behaviour;
    }
}

TEST(DigitCount, ListsWhereEachWrongDigitStands) {
    std::vector<TWrongDigit> wrong;
    const TDigitCount n = DigitErrors("em 31/05/2023 e 12", "em 31/05/2028 e 142", &wrong);
    ASSERT_EQ(n.Wrong, 2u);
    ASSERT_EQ(wrong.size(), 2u);
    EXPECT_EQ(wrong[0].Expected, 12u);
    EXPECT_EQ(wrong[0].Read, 12u);
    EXPECT_EQ(wrong[1].Expected, 17u);
    EXPECT_EQ(wrong[1].Read, 17u);
}
