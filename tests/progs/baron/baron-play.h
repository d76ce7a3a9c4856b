// Playing a level of the game by hand in a test: when to let the rock go and the press that lets
// it go. Test thread only, with the game set up (GameBaronTumble::InitLevel).
#pragma once

#include "game/game-baron-tumble.h"
#include "physics/actor.h"

// One frame of the game as its screen runs it: the update, then the drawing, which poses the
// Baron (his head on the swing, the tongue's tip, the held ammunition's angle) that a throw
// starts from. Without the drawing the head stays where it was last drawn, or at the origin.
inline void PlayFrame(float dt) {
    GameBaronTumble &game = g_GameBaronTumble;
    game.Update(dt);
    game.Draw();
    game.DrawHUD();
}

// Whether a rock let go now would come down within reach of a required target: its path under
// gravity a frame at a time, while it is inside the world, against where each target will be by
// then at the speed it has now (copters patrol).
inline bool AimedAtATarget() {
    const GameBaronTumble &game = g_GameBaronTumble;
    Vector2 p = game.tongueTip, v = game.GetReleaseVelocity(0.0f);
    Vector2 g = game.world.GetGravity();
    DynArray<Actor *> targets = game.world.GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
    const WorldRect &bounds = game.world.GetWorldBounds();
    for (int step = 0; step < 360 && p.y < bounds.y2 && p.x > bounds.x1 && p.x < bounds.x2;
         step++) {
        // Where each target will be by then, at the speed it has now (copters patrol).
        float t = (float)step / 60.0f;
        for (int i = 0; i < targets.Count(); i++) {
            Vector2 at = targets[i]->GetPosition() + targets[i]->GetLinearVelocity() * t;
            if ((at - p).Length() < 0.9f)
                return true;
        }
        v = v + g * (1.0f / 60.0f);
        p = p + v * (1.0f / 60.0f);
    }
    return false;
}

// A press on the game screen, away from its buttons: the rock leaves the tongue.
inline void ReleaseTheRock() {
    KvEvent press = {};
    press.type = KV_EVENT_BUTTON_DOWN;
    press.pointer.x = 500;
    press.pointer.y = 400;
    press.pointer.button = 510;
    g_GameBaronTumble.OnInputEvent(&press);
}
