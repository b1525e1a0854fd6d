#pragma once
// Number formatting by a digit mask, the way the classic FormatFloat reads
// it:
//   "0"  a digit always shown (leading and trailing zeros kept);
//   "#"  a digit shown only when significant;
//   "."  the decimal separator (shown only when decimals follow);
//   ","  anywhere: thousands separators in the integer part;
//   "text" or 'text' copied as is; any other character stands for itself;
//   "pos;neg;zero" sections: the second for negative values (no sign is
//   added), the third for values that round to zero.
// Integer digits beyond the mask's placeholders are all shown. Halves round
// away from zero. An empty mask gives FloatToStr's text.
#include <string>
#include <string_view>

#include "KivText.h"

std::string FormatFloat(std::string_view format, double value,
                        char decimalSeparator = FormatSettings.DecimalSeparator,
                        char thousandSeparator = FormatSettings.ThousandSeparator);
