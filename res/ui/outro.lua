-- The end of the campaign, after its last district.

LuaInclude ("ui/dialog.lua");
Dialog ("The End", "Every tank is scrap and the Baron swings in peace.", { "OK" });
