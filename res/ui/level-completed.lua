-- Over a won level: the game's praise, on to the map (or the set), or the level once more.

LuaInclude ("ui/dialog.lua");
Dialog ("Well Done", "", { "Retry", "Continue" });
