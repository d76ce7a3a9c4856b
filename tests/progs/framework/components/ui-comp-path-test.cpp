// The path: the fields it derives from its points, positions and angles along it, the nearest
// point to a screen point, the edit-mode drawing and point editing, its properties and export,
// and the Lua query GetPathPointAt through a UI set the screen manager loads.
#include "components/ui-comp-path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>

#include <string>
#include <vector>

#include "../screens/screen-test-env.h"
#include "components/ui-comp-export.h"
#include "korva-names.h"
#include "screen-manager-test-access.h"
#include "ui-comp-path-test-access.h"
#include "ui-comp-test-env.h"

namespace {

class UICompPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = env.Create<UICompPath>("PATH", "track");
        // The path's origin at (256, 384) of the 1024 x 768 screen.
        ASSERT_TRUE(env.Run("SetProperty ('position', 0.25, 0.5)"));
        path->UpdateSize();
        ASSERT_FLOAT_EQ(256.0f, path->GetStaticPosition().x);
        ASSERT_FLOAT_EQ(384.0f, path->GetStaticPosition().y);
    }

    // The corner fixture: right 100, then down 100.
    void Corner() {
        ASSERT_TRUE(env.Run("SetProperty ('path.point', 0, 0) SetProperty ('path.point', 100, 0)"
                            "SetProperty ('path.point', 100, 100)"));
        path->OnLoaded();
    }

    void Scale(float s) {
        path->SetOwnScale(s);
        path->UpdateSize();
        ASSERT_FLOAT_EQ(s, path->GetDynamicScale());
    }

    std::string Export() {
        UIExportWriter out;
        path->Export(out);
        return out.Text() ? out.Text() : "";
    }

    bool Key(int key) {
        KvEvent event = {};
        event.type = KV_EVENT_KEY_DOWN;
        event.key_code = key;
        return path->OnEditInput(&event);
    }

    bool Pointer(int type, float x, float y, int index = 0) {
        KvEvent event = {};
        event.type = type;
        event.pointer.index = (int8_t)index;
        event.pointer.x = (int32_t)x;
        event.pointer.y = (int32_t)y;
        return path->OnEditInput(&event);
    }

    std::vector<Vector2> Positions() const {
        std::vector<Vector2> shown;
        for (int i = 0; i < UICompPathTestAccess(*path).points.Count(); i++)
            shown.push_back(UICompPathTestAccess(*path).points[i].position);
        return shown;
    }

    UICompTestEnv env;
    UICompPath *path = nullptr;
};

void ExpectPoint(float x, float y, const Vector2 &p, const std::string &what) {
    EXPECT_NEAR(x, p.x, 1e-4) << what;
    EXPECT_NEAR(y, p.y, 1e-4) << what;
}

TEST_F(UICompPathTest, LoadingDerivesDirectionsDistancesAndCorners) {
    Corner();
    ASSERT_EQ(3, UICompPathTestAccess(*path).points.Count());
    const PathPoint *p = UICompPathTestAccess(*path).points.Data();
    EXPECT_FLOAT_EQ(0.0f, p[0].distance);
    EXPECT_FLOAT_EQ(100.0f, p[1].distance);
    EXPECT_FLOAT_EQ(200.0f, p[2].distance);
    EXPECT_FLOAT_EQ(200.0f, path->GetLength());
    ExpectPoint(1, 0, p[0].direction, "first direction");
    ExpectPoint(0, 1, p[1].direction, "second direction");
    ExpectPoint(0, 0, p[2].direction, "the last has none");
    ExpectPoint(0, 0, p[0].corner, "first corner");
    ExpectPoint(-50, 50, p[1].corner, "inner corner");
    ExpectPoint(0, 0, p[2].corner, "last corner");
}

TEST_F(UICompPathTest, PointsAlongThePathAreScaledAndPulledTowardsCornersWhenSmooth) {
    Corner();
    Scale(2.0f);
    struct Case {
        bool smooth;
        float d;
        float x, y; // unscaled
    } cases[] = {
        {false, 50, 50, 0},
        {false, 150, 100, 50},
        {true, 150, 100, 50},   // the middle of a segment with no corner at its start
        {true, 50, 50, 0},      // the first point has no corner either
        {true, 75, 73, 2},      // 0.04 of the corner (-50, 50) ahead
        {true, 125, 98, 27},    // 0.04 of the same corner behind
        {true, 100, 92, 8},     // 0.16 of it on the corner itself
        {false, -10, -10, 0},   // the first segment extended backwards
        {false, 0, 0, 0},
        {false, 250, 100, 100}, // past the end: the last point
    };
    for (const Case &c : cases)
        ExpectPoint(2 * c.x, 2 * c.y, path->GetPointAtDistance(c.smooth, c.d),
                    std::to_string(c.d) + (c.smooth ? " smooth" : " straight"));
    EXPECT_NEAR(0.0, path->GetAngleAtDistance(false, 50), 1e-5);
    EXPECT_NEAR(kPiDouble / 2, path->GetAngleAtDistance(false, 150), 1e-5);
    // Across the corner the probes either side point down and to the right.
    EXPECT_NEAR(kPiDouble / 4, path->GetAngleAtDistance(false, 100), 1e-5);
}

