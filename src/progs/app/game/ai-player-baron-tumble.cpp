/*
 * Tells the automatic player where the game stands by comparing the top screen's name, and clicks
 * from its own countdown, which is drawn anew after each click.
 */
#include "game/ai-player-baron-tumble.h"

#include "korva-string.h"
#include "physics/game-names.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

bool IsTopScreen(const char *name) {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top != nullptr && KV_StrEqual(top->GetName(), name);
}

} // namespace

AIPlayerBaronTumble g_AIPlayerBaronTumble;

AIPlayerBaronTumble::AIPlayerBaronTumble() : click_timer_(kFirstClickDelay) {
    g_AIPlayerManager.Register(this);
}

bool AIPlayerBaronTumble::IsInGame() { return IsTopScreen(kGameScreenName); }

bool AIPlayerBaronTumble::IsOnCustomScreen() { return IsTopScreen("EpisodeSelect"); }

const char *AIPlayerBaronTumble::GetPreferredComponent(Screen *) { return nullptr; }

Vector2 AIPlayerBaronTumble::GetGameClickPoint(bool &valid) {
    valid = false;
    return Vector2(0.0f, 0.0f);
}

bool AIPlayerBaronTumble::UpdateGame(float dt) {
    click_timer_ -= dt;
    if (click_timer_ > 0.0f)
        return true;
    float width = (float)GetScreenSize().width;
    float height = (float)GetScreenSize().height;
    // Heights keep to the middle 60 percent: on a screen 1000 high, y runs from 200 to 800 before
    // the screen's origin is added.
    Vector2 point(KV_RandomFloat(0.0f, width), KV_RandomFloat(0.2f * height, 0.8f * height));
    ClickAt(point + GetScreenSize().origin, false);
    // The timer is set, not added to, so a long frame gives one click and leaves no backlog.
    click_timer_ = KV_RandomFloat(kMinClickGap, kMaxClickGap);
    return true;
}
