#include "config.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "bitmap.h"
#include "core-state.h"
#include "display.h"
#include "engine-database.h"
#include "file-system.h"
#include "file.h"
#include "korva-math.h"
#include "korva-names.h"
#include "korva-settings.h"
#include "korva-string.h"
#include "platform.h"

namespace {

const char *const kProgXml = "res://prog.xml";
const char *const kDeveloperXml = "res://developer.xml";

// Settings that are handed out through the getters at the end instead of through kv_state. A text
// stays null until a node supplies it, and the getters pass that on as a null pointer.
struct ConfigState {
    OwnedString features;
    OwnedString variant_features;
    OwnedString supported_resolutions;
    OwnedString build_variant_name;
    OwnedString sound_imp_name;
    OwnedString rend_imp_name;
    OwnedString input_imp_names[KV_MAX_INPUT_IMPS];
    bool print_reference_counts = false;
};

ConfigState config;

// Program record texts must stay terminated inside their arrays; a longer value is cut.
void CopyIdentityField(char *field, int size, const char *value, const char *key) {
    int length = KV_StrLength(value);
    // size counts the terminator, so a field of 64 bytes takes at most 63 characters; a value of
    // exactly 64 is already cut.
    if (length >= size) {
        if (kv && kv->Log)
            kv->Log(KV_LOG_WARNING,
                    "KVI_ReadProgramConfig: '%s' is longer than %d characters; cut to fit.", key,
                    size - 1);
        length = size - 1;
    }
    memcpy(field, value, (size_t)length);
    field[length] = 0;
}

// Looks at the first character alone: "1", "true" and "10" are true, while "True", "yes", an empty
// text and null are false.
bool ReadBool(const char *value) { return value && (value[0] == '1' || value[0] == 't'); }

// "1024x768": each side its number, 0 when there is none.
void ReadSize(const char *value, int32_t *width, int32_t *height) {
    *width = 0;
    *height = 0;
    // Both sides are zeroed before this test, so a caller may pass uninitialised variables and
    // still gets 0 by 0 for null or for a text without an 'x'.
    const char *x = value ? strchr(value, 'x') : nullptr;
    if (!x)
        return;
    *width = KV_StrToInt(value, 0);
    *height = KV_StrToInt(x + 1, 0);
}

// A value that ends with ".dll" somewhere keeps it; otherwise it is appended, as the
// implementation names of every platform are spelled.
OwnedString WithDllSuffix(const char *value) {
    // "si_bass" becomes "si_bass.dll", and "si_bass.dll" passes through unchanged.
    OwnedString name(value);
    if (!name.Contains(".dll"))
        name.Append(".dll");
    return name;
}

// Stores the locale as written, and for "auto" replaces it with the lowercased answer of the
// GetLanguage extension. Without the extension, or when it gives no answer, the text "auto" itself
// stays.
void SetLocale(KvProgram *program, const char *value) {
    kv_state.locale = value;
    if (KV_StrEqual(value, "auto") && kv && kv->CallExtension) {
        const char *language = kv->CallExtension("GetLanguage", nullptr);
        if (language) {
            OwnedString lower(language);
            for (char *c = lower.Get(); c && *c; ++c)
                *c = KV_ToLowerAscii(*c);
            kv_state.locale = lower;
        }
    }
    // Taken last, because the branch above may have assigned kv_state.locale a second time; a
    // pointer fetched earlier could refer to the replaced text.
    program->parms.locale = kv_state.locale.Get();
}

// Turns a frame rate limit into the shortest time per frame. The divisor is two above the wanted
// rate, so the wait comes out slightly short: 60 gives 1000 / 62 = 16.13, stored as 16 ms, and 30
// gives 1000 / 32 = 31.25, stored as 31 ms.
void SetMinFrameTime(KvProgram *program, const char *value) {
    float fps = KV_StrToFloat(value, 0.0f);
    // A limit of -2 divides by zero here and yields infinity, which the test below refuses. That
    // test has to come before the cast, since converting a float that does not fit into int32_t is
    // undefined.
    float frame_ms = 1000.0f / (fps + 2.0f);
    // A time the limiter cannot wait (negative, endless or not a number) is refused.
    if (!std::isfinite(frame_ms) || frame_ms < 0.0f || frame_ms > 1000000.0f) {
        if (kv && kv->Log)
            kv->Log(KV_LOG_WARNING, "KVI_ReadProgramConfig: fps_limit '%s' ignored.", value);
        return;
    }
    program->parms.min_frame_ms = (int32_t)frame_ms;
}

// Keys that APPLICATION and the build variant share.
void ReadSharedKey(KvProgram *program, const char *key, const char *value) {
    if (KV_StrEqual(key, KV_SETTING_NAME))
        CopyIdentityField(program->title, (int)sizeof(program->title), value, key);
    else if (KV_StrEqual(key, KV_SETTING_DEVELOPER))
        CopyIdentityField(program->developer_name, (int)sizeof(program->developer_name), value,
                          key);
    else if (KV_StrEqual(key, KV_SETTING_VERSION))
        CopyIdentityField(program->version, (int)sizeof(program->version), value, key);
    else if (KV_StrEqual(key, KV_SETTING_LOCALE))
        SetLocale(program, value);
    else if (KV_StrEqual(key, KV_SETTING_CONTROL_INTERFACES))
        kv_state.control_interfaces = value;
    else if (KV_StrEqual(key, KV_SETTING_REFERENCE_RESOLUTION))
        ReadSize(value, &program->parms.reference_width, &program->parms.reference_height);
    else if (KV_StrEqual(key, KV_SETTING_MANIFEST))
        KVI_AddBitmapManifests(value);
}

// Walks a fixed table of keys, so values are applied in the table's order and not in the order of
// the file. An absent attribute leaves the earlier value alone. A new key needs an entry in the
// table as well as a branch here or in ReadSharedKey.
void ReadApplication(KvProgram *program, const EngineDataNode *node) {
    static const char *const keys[] = {KV_SETTING_PROGRAM_ID,
                                       KV_SETTING_NAME,
                                       KV_SETTING_DEVELOPER,
                                       KV_SETTING_VERSION,
                                       KV_SETTING_LOCALE,
                                       KV_SETTING_FPS_LIMIT,
                                       KV_SETTING_FEATURES,
                                       KV_SETTING_CONTROL_INTERFACES,
                                       KV_SETTING_REFERENCE_RESOLUTION,
                                       KV_SETTING_PACKAGES,
                                       KV_SETTING_MANIFEST};
    for (const char *key : keys) {
        const char *value = node->GetAttribute(key);
        if (!value)
            continue;
        if (KV_StrEqual(key, KV_SETTING_PROGRAM_ID))
            CopyIdentityField(program->id, (int)sizeof(program->id), value, key);
        else if (KV_StrEqual(key, KV_SETTING_FPS_LIMIT))
            SetMinFrameTime(program, value);
        else if (KV_StrEqual(key, KV_SETTING_FEATURES))
            config.features = value;
        else if (KV_StrEqual(key, KV_SETTING_PACKAGES))
            kv_state.packages = value;
        else
            ReadSharedKey(program, key, value);
    }
}

// Extends the comma-separated list that ReadApplication assigns: "A" followed by "B" gives "A,B".
// Since ReadApplication replaces the whole list, it must run before anything is appended.
void AppendFeature(const char *word) {
    if (config.features.IsEmpty()) {
        config.features = word;
    } else {
        config.features.Append(",");
        config.features.Append(word);
    }
}

// The tests run in a fixed order and the first word found wins, wherever it stands in the text:
// "ERROR,WARNING" gives the warning level. A text with none of the words gives the info level.
int VerboseLevel(const char *words) {
    if (KV_StrContains(words, "INFO"))
        return KV_LOG_INFO;
    if (KV_StrContains(words, "WARNING"))
        return KV_LOG_WARNING;
    if (KV_StrContains(words, "ERROR"))
        return KV_LOG_ERROR;
    if (KV_StrContains(words, "SYSTEM"))
        return KV_LOG_SYSTEM;
    return KV_LOG_INFO;
}

// Whole mebibytes, 0 for no limit; anything else keeps the default.
int32_t ReadLogLimit(const char *value) {
    char *end = nullptr;
    long megabytes = strtol(value, &end, 10);
    // Refuses a text without digits, one with anything after the number such as "4MB", and values
    // outside 0 to 1048576. A number too big for long comes back from strtol as its largest or
    // smallest value; the largest exceeds the upper bound where long is wider than 32 bits and
    // here too at 32 bits, so the cast below always fits.
    if (end == value || *end != 0 || megabytes < 0 || megabytes > 1024 * 1024) {
        KVI_PlatformLogLine("ReadDeveloper: logging_limit_mb is not a whole number of MB from 0 "
                            "on; the limit stays 4 MB.");
        return KV_DEFAULT_LOGGING_LIMIT_MB;
    }
    return (int32_t)megabytes;
}

// Applies the developer node over what the application node left. Attributes that are absent
// change nothing, except that the console toggle key is first put back to its default.
void ReadDeveloper(const EngineDataNode *node) {
    kv_state.console_toggle_key = KV_DEFAULT_CONSOLE_TOGGLE_KEY;
    const char *value;
    if ((value = node->GetAttribute(KV_SETTING_DEVELOPER_MODE))) {
        kv_state.developer_mode = ReadBool(value);
        if (kv_state.developer_mode) {
            // A default for developer mode: ReadVariant runs later and replaces it when the
            // variant names its own sound implementation.
            config.sound_imp_name = "si_bass.dll";
            // As a feature word this can be tested like any other, so a package entry with the
            // condition "feature=DEVELOPER_MODE" depends on the mode.
            AppendFeature("DEVELOPER_MODE");
        }
    }
    if ((value = node->GetAttribute(KV_SETTING_LOGGING)))
        kv_state.logging = ReadBool(value);
    if ((value = node->GetAttribute(KV_SETTING_LOGGING_LIMIT_MB)))
        kv_state.logging_limit_mb = ReadLogLimit(value);
    if ((value = node->GetAttribute(KV_SETTING_LOGGING_VERBOSE_LEVEL)))
        kv_state.verbose_level = VerboseLevel(value);
    if ((value = node->GetAttribute(KV_SETTING_CONSOLE)))
        kv_state.console = ReadBool(value);
    // Appended and not assigned, so the features of the application node remain in force beside
    // those of the developer node.
    if ((value = node->GetAttribute(KV_SETTING_FEATURES)))
        AppendFeature(value);
    if ((value = node->GetAttribute(KV_SETTING_CONSOLE_TOGGLE_KEY)))
        kv_state.console_toggle_key = KeyNameToCode(value);
}

// The developer node of developer.xml replaces the one of prog.xml whole.
const EngineDataNode *FindDeveloperNode(KV_DataMan *prog) {
    if (KVFS_FileExists(kDeveloperXml)) {
        EngineDataArray *parameters =
            KVI_GetDataMan(nullptr, kDeveloperXml)->GetArray("PARAMETERS");
        const EngineDataNode *node =
            parameters ? parameters->GetNode(KV_SETTING_NODE_DEVELOPER) : nullptr;
        // A developer.xml without this node does not switch the settings off; the search goes on
        // in prog.xml.
        if (node)
            return node;
    }
    EngineDataArray *parameters = prog->GetArray("PARAMETERS");
    return parameters ? parameters->GetNode(KV_SETTING_NODE_DEVELOPER) : nullptr;
}

// Goes through all variants of the file, not just the one for the current platform, and shows one
// message box per finding, so that a developer learns about the others too.
void CheckDeprecatedVariants(EngineDataArray *variants) {
    for (int i = 0; i < variants->GetNodeCount(); ++i) {
        const EngineDataNode *node = variants->GetNodeByIndex(i);
        if (KV_StrEqual(node->GetId(), "METRO"))
            KVI_PlatformMessageBox(KV_LOG_WARNING,
                                   "Deprecated variant id METRO found in prog.xml. Replace it "
                                   "with WINDOWS_RT.");
        static const char *const deprecated[] = {
            KV_SETTING_PROGRAM_LIBRARY, KV_SETTING_MUSIC_FORMAT, KV_SETTING_SOUND_FX_FORMAT};
        for (const char *key : deprecated) {
            if (!node->GetAttribute(key))
                continue;
            OwnedString text =
                OwnedString::Format("Deprecated parm '%s' in prog.xml. Remove it.", key);
            KVI_PlatformMessageBox(KV_LOG_WARNING, text.Get());
        }
    }
}

// music_format and sound_fx_format name a package of another audio format than the platform's
// standard one; kept for old prog.xml files, with a notice how to move to addon_packages.
void ReadAudioPackage(const char *variant, const char *value, const char *key, const char *kind,
                      const char *prefix, const char *standard, OwnedString *package) {
    // The usual case: without the old attribute the package is the prefix plus the platform's
    // standard format, and no notice appears.
    if (!value) {
        *package = OwnedString::Format("%s%s", prefix, standard);
        return;
    }
    OwnedString text;
    if (KV_StrEqual(value, standard))
        text = OwnedString::Format(
            "prog.xml:%s defines deprecated '%s' parameter '%s'. Just remove it.\n\nThis platform "
            "always uses %s format '%s'.\n\nSee KORVA/docs/audio-formats-per-platform.txt for "
            "more info.",
            variant, key, value, kind, standard);
    else
        text = OwnedString::Format(
            "prog.xml:%s defines deprecated '%s' parameter '%s' but the value differs from "
            "platform standard ('%s'). To fix the issue:\n1) Remove '%s' from prog.xml for this "
            "variant, and\n2) Add %s%s to addon_packages.\n\nSee "
            "KORVA/docs/audio-formats-per-platform.txt for more info.",
            variant, key, value, standard, key, prefix, value);
    // Shown before the value is shortened below, so the notice quotes it exactly as prog.xml has
    // it.
    KVI_PlatformMessageBox(KV_LOG_WARNING, text.Get());
    // Steps over the six characters of "@open:", so "@open:ogg" with the prefix "data-music-" ends
    // up as the package "data-music-ogg".
    if (KV_StrContains(value, "@open:") && KV_StrLength(value) >= 6)
        value += 6;
    char name[512];
    snprintf(name, sizeof(name), "%s%s", prefix, value);
    *package = name;
}

// Applies the chosen build variant over the application and developer settings. Attributes it
// lacks mostly leave the earlier value, but the renderer, the resolutions and the two audio
// packages fall back to defaults, so those are set after this call in either case.
void ReadVariant(KvProgram *program, const EngineDataNode *node) {
    const char *variant = node->GetId();
    const char *value;
    static const char *const identity[] = {KV_SETTING_NAME, KV_SETTING_DEVELOPER,
                                           KV_SETTING_VERSION};
    for (const char *key : identity)
        if ((value = node->GetAttribute(key)))
            ReadSharedKey(program, key, value);

    value = node->GetAttribute(KV_SETTING_RENDERER_IMPLEMENTATION);
    config.rend_imp_name =
        value ? WithDllSuffix(value) : OwnedString(KV_DEFAULT_RENDERER_IMPLEMENTATION);
    // Has to follow the assignment above, so that KVI_GetRendImpName already answers with this
    // variant's renderer when the implementation is created.
    KVI_CreateRendImpOnce();

    if ((value = node->GetAttribute(KV_SETTING_INPUT_IMPLEMENTATIONS))) {
        config.input_imp_names[0] = WithDllSuffix(value);
    } else if (node->GetAttribute(KV_SETTING_INPUT_IMPLEMENTATION)) {
        if (kv && kv->Popup)
            kv->Popup(KV_LOG_WARNING,
                      "In prog.xml parameter input_implementation is not in use: use "
                      "input_implementations instead (note the s).");
    }
    static const char *const shared[] = {KV_SETTING_REFERENCE_RESOLUTION, KV_SETTING_LOCALE};
    for (const char *key : shared)
        if ((value = node->GetAttribute(key)))
            ReadSharedKey(program, key, value);

    value = node->GetAttribute(KV_SETTING_RESOLUTIONS);
    config.supported_resolutions = value ? value : KV_DEFAULT_RESOLUTIONS;
    if (kv && kv->Print)
        kv->Print("Supported resolutions: '%s'.", config.supported_resolutions.Get());

    // Kept apart from config.features, so the variant's list does not replace the application's;
    // KVI_HasFeature searches both.
    if ((value = node->GetAttribute(KV_SETTING_FEATURES)))
        config.variant_features = value;
    if ((value = node->GetAttribute(KV_SETTING_CONTROL_INTERFACES)))
        ReadSharedKey(program, KV_SETTING_CONTROL_INTERFACES, value);

    int platform = KVI_GetDeviceInfo()->platform_id;
    ReadAudioPackage(variant, node->GetAttribute(KV_SETTING_MUSIC_FORMAT), KV_SETTING_MUSIC_FORMAT,
                     "music", "data-music-", KV_DefaultMusicFormat(platform),
                     &kv_state.music_package);
    ReadAudioPackage(variant, node->GetAttribute(KV_SETTING_SOUND_FX_FORMAT),
                     KV_SETTING_SOUND_FX_FORMAT, "sound effect", "data-sfx-",
                     KV_DefaultSoundFormat(platform), &kv_state.sfx_package);

    if ((value = node->GetAttribute(KV_SETTING_ADDON_PACKAGES)))
        kv_state.addon_packages = value;
    if ((value = node->GetAttribute(KV_SETTING_SOUND_IMPLEMENTATION)))
        config.sound_imp_name = WithDllSuffix(value);
    if ((value = node->GetAttribute(KV_SETTING_MANIFEST)))
        KVI_AddBitmapManifests(value);
}

// One side of a "res" condition: '*' holds for any size.
bool CompareSide(const char *side, int actual, int comparison) {
    if (side[0] == '*')
        return true;
    int wanted = KV_StrToInt(side, 0);
    if (comparison > 0)
        return actual >= wanted;
    if (comparison < 0)
        return actual <= wanted;
    return actual == wanted;
}

// Tests a condition such as "res>=1280x720", where both sides must hold: 1920x1080 passes, while
// 1920x600 fails on the height. With '*' for a side, as in "res>=*x720", the height alone decides.
// The text must begin with "res", because its first three characters are skipped unchecked.
bool ResConditionHolds(const char *condition, int width, int height) {
    const char *rest = condition + 3;
    int comparison = 0;
    // The two-character operators are tried before the single ones; otherwise ">=" would be taken
    // for '>' and the number would begin with '='. With no operator at all, as in "res1280x720",
    // the sizes must be equal.
    if (KV_StrStartsWith(rest, "==")) {
        rest += 2;
    } else if (KV_StrStartsWith(rest, ">=")) {
        comparison = 1;
        rest += 2;
    } else if (KV_StrStartsWith(rest, "<=")) {
        comparison = -1;
        rest += 2;
    } else if (rest[0] == '=') {
        rest += 1;
    } else if (rest[0] == '>' || rest[0] == '<') {
        if (kv && kv->Popup)
            kv->Popup(KV_LOG_WARNING,
                      "prog.xml: res comparison needs to be ==, >=, or <=. '%s' is not supported.",
                      condition);
        // After the notice the condition is still evaluated, with '>' treated as ">=" and '<' as
        // "<=".
        comparison = rest[0] == '>' ? 1 : -1;
        rest += 1;
    }
    const char *x = strchr(rest, 'x');
    if (!x)
        return false;
    return CompareSide(rest, width, comparison) && CompareSide(x + 1, height, comparison);
}

// Each entry of a package list that is read: the first KV_PACKAGE_LIST_MAX_ENTRIES positions,
// entries of one character or none skipped; a list of KV_PACKAGE_LIST_MAX_LENGTH characters or
// more is not read at all. The walk stops when visit answers false, and so answers false.
template <class Visit> bool ForEachPackageEntry(const char *list, Visit visit) {
    // True means that no visitor objected, so a null list counts as success.
    if (!list || KV_StrLength(list) >= KV_PACKAGE_LIST_MAX_LENGTH)
        return true;
    int count = KV_StrCountTokens(list, ",");
    if (count > KV_PACKAGE_LIST_MAX_ENTRIES)
        count = KV_PACKAGE_LIST_MAX_ENTRIES;
    for (int i = 0; i < count; ++i) {
        // A list that gets here is shorter than this buffer, so any of its tokens fits. The buffer
        // lives for one round of the loop, and a visitor must copy whatever it wants to keep of
        // the entry.
        char buffer[KV_PACKAGE_LIST_MAX_LENGTH];
        const char *entry = KV_StrGetToken(buffer, (int)sizeof(buffer), list, ",", i);
        if (entry && KV_StrLength(entry) > 1 && !visit(entry))
            return false;
    }
    return true;
}

// Adds one entry, either a plain name or '@condition:name'. From "@res>=1280x720:data-hd" the
// condition is "res>=1280x720" and the name "data-hd". An entry with '@' but no colon is skipped
// silently.
void AddPackageEntry(const char *entry, bool add_first) {
    if (entry[0] != '@') {
        if (KV_StrLength(entry) > 1)
            KVI_AddPackageSearchPath(entry, add_first);
        return;
    }
    const char *colon = strchr(entry + 1, ':');
    if (!colon)
        return;
    int length = (int)(colon - (entry + 1));
    // Must be tested before the copy: the array below has room for exactly this many characters
    // and the terminator.
    if (length > KV_PACKAGE_CONDITION_MAX_LENGTH) {
        if (kv && kv->Log)
            kv->Log(KV_LOG_WARNING,
                    "KVI_AddPackageSearchPaths: condition of '%s' is longer than %d characters; "
                    "entry skipped.",
                    entry, KV_PACKAGE_CONDITION_MAX_LENGTH);
        return;
    }
    char condition[KV_PACKAGE_CONDITION_MAX_LENGTH + 1];
    memcpy(condition, entry + 1, (size_t)length);
    condition[length] = 0;
    const char *name = colon + 1;
    if (KV_StrLength(name) > 1 && KVI_PackageConditionHolds(condition))
        KVI_AddPackageSearchPath(name, add_first);
}

// Gives callers a plain null pointer for a text that was never set, whatever Get() returns in that
// case.
const char *TextOrNull(const OwnedString &text) { return text.IsNull() ? nullptr : text.Get(); }

// Popups are silent this early and the log is not open yet (its settings are in this very
// file), so a prog.xml that cannot be read is explained on the platform's message box, with the
// line where reading broke off, as a missing build variant is.
bool CheckProgXmlWasRead(const KV_DataMan *prog) {
    const char *problem = prog->GetLoadProblem();
    // A file that parses without a problem still fails when it holds no arrays, as there would be
    // nothing to configure from.
    if (problem == nullptr && prog->GetArrayCount() > 0)
        return true;
    OwnedString text;
    if (problem == nullptr)
        text = OwnedString::Format("Cannot read %s: it holds no arrays.", kProgXml);
    else if (prog->GetLoadProblemLine() > 0)
        text = OwnedString::Format("Cannot read %s: %s on line %d.", kProgXml, problem,
                                   prog->GetLoadProblemLine());
    else
        text = OwnedString::Format("Cannot read %s: %s.", kProgXml, problem);
    if (kv && kv->Popup)
        kv->Popup(KV_LOG_ERROR, "%s", text.Get());
    KVI_PlatformMessageBox(KV_LOG_ERROR, text.Get());
    return false;
}

// What is wrong with one of the program's own packages (res://<name>.pak), or null when it can
// be read. A developer's tree may hold the loose folder instead of the package.
const char *PackageProblem(const char *name) {
    OwnedString path = OwnedString::Format("res://%s.pak", name);
    char native[KVFS_MAX_PATH + 1];
    struct stat status;
    // Anything but a regular file counts as missing, even a folder whose name ends in .pak. The
    // loose folder is accepted in developer mode alone, so kv_state.developer_mode must have been
    // read by now.
    if (!KVFS_MakeNativePath(path.Get(), native, (int)sizeof(native)) ||
        stat(native, &status) != 0 || !S_ISREG(status.st_mode)) {
        OwnedString folder = OwnedString::Format("res://%s", name);
        bool loose = kv_state.developer_mode &&
                     KVFS_MakeNativePath(folder.Get(), native, (int)sizeof(native)) &&
                     stat(native, &status) == 0 && S_ISDIR(status.st_mode);
        return loose ? nullptr : "is missing";
    }
    // Tested before the package is opened, so that an empty file gets its own wording and is not
    // reported as damaged.
    if (status.st_size == 0)
        return "is empty";
    int members = 0;
    kvFileOpener *packages = KVFS_GetPackageOpener();
    // The lambda captures nothing and reaches the counter through the user pointer, which is the
    // address of members passed below.
    KvPackageMemberVisitor count = [](const char *, void *user) { ++*(int *)user; };
    if (!packages || !packages->VisitPackageMembers(path.Get(), count, &members))
        return "is damaged (cut short, or not a package)";
    return members > 0 ? nullptr : "holds no files";
}

} // namespace

