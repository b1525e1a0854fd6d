// The road of documents end to end: the headless driver runs the scheduler
// with the folder-scan module over a temporary tree of generated PDFs and
// posts to the fake web service; the test checks what the service received
// and where every file ended.
#include "DayTime.h"
#include "FakeWebService.h"
#include "FbTestEnv.h"
#include "FederalSamples.h"
#include "KivText.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"
#include "TestPdf.h"
#include "firebird/WkFirebird.h"
#include "ground/RecognitionTypes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <atomic>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

void Age(const fs::path& p) {
    struct timespec t[2];
    clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= 60;
    t[1] = t[0];
    utimensat(AT_FDCWD, p.c_str(), t, 0);
}

class AgentRun : public ::testing::Test {
protected:
    void SetUp() override { KeepClearOfNightPause(); }
    void TearDown() override {
        try {
            FbTestEnv::Drop(DatabaseName());
        } catch (...) {
        }
        std::error_code ec;
        fs::remove_all(folder.Path() + "Log", ec);
        fs::remove_all(folder.Path() + "captura", ec);
        fs::remove_all(folder.Path() + "monitorada", ec);
    }
    std::string DatabaseName() const { return "localhost/3050:" + folder.Path() + "Log/Data/DATA.FDB"; }

    FbTestEnv::TempFolder folder;
    TFakeWebService svc;
};

TEST_F(AgentRun, CaptureAndMonitoredFoldersEndToEnd) {
    const std::string capture = folder.Path() + "captura";
    const std::string monitored = folder.Path() + "monitorada";
    fs::create_directories(capture + "/sub");
    fs::create_directories(monitored + "/a");
    const std::vector<std::string> captured = WriteFederalSamples(capture);
    // The monitored copies differ from the captured ones by one line of text.
    std::vector<std::string> watchedA;
    for (const TFederalSample& sample : FederalSamples()) {
        std::vector<TTestPdfPage> pages = sample.Pages;
        pages[0].Texts.push_back({20, 12, 6, "copia da pasta monitorada"});
        watchedA.push_back(monitored + "/a/" + sample.Name + ".pdf");
        WriteTestPdf(watchedA.back(), pages);
    }
    WriteTestPdf(capture + "/lista.pdf", {TTestPdfPage{595, 842, {{50, 790, 10, "Lista de compras da semana"}}}});
    std::ofstream(capture + "/notas.txt") << "x";
    WriteTestPdf(capture + "/sub/dentro.pdf", FederalSamples().front().Pages);
    std::ofstream(monitored + "/a/leia.txt") << "x";
    for (auto& e : fs::recursive_directory_iterator(folder.Path()))
        if (e.is_regular_file()) Age(e.path());
    std::map<std::string, std::string> hashOf;
    for (const std::string& p : captured) hashOf[p] = MD5FileHex(p);
    for (const std::string& p : watchedA) hashOf[p] = MD5FileHex(p);

    svc.Respond([](const TFakeRequest& r) { return TFakeReply::Positive(TFakeWebService::HashesInData(r)); });
    std::ofstream(folder.Path() + "vantor.ini")
        << "[VANTOR]\nPORT_LOCALHOST_FB=3050\nSENHA_PADRAO_FB=" << FbTestEnv::Password()
        << "\nCHAVE_ACESSO=chave\nDOCUMENTO=11222333000181\nUSUARIO=ana\nSINCRONIZA_OBRIGACAO=S\n"
        << "FOLDER_LIMIT_COUNT=1\nFOLDER_COUNT=1\nFOLDER_INDEX_0=" << monitored << "\nPASTA_CAPTURA=" << capture
        << "\nURL_SERVICO=" << svc.BaseUrl() << "\n";

    // The capture folder's remainder after its first ten is read by the
    // follow-up capture check of the same run; the monitored folder's by the
    // second run, as the folders timer would a minute later.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(RunAndWait(AGENT_RUN_PATH, {folder.Path(), "--capture", "--scan"}, folder.Path()), 0);

    // What the service received: every sample of both folders once, in
    // well-formed uploads of at most ten documents.
    std::multiset<std::string> received;
    for (const TFakeRequest& r : svc.Requests()) {
        if (r.Path != "/ws/ws/gateway") continue;
        EXPECT_EQ(r.FormError, "");
        EXPECT_EQ(r.Field("MODULO"), "GUIA");
        EXPECT_EQ(r.Field("DOCUMENTO"), "11222333000181");
        EXPECT_LE(r.Files().size(), 10u);
        EXPECT_EQ(r.Field("COUNT"), std::to_string(r.Files().size()));
        for (const std::string& h : TFakeWebService::HashesInData(r)) received.insert(h);
    }
    EXPECT_EQ(received.size(), hashOf.size());
    for (const auto& [path, hash] : hashOf) EXPECT_EQ(received.count(hash), 1u) << path;

    // Where every file ended.
    const std::string ret = capture + "/Retorno/";
    const auto& samples = FederalSamples();
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::string filed = ret + "Recibos/" + AnsiToUtf8(KindNames[samples[i].Kind]) + "/" +
                                  samples[i].Periodo.substr(0, 7) + "/" + samples[i].Name + ".pdf";
        EXPECT_TRUE(fs::exists(filed)) << filed;
        EXPECT_FALSE(fs::exists(captured[i]));
        EXPECT_TRUE(fs::exists(watchedA[i])) << "a monitored file stays where it is";
    }
    EXPECT_TRUE(fs::exists(ret + AnsiToUtf8("Não Reconhecidos/lista.pdf")));
    EXPECT_TRUE(fs::exists(ret + AnsiToUtf8("Inválidos/notas(não é uma extensão recibo).txt")));
    EXPECT_TRUE(fs::exists(capture + "/sub/dentro.pdf"));
    EXPECT_TRUE(fs::exists(monitored + "/a/leia.txt"));

    // What the local database keeps: every sent document by its content.
    std::set<std::string> rows;
    for (const std::string& h : FbTestEnv::Rows(DatabaseName(), "select HASH from FILES where MODULO = 'GUIA'")) rows.insert(h);
    for (const auto& [path, hash] : hashOf) EXPECT_TRUE(rows.count(MD5StringHex(hash))) << path;
}

