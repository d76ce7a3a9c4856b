// test-labels: threads
#include "sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "core-state.h"
#include "file-system.h"
#include "headless-platform.h"
#include "recording-log.h"
#include "recording-sound.h"
#include "sound-channels.h"
#include "sound-imp.h"
#include "table-share.h"
#include "temp-tree.h"
#include "test-program.h"
#include "threads.h"
#include "wait-for.h"

namespace {

const char *const kFullTable = " ! Korva out of free sounds.";

// Each test gets a reset core, a loaded program and four files that exist both in the temporary
// tree and in imp.files. The two sets are separate on purpose: the tree decides whether a name
// gets a record, imp.files what the implementation agrees to load. The members outlive TearDown,
// so the reset there still finds imp in place.
class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        program.Install();
        ASSERT_TRUE(KVI_LoadProgram());
        KV_AddSearchPath("res://", true);
        // The recorder starts after the program has loaded, so start-up output is not part of what
        // the tests count.
        log.reset(new RecordingLog());
        imp.files = {"sfx/boom.wav", "sfx/boom.ogg", "sfx/click.ogg", "music/theme.ogg"};
        ASSERT_TRUE(WriteFiles(imp.files));
        InstallImp(&imp);
    }

    // The files on disk as well: a name takes a record only when it opens a file, whatever the
    // implementation would load.
    bool WriteFiles(const std::set<std::string> &names) const {
        for (const std::string &name : names)
            if (!tree.WriteRes(name, "RIFF"))
                return false;
        return true;
    }

    void TearDown() override {
        // The recorder goes before the reset, so the output of tearing the core down is not
        // recorded. The print switch is turned off here too, because a test that ends early
        // through an ASSERT would otherwise leave it on for the next one.
        log.reset();
        KVI_SetPrintReferenceCountChanges(false);
        KVI_ResetState(nullptr);
        TestProgram::InstallNone();
    }

    // A new run of the core: empty tables, the program loaded again, a fresh log recorder.
    void Rerun() {
        // Emptied first and filled again below: reset(new RecordingLog()) alone would construct
        // the new recorder while the old one still exists. No implementation is installed in a
        // rerun, so the callers do that themselves.
        log.reset();
        KVI_ResetState(nullptr);
        ASSERT_TRUE(KVI_LoadProgram());
        KV_AddSearchPath("res://", true);
        log.reset(new RecordingLog());
    }

    // The core and the channel table each keep their own pointer to the implementation, and both
    // have to name the same one. A test that installs a local object must install another before
    // that object goes out of scope, if the core is used afterwards.
    static void InstallImp(SoundImp *sound_imp) {
        kv_state.sound_imp = sound_imp;
        kv_sound_channels.Init(sound_imp);
    }

    int Popups(const std::string &text) const { return log->Count(RecordingLog::POPUP, text); }
    int Prints(const std::string &text) const { return log->Count(RecordingLog::PRINT, text); }

    TempTree tree;
    TestProgram program;
    std::unique_ptr<RecordingLog> log;
    RecordingSound imp;
};

// The count goes 1, 2 with the loads and 1, 0 with the releases. Only the step to 0 frees the
// samples and sets the mode to KV_CACHE_NOTHING. The record stays in the table under its name,
// which is why the next load returns the same pointer and the slot count is still 1.
TEST_F(SoundTest, TwoLoadsAndTwoReleasesHibernateAndTheNextLoadWakesTheSameRecord) {
    KvSound *first = kv->LoadSound("sfx/boom");
    KvSound *second = kv->LoadSound("sfx/boom");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2, first->ref_count);
    EXPECT_EQ(KV_CACHE_DEFAULT, first->cache_mode);
    EXPECT_STREQ("sfx/boom.wav", first->file_name);
    EXPECT_FLOAT_EQ(1.5f, first->length);
    EXPECT_EQ(1, imp.LiveSamples()) << "the second load only counts";

    kv->ReleaseSound(first);
    EXPECT_EQ(1, first->ref_count);
    EXPECT_NE(nullptr, first->imp_data);
    EXPECT_EQ(0, Prints("Hibernating sound 'sfx/boom'.."));

    kv->ReleaseSound(first);
    EXPECT_EQ(0, first->ref_count);
    EXPECT_EQ(1, Prints("Hibernating sound 'sfx/boom'.."));
    EXPECT_EQ(0, imp.LiveSamples());
    EXPECT_EQ(nullptr, first->imp_data);
    EXPECT_EQ(KV_CACHE_NOTHING, first->cache_mode);
    EXPECT_STREQ("sfx/boom", first->name) << "a hibernating record keeps its name";

    imp.ClearCalls();
    EXPECT_EQ(first, kv->LoadSound("sfx/boom"));
    EXPECT_EQ(1, first->ref_count);
    EXPECT_EQ(1, imp.LiveSamples());
    EXPECT_EQ(KV_CACHE_DEFAULT, first->cache_mode);
    // Both sfx/boom.wav and sfx/boom.ogg exist. One request shows that waking stops at the first
    // kind that loads.
    EXPECT_EQ(std::vector<std::string>{"sfx/boom.wav"}, imp.LoadRequests());
    EXPECT_EQ(1, KVI_GetSoundSlotCount());
    EXPECT_EQ(0, imp.BadFrees());
}

