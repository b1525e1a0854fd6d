/*
 * Implements the base library's helpers: check digits for Brazilian registration numbers,
 * date-text and month arithmetic, text clean-up, currency rounding, private temporary names with
 * cleanup after a crash, and starting and waiting for child programs. MakeTempFileName and
 * RemoveStaleTempFiles share one naming scheme. Each process has a folder "kiv<pid>-XXXXXX"
 * holding names made of a prefix stem, upper-case hex digits and an extension, so the cleaner can
 * tell a dead process's leftovers from anything else. RunAndWait always goes through
 * RunAndWaitLimited, which shares the event pump and the stop flag with SetRunAndWaitEventPump and
 * StopProgramRuns.
 */
#include "KivUtils.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <csignal>
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pthread.h>
#include <unistd.h>

extern char** environ;

namespace {
// A non-digit counts as 0, so a stray character only lowers the weighted sum and never throws.
int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }
}  // namespace

int StrToIntOrZero(std::string_view text) { return StrToIntDef(text, 0); }

// Digits give 0 to 9 and letters give 17 to 42, since both are the character code minus 48.
int CharValue36(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c - 48;
    return 0;
}

// With sum 123 this gives 1230 % 11 = 9. With sum 1 it gives 10, which becomes 0.
int CnpjCheckDigit(int weightedSum) {
    int d = (weightedSum * 10) % 11;
    return d == 10 ? 0 : d;
}

// The precision of %d sets a minimum digit count, so 237 with 12 digits becomes "000000000237".
// Longer values keep all their digits.
std::string ZeroPadInt(int64_t value, int digits) {
    return Format("%." + std::to_string(digits < 0 ? 0 : digits) + "d", {static_cast<long long>(value)});
}

// For "11144477735" the first sum, with weights 10 down to 2, is 162. 162 % 11 = 8 gives digit 3.
// The second sum, with weights 11 down to 2 over "1114447773", is 204. 204 % 11 = 6 gives digit 5,
// and the text matches.
bool CheckCPF(std::string_view text, std::string& recomputed) {
    // Filled before the empty check, so an empty text is handed back with whatever Copy returns
    // for it and still counts as valid.
    recomputed = Copy(text, 1, 9);
    if (text.empty()) return true;
    auto value = [](std::string_view s, int pos) { return StrToIntOrZero(Copy(s, pos, 1)); };
    int sum = 0;
    for (int i = 1; i <= 9; ++i) sum += value(text, i) * (11 - i);
    int r = sum % 11;
    // Remainders 0 and 1 both give the digit 0; any other r gives 11 - r.
    recomputed += static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
    sum = 0;
    // The second digit weighs ten positions, the first check digit included, with weights 11 down
    // to 2.
    for (int i = 1; i <= 10; ++i) sum += value(recomputed, i) * (12 - i);
    r = sum % 11;
    recomputed += static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
    return text == recomputed;
}

bool CheckCNPJ(std::string_view text, std::string& recomputed) {
    recomputed.clear();
    // Lower-case letters are taken as upper-case here and in the final comparison. Any text
    // shorter than 12 characters fails with an empty rebuilt number.
    std::string base = UpperCase(Copy(text, 1, 12));
    if (base.size() != 12) return false;
    static const int w1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += CharValue36(base[i]) * w1[i];
    std::string number = base + static_cast<char>('0' + CnpjCheckDigit(sum));
    sum = 0;
    for (int i = 0; i < 13; ++i) sum += CharValue36(number[i]) * w2[i];
    number += static_cast<char>('0' + CnpjCheckDigit(sum));
    recomputed = number;
    return UpperCase(text) == recomputed;
}

bool CheckCEI(std::string_view text, std::string& recomputed) {
    recomputed.clear();
    if (text.size() != 12) return false;
    // Read before the sum; StrToInt raises when this character is not a number.
    const int expected = StrToInt(text.substr(11, 1));
    static const int w[11] = {7, 4, 1, 8, 5, 2, 1, 6, 3, 7, 4};
    int64_t sum = 0;
    for (int i = 0; i < 11; ++i) sum += Digit(text[i]) * w[i];
    // Only the last two digits of the padded sum matter. Sum 237 gives 3 + 7 = 10, whose last
    // digit 0 leads to check 10, stored as 0. Sum 124 gives 2 + 4 = 6 and check 4.
    const std::string padded = ZeroPadInt(sum, 12);
    const int add = StrToIntOrZero(Copy(padded, 11, 1)) + StrToIntOrZero(Copy(padded, 12, 1));
    const std::string addText = std::to_string(add);
    const int u = addText.back() - '0';
    int check = 10 - u;
    if (check == 10) check = 0;
    recomputed = std::string(text.substr(0, 11)) + static_cast<char>('0' + check);
    return check == expected;
}

