// The warp grid: the undisturbed grid over its bitmap, the quads and transform it draws, each
// effect's deformation of the vertices against hand-computed values, its clock, the edit drag and
// debug overlay, and its properties, copy and export.
#include "components/ui-comp-warpgrid.h"

#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "korva-names.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"
#include "ui-comp-warpgrid-test-access.h"

namespace {

// One vertex as the recorder logs it, six numbers in the order x, y, z, colour, u, v. The colour
// travels as a double like the rest and is turned back into a 32-bit value in Quads().
struct Vertex {
    double x, y, z;
    uint32_t color;
    double u, v;
};

class UICompWarpGridTest : public ::testing::Test {
  protected:
    // The actual-size scale type lets the transform tests expect the 'scale' property alone as the
    // factor, so scale 2 gives 2 in the matrix.
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("ui/flag.png", 100, 100));
        grid = env.Create<UICompWarpGrid>("WARPGRID", "flag");
        UICompTestAccess(grid).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    }

    // A 3 x 3 grid over the 100 x 100 bitmap: vertices 50 pixels apart.
    void WithBitmap(const char *more = "") {
        // PRELOAD has to come before the bitmap property, so that setting the name already
        // provides the bitmap checked below. The caller's script runs last and can therefore
        // override anything set here.
        ASSERT_TRUE(env.Run(std::string("SetProperty ('cache_mode', 'PRELOAD')"
                                        "SetProperty ('warpgrid.grid_size', 3, 3)"
                                        "SetProperty ('warpgrid.bitmap', 'ui/flag.png')") +
                            more));
        ASSERT_NE(nullptr, UICompWarpGridTestAccess(*grid).bitmap);
    }

    // The quads of one draw, four vertices each.
    std::vector<std::vector<Vertex>> Quads() {
        // Cleared first, so that after this call the recorder holds one draw only. The tests rely
        // on that when they go on to read PushTransform, DrawLine or DrawRect calls from the same
        // draw.
        env.recorder.Clear();
        grid->Draw();
        std::vector<std::vector<Vertex>> quads;
        for (const KvRecorder::Call &call : env.recorder.Calls("DrawQuad")) {
            std::vector<Vertex> quad;
            for (int i = 0; i < 4; i++) {
                // Each vertex takes six numbers, so the third one (i = 2) starts at number 12.
                const double *n = &call.numbers[6 * i];
                quad.push_back({n[0], n[1], n[2], (uint32_t)n[3], n[4], n[5]});
            }
            quads.push_back(quad);
        }
        return quads;
    }

    // The warped vertex of row j and column k, as the last draw showed it.
    Vertex Warped(const std::vector<std::vector<Vertex>> &quads, int j, int k) {
        // A vertex in the last row or column starts no cell of its own and is read from the cell
        // before it. In a 3 x 3 grid, vertex (2, 1) gives row 1, column 1 and corner (2 - 1) x 2 +
        // 0 = 2, that is quads[3][2]. The grid must be at least 2 x 2 and the draw must have given
        // quads, as no index is checked.
        int cells = UICompWarpGridTestAccess(*grid).grid_width - 1;
        int row = j < UICompWarpGridTestAccess(*grid).grid_height - 1 ? j : j - 1;
        int column = k < UICompWarpGridTestAccess(*grid).grid_width - 1 ? k : k - 1;
        int corner = (j - row) * 2 + (k - column);
        return quads[row * cells + column][corner];
    }

    // A writer that received nothing may return null for its text; an empty string keeps the
    // searches in the tests valid.
    std::string Export() {
        UIExportWriter out;
        grid->Export(out);
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    // Created through env in SetUp and not deleted by the fixture. The export test points it at
    // another component, and the helpers above then act on that one.
    UICompWarpGrid *grid = nullptr;
};

