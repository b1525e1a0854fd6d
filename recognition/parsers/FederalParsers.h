#pragma once
// Shared pieces of the parse routines of the federal declarations and their
// receipts (kinds 26 to 37 and 70 to 73). The routines themselves are
// declared with the others in parsers/ParseRoutines.h.
#include <functional>
#include <mutex>
#include <string>

#include "KivDate.h"

// The period as two dates of the shape dd?mm?yyyy with anything between
// them; group 7 is the second date.
extern const char* const PeriodSpanPattern;

// The pages 2 to pageCount, each preceded by a carriage return. A page whose
// reading throws adds nothing and the reading goes on with the next page.
std::string JoinFurtherPages(int pageCount, const std::function<std::string(int page)>& readPage);

// Pages 2 to n of a PDF's text layer laid out as for page 1, each preceded by
// a carriage return, read under lock when one is given; empty when the file
// is not a ".pdf" (any case), cannot be loaded or has one page.
std::string FurtherPdfPagesText(const std::string& fileName, std::mutex* lock);

// The stamp of a date text dd?mm?yyyy and a time text hh:nn[:ss] read by
// positions (StampClockOf; seconds only when withSeconds). Throws EConvertError when the
// date or the time does not exist.
TDateTime ReadDeliveryStamp(const std::string& date, const std::string& time, bool withSeconds);
