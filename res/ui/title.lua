-- The title screen: the backdrop, sparks rising, the game's name and the Play button that starts
-- the game. Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-title.png");
SetProperty ("position", 0.5, 0.5);

-- Sparks rising through the game's name, already in flight when the screen comes up.
CreateComp ("Emitter", "Sparks");
SetProperty ("position", 0.5, 0.34);
SetProperty ("cache_mode", "LOAD_ON_ENTER");
SetProperty ("emitter.fx", "fxs/title-sparks.lua");
SetProperty ("emitter.time_interval", 0.1);
SetProperty ("emitter.emitting", 1);
SetProperty ("emitter.initial_simulation_time", 2);

CreateComp ("Textbox", "Name");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("textbox.text", "The Baron");
SetProperty ("textbox.shadow_offset", 4);
SetProperty ("position", 0.5, 0.26);

CreateComp ("Textbox", "Tagline");
SetProperty ("textbox.text", "A swing, a rock and a tower to topple");
SetProperty ("position", 0.5, 0.39);

CreateComp ("Button", "Play");
SetProperty ("button.text", "Play");
SetProperty ("position", 0.5, 0.73);
