/*
 * Checks the core's global state and the function table that programs call through. The layout
 * tests compare offsets and sizes with fixed numbers; the others run on a fixture that installs a
 * headless platform and a test program and then resets the core. From there a test typically
 * spoils or fills some state, calls into the core, and reads back kv_state, the program record or
 * what the platform noted. Calls made through the table are seen by overwriting rows of kv with
 * recorders that append to a shared list. A reset or a renderer install fills the table again, so
 * such a replacement must come after it.
 */
#include "core-state.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "headless-platform.h"
#include "recording-renderer.h"
#include "test-program.h"
#include "text-layout.h"

namespace {

// Records what the fallback program and the identity checks call through the table.
std::vector<std::string> calls;

// Stands in for the table's Popup row, so it has to be variadic like the row. Level and expanded
// text go into one string, and vsnprintf cuts at 1023 characters instead of running past the
// buffer.
int RecordPopup(int level, const char *format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    calls.push_back("Popup " + std::to_string(level) + " " + text);
    return 0;
}

// Builds one log entry from a name and its arguments. %g drops trailing zeros, so {0, 1, 0} after
// "ClearScreen" gives "ClearScreen 0 1 0", which keeps the expected strings short and exact.
std::string Floats(const char *name, std::initializer_list<float> values) {
    std::string out = name;
    char number[32];
    for (float v : values) {
        snprintf(number, sizeof(number), " %g", v);
        out += number;
    }
    return out;
}

void RecordSetAlpha(float a) { calls.push_back(Floats("SetAlpha", {a})); }
void RecordSetColor(float r, float g, float b) { calls.push_back(Floats("SetColor", {r, g, b})); }
void RecordSetBlend(KvBlendMode mode) { calls.push_back("SetBlend " + std::to_string(mode)); }
void RecordClearScreen(float r, float g, float b) {
    calls.push_back(Floats("ClearScreen", {r, g, b}));
}

class CoreStateTest : public ::testing::Test {
  protected:
    // The list is a global that outlives each test, so it is emptied first. The reset comes last
    // and leaves a fresh table and no loaded program; tests that want one call KVI_LoadProgram
    // themselves.
    void SetUp() override {
        calls.clear();
        platform.Install();
        program.Install();
        KVI_ResetState(nullptr);
    }

