-- The title screen: the backdrop, the game's name and the Play button that starts the game.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-title.png");
SetProperty ("position", 0.5, 0.5);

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
