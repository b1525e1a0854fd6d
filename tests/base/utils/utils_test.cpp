/*
 * Tests the general utilities in three groups. The first covers check digits of CPF, CNPJ, CEI and
 * PIS numbers with the rebuilt correct form, plus zero padding, digit filtering and accent
 * removal. The second covers decimal rounding, date texts and month bounds, and the exception
 * helpers. The third covers running external programs: exit codes, working folder, arguments,
 * environment, time and address-space limits, stop requests and an event pump. Private temporary
 * names and the cleanup of files left by ended processes are tested too. Tests that run programs
 * get a fresh folder named after the process id and the test, removed afterwards.
 */
#include "KivUtils.h"

#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <memory>
#include <set>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(CheckDigits, CpfTable) {
    struct Case { const char* text; bool valid; const char* rebuilt; };
    const Case cases[] = {
        {"52998224725", true, "52998224725"}, {"11144477735", true, "11144477735"},
        {"52998224724", false, "52998224725"}, {"", true, ""},
        {"00000000000", true, "00000000000"}, {"11111111111", true, "11111111111"},
        {"529982247", false, nullptr}, {"5299822472", false, nullptr}, {"529982247250", false, "52998224725"},
        {"529.982.247-25", false, nullptr},
    };
    // rebuilt starts as junk so the checks show it is overwritten. A wrong last digit is invalid
    // yet rebuilt correctly; empty text and repeated digits pass; 12 characters are invalid but
    // rebuilt from the leading digits; punctuation makes the text invalid.
    for (const auto& c : cases) {
        std::string rebuilt = "junk";
        EXPECT_EQ(CheckCPF(c.text, rebuilt), c.valid) << c.text;
        if (c.rebuilt) {
            EXPECT_EQ(rebuilt, c.rebuilt) << c.text;
        }
    }
}

TEST(CheckDigits, CnpjTable) {
    struct Case { const char* text; bool valid; const char* rebuilt; };
    const Case cases[] = {
        {"11222333000181", true, "11222333000181"}, {"11222333000182", false, "11222333000181"},
        {"12ABC34501DE35", true, "12ABC34501DE35"}, {"12abc34501de35", true, "12ABC34501DE35"},
        {"12ABC34501DE36", false, "12ABC34501DE35"},
        {"1122233300018", false, "11222333000181"},   // 13 characters: rebuilt all the same
        {"11222333000", false, ""}, {"", false, ""}, {"11.222.333/0001-81", false, nullptr},
        {"00000000000000", true, "00000000000000"},
    };
    // Letters are accepted and upper-cased in the rebuilt form; 13 characters are still rebuilt,
    // 11 give an empty rebuilt text, and empty text is invalid here, unlike CheckCPF.
    for (const auto& c : cases) {
        std::string rebuilt = "junk";
        EXPECT_EQ(CheckCNPJ(c.text, rebuilt), c.valid) << c.text;
        if (c.rebuilt) {
            EXPECT_EQ(rebuilt, c.rebuilt) << c.text;
        }
    }
    // Digits and capital letters count as their character code minus that of '0', so 'A' is 65 -
    // 48 = 17 and 'Z' is 42; lower case and other signs count 0.
    EXPECT_EQ(CharValue36('0'), 0);
    EXPECT_EQ(CharValue36('9'), 9);
    EXPECT_EQ(CharValue36('A'), 17);
    EXPECT_EQ(CharValue36('Z'), 42);
    EXPECT_EQ(CharValue36('a'), 0);
    EXPECT_EQ(CharValue36('-'), 0);
    EXPECT_EQ(CnpjCheckDigit(2), 9);     // 20 mod 11
    EXPECT_EQ(CnpjCheckDigit(10), 1);    // 100 mod 11 = 1
    EXPECT_EQ(CnpjCheckDigit(12), 0);    // 120 mod 11 = 10 -> 0
}

