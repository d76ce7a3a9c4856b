/*
 * Runs a level-set screen from two profile attributes stored per level file under the set's name:
 * "completed", which this code reads, and "ack", which it writes when the level's crate breaks. A
 * visit goes through OnEnter, then Update until the transition ends, then one Reveal, which turns
 * completed levels without "ack" into broken crates and updates the set's progress. SelectLevel
 * keeps the selection as a number and a file path; the path feeds both the preview and the start
 * request. The crate and reveal loops stop at the first missing "Level_<n>" button, so a set's
 * buttons must be numbered from 1 without a gap.
 */
#include "meta/screen-level-set.h"

#include <cmath>

#include "components/ui-comp-button.h"
#include "game/achievement-gate.h"
#include "game/level-start.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-names.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/world-map.h"
#include "particles/part-fx-manager.h"
#include "particles/particle.h"
#include "physics/angles.h"
#include "screens/screen-manager.h"

ScreenLevelSetMonocle g_ScreenLevelSetMonocle;
ScreenLevelSetBigRock g_ScreenLevelSetBigRock;
ScreenLevelSetBomb g_ScreenLevelSetBomb;
ScreenLevelSetOneRock g_ScreenLevelSetOneRock;

const char *const ScreenLevelSetTemplate::kCrateBitmap = "actors/gfx/wood-2x2-0001.png";

namespace {

// A breaking crate: its sequence shown for this long, turning from 0 to pi/8 over its life.
const float kCrateLife = 0.6f;
const float kCrateTurn = 0.3926991f;
const int kSplinterBursts = 7;

} // namespace

// These values hold until the subclass's constructor body calls SetUp, which runs after this base
// constructor.
ScreenLevelSetTemplate::ScreenLevelSetTemplate()
    : set_name_("unknown"), achievement_(""), selected_(1), colour_("yellow"), revealed_(false) {
    SetName("ScreenLevelSetTemplate");
}

// The colour is kept as a pointer, not a copy, so it must outlive the screen; the subclasses pass
// string literals. The set name goes into the UI path, the level paths, the profile keys and the
// progress statistic, so renaming a set cuts it off from saved progress.
void ScreenLevelSetTemplate::SetUp(const char *screen_name, const char *set,
                                   const char *set_colour, const char *set_achievement) {
    SetName(screen_name);
    set_name_ = set;
    colour_ = set_colour;
    achievement_ = set_achievement;
}

// The number is padded to three digits: set "bomb" and n = 7 give "level-sets/bomb/level-007.xml".
// The same path is the level's key in the profile.
OwnedString ScreenLevelSetTemplate::GetLevelFile(int n) const {
    return OwnedString::Format("level-sets/%s/level-%.3d.xml", set_name_.CStr(), n);
}

UIComp *ScreenLevelSetTemplate::GetLevelButton(int n) {
    return GetComp(OwnedString::Format("Level_%d", n).CStr());
}

// Tests that the attribute is present, not what it holds, so a stored "0" counts too. Without an
// active profile the answer is false: the levels keep their crates and count as not won.
bool ScreenLevelSetTemplate::IsLevelValue(int n, const char *attribute) const {
    return g_ActiveProfile != nullptr &&
           g_ActiveProfile->GetValue(set_name_.CStr(), GetLevelFile(n).CStr(), attribute) !=
               nullptr;
}

// The UI has to be loaded first, because SelectLevel looks up the selector and the level's button
// in it.
bool ScreenLevelSetTemplate::Load() {
    LoadUI(OwnedString::Format("ui/level-set-%s.lua", set_name_.CStr()).CStr());
    SelectLevel(1);
    return true;
}

// The crates are refreshed before the reveal, so a level won since the last visit still wears its
// crate during the fade-in. Clearing revealed_ lets Update run Reveal again for this visit.
void ScreenLevelSetTemplate::OnEnter() {
    particles_.Clear();
    RefreshCrates();
    revealed_ = false;
    SelectFirstLevelNotWon();
}

