// The film grain and edge filter over the virtual screen, and its Lua functions, drawn through a
// headless core whose interface table records the drawing calls.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "bitmap.h"
#include "filter-noise-test-access.h"
#include "framework-boot.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "screen-manager-test-access.h"
#include "screens/filter-noise.h"
#include "screens/screen-manager.h"
#include "test-bitmap.h"

namespace {

using Numbers = std::vector<double>;

// A 256 x 256 noise image and an edge image; a 1024 x 768 virtual screen at (0, 0), cover
// scale 1; the filter loaded with its defaults.
class FilterNoiseTest : public ::testing::Test {
  protected:
    // The images go into the resource tree before the boot, and Load runs last. The filter and the
    // screen manager are globals, so the fixture sets every value its tests count on: the tile
    // counts below come from this screen size, this cover scale and the 256 pixel noise image.
    void SetUp() override {
        ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath(FILTER_NOISE_BITMAP), 256, 256,
                                   Rgba{128, 128, 128, 255}));
        ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath(FILTER_EDGES_BITMAP), 64, 64,
                                   Rgba{0, 0, 0, 255}));
        ASSERT_TRUE(boot.BootAndStart());
        ScreenManagerTestAccess(g_ScreenManager).size.width = 1024;
        ScreenManagerTestAccess(g_ScreenManager).size.height = 768;
        ScreenManagerTestAccess(g_ScreenManager).size.origin = Vector2(0.0f, 0.0f);
        ScreenManagerTestAccess(g_ScreenManager).size.cover_scale = 1.0f;
        ScreenManagerTestAccess(g_ScreenManager).edit_mode = false;
        ASSERT_TRUE(g_FilterNoise.Load());
    }
    // The screen manager outlives the fixture. Left in edit mode, it would keep Draw from drawing
    // in whatever test follows in the same process.
    void TearDown() override { ScreenManagerTestAccess(g_ScreenManager).edit_mode = false; }

    // One update step that moves the screen manager's clock from one millisecond to another.
    static void Step(int from_ms, int to_ms) {
        // The clock and the time step are set from the same two values, so they cannot disagree:
        // Step(0, 250) puts the clock at 250 and passes 0.25 seconds to Update.
        ScreenManagerTestAccess(g_ScreenManager).previous_ms_clock = from_ms;
        ScreenManagerTestAccess(g_ScreenManager).ms_clock = to_ms;
        g_FilterNoise.Update((float)(to_ms - from_ms) / 1000.0f);
    }
    // The grain tiles of one Draw: x, y, angle and scale each.
    static std::vector<Numbers> Tiles(const KvRecorder &recorder) {
        // The tiles stay in the order they were drawn, which the grid test uses to work out each
        // tile's row and column.
        std::vector<Numbers> tiles;
        for (const KvRecorder::Call &call : recorder.Calls("DrawBitmapRS"))
            tiles.push_back(call.numbers);
        return tiles;
    }
    static std::vector<Numbers> DrawnTiles() {
        // A recorder of its own for each call, so the result holds the tiles of this one Draw and
        // none from an earlier one.
        KvRecorder recorder;
        g_FilterNoise.Draw();
        return Tiles(recorder);
    }
    static void RunLua(const char *code) {
        // A fatal assertion in a helper leaves only the helper. The test that called it is marked
        // as failed but carries on.
        ASSERT_TRUE(g_LuaManager.ExecLuaString(g_LuaManager.GetMainState(), code)) << code;
    }

    FrameworkBoot boot;
};

TEST_F(FilterNoiseTest, LoadsBothImagesAndStartsFromTheDefaults) {
    // Both pointers are dereferenced below, so a failed load has to end the test here.
    ASSERT_NE(nullptr, FilterNoiseTestAccess().noise_bitmap);
    ASSERT_NE(nullptr, FilterNoiseTestAccess().edge_bitmap);
    EXPECT_STREQ(FILTER_NOISE_BITMAP, FilterNoiseTestAccess().noise_bitmap->name);
    EXPECT_STREQ(FILTER_EDGES_BITMAP, FilterNoiseTestAccess().edge_bitmap->name);
    EXPECT_EQ(256, FilterNoiseTestAccess().noise_bitmap->width);
    EXPECT_FLOAT_EQ(0.16f, FilterNoiseTestAccess().noise.current);
    EXPECT_FLOAT_EQ(0.0f, FilterNoiseTestAccess().edge.current);
    EXPECT_EQ(1.0f, FilterNoiseTestAccess().noise.progress);
}

