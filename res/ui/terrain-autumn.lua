-- The autumn terrain behind a level.
TerrainBackground = "terrains/autumn/background.jpg";
LuaInclude ("ui/terrain.lua");
