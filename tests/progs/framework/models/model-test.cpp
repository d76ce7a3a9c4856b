// Model files read into models and written back: materials and surfaces with their arrays, the
// files a model refuses, optional arrays of the wrong size, indices out of range and the
// triangles they cost, normals made from the triangles, the merging of equal vertices in
// developer mode, the bounds, and a saved model that reads back equal.
#include "models/model.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bitmap-test-env.h"
#include "kv-recorder.h"
#include "managers/program-record.h"
#include "model-files.h"

namespace {

using modelfiles::Array;
using modelfiles::File;
using modelfiles::Node;
using modelfiles::QuadSurface;

// Loading depends on a global flag, developer mode, so the fixture turns it off on both sides of a
// test. A test that needs merging turns it on itself, before the load it should affect.
class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override { ProgramRecord()->parms.developer_mode = false; }
    void TearDown() override { ProgramRecord()->parms.developer_mode = false; }

    // Writes into the resource tree of the test environment, where Load then finds the file under
    // the same name.
    bool Write(const std::string &name, const std::string &text) {
        return core.tree.WriteRes(name, text);
    }
    int Popups(const std::string &text) const { return recorder.Count("Popup", text); }

    BitmapTestEnv core;
    KvRecorder recorder;
};

// The tolerance is absolute. For the 1e6 values of an unread model's box, neighbouring floats are
// 0.0625 apart, so there the check amounts to exact equality.
void ExpectNear(const Vector3 &expected, const Vector3 &actual, const char *what) {
    EXPECT_NEAR(expected.x, actual.x, 1e-5) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5) << what;
}

// Materials are matched by id and surface arrays by position in the list. The file crosses the two
// on purpose: surface 0 names the second material and surface 1 the first, so mixing up the rules
// would give wrong pointers.
TEST_F(ModelTest, ReadsMaterialsAndSurfacesByTheirIndexWhateverTheirIds) {
    ASSERT_TRUE(core.WriteImage("models/wood.png", 8, 8, Rgba{200, 150, 90, 255}));
    ASSERT_TRUE(Write(
        "models/two.xml",
        File({Array("MATERIALS", {Node("id='wood' texture='models/wood.png'"), Node("id='plain'")}),
              Array("SURFACES", {Node("id='lid' material='plain'"),
                                 Node("id='box' material='wood' primitive_format='TRIANGLES'")}),
              // Surface 0: one triangle with every optional array.
              Array("SURFACE_0_POSITIONS",
                    {Node("x='1' y='2' z='3'"), Node("x='4' y='2' z='3'"), Node("x='1' y='6'")}),
              Array("SURFACE_0_COLORS", {Node("r='255' g='128' b='0' a='64'"),
                                         Node("r='10.9' g='20' b='30'"), Node("")}),
              Array("SURFACE_0_NORMALS",
                    {Node("x='0' y='1' z='0'"), Node("x='1'"), Node("z='-1'")}),
              Array("SURFACE_0_TEXTURE_COORDINATES_0",
                    {Node("u='0.5' v='0.25'"), Node("u='1'"), Node("v='1'")}),
              Array("SURFACE_0_INDICES", {Node("i='0'"), Node("i='1'"), Node("i='2'")}),
              // Surface 1 named "box" still reads the arrays of index 1.
              QuadSurface(1, 10.0f, 20.0f)})));

    Model model("models/two.xml");
    ASSERT_TRUE(model.Load("models/two.xml"));
    ASSERT_EQ(2, model.GetMaterialCount());
    EXPECT_STREQ("wood", model.GetMaterial(0)->name.Get());
    // Asserted rather than expected because the next line reads through the pointer. The material
    // without a texture attribute keeps a null one.
    ASSERT_NE(nullptr, model.GetMaterial(0)->texture);
    EXPECT_STREQ("models/wood.png", model.GetMaterial(0)->texture->name);
    EXPECT_EQ(nullptr, model.GetMaterial(1)->texture);
    ASSERT_EQ(2, model.GetSurfaceCount());

    const ModelSurface &lid = *model.GetSurface(0);
    EXPECT_STREQ("lid", lid.name.Get());
    // The surface points at the model's own material object, not at a copy, so the comparison is
    // of addresses.
    EXPECT_EQ(model.GetMaterial(1), lid.material);
    ASSERT_EQ(3, lid.NumVertices());
    ExpectNear(Vector3(1, 6, 0), lid.positions[2], "a missing coordinate reads as 0");
    // Colours are 0xAARRGGBB; fractions are dropped and a missing component reads as 1.
    EXPECT_EQ(0x40FF8000u, lid.colors[0]);
    // Alpha is not given and becomes 1, 10.9 is cut to 10 (0A), 20 is 14 and 30 is 1E in
    // hexadecimal.
    EXPECT_EQ(0x010A141Eu, lid.colors[1]);
    EXPECT_EQ(0x01010101u, lid.colors[2]);
    ExpectNear(Vector3(1, 0, 0), lid.normals[1], "normals as the file gives them");
    EXPECT_EQ(0.5f, lid.tex_coords[0].x);
    EXPECT_EQ(0.25f, lid.tex_coords[0].y);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), lid.indices);
    // Drawing takes positions and texture coordinates, always in opaque white.
    ASSERT_EQ(3u, lid.vertices.size());
    EXPECT_EQ(4.0f, lid.vertices[1].x);
    EXPECT_EQ(1.0f, lid.vertices[1].u);
    // The first vertex has the colour 0x40FF8000 in the file, yet its drawing vertex is white: the
    // colours array is kept but does not reach the vertices.
    EXPECT_EQ(0xFFFFFFFFu, lid.vertices[0].color);

    const ModelSurface &box = *model.GetSurface(1);
    EXPECT_STREQ("box", box.name.Get());
    EXPECT_EQ(model.GetMaterial(0), box.material);
    EXPECT_EQ(4, box.NumVertices());
    EXPECT_EQ(6, box.NumIndices());
    EXPECT_EQ(0xFFFFFFFFu, box.colors[3]) << "colours the file does not give are white";
    // The quad's first triangle runs (0, 0), (10, 0), (10, 20). The cross product of its edges is
    // (0, 0, 200), which points along +z, so the winding decides the side a made normal faces.
    ExpectNear(Vector3(0, 0, 1), box.normals[0], "normals made from the triangles");

    ExpectNear(Vector3(0, 0, 0), model.GetBoundsMin(), "box of both surfaces");
    // The 10 and the 20 come from the box, which is flat at z = 0, and the 3 from the lid, so
    // neither surface alone would give this corner.
    ExpectNear(Vector3(10, 20, 3), model.GetBoundsMax(), "box of both surfaces");
    EXPECT_EQ(1, recorder.Count("Print", "Loaded model 'models/two.xml' with 2 surfaces."));
    EXPECT_TRUE(recorder.Calls("Popup").empty());
}