// GetSound adds at most one reference while a record is awake, however often it is called. That is
// tracked apart from ref_count: two loads followed by a GetSound give 3, not 2, as the test of the
// printed counts shows.
TEST_F(SoundTest, GetSoundCountsOnceAndLookupOnlyNeitherCreatesNorCounts) {
    EXPECT_EQ(nullptr, kv->GetSoundEx("sfx/boom", KV_CACHE_LOOKUP_ONLY));
    EXPECT_EQ(0, KVI_GetSoundSlotCount());

    KvSound *sound = kv->GetSound("sfx/boom");
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(1, sound->ref_count);
    EXPECT_EQ(sound, kv->GetSound("sfx/boom"));
    EXPECT_EQ(sound, kv->GetSound("sfx/boom"));
    EXPECT_EQ(1, sound->ref_count);

    EXPECT_EQ(sound, kv->GetSoundEx("sfx/boom", KV_CACHE_LOOKUP_ONLY));
    EXPECT_EQ(1, sound->ref_count);

    // Load calls count every time, also after a GetSound.
    EXPECT_EQ(sound, kv->LoadSound("sfx/boom"));
    EXPECT_EQ(2, sound->ref_count);
    EXPECT_EQ(1, imp.LiveSamples());
}

TEST_F(SoundTest, ReleasingTheOneGetSoundReferenceWarnsAndHibernates) {
    KvSound *sound = kv->GetSound("sfx/boom");
    kv->ReleaseSound(sound);
    EXPECT_EQ(0, sound->ref_count);
    // A release that uses up the reference taken by GetSound is reported, but it is still carried
    // out: the count drops from 1 to 0 and the samples are freed.
    EXPECT_EQ(
        1, log->CountContaining(RecordingLog::POPUP, "Releasing sound 'sfx/boom' too many times"));
    EXPECT_EQ(1, Prints("Hibernating sound 'sfx/boom'.."));
    EXPECT_EQ(0, imp.LiveSamples());

    // One release more goes below zero: the count stays at 0.
    kv->ReleaseSound(sound);
    EXPECT_EQ(0, sound->ref_count);
    EXPECT_EQ(1, Popups("Sound 'sfx/boom' reference count less than zero."));
    EXPECT_EQ(1, Prints("Hibernating sound 'sfx/boom'..")) << "no second hibernation";
    EXPECT_EQ(0, imp.BadFrees());
}

