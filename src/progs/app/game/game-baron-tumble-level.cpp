// Setting a level up: the wardrobe and the head for the map, the world file, the level
// modifiers of the map's district, the ammunition queue and the music.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap.h"
#include "components/ui-comp.h"
#include "game/game-baron-tumble.h"
#include "game/level-start.h"
#include "game/map-progress.h"
#include "game/wardrobe.h"
#include "managers/audio-manager.h"
#include "managers/feature-manager.h"
#include "managers/held-resources.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "physics/actor-behavior.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/game-names.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"
#include "screens/screen-size.h"
#include "screens/screen.h"

namespace {

// Ammunition ids longer than this are not read from a world's list.
const int kAmmoWordSize = 256;
const float kTutorialStartProgress = -0.4f;
const float kTutorialStartRate = 0.5f;
const float kTutorialTimeFactor = 0.98f;
const float kShortTongueFactor = 0.7f;
const float kDefaultTongueLength = 6.0f;

BaronTumblePhysicsEventListener g_EventListener;
BaronTumblePhysicsGameHooks g_GameHooks;

bool HasEffect(const char *effect) { return g_Wardrobe.HasEffect(effect); }

// The words of a comma-separated list, as many as KV_StrCountTokens counts (an empty word
// between two commas included, one after a last comma not); a word too long for the buffer ends
// the list. The list itself may be of any length.
template <class Visit> void ForEachAmmoWord(const char *list, Visit visit) {
    int count = KV_StrCountTokens(list, ",");
    const char *word = list;
    for (int i = 0; i < count && word != nullptr; i++) {
        const char *end = strchr(word, ',');
        size_t length = end != nullptr ? (size_t)(end - word) : strlen(word);
        if (length >= (size_t)kAmmoWordSize)
            return;
        char buffer[kAmmoWordSize];
        memcpy(buffer, word, length);
        buffer[length] = 0;
        visit(i, count, buffer);
        word = end != nullptr ? end + 1 : nullptr;
    }
}

} // namespace

void GameBaronTumble::ApplyWardrobeAndHead() {
    g_Wardrobe.SetLevelEffects(level_.effects.Get());
    const OwnedString current_map = GetCurrentMapName(g_ActiveProfile);
    const char *map = current_map.Get();
    // The secret map plays every level mirrored, whatever its district says.
    if (KV_StrEqual(map, kSecondMapName))
        g_Wardrobe.SetLevelEffects("MIRRORED");
    // An item the last level put on comes off: the player's choice, and its effects, count
    // unless this level puts one on in turn, for itself only.
    g_Wardrobe.WearChoice();
    if (HasEffect("MIRRORED")) {
        level_.mirrored = true;
        g_Wardrobe.ForceItem("MUSTACHE");
    } else if (KV_StrEqual(map, kHalloweenMapName)) {
        SetAllHeadBaseGraphics("head-base-pumpkin.png");
        g_Wardrobe.ForceItem("PUMPKIN_STEM");
    }
    g_Wardrobe.UpdateAttachOffsets(Screen::FindScreen("Wardrobe"));
}

// The file to load, or null when there is none: the stored isolated level, or a name that fits
// the record.
const char *GameBaronTumble::ResolveLevelFile(const char *level_file) {
    if (KV_StrEqual(level_file, kCurrentLevelMarker)) {
        level_file = GetCurrentLevelValue("level");
        level_.name = level_file;
        if (level_file == nullptr) {
            kv->Popup(KV_LOG_WARNING, "No isolated level named for %s in Game::InitLevel.",
                      kCurrentLevelMarker);
            return nullptr;
        }
    }
    if (level_file != nullptr && strlen(level_file) >= (size_t)kLevelFileSize) {
        kv->Popup(KV_LOG_WARNING,
                  "GameBaronTumble::InitLevel: the level file name '%.60s...' is longer than %d "
                  "characters; no level is loaded.",
                  level_file, kLevelFileSize - 1);
        return nullptr;
    }
    return level_file;
}

const char *GameBaronTumble::TutorialHint(const char *control_interface) {
    if (KV_StrEqual(control_interface, "MOUSE"))
        return "Click anywhere to release the rock. Try hit the tank.";
    if (KV_StrEqual(control_interface, "GAMEPAD"))
        return "Press |img scale=0.6 color=#ffffff src='gamepad/button-action.png' offset=1| to "
               "release the rock. Try hit the tank.";
    return "Tap the touchscreen to release the rock. Try hit the tank.";
}