// Checks the unconditional entries of kv_state.packages and stops at the first bad one, so the
// player sees a single message box. Addon, audio and developer packages are not looked at. Returns
// true when nothing is wrong, which includes an unset list.
bool KVI_CheckProgramPackages() {
    return ForEachPackageEntry(TextOrNull(kv_state.packages), [](const char *entry) {
        // Conditional entries are variants of the data for some sizes or features.
        if (entry[0] == '@')
            return true;
        OwnedString name(entry);
        // PackageProblem and the message both append ".pak" themselves, so a name written with the
        // extension would otherwise get it twice.
        name.Replace(".pak", "");
        const char *problem = PackageProblem(name.Get());
        if (!problem)
            return true;
        char folder[KVFS_MAX_PATH + 1];
        if (!KVFS_MakeNativePath("res://", folder, (int)sizeof(folder)))
            snprintf(folder, sizeof(folder), "res://");
        size_t length = strlen(folder);
        // Drops the closing slash for the message; the length test keeps a bare "/" from becoming
        // an empty text.
        if (length > 1 && folder[length - 1] == '/')
            folder[length - 1] = 0;
        KvProgram *program = KVI_GetProgram();
        const char *title = program && program->title[0] ? program->title : "The game";
        OwnedString text = OwnedString::Format(
            "%s cannot start: its data package %s.pak %s.\nIt was looked for in the folder "
            "'%s'.\nReinstalling the game brings it back.",
            title, name.Get(), problem, folder);
        if (kv && kv->Log)
            kv->Log(KV_LOG_ERROR, "KVI_CheckProgramPackages: %s", text.Get());
        KVI_PlatformMessageBox(KV_LOG_ERROR, text.Get());
        return false;
    });
}