TEST_F(FilterNoiseTest, ScriptsFadeBothStrengthsLinearlyOverOneSecond) {
    RunLua("SetFilterNoiseParameters(0.5, 0.3)");
    // A quarter of the way, the noise is 0.16 + 0.25 * (0.5 - 0.16) = 0.245 and the edges are 0.25
    // * 0.3 = 0.075. The stop at 1700 lies past the end of the fade and expects the targets held,
    // not overshot.
    struct Stop {
        int to_ms;
        float noise, edge;
    } stops[] = {
        {0, 0.16f, 0.0f},   {250, 0.245f, 0.075f}, {500, 0.33f, 0.15f},
        {1000, 0.5f, 0.3f}, {1700, 0.5f, 0.3f},
    };
    int at = 0;
    for (const Stop &stop : stops) {
        SCOPED_TRACE(stop.to_ms);
        // The stop at 0 takes no step. It checks that the script call alone leaves both strengths
        // where they were until an Update moves them.
        if (stop.to_ms > at)
            Step(at, stop.to_ms);
        at = stop.to_ms;
        EXPECT_NEAR(stop.noise, FilterNoiseTestAccess().noise.current, 1e-5);
        EXPECT_NEAR(stop.edge, FilterNoiseTestAccess().edge.current, 1e-5);
    }
    // Back to the defaults, faded from where it stands.
    RunLua("SetFilterNoiseDefaults()");
    // Asking for the defaults starts a fade and does not jump: the noise still stands at 0.5
    // straight after the call.
    EXPECT_FLOAT_EQ(0.5f, FilterNoiseTestAccess().noise.current);
    // Half a second is half the fade: 0.5 towards 0.16 gives 0.33, and 0.3 towards 0 gives 0.15.
    Step(at, at + 500);
    EXPECT_NEAR(0.33f, FilterNoiseTestAccess().noise.current, 1e-5);
    EXPECT_NEAR(0.15f, FilterNoiseTestAccess().edge.current, 1e-5);
    // Set at once, without a fade.
    g_FilterNoise.SetNoiseAlpha(0.7f, false);
    // The fade to the defaults is only half done here. The step that follows shows that setting
    // the value at once also ends that fade, which would otherwise pull the noise away from 0.7.
    EXPECT_FLOAT_EQ(0.7f, FilterNoiseTestAccess().noise.current);
    Step(at + 500, at + 600);
    EXPECT_FLOAT_EQ(0.7f, FilterNoiseTestAccess().noise.current);
}

TEST_F(FilterNoiseTest, ALayerShowsOnlyAboveOneHundredthOfStrength) {
    // The limit itself still counts as off: 0.01 draws nothing and 0.011 draws the whole layer.
    // The mixed rows show that each layer is judged by its own strength.
    struct Case {
        float noise, edge;
        int tiles, quads;
    } cases[] = {
        {0.01f, 0.01f, 0, 0},
        {0.011f, 0.0f, 30, 0},
        {0.0f, 0.011f, 0, 1},
        {0.011f, 0.011f, 30, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.noise << " " << c.edge);
        // With false the strength applies at once, so no Step is needed before Draw.
        g_FilterNoise.SetNoiseAlpha(c.noise, false);
        g_FilterNoise.SetEdgeAlpha(c.edge, false);
        KvRecorder recorder;
        g_FilterNoise.Draw();
        EXPECT_EQ(c.tiles, recorder.Count("DrawBitmapRS"));
        EXPECT_EQ(c.quads, recorder.Count("DrawQuad"));
    }
}

