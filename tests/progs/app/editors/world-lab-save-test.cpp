// The level editor's Save and Play as a designer meets them: names the file system refuses and
// writes that fail are said on the editor's status line, which stays to be read; an existing level
// other than the one being edited is replaced only when the designer agrees, a file that is no
// level never, and Save & Play writes the level being edited to its own file; a save keeps the
// pieces' order and a killed one leaves nothing after the next start; a level played from the
// editor shows alone over its terrain's screen; a level read with its bounds the wrong way round
// is put in order.
#include "editors/screen-world-lab.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "atomic-file.h"
#include "components/ui-comp-textbox.h"
#include "editors-env.h"
#include "editors/editor-status.h"
#include "file-system.h"
#include "korva-names.h"

namespace {

class WorldLabSaveTest : public WorldLabEnv {
  protected:
    void TearDown() override {
        WorldLabEnv::TearDown();
        boottree::ForgetScreen(&TerrainScreen());
    }

    // The terrain screen a map cell puts behind the game, for the template's "Terrain_white".
    static boottree::UIFileScreen &TerrainScreen() {
        static boottree::UIFileScreen terrain("Terrain_white", "ui/editors-home.lua");
        return terrain;
    }

    std::string Status() {
        UICompTextbox *text = lab().GetComp<UICompTextbox>("Status");
        return text != nullptr && text->GetText() != nullptr ? text->GetText() : "<none>";
    }
    bool StatusStays() {
        UIComp *status = lab().GetComp("Status");
        return status != nullptr && !status->IsHidden() && !status->IsFading();
    }

    // Save, answered with the name (and the replace question with the reply, when asked).
    void Save(const std::string &name, const char *reply = nullptr) {
        boot.core.platform.extension_answers = {{"SaveFileDialog", name}};
        if (reply != nullptr)
            boot.core.platform.extension_answers.push_back({Question(name), reply});
        boot.core.platform.extension_keys.clear();
        ASSERT_TRUE(Click(lab(), "Save"));
    }
    static std::string Question(const std::string &name) {
        return "EditValue: res://data/" + name + " exists. Type yes to replace it";
    }
    bool Asked(const std::string &name) const {
        for (const std::string &key : boot.core.platform.extension_keys)
            if (key == Question(name))
                return true;
        return false;
    }

    std::string Saved(const std::string &name) {
        return TempTree::Read(boot.core.tree.ResPath("data/" + name));
    }

    // The level editor opened over the game on the game's level, as the game's T opens it.
    void OpenOverTheGame(const char *level) {
        if (lab().IsInStack()) {
            g_ScreenManager.PopScreen(&lab(), false);
            g_ScreenManager.UpdateStack(0.0f);
        }
        if (!GameScreen().IsInStack())
            Push(GameScreen());
        Push(lab());
        g_ScreenManager.SendScreenMessage(&GameScreen(), &lab(), "LoadWorld", level);
    }

    // The shape of that actor file is the one a click places.
    void Placing(const char *actor_file) {
        for (int i = 0; i < g_ShapeCache.GetActorFileCount(); i++)
            if (g_ShapeCache.GetActorFileName(i).Equals(actor_file))
                lab().SelectShape(i);
        ASSERT_STREQ(actor_file, lab().GetPlacingShape()->GetName());
    }
    Actor *PlaceAt(float x, float y) {
        KvEvent place = Pointer(KV_EVENT_BUTTON_DOWN, x, y);
        EXPECT_TRUE(lab().OnInputEvent(&place));
        return world().GetActors().Count() > 0 ? world().GetActors().Last() : nullptr;
    }

    static std::vector<Actor *> Pieces() {
        std::vector<Actor *> pieces;
        for (int i = 0; i < world().GetActors().Count(); i++)
            pieces.push_back(world().GetActors()[i]);
        return pieces;
    }

    // Frames of the screens for the seconds of game time.
    static void Run(float seconds) {
        const float frame = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds; t += frame)
            g_ScreenManager.UpdateStack(frame);
    }
    // Where the status line's text ends, in screen pixels, and where the tool bar does.
    float StatusRight() {
        UIComp *status = lab().GetComp("Status");
        status->UpdateSize();
        return status->GetAlignedPosition().x + status->GetWidth();
    }
    float BarRight() {
        UIComp *panel = lab().GetComp("panel");
        return panel->GetAlignedPosition().x + panel->GetWidth();
    }
    float StatusAlpha() {
        UIComp *status = lab().GetComp("Status");
        return status != nullptr && !status->IsHidden() ? status->GetStaticAlpha() : 0.0f;
    }
};

