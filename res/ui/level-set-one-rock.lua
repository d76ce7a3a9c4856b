-- The level set "one-rock": 3 levels.

LuaInclude ("ui/level-set.lua");
LevelSet (3);
