-- The level set "big-rock": 3 levels.

LuaInclude ("ui/level-set.lua");
LevelSet (3);
