/*
 * Builds a table from cell to profile node in one pass, so that later reads and writes go straight
 * to slot x + y * width. The constructor takes the database from the active profile and files each
 * node whose id is a valid cell name. Get only looks in the table, while Set makes the missing
 * array and node and stores the node in the table for the calls that follow. The nodes belong to
 * the database and are not freed here.
 */
#include "map/map-cell-values.h"

#include "data-man.h"
#include "korva-string.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"

namespace {

// A column or row as "%d" writes it: digits without sign or leading zero. Null for anything else,
// else where the number ends.
const char *ReadCoordinate(const char *text, int *value) {
    // "0" passes and "07" does not: Key never writes it, and "07-3" would otherwise land on the
    // cell of "7-3".
    if (!KV_IsDigit(text[0]) || (text[0] == '0' && KV_IsDigit(text[1])))
        return nullptr;
    int number = 0, digits = 0;
    for (; KV_IsDigit(*text); text++) {
        // Nine digits reach at most 999999999, so number cannot overflow an int.
        if (++digits > 9)
            return nullptr;
        number = number * 10 + (*text - '0');
    }
    *value = number;
    return text;
}

} // namespace

MapCellValues::MapCellValues(const char *map, int width, int height)
    : map_(map), width_(width), height_(height), database_(nullptr), array_(nullptr),
      nodes_((size_t)(width > 0 && height > 0 ? width * height : 0), nullptr) {
    database_ = g_ActiveProfile != nullptr ? g_ActiveProfile->GetDatabase() : nullptr;
    array_ = database_ != nullptr && map != nullptr ? database_->GetArray(map) : nullptr;
    for (int i = 0; array_ != nullptr && i < array_->GetNodeCount(); i++) {
        DataManNode *node = array_->GetNodeByIndex(i);
        int index = CellIndex(node->GetId());
        if (index >= 0 && nodes_[(size_t)index] == nullptr)
            nodes_[(size_t)index] = node;
    }
}

const char *MapCellValues::Get(int x, int y, const char *attribute) const {
    const DataManNode *node = nodes_[(size_t)(x + y * width_)];
    return node != nullptr ? node->GetAttribute(attribute) : nullptr;
}

OwnedString MapCellValues::Key(int x, int y) { return OwnedString::Format("%d-%d", x, y); }

void MapCellValues::Set(int x, int y, const char *attribute, const char *text) {
    // A reference to the table's slot, so assigning node below also fills the table.
    DataManNode *&node = nodes_[(size_t)(x + y * width_)];
    if (node == nullptr) {
        if (database_ == nullptr || map_ == nullptr)
            return;
        if (array_ == nullptr)
            array_ = database_->AddArray(map_);
        // The walk found no value of this name: appended without another search.
        node = array_->AddNode(nullptr);
        node->SetAttribute("id", Key(x, y).Get());
    }
    if (KV_StrEqual(node->GetAttribute(attribute), text))
        return;
    node->SetAttribute(attribute, text);
    // Not null here: a node exists only if a profile was active at construction.
    g_ActiveProfile->SetDirty();
}

int MapCellValues::CellIndex(const char *value_name) const {
    int x = -1, y = -1;
    const char *end = value_name != nullptr ? ReadCoordinate(value_name, &x) : nullptr;
    // With width 20 and height 15, "3-12" gives x 3 and y 12, so index 243; "3-12b" leaves a "b"
    // over and gives -1.
    end = end != nullptr && *end == '-' ? ReadCoordinate(end + 1, &y) : nullptr;
    if (end == nullptr || *end != 0 || x >= width_ || y >= height_)
        return -1;
    return x + y * width_;
}
