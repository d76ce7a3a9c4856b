// UI files: the input is a UI file, ui/fuzz.lua, which a screen loads into a new UI set as its
// preloading does (the screen manager started as the program starts it, templates included). The
// set is written back with the export, and the exported file is loaded into a second screen,
// whose set is exported again: the two exports must say the same, their comment lines (which name
// the file and its default event script) aside, or the run ends as a crash. The input counts as a
// UI file only while it keeps to what UI files are made of: comments and calls of CreateComp,
// SetProperty, SetActiveScreenProperty and UIEvents with plain values, and LoadUI of the file
// itself. Any other Lua could loop for ever or make sets that only their scripts know of, which
// says nothing about the UI; names that would reach a web server are refused too, so the run stays
// off the network.
//
// One headless core and one screen manager serve every input; each input's sets and files go
// before the next one.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

#include "fuzz-core.h"
#include "fuzz-limits.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"
#include "temp-tree.h"
#include "test-program.h"

namespace {

const char kInput[] = "ui/fuzz.lua";
const char kExportName[] = "ui/fuzz-out.lua";
// Where the export writes it: under the data folder of the only search path, as nothing else
// holds a file of that name.
const char kExported[] = "data/ui/fuzz-out.lua";
const char kAgainName[] = "ui/fuzz-again.lua";
const char kAgain[] = "data/ui/fuzz-again.lua";

// Templates of two kinds, one of them not a kind's default, so "inherit" lines are written too;
// the screen manager adds the default template of every other kind.
const char kTemplates[] = "CreateComp (\"Button\", \"DefaultButton\");\n"
                          "SetProperty (\"button.text\", \"OK\");\n"
                          "CreateComp (\"Button\", \"RoundButton\");\n"
                          "SetProperty (\"scale\", 2);\n"
                          "CreateComp (\"Textbox\", \"DefaultTextbox\");\n"
                          "SetProperty (\"textbox.text\", \"Text\");\n";

class FuzzScreen : public Screen {
  public:
    explicit FuzzScreen(const char *screen_name) { SetName(screen_name); }
    void Draw(float dt) override {
        (void)dt;
        DrawComps();
    }
};

// The two screens that load each input and its export; the core and the screen manager serve
// the whole run.
FuzzScreen *first = nullptr;
FuzzScreen *second = nullptr;
TempTree *tree = nullptr;

bool WriteFixtures(TempTree *res) {
    return res->WriteRes("prog.xml", fuzz_core::ProgXml()) &&
           res->WriteRes("ui/templates.lua", kTemplates) &&
           res->WriteRes("ui/fuzz-events.lua", "function OnEnter () end\n");
}

void Boot() {
    tree = fuzz_core::BootHeadlessCore(WriteFixtures, [](TestProgram *) {})->tree;
    if (kv->GetNumSearchPaths() == 0)
        kv->AddSearchPath("res://", true);
    KvVideoParams &video = ProgramRecord()->parms;
    video.width = 1024;
    video.height = 768;
    g_ScreenManager.Init(1024, 768);
    first = new FuzzScreen("FuzzFirst");
    second = new FuzzScreen("FuzzSecond");
}

// ---------------------------------------------------------------------------------------------
// What a UI file is made of.
// ---------------------------------------------------------------------------------------------

struct Token {
    enum Kind { NAME, STRING, OTHER } kind;
    std::string text; // a name, or a string's contents between its quotes
};

// The level of a long bracket "[==[" at i, or -1 when there is none.
int LongBracketLevel(const std::string &s, size_t i) {
    if (i >= s.size() || s[i] != '[')
        return -1;
    size_t j = i + 1;
    while (j < s.size() && s[j] == '=')
        j++;
    return j < s.size() && s[j] == '[' ? (int)(j - i - 1) : -1;
}

// Past the long bracket's end, or npos when it never closes.
size_t SkipLongBracket(const std::string &s, size_t i, int level) {
    std::string close = "]" + std::string((size_t)level, '=') + "]";
    size_t end = s.find(close, i + (size_t)level + 2);
    return end == std::string::npos ? end : end + close.size();
}

// The tokens of the text; false when it holds anything a UI file does not.
bool Tokenise(const std::string &s, std::vector<Token> *tokens) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        if (isspace(c)) {
            i++;
        } else if (s.compare(i, 2, "--") == 0) {
            int level = LongBracketLevel(s, i + 2);
            if (level >= 0) {
                i = SkipLongBracket(s, i + 2, level);
                if (i == std::string::npos)
                    return false;
            } else {
                size_t end = s.find('\n', i);
                i = end == std::string::npos ? s.size() : end + 1;
            }
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < s.size() && s[j] != (char)c && s[j] != '\n')
                j += s[j] == '\\' ? 2 : 1;
            if (j >= s.size() || s[j] != (char)c)
                return false;
            tokens->push_back({Token::STRING, s.substr(i + 1, j - i - 1)});
            i = j + 1;
        } else if (LongBracketLevel(s, i) >= 0) {
            int level = LongBracketLevel(s, i);
            size_t end = SkipLongBracket(s, i, level);
            if (end == std::string::npos)
                return false;
            tokens->push_back({Token::OTHER, "[["}); // a string that is no file name
            i = end;
        } else if (isdigit(c) ||
                   (c == '.' && i + 1 < s.size() && isdigit((unsigned char)s[i + 1]))) {
            while (i < s.size() &&
                   (isalnum((unsigned char)s[i]) || s[i] == '.' ||
                    ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
                i++;
            tokens->push_back({Token::OTHER, "0"});
        } else if (isalpha(c) || c == '_') {
            size_t j = i;
            while (j < s.size() && (isalnum((unsigned char)s[j]) || s[j] == '_'))
                j++;
            tokens->push_back({Token::NAME, s.substr(i, j - i)});
            i = j;
        } else if (c == '(' || c == ')' || c == ',' || c == ';' || c == '-') {
            tokens->push_back({Token::OTHER, std::string(1, (char)c)});
            i++;
        } else {
            return false;
        }
    }
    return true;
}

