-- The level set "bomb": 12 levels.

LuaInclude ("ui/level-set.lua");
LevelSet (12);
