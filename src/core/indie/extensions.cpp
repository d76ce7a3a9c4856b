/*
 * Answers requests made by key and parameter, both texts, with a text or null, and adds up the
 * memory held by bitmaps, sounds and fonts. A request goes to the platform, then to the test-mode
 * keys, then to the core's keys, and last to the renderer once it is ready; the first to take it
 * ends the walk. Texts put together here sit in per-thread buffers, so the caller frees nothing
 * but must copy what it wants to keep past the next request for the same key. The memory figures
 * come from walking the bitmap, font and sound slots, once to publish sums as key states and once
 * to print a listing with the largest entries ranked.
 */
#include "extensions.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <climits>

#include "bitmap.h"
#include "config.h"
#include "console.h"
#include "core-state.h"
#include "display.h"
#include "file-system.h"
#include "font.h"
#include "frame.h"
#include "korva-names.h"
#include "korva-string.h"
#include "korva-types.h"
#include "log.h"
#include "platform.h"
#include "rend-imp.h"
#include "report.h"
#include "sound-record.h"
#include "sound.h"
#include "threads.h"

namespace {

// Incremented before each use, so the first alert is number 2.
std::atomic<int> g_dialog_counter{1};

// Answers of the calling thread; each stays valid until the thread asks the same key again.
thread_local char t_desktop_width[16];
thread_local char t_desktop_height[16];
thread_local char t_date[32];
thread_local char t_timestamp[32];
// One byte longer than the program's id field, which may be filled to its last byte without a
// terminator.
thread_local char t_program_id[sizeof(KvProgram::id) + 1];
thread_local OwnedString t_features;
thread_local OwnedString t_zoom;

// Tests one bit, so on_gpu being nonzero through other bits does not count.
bool HasGpuData(const KvBitmap *bitmap) { return (bitmap->hw.on_gpu & KV_BITMAP_ON_GPU) != 0; }

// Four bytes a pixel, and 0 when no pixels are kept in system memory. The first factor is widened
// so that the product is taken in 64 bits.
int64_t SystemBytes(const KvBitmap *bitmap) {
    return bitmap->pixels != nullptr ? (int64_t)bitmap->width * 4 * bitmap->height : 0;
}

// Counts the texture's size, not the image's: a 100x60 image in a 128x64 texture takes 32768 bytes
// here, not 24000.
int64_t TextureBytes(const KvBitmap *bitmap) {
    return (int64_t)4 * bitmap->hw.texture_width * bitmap->hw.texture_height;
}

double KB(int64_t bytes) { return (double)bytes / 1024.0; }

// Key states take 32 bits, so the 64-bit sums are clamped on the way out. Without a core interface
// or its SetKeyState the value is dropped.
void SetKeyState(int key, int64_t value) {
    if (kv != nullptr && kv->SetKeyState != nullptr)
        kv->SetKeyState(key, KV_ClampToInt32(value));
}

// The test mode of the social and custom-dialog keys.
bool TestExtensionsOn() {
    // Without a program the test mode is off, developer mode or not.
    return KVI_GetProgram() != nullptr &&
           (KVI_HasFeature("TEST_EXTENSIONS") || KVI_IsDeveloperMode());
}

// Shows the alert a social dialog would have sent, from four parts separated by semicolons.
// Missing parts and a null parameter read as empty texts.
void CustomDialog(const char *parameter) {
    // data name;data detail;user message;image file name
    OwnedString parts[4];
    const char *p = parameter != nullptr ? parameter : "";
    // The first three parts end at a semicolon and the fourth takes the rest, further semicolons
    // included: "score;12;Hi;a.png" gives "score", "12", "Hi" and "a.png". With "score" alone, p
    // stays on the terminator after the first round and the other three come out empty.
    for (int i = 0; i < 4; i++) {
        const char *end = i < 3 ? strchr(p, ';') : nullptr;
        size_t length = end != nullptr ? (size_t)(end - p) : strlen(p);
        char *text = KV_StrAlloc((int)length);
        if (text != nullptr) {
            memcpy(text, p, length);
            text[length] = 0;
            parts[i] = text;
            KV_Free(text);
        } else {
            parts[i] = "";
        }
        // Now p is on the separator or on the terminator; stepping over the terminator would read
        // past the text.
        p += length;
        if (*p == ';')
            p++;
    }
    // Increment and read are one atomic step, so alerts from two threads get different numbers.
    // Both popups below show the same one.
    int number = ++g_dialog_counter;
    const char *image = parts[3].Get();
    if (image != nullptr && image[0] != 0 && kv != nullptr && kv->OpenFile != nullptr) {
        // The image is opened just to learn its size. One that cannot be opened is passed over
        // without a word, and one that is too large adds a popup but does not hold back the alert
        // itself.
        if (KvFileHandle *file = kv->OpenFile(image, "rb")) {
            if (file->size > (uint32_t)KV_CUSTOM_DIALOG_IMAGE_LIMIT)
                KVI_ReportPopup(KV_LOG_INFO,
                                "Game Alert #%d\n\nFile '%s' is too large! It can be max 160KB.",
                                number, image);
            kv->CloseFile(file);
        }
    }
    KVI_ReportPopup(
        KV_LOG_INFO,
        "Game Alert #%d\n\nUser message: '%s'\nData name: '%s'\nData detail: '%s'\nImage file "
        "name: '%s'\n",
        number, parts[2].Get(), parts[0].Get(), parts[1].Get(), image);
}

// A new program folder name becomes part of a host path: one plain folder name that fits the
// identity copy, nothing that climbs out of the developer folder.
bool IsValidProgramFolder(const char *name) {
    // A name as long as KV_IDENTITY_COPY_SIZE is refused too, as the copy needs a byte for its
    // terminator. Two dots in a row are refused anywhere, so "a..b" fails as well.
    if (name == nullptr || name[0] == 0 || strstr(name, "..") != nullptr ||
        strlen(name) >= (size_t)KV_IDENTITY_COPY_SIZE)
        return false;
    for (const char *c = name; *c != 0; c++) {
        // The slash is refused by itself, whatever KV_IsFileNameChar says of it, since it would
        // make two folders of one name.
        if (*c == '/' || !KV_IsFileNameChar(*c))
            return false;
    }
    return true;
}

// A refused name leaves the present folder and paths as they are, with a warning in the log.
void SwitchProgramBasePath(const char *parameter) {
    if (!IsValidProgramFolder(parameter)) {
        KVI_ReportLog(KV_LOG_WARNING, "SwitchProgramBasePath new path parameter invalid.");
        return;
    }
    snprintf(kv_state.title_folder, sizeof(kv_state.title_folder), "%s", parameter);
    KVFS_SetupPaths();
    if (kv_state.logging && kv != nullptr && kv->CreateDirectory != nullptr)
        kv->CreateDirectory("logs://");
}

// The check is left to KVFS_SetUserFolder. A refusal shows in the log alone: the caller gets null
// either way.
void SwitchUserDataPath(const char *parameter) {
    if (!KVFS_SetUserFolder(parameter))
        KVI_ReportLog(KV_LOG_WARNING, "SwitchUserDataPath new path parameter invalid.");
}

// Joins the program's and the variant's features, with a comma only when both have text: "A,B" and
// "C" give "A,B,C", "C" alone gives "C", and neither gives "". The result is held in t_features,
// which the thread's next call replaces.
const char *FeaturesText() {
    const char *features = KVI_GetFeatures();
    const char *variant = KVI_GetVariantFeatures();
    bool have_features = features != nullptr && features[0] != 0;
    bool have_variant = variant != nullptr && variant[0] != 0;
    t_features = have_features ? features : "";
    if (have_features && have_variant)
        t_features.Append(",");
    if (have_variant)
        t_features.Append(variant);
    return t_features.Get();
}

// Without a program the answer is the text "null", not a null pointer, so a caller must compare
// the text.
const char *ProgramId() {
    KvProgram *program = KVI_GetProgram();
    if (program == nullptr)
        return "null";
    // The length is bounded by the field because the id need not be terminated; the terminator is
    // added in the copy.
    size_t length = strnlen(program->id, sizeof(program->id));
    memcpy(t_program_id, program->id, length);
    t_program_id[length] = 0;
    return t_program_id;
}

// The core's own keys. True when the key was taken (its answer, possibly null, in *answer);
// false hands it on to the renderer.
bool CoreKey(const char *key, const char *parameter, const char **answer) {
    *answer = nullptr;
    if (KV_StrEqual(key, "Console_AddCommand")) {
        KVI_AddConsoleCommand(&kv_console, parameter);
        return true;
    }
    // EyeMode is the one parameter taken here; others under this key go on to the renderer.
    if (KV_StrEqual(key, "Renderer")) {
        if (!KV_StrEqual(parameter, "EyeMode"))
            return false;
        int32_t eye = KVI_GetCurrentEye();
        *answer = eye == 1 ? "Left" : eye == 2 ? "Right" : "Mono";
        return true;
    }
    if (KV_StrEqual(key, "ProgramInfo")) {
        // ControlInterfaces hands out the text held in kv_state itself, not a per-thread copy, so
        // it lasts only until that text is changed.
        if (KV_StrEqual(parameter, "ProgramId"))
            *answer = ProgramId();
        else if (KV_StrEqual(parameter, "Features"))
            *answer = FeaturesText();
        else if (KV_StrEqual(parameter, "ControlInterfaces"))
            *answer = kv_state.control_interfaces.Get();
        else
            return false;
        return true;
    }
    if (KV_StrEqual(key, "GetProductValue")) {
        *answer = KVI_GetProductValue(parameter);
        return true;
    }
    if (KV_StrEqual(key, "PlatformInfo")) {
        KvDeviceInfo *device = KVI_GetDeviceInfo();
        KvScreenInfo *screen = KVI_GetScreenInfo();
        if (KV_StrEqual(parameter, "DeviceModel")) {
            *answer = device->model;
        } else if (KV_StrEqual(parameter, "OSMajor") || KV_StrEqual(parameter, "OSMinor") ||
                   KV_StrEqual(parameter, "KorvaImp")) {
            // The popup tells the user, yet the key is not taken, so the renderer is still asked.
            KVI_ReportPopup(KV_LOG_WARNING, "PlatformInfo.%s is removed.", parameter);
            return false;
        } else if (KV_StrEqual(parameter, "UniqueId")) {
            *answer = device->unique_id;
        } else if (KV_StrEqual(parameter, "GPUDesc")) {
            *answer = device->gpu;
        } else if (KV_StrEqual(parameter, "CPUDesc")) {
            *answer = device->cpu;
        } else if (KV_StrEqual(parameter, "DesktopWidth")) {
            // Sixteen bytes hold any 32-bit number: the longest, -2147483648, takes 11 characters
            // and a terminator.
            snprintf(t_desktop_width, sizeof(t_desktop_width), "%d", screen->desktop_width);
            *answer = t_desktop_width;
        } else if (KV_StrEqual(parameter, "DesktopHeight")) {
            snprintf(t_desktop_height, sizeof(t_desktop_height), "%d", screen->desktop_height);
            *answer = t_desktop_height;
        } else if (KV_StrEqual(parameter, "PlatformId")) {
            *answer = KV_PlatformName(device->platform_id);
        } else if (KV_StrEqual(parameter, "ScreenSizeId")) {
            *answer = KV_SizeClassName(device->size_class);
        } else {
            // An unknown parameter is left to the renderer, unlike a known one whose answer
            // happens to be null.
            return false;
        }
        return true;
    }
    if (KV_StrEqual(key, "GetDate") || KV_StrEqual(key, "GetTimeStamp")) {
        KvDateTime now;
        // No date, no answer: the caller learns there is none.
        if (!KVI_GetLocalDateTime(&now))
            return true;
        // Month, day, hour and minute are padded to two digits, so texts of four-digit years sort
        // by time: 7 March 2031, 9:05 gives "2031-03-07" as the date and "2031-03-07:09-05" as the
        // time stamp.
        if (KV_StrEqual(key, "GetDate")) {
            snprintf(t_date, sizeof(t_date), "%d-%.2d-%.2d", now.year, now.month, now.day);
            *answer = t_date;
        } else {
            snprintf(t_timestamp, sizeof(t_timestamp), "%d-%.2d-%.2d:%.2d-%.2d", now.year,
                     now.month, now.day, now.hour, now.minute);
            *answer = t_timestamp;
        }
        return true;
    }
    if (KV_StrEqual(key, "Hacks")) {
        if (KV_StrEqual(parameter, "AllowAllResolutions"))
            KVI_SetAllowAllResolutions(true);
        // Not taken even when the setting was changed, so the renderer sees this key as well.
        return false;
    }
    if (KV_StrEqual(key, "UI")) {
        if (KV_StrEqual(parameter, "BeginKeyboardInput") ||
            KV_StrEqual(parameter, "EndKeyboardInput"))
            KVI_ReportPopup(KV_LOG_WARNING, "Unimplemented.");
        return false;
    }
    if (KV_StrEqual(key, "RefreshMemUsageEstimates")) {
        KVI_RefreshMemUsageEstimates();
        return true;
    }
    if (KV_StrEqual(key, "ListResourceUsage")) {
        KVI_ListResourceUsage();
        return true;
    }
    if (KV_StrEqual(key, "SwitchProgramBasePath")) {
        SwitchProgramBasePath(parameter);
        return true;
    }
    if (KV_StrEqual(key, "SwitchUserDataPath")) {
        SwitchUserDataPath(parameter);
        return true;
    }
    if (KV_StrEqual(key, "GetOverlayZoom")) {
        // %g drops trailing zeros: a zoom of 1 reads "1", one of 1.5 reads "1.5".
        t_zoom = OwnedString::Format("%g", (double)KVI_GetOverlayZoom());
        *answer = t_zoom.Get();
        return true;
    }
    // A null parameter puts the zoom back to 1.
    if (KV_StrEqual(key, "SetOverlayZoom")) {
        // The display refuses a zoom of 0 or less (a text that is no number reads as 0): pointer
        // positions are divided by it.
        KVI_SetOverlayZoom(parameter == nullptr ? 1.0f : KV_StrToFloat(parameter, 0.0f));
        return true;
    }
    return false;
}

} // namespace

