-- ui/fw/Pravel-news.lua
-- The news screen. NewsImage receives the news item's image when the screen enters and is
-- animated by the screen; Close carries the item's own caption, which is not translated.

CreateComp ("Image", "NewsImage");
SetProperty ("position", 0.5, 0.45);

CreateComp ("Button", "Close");
SetProperty ("position", 0.5, 0.92);
SetProperty ("localize", 0);