TEST_F(UICompWarpGridTest, TheGridSpreadsOverTheBitmapWithItsTextureCoordinates) {
    // Before any property is set the grid is 8 x 8, hence 64 vertices.
    EXPECT_EQ(8, UICompWarpGridTestAccess(*grid).grid_width);
    EXPECT_EQ(64, UICompWarpGridTestAccess(*grid).num_vertices);
    // Sides and vertex counts differ on purpose, so that swapped axes show: the columns are 70 /
    // (3 - 1) = 35 apart and the rows 30 / (2 - 1) = 30.
    ASSERT_TRUE(env.WriteBitmap("ui/wide.png", 70, 30));
    ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD')"
                        "SetProperty ('warpgrid.grid_size', 3, 2)"
                        "SetProperty ('warpgrid.bitmap', 'ui/wide.png')"));
    ASSERT_EQ(6, UICompWarpGridTestAccess(*grid).num_vertices);
    // Vertices lie row after row, at index j x width + k, so entry 3 is row 1, column 0. The
    // texture coordinates run from 0 to 1 whatever the bitmap's size.
    struct Expected {
        float x, y, u, v;
    } expected[] = {{0, 0, 0, 0},   {35, 0, 0.5f, 0},   {70, 0, 1, 0},
                    {0, 30, 0, 1},  {35, 30, 0.5f, 1},  {70, 30, 1, 1}};
    for (int i = 0; i < 6; i++) {
        const KvVertex &v = UICompWarpGridTestAccess(*grid).base_vertices[i];
        EXPECT_FLOAT_EQ(expected[i].x, v.x) << i;
        EXPECT_FLOAT_EQ(expected[i].y, v.y) << i;
        EXPECT_FLOAT_EQ(expected[i].u, v.u) << i;
        EXPECT_FLOAT_EQ(expected[i].v, v.v) << i;
        EXPECT_EQ(0xffffffffu, v.color) << i;
    }
    // The component's size follows the bitmap, not the number of grid vertices.
    EXPECT_FLOAT_EQ(70.0f, grid->GetWidth());
    EXPECT_FLOAT_EQ(30.0f, grid->GetHeight());
}

TEST_F(UICompWarpGridTest, DrawsOneQuadPerCellInsideTheComponentsTransform) {
    // RIPPLE leaves the vertices at their base positions here, so the quads can be compared with
    // the plain grid.
    WithBitmap("SetProperty ('warpgrid.warp_type', 'RIPPLE') SetProperty ('position', 0.25, 0.5)"
               "SetProperty ('scale', 2) SetProperty ('color', 1, 1, 1, 0.5)");
    auto quads = Quads();
    ASSERT_EQ(4u, quads.size());
    // Cell (1, 0): its corners in the order (j, k), (j, k + 1), (j + 1, k), (j + 1, k + 1).
    const std::vector<Vertex> &cell = quads[2];
    double xs[] = {0, 50, 0, 50}, ys[] = {50, 50, 100, 100}, us[] = {0, 0.5, 0, 0.5},
           vs[] = {0.5, 0.5, 1, 1};
    for (int i = 0; i < 4; i++) {
        EXPECT_DOUBLE_EQ(xs[i], cell[i].x) << i;
        EXPECT_DOUBLE_EQ(ys[i], cell[i].y) << i;
        EXPECT_DOUBLE_EQ(us[i], cell[i].u) << i;
        EXPECT_DOUBLE_EQ(vs[i], cell[i].v) << i;
        // The colour's alpha byte takes the component's alpha: 255 x 0.5, truncated.
        EXPECT_EQ(0x7fffffffu, cell[i].color) << i;
    }
    // Bitmap pixels to the screen: scaled by 2 and moved to the aligned position.
    auto pushed = env.recorder.Calls("PushTransform");
    ASSERT_EQ(1u, pushed.size());
    Vector2 p = grid->GetAlignedPosition();
    // The matrix is read row by row: numbers 0 and 5 are the x and y scale, 3 and 7 the
    // translation.
    const std::vector<double> &m = pushed[0].numbers;
    EXPECT_NEAR(2.0, m[0], 1e-6);
    EXPECT_NEAR(2.0, m[5], 1e-6);
    EXPECT_NEAR(p.x, m[3], 1e-4);
    EXPECT_NEAR(p.y, m[7], 1e-4);
    EXPECT_EQ(1, env.recorder.Count("PopTransform"));
    // The base grid is left as it was.
    EXPECT_EQ(0xffffffffu, UICompWarpGridTestAccess(*grid).base_vertices[3].color);
}

