-- A level's background, included by each terrain's UI file after it names its picture in
-- TerrainBackground. The game screen draws the level over it; the background takes no input.

CreateComp ("Image", "Background");
SetProperty ("image.bitmap", TerrainBackground);
SetProperty ("position", 0.5, 0.5);

UIEvents ("ui/terrain-events.lua");