TEST(CheckDigits, CeiAndPis) {
    std::string rebuilt;
    // A valid number rebuilds to itself.
    EXPECT_TRUE(CheckCEI("736819303644", rebuilt));
    EXPECT_EQ(rebuilt, "736819303644");
    EXPECT_TRUE(CheckCEI("239232216975", rebuilt));   // sum ends in 87: 8 + 7 = 15, u = 5
    EXPECT_FALSE(CheckCEI("239232216974", rebuilt));
    EXPECT_EQ(rebuilt, "239232216975");
    EXPECT_TRUE(CheckCEI("548145421240", rebuilt));
    // Eleven digits are too short: invalid, with rebuilt emptied.
    EXPECT_FALSE(CheckCEI("73681930364", rebuilt));
    EXPECT_EQ(rebuilt, "");
    // A non-digit throws instead of returning false, unlike CheckPIS below, where a letter counts
    // as 0.
    EXPECT_THROW(CheckCEI("73681930364X", rebuilt), EConvertError);

    EXPECT_TRUE(CheckPIS("45474855457", rebuilt));
    EXPECT_EQ(rebuilt, "45474855457");
    EXPECT_FALSE(CheckPIS("45474855450", rebuilt));
    EXPECT_TRUE(CheckPIS("94580730210", rebuilt));
    EXPECT_TRUE(CheckPIS("9458073021X", rebuilt));    // a letter counts 0: valid when the digit is 0
    EXPECT_FALSE(CheckPIS("4547485545X", rebuilt));
    // Ten digits: invalid, with rebuilt left empty.
    EXPECT_FALSE(CheckPIS("4547485545", rebuilt));
    EXPECT_EQ(rebuilt, "");
}

TEST(BaseRoutines, ZeroPadOnlyDigitsAccents) {
    // The width counts digits only; the minus sign goes before the padding and longer numbers are
    // not cut.
    EXPECT_EQ(ZeroPadInt(42, 5), "00042");
    EXPECT_EQ(ZeroPadInt(-42, 5), "-00042");
    EXPECT_EQ(ZeroPadInt(123456, 3), "123456");
    // Text that is not a whole number gives 0 instead of throwing.
    EXPECT_EQ(StrToIntOrZero("x1"), 0);
    EXPECT_EQ(StrToIntOrZero("-7"), -7);
    // Only 0-9 are kept, so the superscript two is dropped as well.
    EXPECT_EQ(OnlyDigits("11.222.333/0001-81 ²"), "11222333000181");
    EXPECT_EQ(OnlyDigits(""), "");
    const std::string in = "ÀÁÂÃÄ Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ àáâãä ç èéêë ìíîï ñ òóôõö ùúûü ÅåØøÝýÿÆæß";
    const std::string out = "AAAAA C EEEE IIII N OOOOO UUUU aaaaa c eeee iiii n ooooo uuuu ÅåØøÝýÿÆæß";
    // Each accented letter becomes one plain letter, and the equal sizes show the replacement is
    // byte for byte; letters outside this set, such as Å, Ø or ß, stay as they are.
    EXPECT_EQ(RemoveAccents(in), out);
    EXPECT_EQ(RemoveAccents(in).size(), in.size());
}

TEST(BaseRoutines, RoundToDecimals) {
    struct Case { long double v; int n; Currency expected; };
    const Case cases[] = {
        {2.345L, 2, 23500}, {-2.345L, 2, -23500}, {2.3449L, 2, 23400}, {1.005L, 2, 10100}, {7, 2, 70000},
        {-0.005L, 2, -100}, {0, 2, 0}, {0.004999L, 2, 0}, {1234.5678L, 2, 12345700}, {2.5L, 0, 30000},
        {0.125L, 2, 1300}, {19.99L, 2, 199900}, {1.23456L, 3, 12350},
    };
    // Currency holds the value times 10000, as 7 -> 70000 shows. Halves round away from zero:
    // 2.345 gives 23500 and -2.345 gives -23500. 0.125 gives 0.13, not the even 0.12, and 1.005
    // reaches 1.01 although it has no exact binary form.
    for (const auto& c : cases) EXPECT_EQ(RoundToDecimals(c.v, c.n), c.expected) << static_cast<double>(c.v) << " " << c.n;
}

