/*
 * Text helpers for uploads: byte-wise JSON escaping of Windows-1252 text, the two UTF-8 forms of a
 * built upload text, and splitting a FILES note into its two fields.
 */
#include "export/ExportText.h"

#include "KivText.h"

#include <cstdio>

std::string JsonEscape(std::string_view text) {
    std::string out;
    // Leaves room for about one escape per eight bytes; longer output simply grows the string.
    out.reserve(text.size() + text.size() / 8);
    char buf[8];
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '/': out += "\\/"; break;
            case '\\': out += "\\\\"; break;
            case 8: out += "\\b"; break;
            case 9: out += "\\t"; break;
            case 10: out += "\\n"; break;
            case 12: out += "\\f"; break;
            case 13: out += "\\r"; break;
            default:
                if (c < 32 || c >= 128) {
                    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(AnsiCharToUnicode(c)));
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

std::string JsonValue(std::string_view text) { return JsonEscape(Trim(text)); }

std::string UploadKeyText(std::string_view built) {
    return AnsiToUtf8(StringReplace(built, "%", "%%", rfReplaceAll));
}

std::string UploadWireText(std::string_view built) { return AnsiToUtf8(built); }

void SplitFilesNote(std::string_view note, std::string& parametro, std::string& comentario) {
    std::string head(note.substr(0, 2));
    std::string_view rest = note.size() > 2 ? note.substr(2) : std::string_view{};
    std::string q[3];
    int part = 0;
    for (char c : rest) {
        if (c == ':') {
            // A third colon ends the walk, so "C:\a.pdf:X:Y:Z" gives PARAMETRO "C:\a.pdf:X" and
            // COMENTARIO "Y".
            if (++part > 2) break;
            continue;
        }
        q[part] += c;
    }
    q[0] = head + q[0];
    if (!q[2].empty()) {
        parametro = q[0] + ":" + q[1];
        comentario = q[2];
    } else {
        parametro = q[0];
        comentario = q[1];
    }
}
