-- Shown once a postcard was posted.

LuaInclude ("ui/dialog.lua");
Dialog ("Thank You!", "Your postcard is on its way. A secret: the Baron likes pelicans.", { "OK" });

UIEvents ("ui/dialog-events.lua");