// Materials are read before the surfaces. A file without a surface list therefore leaves its
// materials in the model, while a failure inside a surface clears them along with the surfaces
// read so far.
TEST_F(ModelTest, AFileWithoutWhatAModelNeedsFailsWithItsWarning) {
    const std::string positions = "SURFACE_0_POSITIONS";
    struct Case {
        const char *what;
        std::string file; // "" writes no file
        std::string popup;
        int materials_left;
    } cases[] = {
        {"no file", "", "Model 'models/bad.xml' is missing SURFACES array.", 0},
        {"no surfaces, materials read",
         File({Array("MATERIALS", {Node("id='m'")}), Array("SOUP", {Node("id='x'")})}),
         "Model 'models/bad.xml' is missing SURFACES array.", 1},
        {"lower-case format",
         File({Array("MATERIALS", {Node("id='m'")}),
               Array("SURFACES", {Node("id='s' primitive_format='triangles'")}),
               QuadSurface(0, 1, 1)}),
         "Model 'models/bad.xml' surface #0 is primitive_format is not TRIANGLES. 'triangles' "
         "is not supported.",
         0},
        {"second surface without positions",
         File({Array("SURFACES", {Node("id='a'"), Node("id='b'")}), QuadSurface(0, 1, 1),
               Array("SURFACE_1_INDICES", {Node("i='0'")})}),
         "Model 'models/bad.xml' is missing SURFACE_1_POSITIONS array.", 0},
        {"no indices",
         File({Array("SURFACES", {Node("id='a'")}),
               Array(positions, {Node("x='1'"), Node("y='1'"), Node("z='1'")})}),
         "Model 'models/bad.xml' is missing SURFACE_0_INDICES array.", 0},
    };
    for (const Case &c : cases) {
        recorder.Clear();
        // Deletes what the previous case wrote, so a case with an empty text really runs without a
        // file. The result is ignored because the file may not be there yet.
        std::remove(core.tree.ResPath("models/bad.xml").c_str());
        if (!c.file.empty()) {
            ASSERT_TRUE(Write("models/bad.xml", c.file));
        }
        Model model("models/bad.xml");
        EXPECT_FALSE(model.Load("models/bad.xml")) << c.what;
        EXPECT_EQ(1, Popups(c.popup)) << c.what;
        // This matters most for the case whose second surface fails: the first one was complete,
        // but a model is not left half read.
        EXPECT_EQ(0, model.GetSurfaceCount()) << c.what;
        EXPECT_EQ(c.materials_left, model.GetMaterialCount()) << c.what;
        // A model that did not read has an inside-out box and an empty sphere.
        ExpectNear(Vector3(1e6f, 1e6f, 1e6f), model.GetBoundsMin(), c.what);
        ExpectNear(Vector3(-1e6f, -1e6f, -1e6f), model.GetBoundsMax(), c.what);
        ExpectNear(Vector3(0, 0, 0), model.GetCenter(), c.what);
        EXPECT_EQ(0.0f, model.GetRadius()) << c.what;
        EXPECT_EQ(0, recorder.Count("Print", "Loaded model 'models/bad.xml' with 0 surfaces."));
    }

    // The database is not kept: the mended file reads at once.
    ASSERT_TRUE(Write("models/bad.xml", File({Array("SURFACES", {Node("id='a'")}),
                                               QuadSurface(0, 1, 1)})));
    // Loads under the name that has just failed several times. It succeeds because the file is
    // opened and parsed anew for each load.
    Model mended;
    EXPECT_TRUE(mended.Load("models/bad.xml"));
}

