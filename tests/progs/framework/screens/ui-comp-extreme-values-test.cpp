// A number a script or a mod's UI file gives a component may be anything Lua holds: NaN, the
// infinities, the ends of a double, the ends of an int, -1, 0, a count of billions. Every setting
// of every kind the factory makes, walked from the kinds' tables, and the functions that set a
// kind's counts and positions outside them, given each such number: the component then runs as a
// screen runs it (updates, draws, the pointer, the wheel and the keys, its settings read back,
// exported and copied) without a fault the sanitisers see, draws a bounded number of finite
// calls, and reads back and writes only finite numbers. A kind or a setting added later is walked
// too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp.h"
#include "korva-names.h"
#include "korva-sanitizers.h"
#include "screen-test-env.h"
#include "screen-test-input.h"
#include "test-font.h"
#include "ui-comp-settings.h"

#if defined(KV_ASAN_BUILD)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The numbers, as Lua writes them: not a number, the infinities, the ends of a double, the
// largest floats, the ends of an int and past them, a count of billions, -1, 0, and the smallest
// sizes and scales (which a division makes huge).
const char *const kExtremes[] = {
    "0/0",   "1/0",        "-1/0",        "1e308",      "-1e308",      "3e38",
    "-3e38", "2147483647", "-2147483648", "4294967296", "-4294967296", "1e9",
    "-1e9",  "-1",         "0",           "0.5",        "1e-30",       "-1e-30",
};

// Draw calls one component may make in a frame: far above what a screen of the game draws for one,
// far below what a loop over a count of billions makes.
const size_t kMostDrawCalls = 20000;

// What is being tried, printed when a sanitiser ends the process (it ends it at once).
std::string g_trying;
void SayWhatWasTried() { fprintf(stderr, "\nwhile trying: %s\n", g_trying.c_str()); }

// Records the answers of a read, failing on a number that is not finite.
struct FiniteAnswers final : UIPropAnswer {
    explicit FiniteAnswers(const std::string &what) : what(what) {}
    void Number(double value) override {
        EXPECT_TRUE(std::isfinite(value)) << what << ": " << value;
    }
    void Integer(long long) override {}
    void Boolean(bool) override {}
    void Text(const char *) override {}
    void Nil() override {}
    std::string what;
};

class UICompExtremeValuesTest : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(KV_ASAN_BUILD)
        __sanitizer_set_death_callback(SayWhatWasTried);
