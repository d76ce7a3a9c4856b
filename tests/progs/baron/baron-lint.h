// The content lint: every name baron's code and data ask for, and whether the tree a run reads
// has it. The names come from the string literals of src/progs/ (formatted families expanded by
// the table in baron-lint-test.cpp) and from the game's data under res/ (XML attributes, UI and
// effect scripts, the timelines, the map's locations and terrains). Files resolve through the
// search paths of the running core (sounds by ".wav", then ".ogg"), screens through the screen
// registry, timeline events through the timeline files, wardrobe items through the item list.
// Test thread only; the core must be booted over the tree to check.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file-system.h"
#include "screens/screen.h"

namespace lint {

enum class Kind { FILE, SOUND, SCREEN, EVENT, ITEM };

inline const char *KindName(Kind kind) {
    switch (kind) {
    case Kind::FILE:
        return "file";
    case Kind::SOUND:
        return "sound";
    case Kind::SCREEN:
        return "screen";
    case Kind::EVENT:
        return "timeline event";
    case Kind::ITEM:
        return "wardrobe item";
    }
    return "?";
}

// A name something asks for, and the first place that asks.
struct Wanted {
    Kind kind;
    std::string name;
    std::string origin;
};

// A name the lint does not require, and why.
struct Excused {
    const char *pattern; // the name itself, or a prefix when it ends with '/' or '_'
    const char *reason;
};

inline bool Matches(const Excused &excused, const std::string &name) {
    std::string pattern = excused.pattern;
    char last = pattern.empty() ? 0 : pattern.back();
    if (last == '/' || last == '_')
        return name.compare(0, pattern.size(), pattern) == 0;
    return name == pattern;
}

inline std::string ReadText(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files below a folder with one of the extensions, in name order.
inline std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path &folder,
                                                     const std::vector<std::string> &extensions) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        for (const std::string &extension : extensions)
            if (it->path().extension() == extension)
                files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A string literal and the text of its line before it (where a call's name stands).
struct Literal {
    std::string value;
    std::string before;
};

// The double-quoted literals of a C++ text outside comments and #include lines (escapes kept as
// written; names hold none). With lua, "--" starts a comment and single quotes delimit strings.
inline std::vector<Literal> Literals(const std::string &text, bool lua) {
    std::vector<Literal> literals;
    size_t line_start = 0;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\n') {
            line_start = i + 1;
        } else if (!lua && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i) - 1;
        } else if (!lua && c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            for (size_t k = i; k < end && k < text.size(); k++)
                if (text[k] == '\n')
                    line_start = k + 1;
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (lua && c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            i = text.find('\n', i) - 1;
        } else if (!lua && c == '#' && text.compare(i, 8, "#include") == 0) {
            i = text.find('\n', i) - 1;
        } else if (!lua && c == '\'') {
            // A character literal, '"' among them.
            size_t end = i + 1;
            while (end < text.size() && text[end] != '\'')
                end += text[end] == '\\' ? 2 : 1;
            i = end;
        } else if (c == '"' || (lua && c == '\'')) {
            size_t end = i + 1;
            while (end < text.size() && text[end] != c && text[end] != '\n')
                end += text[end] == '\\' ? 2 : 1;
            literals.push_back(
                {text.substr(i + 1, end - i - 1), text.substr(line_start, i - line_start)});
            i = end;
        }
        if (i >= text.size() || i + 1 == 0)
            break;
    }
    return literals;
}

// The attributes of each element of an XML text, comments left out.
inline std::vector<std::map<std::string, std::string>> XmlElements(std::string text) {
    for (size_t at; (at = text.find("<!--")) != std::string::npos;) {
        size_t end = text.find("-->", at);
        text.erase(at, end == std::string::npos ? std::string::npos : end + 3 - at);
    }
    std::vector<std::map<std::string, std::string>> elements;
    static const std::regex element("<[A-Za-z_][^>]*>");
    static const std::regex attribute("([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*\"([^\"]*)\"");
    for (std::sregex_iterator e(text.begin(), text.end(), element), end; e != end; ++e) {
        std::map<std::string, std::string> attributes;
        std::string tag = e->str();
        for (std::sregex_iterator a(tag.begin(), tag.end(), attribute); a != end; ++a)
            attributes[(*a)[1]] = (*a)[2];
        elements.push_back(attributes);
    }
    return elements;
}

inline bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

inline bool StartsWith(const std::string &text, const std::string &start) {
    return text.compare(0, start.size(), start) == 0;
}

// A name of a resource file, or a sound asked for without its extension. A bitmap sequence
// (".bms") counts only as its own file: one the tree lacks would be built from its frame files at
// run time, and a player's installation has nowhere to keep it.
inline bool IsFileName(const std::string &text) {
    if (text.empty() || text.find_first_of(" \t<>") != std::string::npos)
        return false;
    for (const char *extension : {".png", ".jpg", ".bms", ".mft", ".lua", ".xml", ".wav", ".ogg"})
        if (EndsWith(text, extension))
            return true;
    return false;
}

inline bool IsSoundName(const std::string &text) {
    return (StartsWith(text, "sfx/") || StartsWith(text, "music/")) &&
           text.find_first_of(" .%") == std::string::npos;
}

} // namespace lint