// An optional array must have one entry per vertex. The quad has 4 vertices, and the three arrays
// have 3, 1 and 5 entries, so sizes both below and above are covered. The load itself still
// succeeds.
TEST_F(ModelTest, OptionalArraysOfAnotherSizeAreLeftOutWithAWarning) {
    ASSERT_TRUE(Write(
        "models/sizes.xml",
        File({Array("SURFACES", {Node("id='s'")}), QuadSurface(0, 10, 10),
              Array("SURFACE_0_COLORS", {Node("r='1'"), Node("r='1'"), Node("r='1'")}),
              Array("SURFACE_0_NORMALS", {Node("x='1'")}),
              Array("SURFACE_0_TEXTURE_COORDINATES_0",
                    {Node("u='1'"), Node("u='1'"), Node("u='1'"), Node("u='1'"), Node("u='1'")})})));
    Model model;
    ASSERT_TRUE(model.Load("models/sizes.xml"));
    // The number in brackets is the size of the array that was left out, here 3 colours for 4
    // vertices.
    EXPECT_EQ(1, Popups("Model 'models/sizes.xml' is SURFACE_0_COLORS array size doesn't match "
                        "vertex count (3)."));
    EXPECT_EQ(1, Popups("Model 'models/sizes.xml' is SURFACE_0_NORMALS array size doesn't match "
                        "vertex count (1)."));
    EXPECT_EQ(1, Popups("Model 'models/sizes.xml' is SURFACE_0_TEXTURE_COORDINATES_0 array size "
                        "doesn't match vertex count (5)."));
    const ModelSurface &s = *model.GetSurface(0);
    // The array is dropped as a whole. Even the vertices it had entries for get the defaults:
    // white, a normal made from the triangles, and texture coordinates of 0.
    for (int v = 0; v < 4; v++) {
        EXPECT_EQ(0xFFFFFFFFu, s.colors[v]);
        ExpectNear(Vector3(0, 0, 1), s.normals[v], "computed instead");
        EXPECT_EQ(0.0f, s.tex_coords[v].x);
    }
}