TEST_F(UICompWarpGridTest, TurnedGridsTurnAboutTheStaticPosition) {
    // With CENTER alignment at (0.5, 0.5) the static position is (512, 384), and the angle is a
    // quarter turn in radians.
    WithBitmap("SetProperty ('position', 0.5, 0.5) SetProperty ('align', 'CENTER')"
               "SetProperty ('angle', 1.5707963)");
    Quads();
    auto pushed = env.recorder.Calls("PushTransform");
    ASSERT_EQ(1u, pushed.size());
    Matrix4 m;
    for (int i = 0; i < 16; i++)
        m.m[i] = (float)pushed[0].numbers[i];
    // The bitmap's centre lands on the static position; its top-left corner turns a quarter.
    Vector2 centre = m.TransformPoint(Vector2(50, 50));
    EXPECT_NEAR(512, centre.x, 1e-3);
    EXPECT_NEAR(384, centre.y, 1e-3);
    // The corner lies at (-50, -50) from the centre. A quarter turn takes (x, y) to (-y, x), here
    // (50, -50), which lands at (562, 334).
    Vector2 corner = m.TransformPoint(Vector2(0, 0));
    EXPECT_NEAR(512 + 50, corner.x, 1e-3);
    EXPECT_NEAR(384 - 50, corner.y, 1e-3);
}

TEST_F(UICompWarpGridTest, WindSwaysWithTheDistanceFromTheSourceLine) {
    // The target 100 pixels straight below the source at x 50.
    WithBitmap("SetProperty ('warpgrid.warp_source_pos', 50, 0)"
               "SetProperty ('warpgrid.warp_target_pos', 50, 100)");
    auto quads = Quads();
    // 50 to the left of the line (d = 50, f = 0.5), u = 0, v = 0.5, t = 0:
    // 0.5 x 10 x cos 0 along side (0, 1) and 0.5 x sin 1 along dir (1, 0).
    Vertex left = Warped(quads, 1, 0);
    EXPECT_NEAR(0.5 * sin(1.0), left.x, 1e-4);
    EXPECT_NEAR(50 + 5, left.y, 1e-4);
    // On the line: still.
    Vertex on = Warped(quads, 2, 1);
    // At distance 0 the factor f is 0, so the vertex keeps its place whatever the phase.
    EXPECT_NEAR(50, on.x, 1e-5);
    EXPECT_NEAR(100, on.y, 1e-5);
    // 50 to the right (d = -50), u = 1, v = 0.
    Vertex right = Warped(quads, 0, 2);
    // The sine's phase is t + 2v and the cosine's t + 3u. Here v = 0 makes the sine 0, so x stays
    // at 100, and u = 1 gives cos 3. The negative distance turns the factor into -0.5, so y comes
    // out near 4.95.
    EXPECT_NEAR(100, right.x, 1e-4);
    EXPECT_NEAR(-0.5 * 10 * cos(3.0), right.y, 1e-4);

    // Later on the clock, which runs at its multiplier: t = 2 x 0.5 = 1.
    env.Set(grid, "warpgrid.warp_time_multiplier", 2.0);
    grid->Update(0.5f);
    EXPECT_DOUBLE_EQ(1.0, UICompWarpGridTestAccess(*grid).warp_akey);
    quads = Quads();
    left = Warped(quads, 1, 0);
    // The clock adds to both phases: sin (1 + 2 x 0.5) = sin 2 and cos (1 + 3 x 0) = cos 1.
    EXPECT_NEAR(0.5 * sin(2.0), left.x, 1e-4);
    EXPECT_NEAR(50 + 0.5 * 10 * cos(1.0), left.y, 1e-4);
}

