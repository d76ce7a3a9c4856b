/*
 * Offers conquered campaign levels for replay, where a diamond can be won on each. A terrain
 * button rebuilds levels_ with the cells of its type, and level button n stands for levels_[n -
 * 1]; the list must be rebuilt before the buttons are repainted or a level is selected. A positive
 * "THROWS_LEFT" in the profile earns a diamond, but it is shown and counted only once "ack" is
 * stored, which AwardDiamonds does shortly after the screen is fully shown. Play, or a second
 * click on the selected level, starts the replay.
 */
#include "meta/screen-hall-of-diamonds.h"

#include <cmath>

#include "components/ui-comp-button.h"
#include "data-man.h"
#include "file-system.h"
#include "game/achievement-gate.h"
#include "game/level-start.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-names.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "particles/particle-graph.h"
#include "particles/particle.h"
#include "physics/achievement-ids.h"
#include "physics/angles.h"
#include "physics/game-names.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"

ScreenHallOfDiamonds g_ScreenHallOfDiamonds;

namespace {

const char kTerrainFile[] = "map-1/terrain.xml";
const char kDiamond[] = "ui/gfx/diamond.png";
// The awards come this long after the screen is fully shown; the selection frame fades in over
// the same time.
const float kAwardDelay = 0.3f;
const float kFlashLife = 1.2f;
// Districts of 4 x 4 cells, taken as (column, row) in this order.
const int kDistrictSide = 4;
// Goes around the rim of the three by three districts and ends in the centre. The level numbers
// follow this order, so changing it renumbers the buttons.
const int kDistrictOrder[9][2] = {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0},
                                  {2, 1}, {2, 2}, {1, 2}, {1, 1}};

// The flash grows linearly by half over its life.
ParticleGraph MakeFlashGraph() {
    ParticleGraph graph;
    graph.AddPoint(0.0f, 1.0f);
    graph.AddPoint(1.0f, 1.5f);
    return graph;
}
// Each flash points to this graph instead of copying it, so it has to outlive the particles in
// flashes_.
const ParticleGraph kFlashGrowth = MakeFlashGraph();

// A face as the idle, pressed and over bitmaps of the button. The face is looked up without a
// reference: each of the button's slots takes its own and gives it back.
void SetFace(UICompButton *button, const char *bitmap_name) {
    KvBitmap *face = kv->LoadBitmap(bitmap_name, 0);
    button->SetIdleBitmap(face);
    button->SetPressedBitmap(face);
    button->SetOverBitmap(face);
}

void SetTextColours(UICompButton *button, float shade) {
    button->SetTextColor(ColorRGBA(shade, shade, shade, 1.0f));
}

void SetIconByName(UICompButton *button, const char *bitmap_name) {
    button->SetIcon(bitmap_name != nullptr ? g_HeldResources.Bitmap(bitmap_name) : nullptr);
}

} // namespace

ScreenHallOfDiamonds::ScreenHallOfDiamonds()
    : selected_level_(0), button_limit_(32), diamonds_total_(0), diamonds_won_(0),
      award_done_(false), award_timer_(0.0f), terrain_chosen_(false) {
    SetName("HallOfDiamonds");
}

bool ScreenHallOfDiamonds::Load() {
    // Serves as the profile category of the replay results, as the set passed to StartLevel and as
    // the end of the statistic "Progress_REPLAY". Changing it cuts the screen off from results
    // already stored.
    set_name_ = "REPLAY";
    levels_.DisableAutoShrink();
    LoadUI("ui/hall-of-diamonds.lua");
    button_limit_ = 32;
    terrain_chosen_ = false;
    BuildCellOrder();
    return true;
}

void ScreenHallOfDiamonds::BuildCellOrder() {
    // Emptied first, so that loading again does not list each cell twice.
    cell_order_.Clear();
    for (const auto &district : kDistrictOrder) {
        int column = district[0], row = district[1];
        // Column by column within a district: the first one, column 0 and row 2, gives rows 8 to
        // 11 of map column 0, then the same rows of column 1. Nine districts of 16 cells make 144
        // indices.
        for (int j = 0; j < kDistrictSide; j++)
            for (int k = 0; k < kDistrictSide; k++)
                cell_order_.Add((kDistrictSide * row + k) * kMapSide + kDistrictSide * column + j);
    }
}

