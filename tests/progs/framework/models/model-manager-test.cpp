// The model manager: a model read once and shared by name, freed with its last reference and read
// again after; models whose file failed listed all the same; releases of a model without
// references refused; and the drawing of a model: culling, the three transforms, one indexed
// call per surface with its material's texture, and the bounding box in the UI edit mode.
#include "models/model-manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../components/ui-comp-test-env.h"
#include "model-files.h"

namespace {

using modelfiles::Array;
using modelfiles::File;
using modelfiles::Node;
using modelfiles::QuadSurface;

class ModelManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(core.tree.WriteRes(
            "models/a.xml", File({Array("SURFACES", {Node("id='s'")}), QuadSurface(0, 2, 4)})));
    }

    int Reads(const char *name) const {
        return recorder.Count("Print", std::string("Loaded model '") + name + "' with 1 surfaces.");
    }

    // The host answers the UI edit mode.
    UICompTestEnv env;
    BitmapTestEnv &core = env.core;
    KvRecorder &recorder = env.recorder;
    FakeUIHost &host = env.host;
};

TEST_F(ModelManagerTest, AModelIsReadOnceSharedAndFreedWithItsLastReference) {
    int listed = g_ModelManager.GetModelCount();
    Model *first = g_ModelManager.LoadModel("models/a.xml");
    Model *second = g_ModelManager.LoadModel("models/a.xml");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2, g_ModelManager.GetReferenceCount(first));
    EXPECT_EQ(1, Reads("models/a.xml"));
    EXPECT_EQ(first, g_ModelManager.FindModel("models/a.xml"));
    EXPECT_EQ(nullptr, g_ModelManager.FindModel("models/A.xml")) << "names match exactly";
    EXPECT_EQ(listed + 1, g_ModelManager.GetModelCount());

    g_ModelManager.ReleaseModel(first);
    EXPECT_EQ(first, g_ModelManager.FindModel("models/a.xml")) << "one reference left";
    g_ModelManager.ReleaseModel(second);
    EXPECT_EQ(nullptr, g_ModelManager.FindModel("models/a.xml"));
    EXPECT_EQ(listed, g_ModelManager.GetModelCount());

    // Released, it is read from its file again, as the file is now.
    ASSERT_TRUE(core.tree.WriteRes("models/a.xml",
                                   File({Array("SURFACES", {Node("id='s'")}), QuadSurface(0, 8, 4)})));
    Model *again = g_ModelManager.LoadModel("models/a.xml");
    EXPECT_EQ(2, Reads("models/a.xml"));
    EXPECT_FLOAT_EQ(8.0f, again->GetBoundsMax().x);
    g_ModelManager.ReleaseModel(again);
    g_ModelManager.ReleaseModel(nullptr);
}

TEST_F(ModelManagerTest, AModelThatDidNotReadIsListedAndAReleaseTooManyIsRefused) {
    Model *missing = g_ModelManager.LoadModel("models/none.xml");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0, missing->GetSurfaceCount());
    EXPECT_EQ(1, recorder.Count("Popup", "Model 'models/none.xml' is missing SURFACES array."));
    EXPECT_EQ(missing, g_ModelManager.LoadModel("models/none.xml")) << "not tried again";
    EXPECT_EQ(1, recorder.Count("Popup", "Model 'models/none.xml' is missing SURFACES array."));
    g_ModelManager.ReleaseModel(missing);
    g_ModelManager.ReleaseModel(missing);
    EXPECT_EQ(nullptr, g_ModelManager.FindModel("models/none.xml"));

    Model unshared("models/stray.xml");
    g_ModelManager.ReleaseModel(&unshared);
    EXPECT_EQ(1, recorder.Count("Popup", "ModelManager::ReleaseModel 'models/stray.xml' trying to "
                                         "release model with reference count 0."));
    EXPECT_EQ(0, g_ModelManager.GetReferenceCount(&unshared));
}

