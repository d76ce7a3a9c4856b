-- The green terrain behind a level.
TerrainBackground = "terrains/green/background.jpg";
LuaInclude ("ui/terrain.lua");
