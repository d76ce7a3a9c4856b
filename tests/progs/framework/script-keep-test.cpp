// What the game keeps on behalf of scripts, as the stores ask it: only the texts the calling
// script handed over count and can be refused; a refusal is the scope's, naming the function; the
// game's own texts, and everything outside a scope, are never refused; the player's saved data
// counts toward the total while it is held; what a screen keeps is charged to the script's state,
// and what a part of a component holds follows it there: charged as it grows, given back as it
// shrinks or goes; a file the script names takes room as it is read, and keeps it until it is let
// go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake-script-caller.h"
#include "script-keep.h"

namespace {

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
    FakeScriptCaller script;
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
    FakeScriptCaller script;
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
    FakeScriptCaller outer, inner;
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
    FakeScriptCaller script;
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

// A part held for scripts (a pool, a grid): each growth in a script's call is charged to that
// script, and refused whole past its room; shrinking and going give back; growth outside a call
// is the game's and free, and so is what the part takes on its own before a script holds any of
// it. Another script that grows the part takes it over whole.
TEST_F(ScriptKeepTest, AHoldingIsChargedByItsGrowthAndGivesBackWhatItLetsGo) {
    FakeScriptCaller script, other;
    script.room = 1000;
    other.room = 600;
    {
        ScriptKeptHolding pool;
        pool.Take(300);             // the game's own: never charged, however large
        EXPECT_TRUE(pool.Hold(50)); // outside a call
        EXPECT_TRUE(pool.GrowOnAccount(50));
        EXPECT_EQ(0u, pool.Charged());
        {
            ScriptKeepScope scope("SetEmitterParticlePoolSize", script.Caller());
            EXPECT_TRUE(pool.Hold(900));
            EXPECT_EQ(800u, script.charged);
            // Up and down many times: what is charged follows what is held (a part never has
            // more charged than it holds).
            for (int i = 0; i < 100; i++) {
                ASSERT_TRUE(pool.Hold(1000));
                ASSERT_TRUE(pool.Hold(300));
            }
            EXPECT_EQ(300u, script.charged);
            EXPECT_EQ(nullptr, scope.Refusal());
            EXPECT_FALSE(pool.Grow(701));
            EXPECT_EQ(300u, pool.Held());
            EXPECT_STREQ("SetEmitterParticlePoolSize: the script's screen would hold more than "
                         "the script's memory",
                         scope.Refusal());
        }
        // What the part carries on its own now draws on the script that holds it.
        EXPECT_TRUE(pool.GrowOnAccount(700));
        EXPECT_FALSE(pool.GrowOnAccount(1));
        EXPECT_EQ(1000u, script.charged);
        pool.Shrink(750);
        EXPECT_EQ(250u, pool.Held());
        EXPECT_EQ(250u, script.charged);
        {
            ScriptKeepScope scope("SetProperty", other.Caller());
            // Too large for the other script whole: refused, the first keeps it.
            EXPECT_FALSE(pool.Grow(400));
            EXPECT_EQ(250u, script.charged);
            EXPECT_TRUE(pool.Grow(100));
        }
        EXPECT_EQ(0u, script.charged);
        EXPECT_EQ(350u, other.charged);
    }
    EXPECT_EQ(0u, other.charged);
    // A holding whose script has gone gives nothing back to it and charges it nothing.
    {
        ScriptKeptHolding grid;
        {
            ScriptKeepScope scope("SetProperty", script.Caller());
            EXPECT_TRUE(grid.Grow(100));
        }
        script.gone = true;
        EXPECT_TRUE(grid.GrowOnAccount(5000));
    }
    EXPECT_EQ(100u, script.charged);
}

} // namespace