    HeadlessPlatform platform;
    TestProgram program;
};

// Turns a byte offset into a 0-based row number: with 8-byte pointers, offset 264 is row 33. The
// division rounds down, so a misaligned offset would go unnoticed here; the table test checks the
// remainder separately.
size_t Slot(size_t offset) { return offset / sizeof(void *); }

TEST(InterfaceTable, OperationsSitAtTheirFixedPositions) {
    // 0-based slots; programs call by position, so a moved row breaks every built program.
    struct Row {
        const char *name;
        size_t offset;
        size_t slot;
    };
    const Row rows[] = {
        {"Print", offsetof(KvInterface, Print), 0},
        {"Popup", offsetof(KvInterface, Popup), 2},
        {"Sleep", offsetof(KvInterface, Sleep), 3},
        {"UnlockMainLoop", offsetof(KvInterface, UnlockMainLoop), 15},
        {"GetFont", offsetof(KvInterface, GetFont), 16},
        {"SetCursor", offsetof(KvInterface, SetCursor), 21},
        {"RequestShutdown", offsetof(KvInterface, RequestShutdown), 22},
        {"CallExtension", offsetof(KvInterface, CallExtension), 24},
        {"GetPath", offsetof(KvInterface, GetPath), 25},
        {"OpenFile", offsetof(KvInterface, OpenFile), 33},
        {"FileGetChar", offsetof(KvInterface, FileGetChar), 40},
        {"FreeFileList", offsetof(KvInterface, FreeFileList), 46},
        {"HttpRequest", offsetof(KvInterface, HttpRequest), 47},
        {"FreeBuffer", offsetof(KvInterface, FreeBuffer), 50},
        {"GetKeyState", offsetof(KvInterface, GetKeyState), 51},
        {"GetSound", offsetof(KvInterface, GetSound), 55},
        {"SetSoundVolume", offsetof(KvInterface, SetSoundVolume), 60},
        {"SlideMusicVolume", offsetof(KvInterface, SlideMusicVolume), 77},
        {"PushTransform", offsetof(KvInterface, PushTransform), 78},
        {"ApplyVertexCallbacks", offsetof(KvInterface, ApplyVertexCallbacks), 87},
        {"GetBitmap", offsetof(KvInterface, GetBitmap), 88},
        {"SetBitmapFrame", offsetof(KvInterface, SetBitmapFrame), 97},
        {"ClearScreen", offsetof(KvInterface, ClearScreen), 98},
        {"SetColor", offsetof(KvInterface, SetColor), 108},
        {"SetTextTransform", offsetof(KvInterface, SetTextTransform), 112},
        {"DrawBitmap", offsetof(KvInterface, DrawBitmap), 113},
        {"DrawText", offsetof(KvInterface, DrawText), 117},
        {"DrawVertices", offsetof(KvInterface, DrawVertices), 122},
        {"GetTextHeight", offsetof(KvInterface, GetTextHeight), 125},
        {"SetRenderStatei", offsetof(KvInterface, SetRenderStatei), 132},
        {"shaders", offsetof(KvInterface, shaders), 133},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.offset % sizeof(void *), 0u) << row.name;
        EXPECT_EQ(Slot(row.offset), row.slot) << row.name;
    }
    // The last listed row is 133, so the table must hold exactly 134 pointers. This catches a row
    // added at the end, which no offset above would show.
    EXPECT_EQ(sizeof(KvInterface), 134 * sizeof(void *));

    EXPECT_EQ(Slot(offsetof(KvShaderTable, GetShader)), 0u);
    EXPECT_EQ(Slot(offsetof(KvShaderTable, SetShaderTexture)), 2u);
    EXPECT_EQ(Slot(offsetof(KvShaderTable, DrawBitmapRSWithShader)), 4u);
    EXPECT_EQ(sizeof(KvShaderTable), 5 * sizeof(void *));
}

TEST(InterfaceTable, ProgramRecordAndVideoParamsKeepTheirFieldOrder) {
    const size_t program_fields[] = {
        offsetof(KvProgram, interface_version),
        offsetof(KvProgram, id),
        offsetof(KvProgram, title),
        offsetof(KvProgram, version),
        offsetof(KvProgram, developer_name),
        offsetof(KvProgram, kv),
        offsetof(KvProgram, parms),
        offsetof(KvProgram, Init),
        offsetof(KvProgram, Shutdown),
        offsetof(KvProgram, Update),
        offsetof(KvProgram, Draw),
        offsetof(KvProgram, OnEvent),
    };
    for (size_t i = 1; i < sizeof(program_fields) / sizeof(program_fields[0]); ++i)
        EXPECT_LT(program_fields[i - 1], program_fields[i]) << "program field " << i;
    EXPECT_EQ(offsetof(KvProgram, id), 4u);
    // The name starts at byte 180, and the 64 bytes it is given here end at 244. Together with id
    // at 4, straight after a 4-byte version, this pins the size of the text block, which the order
    // check alone cannot.
    EXPECT_EQ(offsetof(KvProgram, developer_name) + 64, 244u);

    const size_t params_fields[] = {
        offsetof(KvVideoParams, width),
        offsetof(KvVideoParams, height),
        offsetof(KvVideoParams, windowed),
        offsetof(KvVideoParams, no_sound),
        offsetof(KvVideoParams, reserved_flag),
        offsetof(KvVideoParams, multitouch),
        offsetof(KvVideoParams, min_frame_ms),
        offsetof(KvVideoParams, console_open),
        offsetof(KvVideoParams, renderer_ready),
        offsetof(KvVideoParams, developer_mode),
        offsetof(KvVideoParams, reserved_pointer),
        offsetof(KvVideoParams, locale),
        offsetof(KvVideoParams, quit_requested),
        offsetof(KvVideoParams, reference_counting),
        offsetof(KvVideoParams, reference_width),
        offsetof(KvVideoParams, reference_height),
        offsetof(KvVideoParams, reserved),
    };
    for (size_t i = 1; i < sizeof(params_fields) / sizeof(params_fields[0]); ++i)
        EXPECT_LT(params_fields[i - 1], params_fields[i]) << "video parameter " << i;
    EXPECT_EQ(sizeof(KvVideoParams), 104u);

    // The start-up event carries the table in its second word and the parameters in its third.
    EXPECT_EQ(offsetof(KvEvent, pre_video_init.kv), sizeof(void *));
    EXPECT_EQ(offsetof(KvEvent, pre_video_init.parms), 2 * sizeof(void *));
    EXPECT_EQ(sizeof(KvVertex), 24u);
    EXPECT_EQ(offsetof(KvVertex, u), 16u);
}

