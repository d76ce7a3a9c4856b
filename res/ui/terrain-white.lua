-- The white terrain behind a level.
TerrainBackground = "terrains/white/background.jpg";
LuaInclude ("ui/terrain.lua");
