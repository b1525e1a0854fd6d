#include "stamps/ReceiptStamps.h"

#include <algorithm>

#include "KivUtils.h"
#include "KivText.h"
#include "engine/Reconhecimento.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "regex/WkRegExpr.h"

// A stamp time stands alone: no digit, nor a separator and a digit, right
// before or after it, so no time is taken out of a longer number such as a
// receipt number 12.34.56.78.90-12 when the real time was misread.
#define STAMP_TIME_ALONE_BEFORE "(?<![0-9]|[0-9][^a-zA-Z0-9\\s]|[0-9][^a-zA-Z0-9\\s]{2})"
#define STAMP_TIME_ALONE_AFTER "(?![0-9]|[^a-zA-Z0-9\\s]{1,2}[0-9])"
const char* const AloneBefore = STAMP_TIME_ALONE_BEFORE;
const char* const AloneAfter = STAMP_TIME_ALONE_AFTER;

const char* const StampDateTimePattern =
    "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{4})(.*?)" STAMP_TIME_ALONE_BEFORE
    "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2})" STAMP_TIME_ALONE_AFTER;

namespace {
std::string OcrPattern(const char* w) { return BuildOcrRegex(w, 0, false); }
std::string Repaired(const std::string& s) { return OcrLettersToDigits(s, false); }

const char* const DateTail =
    ")(.*?)([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{4})(.*?)" STAMP_TIME_ALONE_BEFORE
    "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2})" STAMP_TIME_ALONE_AFTER;

// A digit, or an unread place ("?") glued to something other than a blank,
// in the gap between a stamp's date and the time taken after it: the time
// after the date was damaged by the scan (or the date taken is no stamp's,
// a period's first date), and the time taken is a later number of the page.
// Such a stamp is not given. A lone "?" between blanks is a speck, not a
// number ("10/03/2024 ? às 14:05:09").
bool SkipsNumber(const std::string& gap) {
    for (size_t i = 0; i < gap.size(); ++i) {
        if (gap[i] >= '0' && gap[i] <= '9') return true;
        if (gap[i] != '?') continue;
        const bool blankBefore = i > 0 && (gap[i - 1] == ' ' || gap[i - 1] == '\t');
        const bool blankAfter = i + 1 < gap.size() && (gap[i + 1] == ' ' || gap[i + 1] == '\t');
        if (!blankBefore || !blankAfter) return true;
    }
    return false;
}

// The time taken ends where a number goes on after a blank: a digit group
// and a separator followed by a digit ("12.34.56 78.90-12"). Such a time is
// the head of a receipt number whose separator the scan turned into a blank,
// taken when the real time was misread; no time is read from it.
bool RunsIntoNumber(const std::string& text, int timeEnd) {
    static const std::string rest = "^[ \\t]{1,2}[0-9][0-9oO°l|]*[^a-zA-Z0-9\\s]{1,2}[0-9oO°l|]";
    if (timeEnd < 0 || static_cast<size_t>(timeEnd) >= text.size()) return false;
    return !RegexGroup(rest, std::string_view(text).substr(timeEnd), 0, 0).empty();
}

// Date and time of a stamp pattern, as the groups dateGroup and timeGroup;
// gap is the text between them. Empty when the pattern does not match; the
// time is left empty when it runs into a number.
struct TStampMatch {
    std::string Date, Time, Gap;
    bool IntoNumber = false;
};

TStampMatch MatchStamp(const std::string& pattern, const std::string& text, int dateGroup, int timeGroup) {
    TRegExpr r(pattern);
    TStampMatch m;
    if (!r.Exec(text)) return m;
    m.Date = r.Match(dateGroup);
    m.Time = r.Match(timeGroup);
    m.Gap = r.Match(timeGroup - 1);
    m.IntoNumber = RunsIntoNumber(text, r.MatchPos(timeGroup) - 1 + r.MatchLen(timeGroup));
    return m;
}

// Whether what the scan left right after a receipt's fifth pair and its
// separator, at end, is the last pair read as lost: a place unread
// ("90-1?"), a digit read as a letter ("90-i2"), or a fragment of one or two
// characters standing alone after a blank on the line ("90- p"). The number
// is then the six pairs' with that pair lost, no receipt printed without it.
bool LastPairReadAsLost(const std::string& text, size_t end) {
    const auto letterOrDigit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    const std::string after = text.substr(end, 2);
    if (HasUnread(after) && after.find_first_not_of("0123456789oOl|?") == std::string::npos) return true;
    if (after.size() == 2 && letterOrDigit(after[0]) && letterOrDigit(after[1]) &&
        after.find_first_of("0123456789") != std::string::npos &&
        (end + 2 >= text.size() || !letterOrDigit(text[end + 2])))
        return true;
    if (end < text.size() && text[end] == ' ') {
        size_t k = end + 1;
        while (k < text.size() && letterOrDigit(text[k]) && k - end <= 3) ++k;
        return k > end + 1 && k - end <= 3 && (k >= text.size() || text[k] == ' ' || text[k] == '\r' || text[k] == '\n');
    }
    return false;
}

std::string SerproReceiptNumber(const std::string& text) {
    const std::string head = "(" + OcrPattern("recibo") + "|" + OcrPattern("SERPRO") + ")(.*?)(";
    const char* sep = "([^a-zA-Z0-9\\n\\r ]{1,2})";
    const char* d2 = "[0-9oO°l|]{2}";
    // six pairs; the last separator may be up to three characters, line breaks included
    const std::string six = head + d2 + sep + d2 + sep + d2 + sep + d2 + sep + d2 + "([^a-zA-Z0-9]{1,3})" + d2 + ")";
    std::string r = Repaired(RegexGroup(six, text, 0, 3));
    if (!r.empty()) return HasUnread(r) ? std::string() : r;
    std::string five = head;
    for (int i = 0; i < 5; ++i) five += std::string(d2) + sep;
    five += ")";
    TRegExpr cut(five);
    if (cut.Exec(text) && cut.MatchPos(3) >= 1) {
        if (LastPairReadAsLost(text, static_cast<size_t>(cut.MatchPos(3) - 1 + cut.MatchLen(3)))) return {};
        r = Repaired(cut.Match(3));
        if (!r.empty()) return HasUnread(r) ? std::string() : r;
    }
    r = Repaired(RegexGroup("(" + OcrPattern("recibo") + ")(.*?)([0-9oO°l|]{19})", text, 0, 3));
    if (!r.empty()) return r;
    static const std::string hash = "([A-Za-z0-9\\.]{33,36})(.*?)([A-Za-z0-9\\.]{23,26}[-]{1}[A-Za-z0-9]{1})";
    return Repaired(RegexGroup(hash, text, 0, 1) + RegexGroup(hash, text, 0, 3));
}
}  // namespace