#endif
        env.LoadTemplates("\n");
        ASSERT_TRUE(env.Write("fonts/extreme.mft", testfont::MonospacedFont(8)));
        ASSERT_TRUE(env.Write("ui/extreme.lua", "\n"));
        ASSERT_TRUE(env.core.WriteImage("ui/extreme.png", 32, 16, Rgba{255, 255, 255, 255}));
        ASSERT_TRUE(env.Write("fxs/extreme.lua", "PartFXParm ('num_parts', 20)\n"));
        screen = env.MakeScreen("Extremes");
        ASSERT_TRUE(screen->LoadUI("ui/extreme.lua"));
        set = screen->GetUISet();
    }
    void TearDown() override { g_trying.clear(); }

    // A fresh component of the kind with something to show: a font, a text and a picture wherever
    // it takes them, lines for a list, points for a path, an effect for an emitter (Fill).
    UIComp *Make(const std::string &kind) {
        std::string name = "X" + std::to_string(made++);
        env.Run(set, "CreateComp ('" + kind + "', '" + name + "')");
        UIComp *comp = set->GetComp(name.c_str());
        EXPECT_NE(nullptr, comp) << kind;
        if (comp)
            Fill(comp);
        return comp;
    }
    void Fill(UIComp *comp) {
        const std::string name = comp->GetName();
        std::string content;
        for (const std::string &setting : UICompSettingNames(comp)) {
            if (KV_StrEndsWith(setting.c_str(), "font"))
                content += "SetProperty ('" + name + ":" + setting + "', 'fonts/extreme.mft')\n";
            else if (KV_StrEndsWith(setting.c_str(), ".text"))
                content += "SetProperty ('" + name + ":" + setting + "', 'words')\n";
            else if (KV_StrContains(setting.c_str(), "bitmap") ||
                     KV_StrContains(setting.c_str(), ".bm_"))
                content += "SetProperty ('" + name + ":" + setting + "', 'ui/extreme.png')\n";
        }
        content += "for i = 1, 40 do AddListboxLine ('" + name +
                   "', 'line ' .. i) end\n"
                   "for i = 1, 4 do SetProperty ('" +
                   name + ":path.point', i * 10, i * 20) end\n" + "SpawnEmitterFX ('" + name +
                   "', 'fxs/extreme.lua', 10, 10, 0, 0)\n";
        env.Run(set, content);
    }

    // Sets through the script's own function, as a mod's script does; an error it ends with is
    // the script's to see.
    void Script(const std::string &code) {
        LuaResult(set->GetLua(), "pcall (function () " + code + " end)");
    }

    // Draws the component and checks what it drew.
    void DrawChecked(UIComp *comp) {
        env.recorder.Clear();
        comp->Draw();
        std::vector<KvRecorder::Call> calls = env.recorder.Calls();
        EXPECT_LE(calls.size(), kMostDrawCalls) << g_trying;
        for (const KvRecorder::Call &call : calls)
            for (double number : call.numbers)
                if (!std::isfinite(number)) {
                    ADD_FAILURE() << g_trying << ": " << call.row << " with " << number;
                    return;
                }
    }

    // What a screen does with a component over a few frames, with a cursor pressed on it.
    void RunAsAScreenWould(UIComp *comp) {
        ScreenManagerTestAccess access(g_ScreenManager);
        ScreenCursor &cursor = access.cursors[0];
        cursor = ScreenCursor();
        cursor.in_use = true;
        cursor.idle_time = 0.0f;
        cursor.button_held = true;
        cursor.comp = cursor.locked_comp = cursor.focus_comp = comp;
        if (access.cursor_count < 1)
            access.cursor_count = 1;
        const float dt = 1.0f / 60.0f;

        comp->ManageResources(UICOMP_RESOURCES_LOAD);
        for (int frame = 0; frame < 3; frame++)
            comp->Update(dt);
        DrawChecked(comp);

        Vector2 at = comp->GetCenter();
        int x = std::isfinite(at.x) ? (int)KV_Clamp(at.x, -30000.0f, 30000.0f) : 0;
        int y = std::isfinite(at.y) ? (int)KV_Clamp(at.y, -30000.0f, 30000.0f) : 0;
        KvEvent events[] = {
            MouseEvent(KV_EVENT_BUTTON_DOWN, x, y),
            MouseEvent(KV_EVENT_POINTER_MOVE, x, y + 40, KV_KEY_MOUSE_BUTTON_LEFT, x, y),
            MouseEvent(KV_EVENT_BUTTON_UP, x, y + 40),
        };
        for (KvEvent &event : events)
            comp->OnInputEvent(&event);
        comp->OnCursorDrag(&cursor, Vector2((float)x, (float)y + 25.0f), dt);
        comp->OnMouseWheel(120.0f);
        comp->OnMouseWheel(-1200.0f);
        for (int key : {33, 34, 35, 36, 38, 40, 37, 39, 13, 8})
            comp->OnKeyDown(key);
        for (int key : {KV_KEY_UP, KV_KEY_DOWN, KV_KEY_LEFT, KV_KEY_RIGHT})
            comp->OnNavigationKey(&cursor, key, dt);
        comp->OnChar('7');
        comp->OnClick();
        // A developer's drag of it in the editor, the cursor away from it.
        comp->OnEditDrag(dt);
        for (int frame = 0; frame < 3; frame++)
            comp->Update(dt);
        DrawChecked(comp);

        for (const std::string &setting : UICompSettingNames(comp)) {
            FiniteAnswers answers(g_trying + ", " + setting + " read back");
            comp->GetProperty(setting.c_str(), answers);
        }
        UIExportWriter out;
        comp->Export(out);
        EXPECT_FALSE(out.Failed()) << g_trying;
        std::string lines(out.Text(), (size_t)out.Length());
        // A number written as one (a text that reads "nan" is a text).
        for (const char *word : {" nan", " -nan", " inf", " -inf"})
            for (const char *end : {",", ")"})
                EXPECT_EQ(std::string::npos, lines.find(std::string(word) + end))
                    << g_trying << "\n"
                    << lines;
        delete comp->Clone("XClone");

        cursor = ScreenCursor();
        set->RemoveComp(comp);
    }

    ScreenTestEnv env;
    TestScreen *screen = nullptr;
    UISet *set = nullptr;
    int made = 0;
};

