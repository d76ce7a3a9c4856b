/*
 * Records achievements in the active profile, announces them with a sound and a banner, and
 * exchanges them with Game Center. Initialize loads the catalogue and sets ready_, without which
 * the public calls on achievements do nothing or return empty answers. An unlock is an entry in
 * the profile under the achievement's id, with an acknowledgement flag beside it that starts at
 * "0" and becomes "1" when the platform confirms. On sign-in, entries without that confirmation
 * are sent again. Banners wait in a queue whose front element alone is timed by Update and painted
 * by Draw.
 */
#include "screens/achievement-manager.h"

#include <math.h>

#include "bitmap.h"
#include "data-man.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-settings.h"
#include "lua/lua-manager.h"
#include "managers/analyst.h"
#include "managers/audio-manager.h"
#include "managers/feature-manager.h"
#include "managers/game-center.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "screens/achievement-manager-lua.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

AchievementManager g_AchievementManager;

namespace {

const char kFile[] = "achievements/achievements.xml";
const char kCategory[] = "ACHIEVEMENTS";
// Name of the profile value that tells whether the platform has confirmed an unlock: "0" after a
// local unlock, "1" after its completed event.
const char kAck[] = "game_center_ack";

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

} // namespace

AchievementManager::AchievementManager()
    : database_(nullptr), achievements_(nullptr), banners_enabled_(false),
      unlock_sound_(nullptr), ready_(false) {}

AchievementManager::~AchievementManager() {
    // The engine may be gone at exit; the banners' bitmaps go with it.
    for (int i = 0; i < banners_.Count(); i++)
        delete banners_[i];
    banners_.Clear();
}

// Initialize runs this first, so a second start does not leak the banners, the sound or the held
// database. Each engine release is guarded by kv, since the engine interface may be absent by
// then.
void AchievementManager::Shutdown() {
    for (int i = 0; i < banners_.Count(); i++) {
        if (banners_[i]->icon && kv)
            kv->ReleaseBitmap(banners_[i]->icon);
        delete banners_[i];
    }
    banners_.Clear();
    if (unlock_sound_ != nullptr && kv)
        kv->ReleaseSound(unlock_sound_);
    unlock_sound_ = nullptr;
    ready_ = false;
    g_DataMan.ReleaseDatabase(database_);
    database_ = nullptr;
    // The array came out of the database just let go, so the pointer must not outlive it.
    achievements_ = nullptr;
}

bool AchievementManager::Initialize() {
    Shutdown();
    kv->Print("AchievementManager Initializing.\n");
    database_ = g_DataMan.GetDatabase(kFile);
    // The hold keeps the catalogue in place while achievements_ points into it; Shutdown gives it
    // back, also after an Initialize that returns false below.
    g_DataMan.HoldDatabase(database_);
    achievements_ = database_ ? database_->GetArray(kCategory) : nullptr;
    if (!achievements_)
        return false;
    g_LuaManager.AddLuaFunction("AM_UnlockAchievement", AM_UnlockAchievement);
    g_LuaManager.AddLuaFunction("AM_IsAchievementUnlocked", AM_IsAchievementUnlocked);
    g_LuaManager.AddLuaFunction("AM_ShowAchievements", AM_ShowAchievements);
    if (g_FeatureManager.IsGameCenterEnabled())
        kv->CallExtension("GameCenter", "Authenticate");
    const char *tag = g_FeatureManager.GetProductValue(KV_SETTING_GAMECENTER_TAG);
    // Names the catalogue attribute that holds the platform's identifier, so one catalogue can
    // serve products with different identifiers.
    game_center_attribute_ = tag ? tag : KV_DEFAULT_GAMECENTER_TAG;
    // This feature silences only the banner of an unlock; the sound, the profile entry and the
    // report to Game Center still happen.
    banners_enabled_ = !g_FeatureManager.FeatureExists("HIDE_ACHIEVEMENT_NOTIFICATIONS");
    unlock_sound_ = kv->LoadSound("sfx/achievement-unlock");
    g_LocalizationManager.AddNewLine();
    g_LocalizationManager.AddComment("Achievement texts");
    // The translations are not used here: the calls make each name and description known to the
    // localisation, under the comment added above.
    for (int i = 0; i < achievements_->GetNodeCount(); i++) {
        DataManNode *node = achievements_->GetNodeByIndex(i);
        g_LocalizationManager.Translate(node->GetAttribute("name"));
        g_LocalizationManager.Translate(node->GetAttribute("desc_pre"));
    }
    g_LocalizationManager.AddNewLine();
    // Set last, once everything the other methods rely on is in place.
    ready_ = true;
    return true;
}

