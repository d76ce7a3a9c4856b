// Model files written as text for the model tests: nodes, arrays, whole files and a ready quad
// surface. Attribute values may be quoted with ' for readability; they are written with ".
#pragma once

#include <string>
#include <vector>

namespace modelfiles {

inline std::string Node(std::string attributes) {
    for (char &c : attributes)
        if (c == '\'')
            c = '"';
    return "  <node " + attributes + " />\n";
}

inline std::string Array(const std::string &id, const std::vector<std::string> &nodes) {
    std::string text = " <array id=\"" + id + "\">\n";
    for (const std::string &node : nodes)
        text += node;
    return text + " </array>\n";
}

inline std::string File(const std::vector<std::string> &arrays) {
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";
    for (const std::string &array : arrays)
        text += array;
    return text + "</root>\n";
}

// Surface k: a w x h rectangle in the plane z = 0 from the origin, two triangles facing +z.
inline std::string QuadSurface(int k, float w, float h) {
    std::string prefix = "SURFACE_" + std::to_string(k) + "_";
    std::string x = std::to_string(w), y = std::to_string(h);
    return Array(prefix + "POSITIONS", {Node("x='0' y='0'"), Node("x='" + x + "' y='0'"),
                                        Node("x='" + x + "' y='" + y + "'"),
                                        Node("x='0' y='" + y + "'")}) +
           Array(prefix + "INDICES", {Node("i='0'"), Node("i='1'"), Node("i='2'"), Node("i='0'"),
                                      Node("i='2'"), Node("i='3'")});
}

} // namespace modelfiles
