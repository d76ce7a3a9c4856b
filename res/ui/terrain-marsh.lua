-- The marsh terrain behind a level.
TerrainBackground = "terrains/marsh/background.jpg";
LuaInclude ("ui/terrain.lua");