// The entry point of every request. A null key gets null before anything is asked.
const char *KV_CallExtension(const char *key, const char *parameter) {
    if (key == nullptr)
        return nullptr;
    // A platform answer wins over the core's own keys. Null from the platform means "not mine", so
    // it cannot end a request with null as CoreKey can.
    if (const char *answer = KVI_PlatformExtension(key, parameter))
        return answer;
    if (TestExtensionsOn()) {
        if (KV_StrEqual(key, "GameCustomDialogSend"))
            CustomDialog(parameter); // never answers: the key goes on
        else if (KV_StrEqual(key, "Facebook_IsAvailable") ||
                 KV_StrEqual(key, "Twitter_IsAvailable") ||
                 KV_StrEqual(key, "_SinaWeibo_IsAvailable"))
            return "YES";
    }
    // CoreKey's result and its answer are kept apart: when GetDate finds no clock, the key is
    // taken with a null answer and the renderer is not asked.
    const char *answer = nullptr;
    if (CoreKey(key, parameter, &answer))
        return answer;
    // Input implementations would be asked after the renderer; this platform registers none.
    if (kv_state.rend_imp != nullptr && kv_state.renderer_ready)
        return kv_state.rend_imp->CallExtension(key, parameter);
    return nullptr;
}

// Sets one entry and leaves the rest of the table as it was; a null table is ignored.
void KVI_FillExtensionInterface(KvInterface *table) {
    if (table != nullptr)
        table->CallExtension = KV_CallExtension;
}