DataManArray *ScreenHallOfDiamonds::GetTerrainArray() {
    return g_DataMan.GetDatabase(kTerrainFile)->GetArray("terrain");
}

OwnedString ScreenHallOfDiamonds::CellLevelFile(const char *cell_id) {
    return OwnedString::Format("%s/cell-%s.xml", kCampaignMapName, cell_id != nullptr ? cell_id : "");
}

// Conquest is kept under the campaign map's category, not under set_name_. Without a profile no
// cell counts as conquered.
bool ScreenHallOfDiamonds::IsCellConquered(const char *cell_id) {
    return g_ActiveProfile != nullptr &&
           KV_StrEqual(g_ActiveProfile->GetValue(kCampaignMapName, cell_id, "conquered"), "1");
}

const char *ScreenHallOfDiamonds::ProfileText(const char *level_file,
                                              const char *attribute) const {
    return g_ActiveProfile != nullptr
               ? g_ActiveProfile->GetValue(set_name_.CStr(), level_file, attribute)
               : nullptr;
}

// One throw left is enough: "1" gives true, "0" false. The empty name that GetLevelFile returns
// for a number outside the list counts as no diamond.
bool ScreenHallOfDiamonds::HasDiamond(const char *level_file) const {
    if (level_file == nullptr || level_file[0] == 0)
        return false;
    return KV_StrToInt(ProfileText(level_file, "THROWS_LEFT"), 0) > 0;
}

// Takes the number on the button, which starts at 1. Zero or a number past the list gives an empty
// name, so callers can go through all buttons without checking the list's length.
const char *ScreenHallOfDiamonds::GetLevelFile(int n) const {
    return n >= 1 && n <= levels_.Count() ? levels_[n - 1].level_file.CStr() : "";
}

OwnedString ScreenHallOfDiamonds::GetLevelTerrain(const char *level_file) {
    DataManDatabase *level = g_DataMan.GetDatabase(level_file);
    const char *background = level->GetValue("info", "background", "value");
    // Token 1 is the second piece, so a background "x_green" gives "green". The word is an owned
    // string, taken before the database may be freed below.
    OwnedString word = background != nullptr ? OwnedString(background).GetToken(1, "_")
                                             : OwnedString("");
    if (IsDeveloperMode())
        g_DataMan.FreeDatabase(level);
    return word;
}

void ScreenHallOfDiamonds::OnEnter() {
    // Green the first time; a visit with no green level won yet chooses nothing, and the next
    // visit tries again rather than showing an empty hall for good.
    if (!terrain_chosen_ || selected_terrain_.IsEmpty()) {
        SelectTerrain("green");
        terrain_chosen_ = !selected_terrain_.IsEmpty();
    }
    award_timer_ = 0.0f;
    flashes_.Clear();
    // When the terrain is kept from an earlier visit, SelectTerrain is not called above, so the
    // list and buttons are read afresh here; a replay may have changed the profile since.
    RebuildLevelList();
    UpdateTerrainButtons();
    UpdateLevelButtons();
    award_done_ = false;
    // Goes through the terrains until one has a conquered level without a diamond, which is what a
    // true result of SelectStartLevel means. A terrain with nothing conquered is refused and
    // leaves the previous list in place.
    if (g_AIPlayerManager.IsActive()) {
        for (int i = 0; i < kTerrainButtons && i < TerrainTypes::GetCount(); i++) {
            SelectTerrain(TerrainTypes::GetByIndex(i)->id.CStr());
            if (SelectStartLevel())
                break;
        }
    }
    SelectStartLevel();
}

void ScreenHallOfDiamonds::CountTerrainLevels(const char *type, int *existing, int *conquered) {
    *existing = *conquered = 0;
    DataManArray *terrain = GetTerrainArray();
    for (int i = 0; terrain != nullptr && i < terrain->GetNodeCount(); i++) {
        DataManNode *cell = terrain->GetNodeByIndex(i);
        // A cell without a level file enters neither count, so conquered cannot exceed existing
        // and the total shown holds only levels that can be listed.
        if (!KV_StrEqual(cell->GetAttribute("type"), type) ||
            !KVFS_FileExists(CellLevelFile(cell->GetId()).CStr()))
            continue;
        (*existing)++;
        if (IsCellConquered(cell->GetId()))
            (*conquered)++;
    }
}

