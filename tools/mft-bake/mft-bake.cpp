// mft-bake: bakes a .mft font from its source description (an image strip and its XML settings)
// with the engine's own font generator, headless: no window, renderer or sound. The folder of the
// description becomes res://, so the image names inside it resolve as they do in the game.
//
//   mft-bake [--scale S] [--verbose] <font.mft.xml> <output.mft>
//
// Exit status 0 when the font was generated and written whole, 1 on any failure, 2 on bad usage.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "atomic-file.h"
#include "core-state.h"
#include "file-system.h"
#include "font-generator.h"
#include "font.h"
#include "image-loader.h"
#include "korva-interface.h"
#include "threads.h"

namespace {

bool verbose = false;

void Emit(const char *kind, const char *format, va_list args) {
    char text[2048];
    vsnprintf(text, sizeof(text), format, args);
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == '\n')
        text[--length] = 0;
    fprintf(stderr, "mft-bake: %s%s\n", kind, text);
}

int ToolPrint(const char *format, ...) {
    if (!verbose)
        return 0;
    va_list args;
    va_start(args, format);
    Emit("", format, args);
    va_end(args);
    return 1;
}

// Warnings and errors always reach the terminal: they say what is wrong with the source.
int ToolLog(int level, const char *format, ...) {
    if (level == KV_LOG_INFO && !verbose)
        return 0;
    va_list args;
    va_start(args, format);
    Emit(level == KV_LOG_ERROR     ? "error: "
         : level == KV_LOG_WARNING ? "warning: "
                                   : "",
         format, args);
    va_end(args);
    return 1;
}

int Usage() {
    fprintf(stderr,
            "usage: mft-bake [--scale S] [--verbose] <font.mft.xml> <output.mft>\n"
            "  Generates the font described by <font.mft.xml> (its glyph image names are relative\n"
            "  to the description's folder) and writes it as a version 6 .mft file.\n");
    return 2;
}

// The font's name is the description's file name without ".xml"; its folder becomes res://.
bool SplitDescription(const char *path, std::string *folder, std::string *font_name) {
    char resolved[PATH_MAX];
    if (!realpath(path, resolved)) {
        fprintf(stderr, "mft-bake: error: cannot find '%s'\n", path);
        return false;
    }
    std::string full = resolved;
    size_t slash = full.rfind('/');
    *folder = slash == 0 ? "/" : full.substr(0, slash);
    std::string file = full.substr(slash + 1);
    if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".xml") != 0) {
        fprintf(stderr, "mft-bake: error: '%s' is not an .xml source description\n", path);
        return false;
    }
    *font_name = file.substr(0, file.size() - 4);
    return true;
}

void StartCore(const std::string &folder) {
    KVI_CreateThreadRecordMutex();
    KVI_ResetState(nullptr);
    KVI_SetMainThread();
    KVI_StartClock();
    KVI_CreateCoreMutexes();
    kv->Print = ToolPrint;
    kv->Log = ToolLog;
    kv->Popup = ToolLog;
    // Nothing is written below the data home: the user folders are never created.
    KVFS_SetBaseFoldersForTesting(folder.c_str(), folder.c_str());
    KVFS_Init();
    kv->AddSearchPath("res://", true);
    kv_state.image_loader = CreateImageLoaderImpPortable();
}

void StopCore() {
    KVFS_ShutdownOpeners();
    KVI_FreeCoreMutexes();
    KVI_DestroyThreadRecordMutex();
}

} // namespace

int main(int argc, char **argv) {
    float scale = 1.0f;
    const char *paths[2] = {nullptr, nullptr};
    int path_count = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        } else if (strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            char *end = nullptr;
            scale = strtof(argv[++i], &end);
            if (!end || *end || !(scale > 0.0f))
                return Usage();
        } else if (argv[i][0] == '-' || path_count == 2) {
            return Usage();
        } else {
            paths[path_count++] = argv[i];
        }
    }
    if (path_count != 2)
        return Usage();

    std::string folder, font_name;
    if (!SplitDescription(paths[0], &folder, &font_name))
        return 1;
    StartCore(folder);

    KvFont font;
    memset(&font, 0, sizeof(font));
    font.name = KV_StrDup(font_name.c_str());
    font.scale = 1.0f;
    KVI_ResetFontGlyphs(&font, KV_FONT_DEFAULT_GLYPHS);
    bool ok = KVI_GenerateFontFromSource(&font, scale);
    if (!ok)
        fprintf(stderr, "mft-bake: error: could not generate '%s'\n", paths[0]);

    int32_t length = 0;
    uint8_t *data = ok ? KVI_EncodeFontFile(&font, &length) : nullptr;
    if (ok && !data) {
        fprintf(stderr, "mft-bake: error: could not encode the font\n");
        ok = false;
    }
    if (ok && !KV_WriteFileAtomically(paths[1], data, (size_t)length)) {
        fprintf(stderr, "mft-bake: error: could not write '%s'\n", paths[1]);
        ok = false;
    }
    if (ok && verbose)
        fprintf(stderr, "mft-bake: wrote '%s' (%d bytes, height %d)\n", paths[1], length,
                font.height);
    free(data);
    KVI_ResetFontGlyphs(&font, 0);
    free(font.name);
    StopCore();
    return ok ? 0 : 1;
}
