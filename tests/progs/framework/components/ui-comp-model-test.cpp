// The model component: its size from the model's box (16 square without a model or with one
// that did not read), drawing the model centred at its place, depth and scale with the depth
// states around it, the one reference each component, copy and clone holds, the model's textures
// loaded and released with the screen, its properties with the warnings for unknown names, and a
// UI file that exports, runs and exports again to the same bytes.
#include "components/ui-comp-model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../models/model-files.h"
#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "models/model-manager.h"
#include "ui-comp-model-test-access.h"
#include "ui-comp-test-env.h"

namespace {

using modelfiles::Array;
using modelfiles::File;
using modelfiles::Node;
using modelfiles::QuadSurface;

// Writes small model files into a test resource tree, then drives a model component through Lua
// property scripts and direct calls. Results are read from three places: the component itself, the
// recorded drawing and renderer calls, and the global model manager, which counts references by
// model name. The fixture makes one component before a test starts, and scripts act on the set's
// active component. Recorders keep collecting until cleared, so a test clears them just before the
// step it measures.
class UICompModelTest : public ::testing::Test {
  protected:
    // The files must exist before any test names them, and the component starts with no model so
    // that the tests can check that state first. The box's extent comes from both surfaces: the
    // quad gives 40 by 20, and the triangle at z 10 gives the depth. The flat model has a surface
    // without a material and a different size, 8 by 4, so a swap of models shows up in the width.
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("models/wood.png", 8, 8));
        ASSERT_TRUE(env.WriteBitmap("models/iron.png", 8, 8));
        // A 40 x 20 box, 10 deep: a wooden front and an iron triangle behind it.
        ASSERT_TRUE(env.core.tree.WriteRes(
            "models/box.xml",
            File({Array("MATERIALS", {Node("id='wood' texture='models/wood.png'"),
                                      Node("id='iron' texture='models/iron.png'")}),
                  Array("SURFACES", {Node("id='front' material='wood'"),
                                     Node("id='back' material='iron'")}),
                  QuadSurface(0, 40, 20),
                  Array("SURFACE_1_POSITIONS",
                        {Node("z='10'"), Node("x='40' z='10'"), Node("y='20' z='10'")}),
                  Array("SURFACE_1_INDICES", {Node("i='0'"), Node("i='2'"), Node("i='1'")})})));
        ASSERT_TRUE(env.core.tree.WriteRes(
            "models/flat.xml", File({Array("SURFACES", {Node("id='s'")}), QuadSurface(0, 8, 4)})));
        comp = env.Create<UICompModel>("MODEL", "crate");
    }

    // A null argument means the fixture's own component. The writer's text can be null when
    // nothing was written, and a std::string must not be built from null, hence the empty string.
    std::string Export(UIComp *which = nullptr) {
        UIExportWriter out;
        (which ? which : comp)->Export(out);
        return out.Text() ? out.Text() : "";
    }
    // Asks the manager by name and not a component, so the count covers every holder, templates
    // included.
    int References(const char *model_name) {
        Model *model = g_ModelManager.FindModel(model_name);
        return g_ModelManager.GetReferenceCount(model);
    }
    // Keeps the calls in the order they were made, because the tests compare the sequence and not
    // just the set. The rfind with position 0 is a starts-with test, so it takes in both
    // SetDepthTest and SetDepthWrite.
    std::vector<std::string> DepthCalls() {
        std::vector<std::string> calls;
        for (const std::string &call : env.core.renderer.calls)
            if (call.rfind("SetDepth", 0) == 0)
                calls.push_back(call);
        return calls;
    }

    UICompTestEnv env;
    // A plain pointer to a component held by the set in env: it dangles once that set's components
    // are cleared.
    UICompModel *comp = nullptr;
};

