#pragma once
// Runs a piece of a test in a child process whose address space may grow by
// at most a given number of bytes beyond what the test process already has:
// a step that would allocate gigabytes fails there at once (std::bad_alloc)
// instead of swapping the machine, and the limit is the measure of the step.
#include <cstddef>
#include <functional>
#include <string>

struct TLimitedRun {
    bool Passed = false;      // the step returned true within the limit
    std::string Failure;      // otherwise what happened: false, an exception, a signal
};

// Forks; the child lowers RLIMIT_AS to its current size plus extraBytes,
// runs step and ends with its answer. Under AddressSanitizer or
// ThreadSanitizer, whose shadow memory defeats such a limit, the step runs in
// the child without it.
TLimitedRun RunWithAddressSpaceLimit(size_t extraBytes, const std::function<bool()>& step);
