// What the game keeps on behalf of scripts, as the stores ask it: only the texts the calling
// script handed over count and can be refused; a refusal is the scope's, naming the function; the
// game's own texts, and everything outside a scope, are never refused; the player's saved data
// counts toward the total while it is held; what a screen keeps is charged to the script's state;
// a file the script names takes room as it is read, and keeps it until it is let go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script-keep.h"

namespace {

// The calling script's side: the texts it handed over, and what its state may still hold.
struct FakeScript {
    std::vector<std::string> arguments;
    size_t room = 0;
    size_t charged = 0;

    static bool HandedOver(void *self, const char *text) {
        for (const std::string &argument : static_cast<FakeScript *>(self)->arguments)
            if (argument == text)
                return true;
        return false;
    }
    static bool Charge(void *self, size_t bytes) {
        FakeScript *script = static_cast<FakeScript *>(self);
        if (script->charged + bytes > script->room)
            return false;
        script->charged += bytes;
        return true;
    }
    ScriptKeepCaller Caller() { return ScriptKeepCaller{this, HandedOver, Charge}; }
};

class ScriptKeepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ScriptKeepSetLimit(100000);
        ScriptKeepForgetGrowth();
    }
    void TearDown() override {
        ScriptKeepSetLimit(0);
        ScriptKeepForgetGrowth();
    }
};

TEST_F(ScriptKeepTest, OnlyWhatTheScriptHandedOverCountsAndIsRefused) {
    FakeScript script;
    script.arguments = {"value", std::string(SCRIPT_KEPT_TEXT_LIMIT + 1, 'x')};
    std::string too_long = script.arguments[1];
    ScriptKeepScope scope("SetThing", script.Caller());
    // The game's own texts, however long, while the script's call runs.
    std::string games_own(SCRIPT_KEPT_TEXT_LIMIT * 4, 'g');
    EXPECT_TRUE(ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, games_own.c_str(), 90000, 90000));
    EXPECT_EQ(0u, ScriptKeptBytes());
    EXPECT_EQ(nullptr, scope.Refusal());
    // The script's text with the entry it makes.
    ScriptKeptText texts[] = {{"name", 4}, {"value", 5}};
    EXPECT_TRUE(ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, texts, 2, 100));
    EXPECT_EQ(105u, ScriptKeptBytes());
    // A copy of a text too long for one value is the script's too: refused, nothing counted.
    EXPECT_FALSE(ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, too_long.c_str(), 1, 0));
    EXPECT_EQ(105u, ScriptKeptBytes());
    ASSERT_NE(nullptr, scope.Refusal());
    EXPECT_EQ("SetThing: a value of 65537 bytes is more than a script may store (65536 bytes)",
              std::string(scope.Refusal()));
}

TEST_F(ScriptKeepTest, TheTotalHoldsForTheRunWithTheSavedDataHeld) {
    ScriptKeepSetLimit(2 << 20);
    FakeScript script;
    script.arguments = {"v"};
    ScriptKeepHoldSaved(1 << 20);
    {
        ScriptKeepScope scope("Keep", script.Caller());
        EXPECT_TRUE(ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, "v", 1, 1048000));
        // Past the total: refused whole, and the first refusal is the one given.
        EXPECT_FALSE(ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, "v", 1, 1000));
        EXPECT_FALSE(ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, "v", 1, 5000));
        EXPECT_STREQ("Keep: scripts have made the game keep more than 2 MB", scope.Refusal());
        // A replacement that grows nothing still goes.
        EXPECT_TRUE(ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, "v", 0, 0));
    }
    EXPECT_EQ(2096577u, ScriptKeptBytes());
    // Saved data let go makes room again; outside a scope nothing is asked.
    ScriptKeepReleaseSaved(1 << 20);
    EXPECT_EQ(1048001u, ScriptKeptBytes());
    EXPECT_TRUE(ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, "v", 1, 4 << 20));
    EXPECT_EQ(1048001u, ScriptKeptBytes());
}

TEST_F(ScriptKeepTest, WhatAScreenKeepsIsChargedToTheScriptsOwnStateAndTheInnermostScopeRefuses) {
    FakeScript outer, inner;
    outer.room = 1000;
    inner.room = 100;
    ScriptKeepScope outer_scope("PushScreen", outer.Caller());
    {
        ScriptKeepScope inner_scope("CreateComp", inner.Caller());
        EXPECT_TRUE(ScriptKeepAdmitScript(ScriptKept::BY_SCREEN, 10, 80));
        EXPECT_FALSE(ScriptKeepAdmitScript(ScriptKept::BY_SCREEN, 10, 80));
        EXPECT_STREQ("CreateComp: the script's screen would hold more than the script's memory",
                     inner_scope.Refusal());
        // Within an operation already admitted whole, nothing is asked again.
        ScriptKeepAdmitted admitted;
        EXPECT_TRUE(ScriptKeepAdmitScript(ScriptKept::BY_SCREEN, SCRIPT_KEPT_TEXT_LIMIT + 1, 500));
    }
    EXPECT_EQ(80u, inner.charged);
    EXPECT_EQ(0u, outer.charged);
    EXPECT_EQ(nullptr, outer_scope.Refusal());
    EXPECT_EQ(0u, ScriptKeptBytes());
}

// A read is the script's only when the script named the file, in a call of its own, outside an
// operation admitted whole. What it takes counts while it runs; what it keeps, until it is let
// go; a read past the total is refused with the limit's error naming the file, and once a call
// has been refused nothing more of the script's is kept in it.
TEST_F(ScriptKeepTest, AFileTheScriptNamesTakesRoomAsItIsReadAndKeepsWhatItKeeps) {
    FakeScript script;
    script.arguments = {"mod/data.xml", "v"};
    {
        ScriptKeepRead outside("mod/data.xml");
        EXPECT_FALSE(outside.ForScript());
        EXPECT_TRUE(outside.Take(1 << 30));
    }
    ScriptKeepScope scope("DM_GetValue", script.Caller());
    {
        ScriptKeepRead games_own("data/levels.xml");
        EXPECT_FALSE(games_own.ForScript());
        EXPECT_TRUE(games_own.Take(1 << 30));
        EXPECT_EQ(0u, games_own.Keep(1 << 30));
        ScriptKeepAdmitted admitted;
        EXPECT_FALSE(ScriptKeepRead("mod/data.xml").ForScript());
    }
    EXPECT_EQ(0u, ScriptKeptBytes());
    size_t kept = 0;
    {
        ScriptKeepRead read("mod/data.xml");
        EXPECT_TRUE(read.ForScript());
        EXPECT_TRUE(read.Take(60000)); // the file's size
        EXPECT_TRUE(read.Take(40000)); // what it made so far: the size still holds
        EXPECT_EQ(60000u, ScriptKeptBytes());
        EXPECT_TRUE(read.Take(90000));
        kept = read.Keep(70000);
    }
    EXPECT_EQ(70000u, kept);
    EXPECT_EQ(70000u, ScriptKeptBytes());
    {
        ScriptKeepRead read("mod/data.xml");
        EXPECT_TRUE(read.Take(20000));
        EXPECT_FALSE(read.Take(40000));
        EXPECT_EQ(90000u, ScriptKeptBytes());
    }
    EXPECT_STREQ("DM_GetValue: scripts have made the game keep more than 0 MB (reading "
                 "'mod/data.xml')",
                 scope.Refusal());
    EXPECT_EQ(70000u, ScriptKeptBytes());
    EXPECT_FALSE(ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, "v", 1, 0));
    ScriptKeepLetGoRead(kept);
    EXPECT_EQ(0u, ScriptKeptBytes());
}

} // namespace