TEST_F(CoreStateTest, ResetPointsKvAtAFreshTableAndSetsTheDefaults) {
    // Leave traces of a previous run that the reset must wipe.
    kv_state.developer_mode = true;
    kv_state.quit_requested = true;
    kv_state.locale = "de";
    kv_state.running = true;
    kv_state.requested_params.width = 640;
    KVI_GetCurrentParams()->height = 480;
    kv->Print = nullptr;
    // The value 1 is a made-up address that is compared but not called. Being non-null, it shows
    // that a reset overwrites occupied rows and does not just fill empty ones.
    kv->DrawText = reinterpret_cast<float (*)(KvFont *, float, float, const char *, ...)>(1);

    KVI_ResetState(nullptr);

    ASSERT_NE(kv, nullptr);
    EXPECT_EQ(kv_state.kv, kv);
    EXPECT_EQ(kv_state.screen, KVI_GetScreenInfo());
    EXPECT_EQ(kv->DrawText, KV_DrawText); // the scribbled row is the module's again
    EXPECT_EQ(kv->RequestShutdown, KVI_RequestShutdown);
    EXPECT_NE(kv->SetCursor, nullptr);
    EXPECT_NE(kv->GetTime, nullptr); // a module's rows, filled through its own fill call
    EXPECT_EQ(kv->shaders, KVI_GetShaderTable());

    EXPECT_FALSE(kv_state.developer_mode);
    EXPECT_FALSE(kv_state.quit_requested);
    EXPECT_TRUE(kv_state.locale.IsEmpty());
    EXPECT_FALSE(kv_state.running);
    EXPECT_EQ(kv_state.requested_params.width, 0);
    EXPECT_EQ(KVI_GetCurrentParams()->height, 0);

    // The defaults from here to default_pack_mode are not zero, so a reset that only cleared
    // kv_state would fail. Changing a default in the core means changing it here too.
    EXPECT_EQ(kv_state.console_toggle_key, -89);
    EXPECT_TRUE(kv_state.boot_windowed);
    EXPECT_EQ(kv_state.program_orientation, 12);
    EXPECT_EQ(kv_state.screen_orientation, 8);
    EXPECT_EQ(kv_state.target_orientation, 8);
    EXPECT_EQ(kv_state.default_cache_mode, 4);
    EXPECT_EQ(kv_state.default_pack_mode, 2);
    EXPECT_FALSE(kv_state.platform_context_given);
    EXPECT_EQ(KVI_GetProgram(), nullptr);
}