TEST_F(ModelManagerTest, DrawingCullsBackFacesAndDrawsEachSurfaceInItsTransform) {
    ASSERT_TRUE(core.WriteImage("models/wood.png", 8, 8, Rgba{200, 150, 90, 255}));
    ASSERT_TRUE(core.tree.WriteRes(
        "models/two.xml",
        File({Array("MATERIALS", {Node("id='wood' texture='models/wood.png'")}),
              Array("SURFACES", {Node("id='box' material='wood'"), Node("id='none'"),
                                 Node("id='bare'")}),
              QuadSurface(0, 2, 4), Array("SURFACE_1_POSITIONS", {}),
              Array("SURFACE_1_INDICES", {}),
              // A triangle that gives the box its depth.
              Array("SURFACE_2_POSITIONS", {Node("z='-1'"), Node("x='1' z='-1'"), Node("y='1'")}),
              Array("SURFACE_2_INDICES", {Node("i='0'"), Node("i='1'"), Node("i='2'")})})));
    Model *model = g_ModelManager.LoadModel("models/two.xml");

    for (bool edit : {false, true}) {
        host.edit_mode = edit;
        recorder.Clear();
        core.renderer.Clear();
        g_ModelManager.DrawModel(model, Vector3(100, 50, 7), 3.0f, 0.0f, 0.0f, kPi / 2);
        kv->DrawRect(0, 0, 1, 1); // flushes the batch

        std::vector<std::string> cull;
        for (const std::string &call : core.renderer.calls)
            if (call.rfind("SetCullMode", 0) == 0)
                cull.push_back(call);
        EXPECT_EQ(edit ? (std::vector<std::string>{"SetCullMode(2)", "SetCullMode(0)",
                                                   "SetCullMode(0)"})
                       : (std::vector<std::string>{"SetCullMode(2)", "SetCullMode(0)"}),
                  cull);

        std::vector<KvRecorder::Call> pushes = recorder.Calls("PushTransform");
        ASSERT_EQ(3u, pushes.size());
        EXPECT_EQ(100.0, pushes[0].numbers[3]);
        EXPECT_EQ(50.0, pushes[0].numbers[7]);
        EXPECT_EQ(7.0, pushes[0].numbers[11]);
        for (int i : {0, 5, 10})
            EXPECT_EQ(3.0, pushes[1].numbers[i]) << "scaled evenly in x, y and z";
        EXPECT_EQ(3, recorder.Count("PopTransform"));

        // The empty surface is skipped; the others are drawn whole with their texture.
        std::vector<KvRecorder::Call> draws = recorder.Calls("DrawVertices");
        ASSERT_EQ(2u, draws.size());
        EXPECT_EQ("models/wood.png", draws[0].text);
        EXPECT_EQ(4.0, draws[0].numbers[0]);
        EXPECT_EQ(6.0, draws[0].numbers[1]);
        EXPECT_EQ("", draws[1].text);
        // The box's twelve edges, each from both ends.
        EXPECT_EQ(edit ? 24 : 0, recorder.Count("DrawLineVertices"));

        // Turned a quarter about z (the engine's axis rotations turn by -a), then scaled by 3,
        // then moved: vertex (2, 0, 0) lands at (100, 44, 7).
        Matrix4 m;
        for (int p = 0; p < 3; p++) {
            Matrix4 pushed;
            for (int i = 0; i < 16; i++)
                pushed.m[i] = (float)pushes[p].numbers[i];
            m = m * pushed;
        }
        EXPECT_NEAR(100.0, m.m[0] * 2 + m.m[3], 1e-4);
        EXPECT_NEAR(44.0, m.m[4] * 2 + m.m[7], 1e-4);
        EXPECT_NEAR(7.0, m.m[8] * 2 + m.m[11], 1e-4);
    }
    g_ModelManager.ReleaseModel(model);
}

} // namespace