TEST_F(UICompModelTest, WithoutAModelItIsSixteenSquareDrawsNothingAndIsInView) {
    comp->UpdateSize();
    EXPECT_EQ(16.0f, comp->GetWidth());
    EXPECT_EQ(16.0f, comp->GetHeight());
    comp->MoveTo(Vector3(-5.0f, -5.0f, 0.0f)); // far off the screen
    EXPECT_TRUE(comp->IsInView());
    // Set to something other than centre first, so that the centre found after Draw can only come
    // from Draw itself.
    comp->SetAlign(KV_ALIGN_RIGHT);
    env.recorder.Clear();
    // Depth states are recorded by the renderer and draws by the other recorder, so both are
    // cleared.
    env.core.renderer.Clear();
    comp->Draw();
    EXPECT_EQ(KV_ALIGN_CENTER, comp->GetAlign()) << "always drawn centred";
    EXPECT_EQ(0, env.recorder.Count("DrawVertices"));
    EXPECT_EQ(0, env.recorder.Count("PushTransform"));
    EXPECT_TRUE(DepthCalls().empty());
    // The property still answers with one value when there is no model: an empty string, not zero
    // values.
    ASSERT_EQ(1, env.Get(comp, "model.model"));
    EXPECT_EQ("", env.Value());

    // A file that does not read gives an inside-out box: the size is still 16, not -2000000.
    ASSERT_TRUE(env.Run("SetProperty ('model.model', 'models/none.xml')"));
    // A failed read still leaves a model object in the component, so a null check alone can't pick
    // out the 16 square case; the size has to come from testing the box.
    ASSERT_NE(nullptr, comp->GetModel());
    EXPECT_EQ(16.0f, comp->GetWidth());
    EXPECT_EQ(16.0f, comp->GetHeight());
    EXPECT_EQ(1, env.PopupCount("Model 'models/none.xml' is missing SURFACES array."));
    env.recorder.Clear();
    comp->Draw();
    EXPECT_EQ(0, env.recorder.Count("DrawVertices"));
}

TEST_F(UICompModelTest, TheModelIsDrawnCentredAtTheComponentsPlaceDepthAndScale) {
    // The scale is set before the model on purpose: the width read below is already right without
    // a call to UpdateSize, so setting the model must refresh the size with the scale in force.
    ASSERT_TRUE(env.Run("SetProperty ('scale', 2)"
                        "SetProperty ('position', 0.5, 0.25)"
                        "SetProperty ('angle', 0.5)"
                        "SetProperty ('model.model', 'models/box.xml')"
                        "SetProperty ('model.transform_angle.x', 0.25)"
                        "SetProperty ('model.transform_angle.z', 1)"));
    // The base width stays the unscaled 40 of the box, while the width is 40 * 2 = 80 and the
    // height 20 * 2 = 40.
    EXPECT_EQ(40.0f, comp->GetBaseWidth());
    EXPECT_EQ(80.0f, comp->GetWidth()) << "the box, times the dynamic scale";
    EXPECT_EQ(40.0f, comp->GetHeight());

    env.recorder.Clear();
    env.core.renderer.Clear();
    comp->Draw();
    kv->DrawRect(0, 0, 1, 1); // flushes the batch
    // Testing and writing are both switched on before the model and both off after it, so what is
    // drawn next is not depth tested.
    EXPECT_EQ((std::vector<std::string>{"SetDepthTest(1)", "SetDepthWrite(1)", "SetDepthTest(0)",
                                        "SetDepthWrite(0)"}),
              DepthCalls());
    // Three nested transforms: the place, then the scale, then the rotation. Their order matters,
    // since a rotation or scale pushed outside the translation would also move the model's place.
    std::vector<KvRecorder::Call> pushes = env.recorder.Calls("PushTransform");
    ASSERT_EQ(3u, pushes.size());
    // Elements 3, 7 and 11 are the translation column of the matrix. On the 1024 x 768 screen the
    // position (0.5, 0.25) gives 0.5 * 1024 = 512 and 0.25 * 768 = 192.
    EXPECT_EQ(512.0, pushes[0].numbers[3]);
    EXPECT_EQ(192.0, pushes[0].numbers[7]);
    EXPECT_FLOAT_EQ(comp->GetDepth(), (float)pushes[0].numbers[11]);
    EXPECT_EQ(2.0, pushes[1].numbers[0]);
    // The component's angles plus its own: RotationXYZ (0.25, 0, 1.5).
    Matrix4 turned = Matrix4::RotationXYZ(0.25f, 0.0f, 1.5f);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(turned.m[i], pushes[2].numbers[i], 1e-6) << i;
    // One draw per surface, in the order of the SURFACES array, each with its own material's
    // texture.
    std::vector<KvRecorder::Call> draws = env.recorder.Calls("DrawVertices");
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ("models/wood.png", draws[0].text);
    EXPECT_EQ("models/iron.png", draws[1].text);

    // Faded out, nothing is drawn.
    comp->SetAlpha(0.0f);
    env.recorder.Clear();
    comp->Draw();
    // The whole record is empty, not just the draws: a faded component must return before it
    // pushes a transform.
    EXPECT_TRUE(env.recorder.Calls().empty());
}