TEST_F(UICompPathTest, AnEmptyPathHasNoLengthNoPointsAndDrawsNoPoints) {
    path->OnLoaded();
    EXPECT_FLOAT_EQ(0.0f, path->GetLength());
    ExpectPoint(0, 0, path->GetPointAtDistance(true, 30), "empty");
    EXPECT_EQ(-1, path->GetClosestPoint(Vector2(256, 384), 1000));
    env.host.edit_mode = true;
    env.recorder.Clear();
    path->Draw();
    // Only the probe's square and line; no segment, curve or point outline.
    EXPECT_EQ(1, env.recorder.Count("DrawRect"));
    EXPECT_EQ(1, env.recorder.Count("DrawLine"));
}

TEST_F(UICompPathTest, TheClosestPointIsTheFirstNearestAndOnlyWithinTheDistance) {
    ASSERT_TRUE(env.Run("SetProperty ('path.point', 10, 0) SetProperty ('path.point', 30, 0)"
                        "SetProperty ('path.point', 10, 0)"));
    Scale(2.0f);
    struct Case {
        float x, y, max;
        int expected;
    } cases[] = {
        {256 + 20, 384, 1, 0},      // on the first (and the third): the first of equals
        {256 + 58, 384, 5, 1},      // 2 from the second point at (60, 0) scaled
        {256 + 55, 384, 5, -1},     // exactly 5 away is not below 5
        {256 + 38, 384 + 3, 100, 0}, // nearer to (20, 0) than to (60, 0)
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, path->GetClosestPoint(Vector2(c.x, c.y), c.max))
            << c.x << "," << c.y << " within " << c.max;
}

TEST(DistanceToSegmentTest, MeasuresToTheNearerEndOrAcrossTheLine) {
    struct Case {
        Vector2 a, b, p;
        float expected;
    } cases[] = {
        {{0, 0}, {10, 0}, {5, 3}, 3},     // across
        {{0, 0}, {10, 0}, {5, -4}, 4},    // the other side
        {{0, 0}, {10, 0}, {13, 4}, 5},    // beyond b
        {{0, 0}, {10, 0}, {-3, -4}, 5},   // before a
        {{2, 2}, {2, 2}, {5, 6}, 5},      // a segment of one point: to the point
        {{0, 0}, {0, 10}, {0, 7}, 0},     // on it
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.expected, DistanceToSegment(c.a, c.b, c.p), 1e-5)
            << c.p.x << "," << c.p.y;
}

TEST_F(UICompPathTest, PropertiesAddAndReadPointsAndTheirCount) {
    Corner();
    ASSERT_TRUE(env.Run("count = GetProperty ('path.num_points')"
                        "x, y = GetProperty ('path.point[2]')"
                        "SetProperty ('path.num_points', 7)"));
    EXPECT_EQ(3, UICompPathTestAccess(*path).points.Count());
    ASSERT_TRUE(env.Run("assert (count == 3, count) assert (x == 100 and y == 100, x .. ' ' .. y)"));
    // Outside the points: nothing read, a warning; the other names are unknown.
    EXPECT_EQ(0, env.Get(path, "path.point[3]"));
    EXPECT_EQ(0, env.Get(path, "path.point[-1]"));
    EXPECT_EQ(2, (int)env.Popups().size());
    EXPECT_EQ(0, env.Set(path, "path.curve", 1));
    EXPECT_EQ(1, env.PopupCount("UICompPath::SetProperty: Unknown Property 'path.curve'\n"));
    EXPECT_EQ(0, env.Get(path, "path.curve"));
    EXPECT_EQ(1, env.PopupCount("UICompPath::GetProperty: Unknown Property 'path.curve'\n"));
    // The base's own properties still answer.
    EXPECT_EQ(1, env.Get(path, "name"));
    EXPECT_EQ("track", env.Value());
}

