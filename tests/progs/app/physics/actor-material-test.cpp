/*
 * Checks how materials are created by name from materials.xml, and how the HIT_SOUNDS table of
 * sounds.xml attaches sounds to pairs of them. A test writes its database files first, then
 * triggers the reading through GetByName or HitSoundTable::Load, and then inspects values, popups,
 * recorded plays or reference counts. Materials are kept in a shared list that lookups add to, so
 * the counts depend on which names were asked for before.
 */
#include "physics/actor-material.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "physics-test-env.h"

namespace {

// A null entry becomes the text "(null)", so a sound that failed to load shows up as a readable
// mismatch instead of a crash.
std::vector<std::string> SoundNames(const DynArray<KvSound *> &sounds) {
    std::vector<std::string> names;
    for (int i = 0; i < sounds.Count(); i++)
        names.push_back(sounds[i] != nullptr ? sounds[i]->name : "(null)");
    return names;
}

// The names of the sounds this material plays against the other one; empty without a row.
std::vector<std::string> RowSounds(const ActorMaterial *material, const ActorMaterial *other) {
    // Stops at the first row for the partner. A second row for the same partner would go unseen,
    // which is why the merging test also checks the number of rows.
    for (int i = 0; i < material->GetHitSounds().Count(); i++) {
        if (material->GetHitSounds()[i].other_material == other)
            return SoundNames(material->GetHitSounds()[i].sounds);
    }
    return {};
}

// GoogleTest builds a new fixture object for each test, so the environment is set up anew and the
// tests can expect the material list to start empty.
class ActorMaterialTest : public ::testing::Test {
  protected:
    PhysicsTestEnv physics;
};

// An unknown name still yields a material, and it is kept: the second lookup returns the same
// pointer and adds no popup. Its numbers stay 0, unlike those of a material whose array exists but
// is empty, which get the defaults checked in the next test.
TEST_F(ActorMaterialTest, ANameTheFileLacksIsReportedOnceAndKeepsEveryNumberAtZero) {
    ASSERT_TRUE(physics.WriteDatabase("materials.xml", "<array id=\"wood\"></array>\n"));
    ActorMaterial *first = ActorMaterial::GetByName("glass");
    ActorMaterial *second = ActorMaterial::GetByName("glass");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(1, physics.Popups("Unknown ActorMaterial 'glass'"));
    const float numbers[] = {
        first->GetValues().density,         first->GetValues().friction,
        first->GetValues().restitution,     first->GetValues().hit_points,
        first->GetValues().damage,          first->GetValues().linear_damping,
        first->GetValues().angular_damping, first->GetValues().damage_threshold};
    for (float n : numbers)
        EXPECT_EQ(0.0f, n);
    EXPECT_EQ(nullptr, first->GetValues().fx_hit);
    EXPECT_EQ(0, first->GetDestroySounds().Count());
    EXPECT_NE(first, ActorMaterial::GetByName("Glass")) << "names compare with their letter case";
}

// Steel sets density, hit_points and linear_damping properly. Its restitution is "nan", its damage
// overflows a float and its damage_threshold has no value, so these three fall back to 0.2, 100
// and 0.1, just as they do for the empty array.
TEST_F(ActorMaterialTest, ValuesTheArrayLacksTakeTheDefaults) {
    ASSERT_TRUE(physics.WriteDatabase("materials.xml",
                                      "<array id=\"empty\"></array>\n"
                                      "<array id=\"steel\">\n"
                                      " <node id=\"density\" value=\"2.5\" />\n"
                                      " <node id=\"hit_points\" value=\"400\" />\n"
                                      " <node id=\"restitution\" value=\"nan\" />\n"
                                      " <node id=\"damage\" value=\"1e999\" />\n"
                                      " <node id=\"linear_damping\" value=\"0.4\" />\n"
                                      " <node id=\"damage_threshold\" />\n"
                                      "</array>\n"));
    struct Case {
        const char *material;
        float density, friction, restitution, hit_points, damage, linear_damping, angular_damping,
            damage_threshold;
    };
    // Text that is not a finite number counts as missing.
    const Case cases[] = {
        {"empty", 0.3f, 0.83f, 0.2f, 100.0f, 100.0f, 0.0f, 0.0f, 0.1f},
        {"steel", 2.5f, 0.83f, 0.2f, 400.0f, 100.0f, 0.4f, 0.0f, 0.1f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.material);
        const ActorMaterial *m = ActorMaterial::GetByName(c.material);
        EXPECT_FLOAT_EQ(c.density, m->GetValues().density);
        EXPECT_FLOAT_EQ(c.friction, m->GetValues().friction);
        EXPECT_FLOAT_EQ(c.restitution, m->GetValues().restitution);
        EXPECT_FLOAT_EQ(c.hit_points, m->GetValues().hit_points);
        EXPECT_FLOAT_EQ(c.damage, m->GetValues().damage);
        EXPECT_FLOAT_EQ(c.linear_damping, m->GetValues().linear_damping);
        EXPECT_FLOAT_EQ(c.angular_damping, m->GetValues().angular_damping);
        EXPECT_FLOAT_EQ(c.damage_threshold, m->GetValues().damage_threshold);
    }
    // An empty array still counts as a known material, so neither lookup may warn.
    EXPECT_EQ(0, physics.PopupsContaining("Unknown ActorMaterial"));
}

// The attribute value2 stands before value in the file, yet sfx/a must come first: the order
// follows the attribute names and not their place in the node. An effect the array lacks stays
// null.
TEST_F(ActorMaterialTest, EffectsResolveByNameAndDestructionSoundsLoadInOrder) {
    ASSERT_TRUE(physics.WriteDatabase(
        "materials.xml", "<array id=\"brick\">\n"
                         " <node id=\"fx_hit\" value=\"dust\" />\n"
                         " <node id=\"fx_damaged\" value=\"crumbs\" />\n"
                         " <node id=\"snd_destroyed\" value2=\"sfx/c\" value=\"sfx/a\" />\n"
                         "</array>\n"));
    const ActorMaterial *brick = ActorMaterial::GetByName("brick");
    EXPECT_EQ("dust", physics.effects.NameOf(brick->GetValues().fx_hit));
    EXPECT_EQ("crumbs", physics.effects.NameOf(brick->GetValues().fx_damaged));
    EXPECT_EQ(nullptr, brick->GetValues().fx_destroyed);
    EXPECT_EQ((std::vector<std::string>{"sfx/a", "sfx/c"}), SoundNames(brick->GetDestroySounds()));
}

TEST_F(ActorMaterialTest, MaterialsKeepTheirCreationOrderAndTheFirstIsTheFallback) {
    ASSERT_TRUE(physics.WriteDatabase("materials.xml", ""));
    EXPECT_EQ(nullptr, ActorMaterial::GetFirst());
    // A null name gives null and creates nothing; otherwise rock would not be the first material,
    // nor the count 2, further down.
    EXPECT_EQ(nullptr, ActorMaterial::GetByName(nullptr));
    ActorMaterial *rock = ActorMaterial::GetByName("rock");
    ActorMaterial::GetByName("wood");
    // Finds the existing rock again, so the list stays rock, wood and its count stays 2.
    ActorMaterial::GetByName("rock");
    EXPECT_EQ(rock, ActorMaterial::GetFirst());
    ASSERT_EQ(2, ActorMaterial::GetCount());
    EXPECT_STREQ("wood", ActorMaterial::GetByIndex(1)->GetName().CStr());
}

// Adds the sound table to the material fixture. Wood and steel are present but empty in
// materials.xml, so they take defaults without a popup, while other names used in the rows are
// unknown.
class HitSoundTableTest : public ActorMaterialTest {
  protected:
    void Load(const std::string &rows) {
        // A failed ASSERT leaves only this helper, not the test that called it. Both files must be
        // written before the table is read, because reading the rows looks up their materials.
        ASSERT_TRUE(physics.WriteDatabase("materials.xml", "<array id=\"wood\"></array>\n"
                                                           "<array id=\"steel\"></array>\n"));
        ASSERT_TRUE(physics.WriteDatabase("sounds.xml",
                                          "<array id=\"HIT_SOUNDS\">\n" + rows + "</array>\n"));
        HitSoundTable::Load();
    }
};

TEST_F(HitSoundTableTest, AMissingTableIsReported) {
    ASSERT_TRUE(physics.WriteDatabase("sounds.xml", "<array id=\"OTHER\"></array>\n"));
    HitSoundTable::Load();
    EXPECT_EQ(1, physics.Popups("Unable to load hit sounds."));
    // Without the table no row is read, so no material comes into being.
    EXPECT_EQ(0, ActorMaterial::GetCount());
}

// A row has a direction. The hit is placed at x = 100 and the pan is still 0, while volume and
// pitch arrive unchanged.
TEST_F(HitSoundTableTest, ARowSoundsForItsFirstMaterialAgainstItsSecondOnly) {
    Load("<node material_a=\"wood\" material_b=\"steel\" sound_01=\"sfx/knock\" />\n");
    ActorMaterial *wood = ActorMaterial::GetByName("wood");
    ActorMaterial *steel = ActorMaterial::GetByName("steel");

    wood->PlayHitSound(steel, Vector2(100.0f, 50.0f), 0.6f, 1.25f);
    ASSERT_EQ(1u, physics.audio.plays.size());
    EXPECT_EQ("sfx/knock", physics.audio.plays[0].sound);
    EXPECT_FLOAT_EQ(0.6f, physics.audio.plays[0].volume);
    EXPECT_FLOAT_EQ(0.0f, physics.audio.plays[0].pan);
    EXPECT_FLOAT_EQ(1.25f, physics.audio.plays[0].pitch);

    steel->PlayHitSound(wood, Vector2(0.0f, 0.0f), 1.0f, 1.0f);
    wood->PlayHitSound(wood, Vector2(0.0f, 0.0f), 1.0f, 1.0f);
    // The count is still the one play from above, so neither of the last two calls made a sound.
    EXPECT_EQ(1u, physics.audio.plays.size()) << "no row (steel, wood) nor (wood, wood)";
}

// The first and third rows share the pair (wood, steel) and join into one entry: a and b from the
// first, then c and d from the third. Within a row the number in sound_NN decides the order, not
// the order of the attributes. The last row has no material_b, so its sound is dropped.
TEST_F(HitSoundTableTest, RowsOfOnePairMergeInFileOrderAndOnlyPresentSoundsCount) {
    Load("<node material_a=\"wood\" material_b=\"steel\" sound_02=\"sfx/b\" sound_01=\"sfx/a\" />\n"
         "<node material_a=\"steel\" material_b=\"wood\" sound_03=\"sfx/clang\" />\n"
         "<node material_a=\"wood\" material_b=\"steel\" sound_04=\"sfx/d\" sound_03=\"sfx/c\" />\n"
         "<node material_a=\"brick\" material_b=\"rock\" />\n"
         "<node material_a=\"wood\" sound_01=\"sfx/lost\" />\n");
    ActorMaterial *wood = ActorMaterial::GetByName("wood");
    ActorMaterial *steel = ActorMaterial::GetByName("steel");
    ASSERT_EQ(1, wood->GetHitSounds().Count());
    EXPECT_EQ((std::vector<std::string>{"sfx/a", "sfx/b", "sfx/c", "sfx/d"}),
              RowSounds(wood, steel));
    EXPECT_EQ((std::vector<std::string>{"sfx/clang"}), RowSounds(steel, wood));

    // A row without sounds still makes its materials (unknown to materials.xml: all zero).
    ActorMaterial *brick = ActorMaterial::GetByName("brick");
    EXPECT_EQ(0, brick->GetHitSounds().Count());
    EXPECT_EQ(0.0f, brick->GetValues().density);
    // The rows themselves made rock, since the test never asks for it by name; the popup therefore
    // comes from loading the table.
    EXPECT_EQ(1, physics.Popups("Unknown ActorMaterial 'rock'"));
    EXPECT_EQ(4, ActorMaterial::GetCount()) << "wood, steel, brick, rock";
}

// With three equally likely sounds, the chance that 60 plays miss one of them is about 3 *
// (2/3)^60, below one in a billion. The fixed seed makes picks drawn from rand() repeat from run
// to run.
TEST_F(HitSoundTableTest, EachPlayPicksOneOfTheRowsSoundsAtRandom) {
    Load("<node material_a=\"wood\" material_b=\"steel\" sound_01=\"sfx/a\" sound_02=\"sfx/b\" "
         "sound_03=\"sfx/c\" />\n");
    ActorMaterial *wood = ActorMaterial::GetByName("wood");
    ActorMaterial *steel = ActorMaterial::GetByName("steel");
    srand(7);
    for (int i = 0; i < 60; i++)
        wood->PlayHitSound(steel, Vector2(0.0f, 0.0f), 0.5f, 1.0f);
    std::set<std::string> heard;
    for (const RecordingAudio::Play &play : physics.audio.plays)
        heard.insert(play.sound);
    // A set drops order and repeats, so this checks only that each sound was heard and that no
    // other one was.
    EXPECT_EQ((std::set<std::string>{"sfx/a", "sfx/b", "sfx/c"}), heard);
}

// At the orderly shutdown every material gives back each sound it loaded, once per load (a sound
// that two rows and a destruction name is given back three times), and forgets it: nothing plays
// afterwards, and the table read again at a later start does not double its rows.
TEST_F(HitSoundTableTest, TheShutdownGivesBackEverySoundOnceAndForgetsIt) {
    ASSERT_TRUE(physics.WriteDatabase("materials.xml",
                                      "<array id=\"wood\">\n"
                                      " <node id=\"snd_destroyed\" value=\"sfx/a\" />\n"
                                      "</array>\n"
                                      "<array id=\"steel\"></array>\n"));
    ASSERT_TRUE(physics.WriteDatabase(
        "sounds.xml", "<array id=\"HIT_SOUNDS\">\n"
                      "<node material_a=\"wood\" material_b=\"steel\" sound_01=\"sfx/a\" "
                      "sound_02=\"sfx/b\" />\n"
                      "<node material_a=\"steel\" material_b=\"wood\" sound_01=\"sfx/a\" />\n"
                      "</array>\n"));
    HitSoundTable::Load();
    ActorMaterial *wood = ActorMaterial::GetByName("wood");
    ActorMaterial *steel = ActorMaterial::GetByName("steel");
    // The lookup-only mode finds a cached sound without adding a reference; otherwise the counts
    // below would be off by one. The three for sfx/a are wood's destruction sound, the row (wood,
    // steel) and the row (steel, wood).
    KvSound *a = kv->GetSoundEx("sfx/a", KV_CACHE_LOOKUP_ONLY);
    KvSound *b = kv->GetSoundEx("sfx/b", KV_CACHE_LOOKUP_ONLY);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(3, a->ref_count);
    EXPECT_EQ(1, b->ref_count);

    ActorMaterial::ReleaseAllSounds();
    // The counts are read through pointers taken before the release, so the sound objects must
    // outlive their last reference.
    EXPECT_EQ(0, a->ref_count);
    EXPECT_EQ(0, b->ref_count);
    EXPECT_EQ(0, wood->GetDestroySounds().Count());
    wood->PlayDestroySound();
    wood->PlayHitSound(steel, Vector2(0.0f, 0.0f), 1.0f, 1.0f);
    steel->PlayHitSound(wood, Vector2(0.0f, 0.0f), 1.0f, 1.0f);
    EXPECT_TRUE(physics.audio.plays.empty());

    HitSoundTable::Load();
    EXPECT_EQ((std::vector<std::string>{"sfx/a", "sfx/b"}), RowSounds(wood, steel));
    // Two and not three: the table loads its two rows again, but wood already exists and its
    // destruction sound is not read a second time. The old wood and steel pointers stay valid,
    // because the release drops sounds and not materials.
    EXPECT_EQ(2, a->ref_count);
}

} // namespace
