#pragma once
// Starting a program for a test or benchmark that watches it while it runs.
#include <sys/types.h>

#include <string>
#include <vector>

// Starts argv (argv[0] a path or a name on PATH) without waiting, with the
// caller's environment; standard output and errors go to the files out and
// err when given (created or truncated, owner-only), else where the
// caller's go. The process id, or -1 when it cannot be started.
pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& out = "", const std::string& err = "");