TEST_F(UICompWarpGridTest, WindFromAPointSwaysWithTheDistanceFromIt) {
    // Source and target 1 apart make no line; the wind blows down (angle pi / 2).
    WithBitmap("SetProperty ('warpgrid.warp_source_pos', 0, 0)"
               "SetProperty ('warpgrid.warp_target_pos', 1, 0)"
               "SetProperty ('warpgrid.warp_angle', 1.5707963) SetProperty ('warpgrid.warp_akey', 0.25)");
    auto quads = Quads();
    EXPECT_NEAR(0, Warped(quads, 0, 0).x, 1e-5);
    // (100, 100): d = 141.42, u = v = 1, t = 0.25; side = (-1, 0), dir = (0, 1).
    double f = 0.01 * 100 * sqrt(2.0);
    Vertex far = Warped(quads, 2, 2);
    // The cosine of 3.25 is about -0.994, so x moves right to about 114.06, while y moves down to
    // about 101.10.
    EXPECT_NEAR(100 - f * 10 * cos(3.25), far.x, 1e-3);
    EXPECT_NEAR(100 + f * sin(2.25), far.y, 1e-3);
}

TEST_F(UICompWarpGridTest, HeatHazeGrowsDownwardsWithNeighboursOpposed) {
    WithBitmap("SetProperty ('warpgrid.warp_type', 'HEAT_HAZE') SetProperty ('warpgrid.warp_akey', 0.4)");
    auto quads = Quads();
    // The 3 is the number of rows, so the share i / h is 0 in the top row and reaches 2 / 3 in the
    // last. The test sets no power and counts on the starting value of 10.
    double t = 0.4, h = 3, power = 10;
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(50 * k, Warped(quads, 0, k).x, 1e-5) << "the top row stays";
        EXPECT_NEAR(0, Warped(quads, 0, k).y, 1e-5);
    }
    // The sign is plus where row plus column is odd and minus where it is even, so vertices next
    // to each other move in opposite directions. For (1, 0) the x offset is 1 / 3 x 10 x sin (4 x
    // 2.5 x 0.4 / 3), about 3.24, and the y offset 1 / 3 x sin 1.2 x 4, about 1.24.
    struct Case {
        int i, k;
        double sign;
    } cases[] = {{1, 0, 1}, {1, 1, -1}, {2, 0, -1}, {2, 1, 1}};
    for (const Case &c : cases) {
        double r = c.i / h;
        Vertex v = Warped(quads, c.i, c.k);
        EXPECT_NEAR(50 * c.k + c.sign * r * power * sin((c.i + h) * 2.5 * t / h), v.x, 1e-4)
            << c.i << "," << c.k;
        EXPECT_NEAR(50 * c.i + c.sign * r * sin(3 * t) * power / 2.5, v.y, 1e-4)
            << c.i << "," << c.k;
    }
}

TEST_F(UICompWarpGridTest, AlphaRippleShimmersOutFromTheCentreLine) {
    // With the clock at 0.1 the factor 10 x t is 1, so the sine's argument is just the distance
    // from the centre line divided by y. The sine is then mapped from -1..1 to 0..255 and
    // truncated: sin 1 gives 234 and sin 0.5 gives 188.
    WithBitmap("SetProperty ('warpgrid.warp_type', 'ALPHA_RIPPLE') SetProperty ('warpgrid.warp_akey', 0.1)");
    auto quads = Quads();
    // (0, 50): |1 x 0 - 100 / 2| = 50; sin(10 x 0.1 x 50 / 50) = sin 1.
    EXPECT_EQ((uint32_t)(255 * (sin(1.0) + 1) / 2), Warped(quads, 1, 0).color >> 24);
    // (50, 100): on the centre line, sin 0: half.
    EXPECT_EQ(127u, Warped(quads, 2, 1).color >> 24);
    // (100, 100): sin(10 x 0.1 x 50 / 100).
    EXPECT_EQ((uint32_t)(255 * (sin(0.5) + 1) / 2), Warped(quads, 2, 2).color >> 24);
    // The top row (y = 0) keeps its alpha and shows no undefined value.
    EXPECT_EQ(255u, Warped(quads, 0, 0).color >> 24);
    // Dividing by y = 0 would give no usable number in this row, so the effect has to pass over
    // it.
    EXPECT_EQ(255u, Warped(quads, 0, 2).color >> 24);
    // Only the alpha byte may change; red, green and blue stay at full white.
    EXPECT_EQ(0x00ffffffu, Warped(quads, 1, 0).color & 0x00ffffffu);
}

