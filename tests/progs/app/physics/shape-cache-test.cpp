/*
 * Checks the shape cache: a shape is read from its actor file on the first request and comes from
 * memory afterwards, and its bitmaps stay loaded while references or holds count on them. Most
 * tests write actor files through the shared environment, drive the global cache or the manager,
 * and then read reference counts and the recorder's list of calls. Holds bridge a change of world:
 * the old world's bitmaps are held while the next one is filled, and the holds are released last.
 * The final test runs the physics start-up on a cache of its own.
 */
#include "physics/shape-cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "bitmap-budget.h"
#include "bitmap.h"
#include "fake-folder.h"
#include "physics-world-env.h"
#include "physics/actor-material.h"
#include "test-bitmap.h"

namespace {

// Googletest builds a new fixture for each test, so every test starts with newly written materials
// and a fresh world. The tests that expect exact counts and indices rely on the cache holding no
// shapes at that point.
class ShapeCacheTest : public ::testing::Test, public PhysicsWorldEnv {
  protected:
    void SetUp() override {
        // The function table is reached through a global pointer, so the original entry has to be
        // saved before it is overwritten; TearDown puts it back.
        original_find_ = kv->FindFiles;
        kv->FindFiles = FakeFolder::Find;
        // The fake's lists are static and outlive a fixture; without clearing them, names or
        // searches of an earlier test would show up here.
        FakeFolder::names.clear();
        FakeFolder::asked.clear();
    }
    void TearDown() override { kv->FindFiles = original_find_; }

    // Counts by the exact line printed at each read attempt, so the name must match letter for
    // letter. A file that does not exist prints the line as well.
    int Loads(const std::string &file) const {
        return physics.recorder.Count("Print", "Loading Shape '" + file + "'..\n");
    }

    // An actor file with a bitmap of its own, "res://actors/gfx/<name>.png".
    ActorShape *ShapeWithBitmap(const std::string &name) {
        std::string bitmap = "actors/gfx/" + name + ".png";
        // The 4 x 4 size is what a test can look for later as proof that the picture was decoded.
        EXPECT_TRUE(physics.env.WriteImage(bitmap, 4, 4, Rgba{5, 5, 5, 255}));
        return Shape(name, InfoNode("bitmap", bitmap));
    }

    // Takes the bare actor name and builds the same path as ShapeWithBitmap, so it fits only
    // shapes made there.
    int Releases(const std::string &name) const {
        return physics.recorder.Count("ReleaseBitmap", "actors/gfx/" + name + ".png");
    }

