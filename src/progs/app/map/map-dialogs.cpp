#include "map/map-dialogs.h"

#include "components/ui-comp.h"
#include "file-system.h"
#include "game/game-baron-tumble.h"
#include "game/level-start.h"
#include "game/map-progress.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "managers/program-record.h"
#include "map/copy-file.h"
#include "map/map-cell.h"
#include "map/screen-world-map.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "screens/screen-manager.h"

ScreenReplayLevel g_ScreenReplayLevel;
ScreenResetProgress g_ScreenResetProgress;
ScreenEditCell g_ScreenEditCell;

namespace {

bool Named(const UIComp *comp, const char *name) { return comp && KV_StrEqual(comp->GetName(), name); }

void DrawDialog(Screen *screen) {
    screen->DrawComps();
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

// The cell's level as the editor plays it: its district's effects, no tags, in the map's
// timeline.
void PlayForEditing(const MapCell *cell, const char *level_file) {
    LevelStartRequest request;
    request.level = level_file;
    request.set = kMapLevelSet;
    request.effects = g_WorldMap.GetDistrictEffects(cell->district);
    request.timeline = &kMapLevels;
    StartLevel(request);
}

// The level of the map's cell in the component's box.
void DrawCellPreviewIn(UIComp *comp, int x, int y) {
    Vector2 at = g_ScreenManager.GetCompPosition(comp);
    g_WorldMap.DrawCellPreview(x, y, at.x, at.y, comp->GetWidth(), comp->GetHeight());
}

} // namespace

ScreenReplayLevel::ScreenReplayLevel() { SetName("ReplayLevel"); }

bool ScreenReplayLevel::Load() {
    LoadUI("ui/replay-level.lua");
    return true;
}

void ScreenReplayLevel::Draw(float dt) {
    (void)dt;
    DrawDialog(this);
}

void ScreenReplayLevel::OnDrawComp(UIComp *comp) {
    if (comp != nullptr)
        DrawCellPreviewIn(comp, g_WorldMap.AvatarX(), g_WorldMap.AvatarY());
}

bool ScreenReplayLevel::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    // The level starts through the timeline, which takes the dialog away with the map.
    if (Named(comp, "Play"))
        g_WorldMap.PlayCell(g_WorldMap.AvatarX(), g_WorldMap.AvatarY());
    else if (Named(comp, "Back"))
        g_ScreenManager.PopScreen(this, true);
    return true;
}

ScreenResetProgress::ScreenResetProgress() { SetName("ResetProgress"); }

bool ScreenResetProgress::Load() {
    LoadUI("ui/reset-progress.lua");
    return true;
}

void ScreenResetProgress::Draw(float dt) {
    (void)dt;
    DrawDialog(this);
}

bool ScreenResetProgress::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    if (Named(comp, "Reset")) {
        // The developer refills the map to play it again; a player starts it over.
        if (IsDeveloperMode()) {
            g_WorldMap.ReinfestCells();
        } else {
            g_WorldMap.ForgetProgress();
            g_ScreenWorldMap.ReloadMap();
        }
        g_ScreenManager.PopScreen(this, true);
    } else if (Named(comp, "Cancel")) {
        g_ScreenManager.PopScreen(this, true);
    }
    return true;
}

bool ScreenResetProgress::OnInputEvent(KvEvent *event) {
    if (event && event->type == KV_EVENT_KEY_DOWN && event->key_code == KV_KEY_ESCAPE) {
        if (UIComp *cancel = GetComp("Cancel"))
            OnCompClicked(cancel, KV_KEY_MOUSE_BUTTON_LEFT);
    }
    return true;
}

ScreenEditCell::ScreenEditCell() { SetName("EditCell"); }

bool ScreenEditCell::Load() {
    LoadUI("ui/edit-cell.lua");
    return true;
}

void ScreenEditCell::OnEnter() { Refresh(); }

void ScreenEditCell::Update(float dt) {
    (void)dt;
    Refresh();
}

void ScreenEditCell::Draw(float dt) {
    (void)dt;
    DrawDialog(this);
}

void ScreenEditCell::OnDrawComp(UIComp *comp) {
    MapCell *cell = Cell();
    if (comp != nullptr && cell != nullptr)
        DrawCellPreviewIn(comp, cell->x, cell->y);
}

MapCell *ScreenEditCell::Cell() { return g_WorldMap.HoveredCell(); }

OwnedString ScreenEditCell::LevelFile() {
    MapCell *cell = Cell();
    return cell ? g_WorldMap.GetCellLevelFile(cell->x, cell->y) : OwnedString("");
}

void ScreenEditCell::Refresh() {
    OwnedString file = LevelFile();
    bool exists = file.Length() > 0 && KVFS_FileExists(file.Get());
    g_ScreenManager.SetCompVisible(GetComp("Create"), !exists);
    for (const char *name : {"Play", "Edit", "Delete"})
        g_ScreenManager.SetCompVisible(GetComp(name), exists);
    MapCell *cell = Cell();
    if (!cell)
        return;
    g_ScreenManager.SetCompText(GetComp("Cell"), "%d-%d", cell->x, cell->y);
    g_ScreenManager.SetCompText(GetComp("Terrain"), "%s",
                                cell->terrain ? cell->terrain->id.Get() : "(null)");
    g_ScreenManager.SetCompText(GetComp("Content"), "%s", cell->content_id.Get());
    g_ScreenManager.SetCompText(GetComp("Tags"), "%s", cell->tags.Get());
    g_ScreenManager.SetCompText(GetComp("Action"), "%s", cell->action.Get());
}

bool ScreenEditCell::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    MapCell *cell = Cell();
    OwnedString file = LevelFile();
    bool exists = file.Length() > 0 && KVFS_FileExists(file.Get());
    if (Named(comp, "Play")) {
        if (exists)
            PlayForEditing(cell, file.Get());
    } else if (Named(comp, "Edit")) {
        // The button is hidden while the file is missing; the game screen opens the level editor
        // on this level when it enters.
        if (cell) {
            PlayForEditing(cell, file.Get());
            g_GameBaronTumble.RequestEditorOnEnter();
        }
    } else if (Named(comp, "Create")) {
        if (exists || !cell || !cell->terrain)
            return true;
        // The game's data is packed: the map's loose folder beside the package may not exist
        // yet.
        kv->CreateDirectory(OwnedString::Format("res://data/%s", g_WorldMap.Name().Get()).Get());
        // The template is read through the search paths: it is packed with the game's data.
        KV_CopyFile(OwnedString::Format("terrains/%s/level-template.xml",
                                        cell->terrain->id.Get())
                        .Get(),
                    OwnedString::Format("res://data/%s", file.Get()).Get());
    } else if (Named(comp, "Delete")) {
        // Without a cell there is no file: the data folder itself is never named.
        if (file.Length() > 0)
            kv->DeleteFile(OwnedString::Format("res://data/%s", file.Get()).Get());
        g_WorldMap.SetHoveredCell(nullptr);
        // The map reads its cells again: the cell has no level any more.
        g_WorldMap.SaveProgress();
        g_ScreenWorldMap.ReloadMap();
        g_ScreenManager.PopScreen(this, true);
    } else if (Named(comp, "OK")) {
        g_ScreenManager.PopScreen(this, true);
    }
    return true;
}
