// What the world file and world preview tests share: the physics world environment with world
// files written on demand into the resource tree, an ammunition catalogue, and actor shapes
// with bitmaps of their own. Test thread only.
#pragma once

#include <string>
#include <vector>

#include "physics-world-env.h"

// One placed-actor node with the given attributes (actor="..." x="..." ...).
inline std::string PlacedNode(const std::string &attributes) {
    return "  <node " + attributes + " />\n";
}

class WorldFileEnv : public PhysicsWorldEnv {
  public:
    // A world file at res://<relative> with the given "info" nodes and placed-actor nodes; an
    // array is left out when its text is null.
    bool WriteWorld(const std::string &relative, const char *info, const char *actors,
                    const char *decorations = nullptr) {
        std::string arrays;
        if (info != nullptr)
            arrays += " <array id=\"info\">\n" + std::string(info) + " </array>\n";
        if (decorations != nullptr)
            arrays += " <array id=\"actors_deco_background\">\n" + std::string(decorations) +
                      " </array>\n";
        if (actors != nullptr)
            arrays += " <array id=\"actors\">\n" + std::string(actors) + " </array>\n";
        return physics.WriteDatabase(relative, arrays);
    }

    // ammos.xml with ammunition ids in this order, each with an actor file of the same name.
    bool WriteAmmos(const std::vector<std::string> &ids) {
        std::string nodes;
        for (const std::string &id : ids)
            nodes += " <node id=\"" + id + "\" actor=\"actors/" + id + ".xml\" />\n";
        return physics.WriteDatabase("ammos.xml", "<array id=\"ammos\">\n" + nodes + "</array>\n");
    }

    // The shape of res://actors/<name>.xml with a 4 x 4 bitmap "actors/gfx/<name>.png" and the
    // given further info nodes.
    ActorShape *ShapeWithBitmap(const std::string &name, const std::string &info_nodes = "") {
        std::string bitmap = "actors/gfx/" + name + ".png";
        if (!physics.env.WriteImage(bitmap, 4, 4, Rgba{5, 5, 5, 255}))
            ADD_FAILURE() << bitmap << " not written";
        return Shape(name, InfoNode("bitmap", bitmap) + info_nodes);
    }

    // Positions of the first recorded call of a row with that text, or -1; "*" matches any text.
    int CallIndex(const std::string &row, const std::string &text) const {
        std::vector<KvRecorder::Call> calls = physics.recorder.Calls();
        for (size_t i = 0; i < calls.size(); i++) {
            if (calls[i].row == row && (text == "*" || calls[i].text == text))
                return (int)i;
        }
        return -1;
    }
};