TEST_F(CoreStateTest, ResetFillsEveryRowOfBothTables) {
    // A program calls by position without testing for null: an empty row is a crash in the field.
    KVI_ResetState(nullptr);
    // Reads the table as a plain array of pointers, so a row added later is covered without naming
    // it. This relies on each row being pointer-sized.
    const void *const *rows = reinterpret_cast<const void *const *>(kv);
    // The message counts from 1, while the layout test counts slots from 0: "interface row 34" is
    // slot 33, OpenFile.
    for (size_t i = 0; i < sizeof(KvInterface) / sizeof(void *); ++i)
        EXPECT_NE(rows[i], nullptr) << "interface row " << i + 1;
    const void *const *shader_rows = reinterpret_cast<const void *const *>(kv->shaders);
    for (size_t i = 0; i < sizeof(KvShaderTable) / sizeof(void *); ++i)
        EXPECT_NE(shader_rows[i], nullptr) << "shader row " << i + 1;
}

TEST_F(CoreStateTest, ResetRemembersAGivenPlatformContext) {
    int context = 0;
    KVI_ResetState(&context);
    EXPECT_TRUE(kv_state.platform_context_given);
    EXPECT_EQ(kv_state.platform_context, &context);
}

TEST_F(CoreStateTest, MatchingRecordIsLoadedAndLinkedToTheTable) {
    // Both fields get values that must not survive, so the checks below can tell that loading
    // itself clears the pointer and brings 33 ms to 8.
    program.record.parms.reserved_pointer = &program;
    program.record.parms.min_frame_ms = 33;

    ASSERT_TRUE(KVI_LoadProgram());

    EXPECT_EQ(KVI_GetProgram(), &program.record);
    EXPECT_EQ(program.record.kv, kv);
    EXPECT_EQ(program.record.parms.reserved_pointer, nullptr);
    EXPECT_EQ(program.record.parms.min_frame_ms, 8);
    EXPECT_FALSE(kv_state.fallback_program_running);
    EXPECT_TRUE(platform.message_boxes.empty());
}

TEST_F(CoreStateTest, NoRecordStopsLoading) {
    // Takes back the record that SetUp installed. Loading then fails quietly: it returns false and
    // leaves no program and no message box, unlike a version mismatch.
    TestProgram::InstallNone();
    EXPECT_FALSE(KVI_LoadProgram());
    EXPECT_EQ(KVI_GetProgram(), nullptr);
    EXPECT_TRUE(platform.message_boxes.empty());
}

