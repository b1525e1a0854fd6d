#pragma once
// MD5 fingerprints (RFC 1321) of bytes, strings, streams and files, written
// as 32 upper-case hexadecimal characters.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

struct MD5Digest {
    uint8_t v[16];
};

struct MD5Context {
    uint32_t state[4];    // A, B, C, D
    uint32_t count[2];    // bits hashed so far, low word first
    uint8_t buffer[64];   // the block being filled
};

void MD5Init(MD5Context& ctx);
void MD5Update(MD5Context& ctx, const void* data, size_t count);
void MD5Final(MD5Context& ctx, MD5Digest& digest);   // clears the context
void MD5Transform(uint32_t state[4], const uint8_t block[64]);

void MD5OfBuffer(const void* data, size_t count, MD5Digest& digest);
// The text's bytes as they are (Windows-1252, no conversion, no terminator).
void MD5OfString(std::string_view text, MD5Digest& digest);
// The whole stream from position 0; the position is restored afterwards,
// also when an error passes.
void MD5OfStream(std::istream& stream, MD5Digest& digest);
// The file's contents, opened read-only without locking others out (they
// may read and write it meanwhile). Throws EFOpenError when it cannot be opened.
void MD5OfFile(const std::string& fileName, MD5Digest& digest);
std::string MD5DigestToHex(const MD5Digest& digest);

// Shorthands: the upper-case hex fingerprint.
std::string MD5StringHex(std::string_view text);
std::string MD5FileHex(const std::string& fileName);
