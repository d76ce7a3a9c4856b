// The build's check of the data members' naming rule, run over small trees of its own: it passes
// classes and records that keep the rule, with the declarations that are no data members around
// them (functions, constants, types, operation tables), and fails, naming the file, the class and
// the member, on each kind of member that breaks it.
#include <gtest/gtest.h>

#include <string>

#include "script-check.h"

namespace {

// Everything the rule allows, in the shapes the sources write it.
const char kKeptHeader[] = R"(// A header that keeps the rule.
#pragma once
#include <vector>

namespace korva {

class Counter {
  public:
    static constexpr int kMax = 8;
    static const char *const NAMES[4];
    enum Mode { IDLE, BUSY };
    using Items = std::vector<int>;
    typedef int Whole;
    struct Entry {
        int screen_width;
        const char *name = "a;b{c}"; // a string with a semicolon and braces
        char c = '}';
        float x, y;
    };

    Counter() : count_(0), items_{} {}
    Counter(const Counter &) = delete;
    Counter &operator=(const Counter &) = delete;
    int Count() const { return count_; }
    void Set(int count = 3) {
        int local = count;
        count_ = local;
    }
    bool operator<(const Counter &other) const { return count_ < other.count_; }
    virtual ~Counter() = default;

  private:
    friend class Reader;
    int count_ = 0, limit_ = 10;
    Items items_;
    std::vector<std::pair<int, int>> pairs_;
    static int instances_;
    static inline const char kLabel[] = "counter";
    char buffer_[16][32];
    unsigned flag_ : 1;
    void (*callback_)(int value) = nullptr;
    mutable int cache_{0};
    /* int commented; */
    // int commented_too;
};

// A table of operations names its entries as the operations they are.
struct Operations {
    void (*Print)(const char *text);
    int (*Count)();
    void *user_data;
};

enum class Side { LEFT, RIGHT };

template <class Kind> struct Slot {
    const char *property;
    int Kind::*field;
};

} // namespace korva
)";

// The shapes a source file adds: a class with final and a base, a record declared inside a
// constructor's body together with a variable of its type, and a static member's definition
// outside its class. The local variable inner is no data member, and inner_value is a public
// field, so neither needs an underscore.
const char kKeptSource[] = R"(#include "kept.h"
namespace {
struct Local {
    int first_value;
};
class Helper final : public korva::Counter {
  public:
    Helper() {
        struct Inner {
            int inner_value;
        } inner{1};
        (void)inner;
    }

  private:
    int helper_state_ = 0;
};
}
int korva::Counter::instances_ = 0;
)";

// Writes a small tree, runs the check script on it and leaves the exit status and the output to
// the test. GoogleTest builds a new fixture for each test, so the two tests share no tree; cases
// within one test do, and must clear it themselves.
class MemberNamesTest : public ::testing::Test {
  protected:
    void Write(const std::string &relative, const std::string &text) {
        // A failed ASSERT leaves only this function, not the test that called it; the path is
        // printed to show which write failed.
        ASSERT_TRUE(tree_.Write(relative, text)) << relative;
    }
    void WriteKeptTree() {
        Write("lib/kept.h", kKeptHeader);
        Write("lib/kept.cpp", kKeptSource);
    }
    ScriptCheckTree::Run Check() {
        return tree_.RunScript(KV_CMAKE_COMMAND, KV_MEMBER_NAMES_SCRIPT, "KV_MEMBER_ROOT");
    }
    // Counts the places where part begins in text. The search resumes one character after each
    // hit, so overlapping hits count too: "aa" is found twice in "aaa".
    static int Occurrences(const std::string &text, const std::string &part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            count++;
        return count;
    }

    ScriptCheckTree tree_;
};

TEST_F(MemberNamesTest, PassesMembersThatKeepTheRuleAndWhatIsNoDataMember) {
    WriteKeptTree();
    ScriptCheckTree::Run run = Check();
    // The output is attached because a wrongly reported member would be named there.
    EXPECT_EQ(0, run.status) << run.output;
}