TEST_F(FilterNoiseTest, TheGrainCoversTheScreenWithQuarterTurnedTilesOnAShiftedGrid) {
    // An origin away from zero makes tiles placed without regard to it miss the positions expected
    // below.
    ScreenManagerTestAccess(g_ScreenManager).size.origin = Vector2(30.0f, 40.0f);
    KvRecorder recorder;
    g_FilterNoise.Draw();
    // The grain's alpha and normal blending come before its tiles.
    std::vector<KvRecorder::Call> alphas = recorder.Calls("SetAlpha");
    ASSERT_FALSE(alphas.empty());
    // The last SetAlpha belongs to the grain because the edges have strength 0 by default and are
    // not drawn after it.
    EXPECT_FLOAT_EQ(0.16f, (float)alphas.back().numbers.at(0));
    EXPECT_EQ(Numbers{KV_BLEND_NORMAL}, recorder.Calls("SetBlend").back().numbers);
    // 1024 / 256 + 1 = 5 columns and 768 / 256 + 1 = 4 rows, each one more: 6 x 5 tiles.
    std::vector<Numbers> tiles = Tiles(recorder);
    ASSERT_EQ(30u, tiles.size());
    const double pi = kPiDouble;
    // The grid's shift is random, so it is read back from the first tile, and the others must
    // share it. It is at most half a tile either way. At -128 the last of the six columns stands
    // at -128 + 5 * 256 = 1152, past the width of 1024, which is where the extra column helps.
    double offset_x = tiles[0][0] - 30.0, offset_y = tiles[0][1] - 40.0;
    EXPECT_LE(fabs(offset_x), 128.0);
    EXPECT_LE(fabs(offset_y), 128.0);
    std::set<int> angles;
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        // Tiles run along a row before the next row starts: tile 7 is row 1, column 1, one tile
        // right of and one below the first.
        int row = i / 6, column = i % 6;
        EXPECT_NEAR(30.0 + offset_x + column * 256.0, tiles[i][0], 1e-3);
        EXPECT_NEAR(40.0 + offset_y + row * 256.0, tiles[i][1], 1e-3);
        double angle = tiles[i][2];
        // The half turn is accepted as +pi only; -pi would fail although it looks the same.
        bool quarter = fabs(angle) < 1e-6 || fabs(angle - pi / 2) < 1e-6 ||
                       fabs(angle + pi / 2) < 1e-6 || fabs(angle - pi) < 1e-6;
        EXPECT_TRUE(quarter) << angle;
        // The angle becomes a whole number of quarter turns, from -1 to 2. Rounding keeps tiny
        // float differences from counting as different turns.
        angles.insert((int)lround(angle * 2 / pi));
        EXPECT_EQ(1.0, tiles[i][3]);
    }
    EXPECT_GT(angles.size(), 1u); // turned at random, not all alike
    // At another cover scale the tiles grow with it and fewer are needed.
    ScreenManagerTestAccess(g_ScreenManager).size.cover_scale = 2.0f;
    std::vector<Numbers> large = DrawnTiles();
    ASSERT_EQ(4u * 3u, large.size()); // 1024 / 512 + 1 = 3 columns, 768 / 512 + 1 = 2 rows
    EXPECT_EQ(2.0, large[0][3]);
    // Tiles 0 and 1 are neighbours in the first row, so their distance is the scaled tile width,
    // 256 * 2.
    EXPECT_NEAR(512.0, large[1][0] - large[0][0], 1e-3);
}

// The pattern holds for a 100 ms tick and changes with the next; drawing it leaves the C
// library's generator, shared with the rest of the program and its scripts, going on.
TEST_F(FilterNoiseTest, ThePatternChangesEveryTickAndLeavesTheSharedGeneratorAlone) {
    // The clock reads 116 and then 132, both within the tick from 100 to 199. The later step to
    // 206 enters the next tick although it also lasts just 16 ms, so the tick decides and not the
    // time passed.
    Step(100, 116);
    std::vector<Numbers> first = DrawnTiles();
    // If Draw seeded the shared generator from the tick, two draws in one tick would both be
    // followed by the same number. Different numbers show that the sequence went on.
    int after_first = rand();
    Step(116, 132);
    std::vector<Numbers> second = DrawnTiles();
    int after_second = rand();
    EXPECT_EQ(first, second);
    EXPECT_NE(after_first, after_second);
    Step(190, 206);
    std::vector<Numbers> next_tick = DrawnTiles();
    ASSERT_EQ(first.size(), next_tick.size());
    EXPECT_NE(first, next_tick);
}

