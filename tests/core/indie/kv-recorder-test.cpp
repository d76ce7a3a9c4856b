// The kv-level recorder other tests compare calls with: it must record what the program asked
// for, still let the core answer, and leave the table as it found it.
#include <gtest/gtest.h>

#include "bitmap.h"
#include "core-boot.h"
#include "kv-recorder.h"
#include "recording-log.h"

namespace {

// Exercises a recorder that takes over the global kv table while it lives and keeps a row for each
// call made through it, with the call's name, text, pointer and numbers. The fixture boots the
// core, so the recorded calls get real answers. The last test uses no fixture: it sets kv to null,
// lets the recorder supply a table, and puts the old pointer back itself.
class KvRecorderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(boot.Boot()); }
    CoreBoot boot;
};

TEST_F(KvRecorderTest, RecordsArgumentsAndLetsTheCoreAnswer) {
    KvRecorder recorder;
    KvBitmap *bitmap = kv->CreateBitmap("probe", 8, 4, false);
    ASSERT_NE(nullptr, bitmap); // the core made it
    EXPECT_EQ(8, bitmap->width);
    kv->SetAlpha(0.5f);
    kv->DrawBitmapRS(bitmap, 10.0f, 20.0f, 1.5f, 2.0f);
    kv->Popup(KV_LOG_WARNING, "value %d", 7);
    kv->ReleaseBitmap(bitmap);

    std::vector<std::string> expected{"CreateBitmap", "SetAlpha", "DrawBitmapRS", "Popup",
                                      "ReleaseBitmap"};
    EXPECT_EQ(expected, recorder.Rows());
    KvRecorder::Call draw = recorder.Calls("DrawBitmapRS").at(0);
    EXPECT_EQ("probe", draw.text);
    // Only the address is compared, since the bitmap has already been released.
    EXPECT_EQ(bitmap, draw.pointer);
    // These values are exact in binary, so widening from float to double leaves them equal.
    EXPECT_EQ((std::vector<double>{10.0, 20.0, 1.5, 2.0}), draw.numbers);
    KvRecorder::Call popup = recorder.Calls("Popup").at(0);
    EXPECT_EQ("value 7", popup.text);
    EXPECT_EQ(std::vector<double>{KV_LOG_WARNING}, popup.numbers);
    EXPECT_EQ(1, recorder.Count("CreateBitmap", "probe"));
}

TEST_F(KvRecorderTest, CallsTheCoreMakesInsideARowAreNotRecordedButStillRun) {
    RecordingLog log; // installed first: it sees what the recorder passes on
    KvRecorder recorder;
    // While making the bitmap the core prints a line of its own; it reaches the log underneath,
    // but adds no second row.
    kv->CreateBitmap("inner", 2, 2, false);
    EXPECT_EQ(std::vector<std::string>{"CreateBitmap"}, recorder.Rows());
    EXPECT_EQ(1, log.CountContaining(RecordingLog::PRINT, "creating bitmap 'inner'"));
}

TEST_F(KvRecorderTest, LeavesTheTableAsItFoundItAndHandsOverBetweenRecorders) {
    KvInterface before = *kv;
    {
        KvRecorder outer;
        {
            KvRecorder inner;
            kv->SetColor(1.0f, 0.0f, 0.0f);
            EXPECT_EQ(1, inner.Count("SetColor"));
        }
        kv->SetAlpha(1.0f);
        // SetColor is missing here because the inner recorder had the table at that moment.
        EXPECT_EQ(std::vector<std::string>{"SetAlpha"}, outer.Rows());
    }
    EXPECT_EQ(0, memcmp(&before, kv, sizeof(before)));
}

TEST(KvRecorderWithoutCore, ATableOfItsOwnAnswersNothing) {
    KvInterface *saved = kv;
    kv = nullptr;
    {
        KvRecorder recorder;
        ASSERT_NE(nullptr, kv);
        EXPECT_EQ(nullptr, kv->GetBitmap("missing"));
        EXPECT_EQ(0, kv->PlaySound(nullptr, 1.0f, 0.0f, 1.0f));
        EXPECT_EQ(2, recorder.Count("GetBitmap") + recorder.Count("PlaySound"));
    }
    EXPECT_EQ(nullptr, kv);
    kv = saved;
}

} // namespace
