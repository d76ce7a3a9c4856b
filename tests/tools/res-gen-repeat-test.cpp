// The generated part of the resource tree is reproducible and the written part is text: every
// res-gen run the build made (res-gen-runs.txt) is made again into a folder of its own and gives
// the same bytes as the build's tree, and every file under res/ that git tracks is text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "temp-tree.h"

namespace {

std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

struct GenRun {
    std::string tree, relative;
    std::vector<std::string> command; // the command and its arguments, after the output
};

std::vector<GenRun> ReadRuns() {
    std::vector<GenRun> runs;
    for (const std::string &line : Split(TempTree::Read(KV_RES_GEN_RUNS), '\n')) {
        std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() < 3)
            continue;
        runs.push_back({fields[0], fields[1], {fields.begin() + 2, fields.end()}});
    }
    return runs;
}

// The files a run writes, below its tree: a font run writes the strip and its description.
std::vector<std::string> Outputs(const GenRun &run) {
    if (run.tree == "fonts")
        return {run.relative + ".png", run.relative + ".mft.xml"};
    return {run.relative};
}

std::string BuiltTree(const std::string &tree) {
    if (tree == "res")
        return KV_BARON_RES_DIR;
    if (tree == "data")
        return KV_RES_GEN_DATA_DIR;
    return KV_RES_GEN_FONT_DIR;
}

std::string Quoted(const std::string &text) { return "'" + text + "'"; }

// One shell line that makes the run again below `root`.
std::string CommandLine(const GenRun &run, const std::string &root) {
    std::string folder = root + "/" + run.tree;
    std::string line;
    if (run.tree == "fonts") {
        line = "mkdir -p " + Quoted(folder) + " && " + Quoted(KV_RES_GEN_PATH) + " font " +
               Quoted(folder) + " " + Quoted(run.relative);
        for (size_t i = 1; i < run.command.size(); i++)
            line += " " + Quoted(run.command[i]);
        return line;
    }
    std::string out = folder + "/" + run.relative;
    line = "mkdir -p \"$(dirname " + Quoted(out) + ")\" && " + Quoted(KV_RES_GEN_PATH) + " " +
           Quoted(run.command[0]) + " " + Quoted(out);
    for (size_t i = 1; i < run.command.size(); i++)
        line += " " + Quoted(run.command[i]);
    return line;
}

TEST(ResGenRepeatTest, EveryGeneratedFileIsWrittenWithTheSameBytesASecondTime) {
    std::vector<GenRun> runs = ReadRuns();
    ASSERT_GT(runs.size(), 50u) << KV_RES_GEN_RUNS;
    TempTree tree;
    const std::string again = tree.Root() + "/again";
    // Four shells share the runs; a run that fails leaves its file missing, which the
    // comparison below names.
    const int shells = 4;
    std::string script;
    for (int shell = 0; shell < shells; shell++) {
        script += "(";
        for (size_t i = (size_t)shell; i < runs.size(); i += shells)
            script += CommandLine(runs[i], again) + " >/dev/null 2>&1; ";
        script += "true) &\n";
    }
    script += "wait\n";
    ASSERT_TRUE(TempTree::Write(tree.Root() + "/again.sh", script));
    ASSERT_EQ(0, system(("sh " + Quoted(tree.Root() + "/again.sh")).c_str()));

    int compared = 0;
    for (const GenRun &run : runs)
        for (const std::string &file : Outputs(run)) {
            SCOPED_TRACE(run.tree + "/" + file);
            std::string first = TempTree::Read(BuiltTree(run.tree) + "/" + file);
            std::string second = TempTree::Read(again + "/" + run.tree + "/" + file);
            ASSERT_FALSE(first.empty()) << "not in the build's tree";
            ASSERT_FALSE(second.empty()) << "not written again";
            EXPECT_TRUE(first == second) << "the second run wrote other bytes";
            compared++;
        }
    EXPECT_GE(compared, (int)runs.size());
}

// Text: no NUL and no control character but tab, line feed, carriage return and form feed.
bool IsText(const std::string &bytes) {
    for (unsigned char c : bytes)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return false;
    return true;
}

TEST(ResGenRepeatTest, TheTrackedResourceTreeHoldsOnlyText) {
    // The test's own check first: a PNG signature and a WAVE header are no text.
    EXPECT_FALSE(IsText(std::string("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_FALSE(IsText(std::string("RIFF\x24\0\0\0WAVE", 12)));
    EXPECT_TRUE(IsText("<root>\n\t<array id=\"x\" />\r\n</root>\n"));

    std::string command = "git -C " + Quoted(KV_SOURCE_DIR) + " ls-files -z res";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string listing;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        listing.append(buffer, got);
    ASSERT_EQ(0, pclose(pipe)) << command;
    std::vector<std::string> files = Split(listing, '\0');
    ASSERT_GT(files.size(), 10u);
    for (const std::string &file : files) {
        if (file.empty())
            continue;
        std::string path = std::string(KV_SOURCE_DIR) + "/" + file;
        ASSERT_TRUE(TempTree::Exists(path)) << file;
        EXPECT_TRUE(IsText(TempTree::Read(path))) << file << " is not text";
    }
}

} // namespace
