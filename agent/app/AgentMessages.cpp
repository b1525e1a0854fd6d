#include "AgentMessages.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ControleUtils.h"

struct TAgentMessages::TConnection {
    QSocketNotifier* Notifier = nullptr;
    QTimer* Timer = nullptr;
    std::string Buffer;   // the line being read
    int Total = 0;        // bytes read from the connection
};

namespace {

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// True when a listener answers at the socket (a running agent); false when
// the connection is refused (a socket left by an agent that died).
bool SomeoneListens(const sockaddr_un& addr) {
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return true;
    const int rc = connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int err = errno;
    close(probe);
    // A full backlog (EAGAIN) still means someone listens.
    return rc == 0 || (err != ECONNREFUSED && err != ENOENT);
}

}  // namespace

TAgentMessages::TAgentMessages(const std::string& programFolder, std::function<void()> onStatus,
                               std::function<void()> onClose, TLogCenter* log, QObject* parent)
    : QObject(parent), onStatus_(std::move(onStatus)), onClose_(std::move(onClose)), path_(programFolder + SocketName) {
    if (Listen()) return;
    if (log) {
        try {
            log->WriteLog(error_);
        } catch (const std::exception&) {
        }
    }
}

TAgentMessages::~TAgentMessages() {
    while (!connections_.empty()) Drop(connections_.begin()->first);
    if (listenFd_ < 0) return;
    delete acceptNotifier_;
    close(listenFd_);
    // Only the socket this object made goes: another agent may have taken
    // the name since.
    struct stat st;
    if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode_) unlink(path_.c_str());
}

bool TAgentMessages::Listen() {
    const std::string prefix = "Mensagens de outros programas desligadas: ";
    sockaddr_un addr;
    if (!FillAddress(path_, addr)) {
        error_ = prefix + "caminho longo demais para o soquete " + path_;
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = prefix + std::strerror(errno);
        return false;
    }
    int rc = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (rc != 0 && errno == EADDRINUSE) {
        struct stat st;
        if (lstat(path_.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
            error_ = prefix + path_ + " existe e não é um soquete";
        } else if (SomeoneListens(addr)) {
            error_ = prefix + "outro agente já atende em " + path_;
        } else if (unlink(path_.c_str()) == 0) {
            rc = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        }
        if (rc != 0 && error_.empty()) error_ = prefix + std::strerror(errno);
    } else if (rc != 0) {
        error_ = prefix + std::strerror(errno);
    }
    if (rc != 0) {
        close(fd);
        return false;
    }
    // Owner-only before anyone can connect: nothing is accepted until listen.
    struct stat st;
    if (chmod(path_.c_str(), 0600) != 0 || lstat(path_.c_str(), &st) != 0 || listen(fd, MaxConnections) != 0) {
        error_ = prefix + std::strerror(errno);
        close(fd);
        unlink(path_.c_str());
        return false;
    }
    inode_ = st.st_ino;
    listenFd_ = fd;
    acceptNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void TAgentMessages::Accept() {
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;   // none waiting (or the client gave up)
        ucred peer{};
        socklen_t len = sizeof peer;
        const bool sameUser =
            getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && len == sizeof peer && peer.uid == geteuid();
        if (!sameUser || static_cast<int>(connections_.size()) >= MaxConnections) {
            close(fd);
            continue;
        }
        auto c = std::make_unique<TConnection>();
        c->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(c->Notifier, &QSocketNotifier::activated, this, [this, fd] { Read(fd); });
        c->Timer = new QTimer(this);
        c->Timer->setSingleShot(true);
        connect(c->Timer, &QTimer::timeout, this, [this, fd] { Drop(fd); });
        c->Timer->start(ConnectionTimeoutMs);
        connections_[fd] = std::move(c);
    }
}

void TAgentMessages::Read(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    TConnection& c = *it->second;
    char buf[128];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {   // the end of the connection ends its last line
            if (n == 0 && !c.Buffer.empty()) Deliver(c.Buffer);
            Drop(fd);
            return;
        }
        c.Total += static_cast<int>(n);
        if (c.Total > MaxConnectionBytes) {
            Drop(fd);
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                Deliver(c.Buffer);
                c.Buffer.clear();
            } else if (static_cast<int>(c.Buffer.size()) >= MaxLineBytes) {
                Drop(fd);
                return;
            } else {
                c.Buffer += buf[i];
            }
        }
    }
}

void TAgentMessages::Drop(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    std::unique_ptr<TConnection> c = std::move(it->second);
    connections_.erase(it);
    // The notifier goes before its descriptor; both may be the sender of
    // the signal being handled, so they are deleted later.
    c->Notifier->setEnabled(false);
    c->Notifier->deleteLater();
    c->Timer->stop();
    c->Timer->deleteLater();
    close(fd);
}

void TAgentMessages::Deliver(const std::string& line) {
    std::string name = line;
    if (!name.empty() && name.back() == '\r') name.pop_back();
    std::function<void()>* handler = nullptr;
    if (name == StatusMessage) handler = &onStatus_;
    else if (name == CloseMessage) handler = &onClose_;
    if (!handler || !*handler) return;
    // Posted, as a window message would be: the handler runs after this read,
    // and not at all once this object is gone.
    QMetaObject::invokeMethod(this, [this, handler] { (*handler)(); }, Qt::QueuedConnection);
}
