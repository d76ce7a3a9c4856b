/*
 * Initialize copies the two configuration lists from the engine, and the feature and control
 * interface questions are then answered by searching those copies, without a lock. Product,
 * device, service and gamepad questions go to the engine on each call. Initialize must therefore
 * come before any question about the lists, and nothing may run it again while other threads are
 * asking.
 */
#include "managers/feature-manager.h"

#include <string.h>

#include <string>

#include "korva-interface.h"
#include "managers/profile-manager.h"
#include "managers/program-record.h"

FeatureManager g_FeatureManager;

namespace {

const int kFolderNameSize = 256;

const char *const kControlInterfaces[] = {"TOUCH", "MOUSE", "GAMEPAD", "KEYBOARD"};

bool IsKnownControlInterface(const char *id) {
    for (const char *known : kControlInterfaces)
        if (KV_StrEqual(id, known))
            return true;
    return false;
}

// The name of the folder a search path names: the text between its last "/" and the "/" before
// it. False when the path has no such pair of slashes.
bool FolderNameOfSearchPath(const char *path, char (&folder)[kFolderNameSize]) {
    const char *last = strrchr(path, '/');
    if (!last || last == path)
        return false;
    const char *before = last - 1;
    while (before > path && *before != '/')
        before--;
    if (before == path)
        return false;
    // For "game/packs/hd/" the last slash and the one before it enclose "hd", length 2; in
    // "game/hd/main.kv" they enclose "hd" as well. A path such as "hd/" was refused above, having
    // no earlier slash.
    size_t length = (size_t)(last - before - 1);
    if (length > kFolderNameSize - 1)
        length = kFolderNameSize - 1;
    // The zero fill supplies the terminator, since at most 255 of the 256 bytes are copied over
    // it; a longer folder name is cut to that.
    memset(folder, 0, sizeof(folder));
    memcpy(folder, before + 1, length);
    return true;
}

} // namespace

bool FeatureManager::Initialize() {
    features_.Set(kv->CallExtension("ProgramInfo", "Features"));
    // An empty list only warns: start-up goes on and the result is still true.
    if (features_.IsEmpty())
        kv->Popup(KV_LOG_WARNING,
                  "No control_interfaces parm defined in prog.xml OR outdated KV binary. Fix it.");
    control_interfaces_.Set(kv->CallExtension("ProgramInfo", "ControlInterfaces"));
    primary_control_interface_ = control_interfaces_.GetToken(0, ",");
    // Worked out once, and only after the feature list is in place, because FeatureExists searches
    // it. Either word alone turns the saving thread off.
    multithreaded_saving_ =
        !(FeatureExists("NO_MULTITHREADED_SAVING") || FeatureExists("NO_MULTITHREADED_LOADING"));
    return true;
}

bool FeatureManager::FeatureExists(const char *name) const {
    return name && KV_StrHasWord(features_.Get(), name);
}

bool FeatureManager::CheckFeatureList(const char *list) const {
    if (!list)
        return false;
    // The buffer holds the whole list, so a long list is tested word by word like a short one.
    std::string buffer(strlen(list) + 1, '\0');
    for (int i = 0; i < FEATURE_LIST_MAX_TOKENS; ++i) {
        const char *token = KV_StrGetToken(&buffer[0], (int)buffer.size(), list, ",", i);
        // No token at this index means the list has ended and every word before it passed.
        if (!token)
            return true;
        // The "!" is skipped before the lookup: for "A,!B" the first round needs A to be on, the
        // second needs B to be off, and the first word that fails ends the test.
        bool passes = token[0] == '!' ? !FeatureExists(token + 1) : FeatureExists(token);
        if (!passes)
            return false;
    }
    return true;
}

const char *FeatureManager::GetProductValue(const char *name) const {
    return kv->CallExtension("GetProductValue", name);
}

bool FeatureManager::UsesPackage(const char *name) const {
    int count = kv->GetNumSearchPaths();
    for (int i = 0; i < count; ++i) {
        const char *path = kv->GetSearchPath(i);
        char folder[kFolderNameSize];
        // A path without a folder name is passed over, and the search ends at the first match.
        if (path && FolderNameOfSearchPath(path, folder) && KV_StrEqual(folder, name))
            return true;
    }
    return false;
}

bool FeatureManager::IsGameCenterEnabled() const {
    if (!FeatureExists("GAME_CENTER"))
        return false;
    // A player who never chose has it on.
    if (KV_StrEqual(g_ProfileManager.GetGlobalValue("GAME_CENTER_ENABLED"), "0"))
        return false;
    // Any answer but null counts as available here, whereas IsServiceAvailable wants the text
    // "YES". The engine is asked last, after the feature and the player's own choice.
    return kv->CallExtension("GameCenter", "IsAvailable") != nullptr;
}

bool FeatureManager::IsDeviceModel(const char *model) const {
    return KV_StrEqual(model, GetDeviceModel());
}

const char *FeatureManager::GetDeviceModel() const {
    return kv->CallExtension("PlatformInfo", "DeviceModel");
}

OwnedString FeatureManager::GetPlatformName() const {
    // Copied before the second question: an answer may live only until the next one.
    OwnedString platform(kv->CallExtension("PlatformInfo", "PlatformId"));
    const char *size_class = kv->CallExtension("PlatformInfo", "ScreenSizeId");
    if (!size_class)
        return platform;
    return OwnedString::Format("%s/%s", platform.Get(), size_class);
}

bool FeatureManager::IsServiceAvailable(const char *service) const {
    // The service name becomes part of the extension's name and no command is passed: "STORE" asks
    // "STORE_IsAvailable". A null service asks "_IsAvailable".
    OwnedString request = OwnedString::Format("%s_IsAvailable", service ? service : "");
    return KV_StrEqual(kv->CallExtension(request.Get(), nullptr), "YES");
}

bool FeatureManager::IsGamepadConnected() const {
    // The four pads are looked up at keys 800, 864, 928 and 992; the first one set is enough.
    for (int pad = 0; pad < FEATURE_MAX_GAMEPADS; ++pad)
        if (kv->GetKeyState(FEATURE_GAMEPAD_BASE_KEY + pad * FEATURE_GAMEPAD_KEY_STRIDE) != 0)
            return true;
    return false;
}

bool FeatureManager::IsControlInterfaceSupported(const char *id) const {
    // Tested apart from the configured list, so an id outside the four is refused even if the
    // configuration names it. Developer mode adds the warning but does not change the answer.
    bool known = IsKnownControlInterface(id);
    if (!known && IsDeveloperMode())
        kv->Popup(KV_LOG_WARNING,
                  "FeatureManager::IsControlInterfaceSupported - unknown id '%s'. Valid ids are "
                  "TOUCH, MOUSE, GAMEPAD, and KEYBOARD.",
                  id ? id : "");
    return known && KV_StrContains(control_interfaces_.Get(), id);
}

const char *FeatureManager::GetPrimaryControlInterface() const {
    // The token is null when the list had no first entry; callers get "" instead. The pointer
    // belongs to this manager, so it must not be freed or kept past another Initialize.
    return primary_control_interface_.IsNull() ? "" : primary_control_interface_.Get();
}

int FeatureManager::GetNumberOfControlInterfaces() const {
    return KV_StrCountTokens(control_interfaces_.Get(), ",");
}

OwnedString FeatureManager::GetControlInterface(int index) const {
    // The count is taken from the list each time; with no interfaces listed every index is out of
    // range.
    if (index < 0 || index >= GetNumberOfControlInterfaces())
        return OwnedString("");
    return control_interfaces_.GetToken(index, ",");
}
