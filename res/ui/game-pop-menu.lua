-- The pause menu, over a level or over the map: where the Baron is, and the ways on.

LuaInclude ("ui/dialog.lua");
Dialog ("Paused", "", { "Restart", "Map", "Resume" });
