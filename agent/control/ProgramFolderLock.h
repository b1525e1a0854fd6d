#pragma once
// One agent per program folder. Two agents on one folder share "vantor.ini"
// and DATA.FDB but not their claims on folders and files, so both would send
// the same documents and move each other's files. The first agent holds an
// exclusive flock(2) on "vantor-agent.lock" in the program folder for its
// whole life; a later one finds it held and does no work. The kernel drops
// the lock with its holder's last descriptor, also when the holder dies
// (SIGKILL, a crash, a power cut leaves no process), so a stale file never
// blocks the next start. The descriptor is close-on-exec: the OCR programs
// the agent starts do not keep the lock after it is gone.
//
//   TProgramFolderLock lock(programFolder);
//   if (lock.State() == TProgramFolderLock::HeldElsewhere) ... say so and end
#include <string>
#include <sys/types.h>

class TProgramFolderLock {
public:
    static constexpr char FileName[] = "vantor-agent.lock";
    enum TState {
        Held,            // this process holds the folder
        HeldElsewhere,   // another agent does
        Unavailable,     // the lock file could not be opened (Error says why): nobody is kept out
    };

    // Tries once, never waits. programFolder is a file-system path; a
    // missing final "/" is added.
    explicit TProgramFolderLock(const std::string& programFolder);
    ~TProgramFolderLock();   // releases the lock
    TProgramFolderLock(const TProgramFolderLock&) = delete;
    TProgramFolderLock& operator=(const TProgramFolderLock&) = delete;

    TState State() const { return state_; }
    const std::string& Path() const { return path_; }
    // The holder's process id as it wrote it in the file (HeldElsewhere; 0
    // when it cannot be read).
    pid_t HolderPid() const { return holder_; }
    const std::string& Error() const { return error_; }

private:
    std::string path_;
    std::string error_;
    TState state_ = Unavailable;
    pid_t holder_ = 0;
    int fd_ = -1;
};
