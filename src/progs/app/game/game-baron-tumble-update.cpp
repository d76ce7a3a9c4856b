// The game's frame: the swing clock, the title character's state machine, the ammunition row,
// the physics world, the death ray, and the end of the level with what it writes.
#include <cmath>

#include "game/achievement-gate.h"
#include "game/game-baron-tumble.h"
#include "game/level-start.h"
#include "game/map-progress.h"
#include "managers/analyst.h"
#include "managers/audio-manager.h"
#include "managers/feature-manager.h"
#include "managers/held-resources.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "particles/particle-draw.h"
#include "particles/particle-pool.h"
#include "physics/achievement-ids.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/angles.h"
#include "physics/game-behaviors.h"
#include "physics/game-names.h"
#include "physics/shape-cache.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

const char *const kBombShape = "actors/ammo-bomb.xml";
// The end of a level: a second decided and at rest, or half a second before the music goes.
const float kEndDelay = 1.0f;
// Shorter than kEndDelay, so on a lost level the fade starts half a second before LoseLevel can
// run.
const float kMusicEndDelay = 0.5f;
// Moving patrols never come to rest: the rest test leaves them out.
const uint32_t kPatrolFlags = ActorFlags::MOVE_LEFT_RIGHT | ActorFlags::MOVE_UP_DOWN;
// The pause button's odds: 1 in kPauseChance once the profile has played four minutes, twenty
// times rarer for a player of half an hour who never saw it, twice as likely after the first
// time and again after the third.
const int kPauseChance = 50;
const int kPauseMinActiveMs = 240000;
const int kPauseVeteranMs = 1800000;
const int kPauseVeteranRarity = 20;
// The death ray: its first streaks after this long, the kill at the end of its second.
const float kDeathRayStart = 0.4f;
const float kDeathRayEnd = 1.0f;

// The null test matters: on an empty stack PeekScreen may give null, and FindScreen may give null
// for an unknown name, and two nulls must not count as a match.
bool IsTop(const char *name) {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top != nullptr && top == Screen::FindScreen(name);
}

// Without an active profile each statistic reads 0, and so does the active time below; that alone
// keeps ShouldTakePauseButton from ever taking the button.
int ProfileStatistic(const char *name) {
    return g_ActiveProfile != nullptr ? g_ActiveProfile->GetStatisticsInt(name) : 0;
}

int ProfileActiveTime() { return g_ActiveProfile != nullptr ? g_ActiveProfile->GetActiveTime() : 0; }

void PlayGameSound(const char *name) {
    g_AudioManager.PlaySound(g_HeldResources.Sound(name), 1.0f, 0.0f, 1.0f);
}

} // namespace

// The angle is a cosine around a quarter turn, so it stays between 0 and pi: at 0 ms it is pi,
// when speed times seconds reaches pi/2 it is pi/2, and at pi it is 0. AdvanceState inverts this
// formula after a bring-up, so the two must change together.
float GameBaronTumble::SwingAngleAt(float swing_speed, double ms) {
    return kHalfPi + kHalfPi * cosf(swing_speed * (float)ms * 0.001f);
}

// The rate is progress per second: 1.5 ends a state after two thirds of a second, 3.5 after 0.29.
// Progress starts again at 0 even when the state is the same, so a caller that wants to stay at
// the end sets it to 1 afterwards.
void GameBaronTumble::SetState(int32_t new_state, float rate) {
    swing_.state = new_state;
    swing_.state_progress = 0.0f;
    swing_.state_rate = rate;
}