TEST_F(UICompModelTest, EachComponentCopyAndCloneHoldsOneReference) {
    // Setting the same model twice must not add up to two references, or one release would never
    // free it.
    ASSERT_TRUE(env.Run("SetProperty ('model.model', 'models/box.xml')"));
    ASSERT_TRUE(env.Run("SetProperty ('model.model', 'models/box.xml')"));
    EXPECT_EQ(1, References("models/box.xml")) << "the first reference goes before the second";

    auto *other = env.Create<UICompModel>("MODEL", "other");
    other->SetModel("models/box.xml");
    EXPECT_EQ(comp->GetModel(), other->GetModel()) << "one model shared";
    EXPECT_EQ(2, References("models/box.xml"));
    // Moving to another model gives up one of the two references to the box, which must stay
    // loaded for the first component.
    other->SetModel("models/flat.xml");
    EXPECT_EQ(1, References("models/box.xml"));
    EXPECT_EQ(8.0f, other->GetWidth());
    ASSERT_NE(nullptr, comp->GetModel()->GetSurface(0)) << "the first component's model is intact";

    UICompModelTestAccess(*comp).transform_angle = Vector3(0.1f, 0.2f, 0.3f);
    // The clone joins the set so that clearing the set later lets go of its reference too.
    UIComp *clone = env.set.Add(comp->Clone("copy"));
    EXPECT_EQ(comp->GetModel(), static_cast<UICompModel *>(clone)->GetModel());
    EXPECT_EQ(0.3f, UICompModelTestAccess(*static_cast<UICompModel *>(clone)).transform_angle.z);
    // The holders are now the first component and its clone; the other component has moved to the
    // flat model.
    EXPECT_EQ(2, References("models/box.xml"));

    // A template's model goes to the components made from it, each with its own reference.
    auto *base = static_cast<UICompModel *>(env.AddTemplate("MODEL", "DefaultModel"));
    base->SetModel("models/flat.xml");
    auto *made = env.Create<UICompModel>("MODEL", "made");
    EXPECT_EQ(base->GetModel(), made->GetModel());
    // Three holders of the flat model: the other component, the template and the one made from it.
    EXPECT_EQ(3, References("models/flat.xml"));
    EXPECT_EQ(std::string::npos, Export(made).find("model.model")) << "the template's own model";
    // Copying over a component that already has a model must release the old one: flat goes from 3
    // to 2, and the box from 2 to 3.
    made->CopyFrom(comp);
    EXPECT_EQ(2, References("models/flat.xml"));
    EXPECT_EQ(3, References("models/box.xml"));

    // Templates hold references as well, so both lists must go before the counts reach zero and
    // the manager forgets the models. The component pointers above are dead from here on.
    env.set.comps.clear();
    env.host.templates.comps.clear();
    EXPECT_EQ(nullptr, g_ModelManager.FindModel("models/box.xml"));
    EXPECT_EQ(nullptr, g_ModelManager.FindModel("models/flat.xml"));
}