TEST_F(CoreStateTest, OtherInterfaceVersionRunsTheGreenFallbackProgram) {
    struct Case {
        int32_t version;
        const char *shown;
    };
    // One version just below 1243, one just above, and a short one that shows the number is padded
    // to four digits, 7 becoming "0007".
    const Case cases[] = {{1242, "1242"}, {1244, "1244"}, {7, "0007"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // Needed in each pass: it unloads the previous fallback and restores the four rows that
        // the last pass replaced with recorders.
        KVI_ResetState(nullptr);
        platform.message_boxes.clear();
        calls.clear();
        program.record.interface_version = c.version;

        ASSERT_TRUE(KVI_LoadProgram());

        KvProgram *fallback = KVI_GetProgram();
        ASSERT_NE(fallback, &program.record);
        EXPECT_TRUE(kv_state.fallback_program_running);
        EXPECT_EQ(fallback->interface_version, 1243);
        EXPECT_EQ(fallback->kv, kv);
        EXPECT_EQ(fallback->parms.min_frame_ms, 8);
        EXPECT_TRUE(fallback->parms.windowed);
        EXPECT_TRUE(fallback->parms.reference_counting);
        EXPECT_FALSE(fallback->parms.developer_mode);
        EXPECT_EQ(fallback->title[0], 0);
        // The rejected record is not linked to the table, so its kv stays null.
        EXPECT_EQ(program.record.kv, nullptr);

        ASSERT_EQ(platform.message_boxes.size(), 1u);
        EXPECT_EQ(platform.message_boxes[0].level, 2);
        EXPECT_EQ(platform.message_boxes[0].text,
                  std::string("Program library uses incompatible KORVA interface (") + c.shown +
                      " instead of 1243). This program cannot run.\n\nUpdate your headers in "
                      "<this app>/src/include from KORVA/src/include and rebuild your binaries.");

        // The fallback holds the same table pointer as kv, so recorders put in after loading still
        // catch its calls.
        kv->SetAlpha = RecordSetAlpha;
        kv->SetColor = RecordSetColor;
        kv->SetBlend = RecordSetBlend;
        kv->ClearScreen = RecordClearScreen;
        ASSERT_TRUE(fallback->Init());
        // Update must leave the log untouched: the expected entries come from the two Draw calls
        // alone. Drawing twice shows that each frame sets its full state again.
        fallback->Update(0.016f);
        fallback->Draw(0.016f);
        fallback->Draw(0.016f);
        EXPECT_EQ(fallback->OnEvent(KvEvent{}), 0);
        const std::vector<std::string> frame = {"SetAlpha 1", "SetColor 1 1 1", "SetBlend 0",
                                                "ClearScreen 0 1 0"};
        std::vector<std::string> two_frames = frame;
        two_frames.insert(two_frames.end(), frame.begin(), frame.end());
        EXPECT_EQ(calls, two_frames);
        EXPECT_EQ(program.init_calls + program.shutdown_calls, 0);
        EXPECT_TRUE(program.draws.empty());
    }
}

TEST_F(CoreStateTest, IdentityCopiesNameThePerUserFolders) {
    // Longer than a folder name may be; the result is cut to 31 characters. The title field itself
    // must hold all 100, since the last check of the loop compares it whole.
    const std::string long_title(100, 'x');
    struct Case {
        const char *title;
        const char *developer;
        const char *title_folder;
        const char *developer_folder;
    };
    // In these cases letters, digits and the hyphen pass through and each other byte becomes one
    // underscore: ": " gives two, and so do the two UTF-8 bytes after "Caf". Dots and slashes are
    // replaced as well, so "../../etc" ends up as a single folder name. Empty fields get fixed
    // names.
    const Case cases[] = {
        {"Space Game: Gold", "Acme", "Space_Game__Gold", "Acme"},
        {"", "", "unknown", "Pravel"},
        {"../../etc", "Acme", "______etc", "Acme"},
        {"Caf\xc3\xa9-2", "Studio", "Caf__-2", "Studio"},
        {long_title.c_str(), "Acme", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "Acme"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        KVI_ResetState(nullptr);
        snprintf(program.record.title, sizeof(program.record.title), "%s", c.title);
        snprintf(program.record.developer_name, sizeof(program.record.developer_name), "%s",
                 c.developer);
        ASSERT_TRUE(KVI_LoadProgram());

        KVI_CheckProgramIdentity();

        EXPECT_STREQ(KVI_GetTitleFolderName(), c.title_folder);
        EXPECT_STREQ(KVI_GetDeveloperFolderName(), c.developer_folder);
        // The folder name is made in a copy: the program's own title stays as it was.
        EXPECT_STREQ(program.record.title, c.title);
    }
}

TEST_F(CoreStateTest, UnterminatedIdentityFieldsAreCutNotOverread) {
    // Fills the whole field so that no terminating zero is left. The copies must stop at 31
    // characters rather than search for the end.
    memset(program.record.title, 'T', sizeof(program.record.title));
    memset(program.record.developer_name, 'D', sizeof(program.record.developer_name));
    ASSERT_TRUE(KVI_LoadProgram());

    KVI_CheckProgramIdentity();

    EXPECT_EQ(std::string(KVI_GetTitleFolderName()), std::string(31, 'T'));
    EXPECT_EQ(std::string(KVI_GetDeveloperFolderName()), std::string(31, 'D'));
}

TEST_F(CoreStateTest, EmptyIdentityFieldsRaiseOnePopupEachInOrder) {
    // Set after the reset in SetUp, which would have put the module's own row back.
    kv->Popup = RecordPopup;
    ASSERT_TRUE(KVI_LoadProgram());

    KVI_CheckProgramIdentity();

    const std::vector<std::string> expected = {
        "Popup 1 Program doesn't have parm title set: set value prog->title",
        "Popup 1 Program doesn't have parm id set: set value prog->id",
        "Popup 1 Program doesn't have parm version: set value prog->version to e.g. \"1.0.0\"",
        "Popup 1 Program doesn't have parm developer: set value prog->developer_name",
    };
    EXPECT_EQ(calls, expected);

    // Filling the same record is enough, without loading again, because each check reads the
    // fields anew.
    calls.clear();
    strcpy(program.record.title, "Game");
    strcpy(program.record.id, "game");
    strcpy(program.record.version, "1.0.0");
    strcpy(program.record.developer_name, "Acme");
    KVI_CheckProgramIdentity();
    EXPECT_TRUE(calls.empty());
}

TEST_F(CoreStateTest, RequestShutdownSetsTheProgramFlagOnlyOnceLoaded) {
    // No program is loaded yet, so the request is kept in kv_state alone, although a record is
    // already installed.
    kv->RequestShutdown();
    EXPECT_TRUE(kv_state.quit_requested);
    EXPECT_FALSE(program.record.parms.quit_requested);

    // The reset drops the first request, so the flags seen at the end come from the second one.
    KVI_ResetState(nullptr);
    ASSERT_TRUE(KVI_LoadProgram());
    EXPECT_FALSE(kv_state.quit_requested);
    kv->RequestShutdown();
    EXPECT_TRUE(kv_state.quit_requested);
    EXPECT_TRUE(program.record.parms.quit_requested);
}

TEST_F(CoreStateTest, ColourOrderFollowsTheInstalledRenderer) {
    kvtest::RecordingRenderer renderer;

    // No renderer yet: B, G, R, A.
    EXPECT_TRUE(KVI_UsesBGRAColors());

    renderer.bgra_colors = false;
    KVI_SetRendImp(&renderer);
    EXPECT_FALSE(KVI_UsesBGRAColors());
    EXPECT_EQ(kv_state.rend_imp, &renderer);

    // Changed without installing the renderer again: the core must ask it on each call and not
    // keep an earlier answer.
    renderer.bgra_colors = true;
    EXPECT_TRUE(KVI_UsesBGRAColors());

    // A reset forgets the renderer, whatever it answered.
    renderer.bgra_colors = false;
    KVI_ResetState(nullptr);
    EXPECT_TRUE(KVI_UsesBGRAColors());
    EXPECT_EQ(kv_state.rend_imp, nullptr);
}

TEST_F(CoreStateTest, InstallingARendererFillsTheTableAgain) {
    kv->RequestShutdown = nullptr;
    kv->SetCursor = nullptr;
    kvtest::RecordingRenderer renderer;

    KVI_SetRendImp(&renderer);

    EXPECT_EQ(kv->RequestShutdown, KVI_RequestShutdown);
    EXPECT_NE(kv->SetCursor, nullptr);
}

TEST_F(CoreStateTest, SetCursorIsAnsweredByThePlatform) {
    const char *name = "hand";
    // Both sides are char pointers, so EXPECT_EQ compares addresses: the row has to hand back the
    // very pointer it was given.
    EXPECT_EQ(kv->SetCursor(name), name);
    EXPECT_EQ(platform.cursors, std::vector<std::string>{"hand"});

    // Without a platform the row still returns the name, and the count staying at 1 shows that the
    // old platform is no longer asked.
    KVI_InstallPlatform(nullptr);
    EXPECT_EQ(kv->SetCursor(name), name);
    EXPECT_EQ(platform.cursors.size(), 1u);
}

} // namespace
