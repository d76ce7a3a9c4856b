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

GameBaronTumble g_GameBaronTumble;
GameBaronTumble *GameBaronTumble::current = nullptr;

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

template <size_t N> void FillTable(DynArray<OwnedString> *table, const char *const (&texts)[N]) {
    for (const char *text : texts)
        table->Add(OwnedString(g_LocalizationManager.Translate(text)));
}

OwnedString PickPhrase(const DynArray<OwnedString> &table) {
    if (table.Count() == 0)
        return OwnedString("");
    return table[rand() % table.Count()];
}

} // namespace

GameBaronTumble::GameBaronTumble()
    : killsPerExtraRock(3), levelWonChannel(0),
      restPosition(0.0f, 0.0f), deathRayActive(false), deathRayTime(0.0f), mirrored(false),
      musicPlaying(false), hudHidden(false), music(nullptr), levelRunning(false), msInLevel(0),
      msPendingStats(0), screen(nullptr), projectile(nullptr), projectileDistance(0.0),
      projectileLastPosition(0.0f, 0.0f), headShotsThisLevel(0), collectedItems(0), boss(nullptr),
      comboCount(0), timeFactor(1.0f), state(BARON_ENTER), stateProgress(0.0f), stateRate(1.0f),
      releasePosition(0.0f, 0.0f), releaseVelocity(0.0f, 0.0f), swingTimeMs(0),
      previousSwingAngle(0.0f), swingAngle(0.0f), swingSpeed(2.0f), swingDirection(1.0f),
      tongueTip(0.0f, 0.0f), tongueLength(6.0f), tongueExtension(0.0f), heldAmmoAngle(0.0f),
      fetchTarget(0.0f, 0.0f), fetchFromQueue(1.0f), showAim(false), aimStart(0.0f, 0.0f),
      aimVelocity(0.0f, 0.0f), aimAlpha(0.0f), fromEditor(false), openEditorOnEnter(false),
      extraRocksThisLevel(0), buildingAmmoQueue(false), cleared(false), endTimer(0.0f),
      restWaitTimer(0.0f), unplayable(false), behaviorsCreated(false) {
    levelFile[0] = 0;
    GameManager::RegisterGame(this);
}

GameBaronTumble::~GameBaronTumble() {
    if (current == this)
        current = nullptr;
}

GameBaronTumble *GameBaronTumble::GetCurrent() { return current; }

void GameBaronTumble::FillPhrases() {
    if (winPhrasesBest.Count() > 0)
        return;
    FillTable(&winPhrasesBest, kWinPhrasesBest);
    FillTable(&winPhrasesGood, kWinPhrasesGood);
    FillTable(&winPhrasesPlain, kWinPhrasesPlain);
    extraSetWinPhrase = g_LocalizationManager.Translate(kExtraSetWinPhrase);
    FillTable(&losePhrases, kLosePhrases);
}

void GameBaronTumble::Load() {
    FillPhrases();
    hudHidden = false;
    boss = nullptr;
    screen = Screen::GetScreen(kGameScreenName);
    search_.on = false;
    openEditorOnEnter = false;
    levelWonChannel = 0;
    current = this;
    PhysicsServices::SetGame(this);

    if (!behaviorsCreated) {
        behaviorsCreated = true;
        CreateGameBehaviors();
        kv->LockMainLoop();
        RegisterGameLuaFunctions();
        kv->UnlockMainLoop();
    }

    LoadGameResources();
    head.Load();
    tongue.Load();

    g_ShapeCache.PreloadAmmoShapes();
    for (const char *enemy : kPreloadedEnemies)
        g_ShapeCache.GetShape(enemy)->AcquireBitmaps();
}

void GameBaronTumble::Unload() {
    g_GameAssets.ReleaseAll();
    head.Unload();
    tongue.Unload();
    if (world.GetWorld() != nullptr && !world.GetWorld()->IsLocked())
        world.DestroyWorld();
    projectile = nullptr;
    boss = nullptr;
    // The row and the tongue name shapes of the cache, which may go after the game.
    ammo.Reset();
}

bool GameBaronTumble::OnCompClicked(UIComp *, int) { return true; }

void GameBaronTumble::SetCurrentLevel(const char *level, const char *set, const char *tags,
                                      const char *effects) {
    if (Profile *profile = g_ActiveProfile) {
        const struct {
            const char *node;
            const char *value;
        } values[] = {{"level", level}, {"set", set}, {"tags", tags}, {"effects", effects}};
        for (const auto &v : values) {
            if (v.value != nullptr)
                profile->SetValue("current_level", v.node, "value", v.value);
            else
                profile->RemoveAttribute("current_level", v.node, "value");
        }
    }
    levelTags = tags;
    levelName = level;
    levelSet = set;
    levelEffects = effects;
}

OwnedString GameBaronTumble::GetWinPhrase() {
    if (levelTags.Contains("EXTRA_LEVEL_SET"))
        return extraSetWinPhrase;
    if (ammo.Left() == 0)
        return PickPhrase(winPhrasesPlain);
    if (ammo.Left() == 1)
        return PickPhrase(winPhrasesGood);
    return PickPhrase(winPhrasesBest);
}

OwnedString GameBaronTumble::GetLosePhrase() { return PickPhrase(losePhrases); }

void GameBaronTumble::AddStatistic(const char *name, int delta) {
    auto add = [](const char *statistic, int amount) {
        if (MapProgress *progress = GetMapProgress())
            progress->AddToAvatarCellStat(statistic, amount);
        if (g_ActiveProfile != nullptr)
            g_ActiveProfile->ChangeStatisticsInt(statistic, amount);
    };
    add(name, delta);
    if (msPendingStats != 0) {
        int32_t played = msPendingStats;
        msPendingStats = 0;
        add("MSECS_PLAYED", played);
    }
}

PhysicsManager *GameBaronTumble::GetWorld() {
    return world.GetWorld() != nullptr ? &world : nullptr;
}

PhysicsParticleLayer *GameBaronTumble::GetParticleLayer() { return world.GetFrontLayer(); }

bool GameBaronTumble::WorldTagExists(const char *tag) {
    return KV_StrHasWord(world.GetWorldTags().CStr(), tag);
}

PhysicsHeldAmmo GameBaronTumble::GetHeldAmmo() {
    PhysicsHeldAmmo held = {ammo.Held(), tongueTip, heldAmmoAngle};
    return held;
}

PhysicsAim GameBaronTumble::GetAim() {
    PhysicsAim aim = {showAim, aimStart, aimVelocity, aimAlpha};
    return aim;
}

UIComp *GameBaronTumble::GetScreenComp(const char *name) const {
    return screen != nullptr ? screen->GetComp(name) : nullptr;
}

Actor *GameBaronTumble::FindActorOfShape(const char *shape_name) const {
    const DynArray<Actor *> &actors = world.GetActors();
    for (int i = 0; i < actors.Count(); i++) {
        if (strcmp(ActorShape::NameOf(actors[i]->shape), shape_name) == 0)
            return actors[i];
    }
    return nullptr;
}

void SetAllHeadBaseGraphics(const char *file_name) {
    HeadSmall.SetHeadBase(file_name);
    HeadMedium.SetHeadBase(file_name);
    g_GameBaronTumble.head.SetHeadBase(file_name);
}

void ApplySeasonalHeadGraphics() {
    SetAllHeadBaseGraphics(IsSeasonActive("Halloween") ? "head-base-pumpkin.png" : "head-base.png");
}