// The catalogue maps the program's own id to the platform's through the attribute chosen in
// Initialize. Callers send an empty string when this gives null.
const char *AchievementManager::GetGameCenterId(const char *id) const {
    DataManNode *node = achievements_ ? achievements_->GetNode(id) : nullptr;
    if (!node)
        return nullptr;
    return node->GetAttribute(game_center_attribute_.Get());
}

// Needs a catalogue entry, so a mistyped id changes nothing in the profile and is logged in
// developer mode only. The first unlock runs the whole sequence of sound, tag, time, banner,
// report and save; a repeated one only resets the acknowledgement.
void AchievementManager::UnlockAchievement(const char *id) {
    Profile *profile = g_ActiveProfile;
    if (!ready_ || !id || !profile)
        return;
    DataManNode *node = achievements_->GetNode(id);
    if (!node) {
        if (IsDeveloperMode())
            kv->Log(KV_LOG_WARNING,
                    "AchievementManager::UnlockAchievement: Unknown Achievement id '%s'\n", id);
        return;
    }
    // Asked before the profile is written: the next call stores a value under the same category
    // and id that this test looks up, and a first unlock could then pass for a repeated one.
    bool unlocked = IsAchievementUnlocked(id);
    // A repeated unlock asks for the report again at the next sign-in.
    profile->SetValue(kCategory, id, kAck, "0");
    if (unlocked)
        return;
    g_AudioManager.PlaySound(unlock_sound_, 1.0f, 0.0f, 1.0f);
    profile->AddTag(kCategory, id);
    profile->SetValueFormatted(kCategory, id, "time_unlocked", "%d", profile->GetActiveTime());
    g_Analyst.LogEventWithKeyValue("ACHIEVEMENT", "id", id);
    if (banners_enabled_) {
        const char *icon = node->GetAttribute("icon");
        const char *name = node->GetAttribute("name");
        // The banner takes this bitmap over; Update releases it when the banner's time is up, or
        // Shutdown if it is still queued.
        KvBitmap *bitmap = icon ? kv->LoadBitmap(icon, KV_CACHE_HW_DATA) : kv->GetBitmap("!NONE");
        QueueBanner(name ? g_LocalizationManager.Translate(name) : nullptr, bitmap);
    }
    if (g_FeatureManager.IsGameCenterEnabled()) {
        const char *game_center_id = GetGameCenterId(id);
        // An unlock is sent as 100 percent of the same command that ReportAchievementProgress uses
        // for partial values. No availability test is needed: the flag stays "0" until confirmed,
        // and the next sign-in sends it again.
        GameCenter::Send("AchievementManager::UnlockAchievement", "UnlockAchievement,%s,%d",
                         game_center_id ? game_center_id : "", 100);
    }
    // Shutdown does not save the profiles: an unlock already announced must not be lost.
    g_ProfileManager.SaveProfiles();
}

// The mere presence of the profile entry counts, whatever its acknowledgement says. The catalogue
// is not consulted.
bool AchievementManager::IsAchievementUnlocked(const char *id) const {
    return ready_ && id && g_ActiveProfile && g_ActiveProfile->HasValue(kCategory, id);
}

void AchievementManager::ShowAchievements() {
    if (!ready_)
        return;
    if (g_FeatureManager.IsGameCenterEnabled()) {
        kv->CallExtension("GameCenter", "ShowAchievements");
        return;
    }
    Screen *screen = Screen::FindScreen("Achievements");
    // The stack is checked so that a second request does not push the screen on top of itself.
    if (screen && !g_ScreenManager.IsScreenInStack("Achievements"))
        g_ScreenManager.PushScreen(screen, 0);
}

int AchievementManager::GetNumberOfAchievements() const {
    return ready_ ? achievements_->GetNodeCount() : 0;
}

