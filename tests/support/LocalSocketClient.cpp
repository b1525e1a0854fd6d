/*
 * Sends bytes to a Unix stream socket by path: connect, write everything in a loop, close, and
 * false on any failure.
 */
#include "LocalSocketClient.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

bool SendToSocket(const std::string& path, const std::string& bytes) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The zeroed address keeps sun_path terminated; a path that would fill it is refused.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a short send resumes
        // at done.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    close(fd);
    return ok;
}
