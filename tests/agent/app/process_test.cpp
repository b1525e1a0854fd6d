// The real program as a process, on Qt's offscreen screen: a termination
// signal ends it with exit status 0 within seconds also while a start-up box
// waits for an answer, and a second start on a program folder that a
// running agent holds says so and ends, while a killed agent never keeps
// the next one out.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FbTestEnv.h"
#include "control/ProgramFolderLock.h"
#include "folder/FolderFiles.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& file) {
    std::string bytes;
    FolderFiles::ReadWholeFile(file, bytes);
    return bytes;
}

// The program file in a program folder of its own, with this "vantor.ini".
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& ini) {
        exe_ = folder_.Path() + "vantor-agent";
        if (link(VANTOR_AGENT_PATH, exe_.c_str()) != 0)
            fs::copy_file(VANTOR_AGENT_PATH, exe_, fs::copy_options::overwrite_existing);
        std::ofstream(folder_.Path() + "vantor.ini", std::ios::binary) << ini;
    }
    const std::string& Path() const { return folder_.Path(); }

    // Starts the program; its output goes to out<n>.txt in the folder.
    pid_t Start(int n) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0 && std::string(*e).rfind("DISPLAY=", 0) != 0)
                env.emplace_back(*e);
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {exe_.data(), nullptr};
        const std::string out = Output(n);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.Path().c_str());
        pid_t pid = -1;
        if (posix_spawn(&pid, exe_.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    std::string Output(int n) const { return folder_.Path() + "out" + std::to_string(n) + ".txt"; }

private:
    FbTestEnv::TempFolder folder_;
    std::string exe_;
};

// The end must take seconds, not what a walk or the shutdown wait would
// take. A sanitizer build runs several times slower and checks for leaks at
// exit, so it is given longer.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kEndSeconds = 20;
#else
constexpr double kEndSeconds = 5;
#endif

template <class F>
bool WaitUntil(F done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A started program; one still running when the test leaves is killed.
struct TChild {
    explicit TChild(pid_t pid) : Pid(pid) {}
    ~TChild() { Kill(); }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    void Kill() {
        if (Pid <= 0) return;
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        Pid = -1;
    }
    bool Running() const { return Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0; }
    pid_t Pid;
};

// Sends SIGTERM and waits at most `seconds` for the end; the exit status, or
// -1 (and the process killed) when it did not end in time.
int Terminate(TChild& child, double seconds) {
    kill(child.Pid, SIGTERM);
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(child.Pid, &status, WNOHANG) == child.Pid; }, seconds);
    if (!ended) {
        child.Kill();
        return -1;
    }
    child.Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Settings(const std::string& password) {
    return "[VANTOR]\r\nSENHA_PADRAO_FB=" + password + "\r\nPORT_LOCALHOST_FB=3050\r\nURL_SERVICO=127.0.0.1:9\r\n";
}

}  // namespace

// A box of the start-up open (a settings file that cannot be used, the local
// database refusing the login), then SIGTERM: exit status 0 within 5 s.
TEST(AgentProcess, SigtermWithAStartUpBoxOpenEndsWithZero) {
    struct Case {
        const char* What;
        std::string Ini;
    } cases[] = {
        {"settings file without its section", "[OUTRA]\r\nX=1\r\n"},
        {"local database login refused", Settings("senha-errada")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ProgramFolder program(c.Ini);
        TChild agent(program.Start(1));
        ASSERT_GT(agent.Pid, 0);
        // The settings window listens from before its start-up steps; the
        // box follows at once.
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(fs::symlink_status(program.Path() + "vantor-agent.sock")); }, 60));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(Terminate(agent, kEndSeconds), 0) << Read(program.Output(1));
    }
}

// A second start on a folder a running agent holds: it says so and ends with
// 0 (here on SIGTERM, its box being open). An agent killed with SIGKILL
// keeps nobody out: the next start takes the folder.
TEST(AgentProcess, OneAgentPerProgramFolderAndAKilledOneDoesNotBlockTheNext) {
    ProgramFolder program(Settings(FbTestEnv::Password()));
    const std::string lockFile = program.Path() + TProgramFolderLock::FileName;
    auto holder = [&] { return Read(lockFile); };

    TChild first(program.Start(1));
    ASSERT_GT(first.Pid, 0);
    const std::string firstPid = std::to_string(first.Pid);
    ASSERT_TRUE(WaitUntil([&] { return holder() == firstPid + "\n"; }, 60)) << Read(program.Output(1));

    TChild second(program.Start(2));
    ASSERT_GT(second.Pid, 0);
    ASSERT_TRUE(WaitUntil([&] { return Read(program.Output(2)).find("(processo " + firstPid + ")") != std::string::npos; }, 60))
        << Read(program.Output(2));
    EXPECT_EQ(Terminate(second, kEndSeconds), 0);
    EXPECT_EQ(holder(), firstPid + "\n");
    EXPECT_TRUE(first.Running()) << "the first agent runs on";

    first.Kill();
    TChild next(program.Start(3));
    ASSERT_GT(next.Pid, 0);
    const std::string nextPid = std::to_string(next.Pid);
    EXPECT_TRUE(WaitUntil([&] { return holder() == nextPid + "\n"; }, 60)) << Read(program.Output(3));
    EXPECT_EQ(Terminate(next, kEndSeconds), 0) << Read(program.Output(3));
}

// SIGTERM as the first start builds the local database: the program ends
// with 0 within 5 s (the building stops between two statements), and the
// next start builds the database whole.
TEST(AgentProcess, SigtermDuringTheFirstStartThenTheNextStartBuildsTheDatabase) {
    ProgramFolder program(Settings(FbTestEnv::Password()));
    const std::string lockFile = program.Path() + TProgramFolderLock::FileName;
    const std::string database = program.Path() + "Log/Data/DATA.FDB";
    TChild first(program.Start(1));
    ASSERT_GT(first.Pid, 0);
    ASSERT_TRUE(WaitUntil([&] { return Read(lockFile) == std::to_string(first.Pid) + "\n"; }, 60));
    EXPECT_EQ(Terminate(first, kEndSeconds), 0) << Read(program.Output(1));

    TChild next(program.Start(2));
    ASSERT_GT(next.Pid, 0);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(database); }, 60)) << Read(program.Output(2));
    EXPECT_EQ(Terminate(next, kEndSeconds), 0) << Read(program.Output(2));
    EXPECT_TRUE(fs::exists(database));
}