void GameBaronTumble::Update(float dt) {
    // The game goes on under its own end screens, which lets a falling piece still finish its work
    // after a loss. With another screen on top, such as the pop menu, everything below stands
    // still.
    if (!IsTop(kGameScreenName) && !IsTop("LevelCompleted") && !IsTop("LevelFailed") &&
        !IsTop("TimelineTransition"))
        return;
    // The factor scales all that follows, the physics step and the end timers included. The
    // milliseconds are cut to whole ones: 0.0167 s gives 16.
    dt *= level_.time_factor;
    int32_t ms = (int32_t)(1000.0f * dt);
    if (!g_ScreenManager.IsScreenInStack("LevelFailed") &&
        !g_ScreenManager.IsScreenInStack("LevelCompleted") &&
        !g_ScreenManager.IsScreenInStack("GamePopMenu"))
        level_.ms_pending_stats += ms;
    // Unlike the pending statistics above, this clock also runs while an end screen is in the
    // stack. Throw compares it with the tutorial's quiet start.
    level_.ms_in_level += ms;

    head_.Update(dt);
    UpdateDeathRay(dt);
    // Counted before the physics step and used for the whole frame, so a target killed in the step
    // below is missed from the count only on the next frame. Without a world the count is 0.
    int32_t targets = world_.GetWorld() != nullptr
                          ? world_.CountActorsWithFlags(ActorFlags::REQUIRED_TARGET)
                          : 0;
    // The row waits until four fifths of the entrance are over before its pieces begin to move.
    if (swing_.state != BARON_ENTER || swing_.state_progress > 0.8f)
        AdvanceAmmoRow(dt);
    if (projectile_.actor != nullptr) {
        Vector2 p = projectile_.actor->GetPosition();
        projectile_.distance += (p - projectile_.last_position).Length();
        projectile_.last_position = p;
    }
    // The order matters: the clock first sets the free swinging angle, the pose then replaces or
    // blends it for the states that do not swing, and only then may the state change. A new state
    // therefore shows its pose from the next frame.
    AdvanceSwingClock(ms);
    ApplyStatePose();
    // A piece gained while he waits is fetched at once: full progress makes AdvanceState leave the
    // waiting state in this same frame.
    if (swing_.state == BARON_WAITING && ammo_.Left() > 0 && targets > 0)
        swing_.state_progress = 1.0f;
    AdvanceState(dt, targets);

    bool swinging = swing_.state == BARON_SWING && targets > 0;
    // The aim fades in within a third of a second and out within half a second.
    projectile_.aim_alpha = KV_Clamp01(projectile_.aim_alpha + (swinging && ammo_.Held() != nullptr ? 3.0f : -2.0f) * dt);

    if (!world_.GetWorldHint().IsEmpty() || world_.GetWorldTags().Contains("TUTORIAL"))
        PlaceHint(GetScreenComp("Tutorial"));
    if (!world_.GetWorldHint().IsEmpty())
        g_ScreenManager.SetCompFading(GetScreenComp("Tutorial"), !swinging, false);
    if (world_.GetWorldTags().Contains("TUTORIAL")) {
        g_ScreenManager.SetCompFading(GetScreenComp("Tutorial"), !swinging, false);
        if (UIComp *pause = GetScreenComp("Pause")) {
            // The button stays 0.35 out of place until three quarters of the entrance, then slides
            // home: at progress 0.875 the offset is -0.175, at 1 it is 0.
            float drop = swing_.state == BARON_ENTER
                             ? -0.35f * KV_Clamp01(1.0f - 4.0f * (swing_.state_progress - 0.75f))
                             : 0.0f;
            pause->SetOffset(pause->GetOffset().x, drop);
        }
    }

    if (world_.GetWorld() != nullptr) {
        world_.Update(dt);
        // This has to come after the step. While the world is locked, AddFlyingAmmoNow would only
        // put the pieces back on the pending list.
        AddPendingAmmo();
    }
    // Set after AdvanceState, which has thus worked with the value of the frame before, while its
    // targets argument is this frame's count. For one frame the two can disagree.
    level_.cleared = targets == 0;
    // A target that died after the level was lost wins it after all, whatever the kill brought
    // (the third kill of a combo, or a target landing on the swing, brings a rock first).
    if (level_.cleared && !level_.unplayable && g_ScreenManager.IsScreenInStack("LevelFailed")) {
        // LoseLevel has already stopped the level, so it must run again or DecideLevelEnd would
        // not be called to reach WinLevel.
        bool was_decided = !level_.running;
        level_.running = true;
        g_ScreenManager.PopScreenByName("LevelFailed");
        // Running again: a start after a quit now comes back to it.
        if (was_decided)
            KeepLevelResumePoint(false);
    }
    // This starts the music at the beginning and also brings it back when a piece is gained after
    // the waiting state had stopped it.
    if (ammo_.Left() > 0 && !music_.playing && !level_.cleared) {
        music_.playing = true;
        g_AudioManager.PlayMusic(music_.track, 1.0f);
    }
    // Resetting the timer before the decision below keeps the level from being lost while a bomb
    // can still clear it.
    if (ammo_.Left() == 0 && level_.end_timer > 0.1f && IsBombPending())
        level_.end_timer = 0.0f;
    // The search takes the place of the normal ending, so its attempts push no end screens and
    // count no wins or losses in the statistics.
    if (search_.on)
        DecideTimingSearchAttempt(dt);
    else if (level_.running && IsTop(kGameScreenName))
        DecideLevelEnd(dt);
}

