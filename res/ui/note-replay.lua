-- Replays opened: conquered levels can be played again from their squares and the hall.

LuaInclude ("ui/dialog.lua");
Dialog ("Replays", "Stand on a conquered square and press Enter to play it again.", { "OK" });

UIEvents ("ui/dialog-events.lua");
