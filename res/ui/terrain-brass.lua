-- The brass terrain behind a level.
TerrainBackground = "terrains/brass/background.jpg";
LuaInclude ("ui/terrain.lua");