// The number and the path must change together: clicks compare the number, while the preview and
// the level start use the path. The selector becomes a child of the button and takes its place
// from it.
void ScreenLevelSetTemplate::SelectLevel(int n) {
    selected_ = n;
    selected_file_ = GetLevelFile(n);
    if (UIComp *frame = GetComp("Selector"))
        frame->SetParent(GetLevelButton(n));
}

void ScreenLevelSetTemplate::RefreshCrates() {
    for (int n = 1; n <= kMaxLevels; n++) {
        UICompButton *button = GetComp<UICompButton>(OwnedString::Format("Level_%d", n).CStr());
        if (button == nullptr)
            break;
        if (IsLevelValue(n, "ack")) {
            button->SetIcon(nullptr);
        } else {
            // Looked up without a reference: the button takes its own and gives it back.
            button->SetIcon(kv->LoadBitmap(kCrateBitmap, 0));
        }
    }
}

// With 12 levels, all won, the loop reaches n = 13, which is not completed and has no button, and
// the selection stays as it was.
void ScreenLevelSetTemplate::SelectFirstLevelNotWon() {
    for (int n = 1; n <= kMaxLevels; n++) {
        if (IsLevelValue(n, "completed"))
            continue;
        if (GetLevelButton(n) != nullptr)
            SelectLevel(n);
        return;
    }
}

void ScreenLevelSetTemplate::Update(float dt) {
    // The cosine swings the selector's scale between 0.9 and 1.1.
    if (UIComp *frame = GetComp("Selector"))
        frame->SetOwnScale(1.0f + 0.1f * cosf(2.0f * kPi * g_ScreenManager.GetBlinkPhase()));
    particles_.SetScale(GetScreenSize().reference_scale);
    if (IsTransitionFinished() && !revealed_) {
        // Set so that the reveal runs in a single frame of the visit and not again in the
        // following ones.
        revealed_ = true;
        Reveal();
    }
    particles_.Update(dt);
}

void ScreenLevelSetTemplate::BreakCrate(UIComp *button) {
    Vector2 at = button->GetStaticPosition();
    Particle *crate = particles_.SpawnBitmapParticle(
        at, g_HeldResources.Bitmap("actors/gfx/wood-2x2.bms"), kCrateLife);
    crate->start_angle = 0.0f;
    crate->end_angle = kCrateTurn;
    particles_.ApplyScale(crate);
    const PartFX *splinters = g_PartFXManager.GetFX("fxs/wood-destroyed.lua");
    for (int i = 0; i < kSplinterBursts; i++) {
        // The spread covers the button's full size to either side and is then quartered: on a
        // button 80 wide, a burst starts at most 20 from the centre.
        Vector2 spread(KV_RandomFloat(-button->GetWidth(), button->GetWidth()),
                       KV_RandomFloat(-button->GetHeight(), button->GetHeight()));
        g_PartFXManager.SpawnFX(&particles_, splinters, at + spread * 0.25f, 0.0f, 0.0f, true);
    }
    g_AudioManager.PlaySound(g_HeldResources.Sound("sfx/dirt-destroyed-01"), 1.0f, 0.0f, 1.0f);
}