// A level file of the tests' own: its name, the hill to stand on and these actors.
std::string LevelFile(const std::string &name, const std::vector<std::string> &actors = {}) {
    std::vector<std::string> nodes = {"actor=\"actors/terrain-hill.xml\" x=\"0\" y=\"3\""};
    nodes.insert(nodes.end(), actors.begin(), actors.end());
    return editorsenv::Database(
        editorsenv::Array("info", {editorsenv::Value("name", name),
                                   "id=\"world_bounds\" x1=\"-20\" y1=\"-20\" x2=\"20\" "
                                   "y2=\"10\"",
                                   editorsenv::Value("ammos", "ROCK")}) +
        editorsenv::Array("actors", nodes));
}

TEST_F(WorldLabSaveTest, SaveRefusesWhatTheFileSystemRefusesAndSaysWhyOnTheStatusLine) {
    // A file where a folder of the name would have to be made.
    ASSERT_TRUE(boot.core.tree.WriteRes("data/blocked", "not a folder"));
    const std::string not_saved = "Not saved: ";
    const struct {
        std::string answer;
        std::string status; // for a refused name: the file system's reason follows "Not saved: "
        bool written;
    } cases[] = {
        {"levels/a b", "", false},
        {"levels/t\xC3\xABst", "", false},
        {"levels/what?", "", false},
        {std::string(300, 'x'), "", false},
        {"blocked/a",
         "Not saved: res://data/blocked/a.xml could not be written (a folder in the way, no right "
         "to write there, or no room).",
         false},
        {"levels/fine", "Saved res://data/levels/fine.xml", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 40));
        Save(c.answer);
        std::string file = c.answer + ".xml";
        std::string status = c.status;
        if (status.empty()) {
            const char *problem = KVFS_FileNameProblem(("res://data/" + file).c_str());
            ASSERT_NE(nullptr, problem);
            status = not_saved + problem;
        }
        EXPECT_EQ(status, Status());
        EXPECT_EQ(c.written, TempTree::Exists(boot.core.tree.ResPath("data/" + file)));
        // In sight, what was done at least until it is read (see TheStatusLineStays...).
        EXPECT_TRUE(StatusStays());
    }
}

// A name whose path on disk is too long is refused with that reason before anything is written,
// the same reason the save prompt gives; a folder path up to the longest that can be made is
// saved. The length counts from the data folder's place on disk.
TEST_F(WorldLabSaveTest, SaveRefusesAPathTooLongOnDiskWithThatReason) {
    const std::string data = boot.core.tree.ResPath("data/");
    // Folders below the data folder whose path on disk is that long.
    auto folders_of_length = [&data](size_t length) {
        return TempTree::FoldersOfLength(data, length, 'd');
    };
    std::string typed; // what the save prompt keeps of "ab/" typed 200 times, then "c"
    while (typed.size() + 3 <= 500)
        typed += "ab/";
    typed += "ab";
    const std::string deepest = folders_of_length(KVFS_MAX_FOLDER - 1);
    ASSERT_EQ((size_t)KVFS_MAX_FOLDER - 1, data.size() + deepest.size());
    const struct {
        std::string answer;
        std::string reason; // empty: saved
    } cases[] = {
        {typed, "The path is longer than 511 characters (" +
                    std::to_string(data.size() + typed.size() + 4) +
                    " on disk): shorten the name by " +
                    std::to_string(data.size() + typed.size() + 4 - 511) + "."},
        {deepest + "d/a",
         "The folders' path is longer than 258 characters (259 on disk): shorten them by 1."},
        {deepest + "/a", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 40));
        Save(c.answer);
        const std::string file = c.answer + ".xml";
        if (c.reason.empty()) {
            EXPECT_EQ("Saved res://data/", Status().substr(0, 17));
            EXPECT_TRUE(TempTree::Exists(boot.core.tree.ResPath("data/" + file)));
            continue;
        }
        EXPECT_EQ("Not saved: " + c.reason, Status());
        EXPECT_TRUE(StatusStays());
        EXPECT_LE(StatusRight(), BarRight());
        EXPECT_FALSE(TempTree::Exists(
            boot.core.tree.ResPath("data/" + c.answer.substr(0, c.answer.find('/')))))
            << "no folder made";
    }
}

