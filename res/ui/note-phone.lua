-- The telephone's square found for the first time.

LuaInclude ("ui/dialog.lua");
Dialog ("A Telephone", "Come back to this square to call the Baron.", { "OK" });

UIEvents ("ui/dialog-events.lua");
