/*
 * Keeps the registered automatic players, runs one of them and picks components for it from the
 * navigation file. The registry lives in plain static arrays outside the object, so registration
 * works before the manager is constructed. Update and Start both fall back to the first registered
 * player when none is current. The running player calls back into ChooseComponent to learn what to
 * click on a menu screen.
 */
#include "screens/ai-player-manager.h"

#include "data-man.h"
#include "file-system.h"
#include "korva-math.h"
#include "korva-names.h"
#include "korva-string.h"
#include "managers/feature-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "screens/screen.h"

namespace {

const char kNavigationFile[] = "ai-player.xml";
const char kProfileName[] = "dev_AIPlayer";
const int kDefaultProbability = 100;
const int kPadBack = KV_KEY_GAMEPAD_BASE + 21; // the first pad's BUTTON_BACK
const int kPadY = KV_KEY_GAMEPAD_BASE + 29;    // and its BUTTON_Y

// Plain zero-initialised storage, filled before any constructor of this file may run: the game's
// player registers from its own static constructor.
AIPlayer *players[AIPlayerManager::kMaxPlayers];
int player_count;

// An entry without the attribute counts as 100 percent.
int Probability(const DataManNode *node) {
    const char *text = node->GetAttribute("probability");
    return text ? KV_StrToInt(text, kDefaultProbability) : kDefaultProbability;
}

} // namespace

AIPlayerManager g_AIPlayerManager;

AIPlayerManager::AIPlayerManager()
    : enabled_(false), navigation_(nullptr), forward_(nullptr), current_(nullptr),
      random_int_(RandomInt) {}

void AIPlayerManager::Initialize() {
    enabled_ = g_FeatureManager.FeatureExists("AUTO_TESTING_MODE");
    // Without the file both tables stay null, and ChooseComponent then returns null on every
    // screen.
    if (!KVFS_FileExists(kNavigationFile))
        return;
    DataManDatabase *database = g_DataMan.GetDatabase(kNavigationFile);
    navigation_ = database->GetArray("navigation");
    forward_ = database->GetArray("forward");
}

// Only the pointer is kept and nothing here deletes it, so the player must live as long as the
// manager may use it. The same player registered twice takes two places.
void AIPlayerManager::Register(AIPlayer *player) {
    if (player_count < kMaxPlayers)
        players[player_count++] = player;
}

AIPlayer *AIPlayerManager::GetByIndex(int index) const {
    return index >= 0 && index < player_count ? players[index] : nullptr;
}

int AIPlayerManager::GetCount() const { return player_count; }

AIPlayer *AIPlayerManager::FindByName(const char *name) const {
    for (int i = 0; i < player_count; i++)
        if (KV_StrEqual(players[i]->GetName(), name))
            return players[i];
    return nullptr;
}

void AIPlayerManager::Start() {
    // Remembered before the search, because the loop below makes one profile after another active
    // and the player's own must be restorable. When the wanted profile is already active, the loop
    // does not run at all.
    Profile *own = g_ActiveProfile;
    bool found = own && KV_StrEqual(own->GetName().Get(), kProfileName);
    for (int i = 0; !found && i < g_ProfileManager.GetNumberOfProfiles(); i++) {
        g_ProfileManager.SetActiveProfileByIndex(i);
        found = g_ActiveProfile && KV_StrEqual(g_ActiveProfile->GetName().Get(), kProfileName);
    }
    if (!found) {
        // Only a profile made for the run is renamed: when no file name is free the player's
        // own profile stays as it was, and active.
        Profile *created = g_ProfileManager.CreateProfile();
        if (created)
            created->SetName(kProfileName);
        else if (own)
            g_ProfileManager.SetActiveProfile(own);
    }
    if (!current_)
        current_ = GetByIndex(0);
    if (current_)
        current_->Start();
    g_ProfileManager.SaveProfiles();
}

void AIPlayerManager::Update(float dt) {
    if (!enabled_)
        return;
    if (!current_)
        current_ = GetByIndex(0);
    if (current_)
        current_->Update(dt);
}

void AIPlayerManager::Draw() {
    if (current_)
        current_->Draw();
}

// Expects a non-null event. Both shortcuts need the second key already held when the first goes
// down, so the held key is read from the key states and not from the event.
bool AIPlayerManager::OnEvent(KvEvent *event) {
    if (!IsDeveloperMode() || event->type != KV_EVENT_KEY_DOWN)
        return false;
    bool toggle = (event->key_code == 'A' && kv->GetKeyState(KV_KEY_CONTROL) != 0) ||
                  (event->key_code == kPadBack && kv->GetKeyState(kPadY) != 0);
    if (!toggle)
        return false;
    enabled_ = !enabled_;
    kv->Print("AI Player is now %s\n", enabled_ ? "ENABLED" : "DISABLED");
    return true;
}

// Each matching entry gets its own roll, so several entries for one screen act as alternatives
// tried in file order. A probability of 30 is taken on rolls 0 to 29, and 0 is never taken.
const char *AIPlayerManager::ChooseComponent(Screen *screen, const char *direction) {
    if (!screen)
        return nullptr;
    if (navigation_) {
        for (int i = 0; i < navigation_->GetNodeCount(); i++) {
            DataManNode *node = navigation_->GetNodeByIndex(i);
            if (!node->GetId() || !KV_StrEqual(node->GetId(), screen->GetName()))
                continue;
            const char *target = node->GetAttribute(direction);
            // The target is returned without checking that the screen has it; the caller looks the
            // component up itself.
            if (target && random_int_(0, 100) < Probability(node))
                return target;
        }
    }
    if (forward_) {
        for (int i = 0; i < forward_->GetNodeCount(); i++) {
            DataManNode *node = forward_->GetNodeByIndex(i);
            // The roll comes last, so only components present on this screen use one up.
            if (node->GetId() && screen->GetComp(node->GetId()) &&
                random_int_(0, 100) < Probability(node))
                return node->GetId();
        }
    }
    return nullptr;
}
