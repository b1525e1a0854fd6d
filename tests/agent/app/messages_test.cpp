// The agent's local socket for other programs' status and close messages:
// owner-only, same user only, exactly two messages, bounded reads, and the
// socket file's life beside other agents and left-over files.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "AgentMessages.h"
#include "AppTestSupport.h"
#include "FbTestEnv.h"
#include "LocalSocketClient.h"
#include "QtTestApp.h"

namespace fs = std::filesystem;

namespace {

class AgentMessagesTest : public ::testing::Test {
protected:
    std::unique_ptr<TAgentMessages> Listen() {
        return std::make_unique<TAgentMessages>(Folder(), [this] { ++status; }, [this] { ++closes; });
    }
    std::string Folder() const { return folder_.Path(); }
    std::string SocketPath() const { return Folder() + TAgentMessages::SocketName; }
    // Sends a status request and waits for it: what was sent before it on
    // other connections has been read by then.
    void Sync() {
        const int before = status;
        ASSERT_TRUE(SendToSocket(SocketPath(), "WM_AGENT_STATUS\n"));
        ASSERT_TRUE(ProcessUntil([&] { return status > before; }));
        ProcessUntil([] { return false; }, 20);
    }
    template <class F>
    static bool ProcessUntil(F done, int rounds = 500) {
        for (int i = 0; i < rounds && !done(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    FbTestEnv::TempFolder folder_;
    int status = 0, closes = 0;
};

TEST_F(AgentMessagesTest, OwnerOnlySocketServesTheTwoMessages) {
    auto messages = Listen();
    ASSERT_TRUE(messages->Listening()) << messages->Error();
    struct stat st;
    ASSERT_EQ(lstat(SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ASSERT_TRUE(SendToSocket(SocketPath(), "WM_AGENT_STATUS\n"));
    ASSERT_TRUE(ProcessUntil([&] { return status == 1; }));
    ASSERT_TRUE(SendToSocket(SocketPath(), "WM_AGENT_CLOSE"));   // the end of the connection ends the line
    ASSERT_TRUE(ProcessUntil([&] { return closes == 1; }));
    ASSERT_TRUE(SendToSocket(SocketPath(), "WM_AGENT_STATUS\r\nWM_AGENT_CLOSE\n"));
    ASSERT_TRUE(ProcessUntil([&] { return status == 2 && closes == 2; }));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(closes, 2);
}

TEST_F(AgentMessagesTest, AnythingElseIsIgnored) {
    auto messages = Listen();
    ASSERT_TRUE(messages->Listening()) << messages->Error();
    const std::string longLine(TAgentMessages::MaxLineBytes + 1, 'A');
    const std::string manyLines = [] {
        std::string s;
        while (s.size() <= TAgentMessages::MaxConnectionBytes) s += "x\n";
        return s + "WM_AGENT_CLOSE\n";
    }();
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"lower case", "wm_agent_close\n"},
        {"longer name", "WM_AGENT_CLOSEX\n"},
        {"leading blank", " WM_AGENT_CLOSE\n"},
        {"the message's number", "9026\n"},
        {"nothing", ""},
        {"a NUL inside", std::string("WM_AGENT_CLOSE\0\n", 16)},
        {"a line past the bound drops the connection", longLine + "\nWM_AGENT_CLOSE\n"},
        {"a connection past the bound is dropped", manyLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SendToSocket(SocketPath(), c.bytes));
        Sync();
        EXPECT_EQ(closes, 0);
    }
}

TEST_F(AgentMessagesTest, IdleAndSurplusConnectionsNeverHoldTheAgent) {
    auto messages = Listen();
    ASSERT_TRUE(messages->Listening()) << messages->Error();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, SocketPath().c_str());
    // More silent clients than the agent keeps: the surplus is closed, and
    // the kept ones are closed at their timeout; a message then gets through.
    std::vector<int> idle;
    for (int i = 0; i < TAgentMessages::MaxConnections + 3; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        idle.push_back(fd);
        for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();   // accepted, so the backlog never fills
    }
    auto closedByAgent = [](int fd) {
        char b;
        return recv(fd, &b, 1, MSG_DONTWAIT) == 0;
    };
    ASSERT_TRUE(ProcessUntil([&] { return closedByAgent(idle.back()); }));
    EXPECT_FALSE(closedByAgent(idle.front()));
    ASSERT_TRUE(ProcessUntil([&] { return closedByAgent(idle.front()); }));
    for (int fd : idle) close(fd);
    Sync();
}

TEST_F(AgentMessagesTest, SocketFileBesideOtherAgentsAndLeftOverFiles) {
    // A socket left by an agent that died is replaced.
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, SocketPath().c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
    }
    auto first = Listen();
    ASSERT_TRUE(first->Listening()) << first->Error();

    // A second agent in the same folder leaves the running one alone.
    {
        TAgentMessages second(Folder(), [] { FAIL(); }, [] { FAIL(); });
        EXPECT_FALSE(second.Listening());
        EXPECT_NE(second.Error().find("outro agente"), std::string::npos) << second.Error();
    }
    EXPECT_TRUE(fs::exists(SocketPath()));
    Sync();

    // The socket goes with its agent.
    first.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(SocketPath())));

    // A file that is not a socket is never removed.
    WriteText(SocketPath(), "dados");
    {
        auto blocked = Listen();
        EXPECT_FALSE(blocked->Listening());
        EXPECT_NE(blocked->Error().find("não é um soquete"), std::string::npos) << blocked->Error();
    }
    EXPECT_EQ(ReadText(SocketPath()), "dados");

    // A folder too deep for a socket's name: no listening, said why.
    TAgentMessages deep(Folder() + std::string(120, 'p') + "/", nullptr, nullptr);
    EXPECT_FALSE(deep.Listening());
    EXPECT_NE(deep.Error().find("longo demais"), std::string::npos);
}

// A process of another user is closed unread, even where the file's
// permissions would let it connect.
TEST_F(AgentMessagesTest, AnotherUsersMessageIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    auto messages = Listen();
    ASSERT_TRUE(messages->Listening()) << messages->Error();
    const std::string dir = Folder().substr(0, Folder().size() - 1);
    struct stat dirSt;
    ASSERT_EQ(stat(dir.c_str(), &dirSt), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(chmod(SocketPath().c_str(), 0666), 0);
    const std::string path = SocketPath();
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(SendToSocket(path, "WM_AGENT_CLOSE\n") ? 0 : 3);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    chmod(dir.c_str(), dirSt.st_mode & 07777);
    ASSERT_TRUE(WIFEXITED(wstatus));
    ASSERT_EQ(WEXITSTATUS(wstatus), 0);   // it did connect and write
    Sync();
    EXPECT_EQ(closes, 0);
}

}  // namespace
