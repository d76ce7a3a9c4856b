// What the player sees on the game's screens, over the real program and the shipped data: the
// first level's hint fades in while the Baron swings; the pictures the screens hand to their
// buttons are drawn and stay loaded, as many references held as there are buttons showing them;
// the wardrobe's ink frame is a line around the chosen slot, whose picture it leaves clear; a
// level's name, shown as it starts, runs across nothing of the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-layout.h"
#include "baron-run.h"
#include "bitmap.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-textbox.h"
#include "draw.h"
#include "file-system.h"
#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "kv-recorder.h"
#include "managers/localization-manager.h"
#include "meta/screen-wardrobe.h"
#include "particles/particle.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "popup-capture.h"
#include "screen-wardrobe-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"
#include "ui-comp-button-test-access.h"

namespace {

class BaronScreensTest : public BaronPlayerTreeTest {
  protected:
    void ButtonPictures();
    void TutorialHint();
    void InkFrame();
    void LevelNames();
};

// The pictures the shown buttons of a screen hold (their face in each state and their icon),
// each with the number of slots holding it.
std::map<KvBitmap *, int> PicturesHeld(Screen *screen) {
    std::map<KvBitmap *, int> held;
    for (int i = 0; screen->GetUISet() != nullptr && i < screen->GetUISet()->GetNumComps(); i++) {
        UIComp *comp = screen->GetUISet()->GetComps()[i];
        if (comp->GetType() != UICOMP_BUTTON || !comp->IsVisible())
            continue;
        auto *button = static_cast<UICompButton *>(comp);
        for (KvBitmap *bitmap : {button->GetIdleBitmap(), UICompButtonTestAccess(button).bm_pressed,
                                 UICompButtonTestAccess(button).bm_over, button->GetIcon()})
            if (bitmap != nullptr && bitmap->name != nullptr && bitmap->name[0] != '!')
                held[bitmap]++;
    }
    return held;
}

// A level set's screen and the hall of diamonds set their buttons' crates and faces when they
// are entered. On the first visit of a run, and on the next, every picture a shown button holds
// is loaded for drawing, holds at least one reference per slot showing it (so that no other
// screen's release takes it away), the crates are drawn on their buttons, and leaving the screen
// gives back exactly what it took: no count falls below zero.
TEST_F(BaronScreensTest, TheCratesAndTheHallsFacesAreDrawnAndStayLoaded) {
    InFreshProcess([this] { ButtonPictures(); });
}

void BaronScreensTest::ButtonPictures() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    PopupCapture popups;
    for (int i = 0; i < g_Wardrobe.GetItemCount(); i++)
        g_Wardrobe.SetItemFound(g_Wardrobe.GetItemByIndex(i)->id.CStr());
    const struct {
        const char *screen;
        const char *crate; // the picture every level button shows, if any
        int crates;
    } cases[] = {
        {"LevelSetBomb", "actors/gfx/wood-2x2-0001.png", 12},
        {"LevelSetMonocle", "actors/gfx/wood-2x2-0001.png", 3},
        {"HallOfDiamonds", nullptr, 0},
        {"Wardrobe", nullptr, 0},
    };
    for (int visit = 1; visit <= 2; visit++) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.screen) + ", visit " + std::to_string(visit));
            ASSERT_TRUE(EmptyScreenStack(run.core));
            ASSERT_NE(nullptr, run.Show("WorldMap"));
            Screen *screen = run.Show(c.screen);
            ASSERT_NE(nullptr, screen);
            KvRecorder recorder;
            run.core.Frame(kStepMs);
            std::map<KvBitmap *, int> held = PicturesHeld(screen);
            EXPECT_FALSE(held.empty());
            for (const auto &[bitmap, slots] : held) {
                SCOPED_TRACE(bitmap->name);
                EXPECT_EQ(KV_BITMAP_LOADED, bitmap->load_state);
                EXPECT_TRUE(KVI_IsBitmapDrawable(bitmap));
                EXPECT_LE(slots, bitmap->ref_count);
            }
            if (c.crate != nullptr) {
                int drawn = 0;
                for (const KvRecorder::Call &call : recorder.Calls("DrawBitmapRS"))
                    drawn += call.text == c.crate &&
                             KVI_IsBitmapDrawable((KvBitmap *)call.pointer);
                EXPECT_EQ(c.crates, drawn) << "crates drawn";
            }
            g_ScreenManager.PopScreen(screen, false);
            run.core.Frame(kStepMs);
        }
    }
    ASSERT_TRUE(EmptyScreenStack(run.core));
    EXPECT_EQ("", PopupCapture::Joined(popups.Texts()));
}

// The first level tells how to throw: its hint fades in, drawn, once the Baron swings with a
// rock, and out again with the throw; a level that does not ask for it never shows it.
TEST_F(BaronScreensTest, TheFirstLevelsHintFadesInWhileTheBaronSwingsAndOutWithTheThrow) {
    InFreshProcess([this] { TutorialHint(); });
}