// Whichever call took the reference that was given back, the next request for the sound
// hands it out with its samples: a hibernating record is woken, and counted once again.
TEST_F(SoundTest, ASoundAskedForAfterHibernatingHoldsItsSamplesAgain) {
    using Take = KvSound *(*)(const char *);
    struct Case {
        const char *name;
        const char *file;
        Take first, again;
    };
    // Each case has a file of its own. A record left hibernating by one case would otherwise turn
    // the first call of the next into a wake-up instead of a creation.
    const Case cases[] = {
        {"load, then get", "sfx/click", kv->LoadSound, kv->GetSound},
        {"get, then get", "sfx/boom", kv->GetSound, kv->GetSound},
        {"get, then load", "music/theme", kv->GetSound, kv->LoadSound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KvSound *sound = c.first(c.file);
        ASSERT_NE(nullptr, sound);
        kv->ReleaseSound(sound);
        ASSERT_EQ(nullptr, sound->imp_data);
        ASSERT_EQ(0, sound->ref_count);

        EXPECT_EQ(sound, c.again(c.file));
        // For "get, then get" this shows that hibernating also forgets the earlier GetSound
        // reference. If it were still remembered, the second GetSound would add nothing and the
        // count would stay at 0.
        EXPECT_EQ(1, sound->ref_count);
        EXPECT_NE(nullptr, sound->imp_data) << "a sound handed out for playing must hold samples";
        EXPECT_EQ(KV_CACHE_DEFAULT, sound->cache_mode);
        // Held once: a further GetSound adds nothing, one release hibernates it again.
        EXPECT_EQ(sound, kv->GetSound(c.file));
        EXPECT_EQ(1, sound->ref_count);
        kv->ReleaseSound(sound);
        EXPECT_EQ(0, sound->ref_count);
        EXPECT_EQ(nullptr, sound->imp_data);
    }
    EXPECT_EQ(0, imp.LiveSamples());
    EXPECT_EQ(0, imp.BadFrees());
}

// The disk is asked first, and one file of the three kinds is enough to go on. Then the
// implementation is offered the names in order until one loads. With a.ogg and a.mp3 present it is
// asked for a.wav, which fails, then for a.ogg, which loads, and a.mp3 is not requested.
TEST_F(SoundTest, NamesWithoutExtensionTryWavThenOggThenMp3) {
    struct Case {
        std::vector<std::string> files;
        const char *loaded; // null: nothing loads
        std::vector<std::string> tried;
    } cases[] = {
        {{"a.wav", "a.ogg"}, "a.wav", {"a.wav"}},
        {{"a.ogg", "a.mp3"}, "a.ogg", {"a.wav", "a.ogg"}},
        {{"a.mp3"}, "a.mp3", {"a.wav", "a.ogg", "a.mp3"}},
        // No file of the three kinds: no record, and nothing asked of the implementation.
        {{"a.flac", "a"}, nullptr, {}},
    };
    for (const Case &c : cases) {
        Rerun();
        TempTree files;
        KV_AddSearchPath("res://", true);
        for (const std::string &file : c.files)
            ASSERT_TRUE(files.WriteRes(file, "RIFF"));
        RecordingSound local;
        local.files.insert(c.files.begin(), c.files.end());
        InstallImp(&local);

        KvSound *sound = kv->LoadSound("a");
        EXPECT_EQ(c.tried, local.LoadRequests()) << c.files[0];
        if (c.loaded) {
            ASSERT_NE(nullptr, sound);
            EXPECT_STREQ(c.loaded, sound->file_name);
            EXPECT_NE(nullptr, sound->imp_data);
            EXPECT_EQ(0, Popups("Sound resource 'a' not found."));
        } else {
            EXPECT_EQ(nullptr, sound);
            EXPECT_EQ(0, KVI_GetSoundSlotCount());
            EXPECT_EQ(1, Popups("Sound resource 'a' not found."));
        }
        // In the last case sound is null here. ReleaseSound accepts that and does nothing, which
        // the test of null names checks as well.
        kv->ReleaseSound(sound);
        // local ends with this round of the loop, so the core has to let go of it first.
        InstallImp(&imp);
    }
}

TEST_F(SoundTest, FileNamesThatDoNotFitAreNotCutShort) {
    // The implementation would accept whatever name it is offered, so a shortened name could not
    // fail unnoticed: it would appear in LoadRequests.
    imp.load_everything = true;
    // Such a name is longer than any path the file system opens: it names no file.
    std::string too_long(KV_SOUND_FILE_NAME_SIZE - 4, 'b');
    // KV_SOUND_FILE_NAME_SIZE - 4 letters and the four characters of ".wav" come to exactly
    // KV_SOUND_FILE_NAME_SIZE, with the terminating null still to be added.
    EXPECT_EQ(nullptr, kv->LoadSound(too_long.c_str()));
    EXPECT_TRUE(imp.LoadRequests().empty()) << "a cut name would open another file";
    EXPECT_EQ(0, KVI_GetSoundSlotCount());
}

TEST_F(SoundTest, NameCheckWarnsAboutExtensionsInDeveloperModeOnly) {
    const std::string warning =
        "Sound name 'sfx/click.ogg' has file extension. Remove it from the file name.";
    struct Case {
        const char *name;
        bool developer;
        bool warns;
    } cases[] =
        {
            {"sfx/click.ogg", true, true}, {"sfx/click.ogg", false, false},
            {"sfx/boom", true, false},     {"a.ogg", true, true},
            {"x.og", true, false}, // names under 5 characters are not checked
        };
    for (const Case &c : cases) {
        log->Clear();
        kv_state.developer_mode = c.developer;
        KVI_CheckSoundName(c.name);
        // This counts popups of whatever text, so an unrelated one would fail the case too.
        // "a.ogg" with its 5 characters is the shortest name in the table that warns.
        EXPECT_EQ(c.warns ? 1u : 0u, log->Texts(RecordingLog::POPUP).size()) << c.name;
    }

    // The load goes on with exactly the named file.
    kv_state.developer_mode = true;
    log->Clear();
    imp.ClearCalls();
    KvSound *sound = kv->LoadSound("sfx/click.ogg");
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(1, Popups(warning));
    // The name is tried as it stands and nothing is appended to it. That is also why file_name
    // stays null below: the record's name is already the path.
    EXPECT_EQ(std::vector<std::string>{"sfx/click.ogg"}, imp.LoadRequests());
    EXPECT_NE(nullptr, sound->imp_data);
    EXPECT_EQ(nullptr, sound->file_name) << "only set when an extension was added";
}

TEST_F(SoundTest, TheTwoHundredFiftySeventhSoundIsRefusedAndTheLogSaysSo) {
    imp.load_everything = true;
    std::vector<KvSound *> made;
    for (int i = 0; i < KV_MAX_SOUNDS; ++i) {
        std::string name = "sfx/s" + std::to_string(i);
        // The file has to exist before the load, since a name without one gets no record and the
        // table would not fill up.
        ASSERT_TRUE(tree.WriteRes(name + ".wav", "RIFF"));
        KvSound *sound = kv->LoadSound(name.c_str());
        ASSERT_NE(nullptr, sound) << i;
        made.push_back(sound);
    }
    // These two need files as well. Without them the calls below would return null because nothing
    // was found, and the full table would not be put to the test.
    ASSERT_TRUE(WriteFiles({"sfx/one-more.ogg", "sfx/one-more-too.ogg"}));
    EXPECT_EQ(0, Popups(kFullTable));

    EXPECT_EQ(nullptr, kv->LoadSound("sfx/one-more"));
    EXPECT_EQ(nullptr, kv->GetSound("sfx/one-more-too"));
    // Said in the log in every mode, and to the developer; the next refusals only from the 10th.
    EXPECT_EQ(1, log->Count(RecordingLog::LOG,
                            "KV_LoadSound: the sound table is full (256 records); 'sfx/one-more' "
                            "gets none (1 refused this run)"));
    EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG, "table is full"));
    EXPECT_EQ(1, Popups(kFullTable));
    // Both refusals are counted, the one of LoadSound and the one of GetSound, although only the
    // first was logged and popped up.
    EXPECT_EQ(2, KVI_GetSoundTableShare().RefusedCount(KvTableAnswer::FULL));
    EXPECT_EQ(KV_MAX_SOUNDS, KVI_GetSoundSlotCount());

    // Hibernating records keep their place, but known names are still found.
    kv->ReleaseSound(made[7]);
    // made[7] now has a count of 0, but its record is not given to another name. That keeps the
    // pointer valid for the load on the next line.
    EXPECT_EQ(nullptr, kv->LoadSound("sfx/one-more"));
    EXPECT_EQ(made[7], kv->LoadSound("sfx/s7"));
}