void ScreenHallOfDiamonds::SelectTerrain(const char *type) {
    int existing = 0, conquered = 0;
    CountTerrainLevels(type, &existing, &conquered);
    // A terrain without a conquered level is refused before anything changes, so clicking its
    // locked button keeps the current terrain, list and selection.
    if (conquered == 0)
        return;
    selected_terrain_ = type;
    // Hidden until a terrain is chosen: without a button to frame it would stand in a corner.
    UIComp *frame = GetComp("TerrainSelector");
    if (frame != nullptr) {
        frame->SetParent(GetComp(OwnedString::Format("Terrain_%s", type).CStr()));
        g_ScreenManager.SetCompVisible(frame, true);
    }
    RebuildLevelList();
    UpdateLevelButtons();
    // The selected number still comes from the former terrain, and SelectStartLevel tries that
    // same number in the new list first.
    SelectStartLevel();
}

void ScreenHallOfDiamonds::RebuildLevelList() {
    levels_.Clear();
    if (selected_terrain_.IsEmpty())
        return;
    DataManArray *terrain = GetTerrainArray();
    if (terrain == nullptr)
        return;
    for (int i = 0; i < cell_order_.Count(); i++) {
        // A map of fewer cells has no node for the later indices.
        DataManNode *cell = terrain->GetNodeByIndex(cell_order_[i]);
        if (cell == nullptr || !KV_StrEqual(cell->GetAttribute("type"), selected_terrain_.CStr()))
            continue;
        // Unconquered levels are listed too and keep their number, shown as a locked slot.
        // Conquering one therefore does not shift the numbers of the others.
        AddLevel(cell->GetId(), IsCellConquered(cell->GetId()));
    }
}

void ScreenHallOfDiamonds::AddLevel(const char *cell_id, bool conquered) {
    OwnedString file = CellLevelFile(cell_id);
    if (!KVFS_FileExists(file.CStr()))
        return;
    HallOfDiamondsLevel level;
    level.cell_id = cell_id;
    level.level_file = file;
    level.terrain = selected_terrain_;
    level.conquered = conquered;
    level.acknowledged = g_ActiveProfile != nullptr &&
                         g_ActiveProfile->GetValue(set_name_.CStr(), file.CStr(), "ack") != nullptr;
    levels_.Add(level);
}

void ScreenHallOfDiamonds::UpdateTerrainButtons() {
    diamonds_total_ = 0;
    for (int i = 0; i < kTerrainButtons && i < TerrainTypes::GetCount(); i++) {
        const char *type = TerrainTypes::GetByIndex(i)->id.CStr();
        int existing = 0, conquered = 0;
        CountTerrainLevels(type, &existing, &conquered);
        // Added before the button is looked up, so a terrain counts towards the total even if the
        // layout has no button for it. Locked terrains count as well.
        diamonds_total_ += existing;
        UICompButton *button =
            GetComp<UICompButton>(OwnedString::Format("Terrain_%s", type).CStr());
        if (button == nullptr)
            continue;
        button->SetText("%s", "");
        if (conquered == 0) {
            SetFace(button, "ui/gfx/button-level-locked.png");
        } else {
            SetFace(button, OwnedString::Format("ui/gfx/button-level-%s.png", type).CStr());
            button->SetTextOffset(Vector2(button->GetTextOffset().x, 0.0f));
            const ColorRGBA black(0.0f, 0.0f, 0.0f, 1.0f);
            button->SetTextColor(UICompButton::State::IDLE, black);
            button->SetTextColor(UICompButton::State::OVER, black);
            for (UICompButton::State state : {UICompButton::State::IDLE, UICompButton::State::OVER,
                                              UICompButton::State::PRESSED})
                button->SetTextScale(state, 0.9f);
        }
        g_ScreenManager.SetCompVisible(button, true);
    }
    // Counted from the profile and not from levels_, since the list holds only the selected
    // terrain while the total covers them all.
    diamonds_won_ = 0;
    int count = g_ActiveProfile != nullptr
                    ? g_ActiveProfile->GetNumberOfValuesInCategory(set_name_.CStr())
                    : 0;
    for (int i = 0; i < count; i++) {
        if (KV_StrEqual(g_ActiveProfile->GetValueByIndex(set_name_.CStr(), i, "ack"), "1"))
            diamonds_won_++;
    }
}

