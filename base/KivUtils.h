#pragma once
// General routines of the base library: check digits of the Brazilian
// registration numbers, date texts, month boundaries, digits and accents,
// rounding to currency, temporary names and running a program.
#include "KivDate.h"
#include "KivText.h"
#include "KivTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---- Raising ----
// Raises E (EKivException by default) carrying the message.
template <class E = EKivException>
[[noreturn]] void RaiseKivException(const std::string& message) {
    throw E(message);
}
// Formats the message with Format() first.
template <class E = EKivException>
[[noreturn]] void RaiseKivExceptionFmt(std::string_view fmt, const std::vector<FmtArg>& args) {
    RaiseKivException<E>(Format(fmt, args));
}

// ---- Check digits ----
// Each check rebuilds the number from the text's leading positions plus the
// check digits it computes; true when the text is that number. The rebuilt
// number is handed back whenever the text has the right length.
bool CheckCPF(std::string_view text, std::string& recomputed);    // the empty text counts as valid
bool CheckCNPJ(std::string_view text, std::string& recomputed);   // letters allowed in the first 12 positions
bool CheckCEI(std::string_view text, std::string& recomputed);    // throws EConvertError when the 12th is no digit
bool CheckPIS(std::string_view text, std::string& recomputed);
// Value of one CNPJ position by the national rule: the character code minus
// 48 for '0'-'9' and 'A'-'Z' ('A' = 17), 0 for anything else.
int CharValue36(char c);
int CnpjCheckDigit(int weightedSum);     // (sum * 10) mod 11, 10 becoming 0
std::string ZeroPadInt(int64_t value, int digits);   // Format("%.Nd")
int StrToIntOrZero(std::string_view text);

// kind 0: the text as dd/mm/yyyy; 1: month and year of a dd/mm/yyyy text;
// 2: day and month in the current year; any other kind: true. Never throws.
bool IsValidDateText(std::string_view text, int kind);

// ---- Dates ----
TDateTime StartOfMonth(TDateTime dt);       // first day of the month, 00:00
TDateTime FirstDayOfMonth(TDateTime dt);    // same as StartOfMonth
TDateTime LastDayOfMonth(TDateTime dt);     // last day of the month, 00:00
TDateTime AddHours(TDateTime dt, int64_t hours);

// ---- Texts and amounts ----
std::string OnlyDigits(std::string_view text);
std::string RemoveAccents(std::string_view text);   // Windows-1252 accented letters to ASCII, same length
// Half away from zero through the decimal text; the result is a currency amount.
Currency RoundToDecimals(long double value, int decimals);

// ---- Temporary files ----
// The system's temporary folder ($TMPDIR or /tmp) with a trailing "/".
std::string GetTempDir();
// A file name that no other thread or process can be handed: it lies in a
// private folder of this process (mode 0700) under `folder` (the temporary
// folder when empty or missing), removed with whatever it holds when the
// process ends. No file of that name exists yet. `newExtension` (".txt")
// replaces ".tmp" when given. The name starts with up to three characters of
// `prefix`.
std::string MakeTempFileName(const std::string& folder, const std::string& prefix,
                             const std::string& newExtension);
// Removes what a process of this user that did not end normally (killed,
// power cut) left of MakeTempFileName's names in `folder` (the temporary
// folder when empty): in each private folder of a process that no longer
// runs, owned by this user and not a link, the regular files of this user
// named prefix + upper-case hexadecimal digits + extension, and such a name
// followed by "." and six characters (a copy being written aside); then the
// folder itself when that leaves it empty. Nothing else is touched. Returns
// the number of files removed; never raises.
int RemoveStaleTempFiles(const std::string& folder, const std::string& prefix, const std::string& extension);

// ---- Processes ----
// Starts `program` (a path, or a name searched on PATH) with the argument
// vector `args` (argv[1...]; no shell is involved) in `workDir` when that is
// an existing folder, else in the current folder, with the caller's
// environment plus `extraEnv` ("NAME=value" items, overriding). Standard
// input is /dev/null; output and errors go where the caller's go; no other
// descriptor is inherited. Waits for the end and returns the exit code; a
// process ended by a signal gives 128 + the signal number; a program that
// cannot be started gives -1.
int RunAndWait(const std::string& program, const std::vector<std::string>& args,
               const std::string& workDir, const std::vector<std::string>& extraEnv = {});

// RunAndWait with a time limit (0 or less: none) and an address-space limit
// (bytes; 0: none). With a time limit the program runs in a process group of
// its own; when it has not ended within the limit, the whole group is killed
// (SIGKILL), the program is reaped, TimedOut is set and ExitCode is -1. The
// address-space limit is the program's own (RLIMIT_AS, set before it starts
// and inherited by its children): an allocation past it fails in the program,
// never in the caller. It is not applied in a sanitizer build, whose programs
// reserve terabytes of address space for their shadow memory. Waits on the
// registered thread keep its events flowing as RunAndWait's do.
struct TRunResult {
    int ExitCode = -1;
    bool TimedOut = false;
    bool Stopped = false;   // ended (or never started) by StopProgramRuns
    int Signal = 0;   // the signal that ended the program (ExitCode is then 128 + it); 0 when it exited
};
TRunResult RunAndWaitLimited(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir, const std::vector<std::string>& extraEnv,
                             int64_t timeLimitMs, uint64_t addressSpaceLimit = 0);
// Whether RunAndWaitLimited applies address-space limits in this build.
bool AddressSpaceLimitsApply();
// The window layer registers the calling thread's event processing here (on
// the main thread): RunAndWait on that thread then keeps calling it while it
// waits, so the windows stay alive. nullptr unregisters. Other threads wait
// plainly.
void SetRunAndWaitEventPump(std::function<void()> pump);
// For a program that is ending: while set, every RunAndWaitLimited run with
// a time limit ends at once (its group killed, as at the limit) or does not
// start, with Stopped set and ExitCode -1, so that nothing the program waits
// for outlives its close. Any thread; false lets runs go on again.
void StopProgramRuns(bool stop);
bool ProgramRunsStopped();