TEST_F(FilterNoiseTest, TheEdgesAreOneQuadUnderAFifthOfAlphaWithTheStrengthInItsColour) {
    struct Case {
        // The strength sits in the top byte: 0.5 * 255 = 127.5, cut to 127 or 0x7F. Without the
        // limit, 1.5 would give 382, whose low byte is 0x7E, so the edges would come out half as
        // strong.
        float strength;
        uint32_t colour;
    } cases[] = {
        {0.5f, 0x7F191919u},
        {1.5f, 0xFF191919u}, // a script's value above 1 is held at 1, not wrapped
    };
    ScreenManagerTestAccess(g_ScreenManager).size.origin = Vector2(12.0f, 8.0f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strength);
        // With the grain off, the list of calls below holds the edge layer alone.
        g_FilterNoise.SetNoiseAlpha(0.0f, false);
        g_FilterNoise.SetEdgeAlpha(c.strength, false);
        KvRecorder recorder;
        g_FilterNoise.Draw();
        // The whole sequence is compared, so an extra call or a changed order fails too. Colour
        // and alpha must be set before the quad they apply to.
        EXPECT_EQ((std::vector<std::string>{"SetColor", "SetAlpha", "DrawQuad", "SetColor"}),
                  recorder.Rows());
        EXPECT_EQ((Numbers{0, 0, 0}), recorder.Calls("SetColor").at(0).numbers);
        EXPECT_FLOAT_EQ(0.2f, (float)recorder.Calls("SetAlpha").at(0).numbers.at(0));
        KvRecorder::Call quad = recorder.Calls("DrawQuad").at(0);
        EXPECT_EQ(FilterNoiseTestAccess().edge_bitmap, quad.pointer);
        // Four vertices of six numbers each: x, y, depth, colour, u and v. The loop points
        // straight into this array, so the size has to be right first.
        ASSERT_EQ(24u, quad.numbers.size());
        // The corners go left to right, then down a row: (12, 8), (1036, 8), (12, 776), (1036,
        // 776). The texture coordinates run from 0 to 1, which stretches the image once over the
        // screen whatever its own size.
        const double corners[4][4] = {
            {12, 8, 0, 0}, {12 + 1024, 8, 1, 0}, {12, 8 + 768, 0, 1}, {12 + 1024, 8 + 768, 1, 1}};
        for (int v = 0; v < 4; ++v) {
            SCOPED_TRACE(v);
            const double *vertex = &quad.numbers[v * 6];
            EXPECT_EQ(corners[v][0], vertex[0]);
            EXPECT_EQ(corners[v][1], vertex[1]);
            EXPECT_EQ((double)kv->GetDepth(), vertex[2]);
            // A double holds any 32-bit colour exactly, so comparing for equality is sound.
            EXPECT_EQ((double)c.colour, vertex[3]);
            EXPECT_EQ(corners[v][2], vertex[4]);
            EXPECT_EQ(corners[v][3], vertex[5]);
        }
    }
}

TEST_F(FilterNoiseTest, TheUIEditModeDrawsNothing) {
    // The grain is on by default and the edges are switched on here, so an empty record can only
    // come from the edit mode.
    g_FilterNoise.SetEdgeAlpha(0.5f, false);
    ScreenManagerTestAccess(g_ScreenManager).edit_mode = true;
    KvRecorder recorder;
    g_FilterNoise.Draw();
    EXPECT_TRUE(recorder.Rows().empty());
}

