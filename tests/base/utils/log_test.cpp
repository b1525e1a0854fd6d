/*
 * Exercises the log centre and a few program helpers. The log tests cover where the log folder and
 * file go and their permissions, the exact line format, starting over at 3000 lines, cleanup of
 * rotated files, writes from many threads, errors passed to the caller, and the monitor echo
 * through a sink, including a sink that calls back in. The fixture fixes the clock so every
 * timestamp is known in advance. It resets the clock and the program folder afterwards so later
 * tests see real values.
 */
#include "ControleUtils.h"
#include "KivDate.h"
#include "KivText.h"
#include "KivTypes.h"
#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LogCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every line written under this fixture carries 25/03/2024 14:05:09.042, which the
        // expected strings spell out.
        Clock::SetFixed(EncodeDateTime(2024, 3, 25, 14, 5, 9, 42));
    }
    void TearDown() override {
        Clock::Reset();
        // Empty text restores the real program folder, as IniComputerVersion checks.
        SetProgramFolder("");
    }
    // Reads the file back as a list of lines without their endings, so tests can count and compare
    // whole lines.
    std::vector<std::string> Lines(const std::string& file) {
        TStringList l;
        l.LoadFromFile(file);
        return l.Items();
    }
    TTestTempDir tmp;
    // tmp is declared first, so it exists before root is built from its path; the trailing slash
    // lets tests append names directly.
    std::string root = tmp.Path() + "/";
};

// Keeps every delivered line in order, so a test can compare the whole sequence.
struct RecordingSink : ILogMonitorSink {
    std::vector<std::string> lines;
    void DeliverLine(const std::string& line) override { lines.push_back(line); }
};

}  // namespace