// A message about a long name shows what it says about it whole on the tool bar: the name is
// shortened in its middle, its beginning and its end kept.
TEST_F(WorldLabSaveTest, TheStatusLineShowsItsReasonWholeWhateverTheNameIsLong) {
    ASSERT_TRUE(boot.core.tree.WriteRes("data/blocked", "not a folder"));
    const std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b') + "/end";
    std::string too_long = "levels/";
    while (too_long.size() < 520)
        too_long += std::string(99, 'w') + "/";
    too_long += "x";
    const std::string not_written =
        " could not be written (a folder in the way, no right to write there, or no room).";
    const struct {
        std::string answer;
        std::string begins, ends;
    } cases[] = {
        {"blocked/" + deep, "Not saved: res://data/blocked/aaa", "/end.xml" + not_written},
        {"levels/" + deep, "Saved res://data/levels/aaa", "/end.xml"},
        {too_long, "Not saved: the file name 'levels/www",
         "/x' is " + std::to_string(too_long.size() + 4) + " characters long; at most 511 fit."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 40));
        Save(c.answer);
        const std::string shown = Status();
        ASSERT_GE(shown.size(), c.begins.size() + c.ends.size());
        EXPECT_EQ(c.begins, shown.substr(0, c.begins.size()));
        EXPECT_EQ(c.ends, shown.substr(shown.size() - c.ends.size()));
        EXPECT_NE(std::string::npos, shown.find("...")) << shown;
        EXPECT_LE(StatusRight(), BarRight()) << shown;
    }
}

TEST_F(WorldLabSaveTest, SaveReplacesAnotherLevelOnlyWhenAskedAndNeverAFileThatIsNoLevel) {
    // The palette's actor files are listed by the save prompt too: none of them is replaced.
    for (const char *actor : {"actors/enemy-tank.xml", "materials.xml"}) {
        Save(actor, "yes");
        EXPECT_EQ("Not saved: res://data/" + std::string(actor) +
                      " is no level; a level never replaces it.",
                  Status());
        EXPECT_FALSE(Asked(actor));
        EXPECT_FALSE(TempTree::Exists(boot.core.tree.ResPath("data/" + std::string(actor))));
    }

    // A new level, then saved again while it is the one being edited: no question.
    Save("levels/mine.xml");
    ASSERT_EQ("Saved res://data/levels/mine.xml", Status());
    std::string first = Saved("levels/mine.xml");
    lab().SelectShape(1);
    KvEvent place = Pointer(KV_EVENT_BUTTON_DOWN, 500.0f, 300.0f);
    ASSERT_TRUE(lab().OnInputEvent(&place));
    Save("levels/mine.xml");
    EXPECT_FALSE(Asked("levels/mine.xml"));
    std::string second = Saved("levels/mine.xml");
    EXPECT_NE(first, second) << "the tank placed since";

    // Another level is being edited now: saving over mine asks, and only yes replaces it.
    ASSERT_TRUE(Click(lab(), "Reset"));
    const struct {
        const char *reply; // null: no prompt on this platform
        bool replaced;
    } replies[] = {{nullptr, false}, {"no", false}, {"", false}, {"YES", true}};
    for (const auto &r : replies) {
        SCOPED_TRACE(r.reply != nullptr ? r.reply : "(no prompt)");
        Save("levels/mine.xml", r.reply);
        EXPECT_TRUE(Asked("levels/mine.xml"));
        EXPECT_EQ(r.replaced ? first : second, Saved("levels/mine.xml"));
        EXPECT_EQ(r.replaced ? "Saved res://data/levels/mine.xml"
                             : "Not saved: res://data/levels/mine.xml is kept as it was.",
                  Status());
    }

    // A level loaded from the data folder is the one being edited under either spelling.
    boot.core.platform.extension_answers = {{"OpenFileDialog", "data/levels/mine.xml"}};
    ASSERT_TRUE(Click(lab(), "Load"));
    Save("levels/mine");
    EXPECT_FALSE(Asked("levels/mine.xml"));
    EXPECT_EQ("Saved res://data/levels/mine.xml", Status());
}

