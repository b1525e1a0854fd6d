#pragma once
// One line of the recognition diagnostic (the `recognize` driver), read by
// other tools; fields separated by TAB: file, kind number, kind name,
// taxpayer document, period (yyyy-mm-dd, empty when 0), due date (likewise),
// amount (with a "." decimal point), parameter list, text source, OCR
// engine, milliseconds; ended by a line feed. Tabs and line breaks inside a
// field become blanks.
#include <string>

#include "engine/Reconhecimento.h"

std::string RecognitionLine(const std::string& file, const TReconhecimento& engine, long long milliseconds);