const char *AchievementManager::GetAchievementIdByIndex(int index) const {
    DataManNode *node = ready_ ? achievements_->GetNodeByIndex(index) : nullptr;
    return node ? node->GetId() : nullptr;
}

const char *AchievementManager::GetAchievementValue(const char *id, const char *attribute) const {
    return ready_ && id && attribute ? achievements_->GetValue(id, attribute) : nullptr;
}

// Counts the profile's entries, not the catalogue's, so the indexes of
// GetUnlockedAchievementIdByIndex follow the profile's order and do not match those of
// GetAchievementIdByIndex.
int AchievementManager::GetNumberOfUnlockedAchievements() const {
    return ready_ && g_ActiveProfile ? g_ActiveProfile->GetNumberOfValuesInCategory(kCategory) : 0;
}

const char *AchievementManager::GetUnlockedAchievementIdByIndex(int index) const {
    return ready_ && g_ActiveProfile ? g_ActiveProfile->GetValueNameByIndex(kCategory, index)
                                     : nullptr;
}

// Progress is not stored in the profile, so a report made while the service is unavailable is
// dropped and not repeated at sign-in. The percentage is passed on as given, without a range
// check.
void AchievementManager::ReportAchievementProgress(const char *id, int percent) {
    if (!ready_ || !id || !g_FeatureManager.IsGameCenterEnabled() ||
        !kv->CallExtension("GameCenter", "IsAvailable"))
        return;
    const char *game_center_id = GetGameCenterId(id);
    GameCenter::Send("AchievementManager::ReportAchievementProgress", "UnlockAchievement,%s,%d",
                     game_center_id ? game_center_id : "", percent);
}

void AchievementManager::ShowNotification(const char *text, const char *icon) {
    QueueBanner(text, icon ? kv->LoadBitmap(icon, KV_CACHE_HW_DATA) : kv->GetBitmap("!NONE"));
}

// Adds at the end, and Update removes from the front, so banners show one after another in the
// order they were queued. Null text becomes an empty string.
void AchievementManager::QueueBanner(const char *text, KvBitmap *icon) {
    AchievementNotification *banner = new AchievementNotification();
    banner->text = text ? text : "";
    banner->icon = icon;
    banner->elapsed = 0.0f;
    banners_.Add(banner);
}

bool AchievementManager::OnPlatformEvent(const KvEvent *event) {
    if (!ready_ || !event)
        return false;
    if (!g_FeatureManager.IsGameCenterEnabled())
        return true;
    Profile *profile = g_ActiveProfile;
    switch (event->type) {
    case KV_EVENT_GC_ACHIEVEMENT: {
        const KvGcAchievementEvent &state = event->gc_achievement;
        if (!state.completed || !state.id || !profile)
            return true;
        const char *id = state.id;
        // The platform may report its own identifier instead of the catalogue's id. When the id is
        // not in the catalogue, the entry whose platform attribute matches is looked for; if none
        // does, the reported id itself is used.
        if (!achievements_->GetNode(id)) {
            for (int i = 0; i < achievements_->GetNodeCount(); i++) {
                DataManNode *node = achievements_->GetNodeByIndex(i);
                if (KV_StrEqual(node->GetAttribute(game_center_attribute_.Get()), state.id)) {
                    id = node->GetId();
                    break;
                }
            }
        }
        // Restores an unlock made elsewhere without sound or banner, and marks it confirmed so
        // that sign-in does not send it again.
        profile->AddTag(kCategory, id);
        profile->SetValue(kCategory, id, kAck, "1");
        return true;
    }
    case KV_EVENT_GC_PLAYER: {
        const KvGcPlayerEvent &player = event->gc_player;
        if (!player.success || !player.player_id || !profile)
            return true;
        // The player's identity is stored even when the sending of achievements below is skipped.
        profile->SetValue("GAME_CENTER", "profile", "uid", player.player_id);
        profile->SetValue("GAME_CENTER", "profile", "alias", player.player_alias);
        if (g_FeatureManager.FeatureExists("NO_ACHIEVEMENT_SYNCING_ON_AUTHENTICATION") ||
            !kv->CallExtension("GameCenter", "IsAvailable"))
            return true;
        // Everything not confirmed with "1" is sent, including entries that have no flag at all.
        // The flag is not changed here; only the platform's completed event sets it.
        for (int i = 0; i < profile->GetNumberOfValuesInCategory(kCategory); i++) {
            const char *ack = profile->GetValueByIndex(kCategory, i, kAck);
            if (ack && ack[0] == '1')
                continue;
            const char *game_center_id = GetGameCenterId(profile->GetValueNameByIndex(kCategory, i));
            GameCenter::Send("AchievementManager::OnPlatformEvent", "UnlockAchievement,%s,%d",
                             game_center_id ? game_center_id : "", 100);
        }
        return true;
    }
    default:
        return false;
    }
}

