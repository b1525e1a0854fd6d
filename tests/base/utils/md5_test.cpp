/*
 * Checks the MD5 helpers against known digests. The cases cover short texts, lengths around the
 * 64-byte block edge fed whole and in uneven pieces, streams, and files, including one that
 * another descriptor holds open for writing, plus the hex form. The digests for the 0-, 4096- and
 * 4097-byte patterns recur, so buffer, stream and file hashing must agree on the same bytes.
 */
#include "MD5Digest2002.h"
#include "KivTypes.h"
#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Deterministic bytes for any length: byte i is (7i + 3) mod 256, e.g. 3, 10, 17 for i = 0, 1, 2;
// since 7 is odd the pattern runs through all 256 values before repeating.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return s;
}
}  // namespace

TEST(MD5, Rfc1321Vectors) {
    struct Case { const char* text; const char* hex; };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) EXPECT_EQ(MD5StringHex(c.text), c.hex) << c.text;
    // Windows-1252 bytes as they are.
    EXPECT_EQ(MD5StringHex("Ação"), "DAF4AAFC372034AC811A65EF08FB86E0");
}

TEST(MD5, BlockBoundaryLengthsAndPieces) {
    struct Case { size_t n; const char* hex; };
    const Case cases[] = {
        {55, "52C0E574E1198DE5FE3F8F11440DCB1B"}, {56, "46C9907FC908EE68B1E7B8E71286A518"},
        {63, "A62F6D59E837867693F042F5B8F5A236"}, {64, "7160B8FB5E9E4023D549C3971FBAEEAD"},
        {65, "70BD662E7AEFBDA85A0F7244167B7897"}, {4096, "D105289F5617C241F52A191C6B2FC809"},
        {4097, "C7CFB8A6D3D4929F9035E0918250B62D"},
    };
    // 55 bytes plus the 0x80 pad byte and the 8-byte length fill one 64-byte block exactly; from
    // 56 a second block is needed, and 63, 64 and 65 sit on the next edge.
    for (const auto& c : cases) {
        const std::string data = Pattern(c.n);
        MD5Digest d;
        MD5OfBuffer(data.data(), data.size(), d);
        EXPECT_EQ(MD5DigestToHex(d), c.hex) << c.n;
        // Fed in uneven pieces, the digest is the same.
        for (size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            MD5Context ctx;
            MD5Init(ctx);
            // The last piece is cut to what remains, e.g. 4097 bytes in pieces of 64 end with a
            // 1-byte update.
            for (size_t at = 0; at < data.size(); at += piece)
                MD5Update(ctx, data.data() + at, std::min(piece, data.size() - at));
            MD5Final(ctx, d);
            EXPECT_EQ(MD5DigestToHex(d), c.hex) << c.n << " in pieces of " << piece;
            EXPECT_EQ(ctx.state[0], 0u);   // the context is cleared
        }
    }
}

TEST(MD5, StreamKeepsPosition) {
    const std::string data = Pattern(4097);
    std::istringstream s(data);
    s.seekg(1000);
    MD5Digest d;
    // The digest matches the full 4097-byte pattern, so it covers the whole stream and not just
    // from the current position, which is then put back to 1000.
    MD5OfStream(s, d);
    EXPECT_EQ(MD5DigestToHex(d), "C7CFB8A6D3D4929F9035E0918250B62D");
    EXPECT_EQ(s.tellg(), 1000);
    std::istringstream empty("");
    MD5OfStream(empty, d);
    EXPECT_EQ(MD5DigestToHex(d), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(MD5, FilesIncludingOneHeldOpenForWriting) {
    TTestTempDir tmp;
    const fs::path dir = tmp.Path();
    struct Case { size_t n; const char* hex; };
    for (const Case& c : {Case{0, "D41D8CD98F00B204E9800998ECF8427E"}, Case{4096, "D105289F5617C241F52A191C6B2FC809"},
                          Case{4097, "C7CFB8A6D3D4929F9035E0918250B62D"}}) {
        const std::string name = (dir / ("f" + std::to_string(c.n))).string();
        std::ofstream(name, std::ios::binary) << Pattern(c.n);
        EXPECT_EQ(MD5FileHex(name), c.hex) << c.n;
    }
    // Another writer keeps the file open meanwhile.
    const std::string held = (dir / "held").string();
    const int fd = open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "abc", 3), 3);
    // The file is read while fd still has it open for writing.
    EXPECT_EQ(MD5FileHex(held), "900150983CD24FB0D6963F7D28E17F72");
    close(fd);
    // A missing file throws rather than giving an empty digest.
    EXPECT_THROW(MD5FileHex((dir / "missing").string()), EFOpenError);
}

TEST(MD5, HexIsUpperCase) {
    MD5Digest d;
    // Values wrap at 256, e.g. i = 5 gives 0xAB + 0x55 = 0x100, stored as 00, so the check shows
    // zero-padding as well as upper case.
    for (int i = 0; i < 16; ++i) d.v[i] = static_cast<uint8_t>(0xAB + i * 0x11);
    const std::string hex = MD5DigestToHex(d);
    EXPECT_EQ(hex, "ABBCCDDEEF00112233445566778899AA");
}
