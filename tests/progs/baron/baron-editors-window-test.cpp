// The developer's editors as baron runs them in developer mode, in the game window on a real
// display (Xvfb with Mesa in the tests), on a copy of the assembled tree whose data folder is its
// own: the object editor's outline shows in the picture the game draws, the editors' value and
// file prompts come up over the game (one after another without the first showing round the
// second) and take typing injected as SDL key events, which the main loop hands over while the
// frame waits for the answer, and leaving the editors shows the main menu as it always looks.
// Skips when no display can be opened.
// test-labels: threads
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app-shell.h"
#include "baron-capture.h"
#include "baron-core.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "editors/editor-screens.h"
#include "engine-database.h"
#include "file-system.h"
#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "gl-window.h"
#include "input.h"
#include "library-pin.h"
#include "linux-platform.h"
#include "managers/program-record.h"
#include "meta/screen-loading.h"
#include "physics/actor-shape.h"
#include "platform-state.h"
#include "rend-imp-opengl.h"
#include "screen-loading-test-access.h"
#include "screen-object-lab-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"
#include "screens/ui-set.h"
#include "sdl-events.h"
#include "sound-imp.h"
#include "startup/game-startup.h"
#include "temp-tree.h"
#include "text-prompt.h"
#include "window-test.h"

namespace {

namespace fs = std::filesystem;

const int kWidth = kCaptureWidth, kHeight = kCaptureHeight;

bool White(const Pixel &p) { return p.r >= 230 && p.g >= 230 && p.b >= 230; }

// A white pixel at the point or next to it (a one-pixel line lies on one side of a fractional
// coordinate).
bool WhiteNear(const std::vector<unsigned char> &image, float x, float y) {
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int px = (int)x + dx, py = (int)y + dy;
            if (px >= 0 && px < kWidth && py >= 0 && py < kHeight &&
                White(PictureAt(image, px, py)))
                return true;
        }
    return false;
}

