// A level nobody wins, for the tests of a lost level's path: one rock against a tank behind a
// wall of ground, and no name to show. The game does not ship it; a test writes it among the
// player's files of its run and starts it by the name below. Test thread only.
#pragma once

#include <string>

#include "temp-tree.h"

inline const char kNoWinLevel[] = "user://levels/no-win.xml";

inline bool WriteNoWinLevel(const TempTree &tree) {
    return tree.WriteUser("levels/no-win.xml", R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
 <array id="info">
  <node id="background" value="Terrain_blue" />
  <node id="ammos" value="ROCK" />
  <node id="world_bounds" x1="-12" y1="-24" x2="36" y2="12" />
 </array>
 <array id="actors">
  <node actor="actors/terrain-blue-ground.xml" x="20" y="-10" angle="90" />
  <node actor="actors/terrain-blue-ground.xml" x="12" y="11" />
  <node actor="actors/game-swing.xml" x="-6" y="-5" />
  <node actor="actors/enemy-tank.xml" x="28" y="9.47" />
 </array>
</root>
)");
}
