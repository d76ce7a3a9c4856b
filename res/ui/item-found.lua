-- A wardrobe item found on a map square: it is worn at once.

LuaInclude ("ui/dialog.lua");
Dialog ("You Found Something", "", { "OK" });
