// The effect definitions read from effect files: what each parameter command stores, the default
// graphs, chained definitions, caching by name (a file is read once, "!" names read none), the
// carried effects a file names (itself and loops too), a full table, reloading, and how many
// particles an effect keeps alive.
#include "particles/part-fx-manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bitmap-test-env.h"
#include "file-system.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "lua/script-budget.h"
#include "particles/particle-motion.h"
#include "particles/particle-pool.h"
#include "script-keep.h"

namespace {

// Counts the files the core is asked to open while it exists.
class OpenedFiles {
  public:
    // Swaps the core's OpenFile pointer for Open and keeps the old one, so a file is counted from
    // here on. Only one OpenedFiles may live at a time: a second would save Open itself as the
    // function to forward to, and Open would then call itself without end.
    OpenedFiles() : open_(kv->OpenFile) {
        core_open_ = open_;
        names_ = &names;
        kv->OpenFile = Open;
    }
    // The core's pointer goes back before the list is let go, so a later open neither passes
    // through Open nor reaches the names of a dead object.
    ~OpenedFiles() {
        kv->OpenFile = open_;
        names_ = nullptr;
    }
    // The names in the order they were asked for, repeats included, so a test can count how often
    // one file was opened.
    std::vector<std::string> names;

  private:
    // Notes the name before forwarding, so an open that fails is listed too. A null name is listed
    // as an empty string, since a std::string can't be built from null; the core still gets the
    // null itself.
    static KvFileHandle *Open(const char *name, const char *mode) {
        if (names_ != nullptr)
            names_->push_back(name ? name : "");
        return core_open_(name, mode);
    }
    decltype(KvInterface::OpenFile) open_;
    // Static because OpenFile is a plain function pointer: Open gets no object with the call and
    // has to find the real function and the list here.
    static inline decltype(KvInterface::OpenFile) core_open_ = nullptr;
    static inline std::vector<std::string> *names_ = nullptr;
};

// Each test gets a new manager with an empty cache of its own, while the Lua manager behind it is
// global and shared by the tests.
class PartFXManagerTest : public ::testing::Test {
  protected:
    // Registers the commands before it asks for the Lua state that the effect files run in; the
    // tests run their scripts through that state.
    void SetUp() override {
        manager.reset(new PartFXManager());
        manager->RegisterCommands();
        ASSERT_NE(nullptr, manager->GetLuaState());
    }
    // Runs before the fixture's members are destroyed, so the manager is still there to name the
    // state to close.
    void TearDown() override { g_LuaManager.CloseLuaState(manager->GetLuaState()); }

    bool Write(const std::string &file, const std::string &script) {
        return core.tree.WriteRes(file, script);
    }
    // Goes through GetFX, which caches by name: a second call with the same file name writes the
    // new script but hands out the old definition. Tests that load several scripts therefore give
    // each its own file name. The write is checked with EXPECT because ASSERT can't be used in a
    // function that returns a value.
    PartFX *Load(const std::string &file, const std::string &script) {
        EXPECT_TRUE(Write(file, script));
        return manager->GetFX(file.c_str());
    }
    // Gives a count instead of a yes or no, so that a message said twice fails a test just as a
    // missing one does.
    int Printed(const std::string &text) { return recorder.Count("Print", text); }
    int Popped(const std::string &text) { return recorder.Count("Popup", text); }