TEST_F(SoundTest, WithoutReferenceCountingAReleaseFreesTheRecordForReuse) {
    program.record.parms.reference_counting = false;
    KvSound *sound = kv->LoadSound("sfx/boom");
    kv->LoadSound("sfx/boom");
    ASSERT_EQ(1, imp.LiveSamples());

    // One release is enough here although there were two loads. Unlike hibernating, it clears the
    // name too, and a record without a name is what the next load takes. The pointer can still be
    // read afterwards because records stay in the table.
    kv->ReleaseSound(sound);
    EXPECT_EQ(nullptr, sound->name);
    EXPECT_EQ(nullptr, sound->file_name);
    EXPECT_EQ(nullptr, sound->imp_data);
    EXPECT_EQ(0, imp.LiveSamples());

    KvSound *other = kv->LoadSound("sfx/click");
    EXPECT_EQ(sound, other) << "the freed record is taken first";
    EXPECT_EQ(1, KVI_GetSoundSlotCount());
    EXPECT_EQ(0, imp.BadFrees());
}

TEST_F(SoundTest, EmptyNoneSoundIsNeverLoadedCountedOrReleased) {
    KvSound *none = kv->LoadSound("!NONE");
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(KV_CACHE_DEFAULT, none->cache_mode);
    // The mode says KV_CACHE_DEFAULT while there are no samples, so for this name cache_mode does
    // not tell whether imp_data is set.
    EXPECT_EQ(nullptr, none->imp_data);
    EXPECT_EQ(0, imp.Count("LoadSound"));

    EXPECT_EQ(none, kv->LoadSound("!NONE"));
    EXPECT_EQ(none, kv->GetSound("!NONE"));
    // Two loads and a GetSound leave the count at 1, and the two releases below do not lower it.
    EXPECT_EQ(1, none->ref_count);
    kv->ReleaseSound(none);
    kv->ReleaseSound(none);
    EXPECT_EQ(1, none->ref_count);
    EXPECT_STREQ("!NONE", none->name);
    EXPECT_EQ(0, imp.Count("LoadSound") + imp.Count("FreeSound"));

    // GetSoundEx gives a new "!NONE" record the mode asked for.
    Rerun();
    InstallImp(&imp);
    EXPECT_EQ(KV_CACHE_FULL_DATA, kv->GetSoundEx("!NONE", KV_CACHE_FULL_DATA)->cache_mode);
}

TEST_F(SoundTest, LoadCountsAreCappedAt4096) {
    KvSound *sound = nullptr;
    for (int i = 0; i < KV_MAX_SOUND_REFERENCES; ++i)
        sound = kv->LoadSound("sfx/boom");
    EXPECT_EQ(4096, sound->ref_count);
    // Reaching 4096 is still allowed without a warning. The load after it is the first to be
    // capped: the record is returned, but the count does not move.
    EXPECT_EQ(0, log->CountContaining(RecordingLog::POPUP, "suspiciously high"));

    kv->LoadSound("sfx/boom");
    EXPECT_EQ(4096, sound->ref_count);
    EXPECT_EQ(1, Popups("Sound 'sfx/boom' reference count suspiciously high: capping at 4096."));
    EXPECT_EQ(1, imp.LiveSamples());
}

TEST_F(SoundTest, NullNamesArePoppedUpAndGiveNoRecord) {
    EXPECT_EQ(nullptr, kv->LoadSound(nullptr));
    EXPECT_EQ(nullptr, kv->GetSound(nullptr));
    EXPECT_EQ(nullptr, kv->GetSoundEx(nullptr, KV_CACHE_FULL_DATA));
    EXPECT_EQ(1, Popups("kv->LoadSound called with null parameter (forbidden)."));
    // One popup comes from GetSound and one from GetSoundEx: the former reports a null name under
    // the name of the latter.
    EXPECT_EQ(2, Popups("KV_GetSoundEx called with null parameter (forbidden)."));
    EXPECT_EQ(0, KVI_GetSoundSlotCount());
    // Null is accepted by both calls, and neither passes anything on to the implementation.
    kv->ReleaseSound(nullptr);
    kv->SetSoundCacheMode(nullptr, KV_CACHE_DEFAULT);
    EXPECT_EQ(0, imp.Count("LoadSound") + imp.Count("FreeSound"));
}

// The steps run one after the other on the same record, so each starts from the mode the previous
// one left. A row cannot be moved without working out its numbers again.
TEST_F(SoundTest, CacheModeChangesLoadOrFreeTheSamples) {
    KvSound *sound = kv->LoadSound("sfx/boom");
    ASSERT_EQ(1, imp.LiveSamples());

    struct Step {
        KvCacheMode mode;
        KvCacheMode expected_mode;
        int live;
        int loads; // LoadSound requests the step makes
    } steps[] = {
        {KV_CACHE_DEFAULT, KV_CACHE_DEFAULT, 1, 0},     // the same mode: nothing
        {KV_CACHE_SW_DATA, KV_CACHE_DEFAULT, 1, 0},     // 2 alone changes nothing
        {KV_CACHE_FULL_DATA, KV_CACHE_FULL_DATA, 1, 1}, // loads again, old samples freed
        {KV_CACHE_NOTHING, KV_CACHE_NOTHING, 0, 0},     {KV_CACHE_DEFAULT, KV_CACHE_DEFAULT, 1, 1},
    };
    for (const Step &step : steps) {
        imp.ClearCalls();
        kv->SetSoundCacheMode(sound, step.mode);
        EXPECT_EQ(step.expected_mode, sound->cache_mode) << int(step.mode);
        // For KV_CACHE_FULL_DATA this must be 1 although a load was made: 2 would mean that the
        // samples of KV_CACHE_DEFAULT were left behind.
        EXPECT_EQ(step.live, imp.LiveSamples()) << int(step.mode);
        EXPECT_EQ(step.loads, imp.Count("LoadSound")) << int(step.mode);
    }
    EXPECT_NE(nullptr, sound->imp_data);
    EXPECT_EQ(0, imp.BadFrees());
}