TEST_F(UICompPathTest, ExportWritesEveryPointEvenWhenTheTemplateHasThem) {
    UIComp *defaults = env.AddTemplate("PATH", "DefaultPath");
    env.Set(defaults, "path.point", 1.5, 2);
    UICompPath *copy = env.Create<UICompPath>("PATH", "copy");
    ASSERT_EQ(1, UICompPathTestAccess(*copy).points.Count());
    env.Set(copy, "path.point", -3, 40.25);
    UIExportWriter out;
    copy->Export(out);
    std::string text = out.Text();
    EXPECT_EQ(std::string::npos, text.find("path.num_points"));
    size_t first = text.find("SetProperty (\"path.point\", 1.5, 2);\n");
    size_t second = text.find("SetProperty (\"path.point\", -3, 40.25);\n");
    ASSERT_NE(std::string::npos, first) << text;
    ASSERT_NE(std::string::npos, second) << text;
    EXPECT_LT(first, second);
}

TEST_F(UICompPathTest, CopiesAndClonesCarryThePointsWithTheirDerivedFields) {
    Corner();
    UIComp *clone = path->Clone("track2");
    UICompPath *copy = static_cast<UICompPath *>(clone);
    ASSERT_EQ(UICOMP_PATH, copy->GetType());
    ASSERT_EQ(3, UICompPathTestAccess(*copy).points.Count());
    EXPECT_FLOAT_EQ(200.0f, copy->GetLength());
    ExpectPoint(-50, 50, UICompPathTestAccess(*copy).points[1].corner, "copied corner");
    // The copy is its own: editing it leaves the original alone.
    UICompPathTestAccess(*copy).points[0].position = Vector2(5, 5);
    ExpectPoint(0, 0, UICompPathTestAccess(*path).points[0].position, "original");
    delete clone;
}

TEST_F(UICompPathTest, DrawsOnlyInTheEditModeWithSegmentsProbeCurveAndPoints) {
    Corner();
    env.recorder.Clear();
    path->Draw();
    EXPECT_TRUE(env.recorder.Calls().empty());

    env.host.edit_mode = true;
    env.host.cursor = Vector2(2 * (150 + 40), 0); // the probe at distance 150
    UICompPathTestAccess(*path).selected_point = 1;
    env.recorder.Clear();
    path->Draw();
    auto lines = env.recorder.Calls("DrawLine");
    // 2 segments, the probe's line, 39 curve pieces (0 to 190 step 5), 4 outlines of 4 sides.
    ASSERT_EQ(2u + 1u + 39u + 16u, lines.size());
    EXPECT_EQ((std::vector<double>{256, 384, 356, 384}), lines[0].numbers);
    EXPECT_EQ((std::vector<double>{356, 384, 356, 484}), lines[1].numbers);
    auto rects = env.recorder.Calls("DrawRect");
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::vector<double>{355, 433, 3, 3}), rects[0].numbers);
    // The probe points along the path there: straight down 40.
    EXPECT_NEAR(356, lines[2].numbers[2], 1e-3);
    EXPECT_NEAR(434 + 40, lines[2].numbers[3], 1e-3);
    // The smooth curve starts at the first point; the selected point has the larger outline.
    EXPECT_EQ((std::vector<double>{256, 384, 256 + 5, 384}), lines[3].numbers);
    int outline = 2 + 1 + 39;
    EXPECT_EQ((std::vector<double>{253, 381, 260, 381}), lines[outline].numbers);
    EXPECT_EQ((std::vector<double>{352, 380, 361, 380}), lines[outline + 8].numbers);
    std::vector<double> alphas;
    for (const auto &call : env.recorder.Calls("SetAlpha"))
        alphas.push_back(call.numbers[0]);
    EXPECT_EQ((std::vector<double>{1.0, 0.5, 1.0, 0.5}), alphas);
}

TEST_F(UICompPathTest, AVeryLongPathIsDrawnInABoundedNumberOfPieces) {
    // Stepping a float by 5 stops moving near 1.3e8: the curve is drawn in at most 4096 pieces.
    struct Case {
        float length;
        size_t curve_pieces;
    } cases[] = {{1000.0f, 199}, {20475.0f, 4094}, {20480.0f, 4095}, {1e6f, 4096}, {2e8f, 4096}};
    env.host.edit_mode = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        UICompPathTestAccess(*path).points.Clear();
        path->AddPoint(Vector2(0, 0));
        path->AddPoint(Vector2(c.length, 0));
        path->OnLoaded();
        env.recorder.Clear();
        path->Draw();
        auto lines = env.recorder.Calls("DrawLine");
        // The segment, the probe, the curve and the outlines of the two points.
        ASSERT_EQ(1u + 1u + c.curve_pieces + 8u, lines.size());
        // The curve's pieces follow on from one another to the end less one piece.
        EXPECT_DOUBLE_EQ(lines[2].numbers[2], lines[3].numbers[0]);
        EXPECT_NEAR(256 + c.length, lines[1 + c.curve_pieces].numbers[2],
                    std::max(5.0, c.length * 1e-6))
            << "the last piece ends at the end, less a piece at most";
    }
}

