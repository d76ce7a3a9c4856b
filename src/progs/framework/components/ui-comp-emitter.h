// Particle effects placed among the components.
// So far it behaves as the base component and has no properties of its own. Frame thread.
#pragma once

#include "components/ui-comp.h"

class PartFX;

class UICompEmitter : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_EMITTER;
    static constexpr const char *CLASS_NAME = "UICompEmitter";

    UICompEmitter();

    UIComp *Clone(const char *new_name) const override;
    int GetProperty(const char *property, lua_State *L) override;
    int SetProperty(const char *property, lua_State *L) override;

    // The effect's bursts at a screen point (scripts, the UI Lua functions). The emitter has no
    // particle pool yet, so these change nothing.
    void SpawnFX(PartFX *fx, const Vector2 &point, float angle, float delay, bool play_sound);
    void ResetParticles();
    void SetParticlePoolSize(int count);
};
