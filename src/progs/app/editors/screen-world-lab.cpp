#include "editors/screen-world-lab.h"

#include <cstring>

#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "editors/editor-drawing.h"
#include "editors/editor-files.h"
#include "file-system.h"
#include "game/wardrobe.h"
#include "korva-interface.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/game-names.h"
#include "physics/shape-cache.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"

namespace {

OwnedString TooLongText(const char *answer, size_t length) {
    return OwnedString::Format(
        "ScreenWorldLab: the file name '%.60s...' is %d characters long; at most %d fit.", answer,
        (int)length, ScreenWorldLab::kPathBufferSize - 1);
}

// The file a level name stands for, as the file system names it: "levels/a.xml",
// "data/levels/a.xml" and "res://data/levels/a.xml" are one file.
OwnedString SaveTarget(const char *name) {
    OwnedString path = PhysicsManager::GetSavePath(name);
    if (KV_StrStartsWith(path.CStr(), "data/"))
        return OwnedString::Format("res://%s", path.CStr());
    return path;
}

// An answer to the replace question that agrees.
bool Agrees(const char *answer) {
    return answer != nullptr && (KV_StrEqualNoCase(answer, "yes") || KV_StrEqualNoCase(answer, "y"));
}

const char kUIFile[] = "ui/labs/world-lab.lua";
const char kMainMenu[] = "MainMenu";
const char kObjectSelector[] = "WorldLabObjectSelector";
const char kWorldParms[] = "WorldLabParms";
// The settling of "UpdateStep".
const int kSettleSteps = 30;
const float kSettleStep = 1.0f / 60.0f;
// Screen pixels between the status line's end and the tool bar's edge.
const float kStatusMargin = 8.0f;
// The dialogs' filter lists: pairs of NUL-terminated texts.
const char kLoadFilter[] = "All\0*.*";
const char kSaveFilter[] = "World definitions\0*.xml";

// The dialog's answer in a path buffer, with backslashes turned into slashes; false, with a
// warning, when it does not fit together with what is appended.
bool CopyAnswer(const char *answer, const char *appended,
                char (&path)[ScreenWorldLab::kPathBufferSize]) {
    size_t answer_length = strlen(answer), appended_length = strlen(appended);
    size_t length = answer_length + appended_length;
    if (length >= sizeof(path)) {
        kv->Popup(KV_LOG_WARNING, "%s", TooLongText(answer, length).CStr());
        return false;
    }
    memcpy(path, answer, answer_length);
    memcpy(path + answer_length, appended, appended_length);
    path[length] = 0;
    KV_StrReplaceChar(path, '\\', '/');
    return true;
}

} // namespace

const char *const ScreenWorldLab::kLevelTemplate = "terrains/white/level-template.xml";
const char *const ScreenWorldLab::kTempLevel = "user://temp-level.xml";

ScreenWorldLab::ScreenWorldLab()
    : placing_shape_(nullptr), shape_index_(0), placing_angle_(0.0f), placing_scale_(1.0f),
      selected_actor_(nullptr), mode_(ModeCreate), item_taken_(false) {
    SetName("WorldLab");
}

bool ScreenWorldLab::Load() {
    LoadUI(kUIFile);
    return true;
}

bool ScreenWorldLab::IsGameInStack() { return g_ScreenManager.IsScreenInStack(kGameScreenName); }

void ScreenWorldLab::OnEnter() {
    // The palette lists what the object editor (or the developer) saved since the last listing.
    g_ShapeCache.ListActorFiles();
    g_ShapeCache.PreloadAllShapes();
    g_ScreenManager.SetCompText(GetComp("Play"), "%s", IsGameInStack() ? "Save & Play" : "Play");
    item_before_.Set(g_Wardrobe.GetForcedItemId());
    item_taken_ = true;
    g_Wardrobe.ForceItem("NONE");
    // What an earlier session said is no news to this one.
    status_.Clear(GetComp("Status"));
    mode_ = ModeCreate;
    // Before the load: decorations get their fixtures (and can be picked) only in editor mode.
    world_.SetEditorMode(true);
    world_.LoadWorld(kLevelTemplate);
    level_file_.Set(nullptr);
    placing_angle_ = 0.0f;
    placing_scale_ = 1.0f;
    shape_index_ = 0;
    SelectShape(0);
    ClearSelection();
    game_level_file_.Set(nullptr);
}

void ScreenWorldLab::OnLeave() {
    ClearSelection();
    world_.DestroyWorld();
    GiveBackWardrobeItem();
}

void ScreenWorldLab::GiveBackWardrobeItem() {
    if (!item_taken_)
        return;
    item_taken_ = false;
    g_Wardrobe.ForceItem(item_before_.Get());
}