TEST(BaseRoutines, DateTextsAndMonths) {
    // The fixed clock supplies the year for kind 2 texts that give only day and month.
    Clock::SetFixed(EncodeDateTime(2024, 6, 15, 10, 0, 0, 0));
    struct Case { const char* text; int kind; bool valid; };
    const Case cases[] = {
        {"31/02/2024", 0, false}, {"31/02/2024", 1, true}, {"31/02/2024", 3, true}, {"", 3, true},
        {"29/02/2024", 0, true}, {"29/02/2023", 0, false}, {"xx/13/2024", 1, false}, {"", 0, false},
        {"29/02", 2, true}, {"30/02/1999", 2, false}, {"15/06/2024", 2, true}, {"15-06-2024", 0, false},
    };
    // As the cases show, kind 0 needs a real date in dd/mm/yyyy with slashes, kind 1 accepts 31/02
    // but not xx/13, kind 3 also accepts empty text, and kind 2 takes day and month alone or a
    // full date.
    for (const auto& c : cases) EXPECT_EQ(IsValidDateText(c.text, c.kind), c.valid) << c.text << " " << c.kind;
    Clock::SetFixed(EncodeDateTime(2023, 6, 15, 10, 0, 0, 0));
    // With the clock in 2023, 29/02 is no real date, so kind 2 checks against the current year.
    EXPECT_FALSE(IsValidDateText("29/02", 2));
    Clock::Reset();

    // The time of day is dropped: the result is midnight of the last day, with leap years counted.
    EXPECT_EQ(LastDayOfMonth(EncodeDateTime(2024, 2, 10, 15, 30, 0, 0)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(LastDayOfMonth(EncodeDate(2023, 12, 31)), EncodeDate(2023, 12, 31));
    EXPECT_EQ(LastDayOfMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 1, 31));
    EXPECT_EQ(FirstDayOfMonth(EncodeDateTime(2024, 2, 10, 15, 30, 0, 0)), EncodeDate(2024, 2, 1));
    EXPECT_EQ(StartOfMonth(EncodeDate(2024, 12, 31)), EncodeDate(2024, 12, 1));
    // AddHours crosses day, month and year edges both ways: 02:00 on 1 March 2024 minus 4 hours is
    // 22:00 on 29 February.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", AddHours(EncodeDateTime(2024, 3, 1, 2, 0, 0, 0), -4)),
              "2024-02-29 22:00");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", AddHours(EncodeDateTime(2024, 12, 31, 23, 0, 0, 0), 25)),
              "2025-01-02 00:00");
}