TEST_F(SoundTest, WithoutAnImplementationRecordsWaitUnloaded) {
    InstallImp(nullptr);
    KvSound *sound = kv->LoadSound("sfx/boom");
    // The file on disk is enough for a record. Having no implementation is not treated as a
    // missing file, so no "not found" popup appears, and the mode KV_CACHE_NOTHING marks the
    // record as unloaded.
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(KV_CACHE_NOTHING, sound->cache_mode);
    kv->SetSoundCacheMode(sound, KV_CACHE_DEFAULT);
    EXPECT_EQ(KV_CACHE_NOTHING, sound->cache_mode);
    EXPECT_EQ(0, log->CountContaining(RecordingLog::POPUP, "not found"));

    InstallImp(&imp);
    // Installing an implementation does not load waiting records by itself. Here the change of
    // mode does it, and it works now because the first attempt left the mode at KV_CACHE_NOTHING.
    kv->SetSoundCacheMode(sound, KV_CACHE_DEFAULT);
    EXPECT_EQ(KV_CACHE_DEFAULT, sound->cache_mode);
    EXPECT_NE(nullptr, sound->imp_data);
}

TEST_F(SoundTest, ReferenceCountChangesArePrintedWhenTheFeatureIsOn) {
    KVI_SetPrintReferenceCountChanges(true);
    KvSound *a = kv->LoadSound("sfx/boom");
    kv->LoadSound("sfx/boom");
    kv->GetSound("sfx/boom");
    kv->GetSound("sfx/click");
    kv->ReleaseSound(a);

    std::vector<std::string> counted;
    // Other prints, such as the one about caching, are left out, while the order of the remaining
    // ones is kept and compared.
    for (const std::string &text : log->Texts(RecordingLog::PRINT)) {
        if (text.find("ref count") != std::string::npos)
            counted.push_back(text);
    }
    // Trace for sfx/boom: two loads make 1 and 2, the GetSound adds its single reference for 3,
    // and the release goes back to 2. A record created by GetSound starts at 1 with its own
    // wording.
    std::vector<std::string> expected = {
        "'sfx/boom' ref count = 1",
        "'sfx/boom' ref count++: now 2",
        "'sfx/boom' ref count++ (GetSound): now 3",
        "'sfx/click' ref count = 1 (GetSound)",
        "ReleaseSound: 'sfx/boom' ref count--: now 2",
    };
    EXPECT_EQ(expected, counted);
    EXPECT_EQ(1, Prints("..caching sound 'sfx/boom'"));

    log->Clear();
    KVI_SetPrintReferenceCountChanges(false);
    kv->LoadSound("sfx/boom");
    EXPECT_EQ(0, log->CountContaining(RecordingLog::PRINT, "ref count"));
}

TEST_F(SoundTest, RestartLoadsEveryRecordWithTheNewImplementation) {
    // A file neither implementation can load.
    ASSERT_TRUE(WriteFiles({"sfx/missing.wav"}));
    KvSound *boom = kv->LoadSound("sfx/boom");
    KvSound *missing = kv->LoadSound("sfx/missing");
    KvSound *none = kv->LoadSound("!NONE");
    kv->ReleaseSound(kv->LoadSound("sfx/click")); // hibernating, still named

    RecordingSound fresh;
    // sfx/boom.wav is left out, so the reload has to look through the extensions again: file_name
    // changes from sfx/boom.wav to sfx/boom.ogg.
    fresh.files = {"sfx/boom.ogg", "sfx/click.ogg"};
    HeadlessPlatform platform;
    platform.sound_imp_factory = [&fresh]() -> SoundImp * { return &fresh; };
    platform.Install();
    // Set beforehand so that the check after the restart can show that a successful start clears
    // it.
    KVI_GetCurrentParams()->no_sound = true;

    KVI_RestartSoundImp();
    EXPECT_EQ(1, imp.Count("Shutdown"));
    EXPECT_EQ(0, imp.LiveSamples()) << "the old implementation's samples are freed";
    EXPECT_EQ(&fresh, kv_state.sound_imp);
    EXPECT_EQ(&fresh, kv_sound_channels.GetImp());
    EXPECT_FALSE(KVI_GetCurrentParams()->no_sound);
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "SoundImp initialized."));

    EXPECT_STREQ("sfx/boom.ogg", boom->file_name);
    EXPECT_NE(nullptr, boom->imp_data);
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "Unable to reload sound 'sfx/missing'"));
    EXPECT_EQ(nullptr, missing->imp_data);
    EXPECT_EQ(nullptr, none->imp_data);
    // The two are boom and click. The restart goes by the name of a record, not by its count, so
    // the hibernating click is loaded as well.
    EXPECT_EQ(2, fresh.LiveSamples());
    EXPECT_EQ(0, fresh.BadFrees() + imp.BadFrees());

    // An implementation that cannot start leaves the null one, in the core and the table.
    RecordingSound broken;
    broken.init_result = false;
    platform.sound_imp_factory = [&broken]() -> SoundImp * { return &broken; };
    log->Clear();
    KVI_RestartSoundImp();
    EXPECT_EQ(CreateSoundImpNull(), kv_state.sound_imp);
    EXPECT_EQ(CreateSoundImpNull(), kv_sound_channels.GetImp());
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "No Sound Implementation available."));
    EXPECT_EQ(0, fresh.LiveSamples());
    EXPECT_STREQ("sfx/boom", boom->name);
}