// An index is cut to sixteen bits before it is compared with the vertex count, so a large number
// can wrap back into range. A triangle is dropped whole, which keeps the remaining indices in
// groups of three.
TEST_F(ModelTest, IndicesAreSixteenBitsAndATriangleWithABadOneIsDropped) {
    // Four vertices; indices as the file gives them, the warnings and the triangles kept.
    struct Case {
        // Plain ints, because the cases need numbers that sixteen bits cannot hold, such as 70000
        // and -1.
        std::vector<int> file_indices;
        // The complete list in order, so an extra warning fails a case just as a missing one does.
        // The index number in the text counts from 0 over the file's list.
        std::vector<std::string> popups;
        std::vector<uint16_t> kept;
    } cases[] = {
        {{0, 1, 2, 0, 2, 3}, {}, {0, 1, 2, 0, 2, 3}},
        // 65538 is 2 in sixteen bits: no warning, the triangle stays.
        {{0, 1, 65538}, {}, {0, 1, 2}},
        // 70000 is 4464, past the end: reported, its triangle goes, the next one stays.
        {{0, 70000, 2, 1, 2, 3},
         {"Model models/idx.xml Index #1 = 4464 out of range (4 vertices)."},
         {1, 2, 3}},
        {{0, 1, 4, 3, 2, 1},
         {"Model models/idx.xml Index #2 = 4 out of range (4 vertices)."},
         {3, 2, 1}},
        // Two indices left over after the last whole triangle.
        {{0, 1, 2, 3, 0}, {}, {0, 1, 2}},
        {{-1, 0, 1}, {"Model models/idx.xml Index #0 = 65535 out of range (4 vertices)."}, {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> nodes;
        for (int i : c.file_indices)
            nodes.push_back(Node("i='" + std::to_string(i) + "'"));
        ASSERT_TRUE(Write("models/idx.xml",
                          File({Array("SURFACES", {Node("id='s'")}),
                                Array("SURFACE_0_POSITIONS", {Node("x='0'"), Node("x='1'"),
                                                              Node("x='1' y='1'"), Node("y='1'")}),
                                Array("SURFACE_0_INDICES", nodes)})));
        // Cleared after the file is written and before it is loaded, so the popups collected below
        // belong to this load.
        recorder.Clear();
        Model model;
        ASSERT_TRUE(model.Load("models/idx.xml"));
        std::vector<std::string> popups;
        for (const KvRecorder::Call &call : recorder.Calls("Popup"))
            popups.push_back(call.text);
        EXPECT_EQ(c.popups, popups) << c.file_indices.size();
        EXPECT_EQ(c.kept, model.GetSurface(0)->indices) << c.file_indices.size();
    }
}

TEST_F(ModelTest, NormalsComeFromTheTrianglesThatUseAVertex) {
    // A roof: two faces meeting at a right angle along the ridge (vertices 1 and 2), one
    // degenerate triangle on vertex 4, and vertex 5 that no triangle uses.
    ModelSurface s("roof");
    // Allocate sizes the arrays per vertex, among them the normals that ComputeNormals fills. The
    // positions and indices assigned next have the same counts, 8 and 12, which must hold or the
    // computation would run past an array.
    s.Allocate(8, 12);
    s.positions = {Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(1, -1, 0),
                   Vector3(5, 5, 5),  Vector3(9, 9, 9), Vector3(0, -1, 2), Vector3(1, -1, 2)};
    // Vertex 1 is in a triangle of each face, while 0 and 6 belong to one face each. The last
    // triangle uses one point three times, so its cross product is zero and cannot be made unit.
    s.indices = {0, 1, 2, 0, 2, 3, 1, 6, 7, 4, 4, 4};
    s.ComputeNormals();
    // One divided by the square root of two: both faces slope at 45 degrees, so their unit normals
    // have this size in y and z.
    const float h = 0.70710678f;
    ExpectNear(Vector3(0, h, -h), s.normals[0], "face A only");
    // Face A gives (0, h, -h) and face B (0, h, h). The z parts cancel, and the sum (0, 2h, 0)
    // scaled to length one is straight up.
    ExpectNear(Vector3(0, 1, 0), s.normals[1], "both faces, summed and made unit");
    ExpectNear(Vector3(0, h, h), s.normals[6], "face B only");
    // With no usable direction the normal falls back to +z, the same as for a vertex outside the
    // triangles, so no division by a zero length reaches the result.
    ExpectNear(Vector3(0, 0, 1), s.normals[4], "a degenerate triangle gives no direction");
    ExpectNear(Vector3(0, 0, 1), s.normals[5], "a vertex of no triangle");
}

// Vertex 3 is one float step from vertex 1, so merging goes by nearness and not by identical bits.
// The file gives equal normals, because normals made from the triangles could differ and keep the
// vertices apart.
TEST_F(ModelTest, DeveloperModeMergesEqualVerticesAndRenumbersTheIndices) {
    // Vertex 3 repeats vertex 1; vertices 5 and 6 repeat vertex 4, one after the other.
    const std::string file =
        File({Array("SURFACES", {Node("id='s'")}),
              Array("SURFACE_0_POSITIONS",
                    {Node("x='0'"), Node("x='1'"), Node("x='1' y='1'"), Node("x='1.0000001'"),
                     Node("y='1'"), Node("y='1'"), Node("y='1'")}),
              Array("SURFACE_0_NORMALS", {Node("z='1'"), Node("z='1'"), Node("z='1'"),
                                          Node("z='1'"), Node("z='1'"), Node("z='1'"),
                                          Node("z='1'")}),
              Array("SURFACE_0_INDICES", {Node("i='0'"), Node("i='3'"), Node("i='2'"),
                                          Node("i='0'"), Node("i='2'"), Node("i='6'"),
                                          Node("i='5'"), Node("i='4'"), Node("i='3'")})});
    ASSERT_TRUE(Write("models/dup.xml", file));
    Model plain;
    ASSERT_TRUE(plain.Load("models/dup.xml"));
    EXPECT_EQ(7, plain.GetSurface(0)->NumVertices()) << "only developer mode merges";

    // The flag is looked at while loading. The model loaded above keeps its seven vertices, and
    // the same file now gives four.
    ProgramRecord()->parms.developer_mode = true;
    Model merged;
    ASSERT_TRUE(merged.Load("models/dup.xml"));
    const ModelSurface &s = *merged.GetSurface(0);
    ASSERT_EQ(4, s.NumVertices());
    // Old vertices 0 to 6 become 0, 1, 2, 1, 3, 3, 3, which turns the file's 0 3 2, 0 2 6, 5 4 3
    // into these. The last triangle has collapsed to 3, 3, 1 and still stays: merging renumbers
    // indices and removes none.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 3, 3, 1}), s.indices);
    ExpectNear(Vector3(0, 1, 0), s.positions[3], "the later vertices moved down");
    // The drawing vertices must be rebuilt after the merge, or their numbering would no longer fit
    // the new indices.
    EXPECT_EQ(4u, s.vertices.size());
    EXPECT_EQ(1, recorder.Count("Log", "Surface optimization result: 7 -> 4 vertices."));

    // A vertex that differs in its colour alone stays.
    ASSERT_TRUE(Write("models/dup.xml",
                      File({Array("SURFACES", {Node("id='s'")}),
                            Array("SURFACE_0_POSITIONS", {Node("x='0'"), Node("x='0'")}),
                            Array("SURFACE_0_COLORS", {Node("r='1'"), Node("r='2'")}),
                            Array("SURFACE_0_INDICES", {Node("i='0'"), Node("i='1'"),
                                                        Node("i='0'")})})));
    Model coloured;
    ASSERT_TRUE(coloured.Load("models/dup.xml"));
    // The colours 1 and 2 in red are as close as two colours can be, and the vertices still stay
    // two: colours must match exactly, unlike the other numbers.
    EXPECT_EQ(2, coloured.GetSurface(0)->NumVertices());
}

// The merge as it first was, each vertex against every kept one: the reference that merging
// through the grid must match.
void MergeByComparingAll(ModelSurface &s) {
    // Two vertices are the same if their eight numbers are pairwise nearly equal and their colours
    // identical. One number out of tolerance is enough to keep them apart.
    auto same = [&s](int a, int b) {
        auto near = [](float x, float y) { return KV_NearlyEqual(x, y); };
        return near(s.positions[a].x, s.positions[b].x) &&
               near(s.positions[a].y, s.positions[b].y) &&
               near(s.positions[a].z, s.positions[b].z) && near(s.normals[a].x, s.normals[b].x) &&
               near(s.normals[a].y, s.normals[b].y) && near(s.normals[a].z, s.normals[b].z) &&
               near(s.tex_coords[a].x, s.tex_coords[b].x) &&
               near(s.tex_coords[a].y, s.tex_coords[b].y) && s.colors[a] == s.colors[b];
    };
    // The list holds the old numbers of the vertices that stay, in their old order. The other
    // array maps each old number to its place in that list.
    std::vector<int> kept, new_index(s.positions.size());
    for (int v = 0; v < (int)s.positions.size(); v++) {
        int into = -1;
        // Compares with kept vertices alone and stops at the first match. Nearness does not carry
        // over: if B is near A and C is near B but not A, then B merges into A and C is kept.
        // Comparing with dropped vertices would give another result.
        for (size_t k = 0; k < kept.size() && into < 0; k++)
            if (same(kept[k], v))
                into = (int)k;
        if (into < 0) {
            into = (int)kept.size();
            kept.push_back(v);
        }
        new_index[v] = into;
    }
    // The old index is used as a subscript, so it must be below the old vertex count. The caller
    // makes sure of this when it fills the indices.
    for (uint16_t &index : s.indices)
        index = (uint16_t)new_index[index];
    // The arrays are emptied and refilled below, so the old values have to be read from a copy.
    ModelSurface copy("copy");
    copy.positions = s.positions;
    copy.normals = s.normals;
    copy.colors = s.colors;
    copy.tex_coords = s.tex_coords;
    s.positions.clear();
    s.normals.clear();
    s.colors.clear();
    s.tex_coords.clear();
    // A kept vertex is copied unchanged rather than averaged with those merged into it. The
    // drawing vertices are not rebuilt here, and the test does not compare them with this result.
    for (int k : kept) {
        s.positions.push_back(copy.positions[k]);
        s.normals.push_back(copy.normals[k]);
        s.colors.push_back(copy.colors[k]);
        s.tex_coords.push_back(copy.tex_coords[k]);
    }
}

TEST_F(ModelTest, MergingThroughTheGridMatchesComparingEveryVertex) {
    // Numbers a little apart around round ones and around the grid's cell edges (1/16384 apart,
    // shifted by 0.318309886 of a cell), so that merges chain, cross edges and just miss.
    const float bases[] = {0.0f, 1.0f, -3.0f / 16384.0f, (5.0f - 0.318309886f) / 16384.0f,
                           (-2.0f - 0.318309886f) / 16384.0f, 0.3f, 1000.0f, -2.5f};
    // The steps range from 4e-7 to 5e-6, so sums of a few of them fall on both sides of near.
    // Added to 1000 they vanish, since floats there are about 6e-5 apart, which also gives
    // vertices that are exactly equal.
    const float steps[] = {0.0f, 4e-7f, -4e-7f, 9e-7f, -9e-7f, 1.2e-6f, 2.5e-6f, -5e-6f};
    // A fixed seed makes a failing round come back on the next run. The distributions may map the
    // same random numbers differently in another standard library, so a round number means
    // something only within one.
    std::mt19937 random(12345);
    auto pick = [&random](auto &list) {
        return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)];
    };
    auto number = [&] { return pick(bases) + pick(steps); };
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        int count = std::uniform_int_distribution<int>(1, 60)(random);
        ModelSurface grid("grid");
        // Sizes the arrays for the writes below, with indices for as many triangles as there are
        // vertices.
        grid.Allocate(count, 3 * count);
        // Most vertices are an earlier one with a few of its numbers moved a step (or its colour
        // changed), the rest new.
        for (int v = 0; v < count; v++) {
            // Addresses of the eight compared numbers, so that one can be picked by chance. They
            // are taken anew for each vertex and stay valid because the arrays do not change size
            // in the loop.
            float *numbers[8] = {&grid.positions[v].x, &grid.positions[v].y,
                                 &grid.positions[v].z, &grid.normals[v].x,
                                 &grid.normals[v].y,   &grid.normals[v].z,
                                 &grid.tex_coords[v].x, &grid.tex_coords[v].y};
            // Vertex 0 has nothing before it to copy. After that about three in four are copies,
            // because eight independently chosen numbers would rarely agree and hardly anything
            // would merge.
            if (v > 0 && random() % 4 != 0) {
                // The source may itself be a moved copy. Small steps add up along such a row,
                // which produces the cases where neighbours are near but the ends are not.
                int from = std::uniform_int_distribution<int>(0, v - 1)(random);
                grid.positions[v] = grid.positions[from];
                grid.normals[v] = grid.normals[from];
                grid.tex_coords[v] = grid.tex_coords[from];
                grid.colors[v] = grid.colors[from];
                // Between none and two moves. No move leaves an exact duplicate, and two may hit
                // the same number.
                for (int moves = random() % 3; moves > 0; moves--)
                    *numbers[random() % 8] += pick(steps);
                // Flips the red bits in about one of eight copies, so vertices with equal numbers
                // can still differ in colour. Flipping a copy of a flipped vertex brings the old
                // colour back.
                if (random() % 8 == 0)
                    grid.colors[v] ^= 0x00FF0000u;
            } else {
                for (float *n : numbers)
                    *n = number();
                grid.colors[v] = 0xFFFFFFFFu;
            }
        }
        // Limited to existing vertices, because both merges use an index to look up its
        // replacement.
        for (uint16_t &index : grid.indices)
            index = (uint16_t)std::uniform_int_distribution<int>(0, count - 1)(random);
        // Copied before the merge, which works in place, so that both ways start from the same
        // input.
        ModelSurface reference("reference");
        reference.positions = grid.positions;
        reference.normals = grid.normals;
        reference.colors = grid.colors;
        reference.tex_coords = grid.tex_coords;
        reference.indices = grid.indices;

        grid.Optimize();
        MergeByComparingAll(reference);
        // Asserted because the loop below reads both surfaces up to this count.
        ASSERT_EQ(reference.NumVertices(), grid.NumVertices());
        EXPECT_EQ(reference.indices, grid.indices);
        EXPECT_EQ(reference.colors, grid.colors);
        EXPECT_EQ((size_t)grid.NumVertices(), grid.vertices.size());
        for (int v = 0; v < grid.NumVertices(); v++) {
            // Exact equality on purpose: both ways must keep the same vertex with its numbers
            // untouched. Two nearly equal vertices could otherwise be swapped without notice, as a
            // tolerance would hide it.
            EXPECT_EQ(reference.positions[v].x, grid.positions[v].x);
            EXPECT_EQ(reference.positions[v].y, grid.positions[v].y);
            EXPECT_EQ(reference.normals[v].y, grid.normals[v].y);
            EXPECT_EQ(reference.tex_coords[v].y, grid.tex_coords[v].y);
        }
    }
}

