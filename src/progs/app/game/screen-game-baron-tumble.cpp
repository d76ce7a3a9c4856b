/*
 * Connects the screen stack to the global game object, which holds the level's state; the screen
 * itself keeps just pointers to its components. Load looks these up, OnEnter resets them and works
 * out whether the editor lies in the stack, and Update then sets fades and offsets anew each frame
 * before it advances the game. Clicks and input are handled here first and, unless used up, passed
 * on to the game.
 */
#include "game/screen-game-baron-tumble.h"

#include "components/ui-comp-button.h"
#include "components/ui-comp-textbox.h"
#include "game/game-baron-tumble.h"
#include "game/game-keys.h"
#include "game/map-progress.h"
#include "managers/feature-manager.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "physics/game-names.h"
#include "screens/ai-player-manager.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"

ScreenGameBaronTumble g_ScreenGameBaronTumble;

namespace {

const char kEditor[] = "WorldLab";
const int kEventGenerateBitmaps = 17;
const int kKeyT = 84;

void SetColorAlpha(UIComp *comp, float alpha) {
    if (comp != nullptr)
        comp->SetOpacity(alpha);
}

// Mirrored levels move a button to its mirror place on the other side of the screen: its
// position, a fraction of the screen's width, mirrored about the middle.
float MirroredOffsetX(const UIComp *comp) {
    // A button at x 0.1 gets the offset 1 - 2 * 0.1 = 0.8, which puts it at 0.9; one at 0.5 stays
    // where it is.
    return comp != nullptr ? 1.0f - 2.0f * comp->GetPosition().x : 0.0f;
}

void SetFading(UIComp *comp, bool fading) {
    if (comp != nullptr)
        comp->SetFading(fading);
}

void SetOffsetX(UIComp *comp, float x) {
    if (comp != nullptr)
        comp->SetOffset(x, comp->GetOffset().y);
}

} // namespace

ScreenGameBaronTumble::ScreenGameBaronTumble()
    : pause_button_(nullptr), restart_button_(nullptr), edit_level_button_(nullptr),
      tutorial_text_(nullptr) {
    SetName(kGameScreenName);
}

OwnedString ScreenGameBaronTumble::LocationText(int district, int x, int y) {
    // District 1, cell 6-3 gives "2c4". Both coordinates must be 0 or more: -1 % 4 is -1 in C++,
    // which would give a character before 'a' and row 0.
    return OwnedString::Format("%d%c%d", district + 1, 'a' + x % 4, y % 4 + 1);
}

bool ScreenGameBaronTumble::Load() {
    // A failed UI load does not stop the steps below; the result is just handed back at the end,
    // and components that were not found are skipped wherever they are used.
    bool loaded = LoadUI("ui/game-baron-tumble.lua");
    tutorial_text_ = GetComp<UICompTextbox>("Tutorial");
    const char *hint = g_LocalizationManager.Translate(
        GameBaronTumble::TutorialHint(g_FeatureManager.GetPrimaryControlInterface()));
    // The hint goes in as an argument to "%s", so a percent sign in a translation is not read as a
    // format.
    g_ScreenManager.SetCompText(tutorial_text_, "%s", hint != nullptr ? hint : "");
    g_GameManager.SetActiveGame(g_GameBaronTumble.GetName());
    pause_button_ = GetComp<UICompButton>("Pause");
    restart_button_ = GetComp<UICompButton>("Restart");
    edit_level_button_ = GetComp<UICompButton>("EditLevel");
    return loaded;
}

void ScreenGameBaronTumble::OnEnter() {
    // Opacity is kept apart from fading, so the fades that Update sets do not bring the buttons
    // back on a gamepad-only device. It is set on each entry, to 1 as well as to 0.
    float alpha = IsGamepadOnlyDevice() ? 0.0f : 1.0f;
    SetColorAlpha(pause_button_, alpha);
    SetColorAlpha(restart_button_, alpha);
    g_ScreenManager.SetCompVisible(pause_button_, true);
    for (UIComp *button : {pause_button_, restart_button_}) {
        if (button != nullptr) {
            // From nothing, fading in.
            button->SetFading(true, true);
            button->SetFading(false);
        }
    }
    Screen *editor = Screen::FindScreen(kEditor);
    // Worked out again on each entry from the stack itself; Pause, EditLevel, Restart and OnLeave
    // all branch on this flag.
    g_GameBaronTumble.SetPlayingFromEditor(editor != nullptr && g_ScreenManager.IsInStack(editor));
    if (g_GameBaronTumble.TakeEditorRequest())
        OpenEditor();
}

