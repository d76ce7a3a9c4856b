// Actor behaviours: the logic one kind of actor shares (how it draws, what it does every physics
// sub-step, how it meets contacts, whether it agrees to die). One object per behaviour name,
// registered by name when constructed; the first one registered is the default, which the physics
// manager creates as "DEFAULT" before any other. The base class is itself that default
// behaviour. Frame thread only.
#pragma once

#include "korva-string.h"

class Actor;
class b2Contact;
struct WorldPreviewSprite;

class ActorBehavior {
  public:
    // Registers the object under a copy of the name, after every behaviour made before it.
    explicit ActorBehavior(const char *name);
    // Leaves the registry.
    virtual ~ActorBehavior();
    ActorBehavior(const ActorBehavior &) = delete;
    ActorBehavior &operator=(const ActorBehavior &) = delete;

    // Drawn for every actor and decoration the world did not prerender.
    virtual void Draw(Actor *actor);
    // Drawn after every actor's Draw.
    virtual void DrawForeground(Actor *actor);
    // Drawn by world previews and the editors.
    virtual void DrawPreview(WorldPreviewSprite *sprite);
    // Once per physics sub-step of h seconds, for every actor of the world's actor list, dying
    // ones included.
    virtual void Update(Actor *actor, float h);
    // At the start of a contact, once for each of the two actors; the answer is not used.
    virtual bool OnContact(Actor *actor, Actor *other, b2Contact *contact);
    // Asked before an actor dies: false keeps it alive, unchanged.
    virtual bool OnDestroy(Actor *actor);

    // With a null name the default behaviour ("DEFAULT", else the first registered: the game's
    // own are registered before it); otherwise the first one of exactly that name. Null when
    // there is none.
    static ActorBehavior *GetByName(const char *name);
    static ActorBehavior *GetDefault() { return GetByName(nullptr); }
    static int GetCount();
    static ActorBehavior *GetByIndex(int index);

    // The name it was registered under; it never changes.
    const OwnedString &GetName() const { return name_; }

  private:
    OwnedString name_;
};