bool GameBaronTumble::IsLevelAtRest() const { return world_.IsWorldAtRest(kPatrolFlags); }

// A bomb that moves may still hit something, and a lit one goes off whatever happens to it now;
// one that lies still and unlit never will.
bool GameBaronTumble::IsBombPending() const {
    const DynArray<Actor *> &actors = world_.GetActors();
    for (int i = 0; i < actors.Count(); i++) {
        const Actor *actor = actors[i];
        if (KV_StrEqual(ActorShape::NameOf(actor->GetShape()), kBombShape) &&
            (IsGrenadeLit(actor) || !PhysicsManager::IsActorAtRest(actor)))
            return true;
    }
    return false;
}

// Clearing the flag is what allows Update to start the track again, should the level go on with a
// piece in the row.
void GameBaronTumble::StopLevelMusic(float fade_seconds) {
    g_AudioManager.StopMusic(fade_seconds);
    music_.playing = false;
}

void GameBaronTumble::AdvanceAmmoRow(float dt) {
    DynArray<KvSound *> arrived;
    ammo_.Advance(dt, &arrived);
    for (int i = 0; i < arrived.Count(); i++)
        g_AudioManager.PlaySound(arrived[i], 1.0f, 0.0f, 1.0f);
}

void GameBaronTumble::AdvanceSwingClock(int32_t ms) {
    // In the search the clock does not run: the time, angle and direction are set from the
    // programmed time at the moment of the throw, so the frame rate cannot shift the release.
    if (search_.on) {
        ThrowAtProgrammedTime();
        return;
    }
    swing_.time_ms += ms;
    // Only the upper end is tested. A time below zero is valid and simply counts up: the bring-up
    // of the pause button starts the swing there.
    if (swing_.time_ms > kSwingPeriodMs)
        swing_.time_ms = 0;
    // A frame shorter than a millisecond leaves the angle where it was. Keeping the older previous
    // angle then preserves the difference, and with it the direction of the swing.
    if (ms > 0)
        swing_.previous_angle = swing_.angle;
    swing_.angle = SwingAngleAt(swing_.speed, swing_.time_ms);
    // In the other states the angle may come from a pose, so the direction is left alone; the end
    // of a fetch sets it by hand for the bring-up.
    if (swing_.state == BARON_SWING || swing_.state == BARON_THROWN)
        swing_.direction = KV_Sign(swing_.angle - swing_.previous_angle);
    UpdateTongueTip();
}