TEST_F(UICompModelTest, TheTexturesFollowTheScreenAndAModelChangedOnAnEnteredScreen) {
    comp->SetModel("models/box.xml");
    KvBitmap *wood = comp->GetModel()->GetMaterial(0)->texture;
    ASSERT_NE(nullptr, wood);
    // Taken before any load as the baseline, so the checks below measure just what the screen
    // adds.
    int held = wood->ref_count; // the model's own reference
    env.OnScreen(comp, false);
    comp->ManageResources(UICOMP_RESOURCES_LOAD);
    // The test calls ManageResources directly, so it keeps the set's flag in step by hand.
    // SetModel below runs with the flag on, as on an entered screen.
    env.set.resources_loaded = true;
    EXPECT_EQ(held + 1, wood->ref_count);

    // Changed while the screen is entered: the old textures go, the new model's come.
    comp->SetModel("models/flat.xml");
    // This component was the box's one holder, so the model is gone from the manager and the
    // texture pointer taken from it must not be used. It is fetched again below once the box is
    // back.
    EXPECT_EQ(nullptr, g_ModelManager.FindModel("models/box.xml"));
    comp->SetModel("models/box.xml");
    wood = comp->GetModel()->GetMaterial(0)->texture;
    EXPECT_EQ(held + 1, wood->ref_count);
    comp->ManageResources(UICOMP_RESOURCES_RELEASE);
    env.set.resources_loaded = false;
    EXPECT_EQ(held, wood->ref_count);
}

TEST_F(UICompModelTest, UnknownNamesWarnOnceWithTheWholeName) {
    comp->SetModel("models/box.xml");
    struct Case {
        const char *property;
        std::vector<std::string> set_popups, get_popups;
    } cases[] = {
        {"model.nope",
         {"UICompModel::SetProperty: Unknown Property 'model.nope'\n"},
         {"UICompModel::GetProperty: Unknown Property 'model.nope'\n"}},
        // Without the prefix, long or short.
        {"colour.r",
         {"UICompModel::SetProperty: Unknown Property 'colour.r'\n"},
         {"UICompModel::GetProperty: Unknown Property 'colour.r'\n"}},
        {"size",
         {"UICompModel::SetProperty: Unknown Property 'size'\n"},
         {"UICompModel::GetProperty: Unknown Property 'size'\n"}},
        // Settable but not readable.
        {"model.transform_angle.x",
         {},
         {"UICompModel::GetProperty: Unknown Property 'model.transform_angle.x'\n"}},
    };
    // The recorder is cleared before the set and again before the get, so each popup list belongs
    // to a single call and a doubled warning would fail the comparison.
    for (const Case &c : cases) {
        env.recorder.Clear();
        EXPECT_EQ(0, env.Set(comp, c.property, 0.5));
        EXPECT_EQ(c.set_popups, env.Popups()) << c.property;
        env.recorder.Clear();
        EXPECT_EQ(0, env.Get(comp, c.property));
        EXPECT_EQ(c.get_popups, env.Popups()) << c.property;
    }
    // The value from the last case was stored even though reading it back warns.
    EXPECT_EQ(0.5f, UICompModelTestAccess(*comp).transform_angle.x);
    // The unknown names have left the model as it was.
    ASSERT_EQ(1, env.Get(comp, "model.model"));
    EXPECT_EQ("models/box.xml", env.Value());
}

TEST_F(UICompModelTest, AUIFileExportsRunsAndExportsToTheSameBytes) {
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.3, 0.6)"
                        "SetProperty ('scale', 1.5)"
                        "SetProperty ('angle', 0.125)"
                        "SetProperty ('model.model', 'models/box.xml')"
                        "SetProperty ('model.transform_angle.y', 2)"));
    // The export has its own fixed order: the angle comes before the scale although the script set
    // them the other way round.
    std::string first = Export();
    EXPECT_EQ("CreateComp (\"Model\", \"crate\");\n"
              "SetProperty (\"position\", 0.3, 0.6);\n"
              "SetProperty (\"angle\", 0.125);\n"
              "SetProperty (\"scale\", 1.5);\n"
              "SetProperty (\"model.model\", \"models/box.xml\");\n",
              first)
        << "the own angles are not written";
    // Running the text creates a second component of the same name, which becomes the active one.
    // The check that it differs from the first keeps the comparison from being made against the
    // same object.
    ASSERT_TRUE(env.Run(first));
    auto *again = static_cast<UICompModel *>(env.set.active);
    ASSERT_NE(comp, again);
    EXPECT_EQ(comp->GetModel(), again->GetModel());
    EXPECT_EQ(first, Export(again));
}

} // namespace