// The longest run of white pixels down one column.
int LongestWhiteUpright(const std::vector<unsigned char> &image) {
    int longest = 0;
    for (int x = 0; x < kWidth; x++) {
        int run = 0;
        for (int y = 0; y < kHeight; y++) {
            run = White(PictureAt(image, x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// The sum of a row's colour values.
int RowBrightness(const std::vector<unsigned char> &image, int y) {
    int sum = 0;
    for (int x = 0; x < kWidth; x++) {
        Pixel p = PictureAt(image, x, y);
        sum += p.r + p.g + p.b;
    }
    return sum;
}

// The rows with a white run of at least min_run pixels: a prompt's box has one at its top and one
// at its bottom.
std::vector<int> WhiteRows(const std::vector<unsigned char> &image, int min_run = 400) {
    std::vector<int> rows;
    for (int y = 0; y < kHeight; y++) {
        int run = 0, longest = 0;
        for (int x = 0; x < kWidth; x++) {
            run = White(PictureAt(image, x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= min_run)
            rows.push_back(y);
    }
    return rows;
}

// The share of the picture's pixels that are black, or nearly.
double BlackShare(const std::vector<unsigned char> &image) {
    int black = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            Pixel p = PictureAt(image, x, y);
            black += p.r + p.g + p.b < 24 ? 1 : 0;
        }
    return (double)black / (kWidth * kHeight);
}

// Typing as SDL reports it: the text of the keys, then the keys that are no text.
void Type(const char *text, const std::vector<SDL_Keycode> &after) {
    SDL_Event typed = SdlText(text);
    SDL_PushEvent(&typed);
    for (SDL_Keycode key : after) {
        SDL_Event press = SdlKey(SDL_KEYDOWN, key);
        SDL_PushEvent(&press);
    }
}

class BaronEditorsWindowTest : public BaronWindowFixture {
  protected:
    // The assembled tree in developer mode; its data folder, where the editors save, is a copy of
    // its own.
    void MakeResources() override {
        const std::string res = tree.Root() + "/res";
        ASSERT_TRUE(MakeTreeFromAssembled(res, {"developer.xml"}, {"data"}));
        ASSERT_TRUE(TempTree::Write(res + "/developer.xml", BaronDeveloperXml("", true)));
        resources = res;
    }

    void SetUp() override {
        BaronWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        shell.reset(new AppShell());
        ASSERT_TRUE(shell->Start());
        kvtest::KeepLoadedLibrariesMapped();
        // Every screen preloaded: the loading screen's intro runs.
        ASSERT_TRUE(PumpUntil([] {
            FrameGateLock gate;
            return ::OnTop("Loading") && ScreenLoadingTestAccess(g_ScreenLoading).intro_time > 0.5f;
        })) << "the game did not start";
    }

    // The screen on top (baron-core.h), looked at inside the frame gate.
    static bool OnTop(const char *name) {
        FrameGateLock gate;
        return ::OnTop(name);
    }

    void Open(const char *screen) {
        {
            FrameGateLock gate;
            g_ScreenManager.PushScreenByName(screen, 0);
        }
        ASSERT_TRUE(PumpUntil([screen] { return OnTop(screen); })) << screen;
    }

    // A left click on a button of the top screen (a text may have the button's name), as the
    // window's input posts one.
    void Click(const char *button_name) {
        Vector2 at;
        {
            FrameGateLock gate;
            UIComp *button = ShownOnTop(button_name, UICOMP_BUTTON);
            ASSERT_NE(nullptr, button) << button_name;
            at = button->GetStaticPosition();
        }
        ClickAt(at);
    }

    void ClickAt(Vector2 at) {
        PostClickAt(at, [this] { shell->Pump(20); });
    }

    // A click that opens a prompt: the frame that handles it waits in the prompt meanwhile.
    void ClickForPrompt(const char *comp_name) {
        Click(comp_name);
        ASSERT_TRUE(PumpUntil([] { return LinuxPromptOpen(); })) << comp_name << ": no prompt";
    }

    // The prompt closed, and the frame that asked has ended (it keeps the gate till then).
    bool PromptAnswered() {
        if (!PumpUntil([] { return !LinuxPromptOpen(); }))
            return false;
        FrameGateLock gate;
        return true;
    }

    bool Capture() {
        captured = false;
        capture_wanted = true;
        return PumpUntil([] { return captured.load(); });
    }

    // The game drawn into the backbuffer of a window that scales it: what the game shows is then
    // read back from the game's own framebuffer, whatever other windows lie over the window.
    // A slow start may still set the window to the game's own size after the test resized it
    // (the display's reinitialisation once the settings are read): the size is asked again until
    // the game draws into a framebuffer of its own.
    void ScaleTheWindow() {
        SDL_Window *window = shell->Window();
        ASSERT_TRUE(PumpUntil([window] {
            if (LinuxGetPlatformState()->game_framebuffer != 0)
                return true;
            int width = 0, height = 0;
            SDL_GetWindowSize(window, &width, &height);
            if (width != kWidth + 96 || height != kHeight + 96)
                SDL_SetWindowSize(window, kWidth + 96, kHeight + 96);
            return false;
        })) << "the game drawing into a framebuffer of its own in the scaled window";
    }

    // The picture in the backbuffer (the last one presented), in the layout of the captured
    // ones. This thread takes the GL context for it: between frames, or while a prompt waits.
    std::vector<unsigned char> Shown() {
        auto bind = (PFNGLBINDFRAMEBUFFERPROC)LinuxGLProcAddress("glBindFramebuffer");
        std::vector<unsigned char> image((size_t)kWidth * kHeight * 4);
        GLWindow &window = shell->GameWindow();
        window.LockContext();
        GLint read = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        bind(GL_READ_FRAMEBUFFER, window.BackbufferFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
        bind(GL_READ_FRAMEBUFFER, (GLuint)read);
        window.UnlockContext();
        return image;
    }

};

TEST_F(BaronEditorsWindowTest, TheObjectEditorsOutlineShowsAndItsTypePromptTakesTyping) {
    ScaleTheWindow();
    Open("ObjectLab");
    ScreenObjectLabTestAccess lab(GetEditorScreens().object_lab);
    // The shape is fitted at its first draw; the picture of a later one is read.
    ASSERT_TRUE(PumpUntil([&lab] {
        FrameGateLock gate;
        return lab.zoom > 0.0f;
    }));
    ASSERT_TRUE(Capture());
    std::vector<unsigned char> game = picture;
    {
        FrameGateLock gate;
        ASSERT_NE(nullptr, lab.shape);
        const ActorShape &shape = *lab.shape;
        std::vector<Vector2> points;
        for (int i = 0; i < shape.GetVertexCount(); i++)
            points.push_back(lab.grid_center + shape.GetVertex(i) * lab.zoom);
        if (shape.GetSettings().kind == SHAPE_CIRCLE)
            points.push_back(lab.grid_center + shape.GetSettings().circle_offset * lab.zoom);
        ASSERT_FALSE(points.empty());
        // Every point's 7 x 7 square has its top side drawn, and every edge its middle.
        for (size_t i = 0; i < points.size(); i++) {
            const Vector2 &p = points[i];
            EXPECT_TRUE(WhiteNear(game, p.x - 1.0f, p.y - 4.0f)) << "square of point " << i;
            if (shape.GetSettings().kind == SHAPE_POLYGON ||
                (shape.GetSettings().kind == SHAPE_CHAIN && i + 1 < points.size())) {
                Vector2 mid = (p + points[(i + 1) % points.size()]) * 0.5f;
                EXPECT_TRUE(WhiteNear(game, mid.x, mid.y)) << "edge " << i;
            }
        }
    }

    int32_t type, wanted;
    {
        FrameGateLock gate;
        type = lab.shape->GetSettings().body_type;
    }
    const int32_t kDynamic = ActorShape::GetBodyTypeFromString("DYNAMIC");
    wanted = type == kDynamic ? ActorShape::GetBodyTypeFromString("STATIC") : kDynamic;
    ClickForPrompt("Type");

    // Over the game, once presented: the prompt's box, framed with white lines (the game's
    // picture has no such long white upright), and around it the game's picture darkened.
    std::vector<unsigned char> shown;
    EXPECT_TRUE(PumpUntil(
        [&] {
            shown = Shown();
            return LongestWhiteUpright(shown) >= 80;
        }))
        << "the box's sides";
    EXPECT_LT(LongestWhiteUpright(game), 40);
    // Below the box: the lists and the shape's texts, darker but there.
    int before = RowBrightness(game, 600), under = RowBrightness(shown, 600);
    EXPECT_LT(under, before * 6 / 10);
    EXPECT_GT(under, before * 2 / 10);

    std::vector<SDL_Keycode> erase(12, SDLK_BACKSPACE);
    Type("", erase);
    Type(ActorShape::GetBodyTypeName(wanted), {SDLK_RETURN});
    ASSERT_TRUE(PromptAnswered());
    FrameGateLock gate;
    EXPECT_EQ(wanted, lab.shape->GetSettings().body_type);
}

TEST_F(BaronEditorsWindowTest, TheLevelEditorSavesAndLoadsThroughTheFilePrompts) {
    Open("WorldLab");
    ScreenWorldLab &lab = GetEditorScreens().world_lab;
    int template_actors;
    {
        FrameGateLock gate;
        template_actors = lab.GetWorld().GetActors().Count();
    }
    // One more actor where the template has none, then saved under a new name.
    ClickAt(Vector2(500.0f, 300.0f));
    ASSERT_TRUE(PumpUntil([&] {
        FrameGateLock gate;
        return lab.GetWorld().GetActors().Count() == template_actors + 1;
    }));

    // A name outside the data folder, or one the file system would refuse there, is refused:
    // the prompt stays until Escape, and nothing is saved.
    // A name that fits until the save adds ".xml" is refused in the prompt, where it can be
    // mended, not after it closed.
    // A name too long for its path on disk is refused too, as the save would refuse it.
    std::string deep;
    for (int i = 0; i < 200; i++)
        deep += "ab/";
    const std::string refused[] = {"../outside",
                                   "levels/a b",
                                   "levels/t\xC3\xABst",
                                   "levels/" + std::string(300, 'x'),
                                   "levels/" + std::string(222, 'x'),
                                   deep + "c"};
    for (const std::string &name : refused) {
        SCOPED_TRACE(name.substr(0, 20));
        ClickForPrompt("Save");
        // SDL hands typed text over in pieces of at most 31 bytes.
        for (size_t at = 0; at < name.size(); at += 30)
            Type(name.substr(at, 30).c_str(), {});
        Type("", {SDLK_RETURN});
        for (int i = 0; i < 20; i++)
            shell->Pump(5);
        EXPECT_TRUE(LinuxPromptOpen());
        Type("", {SDLK_ESCAPE});
        ASSERT_TRUE(PromptAnswered());
    }
    EXPECT_FALSE(fs::exists(resources + "/outside.xml"));
    EXPECT_FALSE(fs::exists(resources + "/data/levels")) << "nothing saved into levels/";
    EXPECT_FALSE(fs::exists(resources + "/data/ab")) << "no folder made for the long name";

    ClickForPrompt("Save");
    Type("levels/prompt-test", {SDLK_RETURN});
    ASSERT_TRUE(PromptAnswered());
    EXPECT_TRUE(fs::exists(resources + "/data/levels/prompt-test.xml"));

    Click("Reset");
    ASSERT_TRUE(PumpUntil([&] {
        FrameGateLock gate;
        return lab.GetWorld().GetActors().Count() == template_actors;
    }));
    ClickForPrompt("Load");
    Type("prompt-test", {SDLK_DOWN, SDLK_RETURN});
    ASSERT_TRUE(PromptAnswered());
    FrameGateLock gate;
    EXPECT_EQ(template_actors + 1, lab.GetWorld().GetActors().Count()) << "the saved level";
}

// The question whether to replace a level comes up over the game's picture, not over the file
// prompt before it, whose taller box would show around the question's.
TEST_F(BaronEditorsWindowTest, TheReplaceQuestionShowsOverTheGameAlone) {
    ScaleTheWindow();
    Open("WorldLab");
    ClickForPrompt("Save");
    Type("levels/replace-me", {SDLK_RETURN});
    ASSERT_TRUE(PromptAnswered());
    ASSERT_TRUE(fs::exists(resources + "/data/levels/replace-me.xml"));
    Click("Reset");
    ASSERT_TRUE(Capture());
    std::vector<unsigned char> game = picture;

    ClickForPrompt("Save");
    std::vector<int> save_box;
    ASSERT_TRUE(PumpUntil(
        [&] {
            save_box = WhiteRows(Shown());
            return save_box.size() >= 2;
        }))
        << "the file prompt's box";
    Type("levels/replace-me", {SDLK_RETURN});
    // The question, a box of its own (shorter: it lists no files).
    std::vector<unsigned char> shown;
    std::vector<int> question_box;
    ASSERT_TRUE(PumpUntil(
        [&] {
            shown = Shown();
            question_box = WhiteRows(shown);
            return LinuxPromptOpen() && question_box.size() >= 2 &&
                   question_box.front() > save_box.front() + 4;
        }))
        << "the question's box";
    // No edge of the file prompt's box beside the question's; between the two top edges the game
    // darkened once, as around any prompt.
    for (int y : question_box)
        EXPECT_TRUE(y <= question_box.front() + 1 || y >= question_box.back() - 1) << y;
    int row = (save_box.front() + question_box.front()) / 2;
    int before = RowBrightness(game, row), under = RowBrightness(shown, row);
    EXPECT_GT(under, before * 3 / 10) << "row " << row;
    EXPECT_LT(under, before * 6 / 10) << "row " << row;
    Type("yes", {SDLK_RETURN});
    ASSERT_TRUE(PromptAnswered());
}

// Exit leaves the editors for the main menu as the game shows it: over its background, the Baron
// wearing what he wore before.
TEST_F(BaronEditorsWindowTest, LeavingTheEditorsShowsTheMainMenuAsItAlwaysLooks) {
    ClickAt(Vector2(512.0f, 384.0f));
    ASSERT_TRUE(PumpUntil([] { return OnTop("MainMenu"); })) << "past the title";
    ASSERT_TRUE(Capture());
    std::vector<unsigned char> menu = picture;
    std::string worn;
    {
        FrameGateLock gate;
        worn = g_Wardrobe.GetActiveItemId() != nullptr ? g_Wardrobe.GetActiveItemId() : "";
    }
    ASSERT_FALSE(worn.empty());

    Open("WorldLab");
    Click("Exit");
    ASSERT_TRUE(PumpUntil([] { return OnTop("MainMenu"); })) << "back at the menu";
    {
        FrameGateLock gate;
        EXPECT_TRUE(g_ScreenManager.IsScreenInStack("MenuBackground"));
        EXPECT_FALSE(g_ScreenManager.IsScreenInStack("WorldLab"));
        EXPECT_STREQ(worn.c_str(), g_Wardrobe.GetActiveItemId());
    }
    ASSERT_TRUE(Capture());
    EXPECT_LT(BlackShare(picture), BlackShare(menu) + 0.05)
        << "black where the menu's background was";
}

// A map cell played, the level editor opened on it with T, another level loaded and changed:
// Save & Play writes the level loaded and plays it; the cell's level stays as the game has it.
TEST_F(BaronEditorsWindowTest, SaveAndPlayOverAMapCellWritesTheLevelLoadedNotTheCell) {
    const std::string other =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n <array id=\"info\">\n"
        "  <node id=\"name\" value=\"Other Level\" />\n"
        "  <node id=\"background\" value=\"Terrain_white\" />\n"
        "  <node id=\"ammos\" value=\"ROCK,ROCK,ROCK\" />\n"
        "  <node id=\"world_bounds\" x1=\"-12\" y1=\"-24\" x2=\"36\" y2=\"12\" />\n"
        " </array>\n <array id=\"actors\">\n"
        "  <node actor=\"actors/terrain-white-ground.xml\" x=\"12\" y=\"11\" />\n"
        "  <node actor=\"actors/game-swing.xml\" x=\"-6\" y=\"-5\" />\n"
        "  <node actor=\"actors/enemy-tank.xml\" x=\"24\" y=\"7\" />\n"
        " </array>\n</root>\n";
    ASSERT_TRUE(TempTree::Write(resources + "/data/levels/other.xml", other));
    const char kCell[] = "map-1/cell-1-2.xml";
    ClickAt(Vector2(512.0f, 384.0f));
    ASSERT_TRUE(PumpUntil([] { return OnTop("MainMenu"); })) << "past the title";
    {
        FrameGateLock gate;
        g_GameBaronTumble.SetCurrentLevel(kCell, "Main", "", "");
        g_Timeline.SetActiveTimeline("timeline.xml");
        g_Timeline.StartEvent("ISOLATED_LEVEL", false, TIMELINE_TRANSITION_FADE_BLACK, true);
    }
    ASSERT_TRUE(PumpUntil([] { return OnTop("GameBaronTumble"); })) << "the cell's level";
    Type("", {SDLK_t});
    ASSERT_TRUE(PumpUntil([] { return OnTop("WorldLab"); })) << "T opens the editor";

    ClickForPrompt("Load");
    Type("levels/other.xml", {SDLK_RETURN});
    ASSERT_TRUE(PromptAnswered());
    ScreenWorldLab &lab = GetEditorScreens().world_lab;
    int loaded;
    {
        FrameGateLock gate;
        loaded = lab.GetWorld().GetActors().Count();
    }
    ASSERT_EQ(3, loaded) << "the level loaded";
    ClickAt(Vector2(500.0f, 300.0f));
    ASSERT_TRUE(PumpUntil([&] {
        FrameGateLock gate;
        return lab.GetWorld().GetActors().Count() == loaded + 1;
    }));
    Click("Play");
    ASSERT_TRUE(PumpUntil([] { return OnTop("GameBaronTumble"); })) << "back in the game";
    FrameGateLock gate;
    EXPECT_FALSE(fs::exists(resources + "/data/" + kCell)) << "the cell's level is not written";
    EXPECT_NE(other, TempTree::Read(resources + "/data/levels/other.xml")) << "the level edited is";
    EXPECT_NE(std::string::npos,
              std::string(g_GameBaronTumble.GetLevelFile()).find("levels/other.xml"))
        << g_GameBaronTumble.GetLevelFile();
    EXPECT_EQ(loaded + 1, g_GameBaronTumble.GetWorld()->GetActors().Count()) << "what was edited";
}

} // namespace