void GameBaronTumble::ApplyStatePose() {
    float p = swing_.state_progress;
    switch (swing_.state) {
    case BARON_ENTER:
    case BARON_EXIT:
    case BARON_WAITING:
    case BARON_OUT_OF_AMMO:
        swing_.angle = kHalfPi;
        break;
    case BARON_CLEARED:
    // Blends from the clock's angle at progress 0 to the middle of the swing at 1, where the
    // fetch, waiting and exit poses begin, so the tongue does not jump between states.
    case BARON_FOLLOW_THROUGH:
        swing_.angle = p * kHalfPi + (1.0f - p) * swing_.angle;
        break;
    // The tongue reaches from the middle to pi, the row's side. The pause button is fetched on the
    // opposite side, at 0.
    case BARON_FETCH:
        swing_.angle = kHalfPi + kHalfPi * KV_EaseInOut(p);
        break;
    case BARON_FETCH_PAUSE_BUTTON:
        swing_.angle = kHalfPi - kHalfPi * KV_EaseInOut(p);
        break;
    case BARON_BRING_UP:
        // The tongue comes back a quarter of the way: from pi to 0.75 pi after a fetch from the
        // row, otherwise from 0 to 0.25 pi. The swing takes over at exactly these angles.
        if (swing_.fetch_from_queue != 0.0f)
            swing_.angle = 0.75f * kPi + 0.25f * kPi * KV_EaseOutQuad(1.0f - p);
        else
            swing_.angle = 0.25f * kPi - 0.25f * kPi * KV_EaseOutQuad(1.0f - p);
        break;
    default:
        break;
    }
}

void GameBaronTumble::AdvanceState(float dt, int32_t targets) {
    bool fetching = swing_.state == BARON_FETCH || swing_.state == BARON_FETCH_PAUSE_BUTTON;
    if (fetching && level_.cleared) {
        // The level was cleared while the tongue reached out: it comes back, and he leaves.
        swing_.state_progress -= 2.0f * swing_.state_rate * dt;
        if (swing_.state_progress <= 0.0f)
            SetState(BARON_EXIT, 0.75f);
        return;
    }
    swing_.state_progress += swing_.state_rate * dt;
    if (swing_.state_progress < 1.0f)
        return;
    // A state that is not left below stays at full progress and is asked again on the next frame.
    swing_.state_progress = 1.0f;
    switch (swing_.state) {
    case BARON_ENTER:
        SetState(BARON_FETCH, 1.5f);
        break;
    case BARON_SWING:
        // A clear is noticed here only when the one-second round of the swing state ends, so he
        // may swing on for up to a second.
        if (level_.cleared) {
            SetState(BARON_CLEARED, 1.0f);
            StopLevelMusic(1.0f);
        } else {
            SetState(BARON_SWING, 1.0f);
        }
        break;
    case BARON_THROWN:
        SetState(BARON_FOLLOW_THROUGH, 1.2f);
        break;
    case BARON_FOLLOW_THROUGH:
        LeaveFollowThrough(targets);
        break;
    case BARON_FETCH:
        // A piece still on its way to the slot holds the state here, with the tongue stretched out
        // until it arrives.
        if (!HasAmmoArrived())
            break;
        if (ammo_.TakeFront() != nullptr) {
            PlayGameSound("sfx/pick-ammo");
        } else {
            kv->Popup(KV_LOG_WARNING, "Should have more ammo in ACTION switch-case");
        }
        SetState(BARON_BRING_UP, 1.0f);
        // From pi the angle falls, hence -1. After the pause button it rises from 0, hence 1
        // further down.
        swing_.direction = -1.0f;
        break;
    case BARON_BRING_UP: {
        SetState(BARON_SWING, 1.0f);
        // The swing goes on from where the bring-up left the tongue.
        float a = acosf(0.5f) - (swing_.fetch_from_queue != 0.0f ? 0.0f : kPi);
        // Solves SwingAngleAt for the pose reached. From the row a is pi/3, whose cosine 0.5 gives
        // 0.75 pi with the angle falling. Otherwise a is -2/3 pi, whose cosine -0.5 gives 0.25 pi
        // with the angle rising, and the time is negative.
        swing_.time_ms = (int32_t)(1000.0f * a / swing_.speed);
        break;
    }
    case BARON_OUT_OF_AMMO:
        if (level_.cleared)
            SetState(BARON_EXIT, 0.75f);
        else
            SetState(BARON_WAITING, 1.0f);
        break;
    case BARON_CLEARED:
        SetState(BARON_EXIT, 1.0f);
        break;
    case BARON_EXIT:
        SetState(BARON_EXIT, 1.0f);
        // The last state: it enters itself again and keeps full progress.
        swing_.state_progress = 1.0f;
        break;
    case BARON_WAITING:
        if (level_.cleared) {
            SetState(BARON_EXIT, 1.0f);
        } else if (ammo_.Left() > 0) {
            // With no targets counted but the level not yet marked cleared, he waits one more
            // frame and then leaves.
            if (targets > 0)
                SetState(BARON_FETCH, 1.5f);
        } else {
            SetState(BARON_WAITING, 1.0f);
            swing_.state_progress = 1.0f;
            if (music_.playing)
                StopLevelMusic(1.0f);
        }
        break;
    case BARON_FETCH_PAUSE_BUTTON:
        PlayGameSound("sfx/pick-ammo");
        // The piece is held beyond the row's own, and the screen's button is hidden with it. From
        // then on ClickPauseButtonActor answers presses on the thrown piece.
        ammo_.HoldExtra(g_ShapeCache.GetAmmoShape("PAUSE_BUTTON"));
        g_ScreenManager.SetCompVisible(GetScreenComp("Pause"), false);
        SetState(BARON_BRING_UP, 1.0f);
        swing_.direction = 1.0f;
        break;
    default:
        break;
    }
}

