#pragma once
// Text rules of the uploads: JSON string escaping, the upload text's two
// forms and the split of a FILES note.
#include <string>
#include <string_view>

// JSON string escaping of 8-bit Windows-1252 text, byte by byte:
//   " / \  -> backslash + the byte;  8 9 10 12 13 -> \b \t \n \f \r;
//   other bytes below 32 -> \u00XX;  bytes 128-255 -> \uXXXX of the byte's
//   Windows-1252 character (0x80 is \u20AC, 0xE9 is \u00E9);  the rest, 127
//   included, as it is. Hexadecimal digits are upper-case.
std::string JsonEscape(std::string_view text);
// JsonEscape of the text without its leading and trailing blanks and control
// characters.
std::string JsonValue(std::string_view text);

// The upload text as it is fingerprinted into FILES and written to the data
// log: every "%" doubled, then converted from Windows-1252 to UTF-8.
std::string UploadKeyText(std::string_view built);
// The upload text as it goes out in DATA: UTF-8, "%" as built.
std::string UploadWireText(std::string_view built);

// A FILES note split into PARAMETRO and COMENTARIO. The first two characters
// stay whole (a drive such as "C:"); the rest is split at ":" into q0, q1,
// q2 (more parts are dropped). With q2 set: PARAMETRO = q0 + ":" + q1 and
// COMENTARIO = q2; otherwise PARAMETRO = q0 and COMENTARIO = q1.
void SplitFilesNote(std::string_view note, std::string& parametro, std::string& comentario);