TEST_F(SoundTest, MusicWhoseSamplesWentStartsAgainWhenPlayedAgain) {
    // With counting, the release below puts the record to sleep; without it, the record is cleared
    // and can be used again. Both ways end with a current music that has no samples.
    for (bool counting : {true, false}) {
        KVI_GetProgram()->parms.reference_counting = counting;
        KvSound *theme = kv->LoadSound("music/theme");
        kv->PlayMusic(theme, 1.0f, 0.0f);
        kv_sound_channels.Music().Update(&imp, 0.1f);
        ASSERT_EQ(1, imp.Count("PlayMusic"));

        kv->ReleaseSound(theme);
        // No Update lies between the release and this check: the release itself has to stop the
        // music before its samples go.
        EXPECT_EQ(1, imp.Count("StopMusic")) << "counting " << counting;
        EXPECT_EQ(nullptr, kv->GetCurrentMusic());

        theme = kv->LoadSound("music/theme");
        // The load can return the same pointer as before. Music that still remembered it could
        // take this for the track already playing and start nothing.
        kv->PlayMusic(theme, 1.0f, 0.0f);
        kv_sound_channels.Music().Update(&imp, 0.1f);
        EXPECT_EQ(2, imp.Count("PlayMusic")) << "counting " << counting;
        EXPECT_EQ(theme, kv->GetCurrentMusic());
        // Stop and release leave the second round with no music playing, and clearing the calls
        // lets its counts start from zero.
        kv->StopMusic(0.0f);
        kv_sound_channels.Music().Update(&imp, 0.1f);
        kv->ReleaseSound(theme);
        imp.ClearCalls();
    }
}

TEST_F(SoundTest, ARestartPlaysTheCurrentMusicOnTheNewImplementation) {
    KvSound *theme = kv->LoadSound("music/theme");
    kv->PlayMusic(theme, 0.5f, 0.0f);
    kv_sound_channels.Music().Update(&imp, 0.1f);

    RecordingSound fresh;
    fresh.files = {"music/theme.ogg"};
    HeadlessPlatform platform;
    platform.sound_imp_factory = [&fresh]() -> SoundImp * { return &fresh; };
    platform.Install();
    KVI_RestartSoundImp();
    // There is no Update after the restart, so it is the restart that starts the track on the new
    // implementation.
    EXPECT_EQ(1, fresh.Count("PlayMusic"));
    EXPECT_EQ(theme, kv->GetCurrentMusic());
}

TEST_F(SoundTest, ReleaseAtExitReportsAndReleasesEveryReferencedSound) {
    KvSound *held = kv->LoadSound("sfx/boom");
    kv->LoadSound("sfx/boom");
    kv->GetSound("sfx/boom");
    KvSound *asleep = kv->LoadSound("sfx/click");
    kv->ReleaseSound(asleep);
    kv->LoadSound("!NONE");
    log->Clear();

    KVI_ReleaseSoundsAtExit();
    // Three references are two loads and one GetSound. The hibernating sfx/click has none to
    // report, and "!NONE" is passed over although its count is 1.
    EXPECT_EQ(std::vector<std::string>{"Sound 'sfx/boom' Reference count 3 at exit, releasing..."},
              log->Texts(RecordingLog::LOG));
    EXPECT_EQ(0, held->ref_count);
    EXPECT_EQ(0, imp.LiveSamples());
    // Releasing at exit also uses up the GetSound reference, but without the popup that an
    // ordinary release of it brings.
    EXPECT_EQ(0, log->CountContaining(RecordingLog::POPUP, "too many times"));

    // Without reference counting every used record is freed.
    Rerun();
    program.record.parms.reference_counting = false;
    InstallImp(&imp);
    KvSound *a = kv->LoadSound("sfx/boom");
    kv->LoadSound("sfx/click");
    KVI_ReleaseSoundsAtExit();
    EXPECT_EQ(nullptr, a->name);
    EXPECT_EQ(0, imp.LiveSamples());
}

