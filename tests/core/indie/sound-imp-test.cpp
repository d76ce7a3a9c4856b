/*
 * Checks the sound implementation that does nothing, as handed out by CreateSoundImpNull. One test
 * drives a table of lambdas over the retired calls, the other takes a KvSound through load, play,
 * the handle calls, free and shutdown. Both look at two things: the value a call returns and what
 * a RecordingLog caught while it ran.
 */
#include "sound-imp.h"

#include <gtest/gtest.h>

#include <cstring>

#include "recording-log.h"
#include "sound-record.h"

namespace {

const char *const kDeprecatedWarning = "Calling deprecated Sound Imp method!";

TEST(SoundImp, EveryDeprecatedOperationAnswers555AndAllButBWarn) {
    struct Case {
        const char *name;
        int32_t (*call)(SoundImp *);
        bool warns;
    } cases[] = {
        {"A", [](SoundImp *s) { return s->DeprecatedA(7, 0.5f, 1.0f); }, true},
        {"B", [](SoundImp *s) { return s->DeprecatedB(0.5f); }, false},
        {"C", [](SoundImp *s) { return s->DeprecatedC(0.5f, 1.0f); }, true},
        {"D", [](SoundImp *s) { return s->DeprecatedD(); }, true},
        {"E", [](SoundImp *s) { return s->DeprecatedE(1, 2); }, true},
        {"F", [](SoundImp *s) { return s->DeprecatedF(3); }, true},
        {"G", [](SoundImp *s) { return s->DeprecatedG(4, 0.5f, 1.0f); }, true},
        {"H", [](SoundImp *s) { return s->DeprecatedH(5, 0.25f); }, true},
    };
    SoundImp *imp = CreateSoundImpNull();
    for (const Case &c : cases) {
        // A new recorder for each case, so that lines holds what this one call logged and nothing
        // from the case before.
        RecordingLog log;
        EXPECT_EQ(555, c.call(imp)) << c.name;
        std::vector<RecordingLog::Line> lines = log.Lines();
        if (c.warns) {
            // ASSERT rather than EXPECT, because the next lines read lines[0], which does not
            // exist in an empty vector.
            ASSERT_EQ(1u, lines.size()) << c.name;
            EXPECT_EQ(RecordingLog::POPUP, lines[0].kind);
            EXPECT_EQ(KV_LOG_WARNING, lines[0].level);
            EXPECT_EQ(kDeprecatedWarning, lines[0].text);
        } else {
            EXPECT_TRUE(lines.empty()) << c.name;
        }
    }
}

TEST(SoundImp, NullImplementationLoadsWithoutDataAndPlaysNothing) {
    RecordingLog log;
    SoundImp *imp = CreateSoundImpNull();
    // Two calls give the same pointer: the object is shared, so this test does not delete it.
    EXPECT_EQ(imp, CreateSoundImpNull());
    EXPECT_STREQ("SoundImp Null", imp->GetName());
    EXPECT_TRUE(imp->Init(nullptr, nullptr));

    KvSound sound;
    std::memset(&sound, 0, sizeof(sound));
    char name[] = "sfx/boom";
    sound.name = name;
    sound.volume_factor = 1.0f;
    EXPECT_TRUE(imp->LoadSound(&sound, "sfx/boom.wav"));
    // LoadSound reports success and yet leaves the zeroed record as it was, so a true result here
    // does not mean that samples exist.
    EXPECT_EQ(nullptr, sound.imp_data);
    EXPECT_EQ(0.0f, sound.length);

    EXPECT_EQ(0, imp->Play(&sound, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0, imp->Play(nullptr, 1.0f, 0.0f, 1.0f));
    for (int32_t handle : {0, 1, 2, -1, 12345}) {
        imp->SetVolume(handle, 0.5f);
        imp->Pause(handle, true);
        EXPECT_FALSE(imp->IsPlaying(handle)) << handle;
    }
    imp->PlayMusic(&sound, 1.0f);
    imp->FreeSound(&sound);
    imp->Shutdown();
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
