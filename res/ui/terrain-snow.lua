-- The snow terrain behind a level.
TerrainBackground = "terrains/snow/background.jpg";
LuaInclude ("ui/terrain.lua");