int GameBaronTumble::InitLevel(const char *level_file) {
    kv->CallExtension("VideoRecorder", "Start");
    level_.file[0] = 0;
    level_.cleared = false;
    level_.running = false;
    level_.ms_in_level = 0;
    level_.ms_pending_stats = 0;
    projectile_.aim_alpha = 0.0f;
    level_.mirrored = false;
    pending_ammo_.Clear();

    // An isolated level is the one the profile names, with its set and effects: also when it is
    // the saved event resumed at a new start, before anything of this run has set a level up.
    if (KV_StrEqual(level_file, kCurrentLevelMarker) && g_ActiveProfile != nullptr) {
        level_.set = GetCurrentLevelValue("set");
        level_.effects = GetCurrentLevelValue("effects");
    }
    ApplyWardrobeAndHead();
    head_.SetEmotion(EMOTION_IDLE);
    if (music_.level_won_channel != 0) {
        kv->FadeOutChannel(music_.level_won_channel, 0.5f);
        music_.level_won_channel = 0;
    }
    ammo_.Reset();
    level_.extra_rocks = 0;
    level_.head_shots = 0;
    level_.collected_items = 0;

    const char *file = ResolveLevelFile(level_file);
    if (file != nullptr)
        strcpy(level_.file, file);
    UIComp *pause = GetScreenComp("Pause");
    UIComp *restart = GetScreenComp("Restart");
    UIComp *tutorial = GetScreenComp("Tutorial");
    g_ScreenManager.SetCompVisible(pause, true);
    g_ScreenManager.SetCompFading(restart, true, true);

    projectile_.release_position = Vector2(0.0f, 0.0f);
    projectile_.release_velocity = Vector2(0.0f, 0.0f);
    swing_.speed = 2.0f;
    swing_.time_ms = 0;

    world_.SetGameHooks(&g_GameHooks);
    world_.SetEventListener(&g_EventListener);
    world_.LoadWorld(file);

    const OwnedString &background = world_.GetBackgroundName();
    if (background.Length() > 1 && g_ActiveProfile != nullptr)
        g_ActiveProfile->SetValue("world_map", "background", "value", background.CStr());

    building_ammo_queue_ = true;
    bool has_ammo = ApplyWorldModifiers();
    building_ammo_queue_ = false;
    CheckPlayable(file, has_ammo);

    ammo_.MarkStart();
    projectile_.actor = nullptr;
    level_.combo_count = 0;
    current_ = this;
    SetState(BARON_ENTER, 1.0f);

    bool tutorial_world = world_.GetWorldTags().Contains("TUTORIAL");
    if (tutorial_world) {
        swing_.state_progress = kTutorialStartProgress;
        swing_.state_rate = kTutorialStartRate;
        level_.time_factor = kTutorialTimeFactor;
    }
    if (pause != nullptr)
        pause->SetOffset(pause->GetOffset().x, tutorial_world ? -1.0f : 0.0f);

    swing_.tongue_length = kDefaultTongueLength * (HasEffect("SHORT_TONGUE") ? kShortTongueFactor : 1.0f);
    level_.running = true;
    level_.end_timer = 0.0f;
    level_.rest_wait_timer = 0.0f;
    projectile_.show_aim = tutorial_world || HasEffect("SHOW_AIM");
    // The hint box says what the level brings that is new: its own line, or on the tutorial how
    // to throw.
    const char *hint = world_.GetWorldHint().IsEmpty()
                           ? (tutorial_world ? TutorialHint(
                                                   g_FeatureManager.GetPrimaryControlInterface())
                                             : nullptr)
                           : world_.GetWorldHint().CStr();
    if (hint != nullptr) {
        const char *shown = g_LocalizationManager.Translate(hint);
        g_ScreenManager.SetCompText(tutorial, "%s", shown != nullptr ? shown : hint);
    }
    g_ScreenManager.SetCompFading(tutorial, true, true);
    level_.tags = GetCurrentLevelValue("tags");

    StartLevelMusic();

    if (Actor *swing = FindActorOfShape(kSwingShapeName))
        swing_.rest_position = swing->GetPosition();

    level_.death_ray_active = false;
    ApplyActorModifiers();
    level_.boss = FindActorOfShape(kBossShapeName);

    if (world_.GetWorldTags().Contains("DESTROY_EVERYTHING")) {
        const DynArray<Actor *> &actors = world_.GetActors();
        for (int i = 0; i < actors.Count(); i++) {
            Actor *actor = actors[i];
            const ActorShape *shape = actor->GetShape();
            bool swing =
                shape->GetBehavior() != nullptr && shape->GetBehavior()->GetName().Equals("SWING");
            if (!actor->HasFlag(ActorFlags::AMMO) &&
                shape->GetSettings().body_type == BODY_DYNAMIC && !swing)
                actor->AddFlags(ActorFlags::REQUIRED_TARGET);
        }
    }
    return 1;
}