TEST_F(UICompPathTest, ClicksSelectNearPointsInsertIntoNearSegmentsOrAppend) {
    Corner();
    // 4 from the second point: selected, nothing added.
    EXPECT_TRUE(Pointer(KV_EVENT_BUTTON_DOWN, 256 + 100 - 4, 384));
    EXPECT_EQ(1, UICompPathTestAccess(*path).selected_point);
    EXPECT_EQ(3, UICompPathTestAccess(*path).points.Count());
    // 3 below the first segment: a point there, after its start.
    Pointer(KV_EVENT_BUTTON_DOWN, 256 + 40, 384 + 3);
    ASSERT_EQ(4, UICompPathTestAccess(*path).points.Count());
    ExpectPoint(40, 3, UICompPathTestAccess(*path).points[1].position, "inserted");
    EXPECT_EQ(1, UICompPathTestAccess(*path).selected_point);
    EXPECT_FLOAT_EQ(sqrtf(40.0f * 40.0f + 3.0f * 3.0f),
                    UICompPathTestAccess(*path).points[1].distance)
        << "derived again";
    // Far from everything: appended and selected. Other pointers are ignored.
    Pointer(KV_EVENT_BUTTON_DOWN, 256 + 300, 384 + 300, 1);
    EXPECT_EQ(4, UICompPathTestAccess(*path).points.Count());
    Pointer(KV_EVENT_BUTTON_DOWN, 256 + 300, 384 + 300);
    ASSERT_EQ(5, UICompPathTestAccess(*path).points.Count());
    EXPECT_EQ(4, UICompPathTestAccess(*path).selected_point);
}

TEST_F(UICompPathTest, AtScaleTheNewPointIsInsertedInLocalUnitsAndSelected) {
    Corner();
    Scale(2.0f);
    // 1.5 local units (3 screen pixels) from the first segment at x 30, within 4 / 2.
    Pointer(KV_EVENT_BUTTON_DOWN, 256 + 60, 384 + 3);
    ASSERT_EQ(4, UICompPathTestAccess(*path).points.Count());
    ExpectPoint(30, 1.5f, UICompPathTestAccess(*path).points[1].position, "inserted");
    EXPECT_EQ(1, UICompPathTestAccess(*path).selected_point);
    // 5 local units is too far from the segment at scale 2: appended instead.
    Pointer(KV_EVENT_BUTTON_DOWN, 256 + 120, 384 + 10);
    ASSERT_EQ(5, UICompPathTestAccess(*path).points.Count());
    ExpectPoint(60, 5, UICompPathTestAccess(*path).points[4].position, "appended");
    EXPECT_EQ(4, UICompPathTestAccess(*path).selected_point);
}

TEST_F(UICompPathTest, KeysNudgeDeleteAndStepTheSelection) {
    Corner();
    EXPECT_TRUE(Key('1'));
    EXPECT_EQ(1, UICompPathTestAccess(*path).selected_point);
    Key(KV_KEY_LEFT);
    Key(KV_KEY_UP);
    Key(KV_KEY_UP);
    ExpectPoint(99, -2, UICompPathTestAccess(*path).points[1].position, "nudged");
    EXPECT_FLOAT_EQ(sqrtf(99 * 99 + 4), UICompPathTestAccess(*path).points[1].distance);
    Key(107);
    EXPECT_EQ(2, UICompPathTestAccess(*path).selected_point);
    Key(107); // no point after the last
    EXPECT_EQ(2, UICompPathTestAccess(*path).selected_point);
    Key(109);
    EXPECT_EQ(1, UICompPathTestAccess(*path).selected_point);
    Key('7'); // no such point
    EXPECT_EQ(1, UICompPathTestAccess(*path).selected_point);
    Key(KV_KEY_DELETE);
    EXPECT_EQ(-1, UICompPathTestAccess(*path).selected_point);
    ASSERT_EQ(2, UICompPathTestAccess(*path).points.Count());
    EXPECT_FLOAT_EQ(100.0f * sqrtf(2.0f), path->GetLength());
    Key(KV_KEY_BACKSPACE);
    Key(KV_KEY_BACKSPACE);
    Key(KV_KEY_BACKSPACE); // on an empty path: nothing
    EXPECT_EQ(0, UICompPathTestAccess(*path).points.Count());
}

