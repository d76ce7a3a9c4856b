// What the physics world tests share: the physics test environment with a "wood" material, the
// "DEFAULT" behaviour and a recording behaviour "RECORDER", actor files written on demand and
// read through the program's shape cache, and a manager with a fresh world. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "physics-test-env.h"
#include "physics/actor-behavior.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"

// Records into the journal, naming each actor by its behaviorState: "Update#2", "Draw#2",
// "Fore#2", "Destroy?#2".
class RecordingBehavior : public ActorBehavior {
  public:
    RecordingBehavior(const char *name, Journal *journal_)
        : ActorBehavior(name), journal(journal_) {}

    void Draw(Actor *actor) override { Note("Draw", actor); }
    void DrawForeground(Actor *actor) override { Note("Fore", actor); }
    void Update(Actor *actor, float h) override {
        steps.push_back(h);
        Note("Update", actor);
    }
    bool OnDestroy(Actor *actor) override {
        Note("Destroy?", actor);
        return allow_destroy;
    }
    bool OnContact(Actor *actor, Actor *other, b2Contact *) override {
        contacts.push_back({actor, other});
        return true;
    }

    Journal *journal;
    bool allow_destroy = true;
    std::vector<float> steps;                          // h of every Update
    std::vector<std::pair<Actor *, Actor *>> contacts; // (actor, other) of every OnContact

  private:
    void Note(const char *what, const Actor *actor) {
        journal->push_back(std::string(what) + "#" + std::to_string(actor->GetBehaviorState()));
    }
};

class RecordingListener : public PhysicsEventListener {
  public:
    std::vector<Actor *> destroyed;
    std::vector<std::pair<Actor *, Actor *>> contacts;
    void OnActorDestroyed(Actor *actor) override { destroyed.push_back(actor); }
    void OnActorsContact(Actor *a, Actor *b) override { contacts.push_back({a, b}); }
};

// Actor file arrays. Sizes are in pixels; 30 pixels make one world unit.
inline std::string InfoNode(const std::string &id, const std::string &value) {
    return " <node id=\"" + id + "\" value=\"" + value + "\" />\n";
}

inline std::string PointsArray(const std::string &id,
                               const std::vector<std::pair<float, float>> &points) {
    std::string text = "<array id=\"" + id + "\">\n";
    char line[96];
    for (const auto &p : points) {
        snprintf(line, sizeof(line), " <node x=\"%g\" y=\"%g\" />\n", (double)p.first,
                 (double)p.second);
        text += line;
    }
    return text + "</array>\n";
}

// A square of side 2 × half pixels centred on the origin.
inline std::string BoxArray(float half = 15.0f) {
    return PointsArray("polygon", {{-half, -half}, {half, -half}, {half, half}, {-half, half}});
}

inline std::string CircleArray(float radius) {
    char line[96];
    snprintf(line, sizeof(line), " <node id=\"radius\" value=\"%g\" />\n", (double)radius);
    return std::string("<array id=\"circle\">\n") + line + "</array>\n";
}

class PhysicsWorldEnv {
  public:
    PhysicsWorldEnv() {
        WriteMaterials("");
        manager.CreateWorld();
    }

    // "materials.xml" with "wood" and "cracked" and the given arrays; a material is read on its
    // first request, so a test may add its own before it makes a shape.
    void WriteMaterials(const std::string &more_arrays) {
        bool written =
            physics.WriteDatabase("materials.xml", "<array id=\"wood\">\n"
                                                   " <node id=\"density\" value=\"1\" />\n"
                                                   " <node id=\"hit_points\" value=\"100\" />\n"
                                                   "</array>\n"
                                                   "<array id=\"cracked\">\n"
                                                   " <node id=\"hit_points\" value=\"100\" />\n"
                                                   " <node id=\"fx_damaged\" value=\"smoke\" />\n"
                                                   "</array>\n" +
                                                       more_arrays);
        if (!written)
            ADD_FAILURE() << "materials.xml not written";
    }

    // The shape of res://actors/<name>.xml, written with these info nodes (a "type", "material"
    // and "behavior" node are added unless given) and geometry, read through the shape cache.
    ActorShape *Shape(const std::string &name, const std::string &info_nodes,
                      const std::string &geometry = BoxArray()) {
        std::string info = info_nodes;
        if (info.find("\"type\"") == std::string::npos)
            info += InfoNode("type", "DYNAMIC");
        if (info.find("\"material\"") == std::string::npos)
            info += InfoNode("material", "wood");
        if (info.find("\"behavior\"") == std::string::npos)
            info += InfoNode("behavior", "RECORDER");
        std::string file = "actors/" + name + ".xml";
        if (!physics.WriteDatabase(file, "<array id=\"info\">\n" + info + "</array>\n" + geometry))
            ADD_FAILURE() << file << " not written";
        return g_ShapeCache.GetShape(file.c_str());
    }

    // An actor of the shape whose behaviorState names it in the journal.
    Actor *Place(ActorShape *shape, float x, float y, int id = 0, int32_t layer = LAYER_FOREGROUND,
                 float angle = 0.0f) {
        Actor *actor = manager.CreateActor(shape, Vector2(x, y), angle, 1.0f, layer);
        if (actor != nullptr)
            actor->SetBehaviorState(id);
        return actor;
    }

    int FixtureCount(const Actor *actor) const {
        int n = 0;
        for (const b2Fixture *f = actor->GetBody()->GetFixtureList(); f != nullptr;
             f = f->GetNext())
            n++;
        return n;
    }

    // Journal entries from the given index on.
    Journal JournalFrom(size_t start) const {
        return Journal(physics.journal.begin() + (long)start, physics.journal.end());
    }

    PhysicsTestEnv physics;
    ActorBehavior default_behavior{"DEFAULT"};
    RecordingBehavior recorder{"RECORDER", &physics.journal};
    PhysicsManager manager; // last: its world and actors go before the shapes and behaviours
};
