/*
 * Gives a test a folder of its own under the system's temporary directory and runs a CMake script
 * over it. The constructor makes the folder and keeps its path in root_; Write fills it through
 * TempTree's static writer, RunScript hands the path to the script as a definition, and the
 * destructor deletes it all.
 */
#include "script-check.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <system_error>

#include "temp-tree.h"

ScriptCheckTree::ScriptCheckTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "script-check-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern has to be writable and holds the real name
    // afterwards.
    if (mkdtemp(&pattern[0]) == nullptr)
        abort();
    root_ = pattern;
}

ScriptCheckTree::~ScriptCheckTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

bool ScriptCheckTree::Write(const std::string &relative, const std::string &text) const {
    return TempTree::Write(root_ + "/" + relative, text);
}

void ScriptCheckTree::Clear() const {
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(root_, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

ScriptCheckTree::Run ScriptCheckTree::RunScript(const char *cmake, const char *script,
                                                const std::string &root_variable,
                                                const std::string &definitions) const {
    // The paths are the build's own and a folder mkdtemp made: none holds a quote.
    std::string command = std::string("'") + cmake + "' -D" + root_variable + "='" + root_ + "' " +
                          definitions + " -P '" + script + "' 2>&1";
    Run run{-1, ""};
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    size_t got;
    // Reads to the end before pclose waits for the child, which could otherwise block on a full
    // pipe.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, got);
    int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}