// Puts the config object back to its unread state; kv_state and the program record are not
// touched. Reading again without this would keep values that the new file no longer sets, and
// could append the developer features to the old list.
void KVI_ResetConfigState() {
    config.features.Set(nullptr);
    config.variant_features.Set(nullptr);
    config.supported_resolutions.Set(nullptr);
    config.build_variant_name.Set(nullptr);
    config.sound_imp_name.Set(nullptr);
    config.rend_imp_name.Set(nullptr);
    for (OwnedString &name : config.input_imp_names)
        name.Set(nullptr);
    config.print_reference_counts = false;
}

// Loads the whole configuration. Returns false when there is no program record, when prog.xml does
// not exist, or when it could not be read completely; in the last case the readable part has been
// applied all the same. A missing variant for the platform ends the process instead of returning.
bool KVI_ReadProgramConfig() {
    kv_state.byte_order = KV_GetByteOrder();
    KvProgram *program = KVI_GetProgram();
    if (!program)
        return false;
    if (!KVFS_FileExists(kProgXml)) {
        KVI_PlatformMessageBox(KV_LOG_ERROR,
                               "Cannot find prog.xml. It should be located in res://.");
        return false;
    }
    KV_DataMan *prog = KVI_GetDataMan(nullptr, kProgXml);
    // What could be read is still used: a file cut after its last array configures the game.
    bool read_whole = CheckProgXmlWasRead(prog);

    const KvDeviceInfo *device = KVI_GetDeviceInfo();
    const char *platform_name = KV_PlatformName(device->platform_id);
    OwnedString sized_id =
        OwnedString::Format("%s/%s", platform_name, KV_SizeClassName(device->size_class));

    EngineDataArray *parameters = prog->GetArray("PARAMETERS");
    const EngineDataNode *developer = nullptr;
    if (parameters) {
        const EngineDataNode *application = parameters->GetNode(KV_SETTING_NODE_APPLICATION);
        if (application)
            ReadApplication(program, application);
        // Comes after the application node, whose feature list it extends, and before the
        // variants, because developer_mode decides whether they are checked for deprecated
        // settings.
        developer = FindDeveloperNode(prog);
        if (developer)
            ReadDeveloper(developer);
    }

    EngineDataArray *variants = prog->GetArray("VARIANTS");
    if (variants) {
        if (kv_state.developer_mode)
            CheckDeprecatedVariants(variants);
        // The more specific id is tried first: platform and size class joined by a slash, then the
        // platform name alone. A variant for one size class therefore replaces the general one and
        // is not merged with it.
        const EngineDataNode *node = variants->GetNode(sized_id.Get());
        if (!node)
            node = variants->GetNode(platform_name);
        if (!node) {
            char text[512];
            snprintf(text, sizeof(text),
                     "No build variant found for current platform id '%s'.\n\nUse "
                     "force_variant to use another platform for development purposes.",
                     platform_name);
            if (kv && kv->Popup)
                kv->Popup(KV_LOG_ERROR, "%s", text);
            // Popups are silent this early, and the process ends here: the platform's message
            // box is the one place a player can still see why.
            KVI_PlatformMessageBox(KV_LOG_ERROR, text);
            exit(-1);
        }
        // Stores the id that was actually found, with or without the size class, so that
        // KVI_GetProductValue can fetch the same node again.
        config.build_variant_name = node->GetId();
        ReadVariant(program, node);
    }

    // Outside developer mode the attribute is ignored, even if the node is present.
    if (kv_state.developer_mode && developer) {
        const char *value = developer->GetAttribute(KV_SETTING_DEVELOPER_PACKAGES);
        if (value)
            kv_state.developer_packages = value;
    }
    return read_whole;
}