void ScreenWorldLab::Update(float dt) {
    status_.Update(GetComp("Status"), dt);
    UpdateCamera(dt);
    world_.Update(0.0f);
}

bool ScreenWorldLab::OnScreenMessage(Screen *sender, const char *message, const char *value) {
    (void)sender;
    if (!KV_StrEqual(message, "LoadWorld"))
        return false;
    // The message also reaches an editor that is already open: the world it had goes, with the
    // actor selected in it.
    ClearSelection();
    world_.LoadWorld(value);
    game_level_file_.Set(value);
    level_file_.Set(value);
    return true;
}

void ScreenWorldLab::SelectShape(int index) {
    int count = g_ShapeCache.GetActorFileCount();
    if (index < 0)
        index = 0;
    if (count <= 0) {
        shape_index_ = 0;
        placing_shape_ = nullptr;
        return;
    }
    shape_index_ = index % count;
    placing_shape_ = g_ShapeCache.GetShape(g_ShapeCache.GetActorFileName(shape_index_).CStr());
}

bool ScreenWorldLab::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    const char *name = comp != nullptr ? comp->GetName() : nullptr;
    if (KV_StrEqual(name, "Reset")) {
        ClearSelection();
        world_.LoadWorld(kLevelTemplate);
        level_file_.Set(nullptr);
    } else if (KV_StrEqual(name, "Exit")) {
        if (IsGameInStack())
            g_ScreenManager.PopScreen(this, true);
        else
            LeaveToMainMenu();
    } else if (KV_StrEqual(name, "Play")) {
        Play();
    } else if (KV_StrEqual(name, "ModeCreate")) {
        mode_ = ModeCreate;
    } else if (KV_StrEqual(name, "ModeEdit")) {
        mode_ = ModeEdit;
    } else if (KV_StrEqual(name, "SelectObject")) {
        g_ScreenManager.PushScreenByName(kObjectSelector, 0);
    } else if (KV_StrEqual(name, "WorldParms")) {
        g_ScreenManager.PushScreenByName(kWorldParms, 0);
    } else if (KV_StrEqual(name, "UpdateStep")) {
        SettleStructure();
    } else if (KV_StrEqual(name, "Load")) {
        LoadFromDialog();
    } else if (KV_StrEqual(name, "Save")) {
        SaveFromDialog();
    }
    return true;
}

const char *ScreenWorldLab::PlayedLevelFile() const {
    if (!IsGameInStack())
        return kTempLevel;
    if (!level_file_.IsEmpty())
        return level_file_.CStr();
    return !game_level_file_.IsEmpty() ? game_level_file_.CStr() : kTempLevel;
}

void ScreenWorldLab::Play() {
    bool game_running = IsGameInStack();
    // The level plays from a file: over the game, the file of the level being edited, or the
    // game's own once the designer agrees to replace it; else a file of the editor's own.
    OwnedString file(PlayedLevelFile());
    if (!HasGround())
        return;
    bool temporary = file.Equals(kTempLevel);
    if (!temporary && !MaySaveTo(file.CStr()))
        return;
    if (!WriteLevel(file.CStr())) {
        // Playing now would play what the file held before.
        kv->Popup(KV_LOG_WARNING,
                  "ScreenWorldLab: the level could not be saved to '%s'; it is not played.",
                  file.CStr());
        SetStatus("the level could not be saved to '", file.CStr(), "'; it is not played.", false);
        return;
    }
    if (!temporary)
        level_file_.Set(file.CStr());
    if (game_running) {
        // The game puts on what its level wants.
        GiveBackWardrobeItem();
        g_GameManager.InitGameLevel(file.CStr());
        g_ScreenManager.PopScreen(this, true);
        return;
    }
    g_GameManager.InitGameLevel(file.CStr());
    // As a map cell plays a level: its terrain's screen behind the game, which takes it away
    // again when it goes back to the editor.
    const char *background = world_.GetBackgroundName().CStr();
    if (Screen::FindScreen(background) != nullptr && !g_ScreenManager.IsScreenInStack(background))
        g_ScreenManager.PushScreenByName(background, 0);
    g_ScreenManager.PushScreenByName(kGameScreenName, 0);
}

bool ScreenWorldLab::HasGround() {
    if (world_.HasTerrain())
        return true;
    // The pieces would fall out of the world at once, and the game would end as it began.
    const char kNoGround[] = "Not played: the level has no ground. Place a terrain (TERRAIN in the "
                             "palette) to stand on.";
    kv->Log(KV_LOG_WARNING, "ScreenWorldLab: %s", kNoGround);
    SetStatus(kNoGround, false);
    return false;
}