void ScreenLevelSetTemplate::Reveal() {
    bool all = true, broken = false;
    int total = 0, won = 0;
    for (int n = 1; n <= kMaxLevels; n++) {
        UIComp *button = GetLevelButton(n);
        if (button == nullptr)
            break;
        total++;
        if (!IsLevelValue(n, "completed")) {
            // The loop goes on after an unwon level, since total must count the whole set and
            // later levels may have been won out of order.
            all = false;
            continue;
        }
        won++;
        if (IsLevelValue(n, "ack"))
            continue;
        // Written before RefreshCrates below, which takes the icon off levels that have "ack"; the
        // crate particle then replaces the icon. Without it the crate would break again on the
        // next visit.
        if (g_ActiveProfile != nullptr)
            g_ActiveProfile->SetValue(set_name_.CStr(), GetLevelFile(n).CStr(), "ack", "1");
        BreakCrate(button);
        broken = true;
    }
    RefreshCrates();
    // A set without its first level button has nothing to measure and nothing to award.
    if (total == 0)
        return;
    OwnedString progress = OwnedString::Format("Progress_%s", set_name_.CStr());
    // Multiplied before dividing, as won / total alone would be 0 until the set is complete. 7 of
    // 12 gives 58, and 100 needs every level.
    int percent = won * 100 / total;
    bool changed = broken;
    if (Profile *profile = g_ActiveProfile) {
        // Also catches a percentage that differs from the stored one though no crate broke, for
        // example after the number of buttons changed.
        changed = changed || profile->GetStatisticsInt(progress.CStr()) != percent;
        profile->SetStatisticsInt(progress.CStr(), percent);
    }
    // An id shorter than two characters means no achievement. The unlock does not depend on a
    // crate breaking, so it is asked for again on later visits to a finished set.
    if (all && achievement_.Length() >= 2)
        g_AchievementGate.Unlock(achievement_.CStr());
    // Kept at once, as the map keeps its progress: a crate broken once stays broken.
    if (changed)
        g_ProfileManager.SaveProfiles();
}

void ScreenLevelSetTemplate::Draw(float) {
    DrawComps();
    particles_.Draw();
    // Puts the drawing state back to opaque white and normal blending for whatever is drawn after
    // the particles.
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

void ScreenLevelSetTemplate::OnDrawComp(UIComp *comp) {
    if (comp == nullptr)
        return;
    Vector2 at = comp->GetStaticPosition();
    g_WorldMap.DrawLevelPreview(selected_file_.CStr(), at.x, at.y, comp->GetWidth(),
                                comp->GetHeight());
}

bool ScreenLevelSetTemplate::OnCompClicked(UIComp *comp, int) {
    const char *name = comp != nullptr ? comp->GetName() : nullptr;
    if (KV_StrStartsWith(name, "Level_")) {
        // "Level_7" split at the underscore gives token 1, "7", and so n = 7.
        int n = KV_StrToInt(OwnedString(name).GetToken(1, "_").CStr(), 0);
        if (n == selected_) {
            g_ScreenManager.ClickComponent(GetComp("Play"), ui_set_);
        } else {
            SelectLevel(n);
            g_ScreenManager.MoveNavigationTo(comp);
        }
    } else if (KV_StrStartsWith(name, "Play")) {
        // The set's timeline comes back to this screen.
        if (g_ActiveProfile != nullptr)
            g_ActiveProfile->SetValue("world_map", "level_set_screen", "value", GetName());
        // Kept in a local because the request takes a bare pointer to its text, which has to stay
        // valid through StartLevel. The colour "pink" gives "Terrain_pink".
        OwnedString background = OwnedString::Format("Terrain_%s", colour_);
        LevelStartRequest request;
        request.level = selected_file_.CStr();
        request.set = set_name_.CStr();
        request.tags = "EXTRA_LEVEL_SET";
        request.background = background.Get();
        request.timeline = &kLevelSetLevels;
        StartLevel(request);
        g_WorldMap.SaveProgress();
    } else if (KV_StrEqual(name, "Exit")) {
        g_ScreenManager.PopScreen(this, true);
    }
    return true;
}

bool ScreenLevelSetTemplate::OnInputEvent(KvEvent *event) {
    // Without an "Exit" component Escape does nothing.
    UIComp *exit = GetComp("Exit");
    if (event->type == KV_EVENT_KEY_DOWN && event->key_code == KV_KEY_ESCAPE && exit != nullptr)
        OnCompClicked(exit, KV_KEY_MOUSE_BUTTON_LEFT);
    return true;
}