// Over the game, "Save & Play" writes the level being edited to its own file, never one level
// over another: the game's level stays as it was while another is edited, and a level begun from
// the template takes the game's level's place only once the designer agrees.
TEST_F(WorldLabSaveTest, SaveAndPlayWritesTheLevelBeingEditedToItsOwnFile) {
    ASSERT_TRUE(g_GameManager.SetActiveGame(Game().GetName()));
    const std::string cell = LevelFile("Cell");
    const std::string other =
        LevelFile("Other", {"actor=\"actors/enemy-tank.xml\" x=\"2\" y=\"0\""});
    ASSERT_TRUE(boot.core.tree.WriteRes("data/levels/cell.xml", cell));
    ASSERT_TRUE(boot.core.tree.WriteRes("data/levels/other.xml", other));

    OpenOverTheGame("levels/cell.xml");
    boot.core.platform.extension_answers = {{"OpenFileDialog", "data/levels/other.xml"}};
    ASSERT_TRUE(Click(lab(), "Load"));
    Placing("actors/wood-eight.xml");
    PlaceAt(500.0f, 300.0f);
    boot.core.platform.extension_keys.clear();
    ASSERT_TRUE(Click(lab(), "Play"));
    EXPECT_EQ(cell, Saved("levels/cell.xml")) << "the game's level, as it was";
    EXPECT_NE(std::string::npos, Saved("levels/other.xml").find("actors/wood-eight.xml"));
    EXPECT_NE(std::string::npos, Saved("levels/other.xml").find("\"Other\""));
    EXPECT_TRUE(boot.core.platform.extension_keys.empty()) << "its own file: no question";
    EXPECT_EQ(std::vector<std::string>{"data/levels/other.xml"}, Game().levels);
    EXPECT_TRUE(lab().IsLeaving()) << "back to the game, which plays the level edited";

    const struct {
        const char *reply; // null: no prompt on this platform
        bool replaced;
    } replies[] = {{nullptr, false}, {"no", false}, {"yes", true}};
    for (const auto &r : replies) {
        SCOPED_TRACE(r.reply != nullptr ? r.reply : "(no prompt)");
        Game().levels.clear();
        OpenOverTheGame("levels/cell.xml");
        ASSERT_TRUE(Click(lab(), "Reset"));
        Placing("actors/enemy-tank.xml");
        PlaceAt(400.0f, 300.0f);
        boot.core.platform.extension_answers.clear();
        if (r.reply != nullptr)
            boot.core.platform.extension_answers.push_back({Question("levels/cell.xml"), r.reply});
        boot.core.platform.extension_keys.clear();
        ASSERT_TRUE(Click(lab(), "Play"));
        EXPECT_TRUE(Asked("levels/cell.xml"));
        if (r.replaced) {
            EXPECT_NE(std::string::npos, Saved("levels/cell.xml").find("enemy-tank"));
            EXPECT_EQ(std::vector<std::string>{"levels/cell.xml"}, Game().levels);
            EXPECT_TRUE(lab().IsLeaving());
        } else {
            EXPECT_EQ(cell, Saved("levels/cell.xml"));
            EXPECT_TRUE(Game().levels.empty()) << "nothing played";
            EXPECT_EQ("Not saved: res://data/levels/cell.xml is kept as it was.", Status());
            EXPECT_EQ(&lab(), g_ScreenManager.PeekScreen(0));
        }
    }
}

// The order of the level's pieces is the editor's, whatever order the file takes them in: after a
// save the piece picked is still picked, BACKSPACE takes the piece placed last and DELETE the one
// picked.
TEST_F(WorldLabSaveTest, ASaveLeavesThePiecesInTheOrderTheyWerePlaced) {
    // Placed in the other order than the file's (by shape name: the rock before the wood).
    Placing("actors/wood-eight.xml");
    Actor *wood = PlaceAt(400.0f, 300.0f);
    Placing("actors/ammo-rock.xml");
    Actor *rock = PlaceAt(600.0f, 300.0f);
    ASSERT_TRUE(Click(lab(), "ModeEdit"));
    Vector2 at = world().WorldToScreen(wood->GetPosition());
    PlaceAt(at.x, at.y);
    ASSERT_EQ(wood, lab().GetSelectedActor());
    std::vector<Actor *> placed = Pieces();

    Save("levels/order");
    ASSERT_EQ("Saved res://data/levels/order.xml", Status());
    std::string text = Saved("levels/order.xml");
    EXPECT_LT(text.find("ammo-rock"), text.find("wood-eight")) << "the file's order";
    EXPECT_EQ(placed, Pieces());
    EXPECT_EQ(wood, lab().GetSelectedActor());

    KvEvent backspace = Key(KV_KEY_BACKSPACE);
    ASSERT_TRUE(lab().OnInputEvent(&backspace));
    ASSERT_EQ(2, world().GetActors().Count());
    EXPECT_EQ(wood, world().GetActors().Last()) << "the rock, placed last, is gone";
    EXPECT_NE(rock, world().GetActors()[0]);
    KvEvent remove = Key(KV_KEY_DELETE);
    ASSERT_TRUE(lab().OnInputEvent(&remove));
    ASSERT_EQ(1, world().GetActors().Count());
    EXPECT_STREQ("actors/terrain-hill.xml", world().GetActors()[0]->GetShape()->GetName());
}

