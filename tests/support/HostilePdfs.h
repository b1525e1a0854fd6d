#pragma once
// Hostile PDFs for the bounds of the text and OCR roads: small files whose
// pages would take the machine's memory or time if read as they ask.
#include <string>
#include <vector>

// A generated one-page payment guide (a DARF, 2.7 KB) with one number of its
// media box changed in the file's bytes, "/MediaBox [0 0 595 842]" reading
// "/MediaBox [65535 0 595 842]": the page is 64,940 points wide, its text
// lies outside the box and the cross-reference offsets are off by four
// bytes (the reader rebuilds them). Its text layer recognises nothing as a
// declaration, so the engine sends it to OCR. Throws std::runtime_error when
// the file cannot be written.
void WriteMediaBoxMutatedGuide(const std::string& path);

// The hostile pages of the page-text tests, one file each in folder: media
// boxes at 2^31 and 2^32 points, too long to be a number, corners swapped or
// empty, with and without a quarter turn; odd rotations; graphics states
// nested a million deep. Each page also carries two lines of a declaration's
// text. Gives the paths written.
std::vector<std::string> WriteHostilePdfs(const std::string& folder);
