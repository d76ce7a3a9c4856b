// The settings the README lists against the code: every setting the code reads is listed with
// its node and default, every listed one is read, and the code reads settings by the names of
// korva-settings.h, never by a name spelled where it is read (where a new setting would escape
// the list).
#include <gtest/gtest.h>

#include <ctype.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "korva-settings.h"

namespace {

namespace fs = std::filesystem;

// Tuples compare field by field, so a row can be a set key and matches only when node, name and
// default all agree.
typedef std::tuple<std::string, std::string, std::string> Row; // node, name, default

// A file that cannot be opened gives an empty string and no error, so callers that depend on the
// content must check that they found something.
std::string ReadText(const fs::path &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Only spaces are removed; tabs and carriage returns stay. Text made of spaces alone becomes
// empty.
std::string Trim(const std::string &text) {
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// `value` written as code in the README: the value; "none" stays as it is.
std::string Unquoted(const std::string &cell) {
    // The length check keeps a lone backtick from counting as both quotes, which would make size()
    // - 2 wrap around.
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
        return cell.substr(1, cell.size() - 2);
    return cell;
}

// The rows of the table in the README's section "Settings".
std::vector<Row> ReadmeRows() {
    std::istringstream readme(ReadText(fs::path(KV_SOURCE_DIR) / "README.md"));
    std::vector<Row> rows;
    bool in_section = false;
    for (std::string line; std::getline(readme, line);) {
        // Only the exact heading opens the section, and the next second-level heading closes it. A
        // "### " heading does not match the prefix, so subsections remain inside.
        if (line.rfind("## ", 0) == 0)
            in_section = line == "## Settings";
        // The separator row is passed over because it starts with "|-" and not "| "; written with
        // a space after the bar it would be taken for a setting.
        if (!in_section || line.rfind("| ", 0) != 0 || line.rfind("| node |", 0) == 0)
            continue;
        std::vector<std::string> cells;
        // Dropping the first bar makes the node cell 0, and the closing bar adds no empty cell. "|
        // a | `b` | `5` | text |" gives four cells and the row a, b, 5. A bar inside a cell would
        // shift the ones after it.
        std::stringstream split(line.substr(1));
        for (std::string cell; std::getline(split, cell, '|');)
            cells.push_back(Trim(cell));
        if (cells.size() < 4)
            continue;
        std::string default_value = Unquoted(cells[2]);
        rows.emplace_back(cells[0], Unquoted(cells[1]), default_value == "none" ? "" : default_value);
    }
    return rows;
}

// A null default becomes an empty string, the same form ReadmeRows gives to "none", so the two
// lists can be compared directly.
std::vector<Row> CodeRows() {
    std::vector<Row> rows;
    for (const KvSettingInfo &setting : KV_SETTINGS)
        rows.emplace_back(setting.node, setting.name,
                          setting.default_value ? setting.default_value : "");
    return rows;
}

std::string Describe(const Row &row) {
    return std::get<0>(row) + " " + std::get<1>(row) + " (default '" + std::get<2>(row) + "')";
}

// Every source and header of the program's layers.
std::vector<fs::path> Sources() {
    std::vector<fs::path> files;
    // The order of the walk is unspecified, so callers must not rely on it. A missing src folder
    // throws, which fails the test instead of passing with no files.
    for (const fs::directory_entry &entry :
         fs::recursive_directory_iterator(fs::path(KV_SOURCE_DIR) / "src")) {
        std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
            files.push_back(entry.path());
    }
    return files;
}

// The identifiers in the text that begin with the prefix.
std::set<std::string> Identifiers(const std::string &text, const std::string &prefix) {
    std::set<std::string> found;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        // A match in the middle of a longer identifier is skipped, so X_KV_SETTING_A does not
        // count. The cast is needed because isalnum is undefined for negative char values.
        if (at > 0 && (isalnum((unsigned char)text[at - 1]) || text[at - 1] == '_'))
            continue;
        size_t end = at;
        while (end < text.size() && (isalnum((unsigned char)text[end]) || text[end] == '_'))
            end++;
        found.insert(text.substr(at, end - at));
    }
    return found;
}

// The first call of the function (or the text given) whose next argument is a string literal, as
// written up to the literal's end; empty when there is none.
std::string FirstLiteralCall(const std::string &text, const std::string &call) {
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        size_t next = at + call.size();
        while (next < text.size() && (text[next] == ' ' || text[next] == '\n'))
            next++;
        // A bare function name must still be followed by its opening parenthesis, while a call
        // text ending in "," or "(" already contains it. With "KV_StrEqual(key," the text
        // KV_StrEqual(key, "abc") gives everything up to the closing quote.
        if (call.back() != ',' && call.back() != '(') {
            if (next >= text.size() || text[next] != '(')
                continue;
            next++;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\n'))
                next++;
        }
        if (next < text.size() && text[next] == '"')
            return text.substr(at, text.find('"', next + 1) + 1 - at);
    }
    return "";
}

TEST(KorvaSettingsTest, ReadmeListsEverySettingWithItsNodeAndDefault) {
    std::vector<Row> readme = ReadmeRows(), code = CodeRows();
    ASSERT_FALSE(readme.empty()) << "README.md has no table under \"## Settings\"";
    // Multisets keep duplicates, so a setting listed twice fails the count of one. Both directions
    // are needed to find missing and stale rows; a wrong default is reported by both loops.
    std::multiset<Row> listed(readme.begin(), readme.end()), read(code.begin(), code.end());
    for (const Row &row : read)
        EXPECT_EQ(1u, listed.count(row)) << Describe(row) << " is read but not listed so";
    for (const Row &row : listed)
        EXPECT_EQ(1u, read.count(row)) << Describe(row) << " is listed but not read so";
}

TEST(KorvaSettingsTest, NumericDefaultsAreTheOnesTheCodeApplies) {
    const struct {
        const char *name;
        int applied;
    } numbers[] = {
        {KV_SETTING_LOGGING_LIMIT_MB, KV_DEFAULT_LOGGING_LIMIT_MB},
        {KV_SETTING_SCRIPT_TIME_LIMIT_MS, KV_DEFAULT_SCRIPT_TIME_LIMIT_MS},
        {KV_SETTING_SCRIPT_MEMORY_LIMIT_MB, KV_DEFAULT_SCRIPT_MEMORY_LIMIT_MB},
    };
    // The default is stored as text for the list and as a number for the code, so the number is
    // turned into text and must match exactly, without padding or units. ASSERT guards the
    // pointers before they are used.
    for (const auto &number : numbers) {
        SCOPED_TRACE(number.name);
        const KvSettingInfo *found = nullptr;
        for (const KvSettingInfo &setting : KV_SETTINGS)
            if (std::string(setting.name) == number.name)
                found = &setting;
        ASSERT_NE(nullptr, found);
        ASSERT_NE(nullptr, found->default_value);
        EXPECT_EQ(std::to_string(number.applied), found->default_value);
    }
}

TEST(KorvaSettingsTest, EveryListedSettingIsReadThroughItsName) {
    const fs::path header = fs::path(KV_SOURCE_DIR) / "src/include/korva-settings.h";
    std::map<std::string, std::string> constants; // KV_SETTING_... -> the setting's name
    std::string declarations = ReadText(header);
    // Only declarations written in this form are collected, with lower-case letters and
    // underscores in the name. A constant declared another way is not in the map, and its setting
    // is then reported as unread.
    const std::regex declaration("const char (KV_SETTING_[A-Z_]+)\\[\\] = \"([a-z_]+)\";");
    for (std::sregex_iterator it(declarations.begin(), declarations.end(), declaration), end;
         it != end; ++it)
        constants[(*it)[1]] = (*it)[2];
    ASSERT_FALSE(constants.empty());

    std::set<std::string> used;
    // The header is left out because it declares every constant, which would make each one look
    // used. The search is over plain text, so a mention in a comment counts as well.
    for (const fs::path &file : Sources())
        if (file != header)
            for (const std::string &identifier : Identifiers(ReadText(file), "KV_SETTING_"))
                used.insert(identifier);
    for (const KvSettingInfo &setting : KV_SETTINGS) {
        bool read = false;
        for (const auto &constant : constants)
            read = read || (constant.second == setting.name && used.count(constant.first) > 0);
        EXPECT_TRUE(read) << setting.node << " " << setting.name
                          << " is listed, but no source reads it through its name";
    }
}

TEST(KorvaSettingsTest, NoSettingIsReadByANameSpelledWhereItIsRead) {
    struct Read {
        const char *where; // a path under src/, or "" for every source
        const char *call;  // read with a spelled name when its first argument is a literal
    };
    const Read reads[] = {
        {"", "GetProductValue"},
        {"core/indie/config.cpp", "GetAttribute"},
        {"core/indie/config.cpp", "KV_StrEqual(key,"},
    };
    // Where Sources and the constants prove that listed settings are used, this looks for the
    // opposite: a literal name passed directly to a reading call. Config.cpp has two extra
    // patterns because those calls are ordinary elsewhere.
    for (const fs::path &file : Sources()) {
        std::string relative = fs::relative(file, fs::path(KV_SOURCE_DIR) / "src").string();
        std::string text = ReadText(file);
        for (const Read &read : reads)
            if (read.where[0] == 0 || relative == read.where) {
                EXPECT_EQ("", FirstLiteralCall(text, read.call))
                    << relative << " reads a setting by a name spelled there (name it in "
                       "korva-settings.h and list it in the README)";
            }
    }
    // The scripts' product values are settings too.
    std::set<std::string> product_values;
    // Converting to std::string compares the characters; comparing the two pointers would depend
    // on where the text is stored.
    for (const KvSettingInfo &setting : KV_SETTINGS)
        if (std::string(setting.node) == KV_SETTING_NODE_PRODUCT)
            product_values.insert(setting.name);
    // Lua scripts cannot use the C++ constants, so a literal name is expected there and is checked
    // against the list instead. Only names in double quotes directly after the parenthesis are
    // matched.
    const std::regex script_read("FM_GetProductValue\\s*\\(\\s*\"([^\"]*)\"");
    for (const fs::directory_entry &entry :
         fs::recursive_directory_iterator(fs::path(KV_SOURCE_DIR) / "res")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".lua")
            continue;
        std::string text = ReadText(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), script_read), end; it != end; ++it)
            EXPECT_EQ(1u, product_values.count((*it)[1]))
                << entry.path() << " reads the product value " << (*it)[1]
                << ", which the README does not list";
    }
}

} // namespace