// Measures the image when image_size is true, otherwise the texture, at four bytes a pixel. Ten
// frames of 64x64 without an atlas give 10 * 4 * 4096 = 163840 bytes; with a 512x256 atlas the
// atlas alone counts, 524288 bytes. A null bitmap gives 0.
int32_t KVI_EstimateBitmapBytes(const KvBitmap *bitmap, bool image_size) {
    if (bitmap == nullptr)
        return 0;
    // Works in 64 bits, so that large sizes reach the clamp whole instead of overflowing before
    // it.
    auto size_of = [image_size](const KvBitmap *b) -> int64_t {
        return image_size ? (int64_t)b->image_width * b->image_height
                          : (int64_t)b->hw.texture_width * b->hw.texture_height;
    };
    if (bitmap->frame_count > 0 && bitmap->atlas != nullptr)
        return KV_ClampToInt32(4 * size_of(bitmap->atlas));
    // Without an atlas, frame_count surfaces of the bitmap's own size are counted.
    if (bitmap->frame_count > 0)
        return KV_ClampToInt32((int64_t)bitmap->frame_count * 4 * size_of(bitmap));
    return KV_ClampToInt32(4 * size_of(bitmap));
}

// Counts afresh from the slots on each call and keeps nothing between calls, so the key states are
// as old as the last refresh.
void KVI_RefreshMemUsageEstimates() {
    int64_t system = 0, gpu = 0, gpu_image = 0, sound = 0;
    for (int i = 0; i < KVI_GetBitmapSlotCount(); i++) {
        const KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        // An empty slot may be a null pointer or a record without a name; the loops over fonts and
        // sounds skip both as well.
        if (bitmap == nullptr || bitmap->name == nullptr)
            continue;
        system += SystemBytes(bitmap);
        if (HasGpuData(bitmap)) {
            gpu += KVI_EstimateBitmapBytes(bitmap, false);
            gpu_image += KVI_EstimateBitmapBytes(bitmap, true);
        }
    }
    for (int i = 0; i < KVI_GetFontSlotCount(); i++) {
        const KvFont *font = KVI_GetFontSlot(i);
        if (font == nullptr || font->name == nullptr)
            continue;
        // A font's atlas is a bitmap held inside the font record, so the same helpers measure it.
        const KvBitmap *atlas = &font->atlas;
        system += SystemBytes(atlas);
        if (HasGpuData(atlas)) {
            gpu += TextureBytes(atlas);
            gpu_image += (int64_t)atlas->width * 4 * atlas->height;
        }
    }
    for (int i = 0; i < KVI_GetSoundSlotCount(); i++) {
        const KvSound *record = KVI_GetSoundSlot(i);
        if (record == nullptr || record->name == nullptr)
            continue;
        // Larger sounds are taken to be music and left out. One of exactly the threshold still
        // counts, as in KVI_ListResourceUsage.
        if (record->sys_mem_bytes <= KV_MUSIC_SIZE_THRESHOLD)
            sound += record->sys_mem_bytes;
    }
    SetKeyState(KV_KEY_MEM_SYSTEM, system);
    SetKeyState(KV_KEY_MEM_GPU, gpu);
    SetKeyState(KV_KEY_MEM_GPU_IMAGE, gpu_image);
    SetKeyState(KV_KEY_MEM_SOUND, sound);
    // The image figure stays out of the total, because it measures the same GPU bitmaps a second
    // time, by image size.
    SetKeyState(KV_KEY_MEM_TOTAL, system + gpu + sound);
}

