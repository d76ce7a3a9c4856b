-- The achievements' square found for the first time: from now on the Baron earns them.

LuaInclude ("ui/dialog.lua");
Dialog ("Achievements", "The Baron's deeds are counted from now on.", { "Show", "OK" });