TEST_F(UICompWarpGridTest, GridSizesOutsideTheLimitsAreRefusedAndLinesDrawNothing) {
    WithBitmap();
    // A refused size raises a warning and leaves the grid alone. Sizes with a single row or
    // column, and 0 x 0, are accepted but hold no cell.
    struct Case {
        int w, h;
        bool taken;
    } cases[] = {{1025, 4, false}, {4, -1, false}, {1, 5, true}, {5, 1, true}, {0, 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // Back to 3 x 3 before each case, so that a refused size has to show 9 vertices and 4
        // quads and not the leftovers of the case before.
        env.Set(grid, "warpgrid.grid_size", 3, 3);
        env.recorder.Clear();
        env.Set(grid, "warpgrid.grid_size", c.w, c.h);
        std::string warning = "UICompWarpGrid::AllocateGridVertices bad parameters (width=" +
                              std::to_string(c.w) + " height=" + std::to_string(c.h) + ").";
        EXPECT_EQ(c.taken ? 0 : 1, env.PopupCount(warning));
        EXPECT_EQ(c.taken ? c.w : 3, UICompWarpGridTestAccess(*grid).grid_width);
        EXPECT_EQ(c.taken ? c.w * c.h : 9, UICompWarpGridTestAccess(*grid).num_vertices);
        // Cells number (w - 1) x (h - 1), but 0 x 0 must give none, although (0 - 1) x (0 - 1)
        // would be 1.
        EXPECT_EQ(c.taken ? 0u : 4u, Quads().size());
    }
    // A single column lies along the bitmap's left edge, never at a position of no number.
    env.Set(grid, "warpgrid.grid_size", 1, 3);
    // With one column the index equals the row, so index 2 is the bottom vertex. A spacing of 100
    // / (1 - 1) times column 0 would have no value, hence the check for 0; y is 2 x 50.
    EXPECT_FLOAT_EQ(0.0f, UICompWarpGridTestAccess(*grid).base_vertices[2].x);
    EXPECT_FLOAT_EQ(100.0f, UICompWarpGridTestAccess(*grid).base_vertices[2].y);
}

TEST_F(UICompWarpGridTest, WithoutABitmapNothingIsDrawnUntilOneIsLoaded) {
    UICompTestAccess(grid).cache_mode = UICOMP_CACHE_LOAD_ON_ENTER;
    ASSERT_TRUE(env.Run("SetProperty ('warpgrid.grid_size', 2, 2)"));
    EXPECT_TRUE(Quads().empty());
    // Without a bitmap the width falls back to 16.
    EXPECT_FLOAT_EQ(16.0f, grid->GetWidth());
    ASSERT_TRUE(env.Run("SetProperty ('warpgrid.bitmap', 'ui/flag.png')"));
    // Bitmaps of an unentered screen load on entry; the grid is laid then.
    memset(UICompWarpGridTestAccess(*grid).base_vertices, 0, sizeof(KvVertex) * 4);
    grid->ManageResources(UICOMP_RESOURCES_LOAD);
    EXPECT_EQ(1, UICompWarpGridTestAccess(*grid).bitmap->ref_count);
    EXPECT_FLOAT_EQ(100.0f, UICompWarpGridTestAccess(*grid).base_vertices[3].x);
    EXPECT_FLOAT_EQ(100.0f, grid->GetWidth());
    EXPECT_EQ(1u, Quads().size());
    grid->ManageResources(UICOMP_RESOURCES_RELEASE);
    // The grid still points to the bitmap after the release, which is why its count can be read
    // here; only the reference is given back.
    EXPECT_EQ(0, UICompWarpGridTestAccess(*grid).bitmap->ref_count);
}

TEST_F(UICompWarpGridTest, TheEditModeShowsTheCellsAndTheEffectsLine) {
    // RIPPLE again keeps the vertices in place, so the edges can be expected at whole grid
    // positions.
    WithBitmap("SetProperty ('warpgrid.warp_type', 'RIPPLE') SetProperty ('warpgrid.warp_power', 2)"
               "SetProperty ('warpgrid.warp_source_pos', 10, 20)");
    Quads();
    EXPECT_EQ(0, env.recorder.Count("DrawLineVertices"));
    env.host.edit_mode = true;
    Quads();
    // Top and left edge of each of the 4 cells.
    auto edges = env.recorder.Calls("DrawLineVertices");
    // Each cell gives its top edge and then its left one, so index 1 is the left edge of the first
    // cell. Numbers 6 and 7 are x and y of the second vertex.
    ASSERT_EQ(8u, edges.size());
    // The first cell's left edge: (0, 0) to (0, 50).
    EXPECT_EQ(0.0, edges[1].numbers[6]);
    EXPECT_EQ(50.0, edges[1].numbers[7]);
    auto lines = env.recorder.Calls("DrawLine");
    ASSERT_EQ(2u, lines.size());
    // The first line joins the source (10, 20) and the target, which is still at its starting
    // place (0, 64).
    EXPECT_EQ((std::vector<double>{10, 20, 0, 64}), lines[0].numbers);
    // The second line starts at their midpoint, ((10 + 0) / 2, (20 + 64) / 2) = (5, 42), and
    // points along the angle 0. Its length is 10 times the power, here 20.
    EXPECT_EQ((std::vector<double>{5, 42, 25, 42}), lines[1].numbers);
    auto rects = env.recorder.Calls("DrawRect");
    ASSERT_EQ(2u, rects.size());
    // The 3 x 3 marks are centred on the points, so each starts one pixel up and to the left.
    EXPECT_EQ((std::vector<double>{9, 19, 3, 3}), rects[0].numbers);
    EXPECT_EQ((std::vector<double>{-1, 63, 3, 3}), rects[1].numbers);
    // In developer mode SHIFT shows it outside the edit mode too.
    env.host.edit_mode = false;
    ProgramRecord()->parms.developer_mode = true;
    kv->SetKeyState(KV_KEY_SHIFT, 1);
    Quads();
    kv->SetKeyState(KV_KEY_SHIFT, 0);
    EXPECT_EQ(8, env.recorder.Count("DrawLineVertices"));
}

TEST_F(UICompWarpGridTest, TheEditDragPlacesTargetOrSourceAndAimsFromTheirMidpoint) {
    WithBitmap("SetProperty ('position', 0.25, 0.5)");
    // The drag takes the cursor relative to the static position, so the offsets added to s below
    // are the very points the grid should store.
    Vector2 s = grid->GetStaticPosition();
    env.host.cursor = s + Vector2(30, 40);
    grid->OnEditDrag(0.016f); // no button: only the aim
    EXPECT_FLOAT_EQ(64.0f, UICompWarpGridTestAccess(*grid).warp_target_pos.y);
    // The midpoint of source (0, 0) and target (0, 64) is (0, 32), from which the cursor at (30,
    // 40) lies (30, 8) away.
    EXPECT_FLOAT_EQ(atan2f(40 - 32, 30), UICompWarpGridTestAccess(*grid).warp_angle);
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 2); // held
    grid->OnEditDrag(0.016f);
    EXPECT_FLOAT_EQ(30.0f, UICompWarpGridTestAccess(*grid).warp_target_pos.x);
    EXPECT_FLOAT_EQ(40.0f, UICompWarpGridTestAccess(*grid).warp_target_pos.y);
    // With SHIFT down the same button places the source. The target stays at (30, 40), on which
    // the midpoint below depends.
    kv->SetKeyState(KV_KEY_SHIFT, 3);
    env.host.cursor = s + Vector2(10, 0);
    grid->OnEditDrag(0.016f);
    kv->SetKeyState(KV_KEY_SHIFT, 0);
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 0);
    EXPECT_FLOAT_EQ(10.0f, UICompWarpGridTestAccess(*grid).warp_source_pos.x);
    EXPECT_FLOAT_EQ(0.0f, UICompWarpGridTestAccess(*grid).warp_source_pos.y);
    // From the midpoint (20, 20) to the cursor (10, 0).
    EXPECT_FLOAT_EQ(atan2f(-20, -10), UICompWarpGridTestAccess(*grid).warp_angle);
    // The power is a tenth of the distance from midpoint to cursor: (-10, -20) is about 22.36
    // long, which gives 2.236.
    EXPECT_FLOAT_EQ(sqrtf(500) / 10, UICompWarpGridTestAccess(*grid).warp_power);
}

