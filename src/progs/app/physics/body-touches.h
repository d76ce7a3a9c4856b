// The contacts a body is touching, each seen from that body: the other body, the contact's
// manifold in world coordinates and its normal turned to point from the other body towards this
// one. The patrol movement and the walking figures tell from them what carries them and what
// stands in their way. Frame thread only, outside a world step or inside its callbacks.
#pragma once

#include "physics/box2d-compat.h"

struct BodyTouch {
    b2Contact *contact = nullptr;
    b2Body *other = nullptr;
    // 0 when one of the fixtures is a sensor: such a contact touches without points and without
    // a normal, and manifold and normal stay zero.
    int point_count = 0;
    b2WorldManifold manifold{};
    b2Vec2 normal{0.0f, 0.0f}; // from the other body towards this one
};

// A touching contact of the body, seen from the body.
inline BodyTouch TouchOf(b2Body *body, b2Contact *contact) {
    BodyTouch touch;
    touch.contact = contact;
    bool mine_first = contact->GetFixtureA()->GetBody() == body;
    touch.other =
        mine_first ? contact->GetFixtureB()->GetBody() : contact->GetFixtureA()->GetBody();
    touch.point_count = contact->GetManifold()->pointCount;
    if (touch.point_count > 0) {
        contact->GetWorldManifold(&touch.manifold);
        // Box2D's normal points from the first fixture to the second.
        touch.normal = mine_first ? -touch.manifold.normal : touch.manifold.normal;
    }
    return touch;
}

// Calls visit(const BodyTouch &) for every touching contact of the body, in the order of its
// contact list.
template <typename Visit> void ForEachTouch(b2Body *body, Visit visit) {
    for (b2ContactEdge *edge = body->GetContactList(); edge != nullptr; edge = edge->next) {
        if (edge->contact->IsTouching())
            visit(TouchOf(body, edge->contact));
    }
}

// The last touching contact of the body's contact list; false when the body touches nothing.
inline bool LastTouch(b2Body *body, BodyTouch *touch) {
    b2Contact *last = nullptr;
    for (b2ContactEdge *edge = body->GetContactList(); edge != nullptr; edge = edge->next) {
        if (edge->contact->IsTouching())
            last = edge->contact;
    }
    if (last == nullptr)
        return false;
    *touch = TouchOf(body, last);
    return true;
}