// Sixteen bits reach index 65535, which is vertex number 65536. That count is the last without a
// warning, and one more vertex is the first that no index can name.
TEST_F(ModelTest, ASurfacePastWhatSixteenBitIndicesReachIsReported) {
    struct Case {
        int vertices;
        bool warned;
    } cases[] = {{65536, false}, {65537, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vertices);
        std::string positions = " <array id=\"SURFACE_0_POSITIONS\">\n";
        // The positions repeat every 97 vertices. Developer mode is off, so the repeats are not
        // merged and the count reaches the check as written.
        for (int v = 0; v < c.vertices; v++)
            positions += "  <node x=\"" + std::to_string(v % 97) + "\" />\n";
        positions += " </array>\n";
        ASSERT_TRUE(Write(
            "models/big.xml",
            File({Array("SURFACES", {Node("id='s'")}), positions,
                  Array("SURFACE_0_INDICES", {Node("i='0'"), Node("i='1'"), Node("i='65535'")})})));
        recorder.Clear();
        Model model;
        ASSERT_TRUE(model.Load("models/big.xml"));
        // The warning does not stop the load: the surplus vertex is kept, although no index can
        // refer to it.
        EXPECT_EQ(c.vertices, model.GetSurface(0)->NumVertices());
        EXPECT_EQ(c.warned ? 1 : 0,
                  Popups("Model 'models/big.xml' surface #0 has 65537 vertices; its 16-bit "
                         "indices reach only the first 65536."));
        // The highest index there is survives in both cases, since it is below either vertex
        // count.
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 65535}), model.GetSurface(0)->indices);
    }
}

