-- The blue terrain behind a level.
TerrainBackground = "terrains/blue/background.jpg";
LuaInclude ("ui/terrain.lua");
