/*
 * Loads the title menu and lends the shared medium head to its custom-drawn components.
 */
#include "meta/screen-main-menu.h"

#include "components/ui-comp.h"
#include "game/character-head.h"
#include "meta/head-bindings-lua.h"

ScreenMainMenu g_ScreenMainMenu;

ScreenMainMenu::ScreenMainMenu() { SetName("MainMenu"); }

bool ScreenMainMenu::Load() {
    LoadUI("ui/fw/main-menu.lua");
    RegisterHeadBindings();
    return true;
}

void ScreenMainMenu::Draw(float dt) {
    (void)dt;
    DrawComps();
}

// The head's alpha stays as its last user left it.
void ScreenMainMenu::OnDrawComp(UIComp *comp) {
    // Other screens use the same head, so place, size, emotion and angle are set again before each
    // draw.
    HeadMedium.SetPosition(comp->GetStaticPosition());
    HeadMedium.SetScale(comp->GetDynamicScale());
    HeadMedium.SetSize(1);
    HeadMedium.SetEmotion(EMOTION_IDLE);
    HeadMedium.SetAngle(CharacterHead::kUpright);
    HeadMedium.Draw();
}

void ScreenMainMenu::Update(float dt) { HeadMedium.Update(dt); }
