// Starting the built program as a child process, as a player's desktop would: the test's own
// environment with some variables set anew, its stderr kept in a file to read afterwards.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

// The test's environment without the variables named (each "NAME"), then the entries of added
// ("NAME=value") after it.
inline std::vector<std::string> ChildEnvironment(const std::vector<std::string> &removed,
                                                 const std::vector<std::string> &added) {
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool keep = true;
        for (const std::string &name : removed)
            keep = keep && text.compare(0, name.size() + 1, name + "=") != 0;
        if (keep)
            environment.push_back(text);
    }
    environment.insert(environment.end(), added.begin(), added.end());
    return environment;
}

// Starts exe with no arguments and this environment, its stderr written to stderr_path (made
// anew) and its stdout dropped. The child's pid, or -1 when it could not be started.
inline pid_t SpawnChild(const std::string &exe, const std::vector<std::string> &environment,
                        const std::string &stderr_path) {
    std::vector<std::string> entries = environment;
    std::vector<char *> envp, argv = {const_cast<char *>(exe.c_str()), nullptr};
    for (std::string &entry : entries)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}
