/*
 * Keeps the row as an array whose index 0 is thrown next: Push inserts there, TakeFront moves that
 * shape onto the tongue, and Thrown empties the tongue and counts the throw. The total changes
 * only in Push, RemoveLast and Reset, so taking or throwing a piece leaves it alone.
 */
#include "game/ammo-supply.h"

namespace {

// A piece sounds its arrival as its progress crosses this.
const float kArrivalProgress = 0.9f;
const float kMostProgress = 2.0f;

} // namespace

AmmoSupply::AmmoSupply() : held_(nullptr), total_(0), initial_(0), throws_(0) {}

void AmmoSupply::Reset() {
    queue_.Clear();
    held_ = nullptr;
    total_ = 0;
    initial_ = 0;
    throws_ = 0;
}

AmmoQueueEntry &AmmoSupply::Push(const AmmoQueueEntry &entry) {
    queue_.Insert(0, entry);
    total_ += 1;
    return queue_[0];
}

bool AmmoSupply::RemoveLast() {
    if (queue_.Count() == 0)
        return false;
    queue_.RemoveLast();
    total_ -= 1;
    return true;
}

void AmmoSupply::Advance(float dt, DynArray<KvSound *> *arrived) {
    for (int i = 0; i < queue_.Count(); i++) {
        AmmoQueueEntry &entry = queue_[i];
        float before = entry.progress;
        entry.progress += entry.speed * dt;
        // Testing both sides of 0.9 lets a piece flying forwards sound once: from 0.85 at speed 1
        // and dt 0.1 it reaches 0.95, and the next frame starts past the mark.
        if (before < kArrivalProgress && entry.progress >= kArrivalProgress &&
            entry.arrival_sound != nullptr)
            arrived->Add(entry.arrival_sound);
        if (entry.progress > kMostProgress)
            entry.progress = kMostProgress;
    }
}

bool AmmoSupply::HasArrived() const {
    for (int i = 0; i < queue_.Count(); i++) {
        if (queue_[i].progress < 1.0f)
            return false;
    }
    return true;
}

void AmmoSupply::ReplaceShape(const ActorShape *from, ActorShape *to) {
    for (int i = 0; i < queue_.Count(); i++) {
        if (queue_[i].shape == from)
            queue_[i].shape = to;
    }
}

ActorShape *AmmoSupply::TakeFront() {
    if (queue_.Count() == 0)
        return nullptr;
    // The shape is read before Remove drops its entry. With an empty tongue, Left stays the same:
    // one fewer in the row, one held.
    held_ = queue_[0].shape;
    queue_.Remove(0);
    return held_;
}

void AmmoSupply::HoldExtra(ActorShape *shape) { held_ = shape; }

void AmmoSupply::Thrown() {
    held_ = nullptr;
    throws_ += 1;
}