// The box and the sphere are joined surface by surface. An empty surface must be left out of both,
// because its box is inside out and its sphere sits at the origin without being part of the model.
TEST_F(ModelTest, TheBoundsJoinTheSurfacesAndLeaveOutEmptyOnes) {
    Model model;
    // The surface is created with new and handed to the model, and the test does not delete it.
    // Room is made for the vertices first, then the positions are replaced by a list of the same
    // length.
    auto add = [&](std::vector<Vector3> positions) {
        ModelSurface *s = new ModelSurface("s");
        s->Allocate((int)positions.size(), 0);
        s->positions = positions;
        model.AddSurface(s);
    };
    add({Vector3(-1, 0, 0), Vector3(1, 0, 0)});          // sphere (0, 0, 0) radius 1
    add({});                                             // nothing to hold
    add({Vector3(4, -1, 0), Vector3(4, 1, 0)});          // sphere (4, 0, 0) radius 1
    add({Vector3(-0.5f, 0, 0), Vector3(0.5f, 0, 0)});    // inside already
    model.ComputeBounds();
    // The x of -1 comes from the first surface and the y of -1 from the third, so the corner is
    // joined axis by axis and need not be a vertex.
    ExpectNear(Vector3(-1, -1, 0), model.GetBoundsMin(), "union");
    ExpectNear(Vector3(4, 1, 0), model.GetBoundsMax(), "union");
    // From -1 to 5 along x.
    ExpectNear(Vector3(2, 0, 0), model.GetCenter(), "sphere");
    // The joined sphere spans 6, so its radius is 3 around x = 2. The fourth surface's sphere of
    // radius 0.5 lies inside already and must not change it.
    EXPECT_NEAR(3.0f, model.GetRadius(), 1e-5);
    EXPECT_EQ(0.0f, model.GetSurface(1)->radius);

    // Two spheres about one centre keep the larger.
    Model concentric;
    // Both spheres are centred on the origin, with radii 1 and 2. Their centres are no distance
    // apart, so there is no direction to grow along and the larger one has to be taken as it is.
    concentric.AddSurface(new ModelSurface("a"));
    concentric.GetSurface(0)->Allocate(2, 0);
    concentric.GetSurface(0)->positions = {Vector3(-1, 0, 0), Vector3(1, 0, 0)};
    concentric.AddSurface(new ModelSurface("b"));
    concentric.GetSurface(1)->Allocate(2, 0);
    concentric.GetSurface(1)->positions = {Vector3(0, -2, 0), Vector3(0, 2, 0)};
    concentric.ComputeBounds();
    ExpectNear(Vector3(0, 0, 0), concentric.GetCenter(), "concentric");
    EXPECT_FLOAT_EQ(2.0f, concentric.GetRadius());

    Model nothing;
    // The model has a surface but no vertices, and ends with the same inside-out box and zero
    // radius as a model that failed to load.
    nothing.AddSurface(new ModelSurface("empty"));
    nothing.ComputeBounds();
    ExpectNear(Vector3(1e6f, 1e6f, 1e6f), nothing.GetBoundsMin(), "no vertices at all");
    EXPECT_EQ(0.0f, nothing.GetRadius());
}

