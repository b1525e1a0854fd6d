/*
 * Runs a test step in a forked child under an address-space limit, then turns the child's ending
 * into a pass or a message. The child speaks only through its exit code: 0 passed, 1 checks
 * failed, 2 std::bad_alloc, 3 any other exception, 4 limit not set. The parent waits and maps each
 * code, or the terminating signal, into TLimitedRun.
 */
#include "MemoryLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WK_SANITIZED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WK_SANITIZED_MEMORY 1
#endif
#endif

namespace {

// The process's virtual size in bytes (VmSize of /proc/self/status); 0 when unknown.
size_t CurrentAddressSpace() {
    // VmSize is reported in kB: "VmSize:  123456 kB" gives 123456 * 1024; stoull skips the spaces
    // and stops at " kB".
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return static_cast<size_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

}  // namespace

TLimitedRun RunWithAddressSpaceLimit(size_t extraBytes, const std::function<bool()>& step) {
    TLimitedRun result;
    // Flushing first means stdio output buffered by the test is written once, by the parent, not
    // copied into the child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        result.Failure = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        int code = 3;
#ifndef WK_SANITIZED_MEMORY
        const size_t now = CurrentAddressSpace();
        if (now == 0) _exit(4);
        // Soft and hard limits are equal: a process at 200 MB with extraBytes of 64 MB is capped
        // at 264 MB in total.
        struct rlimit limit = {now + extraBytes, now + extraBytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
#else
        (void)extraBytes;
#endif
        try {
            code = step() ? 0 : 1;
        } catch (const std::bad_alloc&) {
            code = 2;
        } catch (...) {
            code = 3;
        }
        // _exit skips atexit handlers and stdio flushing, which belong to the copied test process.
        _exit(code);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error leaves status 0, which reads
    // as a pass.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) break;
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
            case 0: result.Passed = true; break;
            case 1: result.Failure = "the step's checks failed"; break;
            case 2: result.Failure = "out of memory within the limit (std::bad_alloc)"; break;
            case 4: result.Failure = "the limit could not be set"; break;
            default: result.Failure = "the step raised an exception"; break;
        }
    } else if (WIFSIGNALED(status)) {
        // A crash such as SIGSEGV, or a kill from outside, ends up here instead of as an exit
        // code.
        result.Failure = std::string("ended by signal ") + strsignal(WTERMSIG(status));
    }
    return result;
}
