// The ammunition of the level being played: the row of pieces still to come, the piece on the
// title character's tongue, and the counts the game's rules ask for: pieces left to throw, pieces
// the level has given, pieces it started with, throws made. Every change goes through here, so
// the counts always agree with the row and the tongue. The game decides which piece comes and
// when; this only keeps them. Frame thread.
#pragma once

#include "korva-math.h"
#include "korva-types.h"

class ActorShape;
struct KvSound;

// One piece of the ammunition row; the row's front (index 0) is thrown next.
struct AmmoQueueEntry {
    ActorShape *shape;
    float progress;         // fly-in: 0 at creation, arrived at 1, held at most at 2
    float speed;            // progress per second
    Vector2 start_position; // screen point it flies in from
    KvSound *arrival_sound; // played as progress crosses 0.9; null for none
};

class AmmoSupply {
  public:
    AmmoSupply();

    // Nothing in the row or on the tongue, nothing given and no throw: a level starts so, and an
    // unloaded game keeps no shape.
    void Reset();
    // The pieces given so far are what the level starts with (Initial).
    void MarkStart() { initial_ = total_; }

    // A piece given to the level joins the row at its front, to be thrown next: one more left and
    // one more given. Answers its entry, which stays valid until the row next changes.
    AmmoQueueEntry &Push(const AmmoQueueEntry &entry);
    // The last piece of the row (the one to be thrown last) is taken back: one fewer left and
    // given. False, and nothing changes, with an empty row.
    bool RemoveLast();
    // Every piece flies on along its way in, its progress capped at 2; the arrival sounds of the
    // pieces that cross 0.9 now are added to `arrived`.
    void Advance(float dt, DynArray<KvSound *> *arrived);
    // Every piece of the row has arrived (true for an empty row).
    bool HasArrived() const;
    // Pieces of that shape in the row take the other shape.
    void ReplaceShape(const ActorShape *from, ActorShape *to);

    // The front piece goes onto the tongue; null, and nothing changes, with an empty row.
    ActorShape *TakeFront();
    // A piece that was never in the row goes onto the tongue (the pause button): one more left,
    // none given.
    void HoldExtra(ActorShape *shape);
    // The piece on the tongue has been thrown: one fewer left, one more throw.
    void Thrown();

    ActorShape *Held() const { return held_; }
    int Queued() const { return queue_.Count(); }
    const AmmoQueueEntry &Entry(int index) const { return queue_[index]; }
    // The row and the piece on the tongue.
    int Left() const { return queue_.Count() + (held_ != nullptr ? 1 : 0); }
    // Pieces given in this level, extra rocks included; the pause button is not one.
    int Total() const { return total_; }
    int Initial() const { return initial_; }
    int Throws() const { return throws_; }

  private:
    DynArray<AmmoQueueEntry> queue_;
    ActorShape *held_;
    int total_;
    int initial_;
    int throws_;
};