bool IsUIFile(const std::string &text) {
    for (size_t i = 0; i + 4 <= text.size(); i++)
        if (strncasecmp(text.c_str() + i, "http", 4) == 0)
            return false;
    std::vector<Token> tokens;
    if (!Tokenise(text, &tokens))
        return false;
    static const char *const kNames[] = {
        "CreateComp", "SetProperty", "SetActiveScreenProperty", "UIEvents", "true", "false", "nil"};
    for (size_t i = 0; i < tokens.size(); i++) {
        if (tokens[i].kind != Token::NAME)
            continue;
        bool known = false;
        for (const char *name : kNames)
            known = known || tokens[i].text == name;
        // A LoadUI of another file would give the screen a set that only its script knows of.
        if (tokens[i].text == "LoadUI")
            known = i + 3 < tokens.size() && tokens[i + 1].text == "(" &&
                    tokens[i + 2].kind == Token::STRING && tokens[i + 2].text == kInput &&
                    tokens[i + 3].text == ")";
        if (!known)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Each input.
// ---------------------------------------------------------------------------------------------

void ForgetSet(Screen *screen) {
    g_ScreenManager.ForgetUISet(screen->GetUISet());
    delete screen->DetachUISet();
}

void RemoveExports() {
    std::error_code ignored;
    std::filesystem::remove(tree->ResPath(kExported), ignored);
    std::filesystem::remove(tree->ResPath(kAgain), ignored);
}

// The exported file without its comment lines.
std::string Statements(const std::string &text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, 2, "--") != 0)
            kept.append(text, start, end - start).append("\n");
        start = end + 1;
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fuzz_limits::Skipped(size, 1u << 16))
        return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    if (!IsUIFile(text))
        return -1; // not kept in the corpus
    if (tree == nullptr)
        Boot();
    if (!tree->WriteRes(kInput, text))
        abort();

    if (first->LoadUI(kInput)) {
        // The tree is writable: a set that cannot be written back is a fault.
        if (!first->GetUISet()->Export(kExportName))
            abort();
        if (!second->LoadUI(kExported) || !second->GetUISet()->Export(kAgainName))
            abort();
        std::string once = TempTree::Read(tree->ResPath(kExported));
        std::string again = TempTree::Read(tree->ResPath(kAgain));
        if (Statements(once) != Statements(again)) {
            fprintf(stderr, "The export of the export differs.\n== first:\n%s\n== second:\n%s\n",
                    once.c_str(), again.c_str());
            abort();
        }
    }

    ForgetSet(first);
    ForgetSet(second);
    RemoveExports();
    return 0;
}
