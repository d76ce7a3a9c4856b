// The build's check that a library's folders (the game's, the framework's) include each other
// only downward, run over small trees of its own: it passes a tree whose includes go down or stay
// in their folder, and fails, naming the file and the include, on one that reaches up or has a
// folder out of the order.
#include <gtest/gtest.h>

#include <string>

#include "script-check.h"

namespace {

class FolderOrderTest : public ::testing::Test {
  protected:
    void Write(const std::string &relative, const std::string &text) {
        ASSERT_TRUE(tree_.Write(relative, text)) << relative;
    }
    // The tree every case starts from: low < mid < top, each including downward.
    void WriteDownwardTree() {
        Write("low/a.h", "#pragma once\n#include \"korva-types.h\"\n");
        Write("low/a.cpp", "#include \"low/a.h\"\n#include <vector>\n");
        Write("mid/b.h", "#pragma once\n#include \"low/a.h\"\n#include \"screens/screen.h\"\n");
        Write("mid/b.cpp", "#include \"mid/b.h\"\n");
        Write("top/c.cpp", "#include \"mid/b.h\"\n  #  include \"low/a.h\"\n");
    }
    ScriptCheckTree::Run Check(const char *order) {
        return tree_.RunScript(KV_CMAKE_COMMAND, KV_FOLDER_ORDER_SCRIPT, "KV_FOLDER_ROOT",
                               std::string("-DKV_FOLDER_ORDER=") + order);
    }

    ScriptCheckTree tree_;
};

TEST_F(FolderOrderTest, PassesIncludesThatGoDownOrStayInTheirFolder) {
    WriteDownwardTree();
    ScriptCheckTree::Run run = Check("low,mid,top");
    EXPECT_EQ(0, run.status) << run.output;
}

TEST_F(FolderOrderTest, FailsOnAnIncludeThatReachesUpAndNamesIt) {
    struct Case {
        const char *what;
        const char *file; // written over the downward tree; null for none
        const char *text;
        const char *order;
        const char *expected; // a line the report must hold
    };
    const Case cases[] = {
        {"a header including a folder above", "low/a.h", "#include \"mid/b.h\"\n", "low,mid,top",
         "low/a.h: #include \"mid/b.h\" reaches up from low/ to mid/"},
        {"a source two folders up, spaced", "low/a.cpp", "# include \"top/c.h\"\n", "low,mid,top",
         "low/a.cpp: # include \"top/c.h\" reaches up from low/ to top/"},
        {"the downward tree in another order", nullptr, nullptr, "mid,low,top",
         "mid/b.h: #include \"low/a.h\" reaches up from mid/ to low/"},
        {"a folder with no place in the order", "extra/d.cpp", "#include \"low/a.h\"\n",
         "low,mid,top", "extra/ has no place in the folders' order"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tree_.Clear();
        WriteDownwardTree();
        if (c.file != nullptr)
            Write(c.file, c.text);
        ScriptCheckTree::Run run = Check(c.order);
        EXPECT_NE(0, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.expected)) << run.output;
    }
}

} // namespace