TEST_F(UICompWarpGridTest, PropertiesCarryThePrefixAndOnlyTheBitmapIsRead) {
    WithBitmap();
    // The preloaded bitmap is held once, by the grid.
    EXPECT_EQ(1, UICompWarpGridTestAccess(*grid).bitmap->ref_count);
    EXPECT_EQ(1, env.Get(grid, "warpgrid.bitmap"));
    EXPECT_EQ("ui/flag.png", env.Value());
    EXPECT_EQ(0, env.Get(grid, "warpgrid.warp_power"));
    // Checked before the next look-up, which does raise a popup: a known property that cannot be
    // read returns 0 silently, an unknown name also complains.
    EXPECT_TRUE(env.Popups().empty());
    EXPECT_EQ(0, env.Get(grid, "warp_power"));
    EXPECT_EQ(1, env.PopupCount("UICompWarpGrid::GetProperty: Unknown Property 'warp_power'\n"));
    env.Set(grid, "warpgrid.swirl", 1);
    EXPECT_EQ(1,
              env.PopupCount("UICompWarpGrid::SetProperty: Unknown Property 'warpgrid.swirl'\n"));
    env.Set(grid, "warp_power", 1);
    EXPECT_EQ(1, env.PopupCount("UICompWarpGrid::SetProperty: Unknown Property 'warp_power'\n"));
    // Unknown types fall back to WIND with a popup, both when a name is turned into a type and
    // when a number is turned into a name. The messages differ only in the quotes around the name.
    env.Set(grid, "warpgrid.warp_type", "TORNADO");
    EXPECT_EQ(WARP_WIND, UICompWarpGridTestAccess(*grid).warp_type);
    EXPECT_EQ(1, env.PopupCount("GetWarpTypeAsString: Unknown type 'TORNADO'. Using WIND instead."));
    EXPECT_STREQ("WIND", GetWarpTypeAsString(9));
    EXPECT_EQ(1, env.PopupCount("GetWarpTypeAsString: Unknown type 9. Using WIND instead."));
}

