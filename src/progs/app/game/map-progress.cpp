#include "game/map-progress.h"

namespace {
MapProgress *installed = nullptr;
}

void SetMapProgress(MapProgress *progress) { installed = progress; }

MapProgress *GetMapProgress() { return installed; }