// A level without the swing cannot throw, and one whose list gives nothing that can be thrown
// has nothing to throw: either would run for ever. It is said, naming the file (a file that was
// refused has been named already), and the level ends as lost.
void GameBaronTumble::CheckPlayable(const char *file, bool has_ammo) {
    bool has_swing = FindActorOfShape(kSwingShapeName) != nullptr;
    level_.unplayable = !has_swing || !has_ammo;
    if (!level_.unplayable || file == nullptr)
        return;
    const char *ammos = world_.GetAmmos() != nullptr ? world_.GetAmmos() : "";
    OwnedString nothing = OwnedString::Format("nothing that can be thrown (ammos \"%s\")", ammos);
    kv->Popup(KV_LOG_WARNING,
              "GameBaronTumble::InitLevel: the level '%s' has %s%s%s; it cannot be played and "
              "ends as lost.",
              file, has_swing ? "" : "no swing", !has_swing && !has_ammo ? " and " : "",
              has_ammo ? "" : nothing.CStr());
}

namespace {

// Room the hint keeps from what the swing sweeps, and from the screen's edges when it moves
// aside (reference pixels); and half the width of the tongue's picture.
const float kHintClearance = 8.0f;
const float kTongueHalfWidth = 14.0f;

float HalfDiagonal(const KvBitmap *bitmap) {
    return bitmap != nullptr ? 0.5f * sqrtf((float)bitmap->width * (float)bitmap->width +
                                            (float)bitmap->height * (float)bitmap->height)
                             : 0.0f;
}

} // namespace

// While the Baron swings his face turns round the swing's centre, and the tongue, as long as it
// gets, reaches from his mouth anywhere below it, with the piece it holds round its tip: that
// is the rectangle the hint keeps clear of, on the screen as the level is drawn.
void GameBaronTumble::PlaceHint(UIComp *hint) {
    if (hint == nullptr)
        return;
    if (hint->GetOffset().x != 0.0f || hint->GetOffset().y != 0.0f) {
        hint->SetOffset(0.0f, 0.0f);
        UIChainPass::Invalidate();
    }
    if (FindActorOfShape(kSwingShapeName) == nullptr || world_.GetWorld() == nullptr)
        return;
    const float units = world_.GetUnitsPerPixel();
    float piece = HalfDiagonal(ammo_.Held() != nullptr ? ammo_.Held()->GetBitmap() : nullptr);
    for (int i = 0; i < ammo_.Queued(); i++)
        piece = std::max(piece, HalfDiagonal(ammo_.Entry(i).shape->GetBitmap()));
    piece *= units;
    const float face = head_.GetPictureRadius() * units;
    const float tongue = fabsf(head_.GetMouthDistance()) + swing_.tongue_length;

    const Vector2 centre = world_.WorldToScreen(swing_.rest_position);
    const float pixels_per_unit =
        (world_.WorldToScreen(swing_.rest_position + Vector2(1.0f, 0.0f)) - centre).Length();
    const ScreenSize &screen = GetScreenSize();
    const float clearance = kHintClearance * screen.reference_scale;
    const float tip = std::max(piece * pixels_per_unit, kTongueHalfWidth * screen.reference_scale);
    const float below = std::max(tongue * pixels_per_unit + tip, face * pixels_per_unit);
    const float above = std::max(face * pixels_per_unit, tip);
    const Vector2 drawn = AsDrawn(centre);
    const Vector2 low = drawn - Vector2(below + clearance, above + clearance);
    const Vector2 high = drawn + Vector2(below + clearance, below + clearance);

    const Vector2 at = hint->GetAlignedPosition();
    const float left = at.x, right = at.x + hint->GetWidth();
    const float top = at.y, bottom = at.y + hint->GetHeight();
    if (right <= low.x || high.x <= left || bottom <= low.y || high.y <= top)
        return;
    // Aside, away from the Baron, while the screen has room; else below his swing.
    const float width = (float)screen.width, height = (float)screen.height;
    const float dx = drawn.x < screen.origin.x + 0.5f * width ? high.x - left : low.x - right;
    if (left + dx >= screen.origin.x + clearance &&
        right + dx <= screen.origin.x + width - clearance)
        hint->SetOffset(dx / width, 0.0f);
    else
        hint->SetOffset(0.0f, (high.y - top) / height);
    UIChainPass::Invalidate();
}

