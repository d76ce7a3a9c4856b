// The world map's Lua functions: WorldMap_SetLastPlayedCellConqueredInLevelCompleted,
// WorldMap_SetCurrentMap (map), WorldMap_TriggerUnlock (key) and ChangeAllHeadBaseGraphics
// (bitmap). Registered by the map screen's Load, which may run on the screen loader thread and
// holds the main-loop lock around the call.
#pragma once

void RegisterWorldMapLuaFunctions();