TEST_F(UICompPathTest, BackspacingTheSelectedPointAwayLeavesNoStaleSelection) {
    Corner();
    Key('2');
    Key(KV_KEY_BACKSPACE);
    ASSERT_EQ(2, UICompPathTestAccess(*path).points.Count());
    // The selection named the removed point: arrows and deletes must not reach past the points.
    Key(KV_KEY_RIGHT);
    Key(KV_KEY_DELETE);
    EXPECT_EQ(2, UICompPathTestAccess(*path).points.Count());
    ExpectPoint(100, 0, UICompPathTestAccess(*path).points[1].position, "untouched");
}

TEST_F(UICompPathTest, DraggingMovesTheSelectedPointWhileTheButtonOrControlIsHeld) {
    Corner();
    Key('0');
    Pointer(KV_EVENT_POINTER_MOVE, 256 + 10, 384 + 20);
    ExpectPoint(0, 0, UICompPathTestAccess(*path).points[0].position, "no button held");
    for (int key : {KV_KEY_MOUSE_BUTTON_LEFT, KV_KEY_CONTROL}) {
        kv->SetKeyState(key, 1);
        Pointer(KV_EVENT_POINTER_MOVE, 256 + key / 100, 384 + 20);
        kv->SetKeyState(key, 0);
        ExpectPoint(key / 100, 20, UICompPathTestAccess(*path).points[0].position,
                    std::to_string(key));
    }
    EXPECT_FLOAT_EQ(sqrtf(100.0f * 100.0f + 20.0f * 20.0f),
                    UICompPathTestAccess(*path).points[1].distance);
}

} // namespace

namespace {

// Through the screen manager: a UI file lays out the path and its script asks for points.
TEST(UICompPathLuaTest, GetPathPointAtPicksWithinFiftyReferenceUnits) {
    ScreenTestEnv env;
    env.LoadTemplates("");
    ASSERT_TRUE(env.Write("ui/track.lua", "CreateComp (\"Path\", \"Track\")\n"
                                          "SetProperty (\"position\", 0, 0)\n"
                                          "SetProperty (\"path.point\", 100, 100)\n"
                                          "SetProperty (\"path.point\", 300, 100)\n"
                                          "CreateComp (\"Image\", \"Logo\")\n"));
    ASSERT_TRUE(env.Write("ui/track-events.lua", "\n"));
    TestScreen *screen = env.MakeScreen("Track");
    ASSERT_TRUE(screen->LoadUI("ui/track.lua"));
    lua_State *L = screen->GetUISet()->GetLua();
    struct Case {
        const char *call;
        const char *shown;
    } cases[] = {
        {"GetPathPointAt (\"Track\", 290, 130)", "1"},
        {"GetPathPointAt (\"Track\", 100, 149)", "0"},
        {"GetPathPointAt (\"Track\", 100, 150)", "-1"}, // 50 away is not within
        {"GetPathPointAt (\"Logo\", 100, 100)", "-1"},  // not a path
        {"GetPathPointAt (\"Nothing\", 100, 100)", "-1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.shown, LuaResult(L, std::string("result = ") + c.call)) << c.call;
    // Half the reference size: the same layout picks within 25 pixels.
    ScreenManagerTestAccess(g_ScreenManager).size.reference_width = 2048;
    ScreenManagerTestAccess(g_ScreenManager).size.reference_height = 1536;
    g_ScreenManager.SetScreenSize(1024, 768);
    ASSERT_FLOAT_EQ(0.5f, GetScreenSize().reference_scale);
    UIComp *track = screen->GetUISet()->GetComp("Track");
    track->UpdateSize();
    Vector2 first = track->GetStaticPosition() + track->GetDynamicScale() * Vector2(100, 100);
    char call[128];
    snprintf(call, sizeof(call), "result = GetPathPointAt (\"Track\", %g, %g)", first.x,
             first.y + 24);
    EXPECT_EQ("0", LuaResult(L, call));
    snprintf(call, sizeof(call), "result = GetPathPointAt (\"Track\", %g, %g)", first.x,
             first.y + 26);
    EXPECT_EQ("-1", LuaResult(L, call));
}

} // namespace
