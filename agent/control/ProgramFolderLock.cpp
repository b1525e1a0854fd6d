#include "control/ProgramFolderLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TProgramFolderLock::TProgramFolderLock(const std::string& programFolder) {
    path_ = programFolder;
    if (!path_.empty() && path_.back() != '/') path_ += '/';
    path_ += FileName;
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A file left by another account may be readable only: a lock on it holds all the same.
    if (fd_ < 0 && errno == EACCES) fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        error_ = path_ + ": " + std::strerror(errno);
        return;
    }
    int rc;
    while ((rc = flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            state_ = HeldElsewhere;
            char buf[32] = {};
            const ssize_t n = pread(fd_, buf, sizeof buf - 1, 0);
            if (n > 0) holder_ = static_cast<pid_t>(std::strtol(buf, nullptr, 10));
        } else {
            error_ = path_ + ": " + std::strerror(err);
        }
        close(fd_);
        fd_ = -1;
        return;
    }
    state_ = Held;
    // The holder's process id, for the message of the next start.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd_, 0) == 0 && pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
        // Only the message of a refused start lacks it.
    }
}

TProgramFolderLock::~TProgramFolderLock() {
    if (fd_ >= 0) close(fd_);
}