bool GameBaronTumble::ApplyWorldModifiers() {
    const struct {
        const char *effect;
        float y;
    } gravities[] = {{"NO_GRAVITY", 0.0f}, {"LOW_GRAVITY", 0.5f}, {"HIGH_GRAVITY", 20.0f}};
    for (const auto &gravity : gravities) {
        if (HasEffect(gravity.effect))
            world_.SetGravity(0.0f, gravity.y);
    }
    level_.kills_per_extra_rock = HasEffect("COMBO_2X_BONUS") ? 2 : 3;
    level_.time_factor = 1.0f;
    if (HasEffect("SLOW_DOWN_TIME"))
        level_.time_factor = 0.75f;
    if (HasEffect("SPEED_UP_TIME"))
        level_.time_factor = 1.4f;

    bool has_ammo = BuildAmmoQueue();
    int removals = (HasEffect("REMOVE_ONE_AMMO") ? 1 : 0) + (HasEffect("REMOVE_TWO_AMMOS") ? 2 : 0);
    for (int i = 0; i < removals; i++) {
        if (ammo_.Queued() > 1)
            RemoveAmmo();
    }
    const struct {
        const char *effect;
        const char *ammo;
    } extras[] = {{"EXTRA_SMALL_ROCK", "SMALL_ROCK"},
                  {"EXTRA_ROCK", "ROCK_EXTRA"},
                  {"EXTRA_BOMB", "BOMB"},
                  {"ANOTHER_EXTRA_BOMB", "BOMB"}};
    for (const auto &extra : extras) {
        if (HasEffect(extra.effect))
            AddAmmo(extra.ammo, 0.0f);
    }
    if (HasEffect("CANDY_INSTEAD_ROCKS")) {
        ActorShape *rock = g_ShapeCache.GetAmmoShape("ROCK");
        ActorShape *candy = g_ShapeCache.GetAmmoShape("CANDY");
        if (candy != nullptr)
            ammo_.ReplaceShape(rock, candy);
    }
    return has_ammo;
}

bool GameBaronTumble::BuildAmmoQueue() {
    ammo_.Reset();
    // The district takes the level's pieces away: the level itself is sound.
    if (HasEffect("REMOVE_ALL_AMMO"))
        return true;
    bool throwable = false;
    bool to_small = HasEffect("ROCKS_TO_SMALL");
    bool one_to_small = HasEffect("ONE_ROCK_TO_SMALL");
    bool to_bowling = HasEffect("ROCKS_TO_BOWLING_BALLS");
    bool last_is_diamond = HasEffect("LAST_ROCK_IS_DIAMOND");
    ForEachAmmoWord(world_.GetAmmos(), [&](int i, int count, const char *word) {
        const char *piece = word;
        if (strcmp(word, "ROCK") == 0) {
            if (to_small || (one_to_small && i == count - 1))
                piece = "SMALL_ROCK";
            if (to_bowling)
                piece = "BOWLING_BALL";
            if (last_is_diamond && i == 0)
                piece = "DIAMOND";
        }
        int before = ammo_.Queued();
        AddAmmo(piece, 0.0f);
        throwable =
            throwable || (ammo_.Queued() > before && GetThrownPiece(ammo_.Entry(0).shape) != nullptr);
    });
    return throwable;
}

void GameBaronTumble::ApplyActorModifiers() {
    if (HasEffect("REMOVE_ONE_ENEMY")) {
        level_.death_ray_active = true;
        level_.death_ray_time = 0.0f;
    }
    const DynArray<Actor *> &actors = world_.GetActors();
    if (HasEffect("REDUCE_HIT_POINTS")) {
        for (int i = 0; i < actors.Count(); i++)
            world_.DamageActor(actors[i], KV_RandomFloat(0.5f, 0.8f) * actors[i]->GetHealth(),
                               nullptr);
    }
    if (HasEffect("SHRINK_ENEMIES")) {
        for (int i = 0; i < actors.Count(); i++) {
            if (actors[i]->HasFlag(ActorFlags::REQUIRED_TARGET))
                actors[i]->SetScale(actors[i]->GetScale() * 0.5f);
        }
    }
}

void GameBaronTumble::StartLevelMusic() {
    const OwnedString current_map = GetCurrentMapName(g_ActiveProfile);
    const char *map = current_map.Get();
    const char *tags = level_.tags.CStr();
    const char *name = "music/in-game-basic";
    if (KV_StrEqual(map, kHalloweenMapName))
        name = "music/in-game-halloween";
    else if (KV_StrHasWord(tags, "BOSS_FIGHT") || world_.GetWorldTags().Contains("BOSS_FIGHT"))
        name = "music/in-game-boss";
    else if (KV_StrHasWord(tags, "LAST_LEVEL_OF_DISTRICT") ||
             KV_StrHasWord(tags, "EXTRA_LEVEL_SET"))
        name = "music/in-game-basic-piano";
    music_.track = g_HeldResources.Sound(name);
    g_AudioManager.PlayMusic(music_.track, 1.0f);
    music_.playing = true;
}
