-- The crumb the talk screen hands out for one of its collection words.

LuaInclude ("ui/dialog.lua");
Dialog ("A Crumb!", "You found a crumb of 'Crumb. Find the others around the world.", { "OK" });

UIEvents ("ui/dialog-events.lua");