// Only the front banner ages, so those behind it get their full time once they move up.
void AchievementManager::Update(float dt) {
    if (banners_.Count() == 0)
        return;
    AchievementNotification *banner = banners_[0];
    banner->elapsed += dt;
    if (banner->elapsed <= kBannerSeconds)
        return;
    banners_.Remove(0);
    if (banner->icon)
        kv->ReleaseBitmap(banner->icon);
    delete banner;
}

void AchievementManager::Draw() {
    if (banners_.Count() == 0)
        return;
    const AchievementNotification *banner = banners_[0];
    KvFont *font = g_ScreenManager.GetDefaultFont();
    if (!font)
        return;
    const float t = banner->elapsed;
    float alpha = 1.0f;
    float offset = 0.0f;
    // The offset is a share of the screen width. At t = 0.175 alpha is 0.5 and the text is left of
    // its resting place on its way in; at t = 2.5 alpha is 1 - 0.35 / 0.7 = 0.5 again and the text
    // is to the right on its way out. Between 0.35 and 2.15 it rests in the middle.
    if (t < 0.35f) {
        alpha = Clamp01(t / 0.35f);
        offset = -(1.0f - KV_EaseInOut(alpha));
    } else if (t > 2.15f) {
        alpha = Clamp01(1.0f - (t - 2.15f) / 0.7f);
        offset = 1.0f - KV_EaseInOut(alpha);
    }
    const float width = (float)GetScreenSize().width;
    const float height = (float)GetScreenSize().height;
    const float ox = GetScreenSize().origin.x;
    const float oy = GetScreenSize().origin.y;
    const float s = GetScreenSize().reference_scale;
    // An icon that names no file gives no bitmap: the banner shows its text alone, as it did
    // beside such an icon's empty picture.
    const int icon_width = banner->icon ? banner->icon->width : 0;
    const int icon_height = banner->icon ? banner->icon->height : 0;

    kv->SetBlend(0);
    const float x = ox + (float)(GetScreenSize().width / 2) + offset * width;
    const float y = oy + 0.9f * height;
    // The bar is 80 percent of the scaled icon height, so a 100-pixel icon at scale 1 gives 80.
    // Without an icon height it falls back to twice the height of a line of text.
    float bar = s * (float)icon_height * 0.8f;
    if (bar == 0.0f)
        bar = 2.0f * s * kv->GetTextHeight(font, "TEST");
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(0.6f * alpha);
    // The bar spans the whole width and only fades; the slide offset applies to the icon and text
    // alone.
    kv->DrawRect(ox, y - bar / 2.0f, width, bar);

    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(alpha);
    const float text_width = kv->GetTextWidth(font, "%s", banner->text.Get());
    // Centres icon, gap and text as one row: with text 200 wide, an icon of 90 and scale 1 the row
    // is 300 wide and starts 150 left of x.
    const float left = x - (text_width + 10.0f + (float)icon_width) * s / 2.0f;
    const float icon_x = left + (float)(icon_width / 2);
    // The icon swells once after sliding in: the sine starts at 0.35 s, peaks at about 0.68 s with
    // 0.2 added to the scale, and is back to zero at about 1.02 s.
    const float swell = 0.2f * sinf(kPi * Clamp01((t - 0.35f) * 1.5f));
    kv->DrawBitmapRS(banner->icon, icon_x, y, 0.0f, s + swell);
    kv->SetTextAlign(KV_ALIGN_VCENTER);
    kv->SetTextTransform(s, s, 0.0f);
    kv->DrawText(font, icon_x + s * ((float)icon_width / 2.0f + (float)icon_height * 0.5f), y, "%s",
                 banner->text.Get());
    // Puts the text transform back to neutral so that text drawn later does not inherit the
    // banner's scale.
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
}