// Each case adds one faulty file to the kept tree and expects a failing status, the right report
// and no second one. Many of the files also hold members that keep the rule, such as first_ beside
// second, to show that the check tells neighbours apart.
TEST_F(MemberNamesTest, FailsOnEachMemberThatBreaksTheRuleAndNamesIt) {
    struct Case {
        const char *what;
        const char *file;
        const char *text;
        const char *expected; // the report's line for it
    };
    // The rule depends on access: private and protected members need lower case with a closing
    // underscore, while public fields must not have the underscore, so ms_ fails in a struct. With
    // no label, a class starts private and a struct public, as count in Store shows. A nested
    // class is reported by its own name, Inner and not Outer, and the access of the outer class
    // applies again after it closes, so inner_ passes.
    const Case cases[] = {
        {"a private member without the underscore", "lib/a.h", "class Store {\n  int count;\n};\n",
         "lib/a.h: Store::count is private"},
        {"a private member in camelCase", "lib/a.h",
         "class Store {\n  public:\n    void Go();\n  private:\n    float stepAccumulator_;\n};\n",
         "lib/a.h: Store::stepAccumulator_ is private"},
        {"a protected member", "lib/a.h",
         "class Base {\n  protected:\n    int *ui_set = nullptr;\n};\n",
         "lib/a.h: Base::ui_set is protected"},
        {"the second of two declarators", "lib/a.h",
         "class Pair {\n    int first_ = 0, second = 1;\n};\n", "lib/a.h: Pair::second is private"},
        {"a member after an inline body", "lib/a.h",
         "class Body {\n  public:\n    int Get() const { return x_; }\n  private:\n"
         "    int x_;\n    int y{2};\n};\n",
         "lib/a.h: Body::y is private"},
        {"static state", "lib/a.h", "class Registry {\n    static Registry *current;\n};\n",
         "lib/a.h: Registry::current is private"},
        {"a private pointer to a function", "lib/a.h",
         "class Hook {\n    void (*Callback)(int);\n};\n", "lib/a.h: Hook::Callback is private"},
        {"a record's field in camelCase", "lib/b.h",
         "struct Entry {\n    int cellId;\n    const char *level_file;\n};\n",
         "lib/b.h: Entry::cellId is public"},
        {"a record's field with the underscore", "lib/b.h",
         "struct Guard {\n    explicit Guard(int *p) : ms_(p) {}\n    int *ms_;\n};\n",
         "lib/b.h: Guard::ms_ is public"},
        {"a class in a source file", "lib/c.cpp",
         "namespace {\nclass LuaArgs final : public Base {\n  public:\n    LuaArgs() {}\n"
         "  private:\n    void *L_;\n};\n}\n",
         "lib/c.cpp: LuaArgs::L_ is private"},
        {"a nested class", "lib/d.h",
         "class Outer {\n  public:\n    struct Inner {\n        int ok_field;\n      private:\n"
         "        int hidden;\n    };\n  private:\n    Inner inner_;\n};\n",
         "lib/d.h: Inner::hidden is private"},
    };
    for (const Case &c : cases) {
        // Adds the case's description to any failure below, since all cases share the same
        // assertions.
        SCOPED_TRACE(c.what);
        // Without this, the file of the case before could remain and add its own report; lib/d.h,
        // for one, is not overwritten by any other case.
        tree_.Clear();
        WriteKeptTree();
        Write(c.file, c.text);
        ScriptCheckTree::Run run = Check();
        EXPECT_NE(0, run.status) << run.output;
        // The expected text is only the start of the report, up to the access, so the rest of the
        // wording may change freely.
        EXPECT_NE(std::string::npos, run.output.find(c.expected)) << run.output;
        // Only the member that breaks the rule is named.
        EXPECT_EQ(1, Occurrences(run.output, "lib/")) << run.output;
    }
}

} // namespace
