-- The level set "monocle": 3 levels.

LuaInclude ("ui/level-set.lua");
LevelSet (3);