// Each setting of each kind by itself, then all of a kind's settings at once (a list's padding at
// one end and its size at the other), each given the number for every value it takes.
TEST_F(UICompExtremeValuesTest, EverySettingOfEveryKindTakesAnyNumberSafely) {
    for (int type = 1; type < UICOMP_TYPE_COUNT; type++) {
        const std::string kind = UIComp::GetTypeAsString(type);
        UIComp *probe = Make(kind);
        ASSERT_NE(nullptr, probe);
        ASSERT_EQ(type, probe->GetType()) << kind;
        const std::vector<std::string> settings = UICompSettingNames(probe);
        set->RemoveComp(probe);
        for (const char *number : kExtremes) {
            const std::string values =
                std::string(number) + ", " + number + ", " + number + ", " + number;
            for (size_t one = 0; one <= settings.size(); one++) {
                UIComp *comp = Make(kind);
                ASSERT_NE(nullptr, comp);
                std::string name = comp->GetName();
                std::string code;
                for (size_t i = 0; i < settings.size(); i++)
                    if (one == settings.size() || i == one)
                        code +=
                            "SetProperty ('" + name + ":" + settings[i] + "', " + values + ")\n";
                g_trying = kind + " " +
                           (one == settings.size() ? std::string("every setting") : settings[one]) +
                           " = " + number;
                SCOPED_TRACE(g_trying);
                Script(code);
                // The font and texts again, where a number took their place.
                Fill(comp);
                RunAsAScreenWould(comp);
            }
        }
    }
}

// The functions that scroll a list, move and zoom a touch field, spawn an emitter's effect, size
// its pool and find a point of a path or over a component take their numbers outside the tables:
// each given every number.
TEST_F(UICompExtremeValuesTest, TheKindsOwnFunctionsTakeAnyNumberSafely) {
    struct Case {
        const char *kind;
        const char *call; // N is the component, V the number
    } cases[] = {
        {"Listbox", "ScrollListboxDown (N) ScrollListboxUp (N) ScrollListboxDown (N)"},
        {"TouchField", "AutoMoveTouchfieldTo (N, 'x', V, V) AutoMoveTouchfieldTo (N, 'y', V, V)"},
        {"TouchField", "ZoomTouchfieldTo (N, V)"},
        {"TouchField", "SetTouchfieldZoomPos (N, V, V) ZoomTouchfieldTo (N, 2)"},
        {"Emitter", "SpawnEmitterFX (N, 'fxs/extreme.lua', V, V, V, V)"},
        {"Emitter", "SetEmitterParticlePoolSize (N, V)"},
        {"Path", "GetPathPointAt (N, V, V)"},
        {"Rectangle", "IsPointOverExpandedArea (N, V, V)"},
    };
    for (const Case &c : cases) {
        for (const char *number : kExtremes) {
            UIComp *comp = Make(c.kind);
            ASSERT_NE(nullptr, comp);
            g_trying = std::string(c.call) + " with V = " + number;
            SCOPED_TRACE(g_trying);
            std::string code = c.call, name = std::string("'") + comp->GetName() + "'";
            for (size_t at; (at = code.find('N')) != std::string::npos;)
                code.replace(at, 1, name);
            for (size_t at; (at = code.find(" V")) != std::string::npos;)
                code.replace(at + 1, 1, std::string("(") + number + ")");
            Script(code);
            RunAsAScreenWould(comp);
        }
    }
}

} // namespace