TEST_F(SoundTest, ConcurrentLoadsAndReleasesKeepCountsAndNamesUnique) {
    // The core's mutexes are made before the first thread starts and freed only after the threads
    // have been joined.
    KVI_CreateCoreMutexes();
    imp.load_everything = true;
    const int kNames = 12;
    const int kThreads = 6;
    const int kRounds = 150;
    for (int n = 0; n < kNames; ++n)
        ASSERT_TRUE(WriteFiles({"sfx/n" + std::to_string(n) + ".wav"}));
    for (int t = 0; t < kThreads; ++t)
        ASSERT_TRUE(WriteFiles({"sfx/t" + std::to_string(t) + ".wav"}));
    std::vector<KvSound *> base;
    // These loads keep one reference on each name for the whole test. The threads can therefore
    // not bring a count down to 0, and since each of their loads is matched by a release, every
    // count must end at 1.
    for (int n = 0; n < kNames; ++n)
        base.push_back(kv->LoadSound(("sfx/n" + std::to_string(n)).c_str()));

    // The threads only add to this counter. The checks themselves run on the main thread after the
    // join.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t]() {
            for (int r = 0; r < kRounds; ++r) {
                // At the same r the six threads are on six different names. They meet on one name
                // as they drift apart in speed, for instance thread 0 in round 1 and thread 1 in
                // round 0.
                int n = (r + t) % kNames;
                std::string name = "sfx/n" + std::to_string(n);
                KvSound *sound = KV_LoadSound(name.c_str());
                if (sound != base[n])
                    ++mismatches;
                // New names race for free records as well.
                KV_GetSound(("sfx/t" + std::to_string(t)).c_str());
                KV_ReleaseSound(sound);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(0, mismatches.load());
    // 12 shared names and one name for each of the 6 threads make 18 records. More would mean that
    // a name was entered twice.
    EXPECT_EQ(kNames + kThreads, KVI_GetSoundSlotCount());
    for (int n = 0; n < kNames; ++n) {
        EXPECT_EQ(1, base[n]->ref_count) << n;
        EXPECT_NE(nullptr, base[n]->imp_data) << n;
    }
    EXPECT_EQ(0, imp.BadFrees());
    KVI_FreeCoreMutexes();
}

// Holds the first load of the test's file until the test opens the gate, so a second caller
// can be made to arrive while the samples are still being read.
class GatedSound : public RecordingSound {
  public:
    bool LoadSound(KvSound *sound, const char *file_name) override {
        std::unique_lock<std::mutex> guard(gate_lock_);
        // Only the first load is held. A second one for the same name would pass straight through
        // and be recorded, so a caller that loads for itself instead of waiting shows up in
        // LoadRequests.
        if (!held_once_) {
            held_once_ = true;
            entered_ = true;
            gate_changed_.notify_all();
            // wait gives up gate_lock_ while it sleeps, which lets WaitUntilHeld and Open take it.
            // The condition is open_ itself, so a gate opened early is not missed.
            gate_changed_.wait(guard, [this]() { return open_; });
        }
        // Unlocked before the real load, so that the gate does not put overlapping loads in a row
        // and hide them.
        guard.unlock();
        return RecordingSound::LoadSound(sound, file_name);
    }

    void WaitUntilHeld() {
        std::unique_lock<std::mutex> guard(gate_lock_);
        // A load that does not arrive ends as a test failure after the guard time instead of
        // blocking here for good.
        if (!gate_changed_.wait_for(guard, HangGuard(), [this]() { return entered_; }))
            ADD_FAILURE() << "gave up (the hang guard) waiting for the load to reach the gate";
    }

    void Open() {
        std::lock_guard<std::mutex> guard(gate_lock_);
        open_ = true;
        gate_changed_.notify_all();
    }

  private:
    std::mutex gate_lock_;
    std::condition_variable gate_changed_;
    bool held_once_ = false;
    bool entered_ = false;
    bool open_ = false;
};

TEST_F(SoundTest, ACallerOfANameBeingLoadedGetsTheRecordOnlyOnceItsSamplesAreIn) {
    typedef KvSound *(*Acquire)(const char *);
    struct Case {
        const char *what;
        bool hibernating; // the first caller wakes a released record instead of creating one
        Acquire first;
        Acquire second;
        // Two references, except where both calls are GetSound: those share a single one.
        int16_t count; // reference count once both calls returned
    } cases[] = {
        {"load while created by load", false, KV_LoadSound, KV_LoadSound, 2},
        {"get while created by load", false, KV_LoadSound, KV_GetSound, 2},
        {"load while created by get", false, KV_GetSound, KV_LoadSound, 2},
        {"get while created by get", false, KV_GetSound, KV_GetSound, 1},
        {"load while woken by load", true, KV_LoadSound, KV_LoadSound, 2},
    };
    for (const Case &c : cases) {
        Rerun();
        KVI_CreateCoreMutexes();
        GatedSound gated;
        gated.files = {"sfx/boom.wav"};
        if (c.hibernating) {
            InstallImp(&imp);
            // Loaded and released with imp, so that the record exists without samples. The first
            // request that reaches the gate is then the one that wakes it.
            kv->ReleaseSound(kv->LoadSound("sfx/boom"));
        }
        InstallImp(&gated);

        KvSound *first = nullptr;
        std::thread loader([&]() { first = c.first("sfx/boom"); });
        // From here on the record is being loaded and its samples are not in yet, which is the
        // moment the second caller must arrive in.
        gated.WaitUntilHeld();

        std::mutex done_lock;
        std::condition_variable done_changed;
        bool done = false;
        KvSound *second = nullptr;
        void *second_data = nullptr;
        std::thread other([&]() {
            KvSound *sound = c.second("sfx/boom");
            std::lock_guard<std::mutex> guard(done_lock);
            second = sound;
            // Read as soon as the call returns. After the joins the samples are in whatever
            // happened, so a look at the record then would not reveal one handed out too early.
            second_data = sound ? sound->imp_data : nullptr;
            done = true;
            done_changed.notify_all();
        });
        {
            // The second caller has to wait for the load; give it the time to come back
            // wrongly before the load is let through.
            std::unique_lock<std::mutex> guard(done_lock);
            // When the second caller waits as it should, this runs into its 50 ms and the result
            // is ignored. A caller that came back early has already stored its null second_data,
            // which is checked below.
            done_changed.wait_for(guard, std::chrono::milliseconds(50), [&]() { return done; });
        }
        gated.Open();
        loader.join();
        other.join();

        ASSERT_NE(nullptr, first) << c.what;
        EXPECT_EQ(first, second) << c.what;
        EXPECT_NE(nullptr, second_data) << c.what << ": handed out before the samples were in";
        EXPECT_EQ(1, KVI_GetSoundSlotCount()) << c.what;
        EXPECT_EQ(c.count, first->ref_count) << c.what;
        EXPECT_EQ(std::vector<std::string>{"sfx/boom.wav"}, gated.LoadRequests()) << c.what;
        EXPECT_EQ(1, gated.LiveSamples()) << c.what;
        // gated ends with this round of the loop, so the core is pointed at imp before that, and
        // the mutexes go last.
        InstallImp(&imp);
        KVI_ResetSoundState();
        KVI_FreeCoreMutexes();
    }
}

TEST_F(SoundTest, ARestartWaitsForALoadRunningOnAnotherThread) {
    KVI_CreateCoreMutexes();
    GatedSound gated;
    gated.files = {"sfx/boom.wav"};
    InstallImp(&gated);
    RecordingSound fresh;
    fresh.files = {"sfx/boom.wav"};
    HeadlessPlatform platform;
    platform.sound_imp_factory = [&fresh]() -> SoundImp * { return &fresh; };
    platform.Install();

    KvSound *boom = nullptr;
    std::thread loader([&]() { boom = kv->LoadSound("sfx/boom"); });
    gated.WaitUntilHeld();
    std::atomic<bool> restarted{false};
    std::thread restart([&]() {
        KVI_RestartSoundImp();
        restarted = true;
    });
    // Give the restart the time to run over the load before it is let through.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A restart that waits cannot have finished while the gate is closed, however slow the machine
    // is. The sleep only gives a restart that does not wait the chance to show itself.
    EXPECT_FALSE(restarted.load()) << "the restart did not wait for the load";
    gated.Open();
    loader.join();
    restart.join();

    ASSERT_NE(nullptr, boom);
    // Once the gate opens, the load ends with samples from gated. The restart then frees those and
    // loads again, which leaves 0 there and 1 in fresh.
    EXPECT_EQ(0, gated.LiveSamples()) << "samples of the old implementation outlived it";
    EXPECT_EQ(1, fresh.LiveSamples());
    EXPECT_NE(nullptr, boom->imp_data);
    EXPECT_EQ(0, gated.BadFrees() + fresh.BadFrees());
    InstallImp(&imp);
    KVI_ResetSoundState();
    KVI_FreeCoreMutexes();
}

TEST_F(SoundTest, ThreadsAskingForTheSameNewNameShareOneRecord) {
    KVI_CreateCoreMutexes();
    imp.load_everything = true;
    const int kThreads = 8;
    const int kRounds = 60;
    std::mutex round_lock;
    std::condition_variable round_changed;
    // Together with arrived this forms a barrier, both guarded by round_lock. The main thread
    // publishes a round number, the workers wait for it, and the next round starts only after
    // eight arrivals. -1 keeps the workers waiting until the first round is announced.
    int round = -1;
    int arrived = 0;
    std::atomic<int> split{0};
    std::vector<KvSound *> got(kThreads);
    for (int r = 0; r < kRounds; ++r)
        ASSERT_TRUE(WriteFiles({"sfx/r" + std::to_string(r) + ".wav"}));

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t]() {
            for (int r = 0; r < kRounds; ++r) {
                {
                    std::unique_lock<std::mutex> guard(round_lock);
                    round_changed.wait(guard, [&]() { return round >= r; });
                }
                std::string name = "sfx/r" + std::to_string(r);
                // Odd threads use GetSound and even ones LoadSound, so creation races between both
                // ways in. Each thread writes only its own element, before it reports its arrival
                // under the lock.
                got[t] = (t % 2) ? KV_GetSound(name.c_str()) : KV_LoadSound(name.c_str());
                std::lock_guard<std::mutex> guard(round_lock);
                ++arrived;
                // All waiters are woken because workers and the main thread sleep on the same
                // condition variable: a single wake-up could go to a worker and leave the main
                // thread asleep.
                round_changed.notify_all();
            }
        });
    }
    for (int r = 0; r < kRounds; ++r) {
        std::unique_lock<std::mutex> guard(round_lock);
        // Nobody can be counting at this point: the workers have all arrived in the previous round
        // and wait for the new number.
        arrived = 0;
        round = r;
        round_changed.notify_all();
        round_changed.wait(guard, [&]() { return arrived == kThreads; });
        for (int t = 1; t < kThreads; ++t)
            split += got[t] != got[0] ? 1 : 0;
    }
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(0, split.load());
    // 60 rounds with one new name each. A name entered twice would raise the number of records,
    // and samples read twice and kept would raise the live count below.
    EXPECT_EQ(kRounds, KVI_GetSoundSlotCount()) << "one record per name";
    EXPECT_EQ(kRounds, imp.LiveSamples()) << "each name's samples loaded once";
    KVI_FreeCoreMutexes();
}

} // namespace
