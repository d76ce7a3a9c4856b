#include "game/ammo-supply.h"

namespace {

// A piece sounds its arrival as its progress crosses this.
const float kArrivalProgress = 0.9f;
const float kMostProgress = 2.0f;

} // namespace

AmmoSupply::AmmoSupply() : held(nullptr), total(0), initial(0), throws(0) {}

void AmmoSupply::Reset() {
    queue.Clear();
    held = nullptr;
    total = 0;
    initial = 0;
    throws = 0;
}

AmmoQueueEntry &AmmoSupply::Push(const AmmoQueueEntry &entry) {
    queue.Insert(0, entry);
    total += 1;
    return queue[0];
}

bool AmmoSupply::RemoveLast() {
    if (queue.Count() == 0)
        return false;
    queue.RemoveLast();
    total -= 1;
    return true;
}

void AmmoSupply::Advance(float dt, DynArray<KvSound *> *arrived) {
    for (int i = 0; i < queue.Count(); i++) {
        AmmoQueueEntry &entry = queue[i];
        float before = entry.progress;
        entry.progress += entry.speed * dt;
        if (before < kArrivalProgress && entry.progress >= kArrivalProgress &&
            entry.arrivalSound != nullptr)
            arrived->Add(entry.arrivalSound);
        if (entry.progress > kMostProgress)
            entry.progress = kMostProgress;
    }
}

bool AmmoSupply::HasArrived() const {
    for (int i = 0; i < queue.Count(); i++) {
        if (queue[i].progress < 1.0f)
            return false;
    }
    return true;
}

void AmmoSupply::ReplaceShape(const ActorShape *from, ActorShape *to) {
    for (int i = 0; i < queue.Count(); i++) {
        if (queue[i].shape == from)
            queue[i].shape = to;
    }
}

ActorShape *AmmoSupply::TakeFront() {
    if (queue.Count() == 0)
        return nullptr;
    held = queue[0].shape;
    queue.Remove(0);
    return held;
}

void AmmoSupply::HoldExtra(ActorShape *shape) { held = shape; }

void AmmoSupply::Thrown() {
    held = nullptr;
    throws += 1;
}
