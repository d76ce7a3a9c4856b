// A build check (a CMake script the build runs over the sources) run over a small tree of a test's
// own: a temporary folder the test writes files into, and the script's exit status and output.
// Test thread only.
#pragma once

#include <string>

class ScriptCheckTree {
  public:
    struct Run {
        int status; // the script's exit status; -1 when it could not be run or did not exit
        std::string output; // what it wrote, standard error included
    };

    ScriptCheckTree();
    ~ScriptCheckTree();
    ScriptCheckTree(const ScriptCheckTree &) = delete;
    ScriptCheckTree &operator=(const ScriptCheckTree &) = delete;

    const std::string &Root() const { return root_; }

    // Writes the text at a path below the tree, making its folders; false when that fails.
    bool Write(const std::string &relative, const std::string &text) const;
    // Takes everything out of the tree; the next Write makes the folders it needs again.
    void Clear() const;

    // `cmake -D<root_variable>=<the tree> <definitions> -P <script>`.
    Run RunScript(const char *cmake, const char *script, const std::string &root_variable,
                  const std::string &definitions = "") const;

  private:
    std::string root_;
};