void GameBaronTumble::LeaveFollowThrough(int32_t targets) {
    if (targets > 0) {
        if (ammo_.Left() <= 0) {
            SetState(BARON_OUT_OF_AMMO, 1.0f);
        } else if (ShouldTakePauseButton()) {
            if (g_ActiveProfile != nullptr)
                g_ActiveProfile->ChangeStatisticsInt("TIMES_PICKED_PAUSE", 1);
            SetState(BARON_FETCH_PAUSE_BUTTON, 1.5f);
        } else {
            SetState(BARON_FETCH, 1.5f);
        }
    } else if (level_.cleared) {
        // When the last target has gone but the cleared flag is still the old one, neither branch
        // is taken; the state stays at full progress and he leaves on the next frame.
        SetState(BARON_EXIT, 1.0f);
        if (music_.playing)
            StopLevelMusic(1.0f);
    }
}

// The pause trick: with one piece left, once in a long while the tongue takes the pause button
// as the last piece instead. Never where the catalogue has no pause button to hold: the held
// piece would stay empty and the extra piece counted would keep the level from being lost.
bool GameBaronTumble::ShouldTakePauseButton() {
    int active_time = ProfileActiveTime();
    // The number is a divisor for rand(), so a larger one is rarer and 0 means never. By the steps
    // below it is 50 at first, 1000 for a player past half an hour with no pick, 100 after one or
    // two picks and 200 from the third.
    int chance = active_time >= kPauseMinActiveMs ? kPauseChance : 0;
    int picks = ProfileStatistic("TIMES_PICKED_PAUSE");
    if (picks == 0 && active_time > kPauseVeteranMs)
        chance *= kPauseVeteranRarity;
    if (picks > 0)
        chance *= 2;
    if (picks > 2)
        chance *= 2;
    if (WorldTagExists("BOSS_FIGHT") || g_AIPlayerManager.IsActive() ||
        level_.tags.Contains("EXTRA_LEVEL_SET"))
        chance = 0;
    // The test for zero must stand before the remainder, which would otherwise divide by zero.
    if (search_.on || ammo_.Left() != 1 || chance <= 0 || rand() % chance != 0)
        return false;
    UIComp *pause = GetScreenComp("Pause");
    // A button already taken is hidden, so it cannot be taken a second time while it stays so.
    if (pause == nullptr || !pause->IsVisible() ||
        KV_StrEqual(g_FeatureManager.GetPrimaryControlInterface(), "GAMEPAD"))
        return false;
    return g_ShapeCache.GetAmmoShape("PAUSE_BUTTON") != nullptr;
}

