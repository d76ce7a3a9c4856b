-- Over a lost level: the game's commiseration, another try or back to the map (or the set).

LuaInclude ("ui/dialog.lua");
Dialog ("Level Lost", "", { "Retry", "Continue" });
