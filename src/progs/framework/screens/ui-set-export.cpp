// Writes a UI set back as a UI file, which run again in a new set rebuilds the same components in
// the same order with the same event script and focus start. The developer's UI edit mode saves
// edited screens with it. The file is built whole in memory and replaces the old one atomically,
// so a failed export never leaves half a UI file behind.
#include <stdlib.h>

#include "atomic-file.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-text.h"
#include "components/ui-comp.h"
#include "file-system.h"
#include "managers/localization-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

namespace {

// The path choice has always worked in 512-byte buffers: a longer path is refused, not cut.
const int kMaxExportPath = 511;
const char kResPrefix[] = "res://";

OwnedString Join(const char *a, const char *b) {
    OwnedString joined(a);
    joined.Append(b);
    return joined;
}

// The last folder of a search path with its trailing '/': "res://game-ui/" gives "game-ui/".
OwnedString LastFolder(const char *search_path) {
    int length = KV_StrLength(search_path);
    int slash = -1;
    for (int i = 0; i < length - 1; i++)
        if (search_path[i] == '/')
            slash = i;
    return OwnedString(search_path + slash + 1);
}

// The language's data folder by default; the UI folder of the search paths (the last one
// searched that names one) over that; and over both, the place where the file already is.
OwnedString ChooseExportPath(const char *file) {
    OwnedString path;
    OwnedString language = g_LocalizationManager.GetLanguage();
    if (g_LocalizationManager.IsActive() && !language.IsEmpty())
        path = Join(OwnedString::Format("data-%s/", language.Get()).Get(), file);
    else
        path = Join("data/", file);

    DynArray<OwnedString> search_paths;
    KVFS_CopySearchPaths(&search_paths);
    for (int i = search_paths.Count() - 1; i >= 0; i--) {
        const char *search_path = search_paths[i].Get();
        if (KV_StrLength(search_path) < 2)
            continue;
        OwnedString folder = LastFolder(search_path);
        if (folder.Contains("-ui/")) {
            path = Join(folder.Get(), file);
            break;
        }
    }
    for (int i = 0; i < search_paths.Count(); i++) {
        OwnedString candidate = Join(search_paths[i].Get(), file);
        if (candidate.Length() <= kMaxExportPath && KVFS_FileExists(candidate.Get())) {
            const char *found = candidate.Get();
            if (KV_StrStartsWith(found, kResPrefix))
                found += sizeof(kResPrefix) - 1;
            path = found;
            break;
        }
    }
    return path;
}

} // namespace

bool UISet::Export(const char *file) {
    if (!file || !file[0]) {
        kv->Popup(KV_LOG_WARNING, "Unable to save to file '%s'.\n", "");
        return false;
    }
    OwnedString path = ChooseExportPath(file);
    if (path.Length() > kMaxExportPath) {
        kv->Popup(KV_LOG_WARNING,
                  "UISet::Export '%s': the path is longer than %d characters; nothing is saved.\n",
                  file, kMaxExportPath);
        return false;
    }
    const char *last_slash = nullptr;
    for (const char *c = path.Get(); *c; c++)
        if (*c == '/')
            last_slash = c;
    if (last_slash) {
        OwnedString folder = Join(kResPrefix, path.Mid(0, (int)(last_slash - path.Get())).Get());
        kv->CreateDirectory(folder.Get());
    }
    // Null for a name the file system refuses or a path too long for it.
    char *native = KVFS_GetNativePath(Join(kResPrefix, path.Get()).Get());
    if (!native) {
        kv->Popup(KV_LOG_WARNING, "Unable to save to file '%s'.\n", path.Get());
        return false;
    }
    kv->Print("Exporting UISet to '%s'..\n", path.Get());

    UIExportWriter out;
    out.Printf("-- %s\n\n", file);
    if (!event_script_.IsEmpty()) {
        if (event_script_.Equals(GetDefaultEventScriptFilename().Get()))
            out.Printf("-- using default named events script '%s'\n\n", event_script_.Get());
        else
            out.Printf("UIEvents (\"%s\");\n\n", EscapeStringForLua(event_script_.Get()).Get());
    }
    out.WriteComps(comps_.Data(), comps_.Count());
    // Only a component of this set can be named back as the focus start.
    const UIComp *focus_start = screen_ ? screen_->GetSelectorOnEnter() : nullptr;
    if (focus_start && comps_.Contains(screen_->GetSelectorOnEnter()) && focus_start->GetName() &&
        focus_start->GetName()[0]) {
        out.Printf("\n-- Screen Properties\n\n");
        out.Printf("SetActiveScreenProperty (\"selector_on_enter\", \"%s\");\n\n",
                   EscapeStringForLua(focus_start->GetName()).Get());
    }
    bool saved =
        !out.Failed() && KV_WriteFileAtomically(native, out.Text(), (size_t)out.Length());
    free(native);
    if (!saved) {
        kv->Popup(KV_LOG_WARNING, "Unable to save to file '%s'.\n", path.Get());
        return false;
    }
    return true;
}