void ScreenWorldLab::LeaveToMainMenu() {
    // The menu's event puts its background behind it; a flow without one has the menu alone.
    TimelineEventInfo event;
    if (g_Timeline.GetEventInfo(kMainMenu, &event) &&
        g_Timeline.StartEvent(kMainMenu, true, TIMELINE_TRANSITION_DEFAULT, false))
        return;
    g_ScreenManager.SwitchScreens(kMainMenu);
}

void ScreenWorldLab::LoadFromDialog() {
    const char *answer = kv->CallExtension("OpenFileDialog", kLoadFilter);
    kv->Print("Selected '%s'\n", answer != nullptr ? answer : "");
    if (answer == nullptr)
        return;
    char path[kPathBufferSize];
    if (!CopyAnswer(answer, "", path))
        return;
    ClearSelection();
    world_.LoadWorld(path);
    level_file_.Set(path);
}

void ScreenWorldLab::SaveFromDialog() {
    const char *answer = kv->CallExtension("SaveFileDialog", kSaveFilter);
    kv->Print("Selected '%s'\n", answer != nullptr ? answer : "");
    if (answer == nullptr)
        return;
    char path[kPathBufferSize];
    const char *appended = KV_StrContains(answer, ".xml") ? "" : ".xml";
    if (!CopyAnswer(answer, appended, path)) {
        OwnedString length =
            OwnedString::Format("' is %d characters long; at most %d fit.",
                                (int)(strlen(answer) + strlen(appended)), kPathBufferSize - 1);
        SetStatus("Not saved: the file name '", answer, length.CStr(), false);
        return;
    }
    if (!MaySaveTo(path))
        return;
    if (!WriteLevel(path)) {
        SetStatus("Not saved: ", SaveTarget(path).CStr(),
                  " could not be written (a folder in the way, no right to write there, or no "
                  "room).",
                  false);
        return;
    }
    level_file_.Set(path);
    SetStatus("Saved ", SaveTarget(path).CStr(), "", true);
}

bool ScreenWorldLab::WriteLevel(const char *path) {
    return EditorFiles::MakeFolderFor(PhysicsManager::GetSavePath(path).CStr()) &&
           world_.SaveWorld(path);
}

bool ScreenWorldLab::MaySaveTo(const char *path) {
    OwnedString target = SaveTarget(path);
    // The check the save prompt makes too: a name it takes is not refused here, and what is
    // refused here is said with the reason the write would fail for.
    if (const char *problem = KVFS_SaveNameProblem(target.CStr())) {
        SetStatus(OwnedString::Format("Not saved: %s", problem).CStr(), false);
        return false;
    }
    if ((!level_file_.IsEmpty() &&
         KV_StrEqual(target.CStr(), SaveTarget(level_file_.CStr()).CStr())) ||
        !KVFS_FileExists(target.CStr()))
        return true;
    if (!PhysicsManager::IsWorldFile(target.CStr())) {
        SetStatus("Not saved: ", target.CStr(), " is no level; a level never replaces it.", false);
        return false;
    }
    OwnedString question =
        OwnedString::Format("EditValue: %s exists. Type yes to replace it", target.CStr());
    const char *answer = kv->CallExtension(question.CStr(), "");
    if (!Agrees(answer)) {
        SetStatus("Not saved: ", target.CStr(), " is kept as it was.", false);
        return false;
    }
    return true;
}

void ScreenWorldLab::SetStatus(const char *text, bool fades) {
    SetStatus(text, nullptr, nullptr, fades);
}

void ScreenWorldLab::SetStatus(const char *before, const char *name, const char *after,
                               bool fades) {
    // One line on the tool bar, read whole: a very long name is shortened in its middle to end
    // at the bar's edge, never what is said about it.
    UIComp *panel = GetComp("panel");
    status_.ShowAbout(GetComp("Status"), before, name, after, fades,
                      panel != nullptr ? panel->GetAlignedPosition().x + panel->GetWidth() -
                                             kStatusMargin
                                       : 0.0f);
}

bool ScreenWorldLab::IsGameOnTop() const {
    for (int depth = 0; depth < g_ScreenManager.GetNumScreensInStack(); depth++) {
        Screen *screen = g_ScreenManager.PeekScreen(depth);
        if (screen == this)
            return false;
        if (KV_StrEqual(screen->GetName(), kGameScreenName))
            return true;
    }
    return false;
}

void ScreenWorldLab::SettleStructure() {
    const DynArray<Actor *> &decorations = world_.GetDecorations();
    auto set_decorations = [&decorations](bool on) {
        for (int i = 0; i < decorations.Count(); i++) {
            b2Body *body = decorations[i]->GetBody();
            if (body == nullptr)
                continue;
            body->SetAwake(on);
            b2compat::SetActive(body, on);
        }
    };
    set_decorations(false);
    for (int i = 0; i < kSettleSteps; i++)
        world_.Update(kSettleStep);
    set_decorations(true);
}