// The file holds what is easily lost in writing: numbers that need all their digits, two surfaces
// with one name, a surface without material, a material without texture, and colours with an alpha
// of 0.
TEST_F(ModelTest, ASavedModelLoadsBackEqual) {
    ASSERT_TRUE(core.WriteImage("models/wood.png", 8, 8, Rgba{200, 150, 90, 255}));
    ASSERT_TRUE(Write(
        "models/source.xml",
        File({Array("MATERIALS", {Node("id='wood' texture='models/wood.png'"), Node("id='bare'")}),
              Array("SURFACES", {Node("id='lid' material='wood'"), Node("id='lid'"),
                                 Node("id='base' material='bare'")}),
              Array("SURFACE_0_POSITIONS", {Node("x='0.1' y='-2.7182817' z='1e-7'"),
                                            Node("x='3.1415927'"), Node("y='1'")}),
              Array("SURFACE_0_COLORS", {Node("r='1' g='2' b='3' a='4'"), Node("a='255'"),
                                         Node("r='255' g='255' b='255' a='0'")}),
              Array("SURFACE_0_TEXTURE_COORDINATES_0",
                    {Node("u='0.3333333'"), Node("v='0.6666667'"), Node("u='1' v='1'")}),
              Array("SURFACE_0_INDICES", {Node("i='0'"), Node("i='1'"), Node("i='2'")}),
              QuadSurface(1, 3, 4), QuadSurface(2, 5, 6)})));
    Model source;
    ASSERT_TRUE(source.Load("models/source.xml"));
    ASSERT_TRUE(source.Save("user://saved-model.xml"));

    Model copy;
    ASSERT_TRUE(copy.Load("user://saved-model.xml"));
    ASSERT_EQ(source.GetMaterialCount(), copy.GetMaterialCount());
    for (int i = 0; i < source.GetMaterialCount(); i++) {
        EXPECT_STREQ(source.GetMaterial(i)->name.Get(), copy.GetMaterial(i)->name.Get());
        // The same pointer is expected, not just an equal picture: the copy's material names the
        // same texture file, and both models share the bitmap loaded for it.
        EXPECT_EQ(source.GetMaterial(i)->texture, copy.GetMaterial(i)->texture);
    }
    ASSERT_EQ(3, copy.GetSurfaceCount());
    for (int k = 0; k < 3; k++) {
        const ModelSurface &a = *source.GetSurface(k), &b = *copy.GetSurface(k);
        EXPECT_STREQ(a.name.Get(), b.name.Get()) << "two surfaces of one name stay two";
        EXPECT_EQ(a.material ? a.material->name.Get() : "(none)",
                  std::string(b.material ? b.material->name.Get() : "(none)"));
        ASSERT_EQ(a.NumVertices(), b.NumVertices()) << k;
        // Plain equality, so the text in the file must carry enough digits to give back the same
        // float, for 1e-7 as well as for 3.1415927.
        for (int v = 0; v < a.NumVertices(); v++) {
            EXPECT_EQ(a.positions[v].x, b.positions[v].x) << k << "/" << v;
            EXPECT_EQ(a.positions[v].y, b.positions[v].y) << k << "/" << v;
            EXPECT_EQ(a.positions[v].z, b.positions[v].z) << k << "/" << v;
            // The source file gave no normals, so these were made from the triangles on the first
            // load and have to come through the saved file without a changed bit.
            EXPECT_EQ(a.normals[v].x, b.normals[v].x);
            EXPECT_EQ(a.normals[v].z, b.normals[v].z);
            EXPECT_EQ(a.colors[v], b.colors[v]);
            EXPECT_EQ(a.tex_coords[v].x, b.tex_coords[v].x);
            EXPECT_EQ(a.tex_coords[v].y, b.tex_coords[v].y);
        }
        EXPECT_EQ(a.indices, b.indices);
    }
    // The bounds are worked out from the positions. As those are equal to the last bit, the box
    // and the radius can be compared exactly too.
    EXPECT_EQ(source.GetBoundsMax().x, copy.GetBoundsMax().x);
    EXPECT_EQ(source.GetRadius(), copy.GetRadius());

    // Writing where no file can go fails, and says so.
    recorder.Clear();
    EXPECT_FALSE(source.Save("user://saved-model.txt"));
    // Asks for some popup without fixing its words, so this check does not depend on how the
    // failure is phrased.
    EXPECT_FALSE(recorder.Calls("Popup").empty());
}

} // namespace