bool KVI_HasFeature(const char *name) {
    return KV_StrHasWord(TextOrNull(config.features), name) ||
           KV_StrHasWord(TextOrNull(config.variant_features), name);
}

// Looks an attribute up by name directly in prog.xml, so it also serves keys that the reading code
// does not know. The chosen variant's value wins over the application node's. Until a variant has
// been chosen, or after KVI_ResetConfigState, the variant step is passed over.
const char *KVI_GetProductValue(const char *name) {
    if (!name)
        return nullptr;
    KV_DataMan *prog = KVI_GetDataMan(nullptr, kProgXml);
    EngineDataArray *variants = prog->GetArray("VARIANTS");
    if (!variants)
        return nullptr;
    const EngineDataNode *variant = config.build_variant_name.IsNull()
                                        ? nullptr
                                        : variants->GetNode(config.build_variant_name.Get());
    const char *value = variant ? variant->GetAttribute(name) : nullptr;
    if (value)
        return value;
    return prog->GetValue("PARAMETERS", KV_SETTING_NODE_APPLICATION, name);
}

// Evaluates the condition part of a package entry: "resolution", "res", "feature=" or the word
// "open", which holds at all times. Any other text is false, so an unknown condition leaves its
// package out. Sizes come from the program's parms and count as 0 by 0 without a program, which
// makes a condition like "res<=800x600" true.
bool KVI_PackageConditionHolds(const char *condition) {
    if (!condition)
        return false;
    KvProgram *program = KVI_GetProgram();
    int width = program ? program->parms.width : 0;
    int height = program ? program->parms.height : 0;
    // Must be tested before "res", which is a prefix of it; in the other order
    // "resolution=1024x768" would go to ResConditionHolds and be misread.
    if (KV_StrStartsWith(condition, "resolution")) {
        const char *size = condition + 10;
        if (size[0] == '=')
            ++size;
        int32_t w, h;
        ReadSize(size, &w, &h);
        return KV_ResolutionMatches(w, h, width, height);
    }
    if (KV_StrStartsWith(condition, "res"))
        return ResConditionHolds(condition, width, height);
    if (KV_StrStartsWith(condition, "feature="))
        return KVI_HasFeature(condition + 8);
    return KV_StrEqual(condition, "open");
}