// With --rounds the driver queues the scans again after each round, as the
// folders timer would: a monitored folder of more than one upload is sent
// whole by one process, each document once; a round count that is no
// positive number is refused.
TEST_F(AgentRun, RoundsOneAfterAnotherInOneProcessSendEachDocumentOnce) {
    const std::string monitored = folder.Path() + "monitorada";
    fs::create_directories(monitored);
    std::set<std::string> hashes;
    for (int copy = 0; copy < 2; ++copy)
        for (const TFederalSample& sample : FederalSamples()) {
            std::vector<TTestPdfPage> pages = sample.Pages;
            pages[0].Texts.push_back({20, 12, 6, "copia " + std::to_string(copy)});
            const std::string path = monitored + "/" + sample.Name + "_" + std::to_string(copy) + ".pdf";
            WriteTestPdf(path, pages);
            Age(path);
            hashes.insert(MD5FileHex(path));
        }
    ASSERT_GT(hashes.size(), 10u);
    svc.Respond([](const TFakeRequest& r) { return TFakeReply::Positive(TFakeWebService::HashesInData(r)); });
    std::ofstream(folder.Path() + "vantor.ini")
        << "[VANTOR]\nPORT_LOCALHOST_FB=3050\nSENHA_PADRAO_FB=" << FbTestEnv::Password()
        << "\nCHAVE_ACESSO=chave\nDOCUMENTO=11222333000181\nUSUARIO=ana\nSINCRONIZA_OBRIGACAO=S\n"
        << "FOLDER_LIMIT_COUNT=1\nFOLDER_COUNT=1\nFOLDER_INDEX_0=" << monitored << "\nURL_SERVICO=" << svc.BaseUrl()
        << "\n";

    EXPECT_EQ(RunAndWait(AGENT_RUN_PATH, {folder.Path(), "--scan", "--rounds", "0"}, folder.Path()), 2);
    EXPECT_EQ(RunAndWait(AGENT_RUN_PATH, {folder.Path(), "--scan", "--rounds"}, folder.Path()), 2);
    ASSERT_EQ(RunAndWait(AGENT_RUN_PATH, {folder.Path(), "--scan", "--rounds", "4"}, folder.Path()), 0);
    std::multiset<std::string> received;
    for (const TFakeRequest& r : svc.Requests())
        if (r.Path == "/ws/ws/gateway")
            for (const std::string& h : TFakeWebService::HashesInData(r)) received.insert(h);
    EXPECT_EQ(received, std::multiset<std::string>(hashes.begin(), hashes.end()));
}

}  // namespace

