/*
 * Computes MD5 digests. MD5Init sets up an MD5Context, MD5Update feeds it bytes, and 64-byte
 * blocks are hashed by MD5Transform as they fill the context's buffer. MD5Final pads the message,
 * appends its bit length and writes the 16-byte digest, wiping the context afterwards. The buffer,
 * string, stream and file helpers each run that sequence once over their source, and the hex
 * helpers turn a digest into 32 upper-case characters.
 */
#include "MD5Digest2002.h"

#include "KivTypes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In MD5Transform n is always between 4 and 23, so neither shift reaches 32.
inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Little-endian regardless of the host, as MD5 reads words; Store32 writes the same order back.
inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void Store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Files are read in blocks larger than a page: the digest is the same for
// any block size, and fewer reads keep the hash at the disk's pace.
constexpr size_t kReadBlock = 256 * 1024;
// Block for streams; kReadBlock serves plain files.
constexpr size_t kStreamBlock = 64 * 1024;

}  // namespace

// One compression of a 64-byte block: four rounds of 16 steps on a copy of the state, whose
// results are added back into it.
void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = Load32(block + 4 * i);

// F takes y's bit where x is 1 and z's bit where x is 0; G makes the same choice with z as the
// selector.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Each step adds the round function, one message word and a constant to a, rotates, then adds b.
#define MD5_STEP(f, a, b, c, d, xk, s, t) a = b + Rol(a + f(b, c, d) + (xk) + (t), s)

    MD5_STEP(MD5_F, a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP(MD5_F, d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP(MD5_F, c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP(MD5_F, b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP(MD5_F, a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP(MD5_F, d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP(MD5_F, c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP(MD5_F, b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP(MD5_F, a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP(MD5_F, d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP(MD5_F, c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP(MD5_F, b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP(MD5_F, a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP(MD5_F, d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP(MD5_F, c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP(MD5_F, b, c, d, a, x[15], 22, 0x49b40821);

    MD5_STEP(MD5_G, a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP(MD5_G, d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP(MD5_G, c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP(MD5_G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP(MD5_G, a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP(MD5_G, d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP(MD5_G, c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP(MD5_G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP(MD5_G, a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP(MD5_G, d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP(MD5_G, c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP(MD5_G, b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP(MD5_G, a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP(MD5_G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP(MD5_G, c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP(MD5_G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    MD5_STEP(MD5_H, a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP(MD5_H, d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP(MD5_H, c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP(MD5_H, b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP(MD5_H, a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP(MD5_H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP(MD5_H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP(MD5_H, b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP(MD5_H, a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP(MD5_H, d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP(MD5_H, c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP(MD5_H, b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP(MD5_H, a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP(MD5_H, d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP(MD5_H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP(MD5_H, b, c, d, a, x[2], 23, 0xc4ac5665);

    MD5_STEP(MD5_I, a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP(MD5_I, d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP(MD5_I, c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP(MD5_I, b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP(MD5_I, a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP(MD5_I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP(MD5_I, c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP(MD5_I, b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP(MD5_I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP(MD5_I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP(MD5_I, c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP(MD5_I, b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP(MD5_I, a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP(MD5_I, d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP(MD5_I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP(MD5_I, b, c, d, a, x[9], 21, 0xeb86d391);

#undef MD5_STEP
#undef MD5_I
#undef MD5_H
#undef MD5_G
#undef MD5_F

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Init(MD5Context& ctx) {
    // Zeroing sets the bit count and buffer to empty; the four state words are MD5's fixed
    // starting values.
    std::memset(&ctx, 0, sizeof ctx);
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
}

void MD5Update(MD5Context& ctx, const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Bytes already waiting in the buffer: the bit count divided by 8, modulo 64.
    size_t index = (ctx.count[0] >> 3) & 0x3F;
    // The 64-bit bit count is kept as low and high 32-bit halves and is updated before any
    // hashing.
    const uint64_t bits = (static_cast<uint64_t>(ctx.count[1]) << 32 | ctx.count[0]) + (static_cast<uint64_t>(count) << 3);
    ctx.count[0] = static_cast<uint32_t>(bits);
    ctx.count[1] = static_cast<uint32_t>(bits >> 32);
    if (index) {
        const size_t fill = 64 - index;
        if (count < fill) {
            std::memcpy(ctx.buffer + index, p, count);
            return;
        }
        std::memcpy(ctx.buffer + index, p, fill);
        MD5Transform(ctx.state, ctx.buffer);
        p += fill;
        count -= fill;
    }
    // Whole blocks are hashed straight from the caller's data without copying.
    for (; count >= 64; p += 64, count -= 64) MD5Transform(ctx.state, p);
    if (count) std::memcpy(ctx.buffer, p, count);
}

void MD5Final(MD5Context& ctx, MD5Digest& digest) {
    uint8_t bits[8];
    // The length is captured before padding, because the padding calls below raise the count.
    Store32(bits, ctx.count[0]);
    Store32(bits + 4, ctx.count[1]);
    static const uint8_t padding[64] = {0x80};
    const size_t index = (ctx.count[0] >> 3) & 0x3F;
    // Padding brings the byte count to 56 mod 64, leaving room for the 8-byte length. Index 60
    // gets 60 bytes, pushing into a new block.
    const size_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(ctx, padding, padLen);
    MD5Update(ctx, bits, 8);
    for (int i = 0; i < 4; ++i) Store32(digest.v + 4 * i, ctx.state[i]);
    // The context is wiped, so it needs MD5Init before any reuse.
    std::memset(&ctx, 0, sizeof ctx);
}

void MD5OfBuffer(const void* data, size_t count, MD5Digest& digest) {
    MD5Context ctx;
    MD5Init(ctx);
    MD5Update(ctx, data, count);
    MD5Final(ctx, digest);
}

void MD5OfString(std::string_view text, MD5Digest& digest) { MD5OfBuffer(text.data(), text.size(), digest); }

void MD5OfStream(std::istream& stream, MD5Digest& digest) {
    MD5Context ctx;
    MD5Init(ctx);
    // Flags are cleared first, so an earlier end-of-file does not make tellg fail; Restore puts
    // the position back even when a throw leaves early.
    stream.clear();
    const std::streampos saved = stream.tellg();
    struct Restore {
        std::istream& s;
        std::streampos pos;
        ~Restore() {
            s.clear();
            if (pos != std::streampos(-1)) s.seekg(pos);
        }
    } restore{stream, saved};
    stream.seekg(0, std::ios::end);
    // tellg after seeking to the end gives the size; a stream that cannot seek leaves it failed,
    // which raises below.
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (!stream) throw EInOutError("O fluxo não permite posicionamento");
    std::unique_ptr<char[]> block(new char[kStreamBlock]);
    std::streamoff total = 0;
    while (total < size) {
        const std::streamoff want = std::min<std::streamoff>(kStreamBlock, size - total);
        stream.read(block.get(), want);
        const std::streamsize got = stream.gcount();
        // A short stream ends the loop; only a hard read error raises, and end-of-file is normal.
        if (got <= 0) break;
        MD5Update(ctx, block.get(), static_cast<size_t>(got));
        total += got;
    }
    if (stream.bad()) throw EInOutError("Erro de leitura do fluxo");
    MD5Final(ctx, digest);
}

void MD5OfFile(const std::string& fileName, MD5Digest& digest) {
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError("Não foi possível abrir o arquivo \"" + fileName + "\": " + std::strerror(errno));
    // Closes the descriptor on every way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0) throw EInOutError("Erro de leitura do arquivo \"" + fileName + "\"");
    // A read-ahead hint only; its result is not checked.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The contents as they were sized at the start: a file still growing is
    // hashed up to that size.
    const off_t size = st.st_size;
    MD5Context ctx;
    MD5Init(ctx);
    std::unique_ptr<uint8_t[]> block(new uint8_t[kReadBlock]);
    off_t total = 0;
    while (total < size) {
        const size_t want = static_cast<size_t>(std::min<off_t>(kReadBlock, size - total));
        const ssize_t got = read(fd, block.get(), want);
        // An interrupted read is retried with the same request.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw EInOutError("Erro de leitura do arquivo \"" + fileName + "\": " + std::strerror(errno));
        // A file that shrank while it was read ends early, and the digest covers what was read.
        if (got == 0) break;
        MD5Update(ctx, block.get(), static_cast<size_t>(got));
        total += got;
    }
    MD5Final(ctx, digest);
}

std::string MD5DigestToHex(const MD5Digest& digest) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High nibble first, in upper-case hex; 16 bytes give 32 characters.
        out[2 * i] = kHex[digest.v[i] >> 4];
        out[2 * i + 1] = kHex[digest.v[i] & 0xF];
    }
    return out;
}

std::string MD5StringHex(std::string_view text) {
    MD5Digest d;
    MD5OfString(text, d);
    return MD5DigestToHex(d);
}

std::string MD5FileHex(const std::string& fileName) {
    MD5Digest d;
    MD5OfFile(fileName, d);
    return MD5DigestToHex(d);
}
