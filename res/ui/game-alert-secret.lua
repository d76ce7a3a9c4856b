-- Shown once a game alert was sent.

LuaInclude ("ui/dialog.lua");
Dialog ("Thank You!", "Your greeting is on its way. A secret: the Baron likes gondoliers.", { "OK" });

UIEvents ("ui/dialog-events.lua");
