-- The main menu over the backdrop of the screen below it: sparks rising over the title, the
-- Baron's head (the screen draws it into "Head") and the way into the game, the wardrobe, the
-- achievements and out.
-- Positions are fractions of the screen, from its top left corner.

-- Sparks rising through the title, already in flight when the menu comes up.
CreateComp ("Emitter", "Sparks");
SetProperty ("position", 0.5, 0.2);
SetProperty ("cache_mode", "LOAD_ON_ENTER");
SetProperty ("emitter.fx", "fxs/title-sparks.lua");
SetProperty ("emitter.time_interval", 0.1);
SetProperty ("emitter.emitting", 1);
SetProperty ("emitter.initial_simulation_time", 2);

CreateComp ("Image", "Logo");
SetProperty ("image.bitmap", "ui/art/logo.png");
SetProperty ("position", 0.5, 0.2);
SetProperty ("scale", 0.85);

-- The medium head's box, 224 x 232 pixels.
CreateComp ("Marker", "Head");
SetProperty ("marker.area_width", 224);
SetProperty ("marker.area_height", 232);
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.3, 0.64);
SetProperty ("custom_draw", 1);

-- The buttons stand 96 pixels apart: the focus brackets around one stay clear of the next.
CreateComp ("Button", "Play");
SetProperty ("button.text", "Play");
SetProperty ("position", 0.68, 0.435);

CreateComp ("Button", "Wardrobe");
SetProperty ("button.text", "Wardrobe");
SetProperty ("position", 0.68, 0.56);

CreateComp ("Button", "Achievements");
SetProperty ("button.text", "Achievements");
SetProperty ("position", 0.68, 0.685);

CreateComp ("Button", "Quit");
SetProperty ("button.text", "Quit");
SetProperty ("position", 0.68, 0.81);
