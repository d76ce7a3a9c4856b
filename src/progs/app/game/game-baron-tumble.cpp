/*
 * Connects the game to the framework and the physics side, and keeps the state that outlives a
 * single level. Construction just registers the object; Load then fills the phrase tables, makes
 * this the current game, creates the behaviours and Lua functions on its first run, and brings in
 * resources, head, tongue and shapes. Unload gives these back but leaves the phrases, the
 * behaviours and the current game pointer, so a later Load is shorter. SetCurrentLevel stores
 * values that the win phrase later depends on, and the small getters hand the physics side copies
 * or pointers of the game's state.
 */
#include "game/game-baron-tumble.h"

#include <cstring>

#include "game/game-resources.h"
#include "game/map-progress.h"
#include "managers/asset-manager.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/game-behaviors.h"
#include "physics/game-names.h"
#include "physics/shape-cache.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

// Constructed during static initialisation, so its registration with the game manager cannot count
// on globals of other source files existing yet.
GameBaronTumble g_GameBaronTumble;
GameBaronTumble *GameBaronTumble::current_ = nullptr;

namespace {

// Enemies preloaded with the game, so their first appearance does not wait for their bitmaps.
const char *const kPreloadedEnemies[] = {"actors/enemy-tank.xml", "actors/enemy-copter.xml",
                                         "actors/enemy-human.xml"};

const char *const kWinPhrasesBest[] = {"Epic Win!", "Superior!", "Spectacular!"};
const char *const kWinPhrasesGood[] = {"Great!", "Superb!", "Excellent!", "Amazing!",
                                       "Awesome!"};
const char *const kWinPhrasesPlain[] = {"Good",        "Nice",        "Not Bad",
                                        "Pretty Good", "Rather Good", "Rather Nice"};
const char *const kExtraSetWinPhrase = "Epic Win!";
const char *const kLosePhrases[] = {"Destruction Failed", "Try Again?", "Sorry - No Win",
                                    "Epic Fail",          "No Epic Win", "Level Lost",
                                    "Out of Rocks"};

// N is deduced from the array, so a phrase added to a list above needs no count changed. The texts
// are added to whatever the table already holds.
template <size_t N> void FillTable(DynArray<OwnedString> *table, const char *const (&texts)[N]) {
    for (const char *text : texts)
        table->Add(OwnedString(g_LocalizationManager.Translate(text)));
}

OwnedString PickPhrase(const DynArray<OwnedString> &table) {
    // The remainder below would divide by zero on an empty table.
    if (table.Count() == 0)
        return OwnedString("");
    // The remainder keeps the index within the table: with six phrases, a rand() of 20 picks index
    // 2.
    return table[rand() % table.Count()];
}

} // namespace

GameBaronTumble::GameBaronTumble() {
    GameManager::RegisterGame(this);
}

GameBaronTumble::~GameBaronTumble() {
    // Destroying an instance that is not the current one must leave the pointer alone.
    if (current_ == this)
        current_ = nullptr;
}

GameBaronTumble *GameBaronTumble::GetCurrent() { return current_; }

void GameBaronTumble::FillPhrases() {
    // One table stands for all five phrase members, which are filled together. Without this test
    // each further Load would add every phrase again.
    if (phrases_.win_best.Count() > 0)
        return;
    FillTable(&phrases_.win_best, kWinPhrasesBest);
    FillTable(&phrases_.win_good, kWinPhrasesGood);
    FillTable(&phrases_.win_plain, kWinPhrasesPlain);
    phrases_.extra_set_win = g_LocalizationManager.Translate(kExtraSetWinPhrase);
    FillTable(&phrases_.lose, kLosePhrases);
}

void GameBaronTumble::Load() {
    FillPhrases();
    hud_hidden_ = false;
    level_.boss = nullptr;
    screen_ = Screen::GetScreen(kGameScreenName);
    search_.on = false;
    editor_.open_on_enter = false;
    music_.level_won_channel = 0;
    current_ = this;
    PhysicsServices::SetGame(this);

    // Unload does not reset this flag, so the behaviours and Lua functions are created once per
    // game object however often the game is loaded.
    if (!behaviors_created_) {
        behaviors_created_ = true;
        CreateGameBehaviors();
        // Load may run on the loader thread, so the main loop is held while the Lua functions are
        // registered.
        kv->LockMainLoop();
        RegisterGameLuaFunctions();
        kv->UnlockMainLoop();
    }

    LoadGameResources();
    head_.Load();
    tongue_.Load();

    g_ShapeCache.PreloadAmmoShapes();
    for (const char *enemy : kPreloadedEnemies)
        g_ShapeCache.GetShape(enemy)->AcquireBitmaps();
}

void GameBaronTumble::Unload() {
    g_GameAssets.ReleaseAll();
    head_.Unload();
    tongue_.Unload();
    // A locked world is in the middle of its step and cannot be torn down there, so it is left
    // standing.
    if (world_.GetWorld() != nullptr && !world_.GetWorld()->IsLocked())
        world_.DestroyWorld();
    // Both pointers name actors of the world and would dangle once it is destroyed.
    projectile_.actor = nullptr;
    level_.boss = nullptr;
    // The row and the tongue name shapes of the cache, which may go after the game.
    ammo_.Reset();
}

bool GameBaronTumble::OnCompClicked(UIComp *, int) { return true; }