// What a save did stays in full as long as it takes to read, then fades; what went wrong stays.
// Neither is shown again when the editor next opens.
TEST_F(WorldLabSaveTest, TheStatusLineStaysToBeReadAndEndsWithItsSession) {
    Save("levels/fine");
    const std::string saved = "Saved res://data/levels/fine.xml";
    ASSERT_EQ(saved, Status());
    Run(EditorStatusLine::ReadingTime(saved.c_str()) - 0.1f);
    EXPECT_EQ(1.0f, StatusAlpha()) << "still being read";
    EXPECT_GE(EditorStatusLine::ReadingTime(saved.c_str()), 4.0f);
    Run(1.5f);
    EXPECT_EQ(0.0f, StatusAlpha()) << "faded once read";

    ASSERT_TRUE(boot.core.tree.WriteRes("data/blocked", "not a folder"));
    Save("blocked/a");
    ASSERT_EQ(0u, Status().find("Not saved: "));
    Run(30.0f);
    EXPECT_EQ(1.0f, StatusAlpha()) << "what went wrong stays";

    // Leaving and opening the editor again: a new session without the old line.
    g_ScreenManager.PopScreen(&lab(), false);
    g_ScreenManager.UpdateStack(0.0f);
    Push(lab());
    EXPECT_EQ(0.0f, StatusAlpha());
    EXPECT_EQ("", Status());
}

// A save killed before its rename leaves the level as it was; the temporary file it leaves in the
// data folder is gone after the next start.
TEST_F(WorldLabSaveTest, ASaveKilledBeforeItsRenameLeavesTheLevelAndAfterTheNextStartNothingElse) {
    Save("levels/big");
    const std::string before = Saved("levels/big.xml");
    Placing("actors/enemy-tank.xml");
    PlaceAt(500.0f, 300.0f);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KVI_SetSaveFaultHook([](const char *) -> bool { _exit(0); });
        Save("levels/big");
        _exit(1);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the save ended before its rename";
    EXPECT_EQ(before, Saved("levels/big.xml"));
    const std::string folder = boot.core.tree.ResPath("data/levels");
    auto temporary = [&folder] {
        int count = 0;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            count += KV_IsSaveTempName(entry.path().c_str()) ? 1 : 0;
        return count;
    };
    ASSERT_EQ(1, temporary());

    ASSERT_TRUE(KVFS_CreateUserFolders()); // the next start's clean-up
    EXPECT_EQ(0, temporary());
    EXPECT_EQ(before, Saved("levels/big.xml"));
}

