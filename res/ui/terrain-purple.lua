-- The purple terrain behind a level.
TerrainBackground = "terrains/purple/background.jpg";
LuaInclude ("ui/terrain.lua");