void ScreenGameBaronTumble::OpenEditor() {
    g_ScreenManager.PushScreenByName(kEditor, 0);
    if (Screen *editor = Screen::FindScreen(kEditor))
        g_ScreenManager.SendScreenMessage(this, editor, "LoadWorld",
                                          g_GameBaronTumble.GetLevelFile());
}

void ScreenGameBaronTumble::Update(float dt) {
    GameBaronTumble &game = g_GameBaronTumble;
    bool on_top = g_ScreenManager.PeekScreen(0) == this;
    SetFading(pause_button_, !on_top);
    // Nothing to restart before the first throw.
    SetFading(restart_button_, !on_top || !game.HasThrown());
    // The offset goes back to 0 for an unmirrored level, since the same button objects serve every
    // level and would otherwise keep the mirrored place.
    SetOffsetX(pause_button_, game.IsMirrored() ? MirroredOffsetX(pause_button_) : 0.0f);
    SetOffsetX(restart_button_, game.IsMirrored() ? MirroredOffsetX(restart_button_) : 0.0f);
    game.Update(dt);
}

void ScreenGameBaronTumble::Draw(float) {
    GameBaronTumble &game = g_GameBaronTumble;
    if (PhysicsManager *world = game.GetWorld())
        world->FitViewToBounds();
    // The world and the HUD each get their own push and pop, so that the components drawn between
    // them stay unmirrored. IsMirrored() must not change during a draw, or pushes and pops no
    // longer pair up.
    Matrix4 mirror = GameBaronTumble::GetMirrorTransform();
    if (game.IsMirrored())
        kv->PushTransform(&mirror);
    game.Draw();
    if (game.IsMirrored())
        kv->PopTransform();
    DrawComps();
    if (game.IsMirrored())
        kv->PushTransform(&mirror);
    game.DrawHUD();
    if (game.IsMirrored())
        kv->PopTransform();
    // Puts alpha, colour and blending back to plain values, so that what is drawn next does not
    // inherit the HUD's.
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

void ScreenGameBaronTumble::OnLeave() {
    GameBaronTumble &game = g_GameBaronTumble;
    const PhysicsManager *world = game.GetWorld();
    if (world == nullptr || !game.IsPlayingFromEditor())
        return;
    // The background's name doubles as the name of its screen. It may be empty or its screen
    // already gone, so both are checked before the pop.
    const OwnedString &background = world->GetBackgroundName();
    if (!background.IsEmpty() && g_ScreenManager.IsScreenInStack(background.Get()))
        g_ScreenManager.PopScreenByName(background.Get());
}

bool ScreenGameBaronTumble::OnInputEvent(KvEvent *event) {
    if (event->type == kEventGenerateBitmaps)
        kv->Print("Request to generate all bitmaps..");
    if (IsDeveloperMode() && event->type == KV_EVENT_KEY_DOWN && event->key_code == kKeyT) {
        // The key is used up here, so the game does not see it.
        OpenEditor();
        return true;
    }
    return g_GameBaronTumble.OnInputEvent(event);
}

bool ScreenGameBaronTumble::OnCompClicked(UIComp *comp, int code) {
    GameBaronTumble &game = g_GameBaronTumble;
    const char *name = comp != nullptr ? comp->GetName() : nullptr;
    if (KV_StrEqual(name, "Pause")) {
        if (game.IsPlayingFromEditor()) {
            g_ScreenManager.PopScreen(this, true);
        } else {
            // Without installed progress these zeros stand, and the menu shows "1a1".
            int district = 0, x = 0, y = 0;
            if (const MapProgress *progress = GetMapProgress())
                progress->GetAvatarPlace(&district, &x, &y);
            // An absent cell comes back as -1, which LocationText cannot take, so it is raised to
            // 0.
            OwnedString location = LocationText(district, x > 0 ? x : 0, y > 0 ? y : 0);
            if (Screen *menu = Screen::FindScreen("GamePopMenu"))
                g_ScreenManager.SendScreenMessage(this, menu, "location", location.Get());
            g_ScreenManager.PushScreenByName("GamePopMenu", 0);
        }
    } else if (KV_StrEqual(name, "EditLevel")) {
        // While the AI player is active the click ends here; it is the one path that does not
        // reach the game's own handler below.
        if (g_AIPlayerManager.IsActive())
            return true;
        if (game.IsPlayingFromEditor())
            g_ScreenManager.PopScreen(this, true);
        else
            OpenEditor();
    } else if (KV_StrEqual(name, "Restart") && !game.IsPlayingFromEditor()) {
        // In a level tried out from the editor neither the count nor the timeline restart happens;
        // the click just goes on to the game.
        game.AddStatistic("RESTARTS", 1);
        g_Timeline.RestartEvent();
    }
    return game.OnCompClicked(comp, code);
}
