// Models across threads: a "Loader" thread sets the models of the components of a screen it
// preloads while the frame thread sets, draws and releases the same models through its own
// components. Every model is read whole before anyone sees it, shared by name, and freed exactly
// when the last component lets go.
// test-labels: threads
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "../components/ui-comp-test-env.h"
#include "components/ui-comp-model.h"
#include "model-files.h"
#include "models/model-manager.h"

namespace {

using modelfiles::Array;
using modelfiles::File;
using modelfiles::Node;
using modelfiles::QuadSurface;

TEST(ModelThreads, ALoaderSetsModelsWhileTheFrameThreadDrawsAndReleasesThem) {
    UICompTestEnv env;
    const char *const names[] = {"models/t-wood.xml", "models/t-iron.xml", "models/t-bare.xml"};
    ASSERT_TRUE(env.WriteBitmap("models/t-wood.png", 8, 8));
    ASSERT_TRUE(env.WriteBitmap("models/t-iron.png", 8, 8));
    for (const char *name : names) {
        std::string texture = std::string(name).substr(7, 6);
        ASSERT_TRUE(env.core.tree.WriteRes(
            name, File({Array("MATERIALS", {Node("id='m' texture='models/" + texture + ".png'")}),
                        Array("SURFACES", {Node("id='s' material='m'"), Node("id='t'")}),
                        QuadSurface(0, 30, 10), QuadSurface(1, 10, 30)})));
    }
    int listed = g_ModelManager.GetModelCount();

    std::atomic<bool> loader_done{false};
    std::unique_ptr<UICompModel> preloaded[4];
    std::thread loader([&] {
        for (int round = 0; round < 60; round++) {
            for (int i = 0; i < 4; i++) {
                if (!preloaded[i])
                    preloaded[i].reset(new UICompModel());
                preloaded[i]->SetModel(names[(round + i) % 3]);
            }
            if (round % 7 == 0)
                preloaded[round % 4].reset(); // a component of a screen unloaded again
        }
        loader_done = true;
    });

    UICompModel shown[3];
    int frames = 0;
    while (!loader_done || frames < 20) {
        for (int i = 0; i < 3; i++) {
            shown[i].SetModel(frames % 4 == i ? nullptr : names[(frames + i) % 3]);
            shown[i].Draw();
            EXPECT_TRUE(!shown[i].GetModel() || shown[i].GetModel()->GetSurfaceCount() == 2);
        }
        frames++;
    }
    loader.join();

    for (const std::unique_ptr<UICompModel> &comp : preloaded) {
        if (!comp)
            continue;
        ASSERT_NE(nullptr, comp->GetModel());
        EXPECT_EQ(2, comp->GetModel()->GetSurfaceCount()) << "read whole";
        EXPECT_EQ(30.0f, comp->GetBaseWidth());
    }
    // Every reference is one component's.
    for (const char *name : names) {
        int holders = 0;
        for (const std::unique_ptr<UICompModel> &comp : preloaded)
            holders += comp && comp->GetModel() && comp->GetModel()->IsNamed(name);
        for (const UICompModel &comp : shown)
            holders += comp.GetModel() && comp.GetModel()->IsNamed(name);
        Model *model = g_ModelManager.FindModel(name);
        EXPECT_EQ(holders, g_ModelManager.GetReferenceCount(model)) << name;
    }
    for (std::unique_ptr<UICompModel> &comp : preloaded)
        comp.reset();
    for (UICompModel &comp : shown)
        comp.SetModel(nullptr);
    EXPECT_EQ(listed, g_ModelManager.GetModelCount());
}

} // namespace