  private:
    bool (*original_find_)(KvFileList *, const char *, const char *, bool) = nullptr;
};

TEST_F(ShapeCacheTest, EachActorFileIsReadOnceUnderItsExactName) {
    ActorShape *box = Shape("box", "");
    // Shape() has already made the first request, so this one must be answered from memory: the
    // same pointer, and still a single load line.
    EXPECT_EQ(box, g_ShapeCache.GetShape("actors/box.xml"));
    EXPECT_EQ(1, Loads("actors/box.xml"));

    // No file of this spelling was written. The cache must still treat it as a new name and try to
    // read it.
    ActorShape *other = g_ShapeCache.GetShape("actors/Box.xml");
    EXPECT_NE(box, other) << "letter case matters";
    EXPECT_EQ(1, Loads("actors/Box.xml"));

    // A missing file leaves a default shape that is not read again.
    ActorShape *missing = g_ShapeCache.GetShape("actors/missing.xml");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(SHAPE_NONE, missing->GetSettings().kind);
    EXPECT_EQ(missing, g_ShapeCache.GetShape("actors/missing.xml"));
    EXPECT_EQ(1, Loads("actors/missing.xml"));

    EXPECT_EQ(nullptr, g_ShapeCache.GetShape(nullptr));
    // "box", "Box" and "missing" make three; the null name added no entry. Indices follow the
    // order of the first requests, so "box" is 0.
    EXPECT_EQ(3, g_ShapeCache.GetShapeCount());
    EXPECT_EQ(box, g_ShapeCache.GetShapeByIndex(0));
}

TEST_F(ShapeCacheTest, AmmunitionIdsResolveThroughTheCatalogue) {
    // Both actor files have to exist before the catalogue leads to them, as a missing file would
    // give a default shape without a bitmap.
    ShapeWithBitmap("rock");
    ShapeWithBitmap("bomb");
    ASSERT_TRUE(physics.WriteDatabase("ammos.xml",
                                      "<array id=\"ammos\">\n"
                                      " <node id=\"rock\" actor=\"actors/rock.xml\" />\n"
                                      " <node id=\"spare\" />\n"
                                      " <node id=\"bomb\" actor=\"actors/bomb.xml\" />\n"
                                      "</array>\n"));
    ActorShape *rock = g_ShapeCache.GetAmmoShape("rock");
    ASSERT_NE(nullptr, rock);
    EXPECT_STREQ("actors/rock.xml", rock->GetName());
    EXPECT_EQ(nullptr, g_ShapeCache.GetAmmoShape("spare")) << "a node without an actor";

    // The catalogue has "rock" only, so ids are case sensitive too. Unlike a missing actor file,
    // an unknown id gives null, with a warning.
    EXPECT_EQ(nullptr, g_ShapeCache.GetAmmoShape("Rock"));
    std::vector<KvRecorder::Call> logs = physics.recorder.Calls("Log");
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ("Unknown ammo id 'Rock'\n", logs.back().text);
    EXPECT_EQ(KV_LOG_WARNING, logs.back().numbers[0]);

    g_ShapeCache.PreloadAmmoShapes();
    // Exactly 1 shows that the lookup by id above took no reference and that the preload took one
    // for each shape.
    EXPECT_EQ(1, rock->GetBitmapRefCount());
    EXPECT_EQ(1, g_ShapeCache.GetShape("actors/bomb.xml")->GetBitmapRefCount());
    EXPECT_EQ(4, rock->GetBitmap()->width) << "loaded";
}

TEST_F(ShapeCacheTest, TheActorFolderIsListedForTheEditors) {
    FakeFolder::names = {"actors/a.xml", "actors/b.xml"};
    g_ShapeCache.ListActorFiles();
    EXPECT_EQ(std::vector<std::string>{"actors *.xml"}, FakeFolder::asked);
    ASSERT_EQ(2, g_ShapeCache.GetActorFileCount());
    EXPECT_STREQ("actors/b.xml", g_ShapeCache.GetActorFileName(1).CStr());
    // Two files make 0 and 1 the valid indices; -1 and 2 are the nearest ones outside.
    for (int outside : {-1, 2})
        EXPECT_TRUE(g_ShapeCache.GetActorFileName(outside).IsNull());

    Shape("a", "");
    Shape("b", "");
    g_ShapeCache.PreloadAllShapes();
    // These shapes name no bitmap, yet the preload counts a reference on them all the same.
    EXPECT_EQ(1, g_ShapeCache.GetShape("actors/a.xml")->GetBitmapRefCount());
    EXPECT_EQ(1, g_ShapeCache.GetShape("actors/b.xml")->GetBitmapRefCount());

    // A failed search leaves the list empty.
    FakeFolder::names.clear();
    g_ShapeCache.ListActorFiles();
    EXPECT_EQ(0, g_ShapeCache.GetActorFileCount());
}

TEST_F(ShapeCacheTest, TheDumpListsEveryShapeWithItsReferences) {
    // The placed actor accounts for refc=1 in the dump; "idle" is cached but has no actor, hence
    // refc=0.
    Place(Shape("box", ""), 0.0f, 0.0f);
    Shape("idle", "");
    // The load lines of the two shapes are "Print" calls too and would otherwise stand in front of
    // the dump.
    physics.recorder.Clear();
    g_ShapeCache.DumpShapes();
    std::vector<std::string> lines;
    for (const KvRecorder::Call &call : physics.recorder.Calls("Print"))
        lines.push_back(call.text);
    EXPECT_EQ((std::vector<std::string>{"Shapes:\n", "0: refc=1, 'actors/box.xml'\n",
                                        "1: refc=0, 'actors/idle.xml'\n"}),
              lines);
}

TEST_F(ShapeCacheTest, HoldsStackAndAreUndoneExactly) {
    ActorShape *used = ShapeWithBitmap("used");
    ActorShape *unused = ShapeWithBitmap("unused");
    // One reference taken by hand makes this bitmap loaded, while "unused" stays at 0 and serves
    // as the counterexample.
    used->AcquireBitmaps();

    // Without a hold there is nothing to undo.
    physics.recorder.Clear();
    g_ShapeCache.ReleaseHeldBitmaps();
    EXPECT_EQ(1, used->GetBitmapRefCount());
    EXPECT_EQ(0, ActorShapeTestAccess(used).held_count);
    EXPECT_EQ(0, physics.recorder.Count("ReleaseBitmap"));
    EXPECT_EQ(0, physics.recorder.Count("Log"));

    g_ShapeCache.HoldLoadedBitmaps();
    g_ShapeCache.HoldLoadedBitmaps();
    // One reference of its own plus two holds make 3.
    EXPECT_EQ(3, used->GetBitmapRefCount());
    EXPECT_EQ(2, ActorShapeTestAccess(used).held_count);
    EXPECT_EQ(0, unused->GetBitmapRefCount()) << "only loaded bitmaps are held";
    EXPECT_EQ(0, ActorShapeTestAccess(unused).held_count);

    // One call undoes all stacked holds at once: 3 - 2 = 1. The reference taken by hand survives,
    // so nothing is unloaded.
    g_ShapeCache.ReleaseHeldBitmaps();
    EXPECT_EQ(1, used->GetBitmapRefCount());
    EXPECT_EQ(0, ActorShapeTestAccess(used).held_count);
    EXPECT_EQ(0, Releases("used"));
}

TEST_F(ShapeCacheTest, BitmapsSharedByTheNextWorldStayLoadedThroughTheChange) {
    ActorShape *shared = ShapeWithBitmap("shared");
    ActorShape *old_only = ShapeWithBitmap("old-only");
    Place(shared, 0.0f, 0.0f);
    Place(shared, 2.0f, 0.0f);
    Place(old_only, 4.0f, 0.0f);
    physics.recorder.Clear();

    manager.CreateWorld(); // the old world goes
    // The two actors of "shared" and the one of "old-only" have given up their references; the 1
    // left on each shape is the hold taken while the world changed.
    EXPECT_EQ(1, shared->GetBitmapRefCount());
    EXPECT_EQ(1, old_only->GetBitmapRefCount());
    // The new actor must take its reference before the holds go. "shared" then moves from 2 to 1,
    // whereas the opposite order would take it through 0 and unload it.
    Place(shared, 0.0f, 0.0f);
    g_ShapeCache.ReleaseHeldBitmaps(); // the end of the new world's load

    EXPECT_EQ(1, shared->GetBitmapRefCount());
    EXPECT_EQ(0, old_only->GetBitmapRefCount());
    EXPECT_EQ(0, Releases("shared")) << "never unloaded in between";
    EXPECT_EQ(1, Releases("old-only"));
}

// Actor files a mod ships name pictures as large as one may be, and the game's own code decodes
// them as it places the actors: all together they stop at the pictures' total, each one past it
// refused with a line in the log that names it, and its actor is placed all the same, drawing
// nothing for it, as for a picture that fails to load. Let go, the pictures give their room back.
TEST_F(ShapeCacheTest, ActorFilesNamingManyLargePicturesStopAtThePicturesTotal) {
    // Four bytes a pixel: 1024 x 1024 x 4 = 4194304, the number in the expected log line. Eight of
    // them fill the limit of 32 MiB exactly, so 12 of the 20 files are refused.
    const int64_t kPicture = (int64_t)4 << 20; // 1024 x 1024
    const int kFit = 8, kFiles = 20;
    KVI_SetPictureLimit((size_t)(kFit * kPicture));
    std::vector<ActorShape *> shapes;
    for (int i = 0; i < kFiles; i++) {
        std::string name = "big-" + std::to_string(i);
        ASSERT_TRUE(physics.env.tree.WriteRes("actors/gfx/" + name + ".png", BlankPng(1024, 1024)));
        shapes.push_back(Shape(name, InfoNode("bitmap", "actors/gfx/" + name + ".png")));
        ASSERT_NE(nullptr, shapes.back());
        // Placing is what decodes the picture, so pictures 0 to 7 take up the room in this order
        // and 8 to 19 find none.
        EXPECT_NE(nullptr, Place(shapes.back(), 2.0f * (float)i, 0.0f));
    }
    EXPECT_EQ((size_t)(kFit * kPicture), KVI_GetPictureBytes());
    for (int i = 0; i < kFiles; i++) {
        SCOPED_TRACE(i);
        std::string file = "actors/gfx/big-" + std::to_string(i) + ".png";
        const KvBitmap *bitmap = shapes[(size_t)i]->GetBitmap();
        // A refused picture still leaves a bitmap object, with no pixels, no texture and a share
        // of 0.
        ASSERT_NE(nullptr, bitmap);
        // Its share of the total, held by its pixels or its texture.
        EXPECT_EQ(i < kFit ? kPicture : 0, bitmap->picture_bytes);
        EXPECT_EQ(i < kFit, bitmap->pixels != nullptr || bitmap->hw.on_gpu);
        EXPECT_EQ(i < kFit ? 0 : 1,
                  physics.env.log->CountContaining(
                      RecordingLog::LOG, "KVI_LoadBitmapFile: the picture '" + file +
                                             "' (4194304 bytes decoded) would take the decoded "
                                             "pictures the game holds past 32 MiB"));
    }

    manager.CreateWorld(); // the actors go
    // The change of world leaves holds behind, which keep the pictures in memory; only after this
    // call can the total fall to 0.
    g_ShapeCache.ReleaseHeldBitmaps();
    EXPECT_EQ(0u, KVI_GetPictureBytes());
    KVI_SetPictureLimit(0);
}

// Uses the plain physics environment, as PhysicsWorldEnv brings a "DEFAULT" behaviour of its own
// and start-up would have none to make.
TEST(PhysicsInitializeTest, StartUpMakesTheDefaultBehaviourReadsHitSoundsAndListsActors) {
    PhysicsTestEnv physics;
    // With another behaviour already registered, the default has to be found by its name and not
    // by the list being empty.
    ActorBehavior first("SOMETHING_ELSE");
    ASSERT_TRUE(physics.WriteDatabase("materials.xml", "<array id=\"wood\">\n</array>\n"));
    ASSERT_TRUE(physics.WriteDatabase("sounds.xml",
                                      "<array id=\"HIT_SOUNDS\">\n"
                                      " <node material_a=\"wood\" material_b=\"wood\" "
                                      "sound_01=\"sfx/knock\" />\n"
                                      "</array>\n"));
    // There is no fixture here, so the test saves the search function itself and puts it back on
    // its last line.
    auto original_find = kv->FindFiles;
    kv->FindFiles = FakeFolder::Find;
    FakeFolder::names = {"actors/a.xml"};
    ShapeCache cache;

    EXPECT_TRUE(PhysicsManager::Initialize(&cache));

    EXPECT_EQ(1, physics.recorder.Count("Print", "PhysicsManager Initializing.\n"));
    ActorBehavior *made = ActorBehavior::GetByName("DEFAULT");
    ASSERT_NE(nullptr, made);
    ActorMaterial *wood = ActorMaterial::GetByName("wood");
    // Both materials of the pair are "wood", and the pair is still entered once, not once for each
    // side.
    ASSERT_EQ(1, wood->GetHitSounds().Count());
    EXPECT_EQ(wood, wood->GetHitSounds()[0].other_material);
    EXPECT_EQ(1, cache.GetActorFileCount());

    // A second start-up makes no second default.
    PhysicsManager::Initialize(&cache);
    int defaults = 0;
    for (int i = 0; i < ActorBehavior::GetCount(); i++)
        defaults += ActorBehavior::GetByIndex(i)->GetName().Equals("DEFAULT");
    EXPECT_EQ(1, defaults);
    // Start-up allocated this behaviour and the test deletes it, so that it does not stay behind
    // for later tests.
    delete made;
    kv->FindFiles = original_find;
}

} // namespace