// Sorts in place, largest first, with count * count steps.
void KVI_SortResourceUsage(KvResourceUsage *lines, int count) {
    if (lines == nullptr)
        return;
    for (int i = 0; i < count; i++) {
        // The inner loop must start at 0: after round i the first i + 1 lines are in falling
        // order, and line i is swapped into its place among them. Sizes 1, 3, 2 stay as they are
        // in round 0, become 3, 1, 2 in round 1 and 3, 2, 1 in round 2. Starting at i + 1 with
        // this comparison would sort smallest first.
        for (int j = 0; j < count; j++) {
            if (i != j && lines[i].bytes > lines[j].bytes)
                SwapValues(lines[i], lines[j]);
        }
    }
}

// Prints the slots in use kind by kind, adding each to its kind's total and gathering lines for
// the ranking at the end.
void KVI_ListResourceUsage() {
    DynArray<KvResourceUsage> usage;
    KVI_ReportLog(KV_LOG_SYSTEM, "Listing Resource Usage.");

    KVI_ReportLog(KV_LOG_SYSTEM, "\nBitmaps:");
    int64_t bitmap_total = 0;
    for (int i = 0; i < KVI_GetBitmapSlotCount(); i++) {
        const KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        if (bitmap == nullptr || bitmap->name == nullptr)
            continue;
        int64_t system = SystemBytes(bitmap);
        int64_t gpu = 0;
        // The same choice of atlas, frames or single texture as in KVI_EstimateBitmapBytes, but
        // kept in 64 bits without a clamp.
        if (HasGpuData(bitmap)) {
            if (bitmap->frame_count > 0 && bitmap->atlas != nullptr)
                gpu = TextureBytes(bitmap->atlas);
            else if (bitmap->frame_count > 0)
                gpu = (int64_t)bitmap->frame_count * TextureBytes(bitmap);
            else
                gpu = TextureBytes(bitmap);
        }
        // Without pixels in system memory the shorter line is printed, which leaves sysmem out.
        if (system != 0)
            KVI_ReportPrint(
                "Bitmap #%.3d %dx%d '%s' refc=%d sysmem=%.1fKB gpumem=%.1fKB texture=%dx%d", i,
                bitmap->width, bitmap->height, bitmap->name, bitmap->ref_count, KB(system), KB(gpu),
                bitmap->hw.texture_width, bitmap->hw.texture_height);
        else
            KVI_ReportPrint("Bitmap #%.3d %dx%d '%s' refc=%d gpumem=%.1fKB  texture=%dx%d", i,
                            bitmap->width, bitmap->height, bitmap->name, bitmap->ref_count, KB(gpu),
                            bitmap->hw.texture_width, bitmap->hw.texture_height);
        // A bitmap without GPU data counts in the total but does not enter the ranking.
        if (HasGpuData(bitmap))
            usage.Add({bitmap->name, "GFX", KV_ClampToInt32(system + gpu), bitmap->width,
                       bitmap->height});
        bitmap_total += system + gpu;
    }

    KVI_ReportLog(KV_LOG_SYSTEM, "\nSounds:");
    int64_t sound_total = 0;
    for (int i = 0; i < KVI_GetSoundSlotCount(); i++) {
        const KvSound *record = KVI_GetSoundSlot(i);
        if (record == nullptr || record->name == nullptr)
            continue;
        KVI_ReportPrint("Sound #%.3d '%s' sysmem=%.1fKB", i, record->name,
                        KB(record->sys_mem_bytes));
        // The line above shows the real size; from here on music counts as 0 in the total and in
        // the ranking, where it sinks to the end.
        int64_t counted = record->sys_mem_bytes;
        if (record->sys_mem_bytes > KV_MUSIC_SIZE_THRESHOLD) {
            KVI_ReportPrint("Assuming Sound #%.3d '%s' is music and not counting its memory", i,
                            record->name);
            counted = 0;
        }
        sound_total += counted;
        // Sounds and fonts carry a width of 0, which picks the ranking line without dimensions
        // below.
        usage.Add({record->name, "SND", KV_ClampToInt32(counted), 0, 0});
    }

    KVI_ReportLog(KV_LOG_SYSTEM, "\nFonts:");
    int64_t font_total = 0;
    for (int i = 0; i < KVI_GetFontSlotCount(); i++) {
        const KvFont *font = KVI_GetFontSlot(i);
        if (font == nullptr || font->name == nullptr)
            continue;
        int64_t system = SystemBytes(&font->atlas);
        int64_t gpu = HasGpuData(&font->atlas) ? TextureBytes(&font->atlas) : 0;
        if (system != 0)
            KVI_ReportPrint("Font #%.3d '%s' sysmem=%.1fKB gpumem=%.1fKB ", i, font->name,
                            KB(system), KB(gpu));
        else
            KVI_ReportPrint("Font #%.3d '%s' gpumem=%.1fKB ", i, font->name, KB(gpu));
        usage.Add({font->name, "FNT", KV_ClampToInt32(system + gpu), 0, 0});
        font_total += system + gpu;
    }

    KVI_ReportLog(KV_LOG_SYSTEM, "Total %.1fKB allocated for bitmaps in (system+gpu) memory.",
                  KB(bitmap_total));
    KVI_ReportLog(KV_LOG_SYSTEM, "Total %.1fKB allocated for sounds in system memory.",
                  KB(sound_total));
    KVI_ReportLog(KV_LOG_SYSTEM, "Total %.1fKB allocated for fonts in (system+gpu) memory.",
                  KB(font_total));
    KVI_ReportLog(KV_LOG_SYSTEM, "Total %.1fKB allocated for all resources.",
                  KB(bitmap_total + sound_total + font_total));
    // The size of the structure itself, without memory its members point to.
    KVI_ReportLog(KV_LOG_SYSTEM, "KORVA state size is %.1fKB.", KB((int64_t)sizeof(KvState)));

    // Must come before the loop below, which simply prints the first lines.
    KVI_SortResourceUsage(usage.Data(), usage.Count());
    // With fewer entries than KV_RESOURCE_TOP_LINES, the heading names the number really shown.
    int shown = usage.Count() < KV_RESOURCE_TOP_LINES ? usage.Count() : KV_RESOURCE_TOP_LINES;
    KVI_ReportPrint("TOP%d Memory Hogs", shown);
    for (int i = 0; i < shown; i++) {
        const KvResourceUsage &line = usage[i];
        if (line.width != 0)
            KVI_ReportPrint("#%.3d %s %.0fKB %dx%d %s", i + 1, line.kind, KB(line.bytes),
                            line.width, line.height, line.name);
        else
            KVI_ReportPrint("#%.3d %s %.0fKB %s", i + 1, line.kind, KB(line.bytes), line.name);
    }
}

// Back to the starting value, so the next alert is number 2 again.
void KVI_ResetExtensionState() { g_dialog_counter = 1; }