    // Members are built in this order and destroyed in reverse, so the manager goes first, while
    // the recorder and the core are still up.
    BitmapTestEnv core;
    KvRecorder recorder;
    std::unique_ptr<PartFXManager> manager;
};

// Runs one script line per case in a file of its own and hands the finished definition to the
// case's check, which looks at the fields the line should have set and, in places, at neighbours
// it should have left alone.
TEST_F(PartFXManagerTest, EachParameterCommandStoresWhatItSays) {
    ASSERT_TRUE(core.WriteImage("fxs/dot.png", 4, 4, Rgba{255, 255, 255, 255}));
    struct Case {
        const char *line;
        std::function<void(const PartFX &)> check;
    } cases[] = {
        // A range given one number runs from it to 0.
        {"PartFXParm ('alpha', 0.5)",
         [](const PartFX &fx) {
             EXPECT_FLOAT_EQ(0.5f, fx.alpha.low);
             EXPECT_FLOAT_EQ(0.0f, fx.alpha.high);
         }},
        {"PartFXParm ('pos_offset_func_frequency', 3)",
         [](const PartFX &fx) {
             // Unlike alpha above, a frequency given one number takes it for both ends, so 3 means
             // 3 to 3. The amplitude isn't touched by it and stays 0.
             EXPECT_FLOAT_EQ(3.0f, fx.pos_offset_func_frequency.low);
             EXPECT_FLOAT_EQ(3.0f, fx.pos_offset_func_frequency.high);
             EXPECT_FLOAT_EQ(0.0f, fx.pos_offset_func_amplitude);
         }},
        {"FXParm ('pos_offset_func_amplitude') FXParm ('pos_offset_func_frequency')",
         [](const PartFX &fx) {
             // Both commands are called without a number here, and each then stores 1, not the 0
             // that a definition has when the command is left out.
             EXPECT_FLOAT_EQ(1.0f, fx.pos_offset_func_amplitude);
             EXPECT_FLOAT_EQ(1.0f, fx.pos_offset_func_frequency.low);
             EXPECT_FLOAT_EQ(1.0f, fx.pos_offset_func_frequency.high);
         }},
        {"PartFXParm ('angle', 90) PartFXParm ('move_angle', -45)",
         [](const PartFX &fx) {
             // Scripts give degrees and the definition holds radians: 90 x pi / 180 is pi / 2, and
             // -45 becomes -pi / 4.
             EXPECT_FLOAT_EQ(kPi / 2.0f, fx.angle);
             EXPECT_FLOAT_EQ(-kPi / 4.0f, fx.move_angle);
         }},
        {"PartBurstParm ('rot_angle_rps', 360, -180) PartBurstParm ('rotation_angle', 180)",
         [](const PartFX &fx) {
             // The rotation speed is converted from degrees as well, end by end: 360 gives 2 pi
             // and -180 gives -pi. The order is kept, so low may be the larger number.
             // 'rotation_angle' is a second name for the field that 'angle' sets.
             EXPECT_FLOAT_EQ(2.0f * kPi, fx.angle_rps.low);
             EXPECT_FLOAT_EQ(-kPi, fx.angle_rps.high);
             EXPECT_FLOAT_EQ(kPi, fx.angle);
         }},
        {"PartFXParm ('emitter_type', 'distance')",
         [](const PartFX &fx) { EXPECT_EQ(0, fx.emit_by_time); }},
        {"PartFXParm ('emitter_type', 'TIME')",
         [](const PartFX &fx) { EXPECT_EQ(1, fx.emit_by_time); }},
        {"PartFXParm ('emitter_type', 'seconds')",
         [](const PartFX &fx) { EXPECT_EQ(1, fx.emit_by_time); }},
        {"", [](const PartFX &fx) { EXPECT_EQ(0, fx.emit_by_time); }},
        {"PartFXParm ('sound_on_part_birth', true)",
         [](const PartFX &fx) { EXPECT_FALSE(fx.sound_on_part_birth); }},
        {"PartFXParm ('sound_on_part_birth', 1)",
         [](const PartFX &fx) { EXPECT_TRUE(fx.sound_on_part_birth); }},
        {"PartFXParm ('sound_on_part_birth', 'true')",
         [](const PartFX &fx) { EXPECT_TRUE(fx.sound_on_part_birth); }},
        {"PartFXParm ('sound_on_part_birth', 'TRUE')",
         [](const PartFX &fx) { EXPECT_TRUE(fx.sound_on_part_birth); }},
        {"PartFXParm ('sound_on_part_birth', 'yes')",
         [](const PartFX &fx) { EXPECT_FALSE(fx.sound_on_part_birth); }},
        {"PartFXParm ('move_dir_from_offset', 0) PartFXParm ('simulate_before_birth', false)",
         [](const PartFX &fx) {
             EXPECT_TRUE(fx.move_dir_from_offset); // Lua's truth: 0 is true
             EXPECT_FALSE(fx.simulate_before_birth);
         }},
        {"PartFXParm ('num_parts', 4.9) PartFXParm ('trail_max_len', 3.7, -2.5)",
         [](const PartFX &fx) {
             // Whole-number parameters drop the fraction toward zero, so 4.9 gives 4 and -2.5
             // gives -2, where rounding down would give -3.
             EXPECT_EQ(4, fx.num_parts);
             EXPECT_EQ(3, fx.trail_max_len[0]);
             EXPECT_EQ(-2, fx.trail_max_len[1]);
         }},
        {"PartFXParm ('color_g', 0.2, 0.4) PartFXParm ('color_graph', 0.5, 1, 0.5, 0.25)",
         [](const PartFX &fx) {
             // A colour channel's range is split over two colours: the first number goes to
             // color_min and the second to color_max.
             EXPECT_FLOAT_EQ(0.2f, fx.color_min.g);
             EXPECT_FLOAT_EQ(0.4f, fx.color_max.g);
             EXPECT_FLOAT_EQ(1.0f, fx.color_min.r); // untouched channels stay white
             ASSERT_EQ(1, fx.color_graph.GetCount());
             // The first of the four numbers is the point's position, the other three its red,
             // green and blue, so the last one, 0.25, ends up in z.
             EXPECT_FLOAT_EQ(0.5f, fx.color_graph.GetPoint(0).position);
             EXPECT_FLOAT_EQ(0.25f, fx.color_graph.GetPoint(0).rgb.z);
         }},
        {"PartFXParm ('pos_offset_func', 'Spiral') PartFXParm ('death_func', 'Spiral')",
         [](const PartFX &fx) {
             // A callback's name is looked up among those of its own kind: 'Spiral' is found as a
             // position offset but leaves the death callback null.
             EXPECT_EQ(&Spiral, fx.pos_offset_func);
             EXPECT_EQ(nullptr, fx.death_func); // no death callback has that name
         }},
        {"PartFXParm ('pos_offset_func', 'Wobble')",
         [](const PartFX &fx) { EXPECT_EQ(nullptr, fx.pos_offset_func); }},
        {"PartFXParm ('blend_mode', 'ADDITIVE')",
         [](const PartFX &fx) { EXPECT_EQ(KV_BLEND_ADDITIVE, fx.blend_mode); }},
        {"PartFXParm ('move_speed', 5, 7) PartFXParm ('initial_move', 1, 2)",
         [](const PartFX &fx) {
             // 'move_speed' and 'initial_move' fill speed and init_move; the script's names and
             // the field names differ here.
             EXPECT_FLOAT_EQ(7.0f, fx.speed.high);
             EXPECT_FLOAT_EQ(2.0f, fx.init_move.high);
         }},
        {"PartFXParm ('bitmap', 'fxs/dot.png') PartFXParm ('bitmap', 'fxs/dot.png')"
         "PartFXParm ('bitmap_trail', 'fxs/dot.png') PartFXParm ('text', 42)",
         [](const PartFX &fx) {
             // Naming a picture twice adds it twice, as the list doesn't drop duplicates. Both
             // commands get the same KvBitmap for the same name, which is why the pointers can be
             // compared.
             ASSERT_EQ(2, fx.bitmaps.Count());
             EXPECT_STREQ("fxs/dot.png", fx.bitmaps[0]->name);
             EXPECT_EQ(fx.bitmaps[0], fx.bitmap_trail);
             // A number given where text is expected is stored as its text.
             EXPECT_STREQ("42", fx.text);
         }},
    };
    // Numbers the files, because a repeated name would be answered from the cache and the case's
    // line would never run.
    int n = 0;
    for (const Case &c : cases) {
        std::string file = "fxs/case-" + std::to_string(n++) + ".lua";
        // Forgets the calls of the case before, so the popup check at the end of the loop speaks
        // for this line alone.
        recorder.Clear();
        PartFX *fx = Load(file, c.line);
        ASSERT_NE(nullptr, fx) << c.line;
        SCOPED_TRACE(c.line);
        EXPECT_STREQ(file.c_str(), fx->name);
        c.check(*fx);
        // None of these lines is reported, and that includes 'seconds' as an emitter type, 'yes'
        // as a flag and callback names that don't exist: such values are passed over in silence.
        EXPECT_TRUE(recorder.Calls("Popup").empty());
    }
}

// A bad line costs only itself: the parameters before it keep their values and the ones after it
// are still read.
TEST_F(PartFXManagerTest, UnknownParametersAndBlendModesAreReportedAndTheFileGoesOn) {
    PartFX *fx = Load("fxs/typos.lua", "PartFXParm ('blend_mode', 'ADDITIVE')"
                                       "PartFXParm ('blend_mode', 'additive')"
                                       "PartFXParm ('sped', 1, 2)"
                                       "PartFXParm ('num_parts', 3)");
    EXPECT_EQ(1, Popped("Unknown blend more 'additive' for fx 'fxs/typos.lua'."));
    EXPECT_EQ(1, Popped("WARNING: unknown fx parm 'sped' for 'fxs/typos.lua'\n"));
    // Blend mode names are matched by case, so 'additive' is unknown and the mode set by the line
    // before it stays.
    EXPECT_EQ(KV_BLEND_ADDITIVE, fx->blend_mode);
    EXPECT_EQ(3, fx->num_parts);
}

// Feeds NaN, infinities and numbers too large for a float to parameters of several kinds. Each
// case expects the old value, one warning that names the parameter, and a file that runs on to its
// end.
TEST_F(PartFXManagerTest, NumbersThatAreNotFiniteAreRefusedAndTheParameterKeepsItsValue) {
    struct Case {
        const char *line;
        const char *parameter;
        std::function<void(const PartFX &)> check;
    } cases[] = {
        {"PartFXParm ('age', 0/0)", "age", [](const PartFX &fx) { EXPECT_EQ(0.0f, fx.age.low); }},
        {"PartFXParm ('age_to_die', 1, 0/0)", "age_to_die",
         [](const PartFX &fx) {
             // The first number, 1, was fine, yet it isn't stored either: a range is taken whole
             // or not at all, so low stays 0.
             EXPECT_EQ(0.0f, fx.age_to_die.low);
             EXPECT_EQ(0.0f, fx.age_to_die.high);
         }},
        {"PartFXParm ('num_parts', math.huge)", "num_parts",
         [](const PartFX &fx) { EXPECT_EQ(2, fx.num_parts); }},
        {"PartFXParm ('speed', -math.huge, 1)", "speed",
         [](const PartFX &fx) { EXPECT_EQ(0.0f, fx.speed.low); }},
        // Past the float range is no float at all.
        {"PartFXParm ('scale', 1e39, 1)", "scale",
         [](const PartFX &fx) { EXPECT_EQ(1.0f, fx.scale.low); }},
        {"PartFXParm ('alpha_graph', 0/0, 1)", "alpha_graph",
         [](const PartFX &fx) { EXPECT_FLOAT_EQ(0.5f, fx.alpha_graph.Evaluate(0.5f)); }},
        {"PartFXParm ('color_graph', 0.5, 1, 0/0, 1)", "color_graph",
         [](const PartFX &fx) { EXPECT_EQ(0, fx.color_graph.GetCount()); }},
        // Read as text and converted.
        {"PartFXParm ('pos_offset_func_amplitude', 'inf')", "pos_offset_func_amplitude",
         [](const PartFX &fx) { EXPECT_EQ(0.0f, fx.pos_offset_func_amplitude); }},
        {"PartFXParm ('pos_offset_func_frequency', 2, '-1e999')", "pos_offset_func_frequency",
         [](const PartFX &fx) { EXPECT_EQ(0.0f, fx.pos_offset_func_frequency.low); }},
        {"PartFXParm ('emitter_interval', 0/0)", "emitter_interval",
         [](const PartFX &fx) { EXPECT_EQ(0.0f, fx.emitter_interval); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::string file = "fxs/not-finite-" + std::to_string(n++) + ".lua";
        recorder.Clear();
        // The line comes between two that are taken, and the file goes on after it.
        PartFX *fx = Load(file, std::string("PartFXParm ('num_parts', 2)") + c.line +
                                    "PartFXParm ('mass', 3, 3)");
        // The num_parts case relies on the 2 set in front of its line: the value kept is the one
        // the file had reached, not the default of an untouched definition.
        c.check(*fx);
        // Mass is set after the refused line, so a 3 here shows that the refusal didn't end the
        // script.
        EXPECT_EQ(3.0f, fx->mass.low);
        EXPECT_EQ(1, Popped(std::string("WARNING: fx parm '") + c.parameter + "' of '" + file +
                            "' is not a finite number; it keeps its value.\n"));
        // Together with the count above, this says that the one popup is the expected warning and
        // that nothing else was reported, not even for a line with two numbers.
        EXPECT_EQ(1u, recorder.Calls("Popup").size());
    }

    // Particles of a file that asked for a life of 0/0 live the default life and die.
    PartFX *fx = Load("fxs/never-dies.lua", "PartFXParm ('num_parts', 3)"
                                            "PartFXParm ('age_to_die', 0/0, 0/0)");
    // Eight places for three particles, so the pool's size can't be what limits the count below.
    ParticlePool pool(8);
    manager->SpawnFX(&pool, fx, Vector2(0.0f, 0.0f), 0.0f, 0.0f, false);
    EXPECT_EQ(3, pool.NumActive());
    pool.Update(0.1f);
    // The refused age_to_die is still 0 to 0, so a single step of 0.1 s takes every particle past
    // its life. Had NaN been stored, no comparison with it would be true and a particle might
    // never count as too old.
    EXPECT_EQ(0, pool.NumActive());
}

// 65536 is the last count taken without a warning; from 65537 on the count is cut to
// MAX_NUM_PARTS. The case 1e30 doesn't fit an int, so the cap has to apply before the number is
// converted. Negative counts are left as they are.
TEST_F(PartFXManagerTest, AHugeNumberOfPartsIsCappedAtTheLargestPoolAndSaidSo) {
    struct Case {
        const char *count;
        int parts;
        bool warned;
    } cases[] = {
        {"65536", PartFX::MAX_NUM_PARTS, false},
        {"65537", PartFX::MAX_NUM_PARTS, true},
        {"2000000000", PartFX::MAX_NUM_PARTS, true},
        {"1e30", PartFX::MAX_NUM_PARTS, true},
        {"-5", -5, false}, // fires nothing
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        std::string file = "fxs/parts-" + std::to_string(n++) + ".lua";
        recorder.Clear();
        PartFX *fx = Load(file, std::string("PartFXParm ('num_parts', ") + c.count + ")");
        EXPECT_EQ(c.parts, fx->num_parts);
        std::vector<KvRecorder::Call> popups = recorder.Calls("Popup");
        // Stops the test on a wrong count, because the text of the first popup is read just below.
        ASSERT_EQ(c.warned ? 1u : 0u, popups.size());
        if (c.warned) {
            // Position 0 means that the message begins this way; what follows 'asks for' is left
            // open.
            EXPECT_EQ(0u, popups[0].text.find("WARNING: fx parm 'num_parts' of '" + file +
                                              "' asks for "));
        }
    }
}

// Default points go only into graphs that the file left empty. A graph with even one point of its
// own gets none added.
TEST_F(PartFXManagerTest, GraphsLeftEmptyGetTheirDefaultsAndGivenPointsStay) {
    PartFX *plain = Load("fxs/plain.lua", "");
    // Fades from 1 at birth to 0 at death; scale and trail graphs stay at 1; no colour graph.
    EXPECT_FLOAT_EQ(1.0f, plain->alpha_graph.Evaluate(0.0f));
    // Halfway between 1 at birth and 0 at death.
    EXPECT_FLOAT_EQ(0.5f, plain->alpha_graph.Evaluate(0.5f));
    EXPECT_FLOAT_EQ(0.0f, plain->alpha_graph.Evaluate(1.0f));
    for (const ParticleGraph *graph :
         {&plain->scale_graph, &plain->trail_graph_alpha, &plain->trail_graph_thickness}) {
        EXPECT_EQ(1, graph->GetCount());
        // A graph with one point has that point's value over the whole life, so any place asked
        // about, here 0.7, gives 1.
        EXPECT_FLOAT_EQ(1.0f, graph->Evaluate(0.7f));
    }
    EXPECT_EQ(0, plain->color_graph.GetCount());

    PartFX *given = Load("fxs/given.lua", "PartFXParm ('alpha_graph', 0.2, 0.5)"
                                          "PartFXParm ('alpha_graph', 0.4, 1)"
                                          "PartFXParm ('scale_graph', 0, 3)");
    ASSERT_EQ(2, given->alpha_graph.GetCount());
    // The positions 0.2 and 0.4 don't enter here: with two points the value runs from the first at
    // birth to the second at death, so at 0.5 it is 0.5 + (1 - 0.5) x 0.5 = 0.75. A line through
    // the positions themselves would already have passed 1.
    EXPECT_FLOAT_EQ(0.75f, given->alpha_graph.Evaluate(0.5f)); // two points run straight
    // One point of 3 holds for the whole life, and the default point of 1 isn't mixed in.
    EXPECT_FLOAT_EQ(3.0f, given->scale_graph.Evaluate(0.9f));
}

// After an AddNew command, the parameters go to the new definition, so the three num_parts lines
// land in three slots. Both names of the command do the same.
TEST_F(PartFXManagerTest, AddNewChainsDefinitionsInTheSlotsThatFollow) {
    int before = manager->NumSlots();
    PartFX *head = Load("fxs/three.lua", "PartFXParm ('num_parts', 1)"
                                         "PartFXAddNew ()"
                                         "PartFXParm ('num_parts', 2)"
                                         "FXAddNew ()"
                                         "FXParm ('num_parts', 3)");
    EXPECT_EQ(before + 3, manager->NumSlots());
    // The head takes the first free slot and is what GetFX hands out; the rest of the chain is
    // reached through next.
    ASSERT_EQ(manager->GetSlot(before), head);
    const char *names[] = {"fxs/three.lua", "&", "&"};
    for (int i = 0; i < 3; i++) {
        const PartFX &d = *manager->GetSlot(before + i);
        EXPECT_STREQ(names[i], d.name);
        EXPECT_EQ(i + 1, d.num_parts);
        // Each definition links to the one in the following slot, and the last one, i = 2, ends
        // the chain with null.
        EXPECT_EQ(i < 2 ? manager->GetSlot(before + i + 1) : nullptr, d.next);
        // Chained definitions get their default graphs too.
        EXPECT_EQ(2, d.alpha_graph.GetCount());
    }
}

TEST_F(PartFXManagerTest, AFileIsReadOnceAndItsBitmapsPreloadedOnlyTheFirstTimeItIsHandedOut) {
    ASSERT_TRUE(core.WriteImage("fxs/dot.png", 4, 4, Rgba{255, 255, 255, 255}));
    ASSERT_TRUE(Write("fxs/once.lua", "PartFXParm ('bitmap', 'fxs/dot.png')"));
    // Created after the file is written, so that only opens made by the manager can be in its
    // list.
    OpenedFiles opened;
    PartFX *fx = manager->GetFX("fxs/once.lua");
    EXPECT_EQ(fx, manager->GetFX("fxs/once.lua"));
    // LoadFX shares the cache with GetFX: called without a refresh it answers the same definition
    // and doesn't read the file, whatever cache mode is passed.
    EXPECT_EQ(fx, manager->LoadFX("fxs/once.lua", false, 4));
    EXPECT_EQ(1, Printed("..caching particle burst 'fxs/once.lua'\n"));
    int reads = 0;
    for (const std::string &name : opened.names)
        reads += name == "fxs/once.lua";
    // Counts by name, because running the script may open other files too, such as the picture.
    EXPECT_EQ(1, reads);
    EXPECT_TRUE(fx->bitmaps_preloaded);
    // The file's own load and the first hand-out's preload.
    EXPECT_EQ(2, recorder.Count("LoadBitmap", "fxs/dot.png"));
    // A refresh with a cache mode loads them again; without one it does not.
    manager->LoadFX("fxs/once.lua", true, 0);
    // The refresh came with cache mode 0, so the count is still at 2.
    EXPECT_EQ(2, recorder.Count("LoadBitmap", "fxs/dot.png"));
    manager->LoadFX("fxs/once.lua", true, 4);
    EXPECT_EQ(3, recorder.Count("LoadBitmap", "fxs/dot.png"));
    manager->ReleaseBitmaps(fx);
    // One call gives back one reference for the list's one entry, though the picture has been
    // loaded three times by now. It doesn't undo all of the loads.
    EXPECT_EQ(1, recorder.Count("ReleaseBitmap", "fxs/dot.png"));

    // A null name is answered with null, unlike a name whose file is missing, which gets an empty
    // definition.
    EXPECT_EQ(nullptr, manager->GetFX(nullptr));
    EXPECT_EQ(nullptr, manager->LoadFX(nullptr, true, 4));
}

// A leading '!' makes a definition that is listed under its name and takes a slot, but no file is
// opened for it and no script runs.
TEST_F(PartFXManagerTest, ABangNameIsAnEmptyDefinitionThatReadsNoFile) {
    OpenedFiles opened;
    int before = manager->NumSlots();
    PartFX *fx = manager->GetFX("!nothing");
    ASSERT_NE(nullptr, fx);
    EXPECT_TRUE(opened.names.empty());
    EXPECT_EQ(before + 1, manager->NumSlots());
    EXPECT_EQ(0, fx->num_parts);
    EXPECT_EQ(0, fx->alpha_graph.GetCount()); // not even the default graphs
    ParticlePool pool(4);
    manager->SpawnFX(&pool, fx, Vector2(0.0f, 0.0f), 0.0f, 0.0f, true);
    // With num_parts at 0 and nothing chained or carried, firing it leaves the pool empty.
    EXPECT_EQ(0, pool.NumActive());
}

TEST_F(PartFXManagerTest, AMissingFileTakesNoSlotAndABrokenOneKeepsWhatWasSet) {
    // No file: the shared empty definition, which fires nothing, and no slot, however often.
    int before = manager->NumSlots();
    for (const char *name : {"fxs/missing.lua", "fxs/no file.lua", "fxs/missing.lua"}) {
        PartFX *missing = manager->GetFX(name);
        ASSERT_NE(nullptr, missing);
        // The shared empty definition has no name, which is how a caller can tell it from a loaded
        // one.
        EXPECT_EQ(nullptr, missing->name);
        EXPECT_EQ(0, missing->num_parts);
    }
    EXPECT_EQ(before, manager->NumSlots());
    // Said twice because the name was asked for twice: a missing file isn't remembered, so each
    // request looks for it and reports it again.
    EXPECT_EQ(2, Popped("PartFXManager: effect file 'fxs/missing.lua' not found; it fires "
                        "nothing.\n"));
    // The file once there is read.
    ASSERT_TRUE(Write("fxs/missing.lua", "PartFXParm ('num_parts', 5)"));
    // As the earlier failures left nothing in the cache, this request finds the new file without a
    // reload and only now takes a slot.
    PartFX *found = manager->GetFX("fxs/missing.lua");
    EXPECT_STREQ("fxs/missing.lua", found->name);
    EXPECT_EQ(5, found->num_parts);
    EXPECT_EQ(before + 1, manager->NumSlots());

    PartFX *broken = Load("fxs/broken.lua", "PartFXParm ('num_parts', 2)\nerror ('stop')\n"
                                            "PartFXParm ('num_parts', 9)");
    // The script stops at its second line, so the 2 set before the error stays and the 9 is never
    // reached.
    EXPECT_EQ(2, broken->num_parts);
    // The default graphs are filled in even when the script failed, so a broken file still fades
    // its particles out.
    EXPECT_EQ(2, broken->alpha_graph.GetCount());
}

TEST_F(PartFXManagerTest, CommandsOutsideALoadDoNothing) {
    int before = manager->NumSlots();
    // The script itself has to succeed: the commands exist in the state at all times, but with no
    // file being loaded there is no definition for them to write to.
    ASSERT_TRUE(g_LuaManager.ExecLuaString(
        manager->GetLuaState(),
        "PartFXParm ('num_parts', 3) PartFXAddNew () PartFXParm ('bogus', 1)"));
    EXPECT_EQ(before, manager->NumSlots());
    // Even the unknown name 'bogus' goes unreported, as the commands return before they look at
    // the parameter.
    EXPECT_TRUE(recorder.Calls("Popup").empty());
}

// The commands are bindings like every other: functions of the Lua manager's registry, offered in
// every state, that refuse a text longer than a script may store before they do anything with it.
// The refusal ends the file's run; what it set before stays.
TEST_F(PartFXManagerTest, TheCommandsAreTheRegistrysAndRefuseATextLongerThanAScriptMayStore) {
    // A set of the registry's names, for looking up each command by name in the cases below.
    std::set<std::string> registered;
    for (int i = 0; i < g_LuaManager.GetNumFunctions(); i++)
        registered.insert(g_LuaManager.GetFunctionName(i));
    // A second state that the effect manager didn't ask for, to show that the commands are there
    // in any state and not just in the manager's own.
    lua_State *other = g_LuaManager.CreateLuaState();
    ASSERT_NE(nullptr, other);
    // Lua code that builds the text while the file runs: SCRIPT_KEPT_TEXT_LIMIT + 1 is 65537
    // bytes, one more than is allowed, without a file of that size.
    const std::string too_long =
        "string.rep ('x', " + std::to_string(SCRIPT_KEPT_TEXT_LIMIT + 1) + ")";
    const struct {
        const char *command;
        std::string call;
    } cases[] = {
        {"PartFXParm", "PartFXParm ('text', " + too_long + ")"},
        {"PartBurstParm", "PartBurstParm ('text', " + too_long + ")"},
        {"FXParm", "FXParm ('text', " + too_long + ")"},
        {"PartFXAddNew", "PartFXAddNew (" + too_long + ")"},
        {"FXAddNew", "FXAddNew (" + too_long + ")"},
        {"AddFX", "AddFX (" + too_long + ")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(1u, registered.count(c.command));
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(other, c.command));
        recorder.Clear();
        int before = manager->NumSlots();
        const std::string file = std::string("fxs/long-") + c.command + ".lua";
        PartFX *fx =
            Load(file, "PartFXParm ('num_parts', 2) " + c.call + " PartFXParm ('num_parts', 9)");
        // Only the head took a slot. For the AddNew commands this shows that the refusal comes
        // before the new definition is made.
        EXPECT_EQ(before + 1, manager->NumSlots());
        EXPECT_EQ(nullptr, fx->next);
        EXPECT_EQ(nullptr, fx->text);
        // Still 2, because the refused call raised an error and the line that sets 9 never ran.
        EXPECT_EQ(2, fx->num_parts);
        std::vector<KvRecorder::Call> popups = recorder.Calls("Popup");
        EXPECT_EQ(1u, popups.size());
        // Loops over the popups instead of reading the first one, as the count above is only an
        // EXPECT and the list could be empty here.
        for (const KvRecorder::Call &popup : popups)
            EXPECT_NE(std::string::npos,
                      popup.text.find(std::string(c.command) +
                                      ": a value of 65537 bytes is more than a script may "
                                      "store (65536 bytes)"))
                << popup.text;
    }
    g_LuaManager.CloseLuaState(other);
}

// A bitmap, sound, font or carried effect named by a text longer than a path names no file: it is
// not looked up (the engine would keep a record of the name), and the definition keeps nothing.
TEST_F(PartFXManagerTest, ANameLongerThanAPathIsNotLookedUp) {
    // The folder and the extension come on top of KVFS_MAX_PATH letters, so the name is past the
    // limit by itself, before any directory is put in front of it.
    const std::string name = "fxs/" + std::string(KVFS_MAX_PATH, 'n') + ".png";
    for (const char *parameter : {"bitmap", "bitmap_trail", "sound", "font", "emitter_fx"}) {
        SCOPED_TRACE(parameter);
        recorder.Clear();
        PartFX *fx = Load(std::string("fxs/named-") + parameter + ".lua",
                          std::string("PartFXParm ('") + parameter + "', '" + name + "')");
        // Looks through the recorded calls of every kind, so the name may not turn up in a bitmap,
        // sound or font request, nor in a message.
        for (const KvRecorder::Call &call : recorder.Calls())
            EXPECT_EQ(std::string::npos, call.text.find(name)) << call.row;
        EXPECT_EQ(0, fx->bitmaps.Count());
        EXPECT_EQ(0, fx->sounds.Count());
        EXPECT_EQ(nullptr, fx->bitmap_trail);
        EXPECT_EQ(nullptr, fx->font);
        EXPECT_EQ(nullptr, fx->emitter);
    }
}

// What a file makes its definitions keep for the run counts toward what scripts make the game
// keep (the scripts' memory limit, 1 MB here): a chain of definitions each with its own long text,
// or one picture added to a list over and over, ends at the limit with its error instead of
// growing without bound. For the list, saved data held takes all but 64 KiB of the total, so
// that a few thousand entries reach it.
TEST_F(PartFXManagerTest, WhatAFileMakesItsDefinitionsKeepCountsAndEndsAtTheLimit) {
    ASSERT_TRUE(core.WriteImage("fxs/dot.png", 4, 4, Rgba{255, 255, 255, 255}));
    // The limit applies beyond this test's manager, so it has to be lifted again at the end, or
    // later tests would run under it.
    LuaSetMemoryLimitMb(1);
    // 1 MB as the limit counts it: 1048576 bytes.
    const size_t limit = (size_t)1 << 20;
    const struct {
        const char *file;
        const char *script;
        // What is left for the file once saved data is held: the whole 1048576 bytes for the
        // texts, 65536 for the list.
        size_t room; // of the total, for this file
        // The bytes the file made its definitions keep.
        std::function<size_t(const PartFX &)> kept;
    } cases[] = {
        {"fxs/texts.lua",
         "for i = 1, 200 do PartFXAddNew () PartFXParm ('text', string.rep ('t', 60000) .. i) end",
         limit,
         [](const PartFX &head) {
             // Adds up the texts along the chain. The head has none, because the script chains
             // before it sets its first text, and neither has the definition whose text was
             // refused. At about 60000 bytes each, 17 fit into 1048576, far fewer than the 200
             // asked for.
             size_t bytes = 0;
             for (const PartFX *d = &head; d != nullptr; d = d->next)
                 bytes += d->text != nullptr ? strlen(d->text) : 0;
             return bytes;
         }},
        {"fxs/dots.lua", "for i = 1, 20000 do PartFXParm ('bitmap', 'fxs/dot.png') end", 64 * 1024,
         [](const PartFX &head) { return head.bitmaps.Count() * sizeof(KvBitmap *); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Drops what earlier loads added to the count, so each case starts from a known amount.
        // Without this, the second case would have less room than its entry says.
        ScriptKeepForgetGrowth();
        // Holds nothing for the texts and 1048576 - 65536 = 983040 bytes for the list. With
        // pointers of 8 bytes, the list then has room for at most 8192 entries of the 20000 asked
        // for.
        ScriptKeepHoldSaved(limit - c.room);
        recorder.Clear();
        PartFX *fx = Load(c.file, c.script);
        size_t kept = c.kept(*fx);
        EXPECT_LE(kept, c.room);
        // It counts what is kept, and refuses only past the limit.
        EXPECT_GT(kept, c.room * 3 / 4);
        // The counted bytes, less the held ones, must cover what was measured. The count may be
        // higher than the measured sum, but never lower.
        EXPECT_LE(kept, ScriptKeptBytes() - (limit - c.room));
        std::vector<KvRecorder::Call> popups = recorder.Calls("Popup");
        EXPECT_EQ(1u, popups.size());
        for (const KvRecorder::Call &popup : popups)
            EXPECT_NE(std::string::npos,
                      popup.text.find("PartFXParm: scripts have made the game keep more than 1 MB"))
                << popup.text;
        // Gives back the same amount that was held, so that the next case's hold doesn't add to
        // it.
        ScriptKeepReleaseSaved(limit - c.room);
    }
    LuaSetMemoryLimitMb(0);
    ScriptKeepForgetGrowth();
}

// Loading ping reads pong, and pong names ping again. This ends because a definition is listed
// before its carried effect is looked up, so the second request for ping is answered from the
// table.
TEST_F(PartFXManagerTest, CarriedEffectsResolveAfterTheFileRanItselfAndLoopsIncluded) {
    ASSERT_TRUE(Write("fxs/ping.lua", "PartFXParm ('emitter_fx', 'fxs/pong.lua')"));
    ASSERT_TRUE(Write("fxs/pong.lua", "PartFXParm ('emitter_fx', 'fxs/ping.lua')"));
    PartFX *ping = manager->GetFX("fxs/ping.lua");
    PartFX *pong = manager->GetFX("fxs/pong.lua");
    EXPECT_EQ(pong, ping->emitter);
    EXPECT_EQ(ping, pong->emitter);
    // The name is only kept until the effect is found; after that the pointer stands in its place.
    EXPECT_EQ(nullptr, ping->emitter_name);

    PartFX *self = Load("fxs/self.lua", "PartFXParm ('num_parts', 1)"
                                        "PartFXParm ('emitter_fx', 'fxs/self.lua')"
                                        "PartFXParm ('emitter_interval', 0.5)");
    EXPECT_EQ(self, self->emitter);
    // One line means one read: the file's request for itself didn't start a second load.
    EXPECT_EQ(1, Printed("..caching particle burst 'fxs/self.lua'\n"));
}

TEST_F(PartFXManagerTest, WithEveryBurstSlotTakenLoadsAndChainsAreRefusedAndSaidSo) {
    // Fills all slots but one with '!' names, which need no files. The loop goes by NumSlots and
    // not by i, so it also fits a table that already holds something.
    for (int i = 0; manager->NumSlots() < PartFXManager::MAX_SLOTS - 1; i++)
        manager->GetFX(("!filler-" + std::to_string(i)).c_str());
    // The last slot takes the head; the file's chained definition finds none, and the rest of
    // the file sets nothing.
    PartFX *last = Load("fxs/last.lua", "PartFXParm ('num_parts', 3) PartFXAddNew ()"
                                        "PartFXParm ('num_parts', 5)");
    EXPECT_EQ(manager->GetSlot(PartFXManager::MAX_SLOTS - 1), last);
    // After the refused AddNew, the 5 goes nowhere. If it went to the definition still at hand,
    // the head would lose its own 3.
    EXPECT_EQ(3, last->num_parts);
    EXPECT_EQ(nullptr, last->next);
    EXPECT_EQ(PartFXManager::MAX_SLOTS, manager->NumSlots());
    EXPECT_EQ(1, Popped("PartFXManager: all 256 effect slots are taken; 'fxs/last.lua' is left "
                        "empty.\n"));

    // A further load answers the shared empty definition, listed nowhere.
    ASSERT_TRUE(Write("fxs/over.lua", "PartFXParm ('num_parts', 4)"));
    PartFX *over = manager->GetFX("fxs/over.lua");
    ASSERT_NE(nullptr, over);
    EXPECT_EQ(0, over->num_parts);
    EXPECT_EQ(nullptr, over->name);
    // Said once in the log, at the first refusal, and to the developer with it; the next line
    // comes at the tenth.
    EXPECT_EQ(0, Popped("PartFXManager: all 256 effect slots are taken; 'fxs/over.lua' is left "
                        "empty.\n"));
    EXPECT_EQ(1, recorder.Count("Log", "PartFXManager: the effect table is full (256 records); "
                                       "'fxs/last.lua' gets none (1 refused this run)"));
    // Two refusals so far: the chained definition of last.lua and the load of over.lua. The count
    // is read before '!another' is asked for below.
    EXPECT_EQ(2, manager->GetTableShare().RefusedCount(KvTableAnswer::FULL));
    // The same pointer for a different name: it is one shared definition, so nothing may be stored
    // in it on behalf of one effect.
    EXPECT_EQ(over, manager->GetFX("!another"));
    EXPECT_EQ(PartFXManager::MAX_SLOTS, manager->NumSlots());
    ParticlePool pool(4);
    manager->SpawnFX(&pool, over, Vector2(0.0f, 0.0f), 0.0f, 0.0f, true);
    EXPECT_EQ(0, pool.NumActive());
}

// Effects in use hold pointers to definitions, so a reload has to refill the slots in place; the
// pointers taken before it are compared and read after it.
TEST_F(PartFXManagerTest, ReloadAllReadsTheFilesAgainIntoTheSameSlots) {
    PartFX *chain = Load("fxs/chain.lua", "PartFXParm ('num_parts', 1) PartFXAddNew ()"
                                          "PartFXParm ('num_parts', 2)");
    PartFX *single = Load("fxs/single.lua", "PartFXParm ('num_parts', 7)");
    int slots = manager->NumSlots();
    ASSERT_TRUE(Write("fxs/chain.lua", "PartFXParm ('num_parts', 10) PartFXAddNew ()"
                                       "PartFXParm ('num_parts', 20)"));
    ASSERT_TRUE(Write("fxs/single.lua", "PartFXParm ('num_parts', 70)"));
    manager->ReloadAll();
    EXPECT_EQ(slots, manager->NumSlots());
    EXPECT_EQ(chain, manager->GetFX("fxs/chain.lua"));
    EXPECT_EQ(single, manager->GetFX("fxs/single.lua"));
    EXPECT_EQ(10, chain->num_parts);
    // Slots lie side by side in one array, so the chained definition is again the head's direct
    // neighbour.
    ASSERT_EQ(chain + 1, chain->next);
    EXPECT_EQ(20, chain->next->num_parts);
    EXPECT_STREQ("&", chain->next->name);
    EXPECT_EQ(70, single->num_parts);
}

// The shutdown gives back what the definitions took, and only that: an effect handed out (its
// file's loads and the first hand-out's preload, over its chain), one read for an emitter (whose
// loads keep nothing and take no reference), and what a reload of every effect replaced. The
// table is empty afterwards; a later request reads the file again.
TEST_F(PartFXManagerTest, TheShutdownGivesBackWhatTheDefinitionsTookAndForgetsThem) {
    ASSERT_TRUE(core.WriteImage("fxs/dot.png", 4, 4, Rgba{255, 255, 255, 255}));
    ASSERT_TRUE(core.WriteImage("fxs/ring.png", 4, 4, Rgba{255, 255, 255, 255}));
    Load("fxs/handed.lua", "PartFXParm ('bitmap', 'fxs/dot.png') PartFXAddNew ()"
                           "PartFXParm ('bitmap_trail', 'fxs/ring.png')");
    // Only looks the bitmaps up to get at their counts. The lookup takes no reference, or the
    // counts below would be higher than 2.
    KvBitmap *dot = kv->GetBitmapEx("fxs/dot.png", KV_CACHE_LOOKUP_ONLY);
    KvBitmap *ring = kv->GetBitmapEx("fxs/ring.png", KV_CACHE_LOOKUP_ONLY);
    ASSERT_NE(nullptr, dot);
    ASSERT_NE(nullptr, ring);
    // One reference from the file's own load and one from the preload when GetFX first handed the
    // effect out. The picture of the chained definition is counted the same way.
    EXPECT_EQ(2, dot->ref_count);
    EXPECT_EQ(2, ring->ref_count);
    // The reload's definitions hold their own; what the old ones held went back.
    ASSERT_TRUE(manager->ReloadAll());
    // Still 2 and not 4: the reload took two new references and the two old ones were given back.
    EXPECT_EQ(2, dot->ref_count);
    ASSERT_TRUE(Write("fxs/emitted.lua", "PartFXParm ('bitmap', 'fxs/ring.png')"));
    // Loaded with cache mode 0, the way that takes no reference on ring.png. The shutdown must not
    // give one back for it, which is what the popup check below would show.
    manager->LoadFX("fxs/emitted.lua", true, 0);

    manager->Shutdown();
    EXPECT_EQ(0, dot->ref_count);
    EXPECT_EQ(0, ring->ref_count);
    // Nothing was given back once too often.
    EXPECT_EQ(std::vector<std::string>{}, core.log->Texts(RecordingLog::POPUP));
    EXPECT_EQ(0, manager->NumSlots());
    EXPECT_EQ(nullptr, manager->GetSlot(0));
    manager->GetFX("fxs/handed.lua");
    // The third read: the first load, the reload and this request after the shutdown.
    EXPECT_EQ(3, Printed("..caching particle burst 'fxs/handed.lua'\n"));
    EXPECT_EQ(2, dot->ref_count);
}

// Definitions built by hand: the estimate reads only their numbers and links.
struct Estimated {
    // Chosen so the sums come out even. The longest life is the latest death less the earliest
    // age, 1.5 - (-0.5) = 2 s, and a burst counts num_parts + 1 particles, so 4 here. The carried
    // one lives 1 s with 2 a burst; chained at 0.5 s it adds (1 / 0.5 + 1) x 2 = 6.
    Estimated() {
        fx.num_parts = 3;
        fx.age = PartFXRange{0.0f, -0.5f};
        fx.age_to_die = PartFXRange{1.0f, 1.5f};
        carried.num_parts = 1;
        carried.age_to_die = PartFXRange{1.0f, 1.0f};
    }
    // The cases link these two by address, so an Estimated has to stay where it is once a case has
    // set it up.
    PartFX fx;
    PartFX carried;
};

// Each definition counts life / interval + 1 bursts, then adds its chained and carried ones. Each
// definition is counted once, which is what makes loops end.
TEST_F(PartFXManagerTest, TheEstimateCountsBurstsOverALifeAndAlwaysEnds) {
    struct Case {
        const char *what;
        std::function<void(Estimated &)> set;
        float interval;
        // For the capped case, a life of 1e30 over an interval of 1e-30 is beyond a float, so the
        // limit of 1536 must hold before the result is turned into an int.
        int expected;
    } cases[] = {
        // Life 2 s: 4 bursts + 1 at 0.5 s, 4 particles each.
        {"plain", [](Estimated &) {}, 0.5f, 20},
        {"no interval fires once", [](Estimated &) {}, 0.0f, 4},
        {"a negative interval fires once", [](Estimated &) {}, -1.0f, 4},
        {"at most 1536 a definition", [](Estimated &e) { e.fx.age_to_die.high = 1e30f; },
         1e-30f, 1536},
        {"a chained definition adds its own",
         [](Estimated &e) { e.fx.next = &e.carried; }, 0.5f, 20 + 6},
        // The carried effect fires every 0.25 s x 0.5: life 1 over 0.125 = 8 bursts + 1, 2 each.
        {"carried by time",
         [](Estimated &e) {
             e.fx.emitter = &e.carried;
             e.fx.emit_by_time = 1;
             e.fx.emitter_interval = 0.25f;
         },
         0.5f, 20 + 18},
        {"carried by time without an interval fires once",
         [](Estimated &e) {
             // The interval is still 0 here, so the carried effect adds a single burst of 2 and
             // nothing is divided by zero.
             e.fx.emitter = &e.carried;
             e.fx.emit_by_time = 1;
         },
         0.5f, 20 + 2},
        // By distance at the faster speed: (1 / 8 / 0.5) x 0.5 = 0.125 s.
        {"carried by distance",
         [](Estimated &e) {
             e.fx.emitter = &e.carried;
             e.fx.speed = PartFXRange{8.0f, 4.0f};
             e.fx.emitter_interval = 0.5f;
         },
         0.5f, 20 + 18},
        {"carried by distance at rest fires once",
         [](Estimated &e) {
             // The speed is 0, so no distance is ever covered and the interval of 0.5 can't be
             // turned into a time. One burst of 2 is counted.
             e.fx.emitter = &e.carried;
             e.fx.emitter_interval = 0.5f;
         },
         0.5f, 20 + 2},
        {"an effect carrying itself counts once",
         [](Estimated &e) {
             // The definition is already being counted when its own emitter leads back to it, so
             // the carried part adds nothing to the 20.
             e.fx.emitter = &e.fx;
             e.fx.emit_by_time = 1;
             e.fx.emitter_interval = 0.1f;
         },
         0.5f, 20},
        {"a loop counts each once",
         [](Estimated &e) {
             // The carried effect fires every 2 x 0.5 = 1 s, so its life of 1 s gives 1 burst + 1,
             // 2 particles each: 4 more. Its own emitter leads back to fx, which has been counted,
             // and the walk stops.
             e.fx.emitter = &e.carried;
             e.fx.emit_by_time = 1;
             e.fx.emitter_interval = 2.0f;
             e.carried.emitter = &e.fx;
             e.carried.emit_by_time = 1;
             e.carried.emitter_interval = 1.0f;
         },
         0.5f, 20 + 4},
    };
    for (const Case &c : cases) {
        // A new pair for each case, so links and intervals set by one don't carry over into the
        // next.
        Estimated e;
        c.set(e);
        EXPECT_EQ(c.expected, manager->EstimateParticleCount(&e.fx, c.interval)) << c.what;
    }
    // No effect means no particles: null is answered with 0 and not followed.
    EXPECT_EQ(0, manager->EstimateParticleCount(nullptr, 1.0f));
}

} // namespace
