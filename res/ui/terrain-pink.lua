-- The pink terrain behind a level.
TerrainBackground = "terrains/pink/background.jpg";
LuaInclude ("ui/terrain.lua");