std::string ParamValue(std::string_view value) {
    std::string v;
    v.reserve(value.size());
    for (char c : value)
        if (c != ';' && c != '\r' && c != '\n') v += c;
    return v;
}

TStampClock StampClockOf(std::string_view time) {
    auto digit = [&](size_t i) { return time[i] >= '0' && time[i] <= '9'; };
    size_t at = 0;
    while (at < time.size() && digit(at)) ++at;
    TStampClock clock;
    clock.Hour = StrToIntDef(std::string(time.substr(0, at)), 0);
    // The two characters after the next run of separators.
    auto next = [&] {
        while (at < time.size() && !digit(at)) ++at;
        const std::string_view piece = time.substr(std::min(at, time.size()), 2);
        at += piece.size();
        return StrToIntDef(std::string(piece), 0);
    };
    clock.Minute = next();
    clock.Second = next();
    return clock;
}

TDateTime ReadStampDateTime(const std::string& dt, const std::string& tm) {
    const int day = StrToIntDef(Copy(dt, 1, 2), 0);
    const int month = StrToIntDef(Copy(dt, 4, 2), 0);
    const int year = StrToIntDef(Copy(dt, 7, 4), 0);
    const TStampClock clock = StampClockOf(tm);
    return EncodeDate(year, month, day) + EncodeTime(clock.Hour, clock.Minute, clock.Second, 0);
}

