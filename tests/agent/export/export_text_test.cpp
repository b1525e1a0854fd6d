/*
 * Checks the plain text helpers used by export modules. It covers kind names by value with an
 * out-of-range fallback, and JSON escaping of Windows-1252 text. It also covers the wire and key
 * forms of upload text, and splitting a FILES note into its parameter and comment.
 */
#include "export/ExportText.h"
#include "export/ExportTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportKinds, NamesByValue) {
    const char* expected[] = {"NONE", "CLIENTES", "GUIA", "USUARIOS", "IMPOSTO_LEDGRA",
                              "DOCUMENTOS", "PROTOCOLODIGI", "VERSAO", "ULTIMO"};
    // Names are indexed by kind value 0 to 8. Any value past the table, such as 200, reads as
    // NONE, and the kind type is one byte wide.
    for (int k = 0; k <= 8; ++k) EXPECT_STREQ(ExportKindNames[k], expected[k]);
    EXPECT_STREQ(ExportKindName(ekGuia), "GUIA");
    EXPECT_STREQ(ExportKindName(200), "NONE");
    static_assert(sizeof(TExportKind) == 1);
}

TEST(ExportText, JsonEscapeTable) {
    struct Case { std::string in, out; } cases[] = {
        {"a\tb", "a\\tb"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"é", "\\u00E9"},
        {"a/b", "a\\/b"},
        {"c:\\x", "c:\\\\x"},
        {"\b\f\n\r", "\\b\\f\\n\\r"},
        {std::string("\0\x01\x0B\x1F", 4), "\\u0000\\u0001\\u000B\\u001F"},
        {"\x7F~", "\x7F~"},
        // 0x80-0x9F are Windows-1252 characters, not C1 controls.
        {"\x80 \x96 \x93x\x94", "\\u20AC \\u2013 \\u201Cx\\u201D"},
        {"\xFF\xA0", "\\u00FF\\u00A0"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonEscape(c.in), c.out) << c.in;
    // JsonValue strips spaces, tabs, line breaks and control bytes from both ends, then escapes
    // what remains.
    EXPECT_EQ(JsonValue(" \t\r\n São Paulo\x01 \n"), "S\\u00E3o Paulo");
    EXPECT_EQ(JsonValue("   "), "");
}

TEST(ExportText, UploadTextForms) {
    const std::string built = "[{\"d\":\"50% ção\"}]";
    // The wire form converts the text to UTF-8 and keeps the % single; the key form additionally
    // doubles it.
    EXPECT_EQ(UploadWireText(built), "[{\"d\":\"50% \xC3\xA7\xC3\xA3o\"}]");
    EXPECT_EQ(UploadKeyText(built), "[{\"d\":\"50%% \xC3\xA7\xC3\xA3o\"}]");
}

TEST(ExportText, FilesNoteSplit) {
    struct Case { const char* note; const char* parametro; const char* comentario; } cases[] = {
        {"C:\\dados\\recibo.pdf: > 60Mb.", "C:\\dados\\recibo.pdf", " > 60Mb."},
        {"C:\\dados\\recibo.pdf", "C:\\dados\\recibo.pdf", ""},
        {"", "", ""},
        {"/home/a/recibo.pdf: Não reconhecido.", "/home/a/recibo.pdf", " Não reconhecido."},
        {"ClienteID 7:12/03/2026 10-00-00", "ClienteID 7", "12/03/2026 10-00-00"},
        {"C:\\a:b:c:d", "C:\\a:b", "c"},
        {"a:", "a:", ""},
        {"ab:c:", "ab", "c"},
    };
    for (const Case& c : cases) {
        // Both outputs start as "x" so the checks show SplitFilesNote overwrites them even with
        // empty results.
        std::string p = "x", k = "x";
        // With several colons the split is not simply at the first or last one. For example,
        // "ab:c:" gives ab and c, while "a:" keeps its colon in the parameter.
        SplitFilesNote(c.note, p, k);
        EXPECT_EQ(p, c.parametro) << c.note;
        EXPECT_EQ(k, c.comentario) << c.note;
    }
}

}  // namespace
