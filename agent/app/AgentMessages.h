#pragma once
// The two messages other programs may send the running agent: the status
// request (WM_AGENT_STATUS) and the close request (WM_AGENT_CLOSE).
//
// The agent listens on a local (Unix) stream socket "vantor-agent.sock" in
// its program folder. The socket file is its owner's only (0600), and a
// connection is served only when the peer runs under the agent's own user
// (SO_PEERCRED); others are closed unread. A message is one line holding the
// message's name, "WM_AGENT_STATUS" or "WM_AGENT_CLOSE", ended by a line
// feed or by the end of the connection. Anything else is ignored. Reads are
// non-blocking and bounded (a line, a connection, the number of open
// connections and their lifetime), so no client can hold the GUI thread.
//
//   s = socket.socket(socket.AF_UNIX)      # Python, as another program
//   s.connect("build/bin/vantor-agent.sock"); s.sendall(b"WM_AGENT_STATUS\n")
//
// A socket left by an agent that died is replaced; the socket of an agent
// that still answers is left alone (this one then does not listen), and a
// file that is not a socket is never removed.
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;
class TLogCenter;

class TAgentMessages : public QObject {
public:
    static constexpr const char* SocketName = "vantor-agent.sock";
    static constexpr const char* StatusMessage = "WM_AGENT_STATUS";
    static constexpr const char* CloseMessage = "WM_AGENT_CLOSE";
    static constexpr int MaxLineBytes = 64;          // a longer line drops the connection
    static constexpr int MaxConnectionBytes = 256;   // read from one connection, at most
    static constexpr int MaxConnections = 8;         // open at once; more are closed at once
    static constexpr int ConnectionTimeoutMs = 2000;

    // Starts listening at programFolder (a file-system path ending with "/")
    // + SocketName. When it cannot, Error() says why and the line is written
    // to the log centre (when given). Main thread.
    TAgentMessages(const std::string& programFolder, std::function<void()> onStatus, std::function<void()> onClose,
                   TLogCenter* log = nullptr, QObject* parent = nullptr);
    // Stops listening and removes the socket file it made.
    ~TAgentMessages() override;

    bool Listening() const { return listenFd_ >= 0; }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

private:
    struct TConnection;
    bool Listen();
    void Accept();
    void Read(int fd);
    void Drop(int fd);
    void Deliver(const std::string& line);

    std::function<void()> onStatus_, onClose_;
    std::string path_;
    std::string error_;
    int listenFd_ = -1;
    unsigned long long inode_ = 0;   // of the socket file this object made
    QSocketNotifier* acceptNotifier_ = nullptr;
    std::map<int, std::unique_ptr<TConnection>> connections_;
};
