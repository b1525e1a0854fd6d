#pragma once
// Reading a delivery stamp (date and time texts) into the DATA_BAIXA and
// HORA_BAIXA entries of a parameter list. The three receipt operations are
// methods of the engine (engine/Reconhecimento.h).
#include <string>
#include <string_view>

#include "KivDate.h"

// The clock of a repaired stamp time, read by position: the hours are the
// characters before the first separator, the minutes the two characters
// after that run of separators, the seconds the two after the next run, so
// "14:05:09", "14.05.09" and "14:05.09" all read 14:05:09. A piece that is
// missing or no number reads 0.
struct TStampClock {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};
TStampClock StampClockOf(std::string_view time);

// The stamp of the repaired date text dt and time text tm. Throws
// EConvertError when the date or time does not exist.
TDateTime ReadStampDateTime(const std::string& dt, const std::string& tm);
// "DATA_BAIXA=dd/mm/yyyy;HORA_BAIXA=hh:nn:ss;" when the stamp is later than
// period, else empty. Throws as ReadStampDateTime.
std::string StampParams(const std::string& dt, const std::string& tm, TDateTime period);

// A value read from a document, made fit for a NAME=VALUE; parameter list:
// every ";", carriage return and line feed is taken out.
std::string ParamValue(std::string_view value);

// Lookarounds that keep a number pattern from matching a slice of a longer
// number: no digit, nor a separator and a digit, right before (AloneBefore)
// or right after (AloneAfter) the match.
extern const char* const AloneBefore;
extern const char* const AloneAfter;

// The pattern of the first date followed anywhere by a time (group 1 the
// date, group 5 the time).
extern const char* const StampDateTimePattern;
