-- Over the won level: a panel with the game's phrase and the way back to the world map.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Heading");
SetProperty ("textbox.text", "Level completed");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("position", 0.5, 0.365);

CreateComp ("Textbox", "Phrase");
SetProperty ("textbox.text", "");
SetProperty ("position", 0.5, 0.48);

CreateComp ("Button", "Continue");
SetProperty ("button.text", "Continue");
SetProperty ("position", 0.5, 0.625);
