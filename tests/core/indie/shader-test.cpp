// test-labels: threads
#include "shader.h"

#include <gtest/gtest.h>

#include <math.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bitmap.h"
#include "core-state.h"
#include "draw.h"
#include "file-system.h"
#include "recording-log.h"
#include "recording-renderer.h"
#include "temp-tree.h"
#include "threads.h"

namespace {

// Records the shader hooks the recording renderer leaves to the base class.
class ShaderRenderer : public kvtest::RecordingRenderer {
  public:
    // Reports success, so the shader record counts as created on this renderer.
    bool CreateShader(KvShader *shader) override {
        created.push_back(shader->name);
        return true;
    }
    void SetShader(KvShader *shader) override { set.push_back(shader); }
    void SetShaderParameter(int32_t a, int32_t b, int32_t c) override {
        parameters.push_back({a, b, c});
    }
    void DrawWithShader(KvBitmap *bitmap, KvVertex quad[4]) override {
        drawn_bitmap = bitmap;
        // The vertices are copied because the caller's array need not outlive the call.
        for (int i = 0; i < 4; i++)
            drawn[i] = quad[i];
    }

    std::vector<std::string> created;
    std::vector<KvShader *> set;
    std::vector<std::vector<int32_t>> parameters;
    KvBitmap *drawn_bitmap = nullptr;
    KvVertex drawn[4] = {};
};

// Gives each test an empty shader table and a log that starts after the reset. Tests that need a
// renderer install their own on top.
class ShaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        log = new RecordingLog();
    }
    void TearDown() override {
        // A renderer installed by a test is a local of the test body and already destroyed here,
        // so the core must let go of it before anything else runs.
        KVI_SetRendImp(nullptr);
        delete log;
        KVI_ResetShaderState();
    }

    RecordingLog *log = nullptr;
};

// A null name is looked up as "!NONE" and shares its record. Five lookups with three distinct
// names leave three records, and a spelling that differs only in case gets a new one of the plain
// type.
TEST_F(ShaderTest, NamesFindTheirRecordAndNullMeansNone) {
    KvShader *none = kv->shaders->GetShader(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none->name, "!NONE");
    EXPECT_EQ(kv->shaders->GetShader("!NONE"), none);
    KvShader *dot3 = kv->shaders->GetShader("!DOT3_DIRECTIONAL");
    ASSERT_NE(dot3, nullptr);
    EXPECT_EQ(kv->shaders->GetShader("!DOT3_DIRECTIONAL"), dot3);
    EXPECT_EQ(dot3->type, KV_SHADER_DOT3_DIRECTIONAL);
    EXPECT_EQ(dot3->created, 1);
    KvShader *other = kv->shaders->GetShader("!dot3_directional"); // names compare exactly
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, dot3);
    EXPECT_EQ(other->type, KV_SHADER_PLAIN);
    EXPECT_EQ(KVI_GetShaderCount(), 3);
    // Only new records are announced.
    EXPECT_EQ(log->Texts(RecordingLog::PRINT),
              (std::vector<std::string>{"..caching shader '!NONE'\n", "\n",
                                        "..caching shader '!DOT3_DIRECTIONAL'\n", "\n",
                                        "..caching shader '!dot3_directional'\n", "\n"}));
}

TEST_F(ShaderTest, TheThirtyThirdShaderIsRefusedAndEarlierOnesStay) {
    std::vector<KvShader *> made;
    for (int i = 0; i < KV_MAX_SHADERS; i++) {
        std::string name = "shader" + std::to_string(i);
        made.push_back(kv->shaders->GetShader(name.c_str()));
        ASSERT_NE(made.back(), nullptr) << name;
    }
    // The refusal comes after the caching message has been printed, so the log shows both that
    // line and the popup. A full table must go on answering for the names it holds, which the loop
    // below checks.
    EXPECT_EQ(kv->shaders->GetShader("one too many"), nullptr);
    EXPECT_EQ(log->Count(RecordingLog::POPUP, " ! Korva out of free shaders.\n"), 1);
    EXPECT_EQ(log->Count(RecordingLog::PRINT, "..caching shader 'one too many'\n"), 1);
    for (int i = 0; i < KV_MAX_SHADERS; i++) {
        std::string name = "shader" + std::to_string(i);
        EXPECT_EQ(kv->shaders->GetShader(name.c_str()), made[i]) << name;
    }
    EXPECT_EQ(KVI_GetShaderCount(), KV_MAX_SHADERS);
}

TEST_F(ShaderTest, ThreadsAskingForTheSameNamesShareRecords) {
    // The mutexes have to exist before the first thread starts and may be freed only after the
    // last one has been joined.
    KVI_CreateCoreMutexes();
    std::vector<std::thread> threads;
    // The outer vector has its final size before the threads start, and each thread appends to its
    // own list alone, so the lists need no lock.
    std::vector<std::vector<KvShader *>> seen(4);
    for (int t = 0; t < 4; t++) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < 8; i++) {
                // Each thread starts at a different name, so new records are being made while
                // other threads look theirs up.
                std::string name = "fx" + std::to_string((i + t) % 8);
                seen[t].push_back(kv->shaders->GetShader(name.c_str()));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    KVI_FreeCoreMutexes();
    EXPECT_EQ(KVI_GetShaderCount(), 8);
    std::set<KvShader *> distinct;
    for (const std::vector<KvShader *> &list : seen)
        distinct.insert(list.begin(), list.end());
    // 32 requests for 8 names must end in 8 pointers; a race between lookup and creation would
    // show up as a duplicate record.
    EXPECT_EQ(distinct.size(), 8u);
    EXPECT_EQ(distinct.count(nullptr), 0u);
}