bool GameBaronTumble::TakeEditorRequest() {
    bool requested = editor_.open_on_enter;
    editor_.open_on_enter = false;
    return requested;
}

void GameBaronTumble::SetCurrentLevel(const char *level, const char *set, const char *tags,
                                      const char *effects) {
    // Without an active profile nothing is stored there, but the game's own record below is still
    // updated.
    if (Profile *profile = g_ActiveProfile) {
        const struct {
            const char *node;
            const char *value;
        } values[] = {{"level", level}, {"set", set}, {"tags", tags}, {"effects", effects}};
        for (const auto &v : values) {
            // Removing the attribute keeps a value of the previous level from lingering: a level
            // given without effects clears the stored "effects".
            if (v.value != nullptr)
                profile->SetValue("current_level", v.node, "value", v.value);
            else
                profile->RemoveAttribute("current_level", v.node, "value");
        }
    }
    level_.tags = tags;
    level_.name = level;
    level_.set = set;
    level_.effects = effects;
}

OwnedString GameBaronTumble::GetWinPhrase() {
    // The tag is tested first, so such a level gets its one fixed phrase whatever ammunition is
    // left. Otherwise thrift decides: 0 pieces left gives a plain phrase, 1 a good one, and 2 or
    // more the best.
    if (level_.tags.Contains("EXTRA_LEVEL_SET"))
        return phrases_.extra_set_win;
    if (ammo_.Left() == 0)
        return PickPhrase(phrases_.win_plain);
    if (ammo_.Left() == 1)
        return PickPhrase(phrases_.win_good);
    return PickPhrase(phrases_.win_best);
}

OwnedString GameBaronTumble::GetLosePhrase() { return PickPhrase(phrases_.lose); }

void GameBaronTumble::AddStatistic(const char *name, int delta) {
    // The map cell and the profile are independent: when one is absent, the other still receives
    // the amount.
    auto add = [](const char *statistic, int amount) {
        if (MapProgress *progress = GetMapProgress())
            progress->AddToAvatarCellStat(statistic, amount);
        if (g_ActiveProfile != nullptr)
            g_ActiveProfile->ChangeStatisticsInt(statistic, amount);
    };
    add(name, delta);
    // Played time gathers in milliseconds until some statistic is added, then goes along after it.
    // With 1500 pending, a call adds delta to the named statistic, then 1500 to MSECS_PLAYED;
    // zeroing the counter keeps that time from being counted twice.
    if (level_.ms_pending_stats != 0) {
        int32_t played = level_.ms_pending_stats;
        level_.ms_pending_stats = 0;
        add("MSECS_PLAYED", played);
    }
}

PhysicsManager *GameBaronTumble::GetWorld() {
    // Forwards to the const overload so that the null rule stands in one place. Casting const away
    // is valid because this overload is called on a non-const object.
    return const_cast<PhysicsManager *>(static_cast<const GameBaronTumble *>(this)->GetWorld());
}

const PhysicsManager *GameBaronTumble::GetWorld() const {
    // The manager is a member and always exists, so its address alone would say nothing; null
    // tells callers that no world has been created in it.
    return world_.GetWorld() != nullptr ? &world_ : nullptr;
}

PhysicsParticleLayer *GameBaronTumble::GetParticleLayer() { return world_.GetFrontLayer(); }

bool GameBaronTumble::WorldTagExists(const char *tag) {
    return KV_StrHasWord(world_.GetWorldTags().CStr(), tag);
}

PhysicsHeldAmmo GameBaronTumble::GetHeldAmmo() {
    // The initialisers go by position, here and in GetAim, so reordering the fields of either
    // struct means reordering these lists. The held piece may be null.
    PhysicsHeldAmmo held = {ammo_.Held(), swing_.tongue_tip, swing_.held_ammo_angle};
    return held;
}

PhysicsAim GameBaronTumble::GetAim() {
    PhysicsAim aim = {projectile_.show_aim, projectile_.aim_start, projectile_.aim_velocity, projectile_.aim_alpha};
    return aim;
}

UIComp *GameBaronTumble::GetScreenComp(const char *name) const {
    return screen_ != nullptr ? screen_->GetComp(name) : nullptr;
}

Actor *GameBaronTumble::FindActorOfShape(const char *shape_name) const {
    const DynArray<Actor *> &actors = world_.GetActors();
    for (int i = 0; i < actors.Count(); i++) {
        // The comparison is exact and case-sensitive, and shape_name must not be null. With
        // several actors of the same shape, the first in the world's list is returned.
        if (strcmp(ActorShape::NameOf(actors[i]->GetShape()), shape_name) == 0)
            return actors[i];
    }
    return nullptr;
}

void SetAllHeadBaseGraphics(const char *file_name) {
    HeadSmall.SetHeadBase(file_name);
    HeadMedium.SetHeadBase(file_name);
    // Goes to the global object rather than the current game, so it also works before any Load.
    // The head is private, which is why this function is a friend of the class.
    g_GameBaronTumble.head_.SetHeadBase(file_name);
}

// The season is looked up at the time of the call, so one that starts or ends later shows only
// after another call. Outside Halloween the call also puts the plain head back.
void ApplySeasonalHeadGraphics() {
    SetAllHeadBaseGraphics(IsSeasonActive("Halloween") ? "head-base-pumpkin.png" : "head-base.png");
}
