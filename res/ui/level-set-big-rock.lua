-- The level set "big-rock": 12 levels.

LuaInclude ("ui/level-set.lua");
LevelSet (12);