TEST_F(ShaderTest, CallsReachTheRenderer) {
    ShaderRenderer renderer;
    KVI_SetRendImp(&renderer);
    RecordingLog again; // the table was filled again with the renderer
    KvShader *shader = kv->shaders->GetShader("glow");
    EXPECT_EQ(renderer.created, (std::vector<std::string>{"glow"}));
    kv->shaders->GetShader("glow");
    // The second lookup finds the record and must not create the shader on the renderer again.
    EXPECT_EQ(renderer.created.size(), 1u);

    kv->shaders->SetShader(shader);
    EXPECT_EQ(KVI_GetCurrentShader(), shader);
    EXPECT_EQ(renderer.set, (std::vector<KvShader *>{shader}));
    kv->shaders->SetShaderParameter(1, -2, 3);
    EXPECT_EQ(renderer.parameters, (std::vector<std::vector<int32_t>>{{1, -2, 3}}));
    renderer.Clear();
    // The texture is a made-up address, which works as long as it is handed on and not
    // dereferenced.
    kv->shaders->SetShaderTexture(1, (RendImpTexture *)0x1234);
    EXPECT_EQ(renderer.Count("SetTexture"), 1);
    kv->shaders->SetShader(nullptr);
    EXPECT_EQ(KVI_GetCurrentShader(), nullptr);
}

// A vertex callback that overwrites each colour with its argument. The colour 0xffff0000 travels
// as a negative int32_t, and the cast restores its bits.
int32_t Redden(KvVertex *vertices, int32_t count, int32_t value) {
    for (int i = 0; i < count; i++)
        vertices[i].color = (uint32_t)value;
    return 0;
}

TEST_F(ShaderTest, ShaderDrawGetsTheRotatedQuadAtOnce) {
    ShaderRenderer renderer;
    KVI_SetRendImp(&renderer);
    KvBitmap bitmap = {};
    bitmap.width = 10;
    bitmap.height = 5; // odd: the centre moves half a pixel up
    bitmap.hw.u0 = 0.0f;
    bitmap.hw.v0 = 0.25f;
    bitmap.hw.u1 = 0.5f;
    bitmap.hw.v1 = 0.75f;
    // Read before the callback is pushed, so it can be compared with the shared quad after the
    // draw.
    uint32_t shared_colour = KVI_GetDrawState()->quad[0].color;
    kv->PushVertexCallback(Redden, (int32_t)0xffff0000);
    renderer.Clear();
    // The position is the centre of the image. The half-pixel shift is scaled by 2 as well and
    // puts the centre at (100, 49). The top left corner, (-10, -5) from there, turns to (5, -10)
    // and lands on (105, 39); the top right one, (10, -5), lands on (105, 59). The texture
    // coordinates stay with their corners.
    kv->shaders->DrawBitmapRSWithShader(&bitmap, 100.0f, 50.0f, (float)(kPiDouble / 2), 2.0f);
    kv->PopVertexCallback();

    ASSERT_EQ(renderer.drawn_bitmap, &bitmap);
    // Half sizes 10 and 5 scaled by 2; a quarter turn maps (dx, dy) to (-dy, dx).
    struct Corner {
        float x, y, u, v;
    } expected[4] = {{105, 39, 0.0f, 0.25f},
                     {105, 59, 0.5f, 0.25f},
                     {95, 39, 0.0f, 0.75f},
                     {95, 59, 0.5f, 0.75f}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(renderer.drawn[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(renderer.drawn[i].y, expected[i].y, 1e-3) << i;
        EXPECT_FLOAT_EQ(renderer.drawn[i].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(renderer.drawn[i].v, expected[i].v) << i;
        EXPECT_EQ(renderer.drawn[i].color, 0xffff0000u) << i;
        // The callback's colour stays out of the shared quad.
        EXPECT_EQ(KVI_GetDrawState()->quad[i].color, shared_colour) << i;
    }
    // Straight to the renderer: nothing went through the batcher.
    EXPECT_EQ(renderer.Count("DrawTriangles"), 0);
    // A null bitmap has to be ignored without a crash.
    kv->shaders->DrawBitmapRSWithShader(nullptr, 0, 0, 0, 1);
}

std::string ModelFile(const char *array_id) {
    return std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"") +
           array_id + "\"><node id=\"a\" v=\"1\"/></array>\n</root>\n";
}

// All files have the same shape and differ only in the array id, so it is the id INFO that decides
// and not the presence of a file. A missing file and a null name simply answer false. Names are
// given without the .xml extension.
TEST_F(ShaderTest, ModelDescriptionNeedsAnInfoArray) {
    TempTree tree;
    ASSERT_TRUE(tree.WriteRes("models/ship.xml", ModelFile("INFO")));
    ASSERT_TRUE(tree.WriteRes("models/rock.xml", ModelFile("SURFACES")));
    EXPECT_TRUE(KVI_HasModelDescription("res://models/ship"));
    EXPECT_FALSE(KVI_HasModelDescription("res://models/rock"));
    EXPECT_FALSE(KVI_HasModelDescription("res://models/none"));
    EXPECT_FALSE(KVI_HasModelDescription(nullptr));
    // Checked afresh each time: the file is not kept in any list.
    ASSERT_TRUE(tree.WriteRes("models/rock.xml", ModelFile("INFO")));
    EXPECT_TRUE(KVI_HasModelDescription("res://models/rock"));
}

} // namespace