TEST(BaseRoutines, RaiseKivException) {
    try {
        // Without a type argument the helper throws EKivException carrying the given message.
        RaiseKivException("falhou");
    } catch (const EKivException& e) {
        EXPECT_EQ(e.Message, "falhou");
    }
    // The template argument picks the exception type thrown.
    EXPECT_THROW(RaiseKivException<EConvertError>("x"), EConvertError);
    try {
        // The format takes a list of mixed arguments, and what() returns the formatted message.
        RaiseKivExceptionFmt("Linha %d: %s", {3, "erro"});
    } catch (const EKivException& e) {
        EXPECT_STREQ(e.what(), "Linha 3: erro");
    }
    // EFOpenError is caught as EInOutError, so it derives from it.
    EXPECT_THROW(RaiseKivExceptionFmt<EFOpenError>("%s", {"a"}), EInOutError);
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the process id and the test name so runs and tests do not share a folder;
        // anything left by an earlier run is removed first.
        dir = fs::temp_directory_path() / ("kivutils_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

using RunAndWaitTest = TempFolder;

TEST_F(RunAndWaitTest, ExitCodesFoldersAndArguments) {
    // Exit codes come back as they are; a program ended by a signal gives 128 plus the signal
    // number; a program that cannot start, by path, by search or with an empty name, gives -1.
    EXPECT_EQ(RunAndWait("true", {}, ""), 0);
    EXPECT_EQ(RunAndWait("false", {}, ""), 1);
    EXPECT_EQ(RunAndWait("sh", {"-c", "exit 42"}, ""), 42);
    EXPECT_EQ(RunAndWait("sh", {"-c", "kill -TERM $$"}, ""), 128 + 15);
    EXPECT_EQ(RunAndWait("/no/such/program", {}, ""), -1);
    EXPECT_EQ(RunAndWait("no-such-program-kiv", {}, ""), -1);
    EXPECT_EQ(RunAndWait("", {}, ""), -1);

    // The working folder when it exists, else the caller's current folder.
    const std::string out = dir + "/pwd.txt";
    // The output path goes in as $1 after the "sh" placed as $0, so the script text needs no
    // quoting of the path.
    ASSERT_EQ(RunAndWait("sh", {"-c", "pwd > \"$1\"", "sh", out}, dir), 0);
    std::ifstream f(out);
    std::string line;
    std::getline(f, line);
    // canonical resolves links in the temp path so both names compare equal.
    EXPECT_EQ(fs::canonical(line), fs::canonical(dir));
    ASSERT_EQ(RunAndWait("sh", {"-c", "pwd > \"$1\"", "sh", out}, dir + "/missing"), 0);
    std::ifstream f2(out);
    std::getline(f2, line);
    EXPECT_EQ(fs::canonical(line), fs::current_path());

    // Arguments reach the program as they are: no shell splits or expands them.
    const std::string odd = dir + "/a b; $(touch x) 'q\".txt";
    // A shell would split this name at the space and run touch x; only one file with the whole
    // name appears.
    EXPECT_EQ(RunAndWait("touch", {odd}, dir), 0);
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_FALSE(fs::exists(dir + "/x"));

    // Extra entries are added to the environment, and one for a variable already set, HOME here,
    // replaces its value.
    EXPECT_EQ(RunAndWait("sh", {"-c", "test \"$KIV_X\" = 1"}, "", {"KIV_X=1"}), 0);
    EXPECT_EQ(RunAndWait("sh", {"-c", "test \"$HOME\" = /y"}, "", {"HOME=/y"}), 0);
}

namespace {

// The agent blocks the stop signals on its own threads and may ignore
// others; a program it runs must still be stoppable by them. While this
// object lives, SIGTERM is blocked on the calling thread and SIGHUP ignored.
class TStopSignalsHeld {
public:
    // Blocks SIGTERM on this thread only and sets SIGHUP to be ignored for the whole process,
    // saving both previous states.
    TStopSignalsHeld() {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop, &oldMask_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGHUP, &ignore, &oldHup_);
    }
    // Restores the handler and then the mask, the reverse of the constructor.
    ~TStopSignalsHeld() {
        sigaction(SIGHUP, &oldHup_, nullptr);
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    // Copying is disabled so the saved state is restored only once.
    TStopSignalsHeld(const TStopSignalsHeld&) = delete;
    TStopSignalsHeld& operator=(const TStopSignalsHeld&) = delete;

private:
    // The signal mask from before construction.
    sigset_t oldMask_;
    // The SIGHUP action from before construction.
    struct sigaction oldHup_ {};
};

}  // namespace

TEST_F(RunAndWaitTest, ProgramStartsWithNoSignalBlockedOrIgnored) {
    int term = 0, hup = 0;
    {
        TStopSignalsHeld held;
        // Each shell signals itself; if the signal stayed blocked or ignored in the child, sh
        // would sleep 5 s and exit 0 instead of dying by the signal.
        term = RunAndWait("sh", {"-c", "kill -TERM $$; sleep 5"}, "");
        hup = RunAndWait("sh", {"-c", "kill -HUP $$; sleep 5"}, "");
    }
    EXPECT_EQ(term, 128 + SIGTERM);
    EXPECT_EQ(hup, 128 + SIGHUP);
}

namespace {

// Whether the process has ended: gone, or a zombie no one has reaped yet.
bool ProcessEnded(pid_t pid) {
    // A missing /proc entry means the process is gone and counts as ended.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    // The state letter follows the last ')' and a space, since the name in parentheses may itself
    // hold ')'; e.g. in '1234 (sleep) Z 1 ...' the ')' is at index 11 and 'Z' at 13.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

}  // namespace

TEST_F(RunAndWaitTest, TimeLimitKillsTheProgramAndItsGroup) {
    // A stand-in that hangs, with a child of its own in its process group;
    // the limit is tiny so that the test takes no time.
    const std::string pidFile = dir + "/child.pid";
    const auto start = std::chrono::steady_clock::now();
    // The shell backgrounds sleep 30, writes its pid to the file given as $1 and waits; the 200 ms
    // limit ends the run long before.
    const TRunResult hung = RunAndWaitLimited(
        "sh", {"-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", pidFile}, "", {}, 200);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(hung.TimedOut);
    // A timed-out run reports -1 rather than an exit code built from the signal.
    EXPECT_EQ(hung.ExitCode, -1);
    EXPECT_LT(waited, std::chrono::seconds(20));   // not the 30 s of the stand-in
    std::ifstream f(pidFile);
    pid_t child = 0;
    ASSERT_TRUE(f >> child);
    // Polls for up to 200 × 10 ms = 2 s, since the grandchild's end is not immediate after the
    // kill.
    for (int i = 0; i < 200 && !ProcessEnded(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ProcessEnded(child)) << "the program's own child outlived it";

    // Within the limit, or with none, the exit code comes back as RunAndWait gives it.
    const struct { const char* script; int64_t limitMs; int exitCode; } cases[] = {
        {"exit 7", 60000, 7},
        {"kill -TERM $$", 60000, 128 + 15},
        {"sleep 0.05; exit 3", 0, 3},
        {"exit 5", -1, 5},
    };
    // A limit of 0 or below means no limit: the 50 ms sleep under limit 0 still finishes with its
    // own code.
    for (const auto& c : cases) {
        const TRunResult r = RunAndWaitLimited("sh", {"-c", c.script}, "", {}, c.limitMs);
        EXPECT_FALSE(r.TimedOut) << c.script;
        EXPECT_EQ(r.ExitCode, c.exitCode) << c.script;
    }
    // A program that cannot start gives -1 here as with RunAndWait.
    EXPECT_EQ(RunAndWaitLimited("/no/such/program", {}, "", {}, 1000).ExitCode, -1);
}

// A program that is ending ends the limited runs under way at once (their
// group killed) and starts no more; runs without a limit are not touched.
TEST_F(RunAndWaitTest, StoppedRunsEndAtOnceAndNoneStarts) {
    const std::string pidFile = dir + "/child.pid";
    // Stops after 300 ms, while the run below is still waiting within its 60 s limit.
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        StopProgramRuns(true);
    });
    const auto start = std::chrono::steady_clock::now();
    const TRunResult r = RunAndWaitLimited(
        "sh", {"-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", pidFile}, "", {}, 60000);
    const auto waited = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_TRUE(r.Stopped);
    EXPECT_FALSE(r.TimedOut);
    // A stopped run is marked Stopped, not TimedOut, and gives -1.
    EXPECT_EQ(r.ExitCode, -1);
    EXPECT_LT(waited, std::chrono::seconds(10));
    std::ifstream f(pidFile);
    pid_t child = 0;
    ASSERT_TRUE(f >> child);
    for (int i = 0; i < 200 && !ProcessEnded(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ProcessEnded(child)) << "the program's own child outlived it";

    const std::string marker = dir + "/started";
    // With stopping on, a new limited run returns Stopped at once and the program is never
    // started, as the marker check after re-enabling shows.
    const TRunResult none = RunAndWaitLimited("sh", {"-c", "touch \"$1\"", "sh", marker}, "", {}, 60000);
    EXPECT_TRUE(none.Stopped);
    // Runs without a limit are still started and return their code.
    EXPECT_EQ(RunAndWait("sh", {"-c", "exit 4"}, ""), 4);
    // Stopping is process-wide state, so it is switched off again before any later run, in this
    // test or another.
    StopProgramRuns(false);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(RunAndWaitLimited("sh", {"-c", "exit 3"}, "", {}, 60000).ExitCode, 3);
}

TEST_F(RunAndWaitTest, AddressSpaceLimitIsTheProgramsOwn) {
    if (!AddressSpaceLimitsApply()) GTEST_SKIP() << "a sanitizer build reserves more address space than any limit";
    // 64 MiB is 67108864 bytes; ulimit -v reports kibibytes, so the shell expects 65536.
    const uint64_t limit = uint64_t{64} << 20;
    struct rlimit before {}, after {};
    getrlimit(RLIMIT_AS, &before);
    // The program and its children see the limit; an allocation past it
    // fails there, and the same allocation without it succeeds.
    EXPECT_EQ(RunAndWaitLimited("sh", {"-c", "test \"$(ulimit -v)\" = 65536"}, "", {}, 0, limit).ExitCode, 0);
    const std::vector<std::string> alloc = {"bs=100M", "count=1", "if=/dev/zero", "of=/dev/null", "status=none"};
    // dd needs a 100 MiB buffer, over the 64 MiB limit, so it fails; with 0 no memory limit is set
    // and the same dd succeeds.
    EXPECT_NE(RunAndWaitLimited("dd", alloc, "", {}, 0, limit).ExitCode, 0);
    EXPECT_EQ(RunAndWaitLimited("dd", alloc, "", {}, 0, 0).ExitCode, 0);
    getrlimit(RLIMIT_AS, &after);
    // The limit applies only in the child: the caller's own RLIMIT_AS is unchanged.
    EXPECT_EQ(after.rlim_cur, before.rlim_cur);

    // Started that way, the program gets what RunAndWait gives it: its exit
    // code or signal, the working folder, the environment, standard input
    // from /dev/null, no other descriptor, no signal blocked or ignored.
    const int leaked = open("/dev/null", O_RDONLY);   // without close-on-exec
    ASSERT_GE(leaked, 3);
    // Held through a pointer so the blocked and ignored signals can be released right after the
    // loop.
    auto held = std::make_unique<TStopSignalsHeld>();
    const std::string leakedFd = "/proc/self/fd/" + std::to_string(leaked);
    const struct {
        std::string script;
        int exitCode;
        int signal;
    } cases[] = {
        {"exit 7", 7, 0},
        {"kill -TERM $$; sleep 5", 128 + SIGTERM, SIGTERM},
        {"kill -HUP $$; sleep 5", 128 + SIGHUP, SIGHUP},
        {"test \"$(pwd)\" = \"" + fs::canonical(dir).string() + "\"", 0, 0},
        {"test \"$KIV_X\" = 1", 0, 0},
        {"test -z \"$(cat)\"", 0, 0},
        {"test ! -e " + leakedFd, 0, 0},
    };
    for (const auto& c : cases) {
        // Every case goes through the limited path with a working folder, an extra variable, a
        // time limit and the memory limit; Signal is the terminating signal, or 0 on a normal
        // exit.
        const TRunResult r = RunAndWaitLimited("sh", {"-c", c.script}, dir, {"KIV_X=1"}, 60000, limit);
        EXPECT_EQ(r.ExitCode, c.exitCode) << c.script;
        EXPECT_EQ(r.Signal, c.signal) << c.script;
        EXPECT_FALSE(r.TimedOut) << c.script;
    }
    held.reset();
    close(leaked);
    EXPECT_EQ(RunAndWaitLimited("/no/such/program", {}, "", {}, 1000, limit).ExitCode, -1);
    EXPECT_EQ(RunAndWaitLimited("no-such-program-kiv", {}, "", {}, 0, limit).ExitCode, -1);

    // The time limit still takes the program's whole group.
    const std::string pidFile = dir + "/child.pid";
    // Even with both limits set, the timeout still ends the backgrounded sleep of the program's
    // group.
    const TRunResult hung =
        RunAndWaitLimited("sh", {"-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", pidFile}, "", {}, 200, limit);
    EXPECT_TRUE(hung.TimedOut);
    std::ifstream f(pidFile);
    pid_t child = 0;
    ASSERT_TRUE(f >> child);
    for (int i = 0; i < 200 && !ProcessEnded(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ProcessEnded(child)) << "the program's own child outlived it";
}

TEST(RunAndWaitPump, LimitedRunOnTheRegisteredThreadKeepsProcessingEvents) {
    int pumped = 0;
    // The pump is tied to the calling thread; while a run waits on that thread it is called
    // repeatedly, here more than twice within 150 ms.
    SetRunAndWaitEventPump([&pumped] { ++pumped; });
    const TRunResult r = RunAndWaitLimited("sleep", {"30"}, "", {}, 150);
    // Unregistered before the checks so later waits do not call this lambda, which refers to a
    // local.
    SetRunAndWaitEventPump(nullptr);
    EXPECT_TRUE(r.TimedOut);
    EXPECT_GT(pumped, 2);
}

TEST(RunAndWaitPump, RegisteredThreadKeepsProcessingEvents) {
    int pumped = 0;
    SetRunAndWaitEventPump([&pumped] { ++pumped; });
    int otherPumped = -1;
    std::thread other([&] {
        const int before = pumped;
        // This thread did not register the pump, so its wait calls it not at all.
        EXPECT_EQ(RunAndWait("sh", {"-c", "sleep 0.1; exit 3"}, ""), 3);   // another thread waits plainly
        otherPumped = pumped - before;
    });
    other.join();
    EXPECT_EQ(otherPumped, 0);
    EXPECT_EQ(RunAndWait("sh", {"-c", "sleep 0.2; exit 4"}, ""), 4);
    EXPECT_GT(pumped, 2);
    SetRunAndWaitEventPump(nullptr);
    pumped = 0;
    // After unregistering with nullptr, waits call nothing.
    EXPECT_EQ(RunAndWait("true", {}, ""), 0);
    EXPECT_EQ(pumped, 0);
}

using TempNames = TempFolder;

TEST_F(TempNames, UniqueAcrossThreadsPrivateAndNothingLeft) {
    const std::string tempDir = GetTempDir();
    EXPECT_EQ(tempDir.back(), '/');
    const std::string name = MakeTempFileName("", "qelxyz", ".txt");
    EXPECT_EQ(name.rfind(tempDir, 0), 0u) << name;
    EXPECT_EQ(fs::path(name).extension(), ".txt");
    // Only the first three characters of the prefix are used: the name starts with qel but not
    // with qelx.
    EXPECT_EQ(fs::path(name).filename().string().rfind("qel", 0), 0u);
    EXPECT_NE(fs::path(name).filename().string().rfind("qelx", 0), 0u);
    // Only a name is made; no file exists yet.
    EXPECT_FALSE(fs::exists(name));
    struct stat st;
    ASSERT_EQ(stat(fs::path(name).parent_path().c_str(), &st), 0);
    // The name's folder is a private one with owner-only access.
    EXPECT_EQ(st.st_mode & 0777, 0700);
    // An empty extension becomes .tmp.
    EXPECT_EQ(fs::path(MakeTempFileName("", "a", "")).extension(), ".tmp");

    const std::string inFolder = MakeTempFileName(dir, "qel", ".txt");
    EXPECT_EQ(inFolder.rfind(dir + "/", 0), 0u);
    // A folder that does not exist falls back to the temp folder.
    EXPECT_EQ(MakeTempFileName(dir + "/missing", "qel", ".txt").rfind(tempDir, 0), 0u);

    std::vector<std::vector<std::string>> names(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                names[t].push_back(MakeTempFileName("", "qel", ".txt"));
                // Creating each file while names are still being made checks that names stay
                // unique with earlier ones on disk.
                std::ofstream(names[t].back()) << "x";   // a running OCR writes the file
            }
        });
    for (auto& th : threads) th.join();
    std::set<std::string> all;
    for (auto& v : names) all.insert(v.begin(), v.end());
    // 8 × 200 = 1600 names, with none repeated.
    EXPECT_EQ(all.size(), 8u * 200u);
    for (const auto& n : all) fs::remove(n);
}

// A separate process: its private folders disappear when it ends.
TEST(TempNamesProcess, PrivateFolderRemovedAtExit) {
    // The probe carries the child's folder name back to the parent and is named with the parent's
    // pid.
    const std::string probe = fs::temp_directory_path() / ("kivprobe_" + std::to_string(getpid()));
    fs::remove(probe);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string n = MakeTempFileName("", "qel", ".txt");
        std::ofstream(n) << "left behind by the OCR";
        std::ofstream(probe) << fs::path(n).parent_path().string();
        // std::exit, unlike _exit, runs the exit-time cleanup that removes the private folder.
        std::exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(probe);
    std::string folder;
    std::getline(in, folder);
    fs::remove(probe);
    ASSERT_FALSE(folder.empty());
    // The child has exited and been waited for, so its private folder must be gone.
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(TempFolder, StaleTempFilesOfEndedProcessesAreRemoved) {
    // A process that has ended: its pid is free (for a moment at least).
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    // Private folders are named kiv, the owning pid, a dash and six characters: one for the ended
    // pid, one for this live process, and one folder with another name.
    const std::string deadFolder = dir + "/kiv" + std::to_string(dead) + "-Ab12Cd";
    const std::string liveFolder = dir + "/kiv" + std::to_string(getpid()) + "-Zz99Yy";
    const std::string elsewhere = dir + "/elsewhere";
    for (const std::string& d : {deadFolder, liveFolder, elsewhere}) fs::create_directories(d);
    auto put = [](const std::string& path) { std::ofstream(path) << "CNPJ 12.345.678/0001-95"; };
    const struct { std::string path; bool removed; } files[] = {
        {deadFolder + "/qel1A.txt", true},             // an OCR output a killed run left
        {deadFolder + "/qel2.txt.xY7_aB", true},       // the OCR program's copy being written
        {deadFolder + "/qel1a.txt", false},            // not the name the program makes
        {deadFolder + "/qel.txt", false},
        {deadFolder + "/qel1A.txt.long-suffix", false},
        {deadFolder + "/other.txt", false},
        {deadFolder + "/qel3.tmp", false},
        {liveFolder + "/qel4.txt", false},              // this process's own, in use
        {elsewhere + "/qel5.txt", false},               // not a private folder
        {dir + "/qel6.txt", false},                     // loose in the folder
    };
    for (const auto& f : files) put(f.path);
    fs::create_directory(deadFolder + "/qel7.txt");    // a folder of that name stays
    // A link named like a private folder of an ended process is not followed.
    const std::string linked = dir + "/kiv" + std::to_string(dead) + "-Link00";
    fs::create_directory_symlink(elsewhere, linked);

    // As the cases show, only qel1A.txt and qel2.txt.xY7_aB match: the prefix, a middle such as
    // 1A, the extension, then optionally a six-character tail; the others differ in case, lack the
    // middle or have a longer tail.
    EXPECT_EQ(RemoveStaleTempFiles(dir, "qel", ".txt"), 2);
    for (const auto& f : files) EXPECT_EQ(fs::exists(f.path), !f.removed) << f.path;
    // The folder stays while anything else is in it.
    EXPECT_TRUE(fs::exists(deadFolder));   // still holds other files
    // The link is neither followed nor removed, so qel5.txt behind it survives.
    EXPECT_TRUE(fs::is_symlink(linked));

    // Emptied, the folder goes too.
    fs::remove(deadFolder + "/qel1a.txt");
    fs::remove(deadFolder + "/qel.txt");
    fs::remove(deadFolder + "/qel1A.txt.long-suffix");
    fs::remove(deadFolder + "/other.txt");
    fs::remove(deadFolder + "/qel3.tmp");
    fs::remove(deadFolder + "/qel7.txt");
    put(deadFolder + "/qelFF.txt");
    // With nothing else in the folder, the one file goes and then the folder; the count covers
    // files only.
    EXPECT_EQ(RemoveStaleTempFiles(dir, "qel", ".txt"), 1);
    EXPECT_FALSE(fs::exists(deadFolder));

    // Another user's folder and files are left alone (root alone can make them here).
    if (geteuid() != 0) return;
    const std::string theirs = dir + "/kiv" + std::to_string(dead) + "-Other1";
    fs::create_directory(theirs);
    put(theirs + "/qel8.txt");
    // Folder and file both belong to another uid.
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((theirs + "/qel8.txt").c_str(), 65534, 65534), 0);
    const std::string mixed = dir + "/kiv" + std::to_string(dead) + "-Mixed2";
    fs::create_directory(mixed);
    put(mixed + "/qel9.txt");
    // This folder is ours but its file is not, so the file stays as well.
    ASSERT_EQ(chown((mixed + "/qel9.txt").c_str(), 65534, 65534), 0);
    EXPECT_EQ(RemoveStaleTempFiles(dir, "qel", ".txt"), 0);
    EXPECT_TRUE(fs::exists(theirs + "/qel8.txt"));
    EXPECT_TRUE(fs::exists(mixed + "/qel9.txt"));
}
