-- A note from the map: its text comes with the screen message "text".

LuaInclude ("ui/dialog.lua");
Dialog ("A Note", "", { "OK" });