void KVI_AddPackageSearchPaths(const char *list, bool add_first) {
    ForEachPackageEntry(list, [add_first](const char *entry) {
        AddPackageEntry(entry, add_first);
        // Going on regardless means that a skipped entry does not keep the ones after it from
        // being added.
        return true;
    });
}

// Adds one package by its bare name. Does nothing while kv or one of the two functions it needs is
// not set.
void KVI_AddPackageSearchPath(const char *name, bool add_first) {
    if (!name || !kv || !kv->AddSearchPath || !kv->GetPath)
        return;
    OwnedString package(name);
    if (package.Contains(".pak")) {
        if (kv->Popup)
            kv->Popup(KV_LOG_WARNING, "Adding search path with .pak extension! Remove it from '%s'",
                      name);
        package.Replace(".pak", "");
    }
    // The name is passed as an argument to "%s" and not as the format, so a percent sign in it
    // stays plain text.
    kv->AddSearchPath(kv->GetPath(KV_PATH_RES, "%s", package.Get()), add_first);
}

// Call this once the program's size and the features are settled, as conditions are evaluated now
// and not when a file is looked up. The order of the calls is significant: four lists are added
// with add_first set, the developer packages without it.
void KVI_AddAllPackageSearchPaths() {
    KVI_AddPackageSearchPaths(TextOrNull(kv_state.packages), true);
    KVI_AddPackageSearchPaths(TextOrNull(kv_state.addon_packages), true);
    KVI_AddPackageSearchPaths(TextOrNull(kv_state.sfx_package), true);
    KVI_AddPackageSearchPaths(TextOrNull(kv_state.music_package), true);
    KVI_AddPackageSearchPaths(TextOrNull(kv_state.developer_packages), false);
}

// These getters hand out pointers to text that config owns. A caller must not free them, nor hold
// on to them across KVI_ResetConfigState or another read of the configuration.
const char *KVI_GetFeatures() { return TextOrNull(config.features); }
const char *KVI_GetVariantFeatures() { return TextOrNull(config.variant_features); }
const char *KVI_GetSupportedResolutions() { return TextOrNull(config.supported_resolutions); }
const char *KVI_GetBuildVariantName() { return TextOrNull(config.build_variant_name); }
const char *KVI_GetSoundImpName() { return TextOrNull(config.sound_imp_name); }
const char *KVI_GetRendImpName() { return TextOrNull(config.rend_imp_name); }

const char *KVI_GetInputImpName(int index) {
    // An index out of range gets the same null as an unfilled slot, so callers need no check of
    // their own.
    if (index < 0 || index >= KV_MAX_INPUT_IMPS)
        return nullptr;
    return TextOrNull(config.input_imp_names[index]);
}

// This flag is not read from the XML files; it changes through the setter below and goes back to
// false in KVI_ResetConfigState.
bool KVI_PrintReferenceCountChanges() { return config.print_reference_counts; }
void KVI_SetPrintReferenceCountChanges(bool on) { config.print_reference_counts = on; }