bool CheckPIS(std::string_view text, std::string& recomputed) {
    recomputed.clear();
    if (text.size() != 11) return false;
    static const int w[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i) sum += Digit(text[i]) * w[i];
    // Sum 100 leaves remainder 1, so check 10 becomes 0. Sum 98 leaves 10, so check is 1.
    int check = 11 - sum % 11;
    if (check >= 10) check = 0;
    recomputed = std::string(text.substr(0, 10)) + static_cast<char>('0' + check);
    return StrToIntOrZero(text.substr(10, 1)) == check;
}

bool IsValidDateText(std::string_view text, int kind) {
    try {
        std::string converted;
        switch (kind) {
        case 0: converted = std::string(text); break;
        // Builds "01/mm/yyyy" from positions 4-5 and 7-10, so only the month and year are tested.
        case 1: converted = "01/" + Copy(text, 4, 2) + "/" + Copy(text, 7, 4); break;
        // Positions 1-2 and 4-5 with the current year, so 29/02 passes only in a leap year.
        case 2: converted = Copy(text, 1, 2) + "/" + Copy(text, 4, 2) + "/" + FormatDateTime("yyyy", Now()); break;
        default: return true;
        }
        // The parsed date is discarded; only whether StrToDate throws decides the answer.
        StrToDate(converted);
        return true;
    } catch (...) {
        return false;
    }
}

TDateTime StartOfMonth(TDateTime dt) {
    int y, m, d;
    // The time of day is dropped because only year, month and day are re-encoded.
    DecodeDate(dt, y, m, d);
    return EncodeDate(y, m, 1);
}
TDateTime FirstDayOfMonth(TDateTime dt) { return StartOfMonth(dt); }
// Whole days are counted as 1. 15 Feb 2024 goes to 15 Mar, then 1 Mar, and minus one day gives 29
// Feb 2024.
TDateTime LastDayOfMonth(TDateTime dt) { return StartOfMonth(IncMonth(dt, 1)) - 1; }

TDateTime AddHours(TDateTime dt, int64_t hours) {
    // The days are turned into hours and back in long double to keep the fraction precise. Adding
    // 36 hours to day 100.0 gives 101.5.
    return static_cast<double>((static_cast<long double>(dt) * 24 + static_cast<long double>(hours)) / 24);
}

