-- The level set "monocle": 12 levels.

LuaInclude ("ui/level-set.lua");
LevelSet (12);
