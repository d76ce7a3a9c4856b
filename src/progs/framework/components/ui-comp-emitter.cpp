#include "components/ui-comp-emitter.h"

UICompEmitter::UICompEmitter() { type = TYPE; }

UIComp *UICompEmitter::Clone(const char *new_name) const {
    return CloneInto(new UICompEmitter(), new_name);
}

int UICompEmitter::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompEmitter::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}

void UICompEmitter::SpawnFX(PartFX *fx, const Vector2 &point, float angle, float delay,
                            bool play_sound) {
    (void)fx, (void)point, (void)angle, (void)delay, (void)play_sound;
}

void UICompEmitter::ResetParticles() {}

void UICompEmitter::SetParticlePoolSize(int count) { (void)count; }
