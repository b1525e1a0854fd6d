// The upload JSON's text rules fed hostile values: JsonEscape / JsonValue
// must give a JSON string body that decodes back to the value's characters,
// and the wire form (UTF-8) must be valid UTF-8 of the same characters.
#include "FuzzSupport.h"
#include "KivText.h"
#include "export/ExportText.h"

#include <string>
#include <vector>

namespace {

// Decodes a JSON string body (no quotes around it); false when it is not one.
bool DecodeJsonString(const std::string& s, std::u32string& out) {
    // Each byte of the escaped text is checked in turn. A raw control character, a bare quote or
    // any byte at 0x80 or above fails, because the escaped output must be ASCII and such
    // characters may only arrive through the escapes below. Any other byte that is not a backslash
    // is taken as its own code point.
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == '"' || c >= 0x80) return false;   // escaped output is ASCII
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last byte is a cut-off escape, so the text is not a string body.
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '"': out += U'"'; break;
            case '\\': out += U'\\'; break;
            case '/': out += U'/'; break;
            case 'b': out += U'\b'; break;
            case 'f': out += U'\f'; break;
            case 'n': out += U'\n'; break;
            case 'r': out += U'\r'; break;
            case 't': out += U'\t'; break;
            case 'u': {
                if (i + 4 >= s.size()) return false;
                char32_t v = 0;
                for (int k = 1; k <= 4; ++k) {
                    char h = s[i + k];
                    v <<= 4;
                    if (h >= '0' && h <= '9') v |= h - '0';
                    else if (h >= 'A' && h <= 'F') v |= h - 'A' + 10;
                    else if (h >= 'a' && h <= 'f') v |= h - 'a' + 10;
                    else return false;
                }
                if (v >= 0xD800 && v <= 0xDFFF) return false;   // Windows-1252 has no such character
                out += v;
                // This moves i onto the last hex digit, and the loop's ++i then steps past it.
                i += 4;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// Decodes strict UTF-8; false on any malformed sequence.
bool DecodeUtf8(const std::string& s, std::u32string& out) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces. A lone continuation byte
        // (10xxxxxx) or a lead of 0xF8 and above gives -1.
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // A multi-byte sequence needs i + n to be the index of a byte that exists. For n == 0 the
        // added 1 makes the test i >= size + 1, which never holds inside the loop.
        if (n < 0 || i + n >= s.size() + (n == 0)) return false;
        char32_t v = n == 0 ? c : n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
        for (int k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            v = (v << 6) | (d & 0x3F);
        }
        // least[n] is the smallest value each length may carry, so overlong forms fail. For
        // example, C0 80 decodes to 0, which is below 0x80.
        static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        out += v;
        i += n + 1;
    }
    return true;
}

std::u32string Characters(const std::string& ansi) {
    std::u32string out;
    // Each Windows-1252 byte is mapped to its Unicode character. Both decoders' results are
    // compared against this.
    for (char c : ansi) out += AnsiCharToUnicode(static_cast<unsigned char>(c));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string value(reinterpret_cast<const char*>(data), size);

    const std::string escaped = JsonEscape(value);
    std::u32string decoded;
    fuzz::Check(DecodeJsonString(escaped, decoded), "JsonEscape gave no JSON string");
    fuzz::Check(decoded == Characters(value), "the JSON string decodes to other characters");
    fuzz::Check(JsonValue(value) == JsonEscape(Trim(value)), "JsonValue is not the trimmed value escaped");

    // After escaping, the item is pure ASCII, so the conversion to UTF-8 must return it byte for
    // byte.
    const std::string item = "{\"descricao\":\"" + escaped + "\"}";
    fuzz::Check(UploadWireText(item) == item, "escaped JSON changed on the way to UTF-8");
    std::u32string wire;
    fuzz::Check(DecodeUtf8(UploadWireText(value), wire), "the wire text is not UTF-8");
    fuzz::Check(wire == Characters(value), "the wire text holds other characters");
    std::string doubled;
    for (char c : value) doubled += c == '%' ? std::string("%%") : std::string(1, c);
    // UploadKeyText is held to equal the wire text of the value with every '%' written twice.
    fuzz::Check(UploadKeyText(value) == UploadWireText(doubled), "the key text is not the wire text with % doubled");

    std::string parametro, comentario;
    SplitFilesNote(value, parametro, comentario);
    // The two parts SplitFilesNote gives back may together hold at most one byte more than the
    // note.
    fuzz::Check(parametro.size() + comentario.size() <= value.size() + 1, "the note's parts outgrow it");
    return 0;
}
