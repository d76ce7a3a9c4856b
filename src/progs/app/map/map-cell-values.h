// The values of a map's cells in the active profile (category: the map's folder name; value
// name: the cell's "<column>-<row>"), found by one walk over the map's category, so that every
// cell's values are then reached without a search: reading and writing a whole map's progress
// take time in proportion to its cells, not to their square. The first value of a cell's name
// counts, as a search by name finds it; other names are left alone. Without an active profile
// nothing is read and nothing written. Frame thread; the profile must not change while it is in
// use.
#pragma once

#include <vector>

#include "korva-string.h"

class DataManArray;
class DataManDatabase;
class DataManNode;

class MapCellValues {
  public:
    MapCellValues(const char *map, int width, int height);
    MapCellValues(const MapCellValues &) = delete;
    MapCellValues &operator=(const MapCellValues &) = delete;

    // The cell's attribute; null when it is not there. The cell must lie on the grid.
    const char *Get(int x, int y, const char *attribute) const;
    // Sets the cell's attribute as Profile::SetValue does (the profile is marked changed only
    // when the text differs), making the cell's value, and the map's category, when missing.
    void Set(int x, int y, const char *attribute, const char *text);

    // The name of the cell's value, "x-y", as every part of the map writes it.
    static OwnedString Key(int x, int y);

  private:
    // The cell a value name names exactly as Key writes it; -1 for any other name.
    int CellIndex(const char *value_name) const;

    const char *map_;
    int width_, height_;
    DataManDatabase *database_;
    DataManArray *array_;
    std::vector<DataManNode *> nodes_;
};