std::string StampParams(const std::string& dt, const std::string& tm, TDateTime period) {
    const TDateTime stamp = ReadStampDateTime(dt, tm);
    if (stamp <= period) return {};
    return "DATA_BAIXA=" + FormatDateTime("dd/mm/yyyy", stamp) + ";HORA_BAIXA=" + FormatDateTime("hh:nn:ss", stamp) +
           ";";
}

void TReconhecimento::ExtractSerproReceipt(std::string text, std::string& params, TDateTime period) {
    params.clear();
    try {
        const std::string p1 = "(" + OcrPattern("Receptor") + "[\\s]{1,3}" + OcrPattern("SERPRO") + DateTail;
        TStampMatch m = MatchStamp(p1, text, 3, 7);
        std::string dt = Repaired(m.Date);
        std::string tm = Repaired(m.Time);
        bool damaged = !dt.empty() && (SkipsNumber(m.Gap) || m.IntoNumber);
        if (dt.empty()) {
            m = MatchStamp(StampDateTimePattern, text, 1, 5);
            dt = Repaired(m.Date);
            tm = Repaired(m.Time);
            // The first date followed by a time, taken where the receiver's
            // label is not followed by one: when the label stands between
            // them, the date is another of the page (the period's end) and
            // the time the stamp's damaged date.
            damaged = !dt.empty() && (SkipsNumber(m.Gap) || m.IntoNumber ||
                                      !RegexGroup("(" + OcrPattern("Receptor") + ")", m.Gap, 0, 1).empty());
        }
        if (!damaged) params = StampParams(dt, tm, period);
        std::string r = SerproReceiptNumber(text);
        if (r.empty()) {
            text += GetText(2, TextSource, false);
            r = SerproReceiptNumber(text);
        }
        if (!r.empty()) params += "RECIBO=" + ParamValue(Trim(r));
    } catch (...) {
        params.clear();
    }
}

void TReconhecimento::ExtractWebReceipt(const std::string& text, std::string& params, TDateTime period) {
    params.clear();
    try {
        const std::string p =
            "(" + OcrPattern("Seu IP") +
            ")(.*?)([0-9oO°l|]{1,3}[\\.][0-9oO°l|]{1,3}[\\.][0-9oO°l|]{1,3}[\\.][0-9oO°l|]{1,3})(.*?)"
            "([0-9oO°l|]{2}([^a-zA-Z0-9\\n\\r ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9\\n\\r ]{1,2})[0-9oO°l|]{4})(.*?)"
            "([0-9oO°l|]{2}([^a-zA-Z0-9\\n\\r ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9\\n\\r ]{1,2})[0-9oO°l|]{2})";
        params = StampParams(Repaired(RegexGroup(p, text, 0, 5)), Repaired(RegexGroup(p, text, 0, 9)), period);
    } catch (...) {
        params.clear();
    }
}

void TReconhecimento::ExtractTransmissionReceipt(const std::string& text, std::string& params, TDateTime period) {
    params.clear();
    try {
        const std::string p1 = "(" + OcrPattern("transmissao") + ")(.*?)(" + OcrPattern("declaracao") + "|" + OcrPattern("brasilia") +
                               DateTail;
        std::string dt = Repaired(RegexGroup(p1, text, 0, 5));
        std::string tm = Repaired(RegexGroup(p1, text, 0, 9));
        if (dt.empty()) {
            dt = Repaired(RegexGroup(StampDateTimePattern, text, 0, 1));
            tm = Repaired(RegexGroup(StampDateTimePattern, text, 0, 5));
        }
        params = StampParams(dt, tm, period);
        const std::string head = "(" + OcrPattern("recibo") + ")(.*?)(";
        std::string r = Repaired(RegexGroup(head +
                                                "[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})"
                                                "[0-9oO°l|]{5}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{7}([^a-zA-Z0-9 ]{1,2})"
                                                "[0-9oO°l|]{1})",
                                            text, 0, 3));
        if (r.empty()) r = Repaired(RegexGroup(head + "[0-9oO°l|]{15,19})", text, 0, 3));
        else if (HasUnread(r)) r.clear();
        if (!r.empty()) params += "RECIBO=" + ParamValue(r);
    } catch (...) {
        params.clear();
    }
}