// A level without ground would end as soon as it began: Play says why, on the status line and in
// the log, and plays nothing, with or without the game beneath.
TEST_F(WorldLabSaveTest, PlayOfALevelWithoutGroundSaysWhyAndPlaysNothing) {
    ASSERT_TRUE(g_GameManager.SetActiveGame(Game().GetName()));
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&GameScreen()));
    ASSERT_TRUE(boot.core.tree.WriteRes("data/levels/cell.xml", LevelFile("Cell")));
    const std::string said = "Not played: the level has no ground. Place a terrain (TERRAIN in the "
                             "palette) to stand on.";
    for (bool over_the_game : {false, true}) {
        SCOPED_TRACE(over_the_game ? "Save & Play" : "Play");
        if (over_the_game)
            OpenOverTheGame("levels/cell.xml");
        // The hill, the level's one terrain, taken away again; the wood left has nothing under it.
        Placing("actors/wood-eight.xml");
        PlaceAt(500.0f, 200.0f);
        for (int i = world().GetActors().Count() - 1; i >= 0; i--)
            if (KV_StrEqual(world().GetActors()[i]->GetShape()->GetName(),
                            "actors/terrain-hill.xml"))
                world().DestroyActor(world().GetActors()[i]);
        ASSERT_EQ(1, world().GetActors().Count());
        const std::string cell = Saved("levels/cell.xml");
        recorder->Clear();
        ASSERT_TRUE(Click(lab(), "Play"));
        EXPECT_TRUE(Game().levels.empty());
        EXPECT_EQ(&lab(), g_ScreenManager.PeekScreen(0));
        EXPECT_FALSE(TempTree::Exists(boot.core.tree.UserPath("temp-level.xml")));
        EXPECT_EQ(cell, Saved("levels/cell.xml"));
        EXPECT_EQ(said, Status());
        EXPECT_TRUE(StatusStays());
        EXPECT_EQ(1, Count("Log", "ScreenWorldLab: " + said));
    }
}

TEST_F(WorldLabSaveTest, APlayedLevelShowsAloneOverItsTerrainAndTheEditorComesBackAfter) {
    ASSERT_TRUE(g_GameManager.SetActiveGame(Game().GetName()));
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&GameScreen()));
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&TerrainScreen()));
    ASSERT_TRUE(Click(lab(), "Play"));
    ASSERT_EQ(&GameScreen(), g_ScreenManager.PeekScreen(0));
    EXPECT_EQ(&TerrainScreen(), g_ScreenManager.PeekScreen(1)) << "the template's terrain";
    EXPECT_EQ(&lab(), g_ScreenManager.PeekScreen(2));

    recorder->Clear();
    g_ScreenManager.Draw(0.016f);
    for (const KvRecorder::Call &call : recorder->Calls("DrawBitmapRS"))
        EXPECT_EQ(std::string::npos, call.text.find("actors/gfx/")) << "the editor's world";
    EXPECT_EQ(0, recorder->Count("DrawBitmapRS", "terrains/white/background.jpg"));

    // Back in the editor, it draws again.
    g_ScreenManager.PopScreen(&GameScreen(), false);
    g_ScreenManager.PopScreen(&TerrainScreen(), false);
    g_ScreenManager.UpdateStack(0.0f);
    ASSERT_EQ(&lab(), g_ScreenManager.PeekScreen(0));
    recorder->Clear();
    g_ScreenManager.Draw(0.016f);
    EXPECT_EQ(1, recorder->Count("DrawBitmapRS", "actors/gfx/terrain-hill.png"));
}

TEST_F(WorldLabSaveTest, BoundsReadTheWrongWayRoundArePutInOrderAndSavedSo) {
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "data/levels/inverted.xml",
        editorsenv::Database(
            editorsenv::Array("info", {"id=\"world_bounds\" x1=\"20\" y1=\"10\" x2=\"-20\" "
                                       "y2=\"-20\"",
                                       editorsenv::Value("ammos", "ROCK")}) +
            editorsenv::Array("actors", {"actor=\"actors/enemy-tank.xml\" x=\"0\" y=\"0\""}))));
    g_ScreenManager.SendScreenMessage(nullptr, &lab(), "LoadWorld", "levels/inverted.xml");
    const WorldRect &bounds = world().GetWorldBounds();
    EXPECT_EQ(-20.0f, bounds.x1);
    EXPECT_EQ(-20.0f, bounds.y1);
    EXPECT_EQ(20.0f, bounds.x2);
    EXPECT_EQ(10.0f, bounds.y2);
    ASSERT_EQ(1, world().GetActors().Count());
    EXPECT_FALSE(world().IsOutsideWorld(0.0f, 0.0f, 1.0f)) << "the tank stands inside";
    bool warned = false;
    for (const std::string &line : Texts("Log"))
        warned = warned || (line.find("levels/inverted.xml") != std::string::npos &&
                            line.find("world_bounds") != std::string::npos);
    EXPECT_TRUE(warned);

    Save("levels/inverted");
    EXPECT_NE(std::string::npos,
              Saved("levels/inverted.xml").find("x1=\"-20\" y1=\"-20\" x2=\"20\" y2=\"10\""));
}

} // namespace