TEST_F(FilterNoiseTest, TheTransitionVeilIsGrainUnderBlackAtTheGivenAlpha) {
    ScreenManagerTestAccess(g_ScreenManager).size.origin = Vector2(5.0f, 6.0f);
    // The grain's alpha is not the veil's: a veil of 0.4 has grain at 0.78, and at 0.6 the grain
    // is already at 1. At 0 the grain is left out, but the rectangle is still drawn.
    struct Case {
        const char *call;
        float grain; // 0: no grain
        float veil;
    } cases[] = {
        {"FilterNoiseFade(0.6)", 1.0f, 0.6f},
        {"FilterNoiseFade(0.4)", 0.78f, 0.4f},
        {"FilterNoiseFade(0)", 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        KvRecorder recorder;
        RunLua(c.call);
        std::vector<std::string> rows = recorder.Rows();
        std::vector<KvRecorder::Call> alphas = recorder.Calls("SetAlpha");
        ASSERT_FALSE(rows.empty());
        // The rectangle must come last, so that the black lies over the grain.
        EXPECT_EQ("DrawRect", rows.back());
        EXPECT_EQ((Numbers{5, 6, 1024, 768}), recorder.Calls("DrawRect").at(0).numbers);
        EXPECT_EQ((Numbers{0, 0, 0}), recorder.Calls("SetColor").back().numbers);
        EXPECT_FLOAT_EQ(c.veil, (float)alphas.back().numbers.at(0));
        if (c.grain > 0.0f) {
            EXPECT_EQ(30, recorder.Count("DrawBitmapRS"));
            EXPECT_FLOAT_EQ(c.grain, (float)alphas.at(0).numbers.at(0));
        } else {
            EXPECT_EQ(0, recorder.Count("DrawBitmapRS"));
        }
    }
    // The veil's grain is a pattern of its own, not the frame's.
    std::vector<Numbers> frame = DrawnTiles();
    KvRecorder recorder;
    // No step separates the two draws, so the clock is the same for both and cannot be the reason
    // their patterns differ.
    g_FilterNoise.DrawFade(0.5f);
    EXPECT_NE(frame, Tiles(recorder));
}

// Tiles without size cannot cover anything; the screen would need endless rows of them. The
// edges and the transition veil are drawn all the same.
TEST_F(FilterNoiseTest, GrainTilesWithoutSizeDrawNoTilesButTheRestIsDrawn) {
    KvBitmap *noise = FilterNoiseTestAccess().noise_bitmap;
    KvBitmap *missing = kv->CreateBitmap("filters/empty", 0, 0, false);
    ASSERT_NE(nullptr, missing);
    ASSERT_EQ(0, missing->width);
    struct Case {
        const char *name;
        KvBitmap *bitmap;
        // At 0.003 a tile is 256 * 0.003 = 0.768 wide, and a width of 1024 would take over 1300
        // columns.
        float cover_scale;
    } cases[] = {
        {"image of no size", missing, 1.0f},
        {"no bitmap (full table)", nullptr, 1.0f},
        {"cover scale 0", noise, 0.0f},
        {"tiles under a pixel", noise, 0.003f},
    };
    g_FilterNoise.SetEdgeAlpha(0.5f, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FilterNoiseTestAccess().noise_bitmap = c.bitmap;
        ScreenManagerTestAccess(g_ScreenManager).size.cover_scale = c.cover_scale;
        KvRecorder recorder;
        // Both draws share one recorder. The single quad is the edge layer from Draw, the single
        // rectangle is the veil from DrawFade, and the tile count of zero covers both.
        g_FilterNoise.Draw();
        g_FilterNoise.DrawFade(0.6f);
        EXPECT_EQ(0, recorder.Count("DrawBitmapRS"));
        EXPECT_EQ(1, recorder.Count("DrawQuad"));
        EXPECT_EQ(1, recorder.Count("DrawRect"));
    }
    // The filter is a global, so it gets its own image back instead of keeping the last case's
    // pointer.
    FilterNoiseTestAccess().noise_bitmap = noise;
    ScreenManagerTestAccess(g_ScreenManager).size.cover_scale = 1.0f;
}

} // namespace