void GameBaronTumble::DecideLevelEnd(float dt) {
    // A level that cannot be played is lost once the usual second has passed.
    bool won = level_.cleared && !level_.unplayable;
    // With ammunition left and targets standing, neither is true and the level simply goes on.
    bool lost = !won && (level_.unplayable || ammo_.Left() < 1);
    if (level_.unplayable) {
        level_.end_timer += dt;
        if (level_.end_timer > kMusicEndDelay)
            StopLevelMusic(1.5f);
    } else if (level_.cleared || ammo_.Left() == 0) {
        // A cleared level does not wait for the world to come to rest; a level out of ammunition
        // does.
        if (level_.cleared || IsLevelAtRest()) {
            if (level_.cleared)
                StopLevelMusic(1.5f);
            level_.end_timer += dt;
        } else {
            // Any movement starts the second again, so a loss needs one unbroken second of rest.
            // The other timer adds up the moving time instead, which lets the music fade after
            // half a second even if pieces roll on for long.
            level_.end_timer = 0.0f;
            level_.rest_wait_timer += dt;
        }
        if (ammo_.Left() == 0 && (level_.end_timer > kMusicEndDelay || level_.rest_wait_timer > kMusicEndDelay))
            StopLevelMusic(1.5f);
    }
    if (level_.end_timer <= kEndDelay)
        return;
    if (editor_.from_editor) {
        // A level tried out from the editor goes back to it instead of showing the end.
        if (won || lost) {
            // Stopped first, so that a later frame does not pop the screen again.
            level_.running = false;
            g_ScreenManager.PopScreen(Screen::FindScreen(kGameScreenName), true);
        }
        return;
    }
    if (won) {
        // The win also waits for the title character. Until he has left or is well into his
        // cleared pose, the timer stays past its limit and this is tried again each frame.
        if (swing_.state == BARON_EXIT || (swing_.state == BARON_CLEARED && swing_.state_progress > 0.3f))
            WinLevel();
    } else if (lost) {
        LoseLevel();
    }
}

void GameBaronTumble::WinLevel() {
    // Update decides only a running level, so this makes the win happen once.
    level_.running = false;
    if (ammo_.Throws() == 1)
        g_AchievementGate.Unlock(AchievementIds::kOneThrowWin);
    // Pieces gained in the level can outnumber those thrown: starting with 3, throwing 2 and
    // gaining 3 leaves 4.
    if (ammo_.Left() > ammo_.Initial())
        g_AchievementGate.Unlock(AchievementIds::kMoreThrowsLeft);
    HeadMedium.SetEmotionTime(-2.0f);
    AddStatistic("WINS", 1);

    // Map levels keep the pieces left in the map's progress, other sets in the profile under set
    // and level name. There the number is written only when it beats the stored one, so a poorer
    // replay changes nothing.
    if (level_.set.Equals(kMapLevelSet)) {
        if (MapProgress *progress = GetMapProgress())
            progress->SetAvatarCellStat("THROWS_LEFT", ammo_.Left());
    } else if (g_ActiveProfile != nullptr && !level_.set.IsEmpty()) {
        const char *best = g_ActiveProfile->GetValue(level_.set.CStr(), level_.name.CStr(),
                                                     "THROWS_LEFT");
        if (KV_StrToInt(best, 0) < ammo_.Left())
            g_ActiveProfile->SetValueFormatted(level_.set.CStr(), level_.name.CStr(), "THROWS_LEFT",
                                               "%d", ammo_.Left());
    }

    Screen *completed = Screen::GetScreen("LevelCompleted");
    if (completed != nullptr)
        g_ScreenManager.SendScreenMessage(nullptr, completed, "win_phrase", GetWinPhrase().CStr());

    if (WorldTagExists("BOSS_FIGHT")) {
        OwnedString map = GetCurrentMapName(g_ActiveProfile);
        if (map.Equals(kCampaignMapName))
            g_AchievementGate.Unlock(AchievementIds::kWorldEnded);
        else if (map.Equals(kSecondMapName))
            g_AchievementGate.Unlock(AchievementIds::kSecretWorld);
        if (MapProgress *progress = GetMapProgress()) {
            progress->TriggerUnlock("CreditsUnlock");
            progress->TriggerUnlock("BossWon");
        }
        AnalystPairs pairs;
        // Declared outside the loop, so the texts live until the event has been logged.
        OwnedString values[5];
        const char *const statistics[4] = {"WINS", "LOSES", "RESTARTS", "TOTAL_THROWS"};
        for (int i = 0; i < 4; i++) {
            values[i] = OwnedString::FromInt(ProfileStatistic(statistics[i]));
            pairs.Add(KeyValuePair(statistics[i], values[i].CStr()));
        }
        values[4] = OwnedString::FromInt(ProfileActiveTime() / 1000);
        pairs.Add(KeyValuePair("TIME_PLAYED", values[4].CStr()));
        g_Analyst.LogEvent("GameCompleted", pairs);
    }

    if (completed != nullptr)
        g_ScreenManager.SendScreenMessage(nullptr, completed, "level_tags",
                                          world_.GetWorldTags().CStr());
    // Decided: a start after a quit on the end screen goes where its Continue leads.
    KeepLevelResumePoint(true);
    g_ScreenManager.PushScreenByName("LevelCompleted", 0);
    music_.level_won_channel = g_AudioManager.PlaySoundWithMusicVolume(
        g_HeldResources.Sound("sfx/short-level-won"), 1.0f, 0.0f, 1.0f);
}