std::string OnlyDigits(std::string_view text) {
    std::string r;
    for (char c : text)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

std::string RemoveAccents(std::string_view text) {
    // Built once, on the first call. Every byte maps to itself except the listed ranges, which map
    // to their base letter, so the length never changes.
    static const struct Table {
        char map[256];
        Table() {
            for (int i = 0; i < 256; ++i) map[i] = static_cast<char>(i);
            const struct { int from, to; char letter; } folds[] = {
                {0xC0, 0xC4, 'A'}, {0xC7, 0xC7, 'C'}, {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'}, {0xD1, 0xD1, 'N'},
                {0xD2, 0xD6, 'O'}, {0xD9, 0xDC, 'U'}, {0xE0, 0xE4, 'a'}, {0xE7, 0xE7, 'c'}, {0xE8, 0xEB, 'e'},
                {0xEC, 0xEF, 'i'}, {0xF1, 0xF1, 'n'}, {0xF2, 0xF6, 'o'}, {0xF9, 0xFC, 'u'}};
            for (const auto& f : folds)
                for (int c = f.from; c <= f.to; ++c) map[c] = f.letter;
        }
    } table;
    std::string r(text);
    // Through unsigned char, bytes above 127 index 128 to 255 instead of going negative.
    for (char& c : r) c = table.map[static_cast<unsigned char>(c)];
    return r;
}

// Example with 1.005 and 2 decimals: h = 0.005, the text "1.005" gives c = 0.0001, and the sum
// 1.0101 is cut to "1.01". The result is 10100, since the amount is the value times 10000.
Currency RoundToDecimals(long double value, int decimals) {
    const int sign = value >= 0 ? 1 : -1;
    const long double x = std::fabs(value);
    // Half a unit of the last kept place: 0.005 for 2 decimals, 0.5 for 0.
    const long double h = 5.0L / std::pow(10.0L, decimals + 1);
    long double c = 0;
    const char sep = FormatSettings.DecimalSeparator;
    if (decimals > 0) {
        const std::string s = FloatToStr(static_cast<double>(x), sep);
        const int p = Pos(std::string(1, sep), s);
        // c sits one place past the last digit of x's text, and at least at decimals + 2. It lifts
        // a value stored just below its printed form, like 1.005, over the half.
        if (p > 0 && s.find('E') == std::string::npos) {
            int k = static_cast<int>(s.size()) - p + 1;
            if (k < decimals + 2) k = decimals + 2;
            c = 1.0L / std::pow(10.0L, k);
        }
    }
    // Truncating x + h at the wanted place rounds half away from zero; the sign is put back at the
    // end.
    const long double sum = x + h + c;
    std::string t = FloatToStr(static_cast<double>(sum), sep);
    long double cut;
    if (t.find('E') != std::string::npos) {
        // Too large or too small for the plain decimal text: cut numerically.
        const long double scale = std::pow(10.0L, decimals);
        cut = std::floor(sum * scale) / scale;
    } else {
        const int p = Pos(std::string(1, sep), t);
        // Keeps the separator and the first `decimals` characters after it, which truncates
        // without any further rounding.
        if (p > 0) t = Copy(t, 1, p + decimals);
        cut = StrToFloat(t, sep);
    }
    // Scaled by 10000 and rounded to the nearest integer to give the currency's fixed-point count.
    return static_cast<Currency>(std::llround(cut * sign * 10000.0L));
}

// ---- Temporary files ----
std::string GetTempDir() {
    std::string dir;
    const char* env = std::getenv("TMPDIR");
    struct stat st;
    // $TMPDIR is used only when it names an existing folder; an unset, empty or wrong value falls
    // back to /tmp.
    if (env && *env && stat(env, &st) == 0 && S_ISDIR(st.st_mode)) dir = env;
    else dir = "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

namespace {
// One private folder per base folder, shared by all threads under `lock` and removed when the
// process exits normally.
struct PrivateTempFolders {
    std::mutex lock;
    std::map<std::string, std::string> byBase;   // base folder -> private folder
    // The creating process; a forked child sees a different getpid() and treats the entries as its
    // parent's.
    pid_t owner = getpid();
    ~PrivateTempFolders() {
        if (getpid() != owner) return;   // a forked child leaves its parent's folders alone
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a static destructor.
        for (auto& [base, folder] : byBase) std::filesystem::remove_all(folder, ec);
    }
};
PrivateTempFolders& TempFolders() {
    // A function-local static, so it is built on first use and destroyed after main returns.
    static PrivateTempFolders folders;
    return folders;
}
// Shared by all threads; each increment is unique, so two threads never build the same name in one
// folder.
std::atomic<uint64_t> gTempCounter{0};
}  // namespace

std::string MakeTempFileName(const std::string& folder, const std::string& prefix,
                             const std::string& newExtension) {
    struct stat st;
    std::string base = folder;
    // An empty, missing or non-folder `folder` falls back to the system temporary folder.
    if (base.empty() || stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) base = GetTempDir();
    if (base.back() != '/') base += '/';

    std::string privateFolder;
    {
        PrivateTempFolders& folders = TempFolders();
        std::lock_guard<std::mutex> guard(folders.lock);
        // Inherited entries are forgotten, not deleted, so the child makes its own folder and
        // never removes its parent's.
        if (folders.owner != getpid()) {   // forked: the folders belong to the parent
            folders.byBase.clear();
            folders.owner = getpid();
        }
        auto it = folders.byBase.find(base);
        // A recorded folder that no longer exists is dropped, so a new one is made below.
        if (it != folders.byBase.end() && stat(it->second.c_str(), &st) != 0) {
            folders.byBase.erase(it);   // removed behind our back: make a new one
            it = folders.byBase.end();
        }
        if (it == folders.byBase.end()) {
            // mkdtemp replaces the six X characters and creates the folder with mode 0700. The
            // "kiv<pid>-" shape is what PrivateFolderOwnerPid later parses.
            std::string templ = base + "kiv" + std::to_string(getpid()) + "-XXXXXX";
            if (!mkdtemp(templ.data()))
                throw EInOutError("Não foi possível criar a pasta temporária em \"" + base + "\": " +
                                  std::strerror(errno));
            it = folders.byBase.emplace(base, templ + "/").first;
        }
        privateFolder = it->second;
    }
    // At most three characters of the prefix; the same stem is rebuilt by RemoveStaleTempFiles.
    const std::string stem = prefix.substr(0, std::min<size_t>(3, prefix.size()));
    const std::string ext = newExtension.empty() ? std::string(".tmp") : newExtension;
    while (true) {
        char hex[24];
        // Upper-case hex, as IsStaleName requires. With prefix "report" and counter 26 the name
        // ends "rep1A.tmp".
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(++gTempCounter));
        std::string name = privateFolder + stem + hex + ext;
        // lstat also counts a dangling link as taken; the loop moves on to the next counter value
        // until no entry of that name exists.
        if (lstat(name.c_str(), &st) != 0) return name;
    }
}

namespace {

bool IsUpperHex(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// "kiv" + decimal pid + "-" + six characters: the pid, else 0.
pid_t PrivateFolderOwnerPid(std::string_view name) {
    if (name.substr(0, 3) != "kiv") return 0;
    const size_t dash = name.find('-', 3);
    // The pid must have 1 to 9 digits, so it always fits in pid_t, and exactly six characters must
    // follow the dash. "kiv4321-a1B2c3" gives 4321.
    if (dash == std::string_view::npos || dash == 3 || dash > 3 + 9 || name.size() != dash + 7) return 0;
    pid_t pid = 0;
    for (size_t i = 3; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Signal 0 only tests for the process. EPERM means it exists under another user, so it still
// counts as running.
bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// prefix + hex + extension, or that followed by "." and six characters.
bool IsStaleName(std::string_view name, std::string_view prefix, std::string_view extension) {
    // The name must be longer than the prefix, so the prefix alone never matches.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    std::string_view rest = name.substr(prefix.size());
    const size_t ext = rest.find(extension);
    // An empty extension matches nothing, and the part before the extension must be non-empty
    // upper-case hex.
    if (extension.empty() || ext == std::string_view::npos || !IsUpperHex(rest.substr(0, ext))) return false;
    rest = rest.substr(ext + extension.size());
    // With stem "rep" and ".tmp", "rep1A.tmp" and "rep1A.tmp.x1y2z3" match; "rep1a.tmp" and
    // "rep1A.tmp.bak" do not.
    return rest.empty() || (rest.size() == 7 && rest[0] == '.');
}

}  // namespace

int RemoveStaleTempFiles(const std::string& folder, const std::string& prefix, const std::string& extension) {
    std::string base = folder.empty() ? GetTempDir() : folder;
    if (base.empty()) return 0;
    if (base.back() != '/') base += '/';
    // The same three-character stem MakeTempFileName puts in front of its names.
    const std::string stem = prefix.substr(0, std::min<size_t>(3, prefix.size()));
    const uid_t me = geteuid();
    int removed = 0;
    DIR* top = opendir(base.c_str());
    if (!top) return 0;
    while (dirent* e = readdir(top)) {
        const pid_t pid = PrivateFolderOwnerPid(e->d_name);
        // Folders of this process or of any live process are skipped, including a pid that has
        // been reused by some other program.
        if (pid <= 0 || pid == getpid() || ProcessRuns(pid)) continue;
        const std::string dir = base + e->d_name;
        struct stat st;
        // lstat does not follow links, so a link named like a private folder is skipped, as is a
        // folder of another user.
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) continue;
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // The folder was opened without following a link: what is removed
        // below is removed from that folder, whatever its path names meanwhile.
        struct stat opened;
        // The opened folder must be the same object lstat checked. If the path was swapped between
        // the two calls, it is left alone.
        if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            close(fd);
            continue;
        }
        // On success the DIR takes over fd, so closedir below closes it and fd must not be closed
        // again.
        DIR* inner = fdopendir(fd);
        if (!inner) {
            close(fd);
            continue;
        }
        while (dirent* f = readdir(inner)) {
            if (!IsStaleName(f->d_name, stem, extension)) continue;
            struct stat fs;
            // Checked relative to the opened folder and without following links; only regular
            // files of this user go.
            if (fstatat(fd, f->d_name, &fs, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(fs.st_mode) || fs.st_uid != me)
                continue;
            if (unlinkat(fd, f->d_name, 0) == 0) ++removed;
        }
        closedir(inner);
        rmdir(dir.c_str());   // only succeeds when nothing else is left
    }
    closedir(top);
    return removed;
}

// ---- Processes ----
namespace {
// Guards gPump and gPumpThread together, so a reader never sees one without the other.
std::mutex gPumpLock;
std::thread::id gPumpThread;
std::function<void()> gPump;
// Read by every timed run at start and at each poll.
std::atomic<bool> gStopRuns{false};
}  // namespace

void StopProgramRuns(bool stop) { gStopRuns = stop; }

bool ProgramRunsStopped() { return gStopRuns; }

void SetRunAndWaitEventPump(std::function<void()> pump) {
    std::lock_guard<std::mutex> guard(gPumpLock);
    gPump = std::move(pump);
    // An empty pump stores the default thread id, which matches no running thread, so no thread
    // pumps.
    gPumpThread = gPump ? std::this_thread::get_id() : std::thread::id();
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args,
               const std::string& workDir, const std::vector<std::string>& extraEnv) {
    // A time limit of 0 means no limit and no group of its own; the address-space limit defaults
    // to none.
    return RunAndWaitLimited(program, args, workDir, extraEnv, 0).ExitCode;
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

// posix_spawn cannot set a resource limit: the program is started by fork
// and exec, the child doing only async-signal-safe steps, as posix_spawn
// would: every signal blocked across the fork, the limit and the process
// group set, standard input from /dev/null, no descriptor but the standard
// ones kept, the working folder, signals back at their defaults and none
// blocked. A pipe closed by the exec tells the parent whether the program
// started. -1 when it did not (the child is reaped).
pid_t ForkWithAddressSpaceLimit(const char* program, char* const argv[], char* const envp[], const char* workDir,
                                bool ownGroup, uint64_t limit) {
    int status[2];
    // O_CLOEXEC makes a successful exec close the child's write end, so the parent reads
    // end-of-file.
    if (pipe2(status, O_CLOEXEC) != 0) return -1;
    sigset_t all, old;
    sigfillset(&all);
    // With every signal blocked, no inherited handler can run in the child before its dispositions
    // are reset below.
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t pid = fork();
    if (pid == 0) {
        int err = 0;
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        // Calls for SIGKILL and SIGSTOP fail and are ignored; every other signal returns to its
        // default.
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
        // Soft and hard limits are equal, so the program cannot raise its own limit.
        const struct rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (ownGroup && setpgid(0, 0) != 0) err = errno;
        if (!err && setrlimit(RLIMIT_AS, &rl) != 0) err = errno;
        if (!err) {
            const int in = open("/dev/null", O_RDONLY);
            if (in < 0 || dup2(in, STDIN_FILENO) < 0) err = errno;
            // When open already returned descriptor 0, it is left open as standard input.
            if (in > STDIN_FILENO) close(in);
        }
        // Everything past the standard descriptors closes at the exec,
        // the status pipe with it.
        if (!err && close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) err = errno;
        if (!err && workDir && chdir(workDir) != 0) err = errno;
        if (!err) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execvpe(program, argv, envp);
            err = errno;
        }
        // Reached only when a step or the exec failed; the errno is sent for the parent to notice.
        while (write(status[1], &err, sizeof err) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The parent's write end must close, or the read below would never see end-of-file after the
    // exec.
    close(status[1]);
    if (pid < 0) {
        close(status[0]);
        return -1;
    }
    int err = 0;
    ssize_t n;
    while ((n = read(status[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(status[0]);
    // A full read means the child reported a failure; the child is then reaped so it leaves no
    // zombie.
    if (n == 0) return pid;   // the exec closed the pipe: the program runs
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

// The same start without a resource limit, by posix_spawn. -1 when the
// program did not start.
pid_t Spawn(const char* program, char* const argv[], char* const envp[], const char* workDir, bool ownGroup) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, and closefrom drops every descriptor from 3 up.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (workDir) posix_spawn_file_actions_addchdir_np(&actions, workDir);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The program starts with no signal blocked and every signal at its
    // default: the agent blocks SIGTERM/SIGINT/SIGHUP for its own handling,
    // and a child that inherited that could not be stopped by them.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    if (ownGroup) {
        // A group of its own, so that the program's own children go with it.
        flags |= POSIX_SPAWN_SETPGROUP;
        // Process group 0 makes the child's own pid its group id, which kill(-pid) in
        // RunAndWaitLimited relies on.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program, &actions, &attr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp returns an error number, not -1, so any non-zero result counts as a failed
    // start.
    return rc == 0 ? pid : -1;
}

}  // namespace

bool AddressSpaceLimitsApply() { return !kSanitizedBuild; }

TRunResult RunAndWaitLimited(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir, const std::vector<std::string>& extraEnv,
                             int64_t timeLimitMs, uint64_t addressSpaceLimit) {
    TRunResult result;
    // An empty program is never started; the default result carries ExitCode -1.
    if (program.empty()) return result;
    std::vector<char*> argv;
    // The pointers point into `program` and `args`, which outlive the child's start; const_cast
    // only fits exec's signature.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; e && *e; ++e) {
        std::string_view item(*e);
        const std::string_view name = item.substr(0, item.find('='));
        bool overridden = false;
        for (const auto& x : extraEnv)
            if (std::string_view(x).substr(0, x.find('=')) == name) overridden = true;
        if (!overridden) envStore.emplace_back(item);
    }
    for (const auto& x : extraEnv) envStore.push_back(x);
    std::vector<char*> envp;
    // envStore is complete before these pointers are taken, so no later growth can move the
    // strings.
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    struct stat st;
    // A workDir that does not exist or is not a folder leaves the child in the current folder.
    const bool inWorkDir = !workDir.empty() && stat(workDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const bool limited = timeLimitMs > 0;
    // A stopped timed run is never started; it returns Stopped with ExitCode -1.
    if (limited && gStopRuns) {
        result.Stopped = true;
        return result;
    }
    const char* dir = inWorkDir ? workDir.c_str() : nullptr;
    // A time limit alone makes the child a group leader. Fork and exec is used only when an
    // address-space limit is asked for and applies in this build.
    const pid_t pid = addressSpaceLimit > 0 && AddressSpaceLimitsApply()
                          ? ForkWithAddressSpaceLimit(program.c_str(), argv.data(), envp.data(), dir, limited,
                                                      addressSpaceLimit)
                          : Spawn(program.c_str(), argv.data(), envp.data(), dir, limited);
    if (pid < 0) return result;

    std::function<void()> pump;
    {
        std::lock_guard<std::mutex> guard(gPumpLock);
        // The pump is copied under the lock and called without it. It runs only on the thread that
        // registered it.
        if (gPumpThread == std::this_thread::get_id()) pump = gPump;
    }
    // Only compared when there is a limit; without one the deadline is simply the current time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limited ? timeLimitMs : 0);
    int status = 0;
    if (pump || limited) {
        auto pause = std::chrono::milliseconds(1);
        while (true) {
            // With WNOHANG, waitpid returns 0 while the child still runs.
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) break;
            // A wait error other than EINTR returns ExitCode -1 without killing the child.
            if (r < 0 && errno != EINTR) return result;
            const bool stopped = limited && gStopRuns;
            if (stopped || (limited && std::chrono::steady_clock::now() >= deadline)) {
                // The negative pid reaches the whole group, so the program's own children die with
                // it.
                kill(-pid, SIGKILL);
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                (stopped ? result.Stopped : result.TimedOut) = true;
                return result;
            }
            if (pump) pump();
            std::this_thread::sleep_for(pause);
            // The pause doubles, as 1, 2, 4, 8 ms, then stays at 10 ms, so short runs end quickly
            // without busy polling.
            pause = std::min(pause * 2, std::chrono::milliseconds(10));
        }
    } else {
        // Without pump or limit a blocking wait is used, retried only on EINTR.
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return result;
        }
    }
    if (WIFEXITED(status)) {
        result.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Signal = WTERMSIG(status);
        // A program killed by SIGKILL (9) gives Signal 9 and ExitCode 137.
        result.ExitCode = 128 + result.Signal;
    }
    return result;
}