void ScreenHallOfDiamonds::UpdateLevelButtons() {
    for (int n = 1; n <= button_limit_; n++) {
        UICompButton *button = GetComp<UICompButton>(OwnedString::Format("Level_%d", n).CStr());
        // The first missing number ends the loop, so the layout has to number its level buttons
        // from 1 without gaps. The other loops over these buttons rely on the same.
        if (button == nullptr)
            break;
        if (n > levels_.Count()) {
            g_ScreenManager.SetCompVisible(button, false);
            continue;
        }
        g_ScreenManager.SetCompVisible(button, true);
        button->SetText("%d", n);
        const HallOfDiamondsLevel &level = levels_[n - 1];
        // A diamond that is won but not yet acknowledged still shows as an open slot, so that it
        // appears together with its flash in AwardDiamonds.
        bool diamond = HasDiamond(level.level_file.CStr()) && level.acknowledged;
        bool completed = KV_StrEqual(ProfileText(level.level_file.CStr(), "completed"), "1");
        if (level.conquered && diamond) {
            SetFace(button, kDiamond);
            SetTextColours(button, 0.0f);
            // The same buttons serve each terrain in turn, so every case sets the icon, if only to
            // null; otherwise one from the previous list could remain.
            SetIconByName(button, nullptr);
        } else if (level.conquered) {
            SetFace(button, "ui/gfx/diamond-slot.png");
            SetTextColours(button, 1.0f);
            SetIconByName(button, completed ? kDiamond : nullptr);
            if (completed) {
                // Only the alpha changes, to 7.5 %, so the icon keeps its tint. The faint diamond
                // marks a level completed without an acknowledged diamond.
                ColorRGBA faint = button->GetIconColor();
                faint.a = 0.075f;
                button->SetIconColor(faint);
            }
        } else {
            SetFace(button, "ui/gfx/diamond-slot-locked.png");
            SetIconByName(button, nullptr);
            button->SetText("%s", "");
            SetTextColours(button, 1.0f);
        }
        button->SetTextOffset(Vector2(button->GetTextOffset().x, -15.0f));
        button->SetColor(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

bool ScreenHallOfDiamonds::SelectLevel(int n) {
    // Refuses a number outside the list or an unconquered level and leaves the old selection
    // whole, so callers can try numbers freely and go by the result.
    if (n < 1 || n > levels_.Count() || !levels_[n - 1].conquered)
        return false;
    selected_level_ = n;
    // The file is kept beside the number because the list can be rebuilt under the selection;
    // HasPlayableSelection compares the two.
    selected_level_file_ = levels_[n - 1].level_file;
    UIComp *frame = GetComp("Selector");
    if (frame != nullptr)
        frame->SetParent(GetComp(OwnedString::Format("Level_%d", n).CStr()));
    selected_level_terrain_ = GetLevelTerrain(selected_level_file_.CStr());
    return true;
}

// The number alone is not enough: after a change of terrain, number 3 may be another level. The
// selection holds only if the entry is conquered and still has the file stored by SelectLevel.
bool ScreenHallOfDiamonds::HasPlayableSelection() const {
    return selected_level_ >= 1 && selected_level_ <= levels_.Count() &&
           levels_[selected_level_ - 1].conquered && !selected_level_file_.IsEmpty() &&
           levels_[selected_level_ - 1].level_file.Equals(selected_level_file_.CStr());
}

// Keeps the current number if that level is conquered and lacks a diamond, else takes the first
// such level, else the first conquered one. Only the first two cases return true; false tells the
// caller that nothing here is left to win, even though a level may have been selected.
bool ScreenHallOfDiamonds::SelectStartLevel() {
    if (selected_level_ > 0 && !HasDiamond(GetLevelFile(selected_level_)) &&
        GetComp(OwnedString::Format("Level_%d", selected_level_).CStr()) != nullptr &&
        SelectLevel(selected_level_))
        return true;
    for (int n = 1; n <= button_limit_; n++) {
        // Numbers past the list have no diamond either and pass this test, but SelectLevel then
        // refuses them.
        if (HasDiamond(GetLevelFile(n)))
            continue;
        if (GetComp(OwnedString::Format("Level_%d", n).CStr()) == nullptr)
            break;
        if (SelectLevel(n))
            return true;
    }
    for (int i = 0; i < levels_.Count(); i++) {
        if (levels_[i].conquered) {
            SelectLevel(i + 1);
            return false;
        }
    }
    SelectLevel(1);
    return false;
}

void ScreenHallOfDiamonds::Update(float dt) {
    float c = g_ScreenManager.GetBlinkPhase();
    UIComp *terrain_frame = GetComp("TerrainSelector");
    UIComp *frame = GetComp("Selector");
    // The two frames breathe in opposite phase: at phase 0 this one is at 1.15 - 0.1 = 1.05 and
    // the level frame at 1.1; at phase 0.5 they are at 1.25 and 0.9.
    if (terrain_frame != nullptr)
        terrain_frame->SetOwnScale(1.15f + 0.1f * cosf(kPi + 2.0f * kPi * c));
    if (frame != nullptr)
        frame->SetOwnScale(1.0f + 0.1f * cosf(2.0f * kPi * c));
    flashes_.SetScale(GetScreenSize().reference_scale);
    if (IsTransitionFinished()) {
        if (!award_done_) {
            // The timer starts only when the transition has finished, so the awards are not given
            // behind it.
            award_timer_ += dt;
            if (award_timer_ > kAwardDelay) {
                // Stays true until the next OnEnter, which limits the awards to one pass per
                // visit.
                award_done_ = true;
                AwardDiamonds();
            }
        }
        // Halfway through the delay, at 0.15 s, the frame has alpha 0.5. During the transition it
        // is hidden by the branch below.
        if (frame != nullptr)
            frame->SetAlpha(award_done_ ? 1.0f : KV_Clamp01(award_timer_ / kAwardDelay));
    } else if (frame != nullptr) {
        frame->SetAlpha(0.0f);
    }
    flashes_.Update(dt);
}

// Acknowledges the newly won diamonds of the listed terrain, each with a flash and a sound, then
// stores the share of buttons with a diamond as a percentage.
void ScreenHallOfDiamonds::AwardDiamonds() {
    int buttons = 0, won = 0;
    KvSound *sound = g_HeldResources.Sound("sfx/combo");
    for (int n = 1; n <= button_limit_; n++) {
        UIComp *button = GetComp(OwnedString::Format("Level_%d", n).CStr());
        if (button == nullptr)
            break;
        // Hidden buttons count too, as this is the divisor of the percentage: 8 diamonds on 32
        // buttons give 800 / 32 = 25. The division drops the fraction, so 1 diamond gives 3.
        buttons++;
        if (!HasDiamond(GetLevelFile(n)))
            continue;
        won++;
        // A number past the list has an empty file name and was skipped above as having no
        // diamond, so the index is within levels_ here.
        HallOfDiamondsLevel &level = levels_[n - 1];
        if (level.acknowledged)
            continue;
        // Set in the list for the repaint below and in the profile so that the next visit does not
        // award the same diamond again.
        level.acknowledged = true;
        if (g_ActiveProfile != nullptr)
            g_ActiveProfile->SetValue(set_name_.CStr(), level.level_file.CStr(), "ack", "1");
        Particle *flash = flashes_.SpawnBitmapParticle(
            button->GetStaticPosition(), g_HeldResources.Bitmap(kDiamond), kFlashLife);
        flash->scale_graph = &kFlashGrowth;
        flash->start_angle = flash->end_angle = 0.0f;
        flash->blend = KV_BLEND_ADDITIVE;
        flashes_.ApplyScale(flash);
        g_AudioManager.PlaySound(sound, 1.0f, 0.0f, 1.0f);
        // Raised by hand, because the full count is taken only in UpdateTerrainButtons on
        // entering.
        diamonds_won_++;
    }
    // Comes after the loop, when the flags are set, so the awarded slots now turn into diamonds.
    UpdateLevelButtons();
    // A hall without a first level button has nothing to measure.
    if (buttons > 0 && g_ActiveProfile != nullptr)
        g_ActiveProfile->SetStatisticsInt(
            OwnedString::Format("Progress_%s", set_name_.CStr()).CStr(), won * 100 / buttons);
}

bool ScreenHallOfDiamonds::OnCompClicked(UIComp *comp, int) {
    const char *name = comp != nullptr ? comp->GetName() : nullptr;
    if (KV_StrStartsWith(name, "Level_")) {
        // "Level_7" gives 7, the same number that SelectLevel takes.
        int n = KV_StrToInt(OwnedString(name).GetToken(1, "_").CStr(), 0);
        // A click on the level already selected acts as a click on Play. Any other level takes the
        // focus only if SelectLevel accepts it, so a locked one leaves the focus where it was.
        if (n == selected_level_)
            g_ScreenManager.ClickComponent(GetComp("Play"), ui_set_);
        else if (SelectLevel(n))
            g_ScreenManager.MoveNavigationTo(comp);
    } else if (KV_StrStartsWith(name, "Terrain_")) {
        SelectTerrain(OwnedString(name).GetToken(1, "_").CStr());
    } else if (KV_StrStartsWith(name, "Play")) {
        // Nothing to replay (no level conquered yet, or the list changed under the selection):
        // the button does nothing rather than start a level without a file.
        if (!HasPlayableSelection())
            return true;
        // Held in a local variable so that the text lives until StartLevel has returned.
        OwnedString background = OwnedString::Format("Terrain_%s", selected_level_terrain_.CStr());
        LevelStartRequest request;
        request.level = selected_level_file_.CStr();
        request.set = set_name_.CStr();
        request.tags = "EXTRA_LEVEL_SET";
        request.effects = "LAST_ROCK_IS_DIAMOND";
        request.background = background.Get();
        request.timeline = &kReplayLevels;
        StartLevel(request);
        g_WorldMap.SaveProgress();
    } else if (KV_StrEqual(name, "Exit")) {
        g_ScreenManager.PopScreen(this, true);
    }
    return true;
}

bool ScreenHallOfDiamonds::OnInputEvent(KvEvent *event) {
    UIComp *exit = GetComp("Exit");
    // Escape takes the same path as a click on the exit button; in a layout without that button it
    // does nothing here.
    if (event->type == KV_EVENT_KEY_DOWN && event->key_code == KV_KEY_ESCAPE && exit != nullptr)
        OnCompClicked(exit, KV_KEY_MOUSE_BUTTON_LEFT);
    return true;
}

void ScreenHallOfDiamonds::Draw(float) {
    g_ScreenManager.SetCompText(GetComp("Diamonds"), "%d / %d", diamonds_won_, diamonds_total_);
    // With nothing to collect there is nothing completed either.
    if (diamonds_total_ > 0 && diamonds_won_ >= diamonds_total_) {
        // Reached on each draw while all diamonds are held, not just once when the last one is
        // won.
        g_AchievementGate.Unlock(AchievementIds::kDiamonds);
        Profile *profile = g_ActiveProfile;
        int minutes = profile != nullptr ? profile->GetActiveTime() / 100000 : 0;
        int wins = profile != nullptr ? profile->GetStatisticsInt("WINS") : 0;
        int loses = profile != nullptr ? profile->GetStatisticsInt("LOSES") : 0;
        int restarts = profile != nullptr ? profile->GetStatisticsInt("RESTARTS") : 0;
        g_ScreenManager.SetCompText(GetComp("Watermark"), "%d\n%d-%d-%d", minutes, wins, loses,
                                    restarts);
    } else {
        g_ScreenManager.SetCompText(GetComp("Watermark"), "%s", "");
    }
    DrawComps();
    flashes_.Draw();
    // The flashes blend additively, so alpha, colour and blend are put back before anything else
    // draws.
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

// Fills the component's own box with the preview of the selected level, so the layout decides its
// place and size. The component's name is not checked, and nothing is drawn before a level has
// been selected.
void ScreenHallOfDiamonds::OnDrawComp(UIComp *comp) {
    if (comp == nullptr || selected_level_file_.IsEmpty())
        return;
    Vector2 at = comp->GetStaticPosition();
    g_WorldMap.DrawLevelPreview(selected_level_file_.CStr(), at.x, at.y, comp->GetWidth(),
                                comp->GetHeight());
}