// A loss is not final: Update keeps stepping the world under LevelFailed, and the death of the
// last target pops that screen and sets the level running again.
void GameBaronTumble::LoseLevel() {
    level_.running = false;
    AddStatistic("LOSES", 1);
    KeepLevelResumePoint(true);
    g_ScreenManager.PushScreenByName("LevelFailed", 0);
    if (Screen *failed = Screen::GetScreen("LevelFailed"))
        g_ScreenManager.SendScreenMessage(nullptr, failed, "lose_phrase",
                                          GetLosePhrase().CStr());
}

void GameBaronTumble::UpdateTongueTip() {
    // To be called after each change of the angle that a throw depends on, since Throw creates the
    // piece at this point.
    swing_.tongue_tip = head_.GetMouthPosition() +
                Vector2(cosf(swing_.angle), sinf(swing_.angle)) * swing_.tongue_length;
}

void GameBaronTumble::UpdateDeathRay(float dt) {
    if (!level_.death_ray_active || world_.GetWorld() == nullptr)
        return;
    level_.death_ray_time += dt;
    // The ray takes the first target still alive, and spares the last one.
    DynArray<Actor *> targets = world_.GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
    float units = world_.GetUnitsPerPixel();
    // Streaks appear about every tenth of a second between 0.4 and 1 second, roughly six in all,
    // and none when only one target is left.
    if (level_.death_ray_time > kDeathRayStart && g_ScreenManager.IsIntervalElapsed(0.1f) &&
        targets.Count() > 1) {
        PhysicsParticleLayer *layer = world_.GetFrontLayer();
        if (ParticlePool *pool = layer != nullptr ? layer->GetPool() : nullptr) {
            Vector2 from = head_.GetMouthPosition() + Vector2(15.0f, -20.0f) * units;
            Particle *ray =
                pool->SpawnBitmapParticle(from, g_HeldResources.Bitmap("fxs/death-ray.png"), 1.0f);
            ray->draw = DrawStreakParticle;
            // The far end is scattered by up to 0.2 world units each way, so the streaks flicker
            // around the target.
            ray->end = targets[0]->GetPosition() +
                       Vector2(KV_RandomFloat(-0.2f, 0.2f), KV_RandomFloat(-0.2f, 0.2f));
            ray->blend = (int16_t)(rand() & 1);
            ray->color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
            ray->alpha = 1.0f;
            ray->streak_alpha = 1.0f;
            ray->thickness = KV_RandomFloat(4.0f, 7.0f) * units;
            ray->scale = 0.8f * units;
        }
    }
    if (level_.death_ray_time > kDeathRayEnd) {
        // Switched off before the count is looked at, so the ray ends after one round even when it
        // spares the last target.
        level_.death_ray_active = false;
        if (targets.Count() > 1)
            world_.DestroyActor(targets[0]);
    }
}
