// The developer's keys of the screen manager: screenshots, the edit mode's switch, the resolution
// menu with its preset sizes, the window put back at the virtual size, console commands run as
// Lua, and the eased change of the virtual size. Developer mode only; frame thread, inside the
// handling of an event.
#include "data-man.h"
#include "file-system.h"
#include "korva-names.h"
#include "korva-settings.h"
#include "lua/lua-manager.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

const char kDeveloperFile[] = "res://developer.xml";
const char *const kScreenshotsArray = KV_SETTING_NODE_SCREENSHOTS;
const char kScreenshotsHelp[] =
    "Screenshot sizes can be defined in developer.xml array as follows:\n\n"
    "<array id=\"SCREENSHOTS\">\n <node width=\"1024\" height=\"768\" />\n"
    " <node width=\"960\" height=\"640\" />\n</array>\n\n";
// Console commands that the event handler takes itself; they are not Lua.
const char kFastForwardCommand[] = "fastforward";

// The window the edit mode and the resolution menu work in: the desktop less a margin for the
// system's bars, or a size that fits most screens when the desktop is not known.
const int kFallbackWindowWidth = 1230, kFallbackWindowHeight = 768;
const int kDesktopMarginWidth = 150, kDesktopMarginHeight = 50;

const char kCustomSizePrompt[] = "EditValue: Enter custom resolution";
const char kCustomSizeOffer[] = "1980x1080";

struct PresetSize {
    int width, height;
    int second_width, second_height; // picked when the first is the current size; 0 none
};

// The digit keys 1 to 9 in landscape.
const PresetSize kPresets[9] = {
    {400, 320, 512, 512}, {480, 320, 960, 640}, {640, 360, 0, 0},
    {800, 480, 854, 480}, {480, 272, 960, 544}, {800, 600, 640, 480},
    {1024, 768, 0, 0},    {1280, 720, 0, 0},    {1920, 1080, 0, 0},
};

KvVideoParams DesktopWindowParameters() {
    KvVideoParams params = KvCopyVideoParams(ProgramRecord()->parms);
    params.width = kFallbackWindowWidth;
    params.height = kFallbackWindowHeight;
    const char *desktop_width = kv->CallExtension("PlatformInfo", "DesktopWidth");
    int width = desktop_width ? KV_StrToInt(desktop_width, 1280) - kDesktopMarginWidth : 0;
    const char *desktop_height = kv->CallExtension("PlatformInfo", "DesktopHeight");
    int height = desktop_height ? KV_StrToInt(desktop_height, 768) - kDesktopMarginHeight : 0;
    // An unknown desktop answers 0, which would ask for a window of negative size.
    if (desktop_width && desktop_height && width > 0 && height > 0) {
        params.width = width;
        params.height = height;
    }
    params.windowed = true;
    return params;
}

void Reinitialize(const KvVideoParams &params) {
    // Window sizes that are no display mode are what the developer asks for here.
    kv->CallExtension("Hacks", "AllowAllResolutions");
    kv->ReinitializeWithParameters(params);
}

// The size a digit key picks, in the program's orientation; false when it picks none.
bool ChooseSize(int digit, int current_width, int current_height, int *width, int *height) {
    if (digit == 0) {
        const char *answer = kv->CallExtension(kCustomSizePrompt, kCustomSizeOffer);
        if (!answer)
            return false;
        *width = KV_StrToInt(KV_StrGetTokenTemp(answer, "x", 0), 640);
        *height = KV_StrToInt(KV_StrGetTokenTemp(answer, "x", 1), 480);
    } else {
        const PresetSize &preset = kPresets[digit - 1];
        bool at_first = current_width == preset.width && current_height == preset.height;
        *width = at_first && preset.second_width ? preset.second_width : preset.width;
        *height = at_first && preset.second_height ? preset.second_height : preset.height;
    }
    return *width > 0 && *height > 0;
}