void BaronScreensTest::TutorialHint() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    // Whether the hint (in the player's language) is drawn in a frame, and at what strength.
    auto drawn = [&run](float *alpha) {
        KvRecorder recorder;
        run.core.Frame(kStepMs);
        auto *text = g_ScreenManager.PeekScreen(0)->GetComp<UICompTextbox>("Tutorial");
        if (text == nullptr || text->GetText() == nullptr ||
            std::string(text->GetText()).find("the rock") == std::string::npos)
            return false;
        bool found = false;
        for (const KvRecorder::Call &call : recorder.Calls("DrawText"))
            found = found || call.text == text->GetText();
        *alpha = text->IsVisible() ? text->GetStaticAlpha() : 0.0f;
        return found && *alpha > 0.0f;
    };

    ASSERT_TRUE(run.StartLevel("map-1/cell-0-1.xml")) << "on top: " << TopName();
    float alpha = 0.0f;
    bool seen_before_swing = false;
    while (g_GameBaronTumble.GetState() != BARON_SWING && g_GameBaronTumble.GetLevelTime() < 20000)
        seen_before_swing =
            (drawn(&alpha) && g_GameBaronTumble.GetState() != BARON_SWING) || seen_before_swing;
    EXPECT_FALSE(seen_before_swing) << "before the Baron swings";
    ASSERT_EQ(BARON_SWING, g_GameBaronTumble.GetState());
    ASSERT_TRUE(run.RunUntil([&] { return drawn(&alpha) && alpha >= 1.0f; }, 120))
        << "strength " << alpha;
    // The throw (the first level keeps the rock for its first seconds).
    ASSERT_TRUE(run.RunUntil([] { return g_GameBaronTumble.GetLevelTime() > 6000; }, 600));
    run.ClickAt(Vector2(512.0f, 500.0f));
    EXPECT_TRUE(run.RunUntil([&] { return !drawn(&alpha); }, 120)) << "strength " << alpha;

    ASSERT_TRUE(run.StartLevel("map-1/cell-1-1.xml")) << "on top: " << TopName();
    bool seen = false;
    for (int frame = 0; frame < 400; frame++)
        seen = drawn(&alpha) || seen;
    EXPECT_FALSE(seen) << "on a level without the hint";
}

// The ink frame around the chosen slot is traced in blots a few pixels wide along its edges: no
// blot of ink, as far as its picture reaches, comes into the middle of the slot, where the item's
// picture is, at any time over a few seconds of renewals.
TEST_F(BaronScreensTest, TheWardrobesInkFrameIsALineAroundTheSlotAndLeavesItsPictureClear) {
    InFreshProcess([this] { InkFrame(); });
}

void BaronScreensTest::InkFrame() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    ASSERT_NE(nullptr, run.Show("Wardrobe"));
    ScreenWardrobe &screen = g_ScreenWardrobe;
    const UICompButton *button = screen.GetComp<UICompButton>(
        ("ITEM_" + std::to_string(ScreenWardrobeTestAccess(screen).selected)).c_str());
    ASSERT_NE(nullptr, button);
    ASSERT_NE(nullptr, button->GetIcon()) << "the chosen item's picture";
    // The middle of the slot: its inner half, where the picture stands.
    const Vector2 centre = button->GetCenter();
    const float half_w = button->GetWidth() * 0.25f, half_h = button->GetHeight() * 0.25f;
    // An ink drop's picture is 32 pixels square at its scale.
    const float kDropHalf = 16.0f;
    int blots = 0;
    // Frames until a blot comes over the middle, at most 190.
    int frame = 0;
    run.RunUntil(
        [&] {
            for (Particle *p = ScreenWardrobeTestAccess(screen).particles.ActiveBegin();
                 p != ScreenWardrobeTestAccess(screen).particles.ActiveEnd(); p = p->next) {
                if (p->age < 0.0f)
                    continue;
                blots++;
                float reach = kDropHalf * p->scale;
                EXPECT_FALSE(std::abs(p->position.x - centre.x) < half_w + reach &&
                             std::abs(p->position.y - centre.y) < half_h + reach)
                    << "a blot at (" << p->position.x << ", " << p->position.y << "), "
                    << reach << " across, over the slot's middle at frame " << frame;
            }
            frame++;
            return ::testing::Test::HasFailure();
        },
        190);
    EXPECT_LT(0, blots);
}

