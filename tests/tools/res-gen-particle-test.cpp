// res-gen's particle bitmaps: each shape at its size, solid in its middle and clear at its rim,
// the same bytes on every run, and an unknown shape refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core-state.h"
#include "image-loader.h"
#include "recording-log.h"
#include "temp-tree.h"
#include "test-bitmap.h"

namespace {

// Runs the res-gen program as a child process through a shell and judges it by its exit status and
// by the PNG it leaves in a temporary tree. Each test starts from a reset engine state with its
// own log and folder. Particle turns one command line into an exit code, and the drawing test then
// decodes the file with the engine's own PNG loader.
class ResGenParticleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        log = new RecordingLog();
        tree = new TempTree();
    }
    void TearDown() override {
        delete tree;
        delete log;
    }

    // Both arguments reach the shell unquoted, so they must hold no spaces or shell characters. A
    // child that did not exit normally gives -1, which no test expects.
    int Particle(const std::string &out, const std::string &shape) {
        std::string command = std::string(KV_RES_GEN_PATH) + " particle " + out + " " + shape +
                              " 2>/dev/null";
        int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    RecordingLog *log = nullptr;
    TempTree *tree = nullptr;
};

TEST_F(ResGenParticleTest, EachShapeIsDrawnSolidInItsMiddleAndClearAtItsRimTheSameEachTime) {
    struct Case {
        const char *shape;
        int width, height;
        int middle_x, middle_y; // a point well inside the shape
    } cases[] = {
        {"spark", 32, 32, 16, 16},
        {"puff", 64, 64, 32, 32},
        {"splinter", 32, 16, 10, 8},
        {"ink-drop", 32, 32, 16, 20},
        {"death-ray", 64, 16, 32, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        std::string first = tree->Root() + "/" + c.shape + ".png";
        std::string second = tree->Root() + "/" + c.shape + "-again.png";
        ASSERT_EQ(0, Particle(first, c.shape));
        ASSERT_EQ(0, Particle(second, c.shape));
        std::string bytes = TempTree::Read(first);
        // Two empty reads would compare equal, so emptiness is ruled out first.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, TempTree::Read(second));

        TestBitmap bitmap;
        ASSERT_TRUE(ImageLoaderImpPortable::LoadPNG(
            bitmap.get(), reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
        EXPECT_EQ(c.width, bitmap->width);
        EXPECT_EQ(c.height, bitmap->height);
        EXPECT_GT(bitmap.At(c.middle_x, c.middle_y).a, 200);
        // Just the four corner pixels are checked: for the 32 x 16 splinter, x is 0 or 31 and y is
        // 0 or 15.
        for (int x : {0, c.width - 1})
            for (int y : {0, c.height - 1})
                EXPECT_EQ(0, bitmap.At(x, y).a) << x << ", " << y;
    }
}

TEST_F(ResGenParticleTest, AnUnknownShapeOrAMissingOneIsBadUsageAndWritesNothing) {
    std::string out = tree->Root() + "/blob.png";
    EXPECT_EQ(2, Particle(out, "blob"));
    // The shell drops the empty word, so this is the missing argument case.
    EXPECT_EQ(2, Particle(out, ""));
    EXPECT_FALSE(TempTree::Exists(out));
}

} // namespace