TEST_F(UICompWarpGridTest, ExportWritesWhatDiffersFromTheTemplateInOrder) {
    UICompWarpGrid *defaults = static_cast<UICompWarpGrid *>(env.AddTemplate("WARPGRID", "DefaultWarpGrid"));
    env.Set(defaults, "warpgrid.warp_power", 4);
    env.Set(defaults, "warpgrid.warp_source_pos", 1, 2);
    // Created after the defaults were changed, the component starts with their values, so its
    // power is 4 and the export has nothing to write.
    grid = env.Create<UICompWarpGrid>("WARPGRID", "copy");
    UICompTestAccess(grid).template_comp = defaults;
    EXPECT_FLOAT_EQ(4.0f, UICompWarpGridTestAccess(*grid).warp_power);
    EXPECT_EQ(std::string::npos, Export().find("warpgrid.")) << Export();
    // Power 4 equals the template and 64.0000001 cannot be told from 64 in a float, so neither is
    // written. The source differs in y only, yet both its coordinates are. The clock is not
    // exported, though it is set to 3.
    WithBitmap("SetProperty ('warpgrid.warp_type', 'HEAT_HAZE') SetProperty ('warpgrid.warp_source_pos', 1, 2.5)"
               "SetProperty ('warpgrid.warp_target_pos', 0, 64.0000001) SetProperty ('warpgrid.warp_angle', 0.25)"
               "SetProperty ('warpgrid.warp_power', 4) SetProperty ('warpgrid.warp_time_multiplier', 0.5)"
               "SetProperty ('warpgrid.warp_akey', 3)");
    std::string text = Export();
    // Everything from the first warp grid property to the end is compared, so what precedes it
    // does not matter but nothing may follow.
    size_t start = text.find("SetProperty (\"warpgrid.");
    ASSERT_NE(std::string::npos, start) << text;
    EXPECT_EQ("SetProperty (\"warpgrid.bitmap\", \"ui/flag.png\");\n"
              "SetProperty (\"warpgrid.warp_type\", \"HEAT_HAZE\");\n"
              "SetProperty (\"warpgrid.grid_size\", 3, 3);\n"
              "SetProperty (\"warpgrid.warp_source_pos\", 1, 2.5);\n"
              "SetProperty (\"warpgrid.warp_angle\", 0.25);\n"
              "SetProperty (\"warpgrid.warp_time_multiplier\", 0.5);\n",
              text.substr(start));
}

