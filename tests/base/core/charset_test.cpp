/*
 * Checks that each narrow literal character is one byte with a fixed value, so accented letters
 * and the degree and euro signs fit single bytes and "Não" is three bytes long.
 */
#include <gtest/gtest.h>
#include <string>

// The whole build compiles narrow literals to Windows-1252.
TEST(Charset, NarrowLiteralsAreWindows1252) {
    const std::string cedilla = "Ç";
    const std::string degree = "°";
    const std::string atilde = "ã";
    const std::string euro = "€";
    ASSERT_EQ(cedilla.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(cedilla[0]), 0xC7);
    EXPECT_EQ(static_cast<unsigned char>(degree[0]), 0xB0);
    EXPECT_EQ(static_cast<unsigned char>(atilde[0]), 0xE3);
    EXPECT_EQ(static_cast<unsigned char>(euro[0]), 0x80);
    EXPECT_EQ(std::string("Não").size(), 3u);
}
