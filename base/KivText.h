#pragma once
// The text layer: Windows-1252 strings held in std::string, with the
// semantics of the classic Delphi string routines (1-based, clamped, never
// throwing unless stated). Nothing here reads the C locale.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// ---- Case (Windows-1252 table: a-z, à-þ except ÷, š œ ž ÿ) ----
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
std::string UpperCase(std::string_view s);   // ASCII letters only
std::string LowerCase(std::string_view s);   // ASCII letters only
int CompareText(std::string_view a, std::string_view b);      // ASCII case-insensitive
int AnsiCompareText(std::string_view a, std::string_view b);  // by the Windows-1252 case table
bool SameText(std::string_view a, std::string_view b);        // ASCII case-insensitive

// ---- Copy / Pos / Trim (1-based, clamped, never throwing) ----
std::string Copy(std::string_view s, int index, int count);
int Pos(std::string_view sub, std::string_view s);                 // 0 when absent or sub empty
int PosEx(std::string_view sub, std::string_view s, int offset);   // search from offset (1-based)
std::string Trim(std::string_view s);       // strips bytes <= 0x20 at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string StringOfChar(char c, int count);
std::string Delete(std::string_view s, int index, int count);      // the text with Copy(index,count) removed
std::string Insert(std::string_view sub, std::string_view s, int index);

enum ReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, unsigned flags);

// ---- Integers ----
// Leading blanks, an optional sign, then decimal digits (or Delphi's "$"/"0x"
// hex); the rest of the text must be the number, 32-bit range; anything else
// gives the default.
int StrToIntDef(std::string_view s, int def);
int StrToInt(std::string_view s);                 // throws EConvertError
bool TryStrToInt(std::string_view s, int& value);
int64_t StrToInt64Def(std::string_view s, int64_t def);
std::string IntToStr(int64_t v);

// ---- Floats (Brazilian settings: decimal separator ',') ----
struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
};
extern const TFormatSettings FormatSettings;
// Default float text: up to 15 significant digits, no trailing zeros, the
// given decimal separator; exponent form when out of range.
std::string FloatToStr(double v, char decimalSeparator = ',');
bool TryStrToFloat(std::string_view s, double& v, char decimalSeparator = ',');
double StrToFloat(std::string_view s, char decimalSeparator = ',');   // throws EConvertError

// ---- Format (printf-style subset with Delphi semantics) ----
// %s %d %u %x %f %g %e %n %m %% with optional "-", width and ".precision";
// "%.4d" zero-pads; "%x" writes upper-case hexadecimal. A wrong argument type
// or a missing argument throws EConvertError.
class FmtArg {
public:
    enum Kind { kInt, kFloat, kStr };
    FmtArg(int v) : kind(kInt), i(v) {}
    FmtArg(unsigned v) : kind(kInt), i(v) {}
    FmtArg(long v) : kind(kInt), i(v) {}
    FmtArg(long long v) : kind(kInt), i(v) {}
    FmtArg(unsigned long v) : kind(kInt), i(static_cast<int64_t>(v)) {}
    FmtArg(unsigned long long v) : kind(kInt), i(static_cast<int64_t>(v)) {}
    FmtArg(double v) : kind(kFloat), f(v) {}
    FmtArg(const char* v) : kind(kStr), s(v ? v : "") {}
    FmtArg(std::string v) : kind(kStr), s(std::move(v)) {}
    FmtArg(std::string_view v) : kind(kStr), s(v) {}
    Kind kind;
    int64_t i = 0;
    double f = 0;
    std::string s;
};
std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args);
std::string Format(std::string_view fmt, const std::vector<FmtArg>& args);

// ---- Code pages ----
// Windows-1252 <-> UTF-8 / UTF-16 by our own table. Characters with no
// Windows-1252 form become '?'. Utf8ToAnsi gives the empty text when the
// input is not valid UTF-8 (strict: no overlongs, no surrogates, <= U+10FFFF).
bool IsValidUtf8(std::string_view s);
std::string Utf8ToAnsi(std::string_view utf8);
// Text that may be UTF-8 (a file name, a file's bytes) in its Windows-1252
// form; text that is not valid UTF-8 is taken as it stands.
std::string Utf8OrAnsiToAnsi(std::string_view text);
std::string AnsiToUtf8(std::string_view ansi);
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view utf16);
char32_t AnsiCharToUnicode(unsigned char c);     // the code point of one byte
// One code point appended to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// Decodes one strict UTF-8 sequence at s[i]; returns its length or 0 when invalid.
int DecodeUtf8(std::string_view s, size_t i, char32_t& cp);
int UnicodeToAnsiChar(char32_t cp);              // -1 when there is no Windows-1252 form

// ---- String list (Delphi TStringList semantics) ----
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int i) const;   // throws EStringListError out of range
    std::string& operator[](int i);
    const std::string& Strings(int i) const { return (*this)[i]; }
    void Put(int i, const std::string& s);

    int Add(const std::string& s);               // honours Sorted/Duplicates; returns the index
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void AddStrings(const TStringList& other);

    int IndexOf(std::string_view s) const;       // by CaseSensitive; binary search when Sorted
    bool Find(std::string_view s, int& index) const;   // sorted lists: index of s or where it goes
    void Sort();

    // NAME=VALUE access
    std::string Names(int i) const;
    std::string ValueFromIndex(int i) const;
    std::string Values(std::string_view name) const;
    void SetValue(std::string_view name, std::string_view value);  // empty value deletes the line
    int IndexOfName(std::string_view name) const;
    char NameValueSeparator = '=';

    // Text puts CR LF after every line; setting it splits on CR, LF and CR LF.
    std::string Text() const;
    void SetText(std::string_view text);
    // Delimited text with Delphi quoting rules (QuoteChar '"').
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    char Delimiter = ',';
    char QuoteChar = '"';
    bool StrictDelimiter = false;
    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    // Raw bytes from and to a file; LoadFromFile throws EFOpenError, SaveToFile EFCreateError.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool v);
    TDuplicates Duplicates = dupIgnore;
    bool CaseSensitive = false;   // false compares with AnsiCompareText

    const std::vector<std::string>& Items() const { return items_; }

private:
    int Compare(std::string_view a, std::string_view b) const;
    std::vector<std::string> items_;
    bool sorted_ = false;
};

// Writes the bytes to the file, replacing its content; a new file is readable
// by its owner only (0600). Throws EFCreateError when the file cannot be
// created or opened, EInOutError when a write fails.
void SaveBytesToFile(const std::string& fileName, std::string_view data);
