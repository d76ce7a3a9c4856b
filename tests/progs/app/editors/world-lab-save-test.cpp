// The level editor's Save and Play as a designer meets them: names the file system refuses and
// writes that fail are said on the editor's status line, an existing level other than the one
// being edited is replaced only when the designer agrees, a file that is no level never; a level
// played from the editor shows alone over its terrain's screen; a level read with its bounds the
// wrong way round is put in order.
#include "editors/screen-world-lab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-textbox.h"
#include "editors-env.h"
#include "file-system.h"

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
};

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
        // What went wrong stays in sight; what was done fades.
        EXPECT_EQ(!c.written, StatusStays());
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