// One screenshot for each size developer.xml lists, without the developer components.
void TakeListedScreenshots(ScreenManager &m) {
    DynArray<Screen *> stacked = m.GetStack();
    for (int i = 0; i < stacked.Count(); i++)
        stacked[i]->SetDeveloperCompsHidden(true);
    // The file is optional: without it the help below is all there is to say.
    DataManArray *sizes = KVFS_FileExists(kDeveloperFile)
                              ? g_DataMan.GetArray(kDeveloperFile, kScreenshotsArray)
                              : nullptr;
    if (!sizes)
        kv->Popup(KV_LOG_INFO, "%s", kScreenshotsHelp);
    for (int i = 0; sizes && i < sizes->GetNodeCount(); i++) {
        DataManNode *node = sizes->GetNodeByIndex(i);
        m.TakeScreenshot(KV_StrToInt(node->GetAttribute(KV_SETTING_WIDTH), 0),
                         KV_StrToInt(node->GetAttribute(KV_SETTING_HEIGHT), 0));
    }
    for (int i = 0; i < stacked.Count(); i++)
        stacked[i]->SetDeveloperCompsHidden(false);
}

} // namespace

void ScreenManager::HandleDeveloperKeys(KvEvent *event) {
    if (!event)
        return;
    if (event->type == KV_EVENT_KEY_DOWN) {
        int key = event->key_code;
        bool control = Held(KV_KEY_CONTROL);
        if (control && key == 'S' && !edit_mode_) {
            TakeListedScreenshots(*this);
        } else if (control && key == 'E') {
            ResetCursors();
            edit_mode_ = !edit_mode_;
            display_changed_ = true;
            isolated_comp_ = nullptr;
            KvVideoParams params = DesktopWindowParameters();
            SetScreenSize(size_.width, size_.height);
            Update(0.0f);
            Reinitialize(params);
            return;
        } else if (control && key == 'R') {
            resolution_menu_ = !resolution_menu_;
            if (!resolution_menu_)
                return;
            KvVideoParams params = DesktopWindowParameters();
            display_changed_ = true;
            SetScreenSize(size_.width, size_.height);
            Reinitialize(params);
            return;
        } else if (control && key == 'T') {
            const KvVideoParams &requested = ProgramRecord()->parms;
            if (!display_changed_ ||
                (requested.width == size_.width && requested.height == size_.height))
                return;
            resolution_menu_ = false;
            edit_mode_ = false;
            KvVideoParams params = requested;
            params.width = size_.width;
            params.height = size_.height;
            params.windowed = true;
            display_changed_ = true;
            SetScreenSize(size_.width, size_.height);
            Reinitialize(params);
            return;
        } else if (resolution_menu_ && key >= '0' && key <= '9') {
            const KvVideoParams &program = ProgramRecord()->parms;
            bool portrait = program.reference_width < program.reference_height;
            int current_width = portrait ? size_.height : size_.width;
            int current_height = portrait ? size_.width : size_.height;
            int width = 0, height = 0;
            if (ChooseSize(key - '0', current_width, current_height, &width, &height)) {
                if (portrait)
                    KV_Swap(width, height);
                AnimateScreenSize(width, height);
            }
        }
    }

    if (edit_mode_) {
        HandleEditModeEvent(event);
        return;
    }
    if (event->type == KV_EVENT_CONSOLE_COMMAND && event->command) {
        kv->Log(KV_LOG_WARNING, "Entered '%s'\n", event->command);
        if (!KV_StrEqualNoCase(event->command, kFastForwardCommand))
            g_LuaManager.ExecLuaString(g_LuaManager.GetMainState(), event->command);
    }
}

void ScreenManager::AnimateScreenSize(int width, int height) {
    if (width == size_tween_to_width_ && height == size_tween_to_height_)
        return;
    size_tween_from_width_ = size_.width;
    size_tween_from_height_ = size_.height;
    size_tween_to_width_ = width;
    size_tween_to_height_ = height;
    // Above 0 marks it running; the update adds each step.
    size_tween_time_ = 0.001f;
}