namespace {

// agent-run started without waiting, its output thrown away.
pid_t StartDriver(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(AGENT_RUN_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, AGENT_RUN_PATH, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

// The process killed at one moment after another of its uploads: while the
// service holds an upload unanswered, and a few milliseconds after an answer
// (while the FILES rows are committed and the files filed). Whatever the
// moment, no document is lost or doubled, nothing unconfirmed is recorded as
// sent, and a run to the end files every document.
TEST_F(AgentRun, CaptureKilledAtAnyMomentLosesNoFileAndRecordsOnlyWhatWasConfirmed) {
    const std::string capture = folder.Path() + "captura";
    fs::create_directories(capture);
    fs::create_directories(folder.Path() + "monitorada");
    std::map<std::string, std::string> nameOf;   // content fingerprint -> file name
    for (int copy = 0; copy < 4; ++copy)
        for (const TFederalSample& sample : FederalSamples()) {
            std::vector<TTestPdfPage> pages = sample.Pages;
            pages[0].Texts.push_back({20, 12, 6, "copia " + std::to_string(copy)});
            const std::string name = sample.Name + "_" + std::to_string(copy) + ".pdf";
            WriteTestPdf(capture + "/" + name, pages);
            Age(capture + "/" + name);
            nameOf[MD5FileHex(capture + "/" + name)] = name;
        }
    std::ofstream(folder.Path() + "vantor.ini")
        << "[VANTOR]\nPORT_LOCALHOST_FB=3050\nSENHA_PADRAO_FB=" << FbTestEnv::Password()
        << "\nCHAVE_ACESSO=chave\nDOCUMENTO=11222333000181\nUSUARIO=ana\nSINCRONIZA_OBRIGACAO=S\n"
        << "FOLDER_LIMIT_COUNT=1\nFOLDER_COUNT=1\nFOLDER_INDEX_0=" << folder.Path() << "monitorada"
        << "\nPASTA_CAPTURA=" << capture << "\nURL_SERVICO=" << svc.BaseUrl() << "\n";

    std::mutex m;
    std::set<std::string> confirmed;   // fingerprints answered as received
    std::atomic<pid_t> running{-1};
    std::atomic<int> uploads{0};
    std::atomic<int> killAt{0};        // the upload of this run at which the process dies
    std::atomic<int> delayMs{-1};      // -1: before the answer; else this long after it
    std::vector<std::thread> killers;
    svc.Respond([&](const TFakeRequest& r) {
        if (r.Path != "/ws/ws/gateway") return TFakeReply::Positive();
        const std::vector<std::string> hashes = TFakeWebService::HashesInData(r);
        if (++uploads == killAt.load()) {
            if (delayMs.load() < 0) {
                kill(running.load(), SIGKILL);
                return TFakeReply::Close();
            }
            std::lock_guard<std::mutex> lock(m);
            killers.emplace_back([&, pid = running.load(), ms = delayMs.load()] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                kill(pid, SIGKILL);
            });
        }
        std::lock_guard<std::mutex> lock(m);
        confirmed.insert(hashes.begin(), hashes.end());
        return TFakeReply::Positive(hashes);
    });
    // The service's threads reach the above under m. However the test ends
    // (an assertion may return early), the service stops calling back and the
    // end takes m after its last answer, before the above goes.
    struct TAnswersEnd {
        TFakeWebService& svc;
        std::mutex& m;
        std::vector<std::thread>& killers;
        ~TAnswersEnd() {
            svc.Respond(nullptr);
            std::lock_guard<std::mutex> lock(m);
            for (std::thread& t : killers) t.join();
        }
    } answersEnd{svc, m, killers};

    auto checkNothingLost = [&](const std::string& when) {
        std::map<std::string, int> found;
        for (auto& e : fs::recursive_directory_iterator(capture))
            if (e.is_regular_file() && nameOf.count(MD5FileHex(e.path().string()))) ++found[MD5FileHex(e.path().string())];
        for (const auto& [hash, name] : nameOf) EXPECT_EQ(found[hash], 1) << name << " " << when;
        std::lock_guard<std::mutex> lock(m);
        // (The other rows are the uploads' own texts.)
        std::set<std::string> rows;
        for (const std::string& h : FbTestEnv::Rows(DatabaseName(), "select HASH from FILES where MODULO = 'GUIA'")) rows.insert(h);
        for (const auto& [hash, name] : nameOf) {
            if (rows.count(MD5StringHex(hash))) {
                EXPECT_TRUE(confirmed.count(hash)) << name << " recorded unconfirmed, " << when;
            }
        }
    };

    // A run sends two uploads at most (the capture check and its follow-up).
    const std::pair<int, int> kills[] = {{1, -1}, {1, 0}, {2, 0}, {1, 5}, {1, -1}, {1, 15}};
    int killedAfterAnAnswer = 0;
    for (const auto& [at, ms] : kills) {
        const std::string when = "killed at upload " + std::to_string(at) + ", " + std::to_string(ms) + " ms";
        uploads = 0;
        killAt = at;
        delayMs = ms;
        const pid_t pid = StartDriver({folder.Path(), "--capture"});
        ASSERT_GT(pid, 0);
        running = pid;
        // A kill after an answer may come when the run has ended on its own.
        const int status = WaitFor(pid);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (ms < 0) EXPECT_TRUE(killed) << when;
        killedAfterAnAnswer += killed && ms >= 0;
        {
            std::lock_guard<std::mutex> lock(m);
            for (std::thread& t : killers) t.join();
            killers.clear();
        }
        checkNothingLost(when);
    }
    EXPECT_GT(killedAfterAnAnswer, 0);
    killAt = 0;
    for (int run = 0; run < 2; ++run) ASSERT_EQ(RunAndWait(AGENT_RUN_PATH, {folder.Path(), "--capture"}, folder.Path()), 0);
    checkNothingLost("after the runs to the end");

    // Every document ends filed, as received or as sent before, and recorded.
    std::set<std::string> rows;
    for (const std::string& h : FbTestEnv::Rows(DatabaseName(), "select HASH from FILES where MODULO = 'GUIA'")) rows.insert(h);
    for (const auto& [hash, name] : nameOf) {
        EXPECT_FALSE(fs::exists(capture + "/" + name)) << name;
        EXPECT_TRUE(rows.count(MD5StringHex(hash))) << name;
    }
}

// Two runs started together on one program folder, three times: in each,
// one works and the other finds the folder held and ends without doing
// anything (exit status 3). Every document is sent exactly once.
TEST_F(AgentRun, TwoRunsOnOneProgramFolderSendEveryDocumentOnce) {
    const std::string capture = folder.Path() + "captura";
    fs::create_directories(capture);
    fs::create_directories(folder.Path() + "monitorada");
    svc.Respond([](const TFakeRequest& r) { return TFakeReply::Positive(TFakeWebService::HashesInData(r)); });
    std::ofstream(folder.Path() + "vantor.ini")
        << "[VANTOR]\nPORT_LOCALHOST_FB=3050\nSENHA_PADRAO_FB=" << FbTestEnv::Password()
        << "\nCHAVE_ACESSO=chave\nDOCUMENTO=11222333000181\nUSUARIO=ana\nSINCRONIZA_OBRIGACAO=S\n"
        << "FOLDER_LIMIT_COUNT=1\nFOLDER_COUNT=1\nFOLDER_INDEX_0=" << folder.Path() << "monitorada"
        << "\nPASTA_CAPTURA=" << capture << "\nURL_SERVICO=" << svc.BaseUrl() << "\n";
    // The database exists before, so both runs would start working at once.
    ASSERT_EQ(RunAndWait(AGENT_RUN_PATH, {folder.Path()}, folder.Path()), 0);

    std::set<std::string> hashes;
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        for (int copy = 0; copy < 2; ++copy)
            for (const TFederalSample& sample : FederalSamples()) {
                std::vector<TTestPdfPage> pages = sample.Pages;
                const std::string tag = std::to_string(trial) + "_" + std::to_string(copy);
                pages[0].Texts.push_back({20, 12, 6, "copia " + tag});
                const std::string path = capture + "/" + sample.Name + "_" + tag + ".pdf";
                WriteTestPdf(path, pages);
                Age(path);
                hashes.insert(MD5FileHex(path));
            }
        const pid_t a = StartDriver({folder.Path(), "--capture", "--scan"});
        const pid_t b = StartDriver({folder.Path(), "--capture", "--scan"});
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        int worked = 0;
        for (pid_t pid : {a, b}) {
            const int status = WaitFor(pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3) << WEXITSTATUS(status);
            worked += WEXITSTATUS(status) == 0;
        }
        EXPECT_GE(worked, 1);
        // What a run left (one that came second, after the first had ended,
        // finds less) is read by one more.
        ASSERT_EQ(RunAndWait(AGENT_RUN_PATH, {folder.Path(), "--capture"}, folder.Path()), 0);
    }

    std::multiset<std::string> received;
    for (const TFakeRequest& r : svc.Requests())
        if (r.Path == "/ws/ws/gateway")
            for (const std::string& h : TFakeWebService::HashesInData(r)) received.insert(h);
    for (const std::string& h : hashes) EXPECT_EQ(received.count(h), 1u) << h;
    EXPECT_EQ(received.size(), hashes.size());
}