TEST_F(UICompWarpGridTest, CopiesTakeTheGridAndSettingsButNotTheEffectOrClock) {
    WithBitmap("SetProperty ('warpgrid.warp_type', 'HEAT_HAZE') SetProperty ('warpgrid.warp_akey', 2)"
               "SetProperty ('warpgrid.warp_power', 7)");
    UIComp *clone = grid->Clone("flag2");
    UICompWarpGrid *copy = static_cast<UICompWarpGrid *>(clone);
    EXPECT_EQ(UICOMP_WARPGRID, copy->GetType());
    // The bitmap is shared by pointer, whereas each component needs its own vertex array, as
    // checked below; otherwise deleting the copy would take the original's vertices with it.
    EXPECT_EQ(UICompWarpGridTestAccess(*grid).bitmap, UICompWarpGridTestAccess(*copy).bitmap);
    EXPECT_EQ(3, UICompWarpGridTestAccess(*copy).grid_width);
    EXPECT_EQ(9, UICompWarpGridTestAccess(*copy).num_vertices);
    EXPECT_FLOAT_EQ(7.0f, UICompWarpGridTestAccess(*copy).warp_power);
    EXPECT_EQ(WARP_WIND, UICompWarpGridTestAccess(*copy).warp_type);
    EXPECT_DOUBLE_EQ(0.0, UICompWarpGridTestAccess(*copy).warp_akey);
    EXPECT_NE(UICompWarpGridTestAccess(*grid).base_vertices,
              UICompWarpGridTestAccess(*copy).base_vertices);
    // Index 8 is the last vertex of the 3 x 3 grid. Its position and texture coordinate show that
    // the contents were copied and not just the size.
    EXPECT_FLOAT_EQ(100.0f, UICompWarpGridTestAccess(*copy).base_vertices[8].x);
    EXPECT_FLOAT_EQ(1.0f, UICompWarpGridTestAccess(*copy).base_vertices[8].u);
    // The clone belongs to the caller, so the test deletes it.
    delete clone;
}

} // namespace