TEST_F(LogCenterTest, LineFormatFolderAndOwnerOnly) {
    SetProgramFolder(root + "prog");
    // With no folder given, the log goes to Log/log.txt under the program folder, and that folder
    // is created at construction with owner-only access.
    TLogCenter log;
    EXPECT_EQ(log.FileName(), root + "prog/Log/log.txt");
    struct stat st;
    ASSERT_EQ(stat((root + "prog/Log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700);
    EXPECT_FALSE(fs::exists(log.FileName()));   // the first line creates the file
    log.WriteLog("Início");
    log.WriteLog("segunda");
    std::ifstream in(log.FileName(), std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), {});
    // Each line is the timestamp in brackets, a colon, the text and CRLF; the file is read in
    // binary so the CR is kept.
    EXPECT_EQ(raw, "[25/03/2024 - 14:05:09:042]:Início\r\n[25/03/2024 - 14:05:09:042]:segunda\r\n");
    ASSERT_EQ(stat(log.FileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST_F(LogCenterTest, StartsOverAtThreeThousandLines) {
    TLogCenter log(root);
    TStringList seed;
    // 2999 old lines: the write below makes 3000, which is still kept in place.
    for (int i = 0; i < 2999; ++i) seed.Add("old " + IntToStr(i));
    seed.SaveToFile(log.FileName());
    log.WriteLog("line 3000");
    auto lines = Lines(log.FileName());
    ASSERT_EQ(lines.size(), 3000u);
    EXPECT_EQ(lines.back(), "[25/03/2024 - 14:05:09:042]:line 3000");
    // The file now holds 3000 lines, so this write renames it aside, starts a new file holding
    // only this line and removes the renamed copy.
    log.WriteLog("fresh");
    EXPECT_EQ(Lines(log.FileName()), std::vector<std::string>{"[25/03/2024 - 14:05:09:042]:fresh"});
    for (const auto& e : fs::directory_iterator(root + "Log"))
        EXPECT_EQ(e.path().filename(), "log.txt");   // nothing rotated is left behind
}

TEST_F(LogCenterTest, FailedStartOverKeepsLinesAndSaysSo) {
    TLogCenter log(root);
    TStringList seed;
    for (int i = 0; i < 3000; ++i) seed.Add("old");
    seed.SaveToFile(log.FileName());
    // A folder in the way of the rotated name makes the rename fail (for root too).
    fs::create_directories(root + "Log/log.txt.1/sub");
    // The notice is appended straight after the text on the same line, and the 3000 old lines
    // stay, giving 3001.
    log.WriteLog("x");
    auto lines = Lines(log.FileName());
    ASSERT_EQ(lines.size(), 3001u);
    EXPECT_EQ(lines.back(),
              "[25/03/2024 - 14:05:09:042]:xNão foi possível renomear o arquivo. O limite de linhas no arquivo de "
              "log é 3000. Se você leu este log, verifique se a pasta possui permissões para renomear o arquivo.");
}

TEST_F(LogCenterTest, RotatedFilesCleanedUp) {
    TLogCenter log(root);
    const std::map<std::string, bool> files = {
        {"log.txt.1", false}, {"log.txt.2", false}, {"log.txt.9999", false}, {"log.txt.10000", false},
        {"log.txt.10001", true}, {"log.txt.01", true}, {"log.txt.0", true}, {"log.txt.x", true}, {"log.txt.", true},
        {"other.txt.1", true}};
    for (const auto& [name, stays] : files) std::ofstream(root + "Log/" + name) << "x";
    // A single write with no rotation due still removes log.txt.N for N from 1 to 10000 written
    // without leading zeros; other suffixes, larger numbers and other names stay.
    log.WriteLog("x");
    for (const auto& [name, stays] : files) EXPECT_EQ(fs::exists(root + "Log/" + name), stays) << name;
}

TEST_F(LogCenterTest, EightThreadsLoseAndInterleaveNothing) {
    // The real clock here, so lines from different moments interleave as they would in use.
    Clock::Reset();
    TLogCenter log(root);
    constexpr int kThreads = 8, kLines = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) log.WriteLog("t" + IntToStr(t) + " n" + IntToStr(i) + " " + std::string(40, 'x'));
        });
    for (auto& th : threads) th.join();
    auto lines = Lines(log.FileName());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    for (const auto& line : lines) {
        // Pos is 1-based and gives 0 when not found; p points at the ']', so p + 3 is the first
        // character of the thread number, e.g. for ']:t3 n0 ...' the copy starts at '3'.
        const int p = Pos("]:t", line);
        ASSERT_GT(p, 0) << line;
        TStringList parts;
        parts.Delimiter = ' ';
        parts.SetDelimitedText(Copy(line, p + 3, 1000));
        ASSERT_EQ(parts.Count(), 3) << line;
        const int t = StrToInt(parts[0]);
        // Lines of one thread must appear in the order it wrote them; a torn or merged line would
        // already fail the three-part split.
        EXPECT_EQ(parts[1], "n" + IntToStr(next[t]++)) << "per-thread order";
        EXPECT_EQ(parts[2], std::string(40, 'x'));
    }
}

TEST_F(LogCenterTest, ErrorsReachTheCaller) {
    TLogCenter log(root);
    // A folder at the file's path makes opening it for writing fail.
    fs::create_directories(log.FileName());   // the log file cannot be written
    EXPECT_THROW(log.WriteLog("b"), EInOutError);
    fs::remove(log.FileName());
    log.WriteLog("c");   // the lock was left
    // Only this line is in the file: the failed write added nothing.
    EXPECT_EQ(Lines(log.FileName()).size(), 1u);
}

TEST_F(LogCenterTest, MonitorEcho) {
    TLogCenter log(root);
    auto sink = std::make_shared<RecordingSink>();
    // Without a sink nothing is echoed and LastLine stays empty.
    log.ShowInMonitor("sem janela");
    EXPECT_EQ(log.LastLine(), "");
    log.SetMonitorSink(sink);
    log.ShowInMonitor("desligado");   // MonitorEnabled starts false
    EXPECT_TRUE(sink->lines.empty());
    EXPECT_EQ(log.LastLine(), "");
    log.SetMonitorEnabled(true);
    // Empty text re-delivers the last line: with none yet that is an empty string, and after
    // 'Enviando' it is that line again.
    log.ShowInMonitor("");
    log.ShowInMonitor("Enviando");
    log.ShowInMonitor("");
    // Monitor lines use a two-digit year and put the text in brackets.
    const std::string line = "25/03/24 14:05:09:042 [Enviando]";
    EXPECT_EQ(sink->lines, (std::vector<std::string>{"", line, line}));
    EXPECT_EQ(log.LastLine(), line);
    log.SetMonitorSink(nullptr);
    // With the sink removed, nothing new is formatted and LastLine keeps the previous line.
    log.ShowInMonitor("depois");
    EXPECT_EQ(log.LastLine(), line);
}

// The sink is called outside the lock: a sink that logs (or reads LastLine)
// from its own delivery does not deadlock.
TEST_F(LogCenterTest, SinkMayCallBackIntoTheLogCentre) {
    TLogCenter log(root);
    struct Reentrant : ILogMonitorSink {
        TLogCenter* log;
        std::string seen;
        void DeliverLine(const std::string& line) override {
            // LastLine already holds the new line while the sink runs, as the check below shows.
            seen = log->LastLine();
            log->WriteLog("echo " + line);
        }
    };
    auto sink = std::make_shared<Reentrant>();
    sink->log = &log;
    log.SetMonitorSink(sink);
    log.SetMonitorEnabled(true);
    log.ShowInMonitor("x");
    EXPECT_EQ(sink->seen, "25/03/24 14:05:09:042 [x]");
    // The sink's WriteLog produced exactly one line in the file.
    EXPECT_EQ(Lines(log.FileName()).size(), 1u);
}

TEST(ProgramHelpers, IniComputerVersion) {
    // The real folder ends with a slash and holds this test binary.
    const std::string real = GetProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
    EXPECT_TRUE(fs::exists(real + "base_utils_tests"));
    EXPECT_EQ(GetIniFileName(), real + "vantor.ini");
    // A folder given without a trailing slash still gets one in the ini path.
    SetProgramFolder("/opt/vantor");
    EXPECT_EQ(GetIniFileName(), "/opt/vantor/vantor.ini");
    SetProgramFolder("");
    EXPECT_EQ(GetProgramFolder(), real);

    char host[256] = {};
    gethostname(host, sizeof host);
    EXPECT_EQ(GetComputerNameStr(), host);

    const std::string v = GetExeFileVersion();
    TStringList parts;
    parts.Delimiter = '.';
    parts.SetDelimitedText(v);
    ASSERT_EQ(parts.Count(), 4) << v;
    // Each of the four parts must survive a round trip through integer conversion, so it is a
    // plain decimal number without leading zeros or spaces.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(IntToStr(StrToIntDef(parts[i], -1)), parts[i]) << v;
}
