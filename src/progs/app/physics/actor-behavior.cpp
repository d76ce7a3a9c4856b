#include "physics/actor-behavior.h"

#include "korva-types.h"

// Behaviours register from static constructors of other files, so the registry is built on its
// first use rather than by static initialisation in some order. It is never destroyed: the
// behaviours live for the whole run and stay reachable through it until the process ends, and a
// behaviour destroyed at exit still finds it.
static DynArray<ActorBehavior *> &Registry() {
    static DynArray<ActorBehavior *> *registry = new DynArray<ActorBehavior *>();
    return *registry;
}

ActorBehavior::ActorBehavior(const char *name) : name_(name) { Registry().Add(this); }

ActorBehavior::~ActorBehavior() { Registry().RemoveValue(this); }

// The standard look of actors (Draw, DrawForeground, DrawPreview) is in actor-behavior-draw.cpp.

void ActorBehavior::Update(Actor *, float) {}

bool ActorBehavior::OnContact(Actor *, Actor *, b2Contact *) { return true; }

bool ActorBehavior::OnDestroy(Actor *) { return true; }

ActorBehavior *ActorBehavior::GetByName(const char *name) {
    DynArray<ActorBehavior *> &registry = Registry();
    if (name == nullptr) {
        if (ActorBehavior *fallback = GetByName("DEFAULT"))
            return fallback;
        return registry.Count() > 0 ? registry[0] : nullptr;
    }
    for (int i = 0; i < registry.Count(); i++) {
        if (registry[i]->name_.Equals(name))
            return registry[i];
    }
    return nullptr;
}

int ActorBehavior::GetCount() { return Registry().Count(); }

ActorBehavior *ActorBehavior::GetByIndex(int index) {
    DynArray<ActorBehavior *> &registry = Registry();
    return index >= 0 && index < registry.Count() ? registry[index] : nullptr;
}
