/*
 * Starts a program with posix_spawnp, searching PATH, and returns its pid without waiting. File
 * actions open out and err onto descriptors 1 and 2 in the child.
 */
#include "SpawnProgram.h"

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
    std::vector<char*> args;
    // The pointers point into the caller's argv strings, which stay alive through the call; the
    // list ends in nullptr.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!err.empty()) posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // On failure pid may be left unset, so it is forced back to -1.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