// Where an actor stands on the screen: the box around its fixtures.
LayoutRect ActorBox(const Actor *actor) {
    const PhysicsManager &world = *g_GameBaronTumble.GetWorld();
    LayoutRect box{Vector2(1e9f, 1e9f), Vector2(-1e9f, -1e9f)};
    const b2Transform &transform = actor->GetBody()->GetTransform();
    for (const b2Fixture *fixture = actor->GetBody()->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext()) {
        const b2Shape *shape = fixture->GetShape();
        for (int child = 0; child < shape->GetChildCount(); child++) {
            b2AABB aabb;
            shape->ComputeAABB(&aabb, transform, child);
            for (const b2Vec2 &corner : {aabb.lowerBound, aabb.upperBound}) {
                Vector2 at = world.WorldToScreen(Vector2(corner.x, corner.y));
                box.low = Vector2(std::min(box.low.x, at.x), std::min(box.low.y, at.y));
                box.high = Vector2(std::max(box.high.x, at.x), std::max(box.high.y, at.y));
            }
        }
    }
    return box;
}

// Every level of the two maps shows its name as it starts, where it crosses nothing the level
// stands on the ground or hangs in the air (the ground itself and the Baron's swing aside), and
// on a mirrored level (as the second map plays them) it reads as written.
TEST_F(BaronScreensTest, ALevelsNameIsShownClearOfWhatTheLevelBuilds) {
    InFreshProcess([this] { LevelNames(); });
}

void BaronScreensTest::LevelNames() {
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle()) << "on top: " << TopName();
    std::vector<std::string> levels;
    // The maps' cells that have a level (the levels are packed: asked for by name).
    for (const char *map : {"map-1", "map-2"})
        for (int x = 0; x < 12; x++)
            for (int y = 0; y < 12; y++) {
                std::string level =
                    std::string(map) + "/cell-" + std::to_string(x) + "-" + std::to_string(y) +
                    ".xml";
                if (KVFS_FileExists(("res://data/" + level).c_str()))
                    levels.push_back(level);
            }
    ASSERT_LE(20u, levels.size());
    for (const std::string &level : levels) {
        const char *effects = level.rfind("map-2/", 0) == 0 ? "MIRRORED" : "";
        SCOPED_TRACE(level + " " + effects);
        ASSERT_TRUE(run.StartLevel(level.c_str(), effects)) << "on top: " << TopName();
        const char *name = g_GameBaronTumble.GetWorld()->GetWorldName().CStr();
        if (name == nullptr || strlen(name) < 2)
            continue;
        KvRecorder recorder;
        run.core.Frame(kStepMs);
        // The name as drawn, in the player's language: centred on the point the draw was given,
        // at the text's size.
        const char *translated = g_LocalizationManager.Translate(name);
        const std::string shown = translated != nullptr ? translated : name;
        // Whether the transforms in force turn it over: the sign of their x scales. The name may
        // be drawn more than once (an outline round its letters): all of it counts.
        std::vector<KvRecorder::Call> calls = recorder.Calls();
        std::vector<bool> turned = {false};
        bool drawn = false, turned_over = false;
        float w = 0.0f, h = 0.0f;
        kv->GetTextSize(g_ScreenManager.GetDefaultFont(), &w, &h, "%s", shown.c_str());
        const float s = GetScreenSize().reference_scale;
        LayoutRect text{};
        for (const KvRecorder::Call &call : calls) {
            if (call.row == "PushTransform" && call.numbers.size() == 16) {
                turned.push_back(turned.back() != (call.numbers[0] < 0.0));
            } else if (call.row == "PopTransform" && turned.size() > 1) {
                turned.pop_back();
            } else if (call.row == "DrawText" && call.text == shown && call.numbers.size() >= 2) {
                turned_over = turned_over || turned.back();
                Vector2 centre((float)call.numbers[0], (float)call.numbers[1]);
                LayoutRect one{centre - Vector2(w, h) * (0.5f * s),
                               centre + Vector2(w, h) * (0.5f * s)};
                if (!drawn)
                    text = one;
                text.low =
                    Vector2(std::min(text.low.x, one.low.x), std::min(text.low.y, one.low.y));
                text.high =
                    Vector2(std::max(text.high.x, one.high.x), std::max(text.high.y, one.high.y));
                drawn = true;
            }
        }
        ASSERT_TRUE(drawn) << "the name is drawn";
        EXPECT_FALSE(turned_over) << "'" << shown << "' drawn in the mirror";
        const DynArray<Actor *> &actors = g_GameBaronTumble.GetWorld()->GetActors();
        for (int i = 0; i < actors.Count(); i++) {
            const Actor *actor = actors[i];
            if (KV_StrContains(ActorShape::NameOf(actor->GetShape()), "game-swing"))
                continue;
            LayoutRect box = ActorBox(actor);
            if (box.high.x - box.low.x > 0.8f * GetScreenSize().width)
                continue; // the ground
            EXPECT_FALSE(box.Overlaps(text))
                << "'" << shown << "' " << text.Text() << " across "
                << ActorShape::NameOf(actor->GetShape()) << " " << box.Text();
        }
    }
}

} // namespace
